// Emitters: the timeline and its modes, particle counts, determinism, rendered lists and quads.

#include "MagicTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace magic_test;

namespace
{

// Advances in equal steps up to the given total time; false when the emitter finished on the way.
bool RunTo(HM_EMITTER e, double& now, double until, double step = 10.0)
{
    // Covers the steps of this call only. The caller keeps the clock in now, so calls can be
    // chained to later and later times.
    bool alive = true;
    // The margin absorbs rounding in the summed steps. Sixty additions of 1000/60 may end a hair
    // under 1000, and a bare comparison would then take a 61st step.
    while (now + 1e-9 < until)
    {
        // The update stands first so that it still runs once alive is false. With the operands
        // swapped, the emitter would get no more updates after its end while now went on counting.
        alive = Magic_Update(e, step) && alive;
        now += step;
    }
    return alive;
}

// Compares bits, not values within a tolerance, so even a difference in the last digit of one
// float counts. The sizes are compared first, which keeps memcmp inside both arrays.
bool SameQuads(const Frame& a, const Frame& b)
{
    return a.quads.size() == b.quads.size() &&
           std::memcmp(a.quads.data(), b.quads.data(), a.quads.size() * sizeof(MAGIC_PARTICLE_VERTEXES)) == 0;
}

// Bursts of 10 at 0 ms and 5 at 500 ms; every particle lives exactly 300 ms.
std::string Bursts(int loop)
{
    return "<emitter name=\"e\" duration=\"1000\" step=\"10\" loop=\"" + std::to_string(loop) +
           "\"><particles max=\"20\" life=\"300\"><burst at=\"0\" count=\"10\"/>"
           "<burst at=\"500\" count=\"5\"/></particles></emitter>";
}

// Atlas numbers run on over all files opened in the process, so a test can't expect a fixed number
// and has to count from the first one of its file.
int AtlasBase(HM_FILE file)
{
    MAGIC_STATIC_ATLAS atlas{};
    Magic_GetStaticAtlas(file, 0, &atlas);
    return atlas.index;
}

// Opened on the first call and then shared by the tests here. Emitter names are looked up in the
// file's current folder, so a test that changed the folder would have to put it back for the
// others.
HM_FILE Example()
{
    static HM_FILE file = Open(ReadFile(ExamplePath()));
    return file;
}

} // namespace

TEST(MagicEmitter, BurstCountOverTime)
{
    HM_EMITTER e = LoadOne(Bursts(MAGIC_NOLOOP));
    ASSERT_GT(e, 0);
    struct Point
    {
        double at;
        int live;
        bool alive;
    };
    // A burst shows after the step that crosses its time: the one at 0 is live at 10 ms and gone
    // at 310, the one at 500 is live at 510 and gone at 810. From 310 to 500 nothing lives, yet
    // the emitter still counts as playing, because its timeline runs to 1000. The times must
    // ascend, since the emitter can't be wound back here.
    const Point points[] = {{10, 10, true},   {300, 10, true}, {310, 0, true}, {500, 0, true},
                            {510, 5, true},   {800, 5, true},  {810, 0, true}, {990, 0, true},
                            {1000, 0, false}, {1500, 0, false}};
    double now = 0.0;
    for (const Point& p : points)
    {
        bool alive = RunTo(e, now, p.at);
        EXPECT_EQ(Live(e), p.live) << "at " << p.at;
        EXPECT_EQ(alive, p.alive) << "at " << p.at;
    }
    // Once finished, the emitter is outside its interval too, so both ways of asking agree.
    EXPECT_FALSE(Magic_InInterval(e));
}

TEST(MagicEmitter, OneLongUpdateMatchesManySteps)
{
    HM_EMITTER stepped = LoadOne(Bursts(MAGIC_NOLOOP));
    HM_EMITTER whole = LoadOne(Bursts(MAGIC_NOLOOP));
    double now = 0.0;
    // Makes 52 updates of 10 ms. The first ten particles died at 310 ms and the five born from the
    // burst at 500 are left.
    RunTo(stepped, now, 520.0);
    EXPECT_TRUE(Magic_Update(whole, 520.0)); // cut into sub-steps of the emitter's own 10 ms
    EXPECT_EQ(Live(whole), 5);
    // An exact match is possible only because both emitters go through the same sub-steps. Steps
    // of another size could round positions differently. Either Draw may run first, but each walks
    // its lists to the end before the other starts.
    EXPECT_TRUE(SameQuads(Draw(stepped), Draw(whole)));
}

TEST(MagicEmitter, LiveCountOverTime)
{
    struct Check
    {
        double at;
        int least, most;
        const char* why;
    };
    struct Case
    {
        const char* what;
        std::string xml;
        // In ascending order of time, as all checks of a case run on one emitter with one clock.
        std::vector<Check> checks;
    };
    // The bounds follow from rate times time. 100 a second gives 100 after 1000 ms, and 200 once
    // the 2000 ms timeline has ended, with one less allowed for a particle still due. In the
    // second case the burst fills all 8 places at once and nothing dies before 5000 ms, so the
    // rate finds no room. In the third, 100 a second with a life of 200 ms settles at 20 alive,
    // give or take one.
    const Case cases[] = {
        {"the rate emits over time",
         "<emitter name=\"e\" duration=\"2000\" step=\"10\">"
         "<particles max=\"500\" rate=\"100\" life=\"100000\"/></emitter>",
         {{1000.0, 99, 100, ""}, {3000.0, 199, 200, "the rate stops at the end of a single play"}}},
        {"max caps the live count",
         "<emitter name=\"e\" step=\"10\"><particles max=\"8\" rate=\"1000\" life=\"5000\">"
         "<burst at=\"0\" count=\"8\"/></particles></emitter>",
         {{500.0, 8, 8, ""}}},
        {"forever keeps the rate after the end",
         "<emitter name=\"e\" duration=\"100\" step=\"10\" loop=\"2\">"
         "<particles max=\"50\" rate=\"100\" life=\"200\"/></emitter>",
         {{2000.0, 19, 21, ""}}},
    };
    for (const Case& c : cases)
    {
        // A fresh emitter per case, so neither the clock nor the particles carry over.
        HM_EMITTER e = LoadOne(c.xml);
        ASSERT_GT(e, 0) << c.what;
        double now = 0.0;
        for (const Check& check : c.checks)
        {
            RunTo(e, now, check.at);
            EXPECT_GE(Live(e), check.least) << c.what << " at " << check.at << " " << check.why;
            EXPECT_LE(Live(e), check.most) << c.what << " at " << check.at << " " << check.why;
        }
    }
}

