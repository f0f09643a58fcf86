// Quest actions at the rate the game asks for them, each beside the bare virtual calls it makes:
// - the hit test of an item's click group (20 children, two levels of UseAction below it, in a
//   scene of 600 registered actions) as the cursor asks it on every pointer move; budget 1 us;
// - one action pass over 20 scenes holding 50 running groups of three children each, as every
//   frame runs it; budget 50 us (a 60 Hz frame is 16.7 ms).
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

class Leaf : public Sexy::QstActionData
{
public:
    Leaf(const std::wstring& name, int hit) : QstActionData(name), m_hit(hit) {}
    int DoHitTest(Sexy::QstActor*, std::wstring&, bool* conditionalOut, std::wstring*, bool*, bool*) override
    {
        if (conditionalOut)
            *conditionalOut = false;
        return m_hit;
    }
    Sexy::QstAction* DoCreateAction(Sexy::QstActor* actor, Sexy::QstItem* caller,
                                    const Sexy::QstRunActionCallback&, bool) override;

private:
    int m_hit;
};

// Runs for ever, as a long timed step does.
class LeafAction : public Sexy::QstAction
{
public:
    using QstAction::QstAction;
    void DoStart() override {}
    void DoUpdate(float dt) override { m_time += dt; }

private:
    float m_time = 0.0f;
};

Sexy::QstAction* Leaf::DoCreateAction(Sexy::QstActor* actor, Sexy::QstItem* caller,
                                      const Sexy::QstRunActionCallback&, bool)
{
    return new LeafAction(this, actor, caller);
}

std::wstring Numbered(const wchar_t* prefix, int n)
{
    return prefix + std::to_wstring(n);
}

void AddGroup(Sexy::QstScene& scene, const std::string& children, const std::wstring& name)
{
    TiXmlDocument document;
    document.Parse(("<G>" + children + "</G>").c_str());
    scene.RegisterGroup(
        Sexy::QstActionsGroupData::Create(Sexy::QstXmlElement(document.RootElement(), {}), name, false));
}

std::string Uses(const char* prefix, int from, int count)
{
    std::string xml;
    for (int i = from; i < from + count; ++i)
        xml += "<UseAction name=\"" + std::string(prefix) + std::to_string(i) + "\"/>";
    return xml;
}

// A scene with 600 leaves and a click group: 19 leaves answering 4 and a reference to a group of
// 4 leaves and a reference to a group of 5 leaves answering 3.
std::unique_ptr<Sexy::QstScene> ClickScene()
{
    auto scene = std::make_unique<Sexy::QstScene>(L"bench");
    for (int i = 0; i < 600; ++i)
        scene->DoItemRegActionData(new Leaf(Numbered(L"leaf", i), i < 100 ? 4 : 3));
    AddGroup(*scene, Uses("leaf", 500, 5), L"level2");
    AddGroup(*scene, Uses("leaf", 20, 4) + "<UseAction name=\"level2\"/>", L"level1");
    AddGroup(*scene, Uses("leaf", 0, 19) + "<UseAction name=\"level1\"/>", L"door.closed_OnClick");
    return scene;
}

void BM_Actions_ClickHitTest(benchmark::State& state)
{
    auto scene = ClickScene();
    std::wstring field, target;
    for (auto _ : state)
    {
        bool force = false, video = false;
        const int code =
            scene->DoItemHitTestAction(nullptr, L"door.closed_OnClick", field, &target, &force, &video);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_Actions_ClickHitTest);

// The peer: the same 28 leaf answers through virtual calls on a flat list.
void BM_Actions_ClickHitTest_BareCalls(benchmark::State& state)
{
    auto scene = ClickScene();
    std::vector<Sexy::QstActionData*> leaves;
    for (int i : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,
                  14, 15, 16, 17, 18, 20, 21, 22, 23, 500, 501, 502, 503, 504})
        leaves.push_back(scene->GetActionData(Numbered(L"leaf", i)));
    std::wstring field, target;
    for (auto _ : state)
    {
        int best = 0;
        for (Sexy::QstActionData* leaf : leaves)
        {
            bool conditional = false;
            best = std::max(best, leaf->DoHitTest(nullptr, field, &conditional, &target, nullptr, nullptr));
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_Actions_ClickHitTest_BareCalls);

constexpr int kScenes = 20, kGroups = 50;

std::vector<std::unique_ptr<Sexy::QstScene>> RunningScenes()
{
    std::vector<std::unique_ptr<Sexy::QstScene>> scenes;
    for (int s = 0; s < kScenes; ++s)
    {
        auto scene = std::make_unique<Sexy::QstScene>(Numbered(L"scene", s));
        for (int i = 0; i < 3; ++i)
            scene->DoItemRegActionData(new Leaf(Numbered(L"step", i), 3));
        AddGroup(*scene, Uses("step", 0, 3), L"timed");
        for (int g = 0; g < kGroups; ++g)
            scene->RunAction(nullptr, L"timed", true, true, false, true);
        scenes.push_back(std::move(scene));
    }
    return scenes;
}

void BM_Actions_UpdatePass(benchmark::State& state)
{
    auto scenes = RunningScenes();
    for (auto _ : state)
        for (auto& scene : scenes)
            scene->UpdateActions(1.0f / 60.0f);
}
BENCHMARK(BM_Actions_UpdatePass)->Unit(benchmark::kMicrosecond);

// The peer: the same 3000 leaf updates through virtual calls on a flat list.
void BM_Actions_UpdatePass_BareCalls(benchmark::State& state)
{
    Leaf leaf(L"step", 3);
    std::vector<std::unique_ptr<Sexy::QstAction>> actions;
    for (int i = 0; i < kScenes * kGroups * 3; ++i)
        actions.emplace_back(leaf.DoCreateAction(nullptr, nullptr, Sexy::QstRunActionCallback(), true));
    for (auto _ : state)
        for (auto& action : actions)
            action->DoUpdate(1.0f / 60.0f);
}
BENCHMARK(BM_Actions_UpdatePass_BareCalls)->Unit(benchmark::kMicrosecond);

} // namespace
