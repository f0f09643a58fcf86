#include "MinigameHarness.h"

#include "Support/FakeRender.h"

#include "Src/Game/quest/minigames/QstMG_fish.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;

// 30 cards 70 x 90 in a 6 x 5 grid 80 x 100 apart, in name order: "pairs/1", "pairs/1-1", ...
std::vector<LayerRow> Cards(const std::string& missing = "")
{
    std::vector<LayerRow> rows;
    for (int k = 1; k <= 15; ++k)
        for (const std::string& name : {"pairs/" + std::to_string(k), "pairs/" + std::to_string(k) + "-" + std::to_string(k)})
        {
            const int i = int(rows.size());
            if (name != missing)
                rows.push_back({name, 100 + i % 6 * 80, 100 + i / 6 * 100, 70, 90});
        }
    return rows;
}

class MemoryPairs : public MinigameTest
{
protected:
    // The centre of card i (vector order).
    bool Turn(int i) { return Click(100 + i % 6 * 80 + 35, 100 + i / 6 * 100 + 45); }
    QstMG_fishItem& Card(int i) { return *game->m_cards[size_t(i)]; }

    QstMG_fish* game = nullptr;
};

TEST_F(MemoryPairs, APairStaysOpenAndTwoStrangersCloseAgain)
{
    game = BuildAs<QstMG_fish>("fish_mg", Cards());
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->m_cards.size(), 30u);
    EXPECT_EQ(Card(0).partner, &Card(1));

    // Two cards of different pairs: decided only once both are fully open.
    Turn(0);
    Frames(10);
    Turn(2);
    Frames(27);
    EXPECT_EQ(Plays(L"razniy_zvuk"), 0) << "the second card is not fully open yet";
    Frames(4);
    EXPECT_EQ(Plays(L"razniy_zvuk"), 1);
    EXPECT_FALSE(Card(0).wantOpen);
    EXPECT_FALSE(Card(2).wantOpen);

    // A card while they close is refused; once closed the try ends.
    Frames(10);
    Turn(4);
    EXPECT_FALSE(Card(4).wantOpen) << "two cards still belong to the try";
    Turn(0);
    EXPECT_FALSE(Card(0).wantOpen) << "closing, not closed";
    Frames(30);
    EXPECT_EQ(Plays(L"razniy_zvuk"), 1) << "once";
    EXPECT_TRUE(game->m_open.empty());

    // A third card while two are open does nothing.
    Turn(0);
    Turn(1);
    Turn(3);
    EXPECT_FALSE(Card(3).wantOpen);
    EXPECT_EQ(game->m_open.size(), 2u);
    Frames(32);
    EXPECT_EQ(Plays(L"odinakoviy_zvuk"), 1);
    EXPECT_TRUE(Card(0).solved && Card(1).solved);
    EXPECT_TRUE(game->m_open.empty());
    Turn(0);
    EXPECT_TRUE(game->m_open.empty()) << "a solved card is not turned again";
}

TEST_F(MemoryPairs, AllPairsWinOnceWithOneVictorySound)
{
    game = BuildAs<QstMG_fish>("fish_mg", Cards());
    ASSERT_NE(game, nullptr);
    for (int i = 0; i < 30; i += 2)
    {
        Turn(i);
        Turn(i + 1);
        Frames(32);
    }
    EXPECT_EQ(Wins(), 1);
    EXPECT_EQ(Plays(L"pobeda"), 1);
    EXPECT_EQ(Plays(L"odinakoviy_zvuk"), 15);
    Frames(60);
    EXPECT_EQ(Wins(), 1);
    EXPECT_EQ(Plays(L"pobeda"), 1);
}

TEST_F(MemoryPairs, ClosedFacesAreDrawnTransparentAndOpenOnesInTheFieldsFade)
{
    game = BuildAs<QstMG_fish>("fish_mg", Cards());
    ASSERT_NE(game, nullptr);
    Turn(0);
    Frames(32);
    Drawn();
    // The alpha of the quad whose top-left corner is there; -1 when none is drawn.
    const auto alphaAt = [](int left, int top) {
        for (const auto& draw : quest_test::TheRender().draws)
            for (size_t v = 0; v + 3 < draw.vertices.size(); v += 4)
            {
                float l = 1e9f, t = 1e9f;
                for (size_t k = v; k < v + 4; ++k)
                    l = std::min(l, draw.vertices[k].x + 0.5f), t = std::min(t, draw.vertices[k].y + 0.5f);
                if (std::lround(l) == left && std::lround(t) == top)
                    return float(draw.vertices[v].diffuse >> 24) / 255.0f;
            }
        return -1.0f;
    };
    const float open = alphaAt(100, 100), closed = alphaAt(180, 100);
    EXPECT_FLOAT_EQ(open, 1.0f);
    EXPECT_LE(closed, 0.0f) << "a closed face is transparent or not drawn at all";
}

TEST_F(MemoryPairs, AnEmptyBoardIsNeverSolved)
{
    // The Part's empty board counts as all open and would run the win group on the first frame.
    Build("fish_mg", Cards("pairs/7-7"));
    auto* empty = dynamic_cast<QstMG_fish*>(field);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(Logged(L"no layer \"mg/pairs/7-7\""));
    EXPECT_TRUE(empty->m_cards.empty());
    Click(135, 145);
    Frames(60);
    EXPECT_EQ(Wins(), 0);
    EXPECT_EQ(Plays(L"pobeda"), 0);
}

} // namespace