TEST(MagicEmitter, LoopModes)
{
    struct Case
    {
        int fileLoop;
        int setLoop;               // -1: keep the file's
        // At 1010 ms a loop has begun again and its burst at 0 has fired, which makes 10. The
        // other modes show 0, because the last particles died at 810.
        int liveAfterRestartPoint; // live at 1010 ms, after the timeline's end
        bool aliveAt5000;
    };
    // The two results together tell the modes apart. A loop has 10 live and goes on, forever has 0
    // live and goes on without repeating its bursts, and a single play has 0 live and is over. The
    // later rows check that the mode set by the caller wins over the one in the file, in both
    // directions.
    const Case cases[] = {
        {MAGIC_NOLOOP, -1, 0, false},         {MAGIC_LOOP, -1, 10, true},
        {MAGIC_FOREVER, -1, 0, true},         {MAGIC_NOLOOP, MAGIC_LOOP, 10, true},
        {MAGIC_LOOP, MAGIC_NOLOOP, 0, false}, {MAGIC_LOOP, 7, 0, false}, // out of range: once
    };
    for (const Case& c : cases)
    {
        HM_EMITTER e = LoadOne(Bursts(c.fileLoop));
        // A negative value is free to mean "leave it", as the modes used here are not negative.
        if (c.setLoop >= 0)
        {
            Magic_SetLoopMode(e, c.setLoop);
        }
        double now = 0.0;
        RunTo(e, now, 1010.0);
        EXPECT_EQ(Live(e), c.liveAfterRestartPoint) << c.fileLoop << "/" << c.setLoop;
        // Continues from 1010 ms, so the answer is false if a single update on the way to 5000
        // reported the end.
        EXPECT_EQ(RunTo(e, now, 5000.0), c.aliveAt5000) << c.fileLoop << "/" << c.setLoop;
    }
}

TEST(MagicEmitter, LoopReturnsToInterval1)
{
    // Burst at 100 lies in the repeated part, the one at 0 only in the pre-warm.
    HM_EMITTER e = LoadOne("<emitter name=\"e\" duration=\"400\" interval1=\"50\" step=\"10\" loop=\"1\">"
                           "<particles max=\"20\" life=\"20\"><burst at=\"0\" count=\"3\"/>"
                           "<burst at=\"100\" count=\"4\"/></particles></emitter>");
    // True because interval 1 starts later than time 0, at 50 ms, so there is a part to pre-warm.
    ASSERT_TRUE(Magic_IsInterval1(e));
    // Runs the timeline to 50 ms. The burst at 0 fires on the way, but its particles live only 20
    // ms.
    Magic_EmitterToInterval1(e, 1.0f, nullptr);
    EXPECT_TRUE(Magic_InInterval(e));
    EXPECT_EQ(Live(e), 0) << "the pre-warm's particles died before interval 1";
    // Counts from the end of the pre-warm, so the timeline is 50 ms ahead of it.
    double now = 0.0;
    std::vector<int> counts;
    // Each burst is looked at just before and just after it is due. At 400 ms the timeline would
    // be 450, which wraps by 350 to 100, where the burst has not fired yet. One step later it has.
    // 750 and 760 are the same pair one loop on. If the loop went back to 0 instead of 50, the
    // three particles of the first burst would come again and all later times would shift.
    for (double at : {60.0, 400.0, 410.0, 750.0, 760.0})
    {
        RunTo(e, now, at);
        counts.push_back(Live(e));
    }
    // Timeline 110 at 60 ms; the loop is 350 ms long, so the burst comes again at 410 and 760.
    EXPECT_EQ(counts, (std::vector<int>{4, 0, 4, 0, 4}));
}

TEST(MagicEmitter, Interval1PreWarmsAndGatesDrawing)
{
    HM_EMITTER glow = Magic_LoadEmitter(Example(), "glow");
    ASSERT_GT(glow, 0);
    EXPECT_TRUE(Magic_IsInterval1(glow));
    // Interval 1 is where the visible part begins, so a newly loaded emitter with a later start
    // has nothing to show until it is moved there.
    EXPECT_FALSE(Magic_InInterval(glow)) << "a new emitter sits at time 0, before interval 1";
    Magic_EmitterToInterval1(glow, 1.0f, nullptr);
    EXPECT_TRUE(Magic_InInterval(glow));
    Frame frame = Draw(glow);
    // Fatal, because the lines below index both lists.
    ASSERT_EQ(frame.lists.size(), 2u);
    EXPECT_FALSE(frame.lists[0].additive); // halo
    EXPECT_TRUE(frame.lists[1].additive);  // motes
    // Only a lower bound, as the number alive at interval 1 depends on births and deaths during
    // the pre-warm.
    EXPECT_GE(frame.lists[0].count, 4);
    EXPECT_GE(frame.lists[1].count, 12);

    // Goes back to time 0 without the pre-warm. Drawing then gives no list at all until interval 1
    // is reached, so a caller who wants a picture at once has to call Magic_EmitterToInterval1
    // afterwards.
    Magic_Restart(glow);
    EXPECT_FALSE(Magic_InInterval(glow));
    EXPECT_TRUE(Draw(glow).lists.empty());

    // A coarser pre-warm still reaches interval 1; odd speeds mean the normal one.
    for (float speed : {4.0f, 0.0f, -1.0f, NAN, 1e-12f})
    {
        // Taken literally, a speed of 0 or 1e-12 would need endless or a vast number of steps, and
        // NaN would fail every comparison. Each of them has to arrive like a speed of 1.
        Magic_EmitterToInterval1(glow, speed, nullptr);
        EXPECT_TRUE(Magic_InInterval(glow)) << speed;
    }

    HM_EMITTER sparkle = Magic_LoadEmitter(Example(), "ui/sparkle");
    // Here the interval starts at time 0, so the emitter is inside it from the start and can be
    // drawn without a pre-warm.
    EXPECT_FALSE(Magic_IsInterval1(sparkle));
    EXPECT_TRUE(Magic_InInterval(sparkle));
}

