/*
 * Plays the intercom puzzle with mouse clicks on a generated board and checks the path, charge,
 * lights and win after them. Board makes the layers, BuildAs opens the puzzle over them, Choose
 * presses a point, and Path turns the puzzle's own pointers back into indices for comparison. A
 * test has to build before it calls Choose or Path, since both reach into the opened puzzle.
 * Clicks take effect at once; frames are run just where a fade, a blink or a repeated win is at
 * stake.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/QstMG_intercom.h"

#include <map>
#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;

// Point i (1 to 49) on a 7 x 7 grid 60 apart; its picture's corner is its location.
int PointX(int i) { return 100 + (i - 1) % 7 * 60; }
// Rows fill left to right, so point 9 is at (100 + 8 % 7 * 60, 100 + 8 / 7 * 60) = (160, 160) and
// point 36 at (100, 400).
int PointY(int i) { return 100 + (i - 1) / 7 * 60; }
std::string PointName(int i) { return (i <= 34 ? "red/" : "green/") + std::to_string(i); }

// Every point, both lights and the 59 segments; 'moved' places some points elsewhere, 'missing'
// leaves one layer out.
std::vector<LayerRow> Board(const std::map<int, std::pair<int, int>>& moved = {}, const std::string& missing = "")
{
    // The lights and segments start at x 600, clear of the grid, whose last picture ends at 480,
    // so a drawn box belongs to one of them alone.
    std::vector<LayerRow> rows = {{"green/green_light", 600, 600, 30, 30}, {"red/red_light", 640, 600, 30, 30}};
    for (int i = 1; i <= 49; ++i)
    {
        const auto it = moved.find(i);
        rows.push_back({PointName(i), it == moved.end() ? PointX(i) : it->second.first,
                        it == moved.end() ? PointY(i) : it->second.second, 20, 20});
    }
    // Segments are 6 wide and 8 apart, so a box names its segment: path/4 is at (632, 650),
    // path/10 at (600, 658).
    for (int n = 1; n <= 59; ++n)
        rows.push_back({"path/" + std::to_string(n), 600 + n % 10 * 8, 650 + n / 10 * 8, 6, 6});
    // Dropping the row last leaves the places of the others unchanged.
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

class Intercom : public MinigameTest
{
protected:
    // The corner is the middle of the square that takes the press: the first test shows it
    // reaching from 20 before the corner to 19 past it.
    void Choose(int i) { Click(PointX(i), PointY(i)); }
    // The path as point indices, the entry (0) first.
    std::vector<int> Path() const
    {
        // A path pointer that is not among m_points adds no index, so the result would come out
        // short and the comparison fail.
        std::vector<int> path;
        for (const TPoint* point : game->m_path)
            for (size_t i = 0; i < game->m_points.size(); ++i)
                if (game->m_points[i].get() == point)
                    path.push_back(int(i));
        return path;
    }
    // Borrowed from the scene; a new Build destroys that scene, so the pointer must be assigned
    // again.
    QstMG_intercom* game = nullptr;
};

TEST_F(Intercom, MovesAlongTheWiresKeepTheChargeAtOrAboveZero)
{
    game = BuildAs<QstMG_intercom>("mg_intercom", Board());
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->m_points.size(), 51u);
    ASSERT_EQ(game->m_lines.size(), 59u);
    EXPECT_EQ(game->m_charge, 5);
    ASSERT_EQ(game->m_choicePoints.size(), 1u);
    EXPECT_EQ(game->m_choicePoints[0], game->m_points[2].get()) << "the entry is wired to red/2 only";

    // The rows are one continuous game, each starting from the path the row before left. Charge
    // runs 5 - 2 = 3, 3 - 1 = 2, 2 - 2 = 0, then green/36 adds 3 and red/8 takes 3. Cutting back
    // to red/2 gives the charge of that shorter path, 3.
    struct Case
    {
        const char* what;
        int x, y;
        std::vector<int> path;
        int charge;
        bool blinks;
    } cases[] = {
        {"red/2", PointX(2), PointY(2), {0, 2}, 3, false},
        {"red/3", PointX(3), PointY(3), {0, 2, 3}, 2, false},
        {"red/4 to exactly 0", PointX(4), PointY(4), {0, 2, 3, 4}, 0, false},
        {"a point not wired to the end", PointX(7), PointY(7), {0, 2, 3, 4}, 0, false},
        {"green/36", PointX(36), PointY(36), {0, 2, 3, 4, 36}, 3, false},
        {"red/8", PointX(8), PointY(8), {0, 2, 3, 4, 36, 8}, 0, false},
        {"red/9 below 0", PointX(9), PointY(9), {0, 2, 3, 4, 36, 8}, 0, true},
        {"the last point ends the blink", PointX(8), PointY(8), {0, 2, 3, 4, 36, 8}, 0, false},
        {"red/9 again, 20 right of it", PointX(9) + 20, PointY(9), {0, 2, 3, 4, 36, 8}, 0, false},
        {"red/9 again, 20 below it", PointX(9), PointY(9) + 20, {0, 2, 3, 4, 36, 8}, 0, false},
        {"red/9 at the square's far corner", PointX(9) + 19, PointY(9) + 19, {0, 2, 3, 4, 36, 8}, 0, true},
        {"a cut at red/2", PointX(2) - 20, PointY(2) - 20, {0, 2}, 3, false},
        {"nothing", 30, 30, {0, 2}, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Click(c.x, c.y));
        EXPECT_EQ(Path(), c.path);
        EXPECT_EQ(game->m_charge, c.charge);
        // No frame runs between the clicks, so a started blink still has its full 2 seconds and
        // can be compared exactly.
        EXPECT_EQ(game->m_blink, c.blinks ? 2.0f : 0.0f);
    }
    // The last two clicks cleared the puzzle's own blink but not the point's.
    EXPECT_EQ(game->m_points[9]->blink, 2.0f) << "the refused point's value blinks too";
    // The cut faded the removed points and their segments out; the kept one stays lit.
    EXPECT_FALSE(game->m_points[4]->on);
    // Targets tell the states apart: 1 on the path, 0.5 for a possible next choice, 0 for the
    // rest. With red/2 as the end, red/4 is two steps away.
    EXPECT_EQ(game->m_points[4]->target, 0.0f);
    EXPECT_FALSE(game->m_points[3]->on);
    EXPECT_EQ(game->m_points[3]->target, 0.5f) << "red/3 is a choice again";
    EXPECT_EQ(game->m_points[2]->target, 1.0f);
    EXPECT_TRUE(game->m_lines[0]->on);
    EXPECT_FALSE(game->m_lines[2]->on) << "2-3";
    EXPECT_EQ(game->m_lines[2]->target, 0.5f) << "leads to a choice again";
    // 126 frames, a little more than the 2 second blink needs.
    Seconds(2.1f);
    EXPECT_EQ(game->m_points[2]->brightness, 1.0f);
    EXPECT_EQ(game->m_points[9]->blink, 0.0f);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(Intercom, TheKnownPathWinsOnceOnRed32)
{
    game = BuildAs<QstMG_intercom>("mg_intercom", Board());
    ASSERT_NE(game, nullptr);
    const int path[] = {2, 3, 7, 6, 35, 5, 11, 38, 10, 15, 16, 41, 17, 42, 18, 19, 22, 46, 24, 28, 27, 31, 49, 30};
    // A press on an unwired point would be ignored without a message; the size of 26 below (entry,
    // these 24 and red/32) shows that none was.
    for (int point : path)
        Choose(point);
    EXPECT_EQ(Wins(), 0);
    EXPECT_FALSE(game->IsWin());
    Choose(32);
    EXPECT_TRUE(game->IsWin());
    EXPECT_EQ(game->m_charge, 1);
    EXPECT_EQ(Wins(), 1);
    // Solved: presses change nothing.
    Choose(2);
    // On an unsolved board this press would cut the path back to the entry and red/2.
    EXPECT_EQ(game->m_path.size(), 26u);
    Seconds(1);
    EXPECT_EQ(Wins(), 1);
}

TEST_F(Intercom, AChoicePointBeatsAPathPointUnderThePress)
{
    // red/3 lies 10 right of red/2.
    game = BuildAs<QstMG_intercom>("mg_intercom", Board({{3, {PointX(2) + 10, PointY(2)}}}));
    ASSERT_NE(game, nullptr);
    Choose(2);
    // The press is inside both squares. Were the path point preferred, it would be a cut at the
    // end and the path would stay {0, 2}.
    Click(PointX(2) + 5, PointY(2));
    EXPECT_EQ(Path(), (std::vector<int>{0, 2, 3}));
}

TEST_F(Intercom, APointWithoutPictureIsNeverChosen)
{
    game = BuildAs<QstMG_intercom>("mg_intercom", Board({}, "red/3"));
    ASSERT_NE(game, nullptr);
    Choose(2);
    // red/3 is still wired to red/2, but without a picture the press on its usual place finds
    // nothing.
    Choose(3);
    EXPECT_EQ(Path(), (std::vector<int>{0, 2}));
    Choose(1);
    EXPECT_EQ(Path(), (std::vector<int>{0, 2, 1})) << "the rest of the board works";

    // No pictures at all: nothing is hit, nothing wins.
    game = BuildAs<QstMG_intercom>("mg_intercom", {});
    ASSERT_NE(game, nullptr);
    Choose(2);
    EXPECT_EQ(Path(), (std::vector<int>{0}));
    Seconds(1);
    EXPECT_EQ(Wins(), 0);
    Drawn(); // no picture, no light: nothing of the board to draw, and no fault
}

TEST_F(Intercom, ChosenPointsLightAndTheirSegmentsShow)
{
    game = BuildAs<QstMG_intercom>("mg_intercom", Board());
    ASSERT_NE(game, nullptr);
    Choose(2);
    // Long enough for the lights to reach their targets, which the exact brightness checks rely
    // on.
    Seconds(1.1f);
    const auto boxes = Drawn();
    // red/2's light centred on its location; path/1 (entry to red/2) lit, path/3 (to red/3) half.
    EXPECT_TRUE(Has(boxes, PointX(2) - 15, PointY(2) - 15, PointX(2) + 15, PointY(2) + 15));
    // path/1 starts at x 600 + 1 * 8 = 608 and is 6 wide.
    EXPECT_TRUE(Has(boxes, 608, 650, 614, 656));
    EXPECT_EQ(game->m_lines[0]->brightness, 1.0f);
    EXPECT_EQ(game->m_lines[2]->brightness, 0.5f);
    EXPECT_FALSE(Has(boxes, 600 + 4 * 8, 650, 606 + 4 * 8, 656)) << "path/4 stays dark";
}

} // namespace
