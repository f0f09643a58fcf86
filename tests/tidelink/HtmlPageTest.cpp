/*
 * Runs the HTML pages from opening to closing over a headless web view and compares their windows,
 * scripts, logged events and slide states with what is expected. A test goes forward through Frame
 * or PageFrame, which render the pages, pump the main queue for the engine threads and move the
 * page clock on. Until and PagesUntil repeat such frames until a condition holds, since the engine
 * works on threads of its own and its results arrive some frames later. Fixture tests start with
 * an installed site and a game window, and their teardown demands that every engine thread and web
 * window has gone.
 */
#include "PageFolders.h"
#include "RecordingEngine.h"
#include "Support/OffscreenVideo.h"

#include "tidelink/EventLog.h"
#include "tidelink/HtmlUI.h"
#include "tidelink/LandingRules.h"
#include "tidelink/TideLink.h"
#include "tidelink/kd/KDWindow.h"

#include "Platform/AppKit/NSWindow.h"
#include "Platform/WebKit/WebView.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tidelink
{
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SRect. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const SRect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
} // namespace tidelink

namespace
{

using namespace tidelink;

// Deleter for unique_ptr: a page is given up through its own Release, not through delete.
struct SRelease
{
    void operator()(CHtmlUI* page) const { page->Release(); }
};

// The site: a three-file set for the more-games page ("ui."), one file for the landing page.
const std::vector<std::pair<std::string, std::string>> kSite = {
    {"config-game.txt", "ui.content.html=content.html\n"
                        "ui.header.html=header.html\n"
                        "ui.footer.html=footer.html\n"
                        "ui.header.size=30\n"
                        "ui.footer.size=20\n"
                        "landing.html=landing.html\n"},
    {"index.html", "<title>Index</title>"},
    {"content.html", "<title>Offers</title>"},
    {"header.html", "<title>Header</title>"},
    {"footer.html", "<title>Footer</title>"},
    {"second.html", "<title>Second</title>"},
    {"gallery.html", "<title>Gallery</title>"},
    {"hostile.html", "<title>a\"); alert(1); (\"</title>"},
    {"landing.html", "<title>Landing</title>"},
    {"long.html", "<title>" + std::string(700, 'L') + "</title>"},
};

// HTML pages over a 1024 x 768 game window on the headless web view. A frame renders every page,
// then serves the engine threads' waiting calls from the main queue for a moment; the page clock
// moves 100 ms a frame, so a slide over the whole height takes four frames.
class HtmlPageTest : public PageFolders
{
protected:
    // The variable is set before the base prepares the suite, so that it is in place before a test
    // touches the web view. SetUp then asserts that the headless backend was really chosen.
    static void SetUpTestSuite()
    {
        setenv("CORVANE_WEBVIEW", "headless", 1);
        PageFolders::SetUpTestSuite();
    }

    // A fatal failure here makes GoogleTest skip the test body, so no test runs against another
    // backend or without a game window. The site goes in before pageUrl is formed, and a test
    // makes its pages after both.
    void SetUp() override
    {
        PageFolders::SetUp();
        ASSERT_EQ(webkit::CurrentBackend(), webkit::Backend::Headless);
        ASSERT_TRUE(game.initWithContentRect(NSMakeRect(0, 0, 1024, 768), NSWindowStyleMaskTitled,
                                             NSBackingStoreBuffered, true));
        game.makeKeyAndOrderFront(nullptr);
        InstallSite(kSite);
        pageUrl = webkit::FileURLWithPath(cachePath() + "/tidelink/");
    }

    // The order matters: the pages are released first, then frames are run until the engine
    // threads have ended, as these may still need the main queue. The closing Serve lets the last
    // queued calls run before the windows are counted. The game window and the folders go last,
    // once no page can use them.
    void TearDown() override
    {
        pages.clear();
        EXPECT_TRUE(Until([] { return CWebUI::RunningThreads() == 0; })) << "every engine thread ended";
        Serve();
        EXPECT_TRUE(webkit::headless::Windows().empty()) << "every web window went";
        game.close();
        PageFolders::TearDown();
    }

    // The fixture owns the page, and the returned pointer lives until pages is cleared. The prefix
    // picks the configuration keys, such as "ui." for "ui.content.html", and the name is what the
    // events carry, as in "moregames|true".
    CHtmlUI* Make(const char* prefix, const char* name)
    {
        pages.emplace_back(new CHtmlUI(&device, "cache/tidelink/", prefix, name));
        return pages.back().get();
    }

