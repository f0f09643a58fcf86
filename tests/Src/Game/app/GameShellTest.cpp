// The game object with a recording renderer and a frame manager of its own: start-up settings and
// player slots, resources, saving, the pause overlay, the game's cursor and the board bases.

#include "Corvane/Core/File/IniXml.h"
#include "Src/Game/app/BaseBoard.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/app/GameBase.h"
#include "Src/Game/app/GameCursor.h"
#include "Src/Game/app/GamePlayHooks.h"
#include "Src/Game/app/PauseWidget.h"
#include "Src/Game/app/SoundTable.h"
#include "Src/Game/app/SplashWidget.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/menus/AboutScreen.h"
#include "Src/Game/menus/MainMenu.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/story/DialogYesNo.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Platform/OpenGL/PngWrite.h"
#include "Support/LayerFolder.h"
#include "Support/RecordFrame.h"
#include "tidelink/TideLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using render::test::FakeRender;
using namespace Sexy;

// The player name that start-up treats as nobody, as a narrow string because profiles.xml is put
// together from std::string. A profile with this name takes no slot, and its settings are not
// used.
constexpr const char* kPlaceholder = "Player01234567890123456789";

// Loading the resources starts the cross-promotion library, which keeps its settings, log and
// site in the user's data and cache folders: here folders of the test's own.
class PrivateUserFolders : public ::testing::Environment
{
public:
    // Runs once before the first test of the program, so the folders are redirected before
    // LoadResources can start the library. GoogleTest owns the registered object and deletes it.
    void SetUp() override
    {
        // The last argument 1 replaces a value already set in the shell; with 0 the user's real
        // folder would stay in use.
        setenv("XDG_DATA_HOME", (::testing::TempDir() + "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (::testing::TempDir() + "cache").c_str(), 1);
        // An address inherited from the shell would otherwise reach the library through the
        // environment.
        unsetenv("TIDELINK_SERVICE_URL");
    }
};
::testing::Environment* const gPrivateUserFolders = ::testing::AddGlobalTestEnvironment(new PrivateUserFolders);

// The pixel size of each cursor picture, so that a draw tells which one it was.
constexpr int kCursorSizes[GameCursor::PICTURE_COUNT] = {20, 22, 24, 26, 28, 30, 32};

// Takes the path without its extension, because ".png" is added when writing. The ASSERT leaves
// just this helper: a failed write marks the test as failed, but the caller goes on.
void WritePicture(const std::string& path, int size)
{
    // Four bytes per pixel, all 0xFF, give an opaque white square; a size of 8 makes 256 bytes.
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4, 0xFF);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(png::WritePng(path + ".png", size, size, rgba));
}

// Every cursor picture but the one left out (-1: none).
void WriteCursorPictures(int leftOut = -1)
{
    // The picture left out is simply not written, and files from an earlier call stay. A second
    // call without an argument therefore completes a set that was begun with a gap.
    for (int i = 0; i < GameCursor::PICTURE_COUNT; ++i)
        if (i != leftOut)
            WritePicture(base::WStringToString(GameCursor::kPictureNames[i], base::STRING_MODE_UTF8),
                         kCursorSizes[i]);
}

// The box of the quads one frame drew: x, y, width, height.
struct Box
{
    // A frame that draws nothing keeps these zeros, so a test should look at the number of draws
    // before it trusts the position.
    float x = 0, y = 0, w = 0, h = 0;
    int draws = 0;
};

// Takes the smallest box around the vertices of all recorded draws together. With more than one
// draw it is their common box, which is why the cursor test first asserts that there was exactly
// one.
Box DrawnBox(const FakeRender& render)
{
    Box box;
    // The limits start inside out, so the first vertex replaces all four of them.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& draw : render.draws)
    {
        ++box.draws;
        for (const auto& v : draw.vertices)
        {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
    }
    // Without a draw the limits are still inside out and would give a width of about -2e9; the
    // zero box is returned instead.
    if (box.draws)
        box = {x0, y0, x1 - x0, y1 - y0, box.draws};
    return box;
}

// All tests work on the one application object, which lives on from test to test. SetUp gives it a
// new frame manager and player store, and TearDown resets the state it would carry over. A test
// that changes a field not reset there has to put it back itself or set it before use.
class GameShell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer is borrowed: the fixture never deletes the game, it only swaps parts of it.
        game = dynamic_cast<Game*>(app::Application::Instance());
        ASSERT_NE(game, nullptr);
        // A test that ends with ReleaseRender leaves the game without a renderer, so the next one
        // gets a new one here. Otherwise the renderer of the test before is used again.
        if (!game->GetRender())
        {
            // The renderer is initialised before the game takes it over; if that fails, the game
            // is left without one.
            auto fake = std::make_unique<FakeRender>();
            ASSERT_EQ(fake->InitDefault(), CV_OK);
            game->SetRender(std::move(fake));
        }
        // The static cast holds because the fixture gives the game no other renderer type.
        render = static_cast<FakeRender*>(game->GetRender());
        file::RegisterImageContainers();
        // A fresh player store and frame manager for every test.
        delete Prof::InstancePtr();
        // With both singletons gone, the next Instance() call builds them anew and no player of an
        // earlier test remains.
        delete file::Profiles::InstancePtr();
        // Cleared before the frame manager is replaced, so that the game keeps no pointer to a
        // cursor of the old one.
        game->mCursor = nullptr;
        game->SetFrameManager(std::make_unique<widget::FrameManager>());
    }
    void TearDown() override
    {
        // These raw pointers lead to frames and widgets of the frame manager. They are cleared
        // first, so the game points at nothing that is about to go.
        game->mCursor = nullptr;
        game->mPauseWidget = nullptr;
        // The boards go with the frame manager.
        game->mCurrentBoard = game->mNextBoard = nullptr;
        // Must come after the pointers above are cleared and while the renderer and the singletons
        // deleted below still exist.
        game->SetFrameManager(nullptr);
        // -1 means that no slot is current. Left at an old slot, it would let SaveProgress write
        // in a test that has no player.
        game->Player().mPlayerSlot = -1;
        game->Player().mPlayerName.clear();
        game->mCustomCursor = false;
        game->mInactive = false;
        game->mIntroStarted = false;
        // An empty pointer gives up the game's hold on the font, so a test can tell a slot that
        // was never filled from one that was.
        for (auto& font : game->mFonts)
            font = resource::ResPtr<render::BMFont>();
        // ApplySettings enters "data.dat/" here; the file manager outlives the test, so the entry
        // has to be taken out again.
        file::FileManager::Instance()->archives.clear();
        SoundTable::Instance()->DeleteSounds();
        // The sound systems and the language are deleted, not just emptied, so that volumes and
        // texts start from their defaults. The sound table stays and has lost its sounds by now.
        delete AmbientSoundSystem::InstancePtr();
        delete SoundSystem::InstancePtr();
        delete lang::Lang::InstancePtr();
        // The table is shared with the game's player data, so the pointer is only cleared here,
        // not deleted.
        Sexy::GameControllerCommon::Instance()->mScenesInfo = nullptr;
        Sexy::GameControllerCommon::Instance()->mIsLoaded = false;
    }

    // Asks the game each time instead of keeping a copy, because the frame manager is a different
    // one in every test and is gone after TearDown.
    widget::FrameManager* Frames() const { return game->GetFrameManager(); }
    // One frame of the frame manager, recorded.
    Box DrawFrame()
    {
        // The ASSERT leaves the lambda and not the test; a failed Draw is reported, and the box is
        // still made from what was recorded.
        render::test::RecordFrame(*render, [&](render::Graphics& g) { ASSERT_EQ(Frames()->Draw(&g), CV_OK); });
        return DrawnBox(*render);
    }

