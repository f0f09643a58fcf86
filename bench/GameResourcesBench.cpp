// What the game loads before its first picture, and the interface sound of a button, beside peers:
//   - GameLoadResources: Game::LoadResources on the demo's data (res/game.xml, res/scenes.ini,
//     res/sounds.ini, the ambient themes, the 13 fonts with their page textures, fx/fx.ptc with its
//     atlas, the door and item pictures) on Mesa, the fonts and atlases released between runs so
//     that each run loads them anew; its peer GameResourceFilesRead reads the same files' bytes
//     and nothing else. Target: LoadResources under 300 ms on one core.
//   - SoundTablePlay: a repeated play of a loaded name (lookup, volume, restart of its channel)
//     over the audio layer's pull mode; its peer SoundPlayHeld restarts the same held sound
//     directly. Target: under 20 us per play.

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Corvane/Core/File/TempTree.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Platform/Bass/BassTest.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/app/SoundTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace
{

bool gOffscreen = []
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return true;
}();

// The game on one fake 1920 x 1080 display; windows have no frame around their client.
class ResourcesGame : public Game
{
protected:
    std::vector<app::DisplayInfo> QueryDisplays() override
    {
        app::DisplayInfo d;
        d.width = d.visibleWidth = 1920;
        d.height = d.visibleHeight = 1080;
        d.isMainScreen = true;
        return {d};
    }
    void GetFrameSizeForContentSize(int width, int height, int& frameWidth, int& frameHeight) override
    {
        frameWidth = width;
        frameHeight = height;
    }
};

// Started in the demo's resources (its start-up loads them once); the working directory is given
// back at the end.
class DemoDirectory
{
public:
    explicit DemoDirectory(benchmark::State& state)
    {
        std::error_code error;
        m_directory = std::filesystem::current_path(error);
        std::filesystem::current_path(CORVANE_DEMO_RESOURCES_DIR, error);
        ok = !error;
        if (!ok)
            state.SkipWithError("no demo resources (build corvane_demo)");
    }
    ~DemoDirectory()
    {
        std::error_code error;
        std::filesystem::current_path(m_directory, error);
    }
    bool ok = false;

private:
    std::filesystem::path m_directory;
};

// What one run releases so that the next loads it again.
void ReleaseLoaded(Game& game)
{
    for (auto& font : game.mFonts)
        font = resource::ResPtr<render::BMFont>();
    if (render::ParticleSystem* particles = render::ParticleSystem::InstancePtr())
        particles->ReleaseAtlases();
}

void BM_GameLoadResources(benchmark::State& state)
{
    DemoDirectory demo(state);
    if (!demo.ok)
        return;
    auto game = std::make_unique<ResourcesGame>();
    if (game->PostInitApplication() != CV_OK)
    {
        state.SkipWithError("the game did not start (demo pictures or fonts missing?)");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        ReleaseLoaded(*game);
        state.ResumeTiming();
        if (game->LoadResources() != CV_OK)
        {
            state.SkipWithError("LoadResources failed");
            break;
        }
    }
    game->ReleaseRender();
}
BENCHMARK(BM_GameLoadResources)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GameResourceFilesRead(benchmark::State& state)
{
    DemoDirectory demo(state);
    if (!demo.ok)
        return;
    file::FileManager::Instance()->archives[L"data.dat/"] = L"data.dat.dat";
    std::vector<std::wstring> files = {L"res/game.xml", L"res/scenes.ini", L"res/sounds.ini", L"res/ambient.xml",
                                       L"data.dat/fx/fx.ptc", L"data.dat/fx/fx_atlas.png",
                                       L"data.dat/images/door.png", L"data.dat/images/cursor_item.png"};
    for (const wchar_t* font : Game::kFontNames)
    {
        files.push_back(std::wstring(font) + L".fnt");
        files.push_back(std::wstring(font) + L"_0.png");
    }
    size_t bytes = 0;
    for (auto _ : state)
        for (const std::wstring& file : files)
        {
            const std::string text = file::ReadTextFile(file);
            bytes += text.size();
            benchmark::DoNotOptimize(text.data());
        }
    if (bytes == 0)
        state.SkipWithError("no demo file read");
    state.counters["bytes_per_run"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_GameResourceFilesRead)->Unit(benchmark::kMillisecond);

// A short tone under "data.dat/sound/" and the table naming it, in a temp folder.
struct SoundSetup
{
    SoundSetup()
    {
        std::string wav = "RIFF";
        const int frames = 4410;
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += char(v >> (8 * i)); };
        auto u16 = [&](uint16_t v) { wav += char(v); wav += char(v >> 8); };
        u32(36 + frames * 2);
        wav += "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
        wav += "data";
        u32(frames * 2);
        for (int i = 0; i < frames; ++i)
            u16(uint16_t(int16_t(8000 * std::sin(i * 0.06))));
        TempTree::Write("data.dat/sound/press.wav", wav);
        bass::InitPull();
        SoundTable::Instance()->Parse("bench_press=press.wav\n");
    }
    ~SoundSetup()
    {
        SoundTable::Instance()->DeleteSounds();
        delete SoundSystem::InstancePtr();
        bass::Reset();
    }
    TempTree tree;
};

void BM_SoundTablePlay(benchmark::State& state)
{
    SoundSetup setup;
    if (!SoundTable::Instance()->Play(L"bench_press"))
    {
        state.SkipWithError("the sound did not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SoundTable::Instance()->Play(L"bench_press"));
}
BENCHMARK(BM_SoundTablePlay);

void BM_SoundPlayHeld(benchmark::State& state)
{
    SoundSetup setup;
    Sound* sound = SoundTable::Instance()->Play(L"bench_press");
    if (!sound)
    {
        state.SkipWithError("the sound did not load");
        return;
    }
    for (auto _ : state)
    {
        sound->SetVolume(SoundSystem::Instance()->GetSoundVolume(), 0.0f);
        sound->Play(true);
    }
}
BENCHMARK(BM_SoundPlayHeld);

} // namespace