    // The main queue served for a few milliseconds of real time.
    static void Serve()
    {
        // Twenty rounds with a pause of 200 microseconds come to at least 4 ms. The pauses give
        // the engine threads time to queue their next call, which a later round then picks up.
        for (int i = 0; i < 20; ++i)
        {
            kdPumpRunLoop();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Rendering comes before serving, so what a page asks of its engine in this frame can already
    // be answered in the same frame. The clock moves last, and its 100 ms count for the next
    // Render.
    void Frame()
    {
        for (const auto& page : pages)
            page->Render();
        Serve();
        Advance(100);
    }

    // Frames until done holds; false after a generous bound (a hang, not a speed limit).
    bool Until(const std::function<bool()>& done)
    {
        // The condition is asked before each frame, so one that holds already costs no frame, and
        // it is asked one last time after the bound. As soon as it is true it is not asked again,
        // so a lambda may record a state on each call.
        for (HangBound bound(500); bound.Next();)
        {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    // Null when the pane has no window, which callers have to expect before loading and after
    // closing. The cast is unchecked and relies on the native view being a webkit::WebView.
    static webkit::WebView* View(CHtmlUI* page, int pane)
    {
        KDWebWindow* window = page->Engine().PaneWindow(pane);
        return window ? static_cast<webkit::WebView*>(window->GetNativeView()) : nullptr;
    }

    // The text for a missing window is an ordinary value here, so a test can list it as the first
    // step of a page's way.
    static std::string Location(CHtmlUI* page)
    {
        webkit::WebView* view = View(page, CWebUI::kContentPane);
        return view ? view->mainFrameURL() : "(no window)";
    }

    // True when exactly this script was run in the pane's present view. A page opened again has
    // new windows, so scripts run before it closed do not count.
    static bool Ran(CHtmlUI* page, int pane, const std::string& script)
    {
        webkit::WebView* view = View(page, pane);
        if (!view)
            return false;
        const std::vector<std::string> scripts = webkit::headless::Scripts(*view);
        return std::find(scripts.begin(), scripts.end(), script) != scripts.end();
    }

    // State 100 is fully in and 0 fully out; the values between are the slide.
    bool Shown(CHtmlUI* page)
    {
        return Until([page] { return page->GetState() == 100; });
    }

    // Shows the page and waits until it is fully in.
    void Show(CHtmlUI* page)
    {
        // A failed assertion leaves only this helper, and the calling test goes on with its next
        // line.
        ASSERT_TRUE(page->SetState(100));
        ASSERT_TRUE(Shown(page));
    }

    // State 0 alone is not enough: the slide ends first and the engine takes its windows down
    // afterwards.
    bool Closed(CHtmlUI* page)
    {
        return Until([page] { return page->GetState() == 0 && !page->Engine().HasContentWindow(); });
    }

    // A click in the content on a link to this URL (relative: inside the site's folder).
    void Click(CHtmlUI* page, const std::string& url)
    {
        // Taken afresh for each click, because closing and opening replaces the view. The frame at
        // the end lets the engine deal with the navigation before the test looks at the result.
        webkit::WebView* view = View(page, CWebUI::kContentPane);
        ASSERT_NE(view, nullptr);
        webkit::headless::Navigate(*view, Absolute(url));
        Frame();
    }

    std::string Absolute(const std::string& url) const
    {
        // rfind with position 0 works as a test for a prefix, and "http" covers https as well.
        // "second.html" becomes pageUrl + "second.html", while "mailto:a@b" stays as it is.
        return url.rfind("http", 0) == 0 || url.rfind("mailto:", 0) == 0 ? url : pageUrl + url;
    }

    // An event line in the log file: the engine thread's events reach only the file.
    bool InLogFile(const std::string& event) const
    {
        // The text before and the line break after the event make this a match of the whole event:
        // "crash" is found in "] crash" but not in "] !crash".
        return Slurp(DataFile("tidelink.log")).find("] " + event + "\n") != std::string::npos;
    }

    // A missing view gives a rectangle no layout produces, so a comparison fails with a readable
    // value instead of crashing.
    static SRect Rect(webkit::WebView* view)
    {
        if (!view)
            return {-1, -1, -1, -1};
        const NSRect f = view->frame();
        return {static_cast<KDint32>(f.origin.x), static_cast<KDint32>(f.origin.y),
                static_cast<KDint32>(f.size.width), static_cast<KDint32>(f.size.height)};
    }

    // Starts at -1, so a query that writes nothing shows up as a mismatch.
    static KDint32 Autoresizing(CHtmlUI* page, int pane)
    {
        KDint32 mask = -1;
        kdGetWebWindowPropertyiv(page->Engine().PaneWindow(pane), KD_WINDOWPROPERTY_AUTORESIZING, &mask);
        return mask;
    }

    // Looks for the whole event among those the fixture saw; events of the engine thread have to
    // be looked up with InLogFile instead.
    bool Logged(const std::string& event) const
    {
        return std::find(events.seen.begin(), events.seen.end(), event) != events.seen.end();
    }

    // Members are destroyed in reverse order, so pages, declared last, goes before the device that
    // its pages point to.
    NSWindow game;
    RecordingDevice device;
    std::string pageUrl;
    std::vector<std::unique_ptr<CHtmlUI, SRelease>> pages;
};

// The sizes in the configuration are scaled by a zoom of 2: the header's 30 becomes 60 and the
// footer's 20 becomes 40. The content gets the rest, 768 - 60 - 40 = 668, and starts at 60, with
// the footer at 60 + 668 = 728.
TEST_F(HtmlPageTest, LayoutRowsOfTheThreeFileSet)
{
    CHtmlUI* page = Make("ui.", "moregames");
    ASSERT_TRUE(page->HasHtml());
    ASSERT_TRUE(page->SetState(100));
    // Loaded and laid out, not yet sliding: everything one height below its place.
    ASSERT_TRUE(Until([&] { return Location(page) == pageUrl + "content.html" && !page->IsLoading(); }));
    // This makes sure the hidden positions below are measured before the slide has begun.
    ASSERT_EQ(page->GetState(), 0);
    // Each hidden rectangle is the shown one moved down by the height of 768, as with the
    // content's 60 + 768 = 828. The three masks share bit 2 and add one bit each: 8, 16 and 32.
    const struct
    {
        int pane;
        SRect hidden, shown;
        KDint32 autoresizing;
        bool scrolling;
    } rows[] = {
        {CWebUI::kHeaderPane, {0, 768, 1024, 60}, {0, 0, 1024, 60}, 10, false},
        {CWebUI::kContentPane, {0, 828, 1024, 668}, {0, 60, 1024, 668}, 18, true},
        {CWebUI::kFooterPane, {0, 1496, 1024, 40}, {0, 728, 1024, 40}, 34, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pane);
        EXPECT_EQ(Rect(View(page, row.pane)), row.hidden);
        EXPECT_EQ(Autoresizing(page, row.pane), row.autoresizing);
        EXPECT_EQ(View(page, row.pane)->scrollingEnabled(), row.scrolling);
    }
    EXPECT_TRUE(View(page, CWebUI::kContentPane)->hasProgressIndicator());
    ASSERT_TRUE(Shown(page));
    // One more frame after state 100 gives the windows time to follow to their final places.
    Frame();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pane);
        EXPECT_EQ(Rect(View(page, row.pane)), row.shown);
    }
    EXPECT_EQ(page->Render() & 4, 4) << "the panes are in place";

    // A gallery fills the whole height; header and footer lie just outside it.
    Click(page, "gallery.html");
    // The new layout comes some frames after the click, so the height is awaited. The content
    // grows by 50 at both ends, 668 + 100 = 768, and moves from 60 to 10. The header moves up by
    // 50 to end at 10, and the footer moves down by 50 to start at 10 + 768 = 778.
    ASSERT_TRUE(Until([&] { return Rect(View(page, CWebUI::kContentPane)).height == 768; }));
    EXPECT_EQ(Rect(View(page, CWebUI::kContentPane)), (SRect{0, 10, 1024, 768}));
    EXPECT_EQ(Rect(View(page, CWebUI::kHeaderPane)), (SRect{0, -50, 1024, 60}));
    EXPECT_EQ(Rect(View(page, CWebUI::kFooterPane)), (SRect{0, 778, 1024, 40}));
}

// The game window keeps its 1024 x 768 while the zoom changes, so only the pane sizes move: 30 * 4
// = 120 for the header, 20 * 4 = 80 for the footer and 768 - 120 - 80 = 568 for the content
// between them.
TEST_F(HtmlPageTest, AnotherViewportConfiguresTheShownPageAgain)
{
    CHtmlUI* page = Make("ui.", "moregames");
    Show(page);
    device.viewport = {0, 0, 2048, 1536}; // the zoom doubles to 4
    ASSERT_TRUE(Until([&] { return Rect(View(page, CWebUI::kHeaderPane)).height == 120; }));
    EXPECT_TRUE(Shown(page)) << "still fully shown";
    Frame();
    EXPECT_EQ(Rect(View(page, CWebUI::kHeaderPane)), (SRect{0, 0, 1024, 120}));
    EXPECT_EQ(Rect(View(page, CWebUI::kContentPane)), (SRect{0, 120, 1024, 568}));
    EXPECT_EQ(Rect(View(page, CWebUI::kFooterPane)), (SRect{0, 688, 1024, 80}));
}

// The "landing." keys name one file and no header or footer, so the content starts at 0 with the
// full height and the other two panes have no window at all.
TEST_F(HtmlPageTest, ASingleFileCoversTheWholeAreaWithoutScrolling)
{
    CHtmlUI* page = Make("landing.", "landing");
    ASSERT_TRUE(page->HasHtml());
    Show(page);
    Frame();
    EXPECT_EQ(Location(page), pageUrl + "landing.html");
    EXPECT_EQ(Rect(View(page, CWebUI::kContentPane)), (SRect{0, 0, 1024, 768}));
    EXPECT_FALSE(View(page, CWebUI::kContentPane)->scrollingEnabled());
    EXPECT_EQ(page->Engine().PaneWindow(CWebUI::kHeaderPane), nullptr);
    EXPECT_EQ(page->Engine().PaneWindow(CWebUI::kFooterPane), nullptr);
}

// Follows one page through a whole round: request, loading, sliding in, a command from the
// content, sliding out and a second opening. The samples taken in each frame show the order of the
// steps as well as the end.
TEST_F(HtmlPageTest, TheEngineGoesThroughItsStatesAndOpensAgainAfterClosing)
{
    CHtmlUI* page = Make("ui.", "moregames");
    EXPECT_TRUE(Logged("ui|true"));
    EXPECT_EQ(page->GetState(), 0);
    EXPECT_TRUE(page->SetState(0)) << "closed already";
    ASSERT_TRUE(page->SetState(100));
    // The page counts as the open one from the request on, before a window exists. That is what
    // keeps a second page from opening meanwhile.
    EXPECT_EQ(CHtmlUI::OpenPage(), page);
    EXPECT_TRUE(page->SetState(100)) << "opening already";
    EXPECT_TRUE(page->IsLoading()) << "from the request on, before any pass ran";
    // The second request was accepted but changed nothing, so there is still one opening event.
    EXPECT_EQ(std::count(events.seen.begin(), events.seen.end(), "moregames|true"), 1);

    // Loading the index page, then the pages, the windows made but not shown; then in.
    std::vector<std::string> seen;
    std::vector<int> states;
    // Records each new location once and the state in every frame. An empty location is left out:
    // there the window exists but has loaded nothing yet.
    ASSERT_TRUE(Until([&] {
        const std::string location = Location(page);
        if (!location.empty() && (seen.empty() || seen.back() != location))
            seen.push_back(location);
        states.push_back(page->GetState());
        if (location == pageUrl + "index.html")
        {
            EXPECT_FALSE(webkit::headless::Windows()[0]->isVisible()) << "not shown while loading";
        }
        return page->GetState() == 100;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"(no window)", pageUrl + "index.html", pageUrl + "content.html"}));
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end())) << "the slide only rises";
    EXPECT_TRUE(webkit::headless::Windows()[0]->isVisible());
    EXPECT_FALSE(page->IsLoading());
    EXPECT_TRUE(Ran(page, CWebUI::kContentPane, LocalStorageScript(GetGameConfig())))
        << "the configuration went into the site's local storage";
    // "Offers" is the title of content.html; the engine hands it on to the header pane as a
    // script.
    EXPECT_TRUE(Ran(page, CWebUI::kHeaderPane, "setTitle(\"Offers\")"));

