/*
 * Drives a CBaseUI page over a recording device and checks what the page draws, logs, opens and
 * reports. Page-file lines go through `Lines`, which builds the elements, loads their pictures,
 * lays them out and applies their dates, so a test can then look at an element or send pointer
 * calls. Results are read from `device.draws`, `handler.clicked`, and the `opened` and
 * `events.seen` records that come with the base fixture. Time moves only when a test changes
 * `g_now` or `g_calendar` or calls `Advance`. Tests that need site content install it before the
 * code that reads it runs.
 */
#include "PageFolders.h"

#include "tidelink/MainSite.h"
#include "tidelink/SiteList.h"
#include "tidelink/TideLink.h"
#include "tidelink/UpsellUI.h"

#include <algorithm>
#include <memory>

namespace
{

using namespace tidelink;

// Lets a unique_ptr give up its page through Release rather than delete. Pages are reference
// counted, so dropping the pointer must give back one reference and leave the destruction to the
// count.
struct SRelease
{
    void operator()(IMoreGamesUI* page) const
    {
        if (page)
            page->Release();
    }
};

struct SHandler final : IEventHandler
{
    // Button ids in the order of their clicks. Tests compare the whole vector, so a repeated or an
    // extra click shows up as well as a missing one.
    std::vector<std::string> clicked;
    void OnButtonClicked(const char* id) override { clicked.push_back(id); }
};

class PageTest : public PageFolders
{
protected:
    // The base fixture goes first, and the viewport is set before the page is built over the
    // device. Tests that never call Render, such as the spinner test, depend on the page having
    // the 480 x 320 profile from the start.
    void SetUp() override
    {
        PageFolders::SetUp();
        // UI scale 1: the pictures are read by their plain names.
        device.viewport = {0, 0, 480, 320};
        page.reset(new CBaseUI(&device, "cache/pages/", "test"));
        page->SetEventHandler(&handler);
    }
    // Runs in the reverse order of SetUp, so the page is released while everything the base
    // fixture prepared still stands.
    void TearDown() override
    {
        page.reset();
        PageFolders::TearDown();
    }

    // Page-file lines into the page's own list, loaded, laid out on the viewport and dated.
    void Lines(std::initializer_list<std::pair<const char*, const char*>> lines)
    {
        // Shared by all lines of one call: once an element is dropped for a bad value, its later
        // lines find it here and cannot create it anew. The set starts empty on the next call, so
        // the same key may be used again then.
        std::set<std::string> rejected;
        for (const auto& [key, value] : lines)
            page->ApplyPropertyLine(page->Elements(), key, value, Make(), rejected);
        // Load must come before Layout. An element without a declared size takes its width from
        // its picture, and right or centre alignment subtracts that width from the parent's.
        for (const auto& e : page->Elements())
        {
            e->Load(true);
            e->Layout(device.viewport);
        }
        // Visibility is worked out here from the enabled flag and the dates; before this,
        // `m_visible` does not yet reflect the lines just applied.
        page->Refresh();
    }

    // Builds the factory that turns the kind at the front of a key into an element. Only images
    // and buttons exist here; a null result means the kind is unknown, and the line then leaves no
    // element behind. The raw pointer ends up owned by the page's element list.
    CBaseUI::TMaker Make()
    {
        return [this](const std::string& kind, const std::string& key, const std::string& id) -> CItem* {
            if (kind == "image")
                return new CImageItem(page.get(), key, id);
            if (kind == "button")
                return new CButtonItem(page.get(), key, id);
            return nullptr;
        };
    }

    // Finds an element by its full key, such as "image.a". The pointer is borrowed from the page's
    // list and dies with the element, so look it up again after ClearElements. Null is a result
    // tests rely on: it shows that an element was dropped or never made.
    CItem* Element(const std::string& key)
    {
        for (const auto& e : page->Elements())
            if (e->Key() == key)
                return e.get();
        return nullptr;
    }

