/*
 * Builds small scenes on disk, runs the scene's hint search over them and checks which steps it
 * offers, under which keys, and what ShowHint reports. Scene writes the picture rows and the XML,
 * Level loads the result through StoreAll and hooks the bubble callback, and Map searches from the
 * topmost open field. StoreAll keeps a loaded level, so a test that rewrites a scene under the
 * same name calls ReleaseAll before it loads again. Bubbles gather in one file-wide vector that
 * the fixture clears for each test.
 */
#include "QuestTest.h"

#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldMinigame.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"

#include <string>
#include <vector>

namespace
{

using namespace Sexy;

// One item of a generated scene: its picture layer under the field's mask and its click.
struct ItemSpec
{
    // Used twice: as the item's name in the XML and as the last part of its picture layer's name.
    std::string name;
    // Prefix of the layer name. The field masks are main/, box/ and chest/, so this decides which
    // field the item's layer falls under.
    std::string field = "main";
    std::string click; // the Fake element's attributes; empty: no click group
};

// File-wide because the callback is a free function that ignores its context pointer.
std::vector<std::string> g_bubbles;

// Records section and key but not the text, so the expectations do not depend on wording. Copying
// wide characters one by one into a narrow string holds for ASCII names only.
void RecordBubble(void*, const std::wstring& text, const std::wstring& section, const std::wstring& key, float)
{
    (void)text;
    g_bubbles.push_back(std::string(section.begin(), section.end()) + "/" + std::string(key.begin(), key.end()));
}

// Owns the Fake action kind and the cleanup of the level store, so each test starts without levels
// or bubbles left by the one before.
class QstSceneHints : public quest_test::QuestTest
{
protected:
    QstSceneHints() { g_bubbles.clear(); }
    // The store is a singleton and outlives the fixture. The destructor body runs before members
    // are destroyed, so the levels go while the Fake kind still exists.
    ~QstSceneHints() override { StoreAll::Instance()->ReleaseAll(); }

    // A scene with the items and the close-ups they name (extra fields: name="type" pairs).
    static void Scene(const std::string& name, const std::vector<ItemSpec>& items,
                      const std::string& extraFields = "")
    {
        // Each row is name, x, y, width, height and layer index. The background takes index 0, so
        // items start at 1.
        std::vector<quest_test::LayerRow> rows{{"main/bg", 0, 0, 1024, 768, 0}};
        std::string xml = "<Scene ambient_sounds=\"x\">";
        int x = 10;
        for (const ItemSpec& item : items)
        {
            // The size is read before the row is added, so the index equals the row's position.
            // With three items they get 1 to 3, box/back gets 4 and chest/back 5; a later item has
            // the higher index.
            rows.push_back({item.field + "/" + item.name, x, 100, 20, 20, int(rows.size())});
            // Layers are 20 wide and 40 apart (x = 10, 50, 90), so no two items overlap.
            x += 40;
            xml += "<Item name=\"" + item.name + "\" start_state=\"s\"><State name=\"s\" image=\"" + item.field + "/" + item.name + "\">";
            if (!item.click.empty())
                xml += "<OnClick><Fake " + item.click + "/></OnClick>";
            xml += "</State></Item>";
        }
        for (const std::string& field : {std::string("box"), std::string("chest")})
            rows.push_back({field + "/back", 500, 400, 100, 100, int(rows.size())});
        // Both close-ups are declared in every generated scene, and each has a back layer, so a
        // test can open or name them without putting an item there.
        xml += "<Field name=\"main\" mask=\"main/\"/><Field name=\"box\" mask=\"box/\" type=\"closeup\"/>";
        xml += "<Field name=\"chest\" mask=\"chest/\" type=\"closeup\"/>" + extraFields + "</Scene>";
        WritePicture(name, rows);
        WriteScene(name, xml);
    }
    // Loads the level on first request. The store owns the returned scene, so the pointer is dead
    // after ReleaseAll.
    static QstScene* Level(const std::string& name)
    {
        QstScene* scene = StoreAll::Instance()->GetLevel(std::wstring(name.begin(), name.end()));
        scene->m_onMsgBubble = {nullptr, &RecordBubble};
        return scene;
    }
    // The hint map of the top field: key and item name of every entry.
    static std::vector<std::pair<int, std::wstring>> Map(QstScene* scene)
    {
        SHintMap map;
        // The search starts at the last popup field, which is main right after loading and the
        // close-up or minigame once one has been opened on top.
        scene->CollectAvailSteps(map, scene->m_popupFields.back(), true, L"", nullptr, 0);
        std::vector<std::pair<int, std::wstring>> out;
        // Entries are copied out in map order, which the expectations rely on: lower keys first. A
        // step without an item gives an empty name instead of a null access.
        for (const auto& [key, entry] : map)
            out.emplace_back(key, entry.Step().item ? entry.Step().item->GetName() : L"");
        return out;
    }
    using Entries = std::vector<std::pair<int, std::wstring>>;

