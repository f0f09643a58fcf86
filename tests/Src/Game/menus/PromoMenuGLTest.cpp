// Main menus one after the other, as the game shows them, with pages that hold a texture of the
// menu's device: every visit hands back what it made. Under LeakSanitizer a device or page left
// behind is reported as well.

#include "FakePage.h"
#include "MenuTest.h"

#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/menus/MainMenu.h"
#include "Src/Game/menus/PromoDisplay.h"

#include <cstdlib>
#include <memory>

namespace
{

class ServicesWithRenderer : public menu_test::MenuServices
{
public:
    using MenuServices::MenuServices;
    render::Render* Renderer() const override { return m_game->GetRender(); }
};

class PromoMenuGL : public menu_test::MenuTest
{
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    void SetUp() override
    {
        auto* g = dynamic_cast<Game*>(app::Application::Instance());
        ASSERT_NE(g, nullptr);
        if (!g->GetRender())
        {
            // Kept for the process, as the game keeps its window: the renderer's textures are
            // shared through the resource cache beyond one test.
            static auto* window = new app::WindowOSX(nullptr, false, false, false);
            ASSERT_EQ(window->Create(0, 0, 1024, 768, false, L"test"), CV_OK);
            auto gl = std::make_unique<render::RenderOSX>();
            render::tagRenderSettings settings;
            settings.width = 1024;
            settings.height = 768;
            ASSERT_EQ(gl->Init(window, settings), CV_OK);
            g->SetRender(std::move(gl));
        }
        MenuTest::SetUp();
        ASSERT_TRUE(menu_test::WriteSet("data.dat/gui/main_menu_final", menu_test::MenuLayers()));
        services = std::make_unique<ServicesWithRenderer>(game);
        services->makeMoreGames = [this](tidelink::IGraphicsDevice* d)
        { return new menu_test::FakePage(log, "more", d, true); };
        services->makeLanding = [this](tidelink::IGraphicsDevice* d)
        { return new menu_test::FakePage(log, "landing", d, true); };
    }

    size_t PageTextures() const
    {
        size_t n = 0;
        for (render::Texture* texture : game->GetRender()->GetTextures())
            n += dynamic_cast<render::TextureTideLink*>(texture) ? 1 : 0;
        return n;
    }

    menu_test::FakePage::Log log;
    std::unique_ptr<ServicesWithRenderer> services;
};

TEST_F(PromoMenuGL, TenVisitsLeaveOneDeviceAndOnlyTheStandingMenusTextures)
{
    std::unique_ptr<MainMenu> standing;
    size_t texturesAfterFirst = 0;
    for (int visit = 0; visit < 10; ++visit)
    {
        // As the game switches boards: the next menu is built before the one it replaces goes.
        auto next = std::make_unique<MainMenu>(services.get());
        ASSERT_EQ(next->Init(), CV_OK) << visit;
        standing = std::move(next);
        auto* more = static_cast<menu_test::FakePage*>(standing->GetMoreGamesPage());
        ASSERT_NE(more, nullptr);
        ASSERT_NE(more->texture, nullptr) << "the page's picture is a texture of the device";
        EXPECT_EQ(more->Device(), standing->GetPromoDisplay());
        EXPECT_EQ(services->mPromoDisplay, standing->GetPromoDisplay());
        EXPECT_EQ(PageTextures(), 2u) << visit;
        EXPECT_EQ(log.destroyed, 2 * visit);
        if (visit == 0)
            texturesAfterFirst = game->GetRender()->GetTextures().size();
        else
            EXPECT_EQ(game->GetRender()->GetTextures().size(), texturesAfterFirst) << visit;
    }
    standing.reset();
    EXPECT_EQ(log.made, 20);
    EXPECT_EQ(log.destroyed, 20);
    EXPECT_EQ(PageTextures(), 0u);
    EXPECT_EQ(services->mPromoDisplay, nullptr);
}

} // namespace