    // The page holds pointers to the device and the handler. Both are declared before it so that
    // they outlive it even if TearDown did not reset it first.
    RecordingDevice device;
    SHandler handler;
    std::unique_ptr<CBaseUI, SRelease> page;
};

// Any size gives a valid row, including 0 x 0, and turning the screen does not matter: 320 x 480
// picks row 0 just as 480 x 320 does. Only the scales and measures come from the row; the
// rectangle is replaced by the real viewport, so 800 x 600 runs on row 1 but keeps its own 800 x
// 600 area.
TEST_F(PageTest, TheNearestScreenProfileWins)
{
    const struct
    {
        KDint32 width, height;
        int row;
    } cases[] = {{480, 320, 0},   {320, 480, 0},   {1024, 768, 2}, {1136, 640, 1},
                 {2048, 1536, 4}, {800, 600, 1},   {1920, 1080, 3}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(NearestProfile(c.width, c.height), c.row);
        // A changed viewport takes effect in the next Render, which is where the page picks its
        // profile again.
        device.viewport = {0, 0, c.width, c.height};
        page->Render();
        EXPECT_EQ(page->Profile().rect, device.viewport) << "the row's rectangle is the actual viewport";
        EXPECT_EQ(page->Profile().uiScale, BuiltInProfile(c.row).uiScale);
    }
    // Spot checks of the built-in table itself, using the row that 2048 x 1536 picks. Image scale
    // and UI scale are separate values, 2 and 4 here, so one cannot stand in for the other.
    const ScreenProfile& big = BuiltInProfile(4);
    EXPECT_EQ(big.imageScale, 2);
    EXPECT_EQ(big.uiScale, 4);
    EXPECT_EQ(big.grip.y, 96);
    EXPECT_EQ(big.grip.width, 420);
    EXPECT_EQ(big.gripOverlap, 20);
    EXPECT_EQ(big.spinnerWidth, 768);
    EXPECT_EQ(big.newMarker.height, 108);
    EXPECT_EQ(BuiltInProfile(0).busyText.x, 150);
}

// Each frame moves the offset by elapsed milliseconds times the UI scale, with the elapsed time
// capped at 100 and the move stopped at the target. At scale 1, 30 ms gives 30, then 5000 ms
// counts as 100 and gives 130. Going back to 100 needs only 30 of the 100 pixels allowed, so the
// page stops there.
TEST_F(PageTest, ThePageSlidesTowardItsTargetAtUiScalePixelsPerMillisecond)
{
    page->m_targetY = 1000;
    page->Render();
    EXPECT_EQ(page->m_offsetY, 0.0f) << "the first frame has no elapsed time";
    Advance(30);
    page->Render();
    EXPECT_EQ(page->m_offsetY, 30.0f);
    Advance(5000);
    page->Render();
    EXPECT_EQ(page->m_offsetY, 130.0f) << "a stall counts as 100 ms";
    page->m_targetY = 100;
    Advance(100);
    page->Render();
    EXPECT_EQ(page->m_offsetY, 100.0f) << "never past the target";
    // The new profile already counts in the frame that picks it: 10 ms at scale 4 is 40 pixels,
    // and the target lies on the negative side, hence -40.
    device.viewport = {0, 0, 2048, 1536};
    page->m_targetX = -1000;
    Advance(10);
    page->Render();
    EXPECT_EQ(page->m_offsetX, -40.0f) << "UI scale 4";
}

// The declared position is an offset from the edge that the alignment selects, and it counts
// inward from the right or bottom edge. With the parent at x 100 and 1024 wide, and an item 100
// wide at 10, left gives 100 + 10 = 110, right gives 100 + 1024 - 100 - 10 = 1014, and centre
// gives 100 + 512 - 50 + 10 = 572. The vertical axis follows the same rule on its own.
TEST_F(PageTest, AlignmentPlacesElementsInTheirParent)
{
    const struct
    {
        int alignX, alignY;
        KDint32 x, y;
    } cases[] = {{-1, -1, 110, 35}, {1, -1, 914 + 100, 35}, {0, -1, 10 + 512 - 50 + 100, 35},
                 {-1, 0, 110, 15 + 384 - 10 + 20}, {-1, 1, 110, 768 - 20 - 15 + 20}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.alignX << ", " << c.alignY);
        CItem item(page.get(), "image.a", "a");
        item.m_alignX = c.alignX;
        item.m_alignY = c.alignY;
        item.m_declaredX = 10;
        item.m_declaredY = 15;
        item.m_width = 100;
        item.m_height = 20;
        item.Layout({100, 20, 1024, 768});
        EXPECT_EQ(item.m_x, c.x);
        EXPECT_EQ(item.m_y, c.y);
        // Layout reads the declared position and writes `m_x` and `m_y`. If it worked from its own
        // result, each relayout would shift the item by the parent's origin again.
        item.Layout({100, 20, 1024, 768});
        EXPECT_EQ(item.m_x, c.x) << "laying out again gives the same place";
    }
    // The picture is 40 pixels wide, so the right-aligned element lands at 430. This holds only
    // because `Lines` loads before it lays out.
    Lines({{"image.a.x", "10"}, {"image.a.align_x", "1"}, {"image.a.image", "button.png"}});
    EXPECT_EQ(Element("image.a")->m_x, 480 - 40 - 10) << "the width comes from the picture";
}

