/*
 * Tests web windows placed over a game window, using a headless web view in which links, alerts,
 * failed loads and loss of focus are triggered by hand. A load begins with the call and finishes
 * on the run loop, so the usual pattern is to act, call Drain, then read properties back. The last
 * two tests run the application itself under a timed script, and their delegates must end it.
 * Tests destroy the web windows they make, since TearDown expects no host window to be left.
 */
#include "KdFolders.h"
#include "Support/OffscreenVideo.h"

#include "tidelink/kd/KDWindow.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/WebKit/WebView.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Web windows over a game window of the offscreen display, on the headless web view.
class KdWebViewTest : public KdFolders
{
protected:
    // Set for the whole suite before a view is made; SetUp stops a test if another backend was
    // chosen.
    static void SetUpTestSuite() { setenv("CORVANE_WEBVIEW", "headless", 1); }

    void SetUp() override
    {
        KdFolders::SetUp();
        ASSERT_EQ(webkit::CurrentBackend(), webkit::Backend::Headless);
        // The origin is away from 0,0 so that a host window placed without regard to the game
        // window would be noticed.
        ASSERT_TRUE(game.initWithContentRect(NSMakeRect(100, 50, 1024, 768), NSWindowStyleMaskTitled,
                                             NSBackingStoreBuffered, true));
        game.makeKeyAndOrderFront(nullptr);
    }
    void TearDown() override
    {
        // Lets closings that are still pending finish before the list of windows is checked.
        Drain();
        EXPECT_TRUE(webkit::headless::Windows().empty()) << "every host and sub-window went";
        game.close();
        KdFolders::TearDown();
    }

    static void Drain()
    {
        // Several turns, because work done in one turn may leave more for a later one.
        for (int i = 0; i < 3; ++i)
            kdPumpRunLoop();
    }

    static webkit::WebView& ViewOf(KDWebWindow* window)
    {
        // The view belongs to the window, so the reference must not be used once the window is
        // destroyed. Callers fetch it anew for each use.
        return *static_cast<webkit::WebView*>(window->GetNativeView());
    }

    // The application run under the script until the delegate ends it; what it printed.
    std::string RunScripted(NSApplicationDelegate& launch)
    {
        setenv("CORVANE_APPKIT_SCRIPT", script.c_str(), 1);
        NSApplication& app = NSApplication::sharedApplication();
        app.setDelegate(&launch);
        ::testing::internal::CaptureStdout();
        // Comes back only after the delegate has called terminate, so a delegate that never does
        // would hang the test here.
        app.run();
        const std::string out = ::testing::internal::GetCapturedStdout();
        // The delegate is a local of the test and the shared application outlives it, so its
        // address must not stay behind.
        app.setDelegate(nullptr);
        unsetenv("CORVANE_APPKIT_SCRIPT");
        return out;
    }

    static std::string Title(KDWebWindow* window)
    {
        // The starting text would show up in a comparison if the call reported success without
        // writing a title.
        char buffer[256] = "(unchanged)";
        KDsize size = sizeof buffer;
        // A failure becomes text as well, so a table row can expect one: a page without a title
        // yields "error 25".
        if (kdGetWebWindowPropertycv(window, KD_WEBWINDOWPROPERTY_TITLE, buffer, &size) != 0)
            return "error " + std::to_string(kdGetError());
        return buffer;
    }

    static std::string Location(KDWebWindow* window)
    {
        char buffer[1024] = "";
        KDsize size = sizeof buffer;
        if (kdGetWebWindowPropertycv(window, KD_WEBWINDOWPROPERTY_LOCATION, buffer, &size) != 0)
            return "error " + std::to_string(kdGetError());
        return buffer;
    }

    static KDboolean Flag(KDWebWindow* window, KDint pname)
    {
        // Neither 0 nor 1, so a flag that was not written fails a comparison with either.
        KDboolean value = -1;
        EXPECT_EQ(kdGetWebWindowPropertybv(window, pname, &value), 0) << pname;
        return value;
    }

    NSWindow game;
    // Steps separated by semicolons, each with its time in seconds, a verb and its argument. A
    // test fills it before calling RunScripted, which hands it over in the environment.
    std::string script;
};

