// The in-game board over a written interface set and a one-field scene, with the game's recording
// renderer: its build steps, the interface placement, the frame-by-frame transitions and fades,
// the routing of the pointer and the buttons.

#include "QuestTest.h"

#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/board/GameBoard.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/HintButton.h"
#include "Src/Game/gui/ToolTip.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstPoolFlights.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QuestionDialog.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/quest/ui/QstPoolWidget.h"
#include "Support/FakeRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using quest_test::LayerRow;
using Sexy::GameBoard;

// One update of the board at 60 frames per second. Frame counts in the tests are seconds times 60,
// so Run(15) is a quarter of a second.
constexpr float kFrame = 1.0f / 60.0f;
// Added to a picture's x to get the place where the board is expected to show it. The chest's
// pictures start at 900, so they show from 736.
constexpr int kOffset = -164;

struct ButtonPlace
{
    // The state suffix in, ac or pr is appended to the prefix to make a layer name, so the prefix
    // has to end with a slash.
    const char* prefix;
    int x, y;
};
// Every button's three pictures share one rectangle, 40 x 30.
const ButtonPlace kButtons[] = {{"int/chest/", 900, 700}, {"int/book/", 300, 700}, {"int/menu/", 360, 700},
                                {"int/map/", 420, 700},   {"int/restart/", 480, 700}};

// Builds the complete interface set and then drops the one row whose name equals the argument.
// With the default empty name no row matches and the set stays whole. Dropping comes last, so the
// other rows keep the same indexes whichever picture is left out.
std::vector<LayerRow> InterfaceRows(const std::string& without = "")
{
    std::vector<LayerRow> rows = {{"int/back", 0, 640, 1024, 128, 0}};
    int ind = 1;
    for (const ButtonPlace& b : kButtons)
        for (const char* suffix : {"in", "ac", "pr"})
            rows.push_back({std::string(b.prefix) + suffix, b.x, b.y, 40, 30, ind++});
    rows.push_back({"int/chest/glow", 895, 695, 50, 40, ind++});
    rows.push_back({"int/svaya", 880, 690, 80, 50, ind++});
    // One row for each hover frame of the map button. The names count from 1 while
    // GetMapFrameLayer counts from 0, so layer 6 belongs to the picture named 7.
    for (int i = 1; i <= 10; ++i)
        rows.push_back({"int/map/ac_anim/" + std::to_string(i), 420, 700, 40, 30, ind++});
    for (const char* name : {"back", "hint_ac", "hint_empty", "maska", "surface", "glow"})
        rows.push_back({std::string("int/hint/") + name, 200, 680, 50, 80, ind++});
    for (const char* name : {"button", "ac", "pr"})
        rows.push_back({std::string("int/skip/") + name, 540, 700, 40, 30, ind++});
    rows.push_back({"int/skip/back", 530, 690, 60, 50, ind++});
    rows.push_back({"int/skip/bar", 535, 735, 50, 6, ind++});
    rows.push_back({"int/minigame_back", 100, 650, 300, 100, ind++});
    rows.push_back({"int/items/paper_back", 150, 660, 200, 80, ind++});
    rows.push_back({"int/items/frame", 140, 650, 220, 100, ind++});
    // The inventory panel's own pictures.
    rows.push_back({"int/items/back", 400, 660, 600, 108, ind++});
    rows.push_back({"int/items/cell", 450, 680, 60, 60, ind++});
    rows.push_back({"int/items/left/in", 410, 690, 20, 40, ind++});
    rows.push_back({"int/items/right/in", 970, 690, 20, 40, ind++});
    // The whole name has to match: leaving out int/map/ac takes away that button state and none of
    // the ac_anim frames.
    std::erase_if(rows, [&without](const LayerRow& row) { return row.name == without; });
    return rows;
}

// A hidden-object scene with one list per name, each of the one item.
std::string HogScene(const std::vector<std::string>& lists)
{
    // The item x is declared once, and each list refers to it by name. The scene therefore needs
    // one picture however many lists are asked for.
    std::string xml = "<Scene ambient_sounds=\"hog\" is_frog=\"1\"><Item name=\"x\"><State name=\"normal\" "
                      "image=\"main/bg\"/></Item>";
    for (const std::string& list : lists)
        xml += "<Romashka name=\"" + list + "\" pos=\"0,0\"><RomashkaItem tag=\"t\" item=\"x\"/></Romashka>";
    return xml + "<Field name=\"main\" mask=\"main/\"/></Scene>";
}