    // profiles.xml with the players in order (their "Main" values) and the current one.
    void WriteProfiles(const std::string& current,
                       const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& players)
    {
        // Names and values go into the XML as they are, so they must not contain quotes, '<' or
        // '&'. The order of the players matters: FillSlots hands out slots in list order.
        std::string xml = "<Profiles currentProfile=\"" + current + "\">\n";
        for (const auto& [name, main] : players)
        {
            xml += "    <Profile name=\"" + name + "\">\n        <Section name=\"Main\">\n";
            for (const auto& [key, value] : main)
                xml += "            <ProfileData key=\"" + key + "\" value=\"" + value + "\"/>\n";
            xml += "        </Section>\n    </Profile>\n";
        }
        // The closing tag is added here; the test of a broken store writes its text through m_data
        // directly to get round it.
        m_data.WriteProfiles(xml + "</Profiles>\n");
    }
    // Counts the entries that contain the text, not how often it occurs in one. The log runs from
    // the start of the test, so a message expected once must not have come in an earlier step
    // either.
    int CountLog(const std::wstring& part) const
    {
        return int(std::count_if(m_log.entries.begin(), m_log.entries.end(),
                                 [&](const std::wstring& e) { return e.find(part) != std::wstring::npos; }));
    }

    // Built before SetUp and destroyed after TearDown, so the user's data tree is in place for as
    // long as the game works in the test.
    UserDataTree m_data;
    LogCapture m_log;
    Game* game = nullptr;
    // Borrowed from the game, which owns the renderer. It must not be used after ReleaseRender.
    FakeRender* render = nullptr;
};

// ---- The cursor

TEST_F(GameShell, EachCursorKindDrawsItsPictureAtHalfSizeUpLeftOfThePointer)
{
    // All pictures are needed, because LoadImages gives up at the first one missing.
    WriteCursorPictures();
    auto* cursor = new GameCursor;
    ASSERT_EQ(cursor->LoadImages(render), CV_OK);
    Frames()->SetCursorWidget(cursor, true);
    // With the pointer at (300, 200) the picture's corner is expected at (250, 150), so it hangs
    // 50 to the left and 50 up.
    Frames()->MoveCursor({300.0f, 200.0f});
    EXPECT_EQ(cursor->GetKind(), CURSOR_ARROW);
    const struct
    {
        // The numbers -1, 6 and 99 fall back to the arrow like 0 and 1, instead of drawing
        // nothing. Kind 4 gives ACTIVE2 because no update has run yet and the pair is still in its
        // first state.
        int kind;
        GameCursor::EPicture picture;
    } cases[] = {
        {0, GameCursor::PICTURE_ARROW},     {1, GameCursor::PICTURE_ARROW}, {2, GameCursor::PICTURE_RED},
        {3, GameCursor::PICTURE_DOOR},      {4, GameCursor::PICTURE_ACTIVE2}, {5, GameCursor::PICTURE_MAGNIFIER},
        {6, GameCursor::PICTURE_ARROW},     {-1, GameCursor::PICTURE_ARROW}, {99, GameCursor::PICTURE_ARROW},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        cursor->SetKind(c.kind);
        // Checks the choice by pointer; the box below then checks that this picture is really the
        // one drawn, as every picture has a size of its own.
        EXPECT_EQ(cursor->GetCurrentPicture(), cursor->GetPicture(c.picture));
        const Box box = DrawFrame();
        ASSERT_EQ(box.draws, 1);
        // The renderer moves every vertex by its half-pixel centre offset.
        EXPECT_FLOAT_EQ(box.x, 250.0f - 0.5f);
        EXPECT_FLOAT_EQ(box.y, 150.0f - 0.5f);
        // The half-pixel offset falls out of the size, since it moves both edges alike: a picture
        // of 26 pixels is 13 wide here.
        EXPECT_FLOAT_EQ(box.w, kCursorSizes[c.picture] * 0.5f);
        EXPECT_FLOAT_EQ(box.h, kCursorSizes[c.picture] * 0.5f);
    }
    // The item picture is loaded and kept, drawn by no kind.
    EXPECT_NE(cursor->GetPicture(GameCursor::PICTURE_ITEM), nullptr);
}

// The numbers passed to run are labels for reading the result; the count under test lives in the
// cursor. Updates that should not count are given labels that are used again afterwards, so the
// expected flips stay 18 apart.
TEST_F(GameShell, TheActivePairAlternatesEveryEighteenthUpdateAndKeepsItsCountAcrossKindsAndHiding)
{
    // No pictures and no frame manager are needed, because the toggle depends on Update, kind and
    // visibility alone.
    GameCursor cursor;
    cursor.SetKind(CURSOR_ACTIVE);
    std::vector<int> flips;
    auto run = [&](int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            // A flip is seen from outside by comparing the toggle before and after the update; the
            // label of that update is noted.
            const bool before = cursor.GetActiveToggle();
            ASSERT_EQ(cursor.Update(1.0f / 60), CV_OK);
            if (cursor.GetActiveToggle() != before)
                flips.push_back(i);
        }
    };
    // The first update flips at once, then every 18th.
    run(1, 40);
    // Three flips from false end at true. Updates 38 and 39 have already counted towards the next
    // one.
    EXPECT_EQ(flips, (std::vector<int>{1, 19, 37}));
    EXPECT_TRUE(cursor.GetActiveToggle());
    // Another kind stands the count still; coming back continues it.
    cursor.SetKind(CURSOR_DOOR);
    // Ten updates that must leave the count at 2.
    run(40, 50);
    cursor.SetKind(CURSOR_ACTIVE);
    // Labels 40 to 55 are 16 updates; with the two from before that makes 18, so the flip falls on
    // 55. Had the count restarted, it would not come there.
    run(40, 56);
    EXPECT_EQ(flips, (std::vector<int>{1, 19, 37, 55}));
    // So does hiding.
    cursor.SetVisible(false);
    // 44 updates would be enough for two flips if a hidden cursor kept counting.
    run(56, 100);
    EXPECT_EQ(flips.size(), 4u);
    cursor.SetVisible(true);
    // 18 updates after the flip at 55, labelled 56 to 73, bring the next one on the last of them.
    run(56, 74);
    EXPECT_EQ(flips, (std::vector<int>{1, 19, 37, 55, 73}));
}

TEST_F(GameShell, AHiddenCursorOrAKindWhosePictureIsMissingDrawsNothing)
{
    // The door lies in the middle of the loading order, so both sides of the gap can be checked.
    WriteCursorPictures(GameCursor::PICTURE_DOOR);
    auto* cursor = new GameCursor;
    // A failed load leaves the cursor usable with the pictures it already has; the test goes on
    // with the same object.
    EXPECT_NE(cursor->LoadImages(render), CV_OK);
    EXPECT_EQ(CountLog(L"Cursor picture \"data.dat/images/cursor_door\""), 1);
    // The loading stopped at the door: the pictures before it are there, the ones after it not.
    EXPECT_NE(cursor->GetPicture(GameCursor::PICTURE_ACTIVE2), nullptr);
    EXPECT_EQ(cursor->GetPicture(GameCursor::PICTURE_MAGNIFIER), nullptr);
    Frames()->SetCursorWidget(cursor, true);
    Frames()->MoveCursor({100.0f, 100.0f});
    // The arrow was loaded before the gap, so the default kind still draws.
    EXPECT_EQ(DrawFrame().draws, 1);
    // A known kind without its picture draws nothing and does not fall back to the arrow as an
    // unknown number does. The magnifier and the red one are missing because they come after the
    // door.
    for (int kind : {CURSOR_DOOR, CURSOR_MAGNIFIER, CURSOR_RED})
    {
        cursor->SetKind(kind);
        EXPECT_EQ(DrawFrame().draws, 0) << kind;
    }
    cursor->SetKind(CURSOR_ARROW);
    // Back on the arrow, whose picture is there, so hiding alone accounts for the empty frame.
    cursor->SetVisible(false);
    EXPECT_EQ(DrawFrame().draws, 0);
}

