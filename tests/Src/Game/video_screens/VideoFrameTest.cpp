// The in-game video frame with a generated one-second video and a scene that records the groups it
// is asked to run: the end by the stream or a skip comes once, a missing video ends at the first
// update, the frame stands still in the background, music and ambient sound are silent while it
// runs and come back, and the next scene gets a new board.

#include "Src/Game/app/Game.h"
#include "Src/Game/app/SoundTable.h"
#include "Src/Game/app/Subtitles.h"
#include "Src/Game/board/GameBoard.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/video_screens/VideoFrame.h"

#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "FakeRenderGame.h"
#include "Support/FakeRender.h"
#include "Support/LayerFolder.h"
#include "Support/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace sound_test;

namespace
{

// What the frame asked the scene to run.
struct GroupRun
{
    // Null when the scene that runs the group has no item of the name given to the frame.
    Sexy::QstItem* caller;
    std::wstring group;
    // The flags in the order DoItemRunAction takes them.
    bool keep, start, delay, last;
};

// Stands in for a scene of the story. The override notes the call and starts no action, so a test
// sees exactly what the frame asked for without the group having to exist.
class RecordingScene : public Sexy::QstScene
{
public:
    using QstScene::QstScene;
    Sexy::QstAction* DoItemRunAction(Sexy::QstItem* caller, const std::wstring& name, bool keep, bool start,
                                     bool delay, bool last) override
    {
        runs.push_back({caller, name, keep, start, delay, last});
        return nullptr;
    }
    // Calls in the order they came; a test that plays several videos clears the list itself.
    std::vector<GroupRun> runs;
};

// The game, the sound table, the scene store and the controllers are single instances that outlive
// a test. What SetUp hangs into them, above all pointers to members of this fixture, has to be
// taken out again in TearDown.
class VideoFrameTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        file::RegisterImageContainers();
        game = game_test::GameWithFakeRender();
        ASSERT_NE(game, nullptr);
        game->SetFrameManager(std::make_unique<widget::FrameManager>());
        frames = game->GetFrameManager();
        // Points at a member of the fixture, so TearDown must set it back to null before the
        // fixture goes.
        game->Player().mScenesInfo = &m_scenes;
        game->mInactive = false;
        // Music and ambient get different levels so that a mix-up between the two shows. They are
        // set both as the player's settings and in the sound systems, which makes them the first
        // entries of the volume traces.
        game->Player().mMusicVolume = 0.7f;
        game->Player().mAmbientVolume = 0.4f;
        game->mMusicCluster = -1;
        AmbientSoundSystem::Instance()->SetVolume(game->Player().mAmbientVolume);
        system->SetMusicVolume(game->Player().mMusicVolume);

