// The C entry points: handle tables over the parsed files and the emitters.

#include "Platform/Magic/magic.h"

#include "Platform/Magic/EffectFile.h"
#include "Platform/Magic/Emitter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace magic
{
namespace
{

// The place the vertex calls read from. The default one yields nothing: handle 0 matches no
// emitter, and type 0 already lies past lastType -1.
struct Cursor
{
    HM_EMITTER emitter = 0;
    int group = 0;
    int type = 0;
    int lastType = -1;
    int index = 0;     // next particle within the type
    int remaining = 0; // particles of the group not yet handed out
};

// State shared by the entry points. Files are added and not removed, so handle i + 1 stays tied to
// files[i]; an emitter slot is emptied on unload and its number used again.
struct Registry
{
    std::vector<std::unique_ptr<EffectFile>> files;
    std::vector<std::unique_ptr<Emitter>> emitters; // slot i is handle i + 1
    std::vector<int> freeSlots;
    int atlasCount = 0; // atlases of every opened file, numbered on from each other
    Cursor cursor;
};

// Never destroyed: the engine's singletons unload their emitters at exit, after static destructors
// that were registered later than theirs have run.
Registry& Reg()
{
    static Registry* registry = new Registry;
    return *registry;
}

// Maps handles 1 to size onto indices 0 to size - 1; anything outside gives null, which the
// callers turn into their own failure value.
EffectFile* FileOf(HM_FILE file)
{
    Registry& r = Reg();
    if (file < 1 || file > static_cast<int>(r.files.size()))
    {
        return nullptr;
    }
    return r.files[file - 1].get();
}

// Null also covers a handle in range whose emitter was unloaded, since its slot stays in the table
// holding an empty pointer.
Emitter* EmitterOf(HM_EMITTER emitter)
{
    Registry& r = Reg();
    if (emitter < 1 || emitter > static_cast<int>(r.emitters.size()))
    {
        return nullptr;
    }
    return r.emitters[emitter - 1].get();
}

// Takes ownership and returns the handle. After handle 3 is unloaded, slot 2 waits in freeSlots,
// so the next emitter added gets handle 3 again; without a free slot the table grows by one.
HM_EMITTER AddEmitter(std::unique_ptr<Emitter> emitter)
{
    Registry& r = Reg();
    if (!r.freeSlots.empty())
    {
        int slot = r.freeSlots.back();
        r.freeSlots.pop_back();
        r.emitters[slot] = std::move(emitter);
        return slot + 1;
    }
    r.emitters.push_back(std::move(emitter));
    return static_cast<HM_EMITTER>(r.emitters.size());
}

void Log(const std::string& message)
{
    std::fprintf(stderr, "magic: %s\n", message.c_str());
}

// Fills the list record and points the particle cursor at the list's first particle.
int SelectGroup(HM_EMITTER handle, int group, MAGIC_RENDERING* rendering)
{
    Registry& r = Reg();
    // Reset first, so a failed call or the end of the lists leaves nothing for the vertex calls to
    // hand out.
    r.cursor = Cursor{};
    Emitter* e = EmitterOf(handle);
    rendering->count = 0;
    rendering->atlas = 0;
    rendering->additive = false;
    // Handle and list number go into the record even past the last group, because the next-list
    // call continues from them.
    rendering->emitter = handle;
    rendering->list = group;
    if (!e)
    {
        return MAGIC_ERROR;
    }
    const std::vector<ParticleGroup>& groups = e->BuildGroups();
    if (group < 0 || group >= static_cast<int>(groups.size()))
    {
        // Running past the last group is how the lists end: the caller sees success with count 0.
        return MAGIC_SUCCESS;
    }
    const ParticleGroup& g = groups[group];
    rendering->count = g.count;
    rendering->atlas = g.atlas;
    rendering->additive = g.additive;
    r.cursor = Cursor{handle, group, g.firstType, g.lastType, 0, g.count};
    return MAGIC_SUCCESS;
}

// Runs f on the emitter and reports just whether the handle was good; whatever f returns is
// dropped.
template <typename F> auto WithEmitter(HM_EMITTER handle, F&& f) -> int
{
    Emitter* e = EmitterOf(handle);
    if (!e)
    {
        return MAGIC_ERROR;
    }
    f(*e);
    return MAGIC_SUCCESS;
}

// False can mean a bad handle or a real no from f; the answer does not tell them apart.
template <typename F> bool AskEmitter(HM_EMITTER handle, F&& f)
{
    const Emitter* e = EmitterOf(handle);
    return e ? f(*e) : false;
}

} // namespace
} // namespace magic

