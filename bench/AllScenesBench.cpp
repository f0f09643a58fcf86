// A player change over 40 generated scenes (200 items of 2 states each, every state with a click
// group, a use of an item of the next scene, and a saved state in the player store): the scenes
// made, restored and prepared (LoadAllScenesFromProfile, then PrepareAllScenes with hint ids),
// beside making and loading the same 40 scenes alone (their Init). Targets: at most 1.5x the bare
// loads, and under 1 s in all on one core. The passes alone over the made scenes (restore, use
// targets, hint ids) show where the difference goes on a busy machine.
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/AllScenes.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"
#include "Support/LayerFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kScenes = 40, kItems = 200;

class BenchActionData : public Sexy::QstActionData
{
public:
    using QstActionData::QstActionData;
    int DoHitTest(Sexy::QstActor*, std::wstring&, bool*, std::wstring*, bool*, bool*) override { return 3; }
    Sexy::QstAction* DoCreateAction(Sexy::QstActor*, Sexy::QstItem*, const Sexy::QstRunActionCallback&,
                                    bool) override
    {
        return nullptr;
    }
};

Sexy::QstActionData* MakeBenchAction(const std::wstring& name)
{
    return new BenchActionData(name);
}

std::string SceneName(int s)
{
    char name[16];
    std::snprintf(name, sizeof name, "room%02d", s);
    return name;
}

struct ScenesFixture
{
    std::string root;
    std::filesystem::path previous = std::filesystem::current_path();

    ScenesFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        std::string list;
        for (int s = 0; s < kScenes; ++s)
        {
            const std::string name = SceneName(s);
            std::vector<test::LayerRow> rows;
            for (int i = 0; i < kItems; ++i)
                rows.push_back({"main/l" + std::to_string(i), i % 1000, i % 700, 20, 20, i});
            test::WriteLayerFolder(root + "/data.dat/scenes/" + name, rows, false);
            std::ostringstream xml;
            xml << "<?xml version=\"1.0\"?>\n<Scene ambient_sounds=\"\">\n";
            for (int i = 0; i < kItems; ++i)
                xml << "  <Item name=\"item" << i << "\"><State name=\"normal\" image=\"main/l" << i
                    << "\"><OnClick><Act/></OnClick><OnUse target_item=\"" << SceneName((s + 1) % kScenes)
                    << ":item" << i
                    << "\" target_item_state=\"done\"><Act/></OnUse></State><State name=\"done\"/></Item>\n";
            xml << "  <Field name=\"main\" mask=\"main/\"/>\n</Scene>\n";
            std::ofstream(root + "/data.dat/scenes/" + name + ".xml", std::ios::binary) << xml.str();
            list += (s ? "," : "") + name;
        }
        file::RegisterImageContainers();
        Sexy::RegisterActionKind("Act", &MakeBenchAction);
        std::filesystem::current_path(root);
        g_gameIni.SetValue("Clusters", "Scenes", list);
        g_gameIni.SetValue("GenerateHintIds", "Game", "1");
        // Saved states: every other item of every scene moved on.
        for (Sexy::QstScene* scene : Sexy::GetAllScenes())
            for (auto& [name, item] : scene->m_items)
                if (name.size() % 2)
                    item->SetState(L"done", true);
        Sexy::QstGameControllerScene::Instance()->ReleaseController();
        std::filesystem::current_path(previous);
    }
    ~ScenesFixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

ScenesFixture& Fixture()
{
    static ScenesFixture fixture;
    return fixture;
}

void BM_AllScenes_LoadRestorePrepare(benchmark::State& state)
{
    ScenesFixture& fixture = Fixture();
    std::filesystem::current_path(fixture.root);
    size_t scenes = 0;
    for (auto _ : state)
    {
        Sexy::LoadAllScenesFromProfile();
        Sexy::PrepareAllScenes();
        // The release of the previous player is not part of the change measured here; it would
        // save every scene again, so the saved states are put back as they were.
        state.PauseTiming();
        scenes = Sexy::StoreAll::Instance()->m_levels.size();
        Sexy::QstGameControllerScene::Instance()->ReleaseController();
        state.ResumeTiming();
    }
    std::filesystem::current_path(fixture.previous);
    state.counters["scenes"] = double(scenes);
}

void BM_AllScenes_BareLoads(benchmark::State& state)
{
    ScenesFixture& fixture = Fixture();
    std::filesystem::current_path(fixture.root);
    std::string error;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<Sexy::QstScene>> scenes;
        for (int s = 0; s < kScenes && error.empty(); ++s)
        {
            const std::string name = SceneName(s);
            scenes.push_back(std::make_unique<Sexy::QstScene>(std::wstring(name.begin(), name.end())));
            if (!scenes.back()->Init())
                error = scenes.back()->GetLoadError();
        }
        if (!error.empty())
        {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        scenes.clear();
        state.ResumeTiming();
    }
    std::filesystem::current_path(fixture.previous);
}

// 0: every scene restores its state, 1: marks its use targets, 2: builds its hint ids.
void BM_AllScenes_Pass(benchmark::State& state)
{
    ScenesFixture& fixture = Fixture();
    std::filesystem::current_path(fixture.root);
    const std::vector<Sexy::QstScene*> scenes = Sexy::GetAllScenes();
    const int pass = int(state.range(0));
    for (auto _ : state)
        for (Sexy::QstScene* scene : scenes)
        {
            if (pass == 0)
                scene->LoadFromProfile();
            else if (pass == 1)
                scene->MarkUseTargets();
            else
                scene->GenerateHintIds();
        }
    Sexy::QstGameControllerScene::Instance()->ReleaseController();
    std::filesystem::current_path(fixture.previous);
}

BENCHMARK(BM_AllScenes_LoadRestorePrepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllScenes_BareLoads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllScenes_Pass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
