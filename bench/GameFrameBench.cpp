// One frame step of the game's main menu, driven through the game itself: the real start-up
// (screen layout, window, renderer, frame manager, the main menu from the demo's pictures) on a
// fake display, then UpdateFrame on Mesa. Layouts (the benchmark's argument):
//   0 windowed: a 1920 x 1080 display; the 1366 x 768 client shows the logical screen as is.
//   1 unscaled: a 1280 x 1024 display, full screen, the logical screen drawn as is, centred, without
//     bars: the direct path in the same window as 2 and 3, their peer.
//   2 layout: the same display as the game fits it: the picture scaled by 1.25 straight into the
//     window by its projection, with bars.
//   3 target: the same through the 1024 x 768 off-screen picture, scaled by 1.25 into the window.
// GameFrameStep is the whole step with the replay and glFinish; GameFrameRecord is the step's own
// CPU cost: input, game and frame manager update, recording of the whole frame, which is then
// dropped instead of replayed. Counter time_vs_direct: layouts 2 and 3 against layout 1;
// GameFrameLayoutVsDirect gives layout 2 against layout 1 with both in one game, taken in turns: the
// figure to read for the layout's budget.
// Targets: GameFrameRecord under 0.2 ms; the layout at 1280 x 1024 at most 1.3 x the direct path.
//
// SDL's offscreen display is 1024 x 768, too small for the full-screen case, which then skips; run
// these on a virtual 1280 x 1024 screen (the windowed 1366 x 768 client may overhang it):
//   SDL_VIDEODRIVER=x11 tests/Src/Game/shell/with_xvfb.sh 1280x1024 corvane_bench --benchmark_filter=GameFrame

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/OSX/MacGLView.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Platform/OpenGL/OpenGL.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/app/GamePlayHooks.h"
#include "Src/Game/menus/MainMenu.h"

#include "DemoGame.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace
{

constexpr float kFrameTime = 1.0f / 60;

bool gOffscreen = []
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return true;
}();

app::DisplayInfo Display(int width, int height)
{
    app::DisplayInfo d;
    d.width = d.visibleWidth = width;
    d.height = d.visibleHeight = height;
    d.isMainScreen = true;
    return d;
}

// The game on one fake display; windows have no frame around their client.
class BenchGame : public Game
{
public:
    explicit BenchGame(const app::DisplayInfo& display) : m_display(display) { InstallPlayHooks(*this); }

    // The frame step as UpdateFrame takes it, but the recorded frame is dropped, not replayed.
    // The logical screen drawn as is, centred in the client, without bars or target.
    CVResultEnum UseUnscaledLayout(int clientWidth, int clientHeight)
    {
        const float left = float(clientWidth - int(GetLogicalWidth())) * 0.5f - m_layout.picture.x;
        const float top = float(clientHeight - int(GetLogicalHeight())) * 0.5f - m_layout.picture.y;
        render::tagRenderSettings settings;
        settings.width = unsigned(clientWidth);
        settings.height = unsigned(clientHeight);
        settings.ownProjection = false;
        math::Matrix4 projection;
        m_render->MakeOrthoProjection(float(clientWidth), float(clientHeight), false, projection);
        settings.projection.Translate(math::Point3(left, top, 0.0f));
        settings.projection = settings.projection * projection;
        settings.logicalXOffset = left;
        settings.logicalYOffset = top;
        m_layout.drawSideBars = false;
        return m_render->SwitchScreenMode(settings);
    }

    // The full-screen layout as the game made it at the start, for switching back to it.
    CVResultEnum UseGameLayout()
    {
        framework::ScreenSetup setup;
        if (const CVResultEnum r = ComputeScreenLayout(false, setup))
            return r;
        if (setup.useRenderTarget)
            return CV_FAIL;
        return m_render->SwitchScreenMode(MakeRenderSettings(setup));
    }

