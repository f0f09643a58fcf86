/*
 * Runs the particle system over the real particle runtime and a fake renderer, and checks loading,
 * emitter states, placement, and the vertices and draw calls that come out. The environment enters
 * the fixture directory, creates the renderer and loads fx.ptc before the first test. A typical
 * test then loads an effect text, makes an emitter from its prototype, sets state 1 and updates
 * it, and compares the result with the lists read directly from the runtime. Drawing tests put a
 * Graphics in a scope after BeginScene, then call Replay to execute the recorded commands and
 * search the log. Prototypes and atlases stay from test to test, so atlas counts are checked
 * relative to the size before a load.
 */
#include "Corvane/Core/Render/Particles.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Support/FakeRender.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Platform/Magic/magic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace render::test
{
namespace
{

// The effect files and atlas live below PARTICLE_FIXTURE_ROOT as the game keeps them: data.dat/fx/.
// One renderer serves the whole run: the runtime numbers atlases on from file to file for the
// life of the process, and the particle system's atlas list follows it.
FakeRender* g_render = nullptr;
// Grows for the whole run, so a test that expects a message, or expects none, clears it before the
// call it checks.
std::vector<std::wstring> g_log;

class LogCapture : public base::LogOutput
{
public:
    void Write(const std::wstring& text) override { g_log.push_back(text); }
};

// Matches a part of a line, so a caller can pass just the wording it cares about and ignore
// whatever surrounds it in the log.
bool Logged(const std::wstring& text)
{
    for (const std::wstring& line : g_log)
        if (line.find(text) != std::wstring::npos)
            return true;
    return false;
}

// googletest runs SetUp once before the first test and TearDown once after the last, which makes
// the renderer and the loaded effects common to all tests here.
class ParticleEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        file::FileManager* files = file::FileManager::Instance();
        // Read before the change below, so that TearDown can put the process back where it was.
        m_directory = files->GetCurrentDirectory();
        ASSERT_EQ(files->ChangeDirectory(PARTICLE_FIXTURE_ROOT), CV_OK);
        // Attached before the load below, so messages from loading fx.ptc are captured too.
        base::MainLog::Instance()->AddPlainTextLog(new LogCapture);
        g_render = new FakeRender;
        ASSERT_EQ(g_render->InitDefault(), CV_OK);
        ParticleSystem* particles = ParticleSystem::Instance();
        // A relative path, so it resolves against the fixture root entered above; the load would
        // find nothing if it ran before the directory change.
        particles->directory = "data.dat/fx/";
        particles->Load("fx.ptc", g_render);
        // Load's outcome is not looked at directly; the presence of a known prototype shows that
        // the file was found and parsed.
        ASSERT_NE(particles->GetPrototype("glow"), nullptr);
    }
    void TearDown() override
    {
        // The atlases were loaded through g_render, so they are released while it still exists.
        ParticleSystem::Instance()->ReleaseAtlases();
        delete g_render;
        g_render = nullptr;
        file::FileManager::Instance()->ChangeDirectory(m_directory);
    }

private:
    std::wstring m_directory;
};

// The initialiser runs before main, which registers the environment in time for the test run.
// googletest takes ownership of the object, so nothing here deletes it.
const testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new ParticleEnvironment);

ParticleSystem& Particles()
{
    return *ParticleSystem::Instance();
}

// Particles (three unless asked) that stay where they are born: 10 x 10 quads, one colour, for a
// long life.
std::string DotEffect(const std::string& name, const std::string& atlas = "fx_atlas.png",
                      const std::string& emitterAttributes = "", int particles = 3)
{
    // The limit is at least 8 and grows with the burst, so the burst fits under it: 3 particles
    // give max 8, 12000 give max 12000.
    const std::string count = std::to_string(particles), max = std::to_string(std::max(8, particles));
    return "<effects version=\"1\"><atlas file=\"" + atlas +
           "\" width=\"64\" height=\"64\"/>"
           "<emitter name=\"" +
           name + "\" duration=\"100000\" " + emitterAttributes +
           "><particles atlas=\"0\" blend=\"normal\" max=\"" + max +
           "\" life=\"100000\">"
           "<burst at=\"0\" count=\"" +
           count +
           "\"/><frame x=\"0\" y=\"0\" w=\"32\" h=\"32\"/>"
           "<size t=\"0\" v=\"10\"/><color t=\"0\" argb=\"FFFF00FF\"/></particles></emitter></effects>";
}

// Takes ownership of the new emitter, so it is destroyed at the end of the test's scope. The
// result is null when no prototype has the name.
std::unique_ptr<ParticleEmitter> Make(const std::string& name)
{
    return std::unique_ptr<ParticleEmitter>(Particles().CreateEmitter(name));
}

// A copy of one runtime list, so it can still be compared after the runtime has moved on to
// another list or another emitter.
struct RuntimeList
{
    int count;
    bool additive;
    // One entry per particle with its four corners, in the order in which the runtime hands them
    // out.
    std::vector<MAGIC_PARTICLE_VERTEXES> quads;
};