TEST(MagicEmitter, ExampleSparklePlaysOnce)
{
    HM_EMITTER e = Magic_LoadEmitter(Example(), "ui/sparkle");
    Magic_EmitterToInterval1(e, 1.0f, nullptr);
    // The step that the emitter itself asks for, used below as the frame time so that an update is
    // one step.
    const double frame = Magic_GetUpdateTime(e);
    EXPECT_NEAR(frame, 1000.0 / 60.0, 1e-9);
    ASSERT_TRUE(Magic_Update(e, frame));
    Frame first = Draw(e);
    ASSERT_EQ(first.lists.size(), 1u);
    // The whole burst is out after the first step, in one list, as its particles share atlas and
    // blend.
    EXPECT_EQ(first.lists[0].count, 40);
    EXPECT_TRUE(first.lists[0].additive);
    EXPECT_EQ(first.lists[0].atlas, AtlasBase(Example()));

    // One update was already made by hand above, so the clock starts at one frame and not at 0.
    double now = frame;
    // Still playing although nothing is alive: a single play ends with its timeline, not with its
    // last particle.
    EXPECT_TRUE(RunTo(e, now, 1000.0, frame));
    EXPECT_EQ(Live(e), 0) << "the longest life is 950 ms";
    EXPECT_TRUE(RunTo(e, now, 1150.0, frame));
    // The end at 1200 ms is the 72nd frame. The checks stop at frame 69 (1150 ms) and frame 75
    // (1250 ms), so a rounding error of one frame can't change the result.
    EXPECT_FALSE(RunTo(e, now, 1250.0, frame)) << "the 1200 ms timeline is over";
}

TEST(MagicEmitter, InterruptLetsParticlesFinish)
{
    HM_EMITTER e = LoadOne(Bursts(MAGIC_LOOP));
    double now = 0.0;
    RunTo(e, now, 100.0);
    // Set at 100 ms, while the ten particles of the first burst are alive. Emission stops, but
    // they keep moving and ageing until 310 ms.
    Magic_SetInterrupt(e, true);
    EXPECT_TRUE(Magic_IsInterrupt(e));
    // Without live particles an interrupted emitter is finished, so this also shows that they hold
    // it open.
    EXPECT_TRUE(RunTo(e, now, 300.0));
    EXPECT_EQ(Live(e), 10) << "the existing ones live on";
    EXPECT_FALSE(RunTo(e, now, 310.0)) << "finished when the last one dies, even when looping";
    EXPECT_FALSE(Magic_InInterval(e));

    // Lifting the interrupt in time resumes emission.
    HM_EMITTER f = LoadOne(Bursts(MAGIC_LOOP));
    now = 0.0;
    RunTo(f, now, 100.0);
    Magic_SetInterrupt(f, true);
    RunTo(f, now, 200.0);
    // Has to happen before 310 ms, when the last particle dies and the emitter would finish. No
    // burst was due between 100 and 200, so nothing was missed.
    Magic_SetInterrupt(f, false);
    EXPECT_FALSE(Magic_IsInterrupt(f));
    EXPECT_TRUE(RunTo(f, now, 510.0));
    // The five from the burst at 500. The first ten are dead by then, so a count of 5 proves that
    // emission came back.
    EXPECT_EQ(Live(f), 5);
}

TEST(MagicEmitter, InterruptedBeforeStartFinishesAtOnce)
{
    HM_EMITTER e = LoadOne(Bursts(MAGIC_LOOP));
    // This emitter's interval starts at 0, so nothing is born here and the interrupt finds no live
    // particle to wait for.
    Magic_EmitterToInterval1(e, 1.0f, nullptr);
    Magic_SetInterrupt(e, true);
    // The loop mode doesn't keep it going, and the burst at 0 gets no chance to restart it.
    EXPECT_FALSE(Magic_Update(e, 10.0));
}

TEST(MagicEmitter, StopAndRestart)
{
    HM_EMITTER e = LoadOne(Bursts(MAGIC_LOOP));
    double now = 0.0;
    RunTo(e, now, 100.0);
    // Unlike an interrupt, a stop doesn't wait for the live particles: ten are alive here and none
    // of them is drawn afterwards.
    Magic_Stop(e);
    EXPECT_FALSE(Magic_InInterval(e));
    EXPECT_FALSE(Magic_Update(e, 10.0));
    EXPECT_TRUE(Draw(e).lists.empty());

    // Time goes back to 0, so the burst at 0 fires again in the next step and gives ten. Particles
    // from before the stop would raise the count.
    Magic_Restart(e);
    EXPECT_TRUE(Magic_InInterval(e));
    EXPECT_TRUE(Magic_Update(e, 10.0));
    EXPECT_EQ(Live(e), 10);

    // A finished emitter also plays again after a restart.
    HM_EMITTER once = LoadOne(Bursts(MAGIC_NOLOOP));
    now = 0.0;
    // At 1100 ms the 1000 ms timeline is over and the last particle has been dead since 810.
    EXPECT_FALSE(RunTo(once, now, 1100.0));
    // Serves as the restart here: moving to interval 1 also revives an emitter that has finished.
    Magic_EmitterToInterval1(once, 1.0f, nullptr);
    EXPECT_TRUE(Magic_Update(once, 10.0));
    EXPECT_EQ(Live(once), 10);
}

