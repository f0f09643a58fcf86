/*
 * Builds a quest map from generated pictures, scenes and a scenes table, then checks which chapter
 * and locations it shows, what it draws and where a click leads. Write lays down the layer folder
 * and fills the table, Open makes a scene current and builds the map on it, and the tests then
 * read the map's getters, the recorded boxes or the listener's count. The player's table pointer,
 * the scene store and the picture sets outlive a test, so the fixture swaps or releases them
 * around each one. Write has to come before Open, because the map is built from what it leaves
 * behind.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/board/GameBoard.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/TorvinButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/ui/QstMap.h"
#include "Support/FakeRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Sexy;
using quest_test::LayerRow;

constexpr float kFrame = 1.0f / 60.0f;

// One location of the generated map: its chapter, whether it has a grey picture, the scene the
// table names for it (empty: none), whether the player opened it, and what its scene offers: ""
// nothing, "hint" a useful click, "hog" a way into a hidden-object scene.
struct Loc
{
    // Counted from 1 to 4, while the map's own chapter index starts at 0: chapter 2 here is
    // GetLocations()[1].
    int chapter;
    bool grey;
    std::string scene;
    bool opened;
    std::string offers;
};

// k counts from 1, so the first location starts at x 160. Pictures are 50 px wide and 60 px apart
// from start to start, so neighbours never overlap and a drawn box identifies one location.
int LocX(int k)
{
    return 100 + 60 * k;
}
// Chapter 1 lies at y 200 and chapter 4 at y 500. The distinct rows let a box be told apart by
// chapter as well.
int LocY(int chapter)
{
    return 100 + 100 * chapter;
}

class RecordingBoard : public QstMapListener
{
public:
    void CloseMap() override { ++closed; }
    // A count and not a flag, so that a second notification from the same map would show up.
    int closed = 0;
};

class QstMapTest : public quest_test::QuestTest
{
protected:
    // Points the player at the fixture's own table and writes the scenes several tests share.
    // Write later assigns to that same table object, so the pointer set here stays valid.
    QstMapTest()
    {
        game = quest_test::TheGame();
        previousTable = game->Player().mScenesInfo;
        game->Player().mScenesInfo = &table;
        render::ParticleSystem::Instance()->LoadFromMemory(
            "<effects version=\"1\"><atlas file=\"fx_atlas.png\" width=\"64\" height=\"64\"/>"
            "<emitter name=\"hog_map\"><particles max=\"1\"/></emitter></effects>",
            game->GetRender());
        // The hidden-object scene: its attribute makes the loaded scene report m_isHog, which
        // decides how a pick made from it travels. Rooms that offer "hog" name it as their target.
        Room("hogroom", "", " is_frog=\"1\" exit_scene=\"hall\"");
        Room("cabin_2048", "");
        Room("hall", "");
        std::filesystem::create_directories("data.dat/images");
        // The size matters: the gear test expects a box of 24 by 24 px.
        EXPECT_TRUE(png::WritePng("data.dat/images/gear.png", 24, 24, std::vector<uint8_t>(24 * 24 * 4, 0xFF)));
    }
    // The map goes first, since it was built on a scene that the later calls release and reports
    // to a member of this fixture. The player's old table is put back before the fixture's own one
    // is destroyed.
    ~QstMapTest() override
    {
        map.reset();
        quest_test::DropBoards();
        game->Player().mScenesInfo = previousTable;
        QstGameControllerScene::Instance()->ReleaseController();
        GameControllerCommon::Instance()->ReleaseLevel();
        GameControllerCommon::Instance()->DeletePictureSets();
        StoreAll::Instance()->ReleaseAll();
        QstGameControllerScene::Instance()->SetLevelName(L"");
    }

    // A scene whose picture holds one item, clicked for what the scene offers.
    void Room(const std::string& name, const std::string& offers, const std::string& extra = "")
    {
        // The picture names share the prefix "main/", which is the mask of the scene's field. The
        // item's state refers to "main/thing" by its full name.
        WritePicture(name, {{"main/bg", 0, 0, 1024, 768, 0}, {"main/thing", 10, 10, 20, 20, 1}});
        std::string click;
        if (offers == "hint")
            click = "<OnClick><Fake hit=\"3\"/></OnClick>";
        else if (offers == "hog")
            click = "<OnClick><Fake hit=\"1\" scene=\"hogroom\"/></OnClick>";
        // With no offer the click text stays empty, so the item is there but its state has no
        // OnClick.
        WriteScene(name, "<Scene ambient_sounds=\"\"" + extra + "><Item name=\"thing\" start_state=\"s\"><State name=\"s\" image=\"main/thing\">" +
                             click + "</State></Item><Field name=\"main\" mask=\"main/\"/></Scene>");
    }

    // The map picture set, the scenes table and the location scenes; paths only for the chapters
    // that have locations.
    void Write(const std::vector<Loc>& locations, const std::string& extraTable = "")
    {
        // The fixed part of the map. Tests compute with these numbers: "back" gives the box 100,
        // 50 to 900, 650 and "gear" gives 120, 560 to 150, 590.
        std::vector<LayerRow> rows = {{"back", 100, 50, 800, 600},   {"title", 400, 60, 200, 40},
                                      {"close/in", 860, 60, 30, 30}, {"close/ac", 860, 60, 30, 30},
                                      {"close/pr", 860, 60, 30, 30}, {"gear", 120, 560, 30, 30},
                                      {"hog", 120, 600, 30, 30},     {"text1", 160, 560, 200, 30},
                                      {"text2", 160, 600, 200, 30}};
        std::string text = extraTable;
        // Locations seen so far in each chapter, indexed by the chapter itself. Slot 0 stays
        // unused, and a chapter above 4 would fall outside the array.
        int count[5] = {0, 0, 0, 0, 0};
        for (const Loc& l : locations)
        {
            // Numbers follow the order of the list within a chapter: the second entry of chapter 2
            // gets the pictures "chapter_2/2/..." and the table line "2_2=...".
            const int k = ++count[l.chapter];
            const std::string group = "chapter_" + std::to_string(l.chapter) + "/" + std::to_string(k) + "/";
            for (const char* part : {"in", "ac"})
                rows.push_back({group + part, LocX(k), LocY(l.chapter), 50, 50});
            if (l.grey)
                rows.push_back({group + "gr", LocX(k), LocY(l.chapter), 50, 50});
            // Without a scene the location still has its pictures but gets no table line, which is
            // how a test makes a button that leads nowhere.
            if (!l.scene.empty())
            {
                text += std::to_string(l.chapter) + "_" + std::to_string(k) + "=" + l.scene + "\n";
                Room(l.scene, l.offers);
            }
        }
        for (int c = 1; c <= 4; ++c)
            for (int k = 1; count[c] && k <= 2; ++k)
                rows.push_back({"chapter_" + std::to_string(c) + "/" + std::to_string(k), 150 + 10 * k, 90 * c, 40, 7});
        // Done last, when all the rows are known, so that the indexes follow the final order.
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].ind = int(i);
        ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/map_final", rows));
        // A fresh value drops the scenes and the opened marks of an earlier call. The marks below
        // are therefore set after parsing.
        table = ScenesInfo();
        table.Parse(text);
        for (const Loc& l : locations)
            if (l.opened && !l.scene.empty())
                table.MarkSceneOpened(l.scene);
    }

    // Replaces the map with one built on the given scene and runs a single update. An ASSERT that
    // fails here leaves only this helper, not the test that called it.
    void Open(const std::wstring& current)
    {
        QstGameControllerScene::Instance()->SetLevelName(current);
        QstScene* scene = QstGameControllerScene::Instance()->GetLevel();
        map = std::make_unique<QstMap>(0, scene, &board);
        ASSERT_EQ(map->Build(), 0);
        map->Update(kFrame);
    }
    // A missing button, a button without a layer and a hidden layer all count as not shown, so
    // callers need not know which way the map chose.
    static bool Shown(const QstMapItem& location)
    {
        return location.button && location.button->GetLayer() && location.button->GetLayer()->IsVisible();
    }
    // Hands the button straight to the map without any hit test. The caller has to check Shown
    // first where a real click would need a visible button.
    void Click(const QstMapItem& location) { map->OnButtonClick(location.button); }
    // Updates until the map has closed (at most two seconds).
    void RunToClose()
    {
        // The loop does not run at all if the count is already above 0, so a test that closes a
        // second map must reset it. Running out of updates is not reported either; callers check
        // the count.
        for (int i = 0; i < 120 && board.closed == 0; ++i)
            map->Update(kFrame);
    }

    Game* game = nullptr;
    ScenesInfo* previousTable = nullptr;
    ScenesInfo table;
    RecordingBoard board;
    std::unique_ptr<QstMap> map;
    quest_test::FakeActionKind fake;
};

// The scene s21 is entry 2_1, so the map opens on chapter index 1. The five locations cover a
// hint, a hidden-object way, open scenes in other chapters and one that is still closed.
TEST_F(QstMapTest, FourChaptersShowTheCurrentOneWithItsGearsAndMarkers)
{
    Write({{1, false, "hall", true, ""},
           {2, false, "s21", true, "hint"},
           {2, true, "s22", true, "hog"},
           {3, false, "s31", true, "hint"},
           {4, false, "s41", false, ""}});
    Open(L"s21");
    EXPECT_EQ(map->GetChapter(), 1);
    EXPECT_EQ(table.mCurCluster, 1);
    ASSERT_EQ(map->GetLocations().size(), 4u);
    ASSERT_EQ(map->GetLocations()[1].size(), 2u);
    const QstMapItem& hint = map->GetLocations()[1][0];
    const QstMapItem& hog = map->GetLocations()[1][1];
    EXPECT_TRUE(hint.opened && hint.hint && !hint.hogHint);
    EXPECT_TRUE(hog.opened && hog.hogHint);
    // Buttons only in the shown chapter.
    EXPECT_TRUE(Shown(hint));
    EXPECT_TRUE(Shown(hog));
    EXPECT_FALSE(Shown(map->GetLocations()[0][0]));
    EXPECT_FALSE(Shown(map->GetLocations()[2][0]));
    // Only s22 offers a way into a hidden-object scene. Its location starts at 220, 300, which
    // puts the marker at 240, 320.
    ASSERT_EQ(map->GetMarkers().size(), 1u);
    EXPECT_EQ(map->GetMarkers()[0]->GetPosition().x, float(LocX(2) + 20));
    EXPECT_EQ(map->GetMarkers()[0]->GetPosition().y, float(LocY(2) + 20));
    ASSERT_NE(map->GetLegendEmitter(), nullptr);
    // The middle of the legend's 30 px wide picture that starts at x 120.
    EXPECT_EQ(map->GetLegendEmitter()->GetPosition().x, 135.0f);
    // The map loaded the open locations' scenes to ask them.
    EXPECT_EQ(StoreAll::Instance()->m_levels.count(L"s31"), 1u);
    // A location the player has not opened is not asked, so its scene stays out of the store.
    EXPECT_EQ(StoreAll::Instance()->m_levels.count(L"s41"), 0u);

    // The gear sits 59 px up and left from the hinted location's bottom-right corner.
    quest_test::Frame([this](render::Graphics& g) { map->PostDraw(&g, nullptr); });
    const auto boxes = quest_test::DrawnBoxes();
    // Location 2_1 starts at 160, 300, which gives 160 + 50 - 59 = 151 and 300 + 50 - 59 = 291.
    // With the 24 px picture the box is 151, 291 to 175, 315.
    const std::vector<int> gear = {LocX(1) + 50 - 59, LocY(2) + 50 - 59, LocX(1) + 50 - 59 + 24, LocY(2) + 50 - 59 + 24};
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), gear), boxes.end());
}

// Chapter 2 exists in the table but has no pictures. Its list must stay as an empty entry, or
// chapters 3 and 4 would move down by one and no longer match their table clusters.
TEST_F(QstMapTest, AChapterWithoutPicturesKeepsTheOthersAligned)
{
    Write({{1, false, "hall", true, ""}, {3, false, "s31", true, "hint"}, {4, false, "s41", true, ""}},
          "2_1=s21\n");
    // Write creates rooms for the listed locations only, so the scene named in the extra table
    // line needs its own.
    Room("s21", "");
    Open(L"s31");
    EXPECT_EQ(map->GetChapter(), 2);
    ASSERT_EQ(map->GetLocations().size(), 4u);
    EXPECT_TRUE(map->GetLocations()[1].empty());
    ASSERT_EQ(map->GetLocations()[2].size(), 1u);
    const QstMapItem& shown = map->GetLocations()[2][0];
    EXPECT_TRUE(shown.opened && shown.hint);
    EXPECT_TRUE(Shown(shown));
    EXPECT_FALSE(Shown(map->GetLocations()[3][0]));
    // Its click goes to the table's cluster 3, not to cluster 2's scene.
    Click(shown);
    EXPECT_EQ(map->GetTargetScene(), L"s31");
}

// All twelve scenes lead to the same hidden-object room, yet each location needs its own marker.
// The half second of updates and the drawing then run with all of them alive.
TEST_F(QstMapTest, TwelveHiddenObjectMarkersAreAllShown)
{
    std::vector<Loc> locations;
    for (int k = 1; k <= 12; ++k)
        locations.push_back({1, false, "h" + std::to_string(k), true, "hog"});
    Write(locations);
    Open(L"h1");
    EXPECT_EQ(map->GetMarkers().size(), 12u);
    for (int i = 0; i < 30; ++i)
        map->Update(kFrame);
    quest_test::Frame([this](render::Graphics& g) { map->PostDraw(&g, nullptr); });
}

// The first location is open and is the current scene, but its button must stay hidden while the
// notice is up.
TEST_F(QstMapTest, TheFirstScenesShowTheNoticeAndNoLocations)
{
    Write({{1, true, "cabin_2048", true, ""}, {1, true, "s12", false, ""}, {1, false, "s13", false, ""}});
    Open(L"cabin_2048");
    EXPECT_TRUE(map->ShowsNotice());
    for (const QstMapItem& location : map->GetLocations()[0])
        EXPECT_FALSE(Shown(location));
    // The back and the legend gear; neither paths nor grey pictures.
    quest_test::Frame([this](render::Graphics& g) { map->PreDraw(&g, nullptr); });
    EXPECT_EQ(quest_test::DrawnBoxes(), (std::vector<std::vector<int>>{{100, 50, 900, 650}, {120, 560, 150, 590}}));
    // The close button still works.
    map->OnButtonClick(map->GetCloseButton());
    RunToClose();
    EXPECT_EQ(board.closed, 1);
    // Closing by the button must not count as picking a destination.
    EXPECT_FALSE(map->IsGoToPending());
}

TEST_F(QstMapTest, GreyPicturesButtonsAndClicks)
{
    // Row i describes location i + 1 of chapter 1. The first row is the scene the map is opened
    // on.
    const struct
    {
        Loc loc;
        bool button;
        bool greyDrawn;
        bool travels;
    } rows[] = {
        {{1, true, "hall", true, ""}, true, false, true},  // open: its button, no grey
        {{1, true, "s12", false, ""}, false, true, false}, // closed with grey: the grey only
        {{1, false, "s13", false, ""}, true, false, true}, // closed without grey: still a button
        {{1, false, "", false, ""}, true, false, false},   // no scene in the table: a click does nothing
    };
    std::vector<Loc> locations;
    for (const auto& row : rows)
        locations.push_back(row.loc);
    Write(locations);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        Open(L"hall");
        const QstMapItem& location = map->GetLocations()[0][i];
        EXPECT_EQ(Shown(location), rows[i].button) << i;
        quest_test::Frame([this](render::Graphics& g) { map->PreDraw(&g, nullptr); });
        const auto boxes = quest_test::DrawnBoxes();
        // For i = 1 this is 220, 200 to 270, 250. Row 0 also has a grey picture, so its absence
        // there shows that an open location does not draw it.
        const std::vector<int> grey = {LocX(int(i) + 1), LocY(1), LocX(int(i) + 1) + 50, LocY(1) + 50};
        EXPECT_EQ(std::find(boxes.begin(), boxes.end(), grey) != boxes.end(), rows[i].greyDrawn) << i;
        // Only a shown button can be clicked.
        if (Shown(location))
            Click(location);
        EXPECT_EQ(map->IsGoToPending(), rows[i].travels) << i;
        if (rows[i].travels)
        {
            EXPECT_EQ(map->GetTargetScene(), base::StringToWString(rows[i].loc.scene, 1)) << i;
        }
        // Each row needs a map that has not been clicked. Destroying the old one here, and not
        // through the assignment in Open, means two maps never exist at once.
        map.reset();
        board.closed = 0;
    }
}

TEST_F(QstMapTest, APickFadesOutThenTravels)
{
    Write({{1, false, "hall", true, ""}, {1, false, "s12", true, ""}});
    // From a plain scene: a new board for the target.
    Open(L"hall");
    // Forty updates are two thirds of a second, enough for the map to be fully opaque before the
    // click.
    for (int i = 0; i < 40; ++i)
        map->Update(kFrame);
    EXPECT_FLOAT_EQ(map->GetAlpha(), 1.0f);
    Click(map->GetLocations()[0][1]);
    RunToClose();
    EXPECT_EQ(board.closed, 1);
    auto* next = dynamic_cast<GameBoard*>(game->mCurrentBoard);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->mSceneName, L"s12");
    // Once closed the map does nothing more.
    map->Update(kFrame);
    EXPECT_EQ(board.closed, 1);
    map.reset();
    // Removes the board the first pick made. Otherwise the last check, that no current board
    // exists, would say nothing about the second pick.
    quest_test::DropBoards();

    // From a hidden-object scene: through its exit, no board of the map's making.
    board.closed = 0;
    // RunToClose returns at once while the count is still 1.
    Open(L"hogroom");
    QstScene* hog = StoreAll::Instance()->GetLevel(L"hogroom");
    ASSERT_TRUE(hog->m_isHog);
    Click(map->GetLocations()[0][0]);
    RunToClose();
    EXPECT_EQ(board.closed, 1);
    EXPECT_EQ(hog->m_exitHogScene, L"hall");
    EXPECT_EQ(game->mCurrentBoard, nullptr);
}

// The folder holds the close button and half of one location. Build must still succeed, since Open
// asserts that it returns 0.
TEST_F(QstMapTest, MissingPicturesAreLoggedAndNotDrawn)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/map_final",
                                       {{"close/in", 860, 60, 30, 30, 0}, {"close/ac", 860, 60, 30, 30, 1},
                                        {"close/pr", 860, 60, 30, 30, 2}, {"chapter_1/1/in", 200, 200, 50, 50, 3}}));
    table = ScenesInfo();
    table.Parse("1_1=hall\n");
    // Drops what the setup logged, so that the count below covers only the opening of this map.
    m_log.entries.clear();
    Open(L"hall");
    // "back" and "gear"; the location without "ac" is left out with its line.
    EXPECT_GE(m_log.entries.size(), 3u);
    // The location keeps its entry and has no button, so the positions in the list still match the
    // table's numbering.
    ASSERT_EQ(map->GetLocations()[0].size(), 1u);
    EXPECT_EQ(map->GetLocations()[0][0].button, nullptr);
    quest_test::Frame([this](render::Graphics& g) {
        map->PreDraw(&g, nullptr);
        map->PostDraw(&g, nullptr);
    });
    EXPECT_TRUE(quest_test::DrawnBoxes().empty());
}

// Build reports failure and sets the fade target to 0, so a map that could never be closed by hand
// leaves by itself and tells its listener once.
TEST_F(QstMapTest, WithoutItsCloseButtonTheMapFadesAway)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/map_final", {{"back", 100, 50, 800, 600, 0}}));
    table = ScenesInfo();
    QstGameControllerScene::Instance()->SetLevelName(L"hall");
    // A local map, because Open would fail on the non-zero result that is expected here.
    QstMap broken(0, QstGameControllerScene::Instance()->GetLevel(), &board);
    EXPECT_NE(broken.Build(), 0);
    EXPECT_EQ(broken.GetFadeTarget(), 0.0f);
    for (int i = 0; i < 5; ++i)
        broken.Update(kFrame);
    EXPECT_EQ(board.closed, 1);
}

TEST(QstMapScenesTable, ClusterIdsOneToFourAreChapterIndexes)
{
    // The map and the music use a scene's cluster position as its cluster number.
    ScenesInfo table;
    table.Parse("1_1=a\n2_1=b\n3_1=c\n4_1=d\n");
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(table.GetSceneCluster(std::string(1, char('a' + id - 1))), id - 1);
}

} // namespace
