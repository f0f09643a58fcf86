/*
 * Checks a puzzle in which satellites are turned in eighths until a signal runs from a start point
 * to a goal. The layers put all sixteen stations on one horizontal line, so the solved position is
 * simply every station pointing the way station 0 does. Make puts the seed in the environment
 * before it builds the board, because the scramble is drawn during the build. Tests then either
 * replay the draws or call Straighten to drop the scramble, and compare Carrying with Upto to see
 * how far the signal got.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/QstMG_antenna.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;
using Station = QstMG_antennaStatelite;

// Another seed must still draw 0 for at least one satellite and something else for another, or the
// scramble test loses one of its two branches.
constexpr int kSeed = 55;
constexpr int kLineY = 400;

// Station i (0 the start point, 1 to 14 the satellites, 15 the goal) on one line, 60 apart.
int StationX(int i) { return 80 + 60 * i; }

// movedX replaces the centre of single stations, obstacles is the colour of the obstacles picture,
// and missing names one layer to leave out.
std::vector<LayerRow> Relay(const std::map<int, int>& movedX = {}, uint32_t obstacles = 0x00000000u,
                            const std::string& missing = "")
{
    std::vector<LayerRow> rows = {{"mini_game/_obstacles_hide", 0, 0, 1024, 768, 0, obstacles},
                                  {"mini_game/sattelite_inactive", 0, 600, 30, 30},
                                  {"mini_game/sattelite_active", 40, 600, 30, 30},
                                  {"mini_game/wave", 80, 600, 10, 10}};
    // Layers are placed by their top left corner, so half of the 10 x 10 picture is taken off to
    // put its centre on the station's point.
    const auto at = [&](const std::string& name, int i) {
        const auto it = movedX.find(i);
        rows.push_back({name, (it == movedX.end() ? StationX(i) : it->second) - 5, kLineY - 5, 10, 10});
    };
    at("mini_game/_start_point_hide", 0);
    for (int i = 1; i <= 14; ++i)
        at("mini_game/sattelites_hide/" + std::to_string(i), i);
    at("mini_game/_goal_point_hide", 15);
    at("mini_game/persei_ac", 15);
    for (int i = 1; i <= 15; ++i)
        rows.push_back({"indicator/" + std::to_string(i), 100 + 30 * i, 700, 20, 20});
    rows.push_back({"indicator/lamp", 600, 700, 20, 20});
    // The layer is removed after the layout is done, so the other pictures keep their positions.
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

class Antenna : public MinigameTest
{
protected:
    // The environment belongs to the whole process, so the seed is taken out again before another
    // test builds a board.
    ~Antenna() override { unsetenv("CORVANE_MINIGAME_SEED"); }

    // Can be called repeatedly in one test. Afterwards game points at the new board, and stations
    // must be fetched through At again.
    QstMG_antenna* Make(std::vector<LayerRow> rows = Relay())
    {
        setenv("CORVANE_MINIGAME_SEED", std::to_string(kSeed).c_str(), 1);
        game = BuildAs<QstMG_antenna>("mg_antenna", std::move(rows));
        return game;
    }
    // There is no range check: i must be 0 to 15 and the board must not be empty.
    Station* At(int i) const { return game->m_stations[size_t(i)].get(); }
    // Every satellite pointed along the line, as built.
    void Straighten()
    {
        for (int i = 1; i <= 14; ++i)
        {
            At(i)->angle = At(0)->angle;
            // The old length belongs to the scrambled angle, so it is cleared before the signal is
            // worked out again.
            At(i)->beamLength = 0.0f;
        }
        game->UpdateSignal();
    }
    // The indices come out in ascending order, which lets the result be compared directly with
    // Upto.
    std::vector<int> Carrying() const
    {
        std::vector<int> active;
        for (int i = 0; i < int(game->m_stations.size()); ++i)
            if (At(i)->active)
                active.push_back(i);
        return active;
    }
    // The end is included: Upto(3) is 0, 1, 2, 3.
    static std::vector<int> Upto(int last)
    {
        std::vector<int> all;
        for (int i = 0; i <= last; ++i)
            all.push_back(i);
        return all;
    }
    QstMG_antenna* game = nullptr;
};

TEST(AntennaTurn, AStationTurnsTowardAPointInEveryQuadrantAndKeepsItsAngleOnItself)
{
    // Every offset has length 5, so dividing by 5 gives the expected unit direction. Angle 0
    // points up the screen, where y shrinks: for (3, -4) the sine and cosine terms must be 0.6 and
    // -0.8.
    struct Case
    {
        float dx, dy;
    } cases[] = {{3, -4}, {3, 4}, {-3, -4}, {-3, 4}, {0, -5}, {0, 5}, {5, 0}, {-5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        Station station;
        station.x = 10.0f;
        station.y = 20.0f;
        station.TurnToward(10.0f + c.dx, 20.0f + c.dy);
        EXPECT_NEAR(-std::sin(station.angle), c.dx / 5.0f, 1e-6f);
        EXPECT_NEAR(-std::cos(station.angle), c.dy / 5.0f, 1e-6f);
    }
    Station station;
    // A point at the station's own centre gives no direction, so the old angle has to survive
    // unchanged, hence the exact comparison.
    station.angle = 0.7f;
    station.TurnToward(0.0f, 0.0f);
    EXPECT_EQ(station.angle, 0.7f);
}

TEST_F(Antenna, TheSeededScrambleIsUndoneByEighthTurnsAndTheLampWinsOnce)
{
    // Replays the scramble: one draw per satellite, in the order 1 to 14, from the same seed. The
    // array has an unused entry 0 so that draws[i] belongs to station i.
    std::srand(kSeed);
    int draws[15] = {};
    for (int i = 1; i <= 14; ++i)
        draws[i] = std::rand() % 8;
    ASSERT_NE(std::count(draws + 1, draws + 15, 0), 0) << "the seed leaves a satellite in place";
    ASSERT_NE(Make(), nullptr);
    ASSERT_EQ(game->m_stations.size(), 16u);
    ASSERT_EQ(game->m_indicators.size(), 16u);
    EXPECT_TRUE(game->m_isFrameShown);
    EXPECT_TRUE(At(0)->fixed);
    EXPECT_TRUE(At(15)->fixed);
    int first = 0;
    for (int i = 1; i <= 14; ++i)
    {
        SCOPED_TRACE(i);
        if (draws[i] == 0)
            EXPECT_EQ(At(i)->angle, At(0)->angle) << "drawn 0: solved as built";
        else
            EXPECT_NEAR(At(i)->angle, At(0)->angle + float(draws[i]) * QstMG_antenna::kEighth, 1e-5f);
        // The first turned satellite still receives the beam of the one before it but sends its
        // own elsewhere, so it is the last active one.
        if (draws[i] != 0 && !first)
            first = i;
    }
    EXPECT_EQ(Carrying(), Upto(first)) << "the signal ends at the first turned satellite";

    // A press 25 from every satellite turns nothing.
    Click(StationX(3), kLineY + 25);
    // Halfway between satellites 3 and 4, so 30 from both and out of reach of either.
    Click(StationX(3) + 30, kLineY);
    Frames(1);
    EXPECT_TRUE(sounds.empty());

    int presses = 0;
    // A satellite drawn d is d eighths past the solution, and each press adds one more, so the
    // rest of the full circle is needed: 5 presses for d = 3, none for d = 0.
    for (int i = 1; i <= 14; ++i)
        for (int n = 0; n < (8 - draws[i]) % 8; ++n, ++presses)
        {
            Click(StationX(i), kLineY);
            // Lets the turn finish, since a press during it would be lost and the count would no
            // longer fit.
            Seconds(0.5f);
        }
    EXPECT_EQ(Plays(L"true_signal"), presses);
    EXPECT_EQ(Carrying(), Upto(15));
    // The two waits lie on either side of the one second hold: no win after 0.3 s, a win by 1.1 s.
    Seconds(0.3f);
    EXPECT_EQ(Wins(), 0);
    Seconds(0.8f);
    EXPECT_EQ(Wins(), 1) << "the lamp held for a second";
    EXPECT_EQ(Plays(L"sputnik_win"), 1);
    Seconds(1.0f);
    EXPECT_EQ(Plays(L"sputnik_win"), 1);
    EXPECT_EQ(Wins(), 1);
    Drawn();
}

TEST_F(Antenna, BeamsEndAtTheEdgeAtObstaclesAndAtStationsThatHaveTheSignal)
{
    ASSERT_NE(Make(), nullptr);
    Straighten();
    EXPECT_EQ(Carrying(), Upto(15));
    EXPECT_EQ(At(1)->next, At(2));
    EXPECT_EQ(At(1)->beamLength, 56.0f) << "4 from the next centre";
    EXPECT_EQ(At(15)->beamLength, 0.0f) << "the goal sends nothing on";

    // Up the screen to the board's top edge.
    At(1)->angle = 0.0f;
    // GetBeamLength also sets next: it still pointed at satellite 2 before this call and is null
    // after it.
    EXPECT_EQ(game->GetBeamLength(At(1)), float(kLineY));
    EXPECT_EQ(At(1)->next, nullptr);

    // Satellite 2 pointed back at satellite 1: the signal goes no further.
    At(1)->angle = At(0)->angle;
    At(1)->beamLength = 0.0f;
    // The solved angle points right, so its negative points left along the same line.
    At(2)->angle = -At(0)->angle;
    At(2)->beamLength = 0.0f;
    game->UpdateSignal();
    EXPECT_EQ(At(2)->next, At(1));
    EXPECT_EQ(Carrying(), Upto(2));
    // The indicators need time to fill; after this wait a dark one is really without signal and
    // not just late.
    Seconds(1.1f);
    EXPECT_EQ(game->m_indicators[3].level, 0.0f);
    EXPECT_EQ(game->m_indicators[2].level, 1.0f);

    // An opaque obstacles picture stops every beam at its first step.
    ASSERT_NE(Make(Relay({}, 0xFF000000u)), nullptr);
    EXPECT_EQ(At(0)->beamLength, 1.0f);
    EXPECT_EQ(At(0)->next, nullptr);
    EXPECT_EQ(Carrying(), Upto(0));
}

TEST_F(Antenna, ATurningSatelliteCutsTheSignalAfterIt)
{
    ASSERT_NE(Make(), nullptr);
    Straighten();
    Click(StationX(3), kLineY);
    EXPECT_TRUE(At(3)->turning);
    EXPECT_EQ(At(3)->targetAngle, At(0)->angle + QstMG_antenna::kEighth);
    Frames(1);
    EXPECT_EQ(Carrying(), Upto(3));
    // A press on a turning satellite is lost.
    Click(StationX(3), kLineY);
    EXPECT_EQ(Plays(L"true_signal"), 1);
    Seconds(0.5f);
    EXPECT_FALSE(At(3)->turning);
    EXPECT_EQ(At(3)->angle, At(0)->angle + QstMG_antenna::kEighth);
    EXPECT_EQ(At(3)->next, nullptr);
    // Satellite 3 stands at (260, 400). Half a right angle off the line, the beam climbs 400 to
    // the edge and covers about 566.
    EXPECT_GT(At(3)->beamLength, 500.0f) << "off the line to the top edge";
    EXPECT_EQ(Carrying(), Upto(3));
    Seconds(1.0f);
    EXPECT_EQ(game->m_indicators[4].level, 0.0f);

    // A press between two satellites closer than 20 to both turns both.
    ASSERT_NE(Make(Relay({{2, StationX(1) + 30}})), nullptr);
    // Drops the sounds of the turn above, so the count below covers only this press.
    sounds.clear();
    Click(StationX(1) + 15, kLineY);
    EXPECT_TRUE(At(1)->turning);
    EXPECT_TRUE(At(2)->turning);
    EXPECT_EQ(Plays(L"true_signal"), 2);
}

TEST_F(Antenna, MissingPicturesNeverHangOrWin)
{
    // No obstacles image: every trace ends at its first step.
    ASSERT_NE(Make(Relay({}, 0, "mini_game/_obstacles_hide")), nullptr);
    EXPECT_FALSE(game->m_isBoardEmpty);
    EXPECT_EQ(At(0)->beamLength, 1.0f);
    Straighten();
    EXPECT_EQ(Carrying(), Upto(0));
    Drawn();
    // Nor with the image released.
    ASSERT_NE(Make(), nullptr);
    // The obstacles image is read at each trace: without it the beam stops after one step, and
    // once it is loaded again the full 56 come back without a rebuild.
    field->ReleaseResources();
    EXPECT_EQ(game->GetBeamLength(At(0)), 1.0f);
    field->LoadResources();
    EXPECT_EQ(game->GetBeamLength(At(0)), 56.0f);

    // Unlike the obstacles picture, any one of these leaves the board without stations and
    // indicators.
    for (const char* missing : {"mini_game/sattelites_hide/7", "indicator/lamp", "mini_game/persei_ac"})
    {
        SCOPED_TRACE(missing);
        m_log.entries.clear();
        ASSERT_NE(Make(Relay({}, 0, missing)), nullptr);
        EXPECT_TRUE(game->m_isBoardEmpty);
        // Widens the name character by character, which is enough because these layer names are
        // plain ASCII.
        EXPECT_TRUE(Logged(L"mg/" + std::wstring(missing, missing + std::strlen(missing))));
        EXPECT_TRUE(game->m_stations.empty());
        EXPECT_TRUE(game->m_indicators.empty());
        Click(StationX(1), kLineY);
        Seconds(2.0f);
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(Wins(), 0);
        Drawn();
    }
}

} // namespace