TEST(MagicEmitter, OddUpdateTimes)
{
    HM_EMITTER e = LoadOne(Bursts(MAGIC_LOOP));
    // None of these moves time forward. The count stays 0, as even the burst at time 0 needs a
    // real step to fire, and the emitter doesn't count as finished either.
    for (double t : {0.0, -5.0, static_cast<double>(NAN), -static_cast<double>(INFINITY)})
    {
        EXPECT_TRUE(Magic_Update(e, t)) << t;
        EXPECT_EQ(Live(e), 0) << t;
    }
    // Huge steps are cut into a bounded number of sub-steps.
    EXPECT_TRUE(Magic_Update(e, 1e12));
    EXPECT_TRUE(Magic_Update(e, static_cast<double>(INFINITY)));
    HM_EMITTER once = LoadOne(Bursts(MAGIC_NOLOOP));
    // The bound may not leave a single play unfinished: one huge step has to carry it past its end
    // and the death of its last particle.
    EXPECT_FALSE(Magic_Update(once, 1e12));
}

TEST(MagicEmitter, ModesAndUpdateTime)
{
    HM_EMITTER e = LoadOne("<emitter name=\"e\" step=\"25\" interpolation=\"0\"><particles/></emitter>");
    // Compared exactly, as 25 has an exact binary form and no division is involved.
    EXPECT_EQ(Magic_GetUpdateTime(e), 25.0);
    EXPECT_FALSE(Magic_IsInterpolationMode(e));
    Magic_SetInterpolationMode(e, true);
    EXPECT_TRUE(Magic_IsInterpolationMode(e));
    HM_EMITTER d = LoadOne("<emitter name=\"e\"><particles/></emitter>");
    // With no attribute in the file, interpolation is on.
    EXPECT_TRUE(Magic_IsInterpolationMode(d));
}

TEST(MagicEmitter, SameSeedAndStepsGiveSameParticles)
{
    // Uneven on purpose: some are shorter than a step and some span several, so leftovers of time
    // must be carried over in the same way by both emitters.
    const double steps[] = {16.7, 3.0, 40.0, 16.7, 0.5, 100.0, 16.7};
    HM_EMITTER a = Magic_LoadEmitter(Example(), "ui/sparkle");
    HM_EMITTER b = Magic_LoadEmitter(Example(), "ui/sparkle");
    for (double s : steps)
    {
        Magic_Update(a, s);
        Magic_Update(b, s);
        // Kept in a variable so that it can be tested for being empty first. Two empty frames
        // would match without proving anything.
        Frame fa = Draw(a);
        ASSERT_FALSE(fa.quads.empty());
        ASSERT_TRUE(SameQuads(fa, Draw(b)));
    }

    std::string text = ReadFile(ExamplePath());
    size_t seed = text.find("seed=\"7\"");
    ASSERT_NE(seed, std::string::npos);
    // The 8 is the length of the text being replaced, seed="7" with its quotes. Only the first one
    // found is changed, so it has to belong to the emitter loaded below.
    text.replace(seed, 8, "seed=\"8\"");
    HM_EMITTER c = Magic_LoadEmitter(Open(text), "ui/sparkle");
    // Brings the first emitter back to time 0, so that both are compared after exactly one update
    // of 16.7 ms and only the seed differs.
    Magic_Restart(a);
    Magic_Update(a, 16.7);
    Magic_Update(c, 16.7);
    EXPECT_FALSE(SameQuads(Draw(a), Draw(c))) << "another seed, other particles";
}

TEST(MagicEmitter, RandomModeDecidesWhetherARestartRepeats)
{
    for (bool random : {false, true})
    {
        HM_EMITTER e = Magic_LoadEmitter(Example(), "ui/sparkle");
        // Set before the first update, so the first play and the repeated one run under the same
        // mode.
        Magic_SetRandomMode(e, random);
        Magic_Update(e, 50.0);
        Frame first = Draw(e);
        Magic_Restart(e);
        Magic_Update(e, 50.0);
        // With random mode off, a restart replays the same sequence bit for bit. With it on, the
        // next play has to differ, so equality is expected exactly when random is false.
        EXPECT_EQ(SameQuads(first, Draw(e)), !random) << random;
    }
}