        std::filesystem::create_directories("data.dat/video");
        std::filesystem::copy_file(CORVANE_VIDEO_FRAME_CLIP, "data.dat/video/clip.ogv");
        // The skip button's three layers, each 80 wide and 20 high. Without this set there would
        // be no button for the skip cases to click.
        ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/skip_button", {{"button/in", 300, 40, 80, 20, 0, 0xFF3C5AA0u},
                                                                        {"button/ac", 300, 40, 80, 20, 1, 0xFF5A82D2u},
                                                                        {"button/pr", 300, 40, 80, 20, 2, 0xFFC07820u}}));
        // The table maps the name clip_sound to the file tone.ogg. Both are written before Load
        // reads the table.
        TempTree::Write("res/sounds.ini", "clip_sound=tone.ogg\n");
        TempTree::Write("data.dat/sound/tone.ogg", Tone550());
        SoundTable::Instance()->Load();
        // Each scene a test may go to gets one background layer and a minimal description, enough
        // for a board to be built on it.
        for (const char* scene : {"hall", "pir_hotel_final", "viewing_platform_final", "cellar"})
        {
            ASSERT_TRUE(test::WriteLayerFolder(std::string("data.dat/scenes/") + scene, {{"main/bg", 0, 0, 1024, 768, 0}}));
            TempTree::Write(std::string("data.dat/scenes/") + scene + ".xml",
                            "<Scene><Field name=\"main\" mask=\"main/\"/></Scene>");
        }

        // The scene the video was started from, current, with its item.
        scene = new RecordingScene(L"hall");
        // The scene's item map owns the lamp and the store owns the scene. The fixture's two
        // pointers only borrow them and are dead after ReleaseAll in TearDown.
        lamp = new Sexy::QstItem(scene, L"lamp");
        scene->m_items[L"lamp"].reset(lamp);
        Sexy::StoreAll::Instance()->m_levels[L"hall"].reset(scene);
        Sexy::QstGameControllerScene::Instance()->SetCurrentScene(L"hall", L"");
    }
    void TearDown() override
    {
        // The frames go first, while the game, the scenes and the sounds they refer to still
        // exist. A board is a frame too, so the game's board pointers are cleared right after, and
        // only then are the manager, the scenes and the sounds released.
        frames->RemoveAllFrames(true, true);
        frames->Flush();
        game->mCurrentBoard = game->mNextBoard = nullptr;
        game->SetFrameManager(nullptr);
        game->Player().mScenesInfo = nullptr;
        game->mInactive = false;
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        Sexy::StoreAll::Instance()->ReleaseAll();
        SoundTable::Instance()->DeleteSounds();
        SoundTest::TearDown();
    }

    // A frame listed in the frame manager, as the game adds it.
    VideoFrame* Play(const std::wstring& video, const std::wstring& next = L"", const std::wstring& group = L"_VideoEnd",
                     const std::wstring& sceneName = L"")
    {
        // The frame manager takes over the frame and deletes it after its removal, so the returned
        // pointer is good only until the update that follows the end. An empty next scene means
        // none, and an empty scene name means the current scene, here the hall.
        auto* frame = new VideoFrame(game->GetRender(), video, next, L"lamp", group, sceneName, L"clip_sound", game);
        frame->SetHitRect(0, 0, 1024, 768);
        EXPECT_EQ(frames->AddFrame(frame, true, true, false), CV_OK);
        return frame;
    }
    // Compares addresses without following the pointer, so it may be asked about a frame that is
    // already deleted.
    bool Listed(const widget::Frame* frame) const
    {
        for (const auto& entry : frames->GetFrames())
            if (entry.first == frame)
                return true;
        return false;
    }
    // One frame of the game: the frames' updates, then what they asked for.
    void Step(float dt) { ASSERT_EQ(frames->Update(dt), CV_OK); }
    // Looks the sound up by its file name, whereas Play on the table takes the name clip_sound.
    Sound* ClipSound() const { return SoundTable::Instance()->GetSound(L"tone.ogg"); }

    Game* game = nullptr;
    widget::FrameManager* frames = nullptr;
    ScenesInfo m_scenes;
    RecordingScene* scene = nullptr;
    Sexy::QstItem* lamp = nullptr;
};

} // namespace

