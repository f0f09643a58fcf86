/*
 * Checks a puzzle in which loose gears are hung on hooks until a lever can drive an output gear.
 * Mechanism lays out the pictures, and the game takes the hook centres and disc sizes from them.
 * Tests drag gears with Place, pull the lever with PullLever and read the driven gears back with
 * Chain. A pull works out the chain first, then turns it while the lever travels down; if the
 * output gear is part of it, the puzzle is won at the end of that travel. The lever then returns,
 * and only after that are presses accepted again.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/QstMG_cogwheel.h"

#include <cmath>
#include <map>
#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;

// The index is the gear's number throughout these tests, and kGearPictures must stay parallel to
// it. Entry 0 is driven by the lever and entry 13 is the output.
const char* const kRects[14] = {"gear_anim/_lever_rect",         "gear_anim/gears/_gear_01_3_rect",
                                "gear_anim/gears/_gear_02_rect", "gear_anim/gears/_gear_03_rect",
                                "gear_anim/gears/_gear_04_rect", "gear_anim/gears/_gear_05_2_rect",
                                "gear_anim/gears/_gear_06_1_rect", "gear_anim/gears/_gear_07_rect",
                                "gear_anim/gears/_gear_08_rect", "gear_anim/gears/_gear_09_rect",
                                "gear_anim/gears/_gear_10_rect", "gear_anim/gears/_gear_11_rect",
                                "gear_anim/gears/_gear_12_rect", "gear_anim/gears/_gear_00_rect"};
const char* const kGearPictures[14] = {nullptr,
                                       "gear_anim/gears/gear_01_3",
                                       "gear_anim/gears/gear_02",
                                       "gear_anim/gears/gear_03",
                                       "gear_anim/gears/gear_04",
                                       "gear_anim/gears/gear_05_2",
                                       "gear_anim/gears/gear_06_1",
                                       "gear_anim/gears/gear_07",
                                       "gear_anim/gears/gear_08",
                                       "gear_anim/gears/gear_09",
                                       "gear_anim/gears/gear_10",
                                       "gear_anim/gears/gear_11",
                                       "gear_anim/gears/gear_12",
                                       nullptr};
// The loose gears. The others, 0, 1, 5, 6 and 13, hang on their hooks from the start.
constexpr int kMovable[9] = {2, 3, 4, 7, 8, 9, 10, 11, 12};
constexpr int kLeverX = 50, kLeverY = 420;

bool IsMovable(int i)
{
    return std::find(std::begin(kMovable), std::end(kMovable), i) != std::end(kMovable);
}

struct Hook
{
    int x, y, size;
};

// Gear i's hook centre and disc size; by default 64 px discs in a row 56 apart.
using Hooks = std::map<int, Hook>;
// By default gear 2 hangs at x = 212. Discs of 64 that are 56 apart overlap a little, so each one
// meshes with its neighbour.
Hook HookOf(const Hooks& moved, int i)
{
    const auto it = moved.find(i);
    return it != moved.end() ? it->second : Hook{100 + 56 * i, 300, 64};
}

// Where loose gear k (0 to 8) lies on the board at the right.
int BoardX(int k) { return 800 + k % 2 * 80; }
// Two columns, filled row by row: k = 3 lies at (880, 120).
int BoardY(int k) { return 40 + k / 2 * 80; }

std::vector<LayerRow> Mechanism(const Hooks& moved = {}, const std::string& missing = "")
{
    std::vector<LayerRow> rows = {{"gear_anim/lever", kLeverX, kLeverY, 320, 140}};
    // Counts loose gears only, so k = 0 is gear 2 and k = 3 is gear 7. Place expects this count,
    // not the gear's number.
    int k = 0;
    for (int i = 0; i < 14; ++i)
    {
        const Hook hook = HookOf(moved, i);
        // Layers are placed by their corner while hooks are given by their centre, so half the
        // size is taken off.
        const int left = hook.x - hook.size / 2, top = hook.y - hook.size / 2;
        rows.push_back({kRects[i], left, top, hook.size, hook.size, 0, 0x40FFFFFFu});
        if (kGearPictures[i])
            rows.push_back({kGearPictures[i], left, top, hook.size, hook.size});
        if (IsMovable(i))
        {
            rows.push_back({"gear_board/gear_" + std::string(i < 10 ? "0" : "") + std::to_string(i), BoardX(k),
                            BoardY(k), hook.size, hook.size});
            ++k;
        }
    }
    // Further layers for the board, parked at the bottom where the presses in these tests do not
    // land.
    for (const char* name : {"gear_board/hooks", "gear_anim/gears/gear_00", "gear_anim/gears/_item_02",
                             "gear_anim/lever_gear"})
        rows.push_back({name, 0, 720, 20, 20});
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

class Cogwheel : public MinigameTest
{
protected:
    QstMG_cogwheel* Make(const Hooks& moved = {}, const std::string& missing = "")
    {
        game = BuildAs<QstMG_cogwheel>("mg_cogwheel", Mechanism(moved, missing));
        return game;
    }
    // Needs a board that was built completely; with a picture missing m_gears is empty and there
    // is nothing to index.
    TGear* Gear(int i) const { return game->m_gears[size_t(i)].get(); }
    // Loose gear k dragged from the board and released at (x, y).
    void Place(int k, int x, int y) { Drag(BoardX(k) + 10, BoardY(k) + 10, x, y); }
    void PullLever() { Click(kLeverX + 40, kLeverY + 40); }
    // Turns the game's pointers into gear numbers and keeps their order, so a test can compare the
    // path from the lever onward.
    std::vector<int> Chain() const
    {
        std::vector<int> chain;
        for (const TGear* gear : game->m_chain)
            for (int i = 0; i < 14; ++i)
                if (Gear(i) == gear)
                    chain.push_back(i);
        return chain;
    }
    QstMG_cogwheel* game = nullptr;
};

TEST_F(Cogwheel, PlacedGearsCarryTheLeverToTheOutputGear)
{
    ASSERT_NE(Make(), nullptr);
    ASSERT_EQ(game->m_gears.size(), 14u);
    ASSERT_EQ(game->m_hooks.size(), 14u);
    // The map is keyed by the exact hook centre. Hooks of fixed gears are taken from the start,
    // those of loose gears hold null.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(game->m_hooks.at({float(HookOf({}, i).x), 300.0f}), IsMovable(i) ? nullptr : Gear(i)) << i;
    EXPECT_EQ(Gear(2)->x, float(BoardX(0))) << "a loose gear starts on the board";
    EXPECT_FALSE(Gear(0)->drawable);
    EXPECT_TRUE(Gear(1)->drawable);

    // Any loose gear fits any free hook.
    for (int k = 0; k < 9; ++k)
        Place(8 - k, HookOf({}, kMovable[k]).x, 300);
    EXPECT_EQ(Plays(L"install_gear"), 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_NE(game->m_hooks.at({float(HookOf({}, kMovable[k]).x), 300.0f}), nullptr) << k;
    // Loose gear 8 is gear 12 and was dropped first, on the hook at x = 212. A gear's x is the
    // left edge of its disc, hence the 32.
    EXPECT_EQ(Gear(12)->x, float(HookOf({}, 2).x - 32)) << "gear 12 went onto the first free hook";

    PullLever();
    EXPECT_EQ(game->m_state, QstMG_cogwheel::kLeverDown);
    EXPECT_EQ(Plays(L"use_mehanizm_bad"), 1) << "heard at once";
    EXPECT_EQ(Chain().size(), 14u);
    // Each way takes about two seconds and the waits lie on either side of that: still down after
    // 1.9 s, on the way back by 2.2 s, still returning at 3.7 s and idle by 4.3 s.
    Seconds(1.9f);
    EXPECT_EQ(game->m_state, QstMG_cogwheel::kLeverDown);
    EXPECT_EQ(Wins(), 0);
    // Equal discs in a row turn alike, in alternating directions.
    for (size_t i = 1; i < game->m_chain.size(); ++i)
        EXPECT_EQ(game->m_chain[i]->angle, -game->m_chain[i - 1]->angle) << i;
    Seconds(0.3f);
    EXPECT_EQ(game->m_state, QstMG_cogwheel::kLeverBack);
    EXPECT_EQ(Plays(L"use_mehanizm_true"), 1);
    EXPECT_EQ(Wins(), 1);
    Seconds(1.5f);
    EXPECT_EQ(game->m_state, QstMG_cogwheel::kLeverBack);
    Seconds(0.6f);
    EXPECT_EQ(game->m_state, QstMG_cogwheel::kIdle);
    EXPECT_EQ(game->m_leverAngle, 0.0f);
    EXPECT_NE(Gear(13)->angle, 0.0f) << "the chain keeps its last angles at rest";
    Drawn();

    // It still works after the win; the group ran once.
    PullLever();
    // Covers the whole way down, where the result is decided, but not the return.
    Seconds(2.2f);
    EXPECT_EQ(Plays(L"use_mehanizm_true"), 2);
    EXPECT_EQ(Wins(), 1);
}

TEST_F(Cogwheel, ALeverPulledWithoutGearsTurnsOnlyTheFixedPathAndPressesWaitForIt)
{
    ASSERT_NE(Make(), nullptr);
    PullLever();
    EXPECT_EQ(Chain(), (std::vector<int>{0, 1})) << "gear 5 is three places from gear 1";
    // During the travel presses reach only the base.
    Place(0, HookOf({}, 2).x, 300);
    EXPECT_EQ(game->m_held, nullptr);
    EXPECT_EQ(game->m_state, QstMG_cogwheel::kLeverDown);
    Seconds(2.2f);
    // Once at the pull and once more at the bottom, because the chain did not reach the output
    // gear. A working chain plays the other sound there instead.
    EXPECT_EQ(Plays(L"use_mehanizm_bad"), 2);
    EXPECT_EQ(Plays(L"use_mehanizm_true"), 0);
    EXPECT_EQ(Plays(L"install_gear"), 0);
    EXPECT_EQ(Wins(), 0);
    EXPECT_EQ(Gear(1)->angle, -Gear(0)->angle);
    EXPECT_EQ(Gear(5)->angle, 0.0f);

    // A press on the lever during a drag does nothing either.
    Seconds(2.1f);
    ASSERT_EQ(game->m_state, QstMG_cogwheel::kIdle);
    field->MouseDown(BoardX(0) + 10, BoardY(0) + 10, 1, 1);
    ASSERT_EQ(game->m_state, QstMG_cogwheel::kHolding);
    PullLever(); // its release drops the held gear far from every hook
    EXPECT_EQ(game->m_state, QstMG_cogwheel::kIdle);
    EXPECT_EQ(Gear(2)->x, float(BoardX(0)));
    EXPECT_EQ(Plays(L"use_mehanizm_bad"), 2);
}

TEST_F(Cogwheel, APressOnTheLeverAndAGearAtOnceHoldsTheGearAndLeavesTheLever)
{
    // Moves the lever's picture over the first loose gear, so that a single press hits both.
    std::vector<LayerRow> rows = Mechanism();
    for (LayerRow& row : rows)
        if (row.name == "gear_anim/lever")
        {
            row.x = BoardX(0) - 40;
            row.y = BoardY(0) - 40;
        }
    game = BuildAs<QstMG_cogwheel>("mg_cogwheel", rows);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->m_isFrameShown);
    field->MouseDown(BoardX(0) + 10, BoardY(0) + 10, 1, 1);
    // The lever answers first, with its sound and a new chain, but picking up the gear then
    // replaces its state, so it never starts to move.
    EXPECT_EQ(Plays(L"use_mehanizm_bad"), 1);
    EXPECT_EQ(Chain(), (std::vector<int>{0, 1}));
    EXPECT_EQ(game->m_state, QstMG_cogwheel::kHolding);
    ASSERT_NE(game->m_held, nullptr);
    // Longer than a full way down, so a lever that was merely late would show.
    Seconds(2.5f);
    EXPECT_EQ(game->m_leverAngle, 0.0f);
    EXPECT_EQ(Plays(L"use_mehanizm_bad"), 1);
}

TEST_F(Cogwheel, GearsTurnInTheInverseRatioOfTheirRadii)
{
    // Sizes are disc diameters and the angles are those expected once the lever's gear stands at
    // 30. For 40, 80, 120 gear 1 turns -30 * 40 / 80 = -15 and gear 5 turns 15 * 80 / 120 = 10.
    // The middle size cancels out: gear 5 depends only on the first and last.
    struct Case
    {
        int size0, size1, size5;
        float angle1, angle5;
    } cases[] = {
        {40, 80, 40, -15.0f, 30.0f},
        {80, 40, 80, -60.0f, 30.0f},
        {40, 40, 40, -30.0f, 30.0f},
        {40, 80, 120, -15.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size0) + " " + std::to_string(c.size1) + " " + std::to_string(c.size5));
        // Three in a row, each meshing with the next only.
        const int x1 = 100 + (c.size0 + c.size1) / 4 + 2, x5 = x1 + (c.size1 + c.size5) / 4 + 2;
        // For sizes 40, 80, 40 the centres are at x = 100, 132 and 164. Gear 6 is moved far away,
        // so that it cannot join the chain and lengthen the path.
        ASSERT_NE(Make({{0, {100, 100, c.size0}}, {1, {x1, 100, c.size1}}, {5, {x5, 100, c.size5}},
                        {6, {400, 600, 64}}}),
                  nullptr);
        PullLever();
        ASSERT_EQ(Chain(), (std::vector<int>{0, 1, 5}));
        // One long frame of half a second, instead of many short ones, brings the lever to exactly
        // 30 without summing up rounding errors.
        Frames(1, 0.5f);
        EXPECT_EQ(game->m_leverAngle, 30.0f);
        EXPECT_EQ(Gear(0)->angle, 30.0f);
        EXPECT_FLOAT_EQ(Gear(1)->angle, c.angle1);
        EXPECT_FLOAT_EQ(Gear(5)->angle, c.angle5);
    }
}

TEST_F(Cogwheel, TheChainIsOnePathInHookOrder)
{
    // Gears 6 (left of the lever's gear) and 1 (right of it) both mesh with it; 6 comes first by x
    // and ends the path, so 1, meshing only with an earlier member, stays still.
    ASSERT_NE(Make({{0, {200, 100, 64}}, {1, {256, 100, 64}}, {5, {312, 100, 64}}, {6, {144, 100, 64}}}), nullptr);
    PullLever();
    // The path goes on from the gear it chose and does not turn back: from gear 6 the next gear on
    // a hook is 112 away, too far to mesh.
    EXPECT_EQ(Chain(), (std::vector<int>{0, 6}));
    Seconds(1);
    EXPECT_NE(Gear(6)->angle, 0.0f);
    EXPECT_EQ(Gear(1)->angle, 0.0f);
    EXPECT_EQ(Gear(5)->angle, 0.0f);
}

TEST_F(Cogwheel, OfferedHooksKeepClearOfInstalledGearsAndDropsNeedToBeNear)
{
    // Hook 2 lies 44 from fixed gear 1 (the limit: not blocked), hook 3 43 from fixed gear 5.
    ASSERT_NE(Make({{1, {200, 100, 64}}, {2, {244, 100, 64}}, {3, {400, 100, 64}}, {5, {443, 100, 64}}}), nullptr);
    field->MouseDown(BoardX(0) + 10, BoardY(0) + 10, 1, 1);
    ASSERT_NE(game->m_held, nullptr);
    // Counts matches instead of only looking for one, so a hook offered twice would be noticed
    // too.
    const auto offered = [&](int x, int y) {
        return std::count_if(game->m_freeHooks.begin(), game->m_freeHooks.end(), [&](const math::Point2<float>& p) {
            return p.x == float(x) && p.y == float(y);
        });
    };
    EXPECT_EQ(offered(244, 100), 1);
    EXPECT_EQ(offered(400, 100), 0);
    EXPECT_EQ(game->m_held->colour[3], 0.0f) << "the held copy fades in";
    EXPECT_EQ(Gear(2)->target[3], 0.0f) << "the picked gear fades out where it lies";
    Drawn();
    EXPECT_EQ(game->m_held->colour[3], 1.0f) << "the ghosts on the free hooks leave it opaque";
    // Released over the board, far from every hook, so the gear goes back and the cases below
    // start from the same position.
    field->MouseUp(BoardX(0) + 10, BoardY(0) + 10, 1, 1);

    // The distance from the hook at the release: 50 is already too far, 49 still installs.
    struct Case
    {
        int dx;
        bool installed;
    } cases[] = {{50, false}, {49, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dx);
        // Without this the count in the second round would include the first drop.
        sounds.clear();
        Place(0, 244 + c.dx, 100);
        // The sound belongs to the drop and is heard when the gear returns to the board as well,
        // so the position has to tell the two outcomes apart.
        EXPECT_EQ(Plays(L"install_gear"), 1);
        EXPECT_EQ(Gear(2)->x, c.installed ? 212.0f : float(BoardX(0)));
        EXPECT_EQ(Gear(2)->target[3], 1.0f);
        EXPECT_EQ(game->m_held, nullptr);
    }
    ASSERT_EQ(game->m_hooks.at({244.0f, 100.0f}), Gear(2));

    // Picked from its hook, a gear still holds it: dropped back there it goes to the board.
    field->MouseDown(230, 100, 1, 1);
    ASSERT_NE(game->m_held, nullptr);
    // What is dragged is a copy. The gear itself stays on its hook until the release, which is why
    // that hook is not among the free ones.
    EXPECT_EQ(game->m_held->source, Gear(2));
    EXPECT_EQ(offered(244, 100), 0);
    field->MouseDrag(244, 100);
    // The held copy is positioned by its centre, right under the pointer, while an installed
    // gear's x is its left edge.
    EXPECT_EQ(game->m_held->x, 244.0f);
    field->MouseUp(244, 100, 1, 1);
    EXPECT_EQ(Gear(2)->x, float(BoardX(0)));
    EXPECT_EQ(game->m_hooks.at({244.0f, 100.0f}), nullptr);
}

TEST_F(Cogwheel, TheHookMapWaitsForTheRectImages)
{
    ASSERT_NE(Make(), nullptr);
    field->ReleaseResources();
    // Emptied by hand so that the game has to build the map again. It needs the rect images for
    // that, so it stays empty while they are released and is complete one frame after they return.
    game->m_hooks.clear();
    Frames(2);
    EXPECT_TRUE(game->m_hooks.empty());
    field->LoadResources();
    Frames(1);
    EXPECT_EQ(game->m_hooks.size(), 14u);
}

TEST_F(Cogwheel, AMissingPictureLeavesAnEmptyBoardThatNeverWins)
{
    // A fixed part, a loose gear and a picture outside the gear tables: any one of them is enough
    // to leave the board empty.
    for (const char* missing : {"gear_anim/lever", "gear_board/gear_07", "gear_anim/lever_gear"})
    {
        SCOPED_TRACE(missing);
        // Makes sure the message found below comes from this round's build.
        m_log.entries.clear();
        ASSERT_NE(Make({}, missing), nullptr);
        EXPECT_TRUE(game->m_isBoardEmpty);
        EXPECT_TRUE(Logged(L"mg/" + std::wstring(missing, missing + std::strlen(missing))));
        EXPECT_TRUE(game->m_gears.empty());
        EXPECT_TRUE(game->m_hooks.empty());
        PullLever();
        // The usual spot of the hook for gear 2, where a drop would install a gear on a complete
        // board.
        Place(0, 212, 300);
        Seconds(2.5f);
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(Wins(), 0);
        Drawn();
    }
}

} // namespace