TEST(MagicEmitter, DuplicateContinuesOnItsOwn)
{
    HM_EMITTER a = Magic_LoadEmitter(Example(), "ui/sparkle");
    Magic_SetEmitterPositionMode(a, true);
    MAGIC_POSITION at{30.0f, 40.0f};
    // Placed before the copy is taken, so that the duplicate shows whether it inherits the
    // position.
    Magic_SetEmitterPosition(a, &at);
    Magic_Update(a, 200.0);
    // Taken in the middle of play, with particles alive. Their state, the clock and the place all
    // have to come along.
    HM_EMITTER b = Magic_DuplicateEmitter(a);
    ASSERT_GT(b, 0);
    ASSERT_NE(a, b);
    MAGIC_POSITION pos{};
    Magic_GetEmitterPosition(b, &pos);
    EXPECT_EQ(pos.x, 30.0f);
    EXPECT_TRUE(SameQuads(Draw(a), Draw(b)));
    Magic_Update(a, 100.0);
    Magic_Update(b, 100.0);
    Frame fa = Draw(a);
    // Equal pictures right after the copy could still hide a lost random state or a lost fraction
    // of a step. Equal ones after another 100 ms are stronger proof.
    EXPECT_TRUE(SameQuads(fa, Draw(b)));

    EXPECT_EQ(Magic_UnloadEmitter(a), MAGIC_SUCCESS);
    EXPECT_EQ(Magic_UnloadEmitter(a), MAGIC_ERROR) << "a handle is unloaded once";
    // A handle that has been unloaded behaves like one that has finished, so a late update is no
    // failure.
    EXPECT_FALSE(Magic_Update(a, 10.0));
    // The copy has its own particles, so unloading the source takes nothing from it.
    EXPECT_TRUE(Magic_Update(b, 10.0));
    EXPECT_FALSE(Draw(b).quads.empty());
}

TEST(MagicEmitter, ListsSplitByAtlasAndBlend)
{
    // Per type: atlas, blend and the number born; the colour tells the type in the quads.
    struct Type
    {
        int atlas;
        bool additive;
        int count;
    };
    struct Case
    {
        const char* what;
        std::vector<Type> types;
        std::vector<List> lists; // atlas relative to the file's first
    };
    // Lists are formed from neighbours in file order. In the first case the two leading types join
    // to 1 + 2 = 3. The fourth type matches them too, but the third lies between, and joining
    // across it would change what is drawn over what. The last one shares the atlas but not the
    // blend, so it gets a list of its own. In the second case the type in the middle has no
    // particles, so 1 + 4 = 5 make a single list.
    const Case cases[] = {
        {"neighbours of one kind merge",
         {{0, true, 1}, {0, true, 2}, {1, false, 3}, {0, true, 4}, {0, false, 5}},
         {{3, 0, true}, {3, 1, false}, {4, 0, true}, {5, 0, false}}},
        {"an empty type between two of a kind joins them",
         {{0, true, 1}, {1, false, 0}, {0, true, 4}},
         {{5, 0, true}}},
        {"same atlas, other blend", {{1, false, 2}, {1, true, 2}}, {{2, 1, false}, {2, 1, true}}},
        {"same blend, other atlas", {{0, false, 2}, {1, false, 2}}, {{2, 0, false}, {2, 1, false}}},
        {"nothing alive", {{0, false, 0}, {1, true, 0}}, {}},
    };
    for (const Case& c : cases)
    {
        std::string xml = "<emitter name=\"e\">";
        for (size_t i = 0; i < c.types.size(); ++i)
        {
            const Type& t = c.types[i];
            // Eight hex digits and the terminating zero.
            char colour[9];
            // The type's index goes into the lowest colour byte, and the masked read below gets it
            // back. One colour key holds for the whole life, so the particle's age doesn't alter
            // it.
            std::snprintf(colour, sizeof colour, "FF0000%02X", static_cast<unsigned>(i));
            xml += "<particles atlas=\"" + std::to_string(t.atlas) + "\" blend=\"" +
                   (t.additive ? "add" : "normal") + "\" life=\"5000\"><burst count=\"" +
                   std::to_string(t.count) + "\"/><color t=\"0\" argb=\"" + colour + "\"/></particles>";
        }
        HM_FILE file = Open(Effect(xml + "</emitter>"));
        HM_EMITTER e = Magic_LoadEmitter(file, "e");
        ASSERT_GT(e, 0) << c.what;
        Magic_Update(e, 10.0);
        const int base = AtlasBase(file);

        MAGIC_RENDERING list{};
        Magic_CreateFirstRenderedParticlesList(e, &list);
        std::vector<unsigned> colours;
        // Counts the lists seen. It is declared outside the loop because it is compared with the
        // expected number afterwards.
        size_t n = 0;
        for (; list.count > 0; ++n)
        {
            // Fatal, as it keeps the index into the expected lists in range when more lists come
            // than expected.
            ASSERT_LT(n, c.lists.size()) << c.what;
            EXPECT_EQ(list.count, c.lists[n].count) << c.what << " list " << n;
            EXPECT_EQ(list.atlas, base + c.lists[n].atlas) << c.what << " list " << n;
            EXPECT_EQ(list.additive, c.lists[n].additive) << c.what << " list " << n;
            MAGIC_PARTICLE_VERTEXES q{};
            for (int i = 0; i < list.count; ++i)
            {
                ASSERT_EQ(Magic_GetNextParticleVertexes(&q), MAGIC_SUCCESS) << c.what;
                colours.push_back(q.color & 0xFF);
            }
            // One call more than count must fail, and must not run on into the next list by
            // itself.
            EXPECT_EQ(Magic_GetNextParticleVertexes(&q), MAGIC_ERROR) << c.what << ": exactly count per list";
            Magic_CreateNextRenderedParticlesList(&list);
        }
        EXPECT_EQ(n, c.lists.size()) << c.what;
        Magic_CreateNextRenderedParticlesList(&list);
        EXPECT_EQ(list.count, 0) << "the end stays the end";

        // Particles come type by type, in the file's order.
        std::vector<unsigned> expected;
        for (size_t i = 0; i < c.types.size(); ++i)
        {
            // Repeats the index once per particle of the type. A type with a count of 0 adds
            // nothing.
            expected.insert(expected.end(), c.types[i].count, static_cast<unsigned>(i));
        }
        EXPECT_EQ(colours, expected) << c.what;
    }
}