TEST_F(GameShell, TheGameMakesOneCursorShowsItAgainAndKeepsTheSystemPointerWhenPicturesAreMissing)
{
    // A single missing picture is enough: the game then makes no cursor at all rather than one
    // with gaps.
    WriteCursorPictures(GameCursor::PICTURE_RED);
    game->UseSystemCursor(false);
    EXPECT_EQ(game->mCursor, nullptr);
    EXPECT_EQ(Frames()->GetCursorWidget(), nullptr);
    EXPECT_EQ(CountLog(L"Cursor picture \"data.dat/images/cursor_red\""), 1);

    // The failure is not remembered; the next request for the game's cursor tries the loading
    // again.
    WriteCursorPictures();
    // There is no cursor yet to take the kind, so the game has to keep it and hand it over when it
    // makes one.
    game->SetCursorType(CURSOR_DOOR);
    game->UseSystemCursor(false);
    GameCursor* cursor = game->mCursor;
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(Frames()->GetCursorWidget(), cursor);
    // The kind asked for before the cursor existed.
    EXPECT_EQ(cursor->GetKind(), CURSOR_DOOR);
    // Going back to the system pointer hides the cursor and keeps the object.
    game->UseSystemCursor(true);
    EXPECT_FALSE(cursor->IsVisible());
    // Asking twice must neither load again nor make a second cursor; the pointer stays the same.
    game->UseSystemCursor(false);
    game->UseSystemCursor(false);
    EXPECT_EQ(game->mCursor, cursor);
    EXPECT_TRUE(cursor->IsVisible());
    game->SetCursorType(CURSOR_MAGNIFIER);
    EXPECT_EQ(cursor->GetKind(), CURSOR_MAGNIFIER);
    // The game keeps the kind beyond the test and TearDown does not reset it, so the arrow is put
    // back by hand.
    game->SetCursorType(CURSOR_ARROW);
}

// ---- Settings and slots

TEST_F(GameShell, SettingsComeFromTheCurrentPlayersMainSection)
{
    // A missing key gives the default: 0.5 for a volume, no custom cursor, a window. A key that is
    // there is read as a number up to the first character that does not fit: "0.75xyz" gives 0.75
    // and "abc" gives 0. So "Windowed" set to "yes" means no window, although leaving it out means
    // one.
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> main;
        float sound, music, ambient;
        bool customCursor, windowed;
    };
    const Case cases[] = {
        {{}, 0.5f, 0.5f, 0.5f, false, true},
        {{{"SoundVolume", "0.25"}, {"MusicVolume", "1"}, {"AmbientVolume", "0"}, {"CustomCursor", "1"},
          {"Windowed", "0"}},
         0.25f, 1.0f, 0.0f, true, false},
        {{{"SoundVolume", "abc"}, {"CustomCursor", "0"}, {"Windowed", "1"}}, 0.0f, 0.5f, 0.5f, false, true},
        {{{"MusicVolume", "0.75xyz"}, {"CustomCursor", "yes"}, {"Windowed", "yes"}}, 0.5f, 0.75f, 0.5f, false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.main.size());
        // Without this a key of the previous case would hide the default that the next case
        // expects.
        Prof::Instance()->Clear();
        for (const auto& [key, value] : c.main)
            Prof::Instance()->SetValue("Main", key, value);
        game->LoadSettings();
        EXPECT_FLOAT_EQ(game->Player().mSoundVolume, c.sound);
        EXPECT_FLOAT_EQ(game->Player().mMusicVolume, c.music);
        EXPECT_FLOAT_EQ(game->Player().mAmbientVolume, c.ambient);
        EXPECT_EQ(game->mCustomCursor, c.customCursor);
        EXPECT_EQ(game->IsWindowed(), c.windowed);
    }
    // Applied: the volumes reach the sound systems.
    game->Player().mSoundVolume = 0.2f;
    game->Player().mMusicVolume = 0.3f;
    game->Player().mAmbientVolume = 0.4f;
    game->ApplyUserSettings();
    EXPECT_FLOAT_EQ(SoundSystem::Instance()->GetSoundVolume(), 0.2f);
    EXPECT_FLOAT_EQ(SoundSystem::Instance()->GetMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(AmbientSoundSystem::Instance()->GetVolume(), 0.4f);
}