    // A member, so that it is there for every load in a test, including scenes the search pulls in
    // later.
    quest_test::FakeActionKind fake;
};

// Steps within the scene have negative keys: -2 for a direct click, -1 for one that opens a
// close-up. A key holds one entry, so a second step of the same rank replaces the first.
TEST_F(QstSceneHints, StepsAreRankedByKind)
{
    // In these scenes hit 3 makes a useful click, hit 5 opens the field named in text, hit 4 is a
    // comment and hit 1 an exit to the named scene.
    const std::string useful = "hit=\"3\"";
    const std::string opensBox = "hit=\"5\" text=\"box\"";
    struct Case
    {
        const char* what;
        std::vector<ItemSpec> items;
        Entries expected;
    } cases[] = {
        {"a direct click beats a close-up", {{"key", "main", useful}, {"lid", "main", opensBox}, {"coin", "box", useful}},
         {{-2, L"key"}, {-1, L"lid"}}},
        {"of two direct clicks the later layer's stays: steps are put in front",
         {{"key", "main", useful}, {"cup", "main", useful}},
         {{-2, L"cup"}}},
        {"a close-up with nothing to do in it is no step", {{"lid", "main", opensBox}, {"pebble", "box", "hit=\"4\""}},
         {}},
        {"a forced step counts at once", {{"lid", "main", "hit=\"5\" text=\"box\" force_hint=\"1\""}}, {{-1, L"lid"}}},
        {"a comment is never a step", {{"note", "main", "hit=\"4\""}}, {}},
        {"a step in a close-up that is not on top waits", {{"coin", "box", useful}}, {}},
    };
    for (const Case& c : cases)
    {
        Scene("hall", c.items);
        QstScene* hall = Level("hall");
        EXPECT_EQ(Map(hall), c.expected) << c.what;
        // Without this the next round's GetLevel would return the hall already loaded and not read
        // the new files.
        StoreAll::Instance()->ReleaseAll();
    }
}

// An exit's key is positive and counts the scenes to be crossed: door reaches a useful step after
// one, gate after two, giving 1 and 2. Exits therefore sort behind steps in the scene itself.
TEST_F(QstSceneHints, ExitsRankByTheDistanceOfTheNearestUsefulStep)
{
    // hall -> yard (useful there); hall -> lane -> park (useful there).
    Scene("hall", {{"door", "main", "hit=\"1\" scene=\"yard\""}, {"gate", "main", "hit=\"1\" scene=\"lane\""}});
    // The way back to hall must neither trap the search nor change the rank of door.
    Scene("yard", {{"lamp", "main", "hit=\"3\""}, {"back", "main", "hit=\"1\" scene=\"hall\""}});
    Scene("lane", {{"path", "main", "hit=\"1\" scene=\"park\""}});
    Scene("park", {{"bench", "main", "hit=\"3\""}});
    // Only hall is requested here; the search has to reach yard, lane and park by their names.
    QstScene* hall = Level("hall");
    EXPECT_EQ(Map(hall), (Entries{{1, L"door"}, {2, L"gate"}}));
    // The best step leads out of the scene: the hint answers false.
    EXPECT_FALSE(hall->ShowHint());
    // A false answer with no bubble means the hint points out of the scene; when nothing is left
    // the answer is also false but a bubble appears.
    EXPECT_TRUE(g_bubbles.empty());
}

// The useful step lies two exits from a, so to_b gets key 2 whether c is a dead end or leads back
// to a.
TEST_F(QstSceneHints, ExitCyclesEndWithTheRankingOfTheChain)
{
    const std::vector<std::string> cycleBack = {"", "hit=\"1\" scene=\"a\""};
    for (const std::string& back : cycleBack)
    {
        std::vector<ItemSpec> c = {{"goal", "main", "hit=\"3\""}};
        if (!back.empty())
            c.push_back({"loop", "main", back});
        Scene("a", {{"to_b", "main", "hit=\"1\" scene=\"b\""}});
        Scene("b", {{"to_c", "main", "hit=\"1\" scene=\"c\""}});
        Scene("c", c);
        EXPECT_EQ(Map(Level("a")), (Entries{{2, L"to_b"}})) << (back.empty() ? "chain" : "cycle");
        StoreAll::Instance()->ReleaseAll();
    }
    // A cycle with nothing to do anywhere ends empty.
    Scene("a", {{"to_b", "main", "hit=\"1\" scene=\"b\""}});
    // No scene of this ring has a useful click, so the search must notice that it is back at a and
    // drop to_b.
    Scene("b", {{"to_c", "main", "hit=\"1\" scene=\"c\""}});
    Scene("c", {{"to_a", "main", "hit=\"1\" scene=\"a\""}});
    EXPECT_TRUE(Map(Level("a")).empty());
}

// The box opens the chest and the chest opens the box, so the search has to stop at a close-up it
// is already looking into. Alone, such a loop offers nothing.
TEST_F(QstSceneHints, CloseUpsOpeningEachOtherEnd)
{
    Scene("hall", {{"lid", "main", "hit=\"5\" text=\"box\""},
                   {"latch", "box", "hit=\"5\" text=\"chest\""},
                   {"hasp", "chest", "hit=\"5\" text=\"box\""}});
    EXPECT_TRUE(Map(Level("hall")).empty());
    StoreAll::Instance()->ReleaseAll();

    // The same loop with something to do behind it.
    Scene("hall", {{"lid", "main", "hit=\"5\" text=\"box\""},
                   {"latch", "box", "hit=\"5\" text=\"chest\""},
                   {"hasp", "chest", "hit=\"5\" text=\"box\""},
                   {"ring", "chest", "hit=\"3\""}});
    // The ring is two close-ups deep, yet the key stays -1: unlike exits, nested close-ups do not
    // add distance.
    EXPECT_EQ(Map(Level("hall")), (Entries{{-1, L"lid"}}));
}

// A close-up name may carry a scene prefix. With yard:box the lid is no step although hall has a
// useful coin in its own box; hall:box counts like plain box.
TEST_F(QstSceneHints, QualifiedCloseUpsOfOtherScenesAreNoSteps)
{
    Scene("hall", {{"lid", "main", "hit=\"5\" text=\"yard:box\""}, {"coin", "box", "hit=\"3\""}});
    EXPECT_TRUE(Map(Level("hall")).empty());
    StoreAll::Instance()->ReleaseAll();
    Scene("hall", {{"lid", "main", "hit=\"5\" text=\"hall:box\""}, {"coin", "box", "hit=\"3\""}});
    EXPECT_EQ(Map(Level("hall")), (Entries{{-1, L"lid"}}));
}

TEST_F(QstSceneHints, NothingLeftGivesTheNoMoreHintsBubble)
{
    Scene("hall", {{"note", "main", "hit=\"4\""}});
    QstScene* hall = Level("hall");
    EXPECT_FALSE(hall->ShowHint());
    EXPECT_EQ(g_bubbles, (std::vector<std::string>{"Interface/NoMoreHints"}));
    EXPECT_EQ(hall->m_sceneParticles[0], nullptr) << "only main open: no close-button marker";
    // Agrees with ShowHint: with only a comment in the scene there is nothing to offer.
    EXPECT_FALSE(hall->IsHintAvailable());
}

TEST_F(QstSceneHints, AMinigameOnTopGivesItsOwnMessage)
{
    Scene("hall", {{"key", "main", "hit=\"3\""}},
          "<Field name=\"mg\" mask=\"mg/\" type=\"minigame\"><OnWin/></Field>");
    QstScene* hall = Level("hall");
    // Opens the minigame above main, so ShowHint answers for it and the useful key underneath
    // plays no part.
    ASSERT_NE(hall->AddPopupField(L"mg", false, true), nullptr);
    EXPECT_FALSE(hall->ShowHint());
    EXPECT_EQ(g_bubbles, (std::vector<std::string>{"Interface/Tarnwick"}));
    EXPECT_TRUE(hall->IsHintAvailable()) << "a minigame in minigame mode always has a hint";
}

TEST_F(QstSceneHints, AvailabilityLooksAtTheScenePictureEvenUnderACloseUp)
{
    Scene("hall", {{"key", "main", "hit=\"3\""}});
    QstScene* hall = Level("hall");
    // With the box on top, Map searches the box and finds nothing, while IsHintAvailable still
    // counts the key in main.
    ASSERT_NE(hall->AddPopupField(L"box", false, true), nullptr);
    EXPECT_TRUE(Map(hall).empty()) << "nothing to do in the close-up itself";
    EXPECT_TRUE(hall->IsHintAvailable());
}

TEST_F(QstSceneHints, TheHintLightsTheExitArrowOfItsWayOut)
{
    WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0},
                          {"main/door", 100, 100, 50, 80, 1},
                          {"main/door_zone", 90, 90, 70, 100, 2}});
    // Written by hand because Scene has no way to give a state an exit attribute, which is what
    // makes door_zone an exit zone.
    WriteScene("hall", "<Scene ambient_sounds=\"x\"><Item name=\"door\" start_state=\"s\">"
                       "<State name=\"s\" image=\"main/door\" exit=\"main/door_zone\">"
                       "<OnClick><Fake hit=\"1\" scene=\"yard\"/></OnClick></State></Item>"
                       "<Field name=\"main\" mask=\"main/\"/></Scene>");
    Scene("yard", {{"lamp", "main", "hit=\"3\""}});
    QstScene* hall = Level("hall");
    QstField* main = hall->m_popupFields.back();
    main->Update(0.0f); // the field collects its exit zones
    // Checked with ASSERT because front() below needs an element.
    ASSERT_EQ(main->m_exitZones.m_zones.size(), 1u);
    EXPECT_FALSE(hall->ShowHint());
    // ShowHint answers false for a step out of the scene but still starts the timer of the
    // matching exit zone.
    EXPECT_EQ(main->m_exitZones.m_zones.front().hintTimer, 2.0f);
}

} // namespace