    // "@close()" slides out; the windows go once the slide is over.
    Click(page, "content.html@close()");
    EXPECT_EQ(Location(page), pageUrl + "content.html") << "the command's navigation is cancelled";
    states.clear();
    // Sampling goes on until the content window is gone, so the states cover the whole slide out.
    // Read backwards they must rise, which is what the reverse iterators check.
    ASSERT_TRUE(Until([&] {
        states.push_back(page->GetState());
        return !page->Engine().HasContentWindow();
    }));
    EXPECT_TRUE(std::is_sorted(states.rbegin(), states.rend())) << "the slide only falls";
    EXPECT_EQ(page->GetState(), 0);
    Serve();
    EXPECT_TRUE(webkit::headless::Windows().empty());
    // The page learns in its next Render that the engine has finished, and then it stops being the
    // open page.
    Frame();
    EXPECT_EQ(CHtmlUI::OpenPage(), nullptr);
    EXPECT_TRUE(Logged("moregames|false"));

    Show(page);
    EXPECT_TRUE(Ran(page, CWebUI::kHeaderPane, "setTitle(\"Offers\")")) << "a new header hears the title too";
}

// Escape depends on the history: with a page to go back to it goes back, and at the start page it
// closes. The footer is told of each change through showBack() and hideBack().
TEST_F(HtmlPageTest, EscapeGoesBackInsideTheSiteAndClosesAtTheStartPage)
{
    CHtmlUI* page = Make("ui.", "moregames");
    EXPECT_FALSE(page->OnKeyPressed(CHtmlUI::kEscapeKey)) << "nothing shown";
    Show(page);
    // The page is fully shown here, so the refusal is about the key: 27 is not the value the page
    // listens for.
    EXPECT_FALSE(page->OnKeyPressed(27));
    EXPECT_TRUE(page->OnKeyPressed(CHtmlUI::kEscapeKey));
    EXPECT_TRUE(Closed(page)) << "at the start page Escape closes";

    Show(page);
    Click(page, "second.html");
    // The click adds second.html to the history, but the engine reports it a little later, so the
    // test waits before it relies on Escape going back.
    ASSERT_TRUE(Until([&] { return page->Engine().CanGoBack(); }));
    EXPECT_TRUE(Ran(page, CWebUI::kFooterPane, "showBack()"));
    EXPECT_TRUE(Logged("web|tidelink/second.html")) << "navigations inside the site are logged";
    EXPECT_TRUE(page->OnKeyPressed(CHtmlUI::kEscapeKey));
    ASSERT_TRUE(Until([&] { return Location(page) == pageUrl + "content.html" && !page->Engine().CanGoBack(); }));
    EXPECT_TRUE(Ran(page, CWebUI::kFooterPane, "hideBack()"));
    EXPECT_EQ(page->GetState(), 100) << "going back keeps the page";
    EXPECT_TRUE(page->OnKeyPressed(CHtmlUI::kEscapeKey));
    EXPECT_TRUE(Closed(page));
}

// Asked to open while it slides out: either refused, or it opens for real.
TEST_F(HtmlPageTest, OpeningAgainRightAfterTheSlideOutIsNoFalsePromise)
{
    CHtmlUI* page = Make("ui.", "moregames");
    Show(page);
    page->OnKeyPressed(CHtmlUI::kEscapeKey);
    // Stops at the first frame with state 0, when the web windows may still exist. This is the
    // moment at which a new request meets an engine that is on its way out.
    ASSERT_TRUE(Until([&] { return page->GetState() == 0; }));
    // Both answers are allowed. After a refusal the page has to close completely and then accept
    // the next request.
    if (!page->SetState(100))
    {
        ASSERT_TRUE(Closed(page));
        ASSERT_TRUE(page->SetState(100));
    }
    // The inner check runs in every frame, so an accepted request that is dropped on the way fails
    // even if the page comes up later.
    EXPECT_TRUE(Until([&] {
        EXPECT_EQ(CHtmlUI::OpenPage(), page);
        return page->GetState() == 100;
    }));
}

// The open page is shared by all pages, so whichever opens first keeps the others out until it is
// done. The refusal is tried in both directions, first with the landing page open and then with
// the other one.
TEST_F(HtmlPageTest, OneHtmlPageAtATime)
{
    CHtmlUI* landing = Make("landing.", "landing");
    CHtmlUI* more = Make("ui.", "moregames");
    Show(landing);
    EXPECT_FALSE(more->SetState(100)) << "the landing page is open";
    Click(landing, "landing.html@exit()");
    ASSERT_TRUE(Closed(landing));
    Frame(); // "onDone" reaches the page
    EXPECT_EQ(CHtmlUI::OpenPage(), nullptr);
    EXPECT_TRUE(more->SetState(100));
    EXPECT_TRUE(Shown(more));
    EXPECT_FALSE(landing->SetState(100));
}

// Commands are taken from links inside the site's folder. The same "@ext" on another host is part
// of an ordinary address, and the navigation goes on. Inside the site the navigation is cancelled
// even if the command itself is refused, as with a file address or "stop()".
TEST_F(HtmlPageTest, ContentReachesTheLibraryOnlyThroughTheMendedBridge)
{
    CHtmlUI* page = Make("ui.", "moregames");
    Show(page);
    const struct
    {
        const char* name;
        std::string url;
        bool navigates;     // the link goes on as an ordinary navigation
        const char* opened; // what reached the desktop, if anything
        const char* event;  // an event line the library logged, if any
    } rows[] = {
        {"remote @ext", "http://127.0.0.1:9/@ext(http://x)", true, nullptr, nullptr},
        {"mail address", "mailto:a@b", true, nullptr, nullptr},
        {"ext of a file", "content.html@ext(file:///etc/passwd)", false, nullptr, nullptr},
        {"ext of a web page", "content.html@ext(http://x)", false, "http://x", "sys('http://x')"},
        {"log with a report mark", "content.html@log(!crash)", false, nullptr, "crash"},
        {"stop", "content.html@stop()", false, nullptr, nullptr},
    };
    for (const auto& row : rows)
    {
        // Each row starts with an empty list and remembers where the page stood, so the checks
        // below concern this one click.
        SCOPED_TRACE(row.name);
        opened.clear();
        const std::string before = Location(page);
        Click(page, row.url);
        if (row.opened)
        {
            EXPECT_TRUE(Until([&] { return !opened.empty(); }));
        }
        if (row.event)
        {
            EXPECT_TRUE(Until([&] { return InLogFile(row.event); }));
        }
        Frame();
        EXPECT_EQ(Location(page), row.navigates ? Absolute(row.url) : before);
        EXPECT_EQ(opened, row.opened ? std::vector<std::string>{row.opened} : std::vector<std::string>{});
        // One page means one engine thread, and "@stop()" from the content must not end it.
        EXPECT_EQ(CWebUI::RunningThreads(), 1) << "the engine keeps running";
        // An ordinary navigation left the start page. Escape goes back one step, so the next row
        // starts from the same place.
        if (row.navigates)
        {
            ASSERT_TRUE(Until([&] { return page->Engine().CanGoBack(); }));
            page->OnKeyPressed(CHtmlUI::kEscapeKey);
            ASSERT_TRUE(Until([&] { return Location(page) == before; }));
        }
    }
    // The row with "log(!crash)" must reach the file as "crash", without its mark.
    EXPECT_EQ(Slurp(DataFile("tidelink.log")).find("!crash"), std::string::npos) << "no report asked for";

    // The title is content too: it reaches the header as a string.
    Click(page, "hostile.html");
    // The quotes in the title a"); alert(1); (" arrive as \", so the whole title stays one string
    // argument of setTitle. Unescaped, the first quote would end the string and the rest would run
    // as script, which the next check rules out.
    ASSERT_TRUE(Until([&] { return Ran(page, CWebUI::kHeaderPane, "setTitle(\"a\\\"); alert(1); (\\\"\")"); }));
    EXPECT_FALSE(Ran(page, CWebUI::kHeaderPane, "setTitle(\"a\"); alert(1); (\"\")"));

    // However long the title is.
    Click(page, "long.html");
    // All 700 letters have to arrive, so a title cut to a shorter length would fail.
    EXPECT_TRUE(Until([&] { return Ran(page, CWebUI::kHeaderPane, "setTitle(\"" + std::string(700, 'L') + "\")"); }));

    // After all that the engine still carries out the page's own commands.
    Click(page, "long.html@close()");
    EXPECT_TRUE(Closed(page));
}

TEST_F(HtmlPageTest, TheContentMovesItselfThroughTheSite)
{
    CHtmlUI* page = Make("ui.", "moregames");
    Show(page);
    const struct
    {
        const char* click;
        const char* location; // inside the site's folder
        bool canGoBack;
    } rows[] = {
        // A tab is a start page of its own.
        {"content.html@tab(second.html)", "second.html", false},
        {"gallery.html", "gallery.html", true},
        {"gallery.html@back()", "second.html", false},
        {"second.html@goto(cache/tidelink/content.html)", "content.html", false},
        {"content.html@tab(../../data/tidelink.cfg)", "content.html", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.click);
        Click(page, row.click);
        EXPECT_TRUE(Until([&] {
            return Location(page) == pageUrl + row.location && page->Engine().CanGoBack() == row.canGoBack;
        }));
    }
    EXPECT_TRUE(Ran(page, CWebUI::kFooterPane, "setTab(null)")) << "after a goto";
    EXPECT_EQ(page->GetState(), 100);
}

// A page that appears without sliding (flags bit 0), as the landing page does on its first run.
class CInstantPage final : public CHtmlUI
{
public:
    // Set after the base constructor has run and added with |=, so the flags the base chose are
    // kept.
    CInstantPage(IGraphicsDevice* device) : CHtmlUI(device, "cache/tidelink/", "landing.", "landing") { m_flags |= 1; }
};

// With sliding, some samples would lie between 0 and 100; here each one has to be an end value.
// The same holds on the way out, where a single frame after Escape must reach 0.
TEST_F(HtmlPageTest, APageWithoutSlidingIsThereInOneFrame)
{
    pages.emplace_back(new CInstantPage(&device));
    CHtmlUI* page = pages.back().get();
    ASSERT_TRUE(page->SetState(100));
    std::vector<int> states;
    ASSERT_TRUE(Until([&] {
        states.push_back(page->GetState());
        return page->GetState() == 100;
    }));
    EXPECT_TRUE(std::all_of(states.begin(), states.end(), [](int s) { return s == 0 || s == 100; }));
    page->OnKeyPressed(CHtmlUI::kEscapeKey);
    Frame();
    EXPECT_EQ(page->GetState(), 0) << "and gone in one";
    EXPECT_TRUE(Closed(page));
}

// The engine waits for the main thread in every read; the page must never wait for the engine,
// or neither would move again.
TEST_F(HtmlPageTest, TheMainThreadNeverWaitsForTheEngine)
{
    CHtmlUI* page = Make("ui.", "moregames");
    Show(page);
    // Twenty frames are 2000 ms of page time without a pumped queue. A Render that waited for the
    // engine would hang here, because the engine itself waits for the main queue.
    for (int i = 0; i < 20; ++i)
    {
        page->Render(); // no main queue served meanwhile
        Advance(100);
    }
    // Escape has to be accepted and return at once, even though the engine may be stuck in a read.
    EXPECT_TRUE(page->OnKeyPressed(CHtmlUI::kEscapeKey));
    for (int i = 0; i < 20; ++i)
    {
        page->Render();
        Advance(100);
    }
    // Closed serves the main queue again, so the engine can catch up and carry out the close.
    EXPECT_TRUE(Closed(page));
    Show(page);
    pages.clear(); // gone while the engine may be waiting
}

// Releasing a shown page has to report both ends, that of the open page and that of the offer.
// TearDown then checks that the windows and the thread went too.
TEST_F(HtmlPageTest, APageGoneWhileShownTakesItsWindowsAlong)
{
    CHtmlUI* page = Make("ui.", "moregames");
    Show(page);
    pages.clear();
    EXPECT_TRUE(Logged("moregames|false"));
    EXPECT_TRUE(Logged("ui|false"));
    EXPECT_EQ(CHtmlUI::OpenPage(), nullptr);
}

// Released while its first loads still wait for the main thread: whatever the main thread runs
// afterwards must not call back into the engine that went.
TEST_F(HtmlPageTest, APageGoneBeforeItsLoadsRanLeavesNothingToCallBack)
{
    // Each round lets the engine get a little further before the page goes, from no Render at all
    // up to three. The 2 ms pauses let its thread queue calls, and these stay waiting because
    // nothing pumps the main queue meanwhile.
    for (int round = 0; round < 4; ++round)
    {
        CHtmlUI* page = Make("ui.", "moregames");
        ASSERT_TRUE(page->SetState(100));
        for (int i = 0; i < round; ++i)
        {
            page->Render();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pages.clear();
        ASSERT_TRUE(Until([] { return CWebUI::RunningThreads() == 0; }));
        // Runs whatever is still queued although the engine has ended. A call that still reached
        // for the engine would touch freed memory here.
        Serve();
        EXPECT_TRUE(webkit::headless::Windows().empty());
    }
}

// An update may be downloaded while the page is open, but its files are put in place after
// closing. Otherwise the shown page would mix old and new files.
TEST_F(HtmlPageTest, AnUpdateOfTheSiteWaitsUntilThePageIsClosed)
{
    CHtmlUI* page = Make("ui.", "moregames");
    Show(page);
    Drain(*Context().worker); // the page's one check found nothing newer
    auto newer = kSite;
    // Entry 0 of kSite is config-game.txt. The new text names no header or footer, so the change
    // can be seen in the layout as well as in the location.
    newer[0].second = "ui.content.html=second.html\n";
    WritePackagedSite(newer, 2);
    Context().mainSite->CheckForUpdates();
    Drain(*Context().worker);
    ASSERT_EQ(Context().mainSite->GetState(), CUpdateService::kReady);
    // Each of these frames would be a chance to put the update in place too early.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Context().mainSite->GetState(), CUpdateService::kReady) << "not while the page is open";
    EXPECT_EQ(Location(page), pageUrl + "content.html");

    page->OnKeyPressed(CHtmlUI::kEscapeKey);
    ASSERT_TRUE(Closed(page));
    // The first frame after closing renders the closed page, and the waiting update is taken.
    Frame();
    EXPECT_NE(Context().mainSite->GetState(), CUpdateService::kReady);
    Show(page);
    EXPECT_EQ(Location(page), pageUrl + "second.html") << "configured from the new files";
    EXPECT_EQ(Rect(View(page, CWebUI::kContentPane)), (SRect{0, 0, 1024, 768})) << "no header or footer now";
}

// Neither of the two configured files exists. The failed loads must still end, so that the page
// slides in, and they must leave no history, so that Escape closes at once.
TEST_F(HtmlPageTest, MissingPagesStillOpenAndClose)
{
    ReplaceSite({{"config-game.txt", "ui.content.html=missing.html\nui.header.html=gone.html\nui.header.size=30\n"}},
                2);
    CHtmlUI* page = Make("ui.", "moregames");
    Show(page);
    EXPECT_FALSE(page->Engine().CanGoBack());
    EXPECT_TRUE(page->OnKeyPressed(CHtmlUI::kEscapeKey));
    EXPECT_TRUE(Closed(page));
}

// Without a maker no web window can come up. The request is accepted because it is only queued,
// and the failure shows later. The page then has to give up its place as the open page, or the
// landing page could not be shown at the end.
TEST_F(HtmlPageTest, WithoutAWebWindowThePageLetsOthersOpen)
{
    CHtmlUI* more = Make("ui.", "moregames");
    CHtmlUI* landing = Make("landing.", "landing");
    auto* const platform = kd::g_makeWebWindow;
    kd::g_makeWebWindow = nullptr;
    // These two checks are not fatal, so the line that puts the maker back is reached even if they
    // fail. Later tests depend on it.
    EXPECT_TRUE(more->SetState(100)) << "queued";
    EXPECT_TRUE(Until([] { return CHtmlUI::OpenPage() == nullptr; })) << "given up once no window came";
    kd::g_makeWebWindow = platform;
    EXPECT_EQ(more->GetState(), 0);
    Show(landing);
}

// A page has HTML when its prefix has a non-empty "html" or "content.html" entry. A header alone
// does not count, and neither do the keys of another prefix.
TEST_F(HtmlPageTest, WithoutHtmlThereIsNothingToOfferOrReport)
{
    const struct
    {
        const char* config;
        const char* prefix;
        bool html;
    } cases[] = {
        {"landing.html=landing.html\n", "landing.", true},
        {"landing.content.html=content.html\n", "landing.", true},
        {"landing.html=\nlanding.header.html=header.html\n", "landing.", false},
        {"ui.html=landing.html\n", "landing.", false},
        {"other=1\n", "ui.", false},
    };
    unsigned revision = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.config);
        ReplaceSite({{"config-game.txt", c.config}}, ++revision);
        // Cleared before the page is made, so the events found below belong to this case.
        events.seen.clear();
        CHtmlUI* page = Make(c.prefix, "landing");
        EXPECT_EQ(page->HasHtml(), c.html);
        EXPECT_EQ(Logged("ui|true"), c.html);
        // The closing event is logged on release, and it must appear exactly where the opening one
        // did.
        pages.clear();
        EXPECT_EQ(Logged("ui|false"), c.html);
    }
}

