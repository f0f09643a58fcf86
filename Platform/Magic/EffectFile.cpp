// The particle effect file: the XML reader of emitters and particle types, and folder paths.
//
// Index of this file
//   [SECTION] Attribute reader                      range-checked attributes, the first failure kept
//   [SECTION] Curves                                keys sampled at even points of the life
//   [SECTION] Particle types, emitters and folders
//   [SECTION] Entry points                          the file and folder paths

#include "Platform/Magic/EffectFile.h"

#include "Platform/Magic/magic.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace magic
{
namespace
{

// [SECTION] Attribute reader

using tinyxml2::XMLElement;

// The one version accepted. A file without the attribute reads as 0 and is refused too.
constexpr int kFormatVersion = 1;
// Both limits are in milliseconds: an hour for durations and lives, a minute for interval1.
constexpr double kMaxDuration = 3600.0 * 1000.0;
constexpr double kMaxInterval1 = 60.0 * 1000.0;
// Bound for values with no natural limit, such as positions, speeds and angles.
constexpr float kHuge = 1.0e6f;

// Reads the attributes of one element with a range check each; the first failure is kept.
class Reader
{
public:
    // The error string belongs to the caller and is held by reference. Readers made over the same
    // string share one failure: once it is set, Ok() is false in all of them.
    Reader(const XMLElement* element, std::string& error) : m_element(element), m_error(error) {}

    bool Ok() const { return m_error.empty(); }
    const XMLElement* Element() const { return m_element; }

    // Returns false in every case, so a caller can return the call itself. The message gets the
    // line and name of this reader's element.
    bool Fail(const std::string& message)
    {
        if (m_error.empty())
        {
            m_error = "line " + std::to_string(m_element->GetLineNum()) + ": <" + m_element->Name() +
                      ">: " + message;
        }
        return false;
    }

    // Anything not listed is a typo in the file, reported rather than silently ignored.
    bool Only(std::initializer_list<const char*> names)
    {
        for (const tinyxml2::XMLAttribute* a = m_element->FirstAttribute(); a; a = a->Next())
        {
            bool known = std::any_of(names.begin(), names.end(),
                                     [&](const char* n) { return std::strcmp(n, a->Name()) == 0; });
            if (!known)
            {
                return Fail(std::string("unknown attribute \"") + a->Name() + "\"");
            }
        }
        // This can be false with all names known, when an earlier failure already sits in the
        // shared error.
        return Ok();
    }

    float Float(const char* name, float fallback, float lo, float hi)
    {
        double value = Double(name, fallback, lo, hi);
        return static_cast<float>(value);
    }

    // Gives the fallback when the attribute is missing, when an earlier failure is pending, or
    // after recording a failure of its own. Callers can so read a long run of attributes and test
    // Ok() once at the end. The fallback itself is not checked against the range.
    double Double(const char* name, double fallback, double lo, double hi)
    {
        const char* text = m_element->Attribute(name);
        if (!text)
        {
            return fallback;
        }
        double value = 0.0;
        if (!Ok())
        {
            return fallback;
        }
        // The finite test is needed because NaN would pass the range check below, where both
        // comparisons with it are false.
        if (m_element->QueryDoubleAttribute(name, &value) != tinyxml2::XML_SUCCESS || !std::isfinite(value))
        {
            Fail(std::string("attribute \"") + name + "\" is not a number: \"" + text + "\"");
            return fallback;
        }
        if (value < lo || value > hi)
        {
            Fail(std::string("attribute \"") + name + "\" is out of range [" + Num(lo) + ", " + Num(hi) +
                 "]: " + text);
            return fallback;
        }
        return value;
    }

    int Int(const char* name, int fallback, int lo, int hi)
    {
        const char* text = m_element->Attribute(name);
        if (!text || !Ok())
        {
            return fallback;
        }
        // Read as 64 bits so that a number too large for an int, such as 3000000000, arrives whole
        // and is reported as out of range.
        int64_t value = 0;
        if (m_element->QueryInt64Attribute(name, &value) != tinyxml2::XML_SUCCESS)
        {
            Fail(std::string("attribute \"") + name + "\" is not an integer: \"" + text + "\"");
            return fallback;
        }
        if (value < lo || value > hi)
        {
            Fail(std::string("attribute \"") + name + "\" is out of range [" + std::to_string(lo) + ", " +
                 std::to_string(hi) + "]: " + text);
            return fallback;
        }
        return static_cast<int>(value);
    }

    uint32_t Unsigned(const char* name, uint32_t fallback)
    {
        const char* text = m_element->Attribute(name);
        if (!text || !Ok())
        {
            return fallback;
        }
        // The wider read lets 4294967296 be seen and refused instead of wrapping to 0.
        uint64_t value = 0;
        if (m_element->QueryUnsigned64Attribute(name, &value) != tinyxml2::XML_SUCCESS || value > UINT32_MAX)
        {
            Fail(std::string("attribute \"") + name + "\" is not a 32-bit unsigned number: \"" + text + "\"");
            return fallback;
        }
        return static_cast<uint32_t>(value);
    }

    // Takes 0 or 1; a word such as "true" is reported as not an integer.
    bool Bool(const char* name, bool fallback) { return Int(name, fallback ? 1 : 0, 0, 1) != 0; }

    // A name: present, not empty, no '/' (it separates folder paths).
    std::string Name(const char* attribute = "name")
    {
        const char* text = m_element->Attribute(attribute);
        if (!text || !*text)
        {
            Fail(std::string("missing attribute \"") + attribute + "\"");
            return {};
        }
        // ".." is refused because ResolveFolder reads it as a step to the parent, so an entry of
        // that name could not be reached.
        if (std::strchr(text, '/') || std::strcmp(text, "..") == 0)
        {
            Fail(std::string("\"") + text + "\" cannot be a name");
            return {};
        }
        return text;
    }

    // Colour as 8 hex digits AARRGGBB.
    std::array<float, 4> Argb(const char* name)
    {
        const char* text = m_element->Attribute(name);
        std::array<float, 4> out{255.0f, 255.0f, 255.0f, 255.0f};
        if (!Ok())
        {
            return out;
        }
        // Both length and digits are checked because strtoul alone would also take leading spaces,
        // a sign or a 0x prefix.
        if (!text || std::strlen(text) != 8 || std::strspn(text, "0123456789abcdefABCDEF") != 8)
        {
            Fail(std::string("attribute \"") + name + "\" must be 8 hex digits AARRGGBB");
            return out;
        }
        uint32_t value = static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
        for (int i = 0; i < 4; ++i)
        {
            // The top byte comes out first: 80FF4000 gives 128, 255, 64, 0, with alpha in front.
            out[i] = static_cast<float>((value >> (24 - 8 * i)) & 0xFF);
        }
        return out;
    }

private:
    // Keeps the limits short in messages: 360 prints as 360, where std::to_string would give
    // 360.000000.
    static std::string Num(double v)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }

    const XMLElement* m_element;
    std::string& m_error;
};

// [SECTION] Curves

template <size_t N> struct CurveKey
{
    // Place in the particle's life, from 0 at its start to 1 at its end.
    float t;
    // One number for a size; for a colour four channels from 0 to 255, alpha first.
    std::array<float, N> v;
};

// Samples piecewise-linear keys at kCurveSegments + 1 evenly spaced points of the life.
template <size_t N, typename Out>
void SampleCurve(const std::vector<CurveKey<N>>& keys, const std::array<float, N>& fallback, Out& out)
{
    // Both ends of the life are sampled, so out must have room for kCurveSegments + 1 values.
    for (int i = 0; i <= kCurveSegments; ++i)
    {
        float t = static_cast<float>(i) / kCurveSegments;
        std::array<float, N> v = fallback;
        if (!keys.empty())
        {
            // Finds the first key strictly later than t, so a sample that lands on a key starts
            // from that key's value. Outside the keys the curve is flat: the first value holds
            // before them and the last one after them.
            auto after =
                std::find_if(keys.begin(), keys.end(), [&](const CurveKey<N>& k) { return k.t > t; });
            if (after == keys.begin())
            {
                v = keys.front().v;
            }
            else if (after == keys.end())
            {
                v = keys.back().v;
            }
            else
            {
                const CurveKey<N>& a = *(after - 1);
                const CurveKey<N>& b = *after;
                // AddKey lets no two keys share a t, so the divisor is above zero. With sizes 10
                // at t 0.2 and 30 at t 0.6, the sample at t 0.3 gets f = 0.25 and a size of 15.
                float f = (t - a.t) / (b.t - a.t);
                for (size_t c = 0; c < N; ++c)
                {
                    v[c] = a.v[c] + (b.v[c] - a.v[c]) * f;
                }
            }
        }
        // A single number is stored as it is, while several channels are packed into one 32-bit
        // value.
        if constexpr (N == 1)
        {
            out[i] = v[0];
        }
        else
        {
            uint32_t argb = 0;
            for (float channel : v)
            {
                // Earlier channels move up a byte each round, so alpha ends in the top one. Adding
                // 0.5 makes the cast round: 127.5 becomes 128. The clamp keeps a channel at 255 at
                // most, since 255.5 is cut back to 255, and so out of its neighbour's bits.
                argb = (argb << 8) | static_cast<uint32_t>(std::clamp(channel, 0.0f, 255.0f) + 0.5f);
            }
            out[i] = argb;
        }
    }
}

// Reads t from the reader's own element and appends the key. The file must list its keys in order,
// because SampleCurve needs that for its search and its division. A missing t reads as 0, so it
// can be left out on the first key alone.
template <size_t N> bool AddKey(Reader& r, std::vector<CurveKey<N>>& keys, const std::array<float, N>& v)
{
    float t = r.Float("t", 0.0f, 0.0f, 1.0f);
    if (!r.Ok())
    {
        return false;
    }
    if (!keys.empty() && t <= keys.back().t)
    {
        return r.Fail("keys must be in increasing order of t");
    }
    keys.push_back({t, v});
    return true;
}

// [SECTION] Particle types, emitters and folders

bool ParseParticles(const XMLElement* e, const EffectFile& file, const EmitterDef& emitter, ParticleType& p,
                    std::string& error)
{
    // The attributes are read first because the children are checked against them: burst counts
    // against max and frames against the atlas. A false return can leave p half filled;
    // ParseEmitter then drops the whole emitter.
    Reader r(e, error);
    // The result can be ignored, since a failure stays in error and the Ok() tests below see it.
    r.Only({"name",      "atlas", "blend",     "frames",    "max",      "rate",    "life",
            "life_var",  "speed", "speed_var", "direction", "spread",   "radius",  "gravity_x",
            "gravity_y", "angle", "angle_var", "spin",      "spin_var", "size_var"});
    // Not read through Name(), so it may be missing, contain a slash or repeat another type's
    // name.
    p.name = e->Attribute("name") ? e->Attribute("name") : "";
    p.atlas = r.Int("atlas", 0, 0, 1 << 20);
    // The file's atlases are all read before its emitters, so the index can be checked now. With
    // no atlas declared even the default 0 is past the end, and the type fails.
    if (r.Ok() && p.atlas >= static_cast<int>(file.atlases.size()))
    {
        return r.Fail("atlas " + std::to_string(p.atlas) + " is not declared (the file has " +
                      std::to_string(file.atlases.size()) + ")");
    }
    const char* blend = e->Attribute("blend");
    if (blend && std::strcmp(blend, "add") != 0 && std::strcmp(blend, "normal") != 0)
    {
        return r.Fail("blend must be \"add\" or \"normal\"");
    }
    // With the attribute left out the type blends normally; likewise, frames left out means
    // random.
    p.additive = blend && std::strcmp(blend, "add") == 0;
    const char* frames = e->Attribute("frames");
    if (frames && std::strcmp(frames, "random") != 0 && std::strcmp(frames, "life") != 0)
    {
        return r.Fail("frames must be \"random\" or \"life\"");
    }
    p.animate = frames && std::strcmp(frames, "life") == 0;
    p.max = static_cast<uint32_t>(r.Int("max", 64, 1, kMaxEmitterParticles));
    p.rate = r.Float("rate", 0.0f, 0.0f, 100000.0f);
    p.life = r.Float("life", 1000.0f, 1.0f, static_cast<float>(kMaxDuration));
    p.lifeVar = r.Float("life_var", 0.0f, 0.0f, static_cast<float>(kMaxDuration));
    p.speed = r.Float("speed", 0.0f, -kHuge, kHuge);
    p.speedVar = r.Float("speed_var", 0.0f, 0.0f, kHuge);
    p.direction = r.Float("direction", 0.0f, -kHuge, kHuge);
    p.spread = r.Float("spread", 0.0f, 0.0f, 360.0f);
    p.radius = r.Float("radius", 0.0f, 0.0f, kHuge);
    p.gravityX = r.Float("gravity_x", 0.0f, -kHuge, kHuge);
    p.gravityY = r.Float("gravity_y", 0.0f, -kHuge, kHuge);
    p.angle = r.Float("angle", 0.0f, -kHuge, kHuge);
    p.angleVar = r.Float("angle_var", 0.0f, 0.0f, kHuge);
    p.spin = r.Float("spin", 0.0f, -kHuge, kHuge);
    p.spinVar = r.Float("spin_var", 0.0f, 0.0f, kHuge);
    p.sizeVar = r.Float("size_var", 0.0f, 0.0f, 1.0f);
    // One test covers the whole run of reads above, and past it p.atlas is known to be a valid
    // index.
    if (!r.Ok())
    {
        return false;
    }

    const Atlas& atlas = file.atlases[p.atlas];
    std::vector<CurveKey<1>> sizes;
    std::vector<CurveKey<4>> colors;
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    {
        // A reader for each child makes a message point at the child's line, while the error
        // string stays shared.
        Reader cr(c, error);
        if (std::strcmp(c->Name(), "burst") == 0)
        {
            cr.Only({"at", "count"});
            double at = cr.Double("at", 0.0, 0.0, emitter.duration);
            int count = cr.Int("count", 1, 0, static_cast<int>(p.max));
            if (!cr.Ok())
            {
                return false;
            }
            // Double() accepts its upper limit, so the end itself is turned away here: with a
            // duration of 1000, a burst at 999 passes and one at 1000 does not.
            if (at >= emitter.duration)
            {
                return cr.Fail("a burst must come before the end of the timeline");
            }
            p.bursts.push_back({at, static_cast<uint32_t>(count)});
        }
        else if (std::strcmp(c->Name(), "frame") == 0)
        {
            cr.Only({"x", "y", "w", "h"});
            int x = cr.Int("x", 0, 0, atlas.width - 1);
            int y = cr.Int("y", 0, 0, atlas.height - 1);
            int w = cr.Int("w", atlas.width, 1, atlas.width);
            int h = cr.Int("h", atlas.height, 1, atlas.height);
            if (!cr.Ok())
            {
                return false;
            }
            // Each value is in range alone, but the sums may not be: x 200 with w 100 runs past an
            // atlas 256 wide. As w and h default to the full atlas, a frame moved off 0 must give
            // its size.
            if (x + w > atlas.width || y + h > atlas.height)
            {
                return cr.Fail("the frame lies outside its atlas (" + std::to_string(atlas.width) + " x " +
                               std::to_string(atlas.height) + ")");
            }
            // The corners are stored as fractions of the atlas, and the half extents are scaled so
            // that the longer side spans 1. A 64 by 32 frame at 0, 0 in a 256 by 256 atlas gives
            // 0, 0, 0.25, 0.125 and the half extents 0.5 and 0.25.
            float longer = static_cast<float>(std::max(w, h));
            p.frames.push_back({static_cast<float>(x) / atlas.width, static_cast<float>(y) / atlas.height,
                                static_cast<float>(x + w) / atlas.width,
                                static_cast<float>(y + h) / atlas.height, 0.5f * w / longer,
                                0.5f * h / longer});
        }
        else if (std::strcmp(c->Name(), "size") == 0)
        {
            cr.Only({"t", "v"});
            float v = cr.Float("v", 0.0f, 0.0f, kHuge);
            if (!cr.Ok() || !AddKey<1>(cr, sizes, {v}))
            {
                return false;
            }
        }
        else if (std::strcmp(c->Name(), "color") == 0)
        {
            cr.Only({"t", "argb"});
            // Unlike the numeric attributes, the colour has no default to fall back on: a key
            // without argb is a failure.
            std::array<float, 4> v = cr.Argb("argb");
            if (!cr.Ok() || !AddKey<4>(cr, colors, v))
            {
                return false;
            }
        }
        else
        {
            return cr.Fail("unknown element");
        }
    }
    if (p.frames.empty())
    {
        // The whole atlas is the one frame.
        float longer = static_cast<float>(std::max(atlas.width, atlas.height));
        p.frames.push_back(
            {0.0f, 0.0f, 1.0f, 1.0f, 0.5f * atlas.width / longer, 0.5f * atlas.height / longer});
    }
    // The file may list bursts in any order; the stable sort leaves those with equal times in file
    // order.
    std::stable_sort(p.bursts.begin(), p.bursts.end(),
                     [](const Burst& a, const Burst& b) { return a.at < b.at; });
    // Without keys the size is 16 and the colour opaque white for the whole life.
    SampleCurve<1>(sizes, {16.0f}, p.size);
    SampleCurve<4>(colors, {255.0f, 255.0f, 255.0f, 255.0f}, p.color);
    return true;
}

// Builds one emitter, or returns null with the reason in error. The definition is filled in here
// and then handed out as const, so those who share it cannot change it through the pointer.
std::shared_ptr<const EmitterDef> ParseEmitter(const XMLElement* e, const EffectFile& file,
                                               std::string& error)
{
    auto def = std::make_shared<EmitterDef>();
    Reader r(e, error);
    r.Only({"name", "x", "y", "direction", "duration", "interval1", "loop", "step", "interpolation", "random",
            "seed"});
    def->name = e->Attribute("name") ? e->Attribute("name") : "";
    def->x = r.Float("x", 0.0f, -kHuge, kHuge);
    def->y = r.Float("y", 0.0f, -kHuge, kHuge);
    def->direction = r.Float("direction", 0.0f, -kHuge, kHuge);
    // Must be read before the children, whose burst times are checked against it.
    def->duration = r.Double("duration", 1000.0, 1.0, kMaxDuration);
    def->interval1 = r.Double("interval1", 0.0, 0.0, kMaxInterval1);
    def->loop = r.Int("loop", MAGIC_NOLOOP, 0, 2);
    def->step = r.Double("step", 1000.0 / 60.0, 1.0, 1000.0);
    def->interpolation = r.Bool("interpolation", true);
    def->random = r.Bool("random", false);
    def->seed = r.Unsigned("seed", 1);
    // The particle types keep atlas indices that count from 0 within this file, so the emitter
    // carries the file's base along with them.
    def->atlasBase = file.atlasBase;
    // Leaves at least a millisecond of timeline after interval1: with a duration of 1000, 999
    // passes and 999.5 does not.
    if (r.Ok() && def->interval1 + 1.0 > def->duration)
    {
        r.Fail("interval1 must be at least 1 ms shorter than the duration");
    }
    if (!r.Ok())
    {
        return nullptr;
    }
    for (const XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
    {
        if (std::strcmp(c->Name(), "particles") != 0)
        {
            // A reader on the child, so that the message gives the child's line and not the
            // emitter's.
            Reader(c, error).Fail("unknown element");
            return nullptr;
        }
        // The type is filled in place. A reference to it holds only until the next emplace_back,
        // which may move the elements.
        def->types.emplace_back();
        if (!ParseParticles(c, file, *def, def->types.back(), error))
        {
            return nullptr;
        }
        def->capacity += def->types.back().max;
    }
    if (def->types.empty())
    {
        r.Fail("an emitter needs at least one <particles>");
        return nullptr;
    }
    // Each max is within the limit by itself; this holds their sum to the same limit.
    if (def->capacity > static_cast<uint32_t>(kMaxEmitterParticles))
    {
        r.Fail("the particle types' max add up to more than " + std::to_string(kMaxEmitterParticles));
        return nullptr;
    }
    return def;
}

// Walks a folder's children depth first, adds each to the flat lists in file and records its index
// under its parent. Faults in the folder structure end the parse, while a fault inside an emitter
// does not.
bool ParseFolder(const XMLElement* parent, int folder, EffectFile& file, std::string& error)
{
    for (const XMLElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement())
    {
        Reader r(e, error);
        bool isFolder = std::strcmp(e->Name(), "folder") == 0;
        bool isEmitter = std::strcmp(e->Name(), "emitter") == 0;
        // Atlases belong directly under the root; in a nested folder one is reported as an unknown
        // element.
        if (std::strcmp(e->Name(), "atlas") == 0 && folder == 0)
        {
            continue; // read before the emitters, which refer to them
        }
        if (!isFolder && !isEmitter)
        {
            return r.Fail("unknown element");
        }
        std::string name = r.Name();
        if (!r.Ok())
        {
            return false;
        }
        // Folders and emitters of one folder share a single set of names. The same name may appear
        // again in another folder.
        for (const Entry& entry : file.folders[folder].entries)
        {
            const std::string& other =
                entry.emitter ? file.emitters[entry.index].name : file.folders[entry.index].name;
            if (other == name)
            {
                return r.Fail("\"" + name + "\" is already used in this folder");
            }
        }
        if (isFolder)
        {
            if (!r.Only({"name"}))
            {
                return false;
            }
            // The new folder's index is its place in the list before the push. Indices are passed
            // down and not references, because the recursion adds folders and may move the whole
            // vector.
            int index = static_cast<int>(file.folders.size());
            file.folders[folder].entries.push_back({false, index});
            file.folders.push_back({name, folder, {}});
            if (!ParseFolder(e, index, file, error))
            {
                return false;
            }
        }
        else
        {
            EmitterEntry entry{name, nullptr, {}};
            // The message goes into the entry and not into this function's error. A broken emitter
            // thus stays listed under its name with a null def, and the rest of the file still
            // loads.
            entry.def = ParseEmitter(e, file, entry.error);
            file.folders[folder].entries.push_back({true, static_cast<int>(file.emitters.size())});
            file.emitters.push_back(std::move(entry));
        }
    }
    return true;
}

} // namespace

// [SECTION] Entry points

bool ParseEffectFile(const char* text, int atlasBase, EffectFile& out, std::string& error)
{
    // Earlier contents are dropped even if the parse then fails, and a failure can leave out
    // partly filled. The error must come in empty, since a Reader takes any text in it for a
    // failure.
    out = EffectFile{};
    out.atlasBase = atlasBase;
    // Folder 0 is the nameless top, and its parent of -1 means it has none.
    out.folders.push_back({"", -1, {}});
    if (!text)
    {
        error = "no data";
        return false;
    }
    // The document lives until this function returns, so the names that are kept get copied into
    // strings.
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text) != tinyxml2::XML_SUCCESS)
    {
        error = "line " + std::to_string(doc.ErrorLineNum()) + ": not well-formed XML: " + doc.ErrorStr();
        return false;
    }
    const XMLElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "effects") != 0)
    {
        error = "the root element is not <effects>";
        return false;
    }
    Reader r(root, error);
    r.Only({"version", "name"});
    int version = r.Int("version", 0, 0, 1 << 30);
    if (r.Ok() && version != kFormatVersion)
    {
        r.Fail("unsupported version " + std::to_string(version) + " (this runtime reads version " +
               std::to_string(kFormatVersion) + ")");
    }
    // hasName tells an empty name from a missing one.
    if (const char* name = root->Attribute("name"))
    {
        out.name = name;
        out.hasName = true;
    }
    // Atlases get a pass of their own, so an emitter may stand before the atlas it uses.
    for (const XMLElement* a = root->FirstChildElement("atlas"); a && r.Ok();
         a = a->NextSiblingElement("atlas"))
    {
        Reader ar(a, error);
        ar.Only({"file", "width", "height"});
        Atlas atlas;
        const char* name = a->Attribute("file");
        if (!name || !*name)
        {
            ar.Fail("missing attribute \"file\"");
        }
        atlas.file = name ? name : "";
        atlas.width = ar.Int("width", 0, 1, 16384);
        atlas.height = ar.Int("height", 0, 1, 16384);
        // Int() does not check its fallback against the range, so a missing size would come
        // through as 0, and ParseParticles divides by it.
        if (ar.Ok() && (!a->Attribute("width") || !a->Attribute("height")))
        {
            ar.Fail("an atlas needs its width and height");
        }
        out.atlases.push_back(std::move(atlas));
    }
    // The atlas readers share r's error string, so this test covers the root and its atlases
    // together.
    if (!r.Ok() || !ParseFolder(root, 0, out, error))
    {
        return false;
    }
    return true;
}

