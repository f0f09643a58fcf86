/*
 * Checks the easing and tween functions, the sliding picture view and the upsell screen, with a
 * recording device in place of a real one. Time moves by explicit Advance calls, so every
 * animation step is reproducible. The slide tests create one view from property lines and drive it
 * with Update and pointer calls. The upsell tests write a page file, create the screen, and call
 * Render until its state goes from 0, loading, to 100, ready; then they compare the recorded
 * draws, textures and events with numbers worked out from the layout.
 */
#include "PageFolders.h"

#include "tidelink/MainSite.h"
#include "tidelink/TideLink.h"
#include "tidelink/Tween.h"
#include "tidelink/UpsellUI.h"

#include <cmath>

namespace
{

using namespace tidelink;

TEST(Tween, EasingCurves)
{
    const struct
    {
        KDint32 type;
        float at0, atHalf, at1;
    } cases[] = {{kEaseInOut, 0, 0.5f, 1}, {kEaseOut, 0, 0.75f, 1}, {kEaseIn, 0, 0.25f, 1}, {kEaseLinear, 0, 0.5f, 1},
                 {7, 0, 0.5f, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_NEAR(Ease(c.type, 0.0f), c.at0, 1e-6);
        EXPECT_NEAR(Ease(c.type, 0.5f), c.atHalf, 1e-6);
        EXPECT_NEAR(Ease(c.type, 1.0f), c.at1, 1e-6);
    }
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
        EXPECT_NEAR(InverseEaseInOut(Ease(kEaseInOut, t)), t, 1e-3);
}

// Value 10 goes to 20 in 100 ms, so each counted millisecond adds 0.1. After 10 ms it is 11; the
// 500 ms stall counts as 20, which makes 30 ms and 13. Four more steps of 20 would reach 110 ms,
// and the value stops at 20.
TEST(Tween, StepsCountAtMostTwentyMilliseconds)
{
    STween tween{kEaseLinear, 100, 10.0f, 20.0f, 0.0f};
    float value = 10.0f;
    EXPECT_TRUE(StepTween(tween, value, 0)) << "no time yet, but still to go";
    EXPECT_TRUE(StepTween(tween, value, 10));
    EXPECT_FLOAT_EQ(value, 11.0f);
    EXPECT_TRUE(StepTween(tween, value, 500));
    EXPECT_FLOAT_EQ(value, 13.0f) << "a stall counts as 20 ms";
    for (int i = 0; i < 4; ++i)
        StepTween(tween, value, 20);
    EXPECT_FLOAT_EQ(value, 20.0f);
    EXPECT_FALSE(StepTween(tween, value, 20)) << "at the end nothing moves";
    EXPECT_FALSE(StepTween(tween, value, 0));

    // No duration, no distance and a negative duration: none of these tweens runs, and the value
    // is left as it was rather than set to the end value.
    for (STween still : {STween{kEaseInOut, 0, 0.0f, 5.0f, 0.0f}, STween{kEaseInOut, 100, 5.0f, 5.0f, 0.0f},
                         STween{kEaseInOut, -5, 0.0f, 5.0f, 0.0f}})
    {
        float v = 1.0f;
        EXPECT_FALSE(StepTween(still, v, 20));
        EXPECT_EQ(v, 1.0f);
    }
}

// The slide view and the upsell screen on a 480 x 320 device whose textures may have any size, so
// that texture n is the n-th picture loaded.
class SlideTest : public PageFolders
{
protected:
    void SetUp() override
    {
        PageFolders::SetUp();
        device.viewport = {0, 0, 480, 320};
        device.flags = IGraphicsDevice::kAnyTextureSize;
        page = new CBaseUI(&device, "cache/pages/", "slides");
    }
    // The page holds a pointer to the device, so it goes while the device member is still alive.
    void TearDown() override
    {
        page->Release();
        PageFolders::TearDown();
    }

    // Builds the view from property lines as a page file would, then loads, lays out and updates
    // it by hand. Loading comes before the layout because the view's size is that of its pages.
    // The text after the colon is the time in ms between automatic page changes. The view belongs
    // to the page, so the reference ends with ClearElements.
    CSlideViewItem& Slides(const char* image = "page*.png:1000")
    {
        std::set<std::string> rejected;
        // Makes a slide view whatever element type is asked for, which is what makes the
        // static_cast below valid.
        const CBaseUI::TMaker make = [this](const std::string&, const std::string& key, const std::string& id) {
            return new CSlideViewItem(page, key, id);
        };
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"slideview.s.x", "20"},
                 {"slideview.s.y", "30"},
                 {"slideview.s.image", image},
                 {"slideview.s.pageindicator.on", "dot_on.png"},
                 {"slideview.s.pageindicator.off", "dot_off.png"},
                 {"slideview.s.pageindicator.x", "70"},
                 {"slideview.s.pageindicator.y", "90"}})
            page->ApplyPropertyLine(page->Elements(), key, value, make, rejected);
        CItem& item = *page->Elements().at(0);
        item.Load(true);
        item.Layout(device.viewport);
        item.UpdateVisible();
        return static_cast<CSlideViewItem&>(item);
    }

    // Updates every 20 ms until the view is idle again; false when it never settles.
    static bool Settle(CSlideViewItem& view)
    {
        // Steps of 20 ms because a tween counts no more than that per step; larger ones would be
        // partly lost. The limit of 500 steps, 10 seconds of test time, keeps a view that does not
        // settle from hanging the test.
        for (int i = 0; i < 500 && view.State() != CSlideViewItem::kIdle; ++i)
        {
            Advance(20);
            view.Update();
        }
        return view.State() == CSlideViewItem::kIdle;
    }

    // A drag inside the view (20, 30, 100 x 50) by dx, released without speed.
    void Drag(CSlideViewItem& view, int dx)
    {
        view.Update();
        // Starts near the edge opposite to the movement so that the pointer stays inside the view,
        // which spans x 20 to 120: a drag by 70 runs from 25 to 95, one by -70 from 115 to 45.
        const int from = dx > 0 ? 25 : 115;
        page->OnPointerPressed(from, 55);
        page->OnPointerMoved(from + dx, 55);
        page->OnPointerReleased(from + dx, 55);
    }

    RecordingDevice device;
    CBaseUI* page = nullptr;
};