// The runtime's current lists, read straight from it.
std::vector<RuntimeList> Lists(int handle)
{
    std::vector<RuntimeList> lists;
    MAGIC_RENDERING r{};
    // The runtime keeps the position in the walk and reports the end with a count of 0, so an
    // emitter without live particles gives an empty vector.
    for (Magic_CreateFirstRenderedParticlesList(handle, &r); r.count > 0;
         Magic_CreateNextRenderedParticlesList(&r))
    {
        RuntimeList list{r.count, r.additive, {}};
        for (int i = 0; i < r.count; ++i)
        {
            MAGIC_PARTICLE_VERTEXES q;
            // Takes no handle: it steps through the list made current by the loop header, so it is
            // called once per particle before moving to the next list.
            Magic_GetNextParticleVertexes(&q);
            list.quads.push_back(q);
        }
        lists.push_back(list);
    }
    return lists;
}

// Adds up the lists of the runtime, independent of what the renderer draws, so it serves as the
// expected value for the counts reported by Render.
int LiveParticles(int handle)
{
    int n = 0;
    for (const RuntimeList& l : Lists(handle))
        n += l.count;
    return n;
}

class ParticleDraw : public testing::Test
{
protected:
    // googletest constructs the fixture for each test, after the environment's SetUp, so g_render
    // already points to the renderer here.
    FakeRender& render = *g_render;

