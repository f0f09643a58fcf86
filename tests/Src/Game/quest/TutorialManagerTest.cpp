/*
 * Checks how tutorial steps are read from XML, matched against what the player does, and
 * remembered per scene in the player record. A test loads a step list, usually makes its scene
 * current with SetScene, reports clicks, uses or hints, and then looks at the sequence's index,
 * its done flag and the index stored in mCurTutor. The manager and the player record are shared by
 * the whole program, so the fixture puts both into a known state before a test and resets the
 * manager again after it. Order matters: SetScene copies the stored step into a sequence that is
 * already loaded, and boxes open in Update, not in the call that changes the step.
 */
#include "QuestTest.h"

#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/TutorialBox.h"
#include "Src/Game/quest/TutorialManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Sexy;
using quest_test::Element;
using quest_test::QuestTest;

// One step of each kind: index 0 is the click, 1 the use, 2 the hint, so an index of 3 means past
// the end in the tables below. The empty drag_state has to be written out, since a Use without
// that attribute stops the reading.
const char* const kSteps = "<Tutorial>"
                           "<Click item_name='door' item_state='closed' lang_id='t1' arrow='arrow' "
                           "dialog_center='center'/>"
                           "<Use drag_name='key' drag_state='' item_name='chest' item_state='' lang_id='t2' "
                           "arrow='arrow' dialog_center='center'/>"
                           "<UseHint lang_id='t3' arrow='arrow' dialog_center='center'/>"
                           "</Tutorial>";

class Tutorial : public QuestTest
{
protected:
    // The defaults let SetScene start a sequence: with the question dealt with, showing must be
    // on, or the sequence would be marked done at once.
    Tutorial()
    {
        TutorialManager::Instance()->Reset();
        m_layers.records.push_back({L"arrow", 100, 10.0f, 20.0f, 30.0f, 40.0f});
        // The fractions make truncation visible: 300.7 becomes 300, where rounding would give 301.
        m_layers.records.push_back({L"center", 200, 300.7f, 250.2f, 10.0f, 10.0f});
        PlayerInfo* player = Player();
        player->mCurTutor.clear();
        player->mIsShowTutorial = true;
        player->mSkipTutorialAsk = true;
    }
    ~Tutorial() override { TutorialManager::Instance()->Reset(); }

    static PlayerInfo* Player() { return GameControllerCommon::GetPlayerInfo(); }
    static TutorialManager* Manager() { return TutorialManager::Instance(); }

    // Stores the steps under the given scene name. The parsed element dies on return while the
    // tests read the steps later, so the steps cannot depend on it.
    void Load(const std::string& xml, const std::wstring& scene = L"hall")
    {
        Element element(xml);
        Manager()->LoadSceneTutorial(scene, element.View(), m_layers, nullptr);
    }
    // An entry that holds the text twice still counts once, because the comparison adds 0 or 1.
    size_t LogLines(const std::wstring& text) const
    {
        size_t n = 0;
        for (const std::wstring& entry : m_log.entries)
            n += entry.find(text) != std::wstring::npos;
        return n;
    }
    // Looks up with find, because operator[] would insert a 0 and hide the difference between
    // "never stored" (-1) and "stored step 0".
    static int Stored(const std::string& scene)
    {
        auto it = Player()->mCurTutor.find(scene);
        return it == Player()->mCurTutor.end() ? -1 : int(it->second);
    }

    // Holds just the two layers added in the constructor; any other layer name counts as unknown.
    SLoadLayers m_layers;
};