// An element shows only between its from and to dates, and an absent bound leaves that side open.
// At the test's clock "old" has already ended, "new" has not begun and "now" lies inside its
// range.
TEST_F(PageTest, DatesHideAndShowElements)
{
    Lines({{"image.old.image", "one.png"},
           {"image.old.to", "2023/11/14 00:00:00 UTC"},
           {"image.new.image", "one.png"},
           {"image.new.from", "2023/11/16 00:00:00 UTC"},
           {"image.now.image", "one.png"},
           {"image.now.from", "2023/11/14 00:00:00 UTC"},
           {"image.now.to", "2023/11/15 00:00:00 UTC"}});
    // The clock reads 2023/11/14 22:13:20 UTC.
    EXPECT_FALSE(Element("image.old")->m_visible);
    EXPECT_FALSE(Element("image.new")->m_visible);
    EXPECT_TRUE(Element("image.now")->m_visible);
    // Two days in seconds, which takes the clock to 2023/11/16 22:13:20 UTC: past the start of
    // "new" and past the end of "now". Both flags stay as they were until OnResume refreshes the
    // page.
    g_calendar += 2 * 86400;
    EXPECT_FALSE(Element("image.new")->m_visible) << "only a refresh reads the clock";
    page->OnResume();
    EXPECT_TRUE(Element("image.new")->m_visible);
    EXPECT_FALSE(Element("image.now")->m_visible);
}

// A line has the form kind.id.property. An unknown property costs only that line, while a date
// that cannot be resolved costs the whole element, even if earlier lines had already built it.
// Lines without a known kind, a property or a value create nothing, which leaves just image.a and
// image.f.
TEST_F(PageTest, PropertyLinesAcceptIgnoreOrDropTheirElement)
{
    Lines({{"image.a.x", "5"},
           {"image.a.bogus", "1"},          // not a name of images: ignored
           {"image.b.x", "3"},
           {"image.b.from", "releasedate:unknown"}, // no date: the element goes
           {"image.b.x", "4"},              // and its later lines are ignored
           {"widget.c.x", "1"},             // no such kind
           {"image.d", "1"},                // no property
           {"image.e.x", " \t\r\n"},        // empty value
           {"image.f.enabled", " FALSE \r\n"}});
    ASSERT_NE(Element("image.a"), nullptr);
    EXPECT_EQ(Element("image.a")->m_x, 5);
    EXPECT_EQ(Element("image.b"), nullptr);
    EXPECT_EQ(Element("widget.c"), nullptr);
    EXPECT_EQ(Element("image.e"), nullptr);
    EXPECT_EQ(page->Elements().size(), 2u);
    // An element is enabled unless a line says otherwise. The value is read without regard to case
    // or surrounding blanks and is given back in plain form, so " FALSE \r\n" comes out as
    // "false".
    EXPECT_STREQ(page->GetProperty("image.a.enabled"), "true");
    EXPECT_STREQ(page->GetProperty("image.f.enabled"), "false");

    // SetProperty returns true only when the element exists, knows the property and accepts the
    // value. It also refreshes, so the caller sees the new visibility at once.
    EXPECT_TRUE(page->SetProperty("image.a.enabled", "false"));
    EXPECT_FALSE(Element("image.a")->m_visible) << "an accepted property refreshes the page";
    EXPECT_FALSE(page->SetProperty("image.a.bogus", "1"));
    EXPECT_FALSE(page->SetProperty("image.a.from", "nonsense"));
    EXPECT_FALSE(page->SetProperty("image.z.enabled", "true"));
    // Null covers several cases: a key without an element part, an element that does not exist,
    // and x, which a page line may set but GetProperty does not give out.
    EXPECT_EQ(page->GetProperty("enabled"), nullptr);
    EXPECT_EQ(page->GetProperty("image.z.enabled"), nullptr);
    EXPECT_EQ(page->GetProperty("image.a.x"), nullptr);

    // Numbers past the range stop at its edge instead of overflowing in scaling and layout.
    page->ClearElements();
    // Positions are held within 2^24, or 16777216, either way, even when the text is too long for
    // a 64-bit integer. Without a picture the width is 0, so right alignment gives 480 - 16777216,
    // which still fits easily in 32 bits.
    Lines({{"image.h.x", "99999999999999999999"}, {"image.h.y", "-99999999999"}, {"image.h.align_x", "1"}});
    EXPECT_EQ(Element("image.h")->m_x, 480 - (1 << 24));
    EXPECT_EQ(Element("image.h")->m_y, -(1 << 24));
}

