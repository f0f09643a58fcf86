/*
 * Checks quest fields from the pointer to the profile: picking and cursors, presses and drops,
 * buttons, exit zones, drawing, fading, the popup stack, visible groups, hint steps and layer
 * ownership. The fixture writes a picture and a scene with a main field and a close-up desk, and a
 * recording scene notes what the fields run and report instead of running it. Many tests are
 * tables whose rows each build a new scene, because hit codes are fixed in the XML. The tutorial,
 * the player's flags, the game object and the picture sets outlive a test, so they are set up or
 * put back around their use.
 */
#include "QuestElement.h"
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Render/VertexTypes.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/Layer/FieldButton.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/quest/ui/QstPoolWidget.h"
#include "Support/FakeRender.h"

#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

using namespace Sexy;
using quest_test::Element;
using quest_test::LayerRow;
using quest_test::QuestTest;

// Colour with alpha 0: a layer filled with it lies over others in the drawing order without being
// picked itself.
constexpr uint32_t kClear = 0x00000000u;

// The main field: a background, a door beside it under a transparent veil, a lamp far off; the
// close-up "desk" with a drawer.
const std::vector<LayerRow> kPicture = {
    {"main/back", 0, 0, 100, 100, 0},          {"main/door", 120, 20, 20, 30, 1},
    {"main/veil", 115, 15, 30, 40, 2, kClear}, {"main/lamp", 300, 300, 10, 10, 3},
    {"desk/back", 400, 200, 100, 80, 4},       {"desk/drawer", 420, 220, 20, 20, 5},
    {"desk/paper", 450, 230, 10, 10, 6},
};

// A scene that records what its fields tell it and what they run.
class RouteScene : public QstScene
{
public:
    using QstScene::QstScene;

    // Records the group's name and runs nothing. The hook is called afterwards, so a test can
    // change the scene or the pool in the middle of a press, as a real action would.
    QstAction* DoItemRunAction(QstItem*, const std::wstring& name, bool, bool, bool, bool) override
    {
        runs.push_back(name);
        if (onRun)
            onRun(name);
        return nullptr;
    }
    // Allows the one item whose name equals canUse, written with its scene as in "hall:stick".
    // While canUse is left empty, such a name is refused.
    bool DoItemCanUse(const std::wstring& usedItem, const std::wstring&, const std::wstring&) override
    {
        return usedItem == canUse;
    }
    void ShowWrongUseMessage() override { notes.push_back(L"wrong use"); }
    void OnMissClick() override { notes.push_back(L"miss"); }
    void OnFieldUse() override { notes.push_back(L"field use"); }
    void OnItemUse() override { notes.push_back(L"item use"); }
    // Unlike the notes above, this one passes on to the base class, so the field really leaves the
    // popup list.
    void DoClosePopupField(QstField* field) override
    {
        notes.push_back(L"close " + field->GetName());
        QstScene::DoClosePopupField(field);
    }

    std::vector<std::wstring> runs;
    std::vector<std::wstring> notes;
    std::wstring canUse;
    std::function<void(const std::wstring&)> onRun;
};

// A current tutorial of that many hint steps, waiting at the given one: it refuses every click and
// use, and in "cabin_2048" at the second step it keeps close-ups open.
void WaitForTutorialStep(const std::wstring& scene, size_t steps, size_t current)
{
    TutorialManager* tutorial = TutorialManager::Instance();
    tutorial->Reset();
    TutorialSequence& sequence = tutorial->GetSequence(scene);
    sequence.steps.resize(steps);
    for (TutorialRecord& step : sequence.steps)
        step.kind = TutorialRecord::KIND_USE_HINT;
    tutorial->SetScene(scene);
    // The step and the done flag are written after Reset, resize and SetScene, so the state the
    // test asks for is the one that stands.
    sequence.current = current;
    sequence.done = false;
}

class QstFields : public QuestTest
{
protected:
    // These objects are shared by the tests of the process, so leftovers of an earlier one are
    // cleared first. The offset of -82 enters the close button's position twice, which is where 2
    // * -82 in the expected values comes from.
    QstFields()
    {
        TutorialManager::Instance()->Reset();
        GameControllerCommon::Instance()->GetPlayerInfo()->mIsShowTutorial = false;
        GameControllerCommon::Instance()->DeletePictureSets();
        quest_test::TheGame()->mInterfaceOffset[0] = -82;
    }
    ~QstFields() override { GameControllerCommon::Instance()->DeletePictureSets(); }

    // The scene from the items of main and the desk's content, loaded with its pictures.
    std::unique_ptr<RouteScene> Load(const std::string& mainItems, const std::string& desk = "",
                                     const std::string& deskAttributes = " type=\"closeup\"")
    {
        // The scene gets a plain pointer to the fixture's pool. FreshPool must therefore run
        // before Load, or the scene would be left with a pool that is gone.
        WritePicture("hall", kPicture);
        WriteScene("hall", "<Scene ambient_sounds=\"x\"><Field name=\"main\" mask=\"main/\">" + mainItems +
                               "</Field><Field name=\"desk\" mask=\"desk/\"" + deskAttributes + ">" + desk +
                               "</Field></Scene>");
        auto scene = std::make_unique<RouteScene>(L"hall");
        EXPECT_TRUE(scene->Init()) << scene->GetLoadError();
        scene->LoadResources();
        scene->m_pool = m_pool.get();
        return scene;
    }
    // A missing layer becomes "-", so that a table can state "no hover" as text like any other
    // answer.
    static std::wstring Desc(const QstFieldLayer* layer) { return layer ? layer->GetStringDesc() : L"-"; }
    // The number given to the Fake action is the hit code the door answers with while closed. The
    // open state has no image and thus no layer, so switching to it makes the door vanish.
    static std::string Door(int hit)
    {
        return "<Item name=\"door\" start_state=\"closed\"><State name=\"closed\" image=\"main/door\">"
               "<OnClick><Fake hit=\"" +
               std::to_string(hit) + "\"/></OnClick></State><State name=\"open\"/></Item>";
    }
    // The key is carried: in the pool and in the hand.
    void Carry(QstScene& scene, const wchar_t* name, const wchar_t* drop)
    {
        QstItem* item = scene.GetItem(name);
        ASSERT_NE(item, nullptr);
        // The item has to be in the pool and in the hand: some rows check what happens when it
        // leaves the pool during the use. The drop name is the group reported if the drag ends
        // with a drop.
        m_pool->AddItem(item, item->GetStateName(), L"", L"", nullptr, true, nullptr, nullptr, true);
        m_pool->StartDrag(item, drop);
        m_carrying = true;
    }
    // A fresh pool whose drop actions are recorded.
    void FreshPool()
    {
        // The widget points at the pool, so it goes first and is built again once the new pool
        // exists. The members are declared in the same order for that reason: on destruction the
        // widget goes before the pool.
        m_widget.reset();
        m_pool = std::make_unique<QstPoolData>();
        m_widget = std::make_unique<Sexy::QstPoolWidget>(m_pool.get());
        m_drops.clear();
        m_carrying = false;
        m_pool->SetCallbacks(nullptr, 100, [this](QstItem*, int, const std::wstring& action) { m_drops.push_back(action); },
                             nullptr, nullptr);
    }
    // How the held item's drag ended, as EndDrag's silent flag: none while it is still pending.
    std::vector<bool> EndDrags() const
    {
        // An empty list means that nothing was carried or that the drag has not ended yet.
        // Otherwise there is one entry: true when no drop action was recorded, false when one was,
        // as for a drop group that ran.
        if (!m_carrying || m_pool->GetPendingDragItem())
            return {};
        return {m_drops.empty()};
    }

    std::unique_ptr<QstPoolData> m_pool = std::make_unique<QstPoolData>();
    // A board's view of the pool, which shows the dragged item.
    std::unique_ptr<Sexy::QstPoolWidget> m_widget = std::make_unique<Sexy::QstPoolWidget>(m_pool.get());
    std::vector<std::wstring> m_drops;
    bool m_carrying = false;
    quest_test::FakeActionKind m_fake;
};