TEST_F(SlideTest, PagesAndDotsAreDrawnAsARing)
{
    CSlideViewItem& view = Slides();
    ASSERT_EQ(view.PageCount(), 3u);
    EXPECT_EQ(view.m_width, 100);
    EXPECT_EQ(view.m_height, 50);
    view.Render();
    using D = RecordingDevice::SDraw;
    // The three dots are 8 x 6, so the row is 24 wide and starts at 70 - 12 = 58, with its top at
    // 90 - 3 = 87.
    auto h = [](size_t n) { return RecordingDevice::Handle(n); };
    // Pages are textures 1-3, the "on" dot 4, the "off" dot 5; dots centred on (20 + 50, 30 + 60).
    EXPECT_EQ(device.draws, (std::vector<D>{{h(1), 20, 30, 0, 0, 100, 50, 0xFFFFFFFF},
                                            {h(4), 58, 87, 0, 0, 8, 6, 0xFFFFFFFF},
                                            {h(5), 66, 87, 0, 0, 8, 6, 0xFFFFFFFF},
                                            {h(5), 74, 87, 0, 0, 8, 6, 0xFFFFFFFF}}));

    // The scroll goes to -70, which is 230 on a ring of 300. Page 3 is therefore drawn from its
    // column 30 with 70 columns, and page 1 follows at 20 + 70 = 90 with the remaining 30.
    Drag(view, 70); // backwards past the first page: the last one shows, cut
    device.draws.clear();
    view.Render();
    ASSERT_GE(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0], (D{h(3), 20, 30, 30, 0, 70, 50, 0xFFFFFFFF}));
    EXPECT_EQ(device.draws[1], (D{h(1), 90, 30, 0, 0, 30, 50, 0xFFFFFFFF}));
    EXPECT_EQ(device.draws[4].texture, h(4)) << "the page that shows most has its dot on";
}

