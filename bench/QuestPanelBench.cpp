// The inventory panel and the map over generated picture sets, beside peers in the same run:
//   - PanelFrame/9 and /200: one QstPoolData::Update and a recorded Draw with that many entries; its
//     peer PanelPeerDraw draws the same back, cells and entry pictures with plain DrawImage. Target:
//     at most 2 times the peer at 200 entries, and under 0.1 ms a frame at 9.
//   - MapBuild: QstMap::Build with 12 open locations whose scenes are already loaded; its peer
//     MapSetOpen opens "gui/map_final" bare. MapSceneLoads loads the 12 scenes a first opening asks
//     for hints, reported on its own.

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "DemoGame.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/ui/QstMap.h"
#include "Support/FakeRender.h"
#include "Support/LayerFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Times the inventory panel and the map against plain-drawing and bare-opening peers, over a
// generated data folder. The first PanelGame writes that folder; each PanelGame then makes it the
// working directory, so relative paths such as data.dat/gui/iface resolve there, and installs a
// recording renderer. Panel fills a pool from the generated hall scene, while OpenAndLoad loads
// the location scenes for the map cases. Setup comes before each measured loop. The controllers
// and the store are singletons that outlive a case, so PanelGame's destructor empties them before
// it drops the renderer and the game.
constexpr int kItems = 200;
// The scene files, the map layers, the table lines and MapBuild's check all use this count, so
// they stay in step.
constexpr int kLocations = 12;

// A data folder of its own: a scene of 200 carried items, the panel pictures, and a map of twelve
// locations in chapter 1, each a small scene with one hinted item.
struct PanelFixture
{
    std::string root;

    PanelFixture()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string; root then keeps the resulting path.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-panel-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        std::vector<test::LayerRow> rows = {{"main/bg", 0, 0, 64, 64, 0}};
        std::ostringstream xml;
        xml << "<Scene ambient_sounds=\"x\">";
        for (int i = 0; i < kItems; ++i)
        {
            // Twenty pictures to a row, 50 apart. Item 25 lands at x = (25 % 20) * 50 = 250 and y
            // = (25 / 20) * 50 = 50, with index 26, because index 0 belongs to the background.
            rows.push_back({"main/l" + std::to_string(i), (i % 20) * 50, (i / 20) * 50, 40, 30, i + 1});
            // The item name and its "pool" state are what Panel asks for later: item 25 is found
            // as "bench_hall:i25" and shows main/l25.
            xml << "<Item name=\"i" << i << "\"><State name=\"pool\" image=\"main/l" << i << "\"/></Item>";
        }
        xml << "<Field name=\"main\" mask=\"main/\"/></Scene>";
        test::WriteLayerFolder(root + "/data.dat/scenes/bench_hall", rows);
        std::ofstream(root + "/data.dat/scenes/bench_hall.xml", std::ios::binary) << xml.str();

        test::WriteLayerFolder(root + "/data.dat/gui/iface",
                               {{"int/items/frame", 400, 650, 600, 118, 0}, {"int/items/back", 400, 660, 600, 108, 1},
                                {"int/items/left/in", 410, 690, 20, 40, 2}, {"int/items/right/in", 970, 690, 20, 40, 3},
                                {"int/items/paper_back", 400, 660, 600, 108, 4}, {"int/items/cell", 450, 680, 60, 60, 5}});

        // These rows leave the index out; it is filled in below, once the locations have been
        // appended.
        std::vector<test::LayerRow> map = {{"back", 112, 84, 800, 600},  {"title", 362, 100, 300, 40},
                                           {"close/in", 862, 100, 30, 30}, {"close/ac", 862, 100, 30, 30},
                                           {"close/pr", 862, 100, 30, 30}, {"gear", 140, 600, 32, 32},
                                           {"hog", 140, 640, 32, 32},      {"text1", 182, 600, 220, 32},
                                           {"text2", 182, 640, 220, 32}};
        std::string table;
        for (int k = 1; k <= kLocations; ++k)
        {
            // Location 5 gets its three pictures at x = 150 + 55 * 5 = 425 and y = 200 + 20 * (5 %
            // 4) = 220. Location 12 ends at x = 860, still inside the back, which reaches 912.
            const std::string group = "chapter_1/" + std::to_string(k) + "/";
            for (const char* part : {"in", "ac", "gr"})
                map.push_back({group + part, 150 + 55 * k, 200 + 20 * (k % 4), 50, 50});
            map.push_back({"chapter_1/" + std::to_string(k), 150 + 55 * k, 260, 50, 6});
            const std::string scene = "bench_room" + std::to_string(k);
            // One line per location, chapter and number to scene name: "1_5=bench_room5".
            table += "1_" + std::to_string(k) + "=" + scene + "\n";
            test::WriteLayerFolder(root + "/data.dat/scenes/" + scene,
                                   {{"main/bg", 0, 0, 64, 64, 0}, {"main/thing", 10, 10, 20, 20, 1}}, false);
            std::ofstream(root + "/data.dat/scenes/" + scene + ".xml", std::ios::binary)
                << "<Scene ambient_sounds=\"x\"><Item name=\"thing\"><State name=\"normal\" image=\"main/thing\">"
                   "<OnClick><SetState new_state=\"normal\"/></OnClick></State></Item>"
                   "<Field name=\"main\" mask=\"main/\"/></Scene>";
        }
        // The index is the row's place in the list: the nine general layers take 0 to 8, the first
        // location's four rows 9 to 12, and so on.
        for (size_t i = 0; i < map.size(); ++i)
            map[i].ind = int(i);
        test::WriteLayerFolder(root + "/data.dat/gui/map_final", map);
        tableText = table;
        std::filesystem::create_directories(root + "/data.dat/images");
    }
    ~PanelFixture()
    {
        // With an error code, a folder that can't be removed is ignored instead of throwing out of
        // a destructor that runs at process exit.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::string tableText;
};

