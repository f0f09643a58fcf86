// The game state with its scene store and the story flow that starts or resumes play, over scene
// files in a temp data folder and a private user-data folder.
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "QuestTest.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/GameControllerDer.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/story/DialogYesNo.h"
#include "Src/Game/story/Scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The game with the one operation the story flow calls on it recorded.
class StoryGame : public Game
{
public:
    // Counts the call and opens nothing. The fixture sets the counter back to zero before each
    // test, so a test can compare it with an exact number.
    void ShowMainMenu() override { ++mainMenuShown; }
    int mainMenuShown = 0;
};

} // namespace

namespace app
{

// Has to return a StoryGame: TheStoryGame() casts the running game to that type without a check.
Application* CreateApplication()
{
    return new StoryGame;
}

} // namespace app

namespace
{

using Sexy::GameControllerCommon;
using Sexy::QstScene;
using Sexy::StoreAll;

// The cast is static, so nothing at run time tells if the object is another kind of Game. It holds
// because CreateApplication() above builds a StoryGame.
StoryGame* TheStoryGame()
{
    return static_cast<StoryGame*>(quest_test::TheGame());
}

// A level controller whose release can be counted, or broken.
class CountingController : public Sexy::GameControllerDer<QstScene, GameControllerCommon, StoreAll>
{
public:
    // Lives shorter than the game state: its callback must not outlive it.
    ~CountingController() override
    {
        GameControllerCommon::Instance()->mReleaseLevel = nullptr;
        // The level pointer goes with the callback, so that the next user of the singleton does
        // not find a current level set through a controller that is gone.
        GameControllerCommon::Instance()->mLevel = nullptr;
    }

    // Goes up by one with each call of PrivateReleaseLevel(), whether or not the level was then
    // dropped.
    int releases = 0;
    // True clears the held level on release. False leaves it in place, which gives GetLevel() a
    // controller that does not let go.
    bool dropsOnRelease = true;

protected:
    // The mLevel cleared here is the controller's own, the one GetHeldLevel() reports, and not the
    // mLevel of the GameControllerCommon singleton. The scene itself stays in the store.
    void PrivateReleaseLevel() override
    {
        ++releases;
        if (dropsOnRelease)
            mLevel = nullptr;
    }
};

// Every test starts with no stored scene, no current level or listener and an unloaded state.
class StoryTest : public quest_test::QuestTest
{
protected:
    // Store, state, profile and game object are shared by all tests of the process, so each test
    // first undoes what the one before may have left in them.
    StoryTest()
    {
        StoreAll::Instance()->ReleaseAll();
        m_state->ReleaseLevel();
        m_state->mListeners.clear();
        m_state->mIsLoaded = false;
        // Not owned: a test may point this at a ScenesInfo on its own stack, so it must not
        // survive from one test to the next.
        m_state->mScenesInfo = nullptr;
        *m_state->mPlayer = Sexy::PlayerInfo();
        m_prof.RenameProfile(L"");
        m_prof.Clear();
        // g_gameIni is global as well, and one test below writes its Clusters/Scenes value without
        // taking it back. No other line of this fixture touches it.
        g_gameIni.Load(L"res/no_configuration.xml");
        TheStoryGame()->mainMenuShown = 0;
    }
    ~StoryTest() override
    {
        m_state->ReleaseLevel();
        // The listeners of a test capture its locals by reference, and those are already gone when
        // the fixture is destroyed. A list left filled would let a later notification call into
        // dead objects.
        m_state->mListeners.clear();
        m_state->mScenesInfo = nullptr;
        StoreAll::Instance()->ReleaseAll();
        m_prof.Clear();
    }