// A click needs both the press and the release inside the button. A 40 x 20 button at (50, 50)
// covers x 50 to 89 and y 50 to 69, so (89, 69) is its last pixel and x 90 is already outside. The
// return values tell the caller whether the page took the pointer call.
TEST_F(PageTest, AButtonClicksOnlyWhenPressedAndReleasedInside)
{
    Lines({{"button.buy.normal", "button.png"}, {"button.buy.label", "Buy now"}, {"button.buy.x", "50"},
           {"button.buy.y", "50"}});
    // 40 x 20 at (50, 50).
    EXPECT_TRUE(page->OnPointerPressed(60, 60));
    EXPECT_TRUE(page->OnPointerMoved(70, 65));
    EXPECT_FALSE(page->OnPointerMoved(300, 300));
    EXPECT_FALSE(page->OnPointerReleased(300, 300));
    EXPECT_TRUE(handler.clicked.empty()) << "moved out: no click";

    EXPECT_TRUE(page->OnPointerPressed(89, 69));
    EXPECT_TRUE(page->OnPointerReleased(89, 69));
    // The handler gets the id from the key, while the event carries the label the user saw.
    // Neither list holds anything from the press that was dragged out and released elsewhere.
    EXPECT_EQ(handler.clicked, std::vector<std::string>{"buy"});
    EXPECT_EQ(events.seen, std::vector<std::string>{"overlay_tap|button|Buy now"});

    EXPECT_FALSE(page->OnPointerPressed(90, 60)) << "the right edge is outside";
    page->OnPointerReleased(90, 60);
    EXPECT_EQ(handler.clicked.size(), 1u);
}

TEST_F(PageTest, AButtonShowsTheAnimationOfItsState)
{
    // Without this flag a 40 x 20 picture would be cut into four tiles, 32 + 8 by 16 + 4, and a
    // texture handle would no longer identify a picture.
    device.flags = IGraphicsDevice::kAnyTextureSize; // one texture per picture: 1 normal, 2 press
    Lines({{"button.b.normal", "button.png"}, {"button.b.press", "button_press.png"}});
    CItem& button = *page->Elements()[0];
    // Gives the texture of the single draw, or null if the button drew nothing or more than once.
    // A state that painted two pictures over each other would therefore fail instead of passing on
    // the first of them.
    const auto drawn = [&] {
        device.draws.clear();
        button.Update();
        button.Render();
        return device.draws.size() == 1 ? device.draws[0].texture : nullptr;
    };
    // Puts the pointer outside the button first. After the release at (5, 5) further down it is
    // still over the button, which is how the hover state is reached.
    page->OnPointerMoved(300, 300);
    EXPECT_EQ(drawn(), RecordingDevice::Handle(1));
    page->OnPointerPressed(5, 5);
    EXPECT_EQ(drawn(), RecordingDevice::Handle(2));
    page->OnPointerReleased(5, 5);
    EXPECT_EQ(drawn(), RecordingDevice::Handle(1)) << "hover has no picture of its own: the normal one shows";
}

// While the indicator is up it takes presses and releases before the button beneath. They return
// true, so the caller treats them as handled, yet no click and no tap event results. Adding it a
// second time changes nothing, and removing it gives the pointer back to the button.
TEST_F(PageTest, ABusyIndicatorSwallowsPresses)
{
    Lines({{"button.buy.normal", "button.png"}});
    page->AddBusyIndicator(CBusyIndicatorItem::kSpinner);
    page->AddBusyIndicator(CBusyIndicatorItem::kSpinner);
    ASSERT_EQ(page->Elements().size(), 2u) << "one indicator at most";
    EXPECT_TRUE(page->OnPointerPressed(5, 5));
    EXPECT_TRUE(page->OnPointerReleased(5, 5));
    EXPECT_TRUE(handler.clicked.empty());
    EXPECT_TRUE(events.seen.empty());

    device.draws.clear();
    // The indicator sits last in the list, after the button. A draw with a null texture is a plain
    // filled rectangle, here over the whole viewport and ahead of the indicator's other draws.
    page->Elements()[1]->Render();
    ASSERT_FALSE(device.draws.empty());
    EXPECT_EQ(device.draws[0], (RecordingDevice::SDraw{nullptr, 0, 0, 0, 0, 480, 320, 0xC0000000}))
        << "the screen is dimmed";

    page->RemoveBusyIndicator();
    EXPECT_TRUE(page->OnPointerPressed(5, 5));
    EXPECT_TRUE(page->OnPointerReleased(5, 5));
    EXPECT_EQ(handler.clicked.size(), 1u);
}