TEST_F(KdWebViewTest, PagesLoadFromTextLayerPathsAndURLs)
{
    WriteFile(cachePath() + "/page.html", "<html><head><TITLE> Cached page </TITLE></head></html>");
    KDWebWindow* window = kdCreateWebWindow(nullptr);
    ASSERT_NE(window, nullptr);
    struct Row
    {
        std::function<KDint(KDWebWindow*)> load;
        const char* title;
        std::string location; // empty: not checked
    };
    // The second row also checks that an upper-case TITLE tag is recognised and the blanks around
    // its text are dropped. The third expects the address itself as the title. The last loads a
    // page with no title, where reading the title has to fail.
    const Row rows[] = {
        {[](KDWebWindow* w) { return kdWebWindowLoadHTML(w, "<title>From text</title><p>hi"); }, "From text",
         "about:blank"},
        {[](KDWebWindow* w) { return kdWebWindowLoadURL(w, "cache/page.html"); }, "Cached page",
         webkit::FileURLWithPath(cachePath() + "/page.html")},
        {[](KDWebWindow* w) { return kdWebWindowLoadURL(w, "http://127.0.0.1:9/a"); }, "http://127.0.0.1:9/a",
         "http://127.0.0.1:9/a"},
        {[](KDWebWindow* w) { return kdWebWindowLoadHTML(w, "<p>no title"); }, "error 25" /* KD_ENOMEM */, ""},
    };
    for (const Row& row : rows)
    {
        ASSERT_EQ(row.load(window), 0) << row.title;
        // Read before the run loop turns, so the load cannot have finished yet and the flag must
        // still be up.
        EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_LOADING), 1) << row.title;
        KDint32 load = -1;
        EXPECT_EQ(kdGetWebWindowPropertyiv(window, KD_WEBWINDOWPROPERTY_LOADING, &load), 0);
        EXPECT_EQ(load, 1);
        Drain();
        EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_LOADING), 0) << row.title;
        EXPECT_EQ(Title(window), row.title);
        if (!row.location.empty())
        {
            EXPECT_EQ(Location(window), row.location);
        }
    }
    static_assert(KD_ENOMEM == 25);

    // A page that is not there is a failed load: the flag clears, the last page stays.
    ASSERT_EQ(kdWebWindowLoadURL(window, "cache/missing.html"), 0);
    Drain();
    EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_LOADING), 0);
    // This is the address of the table's last page, which was loaded from text.
    EXPECT_EQ(Location(window), "about:blank");

    // Refused before anything loads: the flag and the page stay.
    for (const char* bad : {"file:///etc/passwd", "file://cache/page.html", "", "bad scheme://x", "http://a b/",
                            "data/../../../etc/passwd"})
    {
        // Cleared so that KD_EINVAL must come from this very call and not from the previous
        // address.
        kdSetError(0);
        EXPECT_EQ(kdWebWindowLoadURL(window, bad), -1) << bad;
        EXPECT_EQ(kdGetError(), KD_EINVAL) << bad;
        // There is no Drain in between: had a load been started, the flag would still read 1 here.
        EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_LOADING), 0) << bad;
    }
    EXPECT_EQ(kdDestroyWebWindow(window), 0);
    EXPECT_EQ(kdGetEventQueueLoad(), 0) << "the window's and its loads' share of the load went";
}