    // A scene that loads: its picture and a main field.
    static void WriteStoryScene(const std::string& name)
    {
        // The layer lies under "main/", the same prefix as the field's mask in the scene file. A
        // test below relies on this scene having exactly one field, so a second one here would
        // break its count.
        WritePicture(name, {{"main/bg", 0, 0, 1024, 768, 0}});
        WriteScene(name, "<Scene ambient_sounds=\"\">\n<Field name=\"main\" mask=\"main/\"/>\n</Scene>\n");
    }
    // The player store with the values, as the game loads it at start-up.
    void Player(const std::vector<std::pair<std::string, std::string>>& main)
    {
        // Load comes first, so the values are added to what the profile on disk already holds. A
        // test that wants a clean profile has to remove the file before calling this.
        m_prof.Load();
        for (const auto& [key, value] : main)
            m_prof.SetValue("Main", key, value);
        // The values must reach the disk, because the code under test loads the profile again. A
        // failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_EQ(m_prof.Save(), CV_OK);
    }
    // Names come in the order in which the store iterates. The tests expect them sorted, not in
    // order of loading: "deck" stands before "hold" although "hold" was loaded first.
    static std::vector<std::wstring> Stored()
    {
        std::vector<std::wstring> names;
        for (const auto& [name, scene] : StoreAll::Instance()->m_levels)
            names.push_back(name);
        return names;
    }
    // Looks up with find(), so asking for a missing name gives null and adds no entry. The pointer
    // is borrowed from the store and ends with ReleaseAll().
    static QstScene* StoredScene(const std::wstring& name)
    {
        const auto& levels = StoreAll::Instance()->m_levels;
        const auto it = levels.find(name);
        return it == levels.end() ? nullptr : it->second.get();
    }

    // Declared first because members are built in this order: the private user-data folder exists
    // before Prof is fetched and before the constructor body uses it, and it is removed after the
    // destructor body has run.
    UserDataTree m_data;
    Prof& m_prof = *Prof::Instance();
    GameControllerCommon* m_state = GameControllerCommon::Instance();
};

// ---- the level controller and the game state

TEST_F(StoryTest, TheControllerHandsOutTheCurrentLevel)
{
    WriteStoryScene("hold");
    WriteStoryScene("deck");
    CountingController controller;
    controller.SetLevelName(L"hold");
    QstScene* hold = controller.GetLevel();
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->GetName(), L"hold");
    EXPECT_EQ(m_state->mLevel, hold);
    // Asking again under the same name returns the same object and costs no release, as the count
    // of zero on the next line shows.
    EXPECT_EQ(controller.GetLevel(), hold);
    EXPECT_EQ(controller.releases, 0);

    controller.SetLevelName(L"deck");
    QstScene* deck = controller.GetLevel();
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->GetName(), L"deck");
    // One change of name, from "hold" to "deck", gives one release of the old level, and the
    // state's current level follows the new one.
    EXPECT_EQ(controller.releases, 1);
    EXPECT_EQ(m_state->mLevel, deck);

    // Back to a scene handed out before: the store's own object, not loaded again.
    TempTree::Write("data.dat/scenes/hold.xml", "not a scene any more");
    controller.SetLevelName(L"hold");
    EXPECT_EQ(controller.GetLevel(), hold);
    EXPECT_EQ(controller.releases, 2);
    // The file on disk is broken by now. A second load would show here as an error, or in the next
    // check as a field count other than the one field of WriteStoryScene().
    EXPECT_EQ(hold->GetLoadError(), "");
    EXPECT_EQ(hold->m_popupFields.size(), 1u);
    EXPECT_EQ(Stored(), (std::vector<std::wstring>{L"deck", L"hold"}));
    EXPECT_TRUE(m_log.entries.empty());
}

// The controller is asked to release "hold" and keeps it. GetLevel() must still come back with
// "deck" after a single release call, and leave one log entry that names the level which was not
// let go.
TEST_F(StoryTest, AControllerThatKeepsItsLevelDoesNotHangTheLoop)
{
    WriteStoryScene("hold");
    WriteStoryScene("deck");
    CountingController controller;
    controller.dropsOnRelease = false;
    controller.SetLevelName(L"hold");
    QstScene* hold = controller.GetLevel();
    controller.SetLevelName(L"deck");
    QstScene* deck = controller.GetLevel();
    ASSERT_NE(deck, nullptr);
    EXPECT_NE(deck, hold);
    EXPECT_EQ(controller.GetHeldLevel(), deck);
    EXPECT_EQ(controller.releases, 1);
    ASSERT_EQ(m_log.entries.size(), 1u);
    // The entry has to name the old level in quotes, not the one being requested.
    EXPECT_NE(m_log.entries[0].find(L"'hold'"), std::wstring::npos) << m_log.entries[0];

    // Another path dropped the callback: the loop still ends.
    m_state->mReleaseLevel = nullptr;
    controller.SetLevelName(L"hold");
    EXPECT_EQ(controller.GetLevel(), hold);
    // The log is not cleared between the two switches, so the second one brings the total from 1
    // to 2.
    EXPECT_EQ(m_log.entries.size(), 2u);
}