    CVResultEnum RecordFrame(float dt)
    {
        if (m_input)
            m_input->DispatchEvents();
        if (const CVResultEnum r = UpdateGame(dt))
            return r;
        if (const CVResultEnum r = m_frameManager->Update(dt))
            return r;
        Flush();
        CVResultEnum r = m_render->BeginScene();
        if (r == CV_OK)
        {
            render::Graphics graphics(m_render.get());
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            r = graphics.Clear(render::CLEAR_COLOR, black, 1.0f, 0);
            if (r == CV_OK)
                r = DrawScreen(graphics);
        }
        if (r == CV_OK)
            r = m_render->EndScene();
        if (r == CV_OK)
            r = m_render->Present();
        m_render->DiscardFrame();
        return r;
    }

protected:
    std::vector<app::DisplayInfo> QueryDisplays() override { return {m_display}; }
    void GetFrameSizeForContentSize(int width, int height, int& frameWidth, int& frameHeight) override
    {
        frameWidth = width;
        frameHeight = height;
    }

private:
    app::DisplayInfo m_display;
};

// Started in the demo's resources, so that the main menu finds its pictures; the working
// directory is given back at the end.
class StartedGame
{
public:
    StartedGame(benchmark::State& state, int layout) : m_resources(state)
    {
        if (!m_resources.ok)
            return;
        const bool fullScreen = layout != 0, throughTarget = layout == 3;
        game = std::make_unique<BenchGame>(fullScreen ? Display(1280, 1024) : Display(1920, 1080));
        game->SetPictureThroughTarget(throughTarget);
        if (game->PostInitApplication() != CV_OK)
        {
            state.SkipWithError("the game did not start");
            return;
        }
        // The logos and the intro come first, as in the game: simulated frames until the menu shows.
        for (int i = 0; i < 60 * 60 && !dynamic_cast<MainMenu*>(game->mCurrentBoard); ++i)
            game->UpdateFrame(kFrameTime);
        auto* menu = dynamic_cast<MainMenu*>(game->mCurrentBoard);
        if (!menu || !menu->GetPlayButton() || !menu->GetBonusButton() || !menu->GetExitButton())
        {
            state.SkipWithError("the main menu has no buttons (demo pictures missing)");
            return;
        }
        if ((game->GetRenderTarget() != nullptr) != throughTarget ||
            game->GetScreenLayout().drawSideBars != fullScreen)
        {
            state.SkipWithError("the display gave another screen layout");
            return;
        }
        // SDL's offscreen display is 1024 x 768: a full-screen window there is not 1280 x 1024.
        const int clientWidth = fullScreen ? 1280 : 1366, clientHeight = fullScreen ? 1024 : 768;
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &width, &height);
        if (width != clientWidth || height != clientHeight)
        {
            const std::string message = "the window is not " + std::to_string(clientWidth) + " x " +
                                        std::to_string(clientHeight) +
                                        " (run under SDL_VIDEODRIVER=x11 tests/Src/Game/shell/with_xvfb.sh 1280x1024)";
            state.SkipWithError(message.c_str());
            return;
        }
        if (layout == 1 && game->UseUnscaledLayout(clientWidth, clientHeight) != CV_OK)
        {
            state.SkipWithError("the unscaled layout could not be set");
            return;
        }
        // Presents do not wait for a display.
        const int off = 0;
        static_cast<render::RenderOSX*>(game->GetRender())->GetView()->openGLContext()->setValues(
            &off, NSOpenGLCPSwapInterval);
        // The buttons' fades settle and every texture is on the device before timing.
        for (int i = 0; i < 60; ++i)
            game->UpdateFrame(kFrameTime);
        glFinish();
        // The menu's back at the logical point (100, 100) has reached the window: client pixel
        // (271, 100) windowed, (228, 228) unscaled, (125, 157) scaled by 1.25 below a 32-pixel bar.
        // Mesa keeps the back buffer's content over the swap.
        const int x = layout == 0 ? 271 : layout == 1 ? 228 : 125;
        const int y = layout == 0 ? 100 : layout == 1 ? 228 : 157;
        uint8_t pixel[4] = {0, 0, 0, 0};
        glReadPixels(x, clientHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        if (pixel[0] != 28 || pixel[1] != 60 || pixel[2] != 52)
        {
            state.SkipWithError("the menu's back is not on the screen");
            return;
        }
        ready = true;
    }
    ~StartedGame()
    {
        if (game)
            game->ReleaseRender();
        game.reset();
    }

private:
    // First: the game goes before the working folder is given back.
    bench_demo::InDemoResources m_resources;

public:
    std::unique_ptr<BenchGame> game;
    bool ready = false;
};