// The bridge without windows: which navigations queue which commands.
TEST(HtmlPageBridge, NavigationsQueueOnlyAcceptedCommands)
{
    const std::string pages = "file:///cache/tidelink/";
    auto* engine = new RecordingEngine(pages);
    // The flag tells whether the link is stopped. A link can be stopped without its command being
    // queued, as with "stop()", and "back()" without a history is left to go on.
    const struct
    {
        std::string url;
        KDint32 cancelled;
    } rows[] = {
        {pages + "index.html@close()", 1},
        {pages + "index.html@back()", 0}, // nothing to go back to: the link goes on
        {pages + "index.html@stop()", 1},
        {pages + "index.html@ext(http://x/a(b))", 1},
        {pages + "index.html@log(!a\nb)", 1},
        {pages + "index.html@tab(x.html", 1},
        {"https://user@host/", 0},
        {pages + "index.html", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(engine->OnNavigate(nullptr, row.url.c_str()), row.cancelled) << row.url;
    // A missing address is let through like an ordinary link.
    EXPECT_EQ(engine->OnNavigate(nullptr, nullptr), 0);
    EXPECT_TRUE(engine->Run());
    // The commands run in the order of the clicks. The argument of ext reaches to the last
    // bracket, so the inner pair of "a(b)" survives. From log the mark and the line break are
    // taken out, which leaves "ab", and the unclosed tab arrives with an empty argument.
    EXPECT_EQ(engine->handled, (std::vector<std::string>{"close()", "ext(http://x/a(b))", "log(ab)", "tab()"}));
    EXPECT_EQ(engine->opened, (std::vector<std::string>{"http://x/a(b)"}));
    EXPECT_TRUE(engine->IsClosing());
    // The same word that was dropped when it came from a link ends the engine when posted
    // directly: Run now returns false.
    engine->PostCommand("stop");
    EXPECT_FALSE(engine->Run()) << "only the page may stop its engine";
    engine->Release();
}

// The pages as the game gets them, from the factories, over a site with the more-games skin.
class PageFactoryTest : public HtmlPageTest
{
protected:
    void SetUp() override
    {
        HtmlPageTest::SetUp();
        // Whether a landing page was already requested is kept outside the fixture, so it is reset
        // before and after each test. Otherwise the order of the tests would decide the results.
        ResetLandingRunForTesting();
        device.flags = IGraphicsDevice::kAnyTextureSize;
        auto site = kSite;
        site[0].second += "ui.png=skin.png\n";
        site.push_back({"skin@2x.png", Slurp(pagesPath() + "/big.png")});
        ReplaceSite(site, 2);
    }
    void TearDown() override
    {
        // The factory pages must go before the base teardown, which waits for the engine threads
        // to end and expects no web windows.
        made.clear();
        ResetLandingRunForTesting();
        HtmlPageTest::TearDown();
    }

    // Takes ownership, also of a null from a factory that refused; PageFrame skips such entries.
    IMoreGamesUI* Keep(IMoreGamesUI* page)
    {
        made.emplace_back(page);
        return page;
    }

    // One frame of every page the factories made; the states each page went through are recorded.
    void PageFrame()
    {
        // Emptied first, so Dimmed looks at the draws of the latest frame alone.
        device.draws.clear();
        for (const auto& page : made)
            if (page)
                page->Render();
        Serve();
        Advance(100);
    }
    bool PagesUntil(const std::function<bool()>& done)
    {
        // Unlike Until, this asks the condition once more after it has come true, so a lambda that
        // records states adds the last one twice.
        for (HangBound bound(500); !done() && bound.Next();)
            PageFrame();
        return done();
    }
    // The dimming is recognised as a draw without a texture in this one colour.
    bool Dimmed() const
    {
        return std::any_of(device.draws.begin(), device.draws.end(),
                           [](const RecordingDevice::SDraw& d) { return !d.texture && d.colour == 0xC0000000; });
    }

    std::vector<std::unique_ptr<IMoreGamesUI, SReleasePage>> made;
};

TEST_F(PageFactoryTest, TheFirstLandingAppearsAtOnceAndKeepsTheMoreGamesPageWaitingUntilDone)
{
    IMoreGamesUI* landing = Keep(CreateLandingPageUI(&device));
    ASSERT_NE(landing, nullptr) << "the first request of a run";
    IMoreGamesUI* more = Keep(CreateMoreGamesUI(&device));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(CreateLandingPageUI(&device), nullptr) << "a second one: not on this platform";

    std::vector<int> states;
    bool dimmed = false;
    // The draws are looked at in every frame, because the indicator is gone again by the time the
    // page is shown.
    ASSERT_TRUE(PagesUntil([&] {
        states.push_back(landing->GetState());
        dimmed = dimmed || Dimmed();
        return states.back() == 100;
    }));
    EXPECT_TRUE(dimmed) << "the busy indicator dims the game while the pages load";
    EXPECT_TRUE(std::all_of(states.begin(), states.end(), [](int s) { return s == 0 || s == 100; }))
        << "no sliding";
    PageFrame();
    EXPECT_FALSE(Dimmed()) << "loaded: the indicator went";

    // The marker has to be set at this point, or the two checks after it would prove nothing.
    ASSERT_TRUE(Context().mainSite->IsUpdated());
    EXPECT_FALSE(more->SetState(100)) << "the landing page is open";
    EXPECT_TRUE(Context().mainSite->IsUpdated()) << "a refused open leaves the marker";

    // The factories return just the interface, so the web view is reached through the open page.
    // Click would not do here, as its Frame renders the fixture's pages and not those the
    // factories made.
    CHtmlUI* open = CHtmlUI::OpenPage();
    ASSERT_NE(open, nullptr);
    webkit::WebView* view = View(open, CWebUI::kContentPane);
    ASSERT_NE(view, nullptr);
    webkit::headless::Navigate(*view, pageUrl + "landing.html@close()");
    ASSERT_TRUE(PagesUntil([&] { return CHtmlUI::OpenPage() == nullptr; })) << "until its \"onDone\"";
    EXPECT_EQ(landing->GetState(), 0);

    EXPECT_TRUE(more->SetState(100));
    EXPECT_FALSE(Context().mainSite->IsUpdated()) << "opening clears the new-content marker";
    EXPECT_TRUE(PagesUntil([&] { return more->GetState() == 100; }));
}

TEST_F(PageFactoryTest, TheFactoriesRefuseWhatCannotBeShown)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CreateMoreGamesUI(nullptr), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tidelink] error: invalid parameter\n"), std::string::npos);

    // Without a device the landing page draws on the null device, at the main screen's size.
    IMoreGamesUI* landing = Keep(CreateLandingPageUI(nullptr));
    ASSERT_NE(landing, nullptr);
    ASSERT_TRUE(PagesUntil([&] { return landing->GetState() == 100; }));
    KDint width = 0;
    kdQueryAttribi(KD_ATTRIB_SCREEN_WIDTH, &width);
    EXPECT_EQ(NullGraphicsDevice().GetViewport().width, width);
    EXPECT_NE(NullGraphicsDevice().CreateTexture(1, 1, "\0\0\0\0"), nullptr);
    // The page is released before its site is replaced below.
    made.clear();

    // A site without landing pages offers none, even to the first request.
    ResetLandingRunForTesting();
    // The run was reset just before, so the refusal comes from the missing "landing." entries and
    // not from an earlier request.
    ReplaceSite({{"config-game.txt", "ui.html=index.html\n"}, {"index.html", "<title>Index</title>"}}, 3);
    EXPECT_EQ(CreateLandingPageUI(&device), nullptr);

    // Released and set to null, so both factories have to cope without a main site. The reset
    // again rules out a used-up run as the cause.
    Context().mainSite->Release();
    Context().mainSite = nullptr;
    ResetLandingRunForTesting();
    EXPECT_EQ(CreateLandingPageUI(&device), nullptr) << "no main site";
    EXPECT_EQ(CreateMoreGamesUI(&device), nullptr);
}

} // namespace
