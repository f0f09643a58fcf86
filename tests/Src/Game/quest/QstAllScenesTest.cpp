/*
 * Runs the whole-game passes over the scene list that the game configuration holds: listing the
 * scenes, loading their saved states and pools, and preparing use targets and hint ids. Each test
 * writes small scene files, sets the list and the profile values it needs, runs one pass and then
 * looks at the scenes through StoreAll. The configuration, profile, scene store and controller are
 * shared by the whole process, so the constructor and destructor both bring them back to an empty
 * start. Profile values must be set after that reset, since it clears them.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Src/Game/quest/AllScenes.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace Sexy;
using quest_test::QuestTest;

// hall's key opens cellar's box; attic has no scene file.
const char kHall[] =
    "<Scene ambient_sounds=\"\"><Item name=\"key\"><State name=\"normal\" image=\"main/bg\">"
    "<OnUse target_item=\"cellar:box\" target_item_state=\"closed\"><Fake hit=\"3\"/></OnUse>"
    "</State><State name=\"bent\"/></Item><Field name=\"main\" mask=\"main/\"/></Scene>";
// The box has a second state, open, that no use names, so a test can tell the targeted state from
// its neighbour.
const char kCellar[] =
    "<Scene ambient_sounds=\"\"><Item name=\"box\" start_state=\"closed\">"
    "<State name=\"closed\" image=\"main/bg\"/><State name=\"open\" image=\"main/bg\"/></Item>"
    "<Field name=\"main\" mask=\"main/\"/></Scene>";

class QstAllScenes : public QuestTest
{
protected:
    QstAllScenes()
    {
        // Both scenes get the same full-size picture, since the states' image and the field's mask
        // prefix in both files refer to main/bg.
        for (const char* name : {"hall", "cellar"})
            WritePicture(name, {{"main/bg", 0, 0, 1024, 768, 0}});
        WriteScene("hall", kHall);
        WriteScene("cellar", kCellar);
        Fresh();
        g_gameIni.Load(L"res/none.xml");
    }
    ~QstAllScenes() override
    {
        Fresh();
        g_gameIni.Load(L"res/none.xml");
    }
    // The order matters: releasing the controller writes the scenes' states to the profile, so the
    // profile is cleared after it. The other way round, the states of one case would be waiting in
    // the profile for the next. The game configuration is not touched here, so callers that
    // changed it reload it themselves.
    void Fresh()
    {
        m_controller->ReleaseController();
        Prof::Instance()->Clear();
    }
    // GetLevel loads a scene that is not in the store yet, so this can be called before any pass
    // has run. An item the scene lacks gives null.
    static QstItemState* State(const wchar_t* scene, const wchar_t* item, const wchar_t* state)
    {
        QstItem* i = StoreAll::Instance()->GetLevel(scene)->GetItem(item);
        return i ? i->GetState(state) : nullptr;
    }
    static std::vector<std::wstring> Names(const std::vector<QstScene*>& scenes)
    {
        std::vector<std::wstring> names;
        for (const QstScene* s : scenes)
            names.push_back(s->GetName());
        return names;
    }

    QstGameControllerScene* m_controller = QstGameControllerScene::Instance();
    quest_test::FakeActionKind m_fake;
};

// Checks how the list is split: blanks around a name are trimmed, the written order is kept and a
// repeated name stays in its place.
TEST_F(QstAllScenes, TheConfiguredListInItsOrder)
{
    EXPECT_TRUE(GetAllScenes().empty()) << "no list, no scenes";
    g_gameIni.SetValue("Clusters", "Scenes", " hall ,cellar,hall, attic");
    const std::vector<QstScene*> scenes = GetAllScenes();
    EXPECT_EQ(Names(scenes), (std::vector<std::wstring>{L"hall", L"cellar", L"hall", L"attic"}));
    EXPECT_EQ(scenes[0], scenes[2]) << "a name listed twice is the same scene";
    EXPECT_TRUE(scenes[3]->m_items.empty()) << "a scene without a file takes part empty";
    EXPECT_EQ(Errors().size(), 1u);
    // Four names but three stored scenes, because both hall entries share one object. The attic is
    // stored too, although it has no file, and it accounts for the single error.
    EXPECT_EQ(StoreAll::Instance()->m_levels.size(), 3u);

    // A broken list: the empty names are left out with one line.
    g_gameIni.SetValue("Clusters", "Scenes", "hall,,cellar,");
    // The list has two empty names, one between the adjoining commas and one after the last comma.
    // Both are dropped, and together they give the one log line counted below.
    EXPECT_EQ(Names(GetAllScenes()), (std::vector<std::wstring>{L"hall", L"cellar"}));
    EXPECT_EQ(std::count_if(m_log.entries.begin(), m_log.entries.end(),
                            [](const std::wstring& e)
                            { return e.find(L"holds empty names") != std::wstring::npos; }),
              1);
}

TEST_F(QstAllScenes, EveryListedSceneTakesItsSavedStateThenThePools)
{
    g_gameIni.SetValue("Clusters", "Scenes", "hall,cellar,hall,attic");
    // Neither scene is loaded at this point; GetLevel brings them in. The states are changed so
    // that the values found after the reload can have come only from the profile.
    StoreAll::Instance()->GetLevel(L"hall")->GetItem(L"key")->SetState(L"bent", true);
    StoreAll::Instance()->GetLevel(L"cellar")->GetItem(L"box")->SetState(L"open", true);
    // A player change: saved, then everything deleted.
    m_controller->ReleaseController();
    ASSERT_TRUE(StoreAll::Instance()->m_levels.empty());
    // The value under Main/Pools matches the key under Pools that holds the pool's XML: "1" here
    // and "2" in the second half. They are set after the release, so that saving the old
    // controller cannot interfere with them.
    Prof::Instance()->SetValue("Main", "Pools", "1");
    Prof::Instance()->SetValue("Pools", "1", "<Pool/>");

    LoadAllScenesFromProfile();
    EXPECT_EQ(StoreAll::Instance()->GetLevel(L"hall")->GetItem(L"key")->GetStateName(), L"bent");
    EXPECT_EQ(StoreAll::Instance()->GetLevel(L"cellar")->GetItem(L"box")->GetStateName(), L"open");
    EXPECT_EQ(m_controller->GetPools().count(L"1"), 1u);
    EXPECT_EQ(StoreAll::Instance()->m_levels.size(), 3u) << "listed scenes only, attic among them";

    // With no list only the pools are loaded.
    Fresh();
    g_gameIni.SetValue("Clusters", "Scenes", "");
    Prof::Instance()->SetValue("Main", "Pools", "2");
    Prof::Instance()->SetValue("Pools", "2", "<Pool/>");
    LoadAllScenesFromProfile();
    // The pool loaded here names no items, so nothing has a reason to bring a scene into the
    // store.
    EXPECT_TRUE(StoreAll::Instance()->m_levels.empty());
    EXPECT_EQ(m_controller->GetPools().count(L"2"), 1u);
}

// What the player store holds for a scene that cannot load this session (its file damaged or
// missing) is written back exactly as it was, and is there again once the file is whole.
TEST_F(QstAllScenes, AnUnloadableScenesProgressIsKeptAsSaved)
{
    // The pool mixes the two scenes: its drag item and first place belong to cellar, its second
    // place to hall. The text is compared whole after saving, so its indentation and line breaks
    // count as well.
    const std::string pool = "<Pool drag_item=\"cellar:box\" drop_action=\"Drop_1\">\n"
                             "    <PoolPlace item=\"cellar:box\" item_state=\"closed\" />\n"
                             "    <PoolPlace item=\"hall:key\" item_state=\"normal\" />\n"
                             "</Pool>\n";
    // Also compared as a whole string, so the note attribute has to survive along with the rest.
    const std::string cellarState = "<Scene is_blood=\"0\" note=\"as the player left it\" />\n";
    const struct
    {
        const char* what;
        const char* cellar; // the scene file this session; null: none
    } cases[] = {
        {"damaged", "<Scene ambient_sounds=\"\"><Item name=\"box\" start_state=\"closed\"><State name="},
        {"missing", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fresh();
        g_gameIni.SetValue("Clusters", "Scenes", "hall,cellar");
        // The constructor, or the end of the previous case, has left a good cellar.xml here. It is
        // removed first, so that the missing case really has no file.
        std::filesystem::remove("data.dat/scenes/cellar.xml");
        if (c.cellar)
            WriteScene("cellar", c.cellar);
        Prof* prof = Prof::Instance();
        prof->SetValue("Main", "Pools", "1");
        prof->SetValue("Pools", "1", pool);
        prof->SetValue("Scenes", "cellar", cellarState);
        // Each message is expected exactly once per case, so lines from setting up or from the
        // previous case must not be counted.
        m_log.entries.clear();

        LoadAllScenesFromProfile();
        QstPoolData* loaded = m_controller->GetPool(L"1");
        EXPECT_EQ(loaded->GetPendingDragItem(), nullptr) << "the box is not in play this session";
        // Play: the key is bent and the state saved as the game saves it.
        StoreAll::Instance()->GetLevel(L"hall")->GetItem(L"key")->SetState(L"bent", true);
        // Both saves run before the comparison because both write to the profile: either could
        // replace the stored cellar data with what little was loaded this session.
        m_controller->SavePools();
        m_controller->SaveToProfiles();
        EXPECT_EQ(prof->GetString("Pools", "1"), pool);
        EXPECT_EQ(prof->GetString("Scenes", "cellar"), cellarState);
        for (const wchar_t* kept : {L"Pool: saved place item \"cellar:box\" belongs to scene \"cellar\"",
                                    L"Pool: saved drag item \"cellar:box\" belongs to scene \"cellar\"",
                                    L"Scene \"cellar\" did not load; its saved state is kept as saved"})
            EXPECT_EQ(std::count_if(m_log.entries.begin(), m_log.entries.end(),
                                    [kept](const std::wstring& e) { return e.find(kept) != std::wstring::npos; }),
                      1)
                << base::WStringToString(kept, 1);

        // The file is whole again: the progress is back.
        m_controller->ReleaseController();
        WriteScene("cellar", kCellar);
        LoadAllScenesFromProfile();
        QstPoolData* restored = m_controller->GetPool(L"1");
        ASSERT_NE(restored->GetPendingDragItem(), nullptr);
        EXPECT_EQ(restored->GetPendingDragItem()->GetFullName(), L"cellar:box");
        // A place has an entry only when its item was resolved. Two of two means that the cellar
        // place came back and the hall place was not lost on the way.
        size_t entries = 0;
        for (const auto& place : restored->GetPlaces())
            entries += place->entry ? 1 : 0;
        EXPECT_EQ(entries, 2u);
    }
}

// Play that goes on at the start scene because the stored one has no file leaves the stored last
// scene until the player goes elsewhere.
TEST_F(QstAllScenes, AStandInSceneLeavesTheStoredLastScene)
{
    Prof* prof = Prof::Instance();
    prof->SetValue("Main", "LastScene", "scene:attic,3");
    prof->SetValue("Main", "LastSceneRomashka", "list2");
    // Names the scene on which play goes on in place of the stored one. Entering hall leaves
    // LastScene at attic; entering cellar overwrites it and empties this mark, so the later return
    // to hall is stored like any other change.
    GameControllerCommon::Instance()->mKeepLastSceneOn = L"hall";
    m_controller->SetCurrentScene(L"hall", L"");
    EXPECT_EQ(prof->GetString("Main", "LastScene"), "scene:attic,3");
    EXPECT_EQ(prof->GetString("Main", "LastSceneRomashka"), "list2");
    m_controller->SetCurrentScene(L"cellar", L"");
    EXPECT_EQ(prof->GetString("Main", "LastScene"), "scene:cellar");
    m_controller->SetCurrentScene(L"hall", L"");
    EXPECT_EQ(prof->GetString("Main", "LastScene"), "scene:hall") << "kept only until the first change";
    EXPECT_TRUE(GameControllerCommon::Instance()->mKeepLastSceneOn.empty());
}

// Use targets are marked whatever the hint setting says, while hint ids are made for the value 1
// alone: an absent key, 0, 2 and -1 all leave them off.
TEST_F(QstAllScenes, PreparingMarksUseTargetsAcrossScenesAndHintIdsOnlyForOne)
{
    const struct
    {
        const char* value;
        bool hints;
    } cases[] = {{nullptr, false}, {"0", false}, {"2", false}, {"-1", false}, {"1", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value ? c.value : "absent");
        Fresh();
        // Fresh does not reset the configuration, so it is reloaded here to keep the previous
        // case's hint setting out of this one.
        g_gameIni.Load(L"res/none.xml");
        // hall comes first: its use marks a state of the scene listed after it.
        g_gameIni.SetValue("Clusters", "Scenes", "hall,cellar,hall");
        if (c.value)
            g_gameIni.SetValue("GenerateHintIds", "Game", c.value);
        PrepareAllScenes();
        EXPECT_TRUE(State(L"cellar", L"box", L"closed")->m_isUseTarget);
        EXPECT_FALSE(State(L"cellar", L"box", L"open")->m_isUseTarget);
        EXPECT_FALSE(State(L"hall", L"key", L"normal")->m_isUseTarget);
        // The bent state has no image and is still flagged as generated. The box's closed state is
        // left out of this list and checked after the loop.
        for (const auto& [scene, item, state] : {std::tuple{L"hall", L"key", L"normal"},
                                                 {L"hall", L"key", L"bent"},
                                                 {L"cellar", L"box", L"open"}})
            EXPECT_EQ(State(scene, item, state)->m_hintGenerated, c.hints);
    }
    // A scene marked twice (listed twice) is marked the same.
    EXPECT_TRUE(State(L"cellar", L"box", L"closed")->m_hintGenerated);
    // The id is the scene name, a dot and the state's image: cellar + "." + main/bg. These last
    // checks rely on the case with hints on being the last in the table, as its scenes are still
    // in the store.
    EXPECT_EQ(State(L"cellar", L"box", L"closed")->m_hintId, L"cellar.main/bg");
}

// A scene that fails to load after some items were read hands none of them out and takes part
// in the whole-game passes as an empty scene.
TEST_F(QstAllScenes, AFailedSceneHandsOutNoItemsAndTakesPartEmpty)
{
    // cellar: its box (whose use would mark hall's key) read, then a field without a mask.
    WriteScene("cellar", "<Scene ambient_sounds=\"\"><Item name=\"box\" start_state=\"closed\">"
                         "<State name=\"closed\" image=\"main/bg\"><OnUse target_item=\"hall:key\" "
                         "target_item_state=\"normal\"><Fake hit=\"3\"/></OnUse></State></Item>"
                         "<Field name=\"main\"/></Scene>");
    Fresh();
    g_gameIni.SetValue("Clusters", "Scenes", "hall,cellar");
    g_gameIni.SetValue("GenerateHintIds", "Game", "1");
    PrepareAllScenes();
    QstScene* cellar = StoreAll::Instance()->GetLevel(L"cellar");
    ASSERT_FALSE(cellar->GetLoadError().empty());
    // The box is still in m_items, so the null results below come from the lookup refusing a
    // failed scene and not from an item that was never read.
    ASSERT_EQ(cellar->m_items.count(L"box"), 1u) << "read before the failure";
    QstScene* hall = StoreAll::Instance()->GetLevel(L"hall");
    // The lookups run while the table is being built, so they all see the scene as
    // PrepareAllScenes left it. They cover the full name from outside and both the short and the
    // full name from within.
    const struct
    {
        const char* how;
        QstItem* found;
    } lookups[] = {
        {"the controller", m_controller->FindItem(L"cellar:box")},
        {"another scene", hall->FindItem(L"cellar:box")},
        {"the scene itself", cellar->FindItem(L"box")},
        {"its own name", cellar->FindItem(L"cellar:box")},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(l.found, nullptr) << l.how;
    EXPECT_FALSE(State(L"hall", L"key", L"normal")->m_isUseTarget) << "the failed scene's use marks nothing";
    // The state is reached through m_items directly, because FindItem does not give out the box of
    // a failed scene.
    EXPECT_FALSE(cellar->m_items[L"box"]->GetState(L"closed")->m_hintGenerated);
    EXPECT_TRUE(State(L"hall", L"key", L"normal")->m_hintGenerated) << "the good scene is prepared";
}

} // namespace
