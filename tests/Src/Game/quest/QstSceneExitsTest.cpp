/*
 * Tests a scene's timed steps without running a whole game: the key-framed zoom and pan, the
 * delayed exit, the anvil zoom and the distortion clock. SceneTransform is tested first by itself,
 * through AddKey, Update and Reset. The fixture then runs a scene's own steps in a fixed order and
 * reads the results from the actor's list of scene requests and from the global scene zoom, which
 * it sets to 1 before and after each test.
 */
#include "QuestTest.h"

#include "Src/Game/app/Game.h"

#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/SceneTransform.h"

#include <gtest/gtest.h>

namespace
{

using Sexy::SceneTransform;

// Steps the transform by dt until its clock reaches t (within float rounding).
void RunTo(SceneTransform& transform, float t, float dt)
{
    // Half a step of slack keeps rounding from adding a step: for 1.7 in steps of 0.1 it stops
    // after 17. dt must be above zero, or the clock would not move and the loop would not end.
    while (!transform.done && transform.time + dt * 0.5f < t)
        transform.Update(dt);
}

TEST(SceneTransform, KeysStoreTheirOffsetFromTheScreenCentre)
{
    SceneTransform transform;
    transform.AddKey(0.0f, 1.0f, 512, 384);
    // Centre less key point: 512 - 394 = 118 and 384 - 517 = -133, so a point below the centre
    // gives a negative offset.
    transform.AddKey(0.7f, 1.6f, 394, 517);
    ASSERT_EQ(transform.keys.size(), 2u);
    EXPECT_EQ(transform.keys[0].offsetX, 0.0f);
    EXPECT_EQ(transform.keys[0].offsetY, 0.0f);
    EXPECT_EQ(transform.keys[1].offsetX, 118.0f);
    EXPECT_EQ(transform.keys[1].offsetY, -133.0f);
}

TEST(SceneTransform, InterpolatesBetweenKeysAndEndsPastTheLast)
{
    SceneTransform transform;
    transform.AddKey(0.0f, 1.0f, 512, 384);
    transform.AddKey(1.0f, 2.0f, 412, 484);

    // Quarters and halves are exact in binary, so the clock lands on 0.5 and 1.0 precisely. The
    // last key's own time still counts as running.
    transform.Update(0.25f);
    transform.Update(0.25f);
    EXPECT_FLOAT_EQ(transform.scale, 1.5f);
    EXPECT_FLOAT_EQ(transform.offsetX, 50.0f);
    EXPECT_FLOAT_EQ(transform.offsetY, -50.0f);
    transform.Update(0.5f);
    EXPECT_FLOAT_EQ(transform.scale, 2.0f);
    EXPECT_FALSE(transform.done);

    transform.Update(0.01f);
    EXPECT_TRUE(transform.done);
    // Ending clears the scale to 0, which is no usable zoom; the anvil test checks that the scene
    // publishes 1 instead.
    EXPECT_EQ(transform.scale, 0.0f);
    // Done stays done: the clock stops.
    const float time = transform.time;
    transform.Update(1.0f);
    EXPECT_EQ(transform.time, time);
}

TEST(SceneTransform, OneKeyOrNoneIsDoneAtOnce)
{
    SceneTransform none;
    none.Update(0.01f);
    EXPECT_TRUE(none.done);

    SceneTransform one;
    one.AddKey(0.0f, 1.0f, 512, 384);
    // A single key has no segment to run through, so even a step of zero ends it.
    one.Update(0.0f);
    EXPECT_TRUE(one.done);
}

TEST(SceneTransform, EqualKeyTimesJumpToTheLaterKey)
{
    SceneTransform transform;
    transform.AddKey(0.0f, 1.0f, 512, 384);
    transform.AddKey(0.5f, 1.0f, 512, 384);
    transform.AddKey(0.5f, 3.0f, 512, 384);
    transform.AddKey(1.0f, 3.0f, 512, 384);
    // Exactly at 0.5 the first segment ends there; the equal pair is never divided by.
    transform.Update(0.5f);
    EXPECT_FLOAT_EQ(transform.scale, 1.0f);
    transform.Update(0.25f);
    EXPECT_FLOAT_EQ(transform.scale, 3.0f);

    // Here no earlier segment ends at the shared time, so the later key's scale is taken. Time 0
    // is not past that key, so the transform is not done yet.
    SceneTransform pair;
    pair.AddKey(0.0f, 1.0f, 512, 384);
    pair.AddKey(0.0f, 2.0f, 512, 384);
    pair.Update(0.0f);
    EXPECT_FLOAT_EQ(pair.scale, 2.0f);
    EXPECT_FALSE(pair.done);
}

TEST(SceneTransform, ResetKeepsTheCurrentValues)
{
    SceneTransform transform;
    transform.AddKey(0.0f, 1.0f, 512, 384);
    transform.AddKey(1.0f, 2.0f, 512, 384);
    transform.Update(0.5f);
    transform.Reset();
    EXPECT_TRUE(transform.keys.empty());
    EXPECT_EQ(transform.time, 0.0f);
    EXPECT_FALSE(transform.done);
    // Keys, clock and done flag are cleared, but the half-way scale stays until the next update.
    EXPECT_FLOAT_EQ(transform.scale, 1.5f);
}

class QstSceneExits : public quest_test::QuestTest
{
protected:
    QstSceneExits() : scene(L"exits") { Sexy::SetSceneZoom(1.0f); }
    ~QstSceneExits() override
    {
        Sexy::SetSceneZoom(1.0f);
        // An exit switches the game's board; the next test starts without it.
        quest_test::DropBoards();
    }

