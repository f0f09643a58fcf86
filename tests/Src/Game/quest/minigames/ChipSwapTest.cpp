/*
 * Checks a puzzle of 25 chips on a 5 x 5 grid, where a drop on another chip trades the two places
 * and a chip that reaches its own place locks. Chip i belongs on place i, counted row by row, so a
 * board is written as a list whose entry i is the place of chip i, and the identity list is the
 * solution. Make builds a seeded board; Arrange then overwrites it with a known one, and Places
 * reads it back after the chips have settled.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/QstMG_35.h"

#include <cstdio>
#include <cstdlib>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;
using Item = TQstMG_35Item;

// 64 x 64 chips in a 5 x 5 grid 70 apart: 6 transparent pixels between neighbours.
constexpr int kLeft = 100, kTop = 100, kStep = 70, kSize = 64;

// missing is a chip number from 1 to 25, not an index; 0 leaves all of them in.
std::vector<LayerRow> Chips(int missing = 0)
{
    std::vector<LayerRow> rows;
    for (int n = 1; n <= 25; ++n)
    {
        if (n == missing)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "chips/%02d", n);
        // Chip number 7 has index 6, so it goes to column 1 and row 1, with its corner at (170,
        // 170).
        rows.push_back({name, kLeft + (n - 1) % 5 * kStep, kTop + (n - 1) / 5 * kStep, kSize, kSize});
    }
    return rows;
}

int PlaceX(int place) { return kLeft + place % 5 * kStep; }
int PlaceY(int place) { return kTop + place / 5 * kStep; }

class ChipSwap : public MinigameTest
{
protected:
    ~ChipSwap() override { unsetenv("CORVANE_MINIGAME_SEED"); }

    QstMG_35* Make()
    {
        // Set before the build, which is when the shuffle is drawn.
        setenv("CORVANE_MINIGAME_SEED", "54", 1);
        return BuildAs<QstMG_35>("35_mg", Chips());
    }
    // Puts chip i on place places[i], resting or home as that place is its own.
    static void Arrange(QstMG_35& game, const std::vector<int>& places)
    {
        // places needs an entry for each chip and should name every place once, or two chips would
        // lie on each other.
        for (size_t i = 0; i < game.m_items.size(); ++i)
        {
            Item& chip = *game.m_items[i];
            // The drawn and the resting position are set together, so a movement left over from an
            // earlier drop ends here.
            chip.x = chip.restX = float(PlaceX(places[i]));
            chip.y = chip.restY = float(PlaceY(places[i]));
            // Comes last because IsHome has to see the new position.
            chip.state = chip.IsHome() ? Item::kHome : Item::kResting;
        }
    }
    // The place each chip rests on.
    static std::vector<int> Places(const QstMG_35& game)
    {
        // Undoes PlaceX and PlaceY: a restX of 240 gives column (240 - 100) / 70 = 2. The rest
        // position is used, so a chip on its way already counts at its destination.
        std::vector<int> places;
        for (const auto& chip : game.m_items)
            places.push_back((int(chip->restY) - kTop) / kStep * 5 + (int(chip->restX) - kLeft) / kStep);
        return places;
    }
    static std::vector<int> Identity()
    {
        std::vector<int> places(25);
        for (int i = 0; i < 25; ++i)
            places[size_t(i)] = i;
        return places;
    }
    void DragPlace(int from, int to)
    {
        // The point 30 inside the corner lies on a 64 wide chip, clear of the gaps.
        Drag(PlaceX(from) + 30, PlaceY(from) + 30, PlaceX(to) + 30, PlaceY(to) + 30);
    }
};

TEST_F(ChipSwap, TheSeededShuffleGivesTheReplayedBoard)
{
    QstMG_35* game = Make();
    ASSERT_NE(game, nullptr);
    // The same hundred draws replayed here.
    std::vector<int> places = Identity();
    std::srand(54);
    for (int draw = 0; draw < 100; ++draw)
    {
        // i is drawn before j, and both are drawn even when they turn out equal. Changing either
        // would shift the rest of the sequence.
        const int i = std::rand() % 25, j = std::rand() % 25;
        if (i != j)
            std::swap(places[size_t(i)], places[size_t(j)]);
    }
    EXPECT_EQ(Places(*game), places);
    // The demo's generator replays it with its own copy of rand(): its board for seed 54.
    const std::vector<int> generator = {8, 3, 9, 23, 0, 1, 7, 10, 16, 4, 5, 20, 22, 13, 14, 6, 17, 12, 2, 15, 21, 19, 24, 18, 11};
    // The replay above agrees with any rand(), since both sides use the same one; this fixed list
    // also fails when the library's sequence differs.
    EXPECT_EQ(Places(*game), generator);
    for (size_t i = 0; i < 25; ++i)
    {
        const Item& chip = *game->m_items[i];
        // In this board the chips with index 13 and 14 landed on their own places and start
        // locked.
        EXPECT_EQ(chip.state, places[i] == int(i) ? Item::kHome : Item::kResting) << i;
        EXPECT_EQ(chip.x, chip.restX);
    }
}

TEST_F(ChipSwap, ADropTradesOnlyWithARestingChip)
{
    QstMG_35* game = Make();
    ASSERT_NE(game, nullptr);
    // Chips 0 and 1 trade places, 2 and 3 too; the rest are home.
    std::vector<int> start = Identity();
    std::swap(start[0], start[1]);
    std::swap(start[2], start[3]);
    struct Case
    {
        const char* what;
        int fromPlace;
        int toX, toY;               // the release point
        bool moveFirst;             // chip 2 is set moving before the drop
        std::vector<int> expected;  // places after the drop settled
    };
    std::vector<int> swapped = start;
    std::swap(swapped[0], swapped[1]); // chips 0 and 1 back home
    // Chip 0 lies on place 1 and is the one dragged. The gap case releases at x = 237: the chip's
    // own picture ends at 234 and the next begins at 240.
    const Case cases[] = {
        {"on itself", 1, PlaceX(1) + 30, PlaceY(1) + 30, false, start},
        {"on empty space", 1, 20, 20, false, start},
        {"in the gap between chips", 1, PlaceX(1) + 67, PlaceY(1) + 30, false, start},
        {"on a home chip", 1, PlaceX(7) + 30, PlaceY(7) + 30, false, start},
        {"on a moving chip", 1, PlaceX(3) + 30, PlaceY(3) + 30, true, start},
        {"on a resting chip", 1, PlaceX(0) + 30, PlaceY(0) + 30, false, swapped},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One game serves all cases, so each starts by restoring the board the previous one may
        // have changed.
        Arrange(*game, start);
        // Chip 2 lies on place 3, exactly where this case releases. It has to be moving already
        // when the drop arrives.
        if (c.moveFirst)
            game->m_items[2]->Exchange(nullptr, false); // back to its own rest: moving in place
        Drag(PlaceX(c.fromPlace) + 30, PlaceY(c.fromPlace) + 30, c.toX, c.toY);
        EXPECT_EQ(game->m_held, nullptr);
        // Long enough for the chips to arrive, so that the states checked after the loop are
        // final.
        Seconds(2);
        EXPECT_EQ(Places(*game), c.expected);
    }
    // The traded chips reached their homes and locked there; a home chip is not picked up.
    EXPECT_EQ(game->m_items[0]->state, Item::kHome);
    EXPECT_EQ(game->m_items[1]->state, Item::kHome);
    game->MouseDown(PlaceX(0) + 30, PlaceY(0) + 30, 1, 1);
    EXPECT_EQ(game->m_held, nullptr);
    game->MouseUp(PlaceX(0) + 30, PlaceY(0) + 30, 1, 1);
}

TEST_F(ChipSwap, ADropPartnerNeedNotBeHomeAndBothMoveAtOnce)
{
    QstMG_35* game = Make();
    ASSERT_NE(game, nullptr);
    // A three-cycle: chip 0 on place 1, 1 on 2, 2 on 0.
    std::vector<int> start = Identity();
    start[0] = 1, start[1] = 2, start[2] = 0;
    Arrange(*game, start);
    // Place 2 holds chip 1, whose home is place 1, so the trade brings chip 1 home and sends chip
    // 0 to place 2, still wrong.
    DragPlace(2, 1); // chip 1 onto chip 0
    EXPECT_EQ(game->m_items[0]->state, Item::kMoving);
    EXPECT_EQ(game->m_items[1]->state, Item::kMoving);
    Frames(1);
    EXPECT_LT(game->m_items[1]->x, float(PlaceX(2))) << "a tenth of the way plus a pixel per frame";
    Seconds(2);
    EXPECT_EQ(game->m_items[1]->state, Item::kHome);
    EXPECT_EQ(game->m_items[0]->state, Item::kResting) << "arrived elsewhere than home: still movable";
    EXPECT_EQ(Places(*game)[0], 2);
}

TEST_F(ChipSwap, TheSolvedBoardWinsOnceAndDrawsChipsAtFullSize)
{
    QstMG_35* game = Make();
    ASSERT_NE(game, nullptr);
    std::vector<int> start = Identity();
    std::swap(start[5], start[24]);
    Arrange(*game, start);
    // Chips 5 and 24 are away from home and the others are not, so this one frame shows both
    // sizes. 95 percent of 64 is nearly 61, which leaves about 2 free on each side.
    const auto away = Drawn();
    EXPECT_TRUE(Has(away, PlaceX(24) + 2, PlaceY(24) + 2, PlaceX(24) + 62, PlaceY(24) + 62)) << "95 % away from home";
    EXPECT_TRUE(Has(away, PlaceX(0), PlaceY(0), PlaceX(0) + 64, PlaceY(0) + 64));
    DragPlace(24, 5);
    Seconds(3);
    EXPECT_EQ(Wins(), 1);
    Seconds(1);
    EXPECT_EQ(Wins(), 1) << "the solved test holds every frame, the group runs once";
    EXPECT_TRUE(Has(Drawn(), PlaceX(5), PlaceY(5), PlaceX(5) + 64, PlaceY(5) + 64));
    EXPECT_TRUE(sounds.empty()) << "the chip swap has no sounds of its own";
}

TEST_F(ChipSwap, AMissingChipLeavesAnEmptyBoardThatNeverWins)
{
    setenv("CORVANE_MINIGAME_SEED", "54", 1);
    // Built without Make, which has no way to leave a chip out.
    Build("35_mg", Chips(13));
    auto* game = dynamic_cast<QstMG_35*>(field);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(Logged(L"no layer \"mg/chips/13\""));
    EXPECT_TRUE(game->m_items.empty());
    const auto boxes = Drawn();
    // A chip is drawn full size at home and smaller elsewhere, so both boxes are looked for before
    // the place counts as empty.
    EXPECT_FALSE(Has(boxes, PlaceX(0), PlaceY(0), PlaceX(0) + 64, PlaceY(0) + 64));
    EXPECT_FALSE(Has(boxes, PlaceX(0) + 2, PlaceY(0) + 2, PlaceX(0) + 62, PlaceY(0) + 62));
    DragPlace(0, 1);
    Seconds(1);
    // With no chips at all, none is away from home; that must not pass for a solved board.
    EXPECT_EQ(Wins(), 0);
}

} // namespace
