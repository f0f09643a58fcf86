// The story flow's costs at a player's start of play, over 60 generated scenes of the demo's size
// (a 40-layer picture, 3 fields, 20 items of 2 states) with saved states in the player store and
// no textures:
// - the first start of play (the record, the reset that restores and prepares every scene, made
//   and loaded on the way, the map state, the resume scene prepared), beside loading the same 60
//   scenes alone (their Init); target: under 250 ms on one core;
// - the reset alone over the 60 stored scenes;
// - the progress record of 30 parts of 20 journal records each saved into the player store and
//   loaded back, beside setting and reading the same texts in the store directly; target: under
//   1 ms.
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/UserData.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/story/Scenario.h"
#include "Support/LayerFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kScenes = 60, kLayers = 40, kFields = 3, kItems = 20;
constexpr int kParts = 30, kRecords = 20;

std::string SceneName(int i)
{
    return "scene" + std::to_string(i);
}

struct StoryFixture
{
    std::string root;
    std::filesystem::path previous;
    ScenesInfo map;

    StoryFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root);
        setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
        file::UserDataFileContainer::Instance()->SetRoot(L"Hollin/VM/");
        file::RegisterImageContainers();

        std::string list, scenesIni;
        for (int s = 0; s < kScenes; ++s)
        {
            const std::string name = SceneName(s);
            std::vector<test::LayerRow> rows;
            for (int j = 0; j < kLayers; ++j)
                rows.push_back(
                    {"f" + std::to_string(j % kFields) + "/l" + std::to_string(j), j * 10, j * 5, 30, 30, j});
            test::WriteLayerFolder("data.dat/scenes/" + name, rows, false);
            std::ostringstream xml;
            xml << "<Scene ambient_sounds=\"\">\n";
            for (int i = 0; i < kItems; ++i)
                xml << "  <Item name=\"item" << i << "\" start_state=\"a\"><State name=\"a\" image=\"f"
                    << i % kFields << "/l" << i << "\"/><State name=\"b\" image=\"f" << (i + 1) % kFields
                    << "/l" << i + 1 << "\"/></Item>\n";
            xml << "  <Field name=\"main\" mask=\"f0/\"/>\n";
            for (int f = 1; f < kFields; ++f)
                xml << "  <Field name=\"field" << f << "\" mask=\"f" << f << "/\"/>\n";
            xml << "</Scene>\n";
            std::ofstream("data.dat/scenes/" + name + ".xml", std::ios::binary) << xml.str();
            list += (s ? "," : "") + name;
            scenesIni += std::to_string(1 + s / 15) + "_" + std::to_string(1 + s % 15) + "=" + name + "\n";
        }
        g_gameIni.SetValue("Clusters", "Scenes", list);
        map.Parse(scenesIni);

        Prof* prof = Prof::Instance();
        prof->Load();
        for (int s = 0; s < kScenes; ++s)
            prof->SetValue("Scenes", SceneName(s), "<Scene><Item name=\"item3\" state=\"b\"/></Scene>");
        prof->SetValue("Main", "LastScene", "scene:" + SceneName(kScenes / 2));
        prof->SetValue("Main", "Map", "1_1 1,1_2 1,2_1 1");
        prof->Save();
        Sexy::GameControllerCommon::Instance()->mScenesInfo = &map;
    }
    ~StoryFixture()
    {
        Sexy::GameControllerCommon::Instance()->mScenesInfo = nullptr;
        Sexy::StoreAll::Instance()->ReleaseAll();
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

StoryFixture& Story()
{
    static StoryFixture fixture;
    return fixture;
}

void BM_Story_FirstStartOfPlay(benchmark::State& state)
{
    Story();
    Sexy::GameControllerCommon* game = Sexy::GameControllerCommon::Instance();
    Sexy::Scenario* scenario = Sexy::Scenario::Instance();
    for (auto _ : state)
    {
        state.PauseTiming();
        Sexy::StoreAll::Instance()->ReleaseAll();
        game->mIsLoaded = false;
        state.ResumeTiming();
        scenario->StartGame(L"scene0");
    }
    int failed = 0;
    for (const auto& [name, scene] : Sexy::StoreAll::Instance()->m_levels)
        failed += !scene->GetLoadError().empty();
    state.counters["scenes"] = double(Sexy::StoreAll::Instance()->m_levels.size());
    state.counters["failed"] = double(failed);
}

void BM_Story_SceneInitsAlone(benchmark::State& state)
{
    Story();
    for (auto _ : state)
    {
        state.PauseTiming();
        Sexy::StoreAll::Instance()->ReleaseAll();
        state.ResumeTiming();
        for (int s = 0; s < kScenes; ++s)
        {
            const std::string name = SceneName(s);
            Sexy::StoreAll::Instance()->GetLevel(std::wstring(name.begin(), name.end()));
        }
    }
}

void BM_Story_ResetOverStoredScenes(benchmark::State& state)
{
    Story();
    Sexy::Scenario* scenario = Sexy::Scenario::Instance();
    scenario->Reset();
    for (auto _ : state)
        scenario->Reset();
}

// The record of 30 parts, each with 20 journal records and 10 spots.
Sexy::PlayerInfo& BigRecord()
{
    static Sexy::PlayerInfo info = []
    {
        Sexy::PlayerInfo record;
        for (int p = 0; p < kParts; ++p)
        {
            Sexy::SInterfaceDataCluster& part = record.GetInterfaceDataCluster(L"part" + std::to_wstring(p));
            for (int r = 0; r < kRecords; ++r)
                part.AddNote("rec" + std::to_string(r) + "_part" + std::to_string(p), 1 + r % 3);
            for (int spot = 0; spot < 10; ++spot)
                part.mSpots[spot].mCleared = spot % 2;
        }
        record.mCurTutor = {{"cabin_2048", 3}, {"beach_right_side", 1}};
        return record;
    }();
    return info;
}

void BM_Story_RecordSaveAndLoad(benchmark::State& state)
{
    Story();
    Sexy::PlayerInfo& info = BigRecord();
    for (auto _ : state)
    {
        info.Save();
        info.Load();
    }
    state.counters["parts"] = double(info.mParts.size());
}

void BM_Story_StoreTextsAlone(benchmark::State& state)
{
    Story();
    Sexy::PlayerInfo& info = BigRecord();
    info.Save();
    Prof* prof = Prof::Instance();
    // The same texts the record writes, set and read back without building or parsing them.
    std::vector<std::pair<std::string, std::string>> notebook, heart;
    for (const auto& [name, part] : info.mParts)
    {
        const std::string key(name.begin(), name.end());
        notebook.push_back({key, prof->GetString("Notebook", key)});
        heart.push_back({key, prof->GetString("Heart", key)});
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (const auto& [key, value] : notebook)
            prof->SetValue("Notebook", key, value);
        for (const auto& [key, value] : heart)
            prof->SetValue("Heart", key, value);
        for (const auto& [key, value] : notebook)
            bytes += prof->GetString("Notebook", key).size() + prof->GetString("Heart", key).size();
    }
    benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_Story_FirstStartOfPlay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Story_SceneInitsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Story_ResetOverStoredScenes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Story_RecordSaveAndLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Story_StoreTextsAlone)->Unit(benchmark::kMicrosecond);

} // namespace
