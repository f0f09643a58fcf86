// Particle effects through the engine: one 60 Hz frame of 50 emitters with about 200 live particles
// each (10,000 in all), every emitter updated and drawn through the drawing front end into the
// renderer's caches and command stream, all in ONE scene as a game scene draws them. Target: under
// 0.5 ms per frame on one core for update and drawing (recording), with every live particle drawn:
// "particles" counts what the draws report and "alive" what the runtime holds. The peer is
// BM_MagicFrame (MagicBench.cpp): the runtime alone, pulling the same quads into a plain vertex
// array. The replay into OpenGL is reported apart (replay_ms): it is the device's work.

#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/Particles.h"
#include "ParticleLoad.h"
#include "Platform/Magic/magic.h"
#include "Platform/OpenGL/OpenGL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using particle_bench::kEmitters;
using particle_bench::kParticles;
using Clock = std::chrono::steady_clock;

int LiveParticles(int handle)
{
    int n = 0;
    MAGIC_RENDERING list{};
    for (Magic_CreateFirstRenderedParticlesList(handle, &list); list.count > 0;
         Magic_CreateNextRenderedParticlesList(&list))
        n += list.count;
    return n;
}

void BM_ParticleEmittersFrame(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    app::WindowOSX window(nullptr, false, false, false);
    render::RenderOSX renderer;
    render::tagRenderSettings settings;
    settings.width = 1024;
    settings.height = 768;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvane_particlebench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string makeAtlas = std::string(CORVANE_FX_ATLAS_TOOL) + " " + (dir / "fx_atlas.png").string();
    if (window.Create(0, 0, 1024, 768, false, L"bench") != CV_OK ||
        renderer.Init(&window, settings) != CV_OK || std::system(makeAtlas.c_str()) != 0)
    {
        state.SkipWithError("no OpenGL context or no atlas");
        return;
    }

    render::ParticleSystem* particles = render::ParticleSystem::Instance();
    particles->directory = dir.string() + "/";
    particles->LoadFromMemory(particle_bench::kEffect, &renderer);
    std::vector<std::unique_ptr<render::ParticleEmitter>> emitters;
    for (int i = 0; i < kEmitters; ++i)
    {
        emitters.emplace_back(particles->CreateEmitter("stream"));
        render::ParticleEmitter& e = *emitters.back();
        e.SetRandomMode(true);
        e.SetLoopMode(1);
        e.SetPosition({20.0f * float(i), 300.0f}, 0);
        e.SetState(1);
    }

    const float black[4] = {0, 0, 0, 1};
    double replaySeconds = 0, updateSeconds = 0, drawSeconds = 0;
    int32_t drawn = 0;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    int alive = 0;
    for (auto _ : state)
    {
        drawn = 0;
        const auto start = Clock::now();
        renderer.BeginScene();
        renderer.Clear(render::CLEAR_COLOR, black, 1, 0);
        {
            render::Graphics g(&renderer);
            for (auto& emitter : emitters)
            {
                int32_t count = 0;
                const auto update = Clock::now();
                emitter->Update(1.0 / 60.0);
                const auto draw = Clock::now();
                g.DrawParticles(emitter.get())->countOut = &count;
                drawSeconds += since(draw);
                updateSeconds += std::chrono::duration<double>(draw - update).count();
                drawn += count;
            }
        }
        renderer.EndScene();
        state.SetIterationTime(since(start));
        const auto replay = Clock::now();
        renderer.ExecuteCommandBuffer();
        glFinish();
        replaySeconds += since(replay);
    }
    for (auto& emitter : emitters)
        alive += LiveParticles(emitter->GetHandle());
    const double perFrame = 1e3 / double(state.iterations());
    state.counters["update_ms"] = updateSeconds * perFrame;
    state.counters["draw_ms"] = drawSeconds * perFrame;
    state.counters["particles"] = drawn;
    state.counters["alive"] = alive;
    state.counters["target_particles"] = kEmitters * kParticles;
    state.counters["replay_ms"] = replaySeconds * perFrame;

    emitters.clear();
    particles->ReleaseAtlases();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ParticleEmittersFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
