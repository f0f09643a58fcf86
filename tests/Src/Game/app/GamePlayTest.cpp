// The game's board switching, the start and resumption of play, player creation and the music of
// the scene clusters, over a temp data folder, a private player store, the audio layer's pull mode
// and a frame manager of the test's own.

#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/app/GamePlayHooks.h"
#include "Src/Game/board/GameBoard.h"
#include "Src/Game/menus/AboutScreen.h"
#include "Src/Game/menus/MainMenu.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/story/DialogYesNo.h"
#include "Src/Game/video_screens/VideoFrame.h"
#include "Support/LayerFolder.h"
#include "Support/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace sound_test;

namespace
{

using Sexy::GameControllerCommon;

// A board that writes what the game asks of it into a shared log.
class RecordingBoard : public widget::BaseBoard
{
public:
    // The log belongs to the test and is held by reference, so two boards given the same vector
    // write into one sequence and the order of calls across both can be compared. The vector has
    // to outlive the calls made on the board.
    RecordingBoard(std::string name, std::string theme, std::vector<std::string>& calls)
        : m_name(std::move(name)), m_theme(std::move(theme)), m_calls(calls)
    {
    }
    CVResultEnum Init() override
    {
        m_calls.push_back(m_name + " init");
        return CV_OK;
    }
    std::string GetAmbientSoundsId() override
    {
        // Even a query is logged, so asking a board for its theme one time more or less changes
        // the list the test expects.
        m_calls.push_back(m_name + " theme");
        return m_theme;
    }
    CVResultEnum UnloadRes() override
    {
        m_calls.push_back(m_name + " unload");
        return CV_OK;
    }

private:
    std::string m_name;
    std::string m_theme;
    std::vector<std::string>& m_calls;
};

// The scenes table of the tests: clusters 1 to 4 at positions 0 to 3.
constexpr const char* kScenesIni = "1_1=cabin_2048\n1_2=beach_right_side\n2_1=viewing_platform_final\n"
                                   "3_1=pir_hotel_final\n4_1=lost_village_final\n";

// The game, the player store and the controller state are process-wide instances that outlive a
// test. SetUp therefore puts them into a known state, and TearDown takes back the pointers lent to
// them before the fixture goes.
class GamePlay : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        game = dynamic_cast<Game*>(app::Application::Instance());
        ASSERT_NE(game, nullptr);
        file::RegisterImageContainers();
        game->SetFrameManager(std::make_unique<widget::FrameManager>());
        // The game owns the manager now; this is a borrowed pointer, good until TearDown hands the
        // game a null manager.
        frames = game->GetFrameManager();
        m_scenes.Parse(kScenesIni);
        // The game keeps the address of a fixture member, so TearDown must null it before the
        // fixture is destroyed.
        game->Player().mScenesInfo = &m_scenes;
        // Cluster positions count from 0, so -1 matches none of them and the first scene entered
        // counts as a change of cluster.
        game->mMusicCluster = -1;
        game->mStartScene.clear();
        game->Player().mPlayerName.clear();
        game->Player().mPlayerSlot = -1;
        for (int i = 0; i < Game::kMaxSlots; ++i)
        {
            game->Player().mSlotUsed[i] = false;
            game->Player().mPlayerNames[i].clear();
        }
        gGameConfig.Load(L"res/no_configuration.xml");
        // Cleared here so that a true value after StartGame must have been set during the test.
        m_state->mIsLoaded = false;
        *m_state->mPlayer = Sexy::PlayerInfo();
        // The hog scene has a file but no row in kScenesIni, which makes it the scene without a
        // cluster. The beach and the village are the reverse: they have rows but no files, and are
        // only passed to PlaySceneMusic, never opened as boards.
        for (const char* scene : {"cabin_2048", "pir_hotel_final", "gym_hog_final", "viewing_platform_final"})
            WriteScene(scene);
        // Track names count clusters from 1 while mMusicCluster counts from 0: position 1 plays
        // cluster2_1.
        for (const char* track : {"cluster1_1", "cluster1_2", "cluster2_1", "cluster3_1", "cluster4_1", "track_menu"})
            TempTree::Write(std::string("data.dat/music/") + track + ".ogg", Tone550());
    }
    void TearDown() override
    {
        // Carries out the waiting adds first, so boards and dialogs a test left pending are among
        // the frames removed next.
        Settle();
        frames->RemoveAllFrames(true, true);
        frames->Flush();
        // The game holds plain pointers to boards that the manager has just disposed of, and it
        // lives on into the next test.
        game->mCurrentBoard = game->mNextBoard = nullptr;
        game->mMenuFrame = nullptr;
        game->SetFrameManager(nullptr);
        game->Player().mScenesInfo = nullptr;
        m_state->ReleaseLevel();
        Sexy::StoreAll::Instance()->ReleaseAll();
        m_prof.Clear();
        SoundTest::TearDown();
    }

    static void WriteScene(const std::string& name)
    {
        // A failed assertion returns from this helper only: the scene's XML is then not written,
        // but SetUp carries on with its next scene.
        ASSERT_TRUE(test::WriteLayerFolder("data.dat/scenes/" + name, {{"main/bg", 0, 0, 1024, 768, 0}}));
        // The theme is derived from the scene name, so cabin_2048 answers with cabin_2048_theme
        // and a board's theme tells which scene file it was read from.
        TempTree::Write("data.dat/scenes/" + name + ".xml",
                        "<Scene ambient_sounds=\"" + name + "_theme\"><Field name=\"main\" mask=\"main/\"/></Scene>");
    }
    // The frame manager carries out what was asked of it, and the deletions.
    void Settle()
    {
        // A step of zero seconds carries out the pending changes without moving time on. The flush
        // comes second because frames are queued for deletion by the update.
        frames->Update(0.0f);
        frames->Flush();
    }
    // A player whose store holds these "Main" values, current.
    void Player(const std::wstring& name, const std::vector<std::pair<std::string, std::string>>& main)
    {
        // The profile is made current before loading, and the values are set after it, so they
        // stand whatever Load read.
        m_prof.SetCurrentProfile(name);
        m_prof.Load();
        for (const auto& [key, value] : main)
            m_prof.SetValue("Main", key, value);
        game->Player().mPlayerName = name;
        // The name, the used flag and the slot number are set together, always for slot 0, so a
        // test has one current player at a time through this helper.
        game->Player().mPlayerNames[0] = name;
        game->Player().mSlotUsed[0] = true;
        game->Player().mPlayerSlot = 0;
    }
    // Null when no board is set or the current one is of another kind, such as the main menu;
    // check it before use.
    Sexy::GameBoard* Board() const { return dynamic_cast<Sexy::GameBoard*>(game->mCurrentBoard); }
    // The modal frames waiting to be shown.
    std::vector<DialogYesNo*> PendingDialogs() const
    {
        // Pending frames of other types are skipped. The manager keeps the dialogs, so the
        // pointers must not be used after the frames are settled and removed.
        std::vector<DialogYesNo*> dialogs;
        for (const auto& add : frames->GetPendingAdds())
            if (auto* dialog = dynamic_cast<DialogYesNo*>(add.frame))
                dialogs.push_back(dialog);
        return dialogs;
    }

    Game* game = nullptr;
    widget::FrameManager* frames = nullptr;
    UserDataTree m_data;
    Prof& m_prof = *Prof::Instance();
    GameControllerCommon* m_state = GameControllerCommon::Instance();
    ScenesInfo m_scenes;
};