// The frame depends only on the clock: milliseconds divided by the frame time, modulo the number
// of frames. No counter is kept, so skipped draws do not slow the animation down.
TEST_F(PageTest, TheSpinnerShowsTheFrameOfTheMoment)
{
    // 480 x 320: a strip of 192 / 16 = 12 frames at (0, 6) of the skin.
    device.flags = IGraphicsDevice::kAnyTextureSize;
    CPicture skin;
    skin.Set(&device, "cache/pages/big.png");
    ASSERT_TRUE(skin.Load());
    // `g_now` counts nanoseconds, so this gives milliseconds. The expected frames are derived from
    // it and hold for any start time: adding 70 raises now / 70 by exactly one whatever the
    // remainder, and frame 11, at x 176, is followed by frame 0 at x 0.
    const KDint64 now = static_cast<KDint64>(g_now / 1000000u);
    const KDint32 first = static_cast<KDint32>(16 * ((now / 70) % 12)), second = static_cast<KDint32>(16 * ((now / 70 + 1) % 12));
    const struct
    {
        KDint64 at;
        bool centred;
        // Centring moves the 16 x 16 frame back by half its size, so the point (100, 50) becomes a
        // corner at (92, 42). Uncentred, the point is the corner itself.
        RecordingDevice::SDraw draw;
    } cases[] = {
        {0, true, {RecordingDevice::Handle(1), 92, 42, first, 6, 16, 16, 0xFFFFFFFF}},
        {70, true, {RecordingDevice::Handle(1), 92, 42, second, 6, 16, 16, 0xFFFFFFFF}},
        // Twelve frames on, the same frame again; uncentred at the point itself.
        {70 * 12, false, {RecordingDevice::Handle(1), 100, 50, first, 6, 16, 16, 0xFFFFFFFF}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.at);
        g_now = KDust(now + c.at) * 1000000u;
        device.draws.clear();
        page->DrawSpinner(skin, 70, 100, 50, c.centred);
        EXPECT_EQ(device.draws, std::vector<RecordingDevice::SDraw>{c.draw});
    }
}

TEST_F(PageTest, ImageNamesStayInsideThePageFolder)
{
    for (const char* name :
         {"/native/etc/passwd", "../x.png", "sub/../../x.png", "..", "a/..:80", "..*/x.png:80", ".*./x.png:80"})
    {
        SCOPED_TRACE(name);
        page->ClearElements();
        ::testing::internal::CaptureStderr();
        Lines({{"image.a.image", name}});
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, std::string("[tidelink] error: image name outside the page's folder refused '") + name + "'\n");
        ASSERT_NE(Element("image.a"), nullptr) << "the element stays, empty";
        EXPECT_EQ(Element("image.a")->m_width, 0);
    }
    std::string path;
    // Dots within a name are harmless; only a whole path part of two dots leads upward. The result
    // is the page's folder followed by the name.
    EXPECT_TRUE(page->ResolveImageName("sub/x..y.png", path));
    EXPECT_EQ(path, "cache/pages/sub/x..y.png");
    device.viewport = {0, 0, 1024, 768};
    // The name depends on the current profile, so the page must render once at the new size first.
    // The scale mark then goes in front of the extension.
    page->Render();
    EXPECT_TRUE(page->ResolveImageName("sub/x..y.png", path));
    EXPECT_EQ(path, "cache/pages/sub/x..y@2x.png") << "scaled by the page's scale";
}