// The top-left corner and the width of a replayed draw.
struct Box
{
    float x, y, width;
};
Box BoxOf(const render::test::DrawRecord& draw)
{
    // The corner starts far to the right and below, and the right edge far to the left, so the
    // first vertex replaces them all. A draw without vertices ends with a negative width and
    // matches no box that a test asks for.
    Box box{1e9f, 1e9f, 0.0f};
    float right = -1e9f;
    for (const render::SVertex2D& v : draw.vertices)
    {
        box.x = std::min(box.x, v.x);
        box.y = std::min(box.y, v.y);
        right = std::max(right, v.x);
    }
    box.width = right - box.x;
    return box;
}
int DrawsAt(float x, float y, float width)
{
    int n = 0;
    for (const auto& draw : quest_test::TheRender().draws)
    {
        // A picture at (400, 200) with a width of 100 gives a box at (399.5, 199.5) whose width is
        // still 100, because both edges move by the same half pixel. The comparison is exact.
        const Box box = BoxOf(draw);
        // Vertices sit on pixel centres.
        n += box.x == x - 0.5f && box.y == y - 0.5f && box.width == width;
    }
    return n;
}

// The lamp at (300, 300) lies far from the rest, and is_ignore_brect keeps it from stretching the
// main field's rectangle.
const std::string kLamp =
    "<Item name=\"lamp\"><State name=\"normal\" image=\"main/lamp\" is_ignore_brect=\"1\"/></Item>";

// ---- the pointer

TEST_F(QstFields, HoverPickAndCursorKind)
{
    // The door covers columns 120 to 139 and rows 20 to 49. So x = 141 is two pixels off and still
    // picks it, while 142 is three off and does not. The point (116, 16) lies on the veil's
    // transparent pixels, four from the door and past the background, so nothing is found.
    const struct
    {
        const char* what;
        int hit;
        bool hog;
        int x, y;
        const wchar_t* hover;
        int cursor;
    } cases[] = {
        {"opaque pixel of the door", 3, false, 130, 30, L"main/door", kCursorItem},
        {"useful code in a hidden-object scene", 3, true, 130, 30, L"main/door", kCursorActive},
        {"door code", 1, false, 130, 30, L"main/door", kCursorDoor},
        {"enters a hidden-object scene", 2, false, 130, 30, L"main/door", kCursorMagnifier},
        {"opens a close-up", 5, false, 130, 30, L"main/door", kCursorMagnifier},
        {"leads to a list", 7, false, 130, 30, L"main/door", kCursorMagnifier},
        {"only a comment", 4, false, 130, 30, L"main/door", kCursorActive},
        {"nothing useful", 0, false, 130, 30, L"main/door", kCursorActive},
        {"veil hole over the background", 3, false, 116, 16, L"-", kCursorActive},
        {"two pixels right of the door", 3, false, 141, 30, L"main/door", kCursorItem},
        {"two pixels above the door", 3, false, 130, 18, L"main/door", kCursorItem},
        {"three pixels off", 3, false, 142, 30, L"-", kCursorActive},
        {"the background", 3, false, 50, 50, L"main/back", kCursorActive},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto scene = Load(Door(c.hit));
        scene->m_isHog = c.hog;
        QstField* main = scene->GetField(L"main");
        main->MouseMove(c.x, c.y);
        EXPECT_EQ(Desc(main->m_hoverLayer), c.hover);
        EXPECT_EQ(quest_test::TheGame()->GetCursorType(), c.cursor);
        // The wstring makes this a comparison of text rather than of pointers. Layers other than
        // the door have no action group and answer 0.
        EXPECT_EQ(main->m_hitCode, c.hover == std::wstring(L"main/door") ? c.hit : 0);
    }
}

// A layer whose hit test answers a set code, for codes no action group gives.
class CodeLayer : public QstFieldLayer
{
public:
    using QstFieldLayer::QstFieldLayer;
    int DoHitTest(std::wstring&, bool*) override { return code; }
    int code = 0;
};

TEST_F(QstFields, CursorKindsOfEveryCode)
{
    auto scene = Load(Door(3));
    QstField* main = scene->GetField(L"main");
    QstFieldLayer* door = main->m_layers[1].get();
    // The probe takes over the door's runtime layer, and the door lets go of it so that the two do
    // not share it when the door is deleted. ReplaceLayer hands the old layer back to the caller,
    // and the item state's list is cleared because it still points at it.
    auto* probe = new CodeLayer(door->m_layer);
    probe->SetField(main);
    door->m_layer = nullptr;
    main->ReplaceLayer(door, probe);
    scene->GetItem(L"door")->GetState(L"closed")->m_layers.clear();
    delete door;
    const int kinds[][2] = {{0, kCursorActive}, {1, kCursorDoor},      {2, kCursorMagnifier},
                            {3, kCursorItem},   {4, kCursorActive},    {5, kCursorMagnifier},
                            {6, kCursorArrow},  {7, kCursorMagnifier}, {8, kCursorActive},
                            {-1, kCursorActive}};
    // The code is asked for again on each move, so one scene serves all rows. Codes 8 and -1 get
    // the same cursor as 0.
    for (const auto& [code, kind] : kinds)
    {
        probe->code = code;
        main->MouseMove(130, 30);
        EXPECT_EQ(quest_test::TheGame()->GetCursorType(), kind) << code;
        EXPECT_EQ(main->m_hitCode, code);
    }
}

// A dialogue takes the presses while it is open: what was carried goes back, its drop group not
// run; a name without a dialogue opens nothing and leaves the item in hand.
TEST_F(QstFields, ADialogueThatOpensPutsTheCarriedItemBack)
{
    const std::string key = "<Item name=\"key\"><State name=\"normal\" image=\"main/lamp\"/></Item>";
    FreshPool();
    auto scene = Load(Door(3) + key);
    scene->m_dialogs[L"talk"] = std::make_unique<QstDlg>();
    // The drop group is given so that a wrong ending would show: if the dialogue ended the drag as
    // a drop, "drop" would appear in m_drops.
    Carry(*scene, L"key", L"drop");
    scene->SetCurrentDialog(L"nobody");
    EXPECT_EQ(m_pool->GetDragItem(), scene->GetItem(L"key"));
    scene->SetCurrentDialog(L"talk");
    EXPECT_EQ(m_pool->GetDragItem(), nullptr);
    EXPECT_EQ(m_pool->GetPendingDragItem(), nullptr);
    EXPECT_TRUE(m_drops.empty());
    EXPECT_TRUE(m_pool->HasItem(scene->GetItem(L"key")));
    // Closing it changes nothing more.
    scene->SetCurrentDialog(L"");
    EXPECT_TRUE(m_drops.empty());
}

TEST_F(QstFields, OnlyTheExactPixelLightsALayer)
{
    auto scene = Load(Door(3));
    QstField* main = scene->GetField(L"main");
    // The pick reaches two pixels beyond the picture, and such a near pick marks the layer as
    // well: x = 141 is past the door's last column, 139, yet m_isMouseInside is set.
    QstFieldLayer* door = scene->GetItem(L"door")->GetState(L"closed")->m_layers.front();
    main->MouseMove(141, 30);
    EXPECT_EQ(main->m_hoverLayer, door);
    EXPECT_TRUE(door->m_isMouseInside);
    // A drag hides the hit code; the hover stays.
    m_pool->StartDrag(scene->GetItem(L"door"), L"");
    // While something is dragged the hit code reads 0 even over the door, although the hover layer
    // is still found. EndDrag is called with true so that the drag ends silently.
    main->MouseMove(130, 30);
    EXPECT_EQ(main->m_hoverLayer, door);
    EXPECT_EQ(main->m_hitCode, 0);
    m_pool->EndDrag(true);
    // Every release drops the hover; the next move finds it again.
    main->MouseUp(130, 30, 0, 1);
    EXPECT_EQ(main->m_hoverLayer, nullptr);
    EXPECT_FALSE(door->m_isMouseInside);
    main->MouseMove(130, 30);
    EXPECT_EQ(main->m_hoverLayer, door);
}