TEST_F(GamePlay, SetBoardHandsTheThemeOverAndReplacesTheBoardLater)
{
    TempTree::Write("res/ambient.xml", "<AmbientSound><AmbientSoundDir>amb/</AmbientSoundDir>"
                                       "<Theme name=\"old_theme\"><Sound><File>a.wav</File></Sound></Theme>"
                                       "<Theme name=\"new_theme\"><Sound><File>a.wav</File></Sound></Theme>"
                                       "</AmbientSound>");
    AmbientSoundSystem::Instance()->Load(L"res/ambient.xml");
    std::vector<std::string> calls;
    auto* first = new RecordingBoard("old", "old_theme", calls);
    game->SetBoard(first);
    Settle();
    ASSERT_EQ(game->mCurrentBoard, first);
    EXPECT_EQ(AmbientSoundSystem::Instance()->GetActiveThemes().count("old_theme"), 1u);
    // Drops the first board's own entries, so the list compared below covers the switch alone.
    calls.clear();

    auto* second = new RecordingBoard("new", "new_theme", calls);
    game->SetBoard(second);
    // The new board is initialised while the old one is still loaded, and the old one unloads
    // last, after both themes have been asked for.
    EXPECT_EQ(calls, (std::vector<std::string>{"new init", "old theme", "new theme", "old unload"}));
    EXPECT_EQ(game->mNextBoard, second);
    // The current board changes at once, although the frame manager still shows the old one until
    // its next update.
    EXPECT_EQ(game->mCurrentBoard, second);
    EXPECT_EQ(Traces("ambient stop "), std::vector<std::string>{"old_theme"});
    EXPECT_EQ(AmbientSoundSystem::Instance()->GetActiveThemes().count("new_theme"), 1u);
    // The swap waits for the frame manager's update, so a board may replace itself from a handler.
    ASSERT_EQ(frames->GetPendingRemoves().size(), 1u);
    // The old board is still alive here because nothing has been flushed; after Settle this
    // pointer must not be followed.
    EXPECT_EQ(frames->GetPendingRemoves()[0].frame, first);
    EXPECT_TRUE(frames->GetPendingRemoves()[0].deleteFrame);
    ASSERT_EQ(frames->GetPendingAdds().size(), 1u);
    EXPECT_EQ(frames->GetPendingAdds()[0].frame, second);
    Settle();
    ASSERT_EQ(frames->GetFrames().size(), 1u);
    EXPECT_EQ(frames->GetFrames()[0].first, second);
}