    // Ends the scene and executes what was recorded since BeginScene. The log is cleared first, so
    // the returned text covers this frame alone. Callers let their Graphics go out of scope before
    // calling it.
    std::string Replay()
    {
        render.log.calls.clear();
        EXPECT_EQ(render.EndScene(), CV_OK);
        EXPECT_EQ(render.ExecuteCommandBuffer(), CV_OK);
        return render.log.Joined();
    }
    // A render in a frame that reports no particles, records no draw and empties the boxes.
    void ExpectNothingDrawn(ParticleEmitter& e)
    {
        // The boxes and the count of 99 start with values that a render without particles cannot
        // give, so the checks below fail if Render leaves any of them untouched.
        math::AABB local({1, 1, 1}, {2, 2, 2}), moved = local;
        ParticleEmitter::RenderInfo info{99, &local, &moved};
        ASSERT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            EXPECT_EQ(e.Render(&g, nullptr, &info), CV_OK);
        }
        EXPECT_EQ(info.count, 0u);
        EXPECT_TRUE(local.IsEmpty());
        EXPECT_TRUE(moved.IsEmpty());
        EXPECT_EQ(Replay().find("DrawIndexed"), std::string::npos);
    }
    // Finds the first buffer of the wanted kind and returns the start of its memory, or null if
    // there is none. Vertex buffers are matched by type id, index buffers by their 2-byte
    // elements, where typeId plays no part. The cast is unchecked, so B has to fit the buffer
    // asked for.
    template <class B> const B* Memory(uint32_t typeId, bool vertices)
    {
        for (Buffer* b : render.GetBuffers())
        {
            auto* v = dynamic_cast<FakeVertexBuffer*>(b);
            auto* ib = dynamic_cast<FakeIndexBuffer*>(b);
            if (vertices && v && v->GetVertexTypeId() == typeId)
                return reinterpret_cast<const B*>(v->memory.data());
            if (!vertices && ib && ib->GetElementSize() == 2)
                return reinterpret_cast<const B*>(ib->memory.data());
        }
        return nullptr;
    }
};

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search goes on one character after each match, so overlapping matches count as well:
    // "aa" occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(ParticleLoad, EffectFileFoundAsNamedOrWithItsExtension)
{
    struct Case
    {
        const char* name;
        bool found;
    };
    // A name is tried as given and with the extension added: "fx" reaches fx.ptc. Nothing is taken
    // off a name, so "fx.ptc.ptc" fails although fx.ptc exists.
    const Case cases[] = {{"fx.ptc", true}, {"fx", true}, {"missing", false}, {"fx.ptc.ptc", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_log.clear();
        const size_t atlases = Particles().GetAtlases().size();
        Particles().Load(c.name, g_render);
        // Loading a file a second time is no special case: each successful load appends one more
        // atlas, and a failed one leaves the list as it was.
        ASSERT_EQ(Particles().GetAtlases().size(), atlases + (c.found ? 1 : 0));
        // The message quotes the name as the caller gave it, so "missing" is reported without an
        // extension.
        EXPECT_EQ(Logged(L"Cannot open the particle effect file 'data.dat/fx/" +
                         base::StringToWString(c.name, base::STRING_MODE_UTF8) + L"'"),
                  !c.found);
        if (c.found)
        {
            EXPECT_NE(Particles().GetAtlases().back(), nullptr);
        }
    }
    const ParticleEmitter* sparkle = Particles().GetPrototype("sparkle");
    ASSERT_NE(sparkle, nullptr) << "emitters in folders are kept by their bare name";
    EXPECT_EQ(Particles().GetPrototype("ui/sparkle"), nullptr);
    EXPECT_TRUE(sparkle->HasAtlas());
    EXPECT_EQ(sparkle->GetState(), 0);
    EXPECT_EQ(sparkle->GetFileName(), "") << "the example carries no textures of its own";
}

TEST(ParticleLoad, RejectedOrMissingTextLoadsNothing)
{
    const size_t atlases = Particles().GetAtlases().size(), prototypes = Particles().GetPrototypeCount();
    g_log.clear();
    // The log is checked right after the null text, before the other two calls, so the message is
    // known to come from this one.
    Particles().LoadFromMemory(nullptr, g_render);
    EXPECT_TRUE(Logged(L"The particle effect file was rejected."));
    // Breaks off inside the atlas tag; neither this nor the empty text may leave an atlas or a
    // prototype behind, which the two counts below show.
    Particles().LoadFromMemory("<effects version=\"1\"><atlas file=\"x.png\"", g_render);
    Particles().LoadFromMemory("", g_render);
    EXPECT_EQ(Particles().GetAtlases().size(), atlases);
    EXPECT_EQ(Particles().GetPrototypeCount(), prototypes);
    EXPECT_EQ(Particles().CreateEmitter("nothing by this name"), nullptr);
}

TEST(ParticleLoad, LaterEmitterOfTheSameNameReplacesTheEarlier)
{
    // The common tail of the three emitters. It closes the opening tag, so each emitter's
    // attributes can be put in front of it.
    const std::string particles = "><particles max=\"1\"/></emitter>";
    // The joined string is a temporary that lives until the call returns, so the pointer from
    // c_str() is good for the whole load.
    Particles().LoadFromMemory(
        ("<effects version=\"1\"><atlas file=\"fx_atlas.png\" width=\"64\" height=\"64\"/>"
         "<folder name=\"a\"><emitter name=\"twin\" step=\"10\"" +
         particles + "</folder><folder name=\"b\"><folder name=\"c\"><emitter name=\"twin\" step=\"20\"" +
         particles + "</folder><emitter name=\"after\" step=\"30\"" + particles + "</folder></effects>")
            .c_str(),
        g_render);
    const ParticleEmitter* twin = Particles().GetPrototype("twin");
    ASSERT_NE(twin, nullptr);
    // The step tells the twins apart: 10 for the one in folder a, 20 for the one in c inside b.
    // Reading 20 shows that the later one took the name, whatever its folder.
    EXPECT_DOUBLE_EQ(Magic_GetUpdateTime(twin->GetHandle()), 20.0);
    ASSERT_NE(Particles().GetPrototype("after"), nullptr) << "the folder walk goes back up after a subfolder";
}

TEST(ParticleLoad, InterpolationAndLoopModesAppliedAtLoad)
{
    struct Case
    {
        int systemMode;
        const char* emitterSetting;
        bool on;
    };
    // A system mode of 1 turns interpolation on and 2 or -1 turns it off, whatever the emitter
    // says; 0 leaves the choice to the emitter. So "1" in the file ends up off under mode 2 and on
    // under mode 0.
    const Case cases[] = {{1, "0", true}, {2, "1", false}, {-1, "1", false}, {0, "0", false}, {0, "1", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.systemMode << " over " << c.emitterSetting);
        Particles().SetInterpolationMode(c.systemMode);
        Particles().LoadFromMemory(
            DotEffect("interp", "fx_atlas.png", std::string("interpolation=\"") + c.emitterSetting + "\"")
                .c_str(),
            g_render);
        // The mode has its effect during the load, so it can be set back at once. The particle
        // system is shared, and a mode left at -1 would change what later tests load.
        Particles().SetInterpolationMode(1);
        ASSERT_NE(Particles().GetPrototype("interp"), nullptr);
        EXPECT_EQ(Magic_IsInterpolationMode(Particles().GetPrototype("interp")->GetHandle()), c.on);
    }
}

TEST(ParticleEmitterState, CopiesStartStoppedWithARuntimeEmitterOfTheirOwn)
{
    auto a = Make("glow"), b = Make("glow");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_NE(a->GetHandle(), b->GetHandle());
    EXPECT_NE(a->GetHandle(), Particles().GetPrototype("glow")->GetHandle());
    // No Update follows, so the particles counted next come from the state change itself.
    a->SetState(1);
    EXPECT_GT(LiveParticles(a->GetHandle()), 0) << "the glow starts pre-warmed";
    EXPECT_EQ(LiveParticles(b->GetHandle()), 0);
    // Copied directly from an emitter in state 1, not from a prototype, to show that the playing
    // state is not carried over.
    ParticleEmitter c(*a);
    EXPECT_EQ(c.GetState(), 0) << "a copy of a playing emitter starts stopped";
}

TEST(ParticleEmitterState, Transitions)
{
    // Each step sets a state and says what the runtime emitter does then; -1: not checked.
    struct Step
    {
        int state;
        int inInterval, interrupt;
        const char* why;
    };
    // One emitter goes through the rows in order, so each row starts from the state the previous
    // one left. The fifth row, for example, tests interrupting from a stop because the fourth has
    // just stopped the emitter; reordering the rows changes what they test.
    const Step steps[] = {
        {1, 1, 0, "playing enters the interval"},
        {2, -1, 1, "interrupting"},
        {1, 1, 0, "playing again lifts the interrupt"},
        {0, 0, -1, "stopping a playing emitter stops the runtime"},
        {2, 1, -1, "from stopped, interrupting first enters the interval"},
        {0, 1, -1, "stopping an interrupted emitter leaves the runtime to finish"},
    };
    auto e = Make("glow");
    const int h = e->GetHandle();
    for (const Step& step : steps)
    {
        e->SetState(step.state);
        EXPECT_EQ(e->GetState(), step.state) << step.why;
        if (step.inInterval >= 0)
        {
            EXPECT_EQ(Magic_InInterval(h), step.inInterval == 1) << step.why;
        }
        if (step.interrupt >= 0)
        {
            EXPECT_EQ(Magic_IsInterrupt(h), step.interrupt == 1) << step.why;
        }
    }

    e->SetState(4);
    EXPECT_EQ(e->GetState(), 4) << "other states are only stored";
    const int before = LiveParticles(h);
    // The last row left the runtime inside its interval, so a full second passed on to it could
    // change the count; an equal count shows that the update was held back.
    e->Update(1.0);
    EXPECT_EQ(LiveParticles(h), before) << "and do not update";
}

TEST(ParticleEmitterState, FinishedEmittersStopByThemselves)
{
    struct Case
    {
        const char* name;
        int state;
        int loopMode; // -1: as loaded
        bool finishes;
    };
    // Loop modes 0 and 5 let the glow come to an end, while 1 and 2 keep it going. State 2 ends as
    // well.
    const Case cases[] = {
        // The system's loop mode (0) replaces the file's at load.
        {"sparkle", 1, -1, true}, {"glow", 1, -1, true}, {"glow", 2, -1, true}, {"glow", 1, 0, true},
        {"glow", 1, 5, true},     {"glow", 1, 2, false}, {"glow", 1, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " state " << c.state << " loop " << c.loopMode);
        auto e = Make(c.name);
        if (c.loopMode >= 0)
            e->SetLoopMode(c.loopMode);
        e->SetState(c.state);
        // Gives an emitter up to 600 frames of 1/60 s, ten seconds of effect time. One that
        // finishes leaves the loop early through state 0; a looping one uses up the frames.
        for (int frame = 0; frame < 600 && e->GetState() != 0; ++frame)
            e->Update(1.0 / 60.0);
        EXPECT_EQ(e->GetState() == 0, c.finishes);
    }
}

TEST(ParticleEmitterState, UpdateStepFollowsTheInterpolationMode)
{
    // A steady 1 particle per ms; the runtime's own step is 10 ms.
    const std::string rate = "<effects version=\"1\"><atlas file=\"fx_atlas.png\" width=\"64\" "
                             "height=\"64\"/><emitter name=\"rate\" duration=\"100000\" step=\"10\" "
                             "interpolation=\"%\"><particles max=\"4000\" rate=\"1000\" life=\"100000\"/>"
                             "</emitter></effects>";
    struct Case
    {
        char interpolation;
        double seconds;
        int low, high;
    };
    // With interpolation on, an update covers the time passed in: 1/60 s is 16.7 ms, so about 17
    // births, and 0.5 s gives about 500. With it off, an update is one runtime step of 10 ms
    // whatever the time, so about 10 births in both cases. The ranges leave room for rounding.
    const Case cases[] = {
        {'1', 1.0 / 60.0, 15, 18}, {'1', 0.5, 495, 505}, {'0', 1.0 / 60.0, 9, 11}, {'0', 0.5, 9, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.interpolation << " " << c.seconds);
        std::string text = rate;
        text[text.find('%')] = c.interpolation;
        // Mode 0 lets the interpolation attribute of the text decide; under mode 1 the '0' cases
        // would load with interpolation on.
        Particles().SetInterpolationMode(0);
        Particles().LoadFromMemory(text.c_str(), g_render);
        Particles().SetInterpolationMode(1);
        auto e = Make("rate");
        ASSERT_TRUE(e);
        e->SetState(1);
        // Taken after the start, so that particles born by SetState itself are not counted as born
        // in the update.
        const int before = LiveParticles(e->GetHandle());
        e->Update(c.seconds);
        const int born = LiveParticles(e->GetHandle()) - before;
        EXPECT_GE(born, c.low);
        EXPECT_LE(born, c.high);
    }
}

TEST(ParticleEmitterState, PendingRestartRunsAtTheNextUpdate)
{
    auto e = Make("sparkle");
    const int h = e->GetHandle();
    e->SetState(1);
    // Half a second, enough for the burst to age, so the restart has something to replace.
    for (int i = 0; i < 30; ++i)
        e->Update(1.0 / 60.0);
    const int late = LiveParticles(h);
    // The flag alone changes nothing in the runtime; the next Update carries out the restart,
    // clears the flag and emits the burst of 40 anew.
    e->SetRestartPending(true);
    e->Update(1.0 / 60.0);
    EXPECT_FALSE(e->IsRestartPending());
    EXPECT_EQ(e->GetState(), 1);
    EXPECT_EQ(LiveParticles(h), 40) << "a fresh burst (" << late << " were left)";

    e->SetState(0);
    // Set while stopped, so the following SetState(1) meets a restart that has yet to run. It
    // leaves the runtime empty, and the burst appears with the first Update.
    e->SetRestartPending(true);
    e->SetState(1);
    EXPECT_EQ(LiveParticles(h), 0) << "a pending restart replaces the interval step";
    e->Update(1.0 / 60.0);
    EXPECT_EQ(LiveParticles(h), 40);

    // Unlike the pending flag, this acts at once, but it too leaves the birth of the burst to the
    // next Update.
    e->Restart();
    EXPECT_EQ(e->GetState(), 1);
    EXPECT_EQ(LiveParticles(h), 0) << "back at the start of the timeline";
    e->Update(1.0 / 60.0);
    EXPECT_EQ(LiveParticles(h), 40);
}

TEST(ParticleEmitterPlacement, PositionDirectionAndRandomMode)
{
    auto e = Make("sparkle");
    e->SetPosition({120, 80}, 0);
    EXPECT_EQ(e->GetPosition().x, 120);
    EXPECT_EQ(e->GetPosition().y, 80);
    e->SetState(1);
    e->Update(0.1);
    const int h = e->GetHandle();
    // The first corner of the first quad serves as the probe for the moves below; no Update comes
    // between them, so a change in x can come from SetPosition alone.
    const float x0 = Lists(h)[0].quads[0].vertex[0].x;
    e->SetPosition({220, 80}, 1);
    EXPECT_NEAR(Lists(h)[0].quads[0].vertex[0].x, x0 + 100, 1e-3) << "mode 1 moves the live particles";
    // Mode 0 moves the emitter by another 100 but leaves the live particles, so the probe stays at
    // x0 + 100 and does not reach x0 + 200.
    e->SetPosition({320, 80}, 0);
    EXPECT_NEAR(Lists(h)[0].quads[0].vertex[0].x, x0 + 100, 1e-3);

    // Replays differ only with the random mode on.
    auto firstQuad = [&](bool random)
    {
        auto r = Make("sparkle");
        r->SetRandomMode(random);
        r->SetDirection(90);
        r->SetState(1);
        r->Update(0.1);
        const float a = Lists(r->GetHandle())[0].quads[0].vertex[0].x;
        r->Restart();
        r->Update(0.1);
        return std::make_pair(a, Lists(r->GetHandle())[0].quads[0].vertex[0].x);
    };
    const auto same = firstQuad(false), differ = firstQuad(true);
    // Compared exactly: without the random mode, the replay repeats the same computation, so not
    // even rounding may differ.
    EXPECT_EQ(same.first, same.second);
    EXPECT_NE(differ.first, differ.second);
}

TEST_F(ParticleDraw, StoppedEmitterDrawsNothingAndEmptiesItsBoxes)
{
    auto e = Make("glow");
    ExpectNothingDrawn(*e);
}

TEST_F(ParticleDraw, OneIndexedDrawPerListWithItsBlendMode)
{
    auto e = Make("glow");
    e->SetState(1);
    e->Update(0.2);
    // Read before drawing. Rendering does not step the runtime, so the draw below pulls these same
    // quads.
    const std::vector<RuntimeList> lists = Lists(e->GetHandle());
    // The rest of the test counts on this shape of the fixture: a normal list first, then an
    // additive one.
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_FALSE(lists[0].additive);
    ASSERT_TRUE(lists[1].additive);
    const uint32_t n0 = uint32_t(lists[0].count), n1 = uint32_t(lists[1].count);

    int32_t count = -1;
    ASSERT_EQ(render.BeginScene(), CV_OK);
    {
        Graphics g(&render);
        g.SetBlendMode(BLEND_NONE);
        // DrawParticles returns a handle that draws when it is destroyed, here at the end of the
        // statement. The output pointer therefore has to be set within the statement, and count is
        // filled right after it.
        g.DrawParticles(e.get())->countOut = &count;
        EXPECT_EQ(g.GetState().blendMode, uint32_t(BLEND_NONE)) << "the blend mode is restored";
    }
    EXPECT_EQ(count, int32_t(n0 + n1));

    // This draw is the first in the scene, so its vertices begin at the start of the buffer and
    // particle i has vertices 4i to 4i + 3.
    const SVertex2D* v = Memory<SVertex2D>(SVertex2D::kTypeId, true);
    // The quads share the renderer's quad indices.
    const auto* quadIndices = dynamic_cast<FakeIndexBuffer*>(render.GetQuadIndexBuffer());
    ASSERT_TRUE(v && quadIndices);
    const auto* index = reinterpret_cast<const uint16_t*>(quadIndices->memory.data());
    for (uint32_t i = 0; i < n0 + n1; ++i)
    {
        const MAGIC_PARTICLE_VERTEXES& q = i < n0 ? lists[0].quads[i] : lists[1].quads[i - n0];
        for (int c = 0; c < 4; ++c)
        {
            const SVertex2D& out = v[4 * i + c];
            // Positions move by half a pixel in x and y on the way to the buffer; texture
            // coordinates are passed on unchanged.
            EXPECT_FLOAT_EQ(out.x, q.vertex[c].x - 0.5f);
            EXPECT_FLOAT_EQ(out.y, q.vertex[c].y - 0.5f);
            EXPECT_EQ(out.u, q.vertex[c].u);
            EXPECT_EQ(out.v, q.vertex[c].v);
            EXPECT_EQ(out.specular, 0xFFFFFFFFu);
        }
        const uint16_t b = uint16_t(4 * i);
        // Two triangles over the four corners, 0 1 2 and 0 2 3. Particle 1 uses 4 5 6 and 4 6 7.
        const uint16_t want[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(index[6 * i + k], want[k]) << "particle " << i;
    }

    const std::string replay = Replay();
    EXPECT_EQ(Occurrences(replay, "DrawIndexed("), 2u) << replay;
    // The arguments are primitive type, index size, first index, triangle count, lowest vertex and
    // vertex count. A quad takes 6 indices, 2 triangles and 4 vertices, so lists of 5 and 7
    // particles give (3,2,0,10,0,20) and (3,2,30,14,20,28).
    const std::string first =
        "DrawIndexed(3,2,0," + std::to_string(2 * n0) + ",0," + std::to_string(4 * n0) + ")";
    const std::string second = "DrawIndexed(3,2," + std::to_string(6 * n0) + "," + std::to_string(2 * n1) +
                               "," + std::to_string(4 * n0) + "," + std::to_string(4 * n1) + ")";
    const size_t a = replay.find("Blend(1)"), b = replay.find(first), c = replay.find("Blend(2)"),
                 d = replay.find(second);
    ASSERT_NE(b, std::string::npos) << replay;
    ASSERT_NE(d, std::string::npos) << replay;
    // Each blend mode has to be set before its own draw. A mode that is absent from the log gives
    // npos, the largest value, and so fails the chain too.
    EXPECT_TRUE(a < b && b < c && c < d) << replay;
}

// The quads of every indexed draw of a replay, and how many draws there were.
struct DrawnQuads
{
    uint32_t quads = 0;
    uint32_t draws = 0;
};

// Adds up the draws by parsing the log. A line counts when all six numbers convert, which passes
// over the other calls.
DrawnQuads Counted(const FakeLog& log)
{
    DrawnQuads n;
    for (const std::string& call : log.calls)
    {
        unsigned type, size, first, count, minIndex, vertices;
        if (std::sscanf(call.c_str(), "DrawIndexed(%u,%u,%u,%u,%u,%u)", &type, &size, &first, &count,
                        &minIndex, &vertices) == 6)
        {
            // The fourth number counts triangles, two to a quad.
            n.quads += count / 2;
            ++n.draws;
        }
    }
    return n;
}

// Every live particle is drawn however many share the frame: the scenes of a game draw all their
// emitters in one frame, and one list may be larger than any cache buffer.
TEST_F(ParticleDraw, EveryLiveParticleIsDrawnInOneScene)
{
    struct Case
    {
        const char* name;
        int emitters, particles;
        uint32_t minDraws;
    };
    // Fifty emitters of 200 make 10000 quads spread over many small lists. The single list of
    // 12000 needs 48000 vertices and 72000 indices at once, so it has to be split, hence at least
    // two draws.
    const Case cases[] = {
        {"fifty emitters of 200", 50, 200, 1},
        {"one list longer than the primary buffer and the quad indices", 1, 12000, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The particle count in the name gives each case its own prototype, crowd200 and
        // crowd12000.
        const std::string name = "crowd" + std::to_string(c.particles);
        Particles().LoadFromMemory(DotEffect(name, "fx_atlas.png", "", c.particles).c_str(), g_render);
        std::vector<std::unique_ptr<ParticleEmitter>> emitters;
        uint32_t alive = 0;
        for (int i = 0; i < c.emitters; ++i)
        {
            emitters.push_back(Make(name));
            ASSERT_NE(emitters.back(), nullptr);
            emitters.back()->SetPosition({20.0f * float(i), 300.0f}, 0);
            emitters.back()->SetState(1);
            emitters.back()->Update(1.0 / 60.0);
            alive += uint32_t(LiveParticles(emitters.back()->GetHandle()));
        }
        // One update is enough for the whole burst to be born. Without this check, a short burst
        // would let the comparisons below pass on fewer particles than intended.
        ASSERT_EQ(alive, uint32_t(c.emitters * c.particles));
        uint32_t reported = 0;
        ASSERT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            for (auto& e : emitters)
            {
                int32_t count = 0;
                g.DrawParticles(e.get())->countOut = &count;
                reported += uint32_t(count);
            }
        }
        Replay();
        const DrawnQuads drawn = Counted(render.log);
        // Two separate counts have to agree with the runtime: what the draws reported, and what
        // the log shows as drawn. A list cut off at a buffer's end would show in the second.
        EXPECT_EQ(reported, alive);
        EXPECT_EQ(drawn.quads, alive);
        EXPECT_GE(drawn.draws, c.minDraws);
    }
}

TEST_F(ParticleDraw, ColourIsTheParticleColourTimesTheGraphicsColour)
{
    struct Case
    {
        const char* argb;
        math::Color graphics;
        uint32_t diffuse; // bytes r, g, b, a
    };
    // Products are cut off, not rounded: 0.5 * 255 = 127.5 gives 7F and 0.25 * 255 = 63.75 gives
    // 3F. Red is the lowest byte, so ARGB 80402010 becomes 80102040. In the last case, 2 is
    // clamped to 1 and -1 to 0 before the product.
    const Case cases[] = {
        {"FFFF00FF", {1, 1, 0.5f, 0.5f}, 0x7F7F00FFu}, // r 255, g 0, b 127, a 127
        {"80402010", {1, 1, 1, 1}, 0x80102040u},       // white: each channel unchanged
        {"FFFFFFFF", {0.5f, 0.25f, 0, 1}, 0xFF003F7Fu},
        {"FFFFFFFF", {2, -1, 1, 1}, 0xFFFF00FFu}, // clamped as the front end clamps
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.argb);
        std::string effect = DotEffect("dot");
        // Puts the case's colour in place of the eight digits written by DotEffect. Loading under
        // the same name then replaces the previous case's prototype.
        effect.replace(effect.find("FFFF00FF"), 8, c.argb);
        Particles().LoadFromMemory(effect.c_str(), g_render);
        auto e = Make("dot");
        e->SetState(1);
        e->Update(1.0 / 60.0);
        ASSERT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            g.SetColor(c.graphics);
            g.DrawParticles(e.get());
        }
        const SVertex2D* v = Memory<SVertex2D>(SVertex2D::kTypeId, true);
        EXPECT_EQ(v[0].diffuse, c.diffuse) << std::hex << v[0].diffuse;
        // Vertex 11 is the last corner of the third quad, so the colour is checked at both ends of
        // the 12 vertices.
        EXPECT_EQ(v[11].diffuse, c.diffuse);
        Replay();
    }
}