TEST_F(QstFields, PressesAndDrops)
{
    // The key has a use of its own for the closed door, and the run is named after item, state and
    // a two-digit index: "key.normal_OnUse00". The stick has none, so a drop of it depends on
    // DoItemCanUse.
    const std::string key =
        "<Item name=\"key\"><State name=\"normal\" image=\"main/lamp\">"
        "<OnUse target_item=\"door\" target_item_state=\"closed\"><Fake hit=\"3\"/></OnUse></State></Item>";
    const std::string stick = "<Item name=\"stick\"><State name=\"normal\" image=\"main/lamp\"/></Item>";
    const struct
    {
        const char* what;
        std::string items;
        const wchar_t* carried;
        int x, y;
        // Runs after the scene is loaded and the item is in the hand, just before the press. It
        // sets up what the press will meet, or a change that happens while the action runs.
        std::function<void(RouteScene&)> before;
        // What MouseDown returns. In these rows true goes with a use that leaves the drag pending,
        // and so with an empty endDrags; a plain click, or a drag that has ended, gives false.
        bool result;
        std::vector<std::wstring> runs;
        std::vector<std::wstring> notes;
        std::vector<bool> endDrags;
        // The carried item's drop group: a pool entry has none, a scene item's Drag has one.
        const wchar_t* drop = L"";
    } cases[] = {
        {"click on the door",
         Door(3),
         nullptr,
         130,
         30,
         nullptr,
         false,
         {L"door.closed_OnClick"},
         {L"field use"},
         {}},
        {"click that opens a close-up",
         Door(5),
         nullptr,
         130,
         30,
         nullptr,
         false,
         {L"door.closed_OnClick"},
         {},
         {}},
        {"click on nothing useful",
         Door(0),
         nullptr,
         130,
         30,
         nullptr,
         false,
         {L"door.closed_OnClick"},
         {L"miss"},
         {}},
        {"dialogue current",
         Door(3),
         nullptr,
         130,
         30,
         [](RouteScene& s) { s.m_curDialog = L"talk"; },
         false,
         {},
         {},
         {}},
        {"cinema takes no clicks",
         Door(3),
         nullptr,
         130,
         30,
         [](RouteScene& s) { s.m_cinemaFade = 0.5f; },
         false,
         {},
         {},
         {}},
        {"disabled door",
         Door(3),
         nullptr,
         130,
         30,
         [](RouteScene& s)
         { s.GetItem(L"door")->GetState(L"")->m_layers.front()->GetLayer()->m_data->m_isDisabled = true; },
         false,
         {},
         {L"field use"},
         {}},
        {"tutorial refuses the click",
         Door(3),
         nullptr,
         130,
         30,
         [](RouteScene&)
         {
             // A refused click runs no group, but it still counts as a use of the field, as it
             // does for the disabled door. An open dialogue or a cinema reports nothing at all.
             GameControllerCommon::GetPlayerInfo()->mIsShowTutorial = true;
             WaitForTutorialStep(L"tutorial", 1, 0);
         },
         false,
         {},
         {L"field use"},
         {}},
        {"drop used by the state, target still shown",
         Door(3) + key,
         L"key",
         130,
         30,
         nullptr,
         true,
         {L"key.normal_OnUse00"},
         {L"item use"},
         {}},
        {"drop used by the state, target gone",
         Door(3) + key,
         L"key",
         130,
         30,
         [](RouteScene& s)
         { s.onRun = [&s](const std::wstring&) { s.GetItem(L"door")->SetState(L"open", true); }; },
         false,
         {L"key.normal_OnUse00"},
         {L"item use"},
         {true}},
        {"drop used by the state, the item left the pool",
         Door(3) + key,
         L"key",
         130,
         30,
         [this](RouteScene& s) { s.onRun = [this, &s](const std::wstring&) { m_pool->RemoveItem(s.GetItem(L"key")); }; },
         false,
         {L"key.normal_OnUse00"},
         {L"item use"},
         {true}},
        {"drop that opens the door's close-up",
         Door(5) + stick,
         L"stick",
         130,
         30,
         [](RouteScene& s) { s.canUse = L"hall:stick"; },
         true,
         {L"door.closed_OnClick"},
         {L"field use"},
         {}},
        {"drop refused", Door(3) + stick, L"stick", 130, 30, nullptr, false, {}, {L"wrong use"}, {true}},
        {"tutorial refuses the use",
         Door(3) + key,
         L"key",
         130,
         30,
         [](RouteScene&)
         {
             // Both parts are needed for a refusal: the player's flag and a step that waits. The
             // next row sets the same step with the flag off, and there the use goes through.
             GameControllerCommon::GetPlayerInfo()->mIsShowTutorial = true;
             WaitForTutorialStep(L"tutorial", 1, 0);
         },
         false,
         {},
         {L"wrong use"},
         {true}},
        {"a waiting tutorial that is off lets the use through",
         Door(3) + key,
         L"key",
         130,
         30,
         [](RouteScene&) { WaitForTutorialStep(L"tutorial", 1, 0); },
         true,
         {L"key.normal_OnUse00"},
         {L"item use"},
         {}},
        {"drop on a plain layer", Door(3) + key, L"key", 50, 50, nullptr, false, {}, {L"wrong use"}, {true}},
        // The drop group of a carried scene item is its use: when it runs, nothing went wrong.
        {"refused use with a drop group", Door(3) + stick, L"stick", 130, 30, nullptr, false, {}, {}, {false},
         L"drop"},
        {"drop group on a plain layer", Door(3) + key, L"key", 50, 50, nullptr, false, {}, {}, {false}, L"drop"},
        {"use by the state with a drop group", Door(3) + key, L"key", 130, 30, nullptr, true,
         {L"key.normal_OnUse00"}, {L"item use"}, {}, L"drop"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The order matters: the new pool must exist before Load passes it to the scene, the item
        // must be carried before the hook runs, and the tutorial left by the previous row must be
        // cleared.
        FreshPool();
        TutorialManager::Instance()->Reset();
        GameControllerCommon::GetPlayerInfo()->mIsShowTutorial = false;
        auto scene = Load(c.items);
        if (c.carried)
            Carry(*scene, c.carried, c.drop);
        if (c.before)
            c.before(*scene);
        QstField* main = scene->GetField(L"main");
        EXPECT_EQ(main->MouseDown(c.x, c.y, 0, 1), c.result);
        // The button counts as pressed in every row, also where a dialogue or the cinema lets the
        // press do nothing.
        EXPECT_TRUE(main->m_isMousePressed);
        EXPECT_EQ(scene->runs, c.runs);
        EXPECT_EQ(scene->notes, c.notes);
        EXPECT_EQ(EndDrags(), c.endDrags);
    }
}

TEST_F(QstFields, APressOutsideClosesTheCloseUp)
{
    // The desk covers x from 400 to 499 and y from 200 to 279. The corner pixel is (499, 279), so
    // (501, 281) is two off and is still picked, and (502, 282) is the first diagonal point that
    // closes.
    const struct
    {
        const char* what;
        int x, y;
        bool closes;
    } cases[] = {
        {"inside the desk", 410, 210, false},
        {"outside, over nothing", 10, 10, true},
        {"outside, beyond the two-pixel pick", 502, 282, true},
        {"outside, within the pick of the corner", 501, 281, false},
        {"on the last pixel row", 499, 279, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto scene = Load(Door(3));
        scene->AddPopupField(L"desk", false, true);
        QstField* desk = scene->GetField(L"desk");
        desk->MouseDown(c.x, c.y, 0, 1);
        EXPECT_EQ(desk->m_fadeTarget, c.closes ? 0.0f : 1.0f);
    }
    // The lamp lies outside the main field's rectangle, which it does not count in: a press on it
    // keeps the field, a press beside it closes (when main is not the only field).
    auto scene = Load(Door(3) + kLamp);
    QstField* main = scene->GetField(L"main");
    // The width of 140 is the door's right edge, 120 + 20, and the height is the background's.
    // Neither the veil, which reaches to 145, nor the lamp widens it.
    EXPECT_EQ(main->GetRect(), (SRect{0, 0, 140, 100}));
    // Main is now listed twice, so it no longer counts as the only open field and a press beside
    // it may close it.
    scene->m_popupFields.push_back(main);
    main->MouseMove(305, 305);
    EXPECT_EQ(Desc(main->m_hoverLayer), L"main/lamp");
    main->MouseDown(305, 305, 0, 1);
    EXPECT_EQ(main->m_fadeTarget, 1.0f);
    main->MouseDown(320, 320, 0, 1);
    EXPECT_EQ(main->m_fadeTarget, 0.0f);
}

TEST_F(QstFields, ClosingTheTwoDoorsAndTheTutorial)
{
    auto scene = Load(Door(3), "", "");
    QstField* desk = scene->GetField(L"desk");
    // Without a type the field hides its close button and saves that.
    EXPECT_TRUE(desk->m_isCloseHidden);
    desk->Open(true);
    EXPECT_TRUE(desk->m_isCloseWanted);
    EXPECT_EQ(desk->m_fade, 0.0f) << "a closable field fades in";
    desk->Open(false);
    EXPECT_EQ(desk->m_fade, 1.0f) << "one that is not closable shows at once";

    for (const wchar_t* door : {L"door_gadalka", L"door_bakery"})
    {
        desk->m_name = door;
        // Open sets the fade, so it is put to 0 first to make the change visible. The field's name
        // decides here: the same Open(true) that faded the desk in now shows a door at once and
        // leaves it without a wish to close.
        desk->m_fade = 0.0f;
        desk->Open(true);
        EXPECT_FALSE(desk->m_isCloseWanted);
        EXPECT_EQ(desk->m_fade, 1.0f);
    }

    // The second of two steps, index 1, keeps close-ups open against both Hide and the close
    // button. The fixture has mIsShowTutorial off, so this rule does not depend on that flag,
    // unlike the refusal of clicks. After Reset the same Hide works.
    WaitForTutorialStep(L"cabin_2048", 2, 1);
    desk->Hide();
    EXPECT_EQ(desk->m_fadeTarget, 1.0f);
    desk->ButtonDepress(FieldButton::kCloseId, 1);
    EXPECT_EQ(desk->m_fadeTarget, 1.0f);
    TutorialManager::Instance()->Reset();
    desk->Hide();
    EXPECT_EQ(desk->m_fadeTarget, 0.0f);
}

TEST_F(QstFields, TheCloseButton)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/interface_final",
                                       {{"closeup_frame/frame", 0, 0, 160, 120, 0},
                                        {"closeup_frame/close/in", 600, 20, 40, 40, 1},
                                        {"closeup_frame/close/ac", 600, 20, 40, 40, 2}}));
    auto scene = Load(Door(3));
    QstField* desk = scene->AddPopupField(L"desk", false, true);
    ASSERT_EQ(desk->m_buttons[0].size(), 2u);
    ASSERT_EQ(desk->m_buttons[1].size(), 2u);
    FieldButton* close = desk->m_buttons[0][0].get();
    EXPECT_EQ(close->m_id, FieldButton::kCloseId);
    EXPECT_FALSE(desk->m_buttons[0][1]->m_isVisible) << "the framed skip button waits for a minigame";
    // Built at the frame margins, then moved with the desk's rectangle (400, 200) less (257, 129).
    EXPECT_EQ(close->m_x, 2 * -82 - 5 + 143);
    EXPECT_EQ(close->m_y, 70 + 71);
    // The picture stands at (600, 20) and is 40 by 40, and the button has moved by (-26, 141). The
    // centre is thus 600 - 26 + 20 = 594 across and 20 + 141 + 20 = 181 down.
    const math::Point2<float> centre = desk->GetCloseButtonCenter();
    EXPECT_EQ(centre.x, 594.0f);
    EXPECT_EQ(centre.y, 181.0f);
    // The fade-in takes 34 steps of 0.03, so 40 frames leave the desk fully shown before the mouse
    // calls begin.
    for (int i = 0; i < 40; ++i)
        scene->UpdatePopupFields(1.0f / 60);

    // Over the button the layers are not picked; a press and a release on it close the desk.
    desk->MouseMove(410, 210);
    EXPECT_NE(desk->m_hoverLayer, nullptr);
    desk->MouseMove(594, 181);
    EXPECT_TRUE(close->m_isOver);
    EXPECT_EQ(desk->m_hotButton[0], 0);
    EXPECT_FALSE(desk->MouseDown(594, 181, 0, 1));
    EXPECT_TRUE(close->m_isPressed);
    EXPECT_EQ(desk->m_fadeTarget, 1.0f);
    desk->MouseUp(594, 181, 0, 1);
    EXPECT_FALSE(close->m_isPressed);
    EXPECT_EQ(desk->m_fadeTarget, 0.0f);
    EXPECT_EQ(desk->m_pressedButton[0], -1);

    // A release away from the button calls nothing.
    desk->Show();
    desk->MouseMove(594, 181);
    desk->MouseDown(594, 181, 0, 1);
    desk->MouseMove(300, 300);
    EXPECT_FALSE(close->m_isOver);
    desk->MouseUp(300, 300, 0, 1);
    EXPECT_EQ(desk->m_fadeTarget, 1.0f);

    // Main shows no frame: its buttons, placed over its door here, never take the pointer.
    QstField* main = scene->GetField(L"main");
    FieldButton* hidden = main->m_buttons[0][0].get();
    // The picture offset (600, 20) is taken off, and five more, so the picture begins at (125, 25)
    // and covers the point (130, 30). The HitTest check proves that the button would be hit if the
    // field asked it.
    hidden->m_x = 130 - 600 - 5;
    hidden->m_y = 30 - 20 - 5;
    ASSERT_TRUE(hidden->HitTest(130, 30));
    scene->m_popupFields = {main};
    main->MouseMove(130, 30);
    EXPECT_EQ(Desc(main->m_hoverLayer), L"main/door");
    EXPECT_FALSE(hidden->m_isOver);

    // A frameless field points the hint at the bottom middle; a release gives the buttons back.
    desk->m_isBordered = false;
    EXPECT_EQ(desk->GetCloseButtonCenter().x, 512.0f);
    EXPECT_EQ(desk->GetCloseButtonCenter().y, 650.0f);
    scene->ReleaseResources();
    EXPECT_TRUE(desk->m_buttons[0].empty());
    EXPECT_TRUE(desk->m_buttons[1].empty());
}