// A faulty step ends the reading but keeps the steps before it, and the sequence exists even with
// no steps. In the first case the Click gives one step, Foo is logged and skipped, the Use lacks
// drag_state and stops, and the last Click is never reached: one step.
TEST_F(Tutorial, ReadsStepsAndStopsAtTheFirstMissingAttribute)
{
    // Complete except for the drag attributes, so inside a Use the missing drag attribute is the
    // sole reason to stop.
    const std::string click = "item_name='a' item_state='s' lang_id='t' arrow='arrow' dialog_center='center'";
    struct Case
    {
        const char* what;
        std::string xml;
        size_t steps;
        const wchar_t* message;
    };
    const std::vector<Case> cases = {
        {"unknown tag skipped, Use without drag state stops",
         "<Tutorial><Click " + click + "/><Foo/><Use drag_name='k' " + click + "/><Click " + click +
             "/></Tutorial>",
         1, L"Undefined tag received"},
        {"Use without drag name stops silently", "<Tutorial><Use drag_state='' " + click + "/></Tutorial>", 0,
         nullptr},
        {"item_name", "<Tutorial><Click " + click + "/><Click item_state='s'/></Tutorial>", 1,
         L"'item_name' attr required"},
        {"item_state", "<Tutorial><Click item_name='a'/></Tutorial>", 0, L"'item_state' attr required"},
        {"lang_id", "<Tutorial><UseHint arrow='arrow' dialog_center='center'/></Tutorial>", 0,
         L"'lang_id' attr required"},
        {"arrow", "<Tutorial><UseHint lang_id='t' dialog_center='center'/></Tutorial>", 0, L"'arrow' attr required"},
        {"dialog_center", "<Tutorial><UseHint lang_id='t' arrow='arrow'/></Tutorial>", 0,
         L"'dialog_center' attr required"},
        {"three kinds", kSteps, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clearing manager and log ties the step count and the number of log lines to this case
        // alone.
        Manager()->Reset();
        m_log.entries.clear();
        Load(c.xml);
        ASSERT_NE(Manager()->FindSequence(L"hall"), nullptr);
        EXPECT_EQ(Manager()->FindSequence(L"hall")->steps.size(), c.steps);
        // An expected message must appear exactly once; with none expected, no entry may speak of
        // a required attribute.
        if (c.message)
            EXPECT_EQ(LogLines(c.message), 1u);
        else
            EXPECT_EQ(LogLines(L"required"), 0u);
    }
}

TEST_F(Tutorial, StepFieldsAndLayerDefaults)
{
    Load(kSteps);
    const TutorialSequence* sequence = Manager()->FindSequence(L"hall");
    ASSERT_EQ(sequence->steps.size(), 3u);
    // The Use step is the one kind that fills both the dragged and the target name.
    const TutorialRecord& use = sequence->steps[1];
    EXPECT_EQ(use.kind, TutorialRecord::KIND_USE);
    EXPECT_EQ(use.dragName, L"key");
    EXPECT_EQ(use.itemName, L"chest");
    EXPECT_EQ(use.textId, L"t2");
    // The centre layer's position, cut to whole numbers.
    EXPECT_EQ(use.centerX, 300);
    EXPECT_EQ(use.centerY, 250);

    // Unknown layers: the step stays, without arrow and with the box in the middle of the screen.
    m_log.entries.clear();
    // Loaded under a second scene name, so the hall's sequence is left alone.
    Load("<Tutorial><UseHint lang_id='t' arrow='nothing' dialog_center='nowhere'/></Tutorial>", L"deck");
    const TutorialSequence* deck = Manager()->FindSequence(L"deck");
    ASSERT_EQ(deck->steps.size(), 1u);
    EXPECT_EQ(deck->steps[0].arrow, nullptr);
    // 512 and 384 are half of 1024 by 768.
    EXPECT_EQ(deck->steps[0].centerX, 512);
    EXPECT_EQ(deck->steps[0].centerY, 384);
    EXPECT_EQ(LogLines(L"\"nowhere\""), 1u);
    // The log names scene and step index, so a bad layer name can be traced to its element.
    EXPECT_EQ(LogLines(L"deck, step 0"), 1u);
}

// Appending instead of replacing would give 6 steps here.
TEST_F(Tutorial, ReadingASceneAgainReplacesItsSteps)
{
    Load(kSteps);
    Load(kSteps);
    EXPECT_EQ(Manager()->FindSequence(L"hall")->steps.size(), 3u);
}

// A matching call answers true, moves to the next step and stores the new index; a mismatch
// answers false and changes neither. With no current sequence, everything skipped or the sequence
// done, tutorials must not hold the player back, so the call answers true.
TEST_F(Tutorial, TestsMatchTheCurrentStep)
{
    enum Call
    {
        CLICK,
        USE,
        HINT
    };
    struct Case
    {
        const char* what;
        size_t start; // current step; 99: no current sequence
        bool skipped;
        bool done;
        Call call;
        std::wstring item, state, drag, dragState;
        bool answer;
        size_t stepAfter;
        // Expected index in the player record after the call, or -1 when the call must not write
        // one.
        int stored;
    };
    const std::vector<Case> cases = {
        {"click exact", 0, false, false, CLICK, L"door", L"closed", L"", L"", true, 1, 1},
        {"click other state", 0, false, false, CLICK, L"door", L"open", L"", L"", false, 0, -1},
        {"click wrong item", 0, false, false, CLICK, L"box", L"closed", L"", L"", false, 0, -1},
        {"use on a click step", 0, false, false, USE, L"door", L"closed", L"key", L"", false, 0, -1},
        {"hint on a click step", 0, false, false, HINT, L"", L"", L"", L"", false, 0, -1},
        {"use, empty states match any", 1, false, false, USE, L"chest", L"locked", L"key", L"rusty", true, 2, 2},
        {"use wrong drag", 1, false, false, USE, L"chest", L"locked", L"coin", L"", false, 1, -1},
        {"use wrong target", 1, false, false, USE, L"door", L"", L"key", L"", false, 1, -1},
        {"click on a use step", 1, false, false, CLICK, L"chest", L"", L"", L"", false, 1, -1},
        {"hint, last step", 2, false, false, HINT, L"", L"", L"", L"", true, 3, 3},
        {"no current sequence", 99, false, false, CLICK, L"box", L"", L"", L"", true, 0, -1},
        {"skipped", 0, true, false, CLICK, L"box", L"", L"", L"", true, 0, -1},
        {"done answers and stores", 3, false, true, CLICK, L"box", L"", L"", L"", true, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Manager()->Reset();
        Player()->mCurTutor.clear();
        Load(kSteps);
        // The start step goes in through the player record, the way a saved game would supply it.
        // For 99 a scene without steps is selected, so nothing is current.
        Player()->mCurTutor["hall"] = uint32_t(c.start == 99 ? 0 : c.start);
        Manager()->SetScene(c.start == 99 ? L"elsewhere" : L"hall");
        // Cleared after SetScene so that Stored shows what the tested call wrote; otherwise a
        // refused click on step 1 would read 1 and not -1.
        Player()->mCurTutor.clear();
        TutorialSequence* sequence = Manager()->FindSequence(L"hall");
        sequence->done = c.done;
        // SkipAll also ends the loaded sequences. Undoing that here leaves the manager's skip flag
        // as the one reason for the answer.
        if (c.skipped)
            Manager()->SkipAll(), sequence->current = c.start, sequence->done = false;

        bool answer = false;
        if (c.call == CLICK)
            answer = Manager()->OnItemClick(c.item, c.state);
        else if (c.call == USE)
            answer = Manager()->OnItemUse(c.item, c.state, c.drag, c.dragState);
        else
            answer = Manager()->OnHintUsed();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(sequence->current, c.stepAfter);
        EXPECT_EQ(Stored("hall"), c.stored);
    }
}

// The table's rule: a sequence is done when the stored step is already 3, or when the question is
// dealt with and showing is off. Otherwise it starts at the stored step, or at 0 without an entry.
// A done sequence stands at 3 whatever was stored.
TEST_F(Tutorial, SetSceneRestoresTheStep)
{
    struct Case
    {
        bool show, askDealtWith;
        int stored; // -1: no entry
        bool done;
        size_t current;
    };
    const std::vector<Case> cases = {
        {true, true, -1, false, 0},  {true, false, 1, false, 1},  {false, false, 2, false, 2},
        {false, true, 1, true, 3},   {true, true, 3, true, 3},    {false, false, 3, true, 3},
        {false, true, -1, true, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.show << c.askDealtWith << c.stored);
        Manager()->Reset();
        Load(kSteps);
        Player()->mIsShowTutorial = c.show;
        Player()->mSkipTutorialAsk = c.askDealtWith;
        Player()->mCurTutor.clear();
        if (c.stored >= 0)
            Player()->mCurTutor["hall"] = uint32_t(c.stored);
        Manager()->SetScene(L"hall");
        const TutorialSequence* sequence = Manager()->GetCurrent();
        ASSERT_EQ(sequence, Manager()->FindSequence(L"hall"));
        EXPECT_EQ(sequence->done, c.done);
        EXPECT_EQ(sequence->current, c.current);
        // A box is requested exactly when there is still a step to show.
        EXPECT_EQ(sequence->showPending, !c.done);
    }
    // No steps were loaded for this scene, so the hall's sequence must not stay current.
    Manager()->SetScene(L"deck");
    EXPECT_EQ(Manager()->GetCurrent(), nullptr);
}

// Four conditions have to hold together: scene cabin_2048, step index 1, not done, not skipped.
// Each false row breaks one of them.
TEST_F(Tutorial, OnlyTheCabinsSecondStepKeepsCloseUpsOpen)
{
    struct Case
    {
        const wchar_t* scene;
        size_t step;
        bool done, skipped, blocks;
    };
    const std::vector<Case> cases = {
        {L"cabin_2048", 1, false, false, true},  {L"cabin_2048", 0, false, false, false},
        {L"cabin_2048", 2, false, false, false}, {L"cabin_2048", 1, true, false, false},
        {L"cabin_2048", 1, false, true, false},  {L"hall", 1, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.step << c.done << c.skipped);
        Manager()->Reset();
        Load(kSteps, c.scene);
        Player()->mCurTutor.clear();
        Manager()->SetScene(c.scene);
        TutorialSequence* sequence = Manager()->GetCurrent();
        sequence->current = c.step;
        sequence->done = c.done;
        // Step and done flag are put back after SkipAll, so the false answer comes from skipping
        // and not from a finished sequence.
        if (c.skipped)
            Manager()->SkipAll(), sequence->current = c.step, sequence->done = c.done;
        EXPECT_EQ(Manager()->BlocksFieldClose(), c.blocks);
    }
    Manager()->Reset();
    // After Reset there is no current sequence, and the query must cope with that.
    EXPECT_FALSE(Manager()->BlocksFieldClose());
}

TEST_F(Tutorial, BoxesFollowTheStepsAndTheSkipTick)
{
    Load(kSteps);
    Manager()->SetScene(L"hall");
    TutorialSequence* sequence = Manager()->GetCurrent();
    // SetScene only requests the box; the first Update creates it and clears the request.
    EXPECT_EQ(sequence->box, nullptr);
    Manager()->Update();
    ASSERT_NE(sequence->box, nullptr);
    EXPECT_EQ(sequence->box->GetStep(), &sequence->steps[0]);
    EXPECT_FALSE(sequence->showPending);

    // The next box opens at the next update, not at the step change.
    ASSERT_TRUE(Manager()->OnItemClick(L"door", L"closed"));
    EXPECT_EQ(sequence->box->GetStep(), &sequence->steps[0]);
    Manager()->Update();
    EXPECT_EQ(sequence->box->GetStep(), &sequence->steps[1]);

    // A ticked box replaced at a step change ends this sequence only.
    sequence->box->SetSkip(true);
    // The tick belongs to the box of step 1. The step advances here, but the tick takes effect in
    // Update, where that box would be replaced.
    ASSERT_TRUE(Manager()->OnItemUse(L"chest", L"", L"key", L""));
    Manager()->Update();
    EXPECT_TRUE(sequence->done);
    EXPECT_EQ(sequence->box, nullptr);
    EXPECT_FALSE(Manager()->IsSkipped());
    EXPECT_TRUE(Player()->mIsShowTutorial);

    // A ticked box deleted past the last step ends every tutorial.
    Load(kSteps, L"deck");
    // Stored step 2 starts at the last step, so a single hint runs past the end.
    Player()->mCurTutor["deck"] = 2;
    Manager()->SetScene(L"deck");
    Manager()->Update();
    Manager()->GetCurrent()->box->SetSkip(true);
    ASSERT_TRUE(Manager()->OnHintUsed());
    // No Update is needed here: leaving the last step deletes the box inside OnHintUsed.
    EXPECT_TRUE(Manager()->IsSkipped());
    EXPECT_FALSE(Player()->mIsShowTutorial);
    EXPECT_EQ(Stored("deck"), 3);
    EXPECT_TRUE(Manager()->OnItemClick(L"anything", L""));
}

// The box runs its callback on destruction, and only when ticked. SetScene is not called, which
// shows that SkipAll ends loaded sequences even when none is current.
TEST_F(Tutorial, DestroyingATickedBoxSkipsAll)
{
    Load(kSteps);
    TutorialRecord step;
    const auto skipAll = [] { Manager()->SkipAll(); };
    delete new TutorialBox(&step, nullptr, skipAll);
    EXPECT_FALSE(Manager()->IsSkipped());
    auto* box = new TutorialBox(&step, nullptr, skipAll);
    box->SetSkip(true);
    delete box;
    EXPECT_TRUE(Manager()->IsSkipped());
    EXPECT_TRUE(Manager()->FindSequence(L"hall")->done);
    EXPECT_EQ(Manager()->FindSequence(L"hall")->current, 3u);
}

} // namespace
