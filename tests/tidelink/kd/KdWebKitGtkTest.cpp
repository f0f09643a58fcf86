// The real web view end to end: WebKitGTK on a private X display (the test runs under
// with_xvfb.sh), pages from a loopback server, a game window of SDL's X11 driver.
#include "KdFolders.h"
#include "Support/LoopbackHttp.h"

#include "tidelink/kd/KDWindow.h"

#include "Platform/AppKit/NSWindow.h"
#include "Platform/WebKit/WebView.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

namespace
{

class KdWebKitGtk : public KdFolders
{
protected:
    static void SetUpTestSuite()
    {
        unsetenv("CORVANE_WEBVIEW");
        // A locale GTK would switch to, were it let.
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    void SetUp() override
    {
        KdFolders::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under with_xvfb.sh";
        ASSERT_EQ(webkit::CurrentBackend(), webkit::Backend::WebKitGtk);
        ASSERT_TRUE(game.initWithContentRect(NSMakeRect(0, 0, 800, 600), NSWindowStyleMaskTitled,
                                             NSBackingStoreBuffered, true));
        game.makeKeyAndOrderFront(nullptr);
    }
    void TearDown() override
    {
        game.close();
        KdFolders::TearDown();
    }

    // Turns the loop until the condition holds; false after a minute (the web process is gone).
    template <typename Condition>
    static bool PumpUntil(Condition condition)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            kdPumpRunLoop();
        }
        return true;
    }

    static std::string Title(KDWebWindow* window)
    {
        char buffer[256] = "";
        KDsize size = sizeof buffer;
        return kdGetWebWindowPropertycv(window, KD_WEBWINDOWPROPERTY_TITLE, buffer, &size) == 0 ? buffer : "";
    }

    static bool Loaded(KDWebWindow* window, const std::string& title)
    {
        KDboolean loading = 1;
        kdGetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_LOADING, &loading);
        return !loading && Title(window) == title;
    }

    NSWindow game;
};

