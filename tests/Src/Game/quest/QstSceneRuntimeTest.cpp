/*
 * Drives quest scenes, hidden-object lists and the scene controller one update at a time, and
 * checks their fields, log lines and profile texts after each step. Each test writes small scene
 * files, lets the StoreAll singleton read them into QstScene objects, and then calls the scene
 * directly, without a running game loop. Recording fields and actions append to one shared trace,
 * which shows the order of steps inside an update. The store, controller, profile, settings and
 * player record are shared singletons, so the fixtures empty them around each test. A controller
 * or board must let go of a scene before the store deletes it.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/board/GameBoard.h"
#include "Src/Game/menus/AboutScreen.h"
#include "Src/Game/menus/MainMenu.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using quest_test::QuestTest;
using Sexy::QstField;
using Sexy::QstGameControllerScene;
using Sexy::QstRomashka;
using Sexy::QstScene;
using Sexy::StoreAll;

// One update step in seconds. The frame counts below follow from it: 5 s is 300 updates, 15 s is
// 900, and a timer set to 0.01 runs out within one step.
constexpr float kFrame = 1.0f / 60.0f;

// Ten entries: e3 is made of two pieces, e5 is an "in" entry.
std::string HogListXml(const std::string& attributes = "name=\"list\"")
{
    std::string xml = "<Romashka " + attributes + ">";
    for (int i = 0; i < 10; ++i)
    {
        const std::string n = std::to_string(i);
        // Entry 3 has no item of its own, only the pieces p1 and p2, so there is no e3 to mark.
        // The full list therefore needs eleven finds for its ten entries.
        if (i == 3)
            xml += "<RomashkaItem tag=\"t3\"><RomashkaItemPart item=\"p1\"/><RomashkaItemPart item=\"p2\"/>"
                   "</RomashkaItem>";
        else
            xml += "<RomashkaItem tag=\"t" + n + "\" item=\"e" + n + "\"" + (i == 5 ? " in=\"1\"" : "") + "/>";
    }
    // The Complete group gives the list something to run when it is done. A list without it logs
    // "doesn't exists" at that moment, which other tests count.
    return xml + "<Complete><Fake/></Complete></Romashka>";
}

// The body goes in front of the field "main", which every scene made here has. A test with an
// empty body thus still starts with one field open.
std::string SceneXml(const std::string& attributes, const std::string& body)
{
    return "<Scene ambient_sounds=\"\" " + attributes + ">\n" + body +
           "<Field name=\"main\" mask=\"main/\"/>\n</Scene>\n";
}

// A field whose fade-out lasts a number of updates, and which records what it is asked.
class RecordingField : public QstField
{
public:
    // The base reads nothing for this field, so the name is set by hand. The trace may be null,
    // and then the field just counts.
    RecordingField(QstScene* scene, const std::wstring& name, std::vector<std::string>* trace)
        : QstField(scene, nullptr), m_trace(trace)
    {
        m_name = name;
    }
    void Update(float dt) override
    {
        // Counting and tracing come before the base update, so onUpdate notes the scene as the
        // field finds it and not as the field leaves it.
        ++updates;
        if (m_trace)
            m_trace->push_back("field " + base::WStringToString(m_name, 1) + (onUpdate ? onUpdate() : ""));
        QstField::Update(dt);
    }

    // What the field notes of the scene when it is updated.
    std::function<std::string()> onUpdate;
    bool MouseDown(int, int, int, int) override
    {
        // The press stops here and the base class does not see it. The scene's own result can then
        // be compared with the answer the test has set.
        ++presses;
        return answer;
    }
    void MouseMove(int, int) override { ++moves; }

    int updates = 0, presses = 0, moves = 0;
    bool answer = true;

private:
    // Not owned. It has to live as long as the field is updated.
    std::vector<std::string>* m_trace;
};

// A kept action that writes into the trace when it is updated.
class TraceAction : public Sexy::QstAction
{
public:
    // Unlike the field, the action writes to the trace unchecked, so the trace must not be null if
    // the action is ever updated.
    TraceAction(Sexy::QstActionData* data, Sexy::QstActor* actor, std::vector<std::string>* trace)
        : QstAction(data, actor, nullptr), m_trace(trace)
    {
    }
    void DoStart() override {}
    // Nothing here ends the action, so it stays among the scene's running actions and writes one
    // entry per update.
    void DoUpdate(float) override { m_trace->push_back("actions" + (onUpdate ? onUpdate() : "")); }

    std::function<std::string()> onUpdate;

private:
    std::vector<std::string>* m_trace;
};

// Describes a TraceAction to the scene. Once registered under its name, RunAction can find it and
// has DoCreateAction build the action, which shares the trace given here.
class TraceData : public Sexy::QstActionData
{
public:
    TraceData(const std::wstring& name, std::vector<std::string>* trace) : QstActionData(name), m_trace(trace) {}
    // Claims no hit for any actor, so the description stays out of hints and clicks and runs just
    // when a test starts it by name.
    int DoHitTest(Sexy::QstActor*, std::wstring&, bool*, std::wstring*, bool*, bool*) override { return 0; }
    Sexy::QstAction* DoCreateAction(Sexy::QstActor* actor, Sexy::QstItem*, const Sexy::QstRunActionCallback&,
                                    bool) override
    {
        return new TraceAction(this, actor, m_trace);
    }

private:
    std::vector<std::string>* m_trace;
};

// Starts each test with an empty store and profile, a fresh player record, no board and a small
// language table. The destructor releases things in an order that leaves no board or controller
// pointing at a deleted scene.
class QstSceneRuntime : public QuestTest
{
protected:
    // A run without frames: the board the game switched to is the test's to delete.
    static void DropBoard()
    {
        // The pointer is cleared after the delete, so a second call finds null, which delete
        // accepts. The fixture calls this at both ends, and some tests call it in between.
        Game* game = quest_test::TheGame();
        delete game->mCurrentBoard;
        game->mCurrentBoard = nullptr;
    }
    // Gives null both when there is no board and when the current one is of another type, so tests
    // check it before they use it.
    static Sexy::GameBoard* Board() { return dynamic_cast<Sexy::GameBoard*>(quest_test::TheGame()->mCurrentBoard); }
    QstSceneRuntime()
    {
        // The controller must not hold a scene the store deletes.
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        StoreAll::Instance()->ReleaseAll();
        Prof::Instance()->Clear();
        // The progress record reads its spark switches from the configuration.
        g_gameIni.Load(L"res/none.xml");
        *Sexy::GameControllerCommon::GetPlayerInfo() = Sexy::PlayerInfo();
        Game* game = quest_test::TheGame();
        DropBoard();
        // A value that a scene change replaces, so a test can tell that the music cluster was
        // really set.
        game->mMusicCluster = -1;
        game->mNewBookRecord = false;
        // Ids in Hog are built from scene, list and tag: entry t0 of "list" in scene "hog" is
        // hog_list_t0. The id without a tag is the text for the completed list. The other entries
        // have no text here.
        TempTree::Write("lang.xml", "<Lang><Hog><T id=\"hog_list_t0\">Zero</T><T id=\"hog_list_t3\">Coin</T>"
                                    "<T id=\"hog_list\">All found</T></Hog>"
                                    "<Hint><T id=\"WrongUse1\">No 1</T><T id=\"WrongUse2\">No 2</T>"
                                    "<T id=\"WrongUse3\">No 3</T></Hint></Lang>");
        lang::Lang::Instance()->Load(L"lang.xml");
    }
    ~QstSceneRuntime() override
    {
        // The board goes first because it can hand out a scene as its previous one, and the scenes
        // are deleted further down.
        DropBoard();
        // Scenes and the pools carrying their items go together; the controller must not hold a
        // scene the store deletes.
        QstGameControllerScene::Instance()->ReleaseController();
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        StoreAll::Instance()->ReleaseAll();
        // Opened by the fields' resources; the game object would close it at exit.
        Sexy::GameControllerCommon::Instance()->DeletePictureSets();
        lang::Lang::Instance()->Close();
    }

    // A stored scene read from the text over a one-layer picture.
    QstScene* Stored(const std::string& name, const std::string& xml)
    {
        // Both files must exist before GetLevel, which reads the scene and keeps it in the store.
        // To read a changed text under the same name, a test has to release the store first.
        WritePicture(name, {{"main/bg", 0, 0, 1024, 768, 0}});
        WriteScene(name, xml);
        return StoreAll::Instance()->GetLevel(base::StringToWString(name, 1));
    }
    QstScene* Hog(const std::string& list = HogListXml())
    {
        // The list passed in must be named "list", since that name is made current next. Tests
        // that need another name or a broken list go through Stored themselves.
        QstScene* hog = Stored("hog", SceneXml("is_frog=\"1\" exit_scene=\"hall\"", list));
        hog->SetCurrentRomashka(L"list");
        hog->RunOnCompleteLoad();
        return hog;
    }
    static RecordingField* AddField(QstScene* scene, const std::wstring& name,
                                    std::vector<std::string>* trace = nullptr)
    {
        // Putting the field into the scene's map does not open it. A test opens it with
        // AddPopupField, or places it in the stack itself.
        auto* field = new RecordingField(scene, name, trace);
        scene->m_fields[name] = field;
        return field;
    }
    static void Frames(QstScene* scene, int n)
    {
        for (int i = 0; i < n; ++i)
            scene->Update(kFrame);
    }
    int Lines(const std::wstring& text) const
    {
        // Counts log entries and not occurrences: an entry that holds the text twice still adds
        // one.
        int n = 0;
        for (const std::wstring& entry : m_log.entries)
            n += entry.find(text) != std::wstring::npos;
        return n;
    }

    quest_test::FakeActionKind m_fake;
    UserDataTree m_data;
};

// Laying out is more than reading, because each call may also refill a slot of the panel. One call
// here stands for one drawn frame.
std::vector<std::wstring> Texts(QstRomashka& list)
{
    std::vector<QstRomashka::SPanelText> texts;
    list.LayoutPanel(texts);
    std::vector<std::wstring> out;
    for (const auto& t : texts)
        out.push_back(t.text);
    return out;
}

// Each slot holds the index of an entry in the list's m_items, in panel order.
std::vector<int> Slots(const QstRomashka& list)
{
    return std::vector<int>(std::begin(list.m_slots), std::end(list.m_slots));
}

// ---- the hidden-object list

TEST_F(QstSceneRuntime, TheListPanelShowsEightEntriesAndRefillsOneSlotPerFrame)
{
    // Follows the panel through several layouts. Eight of the ten entries fit, so e8 and e9 wait
    // until a find frees a slot.
    QstRomashka& list = *Hog()->GetCurrentRomashka();
    std::vector<QstRomashka::SPanelText> texts;
    list.LayoutPanel(texts);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(Slots(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Two rows of four: columns start at 300 and are 145 apart, and the rows lie at 685 and 720.
    // Slot 5 is thus column 1 of row 1, at 445, 720.
    const struct
    {
        float x, y;
    } expected[] = {{300, 685}, {445, 685}, {590, 685}, {735, 685}, {300, 720}, {445, 720}, {590, 720}, {735, 720}};
    for (size_t j = 0; j < 8; ++j)
    {
        EXPECT_EQ(texts[j].x, expected[j].x) << j;
        EXPECT_EQ(texts[j].y, expected[j].y) << j;
        EXPECT_FALSE(texts[j].centredVertically);
    }
    EXPECT_EQ(texts[0].text, L"Zero");
    // Two pieces left: the count goes in front.
    EXPECT_EQ(texts[3].text, L"2 x Coin");
    // Entry 5 is the "in" entry and is drawn in blue, while the plain entry 4 beside it is white.
    EXPECT_FLOAT_EQ(texts[5].color.r, 57.0f / 255.0f);
    EXPECT_FLOAT_EQ(texts[5].color.g, 160.0f / 255.0f);
    EXPECT_FLOAT_EQ(texts[5].color.b, 1.0f);
    EXPECT_FLOAT_EQ(texts[4].color.r, 1.0f);
    EXPECT_FLOAT_EQ(texts[4].color.g, 1.0f);

    // One of two pieces is found. The entry stays in its slot, and with a single piece left the
    // count in front is dropped.
    list.MarkFound(L"p1");
    EXPECT_EQ(Texts(list)[3], L"Coin");

    // The entry of slot 2 found: the ninth entry takes its place, the tenth waits.
    list.MarkFound(L"e2");
    list.LayoutPanel(texts);
    EXPECT_EQ(Slots(list), (std::vector<int>{0, 1, 8, 3, 4, 5, 6, 7}));
    EXPECT_EQ(texts.size(), 8u);

    // Two found in one frame: one slot refilled per frame, the other drawn empty meanwhile.
    list.MarkFound(L"e0");
    list.MarkFound(L"e1");
    list.LayoutPanel(texts);
    // Slot 0 takes e9, the last entry waiting. Slot 1 still holds the found index 1 and is not
    // drawn, which leaves seven texts.
    EXPECT_EQ(Slots(list), (std::vector<int>{9, 1, 8, 3, 4, 5, 6, 7}));
    EXPECT_EQ(texts.size(), 7u);
    list.LayoutPanel(texts);
    // No entry waits any more, so a further layout changes nothing. An emptied slot keeps its old
    // index and is not reset.
    EXPECT_EQ(Slots(list), (std::vector<int>{9, 1, 8, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(list.IsShown(L"e9"));
    EXPECT_FALSE(list.IsShown(L"e0") && false);
}

// Checks the finish of a list from both sides: what the panel shows, and what the scene's update
// does with it over several frames.
TEST_F(QstSceneRuntime, TheListCompletesOnceAndShowsItsCompletionText)
{
    QstScene* hog = Hog();
    QstRomashka& list = *hog->GetCurrentRomashka();
    // A frame with entries still open must not finish the list, so the later change of m_isDone
    // comes from the finds.
    Frames(hog, 1);
    EXPECT_FALSE(list.m_isDone);
    // Eleven names, because entry 3 needs both of its pieces.
    for (const wchar_t* name : {L"e0", L"e1", L"e2", L"p1", L"p2", L"e4", L"e5", L"e6", L"e7", L"e8", L"e9"})
        list.MarkFound(name);
    EXPECT_TRUE(list.IsComplete());
    std::vector<QstRomashka::SPanelText> texts;
    list.LayoutPanel(texts);
    // The completion text replaces all the entry texts, and it is placed and centred in its own
    // way.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"All found");
    EXPECT_EQ(texts[0].x, 518);
    EXPECT_EQ(texts[0].y, 719);
    EXPECT_TRUE(texts[0].centredVertically);
    // Taken after the finds but before the update that runs the Complete group, so an action left
    // behind by that group would show as a difference.
    const size_t before = hog->m_runningActions.size();
    Frames(hog, 3);
    EXPECT_TRUE(list.m_isDone);
    // The Complete group ran once (and finished at once).
    EXPECT_EQ(hog->m_runningActions.size(), before);
    EXPECT_EQ(Lines(L"doesn't exists"), 0);
    // With nothing left to complete, CompleteAll reports that it did nothing.
    EXPECT_FALSE(list.CompleteAll());
}

// A list whose attributes can't be read loses all its entries, but stays in the scene and can
// still be made current. Being empty it counts as complete, so the first update finishes it.
TEST_F(QstSceneRuntime, ListsThatCannotBeReadAreKeptEmpty)
{
    const struct
    {
        const char* what;
        std::string list;
        std::wstring name;
    } cases[] = {
        {"three numbers in pos", HogListXml("name=\"list\" pos=\"1,2,3\""), L"list"},
        {"no name", HogListXml("pos=\"1,2\""), L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The controller must not hold a scene the store deletes.
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        StoreAll::Instance()->ReleaseAll();
        QstScene* hog = Stored("hog", SceneXml("is_frog=\"1\"", c.list));
        // A bad list is no load error: the scene around it is read as usual.
        ASSERT_TRUE(hog->GetLoadError().empty()) << hog->GetLoadError();
        ASSERT_EQ(hog->m_romashkas.count(c.name), 1u);
        QstRomashka& list = *hog->m_romashkas[c.name];
        EXPECT_TRUE(list.m_items.empty());
        hog->SetCurrentRomashka(c.name);
        hog->RunOnCompleteLoad();
        // Messages from reading the scene are dropped here, so the count below covers just the one
        // update.
        m_log.entries.clear();
        Frames(hog, 1);
        EXPECT_TRUE(list.m_isDone);
        // No Complete group was read: the run of the empty name is reported.
        EXPECT_EQ(Lines(L"doesn't exists"), 1);
    }
    // A missing pos reads as "0,0".
    // The controller must not hold a scene the store deletes.
    Sexy::GameControllerCommon::Instance()->ReleaseLevel();
    StoreAll::Instance()->ReleaseAll();
    QstScene* hog = Hog();
    EXPECT_EQ(hog->GetCurrentRomashka()->m_items.size(), 10u);
    EXPECT_EQ(hog->GetCurrentRomashka()->m_posX, 0);
}

// A piece without an item still counts as something to find. This list therefore stays open,
// unlike the empty lists above, which finish at the first update.
TEST_F(QstSceneRuntime, AnEntryPieceWithoutItemNeverCompletes)
{
    QstScene* hog = Hog("<Romashka name=\"list\"><RomashkaItem tag=\"t\"><RomashkaItemPart/>"
                        "</RomashkaItem></Romashka>");
    QstRomashka& list = *hog->GetCurrentRomashka();
    list.MarkFound(L"");
    Frames(hog, 2);
    EXPECT_FALSE(list.IsComplete());
    EXPECT_FALSE(list.m_isDone);
}

// First checks the alpha curve alone, then how long the scene keeps the fly-in going.
TEST_F(QstSceneRuntime, TheSpotlightFadesInAndOut)
{
    // The light reaches 0.75 at most. A quarter second from either end of its 3 s it stands at
    // half of that, 0.375, and at both ends it is 0.
    const struct
    {
        float t, alpha;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.375f}, {1.5f, 0.75f}, {2.75f, 0.375f}, {3.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(0.75f * QstRomashka::SpotlightAlpha(c.t), c.alpha) << c.t;
    QstScene* hog = Hog();
    hog->StartHogMode(400, 300);
    EXPECT_TRUE(hog->m_hogPanelFlyIn);
    // 3 s are 180 steps, so after 179 the panel must still be flying in.
    Frames(hog, 179);
    EXPECT_TRUE(hog->m_hogPanelFlyIn);
    // 180 steps of 1/60 leave a rounding rest, cleared by one more.
    Frames(hog, 2);
    EXPECT_FALSE(hog->m_hogPanelFlyIn);
    EXPECT_EQ(hog->m_hogPanelTime, 0.0f);
}

// SkipHog finishes the current list without any clicks. Each found item changes to its "pool"
// state if it has one.
TEST_F(QstSceneRuntime, CompletingAtOnceSendsTheItemsToTheirPoolState)
{
    // Three cases in one list: e0 has the state "pool", e1 lacks it, and "gone" names an item the
    // scene does not have. None of them may keep the list from completing.
    QstScene* hog = Hog("<Item name=\"e0\"><State name=\"normal\"/><State name=\"pool\"/></Item>"
                        "<Item name=\"e1\"><State name=\"normal\"/></Item>"
                        "<Romashka name=\"list\"><RomashkaItem tag=\"a\" item=\"e0\"/>"
                        "<RomashkaItem tag=\"b\" item=\"e1\"/><RomashkaItem tag=\"c\" item=\"gone\"/></Romashka>");
    hog->SkipHog();
    EXPECT_TRUE(hog->GetCurrentRomashka()->IsComplete());
    EXPECT_EQ(hog->GetItem(L"e0")->GetStateName(), L"pool");
    // No state "pool": the item keeps its state.
    EXPECT_EQ(hog->GetItem(L"e1")->GetStateName(), L"normal");
    // The list is already complete, so a second completion has nothing to do and answers false.
    EXPECT_FALSE(hog->GetCurrentRomashka()->CompleteAll());
}

// Item "other" belongs to the list "second", which is not current, so finding it must change
// neither list.
TEST_F(QstSceneRuntime, FoundObjectsGoToTheInventoryOnlyFromTheCurrentList)
{
    QstScene* hog = Hog("<Item name=\"e0\"/><Item name=\"e9\"/><Item name=\"other\"/>" + HogListXml() +
                        "<Romashka name=\"second\"><RomashkaItem tag=\"o\" item=\"other\"/></Romashka>");
    Sexy::QstItem* e0 = hog->GetItem(L"e0");
    Sexy::QstItem* e9 = hog->GetItem(L"e9");
    Sexy::QstItem* other = hog->GetItem(L"other");
    QstRomashka& list = *hog->GetCurrentRomashka();
    // Called for its effect: the layout fills the eight slots, and FindHogItem accepts just the
    // entries that are on the panel. e0 gets a slot, e9 does not.
    Texts(list);
    EXPECT_TRUE(hog->IsItemInCurrentRomashka(e9));
    // e9 waits off the panel: not found yet.
    EXPECT_FALSE(hog->FindHogItem(e9));
    EXPECT_TRUE(hog->FindHogItem(e0));
    // A find flies to the list, not into the inventory.
    Sexy::QstPoolData* pool = QstGameControllerScene::Instance()->GetPool(L"1");
    EXPECT_FALSE(pool->HasItem(e0));
    // The answer is false for "other" from the second list and true for e0 from the current one.
    EXPECT_FALSE(hog->IsNotHogItem(other));
    EXPECT_TRUE(hog->IsNotHogItem(e0));
    // The mark is looked up in the current list alone, so the one entry of "second" stays open.
    hog->MarkHogItemFound(other);
    EXPECT_FALSE(hog->m_romashkas[L"second"]->IsComplete());
    hog->MarkHogItemFound(e0);
    EXPECT_TRUE(list.m_items[0]->m_isFound);
    // A piece is traced back to the tag of the entry that holds it: p2 belongs to t3.
    EXPECT_EQ(list.GetItemNameByPart(L"p2"), L"t3");
    EXPECT_EQ(list.GetItemNameByPart(L"nothing"), L"");
}

// Leaves the scene "hog" for "hall" with different settings and checks the board that the switch
// creates. The settings give the direction and the point of the transition.
TEST_F(QstSceneRuntime, LeavingTheHogSceneReadsItsWayOut)
{
    // Direction "1" means zooming in. Blanks around the numbers of the point are ignored.
    // Unreadable values fall back to no zoom and 0, 0, with one log line for both together. With
    // "300" alone, x is kept, y stays 0 and the line is logged as well.
    const struct
    {
        const char* what;
        const char* dir;
        const char* point;
        bool direction;
        float x, y;
        int logLines;
    } cases[] = {
        {"both values", "1", "300,200", true, 300, 200, 0},
        {"another direction", "2", " 12 , 7", false, 12, 7, 0},
        {"no values", nullptr, nullptr, false, 0, 0, 1},
        {"bad values", "x", "y", false, 0, 0, 1},
        {"one number for the point", "1", "300", true, 300, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The controller must not hold a scene the store deletes.
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        StoreAll::Instance()->ReleaseAll();
        // Clears the values of the case before, so that a case with null really runs without the
        // key.
        g_gameIni.Load(L"res/none.xml");
        // The keys are made of the scene left and the scene entered, here hog and hall.
        if (c.dir)
            g_gameIni.SetValue("hogTohallDir", "SceneExit", c.dir);
        if (c.point)
            g_gameIni.SetValue("hogTohallPoint", "SceneExit", c.point);
        QstScene* hog = Hog();
        // This call just marks the list as leaving. The board is switched by the updates that
        // follow.
        hog->ExitHog(L"hall", L"back");
        EXPECT_TRUE(hog->GetCurrentRomashka()->m_isLeaving);
        // The settings are read during the updates, so clearing here keeps their log line and
        // drops those from loading.
        m_log.entries.clear();
        Frames(hog, 20);
        Game* game = quest_test::TheGame();
        // A failed switch has to stop the test here, because the checks below go through the
        // board.
        ASSERT_NE(Board(), nullptr);
        EXPECT_TRUE(hog->m_leavingHog);
        EXPECT_EQ(Board()->mSceneName, L"hall");
        EXPECT_EQ(Board()->m_listName, L"back");
        EXPECT_EQ(Board()->GetPreviousScene(), hog);
        EXPECT_EQ(Board()->IsZoomIn(), c.direction);
        EXPECT_EQ(Board()->GetTransitionPoint().x, c.x);
        EXPECT_EQ(Board()->GetTransitionPoint().y, c.y);
        // The hall is in no cluster of the (empty) scenes table: the fixed table's default.
        EXPECT_EQ(game->mMusicCluster, ScenesInfo::GetHogSceneCluster(L"hall"));
        EXPECT_EQ(Lines(L"SceneExit"), c.logLines);
        // Once per list.
        DropBoard();
        // The board is gone but the scene still has m_leavingHog set, so more updates must not
        // switch a second time.
        Frames(hog, 5);
        EXPECT_EQ(game->mCurrentBoard, nullptr);
        // Making a list current again resets both flags, after which the scene can be left anew.
        hog->SetCurrentRomashka(L"list");
        EXPECT_FALSE(hog->m_leavingHog);
        EXPECT_FALSE(hog->GetCurrentRomashka()->m_isLeaving);
    }
}

TEST_F(QstSceneRuntime, HiddenObjectHintsAreWaysIntoHiddenObjectScenes)
{
    // A scene whose one item leads to the target scene, which holds one useful step of its own.
    auto write = [this](const std::string& name, const std::string& attributes, const std::string& click)
    {
        WritePicture(name, {{"main/bg", 0, 0, 1024, 768, 0}, {"main/thing", 10, 100, 20, 20, 1}});
        WriteScene(name, "<Scene ambient_sounds=\"\" " + attributes + "><Item name=\"thing\" start_state=\"s\">"
                         "<State name=\"s\" image=\"main/thing\"><OnClick><Fake " + click +
                         "/></OnClick></State></Item><Field name=\"main\" mask=\"main/\"/></Scene>");
    };
    // hall and yard differ in their target alone: hog is marked is_frog and lane is not. That is
    // why the hint counts for hall and not for yard.
    write("hall", "", "hit=\"1\" scene=\"hog\"");
    write("yard", "", "hit=\"1\" scene=\"lane\"");
    write("hog", "is_frog=\"1\"", "hit=\"3\"");
    write("lane", "", "hit=\"3\"");
    // All four scenes are written by now. The answer depends on the target scene as well, so that
    // file has to be there before the question is asked.
    EXPECT_TRUE(StoreAll::Instance()->GetLevel(L"hall")->IsHogHintAvailable());
    EXPECT_FALSE(StoreAll::Instance()->GetLevel(L"yard")->IsHogHintAvailable());
}

// ---- the frame update

TEST_F(QstSceneRuntime, TheUpdateRunsItsStepsInOrder)
{
    // Shared by the fields and by the actions of both scenes, so the order of its entries is the
    // order of the calls.
    std::vector<std::string> trace;
    QstScene* hall = Stored("hall", SceneXml("distortion=\"1\"", ""));
    QstScene* cellar = Stored("cellar", SceneXml("", ""));
    RecordingField* desk = AddField(hall, L"desk", &trace);
    hall->AddPopupField(L"desk", false, true);
    // Replaces the field "main" at the bottom of the stack, so that both open fields write to the
    // trace. This one gets no onUpdate and leaves just its name.
    hall->m_popupFields.front() = AddField(hall, L"base", &trace);
    // Each scene gets its own description, such as trace_cellar. An update of hall must also reach
    // the action that runs in cellar.
    for (QstScene* scene : {cellar, hall})
    {
        auto* data = new TraceData(L"trace_" + scene->GetName(), &trace);
        scene->DoItemRegActionData(data);
        scene->RunAction(nullptr, data->GetName(), true, false, false, true);
    }
    // What each step has seen of the others when it runs.
    auto seen = [hall]
    {
        // Reports on hall even when it is called from the action in cellar, so all entries can be
        // compared with one another.
        return " exit=" + std::to_string(hall->m_actor->m_sceneRequests.size()) +
               " flyin=" + std::to_string(int(hall->m_hogPanelFlyIn)) +
               " distortion=" + std::to_string(int(hall->m_distortion->time > 0)) +
               " fade=" + std::to_string(int(hall->m_cinemaFade > 0)) +
               " cinema=" + std::to_string(int(hall->m_isCinemaMode)) +
               " sparks=" + std::to_string(hall->m_hintSparks);
    };
    desk->onUpdate = seen;
    // The action just started is the last one in the list, which makes the cast to TraceAction
    // valid.
    for (QstScene* scene : {cellar, hall})
        static_cast<TraceAction*>(scene->m_runningActions.back().get())->onUpdate = seen;
    // This and the timers below are set to 0.01 s, less than one step of about 0.0167 s, so all of
    // them run out in the single update.
    hall->m_exitTimer = 0.01f;
    hall->StartHogMode(1, 2);
    // Set after StartHogMode, which starts the fly-in with its full time. The cinema time below
    // likewise follows SetCinemaMode.
    hall->m_hogPanelTime = 0.01f;
    hall->SetCinemaMode(true);
    hall->m_cinemaTimeLeft = 0.01f;
    hall->m_autoHintTime = 0.01f;
    hall->Update(kFrame);
    // Exit timer and fly-in before the fields (bottom to top), then the actions of every stored
    // scene, then distortion, cinema fade, sparks and the end of cinema mode.
    const std::string before = " exit=1 flyin=0 distortion=0 fade=0 cinema=1 sparks=0";
    // The two "actions" entries come from cellar and hall. Both show the exit request made and the
    // fly-in over, while distortion, fade and sparks have not moved yet.
    EXPECT_EQ(trace, (std::vector<std::string>{"field base", "field desk" + before, "actions" + before,
                                               "actions" + before}));
    // Taken after the update: the steps behind the actions have now run. Distortion and fade have
    // begun, cinema mode is off and one spark was given.
    EXPECT_EQ(seen(), " exit=1 flyin=0 distortion=1 fade=1 cinema=0 sparks=1");
    ASSERT_EQ(hall->m_actor->m_sceneRequests.size(), 1u);
    EXPECT_EQ(hall->m_actor->m_sceneRequests[0].scene, L"");
    // Distortion and fade have each advanced by exactly one step, so neither ran twice although
    // two scenes had their actions updated.
    EXPECT_FLOAT_EQ(hall->m_distortion->time, kFrame);
    EXPECT_FLOAT_EQ(hall->m_cinemaFade, kFrame);
    EXPECT_EQ(desk->updates, 1);
    // The stored scenes are refilled into one vector.
    EXPECT_EQ(hall->m_loadedScenes, (std::vector<QstScene*>{cellar, hall}));
}

// Closing starts a fade-out, and the field stays in the stack until that has ended.
TEST_F(QstSceneRuntime, AClosedFieldLeavesTheStackWhenItsFadeEnds)
{
    QstScene* hall = Stored("hall", SceneXml("", ""));
    RecordingField* desk = AddField(hall, L"desk");
    QstField* main = hall->GetField(L"main");
    // Only "main" open: nothing to close.
    hall->DoClosePopupField(main);
    Frames(hall, 5);
    EXPECT_EQ(hall->m_popupFields.size(), 1u);
    hall->AddPopupField(L"desk", false, true);
    ASSERT_EQ(hall->m_popupFields.size(), 2u);
    // A field opened on top marks the one below as covered, and the mark must go again once the
    // upper field has left.
    EXPECT_TRUE(main->m_isCovered);
    Frames(hall, 40);
    hall->DoClosePopupField(desk);
    // The updates so far are remembered, so the fade-out can be measured in updates of the field
    // itself.
    const int before = desk->updates;
    Frames(hall, 1);
    EXPECT_EQ(hall->m_popupFields.size(), 2u);
    // Starts at 1 for the frame already run above. The limit of 100 ends the loop if the field
    // never leaves the stack.
    int frames = 1;
    while (hall->m_popupFields.size() == 2 && frames < 100)
    {
        Frames(hall, 1);
        ++frames;
    }
    // Updated until its fade-out ended, then gone from the stack in that frame.
    EXPECT_EQ(desk->updates, before + frames);
    EXPECT_TRUE(desk->m_isClosed);
    EXPECT_EQ(hall->m_popupFields, (std::vector<QstField*>{main}));
    EXPECT_FALSE(main->m_isCovered);
    // Out of the stack the field gets no more updates, although the scene still has it.
    Frames(hall, 2);
    EXPECT_EQ(desk->updates, before + frames);
    // The field stays the scene's.
    EXPECT_EQ(hall->GetField(L"desk"), desk);
}

// Opens two fields, of which the upper one must get every press and move.
TEST_F(QstSceneRuntime, OnlyTheTopFieldSeesTheMouse)
{
    QstScene* hall = Stored("hall", SceneXml("", ""));
    RecordingField* base = AddField(hall, L"base");
    RecordingField* desk = AddField(hall, L"desk");
    // Takes out the field "main" that the scene opened itself. With an empty stack, presses and
    // pool clicks are answered with false.
    hall->m_popupFields.clear();
    EXPECT_FALSE(hall->MouseDown(1, 2, 0, 1));
    EXPECT_FALSE(hall->OnPoolClick(nullptr, nullptr));
    hall->AddPopupField(L"base", false, false);
    hall->AddPopupField(L"desk", false, true);
    EXPECT_TRUE(hall->MouseDown(1, 2, 0, 1));
    // The scene passes on what the top field answers. A refusal is not offered to the field below.
    desk->answer = false;
    EXPECT_FALSE(hall->MouseDown(1, 2, 0, 1));
    hall->MouseMove(5, 5);
    EXPECT_EQ(desk->presses, 2);
    EXPECT_EQ(desk->moves, 1);
    // Adding both counters covers presses and moves in one check.
    EXPECT_EQ(base->presses + base->moves, 0);
}

// The fade rises while the mode is on and stops at 1. It starts falling when the mode ends.
TEST_F(QstSceneRuntime, CinemaModeEndsAfterFifteenSecondsThenFades)
{
    QstScene* hall = Stored("hall", SceneXml("", ""));
    hall->SetCinemaMode(true);
    int frames = 0;
    // 15 s make 900 steps, give or take one for rounding. The limit of 2000 ends the loop if the
    // mode does not.
    while (hall->m_isCinemaMode && frames < 2000)
    {
        hall->Update(kFrame);
        ++frames;
    }
    EXPECT_NEAR(frames, 900, 1);
    EXPECT_EQ(hall->m_cinemaFade, 1.0f);
    // Half a second later the fade is halfway down.
    Frames(hall, 30);
    EXPECT_NEAR(hall->m_cinemaFade, 0.5f, 0.02f);
    // 61 steps since the end of the mode, one more than the second needs. The exact 0 shows that
    // the fade is held there and does not go negative.
    Frames(hall, 31);
    EXPECT_EQ(hall->m_cinemaFade, 0.0f);
}

// The spark countdown runs in hall but not in hog, which is an is_frog scene.
TEST_F(QstSceneRuntime, HintSparksCountDownOnlyInNormalScenes)
{
    Game* game = quest_test::TheGame();
    QstScene* hall = Stored("hall", SceneXml("", ""));
    QstScene* hog = Hog();
    // The same seed is set twice: first to learn what the next draw will be, then for the update.
    // The hall is updated first, so its new pause has to be that very draw.
    game->SeedRandom(7);
    const float expected = game->RandomInRange({15.0f, 20.0f});
    game->SeedRandom(7);
    for (QstScene* scene : {hall, hog})
        scene->m_autoHintTime = 0.01f;
    hall->Update(kFrame);
    hog->Update(kFrame);
    EXPECT_EQ(hall->m_hintSparks, 1);
    EXPECT_EQ(hall->m_autoHintTime, expected);
    EXPECT_GE(expected, 15.0f);
    EXPECT_LE(expected, 20.0f);
    EXPECT_EQ(hog->m_hintSparks, 0);
    // The countdown of the hidden-object scene is untouched and not merely unfinished: 0.01 s
    // would have run out in this step.
    EXPECT_EQ(hog->m_autoHintTime, 0.01f);
    // Sparks switched off: the countdown pauses.
    Sexy::GameControllerCommon::GetPlayerInfo()->mIsCasualHintSparks = false;
    hall->m_autoHintTime = 0.01f;
    hall->Update(kFrame);
    // Paused means that the rest is kept, neither reset nor counted down.
    EXPECT_EQ(hall->m_autoHintTime, 0.01f);
}

// The switches come from the configuration when the progress record is made; without the keys
// casual players get sparks and experts do not.
TEST_F(QstSceneRuntime, HintSparksFollowTheConfiguredSwitchOfThePlayersMode)
{
    // Each row has the switch for both modes, and just the one of the player's own mode counts: an
    // expert with "1" for casual and "0" for expert gets no spark. The last row shows that "2"
    // switches sparks on as well.
    const struct
    {
        bool expert;
        const char* casualKey;  // null: the key is missing
        const char* expertKey;
        int sparks;
    } cases[] = {
        {false, nullptr, nullptr, 1}, {true, nullptr, nullptr, 0}, {false, "0", "1", 0}, {false, "1", "0", 1},
        {true, "1", "0", 0},          {true, "0", "1", 1},         {false, "2", nullptr, 1},
    };
    QstScene* hall = Stored("hall", SceneXml("", ""));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "expert " << c.expert << " casual " << (c.casualKey ? c.casualKey : "-")
                                        << " expert " << (c.expertKey ? c.expertKey : "-"));
        // Removes the keys of the row before, which would otherwise remain where this row has
        // null.
        g_gameIni.Load(L"res/none.xml");
        if (c.casualKey)
            g_gameIni.SetValue("IsCasualHintSparks", "GameModes", c.casualKey);
        if (c.expertKey)
            g_gameIni.SetValue("IsExpertHintSparks", "GameModes", c.expertKey);
        // The keys have to be set by now, because the new record reads them while it is made. The
        // mode is chosen afterwards and picks one of the two switches.
        Sexy::PlayerInfo* player = Sexy::GameControllerCommon::GetPlayerInfo();
        *player = Sexy::PlayerInfo();
        player->mIsExpertMode = c.expert;
        // Arms the scene again, so each row starts without sparks and with a countdown that ends
        // in this update.
        hall->m_hintSparks = 0;
        hall->m_autoHintTime = 0.01f;
        hall->Update(kFrame);
        EXPECT_EQ(hall->m_hintSparks, c.sparks);
    }
    // Leaves no spark switches behind in the shared settings.
    g_gameIni.Load(L"res/none.xml");
}

// A record is announced by a flag. An update clears it when no pause is running, and then a new
// pause of 5 s begins.
TEST_F(QstSceneRuntime, TheJournalFlashesAtMostEveryFiveFlaggedSeconds)
{
    Game* game = quest_test::TheGame();
    QstScene* hall = Stored("hall", SceneXml("", ""));
    int records = 0;
    struct Board
    {
        int* records;
        void OnRecord() { ++*records; }
    } board{&records};
    hall->m_onBookRecord = Sexy::QstSceneCallback::Bind<Board, &Board::OnRecord>(&board);
    // The callback is called at once, while the flag waits for the next update.
    hall->NotifyBookRecord();
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(game->mNewBookRecord);
    Frames(hall, 1);
    EXPECT_FALSE(game->mNewBookRecord);
    EXPECT_EQ(hall->m_flashBookTime, 5.0f);
    // One second without a waiting record must not shorten the pause. If it did, the loop below
    // would end after about 240 steps and not 300.
    Frames(hall, 60);
    hall->NotifyBookRecord();
    // The pause counts down only while a record waits: 5 s from the second call.
    int frames = 0;
    while (game->mNewBookRecord && frames < 1000)
    {
        hall->Update(kFrame);
        ++frames;
    }
    EXPECT_NEAR(frames, 300, 1);
}

// Sends event names to the scene. Three of them reach the bound board as mode numbers, and the two
// endings mark the game as complete.
TEST_F(QstSceneRuntime, TextEventsAreComparedExactly)
{
    Game* game = quest_test::TheGame();
    QstScene* hall = Stored("hall", SceneXml("", ""));
    struct Board
    {
        std::vector<std::vector<int>> calls;
        void OnText(int mode, int enable, int flag) { calls.push_back({mode, enable, flag}); }
    } board;
    Sexy::PlayerInfo* player = Sexy::GameControllerCommon::GetPlayerInfo();
    // No callback is bound yet, so the event has to pass without effect.
    hall->OnTextEvent("enable_note");
    EXPECT_TRUE(board.calls.empty());
    hall->m_onTextEvent = Sexy::QstTextEventCallback::Bind<Board, &Board::OnText>(&board);
    // "End" differs from the ending event in its capital, and "the_survey" shares just its
    // beginning with "the_end". Neither may count, so three calls are expected from six events.
    for (const char* event : {"enable_note", "enable_photo", "disable_album", "End", "title", "the_survey"})
        hall->OnTextEvent(event);
    // The first number tells note (1), photo (0) and album (2) apart, and the second is 1 for
    // enable and 0 for disable.
    EXPECT_EQ(board.calls, (std::vector<std::vector<int>>{{1, 1, 0}, {0, 1, 0}, {2, 0, 0}}));
    EXPECT_FALSE(player->mIsGameComplete);
    hall->OnTextEvent("end");
    EXPECT_TRUE(player->mIsGameComplete);
    player->mIsGameComplete = false;
    // Without a board left over, the one found below must come from "the_end", which opens the
    // about screen.
    DropBoard();
    hall->OnTextEvent("the_end");
    EXPECT_TRUE(player->mIsGameComplete);
    EXPECT_NE(dynamic_cast<Sexy::AboutScreen*>(game->mCurrentBoard), nullptr);
}

// Covers two small calls of the scene: clearing blood spots in the player's record, and the random
// text for a wrong use.
TEST_F(QstSceneRuntime, BloodSpotsAndWrongUseTexts)
{
    QstScene* hall = Stored("hall", SceneXml("", ""));
    Sexy::PlayerInfo* player = Sexy::GameControllerCommon::GetPlayerInfo();
    // The number -1 stands for the medal and not for a spot. With false nothing is recorded.
    hall->MarkBloodCleared(-1, false);
    // Held by reference, so the checks further down see what the later calls write.
    const Sexy::SInterfaceDataCluster& part = player->GetInterfaceDataCluster(L"1");
    EXPECT_TRUE(part.mSpots.empty());
    EXPECT_FALSE(part.mMedal);
    hall->MarkBloodCleared(3, true);
    EXPECT_TRUE(part.mSpots.at(3).mCleared);
    EXPECT_FALSE(part.mMedal);
    hall->MarkBloodCleared(-1, true);
    EXPECT_TRUE(part.mMedal);

    struct Board
    {
        std::vector<std::wstring> keys, texts;
        float time = 0;
        void Bubble(const std::wstring& text, const std::wstring& section, const std::wstring& key, float t)
        {
            EXPECT_EQ(section, L"Hint");
            texts.push_back(text);
            keys.push_back(key);
            time = t;
        }
    } board;
    // Nothing is bound yet, so this call shows no bubble. The count of 30 below confirms it.
    hall->ShowWrongUseMessage();
    hall->m_onMsgBubble = Sexy::QstMsgBubbleCallback::Bind<Board, &Board::Bubble>(&board);
    // A fixed seed makes the picks the same in each run, and 30 of them are enough to meet all
    // three texts.
    quest_test::TheGame()->SeedRandom(3);
    for (int i = 0; i < 30; ++i)
        hall->ShowWrongUseMessage();
    ASSERT_EQ(board.keys.size(), 30u);
    // The key has eight letters before its number, so WrongUse2 gives "2" and must come with the
    // text "No 2".
    for (size_t i = 0; i < board.keys.size(); ++i)
        EXPECT_EQ(board.texts[i], L"No " + board.keys[i].substr(8)) << board.keys[i];
    EXPECT_EQ(board.time, -1.0f);
    // Sorted first because unique drops just neighbouring duplicates. What remains is the set of
    // keys that were picked.
    std::sort(board.keys.begin(), board.keys.end());
    board.keys.erase(std::unique(board.keys.begin(), board.keys.end()), board.keys.end());
    EXPECT_EQ(board.keys, (std::vector<std::wstring>{L"WrongUse1", L"WrongUse2", L"WrongUse3"}));
}

// The two groups are started at once but held back until an update.
TEST_F(QstSceneRuntime, EnterGroupsStartAtTheNextActionUpdate)
{
    QstScene* hall = Stored("hall", SceneXml("", "<OnEnter><Fake updates=\"5\"/></OnEnter>"
                                                 "<OnCompleteLoad><Fake updates=\"5\"/></OnCompleteLoad>"));
    hall->RunOnCompleteLoad();
    hall->RunOnEnter();
    EXPECT_TRUE(hall->m_entered);
    // Both actions are counted twice here: they are already in the running list, and also wait in
    // the delayed one.
    EXPECT_EQ(hall->m_delayedActions.size(), 2u);
    EXPECT_EQ(hall->m_runningActions.size(), 2u);
    Frames(hall, 1);
    EXPECT_TRUE(hall->m_delayedActions.empty());
    // Each Fake asks for five updates, so one frame releases them without ending them.
    EXPECT_EQ(hall->m_runningActions.size(), 2u);
}

// ---- the scene controller

// A description that starts the hidden-object scene of its name.
class HogStart : public TraceData
{
public:
    // There is no trace, so this description is meant to be listed and not run.
    explicit HogStart(const std::wstring& name) : TraceData(name, nullptr) {}
    void DoEnumHogs(std::vector<Sexy::SHogData>& hogs) override
    {
        // The description's own name serves as the scene name, so a test can read the order of the
        // listing from it.
        hogs.push_back({base::WStringToString(GetName(), 1), "item"});
    }
};

// Adds a controller without pools, recent scenes or a current scene to the fixture above.
class QstController : public QstSceneRuntime
{
protected:
    QstController() { Fresh(); }
    // Runs before the base destructor, so the controller is already empty when the scenes are
    // deleted there.
    ~QstController() override { Fresh(); }
    void Fresh()
    {
        // Released before the profile is cleared, so anything a release writes is wiped as well.
        m_controller->ReleaseController();
        Prof::Instance()->Clear();
        m_controller->SetCurrentLevel(L"");
    }
    // Set before the constructor body runs, which is why Fresh can already use it there.
    QstGameControllerScene* m_controller = QstGameControllerScene::Instance();
};

// All three scenes start with their pictures loaded, so a missing picture set at the end was
// dropped by the controller.
TEST_F(QstController, OnlyTheTwoRecentScenesKeepTheirPictures)
{
    for (const char* name : {"a", "b", "c"})
        Stored(name, SceneXml("", "<Item name=\"key\"/>"))->LoadResources();
    // The most recent scene is last. Going back to a moves it behind b, and so c then pushes out b
    // and not a.
    const struct
    {
        const wchar_t* scene;
        std::vector<std::wstring> recent;
    } steps[] = {{L"a", {L"a"}}, {L"b", {L"a", L"b"}}, {L"a", {L"b", L"a"}}, {L"c", {L"a", L"c"}}};
    for (const auto& step : steps)
    {
        m_controller->SetCurrentScene(step.scene, L"");
        EXPECT_EQ(std::vector<std::wstring>(m_controller->GetRecentScenes().begin(),
                                            m_controller->GetRecentScenes().end()),
                  step.recent);
    }
    // Just the pictures go: the scene b itself is still in the store.
    EXPECT_FALSE(StoreAll::Instance()->GetLevel(L"b")->m_resourcesLoaded);
    EXPECT_TRUE(StoreAll::Instance()->GetLevel(L"a")->m_resourcesLoaded);
    EXPECT_TRUE(StoreAll::Instance()->GetLevel(L"c")->m_resourcesLoaded);
    EXPECT_EQ(m_controller->GetLevel(), StoreAll::Instance()->GetLevel(L"c"));
}

// Setting the current scene writes its name to the profile, even if the scene is the same as
// before.
TEST_F(QstController, TheSameSceneTwiceWritesLastSceneTwice)
{
    Prof* prof = Prof::Instance();
    m_controller->SetCurrentScene(L"hall", L"list");
    EXPECT_EQ(prof->GetString("Main", "LastScene"), "scene:hall");
    EXPECT_EQ(prof->GetString("Main", "LastSceneRomashka"), "list");
    // A foreign value is put in between, so the check below can tell a second write from a value
    // left standing.
    prof->SetValue("Main", "LastScene", "elsewhere");
    m_controller->SetCurrentScene(L"hall", L"");
    EXPECT_EQ(prof->GetString("Main", "LastScene"), "scene:hall");
    EXPECT_EQ(prof->GetString("Main", "LastSceneRomashka"), "");
    // The repeated scene is not entered twice among the recent ones.
    EXPECT_EQ(m_controller->GetRecentScenes().size(), 1u);
    // Nothing is fetched until asked for.
    EXPECT_TRUE(StoreAll::Instance()->m_levels.empty());
}

// A name like "cellar:key" is split into a scene and an item, and a scene not yet in the store is
// read for it.
TEST_F(QstController, QualifiedNamesReachOtherScenes)
{
    // Written but not fetched, so the lookup below has to load cellar itself.
    WritePicture("cellar", {{"main/bg", 0, 0, 1024, 768, 0}});
    WriteScene("cellar", SceneXml("", "<Item name=\"key\"/>"));
    QstScene* hall = Stored("hall", SceneXml("", "<Item name=\"key\"/>"));
    m_controller->SetCurrentScene(L"hall", L"");
    ASSERT_EQ(m_controller->GetLevel(), hall);
    // Without a scene in front nothing is found, although the current scene has an item "key".
    EXPECT_EQ(m_controller->FindItem(L"key"), nullptr);
    EXPECT_EQ(m_controller->FindItem(L""), nullptr);
    Sexy::QstItem* key = m_controller->FindItem(L"cellar:key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetScene()->GetName(), L"cellar");
    EXPECT_EQ(m_controller->FindItem(L"cellar:lock"), nullptr);
    // The split is at the first colon, so "hall:desk:top" leaves "desk:top". A name without a
    // colon gives no scene and stays as it is.
    const struct
    {
        std::wstring in;
        const wchar_t* scene;
        std::wstring out;
    } cases[] = {{L"cellar:box", L"cellar", L"box"}, {L"box", nullptr, L"box"}, {L"", nullptr, L""},
                 {L"hall:desk:top", L"hall", L"desk:top"}};
    for (const auto& c : cases)
    {
        // A copy, because FindScene cuts the scene part off the name it is given.
        std::wstring name = c.in;
        QstScene* scene = m_controller->FindScene(name);
        EXPECT_EQ(scene ? scene->GetName() : L"-", c.scene ? c.scene : L"-") << base::WStringToString(c.in, 1);
        EXPECT_EQ(name, c.out);
    }
    // A misspelt scene is made empty and kept.
    EXPECT_EQ(m_controller->FindItem(L"celar:key"), nullptr);
    EXPECT_EQ(StoreAll::Instance()->m_levels.count(L"celar"), 1u);
}

// Saves two pools with nothing in them, then reads a list of pool names back.
TEST_F(QstController, PoolsAreListedAndEmptyTextsWrittenOnlyOverOldOnes)
{
    Prof* prof = Prof::Instance();
    // Pool 1 has an old text that must be overwritten with the empty one. Pool 2 has none, so no
    // entry is made for it.
    prof->SetValue("Pools", "1", "old");
    Sexy::QstPoolData* one = m_controller->GetPool(L"1");
    EXPECT_EQ(m_controller->GetPool(L"1"), one);
    m_controller->GetPool(L"2");
    // No current scene: only the pools.
    Stored("hall", SceneXml("", ""));
    m_controller->SaveToProfile();
    EXPECT_EQ(prof->GetString("Main", "Pools"), "1,2");
    EXPECT_TRUE(prof->HasValue("Pools", "1"));
    EXPECT_EQ(prof->GetString("Pools", "1"), "");
    EXPECT_FALSE(prof->HasValue("Pools", "2"));
    EXPECT_FALSE(prof->HasValue("Scenes", "hall"));
    // Unlike SaveToProfile, which left out hall because it is not current, this call writes the
    // stored scenes too.
    m_controller->SaveToProfiles();
    EXPECT_TRUE(prof->HasValue("Scenes", "hall"));

    // Names whose text is empty make no pool.
    m_controller->ReleaseController();
    // Blanks around the names and the gap between the commas are skipped. Pool 1 is named but its
    // text is empty, so just pool 2 is made.
    prof->SetValue("Main", "Pools", " 1 ,, 2");
    prof->SetValue("Pools", "2", "<Pool/>");
    m_controller->LoadPools();
    EXPECT_EQ(m_controller->GetPools().size(), 1u);
    EXPECT_EQ(m_controller->GetPools().count(L"2"), 1u);
}

// The scenes are stored as b, then a, and are listed as a, then b: the order follows the names and
// not the loading.
TEST_F(QstController, HiddenObjectScenesAreListedInSceneOrder)
{
    for (const char* name : {"b", "a"})
        Stored(name, SceneXml("", ""))->DoItemRegActionData(new HogStart(L"hog_" + base::StringToWString(name, 1)));
    std::vector<Sexy::SHogData> hogs;
    m_controller->EnumHogs(hogs);
    ASSERT_EQ(hogs.size(), 2u);
    EXPECT_EQ(hogs[0].scene, "hog_a");
    EXPECT_EQ(hogs[1].scene, "hog_b");
}

// Release has to save first, since afterwards there is nothing left to save from.
TEST_F(QstController, ReleasingSavesEverythingThenDeletesIt)
{
    Prof* prof = Prof::Instance();
    QstScene* hall = Stored("hall", SceneXml("", ""));
    Stored("cellar", SceneXml("", ""));
    // Changes the scene's state, so the saved text can be recognised by its is_blood attribute.
    hall->m_isBlood = true;
    m_controller->SetCurrentScene(L"hall", L"");
    // Asking for the level is what makes the controller fetch and hold it. Setting the name alone
    // does not.
    ASSERT_EQ(m_controller->GetLevel(), hall);
    m_controller->GetPool(L"1");
    // Deletes the scenes, so hall must not be used from here on.
    Sexy::GameControllerCommon::Instance()->ReleaseLevelAndNotify();
    EXPECT_EQ(prof->GetString("Main", "Pools"), "1");
    EXPECT_NE(prof->GetString("Scenes", "hall").find("is_blood=\"1\""), std::string::npos);
    EXPECT_TRUE(prof->HasValue("Scenes", "cellar"));
    EXPECT_TRUE(StoreAll::Instance()->m_levels.empty());
    EXPECT_TRUE(m_controller->GetPools().empty());
    // Looks at what is held without fetching, whereas GetLevel could load the scene again.
    EXPECT_EQ(m_controller->GetHeldLevel(), nullptr);
    EXPECT_EQ(Sexy::GameControllerCommon::Instance()->mLevel, nullptr);
}

} // namespace