TEST_F(GamePlay, StartGameTakesTheLastScenesName)
{
    // A stored value is read as the text after the colon, if there is one, up to the comma:
    // "scene:pir_hotel_final,junk" gives pir_hotel_final. A missing or empty name falls back to
    // cabin_2048 silently, while a name without a scene file falls back with one logged error.
    const struct
    {
        const char* what;
        std::optional<std::string> lastScene;
        const wchar_t* board;
        int errors;
    } cases[] = {
        {"no LastScene", std::nullopt, L"cabin_2048", 0},
        {"scene:x", "scene:pir_hotel_final", L"pir_hotel_final", 0},
        {"a name without ':'", "pir_hotel_final", L"pir_hotel_final", 0},
        {"junk after ','", "scene:pir_hotel_final,junk", L"pir_hotel_final", 0},
        {"an empty scene part", "scene:", L"cabin_2048", 0},
        {"a hidden-object scene", "hog:gym_hog_final", L"gym_hog_final", 0},
        {"a scene without a file", "scene:vanished_room", L"cabin_2048", 1},
    };
    for (const auto& c : cases)
    {
        // 12.5 has an exact float value, so the text can be compared after conversion without a
        // tolerance.
        std::vector<std::pair<std::string, std::string>> main = {{"HintTime", "12.5"}};
        if (c.lastScene)
            main.push_back({"LastScene", *c.lastScene});
        Player(L"Ada", main);
        // The log adds up over the loop; without this, an error from one case would be counted
        // again in the next.
        log.entries.clear();
        game->StartGame();
        ASSERT_NE(Board(), nullptr) << c.what;
        EXPECT_EQ(Board()->mSceneName, c.board) << c.what;
        EXPECT_EQ(game->mHintTime, 12.5f) << c.what;
        EXPECT_TRUE(m_state->mIsLoaded) << c.what;
        EXPECT_EQ(Board()->GetAmbientSoundsId(), base::WStringToString(c.board, 1) + "_theme") << c.what;
        EXPECT_EQ(CountLogLines("has no scene file"), c.errors) << c.what;
        Settle();
        frames->RemoveAllFrames(true, true);
        frames->Flush();
        game->mCurrentBoard = nullptr;
        // The cases share the profile name Ada, so the stored HintTime has to go, or the check
        // after the loop would not see a player without one.
        m_prof.Clear();
    }
    // Without "HintTime" the hint charge starts at 60.
    Player(L"Ada", {});
    game->StartGame();
    EXPECT_EQ(game->mHintTime, 60.0f);
}