// Walks the path part by part and returns the index of the folder it ends in, or -1 when a part is
// not found. The start, from, must be a valid folder index. With a folder small inside fire,
// "/fire/../fire/small/" gives the index of small; the closing slash adds nothing.
int ResolveFolder(const EffectFile& file, int from, const char* path)
{
    if (!path)
    {
        return -1;
    }
    int folder = from;
    // An empty path means the top as well; "." is the way to name the starting folder.
    if (*path == '/' || *path == 0)
    {
        folder = 0;
    }
    std::string_view rest(path);
    while (!rest.empty())
    {
        size_t slash = rest.find('/');
        // Without a slash left, find gives npos and substr takes all that remains, so the last
        // part needs no case of its own.
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // Empty parts come from a leading or doubled slash and leave the walk where it is.
        if (part.empty() || part == ".")
        {
            continue;
        }
        if (part == "..")
        {
            // The top folder is its own parent, so a walk back out of the top stays there.
            folder = std::max(file.folders[folder].parent, 0);
            continue;
        }
        int found = -1;
        for (const Entry& entry : file.folders[folder].entries)
        {
            // Emitters are passed over, so a path that ends in an emitter's name gives -1.
            if (!entry.emitter && file.folders[entry.index].name == part)
            {
                found = entry.index;
                break;
            }
        }
        if (found < 0)
        {
            return -1;
        }
        folder = found;
    }
    return folder;
}

} // namespace magic