// The many-quads entry hands out what single calls would, in any piece size, across types (one
// of them empty) and lists, and zeroes what it asks for past a list's end.
TEST(MagicEmitter, ManyQuadsInOneCallMatchSingleCalls)
{
    // The first three types share atlas and blend and make one list of 5 + 0 + 4 = 9. The fourth
    // is on another atlas and makes a list of 3, so there are 12 quads. Speed, spin and angle make
    // the quads differ, so that a wrong order would show.
    const std::string xml = "<emitter name=\"e\" step=\"10\">"
                            "<particles life=\"5000\" speed=\"40\" spin=\"90\"><burst count=\"5\"/></particles>"
                            "<particles life=\"5000\"><burst count=\"0\"/></particles>"
                            "<particles life=\"5000\" angle=\"30\"><burst count=\"4\"/></particles>"
                            "<particles atlas=\"1\" life=\"5000\"><burst count=\"3\"/></particles>"
                            "</emitter>";
    HM_EMITTER e = LoadOne(xml);
    ASSERT_GT(e, 0);
    Magic_Update(e, 50.0);
    const Frame single = Draw(e);
    ASSERT_EQ(single.quads.size(), 12u);
    // The sizes cover the ways a piece can fall. 7 runs across the empty type into the third one
    // and leaves 2 for the next call, 9 takes the first list exactly, and 64 is more than any list
    // holds.
    for (int piece : {1, 2, 3, 7, 9, 64})
    {
        std::vector<MAGIC_PARTICLE_VERTEXES> quads;
        MAGIC_RENDERING list{};
        Magic_CreateFirstRenderedParticlesList(e, &list);
        for (; list.count > 0; Magic_CreateNextRenderedParticlesList(&list))
            for (int left = list.count; left > 0;)
            {
                // Filled with values other than zero, so that an entry left untouched can be told
                // from one that was zeroed.
                std::vector<MAGIC_PARTICLE_VERTEXES> got(size_t(piece), MAGIC_PARTICLE_VERTEXES{{{1, 1, 1, 1}}, 7});
                const int filled = Magic_GetNextParticlesVertexes(got.data(), piece);
                // A short answer comes only at the end of a list. A piece never reaches into the
                // next list, since that may need another atlas or blend.
                ASSERT_EQ(filled, std::min(piece, left)) << "piece " << piece;
                for (int i = filled; i < piece; ++i)
                    EXPECT_EQ(got[size_t(i)].color, 0u) << "piece " << piece << ": the rest is zeroed";
                quads.insert(quads.end(), got.begin(), got.begin() + filled);
                left -= filled;
            }
        ASSERT_EQ(quads.size(), single.quads.size()) << "piece " << piece;
        EXPECT_EQ(std::memcmp(quads.data(), single.quads.data(), quads.size() * sizeof quads[0]), 0)
            << "piece " << piece;
    }
    MAGIC_PARTICLE_VERTEXES q{};
    // The loop above ended because the last call found no further list, so there is none to take
    // quads from.
    EXPECT_EQ(Magic_GetNextParticlesVertexes(&q, 1), 0) << "no list is open past the last";
    EXPECT_EQ(Magic_GetNextParticlesVertexes(nullptr, 4), 0);
    EXPECT_EQ(Magic_GetNextParticlesVertexes(&q, -1), 0);
}

TEST(MagicEmitter, UnloadingMidListEndsTheList)
{
    HM_EMITTER e =
        LoadOne("<emitter name=\"e\"><particles life=\"5000\"><burst count=\"3\"/></particles></emitter>");
    Magic_Update(e, 10.0);
    MAGIC_RENDERING list{};
    Magic_CreateFirstRenderedParticlesList(e, &list);
    ASSERT_EQ(list.count, 3);
    MAGIC_PARTICLE_VERTEXES q{};
    // Leaves two of the three quads waiting, so the list is really in use when its emitter goes
    // away.
    EXPECT_EQ(Magic_GetNextParticleVertexes(&q), MAGIC_SUCCESS);
    Magic_UnloadEmitter(e);
    // The open list belongs to the emitter and ends with it, so the two remaining quads are no
    // longer handed out. The error is the caller's sign to stop.
    EXPECT_EQ(Magic_GetNextParticleVertexes(&q), MAGIC_ERROR);
    Magic_CreateNextRenderedParticlesList(&list);
    EXPECT_EQ(list.count, 0);
}