TEST_F(GameShell, PlayersFillTheSlotsInListOrderAndThePlaceholderTakesNone)
{
    const std::wstring P = Game::kPlaceholderPlayer;
    struct Case
    {
        // The names as the profile list gives them, the current player, the slots expected from
        // the first on, and the slot of the current player or -1.
        std::vector<std::wstring> names;
        std::wstring current;
        std::vector<std::wstring> slots;
        int currentSlot;
    };
    const Case cases[] = {
        {{}, L"", {}, -1},
        {{P}, L"", {}, -1},
        {{P, L"a", L"b", L"c", L"d", L"e"}, L"e", {L"a", L"b", L"c", L"d", L"e"}, 4},
        {{L"a", L"b", P, L"c", L"d", L"e"}, L"c", {L"a", L"b", L"c", L"d", L"e"}, 2},
        {{L"a", L"b", L"c", L"d", L"e", L"f", P}, L"f", {L"a", L"b", L"c", L"d", L"e"}, -1},
        {{L"a", L"b", L"c", L"d", L"e", L"f", L"g"}, L"b", {L"a", L"b", L"c", L"d", L"e"}, 1},
        {{L"a", L"b", L"c", L"d"}, L"d", {L"a", L"b", L"c", L"d"}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(base::WStringToString(c.current, base::STRING_MODE_UTF8) + " of " + std::to_string(c.names.size()));
        // Has to be set before FillSlots, which looks for this name while it hands out the slots.
        // With a, b, placeholder, c and c as current, the slot is 2, as the placeholder does not
        // count.
        game->Player().mPlayerName = c.current;
        game->FillSlots(c.names);
        // Goes over all slots, the unused ones too. The cases share one game, so the last case,
        // four names after five, also shows that the fifth slot is emptied again.
        for (int i = 0; i < Game::kMaxSlots; ++i)
        {
            const bool used = i < int(c.slots.size());
            EXPECT_EQ(game->Player().mSlotUsed[i], used) << i;
            EXPECT_EQ(game->Player().mPlayerNames[i], used ? c.slots[i] : L"") << i;
        }
        // A player past the last slot has none: f is sixth in its list and gets -1, though it is
        // the current player.
        EXPECT_EQ(game->Player().mPlayerSlot, c.currentSlot);
    }
}

TEST_F(GameShell, StartUpReadsTheLanguageTitlePlayersAndTheSceneWherePlayResumes)
{
    // Without a player store: no slots, the system pointer and a window.
    TempTree::Write("res/en_lang.xml", "<Lang><Interface><T id=\"game_title\">Demo Title</T></Interface></Lang>");
    // A missing store is no error: start-up succeeds and leaves the player empty.
    ASSERT_EQ(game->ApplySettings(), CV_OK);
    EXPECT_EQ(game->GetWindowTitle(), L"Demo Title");
    EXPECT_EQ(game->Player().mPlayerSlot, -1);
    EXPECT_TRUE(game->Player().mPlayerName.empty());
    EXPECT_FALSE(game->Player().mSlotUsed[0]);
    EXPECT_FALSE(game->mCustomCursor);
    EXPECT_TRUE(game->IsWindowed());
    EXPECT_EQ(file::FileManager::Instance()->archives[L"data.dat/"], L"data.dat.dat");
    EXPECT_EQ(CountLog(L"Game title \"Demo Title\""), 1);
    EXPECT_EQ(CountLog(L"Language file res/en_lang.xml"), 1);

    // The current player in slot 3, with "scene:" and a rest after ',' around the scene name.
    delete Prof::InstancePtr();
    // ApplySettings would otherwise work with the store already in memory instead of the file
    // written next.
    delete file::Profiles::InstancePtr();
    // "d" is fifth in the file and yet in slot 3, since the placeholder before it is passed over.
    WriteProfiles("d", {{"a", {}},
                        {kPlaceholder, {}},
                        {"b", {}},
                        {"c", {}},
                        {"d", {{"LastScene", "scene:beach_right_side,junk"}, {"CustomCursor", "1"},
                               {"SoundVolume", "0.3"}}}});
    // The real play hooks: the scene controller, made on first use, learns the scene.
    Sexy::QstGameControllerScene* controller = Sexy::QstGameControllerScene::Instance();
    // The controller lives on between the steps, so the name is emptied to show that the next
    // value comes from this start.
    controller->SetLevelName(L"");
    const auto current = [controller] { return controller->GetLevelName(); };
    ASSERT_EQ(game->ApplySettings(), CV_OK);
    EXPECT_EQ(game->Player().mPlayerName, L"d");
    EXPECT_EQ(game->Player().mPlayerSlot, 3);
    // What stands before ':' and from ',' on is cut away, which leaves the bare scene name.
    EXPECT_EQ(current(), L"beach_right_side");
    EXPECT_TRUE(game->mCustomCursor);
    EXPECT_FLOAT_EQ(game->Player().mSoundVolume, 0.3f);
    EXPECT_EQ(CountLog(L"Player slots: 0 a, 1 b, 2 c, 3 d; current slot 3"), 1);

    // Without "LastScene" the configured start scene; the placeholder as current player is none.
    delete Prof::InstancePtr();
    delete file::Profiles::InstancePtr();
    WriteProfiles("a", {{"a", {}}});
    controller->SetLevelName(L"");
    // A start scene left from before would be taken in place of the fallback. With none configured
    // and no "LastScene", play starts at "cabin_2048".
    game->mStartScene.clear();
    ASSERT_EQ(game->ApplySettings(), CV_OK);
    EXPECT_EQ(current(), L"cabin_2048");
    delete Prof::InstancePtr();
    delete file::Profiles::InstancePtr();
    // The placeholder has a "CustomCursor" of its own, so the check below shows that its settings
    // are passed over and not merely absent.
    WriteProfiles(kPlaceholder, {{kPlaceholder, {{"CustomCursor", "1"}}}});
    controller->SetLevelName(L"");
    ASSERT_EQ(game->ApplySettings(), CV_OK);
    // Without a player no scene is handed to the controller, not even the start scene.
    EXPECT_TRUE(current().empty());
    EXPECT_EQ(game->Player().mPlayerSlot, -1);
    EXPECT_FALSE(game->mCustomCursor);

    // A store that does not parse is kept aside and the game starts with no players.
    delete Prof::InstancePtr();
    delete file::Profiles::InstancePtr();
    // The elements are left open, so reading the file fails after the name "a" has already been
    // seen; none of it may reach the slots.
    m_data.WriteProfiles("<Profiles currentProfile=\"a\"><Profile name=\"a\">");
    ASSERT_EQ(game->ApplySettings(), CV_OK);
    EXPECT_EQ(game->Player().mPlayerSlot, -1);
    EXPECT_TRUE(game->Player().mPlayerName.empty());
    EXPECT_FALSE(game->Player().mSlotUsed[0]);
}

TEST_F(GameShell, TheLanguageFileFallsBackToEnglishAndAMissingTitleToTheBuiltInOne)
{
    TempTree::Write("res/de_lang.xml", "<Lang/>");
    // A file counts if it exists, even an empty one. The English name is returned without that
    // check: en_lang.xml is not there yet at this point.
    EXPECT_EQ(Game::ChooseLanguageFile(L"de"), L"res/de_lang.xml");
    EXPECT_EQ(Game::ChooseLanguageFile(L"fr"), L"res/en_lang.xml");
    EXPECT_EQ(Game::ChooseLanguageFile(L""), L"res/en_lang.xml");
    // No language file at all: the text is missing, so is the title.
    ASSERT_EQ(game->ApplySettings(), CV_OK);
    EXPECT_EQ(game->GetWindowTitle(), L"Vellmoor");
    // An empty title is treated like a missing one, so the window is never left without a name.
    TempTree::Write("res/en_lang.xml", "<Lang><Interface><T id=\"game_title\"></T></Interface></Lang>");
    ASSERT_EQ(game->ApplySettings(), CV_OK);
    EXPECT_EQ(game->GetWindowTitle(), L"Vellmoor");
}

// ---- Resources, saving and the pause overlay

// The 13 fonts as copies of the block test font, but the ones named.
void WriteFonts(const std::vector<std::wstring>& leftOut = {})
{
    // The fixture folder comes from the build. The block font's page picture is a file of its own
    // beside the .fnt, so one copy in the folder serves all the fonts. A name that stands for two
    // slots is written twice with the same content.
    const std::string dir = CORVANE_FONT_FIXTURES_DIR;
    TempTree::Write("data.dat/fonts/blocks_0.png", TempTree::Read(dir + "/blocks_0.png"));
    for (const wchar_t* name : Game::kFontNames)
        if (std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end())
            TempTree::Write(base::WStringToString(name, base::STRING_MODE_UTF8) + ".fnt",
                            TempTree::Read(dir + "/blocks.fnt"));
}

// Covers the order inside LoadResources: configuration and tables come before the fonts, the
// library and the cursor after them. A failure in the middle must keep the first and leave out the
// second.
TEST_F(GameShell, AFontThatDoesNotLoadStopsLoadingWithItsCodeAndTheLibraryIsNotStarted)
{
    // With every picture present, the missing font is the one thing that can stop the loading.
    WriteCursorPictures();
    WriteFonts({L"data.dat/fonts/MyriadPro31"});
    EXPECT_NE(game->LoadResources(), CV_OK);
    EXPECT_EQ(CountLog(L"Font \"data.dat/fonts/MyriadPro31\" (slot 8) could not be loaded"), 1);
    // Three states side by side: slot 7 is loaded, slot 8 holds a font object that failed, and
    // slot 9 is still an empty pointer because the loop ended.
    EXPECT_TRUE(game->mFonts[7]->IsLoaded());
    EXPECT_FALSE(game->mFonts[8]->IsLoaded());
    EXPECT_FALSE(game->mFonts[9]);
    // The steps after the fonts did not run.
    EXPECT_FALSE(game->IsCrossPromotionStarted());
    EXPECT_FALSE(tidelink::IsInitialized());
    EXPECT_EQ(game->mCursor, nullptr);
    // The configuration, the scenes table and the sound table were read before.
    EXPECT_EQ(CountLog(L"res/game.xml"), 1);
    // The player data and the common controller must share one scenes table, not hold two copies.
    ASSERT_NE(game->Player().mScenesInfo, nullptr);
    EXPECT_EQ(Sexy::GameControllerCommon::Instance()->mScenesInfo, game->Player().mScenesInfo);
    EXPECT_EQ(gSoundTable, SoundTable::Instance());
}

TEST_F(GameShell, LoadingResourcesFillsTheFontSlotsTablesAndSettings)
{
    WriteCursorPictures();
    WriteFonts();
    TempTree::Write("res/game.xml", "<Ini><Section name=\"Main\"><IniData key=\"StartScene\" value=\"deck\"/>"
                                    "</Section><Section name=\"IsCasualHintSparks\"><IniData key=\"GameModes\" "
                                    "value=\"0\"/></Section></Ini>");
    TempTree::Write("res/scenes.ini", "1_1=deck\n");
    // The progress record exists before the configuration is read.
    Sexy::PlayerInfo* player = Sexy::GameControllerCommon::GetPlayerInfo();
    // Starts as true so that the change to false can only come from the configuration; its
    // GameModes value 0 turns off the casual and the expert sparks.
    player->mIsCasualHintSparks = true;
    TempTree::Write("res/sounds.ini", "resources_press=press.ogg\n");
    WritePicture("data.dat/images/door", 8);
    // Stands in for settings read at start-up. LoadResources does not read them from the player,
    // it applies what the game holds, as the cursor and the volume below show.
    game->mCustomCursor = true;
    game->Player().mSoundVolume = 0.6f;
    ASSERT_EQ(game->LoadResources(), CV_OK);
    EXPECT_EQ(gGameConfig.GetString("Main", "StartScene", ""), "deck");
    EXPECT_FALSE(player->mIsCasualHintSparks) << "the spark switch is read with the configuration";
    EXPECT_FALSE(player->mIsExpertHintSparks);
    ASSERT_NE(game->Player().mScenesInfo, nullptr);
    EXPECT_EQ(game->Player().mScenesInfo->GetSceneName(1, 1), "deck");
    EXPECT_EQ(SoundTable::Instance()->GetFileName(L"resources_press"), L"press.ogg");
    for (int slot = 0; slot < Game::kFontCount; ++slot)
    {
        ASSERT_TRUE(game->mFonts[slot]) << slot;
        EXPECT_TRUE(game->mFonts[slot]->IsLoaded()) << slot;
    }
    // Slots of one file share the font.
    EXPECT_EQ(game->mFonts[0].Get(), game->mFonts[1].Get());
    // Slots 5 and 7 show that sharing goes by the file and not by neighbouring slots.
    EXPECT_EQ(game->mFonts[5].Get(), game->mFonts[7].Get());
    EXPECT_NE(game->mFonts[9].Get(), game->mFonts[10].Get());
    EXPECT_TRUE(game->IsCrossPromotionStarted());
    EXPECT_TRUE(tidelink::IsInitialized());
    ASSERT_NE(game->mDoorImage, nullptr);
    // The cursor's item picture serves the inventory's drag as well.
    ASSERT_NE(game->mItemCursorImage, nullptr);
    // The settings were applied: the custom cursor is made and shown.
    ASSERT_NE(game->mCursor, nullptr);
    EXPECT_TRUE(game->mCursor->IsVisible());
    EXPECT_FLOAT_EQ(SoundSystem::Instance()->GetSoundVolume(), 0.6f);
    // The fixture frees neither picture, so the test does. Clearing the pointers keeps a later
    // ReleaseRender from deleting them a second time.
    delete game->mDoorImage;
    delete game->mItemCursorImage;
    game->mDoorImage = game->mItemCursorImage = nullptr;
}

TEST_F(GameShell, ReleasingTheRendererTakesTheGamesPicturesFontsAndAtlasesFirst)
{
    WriteCursorPictures();
    WriteFonts();
    WritePicture("data.dat/images/door", 8);
    // Makes LoadResources create the cursor, so that its pictures are among those to be released.
    game->mCustomCursor = true;
    ASSERT_EQ(game->LoadResources(), CV_OK);
    ASSERT_NE(game->mDoorImage, nullptr);
    ASSERT_NE(game->mCursor, nullptr);
    // Must be more than zero here, or the zero at the end would prove nothing.
    const size_t textures = resource::ResourceManager::Instance()->GetCount<resource::ResourceTexture>();
    EXPECT_GT(textures, 0u);
    // The window closing frees the renderer before the game object goes: nothing the game keeps may
    // hold a texture of it afterwards.
    game->ReleaseRender();
    EXPECT_EQ(game->GetRender(), nullptr);
    EXPECT_EQ(game->mDoorImage, nullptr);
    EXPECT_EQ(game->mItemCursorImage, nullptr);
    EXPECT_EQ(game->mCursor, nullptr);
    for (const auto& font : game->mFonts)
        EXPECT_FALSE(font);
    // The manager counts textures whoever holds them, so this also finds one kept in a place the
    // checks above do not name.
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceTexture>(), 0u);
}

