/*
 * Checks the agreement between a dialog, its effects and the frame manager, using fake effects
 * that write to a journal instead of animating. The suite setup ties dialog names to the fake data
 * in the singleton DialogEffectsManager. Joining a frame manager looks the effects up and starts
 * the show, or finishes it at once when there are none. The journal then shows the order of
 * updates, hides and deletions, including what happens when the dialog or its effects go first.
 * The last test covers a board's default hooks and its mouse hits.
 */
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Corvane/Core/Widget/DialogEffects.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Core/Widget/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

widget::test::Journal g_journal;

class FakeEffects : public widget::DialogEffects
{
public:
    // Noted so that a test can see in which update the ended task is deleted.
    ~FakeEffects() override { g_journal.Add("effects deleted"); }
    CVResultEnum StartShow() override
    {
        g_journal.Add("show");
        return CV_OK;
    }
    // The hide ends at once in the dialog's DoClose.
    CVResultEnum StartHide() override
    {
        g_journal.Add("hide");
        // Calling DoClose from here makes the hide take no time, so a Close needs no update to
        // play it, just one to carry out the removal.
        return m_dialog ? m_dialog->DoClose() : CV_OK;
    }

protected:
    CVResultEnum DoUpdate(float) override
    {
        // The text tells whether the link to the dialog was still set when the task ran.
        g_journal.Add(m_dialog ? "update" : "update without dialog");
        return CV_OK;
    }
};

class FakeData : public widget::DialogEffectsData
{
public:
    CVResultEnum Init(const tinyxml2::XMLElement*) override { return CV_OK; }
    // The caller receives a raw pointer to a new object. InitEffects ties it to the dialog before
    // it is handed out, since StartHide and DoUpdate read m_dialog.
    CVResultEnum CreateEffects(widget::Dialog* dialog, widget::DialogEffects** out) override
    {
        auto* effects = new FakeEffects;
        effects->InitEffects(dialog);
        *out = effects;
        g_journal.Add("made");
        return CV_OK;
    }
};

class TestDialog : public widget::Dialog
{
public:
    explicit TestDialog(const std::string& name) { SetName(name); }
    ~TestDialog() override { g_journal.Add("dialog deleted"); }
    CVResultEnum OnShowFinished() override
    {
        g_journal.Add("finished");
        return CV_OK;
    }
};

std::vector<std::wstring> g_log;

class LogCapture : public base::LogOutput
{
public:
    void Write(const std::wstring& text) override { g_log.push_back(text); }
};

class Dialogs : public testing::Test
{
protected:
    // Runs once, as the singleton would refuse the same names again. Assigning effects that do not
    // exist succeeds; the failure comes when the dialog "Broken" is shown.
    static void SetUpTestSuite()
    {
        base::MainLog::Instance()->AddPlainTextLog(new LogCapture);
        widget::DialogEffectsManager* effects = widget::DialogEffectsManager::Instance();
        ASSERT_EQ(effects->AddEffectsData("Fade", std::make_unique<FakeData>()), CV_OK);
        ASSERT_EQ(effects->AssignEffects("WithEffects", "Fade"), CV_OK);
        ASSERT_EQ(effects->AssignEffects("Broken", "NoSuchEffects"), CV_OK);
        EXPECT_EQ(effects->AssignEffects("Broken", "Fade"), CV_FAIL) << "a dialog is listed once";
    }
    void SetUp() override
    {
        g_journal.lines.clear();
        g_log.clear();
    }
    std::string Journal() { return g_journal.Take(); }
    widget::FrameManager manager;
};

