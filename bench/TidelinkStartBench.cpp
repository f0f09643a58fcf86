// The library's first start and stop with the demo's packaged site beside its peer in one run:
// tidelink::Initialize + Shutdown on a device that has never run the game (no settings, no
// installed site; no service, so no network), which installs the packaged site into the cache,
// against std::filesystem::copy of the same folder, the one copy every first start must make.
// Target: at most 2x the plain copy and under 50 ms for the demo's site.

#include "tidelink/TideLink.h"
#include "tidelink/kd/kd.h"

#include "Platform/Foundation/NSBundle.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{

const char* const kGameId = "com.ambrel.vellmoor.mac";

// A home of the run's own for the game's data and cache folders, over the demo's resources.
struct FirstStartHome
{
    std::string root;
    std::string site = std::string(CORVANE_DEMO_RESOURCES_DIR) + "/tidelink";
    bool ok = false;

    FirstStartHome()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        unsetenv("TIDELINK_SERVICE_URL");
        char folder[] = "/tmp/tl-start-bench-XXXXXX";
        if (!mkdtemp(folder))
            return;
        root = folder;
        setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("KD_APP_PATH", CORVANE_DEMO_RESOURCES_DIR, 1);
        NSBundle::registerInfoDictionary({{"CFBundleIdentifier", kGameId}, {"CFBundleDisplayName", "Corvane"}});
        ok = std::filesystem::is_directory(site);
    }
    ~FirstStartHome()
    {
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }
    // What a first start finds: nothing.
    void Clear() const
    {
        std::error_code ec;
        for (const char* folder : {"/share", "/cache", "/copy"})
            std::filesystem::remove_all(root + folder, ec);
        std::filesystem::create_directories(root + "/share", ec);
        std::filesystem::create_directories(root + "/cache", ec);
    }
};

const FirstStartHome& Home()
{
    static FirstStartHome home;
    return home;
}

// Each run from a device that has never started the game; false ends the benchmark.
template <class TWork>
void FromNothing(benchmark::State& state, TWork work)
{
    const FirstStartHome& home = Home();
    if (!home.ok)
    {
        state.SkipWithError("no demo site (build corvane_demo)");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        home.Clear();
        state.ResumeTiming();
        if (!work(home))
            return;
    }
}

void BM_TidelinkFirstStart(benchmark::State& state)
{
    FromNothing(state, [&state](const FirstStartHome&) {
        if (!tidelink::Initialize(kGameId, nullptr))
        {
            state.SkipWithError("the library did not start");
            return false;
        }
        tidelink::Shutdown();
        return true;
    });
    const std::string installed = Home().root + "/cache/" + kGameId + "/tidelink/index.html";
    if (Home().ok && !std::filesystem::exists(installed))
        state.SkipWithError("the packaged site was not installed");
}

void BM_TidelinkSiteCopyPeer(benchmark::State& state)
{
    FromNothing(state, [](const FirstStartHome& home) {
        std::filesystem::copy(home.site, home.root + "/copy", std::filesystem::copy_options::recursive);
        return true;
    });
}

BENCHMARK(BM_TidelinkSiteCopyPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TidelinkFirstStart)->Unit(benchmark::kMillisecond);

} // namespace