// A close-up field whose answers the test sets and which records what reaches it.
class ProbeField : public Sexy::QstField
{
public:
    // The log is held by reference, so it has to outlive the field. The fixture passes m_events,
    // which several probes can share to record one common order of events.
    ProbeField(Sexy::QstScene* scene, std::vector<std::string>& log) : QstField(scene, nullptr), m_log(log) {}
    bool MouseDown(int x, int y, int, int) override
    {
        m_log.push_back("scene down " + std::to_string(x) + "," + std::to_string(y));
        // The press is reported as not taken. The routing cases check the calls that arrive, so
        // the answer is the same in each of them.
        return false;
    }
    void MouseUp(int x, int y, int, int) override
    {
        m_log.push_back("scene up " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseMove(int x, int y) override
    {
        m_log.push_back("scene move " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseDrag(int x, int y) override
    {
        m_log.push_back("scene drag " + std::to_string(x) + "," + std::to_string(y));
    }
    bool DoIsMinigame() override { return minigame; }
    const std::wstring& GetMinigameMessage() override { return message; }
    // Update and both draws are empty, so the probe adds no pictures of its own to a recorded
    // frame and its answers change only when a test sets them.
    void Update(float) override {}
    void Draw(render::Graphics*) override {}
    void DrawOnTop(render::Graphics*) override {}

    // The tests flip these two between updates to switch the board between its ordinary controls
    // and the minigame's, without needing a real minigame.
    bool minigame = false;
    std::wstring message;

private:
    std::vector<std::string>& m_log;
};

// A pool that records the pointer it is given and may take presses.
class ProbePool : public Sexy::QstPoolData
{
public:
    explicit ProbePool(std::vector<std::string>& log) : m_log(log) {}
    // The last two arguments are written side by side after a space, so the expected text "pool
    // down 10,20 11" means that both were 1.
    bool OnMouseDown(int x, int y, int a, int b) override
    {
        m_log.push_back("pool down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(a) +
                        std::to_string(b));
        // With true the board is expected to keep the press from the scene; with false the scene
        // hears it after the pool.
        return takes;
    }
    void OnMouseUp(int x, int y, int, int) override
    {
        m_log.push_back("pool up " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnMouseMove(int x, int y) override
    {
        m_log.push_back("pool move " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnMouseDrag(int x, int y) override
    {
        m_log.push_back("pool drag " + std::to_string(x) + "," + std::to_string(y));
    }
    bool takes = false;

private:
    std::vector<std::string>& m_log;
};

// Each test runs on the one shared game, with singletons that outlive it. The constructor
// therefore puts shared state back to a known start and writes the data files, and the destructor
// takes everything down again in the opposite sense. Boards are made by Make, after a test has had
// its chance to change files, config or player.
class GameBoardTest : public quest_test::QuestTest
{
protected:
    GameBoardTest()
    {
        game = quest_test::TheGame();
        // The frame manager has to be there before a board is initialised, because Init queues the
        // top board on it.
        game->SetFrameManager(std::make_unique<widget::FrameManager>());
        // Loading this file is how the tests drop config values that an earlier case stored with
        // SetValue.
        gGameConfig.Load(L"res/none.xml");
        *Sexy::GameControllerCommon::GetPlayerInfo() = Sexy::PlayerInfo();
        game->Player().mTotemData->m_isOpened = false;
        game->mInactive = game->mGameMenuOpen = false;
        // The picture, the scene and the interface set are written before any board exists, since
        // Init reads them. A test that needs other data overwrites these files before calling
        // Make.
        WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}});
        WriteScene("hall", "<Scene ambient_sounds=\"hall_theme\"><Field name=\"main\" mask=\"main/\"/></Scene>");
        EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/interface_final", InterfaceRows()));
        // The start question's pictures.
        EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/tutorial/question_dialog", quest_test::QuestionDialogRows()));
    }
    ~GameBoardTest() override
    {
        // The board goes first, while the frame manager, the scene and the stores it refers to are
        // still there.
        m_board.reset();
        widget::FrameManager* frames = game->GetFrameManager();
        // Frames may still be waiting to be added. This update lists them, so that the removal
        // below reaches them as well.
        frames->Update(0.0f);
        frames->RemoveAllFrames(true, true);
        frames->Flush();
        // The manager may go only after its frames are removed and flushed. The level and the
        // stores follow, when no board or frame is left to use them.
        game->SetFrameManager(nullptr);
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        Sexy::StoreAll::Instance()->ReleaseAll();
        gGameConfig.Load(L"res/none.xml");
        game->Player().mTotemData->m_isOpened = false;
        game->mInactive = game->mGameMenuOpen = false;
    }

    // Expects Init to end with the given result and returns the board, which the fixture keeps
    // owning. A second call builds the new board before the old one is destroyed, so tests that
    // need the old one gone first reset m_board themselves. References from an earlier call are
    // dead after that.
    GameBoard& Make(const std::wstring& list = L"", CVResultEnum expected = CV_OK)
    {
        m_board = std::make_unique<GameBoard>(L"hall");
        // The name is set before Init, because Init is where the board applies it to the scene.
        m_board->m_listName = list;
        EXPECT_EQ(m_board->Init(), expected);
        return *m_board;
    }
    // The board's top field replaced by a probe; the field goes before the board.
    ProbeField& Probe()
    {
        // Needs a board that has its scene. The scene's list gets a bare pointer while m_probe
        // owns the field, so TearDownProbe has to come before another call; otherwise the list
        // would keep a pointer to the destroyed probe.
        m_probe = std::make_unique<ProbeField>(m_board->GetScene(), m_events);
        m_board->GetScene()->m_popupFields.push_back(m_probe.get());
        return *m_probe;
    }
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            m_board->Update(kFrame);
    }
    void DrawBoth()
    {
        // Both passes go into one recorded frame, so DrawnBoxes afterwards shows what the board
        // drew under and over its other content together.
        quest_test::Frame(
            [this](render::Graphics& g)
            {
                m_board->PreDraw(&g, nullptr);
                m_board->PostDraw(&g, nullptr);
            });
    }
    void TearDownProbe()
    {
        // The pointer leaves the scene's list before the field is destroyed. The checks let this
        // run twice, without a probe, or after the board has gone: a test may have cleaned up
        // already, and TearDown calls it again.
        if (m_probe && m_board && m_board->GetScene())
            std::erase(m_board->GetScene()->m_popupFields, m_probe.get());
        m_probe.reset();
    }
    // gtest calls TearDown before the fixture's destructor, so the probe is out of the scene by
    // the time the board is reset there. This also holds when an ASSERT has ended the test early.
    void TearDown() override { TearDownProbe(); }

    Game* game = nullptr;
    std::unique_ptr<GameBoard> m_board;
    std::unique_ptr<ProbeField> m_probe;
    std::vector<std::string> m_events;
};

// ---- Init

TEST_F(GameBoardTest, InitBuildsEveryControlAndAttachesTheScene)
{
    // The default data is complete, so every step of Init has to succeed: failed step 0, and an
    // empty log at the end of the test.
    GameBoard& board = Make();
    EXPECT_EQ(board.GetFailedStep(), 0);
    ASSERT_NE(board.GetScene(), nullptr);
    EXPECT_EQ(board.GetScene()->GetName(), L"hall");
    EXPECT_EQ(board.GetName(), "Game");
    EXPECT_EQ(board.GetMusicId(), "1");
    EXPECT_EQ(board.GetAmbientSoundsId(), "hall_theme");
    // The board takes the shared pool registered under the id 1 instead of making its own. The
    // routing test relies on this when it registers a probe under the same id.
    EXPECT_EQ(board.GetPool(), Sexy::QstGameControllerScene::Instance()->GetPool(L"1"));
    EXPECT_EQ(board.GetPool()->GetWidgetCount(), 1u);
    // The top board waits for the frame manager, top-most.
    ASSERT_NE(board.GetTopBoard(), nullptr);
    // Init only queues the top board. It is not listed until the manager's next Update, so the
    // check reads the pending adds.
    const auto& adds = game->GetFrameManager()->GetPendingAdds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].frame, board.GetTopBoard());
    for (int i = 0; i < GameBoard::kMapFrames; ++i)
    {
        ASSERT_NE(board.GetMapFrameLayer(i), nullptr);
        EXPECT_FALSE(board.GetMapFrameLayer(i)->IsVisible());
    }
    // -1 stands for no hover frame shown, which agrees with all the frame layers being hidden.
    EXPECT_EQ(board.GetMapFrame(), -1);
    // These two belong to the minigame set. They start both hidden and at zero opacity, since the
    // board keeps visibility and opacity in step.
    for (gui::GButton* hidden : {board.GetRestartButton(), board.GetSkipButton()})
    {
        EXPECT_FALSE(hidden->IsVisible());
        EXPECT_EQ(hidden->GetAlpha(), 0.0f);
    }
    EXPECT_TRUE(m_log.entries.empty());
}

// The state bounds keep the pictures' own coordinates, while the button's position is the shifted
// centre. For the chest, 900 + 40 / 2 - 164 = 756; for the hint button, which is 50 wide, 200 + 25
// - 164 = 61.
TEST_F(GameBoardTest, EveryButtonSitsTheInterfaceOffsetLeftOfItsPictures)
{
    GameBoard& board = Make();
    const struct
    {
        const char* what;
        layer::Layer* button;
        int x;
    } cases[] = {
        {"chest", board.GetChestButton(), 900}, {"journal", board.GetJournalButton(), 300},
        {"menu", board.GetMenuButton(), 360},   {"map", board.GetMapButton(), 420},
        {"restart", board.GetRestartButton(), 480}, {"skip", board.GetSkipButton(), 540},
        {"hint", board.GetHintButton(), 200},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.button, nullptr) << c.what;
        // A button stands on the centre of its pictures.
        const auto& bounds = dynamic_cast<gui::GameControl*>(c.button)->GetStateBounds();
        EXPECT_EQ(bounds.x, c.x) << c.what;
        EXPECT_EQ(c.button->GetPosition().x, float(bounds.x + bounds.width / 2 + kOffset)) << c.what;
    }
}

TEST_F(GameBoardTest, AButtonsOwnLayersMoveWithIt)
{
    GameBoard& board = Make();
    // Each hover frame of the map shares the map's pictures and shows over them, not at the
    // pictures' unmoved place 164 px to the right.
    const float map = board.GetMapButton()->GetPosition().x;
    for (int i = 0; i < GameBoard::kMapFrames; ++i)
    {
        layer::Layer* frame = board.GetMapFrameLayer(i);
        ASSERT_NE(frame, nullptr);
        // A frame's position is relative to its button, so the two are added. The button's centre
        // is at 420 + 20 - 164 = 276 and the picture has to start at 256, which leaves -20 for the
        // frame itself.
        EXPECT_EQ(map + frame->GetPosition().x, float(420 + kOffset)) << "frame " << i;
    }
}

// A totem opened before Init gives a chest that is fully visible at once, while one opened later
// makes the chest fade in. Both cases then run the same 15 updates: 0.25 s at 2 per second takes a
// closed chest to 0.5 and leaves an open one at 1.
TEST_F(GameBoardTest, TheChestFollowsTheOpenedTotem)
{
    for (bool opened : {false, true})
    {
        SCOPED_TRACE(opened ? "opened" : "closed");
        // Has to be set before Make, because the starting opacity of the chest is decided in Init.
        game->Player().mTotemData->m_isOpened = opened;
        GameBoard& board = Make();
        EXPECT_EQ(board.GetChestButton()->IsVisible(), opened);
        EXPECT_EQ(board.GetChestButton()->GetAlpha(), opened ? 1.0f : 0.0f);
        // Opened while the board shows: it fades in at 2 per second.
        game->Player().mTotemData->m_isOpened = true;
        Run(15);
        EXPECT_TRUE(board.GetChestButton()->IsVisible());
        EXPECT_NEAR(board.GetChestButton()->GetAlpha(), opened ? 1.0f : 0.5f, 1e-4f);
        m_board.reset();
    }
}

TEST_F(GameBoardTest, AnEmptyListNameKeepsTheScenesList)
{
    WriteScene("hall", HogScene({"first", "second"}));
    Sexy::QstScene* scene = Sexy::StoreAll::Instance()->GetLevel(L"hall");
    // The selection is made on the stored scene before any board exists. The case with the empty
    // name runs first and has to find it untouched; the next one names the first list and replaces
    // it.
    scene->SetCurrentRomashka(L"second");
    for (const auto& [list, shown] : {std::pair{L"", L"second"}, std::pair{L"first", L"first"}})
    {
        GameBoard& board = Make(list);
        // The board works on the very object the store handed out. Without this, the selection
        // above would say nothing about the board.
        ASSERT_EQ(board.GetScene(), scene);
        ASSERT_NE(scene->GetCurrentRomashka(), nullptr);
        EXPECT_EQ(scene->GetCurrentRomashka()->GetName(), shown) << list;
    }
}

// Init works in numbered steps and stops at the first one that fails. Each case leaves out one
// picture and expects that step's number, no scene and no top board, and then drives the
// half-built board through its handlers to show that they cope with what is absent.
TEST_F(GameBoardTest, AMissingPictureStopsInitAtItsStepAndTheBoardRunsWithoutScene)
{
    const struct
    {
        const char* missing;
        int step;
    } cases[] = {
        {"int/chest/ac", 3},  {"int/svaya", 3},        {"int/book/pr", 6},     {"int/menu/in", 7},
        {"int/map/ac", 8},    {"int/map/ac_anim/7", 8}, {"int/hint/back", 9},   {"int/hint/maska", 9},
        {"int/restart/pr", 10}, {"int/skip/button", 11}, {"int/skip/back", 11},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.missing);
        EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/interface_final", InterfaceRows(c.missing)));
        // The set the game state keeps is read again, as a game started on this data would.
        Sexy::GameControllerCommon::Instance()->DeletePictureSets();
        // Cleared for each case, so that the step line searched for below comes from this Init and
        // not from the case before.
        m_log.entries.clear();
        m_board = std::make_unique<GameBoard>(L"hall");
        EXPECT_NE(m_board->Init(), CV_OK);
        EXPECT_EQ(m_board->GetFailedStep(), c.step);
        EXPECT_EQ(m_board->GetScene(), nullptr);
        EXPECT_EQ(m_board->GetTopBoard(), nullptr);
        const bool stepLine = std::any_of(m_log.entries.begin(), m_log.entries.end(), [&c](const std::wstring& e)
                                          { return e.find(L"step " + std::to_wstring(c.step)) != std::wstring::npos; });
        EXPECT_TRUE(stepLine);
        // A button with missing pictures is not kept.
        for (widget::Widget* later : std::initializer_list<widget::Widget*>{
                 c.step <= 10 ? m_board->GetSkipButton() : nullptr, c.step <= 9 ? m_board->GetRestartButton() : nullptr,
                 c.step <= 8 ? m_board->GetHintButton() : nullptr, c.step <= 3 ? m_board->GetJournalButton() : nullptr})
            EXPECT_EQ(later, nullptr);
        // Without its scene the board still updates, draws, routes and answers its buttons.
        Run(3);
        DrawBoth();
        // The point lies over the scene area, where a complete board would pass the pointer on to
        // its scene and pool.
        const math::Point3 point(100.5f, 200.5f, 0.0f);
        m_board->OnWidgetMouseDown(point, input::MOUSE_LEFT);
        m_board->OnWidgetMouseUp(point, input::MOUSE_LEFT);
        m_board->OnWidgetMouseMove(point);
        m_board->OnWidgetMouseDrag(point);
        m_board->OnKeyDown(input::KeyboardButton(GameBoard::kKeySkipHog));
        for (widget::Button* button : std::initializer_list<widget::Button*>{
                 m_board->GetRestartButton(), m_board->GetSkipButton(), m_board->GetHintButton()})
            if (button)
                m_board->OnButtonClick(button);
        m_board->OnCompleteStartTransform();
        EXPECT_EQ(m_board->GetMusicId(), "1");
        // Unloading has to work as well when Init stopped early and there is no top board to take
        // off.
        m_board->UnloadRes();
        m_board.reset();
    }
}