// Released without speed, the view goes to the page that is nearer than half a width. A drag by
// -30 scrolls to 30 and falls back to 0, one by -70 goes on to 100. Dragging by 30 gives -30, or
// 270 on the ring, and settles at 300, the first page again; dragging by 70 gives 230 and settles
// at 200.
TEST_F(SlideTest, AReleaseSettlesOnTheNearerPage)
{
    const struct
    {
        int dx;
        float settled;
    } cases[] = {{-30, 0.0f}, {-70, 100.0f}, {30, 300.0f}, {70, 200.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dx);
        // Slides returns element 0, so the view of the previous case has to go first.
        page->ClearElements();
        CSlideViewItem& view = Slides();
        Drag(view, c.dx);
        EXPECT_EQ(view.State(), CSlideViewItem::kAnimating);
        ASSERT_TRUE(Settle(view));
        EXPECT_NEAR(view.Scroll(), c.settled, 0.01);
    }
}

// A movement of 20 is less than half a page and would fall back if released at rest; with speed it
// carries on to the next page in its direction. Dragging right from the first page ends at 200,
// the last page.
TEST_F(SlideTest, AFlickMovesOnFromEarlyInThePage)
{
    const struct
    {
        int dx;
        float settled;
    } cases[] = {{-20, 100.0f}, {20, 200.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dx);
        page->ClearElements();
        CSlideViewItem& view = Slides();
        view.Update();
        const int from = c.dx > 0 ? 25 : 115;
        page->OnPointerPressed(from, 55);
        // The speed comes from the distance between two updates: this one is the starting point,
        // and the one 4 ms later sees 20 pixels. Without time in between there would be no flick.
        view.Update();
        page->OnPointerMoved(from + c.dx, 55);
        Advance(4);
        view.Update(); // 5 px per ms
        page->OnPointerReleased(from + c.dx, 55);
        ASSERT_TRUE(Settle(view));
        EXPECT_NEAR(view.Scroll(), c.settled, 0.01);
    }
}

TEST_F(SlideTest, TheViewAdvancesByItselfAndWrapsAfterTheLastPage)
{
    CSlideViewItem& view = Slides();
    // A first update before any time passes, so that the full interval is counted from here.
    view.Update();
    float last = view.Scroll();
    for (int page = 1; page <= 3; ++page)
    {
        Advance(1000); // the countdown of one interval
        view.Update();
        EXPECT_EQ(view.State(), CSlideViewItem::kAnimating);
        ASSERT_TRUE(Settle(view));
        EXPECT_NEAR(view.Scroll(), last + 100.0f, 0.01) << page;
        last = view.Scroll();
    }
    device.draws.clear();
    view.Render();
    ASSERT_FALSE(device.draws.empty());
    EXPECT_EQ(device.draws[0].texture, RecordingDevice::Handle(1)) << "after the last page the first";
    // The scroll stood at 300, the end of the ring. It becomes 0 before the next move, so the view
    // ends at 100 and not at 400.
    Advance(1000);
    view.Update();
    Settle(view);
    EXPECT_NEAR(view.Scroll(), 100.0f, 0.01) << "the scroll was wrapped into the ring";
}

// An interval of 0 turns off the automatic change and also gives the settling tween no duration.
// Such a tween leaves its value alone, so the scroll stays at 30 where the drag let go.
TEST_F(SlideTest, WithoutAFrameTimeNothingMoves)
{
    CSlideViewItem& view = Slides("page*.png:0");
    ASSERT_EQ(view.PageCount(), 3u);
    for (int i = 0; i < 20; ++i)
    {
        Advance(500);
        view.Update();
    }
    EXPECT_EQ(view.Scroll(), 0.0f);
    Drag(view, -30);
    Settle(view);
    EXPECT_EQ(view.Scroll(), 30.0f) << "every tween lasts 0 ms";
}

