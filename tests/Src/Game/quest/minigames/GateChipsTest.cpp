/*
 * Plays the GateGame puzzle, a board of six rows by ten columns on which a dragged path turns
 * chips over. Board() supplies the pictures, Stroke() turns a written path into a press, drags and
 * a release, and the tests read m_tiles, m_current and the sounds played. A tile's state is 0 for
 * a place without a chip, 1 for a chip still to turn and 2 for a turned one. Turning happens
 * during the mouse calls, but a finished board is noticed only in the next frame, so a test must
 * run one before it checks for completion.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/minigames/GateGame.h"

#include <tinyxml.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;

// With 48 pixel chips this pitch leaves a gap of 4 between neighbours. With 64 pixel chips the
// cells overlap by 12.
constexpr int kStep = 52;

// The centre of place (row, column): its point picture's corner.
int CellX(int column) { return 150 + column * kStep; }
int CellY(int row) { return 150 + row * kStep; }

std::vector<LayerRow> Board(int chip = 48, const std::string& missing = "")
{
    std::vector<LayerRow> rows;
    for (int n = 1; n <= 6; ++n)
        rows.push_back({"mg_chip/chip_anim/0" + std::to_string(n), 20 + n * 70, 700, chip, chip});
    char name[32];
    for (int i = 0; i < 60; ++i)
    {
        // Point names start at 01 and run along the rows: index 0 is 01 at row 0, column 0, and
        // index 59 is 60 at row 5, column 9.
        std::snprintf(name, sizeof name, "mg_chip/points/%02d", i + 1);
        rows.push_back({name, CellX(i % 10), CellY(i / 10), 2, 2});
    }
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

// "r0c0 r1c0 ...": the places of a stroke.
std::vector<std::pair<int, int>> Places(const std::string& path)
{
    // Each word is cut at its 'c': "r3c9" gives row 3 and column 9. The row comes first in the
    // pair, so callers pass second to CellX and first to CellY.
    std::vector<std::pair<int, int>> places;
    std::istringstream words(path);
    for (std::string word; words >> word;)
    {
        const size_t c = word.find('c');
        places.push_back({std::stoi(word.substr(1, c - 1)), std::stoi(word.substr(c + 1))});
    }
    return places;
}

// The paths visit each chip of their board once, in steps to a direct neighbour: 39 places on the
// first board and 43 on the second. A change to either path also changes the counts expected
// below.
const char* const kFirstStroke =
    "r0c0 r1c0 r2c0 r3c0 r4c0 r5c0 r5c1 r5c2 r5c3 r5c4 r4c4 r4c3 r4c2 r4c1 r3c1 r2c1 r1c1 r0c1 r0c2 r1c2 r1c3 "
    "r0c3 r0c4 r1c4 r2c4 r2c5 r3c5 r3c6 r3c7 r3c8 r3c9 r2c9 r2c8 r2c7 r1c7 r1c8 r1c9 r0c9 r0c8";
const char* const kSecondStroke =
    "r2c3 r2c2 r3c2 r3c3 r3c4 r3c5 r3c6 r3c7 r3c8 r3c9 r4c9 r5c9 r5c8 r5c7 r5c6 r4c6 r4c5 r4c4 r4c3 r5c3 r5c2 "
    "r4c2 r4c1 r5c1 r5c0 r4c0 r3c0 r2c0 r1c0 r1c1 r1c2 r0c2 r0c3 r0c4 r0c5 r0c6 r0c7 r0c8 r0c9 r1c9 r1c8 r1c7 r2c7";

class GateChips : public MinigameTest
{
protected:
    GateGame* Make(int chip = 48, const std::string& missing = "")
    {
        game = BuildAs<GateGame>("mg_chip", Board(chip, missing));
        return game;
    }
    int State(int row, int column) const { return game->m_tiles[row * 10 + column].state; }
    int Left() const
    {
        return int(std::count_if(std::begin(game->m_tiles), std::end(game->m_tiles),
                                 [](const Tile& tile) { return tile.state == 1; }));
    }
    // Pressed on the first place, dragged through the rest, then one step up off the board at
    // the last and released there.
    void Stroke(const std::string& path, bool releaseOff = true)
    {
        const auto places = Places(path);
        field->MouseDown(CellX(places[0].second), CellY(places[0].first), 1, 1);
        for (size_t i = 1; i < places.size(); ++i)
            field->MouseDrag(CellX(places[i].second), CellY(places[i].first));
        // Letting go over the board counts as a failure and reloads it. The default release is
        // therefore at y 98, one step above row 0, whose 48 pixel chips start at 126.
        const int x = CellX(places.back().second), y = releaseOff ? CellY(0) - kStep : CellY(places.back().first);
        field->MouseDrag(x, y);
        field->MouseUp(x, y, 1, 1);
    }
    GateGame* game = nullptr;
};

TEST_F(GateChips, TwoStrokesTurnBothBoardsAndWinOnce)
{
    ASSERT_NE(Make(), nullptr);
    EXPECT_FALSE(game->m_isFrameShown);
    EXPECT_EQ(Left(), 39);
    // CellX gives the centre, while a tile's x is its left edge: 150 less half of 48 is 126.
    EXPECT_EQ(game->m_tiles[0].x, float(CellX(0) - 24));

    // A five-chip stroke let go over the board fails and reloads it.
    Stroke("r0c0 r1c0 r2c0 r3c0 r4c0", false);
    EXPECT_EQ(Plays(L"gate_flip"), 5);
    EXPECT_EQ(Plays(L"gate_failed"), 1);
    EXPECT_EQ(Left(), 39);
    // Clearing the sounds here lets the counts below start from zero, so the failed first stroke
    // does not add to them.
    sounds.clear();

    Stroke(kFirstStroke);
    EXPECT_EQ(Left(), 0);
    EXPECT_EQ(Plays(L"gate_flip"), 39);
    EXPECT_EQ(Plays(L"gate_failed"), 0) << "let go off the board";
    Frames(1);
    EXPECT_TRUE(game->m_isFirstDone);
    EXPECT_EQ(Plays(L"gate_complete"), 1);
    EXPECT_EQ(Left(), 43) << "the second board at once";
    // Index 8 is row 0, column 8, where the first stroke ended. The second stroke can still begin
    // elsewhere, because a press on an unturned chip moves the head there.
    EXPECT_EQ(game->m_current, &game->m_tiles[8]) << "the head stays";
    Frames(3);
    EXPECT_EQ(Plays(L"gate_complete"), 1);

    Stroke(kSecondStroke);
    EXPECT_EQ(Plays(L"gate_flip"), 39 + 43);
    EXPECT_EQ(Wins(), 0);
    Frames(1);
    EXPECT_EQ(Plays(L"gate_complete"), 2);
    EXPECT_EQ(Plays(L"win_gate"), 1);
    EXPECT_EQ(Wins(), 1);
    Frames(3);
    EXPECT_EQ(Plays(L"win_gate"), 1);
    Drawn();

    // A release over the board after the win only sounds.
    field->MouseUp(CellX(3), CellY(3), 1, 1);
    // The sound is the only effect: no chips come back, so a won board cannot be played to a
    // second win.
    EXPECT_EQ(Plays(L"gate_failed"), 1);
    EXPECT_EQ(Left(), 0);
}

TEST_F(GateChips, OnlyOrthogonalStepsIntoOpenChipsGrowThePath)
{
    ASSERT_NE(Make(), nullptr);
    EXPECT_FALSE(field->MouseDown(CellX(0), CellY(0), 1, 1));
    EXPECT_EQ(game->m_current, &game->m_tiles[0]);
    struct Case
    {
        const char* what;
        int row, column, dx;
        int head; // index of the path's head afterwards
    } cases[] = {
        {"diagonal", 1, 1, 0, 0},
        {"skipping one", 0, 2, 0, 0},
        {"between two places", 0, 0, 26, 0},
        {"the next place's left edge", 1, 0, -24, 0},
        {"right", 0, 1, 0, 1},
        {"back onto a turned chip", 0, 0, 0, 1},
        {"down", 1, 1, 0, 11},
    };
    // The first chip spans 126 to 174 and the next begins at 178, so an offset of 26 lands at 176,
    // in the gap. An offset of -24 lies exactly on a chip's left edge, which does not count as
    // inside. Index 11 is row 1, column 1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        field->MouseDrag(CellX(c.column) + c.dx, CellY(c.row));
        EXPECT_EQ(game->m_current, &game->m_tiles[c.head]);
    }
    // One flip comes from the press and two from the accepted steps. The refused drags add none.
    EXPECT_EQ(Plays(L"gate_flip"), 3);
    EXPECT_EQ(State(0, 2), 1);

    // Let go outside: the path stays; a press on a turned chip or an empty place keeps the head.
    field->MouseUp(CellX(0), CellY(0) - kStep, 1, 1);
    EXPECT_EQ(Plays(L"gate_failed"), 0);
    // The first place is already turned and the second has no chip on this board.
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{0, 5}})
    {
        field->MouseDown(CellX(column), CellY(row), 1, 1);
        EXPECT_EQ(game->m_current, &game->m_tiles[11]);
    }
    field->MouseDrag(CellX(2), CellY(1));
    EXPECT_EQ(State(1, 2), 2) << "the drag goes on from the head";
    // A press on any unturned chip starts a new head there.
    field->MouseDown(CellX(9), CellY(0), 1, 1);
    EXPECT_EQ(game->m_current, &game->m_tiles[9]);
    EXPECT_EQ(Plays(L"gate_flip"), 5);

    // A release over a place without a chip fails too.
    field->MouseUp(CellX(5), CellY(0), 1, 1);
    EXPECT_EQ(Plays(L"gate_failed"), 1);
    EXPECT_EQ(Left(), 39);
    EXPECT_EQ(game->m_current, &game->m_tiles[9]) << "a reload keeps the head";
    // A restart goes the same way as a failed stroke, so it plays the failure sound a second time.
    game->Restart(); // the in-game board's restart button
    EXPECT_EQ(Plays(L"gate_failed"), 2);
}

TEST_F(GateChips, EachBoardHitTestsWithItsOwnChipSize)
{
    ASSERT_NE(Make(48), nullptr);
    // Moving the scene out keeps the first board alive while the second is built, since game and
    // field are plain pointers that the next Make overwrites.
    auto small = std::move(scene);
    GateGame* first = game;
    field = nullptr;
    ASSERT_NE(Make(64), nullptr);
    EXPECT_EQ(first->m_cellWidth, 48);
    EXPECT_EQ(game->m_cellWidth, 64);
    // 28 from a centre: inside a 64 px chip only.
    first->MouseDown(CellX(0) + 28, CellY(0), 1, 1);
    // The point is at x 178. That is past the 48 pixel chip's edge at 174 but within the 64 pixel
    // one, which reaches 182. It also falls in the large cell of column 1, from 170 on, and place
    // 0 must be the one that turns.
    game->MouseDown(CellX(0) + 28, CellY(0), 1, 1);
    EXPECT_EQ(first->m_tiles[0].state, 1);
    EXPECT_EQ(game->m_tiles[0].state, 2);
    // The first board lives in the scene held by small, so its resources are released before that
    // scene goes.
    first->ReleaseResources();
    small.reset();
}

TEST_F(GateChips, ABoardThatCannotBeReadBuildsNothing)
{
    ASSERT_NE(Make(), nullptr);
    // The base refuses a visible group without its name.
    TiXmlDocument document;
    document.Parse("<Field name=\"mg2\" mask=\"mg/\" type=\"mg_chip\"><VisibleGroup/></Field>");
    SLoadLayers layers;
    // This board is made on the stack and read by hand, because the test needs the result of Parce
    // itself, and the tiles after a refusal.
    GateGame broken(scene.get(), nullptr, "mg_chip");
    EXPECT_FALSE(broken.Parce(QstXmlElement(document.RootElement(), {}), layers));
    EXPECT_TRUE(std::all_of(std::begin(broken.m_tiles), std::end(broken.m_tiles),
                            [](const Tile& tile) { return tile.state == 0; }));
    EXPECT_EQ(broken.m_chips[0], nullptr);

    // A missing picture: an empty board that never completes.
    for (const char* missing : {"mg_chip/chip_anim/04", "mg_chip/points/60"})
    {
        SCOPED_TRACE(missing);
        m_log.entries.clear();
        ASSERT_NE(Make(48, missing), nullptr);
        EXPECT_TRUE(game->m_isBoardEmpty);
        EXPECT_TRUE(Logged(L"mg/" + std::wstring(missing, missing + std::strlen(missing))));
        Stroke("r0c0 r1c0", false);
        Frames(5);
        // No chips left is also what a finished board looks like. The empty board must therefore
        // be told apart from it, or it would play its sounds and win in the first frame.
        EXPECT_EQ(Left(), 0);
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(Wins(), 0);
        Drawn();
    }
}

} // namespace
