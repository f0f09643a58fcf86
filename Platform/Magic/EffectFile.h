#pragma once

// The parsed form of an effect file: everything the runtime keeps after the caller frees the text.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace magic
{

// Curves over a particle's life are sampled once at load into this many segments; drawing takes the
// nearest sample.
constexpr int kCurveSegments = 256;
// A rendered list may hold every particle of an emitter and is drawn with 16-bit indices (4 per particle).
constexpr int kMaxEmitterParticles = 16000;

struct Frame
{
    float u0, v0, u1, v1;
    float halfW, halfH; // half extents for size 1: the longer side of the frame gets the particle's size
};

struct Burst
{
    double at; // ms on the timeline
    uint32_t count;
};

struct ParticleType
{
    std::string name;
    int atlas = 0; // index among the file's atlases
    bool additive = false;
    bool animate = false; // frames play over the particle's life; otherwise one is picked at birth
    std::vector<Frame> frames;
    uint32_t max = 0;
    float rate = 0.0f; // particles per second
    std::vector<Burst> bursts;
    float life = 0.0f, lifeVar = 0.0f;     // ms
    float speed = 0.0f, speedVar = 0.0f;   // px/s
    float direction = 0.0f, spread = 0.0f; // degrees
    float radius = 0.0f;
    float gravityX = 0.0f, gravityY = 0.0f; // px/s^2
    float angle = 0.0f, angleVar = 0.0f;    // degrees
    float spin = 0.0f, spinVar = 0.0f;      // degrees per second
    float sizeVar = 0.0f;                   // relative
    std::array<float, kCurveSegments + 1> size{};
    std::array<uint32_t, kCurveSegments + 1> color{}; // 0xAARRGGBB
};

struct EmitterDef
{
    std::string name;
    float x = 0.0f, y = 0.0f, direction = 0.0f;
    double duration = 0.0, interval1 = 0.0, step = 0.0; // ms
    int loop = 0;
    bool interpolation = true;
    bool random = false;
    uint32_t seed = 1;
    int atlasBase = 0; // index of the file's first atlas in the list shared by all files
    uint32_t capacity = 0;
    std::vector<ParticleType> types;
};

struct Atlas
{
    std::string file;
    int width = 0, height = 0;
};

struct Entry
{
    bool emitter;
    int index; // into EffectFile::folders or EffectFile::emitters
};

struct Folder
{
    std::string name;
    int parent = -1;
    std::vector<Entry> entries;
};

struct EmitterEntry
{
    std::string name;
    std::shared_ptr<const EmitterDef> def; // null when the definition was rejected
    std::string error;
};

struct EffectFile
{
    std::string name;
    bool hasName = false;
    std::vector<Atlas> atlases;
    std::vector<Folder> folders; // folders[0] is the top folder
    std::vector<EmitterEntry> emitters;
    int atlasBase = 0;
    int current = 0; // the folder Magic_SetCurrentFolder chose
};

// Parses zero-terminated text. On failure returns false with a message naming the line.
// An emitter whose own definition is bad does not fail the file: its entry keeps the error instead.
bool ParseEffectFile(const char* text, int atlasBase, EffectFile& out, std::string& error);

// Resolves a folder path from folder `from`: "" the top, ".." the parent, "a/b" relative, "/a" absolute.
// Returns -1 when a component does not exist.
int ResolveFolder(const EffectFile& file, int from, const char* path);

} // namespace magic
