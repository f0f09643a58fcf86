#pragma once

// Corvane's particle runtime: effect files in memory, emitters, simulation and per-frame textured quads.
// The effect-file format is described in docs/particle-effects.md.
//
// Handles are plain integers: files and emitters are numbered from 1, 0 (or below) is never valid.
// Effect files stay open until the process ends. The runtime is not thread-safe: call it from one thread.
// Times are in milliseconds, angles in degrees (clockwise on screen: 0 points to +x, 90 to +y, down).

#include <stdbool.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef int HM_FILE;
    typedef int HM_EMITTER;

    enum
    {
        MAGIC_SUCCESS = 0,
        MAGIC_ERROR = -1,
    };

    // Entry kinds, also the mask given to Magic_FindFirst.
    enum
    {
        MAGIC_FOLDER = 1,
        MAGIC_EMITTER = 2,
    };

    // Loop modes.
    enum
    {
        MAGIC_NOLOOP = 0,  // play the timeline once; the emitter finishes when its last particle dies
        MAGIC_LOOP = 1,    // at the end of the timeline jump back to interval 1
        MAGIC_FOREVER = 2, // hold the end of the timeline: keep emitting at the rate, never finish
    };

    typedef struct MAGIC_STATIC_ATLAS
    {
        const char* file; // atlas image file name, relative to the effect directory
        int width;        // pixels, as declared in the effect file
        int height;
        int index; // index into the atlas list shared by every opened file (see MAGIC_RENDERING)
    } MAGIC_STATIC_ATLAS;

    typedef struct MAGIC_FIND_DATA
    {
        int folder;  // enumeration cursor: the folder being listed
        int next;    // enumeration cursor: the next entry
        int emitter; // non-zero when the entry is an emitter, 0 for a folder
        int mode;    // the entry mask given to Magic_FindFirst
        const char* name;
    } MAGIC_FIND_DATA;

    typedef struct MAGIC_POSITION
    {
        float x;
        float y;
    } MAGIC_POSITION;

    typedef struct MAGIC_VERTEX
    {
        float x;
        float y;
        float u;
        float v;
    } MAGIC_VERTEX;

    // One particle: corners top-left, top-right, bottom-right, bottom-left (before rotation), colour
    // 0xAARRGGBB.
    typedef struct MAGIC_PARTICLE_VERTEXES
    {
        MAGIC_VERTEX vertex[4];
        unsigned int color;
    } MAGIC_PARTICLE_VERTEXES;

    // One run of particles sharing an atlas and a blend mode.
    typedef struct MAGIC_RENDERING
    {
        int count; // particles in the list; 0 ends the lists
        int atlas; // atlas index: files' atlases are numbered on from each other in the order they were
                   // opened
        bool additive;
        HM_EMITTER emitter; // cursor of the list enumeration
        int list;
    } MAGIC_RENDERING;

    // Files. The buffer holds the whole file followed by a zero byte; it may be freed once the call returns.
    HM_FILE Magic_OpenFileInMemory(const char* buffer);
    int Magic_GetStaticAtlasCount(HM_FILE file);
    int Magic_GetStaticAtlas(HM_FILE file, int index, MAGIC_STATIC_ATLAS* atlas);
    const char* Magic_GetFileName(HM_FILE file);
    int Magic_HasTextures(HM_FILE file);

    // Enumeration. A folder path is relative to the current folder unless it starts with '/';
    // "" is the top folder, ".." the parent.
    int Magic_SetCurrentFolder(HM_FILE file, const char* path);
    const char* Magic_FindFirst(HM_FILE file, MAGIC_FIND_DATA* data, int mode);
    const char* Magic_FindNext(HM_FILE file, MAGIC_FIND_DATA* data);

    // Emitters. A name is looked up in the current folder (or is a path as for Magic_SetCurrentFolder).
    HM_EMITTER Magic_LoadEmitter(HM_FILE file, const char* name);
    HM_EMITTER Magic_DuplicateEmitter(HM_EMITTER emitter);
    int Magic_UnloadEmitter(HM_EMITTER emitter);

    int Magic_SetInterpolationMode(HM_EMITTER emitter, bool on);
    bool Magic_IsInterpolationMode(HM_EMITTER emitter);
    int Magic_SetLoopMode(HM_EMITTER emitter, int mode);
    int Magic_SetRandomMode(HM_EMITTER emitter, bool on);
    double Magic_GetUpdateTime(HM_EMITTER emitter);

    // Timeline: Restart goes back to time 0 with no particles; EmitterToInterval1 restarts and runs the
    // emitter forward to interval 1 in steps of (its update time x speed). file is not used.
    int Magic_Restart(HM_EMITTER emitter);
    bool Magic_IsInterval1(HM_EMITTER emitter);
    int Magic_EmitterToInterval1(HM_EMITTER emitter, float speed, const char* file);
    bool Magic_InInterval(HM_EMITTER emitter);
    bool Magic_Update(HM_EMITTER emitter, double time);
    int Magic_Stop(HM_EMITTER emitter);
    int Magic_SetInterrupt(HM_EMITTER emitter, bool on);
    bool Magic_IsInterrupt(HM_EMITTER emitter);

    // Placement. With position mode on, moving the emitter moves its live particles along.
    int Magic_GetEmitterPosition(HM_EMITTER emitter, MAGIC_POSITION* position);
    int Magic_SetEmitterPositionMode(HM_EMITTER emitter, bool move_particles);
    int Magic_SetEmitterPosition(HM_EMITTER emitter, const MAGIC_POSITION* position);
    int Magic_SetEmitterDirection(HM_EMITTER emitter, const float* degrees);

    // Rendering: the lists of the current particles; after each list, exactly count calls of
    // Magic_GetNextParticleVertexes give its particles.
    int Magic_CreateFirstRenderedParticlesList(HM_EMITTER emitter, MAGIC_RENDERING* rendering);
    int Magic_CreateNextRenderedParticlesList(MAGIC_RENDERING* rendering);
    int Magic_GetNextParticleVertexes(MAGIC_PARTICLE_VERTEXES* vertexes);
    // The next count particles of the current list in one call, as count calls of the above would
    // give them: answers how many there were; the places past those are zeroed.
    int Magic_GetNextParticlesVertexes(MAGIC_PARTICLE_VERTEXES* vertexes, int count);

#ifdef __cplusplus
}
#endif