TEST_F(GameShell, TheFirstFrameIsBlackBeforeAnythingLoadsAndMissingCursorPicturesStopTheStart)
{
    WriteFonts();
    WriteCursorPictures(GameCursor::PICTURE_MAGNIFIER);
    // The renderer may be the one of an earlier test; with the old calls still listed, the first
    // entry would not be this start's.
    render->log.calls.clear();
    EXPECT_NE(game->InitGame(), CV_OK);
    EXPECT_EQ(game->mCursor, nullptr);
    EXPECT_EQ(game->mCurrentBoard, nullptr);
    // The black frame came first all the same.
    ASSERT_GE(render->log.calls.size(), 4u);
    // Black at full opacity, recorded although the start fails later on.
    EXPECT_EQ(render->log.calls[0], "Clear(7,0,0,0,255)");

    WriteCursorPictures();
    render->log.calls.clear();
    ASSERT_EQ(game->InitGame(), CV_OK);
    const std::vector<std::string>& calls = render->log.calls;
    // The first "Present" ends the first frame. What lies before it must hold no draw, as nothing
    // has been loaded that could be drawn.
    const auto present = std::find(calls.begin(), calls.end(), "Present");
    ASSERT_NE(present, calls.end());
    // The end of a range is not part of it, hence the + 1 to take "Present" along.
    const std::vector<std::string> first(calls.begin(), present + 1);
    EXPECT_EQ(first, (std::vector<std::string>{"Clear(7,0,0,0,255)", "Begin", "End", "Present"}))
        << render->log.Joined();
    ASSERT_NE(game->mCursor, nullptr);
    EXPECT_FALSE(game->mCursor->IsVisible()) << "no player: the system pointer";
    // The logos come first; the resources wait for the intro video.
    ASSERT_EQ(Frames()->GetPendingAdds().size(), 1u);
    // InitGame queues the splash and does not list it yet, so it is looked for among the pending
    // additions.
    auto* splash = dynamic_cast<SplashWidget*>(Frames()->GetPendingAdds()[0].frame);
    EXPECT_NE(splash, nullptr);
    EXPECT_EQ(game->GetMainFrame(), nullptr);
    // The font files are on disk, so an empty slot means that loading has not begun, not that it
    // failed.
    EXPECT_FALSE(game->mFonts[12]);
    // Listed by the next update (which updates only what was listed before), then taken away.
    ASSERT_EQ(Frames()->Update(0.0f), CV_OK);
    // With false as the last argument the frame is removed at once; true would leave it to the
    // next update.
    EXPECT_EQ(Frames()->RemoveFrame(splash, true, false), CV_OK);
    // Frames and pictures go with the renderer, as when the window closes.
    game->ReleaseRender();
}

// Sets up the three places a frame can be in when the window closes: listed, listed and marked for
// deletion, and waiting to be added.
TEST_F(GameShell, FramesStillQueuedWhenTheWindowClosesAreDeletedWithTheRest)
{
    // A frame that counts its deletion.
    class Counted : public widget::Frame
    {
    public:
        // Keeps a reference to the test's counter, which therefore has to outlive the frame;
        // ReleaseRender deletes all of them before the test ends.
        explicit Counted(int& deleted) : m_deleted(deleted) {}
        ~Counted() override { ++m_deleted; }

    private:
        int& m_deleted;
    };
    int deleted = 0;
    auto* listed = new Counted(deleted);
    ASSERT_EQ(Frames()->AddFrame(listed, false, false, false), CV_OK);
    auto* leaving = new Counted(deleted);
    ASSERT_EQ(Frames()->AddFrame(leaving, false, false, false), CV_OK);
    // Asked for during the last update: a deletion and an addition, neither carried out yet.
    ASSERT_EQ(Frames()->RemoveFrame(leaving, true, true), CV_OK);
    ASSERT_EQ(Frames()->AddFrame(new Counted(deleted), true, true, true), CV_OK);
    game->ReleaseRender();
    // Exactly three: the frame that is both listed and queued for deletion must be deleted once,
    // not twice.
    EXPECT_EQ(deleted, 3);
}

// ---- The logos and the intro