TEST_F(GameBoardTest, AMissingInterfaceImageIsNotDrawnAndTheSetMissingLeavesOnlyTheScene)
{
    // Unlike a button's picture, this one is only drawn by the board. Its absence is logged, but
    // Make still expects Init to succeed.
    EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/interface_final", InterfaceRows("int/items/frame")));
    GameBoard& board = Make();
    ASSERT_NE(board.GetScene(), nullptr);
    // The board's line, and the pool's when it had not taken its frame before.
    ASSERT_GE(m_log.entries.size(), 1u);
    ASSERT_LE(m_log.entries.size(), 2u);
    for (const std::wstring& entry : m_log.entries)
        EXPECT_NE(entry.find(L"int/items/frame"), std::wstring::npos);
    // Boxes are left, top, right, bottom. With the offset the paper covers -14, 660 to 186, 740.
    DrawBoth();
    // Drawn: the paper (150, 660) moved 164 left; not drawn: the frame (140, 650).
    const auto boxes = quest_test::DrawnBoxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), std::vector<int>{150 + kOffset, 660, 350 + kOffset, 740}),
              boxes.end());
    EXPECT_EQ(std::find(boxes.begin(), boxes.end(), std::vector<int>{140 + kOffset, 650, 360 + kOffset, 750}),
              boxes.end());

    m_board.reset();
    // Now the whole folder goes. The outcome differs from a single missing button picture: Init
    // still succeeds and the scene is there, but no chest button is made and one line is logged.
    std::filesystem::remove_all("data.dat/gui/interface_final");
    // The game state would otherwise hand out the set it already holds, and the removed folder
    // would go unnoticed.
    Sexy::GameControllerCommon::Instance()->DeletePictureSets();
    m_log.entries.clear();
    GameBoard& bare = Make();
    EXPECT_NE(bare.GetScene(), nullptr);
    EXPECT_EQ(bare.GetChestButton(), nullptr);
    EXPECT_EQ(m_log.entries.size(), 1u);
    Run(2);
    DrawBoth();
}