TEST_F(StoryTest, ReleasingTheLevelTellsEveryListener)
{
    std::vector<std::string> told;
    m_state->mListeners.push_back([&] { told.push_back("first"); });
    m_state->mListeners.push_back([&] { told.push_back("second"); });

    // Without a level or callback the listeners still hear of it.
    m_state->ReleaseLevelAndNotify();
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(m_state->mLevel, nullptr);

    WriteStoryScene("hold");
    CountingController controller;
    controller.SetLevelName(L"hold");
    controller.GetLevel();
    // This empties the record of the first round. The two listeners stay registered and are heard
    // again in the second round, ahead of the third one added below.
    told.clear();
    // Looks at the controller while the notification runs. "dropped" therefore proves an order:
    // the release callback has finished before the listeners are told.
    m_state->mListeners.push_back([&] { told.push_back(controller.GetHeldLevel() ? "held" : "dropped"); });
    m_state->ReleaseLevelAndNotify();
    EXPECT_EQ(controller.releases, 1);
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second", "dropped"}));
    EXPECT_EQ(m_state->mLevel, nullptr);
    // The callback is taken out once it has run; the further ReleaseLevel() below leaves the count
    // at 1.
    EXPECT_FALSE(m_state->mReleaseLevel);
    // The callback ran once and is gone.
    m_state->ReleaseLevel();
    EXPECT_EQ(controller.releases, 1);
}

TEST_F(StoryTest, TheSceneControllerReleasesEveryScene)
{
    WriteStoryScene("hold");
    Player({});
    Sexy::QstGameControllerScene* scenes = Sexy::QstGameControllerScene::Instance();
    scenes->SetCurrentScene(L"hold", L"list");
    // The name is stored with the prefix "scene:", the form that Scenario::StartGame() reads back
    // to resume play. The second argument goes unchanged into a key of its own.
    EXPECT_EQ(m_prof.GetString("Main", "LastScene"), "scene:hold");
    EXPECT_EQ(m_prof.GetString("Main", "LastSceneRomashka"), "list");
    ASSERT_NE(scenes->GetLevel(), nullptr);
    // The controller registered itself when it was first made, maybe before the fixture cleared
    // the list; registered as it would be.
    m_state->mListeners.clear();
    // The pointer is captured by value and points to a singleton, so this listener does not depend
    // on a local of the test.
    m_state->mListeners.push_back([scenes] { scenes->ReleaseController(); });
    m_state->ReleaseLevelAndNotify();
    EXPECT_EQ(scenes->GetHeldLevel(), nullptr);
    // Here the store is emptied too. With CountingController a release drops the held level while
    // the store keeps the scene.
    EXPECT_TRUE(Stored().empty());
}