using namespace magic;

extern "C"
{

    HM_FILE Magic_OpenFileInMemory(const char* buffer)
    {
        Registry& r = Reg();
        auto file = std::make_unique<EffectFile>();
        std::string error;
        // The count so far is passed in as the number of the file's first atlas, and grows only
        // once parsing succeeds. After a first file with 2 atlases, the second file's start at 2;
        // a rejected file uses up no numbers.
        if (!ParseEffectFile(buffer, r.atlasCount, *file, error))
        {
            Log("effect file rejected: " + error);
            return 0;
        }
        r.atlasCount += static_cast<int>(file->atlases.size());
        r.files.push_back(std::move(file));
        return static_cast<HM_FILE>(r.files.size());
    }

    int Magic_GetStaticAtlasCount(HM_FILE file)
    {
        const EffectFile* f = FileOf(file);
        return f ? static_cast<int>(f->atlases.size()) : 0;
    }

    int Magic_GetStaticAtlas(HM_FILE file, int index, MAGIC_STATIC_ATLAS* atlas)
    {
        const EffectFile* f = FileOf(file);
        if (!f || !atlas || index < 0 || index >= static_cast<int>(f->atlases.size()))
        {
            return MAGIC_ERROR;
        }
        // The record gets a pointer into the stored file name, not a copy; it stays good because
        // files are kept until the process ends. The index handed out is the shared one: entry 1
        // of a file based at 2 is 3.
        const Atlas& a = f->atlases[index];
        *atlas = {a.file.c_str(), a.width, a.height, f->atlasBase + index};
        return MAGIC_SUCCESS;
    }

    const char* Magic_GetFileName(HM_FILE file)
    {
        const EffectFile* f = FileOf(file);
        return f && f->hasName ? f->name.c_str() : nullptr;
    }

    int Magic_HasTextures(HM_FILE file)
    {
        // Effect files never carry image data of their own: every texture is a static atlas.
        (void)file;
        return 0;
    }

    int Magic_SetCurrentFolder(HM_FILE file, const char* path)
    {
        EffectFile* f = FileOf(file);
        // A bad handle and an unresolved path both come out as a negative folder, and the current
        // folder is then left as it was.
        int folder = f ? ResolveFolder(*f, f->current, path) : -1;
        if (folder < 0)
        {
            return MAGIC_ERROR;
        }
        f->current = folder;
        return MAGIC_SUCCESS;
    }

    const char* Magic_FindNext(HM_FILE file, MAGIC_FIND_DATA* data)
    {
        const EffectFile* f = FileOf(file);
        if (!f || !data || data->folder < 0 || data->folder >= static_cast<int>(f->folders.size()))
        {
            return nullptr;
        }
        const Folder& folder = f->folders[data->folder];
        // next moves on before the mask is tested, so a skipped entry is not seen again and the
        // following call resumes after the one returned. At the end it stays put, and further
        // calls keep giving null.
        while (data->next >= 0 && data->next < static_cast<int>(folder.entries.size()))
        {
            const Entry& entry = folder.entries[data->next++];
            if (data->mode & (entry.emitter ? MAGIC_EMITTER : MAGIC_FOLDER))
            {
                data->emitter = entry.emitter ? 1 : 0;
                // entry.index counts into emitters or folders depending on the entry's kind. The
                // name belongs to the file, so the caller must not free it.
                data->name = entry.emitter ? f->emitters[entry.index].name.c_str()
                                           : f->folders[entry.index].name.c_str();
                return data->name;
            }
        }
        data->name = nullptr;
        return nullptr;
    }

    // Stores the current folder in the record, so changing it later does not redirect a listing
    // under way. Mode 3, both bits, lists folders and emitters together in entry order.
    const char* Magic_FindFirst(HM_FILE file, MAGIC_FIND_DATA* data, int mode)
    {
        const EffectFile* f = FileOf(file);
        if (!f || !data)
        {
            return nullptr;
        }
        *data = {f->current, 0, 0, mode, nullptr};
        return Magic_FindNext(file, data);
    }

    HM_EMITTER Magic_LoadEmitter(HM_FILE file, const char* name)
    {
        const EffectFile* f = FileOf(file);
        if (!f || !name)
        {
            return 0;
        }
        // A path: the part before the last '/' names the folder.
        int folder = f->current;
        const char* slash = std::strrchr(name, '/');
        const char* bare = name;
        if (slash)
        {
            // "fire/spark" looks for spark in fire. For "/spark" the part before the slash is
            // empty, so "/" is passed to mean the top folder.
            folder = ResolveFolder(*f, f->current, slash == name ? "/" : std::string(name, slash).c_str());
            bare = slash + 1;
        }
        if (folder < 0)
        {
            Log(std::string("no folder for emitter \"") + name + "\"");
            return 0;
        }
        for (const Entry& entry : f->folders[folder].entries)
        {
            const EmitterEntry& e = f->emitters[entry.index];
            if (entry.emitter && e.name == bare)
            {
                // An entry can be listed yet have no definition; its stored error is logged when
                // something asks for the emitter.
                if (!e.def)
                {
                    Log("emitter \"" + e.name + "\" rejected: " + e.error);
                    return 0;
                }
                return AddEmitter(std::make_unique<Emitter>(e.def));
            }
        }
        Log(std::string("no emitter \"") + name + "\"");
        return 0;
    }

    HM_EMITTER Magic_DuplicateEmitter(HM_EMITTER emitter)
    {
        const Emitter* e = EmitterOf(emitter);
        // Copies the live state too: particles, time and random stream, so both carry on from the
        // same point and share the definition.
        return e ? AddEmitter(std::make_unique<Emitter>(*e)) : 0;
    }

    int Magic_UnloadEmitter(HM_EMITTER emitter)
    {
        Registry& r = Reg();
        // Also refuses a second unload of the same handle, which would put the slot in freeSlots
        // twice and give two emitters one handle.
        if (!EmitterOf(emitter))
        {
            return MAGIC_ERROR;
        }
        r.emitters[emitter - 1].reset();
        r.freeSlots.push_back(emitter - 1);
        // The handle may soon name another emitter, and a cursor left on it would read that one's
        // particles.
        if (r.cursor.emitter == emitter)
        {
            r.cursor = Cursor{};
        }
        return MAGIC_SUCCESS;
    }

    int Magic_SetInterpolationMode(HM_EMITTER emitter, bool on)
    {
        return WithEmitter(emitter, [&](Emitter& e) { e.SetInterpolation(on); });
    }

    bool Magic_IsInterpolationMode(HM_EMITTER emitter)
    {
        return AskEmitter(emitter, [](const Emitter& e) { return e.IsInterpolation(); });
    }

    // A mode outside 0 to 2 is taken as 0, no loop, and still reports success.
    int Magic_SetLoopMode(HM_EMITTER emitter, int mode)
    {
        return WithEmitter(emitter, [&](Emitter& e) { e.SetLoopMode(mode); });
    }

    int Magic_SetRandomMode(HM_EMITTER emitter, bool on)
    {
        return WithEmitter(emitter, [&](Emitter& e) { e.SetRandomMode(on); });
    }

    double Magic_GetUpdateTime(HM_EMITTER emitter)
    {
        const Emitter* e = EmitterOf(emitter);
        return e ? e->UpdateTime() : 0.0;
    }

    int Magic_Restart(HM_EMITTER emitter)
    {
        return WithEmitter(emitter, [](Emitter& e) { e.Restart(); });
    }

    bool Magic_IsInterval1(HM_EMITTER emitter)
    {
        return AskEmitter(emitter, [](const Emitter& e) { return e.IsInterval1(); });
    }

    int Magic_EmitterToInterval1(HM_EMITTER emitter, float speed, const char* file)
    {
        (void)file;
        return WithEmitter(emitter, [&](Emitter& e) { e.ToInterval1(speed); });
    }

    bool Magic_InInterval(HM_EMITTER emitter)
    {
        return AskEmitter(emitter, [](const Emitter& e) { return e.InInterval(); });
    }

    // Moves the simulation on, which puts earlier particle lists out of date: make them again
    // after updating, before drawing.
    bool Magic_Update(HM_EMITTER emitter, double time)
    {
        Emitter* e = EmitterOf(emitter);
        return e ? e->Update(time) : false;
    }

    int Magic_Stop(HM_EMITTER emitter)
    {
        return WithEmitter(emitter, [](Emitter& e) { e.Stop(); });
    }

    int Magic_SetInterrupt(HM_EMITTER emitter, bool on)
    {
        return WithEmitter(emitter, [&](Emitter& e) { e.SetInterrupt(on); });
    }

    bool Magic_IsInterrupt(HM_EMITTER emitter)
    {
        return AskEmitter(emitter, [](const Emitter& e) { return e.IsInterrupt(); });
    }

    int Magic_GetEmitterPosition(HM_EMITTER emitter, MAGIC_POSITION* position)
    {
        const Emitter* e = EmitterOf(emitter);
        if (!e || !position)
        {
            return MAGIC_ERROR;
        }
        *position = e->Position();
        return MAGIC_SUCCESS;
    }

    int Magic_SetEmitterPositionMode(HM_EMITTER emitter, bool move_particles)
    {
        return WithEmitter(emitter, [&](Emitter& e) { e.SetPositionMode(move_particles); });
    }

    int Magic_SetEmitterPosition(HM_EMITTER emitter, const MAGIC_POSITION* position)
    {
        if (!position)
        {
            return MAGIC_ERROR;
        }
        return WithEmitter(emitter, [&](Emitter& e) { e.SetPosition(position->x, position->y); });
    }

    int Magic_SetEmitterDirection(HM_EMITTER emitter, const float* degrees)
    {
        if (!degrees)
        {
            return MAGIC_ERROR;
        }
        return WithEmitter(emitter, [&](Emitter& e) { e.SetDirection(*degrees); });
    }

    int Magic_CreateFirstRenderedParticlesList(HM_EMITTER emitter, MAGIC_RENDERING* rendering)
    {
        if (!rendering)
        {
            return MAGIC_ERROR;
        }
        return SelectGroup(emitter, 0, rendering);
    }

    int Magic_CreateNextRenderedParticlesList(MAGIC_RENDERING* rendering)
    {
        if (!rendering)
        {
            return MAGIC_ERROR;
        }
        return SelectGroup(rendering->emitter, rendering->list + 1, rendering);
    }

    int Magic_GetNextParticlesVertexes(MAGIC_PARTICLE_VERTEXES* vertexes, int count)
    {
        if (!vertexes || count <= 0)
        {
            return 0;
        }
        Cursor& c = Reg().cursor;
        Emitter* e = EmitterOf(c.emitter);
        int filled = 0;
        // Whole runs of a type at a time, as many single calls would hand them out.
        while (e && filled < count && c.remaining > 0 && c.type <= c.lastType)
        {
            // Read anew for each run, so the range given to Quads stays within the live particles,
            // as it requires.
            const int live = e->TypeLiveCount(c.type);
            if (c.index >= live)
            {
                ++c.type;
                c.index = 0;
                continue;
            }
            // The run ends at whichever comes first: room in the array, the end of the group or
            // the end of the type. With live counts 3 and 5 and count 6, the first run is min(6,
            // 8, 3) = 3 and the second min(3, 5, 5) = 3, leaving 2 for the next call.
            const int n = std::min({count - filled, c.remaining, live - c.index});
            e->Quads(c.type, c.index, n, vertexes + filled);
            c.index += n;
            c.remaining -= n;
            filled += n;
        }
        // The list ran out early: the unused places become zero quads, and clearing remaining
        // makes later calls answer 0 until a list is selected again.
        if (filled < count)
        {
            std::fill(vertexes + filled, vertexes + count, MAGIC_PARTICLE_VERTEXES{});
            c.remaining = 0;
        }
        return filled;
    }

    int Magic_GetNextParticleVertexes(MAGIC_PARTICLE_VERTEXES* vertexes)
    {
        if (!vertexes)
        {
            return MAGIC_ERROR;
        }
        Cursor& c = Reg().cursor;
        Emitter* e = EmitterOf(c.emitter);
        if (e && c.remaining > 0)
        {
            // Skip types that are empty or used up; the group's last type bounds the walk.
            while (c.type <= c.lastType && c.index >= e->TypeLiveCount(c.type))
            {
                ++c.type;
                c.index = 0;
            }
            if (c.type <= c.lastType)
            {
                // Moves the same cursor as the array call, so the two can be mixed on one list
                // without repeating or skipping a particle.
                e->Quad(c.type, c.index++, *vertexes);
                --c.remaining;
                return MAGIC_SUCCESS;
            }
        }
        *vertexes = MAGIC_PARTICLE_VERTEXES{};
        c.remaining = 0;
        return MAGIC_ERROR;
    }

} // extern "C"
