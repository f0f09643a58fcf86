// The quest interface's windows on the demo's picture sets, beside peers in the same run:
//   - TotemBuild: QstTotem::Build on "gui/progress_final" (the set, its close button, 50 layer
//     records, the emitters); its peer TotemSetOpen opens the same set bare. Target: Build at most
//     1.5 times the bare open.
//   - BookPreDraw: one recorded frame of QstBook::PreDraw on a spread of two pages with pictures;
//     its peer BookDirectDraw makes the same DrawImage and DrawText calls directly. Target: at most
//     1.3 times the direct calls.

#include "DemoGame.h"

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/Game.h"
#include "Src/Game/quest/GameControllerCommon.h"
#include "Src/Game/quest/PlayerInfo.h"
#include "Src/Game/quest/PsdItemImage.h"
#include "Src/Game/quest/ui/QstBook.h"
#include "Src/Game/quest/ui/QstTotem.h"
#include "Support/FakeRender.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace
{

using bench_demo::DemoWindows;
using bench_demo::Frame;

void TotemBuild(benchmark::State& state)
{
    DemoWindows demo(state);
    if (!demo.ok)
        return;
    {
        Sexy::QstTotem check(nullptr);
        if (check.Build() != 0 || !check.GetSmallPicture(0) || !check.GetSmallPicture(0)->m_texture)
        {
            state.SkipWithError("the demo's totem set did not load");
            return;
        }
    }
    for (auto _ : state)
    {
        Sexy::QstTotem totem(nullptr);
        benchmark::DoNotOptimize(totem.Build());
    }
}

void TotemSetOpen(benchmark::State& state)
{
    DemoWindows demo(state);
    if (!demo.ok)
        return;
    for (auto _ : state)
    {
        file::ImageContainer* set =
            file::FileManager::Instance()->OpenImageContainer(Sexy::QstTotem::kPictureSet);
        benchmark::DoNotOptimize(set);
        delete set;
    }
}

// A book at the spread of the demo's first two records, with the journal font.
struct OpenBook
{
    explicit OpenBook(DemoWindows& demo)
    {
        demo.game->LoadFont(L"data.dat/fonts/Cambria18BI", 11);
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
        Sexy::SInterfaceDataCluster& part =
            Sexy::GameControllerCommon::GetPlayerInfo()->GetInterfaceDataCluster(L"bench");
        part.mNotes = {{"0", 1}, {"1", 1}};
        part.mNotebookPage = 0;
        book = std::make_unique<Sexy::QstBook>(nullptr, L"bench", nullptr);
        book->Build();
        for (int i = 0; i < 40; ++i)
            book->Update(0.0f);
    }
    bool Drawable() const
    {
        const auto& pages = book->GetPages();
        return pages.size() >= 2 && (pages[0].picture || pages[1].picture) && gGame && gGame->mFonts[11];
    }
    std::unique_ptr<Sexy::QstBook> book;
};

void BookPreDraw(benchmark::State& state)
{
    DemoWindows demo(state);
    if (!demo.ok)
        return;
    OpenBook open(demo);
    if (!open.Drawable())
    {
        state.SkipWithError("the demo's journal set, texts or font did not load");
        return;
    }
    for (auto _ : state)
        Frame(demo.Render(), [&](render::Graphics& g) { open.book->PreDraw(&g, nullptr); });
    state.counters["draws"] = double(demo.Render().draws.size());
}

void BookDirectDraw(benchmark::State& state)
{
    DemoWindows demo(state);
    if (!demo.ok)
        return;
    OpenBook open(demo);
    const auto& pages = open.book->GetPages();
    render::Font* font = demo.game->mFonts[11].Get();
    for (auto _ : state)
        Frame(demo.Render(),
              [&](render::Graphics& g)
              {
                  g.font = font;
                  for (size_t i = 0; i < 2 && i < pages.size(); ++i)
                  {
                      const Sexy::QstBook::SPage& page = pages[i];
                      if (page.picture)
                          g.DrawImage(page.picture).Translate2D(float(page.pictureX), float(page.pictureY));
                      g.DrawText(page.text, float(page.textRect.width), 0.0f, 0, true)
                          .Translate2D(float(page.textRect.x), float(page.textRect.y));
                      const Sexy::QstBook::Rect& area = open.book->GetNumberArea(i % 2 == 1);
                      g.DrawText(std::to_wstring(i + 1), float(area.width), 0.0f, 2, true)
                          .Translate2D(float(area.x), float(area.y));
                  }
              });
    state.counters["draws"] = double(demo.Render().draws.size());
}

} // namespace

BENCHMARK(TotemBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(TotemSetOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BookPreDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BookDirectDraw)->Unit(benchmark::kMicrosecond);
