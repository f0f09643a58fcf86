// The cursor's question on every pointer move over an item whose click is a CheckState of four
// conditions (one on an item the scene lacks) with a Wait-wrapped then-branch and an Else; budget
// 1 us per question, and no log output after the first question. Beside it the floor: the same
// four state lookups through the scene's actor and the Wait's own answer, called directly.
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/actions/QstActionFlow.h"
#include "Support/LayerFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Counts what reaches the log.
std::atomic<int> gLogWrites{0};

// Drops the text and bumps the shared counter, so a difference between two readings of gLogWrites
// is the number of lines written in between.
class CountingOutput : public base::LogOutput
{
public:
    void Write(const std::wstring&) override { ++gLogWrites; }
};

// The lamp, chest and door conditions equal the start states HallFixture writes, which leaves
// ghost as the one condition with no item behind it. A changed start state could change which
// branch answers.
constexpr const char* kClick =
    "<CheckState item1=\"lamp\" state1=\"on\" item2=\"chest\" state2=\"open\" item3=\"ghost\" "
    "state3=\"seen\" "
    "item4=\"door\" state4=\"closed\"><Wait time=\"1\"><SetState item=\"door\" new_state=\"open\"/></Wait>"
    "<Else><SetState item=\"lamp\" new_state=\"on\"/></Else></CheckState>";

struct HallFixture
{
    std::string root;

    HallFixture()
    {
        // mkdtemp replaces the six X's in the buffer it is given, so the pattern has to be a
        // writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        const std::vector<test::LayerRow> rows = {{"main/bg", 0, 0, 1024, 768, 0},
                                                  {"main/lamp", 10, 10, 20, 20, 1},
                                                  {"main/chest", 40, 10, 20, 20, 2},
                                                  {"main/door", 70, 10, 20, 20, 3},
                                                  {"main/holder", 100, 10, 20, 20, 4}};
        test::WriteLayerFolder(root + "/data.dat/scenes/hall", rows, false);
        // The stream is a temporary that closes at the end of this statement, so the whole scene
        // is on disk before it is read.
        std::ofstream(root + "/data.dat/scenes/hall.xml", std::ios::binary)
            << "<Scene ambient_sounds=\"x\">"
               "<Item name=\"lamp\" start_state=\"on\"><State name=\"on\" image=\"main/lamp\"/></Item>"
               "<Item name=\"chest\" start_state=\"open\"><State name=\"open\" image=\"main/chest\"/></Item>"
               "<Item name=\"door\" start_state=\"closed\"><State name=\"closed\" image=\"main/door\"/>"
               "<State name=\"open\"/></Item>"
               "<Item name=\"holder\" start_state=\"s\"><State name=\"s\" image=\"main/holder\"><OnClick>"
            << kClick << "</OnClick></State></Item><Field name=\"main\" mask=\"main/\"/></Scene>";
        file::RegisterImageContainers();
        base::MainLog::Get()->AddPlainTextLog(new CountingOutput);
    }
    ~HallFixture()
    {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// The scene read inside the fixture's data folder.
std::unique_ptr<Sexy::QstScene> Hall()
{
    // Built on the first call and shared by both benchmarks. A second fixture would attach another
    // CountingOutput, and each log line would then count twice.
    static HallFixture fixture;
    // The scene's files are found relative to the working directory, so it moves to the fixture's
    // root until Init returns. It is restored after a failed Init too, when the caller gets null.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(fixture.root);
    auto scene = std::make_unique<Sexy::QstScene>(L"hall");
    if (!scene->Init())
        scene.reset();
    std::filesystem::current_path(previous);
    return scene;
}

void BM_CheckState_CursorHitTest(benchmark::State& state)
{
    auto scene = Hall();
    Sexy::QstItemState* holder = scene ? scene->GetItem(L"holder")->GetState(L"s") : nullptr;
    if (!holder)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    std::wstring text, target;
    bool forced = false, third = false;
    // The first question logs the missing item once.
    const int first = gLogWrites;
    state.counters["code"] = holder->HitTest(text, &target, &forced, &third);
    // Separates the untimed first question from the timed ones. With readings of 3, 4 and 4,
    // log_writes_first is 1 and log_writes_after_first is 0.
    const int before = gLogWrites;
    state.counters["log_writes_first"] = before - first;
    for (auto _ : state)
        benchmark::DoNotOptimize(holder->HitTest(text, &target, &forced, &third));
    state.counters["log_writes_after_first"] = gLogWrites - before;
}
BENCHMARK(BM_CheckState_CursorHitTest);

void BM_CheckState_CursorHitTest_BareLookups(benchmark::State& state)
{
    auto scene = Hall();
    auto* check =
        scene ? dynamic_cast<Sexy::QstActionDataCheckState*>(scene->GetActionData(L"holder.s_OnClick_00"))
              : nullptr;
    // The Wait stands first inside the CheckState in kClick, so it is taken by position; its type
    // is not checked.
    Sexy::QstActionData* wait =
        check && !check->GetChildren().empty() ? check->GetChildren().front().data : nullptr;
    if (!wait)
    {
        state.SkipWithError("no CheckState with a Wait in the click group");
        return;
    }
    Sexy::QstActor* actor = scene->m_actor;
    // Repeats the conditions of kClick in the same order and must be kept in step with it. The
    // wide strings are built here so that their construction is not timed.
    const std::vector<std::pair<std::wstring, std::wstring>> conditions = {
        {L"lamp", L"on"}, {L"chest", L"open"}, {L"ghost", L"seen"}, {L"door", L"closed"}};
    std::wstring text, target;
    for (auto _ : state)
    {
        bool all = true;
        for (const auto& [item, wanted] : conditions)
        {
            const std::wstring current = actor->GetItemStateName(item);
            // The lookup above runs before this test, so all four are paid for even after a
            // mismatch. An empty state name counts as met: on, open, empty and closed leave all
            // true.
            all = all && (current.empty() || current == wanted);
        }
        bool conditional = false;
        // The Wait is asked only when every condition held, as with the start states; otherwise
        // the answer is 0 and the floor would lack that call.
        benchmark::DoNotOptimize(all ? wait->DoHitTest(actor, text, &conditional, &target, nullptr, nullptr)
                                     : 0);
    }
}
BENCHMARK(BM_CheckState_CursorHitTest_BareLookups);

} // namespace