// Each case ends the video in its own way, and all must lead to one identical run of the group.
// What differs is the sound: it plays on after the stream's own end and is silenced as soon as a
// press or a click is involved.
TEST_F(VideoFrameTest, TheEndComesOnceByTheStreamOrASkipAndOnlyASkipSilencesTheSound)
{
    const math::Point3 inSkip{1000, 40, 0};
    const struct
    {
        const char* how;
        std::function<void(VideoFrame*)> end;
        bool paused;
    } cases[] = {
        {"the stream",
         [&](VideoFrame* f) {
             // The limit allows ten seconds for a one-second clip, so a stream that never ends
             // fails the test instead of hanging it.
             for (int i = 0; i < 100 && !f->IsDone(); ++i)
                 f->Update(0.1f);
         },
         false},
        {"a press in the skip area", [&](VideoFrame* f) { f->OnWidgetMouseDown(inSkip, input::MOUSE_LEFT); }, true},
        {"the skip button", [&](VideoFrame* f) { f->OnButtonClick(f->GetSkip().GetButton()); }, true},
        {"a press, then the stream's end in the same update",
         [&](VideoFrame* f) {
             // The press has already ended the frame, so the stream's report must not run the
             // group again.
             f->OnWidgetMouseDown(inSkip, input::MOUSE_LEFT);
             f->OnVideoDone(nullptr);
         },
         true},
        {"the stream's end, then a press in the same update",
         [&](VideoFrame* f) {
             // Five seconds pass the end of the clip in one update. The late press still silences
             // the sound, but the group has had its run.
             f->Update(5.0f);
             f->OnWidgetMouseDown(inSkip, input::MOUSE_LEFT);
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        scene->runs.clear();
        // Started anew for each case, as the case before may have silenced it.
        ASSERT_NE(SoundTable::Instance()->Play(L"clip_sound"), nullptr);
        VideoFrame* frame = Play(L"clip.ogv");
        ASSERT_TRUE(frame->IsPlayable());
        // A press beside the skip area does nothing.
        frame->OnWidgetMouseDown({500, 40, 0}, input::MOUSE_LEFT);
        // A tenth of a second is well short of the clip's end, so the frame being done here could
        // only come from the press.
        frame->Update(0.1f);
        EXPECT_FALSE(frame->IsDone());
        EXPECT_TRUE(scene->runs.empty());

        c.end(frame);
        EXPECT_TRUE(frame->IsDone());
        ASSERT_EQ(scene->runs.size(), 1u);
        const GroupRun& run = scene->runs[0];
        EXPECT_EQ(run.caller, lamp);
        EXPECT_EQ(run.group, L"_VideoEnd");
        EXPECT_TRUE(run.keep && run.start && !run.delay && run.last);
        EXPECT_EQ(!ClipSound()->IsPlaying(), c.paused);
        EXPECT_TRUE(Listed(frame)) << "the removal waits for the end of the update";
        // The frame is deleted with the update; its deletion runs nothing more.
        Step(0.0f);
        EXPECT_FALSE(Listed(frame));
        EXPECT_EQ(scene->runs.size(), 1u);
        EXPECT_EQ(game->mCurrentBoard, nullptr) << "no next scene";
    }
}

TEST_F(VideoFrameTest, MusicAndAmbientSoundAreSilentWhileItRunsAndComeBackFromTheSettings)
{
    // Differs from the music and ambient levels, so a change by the frame could not go unnoticed.
    system->SetSoundVolume(0.6f);
    VideoFrame* frame = Play(L"clip.ogv");
    EXPECT_EQ(system->GetMusicVolume(), 0.0f);
    EXPECT_EQ(AmbientSoundSystem::Instance()->GetVolume(), 0.0f);
    EXPECT_FLOAT_EQ(system->GetSoundVolume(), 0.6f) << "sound effects keep their volume";
    EXPECT_FLOAT_EQ(frame->GetSavedMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(frame->GetSavedAmbientVolume(), 0.4f);
    // The settings, not what was playing, come back: a level the frame heard changes nothing.
    system->SetMusicVolume(0.2f);
    frame->OnWidgetMouseDown({1000, 40, 0}, input::MOUSE_LEFT);
    Step(0.0f);
    EXPECT_FLOAT_EQ(system->GetMusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(AmbientSoundSystem::Instance()->GetVolume(), 0.4f);
    // Music: 0.7 from SetUp, 0 when the frame came, 0.2 from this test, 0.7 from the settings. The
    // whole list is compared, so an extra change of volume in between fails too.
    EXPECT_EQ(Traces("volume music "), (std::vector<std::string>{"0.7", "0", "0.2", "0.7"}));
    EXPECT_EQ(Traces("volume ambient "), (std::vector<std::string>{"0.4", "0", "0.4"}));
}

TEST_F(VideoFrameTest, AVideoThatDoesNotOpenEndsAtTheFirstUpdateWithItsDoneGroup)
{
    // The failure is logged at once, but the group waits for the first update, when the frame is
    // listed and can be removed in the ordinary way.
    VideoFrame* frame = Play(L"nowhere.ogv", L"cellar");
    EXPECT_FALSE(frame->IsPlayable());
    EXPECT_EQ(frame->GetImage(), nullptr);
    EXPECT_EQ(CountLogLines("The video 'data.dat/video/nowhere.ogv' cannot be played"), 1);
    EXPECT_TRUE(scene->runs.empty());
    // This one step ends the frame, runs the group, drops the frame from the list and brings the
    // board of the next scene.
    Step(1.0f / 60);
    ASSERT_EQ(scene->runs.size(), 1u);
    EXPECT_FALSE(Listed(frame));
    auto* board = dynamic_cast<Sexy::GameBoard*>(game->mCurrentBoard);
    ASSERT_NE(board, nullptr) << "the story goes on to the next scene";
    EXPECT_EQ(board->mSceneName, L"cellar");
    Step(1.0f / 60);
    // A second update must neither run the group again nor repeat the message.
    EXPECT_EQ(scene->runs.size(), 1u);
    EXPECT_EQ(CountLogLines("cannot be played"), 1);
}

TEST_F(VideoFrameTest, InTheBackgroundTheVideoSubtitlesAndCaptionStandStill)
{
    TempTree::Write("data.dat/video/clip.txt", "255,255,255,0,0.1,0,0.9,112,600,800,0,line_1,");
    VideoFrame* frame = Play(L"clip.ogv");
    ASSERT_NE(frame->GetSubtitles(), nullptr);
    // With the pointer over the skip area the caption is still changing its brightness, so a value
    // that stands still in the background means something.
    frame->OnWidgetMouseMove({1000, 40, 0});
    frame->Update(0.2f);
    const uint32_t shown = frame->GetPlayer()->GetFrameIndex();
    const float clock = frame->GetSubtitles()->GetClock();
    const float alpha = frame->GetSkip().GetAlpha();
    game->mInactive = true;
    // Two seconds in all, twice the clip's length: had the time counted, the video would be over.
    for (int i = 0; i < 20; ++i)
        frame->Update(0.1f);
    EXPECT_EQ(frame->GetPlayer()->GetFrameIndex(), shown);
    EXPECT_FLOAT_EQ(frame->GetSubtitles()->GetClock(), clock);
    EXPECT_FLOAT_EQ(frame->GetSkip().GetAlpha(), alpha);
    EXPECT_FALSE(frame->IsDone());
    // Back in front it goes on where it stopped.
    game->mInactive = false;
    frame->Update(0.1f);
    EXPECT_GT(frame->GetPlayer()->GetFrameIndex(), shown);
    // Only the new tenth of a second is added; the time spent in the background is not made up.
    EXPECT_FLOAT_EQ(frame->GetSubtitles()->GetClock(), clock + 0.1f);
    EXPECT_FLOAT_EQ(frame->GetSkip().GetAlpha(), alpha + 0.1f);
}

TEST_F(VideoFrameTest, SubtitlesAreNamedAfterTheVideoUpToItsFirstDotAndNeedLines)
{
    // The name is cut at the first dot, not the last: "a.b.ogv" leads to a.txt. A name without a
    // dot is taken whole, and ".ogv" leaves an empty name before the ending.
    const struct
    {
        const wchar_t* video;
        const wchar_t* path;
    } names[] = {
        {L"a.b.ogv", L"data.dat/video/a.txt"},
        {L"clip.ogv", L"data.dat/video/clip.txt"},
        {L"plain", L"data.dat/video/plain.txt"},
        {L".ogv", L"data.dat/video/.txt"},
    };
    for (const auto& n : names)
        EXPECT_EQ(VideoFrame::SubtitlesPath(n.video), n.path);

    TempTree::Write("data.dat/video/clip.txt", "255,255,255,0,0.1,0,0.9,112,600,800,0,line_1,");
    // There is no clip.x.ogv, but its name cut at the first dot gives clip, so the subtitles load
    // independently of the video.
    VideoFrame* frame = Play(L"clip.x.ogv");
    EXPECT_NE(frame->GetSubtitles(), nullptr) << "clip.txt, though the video does not open";
    // Only blanks, commas and a line end, so there is no line to show. The file is replaced before
    // the second frame is made, because a frame reads its subtitles when it is created.
    TempTree::Write("data.dat/video/clip.txt", " , ,\r\n");
    frame = Play(L"clip.ogv");
    EXPECT_EQ(frame->GetSubtitles(), nullptr) << "a file without lines is dropped";
}

TEST_F(VideoFrameTest, ANextSceneGetsANewBoardAndAChapterStartTurnsTheMap)
{
    // Each row starts in cluster 0. The cellar brings a board and leaves the cluster alone, the
    // two "_final" scenes also move it, and neither the empty name nor "x" brings a board.
    const struct
    {
        const wchar_t* next;
        int cluster; // -1: no board
    } cases[] = {
        {L"", -1},
        {L"x", -1},
        {L"cellar", 0},
        {L"pir_hotel_final", 2},
        {L"viewing_platform_final", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.next)));
        // Both are reset because the row before may have moved the cluster and left a board.
        m_scenes.mCurCluster = 0;
        game->mCurrentBoard = nullptr;
        VideoFrame* frame = Play(L"clip.ogv", c.next, L"_VideoEnd", L"hall");
        frame->OnWidgetMouseDown({1000, 40, 0}, input::MOUSE_LEFT);
        // The board is there as soon as the press returns, before the next update.
        auto* board = dynamic_cast<Sexy::GameBoard*>(game->mCurrentBoard);
        // Rows without a board expect the cluster to stay at 0.
        EXPECT_EQ(m_scenes.mCurCluster, c.cluster < 0 ? 0 : c.cluster);
        if (c.cluster < 0)
        {
            EXPECT_EQ(board, nullptr);
        }
        else
        {
            ASSERT_NE(board, nullptr);
            EXPECT_EQ(board->mSceneName, c.next);
            EXPECT_TRUE(board->m_listName.empty());
        }
        // The step removes the finished video, and the two calls after it remove the board, so
        // that the next row begins with an empty frame manager.
        Step(0.0f);
        frames->RemoveAllFrames(true, true);
        frames->Flush();
    }
}

TEST_F(VideoFrameTest, TheDoneGroupRunsInTheNamedSceneAndAnEmptyGroupRunsNothing)
{
    // This scene gets no items, so the lamp cannot be found in it. The group must run all the
    // same, with a null caller.
    auto* other = new RecordingScene(L"cellar_store");
    Sexy::StoreAll::Instance()->m_levels[L"cellar_store"].reset(other);
    VideoFrame* frame = Play(L"clip.ogv", L"", L"_Done", L"cellar_store");
    frame->OnWidgetMouseDown({1000, 40, 0}, input::MOUSE_LEFT);
    ASSERT_EQ(other->runs.size(), 1u);
    EXPECT_EQ(other->runs[0].caller, nullptr) << "the item is looked up in that scene, which has none";
    EXPECT_EQ(other->runs[0].group, L"_Done");
    // The hall is the current scene, but a named scene takes its place.
    EXPECT_TRUE(scene->runs.empty());
    Step(0.0f);

    // Neither scene may see a call: the hall's list is still empty and the other keeps its one run
    // from above.
    frame = Play(L"clip.ogv", L"", L"");
    frame->OnWidgetMouseDown({1000, 40, 0}, input::MOUSE_LEFT);
    EXPECT_TRUE(scene->runs.empty());
    EXPECT_TRUE(other->runs.size() == 1u);
}