// A button's action is opened only for http, https and mailto, with the scheme compared without
// regard to case. The tap event is sent for every action, even a refused one, and the sys event
// follows only when something was really opened. A button that has an action does not report a
// click to the handler.
TEST_F(PageTest, ActionsOpenOnlyWebAndMailLinks)
{
    const struct
    {
        const char* action;
        bool opened;
    } cases[] = {
        {"http://example.com/a?b=1", true}, {"HTTPS://example.com/", true},  {"mailto:a@example.com", true},
        {"file:///etc/passwd", false},      {"javascript:alert(1)", false}, {"x-app:run", false},
        {"/native/bin/sh", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.action);
        // Elements, opened links and events would otherwise carry over from the previous case and
        // satisfy its checks.
        page->ClearElements();
        opened.clear();
        events.seen.clear();
        Lines({{"button.go.normal", "button.png"}, {"button.go.label", "Go"}, {"button.go.action", c.action}});
        ::testing::internal::CaptureStderr();
        page->OnPointerPressed(1, 1);
        page->OnPointerReleased(1, 1);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(events.seen.empty());
        EXPECT_EQ(events.seen[0], "overlay_tap|button|Go");
        if (c.opened)
        {
            EXPECT_EQ(opened, std::vector<std::string>{c.action});
            EXPECT_EQ(events.seen.back(), std::string("sys|") + c.action);
        }
        else
        {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(events.seen.size(), 1u) << "no sys event";
            EXPECT_NE(log.find(std::string("[tidelink] error: action refused, not a web or mail link: ") + c.action),
                      std::string::npos)
                << log;
        }
        EXPECT_TRUE(handler.clicked.empty());
    }
}

// "tell_a_friend" and "sign_up" are names the button maps to calls, not links. Texts from the site
// are percent-encoded before they join the address: "A&B" becomes "A%26B", as a bare ampersand
// would begin a new mail field. The sign-up subject gains the platform in brackets, and its body
// ends with three line breaks and the device id.
TEST_F(PageTest, MailActionsCallTheEntryPoints)
{
    InstallSite({{"config-game.txt", "tell.a.friend.subj=A&B\ntell.a.friend.body=Play it\nplatform=Mac\n"},
                 {"subscribe.html", "<address>news@example.com</address><html lang=\"\"><title>Join</title>"
                                    "<pre>Hello</pre><body>Hi</body></html>"}});
    // The second button starts at x 100 because the first one covers x 0 to 39; a press at (101,
    // 1) can then reach only the second.
    Lines({{"button.taf.normal", "button.png"}, {"button.taf.action", "tell_a_friend"},
           {"button.sign.normal", "button.png"}, {"button.sign.action", "sign_up"}, {"button.sign.x", "100"}});
    page->OnPointerPressed(1, 1);
    page->OnPointerReleased(1, 1);
    page->OnPointerPressed(101, 1);
    page->OnPointerReleased(101, 1);
    const std::string udid = Context().ids[kIdDevice];
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:?subject=A%26B&body=Play%20it",
                                                "mailto:news@example.com?subject=Join%20%28Mac%29&body=Hello%0A%0A%0A" +
                                                    udid}));
    EXPECT_TRUE(handler.clicked.empty());
}

// The address is put into the link as it is, so anything that could add a field or another
// recipient must stop the mail: a question mark, an ampersand, a comma, a blank, a second @ or no
// address at all. On refusal SignUp returns -1 and opens nothing. The platform chooses the body:
// for Mac it is the text in the pre element, for iPad the HTML body.
TEST_F(PageTest, SignUpTakesOnlyOnePlainAddressFromTheSite)
{
    const struct
    {
        const char* address;
        const char* platform;
        const char* link; // null: refused
    } cases[] = {
        {"news@example.com", "iPad", "mailto:news@example.com?subject=Join%20%28iPad%29&body=%3Chtml%3E%3Cbody%3EHi"},
        {"a@b.c?cc=evil@x.y", "Mac", nullptr},
        {"a@b.c&body=x", "Mac", nullptr},
        {"a@b.c,c@d.e", "Mac", nullptr},
        {"a b@c.d", "Mac", nullptr},
        {"a@b.c", "Mac", "mailto:a@b.c?subject=Join%20%28Mac%29&body=Hello%0A%0A%0A"},
        {"a@b.c&bcc=x", "Mac", nullptr},
        {"a@@b.c", "Mac", nullptr},
        {"", "Mac", nullptr},
    };
    unsigned revision = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        ReplaceSite({{"config-game.txt", std::string("platform=") + c.platform + "\n"},
                     {"subscribe.html", std::string("<address>") + c.address +
                                            "</address><html lang=\"\"><title>Join</title><pre>Hello</pre>"
                                            "<body>Hi</body></html>"}},
                    ++revision); // the texts are read again for a new revision only
        opened.clear();
        ::testing::internal::CaptureStderr();
        const int result = SignUp();
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.link)
        {
            ASSERT_EQ(opened.size(), 1u) << log;
            // Finding the text at position 0 makes this a prefix test. The tail is left out
            // because more text, such as the device id, follows the expected part.
            EXPECT_EQ(opened[0].rfind(c.link, 0), 0u) << opened[0];
        }
        else
        {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(opened.empty());
            EXPECT_NE(log.find("[tidelink] error: sign-up address refused"), std::string::npos) << log;
        }
    }
}