TEST_F(KdWebViewTest, TheCallbackDecidesAndHistoryMovesBothWays)
{
    KDWebWindow* window = kdCreateWebWindow(nullptr);
    ASSERT_NE(window, nullptr);
    struct Seen
    {
        std::vector<std::string> urls;
        KDWebWindow* window = nullptr;
    } seen;
    // Answers 1 to refuse an address and 0 to let it load. The address is noted before the
    // decision, so the refused one appears in the list too.
    const KDWebWindowCallback refuseBlocked = [](KDWebWindow* w, const KDchar* url, void* user) -> KDint32 {
        auto* s = static_cast<Seen*>(user);
        s->urls.emplace_back(url);
        s->window = w;
        return std::string(url).find("blocked") != std::string::npos ? 1 : 0;
    };
    EXPECT_EQ(kdWebWindowInstallCallback(window, refuseBlocked, &seen), 0);
    kdWebWindowLoadURL(window, "http://127.0.0.1:9/one");
    Drain();
    // A link followed inside the page, as opposed to a load asked for by the program. The callback
    // must be consulted for both.
    webkit::headless::Navigate(ViewOf(window), "http://127.0.0.1:9/two");
    Drain();
    webkit::headless::Navigate(ViewOf(window), "http://127.0.0.1:9/blocked");
    Drain();
    EXPECT_EQ(Location(window), "http://127.0.0.1:9/two") << "a refused link keeps the page";
    EXPECT_EQ(seen.window, window);
    EXPECT_EQ(seen.urls, (std::vector<std::string>{"http://127.0.0.1:9/one", "http://127.0.0.1:9/two",
                                                   "http://127.0.0.1:9/blocked"}));

    // The refused address left no trace in the history, which holds one and two with the window at
    // two. Hence there is a way back and none forward, and going back swaps the flags.
    EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_CANGOBACK), 1);
    EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_CANGOFORWARD), 0);
    EXPECT_EQ(kdWebWindowGoBack(window), 0);
    Drain();
    EXPECT_EQ(Location(window), "http://127.0.0.1:9/one");
    EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_CANGOBACK), 0);
    EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_CANGOFORWARD), 1);
    EXPECT_EQ(kdWebWindowGoForward(window), 0);
    Drain();
    EXPECT_EQ(Location(window), "http://127.0.0.1:9/two");

    // A null result pointer runs the script without asking for its value.
    EXPECT_EQ(kdWebWindowEvaluateScript(window, "go()", nullptr), 0);
    const KDchar* result = nullptr;
    EXPECT_EQ(kdWebWindowEvaluateScript(window, "document.title", &result), 0);
    EXPECT_STREQ(result, "http://127.0.0.1:9/two");
    EXPECT_EQ(kdWebWindowEvaluateScript(window, "void 0", &result), -1) << "no result is no text";
    EXPECT_EQ(kdGetError(), KD_ENOMEM);
    const std::vector<std::string> scripts = webkit::headless::Scripts(ViewOf(window));
    // Keeps end() - 3 inside the vector. Only the last three are compared, so scripts the view ran
    // earlier do not matter.
    ASSERT_GE(scripts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(scripts.end() - 3, scripts.end()),
              (std::vector<std::string>{"go()", "document.title", "void 0"}));
    kdDestroyWebWindow(window);
}

// The callback runs inside the view's work: it may close its own window there.
TEST_F(KdWebViewTest, ACallbackMayCloseItsOwnWindow)
{
    // The callback can be reached from a load the program asks for or from a link in the page, and
    // closing the window has to work in both.
    for (const bool byLink : {false, true})
    {
        KDWebWindow* window = kdCreateWebWindow(nullptr);
        ASSERT_NE(window, nullptr);
        // Loaded before the callback is installed, so this first page cannot close the window.
        kdWebWindowLoadHTML(window, "<title>first</title>");
        Drain();
        kdWebWindowInstallCallback(
            window,
            [](KDWebWindow* w, const KDchar*, void*) -> KDint32 {
                // The callback still returns to code that is working for this window, so that code
                // has to cope with the window being gone.
                kdDestroyWebWindow(w);
                return 0;
            },
            nullptr);
        if (byLink)
            webkit::headless::Navigate(ViewOf(window), "http://127.0.0.1:9/close");
        else
            EXPECT_EQ(kdWebWindowLoadURL(window, "http://127.0.0.1:9/close"), 0);
        // The window may no longer exist from here on, so the checks ask the window list and the
        // event load, never the pointer.
        Drain();
        EXPECT_TRUE(webkit::headless::Windows().empty()) << byLink;
        EXPECT_EQ(kdGetEventQueueLoad(), 0) << byLink;
    }
}

