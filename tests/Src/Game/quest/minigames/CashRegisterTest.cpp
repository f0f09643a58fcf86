/*
 * Checks a 3 x 3 board of digit buttons that trade places by dragging, with six lamps for the sums
 * of its columns and rows. Register lays the buttons out so that the game reads kStart from their
 * positions, and the tests then press, drag and release through the field. A release may exchange
 * two digits, after which the lamps are set anew and a full set of lit lamps wins. Digits and
 * Lamps take snapshots of the game's state for comparison with whole boards.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/CashGame.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;

using Board = std::array<int, 9>;
// Read row by row, so slot = row * 3 + column. The columns add up to 9, 21 and 15 and the rows to
// 13, 10 and 22, so no lamp is lit at the start.
constexpr Board kStart = {2, 8, 3, 1, 4, 5, 6, 9, 7};

// Slots are 100 apart and buttons 80 wide, which leaves a gap of 20 where a drop hits no slot.
int SlotX(int column) { return 100 + column * 100; }
int SlotY(int row) { return 100 + row * 100; }

// 80 x 80 buttons placed so that the start grid reads 2 8 3 / 1 4 5 / 6 9 7; the column lamps
// under their columns, the row lamps right of their rows.
std::vector<LayerRow> Register(const std::string& missing = "")
{
    std::vector<LayerRow> rows;
    for (int slot = 0; slot < 9; ++slot)
    {
        char name[32];
        std::snprintf(name, sizeof name, "button/%02d", kStart[size_t(slot)]);
        rows.push_back({name, SlotX(slot % 3), SlotY(slot / 3), 80, 80});
    }
    // The wanted sums, in slot order: 15, 16, 14 for the columns and 16, 15, 14 for the rows. Both
    // sets add up to 45, the sum of the digits 1 to 9, as they must for all six to hold together.
    const char* columns[] = {"sums/15_v_act", "sums/16_v_act", "sums/14_v_act"};
    const char* lines[] = {"sums/16_h_act", "sums/15_h_act", "sums/14_h_act"};
    for (int i = 0; i < 3; ++i)
    {
        rows.push_back({columns[i], SlotX(i), 400, 80, 20});
        rows.push_back({lines[i], 400, SlotY(i), 20, 80});
    }
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

class CashRegister : public MinigameTest
{
protected:
    Board Digits() const
    {
        Board digits{};
        for (int slot = 0; slot < 9; ++slot)
            digits[size_t(slot)] = game->m_grid[slot].digit;
        return digits;
    }
    // The order is the three columns, then the three rows: index 2 is the last column and index 3
    // the first row.
    std::vector<bool> Lamps() const
    {
        std::vector<bool> lit;
        for (const RegisterSum& lamp : game->m_sums)
            lit.push_back(lamp.lit);
        return lit;
    }
    // Drags the button of slot (row, column) by its centre to the point.
    void DragSlot(int row, int column, int toX, int toY) { Drag(SlotX(column) + 40, SlotY(row) + 40, toX, toY); }
    // Both ends are button centres, so the drop falls well inside the target slot. Swapping the
    // same pair twice restores the board.
    void Swap(int row, int column, int toRow, int toColumn)
    {
        DragSlot(row, column, SlotX(toColumn) + 40, SlotY(toRow) + 40);
    }

    CashGame* game = nullptr;
};

TEST_F(CashRegister, DropsTradeButtonsAndTheLampsFollowOnRelease)
{
    game = BuildAs<CashGame>("mg_cash", Register());
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(Digits(), kStart);
    // digits is the board expected after the release and clicks the number of button sounds: one
    // when the drop hits a slot, even its own, none otherwise.
    struct Case
    {
        const char* what;
        int row, column, toX, toY;
        Board digits;
        int clicks;
    } cases[] = {
        {"outside every slot", 0, 0, 50, 50, kStart, 0},
        {"between two slots", 0, 0, SlotX(1) - 10, SlotY(0) + 40, kStart, 0},
        {"on its own slot", 1, 1, SlotX(1) + 60, SlotY(1) + 60, kStart, 1},
        {"on another slot", 0, 0, SlotX(2) + 10, SlotY(2) + 10, {7, 8, 3, 1, 4, 5, 6, 9, 2}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Back to the start board by hand, every button drawn at its own slot.
        Build("mg_cash", Register());
        // The new build replaces the field, so the pointer from the previous round must be renewed
        // before it is used.
        game = dynamic_cast<CashGame*>(field);
        ASSERT_NE(game, nullptr);
        DragSlot(c.row, c.column, c.toX, c.toY);
        EXPECT_EQ(Digits(), c.digits);
        EXPECT_EQ(Plays(L"click_button"), c.clicks);
        // The lamps are evaluated after every drag, even one that changed nothing, and each of the
        // six plays the sound.
        EXPECT_EQ(Plays(L"summa"), 6) << "each lamp restarts the one sound";
        // A trade moves digits between slots, not the slots themselves, so wherever the button was
        // let go each slot is back at its own corner.
        for (int slot = 0; slot < 9; ++slot)
        {
            EXPECT_EQ(game->m_grid[slot].x, SlotX(slot % 3)) << slot;
            EXPECT_EQ(game->m_grid[slot].y, SlotY(slot / 3)) << slot;
        }
    }
    // 7 8 3 / 1 4 5 / 6 9 2: no line holds.
    EXPECT_EQ(Lamps(), std::vector<bool>(6, false));
}

TEST_F(CashRegister, LampsChangeOnlyOnAReleaseThatEndedADrag)
{
    game = BuildAs<CashGame>("mg_cash", Register());
    ASSERT_NE(game, nullptr);
    // Slot (1,2) onto (0,0), then (1,2) onto (1,1): 5 8 3 / 1 2 4 / 6 9 7, column 2 and row 0 hold.
    field->MouseDown(SlotX(2) + 40, SlotY(1) + 40, 1, 1);
    field->MouseDrag(SlotX(0) + 40, SlotY(0) + 40);
    EXPECT_EQ(Lamps(), std::vector<bool>(6, false));
    EXPECT_TRUE(sounds.empty());
    field->MouseUp(SlotX(0) + 40, SlotY(0) + 40, 1, 1);
    Swap(1, 2, 1, 1);
    EXPECT_EQ(Digits(), (Board{5, 8, 3, 1, 2, 4, 6, 9, 7}));
    // The last column is 3 + 4 + 7 = 14 and the first row 5 + 8 + 3 = 16. The other columns give
    // 12 and 19, the other rows 7 and 22.
    EXPECT_EQ(Lamps(), (std::vector<bool>{false, false, true, true, false, false}));
    sounds.clear();
    Click(20, 20);
    EXPECT_TRUE(sounds.empty()) << "a release with nothing held plays nothing";
    EXPECT_EQ(Lamps(), (std::vector<bool>{false, false, true, true, false, false}));
}

TEST_F(CashRegister, FourSwapsSolveTheRegisterAndTheWinSoundsOnce)
{
    game = BuildAs<CashGame>("mg_cash", Register());
    ASSERT_NE(game, nullptr);
    Swap(1, 2, 0, 0);
    Swap(1, 2, 1, 1);
    Swap(2, 1, 1, 0);
    // The board is now 5 8 3 / 9 2 4 / 6 1 7: all rows and the last column hold, but the first two
    // columns give 20 and 11, so four lit lamps are not yet a win.
    EXPECT_EQ(Wins(), 0);
    sounds.clear();
    Swap(2, 1, 2, 0);
    EXPECT_EQ(Digits(), (Board{5, 8, 3, 9, 2, 4, 1, 6, 7}));
    EXPECT_EQ(Lamps(), std::vector<bool>(6, true));
    EXPECT_EQ(Wins(), 1);
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), L"win_kassa") << "after the lamps' sound, in the same release";
    EXPECT_EQ(Plays(L"win_kassa"), 1);
    // Broken and restored: not announced again.
    Swap(0, 0, 0, 1);
    // Trading 5 and 8 leaves the first row at 16 but breaks the first two columns, which become 18
    // and 13; this second swap mends them.
    Swap(0, 0, 0, 1);
    EXPECT_EQ(Lamps(), std::vector<bool>(6, true));
    EXPECT_EQ(Plays(L"win_kassa"), 1);
    EXPECT_EQ(Wins(), 1);
}

TEST_F(CashRegister, FortyBoardsOfTheNineDigitsAreSolved)
{
    game = BuildAs<CashGame>("mg_cash", Register());
    ASSERT_NE(game, nullptr);
    // next_permutation visits every order only when it starts from the sorted one.
    Board digits = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    int solved = 0;
    do
    {
        // The digits are written straight into the grid, without drags, so IsSolved is tested on
        // its own.
        for (int slot = 0; slot < 9; ++slot)
            game->m_grid[slot].digit = digits[size_t(slot)];
        solved += game->IsSolved();
    } while (std::next_permutation(digits.begin(), digits.end()));
    // The sums alone decide, so the board reached by the four swaps is just one of forty accepted
    // answers.
    EXPECT_EQ(solved, 40);
}

TEST_F(CashRegister, AReleaseOutsideKeepsTheSelection)
{
    game = BuildAs<CashGame>("mg_cash", Register());
    ASSERT_NE(game, nullptr);
    DragSlot(0, 0, 50, 50);
    // The selection still names slot (0, 0), which is what lets the next drag go on with that
    // button.
    auto* state = game->m_state;
    EXPECT_EQ(state->m_row, 0);
    EXPECT_EQ(state->m_column, 0);
    // A press on no button and a drag move the same button again, from that press's grab.
    field->MouseDown(40, 40, 1, 1);
    field->MouseDrag(60, 70);
    // The press lies 60 left of and above the button's corner, and that distance is kept: dragging
    // to (60, 70) puts the corner at (120, 130).
    EXPECT_EQ(game->m_grid[0].x, 60 - (40 - SlotX(0)));
    EXPECT_EQ(game->m_grid[0].y, 70 - (40 - SlotY(0)));
    field->MouseUp(SlotX(1) + 40, SlotY(0) + 40, 1, 1);
    EXPECT_EQ(Digits()[0], 8);
    EXPECT_EQ(Digits()[1], 2);
}

TEST_F(CashRegister, MissingPictures)
{
    // A missing button: no register at all.
    Build("mg_cash", Register("button/05"));
    game = dynamic_cast<CashGame*>(field);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(Logged(L"no layer \"mg/button/05\""));
    // The press is still reported as handled, though there is no button to pick up.
    EXPECT_TRUE(field->MouseDown(SlotX(0) + 40, SlotY(0) + 40, 1, 1));
    field->MouseUp(SlotX(1) + 40, SlotY(0) + 40, 1, 1);
    EXPECT_FALSE(game->m_state->IsHolding());
    EXPECT_EQ(Wins(), 0);
    EXPECT_FALSE(Has(Drawn(), SlotX(0), SlotY(0), SlotX(0) + 80, SlotY(0) + 80));

    // A missing lamp is not drawn; its line still counts.
    game = BuildAs<CashGame>("mg_cash", Register("sums/16_h_act"));
    ASSERT_NE(game, nullptr);
    // Index 3 is the lamp of the first row, whose picture was left out.
    EXPECT_EQ(game->m_sums[3].picture, nullptr);
    Swap(1, 2, 0, 0);
    Swap(1, 2, 1, 1);
    Swap(2, 1, 1, 0);
    Swap(2, 1, 2, 0);
    EXPECT_EQ(Wins(), 1);
    const auto boxes = Drawn();
    EXPECT_TRUE(Has(boxes, 400, SlotY(1), 420, SlotY(1) + 80)) << "a lit lamp";
    EXPECT_FALSE(Has(boxes, 400, SlotY(0), 420, SlotY(0) + 80));
}

} // namespace