TEST_F(StoryTest, ThePictureSetsOpenOnce)
{
    // The first call opens the set and later calls hand back the same pointer, which the
    // comparisons below check for both sets.
    PsdItemSet* ramka = m_state->GetRamka();
    PsdItemSet* map = m_state->GetMap();
    ASSERT_NE(ramka, nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(ramka, map);
    EXPECT_EQ(m_state->GetRamka(), ramka);
    EXPECT_EQ(m_state->GetMap(), map);
    // Both pointers must be null afterwards, because the second call further down finds them in
    // that state and has to get through it without deleting anything twice.
    m_state->DeletePictureSets();
    EXPECT_EQ(m_state->mRamka, nullptr);
    EXPECT_EQ(m_state->mMap, nullptr);
    m_state->DeletePictureSets();
}

// A record that tells when it loads and saves, and what the store held then.
class RecordingRecord : public Sexy::PlayerInfoBase
{
public:
    // Keeps a reference, so the journal must outlive the record. The scenario below writes to the
    // same journal, which makes the order between the two visible.
    explicit RecordingRecord(std::vector<std::string>& journal) : m_journal(journal) {}
    // Sets its value in the profile's memory and does not write the file. The value reaches the
    // disk only if the caller saves the profile after this call.
    void Save() override
    {
        m_journal.push_back("record save");
        Prof::Instance()->SetValue("Main", "Record", "saved");
    }
    void Load() override { m_journal.push_back("record load"); }

private:
    std::vector<std::string>& m_journal;
};

class RecordingScenario : public Sexy::ScenarioBase
{
public:
    RecordingScenario(std::vector<std::string>& journal, ScenesInfo& map) : m_journal(journal), m_map(map) {}
    // Asks the map at the moment of the reset. Scene (1, 1) is opened by the stored progress, so
    // the answer tells whether that progress had been read yet.
    void Reset() override
    {
        m_journal.push_back(m_map.IsSceneOpened(1, 1) ? "reset after the map" : "reset before the map");
    }

private:
    std::vector<std::string>& m_journal;
    ScenesInfo& m_map;
};

TEST_F(StoryTest, TheWholeProgressLoadsAndSavesInItsOrder)
{
    // This stored value is what makes IsSceneOpened(1, 1) true after the load; until then
    // RecordingScenario sees the scene closed.
    Player({{"Map", "1_1 1"}});
    std::vector<std::string> journal;
    RecordingRecord record(journal);
    ScenesInfo map;
    map.Parse("1_1=hold\n");
    RecordingScenario scenario(journal, map);
    // Kept to be put back at the end: the game state is a singleton and would otherwise go on
    // pointing to the scenario on this test's stack.
    Sexy::ScenarioBase* realScenario = m_state->mScenario;
    m_state->mPlayerInfo = &record;
    m_state->mScenario = &scenario;
    m_state->mScenesInfo = &map;

    m_state->LoadFromProfile();
    // The order is record, reset, map. The reset found the scene closed, and the next check finds
    // it open, so the map was read last and the reset did not undo it.
    EXPECT_EQ(journal, (std::vector<std::string>{"record load", "reset before the map"}));
    EXPECT_TRUE(map.IsSceneOpened(1, 1));

    map.mCurCluster = 3;
    m_state->SaveToProfile();
    EXPECT_EQ(journal.back(), "record save");
    // Prof::Save came last: the disk holds both the record's value and the map.
    m_prof.Clear();
    m_prof.Load();
    EXPECT_EQ(m_prof.GetString("Main", "Record"), "saved");
    EXPECT_EQ(m_prof.GetString("Main", "MapCurCluster"), "3");

    m_state->mPlayerInfo = m_state->mPlayer;
    m_state->mScenario = realScenario;
}

// ---- the scenario

class ScenarioTest : public StoryTest
{
protected:
    ScenarioTest()
    {
        // The scenario is a singleton and keeps a pointer to the frame manager of this one test.
        // The destructor has to take it away again before m_frames is destroyed.
        m_scenario->SetFrameManager(&m_frames);
        WriteStoryScene("cabin_2048");
        WriteStoryScene("xyz");
    }
    ~ScenarioTest() override
    {
        // The frames are removed first, and the Update with no elapsed time lets the manager
        // finish pending work while the scenario is still attached to it.
        m_frames.RemoveAllFrames(true, false);
        m_frames.Update(0);
        m_scenario->SetFrameManager(nullptr);
    }
    // The one pending modal dialog, or null.
    DialogYesNo* PendingQuestion() const
    {
        // A frame just added waits in the pending list until the next Update, so this must be
        // called before Update. It gives null when nothing or more than one frame is pending, when
        // the frame is not modal, or when it is another kind of frame.
        const auto& adds = m_frames.GetPendingAdds();
        if (adds.size() != 1 || adds[0].type != widget::FRAME_MODAL)
            return nullptr;
        return dynamic_cast<DialogYesNo*>(adds[0].frame);
    }

    Sexy::Scenario* m_scenario = Sexy::Scenario::Instance();
    widget::FrameManager m_frames;
};

TEST_F(ScenarioTest, TheScenarioIsTheGameStatesOwn)
{
    EXPECT_EQ(m_state->mScenario, m_scenario);
    EXPECT_EQ(Sexy::Scenario::Instance(), m_scenario);
}

TEST_F(ScenarioTest, PlayResumesWhereThePlayerLeft)
{
    struct Case
    {
        const char* what;
        const char* lastScene; // null: no key
        // The exact content of the store after the start, in the store's order; an empty list
        // means that no scene was prepared.
        std::vector<std::wstring> prepared;
        size_t logged;
    };
    // For "scene:xyz,junk:more" the part before the comma is "scene:xyz", and after the colon
    // comes the name "xyz". The start scene is used just for a missing key: a value that is there
    // but unusable, even an empty one, prepares nothing.
    const Case cases[] = {
        {"no saved position: the start scene", nullptr, {L"cabin_2048"}, 0},
        {"the saved scene", "scene:xyz", {L"xyz"}, 0},
        {"text after a comma is ignored", "scene:xyz,junk:more", {L"xyz"}, 0},
        {"another kind prepares nothing", "video:intro", {}, 0},
        {"no colon prepares nothing", "xyz", {}, 0},
        {"an empty name prepares nothing", "scene:", {}, 0},
        {"an empty value prepares nothing", "", {}, 0},
        {"a scene without a file prepares nothing", "scene:gone", {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreAll::Instance()->ReleaseAll();
        // Without this the second case would keep the progress of the first, since StartGame()
        // does not read the profile again while the state counts as loaded.
        m_state->mIsLoaded = false;
        m_prof.Clear();
        std::vector<std::pair<std::string, std::string>> main;
        if (c.lastScene)
            main.push_back({"LastScene", c.lastScene});
        m_data.WriteProfiles("");
        // Player() loads the file before it adds its values, so a file left by the previous case
        // would bring that case's LastScene back.
        std::filesystem::remove(m_data.ProfilesPath());
        Player(main);
        const size_t logged = m_log.entries.size();
        m_scenario->StartGame(L"cabin_2048");
        EXPECT_EQ(Stored(), c.prepared);
        for (const std::wstring& name : c.prepared)
            EXPECT_TRUE(StoredScene(name)->m_resourcesLoaded);
        // The log grows over all the cases, so what is compared is the difference since the start
        // of this one. Only the scene without a file is expected to log.
        EXPECT_EQ(m_log.entries.size() - logged, c.logged);
        EXPECT_EQ(PendingQuestion(), nullptr);
    }
}

TEST_F(ScenarioTest, TheProgressLoadsOncePerPlayer)
{
    Player({{"IsShowTutorial", "1"}, {"Progress", "0.5"}});
    m_scenario->StartGame(L"cabin_2048");
    EXPECT_TRUE(m_state->mIsLoaded);
    EXPECT_TRUE(m_state->mPlayer->mIsShowTutorial);
    EXPECT_FLOAT_EQ(m_state->mPlayer->mProgress, 0.5f);

    // Changed in play; a second start must not read the store over it.
    m_state->mPlayer->mProgress = 0.75f;
    m_scenario->StartGame(L"cabin_2048");
    // The profile on disk still says 0.5, so 0.75 here shows that the second start left the player
    // alone.
    EXPECT_FLOAT_EQ(m_state->mPlayer->mProgress, 0.75f);

    // Another player: the game marks the state unloaded, and the next start loads.
    m_state->mIsLoaded = false;
    m_scenario->StartGame(L"cabin_2048");
    // The same store is now read over the changed value: 0.75 goes back to 0.5.
    EXPECT_FLOAT_EQ(m_state->mPlayer->mProgress, 0.5f);
}

TEST_F(ScenarioTest, TheResetRestoresAndPreparesTheConfiguredScenes)
{
    // Four entries give two scenes: the blank before "xyz" is trimmed, the empty entry is skipped,
    // and the repeated "cabin_2048" counts once.
    g_gameIni.SetValue("Clusters", "Scenes", "cabin_2048, xyz,,cabin_2048");
    Player({});
    m_scenario->StartGame(L"xyz");
    EXPECT_EQ(Stored(), (std::vector<std::wstring>{L"cabin_2048", L"xyz"}));
    // Restoring a configured scene puts it in the store without its resources. Only "xyz", the
    // scene play starts in, has them loaded.
    EXPECT_FALSE(StoredScene(L"cabin_2048")->m_resourcesLoaded);
    EXPECT_TRUE(StoredScene(L"xyz")->m_resourcesLoaded);
}

TEST_F(ScenarioTest, ACompletedGameAsksAndPreparesNothing)
{
    lang::Lang::Instance();
    // A saved scene is given as well, to show that the completed flag wins over it: the question
    // is asked and "xyz" is not prepared.
    Player({{"IsGameComplete", "1"}, {"LastScene", "scene:xyz"}});
    m_scenario->StartGame(L"cabin_2048");
    EXPECT_TRUE(Stored().empty());
    DialogYesNo* question = PendingQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetCaption(), lang::Lang::Get(L"Interface", L"GameComplete"));
    EXPECT_EQ(question->GetText(), L"");
    EXPECT_FALSE(question->HasTextLine());
    EXPECT_FALSE(question->IsSingleButton());
    EXPECT_EQ(question->GetDialogListener(), m_scenario);

    // No: nothing changes, and the dialog goes.
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    // The pointer is used here for the last time; after the next Update the dialog is off the
    // frame list.
    question->Answer(false);
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    EXPECT_TRUE(m_frames.GetFrames().empty());
    EXPECT_EQ(TheStoryGame()->mainMenuShown, 0);
    EXPECT_TRUE(Stored().empty());
    // The flag stays set after the answer, which is why the further StartGame() calls in this test
    // ask the question again.
    EXPECT_TRUE(m_state->mPlayer->mIsGameComplete);

    // Yes, by a click on the yes half of the dialog's button strip: the main menu.
    m_scenario->StartGame(L"cabin_2048");
    ASSERT_NE(PendingQuestion(), nullptr);
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    // The points are taken from the dialog's own constants: 50 in from its left or right edge, 20
    // up from the bottom, where the button strip lies.
    const input::Point yes{DialogYesNo::kX + 50, DialogYesNo::kY + DialogYesNo::kHeight - 20};
    const input::Point no{DialogYesNo::kX + DialogYesNo::kWidth - 50, yes.y};
    // The same x as "yes" but near the top edge, so the height alone decides. The click must leave
    // the dialog open.
    const input::Point above{yes.x, DialogYesNo::kY + 20};
    m_frames.OnMouseDown(above, input::MOUSE_LEFT);
    m_frames.OnMouseUp(above, input::MOUSE_LEFT);
    EXPECT_EQ(m_frames.GetFrames().size(), 1u);
    m_frames.OnMouseDown(yes, input::MOUSE_LEFT);
    m_frames.OnMouseUp(yes, input::MOUSE_LEFT);
    EXPECT_EQ(TheStoryGame()->mainMenuShown, 1);
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    EXPECT_TRUE(m_frames.GetFrames().empty());

    m_scenario->StartGame(L"cabin_2048");
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    m_frames.OnMouseDown(no, input::MOUSE_LEFT);
    m_frames.OnMouseUp(no, input::MOUSE_LEFT);
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    EXPECT_TRUE(m_frames.GetFrames().empty());
    // Still 1 from the earlier yes: closing with no does not call the main menu.
    EXPECT_EQ(TheStoryGame()->mainMenuShown, 1);
}

// The answer goes back to the main menu of the services the story flow was handed; without them,
// of the game the game state holds.
TEST_F(ScenarioTest, TheAnswerGoesToTheHandedServices)
{
    class MenuCount : public GameServices
    {
    public:
        void ShowMainMenu() override { ++shown; }
        int shown = 0;
    };
    MenuCount handed;
    // The counts are running totals, so the order of the rows matters. After the second row the
    // handed services still stand at 1 from the first, and the game has gone from 0 to 1.
    const struct
    {
        const char* what;
        GameServices* services;
        int handedShown, gameShown;
    } cases[] = {
        {"handed services", &handed, 1, 0},
        {"none handed: the game state's", nullptr, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_scenario->SetServices(c.services);
        m_scenario->OnDialogYes(L"");
        EXPECT_EQ(handed.shown, c.handedShown);
        EXPECT_EQ(TheStoryGame()->mainMenuShown, c.gameShown);
    }
    // The scenario outlives this test while "handed" does not, so the pointer must not stay
    // behind, whatever the last row of the table is.
    m_scenario->SetServices(nullptr);
}

// The question's picture set: a 400 x 250 dialog with its caption area and two buttons.
void WriteQuestionPictures(bool withYes = true)
{
    std::vector<quest_test::LayerRow> rows = {{"back", 0, 0, 400, 250, 0, 0xFF302040u},
                                              {"text", 20, 20, 360, 60, 1, 0x00000000u}};
    // Layers 0 and 1 are taken by the two rows above. With both buttons, yes gets 2, 4, 6 and no
    // gets 3, 5, 7; without yes, no gets 2, 3, 4, so the numbering has no gap.
    int ind = 2;
    for (const char* state : {"in", "ac", "pr"})
    {
        // The button covers x 60 to 160 and y 170 to 220, which puts its centre at (110, 195);
        // that of no is at (290, 195). The tests click at these centres, so moving a row here
        // means changing their points.
        if (withYes)
            rows.push_back({std::string("yes/changemode_") + state, 60, 170, 100, 50, ind++, 0xFF3C5AA0u});
        rows.push_back({std::string("no/changemode_") + state, 240, 170, 100, 50, ind++, 0xFF5A82D2u});
    }
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/dialog_yes_no_final", rows));
}

class Answers : public DialogYesNoListener
{
public:
    // The text follows "yes " directly, so an answer with an empty line is recorded as "yes " with
    // its trailing blank.
    void OnDialogYes(const std::wstring& text) override { heard.push_back(L"yes " + text); }
    void OnDialogNo() override { heard.push_back(L"no"); }
    std::vector<std::wstring> heard;
};

TEST_F(ScenarioTest, TheSkinnedQuestionIsAnsweredByItsButtons)
{
    lang::Lang::Instance();
    WriteQuestionPictures();
    Player({{"IsGameComplete", "1"}});
    m_scenario->StartGame(L"cabin_2048");
    DialogYesNo* question = PendingQuestion();
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(question->IsSkinned());
    ASSERT_NE(question->GetNoButton(), nullptr);
    // Centred on the 1024 x 768 screen.
    EXPECT_EQ(question->GetDialogRect().x, 312);
    // (768 - 250) / 2 = 259, and in the same way (1024 - 400) / 2 = 312 for x. The points below
    // add positions inside the dialog to this corner.
    EXPECT_EQ(question->GetDialogRect().y, 259);
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    EXPECT_FALSE(question->IsDisabled());

    // The pointer on no: its over picture fades in within a third of a second.
    const input::Point yes{312 + 110, 259 + 195}, no{312 + 290, 259 + 195};
    m_frames.OnMouseMove(no);
    EXPECT_EQ(question->GetNoButton()->GetState(), widget::Button::STATE_OVER);
    // Twenty steps of 1/60 s make the third of a second that the fade takes. The tolerance in the
    // check below covers the rounding of the added steps.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(m_frames.Update(1.0f / 60), CV_OK);
    EXPECT_NEAR(question->GetNoButton()->GetOverFade(), 1.0f, 1e-4f);
    EXPECT_EQ(question->GetYesButton()->GetState(), widget::Button::STATE_NORMAL);

    m_frames.OnMouseMove(yes);
    m_frames.OnMouseDown(yes, input::MOUSE_LEFT);
    m_frames.OnMouseUp(yes, input::MOUSE_LEFT);
    EXPECT_EQ(TheStoryGame()->mainMenuShown, 1);
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    EXPECT_TRUE(m_frames.GetFrames().empty());
}

TEST_F(ScenarioTest, TheSingleButtonQuestionCentresItsOkButton)
{
    lang::Lang::Instance();
    WriteQuestionPictures();
    Answers answers;
    auto* message = new DialogYesNo(L"Done", L"", false, &answers, true);
    ASSERT_EQ(message->Init(), CV_OK);
    ASSERT_NE(message->GetYesButton(), nullptr);
    // The pictures for no are on disk, yet a single-button dialog does not make that button.
    EXPECT_EQ(message->GetNoButton(), nullptr);
    // Its centre on the dialog's vertical middle: (400 - 100) / 2 + 50.
    EXPECT_FLOAT_EQ(message->GetYesButton()->GetPosition().x, 200.0f);
    ASSERT_EQ(m_frames.AddModalFrame(message, false), CV_OK);
    // 200 is the centred position checked above, not the 110 at which the yes picture is drawn in
    // the set.
    const input::Point ok{312 + 200, 259 + 195};
    m_frames.OnMouseMove(ok);
    m_frames.OnMouseDown(ok, input::MOUSE_LEFT);
    m_frames.OnMouseUp(ok, input::MOUSE_LEFT);
    EXPECT_EQ(answers.heard, (std::vector<std::wstring>{L"yes "}));
    ASSERT_EQ(m_frames.Update(0), CV_OK);
    EXPECT_TRUE(m_frames.GetFrames().empty());
}

TEST_F(ScenarioTest, AQuestionWithoutItsYesButtonStillAnswers)
{
    lang::Lang::Instance();
    WriteQuestionPictures(false);
    Answers answers;
    auto* question = new DialogYesNo(L"Sure?", L"", false, &answers, false);
    ASSERT_EQ(question->Init(), CV_OK);
    // One missing button is enough to give up the whole skin, although the background and the no
    // pictures are there. Init() still succeeds, and the dialog is answered through its plain
    // strip.
    EXPECT_FALSE(question->IsSkinned());
    ASSERT_EQ(m_frames.AddModalFrame(question, false), CV_OK);
    // The fallback strip: its left half answers yes.
    const input::Point yes{DialogYesNo::kX + 50, DialogYesNo::kY + DialogYesNo::kHeight - 20};
    m_frames.OnMouseDown(yes, input::MOUSE_LEFT);
    m_frames.OnMouseUp(yes, input::MOUSE_LEFT);
    EXPECT_EQ(answers.heard, (std::vector<std::wstring>{L"yes "}));
}

TEST_F(ScenarioTest, TheQuestionsTextLineTakesWhatTheFontHasUpToTwentyOneCharacters)
{
    lang::Lang::Instance();
    WriteQuestionPictures();
    Game* game = TheStoryGame();
    const std::wstring blocks = base::StringToWString(std::string(CORVANE_FONT_FIXTURES_DIR) + "/blocks", 1);
    // The dialog gets the game as its last argument, and the font loaded into this slot decides
    // which characters the text line accepts.
    ASSERT_EQ(game->LoadFont(blocks, 0.0f, game->mFonts[9]), CV_OK);
    Answers answers;
    auto* question = new DialogYesNo(L"Your name", L"Player1", true, &answers, false, game);
    ASSERT_EQ(question->Init(), CV_OK);
    ASSERT_EQ(m_frames.AddModalFrame(question, false), CV_OK);

    // The caret shows from the first frame and blinks 0.3 s on, 0.3 s off.
    struct Blink
    {
        int frame;
        bool visible;
    };
    // Carried on from one entry to the next, so each entry runs just the missing updates: from
    // frame 15 to frame 22 that is 7.
    int frame = 0;
    // At 60 frames a second, 0.3 s is 18 frames: the caret goes off around frame 18 and on again
    // around frame 36. The sampled frames keep clear of both, so rounding cannot tip a check.
    for (const Blink& b :
         {Blink{1, true}, Blink{15, true}, Blink{22, false}, Blink{33, false}, Blink{41, true}})
    {
        SCOPED_TRACE(b.frame);
        for (; frame < b.frame; ++frame)
            ASSERT_EQ(m_frames.Update(1.0f / 60), CV_OK);
        EXPECT_EQ(question->IsCaretVisible(), b.visible);
    }

    struct Key
    {
        const char* what;
        std::function<void()> press;
        std::wstring text;
    };
    // The entries work on one line, one after the other, so each expected text builds on all the
    // presses before it and the order must stay. "Player" is 6 characters, 14 more make 20, "y" is
    // the twenty-first and "z" is refused.
    const Key keys[] = {
        {"backspace as a key", [&] { m_frames.OnKeyDown(input::KeyboardButton(8)); }, L"Player"},
        {"a letter of the font", [&] { m_frames.OnKeyChar(L'a'); }, L"Playera"},
        {"a space", [&] { m_frames.OnKeyChar(L' '); }, L"Playera"},
        {"a letter the font lacks", [&] { m_frames.OnKeyChar(L'Z'); }, L"Playera"},
        {"backspace as a character", [&] { m_frames.OnKeyChar(L'\b'); }, L"Player"},
        {"up to twenty",
         [&]
         {
             for (int i = 0; i < 14; ++i)
                 m_frames.OnKeyChar(L'x');
         },
         L"Player" + std::wstring(14, L'x')},
        {"the twenty-first", [&] { m_frames.OnKeyChar(L'y'); }, L"Player" + std::wstring(14, L'x') + L"y"},
        {"no twenty-second", [&] { m_frames.OnKeyChar(L'z'); }, L"Player" + std::wstring(14, L'x') + L"y"},
    };
    for (const Key& k : keys)
    {
        SCOPED_TRACE(k.what);
        k.press();
        EXPECT_EQ(question->GetText(), k.text);
    }
    // Yes hands the line over.
    const std::wstring typed = question->GetText();
    const input::Point yes{312 + 110, 259 + 195};
    m_frames.OnMouseMove(yes);
    m_frames.OnMouseDown(yes, input::MOUSE_LEFT);
    m_frames.OnMouseUp(yes, input::MOUSE_LEFT);
    EXPECT_EQ(answers.heard, (std::vector<std::wstring>{L"yes " + typed}));

    // An empty line stays empty under backspace.
    DialogYesNo empty(L"", L"", true, nullptr, false);
    // Called directly on a dialog that was neither initialised nor added to the manager. Both
    // forms of backspace must cope with having nothing to remove.
    empty.OnKeyChar(L'\b');
    empty.OnKeyDown(input::KeyboardButton(8));
    EXPECT_EQ(empty.GetText(), L"");
    game->mFonts[9] = {};
}

} // namespace
