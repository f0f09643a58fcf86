// The in-game board on the demo's start scene, beside peers in the same run:
//   - BoardFrame: one board frame (Update, PreDraw, PostDraw, recorded) with a 20-entry pool, the
//     hint burst and the banner showing; its peer BoardPlainDraws makes as many plain DrawImage
//     calls as the frame made draws (one picture: they reach the device as one draw, "devdraws").
//     Target: at most 1.5 times the plain calls, and under 0.3 ms. BoardFramePictureDraws draws the
//     frame's own pictures instead, one plain call for each of the frame's device draws: the texture
//     changes a frame of many pictures cannot batch away.
//   - BoardEntry: a board made and initialised (Init) on the stored scene; its peer
//     InterfaceSetOpen opens the interface set bare. Target: at most 2 times the bare open. The
//     difference says whether sharing one opened set between boards is worth it.

#include "DemoGame.h"

#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/board/GameBoard.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/TutorialManager.h"

#include <memory>
#include <vector>

namespace
{

using bench_demo::DemoWindows;
using bench_demo::Frame;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPoolEntries = 20;
constexpr const wchar_t* kScene = L"cabin_2048";

// The demo game with its configuration, fonts and effects, and a board on the start scene.
struct DemoBoard
{
    explicit DemoBoard(benchmark::State& state) : demo(state)
    {
        if (!demo.ok)
            return;
        gGameConfig.Load(L"res/game.xml");
        demo.game->LoadFont(L"data.dat/fonts/Arial16", 6);
        demo.game->LoadFont(L"data.dat/fonts/Garamond26B", 9);
        render::ParticleSystem::Instance()->Load("data.dat/fx/fx.ptc", demo.game->GetRender());
        // No question: the board is measured, not the dialog.
        Sexy::GameControllerCommon::GetPlayerInfo()->mSkipTutorialAsk = true;
        board = std::make_unique<Sexy::GameBoard>(kScene);
        if (board->Init() != CV_OK || !board->GetScene())
        {
            state.SkipWithError("the demo's start scene or interface set did not load");
            return;
        }
        ok = true;
    }
    ~DemoBoard()
    {
        board.reset();
        // The pools hold the scenes' items: they go first, then the scenes, before the renderer.
        Sexy::QstGameControllerScene::Instance()->ReleaseController();
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        Sexy::StoreAll::Instance()->ReleaseAll();
        Sexy::TutorialManager::Instance()->Reset();
    }
    // The scene's items (as many as there are, up to 20) carried in the pool.
    void FillPool()
    {
        int added = 0;
        for (const auto& [name, item] : board->GetScene()->m_items)
        {
            if (added == kPoolEntries)
                break;
            board->GetPool()->AddItem(item.get(), item->GetStateName(), L"", L"", nullptr, true, nullptr, nullptr, true);
            ++added;
        }
    }

    // The measured frame's content: the full pool, the banner and the hint burst, a second in.
    void ShowFrame()
    {
        FillPool();
        board->OnSceneMessage(L"The tide is coming in, and the door is still locked.", L"", L"", 1e6f);
        gGame->mHintBurstRequest = true;
        for (int i = 0; i < 60; ++i)
            board->Update(kFrame);
    }