// Wall time per frame of the unscaled 1280 x 1024 case, [record, full step], for the ratios.
double gDirectSeconds[2] = {0, 0};

template <class Step>
void TimeFrames(benchmark::State& state, int slot, Step step)
{
    const int layout = int(state.range(0));
    StartedGame started(state, layout);
    if (!started.ready)
        return;
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (step(*started.game) != CV_OK)
        {
            state.SkipWithError("the frame step failed");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    for (int s = 0; s < framework::FRAME_STEP_COUNT; ++s)
        if (started.game->GetDroppedFrames(framework::EFrameStep(s)) != 0)
            state.SkipWithError("frames were dropped");
    if (state.iterations() == 0)
        return;
    const double perFrame = seconds / double(state.iterations());
    if (layout == 1)
        gDirectSeconds[slot] = perFrame;
    else if (layout > 1 && gDirectSeconds[slot] > 0)
        state.counters["time_vs_direct"] = perFrame / gDirectSeconds[slot];
}

void GameFrameRecord(benchmark::State& state)
{
    TimeFrames(state, 0, [](BenchGame& game) { return game.RecordFrame(kFrameTime); });
}

void GameFrameStep(benchmark::State& state)
{
    TimeFrames(state, 1,
               [](BenchGame& game)
               {
                   const CVResultEnum r = game.UpdateFrame(kFrameTime);
                   glFinish();
                   return r;
               });
}

// Layout 2 and its peer, layout 1, on one game, switching every ten frames: each side has the other
// close by in time, so a machine that slows down or speeds up during the run moves both alike (the
// separate runs above pair each repetition with the last one of layout 1).
void GameFrameLayoutVsDirect(benchmark::State& state)
{
    StartedGame started(state, 2);
    if (!started.ready)
        return;
    BenchGame& game = *started.game;
    double seconds[2] = {0, 0};
    int64_t frames[2] = {0, 0};
    // Ten frames a side: each side in its steady state, the pairs still close in time.
    constexpr int kBlock = 10;
    int side = 0, inBlock = 0;
    for (auto _ : state)
    {
        if (inBlock == 0 && (side == 0 ? game.UseGameLayout() : game.UseUnscaledLayout(1280, 1024)) != CV_OK)
        {
            state.SkipWithError("the layout could not be switched");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const CVResultEnum r = game.UpdateFrame(kFrameTime);
        glFinish();
        seconds[side] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r != CV_OK)
        {
            state.SkipWithError("the frame step failed");
            break;
        }
        ++frames[side];
        if (++inBlock == kBlock)
        {
            inBlock = 0;
            side ^= 1;
        }
    }
    if (frames[0] == 0 || frames[1] == 0)
        return;
    const double layoutFrame = seconds[0] / double(frames[0]), directFrame = seconds[1] / double(frames[1]);
    state.counters["layout_ms"] = layoutFrame * 1e3;
    state.counters["direct_ms"] = directFrame * 1e3;
    state.counters["time_vs_direct"] = layoutFrame / directFrame;
}

// The unscaled path first, so that the scaled ones can report their ratio to it.
BENCHMARK(GameFrameRecord)->ArgName("layout")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(GameFrameStep)->ArgName("layout")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(GameFrameLayoutVsDirect)->Unit(benchmark::kMillisecond);

} // namespace