TEST_F(ParticleDraw, BoxesBeforeAndAfterTheCommandTransform)
{
    Particles().LoadFromMemory(DotEffect("dot", "fx_atlas.png", "x=\"40\" y=\"30\"").c_str(), g_render);
    auto e = Make("dot");
    e->SetState(1);
    e->Update(1.0 / 60.0);
    math::AABB local, moved;
    int32_t count = 0;
    ASSERT_EQ(render.BeginScene(), CV_OK);
    {
        Graphics g(&render);
        // The handle is kept in a local so that three outputs can be set on it. It is destroyed
        // before g, being declared after it, and the draw takes place then, with the Graphics
        // still alive.
        auto d = g.DrawParticles(e.get()).Translate2D(100, 50);
        d->localBoxOut = &local;
        d->transformedBoxOut = &moved;
        d->countOut = &count;
    }
    Replay();
    EXPECT_EQ(count, 3);
    // A quad of size 10 centred on (40, 30) spans 35 to 45 and 25 to 35. The translation by (100,
    // 50) moves that to 135 to 145 and 75 to 85. The half-pixel shift of the vertices does not
    // appear in the boxes.
    EXPECT_NEAR(local.min.x, 35, 1e-3);
    EXPECT_NEAR(local.min.y, 25, 1e-3);
    EXPECT_NEAR(local.max.x, 45, 1e-3);
    EXPECT_NEAR(local.max.y, 35, 1e-3);
    EXPECT_NEAR(moved.min.x, 135, 1e-3);
    EXPECT_NEAR(moved.max.y, 85, 1e-3);
    EXPECT_EQ(local.min.z, 0);
}