// The game object with a recording renderer, working in the fixture's folder.
class PanelGame
{
public:
    PanelGame()
    {
        // Built by the first PanelGame and shared by later ones, so the files are written once per
        // process and stay until it exits.
        static PanelFixture fixture;
        // Saved before the change of directory, so that the destructor can go back to it.
        m_directory = std::filesystem::current_path();
        std::filesystem::current_path(fixture.root);
        file::RegisterImageContainers();
        m_game = std::make_unique<Game>();
        game = m_game.get();
        auto render = std::make_unique<render::test::FakeRender>();
        render->InitDefault();
        game->SetRender(std::move(render));
        table.Parse(fixture.tableText);
        // The player gets the address of this object's own table, so the destructor has to clear
        // it before the table goes.
        game->Player().mScenesInfo = &table;
    }
    // The controller, level, picture sets and store are released while the game and its renderer
    // still exist; only then do those two go. Objects declared after a PanelGame, such as Panel,
    // are destroyed before this runs.
    ~PanelGame()
    {
        Sexy::QstGameControllerScene::Instance()->ReleaseController();
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        Sexy::GameControllerCommon::Instance()->DeletePictureSets();
        Sexy::StoreAll::Instance()->ReleaseAll();
        Sexy::QstGameControllerScene::Instance()->SetLevelName(L"");
        game->Player().mScenesInfo = nullptr;
        m_game->ReleaseRender();
        m_game.reset();
        std::filesystem::current_path(m_directory);
    }
    // The cast holds because the constructor installs a FakeRender and nothing here replaces it.
    render::test::FakeRender& Render() { return *static_cast<render::test::FakeRender*>(game->GetRender()); }
    void Frame(const std::function<void(render::Graphics&)>& draw) { bench_demo::Frame(Render(), draw); }

    Game* game = nullptr;
    ScenesInfo table;

private:
    std::filesystem::path m_directory;
    std::unique_ptr<Game> m_game;
};

// A pool of that many entries, laid out and shown, the pointer over it.
struct Panel
{
    Panel(PanelGame& panelGame, int entries) : pictures(L"data.dat/gui/iface")
    {
        Sexy::QstGameControllerScene* controller = Sexy::QstGameControllerScene::Instance();
        // The level is named and fetched before the loop below looks up its items.
        controller->SetLevelName(L"bench_hall");
        controller->GetLevel();
        pool = std::make_unique<Sexy::QstPoolData>();
        pool->SetCallbacks(&pictures, 100, nullptr, nullptr, nullptr);
        pool->LoadImages();
        for (int i = 0; i < entries; ++i)
            pool->AddItem(controller->FindItem(L"bench_hall:i" + std::to_wstring(i)), L"pool", L"", L"", nullptr,
                          true, nullptr, nullptr, true);
        // The game's stored pointer and the move event get the same point, which lies inside the
        // back's rectangle of 400 to 1000 by 660 to 768.
        panelGame.game->mPointerPos[0] = 444;
        panelGame.game->mPointerPos[1] = 705;
        pool->OnMouseMove(444, 705);
        // 120 steps of 1/60 make two seconds of game time, run before measuring, so that the
        // panel's start-up is kept out of the measured frames.
        for (int i = 0; i < 120; ++i)
            pool->Update(1.0f / 60.0f);
    }

    // Declared before pool and so destroyed after it: the pool was handed this set's address.
    PsdItemSet pictures;
    std::unique_ptr<Sexy::QstPoolData> pool;
};

void PanelFrame(benchmark::State& state)
{
    PanelGame game;
    Panel panel(game, int(state.range(0)));
    for (auto _ : state)
    {
        // The update is timed together with the draw, while the peer has no update, so the ratio
        // charges the panel for its layout work too.
        panel.pool->Update(1.0f / 60.0f);
        game.Frame([&](render::Graphics& g) { panel.pool->Draw(&g); });
    }
    state.counters["draws"] = double(game.Render().draws.size());
}