// Without subscribe.html there is no sign-up mail, and without config.txt there are no dates. Each
// failed call logs exactly one line, and the date message names the file that was absent.
TEST_F(PageTest, MissingSiteFilesRefuseTheMailAndTheDateWithOneLine)
{
    InstallSite({{"config-game.txt", "platform=Mac\n"}});
    const auto linesOf = [](const std::string& log) { return std::count(log.begin(), log.end(), '\n'); };
    // The second round shows that a failure is neither logged twice nor silenced after the first
    // time.
    for (int call = 0; call < 2; ++call)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(SignUp(), -1);
        const std::string signUp = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesOf(signUp), 1) << signUp;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(GetReleaseDate("old"), 0);
        const std::string date = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesOf(date), 1) << date;
        EXPECT_NE(date.find("config.txt"), std::string::npos) << date;
    }
    // Absent subject and body texts do not stop this mail; they are left empty. The single entry
    // in `opened` also proves that neither SignUp call opened anything. The size is tested first
    // so that `opened[0]` is read only when it exists.
    EXPECT_NE(TellAFriend(), -1) << "the per-game file is there";
    EXPECT_TRUE(opened.size() == 1 && opened[0].rfind("mailto:?subject=&body=", 0) == 0);
}

// Zero is the answer whenever no date can be given: an id not in the list, an entry that is not an
// object, an object without a date, and an empty or null id. Callers must therefore treat 0 as "no
// date" and not as a moment in 1970.
TEST_F(PageTest, ReleaseDatesAreReadByGameId)
{
    InstallSite({{"config-game.txt", "platform=Mac\n"},
                 {"config.txt", R"({"old": {"date": "2023/11/01 00:00:00 UTC"}, "bad": "x", "none": {}})"}});
    EXPECT_EQ(GetReleaseDate("old"), 1698796800);
    for (const char* id : {"unlisted", "bad", "none", ""})
        EXPECT_EQ(GetReleaseDate(id), 0) << id;
    EXPECT_EQ(GetReleaseDate(nullptr), 0);
}

// "releasedate:" followed by an id takes the date from config.txt. A date still ahead, like that
// of "soon", keeps the element but hides it, so a later refresh can show it; an id without a date
// removes the element for good.
TEST_F(PageTest, ReleaseDatesComeFromTheMainSite)
{
    InstallSite({{"config-game.txt", "ui.png=skin.png\n"},
                 {"config.txt", R"({"old": {"date": "2023/11/01 00:00:00 UTC"}, "soon": {"date": "2023/12/01 00:00:00 UTC"}})"}});
    Lines({{"image.a.image", "one.png"}, {"image.a.from", "releasedate:old"},
           {"image.b.image", "one.png"}, {"image.b.from", "releasedate:soon"},
           {"image.c.image", "one.png"}, {"image.c.from", "releasedate:unlisted"}});
    ASSERT_NE(Element("image.a"), nullptr);
    EXPECT_TRUE(Element("image.a")->m_visible);
    ASSERT_NE(Element("image.b"), nullptr);
    EXPECT_FALSE(Element("image.b")->m_visible) << "not released yet";
    EXPECT_EQ(Element("image.c"), nullptr) << "no date: the element goes";
}

// Checks the whole indicator as it is drawn from a skin supplied by the site. The spinner is
// centred on (240, 160), so its corner is (232, 152). The text, 106 x 17, is centred at 240 - 53 =
// 187 and rests on the spinner's top edge: 152 - 17 = 135.
TEST_F(PageTest, TheBusyIndicatorDrawsFromTheSiteSkin)
{
    InstallSite({{"config-game.txt", "ui.png=skin.png\n"}, {"skin.png", Slurp(pagesPath() + "/big.png")}});
    device.flags = IGraphicsDevice::kAnyTextureSize;
    // A new page is built after the site is installed, because the one from SetUp was made before
    // there was any site content.
    std::unique_ptr<CBaseUI, SRelease> skinned(new CBaseUI(&device, "cache/pages/", "skinned"));
    EXPECT_EQ(GetGameConfig()["ui.zoom"], "1.000000") << "the profile's zoom for the site's pages";
    skinned->AddBusyIndicator(CBusyIndicatorItem::kSpinner | CBusyIndicatorItem::kBusyText);
    ASSERT_EQ(device.created.size(), 1u) << "the skin loads with the indicator";
    skinned->Elements()[0]->Render();
    // The profile for 480 x 320 uses 70 ms a frame and a strip of twelve, the same figures as in
    // the spinner test, so the expected frame follows the clock.
    const KDint32 frame = static_cast<KDint32>(16 * ((g_now / 1000000u / 70) % 12));
    void* skin = RecordingDevice::Handle(1);
    EXPECT_EQ(device.draws, (std::vector<RecordingDevice::SDraw>{
                                {nullptr, 0, 0, 0, 0, 480, 320, 0xC0000000},
                                {skin, 187, 135, 150, 24, 106, 17, 0xFFFFFFFF}, // the busy text above the middle
                                {skin, 232, 152, frame, 6, 16, 16, 0xFFFFFFFF}, // the spinner centred
                            }));
}