TEST_F(GamePlay, PlayWithoutAPlayerProposesTheFirstFreeSlot)
{
    // The menu lives on the stack and is never added to the manager, which would otherwise try to
    // delete it.
    MainMenu menu(game);
    // Slots 0 and 2 are taken, so the first free index is 1 and the proposed name is Player2.
    // Counting the used slots instead would give Player3, so the gap tells the two apart.
    game->Player().mSlotUsed[0] = game->Player().mSlotUsed[2] = true;
    game->Player().mPlayerNames[0] = L"Ada";
    game->Player().mPlayerNames[2] = L"Cy";
    EXPECT_EQ(game->ProposedPlayerName(), L"Player2");
    game->OnPlayPressed(&menu);
    EXPECT_EQ(game->mMenuFrame, &menu);
    std::vector<DialogYesNo*> dialogs = PendingDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->GetText(), L"Player2");
    EXPECT_TRUE(dialogs[0]->HasTextLine());
    EXPECT_FALSE(dialogs[0]->IsSingleButton());
    EXPECT_EQ(dialogs[0]->GetDialogListener(), game);
    // Shows and removes the first dialog, so the pending list is empty before the second press is
    // checked.
    Settle();
    frames->RemoveAllFrames(true, true);
    frames->Flush();

    // All five used: nothing shows.
    for (bool& used : game->Player().mSlotUsed)
        used = true;
    EXPECT_EQ(game->ProposedPlayerName(), L"");
    game->OnPlayPressed(&menu);
    EXPECT_TRUE(frames->GetPendingAdds().empty());
}

TEST_F(GamePlay, ANewPlayerStartsFreshOnTheStartScene)
{
    game->Player().mSlotUsed[1] = true;
    game->Player().mPlayerNames[1] = L"Bo";
    // Refused names: nothing changes.
    for (const wchar_t* refused : {L"", L"Bo"})
    {
        // Called directly, as the dialog would call its listener. An empty name and one already
        // held by another slot are both refused.
        game->OnDialogYes(refused);
        EXPECT_TRUE(game->Player().mPlayerName.empty()) << refused;
        EXPECT_EQ(game->Player().mPlayerSlot, -1) << refused;
    }
    EXPECT_FALSE(game->Player().mSlotUsed[0]);

    // What the player before left behind.
    game->Player().mTotemData->m_placed[4] = true;
    game->Player().mTotemData->m_isOpened = true;
    // The table row 3_1=pir_hotel_final makes this the scene that IsSceneOpened(3, 1) asks about
    // below.
    m_scenes.MarkSceneOpened("pir_hotel_final");
    Sexy::TutorialManager::Instance()->SetScene(L"cabin_2048");
    int released = 0;
    // The listener captures a local by reference, so it must be cleared before the test returns;
    // the controller outlives it.
    m_state->mListeners.push_back([&released] { ++released; });
    // On the heap, unlike the other tests' menus, because this one is handed to the manager and
    // removed when play starts.
    auto* menu = new MainMenu(game);
    frames->AddFrame(menu, false, true, false);
    game->mCurrentBoard = menu;
    game->mMenuFrame = menu;

    game->OnDialogYes(L"Ada");
    m_state->mListeners.clear();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(game->Player().mPlayerName, L"Ada");
    EXPECT_EQ(game->Player().mPlayerSlot, 0);
    EXPECT_TRUE(game->Player().mSlotUsed[0]);
    EXPECT_EQ(game->Player().mPlayerNames[0], L"Ada");
    EXPECT_EQ(m_prof.GetPlayerName(), L"Ada");
    EXPECT_FALSE(game->Player().mTotemData->m_placed[4]);
    EXPECT_FALSE(game->Player().mTotemData->m_isOpened);
    EXPECT_FALSE(m_scenes.IsSceneOpened(3, 1));
    // Reset, then it follows the scene of the board play started on.
    EXPECT_EQ(Sexy::TutorialManager::Instance()->GetSceneName(), L"cabin_2048");
    EXPECT_EQ(game->mStartScene, L"cabin_2048");
    // Stored with the scene: prefix, the form StartGame reads back.
    EXPECT_EQ(m_prof.GetString("Main", "LastScene"), "scene:cabin_2048");
    // Play started at once: the menu goes, the board of the start scene comes.
    ASSERT_NE(Board(), nullptr);
    EXPECT_EQ(Board()->mSceneName, L"cabin_2048");
    ASSERT_EQ(frames->GetPendingRemoves().size(), 1u);
    EXPECT_EQ(frames->GetPendingRemoves()[0].frame, menu);
}

