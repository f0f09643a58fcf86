/*
 * Steps banners and the more-games page through time and checks their states, events and draws on
 * a recording device. The test clock moves through Advance, here in steps of 20 ms, so waits and
 * slides are counted and not measured. The banner tests build items from property lines on a bare
 * page and update them directly. The page tests first install a whole site, because the page takes
 * its skin, configuration and banners from there, and then call Render once a frame.
 */
#include "PageFolders.h"

#include "tidelink/Banner.h"
#include "tidelink/HtmlUI.h"
#include "tidelink/MoreGamesUI.h"
#include "tidelink/TideLink.h"

#include <chrono>
#include <memory>
#include <thread>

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
        // Released here and not with the fixture's members, which would go only after the base
        // class has taken down the clocks and the context.
        page.reset();
        PageFolders::TearDown();
    }

    // Feeds each pair to the page as a line such as "banner.1.image" and returns the last element
    // of the page, so the id must be new to it. The cast holds because the maker creates nothing
    // but banners. Load comes before Layout because the resting place depends on the picture's
    // height.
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
        // The state is looked at before the clock moves, so a banner already out of the state
        // gives 0. The limit of 10 seconds turns a banner that is stuck into -1 instead of an
        // endless loop.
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
    // Declared after the device and the handler it points to, so that it is destroyed before them.
    std::unique_ptr<CBaseUI, SReleasePage> page;
};

TEST_F(BannerTest, ABannerWaitsSlidesInShowsAndSlidesOutFromItsEdge)
{
    // The picture is 20 high. At the top it rests at -20 and an offset of 20 brings it to 0; at
    // the bottom it rests at 320 and an offset of -20 brings it to 300.
    const struct
    {
        const char* alignY;
        KDint32 restY;
        float shownOffset;
    } cases[] = {{"-1", -20, 20.0f}, {"1", 320, -20.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alignY);
        // Both cases share the page and the event list, so banner 7 of the first case and its
        // event have to go before the second.
        page->ClearElements();
        events.seen.clear();
        CBannerItem& banner = Banner("7", {{"image", "button.png"}, {"y", "100"}, {"align_y", c.alignY},
                                           {"label", "Seven"}, {"action", "https://example.com/seven"}});
        EXPECT_EQ(banner.m_y, c.restY) << "just outside the edge; its own y is ignored";
        EXPECT_EQ(banner.State(), CBannerItem::kDone);
        banner.Update();
        // The arguments are the wait, the slide and the showing time in milliseconds. The slide
        // time holds for both directions.
        banner.Start(3000, 700, 3000);
        EXPECT_EQ(Leave(banner, CBannerItem::kWaiting), 3000);
        const KDint64 slide = Leave(banner, CBannerItem::kSlidingIn);
        EXPECT_GE(slide, 700);
        // 700 ms are 35 steps of 20; up to three more are allowed for the step that notices the
        // end of the slide.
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
    // Without align_y the banner comes from the top, so its offset grows from 0 to 20. The close
    // button is a single pixel in its last column.
    CBannerItem& banner = Banner("1", {{"image", "button.png"}, {"label", "One"}, {"button.normal", "one.png"},
                                       {"button.x", "39"}, {"button.y", "0"}});
    bool closed = false;
    banner.SetCloseHandler([&] { closed = true; });
    // The lines say "button.normal" and "button.x", but the button's own key ends in
    // "button.close". Its id is the key without the leading "banner.".
    EXPECT_EQ(banner.CloseButton().Key(), "banner.1.button.close");
    EXPECT_EQ(banner.CloseButton().Id(), "1.button.close");
    banner.Update();
    banner.Start(0, 700, 3000);
    banner.Update(); // sliding in
    // Stops at half of the height of 20. The banner then reaches from -10 to 10, so the press at
    // (5, 5) does hit it, yet no click may follow.
    while (banner.m_offsetY < 10.0f)
    {
        Advance(20);
        banner.Update();
    }
    EXPECT_TRUE(page->OnPointerPressed(5, 5)) << "half in view: taken, without effect";
    EXPECT_TRUE(page->OnPointerReleased(5, 5));
    EXPECT_TRUE(handler.clicked.empty());

    // Called for its effect alone: it moves the banner on until it shows.
    Leave(banner, CBannerItem::kSlidingIn);
    ASSERT_EQ(banner.State(), CBannerItem::kShowing);
    EXPECT_TRUE(page->OnPointerPressed(5, 5));
    EXPECT_TRUE(page->OnPointerReleased(5, 5));
    EXPECT_EQ(handler.clicked, std::vector<std::string>{"1"}) << "a banner without action reports its id";

    // A click needs the press and the release on the banner, so the count stays at 1 after this
    // pair.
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
    // Added out of order on purpose, so that the list order 2, 1, 3, 9 differs from the order of
    // the numbers.
    for (const char* id : {"2", "1", "3"})
        Banner(id, {{"image", "button.png"}});
    Banner("9", {{"image", "button.png"}, {"enabled", "false"}});
    const auto id = [](const CBannerItem* banner) { return banner ? banner->Id() : std::string("none"); };
    CBannerItem* current = nullptr;
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i)
    {
        // From null the least number, 1, comes first. After 1 the first greater one in the list is
        // 2, then 3; after 3 only the hidden 9 is greater, so the turn goes back to 1.
        current = NextBanner(page->Elements(), current);
        order.push_back(id(current));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "1"}))
        << "none counts as the greatest: the least number first, then the first greater in list order";

    // The first element is banner 2, the first one added.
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
    // With nothing visible the answer is null even when a current banner is given, so a caller has
    // to expect null.
    EXPECT_EQ(NextBanner(page->Elements(), &two), nullptr);
}


