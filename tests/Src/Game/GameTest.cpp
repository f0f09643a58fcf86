#include "Src/Game/Game.h"

#include "Corvane/Core/Resource/ResourceManager.h"

#include <gtest/gtest.h>

namespace
{

TEST(GameTest, LoadFontHandsOutTheManagedFontBoundToTheApplicationsRenderer)
{
    auto* game = dynamic_cast<Game*>(app::Application::Instance());
    ASSERT_NE(game, nullptr);
    resource::ResPtr<render::BMFont> font;
    // No such description: the font is still the manager's, and the load result is handed back.
    EXPECT_NE(game->LoadFont(L"no/such/font", font), CV_OK);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetPageRender(), game->GetRender());
    resource::ResPtr<render::BMFont> again;
    EXPECT_NE(game->LoadFont(L"no/such/font", again), CV_OK);
    EXPECT_EQ(again.Get(), font.Get());
}

} // namespace
