/*
 * Checks the quest game's item pool, from the places an item can take to the text the pool is
 * saved as. The fixture writes three small scenes and a text file, loads them through the game's
 * global instances and releases them again in its destructor. Tests fetch items by "scene:name",
 * put them into a local or controller-owned pool and compare the row of places. Two clocks are
 * driven by hand: updates of the widget carry flights to their end, while updates of the pool
 * close gaps and run down the highlight. An item added with a flight therefore needs a widget on
 * the pool and enough frames before its arrival can be checked.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstPoolFlights.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/ui/QstPoolWidget.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Sexy;
using quest_test::LayerRow;
using quest_test::QuestTest;

// One picture serves all three scenes, so the main/key and main/key_pool layers that PoolItem
// refers to exist in each of them.
const std::vector<LayerRow> kPicture = {
    {"main/bg", 0, 0, 1024, 768, 0},    {"main/key", 300, 400, 10, 6, 1}, {"main/key_pool", 10, 20, 40, 30, 2},
    {"main/knife", 500, 100, 20, 8, 3}, {"main/coin", 50, 60, 8, 8, 4},
};

// An item with a scene state and a "pool" state, over the layers of its name.
std::string PoolItem(const std::string& name, const std::string& extra = "")
{
    // The two layers are the same whatever the item is called, so a new item needs no new picture
    // row. The extra text lands right behind the closing quote of the name, so it must begin with
    // a space, as " artefact=..." does.
    return "<Item name=\"" + name + "\"" + extra + "><State name=\"normal\" image=\"main/key\"/>" +
           "<State name=\"pool\" image=\"main/key_pool\"/></Item>";
}

// The hall holds the items a player carries, the cellar is a hidden-object scene with a list
// of one entry (the coin) and a second list naming the cellar's bead.
class QstPoolTest : public QuestTest
{
protected:
    QstPoolTest()
    {
        // Files are written before anything reads them: pictures and scenes first, then the text
        // file ahead of Load, and the hall is entered last.
        std::string items;
        // Eight plain items and two artefacts make ten in the hall; the test on closing gaps needs
        // nine of them carried at once.
        for (const char* name : {"key", "knife", "rope", "lamp", "map", "cup", "ring", "boot"})
            items += PoolItem(name);
        items += PoolItem("amulet", " artefact=\"amulet\" artefact_num=\"3\"");
        items += PoolItem("shell", " artefact=\"shell\" artefact_num=\"4\"");
        for (const char* scene : {"hall", "cellar", "attic"})
            WritePicture(scene, kPicture);
        WriteScene("hall", "<Scene ambient_sounds=\"hall\">" + items + "<Field name=\"main\" mask=\"main/\"/></Scene>");
        // The coin and the bead sit in different lists on purpose: with "list" current, finding
        // the coin counts for that list and the bead does not.
        WriteScene("cellar", "<Scene ambient_sounds=\"cellar\" is_frog=\"1\" exit_scene=\"hall\">" + PoolItem("coin") + PoolItem("bead") +
                                 "<Romashka name=\"list\" pos=\"0,0\"><RomashkaItem tag=\"c\" item=\"coin\"/>"
                                 "</Romashka><Romashka name=\"other\" pos=\"0,0\">"
                                 "<RomashkaItem tag=\"b\" item=\"bead\"/></Romashka>"
                                 "<Field name=\"main\" mask=\"main/\"/></Scene>");
        // A second hidden-object scene, with a coin of its own.
        WriteScene("attic", "<Scene ambient_sounds=\"attic\" is_frog=\"1\" exit_scene=\"hall\">" + PoolItem("coin") +
                                "<Romashka name=\"high\" pos=\"0,0\"><RomashkaItem tag=\"a\" item=\"coin\"/>"
                                "</Romashka><Field name=\"main\" mask=\"main/\"/></Scene>");
        // The id has to match the key an entry builds for its text, here "hall:key_pool" for the
        // key in its pool state.
        TempTree::Write("res/en_lang.xml",
                        "<Lang><PoolItems><T id=\"hall:key_pool\">Small key</T></PoolItems></Lang>");
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
        Enter(L"hall");
    }
    ~QstPoolTest() override
    {
        // These instances outlive the test, so texts, level and scenes left in them would reach
        // the next one.
        lang::Lang::Instance()->Close();
        GameControllerCommon::Instance()->ReleaseLevel();
        StoreAll::Instance()->ReleaseAll();
        // A level name left behind would make later tests load a scene of this test's folder.
        Enter(L"");
    }

    static void Enter(const std::wstring& scene) { QstGameControllerScene::Instance()->SetLevelName(scene); }
    // Takes the name with its scene, such as "hall:key", whereas GetName and HasItemNamed work
    // with the bare "key".
    static QstItem* Item(const std::wstring& full) { return QstGameControllerScene::Instance()->FindItem(full); }

    // Puts the items into the pool without a flight, in the "pool" state.
    static void Carry(QstPoolData& pool, std::initializer_list<const wchar_t*> names)
    {
        // The first true is what skips the flight: the entry shows at once. Tests that want a
        // flight pass false there and then run a widget. Names get the "hall:" prefix here, so
        // items of other scenes have to be added directly.
        for (const wchar_t* name : names)
            pool.AddItem(Item(std::wstring(L"hall:") + name), L"pool", L"", L"", nullptr, true, nullptr, nullptr,
                         true);
    }
    // What each place shows, "-" for a free place.
    static std::vector<std::wstring> Places(const QstPoolData& pool)
    {
        // Free places are kept in the row, so a comparison checks order and gaps together, not
        // just which items are carried.
        std::vector<std::wstring> row;
        for (const auto& place : pool.GetPlaces())
            row.push_back(place->entry ? place->entry->GetItem()->GetName() : L"-");
        return row;
    }
};

using Row = std::vector<std::wstring>;

// Frames of 1/60 s of the widget for that long: a flight lingers, then flies in.
void RunWidget(QstPoolWidget& widget, float seconds)
{
    // Adding a half rounds to the nearest frame count instead of cutting off: 4 seconds give
    // 240.5, hence 240 frames.
    for (int frame = 0; frame < int(seconds * 60.0f + 0.5f); ++frame)
        widget.Update(1.0f / 60.0f);
}

// ---- the model

TEST_F(QstPoolTest, AnItemGoesInOnceWithItsFirstState)
{
    QstPoolData pool;
    QstItem* key = Item(L"hall:key");
    ASSERT_NE(key, nullptr);
    Carry(pool, {L"key"});
    EXPECT_EQ(key->GetStateName(), L"pool");
    // Moves the item away from "pool" so that a second add which set its state again would be
    // noticed. That add also asks for "off", a state PoolItem does not define.
    key->SetState(L"normal", true);
    pool.AddItem(key, L"off", L"", L"", nullptr, true, nullptr, nullptr, true);
    EXPECT_EQ(Places(pool), Row{L"key"});
    const QstPoolItem* entry = pool.GetEntry(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetStateName(), L"pool");
    // The second add did not touch the item either.
    EXPECT_EQ(key->GetStateName(), L"normal");
    // Section and key together find the text: PoolItems and "hall:key_pool" lead to the "Small
    // key" written by the fixture.
    EXPECT_EQ(entry->m_section, L"PoolItems");
    EXPECT_EQ(entry->m_key, L"hall:key_pool");
    EXPECT_EQ(entry->m_displayName, L"Small key");
    EXPECT_TRUE(pool.HasItem(key));
    EXPECT_TRUE(pool.HasItemNamed(L"key"));
    EXPECT_FALSE(pool.HasItemNamed(L"hall:key"));
}

TEST_F(QstPoolTest, WithoutAFlightTheEntryShowsAtOnceWithOneOnArrival)
{
    QstPoolData pool;
    // The widget is attached before anything is added because flights are placed on its board and
    // move with its updates.
    Sexy::QstPoolWidget widget(&pool);
    Carry(pool, {L"key"});
    const QstPoolPlace& first = *pool.GetPlaces().front();
    EXPECT_TRUE(first.entry->IsVisible());
    EXPECT_EQ(first.scale, 1.0f);
    EXPECT_EQ(first.targetScale, 1.0f);

    QstItem* knife = Item(L"hall:knife");
    // With a flight the place is taken and at full scale straight away, and the item already has
    // its pool state. Just the entry stays hidden until the flight arrives.
    pool.AddItem(knife, L"pool", L"", L"", nullptr, false, nullptr, nullptr, true);
    ASSERT_EQ(Places(pool), (Row{L"key", L"knife"}));
    const QstPoolPlace& second = *pool.GetPlaces().back();
    EXPECT_EQ(second.scale, 1.0f);
    EXPECT_FALSE(second.entry->IsVisible());
    EXPECT_EQ(knife->GetStateName(), L"pool");
    // Four seconds cover both the lingering and the flight itself; a longer flight would need a
    // larger number here and in the other tests.
    RunWidget(widget, 4.0f);
    EXPECT_TRUE(second.entry->IsVisible());
}

TEST_F(QstPoolTest, AHiddenObjectFoundFliesButStaysOutOfThePool)
{
    Enter(L"cellar");
    QstPoolData pool;
    Sexy::QstPoolWidget widget(&pool);
    Carry(pool, {L"key"});
    QstScene* cellar = QstGameControllerScene::Instance()->GetLevel();
    ASSERT_TRUE(cellar && cellar->m_isHog);
    // Makes the coin's list the current one. It is this choice that turns the coin's arrival into
    // a find instead of a carried item.
    cellar->m_curRomashka = L"list";
    QstItem* coin = Item(L"cellar:coin");
    QstItem* bead = Item(L"cellar:bead");
    pool.AddItem(coin, L"pool", L"", L"", nullptr, false, nullptr, nullptr, false);
    // A free place may have been added at the end; nothing else changes.
    EXPECT_EQ(Places(pool), (Row{L"key", L"-"}));
    // The find is marked on arrival, not when the item is added, so the same check is made before
    // and after the frames.
    EXPECT_FALSE(cellar->GetCurrentRomashka()->m_items[0]->m_isFound);
    RunWidget(widget, 4.0f);
    EXPECT_TRUE(cellar->GetCurrentRomashka()->m_items[0]->m_isFound);
    EXPECT_FALSE(pool.HasItem(coin));
    // An object of another list is not this list's find: it shows in the pool on arrival.
    pool.AddItem(bead, L"pool", L"", L"", nullptr, false, nullptr, nullptr, true);
    RunWidget(widget, 4.0f);
    // The bead ends up in the second place, where the coin's flight had left a free one, so the
    // row does not grow.
    EXPECT_EQ(Places(pool), (Row{L"key", L"bead"}));
    EXPECT_TRUE(pool.GetEntry(bead)->IsVisible());
    EXPECT_FALSE(cellar->m_romashkas[L"other"]->m_items[0]->m_isFound);
}

// The pool outlives the scene it was made in: each draw makes the current level its scene, whose
// list labels a find's flight and takes the find on arrival.
TEST_F(QstPoolTest, AFindIsLabelledAndMarkedInTheSceneCurrentAtTheDraw)
{
    const struct
    {
        // The level that is current while the pool is constructed; an empty name stands for no
        // level chosen.
        const wchar_t* madeIn;
        const wchar_t* list;
        // Scene, list and tag joined by underscores: cellar, "list" and the coin's tag "c" give
        // "cellar_list_c". Without a current list the label is expected to be empty.
        const wchar_t* label;
    } cases[] = {
        {L"hall", L"list", L"cellar_list_c"}, {L"hall", L"", L""},
        {L"", L"list", L"cellar_list_c"},     {L"", L"", L""},
        {L"attic", L"list", L"cellar_list_c"}, {L"attic", L"", L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "made in '" << base::WStringToString(c.madeIn, 1) << "' list '"
                                        << base::WStringToString(c.list, 1) << "'");
        Enter(c.madeIn);
        // Gives the attic a current list that also names a coin. A pool still tied to the attic
        // would then show up through a wrong label or through the attic's coin being marked.
        if (*c.madeIn)
            QstGameControllerScene::Instance()->GetLevel()->m_curRomashka = L"high";
        QstPoolData pool;
        Sexy::QstPoolWidget widget(&pool);
        Enter(L"cellar");
        QstScene* cellar = QstGameControllerScene::Instance()->GetLevel();
        ASSERT_TRUE(cellar && cellar->m_isHog);
        cellar->m_curRomashka = c.list;
        // This draw has to come after entering the cellar and before the add, since it is what
        // moves the pool over to the new level.
        quest_test::Frame([&pool](render::Graphics& g) { pool.Draw(&g); });
        QstItem* coin = Item(L"cellar:coin");
        pool.AddItem(coin, L"pool", L"", L"", nullptr, false, nullptr, nullptr, false);
        ASSERT_EQ(widget.GetExtBoard()->GetItems().size(), 1u);
        // A borrowed pointer into the board's own item, so the label is read before the frames
        // below let the flight finish.
        const auto* fly = dynamic_cast<const QstPoolItemFly*>(widget.GetExtBoard()->GetItems().front().get());
        ASSERT_NE(fly, nullptr);
        EXPECT_EQ(fly->m_label, c.label);
        RunWidget(widget, 4.0f);
        if (*c.list)
        {
            EXPECT_TRUE(cellar->GetCurrentRomashka()->m_items[0]->m_isFound);
            EXPECT_FALSE(pool.HasItem(coin));
        }
        if (std::wstring(c.madeIn) == L"attic")
        {
            // The attic is no longer the current level, so its scene is fetched from the store by
            // name. Its coin is a separate object from the cellar's.
            EXPECT_FALSE(StoreAll::Instance()->GetLevel(L"attic")->m_romashkas[L"high"]->m_items[0]->m_isFound);
        }
        // Lets each case start from freshly loaded scenes; otherwise the coin marked in the first
        // case would still be marked in the next one.
        GameControllerCommon::Instance()->ReleaseLevel();
        StoreAll::Instance()->ReleaseAll();
    }
}

TEST_F(QstPoolTest, RemovedPlacesCloseOnlyOnceThePanelIsHidden)
{
    QstPoolData pool;
    Carry(pool, {L"key", L"knife", L"rope"});
    pool.RemoveItem(Item(L"hall:knife"));
    // A slide of 0 is the panel in view and 1 the panel hidden. While it is in view the gap stays,
    // so the rope does not jump under the player's eyes, and the closing is kept pending.
    pool.m_slide = 0.0f;
    pool.Update(0.016f);
    EXPECT_EQ(Places(pool), (Row{L"key", L"-", L"rope"}));
    EXPECT_TRUE(pool.IsCompactionPending());
    pool.m_slide = 1.0f;
    pool.Update(0.016f);
    // Closing moves the entries forward in their order and leaves the free place at the end, so
    // three places with two entries remain three.
    EXPECT_EQ(Places(pool), (Row{L"key", L"rope", L"-"}));
    EXPECT_FALSE(pool.IsCompactionPending());

    // Of nine places with five entries six are kept.
    Carry(pool, {L"lamp", L"map", L"cup", L"ring", L"boot", L"knife", L"amulet"});
    // The lamp fills the free third place and the other six items get new ones: 3 + 6 = 9.
    ASSERT_EQ(pool.GetPlaces().size(), 9u);
    for (const wchar_t* gone : {L"hall:lamp", L"hall:cup", L"hall:boot", L"hall:amulet"})
        pool.RemoveItem(Item(gone));
    pool.Update(0.016f);
    // Removing four of nine leaves five entries, and one free place is kept behind them, which
    // makes six. The order of the remaining entries is unchanged.
    EXPECT_EQ(Places(pool), (Row{L"key", L"rope", L"map", L"ring", L"knife", L"-"}));
}

TEST_F(QstPoolTest, AReplacedItemKeepsItsPlaceOrLogsAndTakesANewOne)
{
    QstPoolData pool;
    Carry(pool, {L"key"});
    QstItem* knife = Item(L"hall:knife");
    // The knife flies in place of the key: the key's entry stays, and on arrival the flight only runs
    // its action.
    pool.AddItem(knife, L"pool", L"", L"", Item(L"hall:key"), false, nullptr, nullptr, true);
    pool.Update(0.016f);
    EXPECT_EQ(Places(pool), Row{L"key"});
    EXPECT_TRUE(m_log.entries.empty());
    // The rope was not carried, so there is no place to take over. One error is logged and a new
    // place is added, which is still free right after the call.
    pool.AddItem(knife, L"pool", L"", L"", Item(L"hall:rope"), true, nullptr, nullptr, true);
    EXPECT_EQ(Places(pool), (Row{L"key", L"-"}));
    ASSERT_EQ(m_log.entries.size(), 1u);
    EXPECT_NE(m_log.entries[0].find(L"Item \"rope\" in pool not found"), std::wstring::npos) << m_log.entries[0];
}

TEST_F(QstPoolTest, DragsEndAndRunTheirDropAction)
{
    QstPoolData pool;
    // The board's view, on which the dragged item shows.
    Sexy::QstPoolWidget widget(&pool);
    std::vector<std::wstring> runs;
    // The third argument is the drop action. Each run is recorded as name, number and action, so
    // the text "key/0/use_key" checks all three at once.
    pool.SetCallbacks(nullptr, 100,
                      [&runs](QstItem* item, int n, const std::wstring& action)
                      { runs.push_back(item->GetName() + L"/" + std::to_wstring(n) + L"/" + action); },
                      nullptr, nullptr);
    QstItem* key = Item(L"hall:key");
    QstItem* knife = Item(L"hall:knife");
    const auto dragFlag = [](QstItem* item)
    { return item->GetState(L"")->m_layers.front()->GetIsDrag(); };

    pool.StartDrag(key, L"use_key");
    EXPECT_EQ(pool.GetDragItem(), key);
    EXPECT_EQ(pool.GetPendingDragItem(), key);
    // A second start only ends the drag that shows.
    pool.StartDrag(knife, L"use_knife");
    // Nothing shows any more, yet the key is still remembered as pending. Changing from one
    // dragged item to another therefore takes two calls: one to end the first drag and one to
    // start the next.
    EXPECT_EQ(pool.GetDragItem(), nullptr);
    EXPECT_EQ(pool.GetPendingDragItem(), key);
    pool.StartDrag(knife, L"use_knife");
    EXPECT_EQ(pool.GetDragItem(), knife);

    // The flag is set by hand so that its clearing by EndDrag can be seen.
    knife->SetIsDrag(true);
    // Passing true gives the drag up: the drop action does not run, the answer is false and the
    // pending item is forgotten.
    EXPECT_FALSE(pool.EndDrag(true));
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(dragFlag(knife));
    EXPECT_EQ(pool.GetPendingDragItem(), nullptr);

    pool.StartDrag(key, L"use_key");
    // The answer says whether a drop action ran: the caller's use succeeded through it.
    EXPECT_TRUE(pool.EndDrag(false));
    EXPECT_EQ(runs, std::vector<std::wstring>{L"key/0/use_key"});
    // The drag is already over, so ending it again answers false and must not run the action a
    // second time.
    EXPECT_FALSE(pool.EndDrag(false));
    EXPECT_EQ(runs.size(), 1u);
    pool.StartDrag(key, L"");
    EXPECT_FALSE(pool.EndDrag(false));
    // The faded drags go with the pool's updates.
    for (int i = 0; i < 30; ++i)
        pool.Update(0.016f);
}

TEST_F(QstPoolTest, SelectedIsTheFirstArtefactAndHighlightsIgnoreStrangers)
{
    QstPoolData pool;
    EXPECT_EQ(pool.GetSelectedItem(), nullptr);
    Carry(pool, {L"key", L"amulet", L"shell"});
    // The key stands first in the pool but has no artefact attribute, so it is passed over in
    // favour of the amulet.
    EXPECT_EQ(pool.GetSelectedItem(), Item(L"hall:amulet"));
    std::vector<SInPoolItem> carried;
    pool.CollectItems(carried);
    ASSERT_EQ(carried.size(), 3u);
    // Records come in the order of the places, so index 2 is the shell. Each ties the item to its
    // pool entry and to the state it is carried in.
    EXPECT_EQ(carried[2].item, Item(L"hall:shell"));
    EXPECT_EQ(carried[2].entry, pool.GetEntry(Item(L"hall:shell")));
    EXPECT_EQ(carried[2].state, Item(L"hall:shell")->GetState(L"pool"));

    pool.HighlightItem(Item(L"hall:key"));
    EXPECT_EQ(pool.GetHighlightedItem(), Item(L"hall:key"));
    EXPECT_FLOAT_EQ(pool.GetHighlightTime(), 3.0f);
    pool.Update(1.0f);
    // The rope is not in the pool, so the call neither moves the highlight nor restarts its time:
    // 3 seconds less the 1 already passed stay 2.
    pool.HighlightItem(Item(L"hall:rope"));
    EXPECT_EQ(pool.GetHighlightedItem(), Item(L"hall:key"));
    EXPECT_FLOAT_EQ(pool.GetHighlightTime(), 2.0f);
    pool.Update(1.0f);
    pool.Update(1.0f);
    // After two more seconds the time reaches 0, and the item is dropped along with it.
    EXPECT_EQ(pool.GetHighlightedItem(), nullptr);
    EXPECT_EQ(pool.GetHighlightTime(), 0.0f);
}

// ---- the saved form

TEST_F(QstPoolTest, SavedTextRoundTrips)
{
    const struct
    {
        const char* what;
        std::vector<const wchar_t*> carried;
        const wchar_t* removed;
        const wchar_t* drag;
        // Serves both ways: it is what the first pool must save and what the second one loads.
        std::string text;
        // Differs from the first pool's row where a place was free. Such places are not written,
        // so a free place followed by the knife comes back as the knife alone.
        Row reloaded;
    } cases[] = {
        {"empty", {}, nullptr, nullptr, "", {}},
        {"a free first place", {L"key", L"knife"}, L"hall:key", nullptr,
         "<Pool>\n    <PoolPlace item=\"hall:knife\" item_state=\"pool\" />\n</Pool>\n", {L"knife"}},
        {"a drag only", {}, nullptr, L"hall:rope", "<Pool drag_item=\"hall:rope\" drop_action=\"tie\" />\n", {}},
        {"places and a drag", {L"key", L"amulet"}, nullptr, L"hall:rope",
         "<Pool drag_item=\"hall:rope\" drop_action=\"tie\">\n"
         "    <PoolPlace item=\"hall:key\" item_state=\"pool\" />\n"
         "    <PoolPlace item=\"hall:amulet\" item_state=\"pool\" />\n</Pool>\n",
         {L"key", L"amulet"}},
    };
    for (const auto& c : cases)
    {
        QstPoolData pool;
        // Added one by one because Carry takes an initializer list, which cannot be made from the
        // vector.
        for (const wchar_t* name : c.carried)
            Carry(pool, {name});
        if (c.removed)
            pool.RemoveItem(Item(c.removed));
        if (c.drag)
            pool.StartDrag(Item(c.drag), L"tie");
        EXPECT_EQ(pool.SaveToProfile(), c.text) << c.what;

        QstPoolData loaded;
        loaded.LoadFromProfile(c.text);
        EXPECT_EQ(Places(loaded), c.reloaded) << c.what;
        // The entry is used without a null check because free places are not saved, so a loaded
        // place has an entry.
        for (const auto& place : loaded.GetPlaces())
            EXPECT_TRUE(place->entry->IsVisible() && place->scale == 1.0f) << c.what;
        // Asks for the pending item, not the shown one: no widget is registered, so the loaded
        // drag has no board to appear on.
        EXPECT_EQ(loaded.GetPendingDragItem(), c.drag ? Item(c.drag) : nullptr) << c.what;
        EXPECT_EQ(loaded.GetDropAction(), c.drag ? L"tie" : L"") << c.what;
        EXPECT_EQ(loaded.SaveToProfile(), c.text) << c.what;
    }
    EXPECT_TRUE(m_log.entries.empty());
}

TEST_F(QstPoolTest, ALoadedDragReappearsWhenTheFirstWidgetRegisters)
{
    QstPoolData pool;
    pool.LoadFromProfile("<Pool drag_item=\"hall:rope\" drop_action=\"tie\"/>");
    // Loading just remembers the drag; showing it waits for a board.
    EXPECT_EQ(pool.GetDragItem(), nullptr);
    std::vector<std::unique_ptr<QstPoolItemExtBase>> board;
    int a = 0, b = 0;
    // The two integers merely lend distinct addresses that tell the widgets apart. No widget
    // exists behind them, so this test relies on registering and unregistering without calling
    // into one.
    auto* first = reinterpret_cast<QstPoolWidget*>(&a);
    auto* second = reinterpret_cast<QstPoolWidget*>(&b);
    // The callback receives ownership of the item to show; the board vector keeps it alive.
    pool.RegisterWidget(first, [&board](std::unique_ptr<QstPoolItemExtBase> item) { board.push_back(std::move(item)); });
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(pool.GetDragItem(), Item(L"hall:rope"));
    // A second widget does not start it again.
    pool.RegisterWidget(second, [&board](std::unique_ptr<QstPoolItemExtBase> item) { board.push_back(std::move(item)); });
    EXPECT_EQ(board.size(), 1u);
    // Both callbacks hold a reference to the board, which is destroyed before the pool, so they
    // are taken out while it still exists.
    pool.UnregisterWidget(second);
    pool.UnregisterWidget(first);
}

TEST_F(QstPoolTest, TheControllersPoolsComeBackFromThePlayerStore)
{
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    Prof* prof = Prof::Instance();
    QstPoolData* pool = controller->GetPool(L"1");
    Carry(*pool, {L"key", L"amulet"});
    pool->StartDrag(Item(L"hall:rope"), L"tie");
    controller->SavePools();
    // Each pool's text is stored in the section "Pools" under the pool's name, and "Pools" in the
    // section "Main" names the pools that were saved.
    const std::string text = prof->GetString("Pools", "1");
    EXPECT_EQ(prof->GetString("Main", "Pools"), "1");
    // The player's game ends: pools and scenes go, and come back from the store.
    controller->ReleaseController();
    // The controller owned the pool, so the earlier pointer must not be used from here on; the
    // reloaded pool is fetched anew by name.
    EXPECT_TRUE(controller->GetPools().empty());
    controller->LoadPools();
    ASSERT_EQ(controller->GetPools().count(L"1"), 1u);
    QstPoolData* again = controller->GetPool(L"1");
    EXPECT_EQ(Places(*again), (Row{L"key", L"amulet"}));
    EXPECT_EQ(again->GetPendingDragItem(), Item(L"hall:rope"));
    EXPECT_EQ(again->SaveToProfile(), text);
    controller->ReleaseController();
    // The store is a global instance too, so the saved pools are removed from it before the next
    // test.
    prof->Clear();
}

TEST_F(QstPoolTest, BadSavedTextLoadsWhatItCan)
{
    const struct
    {
        const char* what;
        std::string text;
        Row row;
        // The number of log entries expected. In the third case an unknown item, an unknown state,
        // a missing state, a missing item and a name without a scene give five, and the knife
        // alone is kept.
        size_t errors;
    } cases[] = {
        {"not XML", "<Pool><PoolPlace item=", {}, 1},
        {"no Pool element", "<Other><PoolPlace item=\"hall:key\" item_state=\"pool\"/></Other>", {}, 1},
        {"vanished and broken places dropped",
         "<Pool><PoolPlace item=\"hall:ghost\" item_state=\"pool\"/><PoolPlace item=\"hall:key\" item_state=\"melted\"/>"
         "<PoolPlace item=\"hall:rope\"/><PoolPlace item_state=\"pool\"/><PoolPlace item=\"nowhere\" item_state=\"pool\"/>"
         "<PoolPlace item=\"hall:knife\" item_state=\"normal\"/></Pool>",
         {L"knife"}, 5},
        {"a drag item that is gone", "<Pool drag_item=\"hall:ghost\" drop_action=\"x\"/>", {}, 1},
    };
    for (const auto& c : cases)
    {
        m_log.entries.clear();
        QstPoolData pool;
        pool.LoadFromProfile(c.text);
        // A place that fails to load is left out altogether and does not become a free place in
        // the row.
        EXPECT_EQ(Places(pool), c.row) << c.what;
        EXPECT_EQ(pool.GetPendingDragItem(), nullptr) << c.what;
        EXPECT_EQ(m_log.entries.size(), c.errors) << c.what;
    }
    // The next save no longer lists the dropped places.
    QstPoolData pool;
    // Picks the case with the dropped places by its position, so the order of the table matters
    // here.
    pool.LoadFromProfile(cases[2].text);
    EXPECT_EQ(pool.SaveToProfile(), "<Pool>\n    <PoolPlace item=\"hall:knife\" item_state=\"normal\" />\n</Pool>\n");
}

} // namespace