void PanelPeerDraw(benchmark::State& state)
{
    // The peer builds the same panel, but only to borrow its pictures and places. They are not
    // updated in the loop, so the positions stay as the setup left them.
    PanelGame game;
    Panel panel(game, int(state.range(0)));
    Sexy::QstPoolData& pool = *panel.pool;
    // The entries' own pictures, one per entry, as a plain loop would hold them.
    PsdItemSet hall(L"data.dat/scenes/bench_hall");
    // TakeTexture's result goes straight into a unique_ptr, so these pictures are freed when the
    // case ends.
    std::vector<std::unique_ptr<render::Image>> pictures;
    for (int i = 0; i < int(state.range(0)); ++i)
        pictures.emplace_back(hall.TakeTexture(L"main/l" + std::to_wstring(i)));
    const float px = float(pool.m_panelRect[0]), py = float(pool.m_panelRect[1]);
    for (auto _ : state)
        game.Frame(
            [&](render::Graphics& g)
            {
                g.DrawImage(pool.m_backPicture.get()).Translate2D(px, py);
                g.DrawImage(pool.m_leftPicture.get()).Translate2D(250.0f, 725.0f);
                g.DrawImage(pool.m_rightPicture.get()).Translate2D(810.0f, 725.0f);
                g.DrawImage(pool.m_framePicture.get()).Translate2D(px, py);
                // Set after the back, arrows and frame and reset after the loop, so it bounds only
                // the cells and entry pictures: x from 277 to 779, y from 670 to 790.
                g.SetClipRect(277.0f, 670.0f, 502.0f, 120.0f);
                size_t i = 0;
                // Places and pictures are paired by position; a place beyond the last picture
                // still gets its cell. Each drawnRect is relative to the panel, hence the added px
                // and py.
                for (const auto& place : pool.GetPlaces())
                {
                    const float* r = place->drawnRect;
                    g.DrawImage(pool.m_cellPicture.get()).Translate2D(px + r[0], py + r[1]);
                    // At 0.8 a 40 by 30 picture covers 32 by 24, offset 6 from the corner of its
                    // cell.
                    if (i < pictures.size() && pictures[i])
                        g.DrawImage(pictures[i].get()).Scale2D(0.8f).Translate2D(px + r[0] + 6.0f, py + r[1] + 6.0f);
                    ++i;
                }
                g.ResetClipRect();
            });
    state.counters["draws"] = double(game.Render().draws.size());
}

// The twelve scenes of the map's locations, opened by the player and loaded.
void OpenAndLoad(PanelGame& game)
{
    for (int k = 1; k <= kLocations; ++k)
    {
        const std::string name = "bench_room" + std::to_string(k);
        // Marked in the table that the player points to, so the map finds the location's scene
        // already opened.
        game.table.MarkSceneOpened(name);
        Sexy::StoreAll::Instance()->GetLevel(std::wstring(name.begin(), name.end()));
    }
    Sexy::QstGameControllerScene::Instance()->SetLevelName(L"bench_room1");
}

void MapBuild(benchmark::State& state)
{
    PanelGame game;
    OpenAndLoad(game);
    Sexy::QstScene* scene = Sexy::QstGameControllerScene::Instance()->GetLevel();
    {
        // One untimed build proves that the generated files work: it must return 0 and put all
        // twelve locations in the first list. The empty test comes before the access to element 0.
        Sexy::QstMap check(0, scene, nullptr);
        if (check.Build() != 0 || check.GetLocations().empty() || check.GetLocations()[0].size() != size_t(kLocations))
        {
            state.SkipWithError("the generated map did not build");
            return;
        }
    }
    for (auto _ : state)
    {
        // A new map each round, so its construction and destruction are timed along with Build.
        Sexy::QstMap map(0, scene, nullptr);
        benchmark::DoNotOptimize(map.Build());
    }
}

void MapSetOpen(benchmark::State& state)
{
    // Not used by name, but needed: it registers the image containers and sets the directory that
    // the relative path starts from.
    PanelGame game;
    for (auto _ : state)
    {
        file::ImageContainer* set = file::FileManager::Instance()->OpenImageContainer(L"data.dat/gui/map_final");
        benchmark::DoNotOptimize(set);
        // The loop owns the opened set and deletes it each round, so the time covers opening and
        // closing.
        delete set;
    }
}

void MapSceneLoads(benchmark::State& state)
{
    PanelGame game;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Emptied outside the timed span, so that each round loads the twelve scenes again instead
        // of finding them in the store.
        Sexy::StoreAll::Instance()->ReleaseAll();
        state.ResumeTiming();
        OpenAndLoad(game);
    }
}

} // namespace

// The argument is the number of entries and must not exceed kItems, since the hall has no more
// items. The peer below takes the same values, so the lines can be compared pair by pair.
BENCHMARK(PanelFrame)->Arg(9)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(PanelPeerDraw)->Arg(9)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapSetOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapSceneLoads)->Unit(benchmark::kMillisecond);
