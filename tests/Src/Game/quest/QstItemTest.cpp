/*
 * Follows items and their states from scene text into play: reading states and layers, switching,
 * measuring, clicks, uses, hints and the saved game. A test writes a small scene, loads it as a
 * scene class that records action runs and bubbles instead of performing them, and compares the
 * records with expected lists. States hand work to the scene by group name, such as
 * door.normal_OnClick, so the recorded names show which group was chosen. The codes and flags of a
 * hit test come from attributes of the Fake actions in the scene text. Save and restore use a
 * fixture whose extra layer stores a number.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <tinyxml.h>

#include <memory>

namespace
{

using namespace Sexy;
using quest_test::LayerRow;
using quest_test::QuestTest;

// Container order, background first.
const std::vector<LayerRow> kPicture = {
    {"main/bg", 0, 0, 1024, 768, 0},         {"main/door", 100, 200, 50, 80, 1},
    {"main/door", 600, 200, 40, 60, 2},      {"main/door_over01", 90, 190, 70, 100, 3},
    {"main/door_over", 90, 190, 70, 100, 4}, {"main/key", 300, 400, 10, 5, 5},
    {"main/lamp_fx", 20, 30, 8, 8, 6},       {"main/_shadow", 10, 10, 30, 30, 7},
    {"main/sea", 0, 500, 1024, 268, 8},
};

// A scene whose action runs are recorded and whose hit tests ask the registered descriptions.
class PlayScene : public QstScene
{
public:
    // One call of DoItemRunAction, with the fields in the order of its parameters, because the
    // record is filled by position.
    struct Run
    {
        QstItem* caller;
        std::wstring name;
        bool keep, start, delay, fresh;
    };

    using QstScene::QstScene;

    // Answers null, so no action comes into being and a test sees just the request. Code that
    // calls this has to cope with a null action.
    QstAction* DoItemRunAction(QstItem* caller, const std::wstring& name, bool keep, bool start, bool delay,
                               bool fresh) override
    {
        runs.push_back({caller, name, keep, start, delay, fresh});
        return nullptr;
    }
    // An unknown group name gives 0, the same code as a group with nothing to do. For a known one
    // the description itself answers and fills the out values.
    int DoItemHitTestAction(QstItem*, const std::wstring& name, std::wstring& outText, std::wstring* outName,
                            bool* forceHint, bool* outThird) override
    {
        QstActionData* data = GetActionData(name);
        return data ? data->DoHitTest(m_actor, outText, nullptr, outName, forceHint, outThird) : 0;
    }
    // Ignores the target and compares just the carried item's name. While canUse is empty, a real
    // item name is refused.
    bool DoItemCanUse(const std::wstring& usedItem, const std::wstring&, const std::wstring&) override
    {
        return usedItem == canUse;
    }
    // Flattens a bubble to text|section|key|time so that lists can be compared at once. The time
    // is cut to a whole number, so -1.0 ends as -1.
    void OnBubble(const std::wstring& text, const std::wstring& section, const std::wstring& key, float time)
    {
        bubbles.push_back(base::WStringToString(text + L"|" + section + L"|" + key, 1) + "|" +
                          std::to_string(int(time)));
    }
    std::vector<std::wstring> RunNames() const
    {
        std::vector<std::wstring> names;
        for (const Run& r : runs)
            names.push_back(r.name);
        return names;
    }

    std::vector<Run> runs;
    std::vector<std::string> bubbles;
    std::wstring canUse;
};

class QstItems : public QuestTest
{
protected:
    // The scene of that name from the items' text, with a main field over the picture.
    std::unique_ptr<PlayScene> Load(const std::string& items, const std::string& name = "hall")
    {
        WritePicture(name, kPicture);
        WriteScene(name,
                   "<Scene ambient_sounds=\"x\">" + items + "<Field name=\"main\" mask=\"main/\"/></Scene>");
        auto scene = std::make_unique<PlayScene>(base::StringToWString(name, 1));
        // Kept in a member instead of being asserted here, because some tests need a load that
        // fails and then look at the scene it left.
        loaded = scene->Init();
        // Binds a plain pointer to the scene. This holds after the return because the unique_ptr
        // moves while the scene object stays at its address. Bubbles sent during Init would not be
        // recorded.
        scene->m_onMsgBubble = QstMsgBubbleCallback::Bind<PlayScene, &PlayScene::OnBubble>(scene.get());
        return scene;
    }
    static QstItemState* State(QstScene& scene, const wchar_t* item, const wchar_t* state)
    {
        QstItem* i = scene.GetItem(item);
        return i ? i->GetState(state) : nullptr;
    }
    // Walks the list without a bounds check, so n has to be below the number of layers. Several
    // tests assert the size first for this reason.
    static QstLayer* LayerOf(QstItemState* state, size_t n)
    {
        auto it = state->m_layers.begin();
        std::advance(it, n);
        return (*it)->GetLayer();
    }

    bool loaded = false;
    // No test calls it; whatever it does happens in its constructor and destructor, around each
    // test.
    quest_test::FakeActionKind m_fake;
};

// ---- reading

TEST_F(QstItems, TheStartStateAndTheImplicitOff)
{
    // The start state is the start_state attribute if given, else normal if there is one, else
    // off. A state named off is added when the text declares none. The expected names are in
    // alphabetical order, not in order of declaration: the last row declares off first and still
    // lists broken before it.
    const struct
    {
        const char* what;
        const char* item;
        const wchar_t* start;
        std::vector<std::wstring> states;
    } cases[] = {
        {"no states", "<Item name=\"a\"/>", L"off", {L"off"}},
        {"normal and broken",
         "<Item name=\"a\"><State name=\"broken\" image=\"main/key\"/><State name=\"normal\"/></Item>",
         L"normal",
         {L"broken", L"normal", L"off"}},
        {"only broken",
         "<Item name=\"a\"><State name=\"broken\" image=\"main/key\"/></Item>",
         L"off",
         {L"broken", L"off"}},
        {"declared off",
         "<Item name=\"a\" start_state=\"broken\"><State name=\"off\" image=\"main/key\"/>"
         "<State name=\"broken\"/></Item>",
         L"broken",
         {L"broken", L"off"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto scene = Load(c.item);
        ASSERT_TRUE(loaded) << scene->GetLoadError();
        QstItem* a = scene->GetItem(L"a");
        EXPECT_EQ(a->GetStateName(), c.start);
        EXPECT_EQ(a->m_startStateName, c.start);
        std::vector<std::wstring> names;
        a->GetStateNames(names);
        EXPECT_EQ(names, c.states);
        // The full name is the scene's name, a colon and the item's name. Uses and hints compare
        // targets in this form.
        EXPECT_EQ(a->GetFullName(), L"hall:a");
        // The start state is shown, every other one hidden, at once.
        for (auto& [name, state] : a->m_states)
            for (QstFieldItemLayer* layer : state->m_layers)
            {
                // The alpha is checked beside the visible flag because a state that was still
                // fading would have a value between 0 and 1.
                const bool shown = name == c.start;
                EXPECT_EQ(layer->GetLayer()->IsVisible(), shown);
                EXPECT_EQ(layer->GetLayer()->m_alpha, shown ? 1.0f : 0.0f);
            }
    }
    // The declared off keeps its picture.
    auto scene = Load(cases[3].item);
    // The scene above is taken from the table by index, so the row with the declared off has to
    // stay fourth. One layer shows that the declaration was kept and not replaced by an added off.
    EXPECT_EQ(State(*scene, L"a", L"off")->m_layers.size(), 1u);
}

TEST_F(QstItems, ImageLayersOfAStateTheirOrderAndFlags)
{
    auto scene =
        Load("<Item name=\"door\"><State name=\"normal\" image=\"main/door\"/>"
             "<State name=\"open\" image=\"main/door\" no_draw=\"1\"/>"
             "<State name=\"top\" image=\"main/door_over01\"/><State name=\"flat\" image=\"main/door_over\"/>"
             "<State name=\"fx\" image=\"main/lamp_fx\" no_draw=\"1\"/></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    // The picture layers of one name give one image layer each, with each record's order.
    QstItemState* normal = State(*scene, L"door", L"normal");
    // The picture has two rows named main/door, at (100, 200) and (600, 200), and a single image
    // attribute claims both.
    const std::vector<size_t> records = scene->m_pictureLayers.FindAll(L"main/door");
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(normal->m_layers.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const SLoadLayerData& record = scene->m_pictureLayers.records[records[i]];
        EXPECT_EQ(LayerOf(normal, i)->m_x, record.x);
        EXPECT_EQ(LayerOf(normal, i)->m_y, record.y);
        EXPECT_EQ(LayerOf(normal, i)->m_data->m_zOrder, record.z);
        EXPECT_TRUE(record.used);
        // The record holds new layers while the scene is read; an empty list here means they have
        // moved on to the field's own layers.
        EXPECT_EQ(record.fieldLayers.size(), 0u) << "handed to the field";
    }
    // A second state over the same picture layers draws one above.
    QstItemState* open = State(*scene, L"door", L"open");
    ASSERT_EQ(open->m_layers.size(), 2u);
    EXPECT_EQ(LayerOf(open, 0)->m_data->m_zOrder, scene->m_pictureLayers.records[records[0]].z + 1);
    // Both states use the same picture rows, yet the flag is set on open and not on normal: each
    // state has its own description, and an attribute of one does not leak into the other.
    EXPECT_TRUE(LayerOf(open, 0)->m_data->m_isNoDraw);
    EXPECT_FALSE(LayerOf(normal, 0)->m_data->m_isNoDraw);
    // The name main/door_over01 puts its layer on top and main/door_over does not, so the suffix
    // without a number is not enough for an image attribute.
    EXPECT_TRUE(LayerOf(State(*scene, L"door", L"top"), 0)->m_data->m_isDrawOnTop);
    EXPECT_FALSE(LayerOf(State(*scene, L"door", L"flat"), 0)->m_data->m_isDrawOnTop);
    const QstLayerData* fx = LayerOf(State(*scene, L"door", L"fx"), 0)->m_data;
    EXPECT_FALSE(fx->m_isMouseVisible);
    EXPECT_TRUE(fx->m_isNoDraw);
}

TEST_F(QstItems, AStateWithOnlyAnExitHasOneNeverDrawnLayer)
{
    auto scene = Load("<Item name=\"door\"><State name=\"normal\" exit=\"main/door_over\"/></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    QstItemState* normal = State(*scene, L"door", L"normal");
    ASSERT_EQ(normal->m_layers.size(), 1u);
    ASSERT_NE(normal->m_exitZone, nullptr);
    // The exit zone is the same wrapper object that stands in the layer list, not a second one
    // over the same picture.
    EXPECT_EQ(normal->m_exitZone, normal->m_layers.front());
    EXPECT_TRUE(normal->m_exitZone->m_isNeverDrawn);
    const QstLayer* layer = normal->m_exitZone->GetLayer();
    // The layer is there for its area alone. It is inactive and has alpha 0, but it still has to
    // be loaded, because a layer's size comes with its picture.
    EXPECT_FALSE(layer->m_data->m_isActive);
    EXPECT_TRUE(layer->m_data->m_isForceLoad);
    EXPECT_EQ(layer->m_alpha, 0.0f);
    EXPECT_FALSE(layer->m_data->m_isDrawOnTop) << "the _over rule of image does not apply";
}

TEST_F(QstItems, LayerElementsOfAState)
{
    auto scene = Load("<Item name=\"sea\"><State name=\"normal\">"
                      "<Image image=\"main/key\" fade_time=\"0.25\" color=\"FF00FF00\"/>"
                      "<SeaBack image=\"main/sea\"/><Unknown/><Image image=\"main/key\"/></State></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    QstItemState* normal = State(*scene, L"sea", L"normal");
    ASSERT_EQ(normal->m_layers.size(), 3u) << "unknown elements are skipped";
    QstLayer* key = LayerOf(normal, 0);
    EXPECT_NE(dynamic_cast<QstImageLayer*>(key), nullptr);
    EXPECT_EQ(dynamic_cast<QstSeaLayer*>(key), nullptr);
    EXPECT_EQ(key->m_x, 300.0f);
    EXPECT_EQ(key->m_y, 400.0f);
    // The speed is alpha per second, the inverse of the fade time: 1 / 0.25 = 4.
    EXPECT_EQ(key->m_data->m_fadeSpeed, 4.0f);
    // The colour is written with alpha first, so FF00FF00 has red 0 and green 1.
    EXPECT_EQ(key->m_data->m_color.g, 1.0f);
    EXPECT_EQ(key->m_data->m_color.r, 0.0f);
    // The key has order 5 in the picture table and 500 here. The gap leaves room for more layers
    // over the same picture, such as the 501 checked below.
    EXPECT_EQ(key->m_data->m_zOrder, 500);
    EXPECT_TRUE(key->IsVisible());
    EXPECT_NE(dynamic_cast<QstSeaLayer*>(LayerOf(normal, 1)), nullptr);
    EXPECT_EQ(LayerOf(normal, 1)->m_y, 500.0f);
    EXPECT_EQ(LayerOf(normal, 2)->m_data->m_zOrder, 501) << "the second layer over the key";
    // The field takes them in drawing order.
    size_t inMain = 0;
    // Adds 1 for each layer that passes the cast. Other layers of the field do not count, so the
    // sum is the state's three.
    for (const auto& layer : scene->GetField(L"main")->m_layers)
        inMain += dynamic_cast<QstFieldItemLayer*>(layer.get()) != nullptr;
    EXPECT_EQ(inMain, 3u);

    // Each row expects two texts: the cause as part of the scene's load error, and a line of its
    // own in the log.
    const struct
    {
        const char* what;
        const char* child;
        const char* cause;
        const wchar_t* log;
    } failures[] = {
        {"unknown picture layer", "<Image image=\"main/nothing\"/>",
         "Image \"data.dat/scenes/hallmain/nothing\" not found in psd",
         L"Image layer data is null: \"data.dat/scenes/hallmain/nothing\""},
        {"no image attribute", "<SeaBack/>", "Attribute \"image\" not found",
         L"No attribute image layer: \"data.dat/scenes/hall\""},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.what);
        // Emptied for each row, so that a line logged by the row before cannot satisfy the search
        // below.
        m_log.entries.clear();
        auto bad =
            Load(std::string("<Item name=\"sea\"><State name=\"normal\">") + f.child + "</State></Item>");
        EXPECT_FALSE(loaded);
        EXPECT_NE(bad->GetLoadError().find(f.cause), std::string::npos) << bad->GetLoadError();
        // One bad layer gives up the whole load, and no half-read item stays in the scene.
        EXPECT_TRUE(bad->m_items.empty());
        bool logged = false;
        for (const std::wstring& e : m_log.entries)
            logged |= e.find(f.log) != std::wstring::npos;
        EXPECT_TRUE(logged);
    }
}

// ---- switching

TEST_F(QstItems, SwitchingStates)
{
    auto scene = Load("<Item name=\"door\"><State name=\"normal\" image=\"main/door\"/>"
                      "<State name=\"open\" image=\"main/key\"/></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    QstItem* door = scene->GetItem(L"door");
    QstLayer* closed = LayerOf(door->GetState(L"normal"), 0);
    QstLayer* open = LayerOf(door->GetState(L"open"), 0);

    // An unknown name is refused before anything changes: the answer is false and the current
    // state stays.
    EXPECT_FALSE(door->SetState(L"gone", false));
    EXPECT_EQ(door->GetStateName(), L"normal");

    EXPECT_TRUE(door->SetState(L"open", false));
    EXPECT_EQ(door->GetStateName(), L"open");
    // Switching leaves the start name alone. Saving relies on this, since it compares the current
    // state with the start state.
    EXPECT_EQ(door->m_startStateName, L"normal");
    // The new state is fully shown straight away even without the immediate flag; just the old one
    // takes time to go.
    EXPECT_EQ(open->m_alpha, 1.0f);
    // A quarter of a second takes the alpha from 1 to 0.5, so without a fade_time of its own a
    // layer needs half a second to vanish.
    closed->DoUpdate(0.25f);
    EXPECT_FLOAT_EQ(closed->m_alpha, 0.5f) << "the old state fades out";

    // The current state again: no hide, no show, the fade goes on.
    EXPECT_TRUE(door->SetState(L"open", true));
    EXPECT_FLOAT_EQ(closed->m_alpha, 0.5f);
    EXPECT_TRUE(open->IsVisible());

    // The immediate flag ends both sides at once: open drops to 0 without a fade, and closed jumps
    // to 1 from the middle of its own.
    EXPECT_TRUE(door->SetState(L"normal", true));
    EXPECT_EQ(open->m_alpha, 0.0f);
    EXPECT_EQ(closed->m_alpha, 1.0f);

    // Dragging reaches the layers of the current state and no others.
    door->SetIsDrag(true);
    EXPECT_TRUE(door->GetState(L"normal")->m_layers.front()->GetIsDrag());
    EXPECT_FALSE(door->GetState(L"open")->m_layers.front()->GetIsDrag());
    // Clears the alpha of the state's layers directly, without a switch of state.
    door->GetState(L"normal")->ClearLayersAlpha();
    EXPECT_EQ(closed->m_alpha, 0.0f);
}

// Measures states by their pictures. The door's normal state has two layers, but the expected
// rectangle is that of the first: taking in the one at (600, 200) as well would make the width 640
// - 100 = 540.
TEST_F(QstItems, TheBoundingRectangleOfAState)
{
    auto scene = Load(
        "<Item name=\"door\"><State name=\"normal\" image=\"main/door\"/>"
        "<State name=\"flat\" image=\"main/door\" is_ignore_brect=\"1\"/><State name=\"none\"/>"
        "<State name=\"bare\"><Image image=\"main/lamp_fx\"/><Image image=\"main/key\"/></State></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    // Sizes come with the pictures, shown or not.
    for (const auto& layer : scene->GetField(L"main")->m_layers)
    {
        // The scene is not shown here, so the flag is set and the load called by hand, for hidden
        // layers too. GetBRect needs the sizes that this brings.
        layer->GetLayer()->m_data->m_isLoaded = true;
        layer->GetLayer()->m_data->DoLoadResources();
    }
    EXPECT_EQ(State(*scene, L"door", L"normal")->GetBRect(), (SRect{100, 200, 50, 80}));
    // From the lamp's corner (20, 30) to the key's far corner (310, 405): 310 - 20 = 290 and 405 -
    // 30 = 375.
    EXPECT_EQ(State(*scene, L"door", L"bare")->GetBRect(), (SRect{20, 30, 290, 375})) << "lamp and key";
    // Gives back what was loaded by hand. The two states below expect an empty rectangle and need
    // no picture for it.
    for (const auto& layer : scene->GetField(L"main")->m_layers)
        layer->ReleaseResources();
    EXPECT_EQ(State(*scene, L"door", L"flat")->GetBRect(), SRect{});
    EXPECT_EQ(State(*scene, L"door", L"none")->GetBRect(), SRect{});
}

// ---- clicks, uses and hints

TEST_F(QstItems, ClicksRunTheGroupOrShowTheDescription)
{
    // A group runs on a click whatever its code. The bubble comes when there is no group, when a
    // group with code 0 carries the flag, or when a group asks for hint ids; no_hint keeps it away
    // in the last row. No language text is loaded for the id, so the id itself stands in the
    // text's place.
    const struct
    {
        const char* what;
        const char* state;
        std::vector<std::wstring> runs;
        std::vector<std::string> bubbles;
    } cases[] = {
        {"useful group", "<OnClick><Fake hit=\"3\"/></OnClick>", {L"door.normal_OnClick"}, {}},
        {"useless group that counts for hints",
         "<OnClick><Fake hit=\"0\" flag=\"1\"/></OnClick>",
         {L"door.normal_OnClick"},
         {"hall.main/door|Hint|hall.main/door|-1"}},
        {"useless group", "<OnClick><Fake hit=\"0\"/></OnClick>", {L"door.normal_OnClick"}, {}},
        {"group asking for hint ids",
         "<OnClick><Fake hit=\"3\" want_hints=\"1\"/></OnClick>",
         {L"door.normal_OnClick"},
         {"hall.main/door|Hint|hall.main/door|-1"}},
        {"no group", "", {}, {"hall.main/door|Hint|hall.main/door|-1"}},
        {"no group, no hint", "", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The label decides the scene text: a row whose name contains "no hint" gets the no_hint
        // attribute. Rewording that label would change what the row tests.
        const bool noHint = std::string(c.what).find("no hint") != std::string::npos;
        auto scene = Load(std::string("<Item name=\"door\"><State name=\"normal\" image=\"main/door\"") +
                          (noHint ? " no_hint=\"1\"" : "") + ">" + c.state + "</State></Item>");
        ASSERT_TRUE(loaded) << scene->GetLoadError();
        State(*scene, L"door", L"normal")->Click();
        EXPECT_EQ(scene->RunNames(), c.runs);
        EXPECT_EQ(scene->bubbles, c.bubbles);
        for (const PlayScene::Run& r : scene->runs)
        {
            // The caller is the item, not the state that was clicked.
            EXPECT_EQ(r.caller, scene->GetItem(L"door"));
            // A click starts its group at once, so delay is false; the end event of a layer,
            // tested further down, asks for a delay instead.
            EXPECT_TRUE(r.keep && r.start && !r.delay && r.fresh);
        }
    }
}

TEST_F(QstItems, TheHintTextComesFromTheLanguageAndSkipsUnclickableLayers)
{
    // The text has to be in the language before the click below, which builds and stores the hint.
    TempTree::Write("res/en_lang.xml", "<Lang><Hint><T id=\"hall.main/key\">A small key</T></Hint></Lang>");
    lang::Lang::Instance()->Load(L"res/en_lang.xml");
    auto scene = Load("<Item name=\"key\"><State name=\"normal\" image=\"main/_shadow\">"
                      "<Image image=\"main/lamp_fx\"/><Image image=\"main/key\"/></State>"
                      "<State name=\"plain\" image=\"main/_shadow\"/></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    QstItemState* normal = State(*scene, L"key", L"normal");
    // The first click works out the id: the scene's name, a dot, and the first picture name whose
    // layer can be clicked. The _shadow and lamp_fx layers are passed over, which leaves main/key.
    normal->Click();
    EXPECT_EQ(normal->m_hintId, L"hall.main/key");
    EXPECT_EQ(normal->m_hintText, L"A small key");
    EXPECT_EQ(scene->bubbles, (std::vector<std::string>{"A small key|Hint|hall.main/key|-1"}));
    std::wstring text;
    EXPECT_EQ(normal->HitTest(text, nullptr, nullptr, nullptr), kHitCommentOnly);

    // Only a disabled layer: no description, no bubble, nothing to hint.
    QstItemState* plain = State(*scene, L"key", L"plain");
    plain->Click();
    EXPECT_TRUE(plain->m_hintId.empty());
    EXPECT_EQ(scene->bubbles.size(), 1u);
    EXPECT_EQ(plain->HitTest(text, nullptr, nullptr, nullptr), kHitNothing);

    // A new language: the texts are built again.
    TempTree::Write("res/en_lang.xml", "<Lang><Hint><T id=\"hall.main/key\">Rusty key</T></Hint></Lang>");
    lang::Lang::Instance()->Load(L"res/en_lang.xml");
    // The state holds a finished text, so after the language is loaded anew this call has to build
    // it again from the same id.
    scene->RelocalizeHints();
    EXPECT_EQ(normal->m_hintText, L"Rusty key");
    // The language is one shared instance. Left open, it would give later tests the text "Rusty
    // key" where they expect the bare id.
    lang::Lang::Instance()->Close();
}

// The door's states differ in one thing each, to show what earns an id. A hit code alone, as in
// normal, is not enough; the flag or the request for hints is, and so is being the target of some
// use.
TEST_F(QstItems, AHintIdNeedsAUsefulGroupOrAUseTarget)
{
    auto scene =
        Load("<Item name=\"door\"><State name=\"normal\" image=\"main/door\">"
             "<OnClick><Fake hit=\"3\"/></OnClick></State>"
             "<State name=\"flagged\" image=\"main/door\"><OnClick><Fake flag=\"1\"/></OnClick></State>"
             "<State name=\"wanted\" image=\"main/door\"><OnClick><Fake want_hints=\"1\"/></OnClick></State>"
             "<State name=\"silent\" image=\"main/door\" no_hint=\"1\"/></Item>"
             "<Item name=\"key\"><State name=\"normal\" image=\"main/key\">"
             "<OnUse target_item=\"door\" target_item_state=\"normal\"><Fake hit=\"3\"/></OnUse>"
             "<OnUse target_item=\"cellar:box\" target_item_state=\"open\"><Fake hit=\"3\"/></OnUse>"
             "<OnUse target_item=\"hall:door\" target_item_state=\"nothing\"><Fake hit=\"3\"/></OnUse>"
             "</State></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    scene->GetItem(L"door")->GenerateHintIds();
    EXPECT_TRUE(State(*scene, L"door", L"normal")->m_hintId.empty()) << "no out flag, no use target";
    EXPECT_EQ(State(*scene, L"door", L"flagged")->m_hintId, L"hall.main/door");
    EXPECT_EQ(State(*scene, L"door", L"wanted")->m_hintId, L"hall.main/door");
    EXPECT_TRUE(State(*scene, L"door", L"silent")->m_hintId.empty());
    // Records that the work was done, so an empty id can be told apart from one not worked out
    // yet.
    EXPECT_TRUE(State(*scene, L"door", L"silent")->m_hintGenerated);

    // Marking the uses' targets: another scene's item and an unknown state mark nothing.
    scene->MarkUseTargets();
    int marked = 0;
    for (auto& [name, state] : scene->GetItem(L"door")->m_states)
        marked += state->m_isUseTarget;
    // Of the key's three uses just the first marks a state: its target door belongs to this scene
    // and has a state named normal.
    EXPECT_EQ(marked, 1);
    QstItemState* normal = State(*scene, L"door", L"normal");
    EXPECT_TRUE(normal->m_isUseTarget);
    // The id was worked out above as empty, before the mark was set, so it has to be built again
    // for the mark to count.
    normal->RegenerateHintId();
    EXPECT_EQ(normal->m_hintId, L"hall.main/door");
}

// The group's code decides first. If it is 0 or there is no group, a stored description turns the
// answer into kHitCommentOnly, and without one it is kHitNothing.
TEST_F(QstItems, HitTestsOfAState)
{
    auto scene = Load(
        "<Item name=\"door\"><State name=\"normal\" image=\"main/door\">"
        "<OnClick><Fake hit=\"1\" scene=\"street\" force_hint=\"1\" third=\"1\"/></OnClick></State>"
        "<State name=\"idle\" image=\"main/door\"><OnClick><Fake hit=\"0\" flag=\"1\"/></OnClick></State>"
        "<State name=\"quiet\" image=\"main/door\" no_hint=\"1\"/>"
        "<State name=\"bare\" image=\"main/door\"/></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    std::wstring text, name;
    bool force = false, third = false;
    EXPECT_EQ(State(*scene, L"door", L"normal")->HitTest(text, &name, &force, &third), kHitExit);
    EXPECT_EQ(name, L"street");
    EXPECT_TRUE(force && third);

    QstItemState* bare = State(*scene, L"door", L"bare");
    // Null out pointers are allowed for all three optional answers.
    EXPECT_EQ(bare->HitTest(text, nullptr, nullptr, nullptr), kHitNothing) << "no description yet";
    bare->GenerateHintId();
    EXPECT_EQ(bare->HitTest(text, nullptr, nullptr, nullptr), kHitCommentOnly);
    QstItemState* idle = State(*scene, L"door", L"idle");
    // The click is what builds the description here; the group's own code stays 0.
    idle->Click();
    EXPECT_EQ(idle->HitTest(text, nullptr, nullptr, nullptr), kHitCommentOnly) << "after a zero code";
    QstItemState* quiet = State(*scene, L"door", L"quiet");
    // Puts a text in by hand to show that no_hint wins even over a description that is there.
    quiet->m_hintText = L"text";
    EXPECT_EQ(quiet->HitTest(text, nullptr, nullptr, nullptr), kHitNothing);
}

TEST_F(QstItems, UsingACarriedItemRunsTheFirstMatchingUsefulUse)
{
    // Uses are numbered from 00 in the order they are declared within their state. A target
    // without a scene gets the item's own scene in front, so door and hall:door mean the same.
    auto scene = Load(
        "<Item name=\"door\" start_state=\"closed\"><State name=\"closed\" image=\"main/door\"/>"
        "<State name=\"open\"/></Item>"
        "<Item name=\"key\"><State name=\"normal\" image=\"main/key\">"
        "<OnUse target_item=\"door\" target_item_state=\"closed\"><Fake hit=\"3\"/></OnUse>"
        "<OnUse target_item=\"door\" target_item_state=\"open\"><Fake hit=\"5\" text=\"box\" "
        "force_hint=\"1\"/></OnUse>"
        "</State><State name=\"bent\">"
        "<OnUse target_item=\"door\" target_item_state=\"closed\"><Fake hit=\"0\"/></OnUse>"
        "<OnUse target_item=\"hall:door\" target_item_state=\"open\"><Fake hit=\"4\"/></OnUse>"
        "<OnUse target_item=\"box\" target_item_state=\"open\"><Fake hit=\"3\"/></OnUse></State></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    QstItemState* key = State(*scene, L"key", L"normal");
    EXPECT_TRUE(key->UseItem(L"hall:door", L"closed"));
    EXPECT_EQ(scene->RunNames(), (std::vector<std::wstring>{L"key.normal_OnUse00"}));
    EXPECT_TRUE(key->UseItem(L"hall:door", L"open"));
    EXPECT_EQ(scene->runs.back().name, L"key.normal_OnUse01");
    // The item's name matches but the scene's does not, so nothing runs and the count below stays
    // at 2.
    EXPECT_FALSE(key->UseItem(L"cellar:door", L"closed"));
    EXPECT_EQ(scene->runs.size(), 2u);
    // A zero code is passed over; 4 still counts as a use.
    QstItemState* bent = State(*scene, L"key", L"bent");
    EXPECT_TRUE(bent->UseItem(L"hall:door", L"open"));
    EXPECT_EQ(scene->runs.back().name, L"key.bent_OnUse01");
    // Of two matching uses only the first with a code runs; an empty target state matches any.
    bent->m_uses.insert(bent->m_uses.begin() + 1, {L"key.normal_OnUse00", L"hall:door", L"", false});
    scene->runs.clear();
    // The list now starts with the use of code 0 for closed, then the inserted one with an empty
    // state and code 3. The first matches but is passed over for its code; the second matches any
    // state and runs.
    EXPECT_TRUE(bent->UseItem(L"hall:door", L"closed"));
    EXPECT_EQ(scene->RunNames(), (std::vector<std::wstring>{L"key.normal_OnUse00"}));
    for (const PlayScene::Run& r : scene->runs)
        EXPECT_TRUE(r.keep && r.start && !r.delay && r.fresh);

    // What the hint search may offer: codes 0 and 4 are left out.
    const std::vector<STargetItem> targets = scene->GetItem(L"key")->GetTargetItems();
    // States are tried by name, so bent comes before normal and its list is the answer. It offers
    // the inserted use, with its empty state, and the box; the uses with codes 0 and 4 drop out.
    // The box is listed although the scene has no such item.
    ASSERT_EQ(targets.size(), 2u) << "the first state by name with any";
    EXPECT_EQ(targets[0].targetItem, L"hall:door");
    EXPECT_EQ(targets[0].targetItemState, L"");
    EXPECT_EQ(targets[1].targetItem, L"hall:box");
    std::vector<STargetItem> normalTargets;
    key->GetTargetItems(normalTargets);
    // Both uses of normal are offered, in declared order, with codes 3 and 5.
    ASSERT_EQ(normalTargets.size(), 2u);
    EXPECT_EQ(normalTargets[1].hitText, L"box");
    EXPECT_EQ(normalTargets[1].targetItemState, L"open");

    // This is narrower than UseItem: the key ran a use for each of the two states above, yet just
    // the one for open counts here. That use differs from the other in its code 5, its text and
    // its force_hint.
    EXPECT_TRUE(key->IsHaveUseFor(L"hall:door", L"open"));
    EXPECT_FALSE(key->IsHaveUseFor(L"hall:door", L"closed"));
}

// Opening takes two things: the scene agrees that the carried item can be used, and the state's
// click group has a code for it, 5 in this scene. The click group is then run as if the state had
// been clicked.
TEST_F(QstItems, ADraggedItemOpensTheFieldItBelongsTo)
{
    auto scene =
        Load("<Item name=\"box\"><State name=\"normal\" image=\"main/door\">"
             "<OnClick><Fake hit=\"5\"/></OnClick></State><State name=\"bare\" image=\"main/door\"/></Item>");
    ASSERT_TRUE(loaded) << scene->GetLoadError();
    QstItemState* normal = State(*scene, L"box", L"normal");
    EXPECT_FALSE(normal->AutoOpenFieldOnUse(L"hall:key", L"normal"));
    scene->canUse = L"hall:key";
    EXPECT_TRUE(normal->AutoOpenFieldOnUse(L"hall:key", L"normal"));
    // A single entry also shows that the refused attempt before it ran nothing.
    EXPECT_EQ(scene->RunNames(), (std::vector<std::wstring>{L"box.normal_OnClick"}));
    // The scene would still agree, but this state has no click group to open anything with.
    EXPECT_FALSE(State(*scene, L"box", L"bare")->AutoOpenFieldOnUse(L"hall:key", L"normal"));

    // A layer's end event starts its group at the next action update.
    normal->DoLayerRunAction(L"box.normal_OnAnimEnd");
    const PlayScene::Run& end = scene->runs.back();
    // Here delay is true, unlike for a click, so the group waits for the next action update
    // instead of starting inside the layer's own update.
    EXPECT_TRUE(end.keep && end.start && end.delay && end.fresh);
    EXPECT_EQ(normal->DoGetLayerOwnerDesc(), L"box.normal");
}

// The same artefact is clicked in two scenes, and the totem opens in beach_right_side alone, so
// the scene's name takes part in the decision.
TEST_F(QstItems, TheTotemArtefactOpensTheTotem)
{
    for (const char* scene : {"beach", "beach_right_side"})
    {
        SCOPED_TRACE(scene);
        // The flag belongs to the game's player, which outlives the scenes here, so each round has
        // to start from closed.
        quest_test::TheGame()->Player().mTotemData->m_isOpened = false;
        auto s = Load(
            "<Item name=\"artefact\" artefact=\"cabin:shell\" artefact_num=\"3\">"
            "<State name=\"normal\" image=\"main/key\"><OnClick><Fake hit=\"3\"/></OnClick></State></Item>",
            scene);
        ASSERT_TRUE(loaded) << s->GetLoadError();
        QstItem* artefact = s->GetItem(L"artefact");
        EXPECT_TRUE(artefact->m_isArtefact);
        EXPECT_EQ(artefact->m_artefact, L"cabin:shell");
        EXPECT_EQ(artefact->m_artefactNum, 3);
        artefact->GetState(L"normal")->Click();
        EXPECT_EQ(quest_test::TheGame()->Player().mTotemData->m_isOpened,
                  std::string(scene) == "beach_right_side");
    }
    // Puts the shared player back, since the last round leaves the totem open for the tests that
    // follow.
    quest_test::TheGame()->Player().mTotemData->m_isOpened = false;
}

// ---- the scene state

// A layer that saves and restores a frame number.
class FrameLayer : public QstImageLayer
{
public:
    explicit FrameLayer(QstItemState* state) : QstImageLayer(state, new QstImageLayerData(state, 0)) {}
    // Writes nothing for frame 0, which lets the tests check that a layer without news leaves no
    // element. The number is written before the answer, so a failing save still leaves its frame
    // attribute behind.
    bool DoSaveToProfile(QstXmlElement& writer) override
    {
        if (frame)
            writer.SetInt("frame", frame);
        return !failSave;
    }
    // A missing attribute reads as 0, the same value that saving leaves out, so the two directions
    // agree.
    bool DoLoadFromProfile(QstXmlElement& reader) override
    {
        frame = reader.GetInt("frame", 0);
        return true;
    }
    int frame = 0;
    bool failSave = false;
};

// A null element, which is what an item with nothing to save leaves, prints as an empty string.
// Stream printing drops indents and line breaks, so the result can be compared with a one-line
// text.
std::string Print(TiXmlElement* element)
{
    if (!element)
        return "";
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element->Accept(&printer);
    return printer.CStr();
}

class QstItemStates : public QstItems
{
protected:
    void SetUp() override
    {
        scene = Load("<Item name=\"door\"><State name=\"normal\" image=\"main/door\"/>"
                     "<State name=\"open\" image=\"main/key\"/></Item>");
        // A fatal failure in SetUp makes gtest skip the test body, so the pointers taken below are
        // not used after a failed load.
        ASSERT_TRUE(loaded) << scene->GetLoadError();
        door = scene->GetItem(L"door");
        open = door->GetState(L"open");
        // A second layer of open that saves something, kept and freed by the scene.
        frames = new FrameLayer(open);
        auto* wrapper = new QstFieldItemLayer(frames, open);
        // Added after the key's layer from the text, so this one has index 1, the idx seen in the
        // saved texts.
        open->m_layers.push_back(wrapper);
        scene->m_fieldLayers.emplace_back(wrapper);
    }
    std::string Save()
    {
        QstXmlElement writer("Item", {});
        EXPECT_TRUE(door->SaveToProfile(writer));
        std::string text = Print(writer.GetElement());
        // The element belongs to the caller and is printed first. When nothing was saved the
        // pointer is null, and deleting null does nothing.
        delete writer.GetElement();
        return text;
    }
    // The document owns the parsed tree, so it has to live until LoadFromProfile has returned.
    // Reading errors go to OnError and end up in reports.
    bool Restore(const std::string& text)
    {
        TiXmlDocument document;
        document.Parse(text.c_str());
        EXPECT_FALSE(document.Error()) << text;
        return door->LoadFromProfile(QstXmlElement(
            document.RootElement(), QstXmlErrorCallback::Bind<QstItemStates, &QstItemStates::OnError>(this)));
    }
    bool OnError(const std::string& message, TiXmlElement*)
    {
        reports.push_back(message);
        return false;
    }

    std::unique_ptr<PlayScene> scene;
    // This pointer and the two after it lead into objects the scene keeps; they are valid as long
    // as it lives.
    QstItem* door = nullptr;
    QstItemState* open = nullptr;
    FrameLayer* frames = nullptr;
    std::vector<std::string> reports;
};

TEST_F(QstItemStates, OnlyWhatDiffersFromTheStartIsSaved)
{
    EXPECT_EQ(Save(), "") << "an item in its start state with nothing to save leaves no element";
    door->SetState(L"open", true);
    // The state attribute is written because open differs from the start state. No layer has
    // anything to store yet, so there is no State element.
    EXPECT_EQ(Save(), "<Item state=\"open\" />");
    frames->frame = 3;
    EXPECT_EQ(Save(),
              "<Item state=\"open\"><State name=\"open\"><Layer frame=\"3\" idx=\"1\" /></State></Item>");
    // Back in the start state the attribute goes away, but the layers of open are still saved: a
    // state need not be the current one to keep its data.
    door->SetState(L"normal", true);
    EXPECT_EQ(Save(), "<Item><State name=\"open\"><Layer frame=\"3\" idx=\"1\" /></State></Item>");

    // A layer that fails stops its state's save; the item's save still answers true.
    frames->failSave = true;
    // The idx is written after the layer's own save has succeeded, so a failure leaves the frame
    // without one. Save also checks that the item still answers true.
    EXPECT_EQ(Save(), "<Item><State name=\"open\"><Layer frame=\"3\" /></State></Item>");
}

TEST_F(QstItemStates, RestoringTheSavedStateAndLayers)
{
    EXPECT_TRUE(
        Restore("<Item state=\"open\"><State name=\"open\"><Layer idx=\"1\" frame=\"7\"/></State></Item>"));
    EXPECT_EQ(door->GetStateName(), L"open");
    EXPECT_EQ(frames->frame, 7);
    EXPECT_EQ(LayerOf(door->GetState(L"normal"), 0)->m_alpha, 0.0f) << "switched at once";

    // Without a state attribute the start state comes back.
    EXPECT_TRUE(Restore("<Item/>"));
    EXPECT_EQ(door->GetStateName(), L"normal");
    // A saved state that no longer exists keeps the current one.
    door->SetState(L"open", true);
    // A missing state is not an error here: the answer is true and nothing is reported. An unknown
    // name in a State element, tested below, does fail.
    EXPECT_TRUE(Restore("<Item state=\"gone\"/>"));
    EXPECT_EQ(door->GetStateName(), L"open");
    EXPECT_TRUE(reports.empty());

    // The state open has two layers, so 0 and 1 are the valid indices; the rows try one past the
    // end, a negative one and none at all.
    const struct
    {
        const char* text;
        const char* report;
    } failures[] = {
        {"<Item><State name=\"gone\"/></Item>",
         "Try to load from profile state that does not exists: \"gone\""},
        {"<Item><State/></Item>", "Attribute \"name\" not found"},
        {"<Item><State name=\"open\"><Layer idx=\"2\"/></State></Item>",
         "Try to load from profile layer (item.state.layer) that does not exists: #2"},
        {"<Item><State name=\"open\"><Layer idx=\"-1\"/></State></Item>",
         "Try to load from profile layer (item.state.layer) that does not exists: #-1"},
        {"<Item><State name=\"open\"><Layer frame=\"1\"/></State></Item>", "Attribute \"idx\" not found"},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.text);
        reports.clear();
        EXPECT_FALSE(Restore(f.text));
        // Exactly one report means that reading stops at the first error.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], f.report);
    }
}

// Damages one character per round and restores from whatever still parses. The door is not reset
// in between, so each round starts from the state the last one left.
TEST_F(QstItemStates, DamagedSavedStatesNeverCrash)
{
    const std::string saved =
        "<Item state=\"open\"><State name=\"open\"><Layer idx=\"1\" frame=\"7\"/></State>"
        "<State name=\"normal\"><Layer idx=\"0\"/></State></Item>";
    for (size_t at = 0; at < saved.size(); ++at)
    {
        std::string spoilt = saved;
        // Flipping two bits changes the character whatever it was; the o of open, for instance,
        // becomes N. Just an exclamation mark would turn into a zero byte and cut the text short,
        // and the saved text has none.
        spoilt[at] = char(spoilt[at] ^ 0x21);
        TiXmlDocument document;
        document.Parse(spoilt.c_str());
        // Without a root element there is nothing to hand over. A document that parsed in part
        // still goes on to the restore.
        if (!document.RootElement())
            continue;
        // The result is ignored, because some damage is noticed and some is not. What has to hold
        // either way is the check below: the item still has a current state.
        door->LoadFromProfile(QstXmlElement(document.RootElement(), {}));
        EXPECT_NE(door->m_curState, nullptr);
    }
}

} // namespace