TEST_F(KdWebKitGtk, PagesLoadNavigateAndGoBackInARealWebView)
{
    LoopbackHttp server(R"({
        "/one": {"body": "<html><head><title>One</title></head><body><a id='next' href='/two'>next</a></body></html>",
                 "headers": {"Content-Type": "text/html"}},
        "/two": {"body": "<html><head><title>Two</title></head><body>second</body></html>",
                 "headers": {"Content-Type": "text/html"}}})");
    ASSERT_TRUE(server.running());
    KDWebWindow* window = kdCreateWebWindow(nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(kdRealizeWebWindow(window, nullptr), 0);
    std::vector<std::string> asked;
    kdWebWindowInstallCallback(
        window,
        [](KDWebWindow*, const KDchar* url, void* user) -> KDint32 {
            static_cast<std::vector<std::string>*>(user)->emplace_back(url);
            return 0;
        },
        &asked);

    ASSERT_EQ(kdWebWindowLoadURL(window, server.url("/one").c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Loaded(window, "One"); })) << "title now: " << Title(window);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C") << "the web view left the process's locale alone";
    ASSERT_EQ(kdWebWindowEvaluateScript(window, "document.getElementById('next').click()", nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] { return Loaded(window, "Two"); })) << "title now: " << Title(window);
    EXPECT_EQ(asked, (std::vector<std::string>{server.url("/one"), server.url("/two")}));
    KDboolean can = 0;
    EXPECT_EQ(kdGetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_CANGOBACK, &can), 0);
    EXPECT_EQ(can, 1);
    const KDchar* href = nullptr;
    EXPECT_EQ(kdWebWindowEvaluateScript(window, "location.href", &href), 0);
    EXPECT_EQ(std::string(href ? href : ""), server.url("/two"));

    ASSERT_EQ(kdWebWindowGoBack(window), 0);
    ASSERT_TRUE(PumpUntil([&] { return Loaded(window, "One"); })) << "title now: " << Title(window);

    // Scrolling stays off on the pages that come after.
    const KDboolean off = 0;
    ASSERT_EQ(kdSetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_SCROLLING, &off), 0);
    ASSERT_EQ(kdWebWindowGoForward(window), 0);
    ASSERT_TRUE(PumpUntil([&] { return Loaded(window, "Two"); })) << "title now: " << Title(window);
    const KDchar* overflow = nullptr;
    EXPECT_EQ(kdWebWindowEvaluateScript(window, "document.documentElement.style.overflow", &overflow), 0);
    EXPECT_STREQ(overflow, "hidden");
    ASSERT_EQ(kdWebWindowGoBack(window), 0);
    ASSERT_TRUE(PumpUntil([&] { return Loaded(window, "One"); })) << "title now: " << Title(window);

    // The page's alert becomes the layer's message box, its console lines the layer's log.
    static std::string alerted;
    alerted.clear();
    auto* const platform = kd::g_runAlert;
    kd::g_runAlert = [](const KDString* title, const KDString* message, const KDString* const*, KDint) -> KDint {
        alerted = std::string(kdStringChars(title, nullptr)) + ": " + kdStringChars(message, nullptr);
        return 0;
    };
    ::testing::internal::CaptureStderr();
    kdWebWindowEvaluateScript(window, "console.log('from the page'); alert('Hello')", nullptr);
    const bool answered = PumpUntil([&] { return !alerted.empty(); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    kd::g_runAlert = platform;
    ASSERT_TRUE(answered);
    EXPECT_EQ(alerted, "One: Hello");
    EXPECT_NE(log.find("[web] from the page\n"), std::string::npos) << log;
    EXPECT_EQ(kdDestroyWebWindow(window), 0);
    kdPumpRunLoop();
}

// The colour of one pixel of the X screen, as ImageMagick reads it ("(255,0,0)"); empty when it
// cannot.
std::string ScreenPixel(int x, int y)
{
    const std::string command = "import -silent -window root -crop 1x1+" + std::to_string(x) + "+" +
                                std::to_string(y) + " -depth 8 txt:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    // "# ImageMagick pixel enumeration: ...\n0,0: (255,0,0)  #FF0000  red"
    const size_t pixel = text.find("\n0,0: (");
    const size_t end = pixel == std::string::npos ? pixel : text.find(')', pixel);
    return end == std::string::npos ? std::string() : text.substr(pixel + 6, end + 1 - (pixel + 6));
}

// Turns the loop until the pixel has the colour, or has another one; the colour it has at the end.
std::string WaitForPixel(int x, int y, const std::string& colour, bool same = true)
{
    std::string pixel;
    for (HangBound bound(50); bound.Next();)
    {
        if (((pixel = ScreenPixel(x, y)) == colour) == same)
            break;
        for (int turn = 0; turn < 10; ++turn)
            kdPumpRunLoop();
    }
    return pixel;
}

const std::string kRed = "(255,0,0)";
constexpr const char* kRedPage = "<html><body style='margin:0;background:#ff0000'></body></html>";

// A realized web window with the page at that place; null when it cannot be made.
KDWebWindow* ShowPage(KDint32 x, KDint32 y, KDint32 width, KDint32 height, const std::string& html)
{
    KDWebWindow* window = kdCreateWebWindow(nullptr);
    if (!window)
        return nullptr;
    const KDint32 place[2] = {x, y};
    const KDint32 size[2] = {width, height};
    kdSetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_POSITION, place);
    kdSetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_SIZE, size);
    kdWebWindowLoadHTML(window, html.c_str());
    kdRealizeWebWindow(window, nullptr);
    return window;
}

// The X window that has the keyboard focus, as xdotool names it.
std::string FocusedWindow()
{
    FILE* pipe = popen("xdotool getwindowfocus 2>/dev/null", "r");
    if (!pipe)
        return {};
    char buffer[64] = "";
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    pclose(pipe);
    return read ? buffer : "";
}