// The one-pass build writes what the wrapper's, the world transform's and the offset's own passes
// over the runtime's quads give, bit for bit, for every kind of wrapper and world transform (a
// turned world transform takes the passes).
TEST_F(ParticleDraw, OnePassVerticesMatchTheTransformPasses)
{
    auto e = Make("glow");
    e->SetState(1);
    for (int i = 0; i < 4; ++i)
        e->Update(0.2);
    // Joined in list order, which is the order of the draws, so index i means the same vertex on
    // both sides of the comparison.
    std::vector<MAGIC_PARTICLE_VERTEXES> quads;
    for (const RuntimeList& l : Lists(e->GetHandle()))
        quads.insert(quads.end(), l.quads.begin(), l.quads.end());
    ASSERT_GT(quads.size(), 20u);

    math::Transform3D none, steps, turned;
    steps.Translate(3.25f, -7.5f, 2.0f);
    steps.Scale(1.5f, 0.75f, 1.0f);
    turned.RotateDeg(0, 0, 30);
    turned.Translate(10, 20, 0);
    const struct
    {
        const char* what;
        const math::Transform3D* world;
    } worlds[] = {{"no world transform", nullptr}, {"translate and scale", &steps}, {"turned", &turned},
                  {"identity", &none}};
    using Draw = DrawUntransformedParam<DrawParticlesParam>;
    // Each entry pairs a change to the draw handle with a reference that applies the same 2D
    // transform as a separate pass. The operations have to be in the same order on both sides,
    // since translating and then scaling differs from the reverse.
    const struct
    {
        const char* what;
        std::function<void(Draw&&)> draw;
        std::function<void(SVertex2D*, uint32_t)> reference;
    } wrappers[] = {
        {"plain", [](Draw&& d) { (void)d; }, [](SVertex2D*, uint32_t) {}},
        {"translated", [](Draw&& d) { d.Translate2D(12.5f, -4); },
         [](SVertex2D* v, uint32_t n)
         {
             math::Transform2D t;
             t.Translate(12.5f, -4);
             detail::TransformVerts2D(t, v, GetVertexTypeInfo<SVertex2D>(), n);
         }},
        {"scaled", [](Draw&& d) { d.Translate2D(5, 6).Scale2D(2.5f); },
         [](SVertex2D* v, uint32_t n)
         {
             math::Transform2D t;
             t.Translate(5, 6);
             t.Scale(2.5f, 2.5f);
             detail::TransformVerts2D(t, v, GetVertexTypeInfo<SVertex2D>(), n);
         }},
        {"rotated", [](Draw&& d) { d.Translate2D(5, 6).Rotate2D(0.7f); },
         [](SVertex2D* v, uint32_t n)
         {
             math::Transform2D t;
             t.Translate(5, 6);
             t.Rotate(0.7f);
             detail::TransformVerts2D(t, v, GetVertexTypeInfo<SVertex2D>(), n);
         }},
    };
    for (const auto& world : worlds)
        for (const auto& wrapper : wrappers)
        {
            // The runtime is stepped no further, so each draw pulls the same quads.
            ASSERT_EQ(render.BeginScene(), CV_OK);
            {
                Graphics g(&render);
                // A pointer, not a copy: the transforms above stay alive for the whole test, and
                // null means no world transform.
                g.worldTransform = world.world;
                wrapper.draw(g.DrawParticles(e.get()));
            }
            // The renderer gathers draws over its lifetime, so those of the previous combination
            // are dropped before this frame is replayed.
            render.draws.clear();
            Replay();
            std::vector<SVertex2D> v;
            // The two lists of the glow arrive as separate draws; their vertices are put together
            // to line up with the joined quads.
            for (const auto& draw : render.draws)
                v.insert(v.end(), draw.vertices.begin(), draw.vertices.end());

            std::vector<SVertex2D> want;
            for (const MAGIC_PARTICLE_VERTEXES& q : quads)
                for (int c = 0; c < 4; ++c)
                    want.push_back({q.vertex[c].x, q.vertex[c].y, 0, 1, 0, 0xFFFFFFFFu, q.vertex[c].u, q.vertex[c].v});
            const uint32_t n = uint32_t(want.size());
            ASSERT_EQ(v.size(), want.size()) << world.what << ", " << wrapper.what;
            // The order matters: the wrapper's transform, then the world transform, then the
            // half-pixel offset. Offsetting earlier would scale or turn the offset along with the
            // quad.
            wrapper.reference(want.data(), n);
            Graphics g(&render);
            g.worldTransform = world.world;
            g.TransformVerts(want.data(), GetVertexTypeInfo<SVertex2D>(), n);
            Graphics::OffsetVerts(want.data(), GetVertexTypeInfo<SVertex2D>(), n);
            for (uint32_t i = 0; i < n; ++i)
            {
                // Exact comparison on purpose: the one-pass build has to do its float operations
                // so that they round as the separate passes do. A tolerance would hide a
                // difference.
                ASSERT_EQ(v[i].x, want[i].x) << world.what << ", " << wrapper.what << ", vertex " << i;
                ASSERT_EQ(v[i].y, want[i].y) << world.what << ", " << wrapper.what << ", vertex " << i;
                ASSERT_EQ(v[i].z, 0.0f);
                ASSERT_EQ(v[i].w, 1.0f);
                ASSERT_EQ(v[i].u, want[i].u);
                ASSERT_EQ(v[i].v, want[i].v);
            }
        }
}

