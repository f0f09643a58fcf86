// A shown scene's frame and the saving of every scene's state, each beside its peer:
// - one Update of the shown scene while 40 stored scenes each run 20 kept actions (the update
//   drives the actions of every stored scene); budget 0.2 ms on one core, beside the 800 bare
//   virtual updates it makes;
// - saving the states of those 40 scenes into the player store, beside printing the same 40
//   documents with the bare TinyXML printer; budget twice the bare printing.
#include "Corvane/Core/File/Prof.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kScenes = 40, kActions = 20;
constexpr float kFrame = 1.0f / 60.0f;

// A wait that never ends and saves its time left, as a timed step does.
class Wait : public Sexy::QstAction
{
public:
    using QstAction::QstAction;
    void DoStart() override {}
    void DoUpdate(float dt) override { m_left -= dt; }
    bool DoSaveToProfile(Sexy::QstXmlElement& writer) override
    {
        QstAction::DoSaveToProfile(writer);
        writer.SetFloat("time_left", m_left);
        return true;
    }

private:
    float m_left = 1e9f;
};

class WaitData : public Sexy::QstActionData
{
public:
    using QstActionData::QstActionData;
    int DoHitTest(Sexy::QstActor*, std::wstring&, bool*, std::wstring*, bool*, bool*) override { return 0; }
    Sexy::QstAction* DoCreateAction(Sexy::QstActor* actor, Sexy::QstItem* caller,
                                    const Sexy::QstRunActionCallback&, bool) override
    {
        return new Wait(this, actor, caller);
    }
};

// 40 stored scenes without files, each running 20 kept waits; the first is the shown one.
Sexy::QstScene* StoreScenes()
{
    Sexy::StoreAll* store = Sexy::StoreAll::Instance();
    store->ReleaseAll();
    for (int s = 0; s < kScenes; ++s)
    {
        const std::wstring name = L"scene" + std::to_wstring(100 + s);
        auto* scene = new Sexy::QstScene(name);
        for (int a = 0; a < kActions; ++a)
        {
            const std::wstring action = L"wait" + std::to_wstring(a);
            scene->DoItemRegActionData(new WaitData(action));
            scene->RunAction(nullptr, action, true, true, false, true);
        }
        store->m_levels[name].reset(scene);
    }
    return store->m_levels.begin()->second.get();
}

void BM_SceneRuntime_ShownUpdate(benchmark::State& state)
{
    Sexy::QstScene* shown = StoreScenes();
    for (auto _ : state)
        shown->Update(kFrame);
    Sexy::StoreAll::Instance()->ReleaseAll();
}
BENCHMARK(BM_SceneRuntime_ShownUpdate)->Unit(benchmark::kMicrosecond);

// The peer: the same 800 action updates through virtual calls on a flat list.
void BM_SceneRuntime_ShownUpdate_BareCalls(benchmark::State& state)
{
    WaitData data(L"wait");
    std::vector<std::unique_ptr<Sexy::QstAction>> actions;
    for (int i = 0; i < kScenes * kActions; ++i)
        actions.emplace_back(data.DoCreateAction(nullptr, nullptr, Sexy::QstRunActionCallback(), true));
    for (auto _ : state)
        for (auto& action : actions)
            action->DoUpdate(kFrame);
}
BENCHMARK(BM_SceneRuntime_ShownUpdate_BareCalls)->Unit(benchmark::kMicrosecond);

void BM_SceneState_SaveAll(benchmark::State& state)
{
    StoreScenes();
    Sexy::StoreAll* store = Sexy::StoreAll::Instance();
    for (auto _ : state)
        for (auto& [name, scene] : store->m_levels)
            scene->SaveToProfile();
    state.counters["bytes"] = double(Prof::Instance()->GetString("Scenes", "scene100").size() * kScenes);
    store->ReleaseAll();
}
BENCHMARK(BM_SceneState_SaveAll)->Unit(benchmark::kMicrosecond);

// The peer: the same 40 documents, already built, through the bare printer.
void BM_SceneState_SaveAll_BarePrinting(benchmark::State& state)
{
    StoreScenes();
    Sexy::StoreAll* store = Sexy::StoreAll::Instance();
    std::vector<std::unique_ptr<TiXmlDocument>> documents;
    for (auto& [name, scene] : store->m_levels)
    {
        scene->SaveToProfile();
        documents.push_back(std::make_unique<TiXmlDocument>());
        documents.back()->Parse(Prof::Instance()->GetString("Scenes", "scene100").c_str());
    }
    store->ReleaseAll();
    for (auto _ : state)
        for (auto& document : documents)
        {
            TiXmlPrinter printer;
            printer.SetIndent("    ");
            printer.SetLineBreak("\n");
            document->Accept(&printer);
            benchmark::DoNotOptimize(printer.Size());
        }
}
BENCHMARK(BM_SceneState_SaveAll_BarePrinting)->Unit(benchmark::kMicrosecond);

} // namespace