TEST_F(KdWebViewTest, WindowsShareOneHostUntilTheLastCloses)
{
    EXPECT_TRUE(webkit::headless::Windows().empty());
    KDWebWindow* first = kdCreateWebWindow(nullptr);
    KDWebWindow* second = kdCreateWebWindow(nullptr);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(webkit::headless::Windows().size(), 1u) << "one host for both";
    // The host is made with the first web window but stays hidden until one of them is realized,
    // so no empty window covers the game.
    webkit::WebWindow* host = webkit::headless::Windows()[0];
    EXPECT_FALSE(host->isVisible()) << "shown by the first Realize";
    KDWindow* handle = nullptr;
    EXPECT_EQ(kdRealizeWebWindow(first, &handle), 0);
    // The handle given out is the web window itself, not a separate object.
    EXPECT_EQ(handle, first);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->frame(), game.contentRectForFrameRect(game.frame())) << "over the game's content";

    KDint32 size[2] = {};
    EXPECT_EQ(kdGetWebWindowPropertyiv(first, KD_WEBWINDOWPROPERTY_HOSTSIZE, size), 0);
    EXPECT_EQ(size[0], 1024);
    EXPECT_EQ(size[1], 768);
    EXPECT_EQ(kdGetWebWindowPropertyiv(first, KD_WINDOWPROPERTY_SIZE, size), 0);
    EXPECT_EQ(size[0], 1024) << "a new view fills the content area";
    const KDint32 place[2] = {20, 30};
    const KDint32 smaller[2] = {300, 200};
    EXPECT_EQ(kdSetWebWindowPropertyiv(first, KD_WINDOWPROPERTY_POSITION, place), 0);
    EXPECT_EQ(kdSetWebWindowPropertyiv(first, KD_WINDOWPROPERTY_SIZE, smaller), 0);
    // Position and size are set by separate calls, and neither may undo the other: 20,30 from the
    // first and 300 x 200 from the second.
    EXPECT_EQ(ViewOf(first).frame(), NSMakeRect(20, 30, 300, 200)) << "measured from the content's top-left";
    const KDboolean hide = 0;
    EXPECT_EQ(kdSetWebWindowPropertybv(first, KD_WINDOWPROPERTY_VISIBILITY, &hide), 0);
    EXPECT_EQ(Flag(first, KD_WINDOWPROPERTY_VISIBILITY), 0);

    EXPECT_EQ(kdDestroyWebWindow(first), 0);
    // The window that caused the host to be shown is the one closed here, and still the host
    // stays, because it goes with the last window and not with the first.
    EXPECT_EQ(webkit::headless::Windows().size(), 1u) << "the second still needs it";
    EXPECT_EQ(kdDestroyWebWindow(second), 0);
    EXPECT_TRUE(webkit::headless::Windows().empty());

    // After the last window is gone the next one starts over with a fresh, hidden host.
    KDWebWindow* third = kdCreateWebWindow(nullptr);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(webkit::headless::Windows().size(), 1u);
    EXPECT_FALSE(webkit::headless::Windows()[0]->isVisible()) << "a new host, not shown yet";
    kdDestroyWebWindow(third);
}

TEST_F(KdWebViewTest, WithoutAnyApplicationWindowThereIsNoWebWindow)
{
    // TearDown closes the game window once more, so close must accept a window that is already
    // closed.
    game.close();
    EXPECT_EQ(kdCreateWebWindow(nullptr), nullptr);
    EXPECT_EQ(kdGetError(), KD_EAGAIN);
    EXPECT_TRUE(webkit::headless::Windows().empty());
}

TEST_F(KdWebViewTest, OpenedWindowsAreCentredAndEscapeTheirErrorText)
{
    KDWebWindow* window = kdCreateWebWindow(nullptr);
    ASSERT_NE(window, nullptr);
    kdRealizeWebWindow(window, nullptr);
    webkit::headless::OpenWindow(ViewOf(window), "http://127.0.0.1:9/popup");
    ASSERT_EQ(webkit::headless::Windows().size(), 2u);
    webkit::WebWindow* sub = webkit::headless::Windows()[1];
    const NSRect host = webkit::headless::Windows()[0]->frame();
    // With the 1024 x 768 host, the 800 x 600 window starts (1024 - 800) / 2 = 112 across and (768
    // - 600) / 2 = 84 up or down from the host's origin.
    EXPECT_EQ(sub->frame(), NSMakeRect(host.origin.x + (host.size.width - 800) / 2,
                                       host.origin.y + (host.size.height - 600) / 2, 800, 600));
    EXPECT_TRUE(sub->isVisible());
    webkit::headless::ResizeWindow(*sub->contentView(), NSMakeSize(500, 400));
    // Centred again for the new size: the offsets become (1024 - 500) / 2 = 262 and (768 - 400) /
    // 2 = 184.
    EXPECT_EQ(sub->frame(), NSMakeRect(host.origin.x + (host.size.width - 500) / 2,
                                       host.origin.y + (host.size.height - 400) / 2, 500, 400))
        << "the size the page asks for, still centred";
    Drain();
    EXPECT_EQ(sub->title(), "http://127.0.0.1:9/popup");

    webkit::WebView& page = *sub->contentView();
    EXPECT_TRUE(page.hasProgressIndicator());
    page.loadRequest("http://127.0.0.1:9/slow");
    EXPECT_TRUE(page.progressIndicatorVisible()) << "spins while loading";
    // A cancelled load is told from a real failure by its domain and code together. It stops the
    // indicator but puts no error page in place of the content.
    webkit::headless::FailLoad(page, {webkit::kURLErrorDomain, webkit::kURLErrorCancelled, "cancelled"});
    EXPECT_EQ(webkit::headless::LastHTML(page), "") << "a cancelled load shows nothing";
    EXPECT_FALSE(page.progressIndicatorVisible());
    page.loadRequest("http://127.0.0.1:9/broken");
    // The message goes into an HTML page, so its angle brackets, ampersand and quotes must arrive
    // as entities. Otherwise the script element would become part of that page.
    webkit::headless::FailLoad(page, {"NSURLErrorDomain", -1004, "Could not connect <script>alert(1)</script> & 'x'"});
    const std::string html = webkit::headless::LastHTML(page);
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_NE(html.find("Could not connect &lt;script&gt;alert(1)&lt;/script&gt; &amp; &#39;x&#39;"),
              std::string::npos)
        << html;
    // The error page is itself loaded through the run loop, so its title shows after these turns.
    Drain();
    EXPECT_EQ(sub->title(), "Error");

    // Losing the focus closes the window, so neither sub nor page may be used after this line.
    webkit::headless::ResignKey(*sub);
    EXPECT_EQ(webkit::headless::Windows().size(), 1u) << "gone when another window became key";
    kdDestroyWebWindow(window);
}