TEST(SplashLogoList, ListsFillTheSlotsFromTheFirstOnAndLaterListsOverwrite)
{
    // The text is split at ';' and the keyword dropped; every part left over is a list that starts
    // again at slot 0. For "a,b,c" followed by "x , y" the result is x, y, c: the shorter list
    // leaves the third name standing. Blanks, tabs and line ends around a name go, and a sixth
    // name is ignored.
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::wstring> want;
    } cases[] = {
        {"one list", "LogoList;a.png, b.png\r\n", {L"a.png", L"b.png", L"", L"", L""}},
        {"two lists", "LogoList; a,b,c ;\tx , y", {L"x", L"y", L"c", L"", L""}},
        {"six names", "LogoList;1,2,3,4,5,6", {L"1", L"2", L"3", L"4", L"5"}},
        {"only the keyword", "LogoList;", {L"", L"", L"", L"", L""}},
        {"no keyword", "q", {L"q", L"", L"", L"", L""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts empty; slots that no list reaches must stay that way, since an empty name ends
        // the logos.
        std::wstring names[SplashWidget::kLogoCount];
        SplashWidget::ReadLogoNames(c.text, names);
        EXPECT_EQ(std::vector<std::wstring>(std::begin(names), std::end(names)), c.want);
    }
}

TEST(SplashLogoList, EachLogoFadesInForASecondStaysTwoAndFadesOutForOne)
{
    // Pairs of time and expected opacity: the time itself up to 1, then full until 3, then 4 minus
    // the time, so 3.5 gives 0.5.
    const float cases[][2] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {3.0f, 1.0f}, {3.5f, 0.5f},
                              {4.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SplashWidget::LogoAlpha(c[0]), c[1]) << c[0];
}

TEST_F(GameShell, LogosShowFourSecondsEachThenAFailingIntroStillReachesTheMenuWithResources)
{
    WriteCursorPictures();
    WriteFonts();
    TempTree::Write("logo/logo.ini", "LogoList;first.png,missing.png");
    WritePicture("logo/first.png", 16);
    // WritePicture has added its own ".png", so the file is brought to the name that the list
    // gives.
    std::filesystem::rename("logo/first.png.png", "logo/first.png");
    // TearDown does not reset this flag. Left true by an earlier test, it would make the later
    // check pass without any loading.
    game->mResourcesLoaded = false;
    game->mIntroStarted = false;

    // The constructor reads the list and loads the logos, so the files have to exist before this
    // line.
    auto* splash = new SplashWidget(game);
    ASSERT_NE(splash->GetLogo(0), nullptr);
    // A logo that fails to load leaves its slot empty, which the splash treats like the end of the
    // list.
    EXPECT_EQ(splash->GetLogo(1), nullptr);
    EXPECT_EQ(CountLog(L"Logo 'logo/missing.png' could not be loaded"), 1);
    // Gives the splash an area, so that the press at (100, 100) lies inside it.
    splash->SetHitRect(0, 0, 1024, 768);
    ASSERT_EQ(Frames()->AddFrame(splash, true, true, false), CV_OK);

    // A press is taken and changes nothing.
    bool handled = false;
    ASSERT_EQ(splash->HitTestMouseDown({100, 100}, input::MOUSE_LEFT, handled), CV_OK);
    EXPECT_TRUE(handled);
    // Seven steps of 0.5 make 3.5 seconds, just inside the first logo's four.
    for (int i = 0; i < 7; ++i)
        splash->Update(0.5f);
    EXPECT_EQ(splash->GetLogoIndex(), 0);
    EXPECT_FLOAT_EQ(splash->GetLogoTime(), 3.5f);
    EXPECT_FALSE(game->mResourcesLoaded);
    // The eighth step reaches 4.0: the splash moves to the next slot and its time starts at zero.
    // The intro does not begin in this same step.
    splash->Update(0.5f);
    EXPECT_EQ(splash->GetLogoIndex(), 1);
    EXPECT_FLOAT_EQ(splash->GetLogoTime(), 0.0f);
    EXPECT_EQ(game->GetMainFrame(), nullptr);

    // The empty slot starts the intro; there is no video, so the menu comes with the resources.
    splash->Update(0.1f);
    EXPECT_EQ(CountLog(L"The intro video could not start"), 1);
    EXPECT_TRUE(game->mResourcesLoaded);
    EXPECT_TRUE(game->mIntroStarted);
    EXPECT_TRUE(game->mVideoDone);
    EXPECT_EQ(game->mVideoPlayer, nullptr);
    EXPECT_NE(dynamic_cast<MainMenu*>(game->mCurrentBoard), nullptr);
    // The splash can still be updated, as its removal waits for the frame manager's next update.
    // The second call must not start the intro again.
    splash->Update(0.1f);
    EXPECT_EQ(CountLog(L"The intro video could not start"), 1) << "the intro starts once";
    // The splash goes at the next update.
    ASSERT_EQ(Frames()->Update(0.0f), CV_OK);
    for (const auto& entry : Frames()->GetFrames())
        EXPECT_EQ(dynamic_cast<SplashWidget*>(entry.first), nullptr);
    game->ReleaseRender();
}

// The shell's hooks, except that the intro's screen cannot be made.
class NoIntroScreenHooks : public GamePlayHooks
{
public:
    // Handed on to the real hooks like the other calls here. The menu that follows a failed intro
    // is thus the real one, and the missing screen is the single difference. A hook added to
    // GamePlayHooks needs its own line here.
    widget::BaseBoard* MakeMainMenu() override { return m_real->MakeMainMenu(); }
    widget::BaseBoard* MakeAboutScreen() override { return m_real->MakeAboutScreen(); }
    widget::BaseBoard* MakeGameBoard(const std::wstring& scene, const std::wstring& list) override
    {
        return m_real->MakeGameBoard(scene, list);
    }
    void StartSceneTransition(widget::BaseBoard* board, Sexy::QstScene* previous, bool zoomIn, int x, int y) override
    {
        m_real->StartSceneTransition(board, previous, zoomIn, x, y);
    }
    widget::Frame* MakeQuestion(const std::wstring& caption, const std::wstring& text, bool textLine,
                                DialogYesNoListener* listener, bool singleButton) override
    {
        return m_real->MakeQuestion(caption, text, textLine, listener, singleButton);
    }
    void SetCurrentScene(const std::wstring& scene, const std::wstring& list) override
    {
        m_real->SetCurrentScene(scene, list);
    }
    void StartScenario(const std::wstring& scene) override { m_real->StartScenario(scene); }
    void ResetTutorial() override { m_real->ResetTutorial(); }
    widget::Frame* MakeIntroScreen(VideoWidgetListener&, render::DynamicImage&, GameServices&) override
    {
        // A null frame is how the hook reports that it has no screen to offer.
        return nullptr;
    }
    widget::Frame* MakeVideoFrame(render::Render* render, const std::wstring& video, const std::wstring& nextScene,
                                  const std::wstring& item, const std::wstring& doneGroup,
                                  const std::wstring& sceneName, const std::wstring& sound,
                                  GameServices& services) override
    {
        return m_real->MakeVideoFrame(render, video, nextScene, item, doneGroup, sceneName, sound, services);
    }
    void ReleasePictures() override { m_real->ReleasePictures(); }

private:
    // Owned here, so the real hooks live exactly as long as this wrapper is installed in the game.
    std::unique_ptr<GamePlayHooks> m_real = MakePlayHooks();
};

TEST_F(GameShell, AnIntroThatCannotStartAtAStepStillReachesTheMenuWithTheResources)
{
    WriteCursorPictures();
    WriteFonts();
    // The first case fails before anything is made, as there is no video file. The second gets as
    // far as an opened video and then finds no screen, so the player and its picture already exist
    // and have to be taken back.
    const struct
    {
        const char* step;
        bool video;
        bool screen;  // the intro's screen can be made
    } cases[] = {
        {"open data.dat/video/01_Intro.ogv", false, true},
        {"video screen", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        // Takes away what an earlier case or step left, so the first case really finds no video.
        std::filesystem::remove_all("data.dat/video");
        if (c.video)
        {
            std::filesystem::create_directories("data.dat/video");
            std::filesystem::copy_file(CORVANE_VIDEO_FRAME_CLIP, "data.dat/video/01_Intro.ogv");
        }
        if (!c.screen)
            game->SetPlayHooks(std::make_unique<NoIntroScreenHooks>());
        // Reset for each case, so that the flag and the menu checked below come from this attempt.
        game->mResourcesLoaded = false;
        game->mCurrentBoard = nullptr;
        EXPECT_NE(game->StartIntroVideo(), CV_OK);
        // The step name is widened character by character, which is enough for its plain ASCII
        // text. It keeps the two cases apart in a log that both share.
        EXPECT_EQ(CountLog(L"The intro video could not start (" + std::wstring(c.step, c.step + strlen(c.step))), 1);
        EXPECT_TRUE(game->mResourcesLoaded);
        EXPECT_TRUE(game->mIntroStarted);
        // Whichever step failed, none of the three parts of the intro may stay behind in the game.
        EXPECT_EQ(game->mVideoPlayer, nullptr);
        EXPECT_EQ(game->mVideoImage, nullptr);
        EXPECT_EQ(game->mVideoWidget, nullptr);
        EXPECT_NE(dynamic_cast<MainMenu*>(game->mCurrentBoard), nullptr);
        ASSERT_EQ(Frames()->Update(0.0f), CV_OK);
        // Deletes the menu along with the other frames; mCurrentBoard still points to it until it
        // is cleared, at the top of the loop or after it.
        Frames()->RemoveAllFrames(true, false);
        // The game outlives the test, so the real hooks have to be put back or later tests would
        // have no intro screen.
        if (!c.screen)
            InstallPlayHooks(*game);
    }
    // The menu is already deleted; ReleaseRender must not find a pointer to it.
    game->mCurrentBoard = nullptr;
    game->ReleaseRender();
}

TEST_F(GameShell, WithoutALogoListTheIntroComesAtOnce)
{
    WriteCursorPictures();
    WriteFonts();
    game->mResourcesLoaded = false;
    // There is no logo folder in this test, so every slot stays empty.
    auto* splash = new SplashWidget(game);
    ASSERT_EQ(Frames()->AddFrame(splash, true, true, false), CV_OK);
    EXPECT_EQ(CountLog(L"logo/logo.ini"), 1);
    // Slot 0 is empty, so the very first update starts the intro; as there is no video either, the
    // menu comes within the same call.
    ASSERT_EQ(Frames()->Update(0.01f), CV_OK);
    EXPECT_TRUE(game->mResourcesLoaded);
    EXPECT_NE(dynamic_cast<MainMenu*>(game->mCurrentBoard), nullptr);
    ASSERT_EQ(Frames()->Update(0.01f), CV_OK);
    game->ReleaseRender();
}

TEST_F(GameShell, SavingWritesTheHintChargeOnlyForAPlayerWithLoadedProgress)
{
    WriteProfiles("a", {{"a", {}}});
    Prof::Instance()->Load();
    Sexy::GameControllerCommon* state = Sexy::GameControllerCommon::Instance();
    int sceneSaves = 0;
    // Counts how often saving reaches the scenes. The function refers to a local variable, so it
    // must be taken off the shared controller before the test ends.
    state->mSaveScenes = [&] { ++sceneSaves; };
    const struct
    {
        // Either condition alone is not enough: a player without loaded progress would overwrite a
        // good value with one that was never read.
        int slot;
        bool loaded;
        bool writes;
    } cases[] = {{-1, true, false}, {0, false, false}, {0, true, true}};
    for (const auto& c : cases)
    {
        // Clears the memory and reads the file again, so that a value found afterwards was put
        // there by this case. The case that writes has to come last.
        Prof::Instance()->Clear();
        Prof::Instance()->Load();
        game->Player().mPlayerSlot = c.slot;
        state->mIsLoaded = c.loaded;
        game->mHintTime = 12.3456789f;
        game->SaveProgress();
        EXPECT_EQ(Prof::Instance()->HasValue("Main", "HintTime"), c.writes);
        // The file is checked as well, because a value set in memory alone would be lost at the
        // end of the game.
        EXPECT_EQ(m_data.ReadProfiles().find("HintTime") != std::string::npos, c.writes);
    }
    EXPECT_EQ(sceneSaves, 1);
    // The number is written with six significant digits, so 12.3456789 becomes 12.3457 and 60.0
    // becomes 60 without a decimal point.
    EXPECT_EQ(Prof::Instance()->GetString("Main", "HintTime"), "12.3457");
    game->mHintTime = 60.0f;
    game->SaveProgress();
    EXPECT_EQ(Prof::Instance()->GetString("Main", "HintTime"), "60");
    // Removes the function that refers to the local counter.
    state->mSaveScenes = nullptr;
    // The store on disk is whole: no temp file is left.
    EXPECT_TRUE(m_data.ProfilesTempFiles().empty());
}

TEST_F(GameShell, ThePauseOverlayComesOnlyAfterTheIntroStartedAndGoesOnceTheGameIsBack)
{
    // Each step updates the game first and the frame manager second. The game decides on the
    // overlay, and the frame manager then carries out the additions and removals.
    auto frames = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(game->UpdateGame(1.0f / 60), CV_OK);
            ASSERT_EQ(Frames()->Update(1.0f / 60), CV_OK);
        }
    };
    // During the splash screens nothing pauses.
    game->OnApplicationDeactivate();
    // mIntroStarted is still false here, so the deactivation must leave no trace even after
    // several updates.
    frames(3);
    EXPECT_EQ(game->mPauseWidget, nullptr);
    EXPECT_TRUE(Frames()->GetFrames().empty());
    game->OnApplicationActivate();

    // Set by hand in place of a real intro; it is the one condition that lets the overlay come.
    game->mIntroStarted = true;
    game->OnApplicationDeactivate();
    // One second of updates, enough for the shade to reach its full value.
    frames(60);
    PauseWidget* pause = game->mPauseWidget;
    ASSERT_NE(pause, nullptr);
    ASSERT_EQ(Frames()->GetFrames().size(), 1u);
    EXPECT_TRUE(Frames()->IsModalFrame(pause));
    EXPECT_FLOAT_EQ(pause->GetShade(), PauseWidget::kShade);
    // Shown once.
    EXPECT_EQ(game->mPauseWidget, pause);

    game->OnApplicationActivate();
    // Ten updates are too few for the overlay to fade out, so it has to be there still; 60 more
    // are enough.
    frames(10);
    EXPECT_EQ(game->mPauseWidget, pause);
    frames(60);
    // The game has to drop its pointer when the overlay goes, or the next deactivation would not
    // make a new one.
    EXPECT_EQ(game->mPauseWidget, nullptr);
    EXPECT_TRUE(Frames()->GetFrames().empty());
    // A later deactivation makes a new one.
    game->OnApplicationDeactivate();
    frames(1);
    EXPECT_NE(game->mPauseWidget, nullptr);
    game->OnApplicationActivate();
    frames(60);
    EXPECT_EQ(game->mPauseWidget, nullptr);
}

