#include "Src/Game/app/Game.h"
#include "Src/Game/progress/QstTotemData.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(GameTest, AFontThatDoesNotLoadLeavesTheCallersHandleAsItWas)
{
    auto* game = dynamic_cast<Game*>(app::Application::Instance());
    ASSERT_NE(game, nullptr);
    resource::ResPtr<render::BMFont> held = resource::ResourceManager::Instance()->Get<render::BMFont>(L"held");
    resource::ResPtr<render::BMFont> font = held;
    // No such description: the load result is handed back and the handle keeps what it held.
    EXPECT_NE(game->LoadFont(L"no/such/font", 3.0f, font), CV_OK);
    EXPECT_EQ(font.Get(), held.Get());
    // The managed font was still bound to the application's renderer.
    resource::ResPtr<render::BMFont> managed = resource::ResourceManager::Instance()->Get<render::BMFont>(L"no/such/font");
    EXPECT_EQ(managed->GetPageRender(), game->GetRender());
}

TEST(GameTest, OneSeededGeneratorServesEveryRandomDraw)
{
    auto* game = dynamic_cast<Game*>(app::Application::Instance());
    ASSERT_NE(game, nullptr);
    auto draw = [game]
    {
        std::vector<float> values;
        for (int i = 0; i < 50; ++i)
        {
            values.push_back(float(game->RandomInt(10)));
            values.push_back(game->RandomUpTo(2.0f));
            values.push_back(game->RandomInRange({15.0f, 20.0f}));
        }
        return values;
    };
    game->SeedRandom(7);
    const std::vector<float> first = draw();
    game->SeedRandom(7);
    EXPECT_EQ(draw(), first);
    for (size_t i = 0; i < first.size(); i += 3)
    {
        EXPECT_GE(first[i], 0.0f);
        EXPECT_LE(first[i], 10.0f);
        EXPECT_EQ(first[i], float(int(first[i])));
        EXPECT_GE(first[i + 1], 0.0f);
        EXPECT_LE(first[i + 1], 2.0f);
        EXPECT_GE(first[i + 2], 15.0f);
        EXPECT_LE(first[i + 2], 20.0f);
    }
    EXPECT_EQ(game->RandomInt(0), 0);
    // The whole range of int stays defined.
    EXPECT_GE(game->RandomInt(2147483647), 0);
}

TEST(GameTest, RandomIntStaysBelowItsBound)
{
    auto* game = dynamic_cast<Game*>(app::Application::Instance());
    ASSERT_NE(game, nullptr);
    game->SeedRandom(1);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(game->RandomInt(1), 0);
    // Nothing to choose from (a random sound without sounds): 0, never below.
    EXPECT_EQ(game->RandomInt(0), 0);
    EXPECT_EQ(game->RandomInt(-4), 0);
    // The seed after this one draws r = 1 exactly: the product n counts as n - 1.
    const uint32_t beforeOne = 26244663;
    game->SeedRandom(beforeOne);
    EXPECT_EQ(math::Random<float>(), 1.0f);
    game->SeedRandom(beforeOne);
    EXPECT_EQ(game->RandomInt(7), 6);
    // The float draws come from the same sequence.
    game->SeedRandom(beforeOne);
    EXPECT_EQ(game->RandomBetween(2.0f, 5.0f), 5.0f);
    const float range[2] = {-1.0f, 1.0f};
    game->SeedRandom(beforeOne);
    EXPECT_EQ(game->RandomInRange(range), 1.0f);
    game->SeedRandom(beforeOne);
    EXPECT_EQ(game->RandomUpTo(3.0f), 3.0f);
}

TEST(GameTest, ShellMembersStartAsTheQuestCodeExpects)
{
    auto* game = dynamic_cast<Game*>(app::Application::Instance());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->mInterfaceOffset[0], -82);
    EXPECT_EQ(game->mInterfaceOffset[1], 0);
    EXPECT_FLOAT_EQ(game->mTextColor.r, 0.32549f);
    EXPECT_FLOAT_EQ(game->mTextColor.g, 0.172549f);
    EXPECT_FLOAT_EQ(game->mTextColor.b, 0.2f);
    for (const auto& font : game->mFonts)
        EXPECT_FALSE(font);
    EXPECT_FALSE(game->mMoviePlaying);
    ASSERT_NE(game->Player().mTotemData, nullptr);
    EXPECT_FALSE(game->Player().mTotemData->m_isOpened);
    // Without a renderer there is nothing to load pictures with.
    EXPECT_EQ(game->LoadImage(L"data.dat/gui/black_hole"), nullptr);

    game->SetCursorType(5);
    EXPECT_EQ(game->GetCursorType(), 5);
    // A video owns the cursor: the request waits for it to give the cursor back.
    game->SetVideoOwnsCursor(true);
    game->SetCursorType(3);
    EXPECT_EQ(game->GetCursorType(), 5);
    game->SetVideoOwnsCursor(false);
    EXPECT_EQ(game->GetCursorType(), 3);
}

} // namespace
