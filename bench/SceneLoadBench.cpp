// Loading a generated scene (600 picture layers, 200 items of 3 states, 30 fields, every state with
// a click group of two actions and a use group of one) with the game's loader, beside the bare
// TinyXML parse of the same scene text plus the bare tinyxml2 parse of its "layers.xml" (each
// document freed inside the loop, as the loader frees its own). Target: the whole load at most 3x
// the two bare parses.
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"
#include "Support/LayerFolder.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kLayers = 600, kItems = 200, kStates = 3, kFields = 30;

// An action kind that only carries a name, as a stand-in for the game's action kinds.
class BenchActionData : public Sexy::QstActionData
{
public:
    using QstActionData::QstActionData;
    int DoHitTest(Sexy::QstActor*, std::wstring&, bool*, std::wstring*, bool*, bool*) override { return 0; }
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

std::string LayerName(int j)
{
    char name[32];
    // The first half under main, the rest spread over the other fields.
    if (j < kLayers / 2)
        std::snprintf(name, sizeof name, "main/l%03d", j);
    else
        std::snprintf(name, sizeof name, "f%02d/l%03d", 1 + (j - kLayers / 2) % (kFields - 1), j);
    return name;
}

struct SceneFixture
{
    std::string root;
    std::string sceneText;
    std::string layersText;

    SceneFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        std::vector<test::LayerRow> rows;
        for (int j = 0; j < kLayers; ++j)
            rows.push_back({LayerName(j), j % 1000, j % 700, 20, 20, j});
        test::WriteLayerFolder(root + "/data.dat/scenes/big", rows, false);

        std::ostringstream xml;
        xml << "<?xml version=\"1.0\"?>\n<Scene ambient_sounds=\"forest\">\n";
        xml << "  <OnEnter><Act/><Act/></OnEnter>\n";
        for (int i = 0; i < kItems; ++i)
        {
            xml << "  <Item name=\"item" << i << "\" start_state=\"s0\">\n";
            for (int k = 0; k < kStates; ++k)
                xml << "    <State name=\"s" << k << "\" image=\"" << LayerName((i * kStates + k) % kLayers)
                    << "\"><OnClick><Act/><Act/></OnClick>"
                    << "<OnUse target_item=\"item" << (i + 1) % kItems << "\" target_item_state=\"s" << k
                    << "\"><Act/></OnUse></State>\n";
            xml << "  </Item>\n";
        }
        xml << "  <Field name=\"main\" mask=\"main/\" type=\"x\"/>\n";
        for (int f = 1; f < kFields; ++f)
        {
            char mask[16];
            std::snprintf(mask, sizeof mask, "f%02d/", f);
            xml << "  <Field name=\"field" << f << "\" mask=\"" << mask
                << "\" type=\"x\"><VisibleGroup name=\"g\" mask=\"" << mask << "l\"/></Field>\n";
        }
        xml << "</Scene>\n";
        sceneText = xml.str();
        std::ofstream(root + "/data.dat/scenes/big.xml", std::ios::binary) << sceneText;
        std::ifstream in(root + "/data.dat/scenes/big/layers.xml", std::ios::binary);
        layersText.assign(std::istreambuf_iterator<char>(in), {});
        file::RegisterImageContainers();
        Sexy::RegisterActionKind("Act", &MakeBenchAction);
    }
    ~SceneFixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

SceneFixture& Fixture()
{
    static SceneFixture fixture;
    return fixture;
}

void BM_SceneLoad_Whole(benchmark::State& state)
{
    SceneFixture& fixture = Fixture();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(fixture.root);
    size_t items = 0;
    for (auto _ : state)
    {
        auto scene = std::make_unique<Sexy::QstScene>(L"big");
        const bool loaded = scene->Init();
        // Freeing the scene is not part of its load.
        state.PauseTiming();
        if (!loaded)
        {
            state.SkipWithError(scene->GetLoadError().c_str());
            break;
        }
        items = scene->m_items.size();
        scene.reset();
        state.ResumeTiming();
    }
    std::filesystem::current_path(previous);
    state.counters["items"] = double(items);
}

void BM_SceneLoad_BareParses(benchmark::State& state)
{
    SceneFixture& fixture = Fixture();
    for (auto _ : state)
    {
        TiXmlDocument scene;
        scene.Parse(fixture.sceneText.c_str());
        tinyxml2::XMLDocument layers;
        layers.Parse(fixture.layersText.data(), fixture.layersText.size());
        benchmark::DoNotOptimize(scene.RootElement());
        benchmark::DoNotOptimize(layers.RootElement());
    }
}

BENCHMARK(BM_SceneLoad_Whole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoad_BareParses)->Unit(benchmark::kMillisecond);

} // namespace
