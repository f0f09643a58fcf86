#include "PageFolders.h"

#include "tidelink/Banner.h"

#include <memory>

namespace
{

using namespace tidelink;

// Banners on a plain page of a 480 x 320 device (UI scale 1, any texture size): "button.png" is
// 40 x 20, "one.png" 1 x 1.
class BannerTest : public PageFolders
{
protected:
    void SetUp() override
    {
        PageFolders::SetUp();
        device.viewport = {0, 0, 480, 320};
        device.flags = IGraphicsDevice::kAnyTextureSize;
        page.reset(new CBaseUI(&device, "cache/pages/", "banners"));
        page->SetEventHandler(&handler);
    }
    void TearDown() override
    {
        page.reset();
        PageFolders::TearDown();
    }

    CBannerItem& Banner(const std::string& id, std::initializer_list<std::pair<const char*, const char*>> lines)
    {
        std::set<std::string> rejected;
        const CBaseUI::TMaker make = [this](const std::string&, const std::string& key, const std::string& id) {
            return new CBannerItem(page.get(), key, id);
        };
        for (const auto& [name, value] : lines)
            page->ApplyPropertyLine(page->Elements(), "banner." + id + "." + name, value, make, rejected);
        auto& banner = static_cast<CBannerItem&>(*page->Elements().back());
        banner.Load(true);
        banner.Layout(device.viewport);
        banner.UpdateVisible();
        return banner;
    }

    // Updates every 20 ms until the banner leaves the state; the milliseconds that took, or -1.
    static KDint64 Leave(CBannerItem& banner, CBannerItem::EState state)
    {
        for (KDint64 waited = 0; waited <= 10000; waited += 20)
        {
            if (banner.State() != state)
                return waited;
            Advance(20);
            banner.Update();
        }
        return -1;
    }

    RecordingDevice device;
    SClickRecorder handler;
    std::unique_ptr<CBaseUI, SReleasePage> page;
};

TEST_F(BannerTest, ABannerWaitsSlidesInShowsAndSlidesOutFromItsEdge)
{
    const struct
    {
        const char* alignY;
        KDint32 restY;
        float shownOffset;
    } cases[] = {{"-1", -20, 20.0f}, {"1", 320, -20.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alignY);
        page->ClearElements();
        events.seen.clear();
        CBannerItem& banner = Banner("7", {{"image", "button.png"}, {"y", "100"}, {"align_y", c.alignY},
                                           {"label", "Seven"}, {"action", "https://example.com/seven"}});
        EXPECT_EQ(banner.m_y, c.restY) << "just outside the edge; its own y is ignored";
        EXPECT_EQ(banner.State(), CBannerItem::kDone);
        banner.Update();
        banner.Start(3000, 700, 3000);
        EXPECT_EQ(Leave(banner, CBannerItem::kWaiting), 3000);
        const KDint64 slide = Leave(banner, CBannerItem::kSlidingIn);
        EXPECT_GE(slide, 700);
        EXPECT_LE(slide, 760);
        EXPECT_FLOAT_EQ(banner.m_offsetY, c.shownOffset);
        EXPECT_EQ(events.seen, std::vector<std::string>{"overlay_show|banner|Seven"});
        EXPECT_EQ(banner.State(), CBannerItem::kShowing);
        EXPECT_EQ(Leave(banner, CBannerItem::kShowing), 3000);
        EXPECT_GE(Leave(banner, CBannerItem::kSlidingOut), 700);
        EXPECT_EQ(banner.State(), CBannerItem::kDone);
        EXPECT_FLOAT_EQ(banner.m_offsetY, 0.0f);
    }
}

TEST_F(BannerTest, OnlyABannerMostlyInViewTakesPresses)
{
    CBannerItem& banner = Banner("1", {{"image", "button.png"}, {"label", "One"}, {"button.normal", "one.png"},
                                       {"button.x", "39"}, {"button.y", "0"}});
    bool closed = false;
    banner.SetCloseHandler([&] { closed = true; });
    EXPECT_EQ(banner.CloseButton().Key(), "banner.1.button.close");
    EXPECT_EQ(banner.CloseButton().Id(), "1.button.close");
    banner.Update();
    banner.Start(0, 700, 3000);
    banner.Update(); // sliding in
    while (banner.m_offsetY < 10.0f)
    {
        Advance(20);
        banner.Update();
    }
    EXPECT_TRUE(page->OnPointerPressed(5, 5)) << "half in view: taken, without effect";
    EXPECT_TRUE(page->OnPointerReleased(5, 5));
    EXPECT_TRUE(handler.clicked.empty());

    Leave(banner, CBannerItem::kSlidingIn);
    ASSERT_EQ(banner.State(), CBannerItem::kShowing);
    EXPECT_TRUE(page->OnPointerPressed(5, 5));
    EXPECT_TRUE(page->OnPointerReleased(5, 5));
    EXPECT_EQ(handler.clicked, std::vector<std::string>{"1"}) << "a banner without action reports its id";

    EXPECT_TRUE(page->OnPointerPressed(5, 5));
    EXPECT_FALSE(page->OnPointerReleased(200, 200)) << "released outside: dropped";
    EXPECT_EQ(handler.clicked.size(), 1u);

    // The close button sits at (39, 0) of the banner, which shows at (0, 0).
    EXPECT_TRUE(page->OnPointerPressed(39, 0));
    EXPECT_TRUE(page->OnPointerReleased(39, 0));
    EXPECT_TRUE(closed);
    EXPECT_EQ(banner.State(), CBannerItem::kSlidingOut);
    EXPECT_EQ(handler.clicked.size(), 1u) << "the close button is no click of the banner";
}

TEST_F(BannerTest, BannersTakeTurnsByTheirNumbers)
{
    for (const char* id : {"2", "1", "3"})
        Banner(id, {{"image", "button.png"}});
    Banner("9", {{"image", "button.png"}, {"enabled", "false"}});
    const auto id = [](const CBannerItem* banner) { return banner ? banner->Id() : std::string("none"); };
    CBannerItem* current = nullptr;
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i)
    {
        current = NextBanner(page->Elements(), current);
        order.push_back(id(current));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "1"}))
        << "none counts as the greatest: the least number first, then the first greater in list order";

    auto& two = static_cast<CBannerItem&>(*page->Elements()[0]);
    order.clear();
    current = &two;
    for (int i = 0; i < 3; ++i)
    {
        current = NextBanner(page->Elements(), current);
        order.push_back(id(current));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"3", "1", "2"})) << "the hidden 9 is never chosen";

    for (const auto& e : page->Elements())
        e->m_visible = false;
    EXPECT_EQ(NextBanner(page->Elements(), &two), nullptr);
}

} // namespace
