#pragma once

// What the benchmarks over the demo's resources share: the game object with a recording renderer,
// working in the demo's resources, and one recorded frame.

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/app/Game.h"
#include "Support/FakeRender.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace bench_demo
{

// Works in the demo's resources from construction to destruction; without them the benchmark is
// skipped and ok stays false.
class InDemoResources
{
public:
    explicit InDemoResources(benchmark::State& state)
    {
        std::error_code error;
        m_directory = std::filesystem::current_path(error);
        std::filesystem::current_path(CORVANE_DEMO_RESOURCES_DIR, error);
        if (error)
            state.SkipWithError("no demo resources (build corvane_demo)");
        else
            ok = true;
    }
    ~InDemoResources()
    {
        std::error_code error;
        std::filesystem::current_path(m_directory, error);
    }
    InDemoResources(const InDemoResources&) = delete;
    InDemoResources& operator=(const InDemoResources&) = delete;

    bool ok = false;

private:
    std::filesystem::path m_directory;
};

// The game object with a recording renderer, working in the demo's resources.
class DemoWindows
{
public:
    explicit DemoWindows(benchmark::State& state) : m_resources(state)
    {
        if (!m_resources.ok)
            return;
        file::RegisterImageContainers();
        file::FileManager::Instance()->archives[L"data.dat/"] = L"data.dat.dat";
        m_game = std::make_unique<Game>();
        game = m_game.get();
        auto render = std::make_unique<render::test::FakeRender>();
        render->InitDefault();
        game->SetRender(std::move(render));
        ok = true;
    }
    ~DemoWindows()
    {
        if (m_game)
            m_game->ReleaseRender();
        m_game.reset();
    }
    render::test::FakeRender& Render() { return *static_cast<render::test::FakeRender*>(game->GetRender()); }

    Game* game = nullptr;
    bool ok = false;

private:
    InDemoResources m_resources;
    std::unique_ptr<Game> m_game;
};

// One frame recorded into the command buffer, not yet replayed.
inline void Record(render::test::FakeRender& render, const std::function<void(render::Graphics&)>& draw)
{
    render.BeginScene();
    {
        render::Graphics g(&render);
        draw(g);
    }
    render.EndScene();
}

// The recorded frame replayed, which empties the command buffer.
inline void Replay(render::test::FakeRender& render)
{
    // The fake device logs every call: kept over thousands of frames, the log's growth would be
    // timed, and so would its clearing where a frame's recording is timed.
    render.log.calls.clear();
    render.draws.clear();
    render.ExecuteCommandBuffer();
}

// One frame recorded and replayed; with a state, the replay is left out of the time.
inline void Frame(render::test::FakeRender& render, const std::function<void(render::Graphics&)>& draw,
                  benchmark::State* untimedReplay = nullptr)
{
    Record(render, draw);
    if (untimedReplay)
        untimedReplay->PauseTiming();
    Replay(render);
    if (untimedReplay)
        untimedReplay->ResumeTiming();
}

} // namespace bench_demo