// ---- Board bases and the layer helpers

class CountingBoard : public Sexy::GameBase
{
public:
    // The names of parameter and member are the same: in the initialiser the outer one is the
    // member and the inner one the parameter.
    CountingBoard(int resources) : GameBase(true, L"deck"), resources(resources) {}
    int NumRes() override { return resources; }
    void DoResLoaded() override {}
    void DoLeaveLevel() override {}
    void ButtonPress(int id) override { presses.push_back(id); }
    // Overriding this form hides the other forms of the base class; the using line brings them
    // back into view.
    void ButtonDepress(int id) override { depresses.push_back(id); }
    using GameBase::ButtonDepress;
    int resources;
    std::vector<int> presses, depresses;
};

TEST_F(GameShell, ABoardIsActiveAndKnowsWhetherItHasResourcesAfterInit)
{
    for (int resources : {0, 3})
    {
        CountingBoard board(resources);
        // True for both counts: before Init the board has not yet asked how many resources it has.
        EXPECT_TRUE(board.mHasResources);
        EXPECT_TRUE(board.mActive);
        EXPECT_EQ(board.mSceneName, L"deck");
        // Switched off so that the check after Init shows Init setting it, not the constructor's
        // value.
        board.mActive = false;
        EXPECT_EQ(board.Init(), 0);
        EXPECT_TRUE(board.mActive);
        EXPECT_EQ(board.mHasResources, resources != 0);
        // The forms with a click count reach the plain ones.
        Sexy::ButtonListener& listener = board;
        // Called through the interface, because the plain ButtonPress of the board hides the form
        // with two arguments. The click count is dropped and the id passed on.
        listener.ButtonPress(4, 2);
        listener.ButtonDepress(5, 1);
        EXPECT_EQ(board.presses, std::vector<int>{4});
        EXPECT_EQ(board.depresses, std::vector<int>{5});
    }
    Sexy::BaseBoard* base = new CountingBoard(0);
    EXPECT_TRUE(base->GetAmbientSoundsId().empty());
    EXPECT_FALSE(base->BoardTransformIsWait());
    base->UpdateTimer();
    // The time depends on the clock, so the test asks only that it is not negative.
    EXPECT_GE(base->mTimer.GetFrameTime(), 0.0f);
    delete base;
}

