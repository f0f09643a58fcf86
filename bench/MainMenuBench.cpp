// One frame of the main menu with its twelve emitters and all twenty splashes playing (update, then
// its draw hook recorded into the command buffer; the replay is left out of the time), beside its peer: the
// same 32 emitters of the same prototypes updated and drawn bare through the particle runtime.
// Counter vs_bare: the menu's frame against the bare emitters' in this run.
// Targets: the menu adds at most 20 % over the bare emitters, and a frame stays under 2 ms.

#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/menus/MainMenu.h"

#include "DemoGame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr float kFrameTime = 1.0f / 60;

// The demo's resources with its effects loaded as the game loads them; false (skipped) without.
bool Ready(benchmark::State& state, bench_demo::DemoWindows& windows)
{
    if (!windows.ok)
        return false;
    render::ParticleSystem* particles = render::ParticleSystem::Instance();
    if (!particles->GetPrototype("water_1"))
    {
        particles->directory = "data.dat/fx/";
        particles->Load("fx.ptc", windows.game->GetRender());
    }
    if (particles->GetPrototype("water_1"))
        return true;
    state.SkipWithError("no menu effects in the demo");
    return false;
}

double gBareSeconds = 0;

// Seconds a frame: the update and the draw recorded into the command buffer are timed, the replay
// (which empties the buffer for the next frame) is not.
template <typename UpdateFn, typename DrawFn>
double TimeFrames(benchmark::State& state, bench_demo::DemoWindows& windows, UpdateFn update, DrawFn draw)
{
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        update();
        bench_demo::Record(windows.Render(), draw);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        bench_demo::Replay(windows.Render());
    }
    return state.iterations() ? seconds / double(state.iterations()) : 0.0;
}

void BM_MainMenuFrame(benchmark::State& state)
{
    bench_demo::DemoWindows windows(state);
    if (!Ready(state, windows))
        return;
    auto menu = std::make_unique<MainMenu>(windows.game);
    menu->Init();
    // Past the twentieth splash.
    for (int i = 0; i < 60 * 8; ++i)
        menu->Update(kFrameTime);
    if (menu->GetSplashCount() != MainMenu::kMaxSplashes)
    {
        state.SkipWithError("the menu made no splashes");
        return;
    }
    const auto draw = [&](render::Graphics& g) { menu->PreDraw(&g, menu->GetLayer()); };
    const double perFrame = TimeFrames(state, windows, [&] { menu->Update(kFrameTime); }, draw);
    menu.reset();
    if (gBareSeconds > 0)
        state.counters["vs_bare"] = perFrame / gBareSeconds;
    state.counters["frame_ms"] = perFrame * 1000.0;
}

void BM_MainMenuBareEmitters(benchmark::State& state)
{
    bench_demo::DemoWindows windows(state);
    if (!Ready(state, windows))
        return;
    render::ParticleSystem* particles = render::ParticleSystem::Instance();
    std::vector<std::unique_ptr<render::ParticleEmitter>> emitters;
    for (const char* name : {"vol_2", "light_aw_1", "light_aw_2", "fog_1", "light_1", "light_1", "light_1", "light_1",
                             "light_1", "light_1", "light_1", "light_2"})
        emitters.emplace_back(particles->CreateEmitter(name));
    for (int i = 0; i < MainMenu::kMaxSplashes; ++i)
        emitters.emplace_back(particles->CreateEmitter("water_1"));
    for (size_t i = 0; i < emitters.size(); ++i)
    {
        emitters[i]->SetPosition({float(i * 30), 450.0f + float(i % 10) * 30.0f}, 1);
        emitters[i]->SetLoopMode(1);
        emitters[i]->SetState(render::ParticleEmitter::STATE_PLAYING);
        emitters[i]->Update(2.0);
    }
    gBareSeconds = TimeFrames(
        state, windows,
        [&]
        {
            for (const auto& emitter : emitters)
                emitter->Update(kFrameTime);
        },
        [&](render::Graphics& g)
        {
            for (const auto& emitter : emitters)
                g.DrawParticles(emitter.get());
        });
    state.counters["frame_ms"] = gBareSeconds * 1000.0;
}

} // namespace

// The peer first, so that the menu's ratio has it.
BENCHMARK(BM_MainMenuBareEmitters)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainMenuFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
