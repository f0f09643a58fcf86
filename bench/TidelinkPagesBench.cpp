// The main thread's cost of a menu frame that shows the more-games page, beside the same frame loop
// without the library, in one run. The page is closed, as the menu shows it: its grip and a banner
// in motion drawn through a counting device, one engine pass signalled per frame (on the headless
// web view), and the main queue drained as every frame does. A second pair shows the HTML pages
// open over a game window: each engine pass then reads the windows through the main queue, and the
// frame serves those waiting calls for 2 ms with short sleeps between (its peer serves alike).
// Compare the CPU column, the main thread's own time: the wall column holds the run loop's wait of
// up to 10 ms for main-queue work, which the engine's calls cut short. Target: under 0.5 ms a frame
// added.

#include "tidelink/Context.h"
#include "tidelink/HtmlUI.h"
#include "tidelink/MainSite.h"
#include "tidelink/SiteList.h"
#include "tidelink/TideLink.h"
#include "tidelink/kd/KDImage.h"
#include "tidelink/kd/kd.h"

#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSBundle.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

// Counts what the page draws and forgets it.
class CountingDevice final : public tidelink::IGraphicsDevice
{
public:
    CountingDevice() { flags = kAnyTextureSize; }
    tidelink::TViewport GetViewport() override { return {0, 0, 1024, 768}; }
    void* CreateTexture(KDint32, KDint32, const void*) override { return this; }
    void ReleaseTexture(void*) override {}
    void Draw(void*, KDint32, KDint32, KDint32, KDint32, KDint32, KDint32, KDuint32) override { ++draws; }
    long draws = 0;
};

std::string Png(KDint width, KDint height, KDuint8 shade)
{
    std::vector<KDuint8> pixels(size_t(width) * size_t(height) * 4, shade);
    KDsize length = 0;
    void* png = kdEncodePngATX(pixels.data(), width, height, 4, &length);
    std::string bytes(static_cast<const char*>(png), length);
    kdFreeEncodedPngATX(png);
    return bytes;
}

// The layer and the library started once over folders of the run's own, with a packaged site of a
// skin, two banners that never rest and one HTML page.
struct Library
{
    std::string root;
    NSWindow game;
    Library()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("CORVANE_WEBVIEW", "headless", 1);
        char folder[] = "/tmp/tl-pages-bench-XXXXXX";
        root = mkdtemp(folder) ? folder : "/tmp/tl-pages-bench";
        for (const char* sub : {"/app/tidelink", "/share", "/cache"})
            std::filesystem::create_directories(root + sub);
        setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("KD_APP_PATH", (root + "/app").c_str(), 1);
        NSBundle::registerInfoDictionary({{"CFBundleIdentifier", "com.example.tlbench"}});
        const std::vector<std::pair<std::string, std::string>> files = {
            {"config-bench.txt", "ui.png=skin.png\nui.html=index.html\n"
                                 "ui.banners.timeout=0\nui.banners.pause.time=0\nui.banners.display.time=0\n"
                                 "uibanner.1.image=banner.png\nuibanner.2.image=banner.png\n"},
            {"index.html", "<title>More games</title>"},
            {"skin@2x.png", Png(512, 128, 200)},
            {"banner@2x.png", Png(600, 80, 90)},
        };
        std::string list;
        for (const auto& [name, content] : files)
        {
            std::ofstream(root + "/app/tidelink/" + name, std::ios::binary) << content;
            char crc[16];
            std::snprintf(crc, sizeof crc, "%X", tidelink::Crc32(0, content.data(), content.size()));
            list += name + " 1 " + crc + "\n";
        }
        std::ofstream(root + "/app/tidelink/site-bench.txt") << list;
        kdInitialize();
        game.initWithContentRect(NSMakeRect(0, 0, 1024, 768), NSWindowStyleMaskTitled, NSBackingStoreBuffered, true);
        game.makeKeyAndOrderFront(nullptr);
        tidelink::StartContext("bench");
        tidelink::Context().mainSite = new tidelink::CMainSiteService("");
        tidelink::Context().mainSite->ApplyUpdates();
    }
    ~Library()
    {
        tidelink::StopContext();
        game.close();
        kdShutdown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

// What every frame does with the main queue: drained once, or served for 2 ms while HTML pages
// are open and their engine waits on it.
void Serve(bool open)
{
    kdPumpRunLoop();
    if (!open)
        return;
    const KDust until = kdGetTimeUST() + 2000000u;
    while (kdGetTimeUST() < until)
    {
        usleep(100);
        kdPumpRunLoop();
    }
}

void Peer(benchmark::State& state, bool open)
{
    TheLibrary();
    for (auto _ : state)
        Serve(open);
}

void Frames(benchmark::State& state, bool open)
{
    TheLibrary();
    CountingDevice device;
    tidelink::IMoreGamesUI* page = tidelink::CreateMoreGamesUI(&device);
    if (!page)
    {
        state.SkipWithError("no more-games page");
        return;
    }
    if (open)
    {
        page->SetState(100);
        for (int frame = 0; frame < 5000 && page->GetState() != 100; ++frame)
        {
            page->Render();
            kdPumpRunLoop();
            usleep(200);
        }
    }
    device.draws = 0;
    if (open && page->GetState() != 100)
        state.SkipWithError("the HTML page did not open");
    else
        for (auto _ : state)
        {
            page->Render();
            Serve(open);
        }
    state.counters["draws/frame"] = benchmark::Counter(double(device.draws), benchmark::Counter::kAvgIterations);
    page->Release();
    for (int i = 0; i < 2000 && tidelink::CWebUI::RunningThreads() > 0; ++i)
    {
        kdPumpRunLoop();
        usleep(500);
    }
}

void BM_MenuFrameWithoutLibraryPeer(benchmark::State& state)
{
    Peer(state, false);
}

void BM_MenuFrameWithMoreGamesPage(benchmark::State& state)
{
    Frames(state, false);
}

void BM_MenuFrameServingPeer(benchmark::State& state)
{
    Peer(state, true);
}

void BM_MenuFrameWithOpenHtmlPages(benchmark::State& state)
{
    Frames(state, true);
}

BENCHMARK(BM_MenuFrameWithoutLibraryPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFrameWithMoreGamesPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFrameServingPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFrameWithOpenHtmlPages)->Unit(benchmark::kMicrosecond);

} // namespace