TEST(MagicEmitter, QuadGeometryAndColour)
{
    struct Case
    {
        const char* what;
        std::string particles;
        double age; // ms of life when drawn
        // x, y, u, v for each corner, going round clockwise from the frame's top left, with y
        // pointing down.
        MAGIC_VERTEX corners[4];
        // Alpha in the top byte, then red, green and blue. Half way from FF000000 to 00FFFFFF each
        // channel is 127.5, which rounds to 0x80.
        unsigned colour;
    };
    // A life of 1000 ms turns an age into a share of life directly: 500 is 0.5 and 600 is 0.6. A
    // single particle that doesn't move leaves just one quad to check.
    const std::string still = "life=\"1000\" max=\"1\"";
    // The emitter sits at 100, 50, so size 10 spans 95 to 105 and 45 to 55. A 32 by 16 frame keeps
    // its shape: 10 wide and 5 high, from 47.5 to 52.5. Turning by 90 degrees takes the first
    // corner from 95, 45 to 105, 45 while its u and v stay with it. At half life the size is 15,
    // and the whole atlas, twice as wide as high, becomes 15 by 7.5. With two frames, 0.6 of the
    // life gives 0.6 * 2 = 1.2, so the second is shown.
    const Case cases[] = {
        {"square frame",
         "<particles " + still +
             "><burst/><frame x=\"0\" y=\"0\" w=\"32\" h=\"32\"/><size t=\"0\" v=\"10\"/>"
             "<color t=\"0\" argb=\"80FF0000\"/></particles>",
         0,
         {{95, 45, 0, 0}, {105, 45, 0.5f, 0}, {105, 55, 0.5f, 1}, {95, 55, 0, 1}},
         0x80FF0000u},
        {"wide frame, the longer side gets the size",
         "<particles " + still +
             "><burst/><frame x=\"32\" y=\"16\" w=\"32\" h=\"16\"/><size t=\"0\" v=\"10\"/>"
             "</particles>",
         0,
         {{95, 47.5f, 0.5f, 0.5f}, {105, 47.5f, 1, 0.5f}, {105, 52.5f, 1, 1}, {95, 52.5f, 0.5f, 1}},
         0xFFFFFFFFu},
        {"turned a quarter clockwise",
         "<particles " + still +
             " angle=\"90\"><burst/><frame x=\"0\" y=\"0\" w=\"32\" h=\"32\"/>"
             "<size t=\"0\" v=\"10\"/></particles>",
         0,
         {{105, 45, 0, 0}, {105, 55, 0.5f, 0}, {95, 55, 0.5f, 1}, {95, 45, 0, 1}},
         0xFFFFFFFFu},
        {"half way through its life, no frame: the whole atlas",
         "<particles " + still +
             "><burst/><size t=\"0\" v=\"10\"/><size t=\"1\" v=\"20\"/>"
             "<color t=\"0\" argb=\"FF000000\"/><color t=\"1\" argb=\"00FFFFFF\"/></particles>",
         500,
         {{92.5f, 46.25f, 0, 0}, {107.5f, 46.25f, 1, 0}, {107.5f, 53.75f, 1, 1}, {92.5f, 53.75f, 0, 1}},
         0x80808080u},
        {"frames over life, second half",
         "<particles " + still +
             " frames=\"life\"><burst/><frame x=\"0\" y=\"0\" w=\"32\" h=\"32\"/>"
             "<frame x=\"32\" y=\"0\" w=\"32\" h=\"32\"/><size t=\"0\" v=\"10\"/></particles>",
         600,
         {{95, 45, 0.5f, 0}, {105, 45, 1, 0}, {105, 55, 1, 1}, {95, 55, 0.5f, 1}},
         0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        HM_EMITTER e =
            LoadOne("<emitter name=\"e\" x=\"100\" y=\"50\" step=\"10\">" + c.particles + "</emitter>");
        ASSERT_GT(e, 0) << c.what;
        double now = 0.0;
        RunTo(e, now, 10.0 + c.age); // born at the end of the first step
        Frame frame = Draw(e);
        // Fatal, because the reference below would otherwise point at nothing.
        ASSERT_EQ(frame.quads.size(), 1u) << c.what;
        const MAGIC_PARTICLE_VERTEXES& q = frame.quads[0];
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(q.vertex[i].x, c.corners[i].x, 1e-3) << c.what << " corner " << i;
            EXPECT_NEAR(q.vertex[i].y, c.corners[i].y, 1e-3) << c.what << " corner " << i;
            EXPECT_NEAR(q.vertex[i].u, c.corners[i].u, 1e-6) << c.what << " corner " << i;
            EXPECT_NEAR(q.vertex[i].v, c.corners[i].v, 1e-6) << c.what << " corner " << i;
        }
        EXPECT_EQ(q.color, c.colour) << c.what;
    }
}

TEST(MagicEmitter, RandomFramesUseEveryFrame)
{
    // With 64 particles it is very unlikely that one of only two frames goes unused by chance.
    HM_EMITTER e =
        LoadOne("<emitter name=\"e\"><particles max=\"64\"><burst count=\"64\"/>"
                "<frame x=\"0\" y=\"0\" w=\"32\" h=\"32\"/><frame x=\"32\" y=\"0\" w=\"32\" h=\"32\"/>"
                "</particles></emitter>");
    Magic_Update(e, 10.0);
    std::set<float> us;
    // The loop keeps the whole temporary frame alive, because it binds to a data member of it. A
    // function returning a reference to the quads would not do that.
    for (const MAGIC_PARTICLE_VERTEXES& q : Draw(e).quads)
    {
        us.insert(q.vertex[0].u);
    }
    // The left edges lie at 0 and 32 of 64 pixels. Both values are exact as floats, so the set
    // can't hold two nearly equal entries.
    EXPECT_EQ(us, (std::set<float>{0.0f, 0.5f}));
}

