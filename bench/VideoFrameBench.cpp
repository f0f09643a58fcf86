// One frame of the in-game video frame over the demo's 682 x 384 story video with its subtitles:
// VideoFrame::Update with 1/60 s and its PreDraw recorded between BeginScene and EndScene, on
// Mesa, the recording dropped (or, in the second case, replayed). Beside it, the peer: the bare TheoraVideoPlayer::Update into a dynamic image of the same
// renderer. Counters: time_vs_bare_decode (the frame against the peer's time) and real_time_factor
// (video seconds decoded per second of decoding). Targets: the frame at most 1.2 x the bare decode
// and upload, the decode at least 2 x real time on one core.
//   corvane_bench --benchmark_filter=VideoFrame

#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/MacGLView.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Video/TheoraVideoPlayer.h"
#include "Platform/OpenGL/OpenGL.h"
#include "Src/Game/video_screens/VideoFrame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace
{

constexpr float kStep = 1.0f / 60;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr const wchar_t* kVideo = L"signal.ogv";

bool gOffscreen = []
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

double gBareStepSeconds = 0;

// The demo's resources as the game reads them, and a renderer on a window of the logical screen.
struct Stage
{
    Stage() : previous(std::filesystem::current_path(error)), window(nullptr, false, false, false)
    {
        std::filesystem::current_path(CORVANE_DEMO_RESOURCES_DIR, error);
        if (error)
            return;
        file::FileManager::Instance()->archives[L"data.dat/"] = L"data.dat.dat";
        file::RegisterImageContainers();
        window.Create(0, 0, kWidth, kHeight, false, L"bench");
        render = std::make_unique<render::RenderOSX>();
        render::tagRenderSettings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        if (render->Init(&window, settings) != CV_OK)
        {
            render.reset();
            return;
        }
        const int off = 0;
        render->GetView()->openGLContext()->setValues(&off, NSOpenGLCPSwapInterval);
        graphics = std::make_unique<render::Graphics>(render.get());
    }
    ~Stage()
    {
        graphics.reset();
        render.reset();
        file::FileManager::Instance()->archives.erase(L"data.dat/");
        std::filesystem::current_path(previous, error);
    }

    std::error_code error;
    std::filesystem::path previous;
    app::WindowOSX window;
    std::unique_ptr<render::RenderOSX> render;
    std::unique_ptr<render::Graphics> graphics;
};

class Listener : public video::TheoraVideoListener
{
public:
    void OnVideoDone(video::TheoraVideoPlayer*) override {}
};

// range(0) 0: the recorded frame is dropped (the step's own cost, the target's case); 1: it is also
// replayed on Mesa, which draws 1364 x 768 scaled pixels.
void VideoFrameStep(benchmark::State& state)
{
    const bool replayed = state.range(0) != 0;
    Stage stage;
    if (!stage.render)
    {
        state.SkipWithError("no OpenGL renderer or no demo resources");
        return;
    }
    auto make = [&] {
        return std::make_unique<VideoFrame>(stage.render.get(), kVideo, L"", L"", L"", L"", L"");
    };
    std::unique_ptr<VideoFrame> frame = make();
    if (!frame->IsPlayable() || !frame->GetSubtitles())
    {
        state.SkipWithError("the demo's story video or its subtitles did not load");
        return;
    }
    double seconds = 0;
    for (auto _ : state)
    {
        // The video is 1 s long: a finished one starts again, outside the timing.
        if (frame->IsDone() || frame->GetPlayer()->IsFinished())
        {
            state.PauseTiming();
            frame = make();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        frame->Update(kStep);
        stage.render->BeginScene();
        frame->PreDraw(stage.graphics.get(), nullptr);
        stage.render->EndScene();
        if (replayed)
            stage.render->ExecuteCommandBuffer();
        else
            stage.render->DiscardFrame();
        glFinish();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
    }
    const double perStep = state.iterations() ? seconds / double(state.iterations()) : 0;
    if (gBareStepSeconds > 0)
        state.counters["time_vs_bare_decode"] = perStep / gBareStepSeconds;
}

void VideoFrameBareDecode(benchmark::State& state)
{
    Stage stage;
    if (!stage.render)
    {
        state.SkipWithError("no OpenGL renderer or no demo resources");
        return;
    }
    Listener listener;
    std::unique_ptr<video::TheoraVideoPlayer> player;
    std::unique_ptr<render::DynamicImage> image;
    auto open = [&] {
        player = std::make_unique<video::TheoraVideoPlayer>(&listener);
        if (player->Open(std::wstring(VideoFrame::kFolder) + kVideo) != CV_OK)
            return false;
        if (!image)
        {
            render::DynamicImage* made = nullptr;
            if (stage.render->CreateDynamicImage(player->GetWidth(), player->GetHeight(), &made) != CV_OK)
                return false;
            image.reset(made);
        }
        return player->Update(0.05f, *image) == CV_OK;
    };
    if (!open())
    {
        state.SkipWithError("the demo's story video did not open");
        return;
    }
    double seconds = 0;
    for (auto _ : state)
    {
        if (player->IsFinished())
        {
            state.PauseTiming();
            open();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        player->Update(kStep, *image);
        glFinish();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
    }
    gBareStepSeconds = state.iterations() ? seconds / double(state.iterations()) : 0;
    if (gBareStepSeconds > 0)
        state.counters["real_time_factor"] = kStep / gBareStepSeconds;
}

} // namespace

// The peer first, so that the frame's case can compare with it.
BENCHMARK(VideoFrameBareDecode)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(VideoFrameStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();