TEST_F(GamePlay, ACompletedGameIsToldWithOneButton)
{
    Player(L"Ada", {});
    m_state->mPlayer->mIsGameComplete = true;
    MainMenu menu(game);
    game->OnPlayPressed(&menu);
    std::vector<DialogYesNo*> dialogs = PendingDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0]->IsSingleButton());
    EXPECT_FALSE(dialogs[0]->HasTextLine());
    // With no listener, the button cannot reach OnDialogYes, which would try to create a player.
    EXPECT_EQ(dialogs[0]->GetDialogListener(), nullptr);
    EXPECT_EQ(game->mCurrentBoard, nullptr);
}

TEST_F(GamePlay, EachClusterStartsItsMusicOnce)
{
    // The tracks started, once a change of track has faded over.
    const auto played = [this]
    {
        // Traces are not cleared between calls, so the result is the whole history of the test:
        // its size shows whether a track started, its last entry which one.
        Run(1.5);
        return Traces("music play ");
    };
    game->PlaySceneMusic(L"viewing_platform_final");
    game->PlaySceneMusic(L"viewing_platform_final");
    EXPECT_EQ(played(), std::vector<std::string>{"data.dat/music/cluster2_1.ogg"});
    // viewing_platform_final is row 2_1, hence position 1.
    EXPECT_EQ(game->mMusicCluster, 1);
    // Entered by an action, the cabin keeps what plays.
    game->PlaySceneMusic(L"cabin_2048");
    EXPECT_EQ(played().size(), 1u);
    EXPECT_EQ(system->GetCurrentMusic(), "data.dat/music/cluster2_1.ogg");
    game->PlaySceneMusic(L"pir_hotel_final");
    EXPECT_EQ(played().back(), "data.dat/music/cluster3_1.ogg");
    // A hidden-object scene in no cluster takes the fixed table's: the gym is in the second.
    game->PlaySceneMusic(L"gym_hog_final");
    EXPECT_EQ(game->mMusicCluster, 1);
    EXPECT_EQ(played().back(), "data.dat/music/cluster2_1.ogg");
    game->PlaySceneMusic(L"pir_hotel_final");

    // The menu forgets the cluster, so play in the same cluster starts its music again.
    game->ShowMainMenu();
    EXPECT_EQ(game->mMusicCluster, -1);
    EXPECT_EQ(played().back(), "data.dat/music/track_menu.ogg");
    // The same scene as before the menu: had the cluster still been 2, this call would count as
    // staying in it and the menu track would play on.
    game->PlaySceneMusic(L"pir_hotel_final");
    EXPECT_EQ(played().back(), "data.dat/music/cluster3_1.ogg");

    // Play on the cabin from the menu: the menu music stops and none starts.
    game->ShowMainMenu();
    Player(L"Ada", {{"LastScene", "scene:cabin_2048"}});
    // Taken after a run, so the menu track is already counted and a later increase could only come
    // from StartGame.
    const size_t before = played().size();
    game->StartGame();
    EXPECT_EQ(played().size(), before);
    EXPECT_FALSE(system->IsMusicPlaying());
    EXPECT_EQ(game->mMusicCluster, -1);
}