// Both the game state and a board hold on to the picture sets. The test follows the textures
// through three stages: the board goes and the game keeps them, the game lets go and the board
// keeps them, and then neither holds them and they are unloaded.
TEST_F(GameBoardTest, BoardsShareTheInterfaceAndQuestionPicturesUntilTheGameReleasesThem)
{
    PsdItemSet* set = Make().GetPictureSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set, Sexy::GameControllerCommon::Instance()->GetRamka());
    PsdItemSet* question = Sexy::GameControllerCommon::Instance()->GetQuestion();
    // An image the board takes, a button's picture, the start question's back.
    const std::vector<std::wstring> keys = {render::Render::ImageKey(L"int/back", set->m_container),
                                            render::Render::ImageKey(L"int/menu/in", set->m_container),
                                            render::Render::ImageKey(L"back", question->m_container)};
    // Textures are compared by address. A null entry means that the picture is not loaded, and the
    // same address later means that it was not decoded again.
    const std::vector<const void*> first = quest_test::LoadedTextures(keys);
    EXPECT_EQ(std::count(first.begin(), first.end(), nullptr), 0);
    // The board goes, its pictures stay decoded, and the next board is built from the very same ones.
    m_board.reset();
    EXPECT_EQ(Make().GetPictureSet(), set);
    // Equal keys would not be enough here; equal addresses show that the second board uses the
    // textures the first one loaded.
    EXPECT_EQ(quest_test::LoadedTextures(keys), first);

    // The game releases its pictures before its frames: the board still shows its own until it goes.
    Sexy::GameControllerCommon::Instance()->DeletePictureSets();
    EXPECT_NE(quest_test::LoadedTexture(keys[0]), nullptr);
    DrawBoth();
    m_board.reset();
    // The board was the last holder, so its end has to unload all three pictures, the question's
    // among them.
    EXPECT_EQ(quest_test::LoadedTextures(keys), std::vector<const void*>(keys.size(), nullptr));

    // A board after the release opens the set again.
    GameBoard& again = Make();
    ASSERT_NE(again.GetPictureSet(), nullptr);
    EXPECT_NE(again.GetPictureSet()->m_container, nullptr);
    EXPECT_EQ(again.GetFailedStep(), 0);
    DrawBoth();
    const auto boxes = quest_test::DrawnBoxes();
    // The back is 1024 x 128 at 0, 640, so shifted it runs from -164 to 860 across and from 640 to
    // 768 down.
    const std::vector<int> back = {kOffset, 640, 1024 + kOffset, 768};
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), back), boxes.end());
}

// ---- Frame by frame

TEST_F(GameBoardTest, TheNewSceneFadesInAfterTheExitZoomAndIsEnteredOnce)
{
    // When zooming out the new scene waits until the old one's zoom has passed 0.8. With 0.1 s
    // that is 0.08 s or 4.8 frames, so five updates pass and the sixth moves the fade. With 0.4 s
    // it is 0.32 s or 19.2 frames, hence frame 21. Zero and negative settings give the same result
    // as no setting.
    const struct
    {
        const char* what;
        const char* timeZoom;
        bool zoomIn;
        // The first frame whose update moves the fade-in.
        int fadeFrom;
    } cases[] = {
        {"zoom in, no TimeZoom", nullptr, true, 2},
        {"zoom in, TimeZoom 0", "0", true, 2},
        {"zoom out, no TimeZoom: 0.1 s, the fade after 0.8", nullptr, false, 6},
        {"zoom out, TimeZoom 0", "0", false, 6},
        {"zoom out, negative TimeZoom", "-3", false, 6},
        {"zoom out, TimeZoom 0.4", "0.4", false, 21},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the TimeZoom of the case before, so that a case without one really runs on the
        // default.
        gGameConfig.Load(L"res/none.xml");
        if (c.timeZoom)
            gGameConfig.SetValue("TimeZoom", "SceneExit", c.timeZoom);
        WriteScene("cellar", "<Scene><Field name=\"main\" mask=\"main/\"/></Scene>");
        WritePicture("cellar", {{"main/bg", 0, 0, 1024, 768, 0}});
        // The scene being left is taken from the store and handed over by pointer. The board has
        // to hold it only while the fade-in still runs.
        Sexy::QstScene* previous = Sexy::StoreAll::Instance()->GetLevel(L"cellar");
        GameBoard& board = Make();
        board.StartSceneTransition(previous, c.zoomIn, 300, 200);
        EXPECT_EQ(board.GetTransitionPoint().x, 300.0f);
        // The new scene is made transparent when the transition starts, before any update, so it
        // cannot flash up in the first frame.
        EXPECT_EQ(board.GetScene()->m_colour.a, 0.0f);
        int fadeFrom = 0, entered = 0;
        // The loop ends with the frame that enters the scene. The limit of 120 keeps a transition
        // that never finishes from hanging the test; entered then stays 0 and the difference
        // checked below fails.
        for (int frame = 1; frame <= 120 && !entered; ++frame)
        {
            board.Update(kFrame);
            if (!fadeFrom && board.GetFadeIn() > 0.0f)
                fadeFrom = frame;
            if (board.IsSceneEntered())
                entered = frame;
            EXPECT_EQ(board.GetScene()->m_colour.a, board.GetFadeIn());
            // The scene left is held until the fade-in ends.
            EXPECT_EQ(board.GetPreviousScene() == nullptr, board.GetFadeIn() == 1.0f) << frame;
        }
        EXPECT_EQ(fadeFrom, c.fadeFrom);
        EXPECT_FALSE(board.IsZoomRunning());
        // The value runs in opposite directions: a finished zoom in rests at 0 and a finished zoom
        // out at 1.
        EXPECT_EQ(board.GetZoomValue(), c.zoomIn ? 0.0f : 1.0f);
        // The fade lasts one second.
        EXPECT_GE(entered - fadeFrom, 59);
        EXPECT_LE(entered - fadeFrom, 60);
        m_board.reset();
    }
}