// The view sits where its layer rectangle says, measured from the game window's content corner,
// and the host window covers nothing else of the game, nor takes its keyboard.
TEST_F(KdWebKitGtk, AViewShowsAtItsPlaceOverTheGameWindow)
{
    SDL_RaiseWindow(game.sdlWindow());
    for (int turn = 0; turn < 10; ++turn)
        kdPumpRunLoop();
    const std::string focused = FocusedWindow();
    KDWebWindow* window = ShowPage(100, 120, 200, 100, kRedPage);
    ASSERT_NE(window, nullptr);
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(game.sdlWindow(), &x, &y);
    EXPECT_EQ(WaitForPixel(x + 100 + 100, y + 120 + 50, kRed), kRed) << "the middle of the view";
    for (const auto& [dx, dy] : {std::pair{95, 170}, std::pair{200, 115}, std::pair{305, 170}, std::pair{200, 225}})
        EXPECT_NE(ScreenPixel(x + dx, y + dy), kRed) << "just outside the view at " << dx << "," << dy;
    EXPECT_EQ(FocusedWindow(), focused);
    EXPECT_EQ(kdDestroyWebWindow(window), 0);
    kdPumpRunLoop();
}

// The page goes off the screen with the game's window and comes back with it.
TEST_F(KdWebKitGtk, AViewHidesWhileTheGameWindowIsHidden)
{
    KDWebWindow* window = ShowPage(100, 120, 200, 100, kRedPage);
    ASSERT_NE(window, nullptr);
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(game.sdlWindow(), &x, &y);
    ASSERT_EQ(WaitForPixel(x + 200, y + 170, kRed), kRed);
    SDL_HideWindow(game.sdlWindow());
    EXPECT_NE(WaitForPixel(x + 200, y + 170, kRed, false), kRed) << "the page stayed on the screen without the game";
    SDL_ShowWindow(game.sdlWindow());
    EXPECT_EQ(WaitForPixel(x + 200, y + 170, kRed), kRed) << "the page came not back with the game";
    EXPECT_EQ(kdDestroyWebWindow(window), 0);
    kdPumpRunLoop();
}

// A click on a link aimed at a new window opens a window of the page's own, centred on the host.
TEST_F(KdWebKitGtk, ALinkForANewWindowOpensOneOverTheGame)
{
    LoopbackHttp server(R"({
        "/popup": {"body": "<html><head><title>Popup</title></head><body style='margin:0;background:#0000ff'></body></html>",
                   "headers": {"Content-Type": "text/html"}}})");
    ASSERT_TRUE(server.running());
    KDWebWindow* window = ShowPage(0, 0, 200, 100,
                                   "<html><body style='margin:0'><a href='" + server.url("/popup") +
                                       "' target='_blank' style='display:block;height:100px;background:#ff0000'>"
                                       "open</a></body></html>");
    ASSERT_NE(window, nullptr);
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(game.sdlWindow(), &x, &y);
    ASSERT_EQ(WaitForPixel(x + 100, y + 50, kRed), kRed) << "the link is on the screen";
    const std::string click = "xdotool mousemove " + std::to_string(x + 100) + " " + std::to_string(y + 50) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    // The page's window is 800 x 600 over the 800 x 600 game window: its middle is the popup page.
    EXPECT_EQ(WaitForPixel(x + 400, y + 300, "(0,0,255)"), "(0,0,255)");
    EXPECT_EQ(kdDestroyWebWindow(window), 0);
    kdPumpRunLoop();
}

// A local page may not read the files beside it.
TEST_F(KdWebKitGtk, ALocalPageCannotReadAnotherLocalFile)
{
    WriteFile(cachePath() + "/secret.txt", "the player's data");
    WriteFile(cachePath() + "/page.html", R"(<html><head><title>waiting</title><script>
        const request = new XMLHttpRequest();
        request.onload = () => { document.title = 'read: ' + request.responseText; };
        request.onerror = () => { document.title = 'refused'; };
        try { request.open('GET', 'secret.txt'); request.send(); } catch (e) { document.title = 'refused'; }
        </script></head><body></body></html>)");
    KDWebWindow* window = kdCreateWebWindow(nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(kdRealizeWebWindow(window, nullptr), 0);
    ASSERT_EQ(kdWebWindowLoadURL(window, "cache/page.html"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Title(window) != "" && Title(window) != "waiting"; }));
    EXPECT_EQ(Title(window), "refused");
    EXPECT_EQ(kdDestroyWebWindow(window), 0);
    kdPumpRunLoop();
}

} // namespace

// GTK, fontconfig and the GL driver keep allocations until exit: leak checking is off here.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