TEST_F(QstFields, ExitZonesOfAField)
{
    auto scene = Load("<Item name=\"door\"><State name=\"normal\" image=\"main/door\" exit=\"main/lamp\">"
                      "<OnClick><Fake hit=\"1\" scene=\"cellar\"/></OnClick></State></Item>");
    QstField* main = scene->GetField(L"main");
    // The zones are read after one Update. The zone takes its place from the exit layer, the lamp,
    // so its point is 300 + 10 / 2 = 305 both ways, and its target comes from the click action's
    // scene.
    main->Update(1.0f / 60);
    ASSERT_EQ(main->m_exitZones.m_zones.size(), 1u);
    EXPECT_EQ(main->m_exitZones.m_zones.front().target, L"cellar");
    EXPECT_EQ(main->GetExitZonePoint(L"cellar").x, 305.0f);
    EXPECT_EQ(main->GetExitZonePoint(L"cellar").y, 305.0f);

    // Over the door the hit code leads away: the door cursor, and the zone lights.
    main->MouseMove(130, 30);
    EXPECT_EQ(quest_test::TheGame()->GetCursorType(), kCursorDoor);
    EXPECT_TRUE(main->m_exitZones.m_anyHovered);
    // Over the zone itself the layers are not picked; a press clicks the zone's state, unless a movie
    // plays.
    main->MouseMove(305, 305);
    EXPECT_TRUE(main->m_exitZones.m_zones.front().isHovered);
    // The game object is shared, so the flag is turned off again right after the press. The second
    // press at the same point shows that the movie alone held the first one back.
    quest_test::TheGame()->mMoviePlaying = true;
    main->MouseDown(305, 305, 0, 1);
    EXPECT_TRUE(scene->runs.empty());
    quest_test::TheGame()->mMoviePlaying = false;
    main->MouseDown(305, 305, 0, 1);
    EXPECT_EQ(scene->runs, (std::vector<std::wstring>{L"door.normal_OnClick"}));
    main->HintExitZone(L"cellar");
    EXPECT_EQ(main->m_exitZones.m_zones.front().hintTimer, 2.0f);
    quest_test::Frame([&](render::Graphics& g) { main->DrawExitZones(&g); });
}