// Copies of grey.jpg under .png names count as pages but give the view no width. Pointer calls
// must then return false, and the passing intervals, 200 ms against 100, must not move anything.
TEST_F(SlideTest, PagesWithoutWidthTakeNoDrag)
{
    std::filesystem::copy_file(pagesPath() + "/grey.jpg", pagesPath() + "/bad0.png");
    std::filesystem::copy_file(pagesPath() + "/grey.jpg", pagesPath() + "/bad1.png");
    ::testing::internal::CaptureStderr();
    CSlideViewItem& view = Slides("bad*.png:100");
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(view.PageCount(), 2u);
    EXPECT_EQ(view.m_width, 0);
    EXPECT_FALSE(view.OnPointerPressed(0, 0));
    EXPECT_FALSE(view.OnPointerReleased(0, 0));
    for (int i = 0; i < 5; ++i)
    {
        Advance(200);
        view.Update();
    }
    view.Render();
    EXPECT_TRUE(device.draws.empty());
    // Compared exactly, which also catches a NaN from a division by the zero width.
    EXPECT_EQ(view.Scroll(), 0.0f);
}

class UpsellTest : public SlideTest
{
protected:
    // The test that calls this must release the screen. The page file has to be written before, as
    // it is read during creation.
    IMoreGamesUI* Upsell()
    {
        IMoreGamesUI* ui = CreateUpsellScreenUI(&device, &handler, "cache/pages");
        EXPECT_NE(ui, nullptr);
        return ui;
    }
    void PageFile(const std::string& text) { WriteFile(pagesPath() + "/upsell-game.txt", text); }

    struct SHandler final : IEventHandler
    {
        std::vector<std::string> clicked;
        void OnButtonClicked(const char* id) override { clicked.push_back(id); }
    } handler;
};

// Ten elements share one file name, and each still gets its own texture, one per Render at most.
// Until the state reaches 100, a frame counts as busy when its first draw has the indicator's
// colour.
TEST_F(UpsellTest, PicturesLoadOnePerFrameBehindTheBusyIndicator)
{
    std::string file;
    for (int i = 0; i < 10; ++i)
        file += "image.i" + std::to_string(i) + ".image=one.png\n";
    PageFile(file);
    IMoreGamesUI* ui = Upsell();
    int busyFrames = 0;
    for (int frame = 0; frame < 30 && ui->GetState() == 0; ++frame)
    {
        device.draws.clear();
        const size_t before = device.created.size();
        ui->Render();
        EXPECT_LE(device.created.size(), before + 1) << "one picture per frame";
        busyFrames += !device.draws.empty() && device.draws[0].colour == 0xC0000000;
    }
    EXPECT_EQ(ui->GetState(), 100);
    EXPECT_GE(busyFrames, 10);
    EXPECT_EQ(device.created.size(), 10u);
    // The call reports success yet changes nothing.
    EXPECT_TRUE(ui->SetState(0));
    EXPECT_EQ(ui->GetState(), 100) << "the state is the page's own";
    ui->Release();
    // One event comes from creating the screen and one from releasing it, so the list is checked
    // after Release.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"upsell|true", "upsell|false"}));
}

