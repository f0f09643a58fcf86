/*
 * Tests the safe lock puzzle by building it from a made-up set of layers and then steering it with
 * mouse events or setting a dial's angle directly. Lock lays out the pictures, Make builds the
 * puzzle from them, and Turn and TurnTo carry a dial to a position. The tests then read the dial's
 * angle, the puzzle's step, its indicators and the count of wins. A released dial needs time to
 * settle, so its resting angle is read after a wait. Dials count from 1 in the helpers and from 0
 * in the puzzle's own list.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/Bearing.h"
#include "Src/Game/quest/minigames/QstMG_safe.h"

#include <cmath>
#include <numbers>
#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;

constexpr float kPi = std::numbers::pi_v<float>;
// Ten positions make a full turn, 36 degrees apart, so position 3 is at 108 degrees.
constexpr float kStep = kPi / 5;

// Dial d (1 to 3) a 200 px square at (DialX(d), 200), side by side; overlapping puts dial 2 on
// dial 1. Each dial's lit marks are small squares on its top edge.
int DialX(int d) { return 100 + (d - 1) * 300; }
// The mouse follows a ring 80 px from the centre, inside the 100 px the square reaches to each
// side, so a point at any bearing falls on the dial.
constexpr int kDialY = 200, kDialSize = 200, kRadius = 80;

std::vector<LayerRow> Lock(const std::string& missing = "", bool overlapping = false)
{
    std::vector<LayerRow> rows;
    for (int i = 1; i <= 4; ++i)
        rows.push_back({"indicator/0" + std::to_string(i), 100 + i * 50, 50, 30, 30});
    for (int d = 1; d <= 3; ++d)
    {
        const int x = overlapping && d == 2 ? DialX(1) : DialX(d);
        const std::string dial = std::to_string(d) + "_circle/";
        rows.push_back({dial + "circle", x, kDialY, kDialSize, kDialSize});
        int k = 0;
        for (const char* mark : {"activ_3", "activ_1", "activ_6", "activ_2"})
            rows.push_back({dial + mark, x + 20 + 40 * k++, kDialY, 20, 20});
    }
    rows.push_back({"frame", 0, 700, 1024, 60});
    // Dropped after all rows are laid out, so the rest keep their places: without activ_6 on dial
    // 2, its activ_2 still stands at x = 400 + 20 + 3 * 40 = 540.
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

// Half a position is added so that cutting off the fraction rounds to the nearest: 100 degrees
// gives 118 / 36, position 3. From 342 degrees up the result is 10, not 0; TurnTo's remainder
// folds that back.
int PositionOf(float angle) { return int((angle + kPi / 10) / kStep); }

// Dial and TurnTo need a puzzle with its dials built. Turn works through the field alone, so it
// can also be used on an empty lock.
class SafeCircles : public MinigameTest
{
protected:
    QstMG_safe* Make(bool overlapping = false)
    {
        game = BuildAs<QstMG_safe>("safe_mg", Lock("", overlapping));
        return game;
    }
    TQstMG_safeCircle& Dial(int d) { return *game->m_circles[size_t(d - 1)]; }
    static std::pair<int, int> OnRing(int d, float bearing)
    {
        // Bearing 0 is straight up and grows clockwise, and y grows downwards, hence the sine for
        // x and the minus before the cosine. Dial 1 at bearing 0 gives (200, 220).
        const float cx = float(DialX(d) + kDialSize / 2), cy = float(kDialY + kDialSize / 2);
        return {int(std::lround(cx + kRadius * std::sin(bearing))), int(std::lround(cy - kRadius * std::cos(bearing)))};
    }
    // Takes dial d on its ring and drags it along in 9 degree steps by that many positions
    // (counter-clockwise on the screen for more), then lets it go and waits for it to settle.
    void Turn(int d, int positions, bool wait = true)
    {
        float bearing = 0.3f;
        auto [x, y] = OnRing(d, bearing);
        field->MouseMove(x, y);
        field->MouseDown(x, y, 1, 1);
        // Four steps of 9 degrees make one position. Rounding to whole pixels shifts a bearing by
        // far less than half a position, so settling still ends on the intended one.
        const int steps = positions * 4;
        for (int i = 0; i < std::abs(steps); ++i)
        {
            bearing += steps > 0 ? -kPi / 20 : kPi / 20;
            std::tie(x, y) = OnRing(d, bearing);
            field->MouseDrag(x, y);
        }
        field->MouseUp(x, y, 1, 1);
        if (wait)
            Seconds(0.8f);
    }
    // The shorter way from the dial's position to that one.
    void TurnTo(int d, int position, bool wait = true)
    {
        // The 10 added keeps the remainder from going negative. From position 1 to 8 the delta is
        // 7, which becomes 3 positions the other way; a delta of 5 is left as it is.
        int delta = (position - PositionOf(Dial(d).angle) + 10) % 10;
        Turn(d, delta > 5 ? delta - 10 : delta, wait);
    }

    QstMG_safe* game = nullptr;
};

TEST(SafeBearing, ClockwiseFromStraightUpAndZeroOnTheCentre)
{
    // Eight points around (100, 100), an eighth of a turn apart, and the centre itself, which has
    // no direction and must still give 0.
    struct Case
    {
        float x, y, bearing;
    } cases[] = {{100, 50, 0},           {150, 50, kPi / 4},     {150, 100, kPi / 2},
                 {150, 150, 3 * kPi / 4}, {100, 150, kPi},         {50, 150, 5 * kPi / 4},
                 {50, 100, 3 * kPi / 2},  {50, 50, 7 * kPi / 4},   {100, 100, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(Bearing(100, 100, c.x, c.y), c.bearing, 1e-6) << c.x << "," << c.y;
}

TEST_F(SafeCircles, AReleasedDialSettlesOnTheNearestPositionHalvesUp)
{
    ASSERT_NE(Make(), nullptr);
    struct Case
    {
        const char* what;
        float angle;
        float target;
        float settled; // where it rests after arriving
    } cases[] = {
        {"just under half a position", kPi / 10 - 0.001f, 0, 0},
        {"exactly half a position", kPi / 10, kStep, kStep},
        {"just over half a position", 3 * kStep + kPi / 10 + 0.001f, 4 * kStep, 4 * kStep},
        {"almost a full turn", 2 * kPi - 0.01f, 10 * kStep, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Dial 3: none of its first-step position 8 is among the cases, so each stays where it
        // settled (step 0, nothing matched).
        TQstMG_safeCircle& dial = Dial(3);
        dial.angle = c.angle;
        // Called directly so that the starting angle is exact; a drag through whole pixels could
        // not hit half a position precisely.
        dial.Settle();
        EXPECT_FLOAT_EQ(dial.targetAngle, c.target);
        Seconds(1);
        EXPECT_FALSE(dial.settling);
        // Compared exactly: the dial must land on the position, not just near it. Almost a full
        // turn aims for 10 positions and then rests at 0, so the angle does not grow past a turn.
        EXPECT_EQ(dial.angle, c.settled);
        EXPECT_FALSE(dial.matched);
        EXPECT_EQ(game->m_step, 0);
    }
}

TEST_F(SafeCircles, AHoverOnTheCentreGivesNoNaNWhenDraggedAway)
{
    ASSERT_NE(Make(), nullptr);
    const int cx = DialX(1) + kDialSize / 2, cy = kDialY + kDialSize / 2;
    field->MouseMove(cx, cy);
    ASSERT_TRUE(Dial(1).hovered);
    field->MouseDown(cx, cy, 1, 1);
    field->MouseDrag(cx + 40, cy);
    EXPECT_TRUE(std::isfinite(Dial(1).angle));
    EXPECT_GE(Dial(1).angle, 0.0f);
    EXPECT_LT(Dial(1).angle, 2 * kPi);
    // The mouse goes a quarter clockwise while the dial's angle counts the other way, so 0 becomes
    // -pi / 2, wrapped to 3 * pi / 2.
    EXPECT_NEAR(Dial(1).angle, 2 * kPi - kPi / 2, 1e-5) << "from bearing 0 to a quarter clockwise";
    field->MouseUp(cx + 40, cy, 1, 1);
}

TEST_F(SafeCircles, FourStepsOpenTheLockAndTheWinFollowsOneFrameLater)
{
    ASSERT_NE(Make(), nullptr);
    // One row for each dial, one column for each step: the first step needs dials 1, 2 and 3 at
    // positions 1, 2 and 8.
    const int right[3][4] = {{1, 3, 6, 2}, {2, 0, 5, 6}, {8, 5, 0, 1}};
    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        for (int d = 1; d <= 3; ++d)
        {
            // The last turn is watched frame by frame.
            TurnTo(d, right[d - 1][step], step < 3 || d < 3);
            // Holds for the last turn too, although it is not waited for: on release the dial is
            // already within half a position of its goal.
            EXPECT_EQ(PositionOf(Dial(d).angle), right[d - 1][step]) << d;
        }
        if (step < 3)
        {
            Seconds(0.5f);
            EXPECT_EQ(game->m_step, step + 1);
            EXPECT_FALSE(Dial(1).matched) << "free for the next step";
            Seconds(0.5f);
            EXPECT_EQ(game->m_indicatorAlphas[step], 1.0f);
            EXPECT_EQ(game->m_indicatorAlphas[step + 1], 0.0f);
        }
    }
    EXPECT_EQ(Wins(), 0);
    int frames = 0;
    // The cap of 120 frames makes a lock that never opens fail at the assertion below instead of
    // hanging the run.
    while (game->m_step < 4 && frames++ < 120)
        Frames(1);
    ASSERT_EQ(game->m_step, 4);
    EXPECT_EQ(Wins(), 0);
    Frames(1);
    EXPECT_EQ(Wins(), 1);
    EXPECT_EQ(game->m_step, 5);
    // Every dial stays locked on the last combination.
    const float angle = Dial(1).angle;
    Turn(1, 2);
    EXPECT_EQ(Dial(1).angle, angle);
    EXPECT_EQ(Wins(), 1);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(SafeCircles, AWrongDialResetsOnlyOnceSomethingIsWon)
{
    ASSERT_NE(Make(), nullptr);
    // Step 1 with nothing matched: the wrong dial stays where it settled.
    Turn(2, 4);
    EXPECT_EQ(PositionOf(Dial(2).angle), 4);
    EXPECT_EQ(game->m_step, 0);
    // A matched dial is not taken again.
    TurnTo(1, 1);
    ASSERT_TRUE(Dial(1).matched);
    const float matched = Dial(1).angle;
    // Dial 1 already stands on its first-step position, so the drag must not move it.
    Turn(1, 3);
    EXPECT_EQ(Dial(1).angle, matched);
    // Step 1 won, then a wrong dial 1 at step 2: all three spin home the short way.
    TurnTo(2, 2);
    TurnTo(3, 8);
    Seconds(1);
    ASSERT_EQ(game->m_step, 1);
    ASSERT_GT(Dial(3).angle, kPi) << "position 8 lies past half a turn";
    // The second step wants dial 1 at 3, so 4 is wrong, and this time there is a won step to lose.
    TurnTo(1, 4);
    EXPECT_EQ(game->m_step, 0);
    Seconds(3);
    for (int d = 1; d <= 3; ++d)
    {
        // Exactly 0 is expected for dial 3 as well, whose shorter way home from 288 degrees leads
        // up through the full turn and has to wrap.
        EXPECT_EQ(Dial(d).angle, 0.0f) << d;
        EXPECT_FALSE(Dial(d).matched) << d << ": home without a check";
        EXPECT_FALSE(Dial(d).settling) << d;
    }
    EXPECT_EQ(game->m_indicatorAlphas[0], 0.0f);
    EXPECT_EQ(Wins(), 0);
}

// Dial 2 shares dial 1's square here, so each point on the ring hits both. The hover and the drag
// must go to dial 1 alone.
TEST_F(SafeCircles, OverlappingDialsOnlyTheFirstIsTaken)
{
    ASSERT_NE(Make(true), nullptr);
    auto [x, y] = OnRing(1, 1.0f);
    field->MouseMove(x, y);
    EXPECT_TRUE(Dial(1).hovered);
    EXPECT_FALSE(Dial(2).hovered);
    EXPECT_FALSE(Dial(3).hovered);
    Turn(1, 2);
    EXPECT_EQ(PositionOf(Dial(1).angle), 2);
    EXPECT_EQ(Dial(2).angle, 0.0f);
}

TEST_F(SafeCircles, AMissingPictureLeavesAnEmptyLock)
{
    // One lost mark of dial 2 must leave out all three dials, not just its own. The turn below
    // then checks that mouse input on an empty lock does no harm.
    Build("safe_mg", Lock("2_circle/activ_6"));
    game = dynamic_cast<QstMG_safe*>(field);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(Logged(L"no layer \"mg/2_circle/activ_6\""));
    EXPECT_TRUE(game->m_circles.empty());
    Turn(1, 1);
    Seconds(1);
    EXPECT_FALSE(Has(Drawn(), DialX(1), kDialY, DialX(1) + kDialSize, kDialY + kDialSize));
    EXPECT_EQ(Wins(), 0);
}

} // namespace
