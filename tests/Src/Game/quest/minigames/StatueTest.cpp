#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/QstMG_statue.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;
using Part = TStatuePart;

// Statue i (1 to 10) 80 px wide, 90 apart: head 300-380, torso 380-500, feet 500-600.
int StatueX(int i) { return 60 + (i - 1) * 90; }
constexpr int kTop[] = {500, 380, 300}, kHeight[] = {100, 120, 80};
int PartY(int type) { return kTop[type] + kHeight[type] / 2; }

std::vector<LayerRow> Statues(const std::string& missing = "")
{
    std::vector<LayerRow> rows;
    for (int i = 1; i <= 10; ++i)
    {
        char number[12];
        std::snprintf(number, sizeof number, "%03d", i);
        const int x = StatueX(i);
        rows.push_back({std::string("QL_statues/") + number + "/total", x, 300, 80, 300});
        rows.push_back({std::string("QL_statues/") + number + "/feet", x, kTop[0], 80, kHeight[0]});
        rows.push_back({"QL_statues/torso/0_" + std::to_string(i), x, kTop[1], 80, kHeight[1]});
        rows.push_back({"QL_statues/head/" + std::to_string(i), x, kTop[2], 80, kHeight[2]});
    }
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

class StatuePuzzle : public MinigameTest
{
protected:
    ~StatuePuzzle() override { unsetenv("CORVANE_MINIGAME_SEED"); }

    QstMG_statue* Make()
    {
        setenv("CORVANE_MINIGAME_SEED", "56", 1);
        game = BuildAs<QstMG_statue>("statue_mg", Statues());
        return game;
    }
    // The statue (0 to 9) whose own part of that type stands on statue s.
    int OwnerOfPartOn(int s, int type) const
    {
        const Part* part = game->m_statues[size_t(s)]->parts[size_t(type)];
        for (size_t j = 0; j < game->m_statues.size(); ++j)
            if (game->m_statues[j]->ownParts[size_t(type)] == part)
                return int(j);
        return -1;
    }
    std::vector<int> Board(int type) const
    {
        std::vector<int> owners;
        for (int s = 0; s < 10; ++s)
            owners.push_back(OwnerOfPartOn(s, type));
        return owners;
    }
    // Drags the part standing on statue "from" onto statue "to" (0 to 9).
    void Move(int type, int from, int to)
    {
        Drag(StatueX(from + 1) + 40, PartY(type), StatueX(to + 1) + 40, PartY(type));
    }
    // Every statue gets its own torso and head back, one swap at a time; unless finished, the
    // last swap is left in flight.
    void Solve(bool finish = true)
    {
        bool first = true;
        for (int type : {int(Part::kTorso), int(Part::kHead)})
            for (int s = 0; s < 10; ++s)
            {
                if (OwnerOfPartOn(s, type) == s)
                    continue;
                if (!std::exchange(first, false))
                    Seconds(1.5f);
                int from = 0;
                while (OwnerOfPartOn(from, type) != s)
                    ++from;
                Move(type, from, s);
            }
        if (finish)
            Seconds(1.5f);
    }
    // The colour of the quad last drawn on that box, or 0.
    static uint32_t ColourOf(const std::vector<int>& box)
    {
        uint32_t colour = 0;
        for (const quest_test::DrawnQuad& quad : quest_test::DrawnQuads())
            if (quad.box == box)
                colour = quad.diffuse;
        return colour;
    }

    QstMG_statue* game = nullptr;
};

TEST_F(StatuePuzzle, TheSeededMixingGivesTheGeneratorsBoard)
{
    ASSERT_NE(Make(), nullptr);
    // The same draws replayed here: a pass drawing one statue twice draws no third number.
    std::vector<int> torsos(10), heads(10);
    for (int s = 0; s < 10; ++s)
        torsos[size_t(s)] = heads[size_t(s)] = s;
    std::srand(56);
    for (int pass = 0; pass < 100; ++pass)
    {
        const int a = std::rand() % 10, b = std::rand() % 10;
        if (a == b)
            continue;
        std::vector<int>& kind = 1 + (std::rand() & 1) == 1 ? torsos : heads;
        std::swap(kind[size_t(a)], kind[size_t(b)]);
    }
    EXPECT_EQ(Board(Part::kTorso), torsos);
    EXPECT_EQ(Board(Part::kHead), heads);
    // The demo generator's copy of rand() for seed 56.
    EXPECT_EQ(Board(Part::kTorso), (std::vector<int>{4, 1, 5, 7, 3, 2, 9, 0, 6, 8}));
    EXPECT_EQ(Board(Part::kHead), (std::vector<int>{0, 1, 7, 6, 5, 3, 2, 4, 9, 8}));
    EXPECT_EQ(Board(Part::kFeet), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A part stands where its slot is, locked when it is its statue's own.
    for (int s = 0; s < 10; ++s)
        for (int type = 0; type < 3; ++type)
        {
            const Part* part = game->m_statues[size_t(s)]->parts[size_t(type)];
            EXPECT_EQ(part->x, float(StatueX(s + 1) + 40));
            EXPECT_EQ(part->y, float(PartY(type)));
            EXPECT_EQ(part->inPlace, OwnerOfPartOn(s, type) == s);
        }
}

TEST_F(StatuePuzzle, OnlyAPartOfTheSameKindTradesPlaces)
{
    ASSERT_NE(Make(), nullptr);
    // Statue 1 (index 0) carries statue 5's torso and its own head; statue 3's head is statue 8's.
    struct Case
    {
        const char* what;
        int type, from;
        int toX, toY;
        bool swaps;
    } cases[] = {
        {"a torso on a head", Part::kTorso, 0, StatueX(3) + 40, PartY(Part::kHead), false},
        {"a head on a torso", Part::kHead, 2, StatueX(3) + 40, PartY(Part::kTorso), false},
        {"a torso on a home torso", Part::kTorso, 0, StatueX(2) + 40, PartY(Part::kTorso), false},
        {"a torso on feet", Part::kTorso, 0, StatueX(4) + 40, PartY(Part::kFeet), false},
        {"a torso on empty ground", Part::kTorso, 0, 20, 100, false},
        {"a torso on a loose torso", Part::kTorso, 0, StatueX(3) + 40, PartY(Part::kTorso), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<int> before = Board(c.type);
        Part* held = game->m_statues[size_t(c.from)]->parts[size_t(c.type)];
        Drag(StatueX(c.from + 1) + 40, PartY(c.type), c.toX, c.toY);
        EXPECT_TRUE(held->moving);
        EXPECT_EQ(game->m_held == held, !c.swaps) << "a part flying back is still drawn on top";
        Seconds(1.5f);
        EXPECT_FALSE(held->moving);
        EXPECT_EQ(Board(c.type) != before, c.swaps);
        if (!c.swaps)
        {
            EXPECT_EQ(held->x, float(StatueX(c.from + 1) + 40)) << "back where it was picked up";
            EXPECT_EQ(held->y, float(PartY(c.type)));
        }
    }
}

TEST_F(StatuePuzzle, EachArrivingPartPlaysItsOwnSoundAndLocksAtHome)
{
    ASSERT_NE(Make(), nullptr);
    // Statue 1 holds statue 5's torso and statue 5 holds statue 4's: swapping them brings statue
    // 5's torso home and sends statue 4's to statue 1.
    Part* fifth = game->m_statues[0]->parts[Part::kTorso];
    Part* fourth = game->m_statues[4]->parts[Part::kTorso];
    ASSERT_EQ(fifth, game->m_statues[4]->ownParts[Part::kTorso]);
    ASSERT_EQ(fourth, game->m_statues[3]->ownParts[Part::kTorso]);
    Move(Part::kTorso, 0, 4);
    Seconds(1.5f);
    EXPECT_EQ(Plays(L"true_element"), 1);
    EXPECT_EQ(Plays(L"move_element"), 1);
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(fifth->inPlace);
    EXPECT_FALSE(fourth->inPlace);
    // Home: locked and drawn a little darker; a loose part in full colour.
    const int x5 = StatueX(5), x1 = StatueX(1);
    Drawn();
    EXPECT_EQ(ColourOf({x5, kTop[1], x5 + 80, kTop[1] + kHeight[1]}), 0xFFCCCCCCu);
    EXPECT_EQ(ColourOf({x1, kTop[1], x1 + 80, kTop[1] + kHeight[1]}), 0xFFFFFFFFu);
    Move(Part::kTorso, 4, 0);
    EXPECT_FALSE(fifth->moving) << "a part at home is not picked up";
    EXPECT_EQ(game->m_held, nullptr);
}

TEST_F(StatuePuzzle, AStatueShowsWholeAndTheLastArrivalWinsOnce)
{
    ASSERT_NE(Make(), nullptr);
    // Statue 2 (index 1) has its torso and head: whole from the start.
    EXPECT_TRUE(game->m_statues[1]->whole);
    const auto boxes = Drawn();
    EXPECT_TRUE(Has(boxes, StatueX(2), 300, StatueX(2) + 80, 600));
    EXPECT_FALSE(Has(boxes, StatueX(2), kTop[1], StatueX(2) + 80, kTop[1] + kHeight[1]));
    EXPECT_FALSE(Has(boxes, StatueX(1), 300, StatueX(1) + 80, 600));
    Solve();
    Seconds(1);
    for (const auto& statue : game->m_statues)
        EXPECT_TRUE(statue->whole);
    EXPECT_EQ(Wins(), 1);
    EXPECT_EQ(Plays(L"win_statue"), 1);
    Seconds(1);
    EXPECT_EQ(Wins(), 1);
    EXPECT_TRUE(Has(Drawn(), StatueX(1), 300, StatueX(1) + 80, 600));
}

TEST_F(StatuePuzzle, TheArrivingPartsReachTheirOwnPuzzleWhenANewerOneCameAndWent)
{
    ASSERT_NE(Make(), nullptr);
    auto olderScene = std::move(scene);
    QstFieldMinigame* olderField = std::exchange(field, nullptr);
    QstMG_statue* older = game;
    ASSERT_NE(Make(), nullptr);
    ASSERT_NE(game, older);
    // The newer one set aside; the older one solved up to its last swap, still in flight.
    auto newerScene = std::move(scene);
    QstFieldMinigame* newerField = field;
    scene = std::move(olderScene);
    field = olderField;
    game = older;
    Solve(false);
    Frames(1);
    // The newer one goes while the older one's parts fly.
    newerField->ReleaseResources();
    newerScene.reset();
    EXPECT_EQ(Wins(), 0);
    Seconds(1.5f);
    EXPECT_EQ(Wins(), 1) << "the older puzzle checked its own board";
    for (const auto& statue : game->m_statues)
        EXPECT_TRUE(statue->whole);
}

TEST_F(StatuePuzzle, AMissingPictureLeavesAnEmptyBoard)
{
    Build("statue_mg", Statues("QL_statues/head/7"));
    game = dynamic_cast<QstMG_statue*>(field);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(Logged(L"no layer \"mg/QL_statues/head/7\""));
    EXPECT_TRUE(game->m_statues.empty());
    Move(Part::kTorso, 0, 2);
    Seconds(1);
    Drawn();
    EXPECT_EQ(Wins(), 0);
    EXPECT_TRUE(sounds.empty());
}

} // namespace