// The more-games page over a site whose skin is "big.png" (300 x 200, read as "skin@2x.png" by the
// 1024 x 768 profile of UI scale 2).
class MoreGamesPageTest : public PageFolders
{
protected:
    // A test's page is released at the end of its body, before this runs. The wait is bounded, so
    // a thread that does not end fails the expectation instead of hanging the run.
    void TearDown() override
    {
        // The engines' threads end on their own once their pages went.
        for (HangBound bound(2000); CWebUI::RunningThreads() > 0 && bound.Next();)
        {
            kdPumpRunLoop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(CWebUI::RunningThreads(), 0);
        PageFolders::TearDown();
    }

    // Installs a site whose configuration ends with the given lines and opens the page on it. The
    // caller owns the page and must release it. Without the skin the configuration still names
    // skin.png, but the site has no such file.
    IMoreGamesUI* Page(const std::string& config, bool withSkin = true, unsigned revision = 1)
    {
        // The banner uses the same picture under both names, so it does not matter which one the
        // profile reads.
        std::vector<std::pair<std::string, std::string>> files{
            {"config-game.txt", "ui.png=skin.png\nui.html=index.html\n" + config},
            {"index.html", "<html><title>More</title></html>"},
            {"banner.png", Slurp(pagesPath() + "/button.png")},
            {"banner@2x.png", Slurp(pagesPath() + "/button.png")}};
        if (withSkin)
            for (const char* name : {"skin.png", "skin@2x.png"})
                files.push_back({name, Slurp(pagesPath() + "/big.png")});
        InstallSite(files, revision);
        IMoreGamesUI* page = CreateMoreGamesUI(&device);
        EXPECT_NE(page, nullptr);
        return page;
    }

    // The draws of one frame that cut the rectangle from the skin.
    std::vector<RecordingDevice::SDraw> SkinDraws(IMoreGamesUI* page, const SRect& source)
    {
        // Each call renders a frame of its own, so the result never holds draws of an earlier one.
        // Parts of the skin are told apart by the rectangle they are cut from, not by where they
        // land.
        device.draws.clear();
        page->Render();
        std::vector<RecordingDevice::SDraw> found;
        for (const auto& d : device.draws)
            if (d.srcX == source.x && d.srcY == source.y && d.width == source.width && d.height == source.height)
                found.push_back(d);
        return found;
    }

    RecordingDevice device{true};
};

TEST_F(MoreGamesPageTest, TheGripSitsAtTheBottomEdgeMovedByShiftAndAlign)
{
    // The align value moves the grip by that part of half the width, and the shift by its value
    // times the UI scale: 407 + 0.5 * 512 - 5 * 2 = 653 in the fourth row. In the last row 187.5
    // loses its fraction.
    const struct
    {
        TViewport viewport;
        const char* config;
        KDint32 x, y;
    } rows[] = {
        {{0, 0, 1024, 768}, "", 407, 698},                                     // (1024 - 210) / 2, 768 - 80 + 10
        {{0, 0, 1024, 768}, "ui.grip.shift=10\n", 427, 698},                   // 10 times the UI scale
        {{0, 0, 1024, 768}, "ui.grip.align=-1\n", -105, 698},                  // half a screen to the left
        {{0, 0, 1024, 768}, "ui.grip.align=0.5\nui.grip.shift=-5\n", 653, 698},
        {{0, 0, 480, 320}, "", 187, 285},                                      // (480 - 105) / 2, 320 - 40 + 5
    };
    unsigned revision = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.config);
        // The page of the previous row was released at the end of its pass, so its site can go
        // now. The active copy goes as well, so that this row's files are installed from the
        // start.
        if (Context().mainSite)
            Context().mainSite->Release();
        Context().mainSite = nullptr;
        std::filesystem::remove_all(cachePath() + "/tidelink");
        device.viewport = row.viewport;
        // The same revision is not read twice, so a new number for each row makes sure that its
        // own configuration lines count.
        std::unique_ptr<IMoreGamesUI, SReleasePage> page(Page(row.config, true, ++revision));
        const ScreenProfile& profile = BuiltInProfile(NearestProfile(row.viewport.width, row.viewport.height));
        const auto grips = SkinDraws(page.get(), profile.grip);
        ASSERT_EQ(grips.size(), 1u);
        EXPECT_EQ(grips[0].x, row.x);
        EXPECT_EQ(grips[0].y, row.y);
    }
}