// The proxy passes calls on only while the context runs. After StopContext each method returns the
// neutral value of its type, 0, false or null, and logs one line that names the method. The
// references are counted by hand here, with no smart pointer, because the counts themselves are
// being checked.
TEST_F(PageTest, TheProxyRefusesEveryCallAfterShutdown)
{
    auto* inner = new CBaseUI(&device, "cache/pages/", "proxied");
    IMoreGamesUI* proxy = new IMoreGamesUI_Proxy(inner);
    EXPECT_EQ(proxy->AddRef(), 2u);
    EXPECT_EQ(proxy->GetProperty("noDot"), nullptr);
    StopContext();
    // The signature is part of the expected log text, so changing a parameter or return type in
    // the proxy means changing it here too. A new proxy method needs a row of its own to be
    // covered.
    const struct
    {
        const char* signature;
        std::function<bool()> refused;
    } calls[] = {
        {"virtual unsigned long tidelink::IMoreGamesUI_Proxy::AddRef()", [&] { return proxy->AddRef() == 0; }},
        {"virtual unsigned long tidelink::IMoreGamesUI_Proxy::Release()", [&] { return proxy->Release() == 0; }},
        {"virtual int tidelink::IMoreGamesUI_Proxy::GetState()", [&] { return proxy->GetState() == 0; }},
        {"virtual bool tidelink::IMoreGamesUI_Proxy::SetState(int)", [&] { return !proxy->SetState(100); }},
        {"virtual int tidelink::IMoreGamesUI_Proxy::Render()", [&] { return proxy->Render() == 0; }},
        {"virtual bool tidelink::IMoreGamesUI_Proxy::OnPointerPressed(int, int)",
         [&] { return !proxy->OnPointerPressed(1, 1); }},
        {"virtual bool tidelink::IMoreGamesUI_Proxy::OnPointerReleased(int, int)",
         [&] { return !proxy->OnPointerReleased(1, 1); }},
        {"virtual bool tidelink::IMoreGamesUI_Proxy::OnPointerMoved(int, int)",
         [&] { return !proxy->OnPointerMoved(1, 1); }},
        {"virtual bool tidelink::IMoreGamesUI_Proxy::OnKeyPressed(int)", [&] { return !proxy->OnKeyPressed(1); }},
        {"virtual bool tidelink::IMoreGamesUI_Proxy::OnKeyReleased(int)", [&] { return !proxy->OnKeyReleased(1); }},
        {"virtual bool tidelink::IMoreGamesUI_Proxy::OnChar(unsigned int)", [&] { return !proxy->OnChar(65); }},
        {"virtual const char *tidelink::IMoreGamesUI_Proxy::GetProperty(const char *)",
         [&] { return proxy->GetProperty("image.a.enabled") == nullptr; }},
        {"virtual bool tidelink::IMoreGamesUI_Proxy::SetProperty(const char *, const char *)",
         [&] { return !proxy->SetProperty("image.a.enabled", "true"); }},
        {"virtual void tidelink::IMoreGamesUI_Proxy::SetEventHandler(tidelink::IEventHandler *)",
         [&] { proxy->SetEventHandler(nullptr); return true; }},
    };
    for (const auto& call : calls)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(call.refused()) << call.signature;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("[tidelink] error: uninitialized context in ") + call.signature + "\n");
    }
    // Release is refused as well while the context is down, so the page can be destroyed only
    // after a restart. The count is still two at that point: the refused AddRef and Release left
    // no net change.
    ASSERT_TRUE(StartContext("game"));
    // Two references: the first release leaves one, the second destroys page and proxy.
    EXPECT_EQ(proxy->Release(), 1u);
    EXPECT_EQ(proxy->Release(), 0u);
}

} // namespace