// ---- geometry, drawing and fading

TEST_F(QstFields, LayersByMaskInDrawingOrder)
{
    auto scene =
        Load(Door(3) + kLamp, "<Item name=\"drawer\"><State name=\"shut\" image=\"desk/drawer\"/></Item>");
    std::vector<std::wstring> main, desk;
    for (const auto& layer : scene->GetField(L"main")->m_layers)
        main.push_back(layer->GetStringDesc());
    for (const auto& layer : scene->GetField(L"desk")->m_layers)
    {
        desk.push_back(layer->GetStringDesc());
        EXPECT_EQ(layer->GetField(), scene->GetField(L"desk"));
    }
    EXPECT_EQ(main, (std::vector<std::wstring>{L"main/back", L"main/door", L"main/veil", L"main/lamp"}));
    EXPECT_EQ(desk, (std::vector<std::wstring>{L"desk/back", L"desk/drawer", L"desk/paper"}));
    EXPECT_NE(dynamic_cast<QstFieldItemLayer*>(scene->GetField(L"desk")->m_layers[1].get()), nullptr)
        << "the drawer's state layer is taken over";
    // The scene keeps the layers in this list until the fields take them by mask. An empty list
    // proves that each layer of the picture has found a field.
    EXPECT_TRUE(scene->m_fieldLayers.empty());
}

TEST_F(QstFields, TheRectangleIsComputedOnce)
{
    auto scene = Load(Door(3));
    QstField* desk = scene->GetField(L"desk");
    EXPECT_EQ(desk->GetRect(), (SRect{400, 200, 100, 80}));
    EXPECT_EQ(desk->m_fieldX, 400);
    EXPECT_EQ(desk->m_fieldY, 200);
    // The field's size is one more than the rectangle's, 101 for 100 and 81 for 80, and even the
    // empty field below gets 1.
    EXPECT_EQ(desk->m_fieldWidth, 101);
    EXPECT_EQ(desk->m_fieldHeight, 81);
    QstLayer* drawer = desk->m_layers[1]->GetLayer();
    EXPECT_EQ(drawer->m_x, 420.0f);
    // A layer moved since keeps its place across a release and a new load.
    drawer->m_x = 421.5f;
    scene->ReleaseResources();
    EXPECT_FALSE(drawer->m_data->m_isLoaded);
    scene->LoadResources();
    EXPECT_EQ(drawer->m_x, 421.5f);
    EXPECT_EQ(desk->GetRect(), (SRect{400, 200, 100, 80}));

    // Fractions are dropped from the corner and the layers follow by what was dropped.
    QstLayer* back = desk->m_layers[0]->GetLayer();
    back->m_x = 400.5f;
    // The desk has worked out its rectangle already, so a new field is needed to see the fractions
    // handled. The background is moved into it and the empty slot erased. The corner 400.5 becomes
    // 400 and the layer follows by the lost 0.5, while GetRect keeps the fraction.
    QstField fresh(scene.get(), nullptr);
    fresh.m_layers.push_back(std::move(desk->m_layers[0]));
    desk->m_layers.erase(desk->m_layers.begin());
    fresh.LoadResources();
    EXPECT_EQ(fresh.GetRect(), (SRect{400.5f, 200, 100, 80}));
    EXPECT_EQ(fresh.m_fieldX, 400);
    EXPECT_EQ(back->m_x, 400.0f);
    EXPECT_EQ(fresh.m_fieldWidth, 101);
    EXPECT_EQ(back->m_data->m_isLoaded, true);

    // With every layer ignored the rectangle is empty and any press without hover closes.
    QstField empty(scene.get(), nullptr);
    empty.LoadResources();
    EXPECT_EQ(empty.GetRect(), SRect{});
    EXPECT_EQ(empty.m_fieldWidth, 1);
    empty.MouseDown(0, 0, 0, 1);
    // The field was made without an element and has no name, which leaves nothing after "close ".
    // The miss is reported before the closing.
    EXPECT_EQ(scene->notes, (std::vector<std::wstring>{L"miss", L"close "}));
}