TEST_F(UpsellTest, TheLargestElementIsTheReferenceForTheOthers)
{
    // Also covers what the reader has to tolerate: blanks around a value, a carriage return, a
    // line without an equals sign and a slide view without pictures.
    PageFile("image.back.image= back.png \r\n"
             "image.back.align_x=0\n"
             "image.back.align_y=0\n"
             "button.buy.normal=button.png\n"
             "button.buy.x=5\n"
             "button.buy.y=${offset}\n"
             "button.buy.label=Buy\n"
             "this line has no equals sign\n"
             "slideview.none.x=1\n");
    // Set before the screen is created, so that "${offset}" in the button's y resolves to 7.
    GetGameConfig()["offset"] = "7";
    IMoreGamesUI* ui = Upsell();
    EXPECT_STREQ(ui->GetProperty("button.buy.enabled"), "true") << "elements answer while they load";
    for (int frame = 0; frame < 10; ++frame)
        ui->Render();
    ASSERT_EQ(ui->GetState(), 100);
    // back.png 64 x 48 centred on 480 x 320; the button inside it at (5, 7).
    device.draws.clear();
    ui->Render();
    ASSERT_EQ(device.draws.size(), 2u) << "back, button; the slide view without pages is hidden";
    // (480 - 64) / 2 = 208 and (320 - 48) / 2 = 136. The button's own x and y count from that
    // corner: 208 + 5 = 213 and 136 + 7 = 143.
    EXPECT_EQ(device.draws[0].x, 208);
    EXPECT_EQ(device.draws[0].y, 136);
    EXPECT_EQ(device.draws[1].x, 213);
    EXPECT_EQ(device.draws[1].y, 143);

    // The button's click logs the page's own event, then reaches the handler.
    EXPECT_TRUE(ui->OnPointerPressed(214, 144));
    EXPECT_TRUE(ui->OnPointerReleased(214, 144));
    EXPECT_EQ(handler.clicked, std::vector<std::string>{"buy"});
    EXPECT_EQ(events.seen.back(), "upsell_action|buy");
    ui->Release();
}

TEST_F(UpsellTest, WithoutItsFileThePageWarnsAndShowsNothing)
{
    ::testing::internal::CaptureStderr();
    IMoreGamesUI* ui = Upsell();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "[upsell screen] warning: can't load cache/pages/upsell-game.txt\n"),
              std::string::npos);
    // Even an empty page is not ready until its first Render.
    EXPECT_EQ(ui->GetState(), 0);
    ui->Render();
    EXPECT_EQ(ui->GetState(), 100) << "nothing to load";
    device.draws.clear();
    ui->Render();
    EXPECT_TRUE(device.draws.empty());
    ui->Release();
}

TEST_F(UpsellTest, PicturesAreScaledByTheImageScaleAndRebuiltOnAViewportChange)
{
    std::filesystem::copy_file(pagesPath() + "/back.png", pagesPath() + "/back@2x.png");
    PageFile("image.back.image=back.png\n");
    IMoreGamesUI* ui = Upsell();
    ui->Render();
    ui->Render();
    ASSERT_EQ(ui->GetState(), 100);
    EXPECT_EQ(device.created.back().width, 64);

    device.viewport = {0, 0, 1024, 768}; // image scale 1, UI scale 2
    // This Render notices the new viewport and sets the state back to loading; the following ones
    // load the picture again.
    ui->Render();
    EXPECT_EQ(ui->GetState(), 0) << "a new viewport loads the page again";
    ui->Render();
    ui->Render();
    EXPECT_EQ(device.created.back().width, 64);

    // The plain picture is removed and the @2x file replaced by one 300 wide, so the width of the
    // newest texture proves which file was read.
    std::filesystem::remove(pagesPath() + "/back.png");
    WriteFile(pagesPath() + "/back@2x.png", Slurp(pagesPath() + "/big.png"));
    device.viewport = {0, 0, 960, 640}; // image scale 2
    ui->Render();
    ui->Render();
    ui->Render();
    EXPECT_EQ(ui->GetState(), 100);
    EXPECT_EQ(device.created.back().width, 300) << "the @2x picture";
    ui->Release();
}

TEST_F(UpsellTest, TheFactoryWantsADeviceAndAFolder)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CreateUpsellScreenUI(nullptr, nullptr, "cache/pages"), nullptr);
    EXPECT_EQ(CreateUpsellScreenUI(&device, nullptr, nullptr), nullptr);
    // The whole output is compared, so each refused call must log exactly one line and nothing
    // else.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[tidelink] error: invalid parameter\n[tidelink] error: invalid parameter\n");
}

} // namespace