TEST_F(GameShell, TextsAndLayersForScreensComeFromTheLanguageFileAndThePictureSet)
{
    TempTree::Write("res/en_lang.xml", "<Lang><GUI><T id=\"ok\">OK</T></GUI><Interface><T id=\"map\">Map</T>"
                                       "</Interface><Tutorial><T id=\"t1\">Click</T></Tutorial></Lang>");
    lang::Lang::Instance()->Load(L"res/en_lang.xml");
    EXPECT_EQ(Sexy::GetGuiText(L"ok"), L"OK");
    EXPECT_EQ(Sexy::GetInterfaceText(L"map"), L"Map");
    EXPECT_EQ(Sexy::GetTutorialText(L"t1"), L"Click");
    EXPECT_EQ(Sexy::GetGuiText(L"map"), L"???");

    // A row is name, x, y, width, height and order, so "box" lies at (40, 120) and measures 16 by
    // 8. These numbers come back below as the layer's position and its record.
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/helpers", {{"box", 40, 120, 16, 8, 0}}));
    std::unique_ptr<file::ImageContainer> set(file::FileManager::Instance()->OpenImageContainer(L"data.dat/gui/helpers"));
    ASSERT_NE(set, nullptr);
    layer::Layer parent;
    // The layer and its record both belong to the caller; the parent given here only lists the
    // layer.
    auto text = Sexy::CreateTextLayer(set.get(), L"box", L"Hello", &parent);
    ASSERT_NE(text.layer, nullptr);
    EXPECT_EQ(text.layer->GetPosition().x, 40.0f);
    EXPECT_EQ(text.layer->GetPosition().y, 120.0f);
    EXPECT_EQ(text.info->width, 16);
    EXPECT_EQ(text.layer->GetParent(), &parent);
    auto image = Sexy::CreateImageLayer(set.get(), L"box", &parent);
    ASSERT_NE(image.layer->GetImage(), nullptr);
    EXPECT_EQ(image.layer->GetPosition().x, 40.0f);
    // A new layer is added at the end of the children.
    EXPECT_EQ(parent.GetChildren().back(), image.layer);
    // Items the set does not have: layers at the origin, without picture, the record at defaults.
    auto noText = Sexy::CreateTextLayer(set.get(), L"absent", L"x", nullptr);
    auto noImage = Sexy::CreateImageLayer(set.get(), L"absent", nullptr);
    EXPECT_EQ(noText.layer->GetPosition().x, 0.0f);
    EXPECT_EQ(noText.info->x, 0);
    EXPECT_EQ(noImage.layer->GetImage(), nullptr);
    EXPECT_EQ(noImage.layer->GetPosition().y, 0.0f);

    // A null first argument is allowed: the layer is taken from the parent it knows itself. Doing
    // it again, or with no layer, changes nothing, and the picture layer stays the one child.
    Sexy::RemoveLayerFromParent(nullptr, text.layer);
    EXPECT_EQ(text.layer->GetParent(), nullptr);
    Sexy::RemoveLayerFromParent(nullptr, text.layer);
    Sexy::RemoveLayerFromParent(nullptr, nullptr);
    EXPECT_EQ(parent.GetChildren().size(), 1u);
    // Text and picture layers are different types, so they are cast to the common base to stand in
    // one list.
    for (auto* l : {static_cast<layer::Layer*>(text.layer), static_cast<layer::Layer*>(noText.layer),
                    static_cast<layer::Layer*>(noImage.layer)})
        delete l;
    delete image.layer;
    // The records are separate objects and do not go with their layers.
    for (base::ImageInfo* info : {text.info, image.info, noText.info, noImage.info})
        delete info;
}

// ---- The main menu

// The menu's picture set: the back, the logo and its five buttons of three pictures each, but for
// the pictures left out.
void WriteMenuPictures(const std::vector<std::string>& missing = {})
{
    // Each row is name, x, y, width, height and order; the order goes on counting with the number
    // of rows.
    std::vector<test::LayerRow> rows = {{"back", 0, 0, 1024, 768, 0}, {"logo_back", 312, 60, 400, 140, 1},
                                        {"logos/en", 400, 100, 200, 40, 2}};
    // Buttons stand 80 apart from 530 down, so "welcome" is at 530 and "play" at 850. The three
    // pictures of a button share one place, and leaving one out moves none of the others.
    int y = 530;
    for (const char* button : {"welcome", "options", "bonus", "exit", "play"})
    {
        for (const char* state : {"in", "ac", "pr"})
        {
            const std::string name = std::string(button) + "_" + state;
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                rows.push_back({name, 392, y, 240, 60, int(rows.size())});
        }
        y += 80;
    }
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/main_menu_final", rows));
}

// The game's main menu, shown anew.
MainMenu* ShowMenu(Game* game)
{
    // The menu belongs to the frame manager; the caller gets a borrowed pointer, or null if the
    // current board is not a menu.
    game->ShowMainMenu();
    return dynamic_cast<MainMenu*>(game->mCurrentBoard);
}

TEST_F(GameShell, TheMainMenuAsksToQuitAsksANewPlayerAndShowsTheCredits)
{
    // Only the menu's own pictures are written, so the dialogs have to manage without theirs.
    WriteMenuPictures();
    MainMenu* menu = ShowMenu(game);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetPlayButton(), nullptr);
    ASSERT_NE(menu->GetBonusButton(), nullptr);
    ASSERT_NE(menu->GetExitButton(), nullptr);
    // Looks at the frames still waiting to be added, since no update runs in this test and nothing
    // gets from there into the list.
    const auto questions = [&]
    {
        std::vector<DialogYesNo*> out;
        for (const auto& add : Frames()->GetPendingAdds())
            if (auto* dialog = dynamic_cast<DialogYesNo*>(add.frame))
                out.push_back(dialog);
        return out;
    };

    // Exit: the exit question, not shown here without its pictures.
    menu->OnButtonClick(menu->GetExitButton());
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(CountLog(L"dialog_yes_no_final' is not shown"), 1);
    // Play without a player: the name question of the game.
    menu->OnButtonClick(menu->GetPlayButton());
    // Unlike the exit question, this one is queued without its pictures. It is the single dialog
    // waiting, which also confirms that the exit question was not added late.
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0]->GetText(), L"Player1");
    // The answer goes to the game and not to the menu, which may be gone by the time it comes.
    EXPECT_EQ(questions()[0]->GetDialogListener(), game);
    // Credits: the about screen replaces the menu, which goes with the next frame.
    menu->OnButtonClick(menu->GetBonusButton());
    EXPECT_NE(dynamic_cast<Sexy::AboutScreen*>(game->mCurrentBoard), nullptr);
    game->ReleaseRender();
}

TEST_F(GameShell, AMenuButtonWithoutItsPicturesEndsTheMenusBuildingAndTheMenuRunsWithoutItsSet)
{
    // The buttons are made in order: the one that fails and those after it are left out.
    WriteMenuPictures({"exit_ac"});
    MainMenu* menu = ShowMenu(game);
    ASSERT_NE(menu, nullptr);
    // The credits button is built before the exit button and so survives; the play button is built
    // last and is lost with it, though its own pictures are complete.
    EXPECT_NE(menu->GetBonusButton(), nullptr);
    EXPECT_EQ(menu->GetExitButton(), nullptr);
    EXPECT_EQ(menu->GetPlayButton(), nullptr);
    EXPECT_EQ(CountLog(L"'exit_ac'"), 1);
    // The exit and play buttons are null here, and a click without a button must still end
    // normally.
    EXPECT_EQ(menu->OnButtonClick(nullptr), CV_OK);

    // The whole set is removed, so the menu now fails when opening it and not at a single button.
    // It is still made and becomes the current board.
    std::filesystem::remove_all("data.dat/gui/main_menu_final");
    menu = ShowMenu(game);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetPlayButton(), nullptr);
    EXPECT_EQ(CountLog(L"main menu: picture set"), 1);
    game->ReleaseRender();
}

} // namespace
