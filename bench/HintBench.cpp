// The hint button on a chain of 20 scenes of 100 items each, where only the last scene has
// something to do and every scene's first item leads to the next: the search walks the whole chain.
// - the first press, which loads the 19 scenes behind the first through the level store; budget 1 s;
// - a repeated press with every scene loaded; budget 50 ms on one core;
// beside the floor of any search: each scene's steps gathered once, without ranking.
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionFactory.h"
#include "Support/LayerFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Writes a chain of scenes to a temp folder as layer folders with XML beside them, then times the
// hint search over it. InChain makes the folder current, runs one benchmark body, empties the
// level store and goes back. Bodies fetch their scenes from the store by relative name, so they
// work only inside InChain. HitData answers the search with the codes written in the XML.
constexpr int kScenes = 20, kItems = 100;

// Answers the hit code and the scene of its attributes, as a click group's actions do.
class HitData : public Sexy::QstActionData
{
public:
    using QstActionData::QstActionData;
    bool DoParce(const Sexy::QstXmlElement& element) override
    {
        QstActionData::DoParce(element);
        m_hit = element.GetInt("hit", 0);
        // Without a scene attribute this stays empty, and DoHitTest then leaves the caller's
        // outName untouched.
        m_scene = element.GetWString("scene", L"");
        return true;
    }
    int DoHitTest(Sexy::QstActor*, std::wstring&, bool*, std::wstring* outName, bool*, bool*) override
    {
        if (outName && !m_scene.empty())
            *outName = m_scene;
        return m_hit;
    }
    Sexy::QstAction* DoCreateAction(Sexy::QstActor*, Sexy::QstItem*, const Sexy::QstRunActionCallback&,
                                    bool) override
    {
        // The benchmarks only search for steps and run none, so there is no action to make.
        return nullptr;
    }

private:
    int m_hit = 0;
    std::wstring m_scene;
};

Sexy::QstActionData* MakeHit(const std::wstring& name)
{
    return new HitData(name);
}

// Two digits with a leading zero: 7 gives "s07". First() asks for "s00", so the two must keep the
// same format.
std::string SceneName(int k)
{
    char name[16];
    std::snprintf(name, sizeof name, "s%02d", k);
    return name;
}

struct ChainFixture
{
    std::string root;

    ChainFixture()
    {
        // mkdtemp writes the final name over the X's, so it needs a modifiable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        for (int k = 0; k < kScenes; ++k)
        {
            std::vector<test::LayerRow> rows;
            std::ostringstream xml;
            xml << "<Scene ambient_sounds=\"x\">";
            for (int i = 0; i < kItems; ++i)
            {
                // Twenty items to a row, 50 apart and 40 wide, so none overlap: item 45 lies at
                // (250, 100).
                rows.push_back({"main/l" + std::to_string(i), (i % 20) * 50, (i / 20) * 50, 40, 40, i});
                // Code 4 is the filler. Item 0 of scene 3 gets code 1 and "s04"; only item 99 of
                // scene 19 gets code 3, the one thing to do. Scene 19 has no next scene, so its
                // item 0 stays filler.
                std::string click = "hit=\"4\"";
                if (i == 0 && k + 1 < kScenes)
                    click = "hit=\"1\" scene=\"" + SceneName(k + 1) + "\"";
                else if (i == kItems - 1 && k + 1 == kScenes)
                    click = "hit=\"3\"";
                xml << "<Item name=\"i" << i << "\" start_state=\"s\"><State name=\"s\" image=\"main/l" << i
                    << "\"><OnClick><Hit " << click << "/></OnClick></State></Item>";
            }
            xml << "<Field name=\"main\" mask=\"main/\"/></Scene>";
            test::WriteLayerFolder(root + "/data.dat/scenes/" + SceneName(k), rows, false);
            std::ofstream(root + "/data.dat/scenes/" + SceneName(k) + ".xml", std::ios::binary) << xml.str();
        }
        file::RegisterImageContainers();
        // The name must match the Hit element written above, and be registered before the first
        // scene is loaded.
        Sexy::RegisterActionKind("Hit", &MakeHit);
    }
    ~ChainFixture()
    {
        // The error code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Runs the body inside the fixture's data folder.
template <class Body> void InChain(benchmark::State& state, Body body)
{
    // One per instantiation: each benchmark passes its own lambda type, so each builds its own
    // folder on its first call and reuses it on later ones.
    static ChainFixture fixture;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(fixture.root);
    body(state);
    // The folders use the same scene names, so levels left in the store could be taken for those
    // of the next benchmark.
    Sexy::StoreAll::Instance()->ReleaseAll();
    std::filesystem::current_path(previous);
}

Sexy::QstScene* First()
{
    return Sexy::StoreAll::Instance()->GetLevel(L"s00");
}

void BM_Hint_FirstPress(benchmark::State& state)
{
    InChain(state,
            [](benchmark::State& s)
            {
                for (auto _ : s)
                {
                    s.PauseTiming();
                    // Ends the life of the levels from the previous iteration, so the first scene
                    // is fetched anew, still untimed.
                    Sexy::StoreAll::Instance()->ReleaseAll();
                    Sexy::QstScene* first = First();
                    s.ResumeTiming();
                    benchmark::DoNotOptimize(first->ShowHint());
                }
            });
}

void BM_Hint_RepeatedPress(benchmark::State& state)
{
    InChain(state,
            [](benchmark::State& s)
            {
                Sexy::QstScene* first = First();
                // An untimed press loads the rest of the chain, leaving only the search in the
                // loop.
                first->ShowHint();
                Sexy::SHintMap map;
                first->CollectAvailSteps(map, first->m_popupFields.back(), true, L"", nullptr, 0);
                // Shows that the search found something: the first key of the map, or -1 when it
                // is empty.
                s.counters["key"] = map.empty() ? -1.0 : double(map.begin()->first);
                for (auto _ : s)
                    benchmark::DoNotOptimize(first->ShowHint());
            });
}

void BM_Hint_GatherEveryScenesSteps(benchmark::State& state)
{
    InChain(state,
            [](benchmark::State& s)
            {
                std::vector<Sexy::QstScene*> scenes;
                for (int k = 0; k < kScenes; ++k)
                {
                    const std::string name = SceneName(k);
                    // Widening char by char is enough because the names are plain ASCII. All
                    // scenes are loaded before timing starts.
                    scenes.push_back(Sexy::StoreAll::Instance()->GetLevel(std::wstring(name.begin(), name.end())));
                }
                for (auto _ : s)
                    for (Sexy::QstScene* scene : scenes)
                    {
                        // Fresh containers for each scene, so steps do not pile up from one pass
                        // to the next.
                        Sexy::SAvailClicks clicks;
                        Sexy::SAvailUses uses;
                        scene->CollectFieldSteps(nullptr, true, 0, clicks, uses);
                        benchmark::DoNotOptimize(clicks.size());
                    }
            });
}

BENCHMARK(BM_Hint_FirstPress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hint_RepeatedPress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hint_GatherEveryScenesSteps)->Unit(benchmark::kMillisecond);

} // namespace