TEST_F(KdWebViewTest, AlertsAskWithThePageTitleAndConsoleLinesAreLogged)
{
    KDWebWindow* window = kdCreateWebWindow(nullptr);
    ASSERT_NE(window, nullptr);
    kdWebWindowLoadHTML(window, "<title>Offers</title>");
    Drain();
    // Static because the alert hook is a plain function pointer, and a lambda assigned to it
    // cannot capture.
    static std::vector<std::string> asked;
    asked.clear();
    auto* const platform = kd::g_runAlert;
    kd::g_runAlert = [](const KDString* title, const KDString* message, const KDString* const* buttons,
                        KDint count) -> KDint {
        // Records title, message and then the buttons in one list, so a single comparison also
        // covers their order and number.
        for (const KDString* s : {title, message})
            asked.emplace_back(kdStringChars(s, nullptr));
        for (KDint i = 0; i < count; ++i)
            asked.emplace_back(kdStringChars(buttons[i], nullptr));
        return 0;
    };
    // No Drain follows: the hook has to be called before this returns, since it is taken out again
    // on the next line.
    webkit::headless::Alert(ViewOf(window), "Hello");
    kd::g_runAlert = platform;
    EXPECT_EQ(asked, (std::vector<std::string>{"Offers", "Hello", "OK"}));

    ::testing::internal::CaptureStderr();
    webkit::headless::Console(ViewOf(window), "fatal error from a page");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[web] fatal error from a page\n"), std::string::npos)
        << "prefixed, so no page can end the game";

    EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_PROGRESS), 0);
    const KDboolean on = 1;
    EXPECT_EQ(kdSetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_PROGRESS, &on), 0);
    EXPECT_EQ(Flag(window, KD_WEBWINDOWPROPERTY_PROGRESS), 1);
    EXPECT_EQ(kdSetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_SCROLLING, &on), 0);
    EXPECT_EQ(kdWebWindowClearCache(), 0);
    kdDestroyWebWindow(window);
}

TEST_F(KdWebViewTest, AWindowMadeOnAWorkerIsUsedThroughItsProxy)
{
    KDWebWindow* kept = nullptr;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        KDWebWindow* window = kdCreateWebWindow(nullptr);
        EXPECT_EQ(kdWebWindowLoadURL(window, "http://127.0.0.1:9/proxied"), 0);
        const KDint32 size[2] = {400, 300};
        EXPECT_EQ(kdSetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_SIZE, size), 0);
        KDint32 read[2] = {};
        // The size was set just before from the same worker, so reading 400 shows that its calls
        // take effect in the order they were made.
        EXPECT_EQ(kdGetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_SIZE, read), 0);
        EXPECT_EQ(read[0], 400);
        kept = window;
        // Set last: once the main thread sees it, the write to kept is visible there as well.
        done = true;
    });
    // The main thread must keep turning the loop here. Joining at once would block the thread on
    // which the worker's window calls are carried out.
    while (!done)
        kdPumpRunLoop();
    worker.join();
    Drain();
    EXPECT_EQ(Location(kept), "http://127.0.0.1:9/proxied");
    EXPECT_EQ(kdDestroyWebWindow(kept), 0);
    Drain();
}