TEST_F(Dialogs, JoiningTheFrameManagerShowsWithOrWithoutEffects)
{
    struct Case
    {
        const char* name;
        const char* journal;
        // An exact count works here because this file registers its capture once and the list is
        // cleared for each case.
        size_t logLines;
    };
    // "WithEffects" has no "finished", because the fake show does not report an end; the others
    // finish while joining.
    const Case cases[] = {
        {"", "finished", 0},
        {"NotListed", "finished", 0},
        {"WithEffects", "made | show", 0},
        // The lookup fails: logged, and shown without effects instead of waiting for ever.
        {"Broken", "finished", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_log.clear();
        g_journal.lines.clear();
        TestDialog dialog(c.name);
        EXPECT_EQ(manager.AddModalFrame(&dialog, false), CV_OK);
        EXPECT_EQ(Journal(), c.journal);
        EXPECT_EQ(g_log.size(), c.logLines);
        if (c.logLines)
        {
            EXPECT_NE(g_log.front().find(L"Broken"), std::wstring::npos);
        }
        EXPECT_EQ(dialog.GetEffects() != nullptr, std::string(c.name) == "WithEffects");
        // The dialog leaves scope at the end of this pass, so the manager must not hold it any
        // longer.
        manager.RemoveFrame(&dialog, false, false);
    }
    // Lets the manager deal with ended effects, and then drops whatever that wrote.
    manager.Update(0.0f);
    g_journal.lines.clear();
}

TEST_F(Dialogs, CloseKeepsOrDeletesTheDialogAtTheNextUpdate)
{
    // On the stack, so it may be closed with false only; true would make the manager delete it.
    TestDialog kept("WithEffects");
    ASSERT_EQ(manager.AddModalFrame(&kept, false), CV_OK);
    // The effects task runs from the frame manager's next update on.
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    EXPECT_EQ(Journal(), "made | show");
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    EXPECT_EQ(Journal(), "update");
    // With effects the hide runs first; its end queues the removal.
    ASSERT_EQ(kept.Close(false), CV_OK);
    EXPECT_EQ(Journal(), "hide");
    // DoClose has run by now, but the removal is merely queued, so the frame is still listed until
    // the next update.
    EXPECT_EQ(manager.GetFrames().size(), 1u);
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    EXPECT_TRUE(manager.GetFrames().empty());
    g_journal.lines.clear();
    // Shown again, the effects are looked up afresh.
    ASSERT_EQ(manager.AddModalFrame(&kept, false), CV_OK);
    EXPECT_EQ(Journal(), "made | show");
    manager.RemoveFrame(&kept, false, false);

    // On the heap, because Close(true) hands the deletion to the manager.
    auto* closed = new TestDialog("");
    ASSERT_EQ(manager.AddModalFrame(closed, false), CV_OK);
    ASSERT_EQ(closed->Close(true), CV_OK);
    EXPECT_EQ(Journal(), "finished");
    // The old effects of the kept dialog, ended by the fresh lookup, go in the same update.
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    EXPECT_EQ(Journal(), "effects deleted | dialog deleted");
    EXPECT_TRUE(manager.GetFrames().empty());
}

TEST_F(Dialogs, ADialogDeletedWhileItsEffectsRunIsNotCalledAgain)
{
    auto* dialog = new TestDialog("WithEffects");
    ASSERT_EQ(manager.AddModalFrame(dialog, false), CV_OK);
    // Saved while the dialog lives. The effects object outlives it here, as the manager's next
    // updates are what delete it.
    widget::DialogEffects* effects = dialog->GetEffects();
    ASSERT_NE(effects, nullptr);
    manager.RemoveFrame(dialog, false, false);
    delete dialog;
    // Deleting the dialog cuts the link from its side, so the task has no stale pointer to follow.
    EXPECT_EQ(effects->GetDialog(), nullptr);
    g_journal.lines.clear();
    // The ended task leaves the tree and is deleted without touching the dialog.
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    EXPECT_EQ(Journal().find("update |"), std::string::npos);
}

TEST_F(Dialogs, TheEffectsGoneFirstLeaveTheDialogWithout)
{
    TestDialog dialog("WithEffects");
    ASSERT_EQ(manager.AddModalFrame(&dialog, false), CV_OK);
    // The opposite order: deleting the effects has to clear the dialog's pointer, or the dialog
    // would later use a freed object.
    delete dialog.GetEffects();
    EXPECT_EQ(dialog.GetEffects(), nullptr);
    manager.RemoveFrame(&dialog, false, false);
}

TEST_F(Dialogs, ABoardsDefaultHooksAnswerEmptyAndCatchPressesInItsRectangle)
{
    widget::BaseBoard board;
    EXPECT_EQ(board.GetName(), "");
    EXPECT_EQ(board.GetMusicId(), "");
    EXPECT_EQ(board.GetAmbientSoundsId(), "");
    EXPECT_EQ(board.Init(), CV_OK);
    EXPECT_EQ(board.UnloadRes(), CV_OK);
    EXPECT_EQ(board.OnCompleteStartTransform(), CV_OK);
    EXPECT_FALSE(board.BoardTransformIsWait());

    // The point (10, 10) lies in both rectangles and the board is added last, so it should take
    // the press; had it let the press through, the frame below would be active.
    widget::Frame below;
    below.SetHitRect(0, 0, 100, 100);
    board.SetHitRect(0, 0, 50, 50);
    ASSERT_EQ(manager.AddFrame(&below, false, false, false), CV_OK);
    ASSERT_EQ(manager.AddFrame(&board, false, false, false), CV_OK);
    ASSERT_EQ(manager.OnMouseDown({10, 10}, input::MOUSE_LEFT), CV_OK);
    EXPECT_EQ(manager.GetActiveFrame(), &board);
    manager.RemoveFrame(&board, false, false);
    manager.RemoveFrame(&below, false, false);
}

} // namespace