TEST_F(MoreGamesPageTest, TheGripShowsItsStateTheArrowAndTheNewMarker)
{
    std::unique_ptr<IMoreGamesUI, SReleasePage> page(Page(""));
    const ScreenProfile& p = BuiltInProfile(2);
    ASSERT_TRUE(Context().mainSite->IsUpdated()) << "an installed update is new content";
    const auto grip = SkinDraws(page.get(), p.grip);
    ASSERT_EQ(grip.size(), 1u);
    EXPECT_EQ(grip[0].colour, 0xFFFFFFFF);
    // The arrow 1.5 of its widths left of the grip's right edge, centred on its height.
    const auto arrow = SkinDraws(page.get(), p.arrowUp);
    ASSERT_EQ(arrow.size(), 1u);
    // 45 is 1.5 times the arrow's width of 30, which puts the arrow at (572, 729).
    EXPECT_EQ(arrow[0].x, 407 + 210 - 45);
    EXPECT_EQ(arrow[0].y, 698 + 40 - 9);
    // The marker centred on nine tenths of the grip's width and a tenth of its height.
    const auto marker = SkinDraws(page.get(), p.newMarker);
    ASSERT_EQ(marker.size(), 1u);
    // This gives (571, 679), above the grip's top edge at 698, so the marker sticks out over the
    // grip.
    EXPECT_EQ(marker[0].x, 407 + 189 - 25);
    EXPECT_EQ(marker[0].y, 698 + 8 - 27);

    // The point lies inside the grip, which spans 407 to 617 and 698 to 778. No release follows,
    // so the grip stays pressed through the three frames below.
    EXPECT_TRUE(page->OnPointerPressed(500, 720));
    EXPECT_EQ(SkinDraws(page.get(), p.grip).at(0).colour, 0xFFAAAAAAu);
    EXPECT_EQ(SkinDraws(page.get(), p.arrowUp).at(0).colour, 0xFFAAAAAAu) << "the arrow takes the grip's colour";
    EXPECT_EQ(SkinDraws(page.get(), p.newMarker).at(0).colour, 0xFFFFFFFFu);

    // Clearing the flag takes the marker away on the next frame of the open page; the grip is
    // checked to show that the page still draws.
    Context().mainSite->SetUpdated(false);
    EXPECT_TRUE(SkinDraws(page.get(), p.newMarker).empty());
    EXPECT_EQ(SkinDraws(page.get(), p.grip).size(), 1u);
}

TEST_F(MoreGamesPageTest, WithoutItsSkinThePageTakesNoInputAndDrawsNoGrip)
{
    ::testing::internal::CaptureStderr();
    std::unique_ptr<IMoreGamesUI, SReleasePage> page(Page("uibanner.1.image=banner.png\n", false));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(page->OnPointerPressed(500, 720));
    EXPECT_FALSE(page->OnPointerReleased(500, 720));
    // 300 frames of 20 ms make 6 seconds, longer than the 3.7 a first banner needs to wait and
    // slide in, so a banner would have been drawn by now.
    for (int frame = 0; frame < 300; ++frame)
    {
        device.draws.clear();
        page->Render();
        EXPECT_TRUE(device.draws.empty());
        Advance(20);
    }
    // Counted and not read through operator[], which would add the key. Its absence shows that no
    // banner was even chosen.
    EXPECT_EQ(Context().settings.count("current.banner.id"), 0u) << "no banners either";
}