TEST_F(ParticleDraw, FailedReservationReturnsTheErrorWithTheBlendModeRestored)
{
    auto e = Make("glow");
    // No Update is needed: the pre-warmed glow has particles at once, so Render has vertices to
    // reserve.
    e->SetState(1);
    Graphics g(&render); // outside a frame: the caches are not mapped
    // A mode that neither list of the glow uses, so one left set by the failed render would show.
    g.SetBlendMode(BLEND_NONE);
    ParticleEmitter::RenderInfo info{77, nullptr, nullptr};
    EXPECT_NE(e->Render(&g, nullptr, &info), CV_OK);
    EXPECT_EQ(g.GetState().blendMode, uint32_t(BLEND_NONE));
    EXPECT_EQ(info.count, 77u) << "no count on an error";
}

TEST_F(ParticleDraw, ListsOverAMissingAtlasAreLeftOut)
{
    const size_t atlases = Particles().GetAtlases().size();
    Particles().LoadFromMemory(DotEffect("ghost", "no_such_atlas.png").c_str(), g_render);
    ASSERT_EQ(Particles().GetAtlases().size(), atlases + 1);
    // The null entry holds the place of the atlas that could not be loaded, so that later atlases
    // keep the index by which the runtime knows them.
    EXPECT_EQ(Particles().GetAtlases().back(), nullptr) << "kept as a null entry";
    auto e = Make("ghost");
    e->SetState(1);
    e->Update(1.0 / 60.0);
    // The particles do live in the runtime, so the empty result below comes from leaving out their
    // list, not from an emitter without particles.
    ASSERT_EQ(LiveParticles(e->GetHandle()), 3);
    ExpectNothingDrawn(*e);
}