    DemoWindows demo;
    std::unique_ptr<Sexy::GameBoard> board;
    bool ok = false;
};

void BoardFrame(benchmark::State& state)
{
    DemoBoard demo(state);
    if (!demo.ok)
        return;
    demo.ShowFrame();
    for (auto _ : state)
    {
        demo.board->Update(kFrame);
        Frame(demo.demo.Render(),
              [&](render::Graphics& g)
              {
                  demo.board->PreDraw(&g, nullptr);
                  demo.board->PostDraw(&g, nullptr);
              });
    }
    state.counters["draws"] = double(demo.demo.Render().draws.size());
}

void BoardPlainDraws(benchmark::State& state)
{
    DemoBoard demo(state);
    if (!demo.ok)
        return;
    demo.FillPool();
    size_t draws = 0;
    Frame(demo.demo.Render(),
          [&](render::Graphics& g)
          {
              demo.board->PreDraw(&g, nullptr);
              demo.board->PostDraw(&g, nullptr);
          });
    draws = std::max<size_t>(1, demo.demo.Render().draws.size());
    std::unique_ptr<render::Image> image(demo.board->GetPictureSet()->TakeTexture(L"int/back"));
    if (!image)
    {
        state.SkipWithError("the demo's interface set has no back");
        return;
    }
    for (auto _ : state)
        Frame(demo.demo.Render(),
              [&](render::Graphics& g)
              {
                  for (size_t i = 0; i < draws; ++i)
                      g.DrawImage(image.get()).Translate2D(float(i % 50), 700.0f);
              });
    state.counters["draws"] = double(draws);
    state.counters["devdraws"] = double(demo.demo.Render().draws.size());
}

// The pictures a recorded frame drew with, in draw order: an image over each device draw's texture
// resource (draws without a texture, or with one the resource table does not hold, are left out).
std::vector<std::unique_ptr<render::Image>> FramePictures(const std::vector<render::test::DrawRecord>& draws)
{
    resource::ResourceManager* resources = resource::ResourceManager::Instance();
    std::vector<std::unique_ptr<render::Image>> pictures;
    for (const render::test::DrawRecord& draw : draws)
    {
        if (!draw.texture)
            continue;
        for (const auto& [name, entry] : resources->GetResMap<resource::ResourceTexture>())
            if (entry.first->GetTexture() == draw.texture)
            {
                auto image = std::make_unique<render::Image>();
                image->SetTexture(resources->Find<resource::ResourceTexture>(name));
                pictures.push_back(std::move(image));
                break;
            }
    }
    return pictures;
}

// The same frame's pictures drawn with plain DrawImage calls, one for each device draw of the frame:
// what the frame's texture changes cost without the board and the scene around them.
void BoardFramePictureDraws(benchmark::State& state)
{
    DemoBoard demo(state);
    if (!demo.ok)
        return;
    demo.ShowFrame();
    Frame(demo.demo.Render(),
          [&](render::Graphics& g)
          {
              demo.board->PreDraw(&g, nullptr);
              demo.board->PostDraw(&g, nullptr);
          });
    const std::vector<std::unique_ptr<render::Image>> pictures = FramePictures(demo.demo.Render().draws);
    if (pictures.empty())
    {
        state.SkipWithError("the board's frame drew no picture");
        return;
    }
    for (auto _ : state)
        Frame(demo.demo.Render(),
              [&](render::Graphics& g)
              {
                  for (size_t i = 0; i < pictures.size(); ++i)
                      g.DrawImage(pictures[i].get()).Translate2D(float(i % 50), 700.0f);
              });
    state.counters["draws"] = double(pictures.size());
    state.counters["devdraws"] = double(demo.demo.Render().draws.size());
}

void BoardEntry(benchmark::State& state)
{
    DemoBoard demo(state);
    if (!demo.ok)
        return;
    demo.board.reset();
    for (auto _ : state)
    {
        auto board = std::make_unique<Sexy::GameBoard>(kScene);
        benchmark::DoNotOptimize(board->Init());
    }
}

void InterfaceSetOpen(benchmark::State& state)
{
    DemoWindows demo(state);
    if (!demo.ok)
        return;
    for (auto _ : state)
    {
        file::ImageContainer* set = file::FileManager::Instance()->OpenImageContainer(Sexy::GameBoard::kInterfaceSet);
        benchmark::DoNotOptimize(set);
        delete set;
    }
}

} // namespace

BENCHMARK(BoardFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardPlainDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardFramePictureDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(InterfaceSetOpen)->Unit(benchmark::kMicrosecond);