TEST_F(MoreGamesPageTest, BannersTakeTurnsAfterTheStoredOneWithTheirWaits)
{
    bool changed = false;
    LockConfig();
    // Stored before the page is made, so the page takes up the turn after banner 2: 3, then 1,
    // then 2 again.
    SetConfigValue(changed, "current.banner.id", "2");
    CommitConfig(changed);
    std::unique_ptr<IMoreGamesUI, SReleasePage> page(Page("uibanner.1.image=banner.png\nuibanner.1.label=One\n"
                                                          "uibanner.2.image=banner.png\nuibanner.2.label=Two\n"
                                                          "uibanner.3.image=banner.png\nuibanner.3.label=Three\n"));
    // When each banner was chosen (its id stored) and when it was fully in, in frame milliseconds.
    std::vector<std::pair<std::string, KDint64>> chosen{{"2", -1}}, shown;
    events.seen.clear();
    // Ends once three banners are in, or after 25 seconds, so that a page that shows none fails
    // the checks below.
    for (KDint64 now = 0; now < 25000 && shown.size() < 3; now += 20)
    {
        page->Render();
        // The page stores the id when it chooses a banner, so a change seen here marks the start
        // of that banner's wait.
        const std::string id = Context().settings["current.banner.id"];
        if (chosen.empty() || chosen.back().first != id)
            chosen.push_back({id, now});
        for (const std::string& e : events.seen)
            shown.push_back({e, now});
        events.seen.clear();
        Advance(20);
    }
    // The stored "2" is the first entry and was not chosen by the page, so banner i in shown
    // belongs to entry i + 1 in chosen.
    ASSERT_EQ(chosen.size(), 4u);
    EXPECT_EQ(chosen[1].first, "3");
    EXPECT_EQ(chosen[2].first, "1");
    EXPECT_EQ(chosen[3].first, "2");
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0].first, "overlay_show|banner|Three");
    EXPECT_EQ(shown[1].first, "overlay_show|banner|One");
    EXPECT_EQ(shown[2].first, "overlay_show|banner|Two");
    // The wait, then 700 ms of sliding (a few steps more: the last step only tells it stopped).
    const auto waited = [&](int i) { return shown[i].second - chosen[i + 1].second; };
    // The first banner waits 3000 ms and the later ones 2000, each with 700 of sliding on top. The
    // upper bounds leave five steps of 20 ms.
    EXPECT_GE(waited(0), 3700);
    EXPECT_LE(waited(0), 3800);
    EXPECT_GE(waited(1), 2700);
    EXPECT_LE(waited(1), 2800);
    EXPECT_GE(waited(2), 2700);
    EXPECT_LE(waited(2), 2800);
}

TEST_F(MoreGamesPageTest, ABannersCloseButtonEndsTheBannersForThePagesLife)
{
    std::unique_ptr<IMoreGamesUI, SReleasePage> page(
        Page("ui.banners.timeout=100\nuibanner.1.image=banner.png\nuibanner.1.label=One\n"
             "uibanner.1.button.normal=banner.png\nuibanner.2.image=banner.png\nuibanner.2.label=Two\n"));
    events.seen.clear();
    // The event comes when the banner is fully in, so the loop ends with banner 1 showing and
    // ready for presses. It gives up after 200 frames, or 4 seconds.
    for (int frame = 0; frame < 200 && events.seen.empty(); ++frame)
    {
        page->Render();
        Advance(20);
    }
    ASSERT_EQ(events.seen, std::vector<std::string>{"overlay_show|banner|One"});
    // The close button covers the banner, now at (0, 0, 40 x 20).
    EXPECT_TRUE(page->OnPointerPressed(5, 5));
    EXPECT_TRUE(page->OnPointerReleased(5, 5));
    EXPECT_EQ(events.seen.size(), 1u) << "no tap on the banner itself";
    // In 20 seconds banner 2 would have had time for its wait and slide several times over.
    for (int frame = 0; frame < 1000; ++frame)
    {
        page->Render();
        Advance(20);
    }
    EXPECT_EQ(events.seen.size(), 1u) << "20 s on, no other banner came";
    // The stored id is still 1, so banner 2 was not even chosen, let alone shown.
    EXPECT_EQ(Context().settings["current.banner.id"], "1");
}

} // namespace
