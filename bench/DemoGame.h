#pragma once

// What the benchmarks over the demo's resources share: the game object with a recording renderer,
// working in the demo's resources, and one recorded frame.

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/Game.h"
#include "Support/FakeRender.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

namespace bench_demo
{

// The game object with a recording renderer, working in the demo's resources.
class DemoWindows
{
public:
    explicit DemoWindows(benchmark::State& state)
    {
        std::error_code error;
        m_directory = std::filesystem::current_path(error);
        std::filesystem::current_path(CORVANE_DEMO_RESOURCES_DIR, error);
        if (error)
        {
            state.SkipWithError("no demo resources (build corvane_demo)");
            return;
        }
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
        std::error_code error;
        std::filesystem::current_path(m_directory, error);
    }
    render::test::FakeRender& Render() { return *static_cast<render::test::FakeRender*>(game->GetRender()); }

    Game* game = nullptr;
    bool ok = false;

private:
    std::filesystem::path m_directory;
    std::unique_ptr<Game> m_game;
};

inline void Frame(render::test::FakeRender& render, const std::function<void(render::Graphics&)>& draw)
{
    render.draws.clear();
    render.BeginScene();
    {
        render::Graphics g(&render);
        draw(g);
    }
    render.EndScene();
    render.ExecuteCommandBuffer();
}

} // namespace bench_demo