TEST_F(ParticleDraw, AtlasesFollowTheRuntimeNumberingAfterFilesOpenedElsewhere)
{
    // Files the runtime opened for someone else leave a gap in the numbering.
    const std::string dot = DotEffect("elsewhere");
    ASSERT_GT(Magic_OpenFileInMemory(dot.c_str()), 0);
    ASSERT_GT(Magic_OpenFileInMemory(dot.c_str()), 0);
    const size_t atlases = Particles().GetAtlases().size();
    Particles().LoadFromMemory(DotEffect("after_gap").c_str(), g_render);
    // Each text opened above used up one atlas number. With 5 atlases before, 5 and 6 are the gap
    // and the new atlas lands at 7, three entries more.
    ASSERT_EQ(Particles().GetAtlases().size(), atlases + 3);
    EXPECT_EQ(Particles().GetAtlases()[atlases], nullptr);
    auto e = Make("after_gap");
    e->SetState(1);
    e->Update(1.0 / 60.0);
    int32_t count = 0;
    ASSERT_EQ(render.BeginScene(), CV_OK);
    {
        Graphics g(&render);
        g.DrawParticles(e.get())->countOut = &count;
    }
    Replay();
    // The particles are drawn, which shows that the runtime's atlas number leads to the new atlas
    // and not to a null entry.
    EXPECT_EQ(count, 3);
}

// Empties the atlas list, so it runs last; a later load still finds its atlases.
TEST_F(ParticleDraw, ZListsBeyondTheAtlasListAreLeftOut)
{
    auto e = Make("glow");
    e->SetState(1);
    ASSERT_GT(LiveParticles(e->GetHandle()), 0);
    // The emitter and its runtime particles live on, but their atlas number now lies past the end
    // of the empty list; Render has to check the range before it looks the atlas up.
    Particles().ReleaseAtlases();
    ExpectNothingDrawn(*e);

    // The runtime's numbering does not start again at 0 after the release, so the list has to grow
    // up to the new number before the atlas can be found.
    Particles().LoadFromMemory(DotEffect("reloaded").c_str(), g_render);
    auto again = Make("reloaded");
    again->SetState(1);
    again->Update(1.0 / 60.0);
    ParticleEmitter::RenderInfo info;
    ASSERT_EQ(render.BeginScene(), CV_OK);
    {
        Graphics g(&render);
        EXPECT_EQ(again->Render(&g, nullptr, &info), CV_OK);
    }
    Replay();
    EXPECT_EQ(info.count, 3u);
}

} // namespace
} // namespace render::test