// The hover is set once and never taken back, so the states change by the board's clock alone:
// playing, resting, idle and then playing again.
TEST_F(GameBoardTest, TheMapButtonPlaysTenFramesAndThenRests)
{
    GameBoard& board = Make();
    gui::GButton* map = board.GetMapButton();
    map->SetOverState(true, false);
    std::vector<int> starts;
    int restingAt = 0, idleAt = 0;
    for (int frame = 1; frame <= 400 && !idleAt; ++frame)
    {
        // The frame is read before and after the update. A start is recorded when it changes
        // during play, so the step from -1 to 0 in the first update counts as the first of the
        // ten.
        const int before = board.GetMapFrame();
        board.Update(kFrame);
        const int now = board.GetMapFrame();
        if (board.GetMapState() == GameBoard::MAP_PLAYING && now != before)
            starts.push_back(frame);
        if (!restingAt && board.GetMapState() == GameBoard::MAP_RESTING)
        {
            restingAt = frame;
            // The hover stays; the rest ignores it.
        }
        if (restingAt && board.GetMapState() == GameBoard::MAP_IDLE)
            idleAt = frame;
        // Exactly the current frame's layer shows. At -1 the comparison is false for each index,
        // so all of them have to be hidden.
        for (int i = 0; i < GameBoard::kMapFrames; ++i)
            ASSERT_EQ(board.GetMapFrameLayer(i)->IsVisible(), i == now) << frame << " layer " << i;
        if (restingAt && !idleAt)
        {
            ASSERT_EQ(now, 0) << "the first frame stays shown while resting";
        }
    }
    ASSERT_EQ(starts.size(), 10u);
    EXPECT_EQ(starts[0], 1);
    // About 9 updates or 0.15 s for each picture. The tolerance of one allows for frame times that
    // do not add up exactly to the limit.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 9, 1) << i;
    EXPECT_NEAR(restingAt - starts.back(), 9, 1);
    // The rest takes 3 s, or 180 updates. With ten pictures of 9 updates before it, the cycle ends
    // near update 271, well inside the loop's limit of 400.
    EXPECT_NEAR(idleAt - restingAt, 180, 1);
    // Still hovered: the next update plays again.
    board.Update(kFrame);
    EXPECT_EQ(board.GetMapState(), GameBoard::MAP_PLAYING);
}

// The ordinary and the minigame controls share the interface bar, so one set has to be gone before
// the other begins to show. Both directions of the change are checked update by update.
TEST_F(GameBoardTest, TheControlSetsCrossFadeAndSkipWaitsForItsCharge)
{
    GameBoard& board = Make();
    ProbeField& field = Probe();
    // One update passes in the ordinary state first, so the change below comes to a board that is
    // already running.
    Run(1);
    field.minigame = true;
    field.message = L"Put the stones in order";
    // Each helper gives the highest opacity in its set, so a single value above zero means that
    // something of that set can be seen.
    const auto normalUp = [&board] { return std::max(board.GetMapButton()->GetAlpha(), board.GetHintButton()->GetAlpha()); };
    const auto minigameUp = [&board]
    { return std::max({board.GetRestartButton()->GetAlpha(), board.GetSkipButton()->GetAlpha(), board.GetMessageOpacity()}); };
    int restartShown = 0, skipShown = 0;
    for (int frame = 1; frame <= 700; ++frame)
    {
        board.Update(kFrame);
        ASSERT_FALSE(normalUp() > 0.0f && minigameUp() > 0.0f) << "both sets show at frame " << frame;
        // Visibility has to follow opacity in every update: a button at zero is hidden, and one
        // with any opacity is shown.
        for (gui::GButton* button : {board.GetRestartButton(), board.GetSkipButton(), board.GetMapButton()})
            ASSERT_EQ(button->IsVisible(), button->GetAlpha() != 0.0f) << frame;
        if (!restartShown && board.GetRestartButton()->IsVisible())
            restartShown = frame;
        if (!skipShown && board.GetSkipButton()->IsVisible())
            skipShown = frame;
    }
    // The normal set takes half a second to go; the skip button waits for 10 s of minigame.
    EXPECT_NEAR(restartShown, 31, 1);
    EXPECT_NEAR(skipShown, 601, 1);
    // 700 updates are 11.7 s, longer than the 10 s charge, so this also shows that the charge
    // stops at 1.
    EXPECT_EQ(board.GetSkipCharge(), 1.0f);
    // The pool is suppressed while the minigame controls are up and released again once the
    // ordinary set is back.
    EXPECT_EQ(board.GetPool()->m_suppressed, true);

    // Back to the scene: the minigame set goes first, the charge stays.
    field.minigame = false;
    field.message.clear();
    for (int frame = 1; frame <= 120; ++frame)
    {
        board.Update(kFrame);
        ASSERT_FALSE(normalUp() > 0.0f && minigameUp() > 0.0f) << "both sets show at frame " << frame;
    }
    // 120 updates are enough for one set to leave and the other to arrive in full.
    EXPECT_EQ(normalUp(), 1.0f);
    EXPECT_EQ(board.GetSkipCharge(), 1.0f);
    EXPECT_FALSE(board.GetPool()->m_suppressed);
}