    // The frame steps this file adds, in the order of the scene's update, then the draw's end.
    void Frame(float dt)
    {
        // The zoom is published last, so it shows the transform as moved in this same frame.
        scene.UpdateExitTimer(dt);
        scene.UpdateTransform(dt);
        scene.UpdateDistortion(dt);
        scene.PublishSceneZoom();
    }

    Sexy::QstScene scene;
};

TEST_F(QstSceneExits, TheExitTimerLeavesOnceAfterASecond)
{
    scene.m_exitScene = "cabin_2048";
    scene.ScheduleExit();
    const float dt = 1.0f / 60;
    int frames = 0;
    while (scene.m_actor->m_sceneRequests.empty() && frames < 200)
    {
        Frame(dt);
        ++frames;
    }
    // Summing sixtieths in floats may end a frame early or late.
    EXPECT_NEAR(frames, 60, 1);
    ASSERT_EQ(scene.m_actor->m_sceneRequests.size(), 1u);
    EXPECT_EQ(scene.m_actor->m_sceneRequests[0].scene, L"cabin_2048");
    EXPECT_EQ(scene.m_actor->m_sceneRequests[0].list, L"");
    // Two more seconds would let a timer that was not switched off fire again.
    for (int i = 0; i < 120; ++i)
        Frame(dt);
    EXPECT_EQ(scene.m_actor->m_sceneRequests.size(), 1u);
}

TEST_F(QstSceneExits, AnEmptyExitSceneStillAsksForTheChange)
{
    scene.ScheduleExit();
    Frame(0.5f);
    scene.ScheduleExit(); // restarts the second
    // 1.25 s after the first call but 0.75 s after the second: a request here would mean the
    // restart was ignored.
    Frame(0.75f);
    EXPECT_TRUE(scene.m_actor->m_sceneRequests.empty());
    Frame(0.25f);
    ASSERT_EQ(scene.m_actor->m_sceneRequests.size(), 1u);
    EXPECT_EQ(scene.m_actor->m_sceneRequests[0].scene, L"");
}

TEST_F(QstSceneExits, TheAnvilZoomRunsOnceAndEndsAtExactlyOne)
{
    const float dt = 1.0f / 60;
    scene.StartAnvilTransform();
    ASSERT_TRUE(scene.m_transformActive);
    ASSERT_EQ(scene.m_transform.keys.size(), 7u);

    float peak = 0.0f;
    int frames = 0;
    while (scene.m_transformActive && frames < 1000)
    {
        Frame(dt);
        peak = std::max(peak, Sexy::GetSceneZoom());
        // Frame 60 lies well inside the run of about 222 frames, 3.7 s.
        if (frames == 60)
        {
            // Starting again while it runs changes nothing.
            const float time = scene.m_transform.time;
            scene.StartAnvilTransform();
            EXPECT_EQ(scene.m_transform.time, time);
            EXPECT_EQ(scene.m_transform.keys.size(), 7u);
        }
        ++frames;
    }
    EXPECT_NEAR(frames, 222, 2);
    EXPECT_FLOAT_EQ(peak, 1.6f);
    // Compared exactly: neither the last interpolated value nor the cleared scale of 0 may remain
    // as the zoom.
    EXPECT_EQ(Sexy::GetSceneZoom(), 1.0f);

    // Once ended it may run again.
    scene.StartAnvilTransform();
    EXPECT_TRUE(scene.m_transformActive);
    EXPECT_EQ(scene.m_transform.time, 0.0f);
}

TEST_F(QstSceneExits, TheAnvilZoomFollowsItsKeys)
{
    scene.StartAnvilTransform();
    // This steps the transform directly, past the scene's own frame, so the zoom has to be
    // published by hand below.
    RunTo(scene.m_transform, 1.7f, 0.1f);
    EXPECT_NEAR(scene.m_transform.scale, 1.6f, 1e-5f);
    EXPECT_NEAR(scene.m_transform.offsetX, 118.0f, 1e-3f);
    EXPECT_NEAR(scene.m_transform.offsetY, 128.0f, 1e-3f);
    scene.PublishSceneZoom();
    EXPECT_NEAR(Sexy::GetSceneZoom(), 1.6f, 1e-5f);
}

TEST_F(QstSceneExits, TheDistortionClockRunsOnlyWithARecord)
{
    Frame(0.5f); // no record: nothing to advance, nothing breaks
    scene.m_distortion = new Sexy::TModGraph(1024, 768);
    Frame(0.5f);
    Frame(0.25f);
    // The half second run before the record existed is not counted: 0.5 + 0.25 = 0.75.
    EXPECT_FLOAT_EQ(scene.m_distortion->time, 0.75f);
    EXPECT_EQ(Sexy::GetSceneZoom(), 1.0f);
}

} // namespace
