// The quest interface's windows on the demo's picture sets, beside peers in the same run:
//   - TotemBuild: QstTotem::Build on "gui/progress_final" (the set, its close button, 50 layer
//     records, the emitters); its peer TotemSetOpen opens the same set bare. Target: Build at most
//     1.5 times the bare open.
//   - BookPreDraw: one recorded frame of QstBook::PreDraw on a spread of two pages with pictures;
//     its peer BookDirectDraw makes the same DrawImage and DrawText calls directly, the back's
//     included. Target: at most 1.3 times the direct calls.
//   - DialogDraw: one QstDlg::Draw of a dialogue with 14 enabled themes and a three-line opening
//     text, recorded into the command buffer (the replay is left out of the time); its peer
//     DialogPlainText records the same fifteen texts with plain DrawText calls. Target: at most 1.3
//     times the plain calls.

#include "DemoGame.h"

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/PsdItemImage.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/ui/QstBook.h"
#include "Src/Game/quest/ui/QstTotem.h"
#include "Support/FakeRender.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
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
    PsdItemSet set(Sexy::QstBook::kPictureSet);
    const std::unique_ptr<render::Image> back(set.TakeTexture(L"_back"));
    const PsdRect backRect = set.GetLayerRect(L"_back");
    for (auto _ : state)
        Frame(demo.Render(),
              [&](render::Graphics& g)
              {
                  if (back)
                      g.DrawImage(back.get()).Translate2D(float(backRect.x), float(backRect.y));
                  g.font = font;
                  for (size_t i = 0; i < 2 && i < pages.size(); ++i)
                  {
                      const Sexy::QstBook::SPage& page = pages[i];
                      if (page.picture)
                          g.DrawImage(page.picture.get()).Translate2D(float(page.pictureX), float(page.pictureY));
                      g.DrawText(page.text, float(page.textRect.width), 0.0f, 0, true)
                          .Translate2D(float(page.textRect.x), float(page.textRect.y));
                      const Sexy::QstBook::Rect& area = open.book->GetNumberArea(i % 2 == 1);
                      g.DrawText(std::to_wstring(i + 1), float(area.width), 0.0f, 2, true)
                          .Translate2D(float(area.x), float(area.y));
                  }
              });
    state.counters["draws"] = double(demo.Render().draws.size());
}

// A dialogue of the demo's dialogue set: a three-line opening text and 14 enabled themes, texts
// from a language file of its own, in the dialogue font.
struct OpenDialog
{
    static constexpr int kThemes = 14;

    explicit OpenDialog(DemoWindows& demo)
    {
        demo.game->LoadFont(L"data.dat/fonts/Franklin21", 12);
        const std::filesystem::path lang = std::filesystem::temp_directory_path() / "corvane_bench_dialog_lang.xml";
        {
            std::ofstream out(lang);
            out << "<Lang><Dialog><T id=\"start\">Who walks the pier at this hour?\nThe boats are all in, the "
                   "lamps are out,\nand the keeper has a question for you.</T>";
            for (int i = 0; i < kThemes; ++i)
                out << "<T id=\"c" << i << "\">Topic number " << i << " of the talk</T>";
            out << "</Dialog></Lang>";
        }
        lang::Lang::Instance()->Load(lang.wstring());
        std::string xml = "<Dialog id='bench' pos='200,60' start_text='start'>";
        for (int i = 0; i < kThemes; ++i)
            xml += "<Theme id='t" + std::to_string(i) + "' enabled='1' caption='c" + std::to_string(i) +
                   "' text='start'/>";
        xml += "</Dialog>";
        TiXmlDocument document;
        document.Parse(xml.c_str());
        dialog = std::make_unique<QstDlg>();
        dialog->Parse(Sexy::QstXmlElement(document.RootElement(), {}), nullptr);
        dialog->Update(1.0f);
        for (const auto& theme : dialog->m_themes)
            captions.push_back(lang::Lang::Get(L"Dialog", theme->caption));
        start = lang::Lang::Get(L"Dialog", dialog->m_startText);
    }
    bool Drawable(DemoWindows& demo) const
    {
        return demo.game->mFonts[12] && dialog->GetEnabledThemeCount() == kThemes &&
               dialog->m_frame[QstDlg::FRAME_TEXT].rect.width > 0 && start != L"???";
    }
    std::unique_ptr<QstDlg> dialog;
    std::wstring start;
    std::vector<std::wstring> captions;
};

// The dialogue in the demo's resources, or null with the benchmark skipped.
std::unique_ptr<OpenDialog> DemoDialog(benchmark::State& state, DemoWindows& demo)
{
    if (!demo.ok)
        return nullptr;
    auto open = std::make_unique<OpenDialog>(demo);
    if (open->Drawable(demo))
        return open;
    state.SkipWithError("the demo's dialogue set or font did not load");
    return nullptr;
}

void DialogDraw(benchmark::State& state)
{
    DemoWindows demo(state);
    const std::unique_ptr<OpenDialog> open = DemoDialog(state, demo);
    if (!open)
        return;
    for (auto _ : state)
        Frame(demo.Render(), [&](render::Graphics& g) { open->dialog->Draw(&g); }, &state);
}

void DialogPlainText(benchmark::State& state)
{
    DemoWindows demo(state);
    const std::unique_ptr<OpenDialog> holder = DemoDialog(state, demo);
    if (!holder)
        return;
    const OpenDialog& open = *holder;
    render::Font* font = demo.game->mFonts[12].Get();
    const float width = float(open.dialog->m_frame[QstDlg::FRAME_TEXT].rect.width);
    const float x0 = float(open.dialog->TextLeft()), y0 = float(open.dialog->TextTop());
    for (auto _ : state)
        Frame(
            demo.Render(),
            [&](render::Graphics& g)
            {
                g.font = font;
                {
                    auto draw = g.DrawText(open.start, width);
                    draw->format.mode = 2;
                    draw->alignX = 2;
                    draw.Translate2D(x0 + width / 2.0f, y0);
                }
                for (size_t k = 0; k < open.captions.size(); ++k)
                    g.DrawText(open.captions[k], width).Translate2D(x0, y0 + 100.0f + 25.0f * float(k));
            },
            &state);
}

} // namespace

BENCHMARK(TotemBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(TotemSetOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BookPreDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BookDirectDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(DialogDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(DialogPlainText)->Unit(benchmark::kMicrosecond);
