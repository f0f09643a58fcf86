/*
 * Plays the laser and disc puzzle on a generated 4 x 3 board and checks how presses and drags turn
 * discs, how a turn moves the gems, and when a laser gets through its row. Make opens the puzzle,
 * GemBeside and ColourLine find gems by where they lie, and the tests send mouse events and then
 * run frames. Turns start on the mouse event itself but need frames to finish, and the lasers are
 * followed up in those frames too, so most checks depend on running enough of them. Discs are
 * counted from 0 here, while their layers and the solution script count from 1.
 */
#include "MinigameHarness.h"

#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/quest/minigames/QstMG_scales.h"

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;
using Lens = TQstMG_scalesLens;

constexpr float kPi = std::numbers::pi_v<float>;

// The demo's board: 140 px discs on a 4 x 3 grid 180 apart, gems 30 x 14.
int DiscX(int i) { return 230 + i % 4 * 180; }
// Disc 5 is column 1, row 1: (230 + 180, 200 + 180) = (410, 380). Half the spacing, 90, is the
// distance from a disc's centre to the gems around it.
int DiscY(int i) { return 200 + i / 4 * 180; }
// Between discs 0, 1, 4 and 5: on no disc.
constexpr int kGapX = 320, kGapY = 290;

std::vector<LayerRow> Board(const std::string& missing = "")
{
    std::vector<LayerRow> rows;
    // One colour per row of four: i / 4 gives green for layers 1 to 4, blue for 5 to 8, red for 9
    // to 12.
    const char* colours[] = {"green", "blue", "red"};
    for (int i = 0; i < 12; ++i)
        rows.push_back({std::string(colours[i / 4]) + "/" + std::to_string(i + 1), DiscX(i) - 70, DiscY(i) - 70, 140, 140});
    // The four gem pictures share one place; where the gems lie on the board comes from the
    // puzzle's layout, not from these rows.
    for (const char* gem : {"white", "green", "blue", "red"})
        rows.push_back({std::string("gems/") + gem, 0, 740, 30, 14});
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

class LaserScales : public MinigameTest
{
protected:
    QstMG_scales* Make()
    {
        game = BuildAs<QstMG_scales>("scales_mg", Board());
        return game;
    }
    // Only this file loads these effects, and only after its case without them.
    static void LoadEffects()
    {
        // The text goes into the shared particle system, not into a puzzle, so it has to be loaded
        // before the Make that should find the effects.
        std::string text = "<effects version=\"1\"><atlas file=\"fx_atlas.png\" width=\"64\" height=\"64\"/>";
        for (const char* name : {"light_5", "ls_green", "ls_blue", "ls_red"})
            text += std::string("<emitter name=\"") + name + "\"><particles max=\"1\"/></emitter>";
        render::ParticleSystem::Instance()->LoadFromMemory((text + "</effects>").c_str(),
                                                          quest_test::TheGame()->GetRender());
    }
    TQstMG_scalesCircle& Disc(int i) { return *game->m_discs[size_t(i)]; }
    // The gems lying on the middle of the disc's edge that way.
    std::vector<Lens*> GemsAt(float x, float y)
    {
        std::vector<Lens*> out;
        for (auto& gem : game->m_gems)
        {
            const auto c = gem->Centre();
            // Neighbouring gem places are at least 127 apart (90 across and 90 down), so 10 allows
            // for rounding without ever reaching a second place.
            if (std::hypot(c.x - x, c.y - y) < 10)
                out.push_back(gem.get());
        }
        return out;
    }
    Lens* GemBeside(int disc, int dx, int dy)
    {
        // A gem between two discs can be asked for from either side: (5, 90, 0) and (6, -90, 0)
        // are the same place.
        auto found = GemsAt(float(DiscX(disc) + dx), float(DiscY(disc) + dy));
        // Null for an empty place and also for a doubly filled one, so a null check on the result
        // covers both.
        return found.size() == 1 ? found[0] : nullptr;
    }
    // Every gem on row r's line coloured as given.
    void ColourLine(int r, int colour)
    {
        // A row's line holds five gems: one before each of its four discs and one after the last.
        // Those above and below the discs are 90 off the line and keep their colour.
        for (auto& gem : game->m_gems)
            if (std::fabs(gem->Centre().y - float(DiscY(4 * r))) < 10)
                gem->colour = colour;
    }
    // A counter-clockwise drag over disc i released on the gap: from above the centre to its left.
    void DragBack(int i)
    {
        const int x = DiscX(i), y = DiscY(i);
        field->MouseMove(x, y - 40);
        field->MouseDown(x, y - 40, 1, 1);
        // 5 px is too short to turn anything; the next move, 40 across and 40 down from the press,
        // starts the turn.
        field->MouseDrag(x - 5, y - 40);
        field->MouseDrag(x - 40, y);
        // Leaving the disc before the release keeps the release from counting as a click on it.
        field->MouseDrag(kGapX, kGapY);
        field->MouseUp(kGapX, kGapY, 1, 1);
    }

    QstMG_scales* game = nullptr;
};

TEST_F(LaserScales, TheLayoutPlacesThirtyOneGemsOnTheEdges)
{
    ASSERT_NE(Make(), nullptr);
    // 3 rows of 5 gems beside the discs and 4 columns of 4 above and below them: 15 + 16 = 31.
    ASSERT_EQ(game->m_gems.size(), 31u);
    int counts[5] = {};
    for (const auto& gem : game->m_gems)
        ++counts[gem->colour];
    EXPECT_EQ(counts[Lens::kWhite], 16);
    EXPECT_EQ(counts[Lens::kGreen], 5);
    EXPECT_EQ(counts[Lens::kBlue], 5);
    EXPECT_EQ(counts[Lens::kRed], 5);
    struct Case
    {
        int disc, dx, dy, colour;
    } cases[] = {
        {0, 0, -90, Lens::kGreen},  {0, -90, 0, Lens::kRed},  {0, 90, 0, Lens::kWhite}, {3, 90, 0, Lens::kBlue},
        {7, 90, 0, Lens::kRed},     {4, 0, 90, Lens::kWhite}, {8, -90, 0, Lens::kBlue}, {11, 0, 90, Lens::kBlue},
        {9, 90, 0, Lens::kGreen},   {1, 0, 90, Lens::kRed},
    };
    for (const Case& c : cases)
    {
        Lens* gem = GemBeside(c.disc, c.dx, c.dy);
        ASSERT_NE(gem, nullptr) << c.disc << " " << c.dx << "," << c.dy;
        EXPECT_EQ(gem->colour, c.colour) << c.disc << " " << c.dx << "," << c.dy;
    }
    // Across the edge: a gem above a disc lies flat, one beside it stands up.
    const Lens* above = GemBeside(0, 0, -90);
    const Lens* beside = GemBeside(0, 90, 0);
    ASSERT_TRUE(above && beside);
    // The 30 x 14 gem shows its turn in its box: 30 wide and 14 high above the disc, 14 wide and
    // 30 high beside it.
    const auto box = Drawn();
    EXPECT_TRUE(Has(box, DiscX(0) - 15, DiscY(0) - 97, DiscX(0) + 15, DiscY(0) - 83));
    EXPECT_TRUE(Has(box, DiscX(0) + 83, DiscY(0) - 15, DiscX(0) + 97, DiscY(0) + 15));
}

TEST_F(LaserScales, ClicksAndDragsTurnTheWayTheyGo)
{
    ASSERT_NE(Make(), nullptr);
    struct Case
    {
        const char* what;
        int dx0, dy0, dx1, dy1; // press and move, from the centre of disc 5
        // With y pointing down, going from above the centre to its right is clockwise, and
        // clockwise lowers the angle.
        float turn;             // target minus start; 0 for none
    } cases[] = {
        {"clockwise drag", 0, -40, 40, 0, -kPi / 2},
        {"counter-clockwise drag", 0, -40, -40, 0, kPi / 2},
        {"drag of 30 px", 0, -40, 30, -40, 0},
        {"drag of 31 px", 0, -40, 31, -40, -kPi / 2},
    };
    const int x = DiscX(5), y = DiscY(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The disc keeps its angle from case to case, so each turn is measured from here.
        const float start = Disc(5).angle;
        field->MouseDown(x + c.dx0, y + c.dy0, 1, 1);
        field->MouseDrag(x + c.dx0, y + c.dy0);
        field->MouseDrag(x + c.dx1, y + c.dy1);
        // Checked before the release: the drag itself starts the turn once it is longer than 30
        // px.
        EXPECT_EQ(Disc(5).turning, c.turn != 0);
        if (c.turn != 0)
        {
            EXPECT_FLOAT_EQ(Disc(5).targetAngle - start, c.turn);
        }
        EXPECT_EQ(Plays(L"click_element"), c.turn != 0 ? 1 : 0);
        field->MouseUp(kGapX, kGapY, 1, 1);
        Seconds(1);
        EXPECT_FALSE(Disc(5).turning);
        EXPECT_FLOAT_EQ(Disc(5).angle - start, c.turn) << "a release off the disc turns nothing more";
        // Emptied so that the next case's count of one starts from nothing.
        sounds.clear();
    }
    // A click turns clockwise; a click while turning does nothing.
    const float start = Disc(5).angle;
    EXPECT_TRUE(Click(x, y));
    Click(x, y);
    EXPECT_FLOAT_EQ(Disc(5).targetAngle - start, -kPi / 2);
    EXPECT_EQ(Plays(L"click_element"), 1);
    Seconds(1);
    // A drag turn, then the release on the same disc once it is over: one more clockwise turn.
    field->MouseDown(x, y - 40, 1, 1);
    field->MouseDrag(x, y - 40);
    field->MouseDrag(x - 40, y);
    // The drag's turn has to be over by the release; a disc that is still turning would ignore the
    // click.
    Seconds(1);
    field->MouseUp(x - 40, y, 1, 1);
    EXPECT_TRUE(Disc(5).turning);
    EXPECT_FLOAT_EQ(Disc(5).targetAngle - start, -kPi / 2) << "clockwise, counter-clockwise, clockwise";
    Seconds(1);
    // Pressed on disc 5, released on disc 6: nothing turns.
    sounds.clear();
    field->MouseDown(x, y, 1, 1);
    field->MouseUp(DiscX(6), DiscY(6), 1, 1);
    EXPECT_FALSE(Disc(5).turning);
    EXPECT_FALSE(Disc(6).turning);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(LaserScales, ATurnCarriesItsFourGemsAQuarterClockwiseAndBlocksItsNeighbours)
{
    ASSERT_NE(Make(), nullptr);
    // Taken before the click, so that the same gem objects can be looked for at their new places
    // afterwards.
    Lens* top = GemBeside(5, 0, -90);
    Lens* right = GemBeside(5, 90, 0);
    Lens* bottom = GemBeside(5, 0, 90);
    Lens* left = GemBeside(5, -90, 0);
    ASSERT_TRUE(top && right && bottom && left);
    Click(DiscX(5), DiscY(5));
    // Pressed before a frame has passed, and while it turns: the neighbours share a gem with it.
    for (int neighbour : {1, 4, 6, 9})
    {
        Click(DiscX(neighbour), DiscY(neighbour));
        EXPECT_FALSE(Disc(neighbour).turning) << neighbour;
    }
    // Only 3 frames in, disc 5 is still on its way, so this covers the block during the movement
    // as well as before it.
    Frames(3);
    Click(DiscX(6), DiscY(6));
    EXPECT_FALSE(Disc(6).turning);
    // Disc 7 is two columns away; its left gem lies between discs 6 and 7, out of reach of disc 5.
    Click(DiscX(7), DiscY(7));
    EXPECT_TRUE(Disc(7).turning) << "shares no gem with disc 5";
    Seconds(1);
    // Each gem moves one place on: top to right, right to bottom, bottom to left, left to top.
    EXPECT_EQ(GemBeside(5, 90, 0), top);
    EXPECT_EQ(GemBeside(5, 0, 90), right);
    EXPECT_EQ(GemBeside(5, -90, 0), bottom);
    EXPECT_EQ(GemBeside(5, 0, -90), left);
    for (Lens* gem : {top, right, bottom, left})
        EXPECT_FALSE(gem->carried);
    // A gem left in this list or still marked as carried could keep the neighbours blocked after
    // the turn.
    EXPECT_TRUE(Disc(5).carriedGems.empty());
}

TEST_F(LaserScales, ALaserGetsThroughOnlyAlongItsOwnColour)
{
    ASSERT_NE(Make(), nullptr);
    // Gives the left lasers time to fade in fully before the exact comparison.
    Seconds(1);
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ(game->m_leftAlphas[r], 1.0f) << r;
        EXPECT_EQ(game->m_rightTargets[r], 0.0f) << r << ": the start layout blocks every row";
    }
    EXPECT_EQ(Plays(L"open_laser"), 0);

    // A white gem between discs 2 and 3: discs 0 to 2 lit, disc 3 dark.
    ColourLine(0, Lens::kGreen);
    // The recoloured gem is picked up by the following frames; no turn is needed.
    GemBeside(2, 90, 0)->colour = Lens::kWhite;
    Seconds(1);
    // A disc is lit when the laser gets past the gems before it, so the light shows how far along
    // the row it came.
    EXPECT_EQ(Disc(2).lightTarget, 1.0f);
    EXPECT_EQ(Disc(3).lightTarget, 0.0f);
    EXPECT_EQ(game->m_rightTargets[0], 0.0f);

    // The whole line green: through, "open_laser" again on every frame.
    GemBeside(2, 90, 0)->colour = Lens::kGreen;
    sounds.clear();
    Frames(10);
    EXPECT_EQ(game->m_rightTargets[0], 1.0f);
    EXPECT_EQ(Plays(L"open_laser"), 10);
    Seconds(1);
    EXPECT_EQ(game->m_rightAlphas[0], 1.0f);

    // Disc 0 turns: the row goes dark while it turns, and the white gem it brings below blocks it.
    Click(DiscX(0), DiscY(0));
    // One frame is enough for the targets to drop; the alphas follow over the next frames.
    Frames(1);
    EXPECT_EQ(game->m_leftTargets[0], 0.0f);
    EXPECT_EQ(game->m_rightTargets[0], 0.0f);
    Seconds(2);
    EXPECT_EQ(game->m_leftAlphas[0], 1.0f);
    EXPECT_EQ(game->m_rightAlphas[0], 0.0f) << "blocked again: out";
    // The gem from under disc 0 is now on its left edge, ahead of the disc, so the laser stops
    // before even the first disc.
    EXPECT_EQ(Disc(0).lightTarget, 0.0f);
    EXPECT_EQ(Wins(), 0);
}

TEST_F(LaserScales, TheFortySevenTurnSolutionWinsOnce)
{
    ASSERT_NE(Make(), nullptr);
    std::istringstream script("1< 4 5 6< 8 12 3 3 4 7 9 10< 6< 11< 7 3 8 8 12 12 8 8 4 1 5 9 10< 5 5 1< 7 11 12< 11< "
                              "5 6 5 6 7 3< 4 4 3 9< 10 10 9");
    std::string turn;
    int turns = 0;
    while (script >> turn)
    {
        // stoi stops at the '<', so "10<" gives disc 9, and the mark then selects the
        // counter-clockwise drag.
        const int disc = std::stoi(turn) - 1;
        if (turn.back() == '<')
            DragBack(disc);
        else
            Click(DiscX(disc), DiscY(disc));
        // A refused turn would spoil all the later ones, so the test stops here and names the
        // turn.
        ASSERT_TRUE(Disc(disc).turning) << "turn " << turns << ": " << turn;
        ++turns;
        EXPECT_EQ(Wins(), 0);
        // 42 frames, enough to finish a turn. The script often uses the same disc or a neighbour
        // next, which would be refused while this one moves.
        Seconds(0.7f);
    }
    EXPECT_EQ(turns, 47);
    Seconds(1);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(game->m_rightAlphas[r], 1.0f) << r;
    EXPECT_EQ(Wins(), 1);
    Seconds(1);
    EXPECT_EQ(Wins(), 1);
    // Unlike "open_laser", which plays on every frame a row is open, this one must not repeat.
    EXPECT_EQ(Plays(L"win_laser"), 1);
    EXPECT_EQ(Plays(L"click_element"), 47);
}

TEST_F(LaserScales, MissingEffectsAreLoggedOnceAndLeftOut)
{
    struct Case
    {
        const char* what;
        bool effects;
    } cases[] = {{"no effects", false}, {"effects loaded", true}};
    // The order matters: once loaded, the effects would be there for the case that needs them
    // absent.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.effects)
            LoadEffects();
        // Building writes the lines counted below, so earlier ones have to go first.
        m_log.entries.clear();
        ASSERT_NE(Make(), nullptr);
        int lines = 0;
        for (const std::wstring& line : m_log.entries)
            lines += line.find(L"no particle effect \"light_5\"") != std::wstring::npos;
        EXPECT_EQ(lines, c.effects ? 0 : 1) << "one line for the twelve lights";
        EXPECT_EQ(Logged(L"no particle effect \"ls_red\""), !c.effects);
        EXPECT_EQ(Disc(0).light != nullptr, c.effects);
        EXPECT_EQ(game->m_rightEmitters[2] != nullptr, c.effects);
        // Lit lights and lasers are advanced and drawn, or skipped.
        ColourLine(0, Lens::kGreen);
        Seconds(1);
        Drawn();
        // The row opens in both cases: effects change what is shown, not whether a laser gets
        // through.
        EXPECT_EQ(game->m_rightAlphas[0], 1.0f);
    }
}

TEST_F(LaserScales, AMissingPictureLeavesAnEmptyBoard)
{
    // Only one gem picture is left out, yet the discs, whose pictures are all there, are not made
    // either.
    Build("scales_mg", Board("gems/blue"));
    game = dynamic_cast<QstMG_scales*>(field);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(Logged(L"no layer \"mg/gems/blue\""));
    EXPECT_TRUE(game->m_discs.empty());
    EXPECT_TRUE(game->m_gems.empty());
    Click(DiscX(0), DiscY(0));
    Seconds(1);
    Drawn();
    // Having no row left to open must not count as solved.
    EXPECT_EQ(Wins(), 0);
    EXPECT_TRUE(sounds.empty());
}

} // namespace