// The player's flag records that the question has been dealt with. It is set even where the config
// turns the question off, so switching the setting on later would not bring the question up for
// that player.
TEST_F(GameBoardTest, TheStartTutorialQuestionIsAskedOncePerPlayer)
{
    const struct
    {
        const char* what;
        const char* config;
        bool shown;
    } cases[] = {{"default", nullptr, true}, {"configured off", "0", false}, {"configured on", "1", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gGameConfig.Load(L"res/none.xml");
        if (c.config)
            gGameConfig.SetValue("ShowStartTutorialDialog", "Game", c.config);
        Sexy::GameControllerCommon::GetPlayerInfo()->mSkipTutorialAsk = false;
        GameBoard& board = Make();
        widget::FrameManager* frames = game->GetFrameManager();
        // Init has already queued the top board, so only the difference from this count tells
        // whether the question was queued.
        const size_t before = frames->GetPendingAdds().size();
        Run(2);
        EXPECT_TRUE(Sexy::GameControllerCommon::GetPlayerInfo()->mSkipTutorialAsk);
        EXPECT_EQ(board.IsQuestionShown(), c.shown);
        EXPECT_EQ(frames->GetPendingAdds().size() - before, c.shown ? 1u : 0u);
        m_board.reset();
        // Lets the manager work through what the case left queued, so the next case starts from a
        // settled list.
        frames->Update(0.0f);
    }
    // Answered yes: the tutorial starts and the question leaves the screen, kept by the board.
    Sexy::GameControllerCommon::GetPlayerInfo()->mSkipTutorialAsk = false;
    gGameConfig.Load(L"res/none.xml");
    GameBoard& board = Make();
    Run(1);
    // The question was only queued by the board's update. It gets its frame manager when the
    // manager lists it, which the next check needs.
    game->GetFrameManager()->Update(0.0f);
    ASSERT_NE(board.GetQuestion()->GetFrameManager(), nullptr);
    board.OnStartTutorialYes();
    EXPECT_EQ(board.GetQuestion()->GetFrameManager(), nullptr);
    EXPECT_TRUE(Sexy::GameControllerCommon::GetPlayerInfo()->mIsTutorialStarted);
    EXPECT_TRUE(Sexy::GameControllerCommon::GetPlayerInfo()->mIsShowTutorial);
    // Called directly after yes to check the other answer on the same board: it turns the
    // tutorial's display off again.
    board.OnStartTutorialNo();
    EXPECT_FALSE(Sexy::GameControllerCommon::GetPlayerInfo()->mIsShowTutorial);
}

// Either flag has to stop the board's clock. The loop goes over pointers to the two, so each is
// set and cleared alone.
TEST_F(GameBoardTest, AnInactiveGameOrAnOpenMenuFreezesTheBoard)
{
    for (bool* flag : {&game->mInactive, &game->mGameMenuOpen})
    {
        GameBoard& board = Make();
        ProbeField& field = Probe();
        field.minigame = true;
        Run(1);
        // Bubble, tooltip and highlight are started first, so that there are movements under way
        // to be frozen. The probe's minigame does the same for the skip charge and the hint
        // button's fade.
        board.OnSceneMessage(L"Hello", L"", L"", 5.0f);
        board.OnPoolTooltip(L"Key", L"", L"", 5.0f);
        board.GetPool()->HighlightItem(nullptr);
        Run(1);
        const float charge = board.GetSkipCharge();
        const float slide = board.GetMessageBubble()->GetSlide();
        const float tip = board.GetToolTip()->GetOpacity();
        const float hint = board.GetHintButton()->GetAlpha();
        *flag = true;
        Run(30);
        // Compared exactly, not nearly: thirty frozen updates must not change these values at all.
        EXPECT_EQ(board.GetSkipCharge(), charge);
        EXPECT_EQ(board.GetMessageBubble()->GetSlide(), slide);
        EXPECT_EQ(board.GetToolTip()->GetOpacity(), tip);
        EXPECT_EQ(board.GetHintButton()->GetAlpha(), hint);
        *flag = false;
        Run(30);
        // The charge has to go on from where it stopped, which shows that the freeze does not
        // outlast the flag.
        EXPECT_GT(board.GetSkipCharge(), charge);
        // The probe has to leave the scene while the board still gives access to it, so this comes
        // before the reset.
        TearDownProbe();
        m_board.reset();
    }
}

// ---- Input

TEST_F(GameBoardTest, ThePointerReachesThePoolAndTheSceneInTheirOrder)
{
    // A press goes to the pool first and reaches the scene only if the pool did not take it.
    // Releases and moves go to the scene first and then to the pool, and a drag goes to the scene
    // alone. With the scene's flag set the pool hears nothing, even though it would take the
    // press.
    std::vector<std::string>& log = m_events;
    const struct
    {
        const char* what;
        bool frog;
        bool poolTakes;
        std::vector<std::string> events;
    } cases[] = {
        {"scene with inventory",
         false,
         false,
         {"pool down 10,20 11", "scene down 10,20", "scene up 10,20", "pool up 10,20", "scene move 10,20",
          "pool move 10,20", "scene drag 10,20"}},
        {"the pool takes the press", false, true,
         {"pool down 10,20 11", "scene up 10,20", "pool up 10,20", "scene move 10,20", "pool move 10,20",
          "scene drag 10,20"}},
        {"is_frog scene", true, true, {"scene down 10,20", "scene up 10,20", "scene move 10,20", "scene drag 10,20"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Not deleted here: the pool is handed to the controller by AdoptPool. It has to be
        // registered before Make, because the board looks up its pool in Init.
        auto* pool = new ProbePool(log);
        pool->takes = c.poolTakes;
        Sexy::QstGameControllerScene::Instance()->AdoptPool(L"1", pool);
        GameBoard& board = Make();
        ASSERT_EQ(board.GetPool(), pool);
        Probe();
        // Set on the scene directly, so the same scene file serves all three cases.
        board.GetScene()->m_isHog = c.frog;
        // Building the board may already have reached the probe pool. Only the pointer calls below
        // should be compared.
        log.clear();
        // Fractions are cut off toward zero.
        const math::Point3 point(10.9f, 20.7f, 0.0f);
        board.OnWidgetMouseDown(point, input::MouseButton(2));
        board.OnWidgetMouseUp(point, input::MouseButton(2));
        board.OnWidgetMouseMove(point);
        board.OnWidgetMouseDrag(point);
        // The expected lists have no entry for the double click, so it must reach neither the pool
        // nor the scene.
        board.OnWidgetMouseDoubleClick(point, input::MOUSE_LEFT);
        EXPECT_EQ(log, c.events);
        // The pointer's place is kept as whole numbers, and it is kept in the flagged scene too,
        // where the pool is left out.
        EXPECT_EQ(game->mPointerPos[0], 10);
        EXPECT_EQ(game->mPointerPos[1], 20);
        // The store keeps the scene for the next case, so the flag must not stay on it.
        board.GetScene()->m_isHog = false;
        TearDownProbe();
        m_board.reset();
    }
}

// The held item's picture goes where the pointer is, whoever hears the pointer: the board, a held
// button's drag, or a button of the interface over the board.
TEST_F(GameBoardTest, TheDraggedItemFollowsThePointerOverTheBoardItsButtonsAndWithTheButtonHeld)
{
    WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/key", 600, 500, 100, 40, 1}});
    WriteScene("hall", "<Scene ambient_sounds=\"hall_theme\"><Item name=\"key\"><State name=\"normal\" "
                       "image=\"main/key\"/></Item><Field name=\"main\" mask=\"main/\"/></Scene>");
    GameBoard& board = Make();
    widget::FrameManager* frames = game->GetFrameManager();
    // Covers the whole screen, so the frame manager finds the board under each of the points used
    // below.
    board.SetHitRect(0, 0, 1024, 768);
    frames->AddFrame(&board, false, true, false);
    struct Unlist
    {
        widget::FrameManager* frames;
        GameBoard* board;
        // The manager holds a bare pointer to a board the fixture owns. A destructor does the
        // removal because a failed ASSERT returns from the test at once and would skip a call
        // placed at its end.
        ~Unlist() { frames->RemoveFrame(board, false, false); }
    } unlist{frames, &board};
    // The board is only queued until now; pointer events go to listed frames.
    frames->Update(0.0f);
    std::wstring name = L"hall:key";
    Sexy::QstItem* key = Sexy::QstGameControllerScene::Instance()->FindItem(name);
    ASSERT_NE(key, nullptr);
    board.GetPool()->StartDrag(key, L"");
    ASSERT_NE(board.GetPool()->m_dragItem, nullptr);
    // Full opacity from the start, so the item is drawn in the first frame without waiting for a
    // fade.
    board.GetPool()->m_dragItem->m_alpha = 1.0f;

    gui::GButton* journal = board.GetJournalButton();
    ASSERT_NE(journal, nullptr);
    const math::Point3 overJournal = journal->GetPosition();
    const struct
    {
        const char* what;
        bool held;
        input::Point to;
    } moves[] = {
        {"a move over the scene", false, {100, 100}},
        {"a drag with the button held", true, {300, 200}},
        {"a move over the journal button", false, {overJournal.x, overJournal.y}},
    };
    for (const auto& m : moves)
    {
        SCOPED_TRACE(m.what);
        // Goes through the manager and not straight to the board, so the move over the journal
        // button is heard by the button, as in play. The item has to follow all the same.
        ASSERT_EQ(m.held ? frames->OnMouseDrag(m.to) : frames->OnMouseMove(m.to), CV_OK);
        // Draws of the move before would still hold the item's earlier box, so they are cleared.
        quest_test::TheRender().draws.clear();
        quest_test::Frame([&](render::Graphics& g) { ASSERT_EQ(frames->Draw(&g), CV_OK); });
        // The key, 100 x 40, at half size centred at the pointer + (54, 59).
        const int cx = int(m.to.x) + 54, cy = int(m.to.y) + 59;
        // Half of 100 x 40 is 50 x 20, so the box reaches 25 and 10 from its centre. For the
        // pointer at 100, 100 the centre is 154, 159 and the box 129, 149 to 179, 169.
        const std::vector<int> expected{cx - 25, cy - 10, cx + 25, cy + 10};
        const auto boxes = quest_test::DrawnBoxes();
        EXPECT_NE(std::find(boxes.begin(), boxes.end(), expected), boxes.end()) << ::testing::PrintToString(boxes);
    }
    // The drag ends while the board and the item's scene are still there, since the pool outlives
    // both.
    board.GetPool()->EndDrag(false);
}

TEST_F(GameBoardTest, TheKeyHCompletesTheCurrentList)
{
    WriteScene("hall", HogScene({"list1"}));
    GameBoard& board = Make(L"list1");
    Sexy::QstRomashka* list = board.GetScene()->GetCurrentRomashka();
    ASSERT_NE(list, nullptr);
    // Another key first: the item has to stay unfound, so that the check below can credit only the
    // right key.
    board.OnKeyDown(input::KeyboardButton('g'));
    EXPECT_FALSE(list->m_items[0]->m_isFound);
    board.OnKeyDown(input::KeyboardButton(GameBoard::kKeySkipHog));
    EXPECT_TRUE(list->m_items[0]->m_isFound);
}

// A click spends the charge only if a hint was really given. Neither the scene without anything to
// hint at nor the tutorial's refusal may cost the player the charge.
TEST_F(GameBoardTest, TheHintButtonAsksTheSceneOnlyWhenChargedAndAllowed)
{
    const struct
    {
        const char* what;
        bool charged;
        bool tutorial;
        bool keepsCharge;
    } cases[] = {
        {"not charged: nothing", false, false, true},
        // The demo scene has nothing to hint at: ShowHint answers false.
        {"charged, nothing to hint: the charge stays", true, false, true},
        {"charged, the tutorial refuses", true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameBoard& board = Make();
        Sexy::GameControllerCommon::GetPlayerInfo()->mIsShowTutorial = c.tutorial;
        HintButton* hint = board.GetHintButton();
        // Trying to use the button empties any charge it starts with, which gives the uncharged
        // case.
        if (!c.charged)
            hint->TryUse();
        // The button is updated alone until it is ready. The limit of 2000 updates, about 33 s,
        // ends the wait if it never charges, and the check below then fails.
        for (int i = 0; c.charged && i < 2000 && !hint->IsReady(); ++i)
            hint->Update(kFrame);
        ASSERT_EQ(hint->IsReady(), c.charged);
        board.OnButtonClick(hint);
        EXPECT_EQ(hint->IsReady(), c.charged && c.keepsCharge);
        // The player's data is shared by all boards, so the flag is cleared before the next case.
        Sexy::GameControllerCommon::GetPlayerInfo()->mIsShowTutorial = false;
        m_board.reset();
    }
}

TEST_F(GameBoardTest, TheButtonsOpenTheirWindowsAndTheWindowsCloseThroughTheBoard)
{
    // The map's pictures: its back and close button are all it needs to open.
    EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/map_final",
                                       {{"back", 100, 50, 800, 600, 0}, {"close/in", 860, 60, 30, 30, 1},
                                        {"close/ac", 860, 60, 30, 30, 2}, {"close/pr", 860, 60, 30, 30, 3}}));
    // Makes the game state read its sets again, so that the map folder just written is found.
    Sexy::GameControllerCommon::Instance()->DeletePictureSets();
    GameBoard& board = Make();
    widget::FrameManager* frames = game->GetFrameManager();
    // Shown, as the game shows it; the test keeps it.
    frames->AddFrame(&board, false, true, false);
    frames->Update(0.0f);

    board.OnButtonClick(board.GetMapButton());
    ASSERT_NE(board.GetMapWindow(), nullptr);
    frames->Update(0.0f);
    // While the map is open it has to hold the input, so that clicks do not get through to the
    // board below.
    EXPECT_TRUE(frames->IsModalFrame(board.GetMapWindow()));
    board.CloseMap();
    // The board forgets the window at once, while the manager finishes the removal in the update
    // that follows.
    EXPECT_EQ(board.GetMapWindow(), nullptr);
    frames->Update(0.0f);

    // Without its pictures the menu is not shown and the board goes on.
    board.OnButtonClick(board.GetMenuButton());
    // The open-menu flag freezes the board, so it must not be set for a menu that could not be
    // shown.
    EXPECT_FALSE(game->mGameMenuOpen);
    EXPECT_TRUE(frames->GetPendingAdds().empty());

    std::vector<quest_test::LayerRow> menuRows = {{"back", 312, 134, 400, 500, 0}};
    int index = 1;
    // The values in braces are evaluated from left to right, so y uses the index before it is
    // raised: index 2 gives 150 and index 3 gives 250.
    for (const char* prefix : {"close/", "resume/resume_", "options/options_", "menu/menu_"})
        for (const char* state : {"in", "ac", "pr"})
            menuRows.push_back({std::string(prefix) + state, 412, 150 + 100 * (index / 3), 200, 60, index++});
    EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/game_menu", menuRows));
    board.OnButtonClick(board.GetMenuButton());
    EXPECT_TRUE(game->mGameMenuOpen);
    frames->Update(0.0f);
    // The last frame in the list is the top one, which has to be the menu just opened.
    auto* menu = dynamic_cast<GameMenu*>(frames->GetFrames().back().first);
    ASSERT_NE(menu, nullptr);
    // Options keeps the menu under the options dialog, which has no pictures here and is not shown.
    menu->OnButtonClick(menu->GetOptionsButton());
    frames->Update(0.0f);
    EXPECT_EQ(frames->GetFrames().back().first, menu);
    // Resume closes it; the flag goes with the menu object.
    menu->OnButtonClick(menu->GetResumeButton());
    // The menu does not vanish with the click but goes during later updates. Sixty steps of 1/30 s
    // allow it two seconds.
    for (int i = 0; i < 60 && game->mGameMenuOpen; ++i)
        frames->Update(1.0f / 30);
    EXPECT_FALSE(game->mGameMenuOpen);
    // The flag alone would not show that the object has left the manager, so the listed frames are
    // searched as well.
    for (const auto& entry : frames->GetFrames())
        EXPECT_EQ(dynamic_cast<GameMenu*>(entry.first), nullptr);

    // The restart and skip buttons ask the scene; UnloadRes takes the frames off.
    board.OnButtonClick(board.GetRestartButton());
    board.OnButtonClick(board.GetSkipButton());
    // Takes the top board off the screen and leaves the cursor at type 1, whatever the windows had
    // set before.
    board.UnloadRes();
    EXPECT_EQ(board.GetTopBoard(), nullptr);
    EXPECT_EQ(game->GetCursorType(), 1);
    // The fixture still owns the board, so it is only taken off the list here and destroyed later
    // by the fixture.
    frames->RemoveFrame(&board, false, false);
}

} // namespace

// ---- The services a board is handed

namespace
{

// Services of their own: what the board writes and asks lands here, not on the game.
class RecordingServices : public GameServices
{
public:
    // Each call adds a word to one string, which records the order of the calls as well as the
    // fact that they came.
    void SaveProgress() override { calls += "save "; }
    void ShowMainMenu() override { calls += "menu "; }
    std::string calls;
};

} // namespace

TEST_F(GameBoardTest, AHandedServiceTakesThePointerAndTheWayBackToTheMenuInsteadOfTheGame)
{
    RecordingServices services;
    // -1 cannot come from the move used below, so any write to the game's own pointer would show
    // at the end.
    game->mPointerPos[0] = game->mPointerPos[1] = -1;
    {
        // Init is not called: the pointer and the way back to the menu have to work on a board
        // that has only been constructed. The inner block ends the board before the game's pointer
        // is checked.
        GameBoard board(L"hall", &services);
        board.OnWidgetMouseMove(math::Point3(321.0f, 123.0f, 0.0f));
        EXPECT_EQ(services.mPointerPos[0], 321);
        EXPECT_EQ(services.mPointerPos[1], 123);
        board.OnGameMenuExit();
        // Progress has to be saved before the main menu is shown, and the string would read the
        // other way round if the order changed.
        EXPECT_EQ(services.calls, "save menu ");
    }
    EXPECT_EQ(game->mPointerPos[0], -1) << "the game's pointer is not the handed board's";
    EXPECT_EQ(game->mPointerPos[1], -1);
}

namespace
{

// Services with a screen of their own, off the game's.
class ScreenServices : public GameServices
{
public:
    // Neither the origin nor the size is a round default, so a frame that ignored these services
    // would be noticed by its rectangle.
    framework::ScreenRect SceneRect() const override { return {10.0f, 20.0f, 300.0f, 200.0f}; }
};

} // namespace

TEST_F(GameBoardTest, AStandInQuestionCoversTheHandedScreenAndAnswersByHalf)
{
    ScreenServices services;
    std::string answers;
    std::unique_ptr<StandInFrame> question(
        MakeQuestionStandIn(L"Start the tutorial?", [&] { answers += "yes "; }, [&] { answers += "no "; }, &services));
    const widget::Frame::HitRect rect = question->GetHitRect();
    EXPECT_EQ(rect.x, 10.0f);
    EXPECT_EQ(rect.y, 20.0f);
    EXPECT_EQ(rect.width, 300.0f);
    EXPECT_EQ(rect.height, 200.0f);
    // The covered screen runs from 10 to 310, so its middle is at 160. A release at 100 falls in
    // the left half and answers yes; one at 200 falls in the right half and answers no.
    question->OnWidgetMouseUp(math::Point3(100.0f, 50.0f, 0.0f), input::MOUSE_LEFT);
    question->OnWidgetMouseUp(math::Point3(200.0f, 50.0f, 0.0f), input::MOUSE_LEFT);
    EXPECT_EQ(answers, "yes no ");

    // Without services there is no screen to cover and no font: the box alone, no fault.
    StandInFrame bare({L"line"}, nullptr, nullptr);
    // Without services the hit rectangle has no width, and drawing has to return normally even
    // when it is given no graphics object.
    EXPECT_EQ(bare.GetHitRect().width, 0.0f);
    EXPECT_EQ(bare.PreDraw(nullptr, nullptr), CV_OK);
}
