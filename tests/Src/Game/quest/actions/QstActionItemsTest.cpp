/*
 * Tests the item actions: carrying items in the pool, dragging them, switching states, leaving for
 * another scene or a video, and adding journal notes. The fixture writes three scenes to a
 * temporary tree and names one as current; an action is then run from a scene's XML or called
 * directly on a scene's actor. Several tests turn on whether an operation touches the actor's own
 * scene or the current one, so they act from a scene that play is not on. Pool, scene store,
 * player and board are shared state: the pool has to be emptied before the scenes whose items it
 * holds are released, and tests that change the player's scene map or the pool's callbacks undo
 * that at the end.
 */
#include "QuestTest.h"

#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/board/GameBoard.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/actions/QstActionItems.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"
#include "Src/Game/video_screens/VideoFrame.h"

#include <tinyxml.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace
{

using namespace Sexy;
using quest_test::LayerRow;

// One picture serves all three scenes. The prefixes main/ and box/ are what the field masks in
// Build select.
const std::vector<LayerRow> kPicture = {
    {"main/bg", 0, 0, 1024, 768, 0},   {"main/key", 300, 400, 10, 6, 1}, {"main/key_pool", 10, 20, 40, 30, 2},
    {"box/bg", 100, 100, 200, 200, 3}, {"main/coin", 50, 60, 8, 8, 4},
};

// Every item gets the same four states, so the state it ends in shows which operation reached it.
// The OnClick group is written only when there are actions for it.
std::string Item(const std::string& name, const std::string& onClick = "")
{
    return "<Item name=\"" + name + "\" start_state=\"normal\"><State name=\"normal\" image=\"main/key\">" +
           (onClick.empty() ? "" : "<OnClick>" + onClick + "</OnClick>") +
           "</State><State name=\"open\"/><State name=\"held\"/><State name=\"pool\" image=\"main/key_pool\"/></Item>";
}

// Two plain scenes (cabin, hall) with a close-up "box" each, and the hidden-object scene cellar
// with the list "Romashka" (coin) and a second list (bead).
class QstActionItems : public quest_test::QuestTest
{
protected:
    void Build(const std::string& cabinActions, const std::string& cellarActions = "")
    {
        for (const char* scene : {"cabin", "hall", "cellar"})
            WritePicture(scene, kPicture);
        const std::string fields = "<Field name=\"main\" mask=\"main/\"/><Field name=\"box\" mask=\"box/\"/>";
        // The actions under test sit in the click group of "holder", which is also the default
        // caller in Run.
        WriteScene("cabin", "<Scene ambient_sounds=\"x\">" + Item("key") + Item("lamp") + Item("rope") +
                                Item("holder", cabinActions) + fields + "</Scene>");
        WriteScene("hall", "<Scene ambient_sounds=\"x\">" + Item("key") + Item("door") + fields + "</Scene>");
        WriteScene("cellar", "<Scene ambient_sounds=\"x\" is_frog=\"1\" exit_scene=\"cabin\">" + Item("coin") +
                                 Item("bead") + Item("stone") + Item("holder", cellarActions) +
                                 "<Romashka name=\"Romashka\" pos=\"0,0\"><RomashkaItem tag=\"c\" item=\"coin\"/>"
                                 "</Romashka><Romashka name=\"other\" pos=\"0,0\">"
                                 "<RomashkaItem tag=\"b\" item=\"bead\"/></Romashka>" +
                                 fields + "</Scene>");
        // rec07 has two texts in the new book and one in the old, so the page count tells which
        // book was read.
        TempTree::Write("res/en_lang.xml", "<Lang><book_new><T id=\"rec07_1\">a</T><T id=\"rec07_2\">b</T>"
                                           "<T id=\"rec03_1\">c</T></book_new>"
                                           "<book_old><T id=\"rec07_1\">a</T></book_old></Lang>");
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
    }
    // Language table, pool and current level name outlive the fixture and are cleared here, so the
    // next test does not start on a scene that is already released.
    ~QstActionItems() override
    {
        lang::Lang::Instance()->Close();
        Release();
        QstGameControllerScene::Instance()->SetLevelName(L"");
    }
    // The pool outlives the scenes: it lets their items go first.
    static void Release()
    {
        // A silent end, so no drop action runs during the clean-up.
        Pool()->EndDrag(true);
        std::vector<SInPoolItem> items;
        // The items are copied into a list first, because RemoveItem changes what the pool holds.
        Pool()->CollectItems(items);
        for (const SInPoolItem& entry : items)
            Pool()->RemoveItem(entry.item);
        // Gives the pool one update while the items still exist, before the scenes that own them
        // go.
        Pool()->Update(1.0f / 60);
        GameControllerCommon::Instance()->ReleaseLevel();
        StoreAll::Instance()->ReleaseAll();
    }
    static QstScene* Scene(const wchar_t* name) { return StoreAll::Instance()->GetLevel(name); }
    // Sets just the name of the current scene. No GameBoard is created, which the ToScene test
    // relies on.
    static void Enter(const wchar_t* scene) { QstGameControllerScene::Instance()->SetLevelName(scene); }
    // Takes the full form "scene:item".
    static QstItem* Find(const std::wstring& full) { return QstGameControllerScene::Instance()->FindItem(full); }
    static QstPoolData* Pool() { return QstGameControllerScene::Instance()->GetPool(L"1"); }
    // Starts the action and gives it one update. A null caller stands for a group that belongs to
    // the scene and not to an item.
    static void Run(QstScene* scene, const std::wstring& name, const wchar_t* caller = L"holder")
    {
        scene->RunAction(caller ? scene->GetItem(caller) : nullptr, name, true, true, false, true);
        scene->UpdateActions(1.0f / 60);
    }
    int Lines(const std::wstring& text) const
    {
        int n = 0;
        for (const std::wstring& entry : m_log.entries)
            n += entry.find(text) != std::wstring::npos;
        return n;
    }
    // Lists carried items as "scene:item/state". The state comes from the pool's entry and not
    // from the item, since the two can differ.
    std::vector<std::wstring> Carried() const
    {
        std::vector<SInPoolItem> items;
        Pool()->CollectItems(items);
        std::vector<std::wstring> names;
        for (const SInPoolItem& entry : items)
            names.push_back(entry.item->GetFullName() + L"/" + entry.entry->GetStateName());
        return names;
    }
};

// Parses one element with a report that fails, as a scene file's does.
template <class Data> std::unique_ptr<Data, QstActionTreeDeleter> Parsed(const std::string& xml, bool& ok)
{
    TiXmlDocument document;
    document.Parse(xml.c_str());
    struct Refuse
    {
        // Returning false makes a reported problem refuse the element.
        bool On(const std::string&, TiXmlElement*) { return false; }
    } refuse;
    // The name "x" is the stem of the names given to child actions, such as "xOnCompleteToPool".
    // The deleter frees the whole action tree, because no scene takes it over here.
    std::unique_ptr<Data, QstActionTreeDeleter> data(new Data(L"x"));
    ok = data->DoParce(QstXmlElement(document.RootElement(), QstXmlErrorCallback::Bind<Refuse, &Refuse::On>(&refuse)));
    // Returned even when the parse failed; callers have to look at ok first.
    return data;
}

// ---- the actor: which scene an operation changes

TEST_F(QstActionItems, OperationsActOnTheirOwnOrTheCurrentScene)
{
    // A bare name means the actor's own scene, a "scene:" prefix the named one, and an unknown
    // field or scene changes nothing.
    Build("");
    QstScene* cabin = Scene(L"cabin");
    QstScene* hall = Scene(L"hall");
    struct Case
    {
        const char* what;
        // True puts play in the hall while the cabin's actor acts, so a call that wrongly went to
        // the current scene would show up in the hall.
        bool backgroundActor;
        std::function<void(QstActor&)> call;
        // Popup stack growth of cabin and hall, or the item whose state changes ("scene:item").
        int cabinPopups;
        int hallPopups;
        // Null means that both keys must stay "normal".
        const wchar_t* changed;
    } cases[] = {
        {"AddPopupField opens in the own scene", true, [](QstActor& a) { a.AddPopupField(L"box"); }, 1, 0, nullptr},
        {"AddPopupField scene:field opens in the named scene", true, [](QstActor& a) { a.AddPopupField(L"hall:box"); },
         0, 1, nullptr},
        {"an unknown field opens nothing", true, [](QstActor& a) { a.AddPopupField(L"nothing"); }, 0, 0, nullptr},
        {"an unknown scene prefix opens nothing", true, [](QstActor& a) { a.AddPopupField(L"attic:box"); }, 0, 0,
         nullptr},
        {"SetState switches the own scene's item", true, [](QstActor& a) { a.SetState(L"key", L"open", true); }, 0, 0,
         L"cabin:key"},
        {"SetState scene:item switches the other scene's item", true,
         [](QstActor& a) { a.SetState(L"hall:key", L"open", true); }, 0, 0, L"hall:key"},
    };
    for (const Case& c : cases)
    {
        Enter(c.backgroundActor ? L"hall" : L"cabin");
        for (QstScene* s : {cabin, hall})
        {
            // The two scenes are kept across the cases, so popups and states are put back before
            // each call.
            s->RemoveAllPopups();
            // Not every scene has all three items; GetItem gives null for the missing ones.
            for (const wchar_t* name : {L"key", L"door", L"lamp"})
                if (QstItem* item = s->GetItem(name))
                    item->SetState(L"normal", true);
        }
        // Measures growth and not size, so the result does not depend on what RemoveAllPopups
        // leaves on the stack.
        const size_t cabinBefore = cabin->m_popupFields.size();
        const size_t hallBefore = hall->m_popupFields.size();
        c.call(*cabin->m_actor);
        EXPECT_EQ(int(cabin->m_popupFields.size() - cabinBefore), c.cabinPopups) << c.what;
        EXPECT_EQ(int(hall->m_popupFields.size() - hallBefore), c.hallPopups) << c.what;
        // Both keys are checked in every case, which also catches a change made in the wrong
        // scene.
        for (const wchar_t* full : {L"cabin:key", L"hall:key"})
            EXPECT_EQ(Find(full)->GetStateName(), c.changed && std::wstring(c.changed) == full ? L"open" : L"normal")
                << c.what << " " << std::wstring(full).c_str();
    }
    EXPECT_EQ(cabin->GetField(L"nothing"), nullptr);
}

// Unlike AddPopupField, which opens in the actor's own scene, closing works on the scene play is
// on.
TEST_F(QstActionItems, RemovePopupFieldClosesInTheCurrentScene)
{
    Build("");
    QstScene* cabin = Scene(L"cabin");
    QstScene* hall = Scene(L"hall");
    cabin->AddPopupField(L"box", false, true);
    hall->AddPopupField(L"box", false, true);
    // Both scenes opened the same field, so this count also serves as the hall's starting value
    // below.
    const size_t cabinOpen = cabin->m_popupFields.size();
    // A background scene's action closes the field of the scene play is on.
    Enter(L"hall");
    cabin->m_actor->RemovePopupField(L"box");
    // Two seconds of frames, because a closing field leaves the stack during the updates and not
    // in the call.
    for (int i = 0; i < 120; ++i)
        hall->UpdatePopupFields(1.0f / 60);
    EXPECT_EQ(cabin->m_popupFields.size(), cabinOpen);
    EXPECT_LT(hall->m_popupFields.size(), cabinOpen);
}

// ---- inventory

TEST_F(QstActionItems, ToPoolFormsOutsideHiddenObjectScenes)
{
    struct Case
    {
        const char* what;
        const char* element;
        std::vector<std::wstring> carried;
        // Log line expected exactly once, or null when the case makes no claim about the log.
        const wchar_t* line;
    } cases[] = {
        {"no item: the caller", "<ToPool name=\"t\" new_state=\"pool\" no_fly=\"1\"/>", {L"cabin:holder/pool"}, nullptr},
        {"??? is the caller", "<ToPool name=\"t\" item=\"???\" new_state=\"pool\" no_fly=\"1\"/>",
         {L"cabin:holder/pool"}, nullptr},
        {"a named item", "<ToPool name=\"t\" item=\"key\" new_state=\"pool\" no_fly=\"1\"/>", {L"cabin:key/pool"},
         nullptr},
        {"scene:item", "<ToPool name=\"t\" item=\"hall:door\" new_state=\"pool\" no_fly=\"1\"/>", {L"hall:door/pool"},
         nullptr},
        {"an unknown item", "<ToPool name=\"t\" item=\"ghost\" new_state=\"pool\"/>", {},
         L"QstActor::ToPool: Item \"ghost\" not found"},
    };
    for (const Case& c : cases)
    {
        Build(c.element);
        Enter(L"cabin");
        QstScene* cabin = Scene(L"cabin");
        // Cleared after the scene is loaded, so that the count covers the run alone.
        m_log.entries.clear();
        Run(cabin, L"t");
        for (int i = 0; i < 5; ++i)
            Pool()->Update(1.0f / 60);
        EXPECT_EQ(Carried(), c.carried) << c.what;
        if (c.line)
        {
            EXPECT_EQ(Lines(c.line), 1) << c.what;
        }
        // The continuation exists, named without a separator, and is not run here.
        EXPECT_NE(cabin->GetActionData(L"tOnCompleteToPool"), nullptr) << c.what;
        // Empties the pool and drops the scenes, so the next case starts with nothing carried and
        // with its own XML.
        Release();
    }
}

// new_state is required and must not be empty; an empty state_fly is tolerated even though the
// report used here returns false. An accepted element always gets a continuation, and without
// children that continuation is empty.
TEST_F(QstActionItems, ToPoolParsesItsFlightAttributes)
{
    struct Case
    {
        const char* element;
        bool ok;
        bool hasPos;
        // Each part counts as far as it reads as a number: "7px" gives 7, while "junk" or a
        // missing second part gives 0.
        float x, y;
        const wchar_t* stateFly;
    } cases[] = {
        {"<ToPool new_state=\"p\" fly_from_pos=\"120,40\"/>", true, true, 120, 40, L""},
        {"<ToPool new_state=\"p\" fly_from_pos=\" 120 \"/>", true, true, 120, 0, L""},
        {"<ToPool new_state=\"p\" fly_from_pos=\"junk,7px\"/>", true, true, 0, 7, L""},
        {"<ToPool new_state=\"p\"/>", true, false, 0, 0, L""},
        {"<ToPool new_state=\"p\" state_fly=\"fly\"/>", true, false, 0, 0, L"fly"},
        // An empty fly state is reported and the rest is read all the same.
        {"<ToPool new_state=\"p\" state_fly=\"\" dst_item=\"key\"/>", true, false, 0, 0, L""},
        {"<ToPool/>", false, false, 0, 0, L""},
        {"<ToPool new_state=\"\"/>", false, false, 0, 0, L""},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        auto data = Parsed<QstActionDataToPool>(c.element, ok);
        EXPECT_EQ(ok, c.ok) << c.element;
        if (!ok)
        {
            data.reset();
            continue;
        }
        EXPECT_EQ(data->m_hasFlyFromPos, c.hasPos) << c.element;
        EXPECT_FLOAT_EQ(data->m_flyFromPos[0], c.x) << c.element;
        EXPECT_FLOAT_EQ(data->m_flyFromPos[1], c.y) << c.element;
        EXPECT_EQ(data->m_stateFly, c.stateFly) << c.element;
        ASSERT_NE(data->m_continuation, nullptr) << c.element;
        EXPECT_EQ(data->m_continuation->GetName(), L"xOnCompleteToPool");
        EXPECT_TRUE(data->m_continuation->GetChildren().empty());
    }
    EXPECT_EQ(Lines(L"Attribute \"state_fly\" not found"), 0) << "the test's report swallows the text";
}

// In the cellar the outcome depends on the lists. An item on the current list is marked found, one
// on another list is left alone, and one on no list goes into the pool and starts the exit.
TEST_F(QstActionItems, ToPoolInAHiddenObjectScene)
{
    struct Case
    {
        const char* what;
        const char* item;
        // Whether the continuation ran, seen by the holder switching to "held".
        bool ran;
        bool exits;
        // The stone ends in "pool" although the element asks for "open", unlike the coin, which
        // takes the requested state.
        const wchar_t* state;
    } cases[] = {
        {"on the current list: found, sound, state, continuation", "coin", true, false, L"open"},
        {"on another list: nothing", "bead", false, false, L"normal"},
        {"on no list: into the pool, continuation, exit", "stone", true, true, L"pool"},
    };
    for (const Case& c : cases)
    {
        Build("", std::string("<ToPool name=\"t\" item=\"") + c.item +
                      "\" new_state=\"open\"><SetState item=\"holder\" new_state=\"held\"/></ToPool>");
        Enter(L"cellar");
        QstScene* cellar = Scene(L"cellar");
        cellar->SetCurrentRomashka(L"Romashka");
        // The panel's layout puts the names into its slots.
        const auto layout = [cellar]
        {
            std::vector<QstRomashka::SPanelText> texts;
            cellar->GetCurrentRomashka()->LayoutPanel(texts);
        };
        // Laid out before the action runs, so the coin already has its slot on the panel when it
        // is found.
        layout();
        // Zeroed so that a started exit shows as 1.0 in the check below.
        cellar->m_exitTimer = 0.0f;
        Run(cellar, L"t");
        // Run has already given one update; this second one lets the continuation do its work.
        cellar->UpdateActions(1.0f / 60);
        // Widening character by character is enough because the item names are plain ASCII.
        const std::wstring item(c.item, c.item + std::strlen(c.item));
        EXPECT_EQ(cellar->GetItem(item)->GetStateName(), c.state) << c.what;
        EXPECT_EQ(cellar->GetItem(L"holder")->GetStateName(), c.ran ? L"held" : L"normal") << c.what;
        EXPECT_FLOAT_EQ(cellar->m_exitTimer, c.exits ? 1.0f : 0.0f) << c.what;
        Release();
    }
}

TEST_F(QstActionItems, DragPutsTheItemInHandAndItsDropGroupRunsOnDrop)
{
    Build("<Drag name=\"d\" item=\"key\" new_state=\"held\"><OnDrop><SetState item=\"lamp\" new_state=\"open\"/>"
          "</OnDrop></Drag><RemoveFromPool name=\"r\" item=\"rope\"/><RemoveFromPool name=\"g\" item=\"ghost\"/>");
    Enter(L"cabin");
    QstScene* cabin = Scene(L"cabin");
    // As the board does: the drop action runs in the current scene.
    Pool()->SetCallbacks(
        nullptr, 0, [cabin](QstItem* item, int, const std::wstring& action)
        { cabin->RunAction(item, action, true, true, false, true); },
        nullptr, nullptr);
    // The OnDrop children become an action of their own, named after the Drag with the suffix
    // "_OnDrop".
    ASSERT_NE(cabin->GetActionData(L"d_OnDrop"), nullptr);
    Run(cabin, L"d");
    QstItem* key = cabin->GetItem(L"key");
    EXPECT_EQ(key->GetStateName(), L"held");
    // The pool keeps both the item in hand and the name of the action to run when it is dropped.
    EXPECT_EQ(Pool()->GetPendingDragItem(), key);
    EXPECT_EQ(Pool()->GetDropAction(), L"d_OnDrop");
    // A silent end does not drop.
    Pool()->EndDrag(true);
    cabin->UpdateActions(1.0f / 60);
    EXPECT_EQ(cabin->GetItem(L"lamp")->GetStateName(), L"normal");
    // The silent end finished the first drag, so the item has to be taken up again before a real
    // drop.
    Run(cabin, L"d");
    Pool()->EndDrag(false);
    // The drop starts an action in the scene, which needs updates before the lamp changes.
    for (int i = 0; i < 3; ++i)
        cabin->UpdateActions(1.0f / 60);
    EXPECT_EQ(cabin->GetItem(L"lamp")->GetStateName(), L"open");

    // The rope is put into the pool by a direct call, so that the removal has something to take
    // out.
    Pool()->AddItem(cabin->GetItem(L"rope"), L"pool", L"", L"", nullptr, true, nullptr, nullptr, true);
    ASSERT_TRUE(Pool()->HasItem(cabin->GetItem(L"rope")));
    Run(cabin, L"r");
    EXPECT_FALSE(Pool()->HasItem(cabin->GetItem(L"rope")));
    // An unknown name is logged and changes nothing else.
    Run(cabin, L"g");
    EXPECT_EQ(Lines(L"QstActor::RemoveFromPool: Item \"ghost\" not found"), 1);

    bool ok = true;
    auto noDrop = Parsed<QstActionDataDrag>("<Drag new_state=\"held\"/>", ok);
    EXPECT_FALSE(ok) << "Drag without OnDrop";
    auto noState = Parsed<QstActionDataDrag>("<Drag><OnDrop/></Drag>", ok);
    EXPECT_FALSE(ok) << "Drag without new_state";
    // The callback captured the cabin pointer. It is cleared while that scene still exists,
    // because the pool outlives the scenes.
    Pool()->SetCallbacks(nullptr, 0, nullptr, nullptr, nullptr);
}

// ---- states and visible groups

TEST_F(QstActionItems, SetStateAndItsBadInput)
{
    Build("<SetState name=\"own\" new_state=\"open\"/><SetState name=\"named\" item=\"???\" new_state=\"open\"/>"
          "<SetState name=\"ghost\" item=\"ghost\" new_state=\"open\"/>"
          "<SetState name=\"quiet\" item=\"key\" new_state=\"open\"/>"
          "<SetState name=\"redraw\" item=\"key\" new_state=\"held\" is_update_pool=\"1\"/>"
          "<Drag name=\"drag\" item=\"ghost\" new_state=\"held\"><OnDrop/></Drag>");
    Enter(L"cabin");
    QstScene* cabin = Scene(L"cabin");
    Run(cabin, L"own");
    EXPECT_EQ(cabin->GetItem(L"holder")->GetStateName(), L"open");
    // Set back to "normal", or the second action would have nothing visible to change.
    cabin->GetItem(L"holder")->SetState(L"normal", true);
    Run(cabin, L"named");
    EXPECT_EQ(cabin->GetItem(L"holder")->GetStateName(), L"open");
    Run(cabin, L"ghost");
    EXPECT_TRUE(cabin->m_runningActions.empty()) << "an unknown item is done all the same";
    // A scene group with neither item nor caller changes nothing and says so once.
    m_log.entries.clear();
    // With no caller there is no item to fall back on. Two runs must still give a single log line.
    Run(cabin, L"own", nullptr);
    Run(cabin, L"own", nullptr);
    EXPECT_EQ(Lines(L"SetState \"own\" names no item"), 1);

    // Only is_update_pool redraws the carried item's entry.
    Pool()->AddItem(cabin->GetItem(L"key"), L"pool", L"", L"", nullptr, true, nullptr, nullptr, true);
    Run(cabin, L"quiet");
    // The item itself is now "open", but its pool entry keeps the state it was added with.
    EXPECT_EQ(Pool()->GetEntry(cabin->GetItem(L"key"))->GetStateName(), L"pool");
    Run(cabin, L"redraw");
    EXPECT_EQ(Pool()->GetEntry(cabin->GetItem(L"key"))->GetStateName(), L"held");
    Run(cabin, L"drag");
    EXPECT_EQ(Lines(L"QstActor::Drag: Item \"ghost\" not found"), 1);
    // A failed drag must not leave an item in hand.
    EXPECT_EQ(Pool()->GetPendingDragItem(), nullptr);

    // new_state has to be present and not empty, whatever else the element holds.
    for (const char* bad : {"<SetState/>", "<SetState new_state=\"\"/>", "<SetState item=\"a\"/>"})
    {
        bool ok = true;
        Parsed<QstActionDataSetState>(bad, ok);
        EXPECT_FALSE(ok) << bad;
    }
    for (const char* bad : {"<ShowVisibleGroup/>", "<ShowVisibleGroup group_name=\"\"/>"})
    {
        bool ok = true;
        Parsed<QstActionDataShowVisibleGroup>(bad, ok);
        EXPECT_FALSE(ok) << bad;
    }
    bool ok = false;
    // Show and hide are read into the same two fields and differ in m_show; without is_immediately
    // that flag stays false.
    auto show = Parsed<QstActionDataShowVisibleGroup>("<ShowVisibleGroup group_name=\"g\" is_immediately=\"1\"/>", ok);
    auto hide = Parsed<QstActionDataHideVisibleGroup>("<HideVisibleGroup group_name=\"g\"/>", ok);
    EXPECT_TRUE(show->m_show && show->m_isImmediately);
    EXPECT_TRUE(!hide->m_show && !hide->m_isImmediately);
}

// ---- leaving for another scene

TEST_F(QstActionItems, ToSceneSwitchesBoardsOrLeavesTheHiddenObjectScene)
{
    // From a plain scene ToScene creates a new GameBoard. From the hidden-object scene it notes
    // target and list in that scene and creates none.
    Build("");
    Game* game = quest_test::TheGame();
    ScenesInfo map;
    // Two of the targets are on the map, under the ids (1, 1) and (2, 1). The other two are left
    // off, yet they still have to set the cluster.
    map.AddScene(1, 1, "hall");
    map.AddScene(2, 1, "pir_hotel_final");
    // The player holds a plain pointer to a map that lives on this stack, so the old pointer has
    // to be put back before the test returns.
    ScenesInfo* previousMap = game->Player().mScenesInfo;
    game->Player().mScenesInfo = &map;
    struct Case
    {
        const wchar_t* from;
        const wchar_t* target;
        // Three particular target names select cluster 1, 2 or 3; "hall" leaves it at the 0 set
        // before each case.
        int cluster;
        bool newBoard;
    } cases[] = {
        {L"cabin", L"hall", 0, true},
        {L"cabin", L"viewing_platform_final", 1, true},
        {L"cabin", L"pir_hotel_final", 2, true},
        {L"cabin", L"jungle_03_fin", 3, true},
        {L"cellar", L"hall", 0, false},
    };
    for (const Case& c : cases)
    {
        map.mCurCluster = 0;
        map.ResetOpenedFlags();
        // With the old boards gone, a board found after the call can only have come from this
        // case.
        quest_test::DropBoards();
        Enter(c.from);
        QstScene* from = Scene(c.from);
        from->m_exitHogScene.clear();
        from->m_actor->ToScene(c.target, L"list");
        const std::string target = base::WStringToString(c.target, 1);
        EXPECT_EQ(map.mCurCluster, c.cluster) << target;
        // Opened flags can be asked only for targets that were added to the map.
        if (target == "hall" || target == "pir_hotel_final")
        {
            EXPECT_TRUE(map.IsSceneOpened(target == "hall" ? 1 : 2, 1)) << target;
        }
        auto* board = dynamic_cast<GameBoard*>(game->mCurrentBoard);
        if (c.newBoard)
        {
            ASSERT_NE(board, nullptr) << target;
            EXPECT_EQ(board->mSceneName, c.target);
            EXPECT_EQ(board->m_listName, L"list");
        }
        else
        {
            EXPECT_EQ(board, nullptr) << "a hidden-object scene leaves through its own exit";
            EXPECT_EQ(from->m_exitHogScene, c.target);
            EXPECT_EQ(from->m_exitHogRomashka, L"list");
        }
    }
    // The boards go while the map they were opened with is still in place.
    quest_test::DropBoards();
    game->Player().mScenesInfo = previousMap;
}

TEST_F(QstActionItems, ToVideoSplitsTheCallerAtTheFirstColon)
{
    Build("");
    Game* game = quest_test::TheGame();
    ScenesInfo map;
    map.AddScene(1, 1, "hall");
    ScenesInfo* previousMap = game->Player().mScenesInfo;
    game->Player().mScenesInfo = &map;
    // Creates a frame manager only if the game has none yet, since ToVideo queues its frame there.
    if (!game->GetFrameManager())
        game->SetFrameManager(std::make_unique<widget::FrameManager>());
    widget::FrameManager* frames = game->GetFrameManager();
    // The video frame the game was asked for last, taken out of the frame manager's queue.
    auto asked = [&]() -> std::vector<std::wstring> {
        if (frames->GetPendingAdds().empty())
            return {};
        // Takes over the queued frame. The pending add is then applied and the frame removed
        // again, so the manager holds no pointer to it when it is freed on return.
        std::unique_ptr<widget::Frame> frame(frames->GetPendingAdds().back().frame);
        frames->ApplyPending();
        frames->RemoveFrame(frame.get(), false, false);
        auto* video = dynamic_cast<VideoFrame*>(frame.get());
        if (!video)
            return {};
        return {video->GetItemName(), video->GetDoneGroup(), video->GetNextScene(), video->GetSceneName()};
    };
    QstActor& actor = *Scene(L"cabin")->m_actor;
    actor.ToVideo(L"intro", L"cabin:door:left", L"after", L"", "");
    // Text before the first colon is the scene, "cabin"; the rest, "door:left", is the item even
    // though it holds another colon.
    EXPECT_EQ(asked(), (std::vector<std::wstring>{L"door:left", L"after", L"", L"cabin"}));
    // Without a next scene the map stays as it was.
    EXPECT_FALSE(map.IsSceneOpened(1, 1));
    actor.ToVideo(L"outro", L"door", L"after", L"hall", "");
    // Without a colon the whole caller serves as both item and scene name.
    EXPECT_EQ(asked(), (std::vector<std::wstring>{L"door", L"after", L"hall", L"door"}));
    EXPECT_TRUE(map.IsSceneOpened(1, 1)) << "the next scene is opened on the map";
    game->Player().mScenesInfo = previousMap;
}

// ---- the journal

TEST_F(QstActionItems, MsgBookCountsPagesAndPicksTheSpread)
{
    Build("");
    Enter(L"cabin");
    QstScene* cabin = Scene(L"cabin");
    PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    ASSERT_NE(player, nullptr);
    // The journal belongs to the player and is kept per pool name. The reference lets the test
    // blank this part before each check.
    SInterfaceDataCluster& part = player->GetInterfaceDataCluster(cabin->GetPoolName());
    part = SInterfaceDataCluster();
    // Texts rec07_1, rec07_2: 3; rec03_1: 2; none for 5: 1.
    cabin->m_actor->MsgBook("7");
    // A note that is already in the journal is not added twice: four calls leave three notes.
    cabin->m_actor->MsgBook("7");
    cabin->m_actor->MsgBook("3");
    cabin->m_actor->MsgBook("5");
    ASSERT_EQ(part.mNotes.size(), 3u);
    // Pages are the number of texts found plus one. The id "7" finds the texts of rec07, so it is
    // padded to two digits for the lookup.
    EXPECT_EQ(part.mNotes[0].mPages, 3);
    EXPECT_EQ(part.mNotes[1].mPages, 2);
    EXPECT_EQ(part.mNotes[2].mPages, 1);
    EXPECT_TRUE(part.mNotebookNew);
    // First pages 1, 4, 6: spreads 0, then 4 - 2 = 2, then 6 - 2 = 4.
    EXPECT_EQ(part.mNotebookPage, 4u);

    struct Case
    {
        // Pages already in the journal. The new note starts on the page after them, and the spread
        // is this number rounded down to an even one: 3 pages give spread 2.
        int before;
        uint32_t page;
    } spreads[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 4}};
    for (const Case& c : spreads)
    {
        part = SInterfaceDataCluster();
        // One note with the wanted page count stands in for any earlier contents.
        if (c.before)
            part.mNotes.push_back({"1", c.before});
        cabin->m_actor->MsgBook("9");
        EXPECT_EQ(part.mNotebookPage, c.page) << "first page " << c.before + 1;
    }

    // The boat's part counts in the old book: rec07_1 only there.
    cabin->m_poolName = L"boat";
    SInterfaceDataCluster& boat = player->GetInterfaceDataCluster(L"boat");
    boat = SInterfaceDataCluster();
    // An id that already has two digits is looked up and stored as it is. One text in the old book
    // gives 2 pages, where the new book would give 3.
    cabin->m_actor->MsgBook("07");
    ASSERT_EQ(boat.mNotes.size(), 1u);
    EXPECT_EQ(boat.mNotes[0].mId, "07");
    EXPECT_EQ(boat.mNotes[0].mPages, 2);
    // Takes back the pool name that was set by hand above.
    cabin->m_poolName.clear();
}

} // namespace