TEST_F(QstFields, FadesAndTheFrame)
{
    ASSERT_TRUE(
        test::WriteLayerFolder("data.dat/gui/interface_final", {{"closeup_frame/frame", 0, 0, 160, 120, 0}}));
    auto scene = Load(Door(3), "", " type=\"closeup\"");
    QstField* desk = scene->AddPopupField(L"desk", false, true);
    ASSERT_NE(desk, nullptr);
    ASSERT_NE(desk->m_frameImage, nullptr);
    EXPECT_EQ(desk->m_fade, 0.0f);
    scene->UpdatePopupFields(1.0f / 60);
    // One frame of 1/60 second moves the fade by 0.03. After 33 frames it is 0.99 and the 34th
    // completes it; the value stops at 1.0 and does not run past it.
    EXPECT_FLOAT_EQ(desk->m_fade, 0.03f);
    for (int i = 0; i < 40; ++i)
        scene->UpdatePopupFields(1.0f / 60);
    EXPECT_EQ(desk->m_fade, 1.0f);

    quest_test::Frame([&](render::Graphics& g) { scene->DrawPopupFields(&g); });
    EXPECT_EQ(DrawsAt(370.0f, 163.0f, 160.0f), 1) << "the frame lies at the rectangle less (30, 37)";
    EXPECT_EQ(DrawsAt(400.0f, 200.0f, 100.0f), 1) << "the desk's own picture";

    scene->RemovePopupField(L"");
    int frames = 0;
    // The list shrinks when the fade reaches 0, not when the closing is asked for. The limit of
    // 100 ends the loop with a failed check instead of a hang if the field never leaves.
    while (scene->m_popupFields.size() == 2 && frames < 100)
    {
        scene->UpdatePopupFields(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(frames, 34) << "1 / 0.03 frames, rounded up";
    EXPECT_TRUE(desk->m_isClosed);
    EXPECT_EQ(scene->notes, (std::vector<std::wstring>{L"close desk"}));
    // Opening again repeats the cycle.
    scene->AddPopupField(L"desk", false, true);
    EXPECT_FALSE(desk->m_isClosed);
    EXPECT_EQ(desk->m_fadeTarget, 1.0f);
}

TEST_F(QstFields, DrawPassesOfTheLayers)
{
    auto scene = Load(Door(3));
    QstField* main = scene->GetField(L"main");
    QstFieldLayer* door = main->m_layers[1].get();
    // Runs both passes in one frame and counts the draws at the door's place, so a layer drawn in
    // both would give 2. The changes below add up: once set on top, the door stays there for the
    // later counts.
    auto draws = [&]
    {
        quest_test::Frame(
            [&](render::Graphics& g)
            {
                main->Draw(&g);
                main->DrawOnTop(&g);
            });
        return DrawsAt(120.0f, 20.0f, 20.0f);
    };
    EXPECT_EQ(draws(), 1);
    door->SetIsDrag(true);
    EXPECT_EQ(draws(), 0) << "a dragged layer is drawn in neither pass";
    door->SetIsDrag(false);
    door->GetLayer()->m_data->m_isDrawOnTop = true;
    EXPECT_EQ(draws(), 1) << "drawn once, on top";
    door->GetLayer()->m_alpha = 0.0f;
    EXPECT_EQ(draws(), 1) << "the on-top pass does not look at the alpha";
    door->GetLayer()->m_isVisible = false;
    EXPECT_EQ(draws(), 0);
}

// ---- the popup stack

TEST_F(QstFields, ThePopupStack)
{
    auto scene = Load(Door(3));
    QstField* main = scene->GetField(L"main");
    QstField* desk = scene->GetField(L"desk");
    // The list holds plain pointers, and one field may stand in it more than once. Main is put in
    // when the scene starts, and on its own it cannot be closed.
    ASSERT_EQ(scene->m_popupFields, (std::vector<QstField*>{main}));
    EXPECT_EQ(scene->AddPopupField(L"nothing", false, true), nullptr);

    // With only main open nothing closes.
    scene->RemovePopupField(L"");
    scene->RemovePopupField(L"main");
    scene->RemoveAllPopups();
    EXPECT_EQ(main->m_fadeTarget, 1.0f);
    EXPECT_EQ(scene->m_popupFields.size(), 1u);

    scene->AddPopupField(L"desk", true, true);
    EXPECT_TRUE(desk->m_isTemporaryPopup);
    EXPECT_TRUE(main->m_isCovered);
    EXPECT_FALSE(desk->m_isCovered);

    // A second push: both entries fade, twice as fast, and both leave.
    scene->AddPopupField(L"desk", false, true);
    ASSERT_EQ(scene->m_popupFields, (std::vector<QstField*>{main, desk, desk}));
    EXPECT_FALSE(desk->m_isCovered) << "one field: the top entry's flag is the one that stays";
    // A field listed twice is updated twice a frame, so 17 frames give 34 steps of 0.03 and the
    // fade is complete in half the usual time.
    for (int i = 0; i < 17; ++i)
        scene->UpdatePopupFields(1.0f / 60);
    EXPECT_EQ(desk->m_fade, 1.0f);
    scene->RemovePopupField(L"desk");
    int frames = 0;
    while (scene->m_popupFields.size() > 1 && frames < 100)
    {
        scene->UpdatePopupFields(1.0f / 60);
        ++frames;
    }
    // Two steps a frame: the first entry closes in frame 17, the second in the next.
    EXPECT_EQ(frames, 18);
    EXPECT_EQ(scene->m_popupFields, (std::vector<QstField*>{main}));
    EXPECT_FALSE(main->m_isCovered);

    scene->AddPopupField(L"desk", false, true);
    scene->AddPopupField(L"desk", false, true);
    // This empties the list down to main at once, without waiting for the fade, while the desk's
    // fade target is still set to 0.
    scene->RemoveAllPopups();
    EXPECT_EQ(scene->m_popupFields, (std::vector<QstField*>{main}));
    EXPECT_EQ(desk->m_fadeTarget, 0.0f);

    scene->DisablePopupClose(L"desk");
    EXPECT_TRUE(desk->m_isCloseHidden);
    EXPECT_FALSE(desk->m_isCloseWanted);
    scene->DisablePopupClose(L"nothing");

    // The minigame questions go to the top field.
    desk->m_minigameMessage = L"solve it";
    scene->AddPopupField(L"desk", false, true);
    EXPECT_EQ(scene->GetMinigameMessage(), L"solve it");
    EXPECT_FALSE(scene->IsMinigame());
    scene->m_popupFields.clear();
    EXPECT_EQ(scene->GetMinigameMessage(), L"");
    EXPECT_FALSE(scene->IsMinigame());
}

TEST_F(QstFields, PoolNameAndItemsOfOtherScenes)
{
    auto scene = Load(Door(3));
    EXPECT_EQ(scene->GetPoolName(), L"1");
    scene->m_poolName = L"2";
    EXPECT_EQ(scene->GetPoolName(), L"2");

    WritePicture("cellar", {{"main/bg", 0, 0, 10, 10, 0}, {"main/key", 1, 1, 2, 2, 1}});
    WriteScene("cellar", "<Scene ambient_sounds=\"x\"><Field name=\"main\" mask=\"main/\"><Item name=\"key\">"
                         "<State name=\"s\" image=\"main/key\"/></Item></Field></Scene>");
    // The store keeps scenes loaded for other scenes and outlives a test, so it is emptied first
    // and the count below starts at nothing. The emptying at the end drops the cellar, and the key
    // pointer with it.
    StoreAll::Instance()->ReleaseAll();
    EXPECT_EQ(scene->FindItem(L"door"), scene->GetItem(L"door"));
    EXPECT_EQ(scene->FindItem(L"hall:door"), scene->GetItem(L"door"));
    EXPECT_EQ(scene->FindItem(L"hall:key"), nullptr) << "only this scene for its own name";
    EXPECT_TRUE(StoreAll::Instance()->m_levels.empty());
    QstItem* key = scene->FindItem(L"cellar:key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetSceneName(), L"cellar");
    EXPECT_EQ(StoreAll::Instance()->m_levels.count(L"cellar"), 1u);
    EXPECT_EQ(scene->FindItem(L"cellar:door"), nullptr);
    EXPECT_EQ(scene->FindItem(L"attic:door"), nullptr) << "a scene that does not load";
    EXPECT_EQ(scene->FindItem(L""), nullptr);
    StoreAll::Instance()->ReleaseAll();
}

struct Bubbles
{
    void Show(const std::wstring&, const std::wstring& section, const std::wstring& key, float time)
    {
        // Joins section, key and the time cut to a whole number into one text, such as
        // "Hint/WrongUse1/-1". The first argument is left out.
        shown.push_back(section + L"/" + key + L"/" + std::to_wstring(int(time)));
    }
    std::vector<std::wstring> shown;
};

TEST_F(QstFields, AWrongUseShowsOneOfThreeHints)
{
    // A plain QstScene is used because RouteScene replaces ShowWrongUseMessage. The first call
    // comes before a callback is bound and has to pass without one; it adds nothing to the 30
    // counted later.
    QstScene scene(L"hall");
    scene.ShowWrongUseMessage();
    Bubbles bubbles;
    scene.m_onMsgBubble = QstMsgBubbleCallback::Bind<Bubbles, &Bubbles::Show>(&bubbles);
    for (int i = 0; i < 30; ++i)
        scene.ShowWrongUseMessage();
    ASSERT_EQ(bubbles.shown.size(), 30u);
    for (const std::wstring& one : bubbles.shown)
        EXPECT_TRUE(one == L"Hint/WrongUse1/-1" || one == L"Hint/WrongUse2/-1" || one == L"Hint/WrongUse3/-1")
            << base::WStringToString(one, 1);
}

TEST_F(QstFields, ActivationReplacesTheTotemEmitter)
{
    // Activation asks for an emitter called "totem" by name, and "hint" serves here as filler for
    // the spark slots, so the effect must define both.
    const char* effect = "<effects version=\"1\"><atlas file=\"fx_atlas.png\" width=\"64\" height=\"64\"/>"
                         "<emitter name=\"totem\"><particles max=\"1\"/></emitter>"
                         "<emitter name=\"hint\"><particles max=\"1\"/></emitter></effects>";
    render::ParticleSystem::Instance()->LoadFromMemory(effect, quest_test::TheGame()->GetRender());
    auto scene = Load(Door(3));
    scene->m_sceneParticles[0].reset(render::ParticleSystem::Instance()->CreateEmitter("hint"));
    scene->m_sceneParticles[2].reset(render::ParticleSystem::Instance()->CreateEmitter("hint"));
    scene->m_entered = true;
    // Declared after the scene, this pool is destroyed before it. The second Activate hands the
    // scene the fixture's pool again, so no pointer to this one is left in m_pool by then.
    QstPoolData other;
    scene->Activate(&other, {}, 3, {}, {}, {}, {});
    EXPECT_FALSE(scene->m_entered);
    EXPECT_EQ(scene->m_pool, &other);
    EXPECT_EQ(scene->m_actor->GetPool(), &other);
    EXPECT_EQ(scene->m_sceneParticles[0], nullptr);
    EXPECT_EQ(scene->m_sceneParticles[2], nullptr);
    render::ParticleEmitter* first = scene->m_totemParticles.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetState(), render::ParticleEmitter::STATE_PLAYING);
    EXPECT_EQ(first->GetPosition().x, 77.0f);
    EXPECT_EQ(first->GetPosition().y, 630.0f);
    // The first emitter is deleted at once (LeakSanitizer would report it otherwise).
    scene->Activate(m_pool.get(), {}, 0, {}, {}, {}, {});
    ASSERT_NE(scene->m_totemParticles, nullptr);
    EXPECT_EQ(scene->m_pool, m_pool.get());

    // Opening and closing a close-up drops the hint sparks.
    scene->m_sceneParticles[0].reset(render::ParticleSystem::Instance()->CreateEmitter("hint"));
    scene->m_sceneParticles[1].reset(render::ParticleSystem::Instance()->CreateEmitter("hint"));
    scene->AddPopupField(L"desk", false, true);
    EXPECT_EQ(scene->m_sceneParticles[0], nullptr);
    EXPECT_EQ(scene->m_sceneParticles[1], nullptr);
    scene->m_sceneParticles[1].reset(render::ParticleSystem::Instance()->CreateEmitter("hint"));
    scene->RemovePopupField(L"");
    EXPECT_EQ(scene->m_sceneParticles[1], nullptr);
}

// ---- visible groups

std::string Saved(QstField& field)
{
    QstXmlElement root("Field", {});
    // The attribute makes sure the element exists even when the field writes nothing, so the
    // result is always a whole element that can be compared, and not an empty text.
    root.SetString("v", "1");
    field.SaveToProfile(root);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    root.GetElement()->Accept(&printer);
    std::string text = printer.CStr();
    delete root.GetElement();
    return text;
}

TEST_F(QstFields, VisibleGroupsSaveAndLoad)
{
    auto scene = Load(Door(3), "<VisibleGroup name=\"things\" mask=\"desk/\"/>"
                               "<VisibleGroup name=\"papers\" mask=\"desk/paper\"/>"
                               "<VisibleGroup name=\"papers\" mask=\"desk/drawer\"/>");
    QstField* desk = scene->GetField(L"desk");
    EXPECT_EQ(Saved(*desk), "<Field v=\"1\" />") << "groups as parsed write nothing";

    // The first of two equal names answers; the layers it shares with "things" keep their own state.
    scene->SetVisibleGroup(L"papers", false, true);
    // Only the first group called "papers" is switched, so the paper is hidden and the drawer,
    // which belongs to the second, stays visible.
    EXPECT_FALSE(desk->m_layers[2]->GetLayer()->m_data->m_isGroupVisible);
    EXPECT_TRUE(desk->m_layers[1]->GetLayer()->m_data->m_isGroupVisible);
    // The group "things" was not touched, yet it is written too: one of its layers now differs
    // from the group's own state and has to be named as an exception.
    const std::string saved = Saved(*desk);
    EXPECT_EQ(saved, "<Field v=\"1\"><VisibleGroup name=\"papers\" is_visible=\"0\" exception=\"\" />"
                     "<VisibleGroup name=\"things\" is_visible=\"1\" exception=\"desk/paper\" /></Field>");

    // Into a fresh scene, with a bad group in the middle: reported, skipped, the rest loads.
    auto fresh = Load(Door(3),
                      "<VisibleGroup name=\"things\" mask=\"desk/\"/>"
                      "<VisibleGroup name=\"papers\" mask=\"desk/paper\"/>",
                      "");
    QstField* again = fresh->GetField(L"desk");
    // Without a type the desk starts with its close button hidden. The flag is cleared so that the
    // value seen after the load can only come from the CloseHidden attribute, which counts here
    // even with the text "x".
    again->m_isCloseHidden = false;
    Element state("<Field CloseHidden=\"x\"><VisibleGroup name=\"papers\" is_visible=\"0\" exception=\"\"/>"
                  "<VisibleGroup name=\"gone\" is_visible=\"1\" exception=\"\"/>"
                  "<VisibleGroup name=\"things\" is_visible=\"0\" exception=\" desk/back ,,\tdesk/drawer \"/>"
                  "</Field>");
    EXPECT_FALSE(again->LoadFromProfile(state.View()));
    EXPECT_EQ(state.reports, (std::vector<std::string>{
                                 "Try to load from profile visible group that does not exists: \"gone\""}));
    std::vector<bool> visible;
    for (const auto& layer : again->m_layers)
        visible.push_back(layer->GetLayer()->m_data->m_isGroupVisible);
    // Hiding "things" spares the back and the drawer as exceptions and hides the paper. The
    // exception text has spaces, a tab and a doubled comma, so blanks around names and empty
    // entries must be ignored for this result.
    EXPECT_EQ(visible, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(again->FindVisibleGroup(L"things")->isVisible);
    EXPECT_TRUE(again->m_isCloseHidden);
    EXPECT_FALSE(again->m_isCloseWanted);

    const struct
    {
        const char* what;
        const char* xml;
    } bad[] = {
        {"no name", "<Field><VisibleGroup is_visible=\"0\" exception=\"\"/></Field>"},
        {"empty name", "<Field><VisibleGroup name=\"\" is_visible=\"0\" exception=\"\"/></Field>"},
        {"no is_visible", "<Field><VisibleGroup name=\"things\" exception=\"\"/></Field>"},
        {"no exception", "<Field><VisibleGroup name=\"things\" is_visible=\"1\"/></Field>"},
    };
    for (const auto& c : bad)
    {
        SCOPED_TRACE(c.what);
        Element one(c.xml);
        EXPECT_FALSE(again->LoadFromProfile(one.View()));
        // The group is hidden from the load above. The last row asks for it to be visible but
        // lacks the exception list, so a group applied in part would show here as true.
        EXPECT_FALSE(again->FindVisibleGroup(L"things")->isVisible) << "left as it was";
    }
}

TEST_F(QstFields, BadFieldsFailTheScene)
{
    const struct
    {
        const char* what;
        const char* field;
    } cases[] = {
        {"no name", "<Field mask=\"desk/\"/>"},
        {"empty mask", "<Field name=\"desk\" mask=\"\"/>"},
        {"group without mask", "<Field name=\"desk\" mask=\"desk/\"><VisibleGroup name=\"g\"/></Field>"},
        {"failing item", "<Field name=\"desk\" mask=\"desk/\"><Item/></Field>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WritePicture("hall", kPicture);
        WriteScene("hall", std::string("<Scene ambient_sounds=\"x\">") + c.field + "</Scene>");
        RouteScene scene(L"hall");
        // Each of these errors fails the whole Init, in contrast to a bad group in a profile,
        // which is skipped. No field may be left open after the failure.
        EXPECT_FALSE(scene.Init());
        EXPECT_TRUE(scene.m_popupFields.empty());
    }
    // No interface set: the field has no frame and draws without it.
    auto scene = Load(Door(3));
    QstField* desk = scene->AddPopupField(L"desk", false, false);
    EXPECT_EQ(desk->m_frameImage, nullptr);
    quest_test::Frame([&](render::Graphics& g) { scene->DrawPopupFields(&g); });
}

// ---- hint steps of the item layers

TEST_F(QstFields, HintStepsAskTheItemsCurrentState)
{
    auto scene =
        Load("<Item name=\"door\" start_state=\"closed\"><State name=\"closed\" image=\"main/door\">"
             "<OnClick><Fake hit=\"5\" text=\"desk\"/></OnClick></State>"
             "<State name=\"open\"><OnClick><Fake hit=\"1\" scene=\"cellar\"/></OnClick></State></Item>"
             "<Item name=\"key\"><State name=\"normal\" image=\"main/lamp\">"
             "<OnUse target_item=\"door\" target_item_state=\"closed\"><Fake hit=\"3\" text=\"desk\"/>"
             "</OnUse></State></Item>");
    QstItem* key = scene->GetItem(L"key");
    std::vector<SInPoolItem> carried{{0, key->GetState(L""), key}};
    SAvailClicks clicks;
    SAvailUses uses;
    // The click comes from the door, whose action leads to the desk, and the use from the carried
    // key, whose target is the door's closed state. The depth passed in, 2, is handed on to the
    // click.
    scene->GetField(L"main")->GetAvailSteps(carried, clicks, uses, false, 2);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks.front().popupField, L"desk");
    EXPECT_EQ(clicks.front().depth, 2);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses.front().poolItem.item, key);
    EXPECT_EQ(uses.front().popupField, L"desk");

    // The door's layer belongs to "closed"; in "open" it asks the open state, whose exit counts
    // only with allow.
    QstFieldLayer* layer = scene->GetItem(L"door")->GetState(L"closed")->m_layers.front();
    // The state is set directly, past SetState, so the layer of "closed" stays where it is while
    // the item already stands in "open". The lists are cleared so that each count belongs to one
    // call.
    scene->GetItem(L"door")->m_curState = scene->GetItem(L"door")->GetState(L"open");
    clicks.clear();
    uses.clear();
    layer->DoGetAvailSteps(carried, clicks, uses, false, 0);
    EXPECT_TRUE(clicks.empty());
    layer->DoGetAvailSteps(carried, clicks, uses, true, 0);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks.front().targetScene, L"cellar");
    EXPECT_EQ(clicks.front().state, scene->GetItem(L"door")->GetState(L"open"));

    // A use reaches the field it is offered in, or one a click of that field opens.
    scene->GetItem(L"door")->m_curState = scene->GetItem(L"door")->GetState(L"closed");
    clicks.clear();
    uses.clear();
    scene->GetField(L"main")->GetAvailSteps(carried, clicks, uses, false, 0);
    // The key's use is offered in main itself. A state the key is not in, "bent", and a field that
    // does not exist both give false.
    EXPECT_TRUE(scene->IsUseReachable(L"main", L"key", L"normal", clicks, uses));
    EXPECT_FALSE(scene->IsUseReachable(L"main", L"key", L"bent", clicks, uses));
    EXPECT_FALSE(scene->IsUseReachable(L"nothing", L"key", L"normal", clicks, uses));
}

// A runtime layer that counts the hint questions it gets.
class StepsLayer : public QstLayer
{
public:
    StepsLayer() : QstLayer(nullptr, new QstImageLayerData(nullptr, 0)) {}
    QstLayer* Duplicate() override { return nullptr; }
    void DoDraw(render::Graphics*, const math::Transform2D&, TModGraph*) override {}
    void DoGetAvailSteps(SAvailClicks&, bool, int, QstFieldItemLayer*) override { ++asked; }
    int asked = 0;
};

TEST_F(QstFields, TheRuntimeLayerIsAskedOnlyWithoutItemSteps)
{
    // Codes 0 and 4 yield no step of the item, so the runtime layer is asked in their place. Code
    // 3 yields a click, and the runtime layer is left out. Once the layer is disabled the count
    // must stay as it was.
    for (const int hit : {0, 4, 3})
    {
        SCOPED_TRACE(hit);
        auto scene = Load(Door(hit));
        auto* steps = new StepsLayer;
        QstFieldItemLayer layer(steps, scene->GetItem(L"door")->GetState(L"closed"));
        SAvailClicks clicks;
        SAvailUses uses;
        layer.DoGetAvailSteps({}, clicks, uses, true, 0);
        EXPECT_EQ(steps->asked, hit == 3 ? 0 : 1);
        EXPECT_EQ(clicks.size(), hit == 3 ? 1u : 0u);
        // Nothing for a disabled layer.
        steps->m_data->m_isDisabled = true;
        layer.DoGetAvailSteps({}, clicks, uses, true, 0);
        EXPECT_EQ(steps->asked, hit == 3 ? 0 : 1);
    }
}

TEST_F(QstFields, ActiveQuestionsOfBothLayerKinds)
{
    auto scene = Load(Door(3));
    QstFieldItemLayer* item = scene->GetItem(L"door")->GetState(L"closed")->m_layers.front();
    QstFieldLayer* plain = scene->GetField(L"main")->m_layers[0].get();
    const struct
    {
        const char* what;
        bool active, groupVisible, ownVisible;
        bool a, b, c, d, e;
        bool plainAnswer, itemAnswer;
    } cases[] = {
        {"everything on", true, true, true, true, true, false, false, false, true, true},
        {"a off", true, true, true, false, true, false, false, false, true, false},
        {"b off", true, true, true, true, false, false, false, false, false, true},
        {"group hidden", true, false, true, true, true, false, false, false, false, false},
        {"group hidden, d asks anyway", true, false, true, true, true, false, true, false, true, true},
        {"inactive", false, true, true, true, true, false, false, false, false, false},
        {"inactive, e asks anyway", false, true, true, true, true, false, false, true, true, true},
        {"own flag off", true, true, false, true, true, false, false, false, true, false},
        {"own flag off, c asks anyway", true, true, false, true, true, true, false, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cast gives both entries of the list the same pointer type, which the braces need.
        // All three flags are written anew for each row, so no row depends on the one before.
        for (QstFieldLayer* layer : {plain, static_cast<QstFieldLayer*>(item)})
        {
            layer->GetLayer()->m_data->m_isActive = c.active;
            layer->GetLayer()->m_data->m_isGroupVisible = c.groupVisible;
            layer->GetLayer()->m_isVisible = c.ownVisible;
        }
        // Both kinds heed the active flag and the group's visibility, but the layer's own
        // visibility flag matters to the item layer alone: with just that flag off, the plain
        // layer still answers true and the item layer false.
        EXPECT_EQ(plain->IsActive(c.a, c.b, c.c, c.d, c.e), c.plainAnswer);
        EXPECT_EQ(item->IsActive(c.a, c.b, c.c, c.d, c.e), c.itemAnswer);
    }
}

TEST_F(QstFields, DetachingAnItemLayer)
{
    auto scene = Load(Door(3));
    QstField* main = scene->GetField(L"main");
    auto* door = dynamic_cast<QstFieldItemLayer*>(main->m_layers[1].get());
    ASSERT_NE(door, nullptr);
    QstLayer* runtime = door->GetLayer();
    main->MouseMove(130, 30);
    // The field's slot, the runtime layer and the hover pass to the new plain layer. The old item
    // layer is left empty and is no longer the field's, so the test deletes it, after clearing the
    // state's list that still points at it.
    QstFieldLayer* plain = door->DetachToFieldLayer();
    EXPECT_EQ(main->m_layers[1].get(), plain);
    EXPECT_EQ(plain->GetLayer(), runtime);
    EXPECT_EQ(plain->GetField(), main);
    EXPECT_EQ(door->GetLayer(), nullptr);
    EXPECT_EQ(main->m_hoverLayer, plain);
    scene->GetItem(L"door")->GetState(L"closed")->m_layers.clear();
    delete door;
    main->MouseMove(130, 30);
    EXPECT_EQ(main->m_hitCode, 0) << "a plain layer does nothing on its own";
}

} // namespace

namespace
{

// A field layer that writes its name into a shared log when it goes.
class GoneLayer : public QstFieldLayer
{
public:
    // The log is held by reference, so it has to outlive the layer. No runtime layer is given,
    // since the destructor's entry is all that is needed here.
    GoneLayer(char name, std::string& log) : QstFieldLayer(nullptr), m_name(name), m_log(log) {}
    ~GoneLayer() override { m_log += m_name; }

private:
    char m_name;
    std::string& m_log;
};

} // namespace

// The field owns its layers: each goes once, front to back, with the field; a layer replaced
// goes back to the one who replaced it and the field deletes its replacement instead.
TEST(QstFieldOwnership, EachLayerGoesOnceFrontToBackAndAReplacedOneIsHandedBack)
{
    struct Case
    {
        const char* what;
        bool replaceMiddle;
        const char* goneWithField;
    } const cases[] = {
        {"kept as made", false, "abc"},
        {"middle replaced", true, "axc"},
    };
    for (const Case& c : cases)
    {
        std::string log;
        // The field owns this layer from the emplace_back on. If it is replaced it comes back to
        // the test, which must delete it; if not, the pointer is dangling once the inner block
        // ends.
        auto* middle = new GoneLayer('b', log);
        {
            QstField field(nullptr, nullptr);
            field.m_layers.push_back(std::make_unique<GoneLayer>('a', log));
            field.m_layers.emplace_back(middle);
            field.m_layers.push_back(std::make_unique<GoneLayer>('c', log));
            if (c.replaceMiddle)
                field.ReplaceLayer(middle, new GoneLayer('x', log));
        }
        // The field ends with the block, so the log holds what it deleted: "abc", or "axc" with
        // the replacement in the middle. The replaced layer is still alive then, and deleting it
        // makes the log "axcb".
        EXPECT_EQ(log, c.goneWithField) << c.what;
        if (c.replaceMiddle)
        {
            delete middle;
            EXPECT_EQ(log, std::string(c.goneWithField) + "b") << c.what;
        }
    }
}