// In a scripted run the box is not shown: a worker asking waits until the main thread has run it,
// and gets the button the script's "answer" step named.
TEST_F(KdWebViewTest, AWorkersBoxWaitsForTheScriptedAnswer)
{
    // The answer is given at 0.1 s and the box is asked for at 0.2 s, so the script's choice must
    // be kept until a box wants it. Buttons count from 0, which makes 1 the "No" button.
    script = "0.1 answer 1";
    class Launch : public NSApplicationDelegate
    {
    public:
        void applicationDidFinishLaunching(const NSNotification&) override
        {
            timer = NSTimer::scheduledTimerWithTimeInterval(
                0.2,
                [this](NSTimer&)
                {
                    // The question is asked from another thread so that the timer's callback
                    // returns and the main loop stays free to handle the box.
                    worker = std::thread(
                        [this]
                        {
                            const KDchar* const buttons[] = {"Yes", "No", nullptr};
                            answer = kdShowMessageBox("Title", "From a worker", buttons);
                            // Queued only after the box has returned, so the run cannot end before
                            // the answer is stored. It goes through the main queue because the
                            // application runs on that thread.
                            kdDispatchMainAsync(nullptr,
                                                [](void*) { NSApplication::sharedApplication().terminate(nullptr); });
                        });
                },
                false);
        }
        std::shared_ptr<NSTimer> timer;
        std::thread worker;
        // Starts at a value that is no button number, so an answer that never arrived cannot pass
        // for one.
        std::atomic<KDint> answer{-2};
    };
    Launch launch;
    const std::string out = RunScripted(launch);
    // The worker may still be finishing when the run ends, and destroying a std::thread that was
    // not joined would end the process.
    launch.worker.join();
    EXPECT_EQ(launch.answer, 1);
    EXPECT_NE(out.find("appkit: alert Title: From a worker: button 1\n"), std::string::npos) << out;
}

TEST_F(KdWebViewTest, AScriptedNavigationGoesToThePageShownLast)
{
    // The steps are fitted around the windows below. At 0.1 s no page exists; the windows open at
    // 0.2 and 0.3 s; the steps at 0.45 and 0.5 s then meet the second one; the run ends at 0.7 s.
    script = "0.1 navigate http://127.0.0.1:9/early; 0.45 navigate http://127.0.0.1:9/pages/third; "
             "0.5 navigate @close()";
    struct Seen
    {
        std::vector<std::string> urls;
    };
    class Launch : public NSApplicationDelegate
    {
    public:
        void applicationDidFinishLaunching(const NSNotification&) override
        {
            const auto open = [this](double at, int which, const char* url)
            {
                timers.push_back(NSTimer::scheduledTimerWithTimeInterval(
                    at,
                    [this, which, url](NSTimer&)
                    {
                        windows[which] = kdCreateWebWindow(nullptr);
                        // Installed before the load, so the window's first address is recorded
                        // along with the scripted ones.
                        kdWebWindowInstallCallback(
                            windows[which],
                            [](KDWebWindow*, const KDchar* u, void* user) -> KDint32
                            {
                                static_cast<Seen*>(user)->urls.emplace_back(u);
                                return 0;
                            },
                            &seen[which]);
                        kdWebWindowLoadURL(windows[which], url);
                    },
                    false));
            };
            open(0.2, 0, "http://127.0.0.1:9/first");
            open(0.3, 1, "http://127.0.0.1:9/second");
            timers.push_back(NSTimer::scheduledTimerWithTimeInterval(
                0.7, [](NSTimer&) { NSApplication::sharedApplication().terminate(nullptr); }, false));
        }
        std::vector<std::shared_ptr<NSTimer>> timers;
        KDWebWindow* windows[2] = {};
        // One record for each window, so an address sent to the wrong page shows up in the wrong
        // list.
        Seen seen[2];
    };
    Launch launch;
    const std::string out = RunScripted(launch);
    EXPECT_NE(out.find("appkit: navigate http://127.0.0.1:9/early: no page\n"), std::string::npos) << out;
    // The first window stays open but was not shown last, so none of the scripted addresses may
    // reach it.
    EXPECT_EQ(launch.seen[0].urls, (std::vector<std::string>{"http://127.0.0.1:9/first"}));
    // A reference without a scheme is the page's, as a link's.
    EXPECT_EQ(launch.seen[1].urls, (std::vector<std::string>{"http://127.0.0.1:9/second", "http://127.0.0.1:9/pages/third",
                                                             "http://127.0.0.1:9/pages/@close()"}));
    // An entry is still null if its timer never fired. The windows go while launch still exists,
    // because their callbacks point into its records.
    for (KDWebWindow* window : launch.windows)
        if (window)
            kdDestroyWebWindow(window);
}

} // namespace