TEST(MagicEmitter, MotionFollowsDirectionAndGravity)
{
    // The midpoint of two opposite corners is the centre however the quad is turned or sized. With
    // nothing drawn, at() throws and the test fails instead of reading past the end.
    auto centre = [](HM_EMITTER e)
    {
        const MAGIC_PARTICLE_VERTEXES q = Draw(e).quads.at(0);
        return MAGIC_POSITION{(q.vertex[0].x + q.vertex[2].x) / 2, (q.vertex[0].y + q.vertex[2].y) / 2};
    };
    // One particle, 1 s after it left the emitter at the origin.
    struct Case
    {
        const char* what;
        const char* emitter;   // attributes of the emitter
        const char* particles; // attributes of its particles
        // NAN can stand for "none" as no real direction equals it. It has to be tested with isnan,
        // because it compares unequal to itself.
        float setDirection;    // degrees set by the caller; NAN for none
        float x, y;            // x NAN: not checked
        float tolerance;
    };
    // At 100 a second, one second of flight covers 100. Direction 0 points right and 90 points
    // down. The fall is 1000 * 1 * 1 / 2 = 500, and its tolerance is wider because speed and place
    // are advanced in steps: at 10 ms a step the sum may be off by about 1000 * 0.01 / 2 = 5.
    const Case cases[] = {
        {"straight on", "", "speed=\"100\"", NAN, 100.0f, 0.0f, 1e-2f},
        {"the direction set by the caller", "", "speed=\"100\"", 90.0f, 0.0f, 100.0f, 1e-2f},
        {"the emitter's own direction from the file", "direction=\"90\"", "speed=\"100\"", NAN, 0.0f, 100.0f,
         1e-2f},
        {"falling: g t^2 / 2", "", "gravity_y=\"1000\"", NAN, NAN, 500.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        HM_EMITTER e = LoadOne(std::string("<emitter name=\"e\" step=\"10\" ") + c.emitter + "><particles " +
                               c.particles + " life=\"5000\" max=\"1\"><burst/></particles></emitter>");
        ASSERT_GT(e, 0) << c.what;
        if (!std::isnan(c.setDirection))
        {
            float direction = c.setDirection;
            // Has to come before the first update, as the single particle is born in it and takes
            // its heading then.
            Magic_SetEmitterDirection(e, &direction);
        }
        double now = 0.0;
        // The first 10 ms bring the birth and the next 1000 the flight.
        RunTo(e, now, 1010.0);
        const MAGIC_POSITION at = centre(e);
        if (!std::isnan(c.x))
        {
            EXPECT_NEAR(at.x, c.x, c.tolerance) << c.what;
        }
        EXPECT_NEAR(at.y, c.y, c.tolerance) << c.what;
    }
}

TEST(MagicEmitter, PositionModeDecidesWhetherParticlesFollow)
{
    const std::string xml = "<emitter name=\"e\" x=\"10\" y=\"20\"><particles life=\"5000\" max=\"2\">"
                            "<burst at=\"0\"/><burst at=\"100\"/></particles></emitter>";
    for (bool follow : {false, true})
    {
        HM_EMITTER e = LoadOne(xml);
        MAGIC_POSITION pos{};
        Magic_GetEmitterPosition(e, &pos);
        EXPECT_EQ(pos.x, 10.0f);
        EXPECT_EQ(pos.y, 20.0f);
        // Bears the first particle at the old place, before the mode is set and the emitter moved.
        Magic_Update(e, 10.0);
        // Set while a particle is already alive, so the mode has to act on living particles and
        // not just on later ones.
        Magic_SetEmitterPositionMode(e, follow);
        MAGIC_POSITION moved{110.0f, 20.0f};
        Magic_SetEmitterPosition(e, &moved);
        Magic_GetEmitterPosition(e, &pos);
        EXPECT_EQ(pos.x, 110.0f);
        // Takes the timeline to 110 ms, past the second burst at 100, which is then born at the
        // new place.
        Magic_Update(e, 100.0);
        Frame frame = Draw(e);
        ASSERT_EQ(frame.quads.size(), 2u);
        float first = (frame.quads[0].vertex[0].x + frame.quads[0].vertex[2].x) / 2;
        float second = (frame.quads[1].vertex[0].x + frame.quads[1].vertex[2].x) / 2;
        // The emitter moved by 100 in x. A particle that follows goes from 10 to 110, one that
        // doesn't stays at 10.
        EXPECT_NEAR(first, follow ? 110.0f : 10.0f, 1e-3) << follow;
        EXPECT_NEAR(second, 110.0f, 1e-3) << "new particles start at the new place";
    }
}

// Turning and heading in every quadrant, against double-precision trigonometry.
TEST(MagicEmitter, AnglesInEveryQuadrant)
{
    const double kPi = 3.14159265358979323846;
    // Negative angles and several full turns are included: -300 is 60, 405 is 45, 1000 is 280 and
    // 12345.6 is 105.6 after 34 turns. Together they fall into all four quadrants, where sine and
    // cosine take each pair of signs.
    for (double degrees : {30.0, 135.0, 200.0, -135.0, -300.0, 405.0, 1000.0, 12345.6})
    {
        const std::string angle = std::to_string(degrees);
        HM_EMITTER turned =
            LoadOne("<emitter name=\"e\" step=\"10\"><particles max=\"1\" life=\"5000\" angle=\"" + angle +
                    "\"><burst/><frame x=\"0\" y=\"0\" w=\"32\" h=\"32\"/>"
                    "<size t=\"0\" v=\"10\"/></particles></emitter>");
        HM_EMITTER heading = LoadOne("<emitter name=\"e\" step=\"10\"><particles max=\"1\" life=\"5000\" "
                                     "speed=\"100\" direction=\"" +
                                     angle + "\"><burst/></particles></emitter>");
        ASSERT_GT(turned, 0);
        ASSERT_GT(heading, 0);
        double now = 0.0;
        RunTo(turned, now, 10.0);
        // Each emitter has its own time, so the clock starts again for the second one.
        now = 0.0;
        RunTo(heading, now, 1010.0);

        const double a = degrees * kPi / 180.0;
        const MAGIC_PARTICLE_VERTEXES q = Draw(turned).quads.at(0);
        // The corner at -5, -5 turned clockwise with y pointing down. At 90 degrees this gives 5,
        // -5, the same as a quarter turn in the geometry test.
        EXPECT_NEAR(q.vertex[0].x, -5 * std::cos(a) + 5 * std::sin(a), 1e-3) << degrees;
        EXPECT_NEAR(q.vertex[0].y, -5 * std::sin(a) - 5 * std::cos(a), 1e-3) << degrees;
        const MAGIC_PARTICLE_VERTEXES h = Draw(heading).quads.at(0);
        // One second of flight at 100 a second ends on a circle of radius 100, at the given angle.
        EXPECT_NEAR((h.vertex[0].x + h.vertex[2].x) / 2, 100 * std::cos(a), 1e-2) << degrees;
        EXPECT_NEAR((h.vertex[0].y + h.vertex[2].y) / 2, 100 * std::sin(a), 1e-2) << degrees;
    }
}
