/*
 * Plays the QstMG_37 puzzle on a made-up set of layers, with no real art. Disk() lists the
 * pictures by name and place, the harness builds the field from them, and the tests then click at
 * the same coordinates and let frames pass. Results are read from the chips' states, from the
 * count in m_sectors, from the rectangles drawn and from the number of wins. Chips go from resting
 * to flying to placed, so a check on a placed chip must first let enough time pass.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/QstMG_37.h"

#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;

// Rows and chip numbers start at 1. Chips are 60 wide at a pitch of 80, so neighbours leave a 20
// pixel gap and a click can hit only the chip meant. Even a fifth chip ends at 480, well left of
// the sector pictures at 700.
int ChipX(int n) { return 100 + (n - 1) * 80; }
int ChipY(int row) { return 100 + (row - 1) * 80; }
int SectorY(int i) { return 60 + (i - 1) * 200; }

// Sector chips "chips/0r_n" (rows 1 to 3, chipsPerRow each), decoys "chips/04_1" (over
// "chips/01_1", 20 right and down), "chips/04_2" to "04_4" and "chips/05_1", "05_2" on free
// ground; each sector's full picture 120 x 120 and its three parts 40 wide side by side.
std::vector<LayerRow> Disk(int chipsPerRow = 3, const std::string& missing = "")
{
    std::vector<LayerRow> rows;
    for (int i = 1; i <= 3; ++i)
    {
        const std::string folder = "disk/sector_" + std::to_string(i) + "/" + std::to_string(i);
        rows.push_back({folder + "_full", 700, SectorY(i), 120, 120});
        for (int p = 1; p <= 3; ++p)
            rows.push_back({folder + "_" + std::to_string(p) + "_2", 700 + (p - 1) * 40, SectorY(i), 40, 120});
    }
    for (int row = 1; row <= 3; ++row)
        for (int n = 1; n <= chipsPerRow; ++n)
            rows.push_back({"chips/0" + std::to_string(row) + "_" + std::to_string(n), ChipX(n), ChipY(row), 60, 60});
    // This decoy covers 120 to 180 both ways and the sector chip 100 to 160. A click at 145
    // therefore hits both, while one at 110 hits the sector chip alone.
    rows.push_back({"chips/04_1", ChipX(1) + 20, ChipY(1) + 20, 60, 60});
    for (int n = 2; n <= 4; ++n)
        rows.push_back({"chips/04_" + std::to_string(n), ChipX(n), 500, 60, 60});
    for (int n = 1; n <= 2; ++n)
        rows.push_back({"chips/05_" + std::to_string(n), ChipX(n), 600, 60, 60});
    // Taking the row out of the finished table leaves every other picture in its place, so a test
    // loses exactly one picture.
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

class DiskSector : public MinigameTest
{
protected:
    // Finds a chip by the corner of its picture, not by its own x and y, which change in flight.
    // Gives null when no picture has that corner.
    TChip* ChipAt(int x, int y)
    {
        for (auto& chip : game->m_chips)
            if (int(chip->picture->x) == x && int(chip->picture->y) == y)
                return chip.get();
        return nullptr;
    }
    QstMG_37* game = nullptr;
};

TEST_F(DiskSector, APressPicksTheFirstRestingSectorChipUnderIt)
{
    game = BuildAs<QstMG_37>("37_mg", Disk());
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->m_chips.size(), 15u);
    TChip* under = ChipAt(ChipX(1), ChipY(1));
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->sector, 3) << "row 1 belongs to sector 3";
    EXPECT_EQ(ChipAt(ChipX(1), ChipY(2))->sector, 1);
    EXPECT_EQ(ChipAt(ChipX(1), ChipY(3))->sector, 2);

    // A free decoy: nothing moves.
    Click(ChipX(2) + 30, 530);
    for (const auto& chip : game->m_chips)
        EXPECT_EQ(chip->state, TChip::kResting);
    // The decoy over a sector chip: the chip underneath flies to sector 3's full picture.
    Click(ChipX(1) + 45, ChipY(1) + 45);
    EXPECT_EQ(under->state, TChip::kFlying);
    EXPECT_EQ(under->targetX, 700.0f);
    EXPECT_EQ(under->targetY, float(SectorY(3)));
    // Only one chip per press, and a flying chip is not picked again.
    int flying = 0;
    for (const auto& chip : game->m_chips)
        flying += chip->state == TChip::kFlying;
    EXPECT_EQ(flying, 1);
    Frames(5);
    const float x = under->x;
    // The point 110, 110 lies in the chip's old place but outside the decoy, so only a second pick
    // of the same chip could answer it.
    Click(ChipX(1) + 10, ChipY(1) + 10);
    EXPECT_EQ(under->state, TChip::kFlying);
    EXPECT_GT(under->x, x - 1) << "not sent back";
    Seconds(4);
    EXPECT_EQ(under->state, TChip::kPlaced);
    // The array starts at 0, so index 2 is sector 3.
    EXPECT_EQ(game->m_sectors[2].count, 1);
}

TEST_F(DiskSector, AFullSectorShowsAtThreeOnlyAndItsPartsFromOne)
{
    // Five chips per row let one sector go past the three it needs.
    game = BuildAs<QstMG_37>("37_mg", Disk(5));
    ASSERT_NE(game, nullptr);
    const int y = SectorY(3); // row 1's sector
    struct Case
    {
        int placed;
        bool full;
        int parts;
    } cases[] = {{0, false, 0}, {1, false, 1}, {2, false, 2}, {3, true, 3}, {4, false, 3}, {5, false, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.placed);
        for (int n = 1; n <= 5; ++n)
        {
            TChip* chip = ChipAt(ChipX(n), ChipY(1));
            // States are written directly, without any flight, and the one frame below is enough
            // for the game to count them again. With four placed, the full picture must be gone
            // while the parts at 700, 740 and 780 all stay.
            chip->state = n <= c.placed ? TChip::kPlaced : TChip::kResting;
            chip->scale = n <= c.placed ? 0.0f : 1.0f;
        }
        Frames(1);
        EXPECT_EQ(game->m_sectors[2].count, c.placed);
        const auto boxes = Drawn();
        EXPECT_EQ(Has(boxes, 700, y, 820, y + 120), c.full);
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(Has(boxes, 700 + (p - 1) * 40, y, 740 + (p - 1) * 40, y + 120), p <= c.parts) << p;
    }
    // Even five chips in one sector are no win while the other two have none.
    EXPECT_EQ(Wins(), 0);
}

TEST_F(DiskSector, NinePlacedChipsWinOnceFewerNever)
{
    struct Case
    {
        const char* what;
        std::string missing;
        int wins;
    } cases[] = {{"nine sector chips", "", 1}, {"eight sector chips", "chips/03_3", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        game = BuildAs<QstMG_37>("37_mg", Disk(3, c.missing));
        ASSERT_NE(game, nullptr);
        // The offset of 10 keeps the first click at 110, 110, clear of the decoy that starts at
        // 120. In the second case the click for chip 03_3 falls on bare ground.
        for (int row = 1; row <= 3; ++row)
            for (int n = 1; n <= 3; ++n)
                Click(ChipX(n) + 10, ChipY(row) + 10);
        Seconds(5);
        EXPECT_EQ(Wins(), c.wins);
        // A further second shows that a finished disk does not report its win again.
        Seconds(1);
        EXPECT_EQ(Wins(), c.wins);
        EXPECT_TRUE(sounds.empty());
    }
}

TEST_F(DiskSector, AMissingSectorPictureLeavesAnEmptyBoard)
{
    // One missing part of one sector is enough: no chips are made at all, so chip 02_1 is neither
    // drawn nor clickable.
    Build("37_mg", Disk(3, "disk/sector_2/2_2_2"));
    game = dynamic_cast<QstMG_37*>(field);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(Logged(L"no layer \"mg/disk/sector_2/2_2_2\""));
    EXPECT_TRUE(game->m_chips.empty());
    Click(ChipX(1) + 10, ChipY(2) + 10);
    Seconds(3);
    EXPECT_EQ(Wins(), 0);
    EXPECT_FALSE(Has(Drawn(), ChipX(1), ChipY(2), ChipX(1) + 60, ChipY(2) + 60));
}

} // namespace