TEST_F(GamePlay, TheFirstClusterBeginsWithItsFirstTrackAndAMissingTrackOnlyLogs)
{
    game->PlaySceneMusic(L"beach_right_side");
    // Nothing is playing yet, so there is no fade to wait for and a short run is enough.
    Run(0.1);
    EXPECT_EQ(Traces("music play "), std::vector<std::string>{"data.dat/music/cluster1_1.ogg"});
    EXPECT_EQ(game->mMusicCluster, 0);
    std::remove("data.dat/music/cluster4_1.ogg");
    game->PlaySceneMusic(L"lost_village_final");
    Run(1.5);
    // The cluster is recorded although its track is missing, so the number tells which cluster was
    // entered, not what is heard.
    EXPECT_EQ(game->mMusicCluster, 3);
    EXPECT_EQ(CountLogLines("music not found: data.dat/music/cluster4_1.ogg"), 1);
}

TEST_F(GamePlay, AVideoGoesOnTopAtTheSceneRectangleWithTheArrowAndNeedsThePlayHooks)
{
    // Starts from another cursor so that the change to the arrow can be seen.
    game->SetCursorType(2);
    // A missing file still returns CV_OK, since opening is not judged here; the failure shows only
    // once the frame is updated.
    ASSERT_EQ(game->PlayVideo(L"missing.ogv", L"", L"", L"", L"", L""), CV_OK);
    EXPECT_EQ(game->GetCursorType(), 1);
    ASSERT_EQ(frames->GetPendingAdds().size(), 1u);
    // Copied, because settling empties the pending list that a reference would point into.
    const widget::FrameManager::AddFrameData added = frames->GetPendingAdds()[0];
    auto* video = dynamic_cast<VideoFrame*>(added.frame);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(added.type, widget::FRAME_TOPMOST);
    EXPECT_TRUE(added.activate);
    const framework::ScreenRect& scene = game->GetSceneRect();
    const widget::Frame::HitRect hit = video->GetHitRect();
    EXPECT_EQ(std::vector<float>({hit.x, hit.y, hit.width, hit.height}),
              std::vector<float>({scene.x, scene.y, scene.width, scene.height}));
    // A video that does not open ends at the frame's first update, and the frame goes.
    Settle();
    Settle();
    for (const auto& entry : frames->GetFrames())
        EXPECT_EQ(dynamic_cast<VideoFrame*>(entry.first), nullptr);

    // Without the game above the quest engine there are no video frames.
    game->SetPlayHooks(nullptr);
    EXPECT_NE(game->PlayVideo(L"intro.ogv", L"", L"", L"", L"", L""), CV_OK);
    EXPECT_EQ(CountLogLines("intro.ogv"), 1);
    EXPECT_TRUE(frames->GetPendingAdds().empty());
    // The hooks belong to the shared game, so they are put back for the tests that follow.
    InstallPlayHooks(*game);
}

TEST_F(GamePlay, TheAboutScreenGoesBackToTheMenuOnAPress)
{
    game->ShowAboutScreen();
    ASSERT_NE(dynamic_cast<Sexy::AboutScreen*>(game->mCurrentBoard), nullptr);
    Settle();
    // The handler replaces the very board it runs on, which works because the old frame is only
    // removed at a later update. The new current board is visible at once, without settling.
    game->mCurrentBoard->OnWidgetMouseDown({0, 0, 0}, input::MOUSE_LEFT);
    EXPECT_NE(dynamic_cast<MainMenu*>(game->mCurrentBoard), nullptr);
}

} // namespace
