/*
 * Steps a frame manager through chosen time spans and checks the pose of a dialog's layer, the
 * state of its effects and a journal of the hooks that ran. The suite setup loads one
 * configuration into the singleton DialogEffectsManager; a dialog finds its effects there by name,
 * so the names given to TestDialog must match the Dialogs element. Opening a dialog starts the
 * show, updates play it, and Close starts the hide, whose end removes the dialog. The
 * configuration tests read XML into managers of their own and check which entries were kept and
 * what was logged.
 */
#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Corvane/Core/Widget/DialogEffects.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Core/Widget/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Written by the TestDialog hooks. Take() hands over the lines and empties the journal, so a check
// sees just what happened since the previous one.
widget::test::Journal g_journal;
// More than one LogCapture may be registered in a run and store the same message again, so the
// tests look at emptiness or the first line, not at the count.
std::vector<std::wstring> g_log;

class LogCapture : public base::LogOutput
{
public:
    void Write(const std::wstring& text) override { g_log.push_back(text); }
};

// Joins the names without looking at the disk, so it also serves for files that are meant to be
// absent, such as no_such.scn.
std::string Fixture(const char* name)
{
    return (std::filesystem::path(EFFECTS_FIXTURES_DIR) / name).string();
}

// "<Anim name=... show_anim_data=... hide_anim_data=.../>" over two fixture files.
std::string AnimEntry(const char* name, const char* show, const char* hide, const char* extra = "")
{
    // The values are pasted in unescaped: a double quote in a name or path would end the attribute
    // early. The extra text goes in as raw attributes.
    return std::string("<Anim name=\"") + name + "\" show_anim_data=\"" + Fixture(show) + "\" hide_anim_data=\"" +
           Fixture(hide) + "\" " + extra + "/>";
}

// The result of reading a DialogEffects element of that content into the manager.
CVResultEnum Load(widget::DialogEffectsManager& manager, const std::string& content)
{
    // The document lives only for this call, so nothing the manager keeps may point into it.
    tinyxml2::XMLDocument doc;
    const std::string text = "<DialogEffects>" + content + "</DialogEffects>";
    // EXPECT and not ASSERT, because the fatal gtest macros need a function that returns void.
    EXPECT_EQ(doc.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
    return manager.LoadFromXml(doc.RootElement());
}

class TestDialog : public widget::Dialog
{
public:
    // The name is the key for the effects lookup, so it has to be set before the dialog joins a
    // frame manager.
    explicit TestDialog(const std::string& name) { SetName(name); }
    CVResultEnum OnShowFinished() override
    {
        g_journal.Add("finished");
        return finishResult;
    }
    // Notes the call before passing it on, so the journal shows that the hide reached its end
    // whatever the base class then does.
    CVResultEnum DoClose() override
    {
        g_journal.Add("closed");
        return widget::Dialog::DoClose();
    }
    // The unchecked cast holds because the suite's configuration consists of Anim entries alone. A
    // null result stays null.
    widget::DialogAnimEffects* Effects() const { return static_cast<widget::DialogAnimEffects*>(GetEffects()); }
    float Y() const { return GetLayer()->GetPosition().y; }
    float Alpha() const { return GetLayer()->GetAlpha(); }

    // What OnShowFinished answers; a test sets CV_FAIL here to see how the effects deal with a
    // failing hook.
    CVResultEnum finishResult = CV_OK;
};

class DialogAnimEffects : public testing::Test
{
protected:
    // Runs once for the suite: the singleton keeps its entries between tests, and reading the same
    // names a second time would fail as duplicates.
    static void SetUpTestSuite()
    {
        base::MainLog::Instance()->AddPlainTextLog(new LogCapture);
        // Every dialog of these tests is configured through the one manager the dialogs ask.
        const std::string data = AnimEntry("Slide", "show.scn", "hide.scn") +
                                 AnimEntry("Shared", "show.scn", "hide.scn", "preload=\"\"") +
                                 AnimEntry("Instant", "instant.scn", "instant.scn") +
                                 AnimEntry("Two", "two.scn", "hide.scn") + AnimEntry("None", "show.scn", "none.scn") +
                                 AnimEntry("Missing", "show.scn", "no_such.scn");
        // Two, None and Missing name data that cannot be played, yet the load below succeeds:
        // without preload the scene files are not opened while the XML is read.
        const std::string dialogs = "<Slider effects=\"Slide\"/><SharedA effects=\"Shared\"/>"
                                    "<SharedB effects=\"Shared\"/><Instant effects=\"Instant\"/>"
                                    "<Two effects=\"Two\"/><None effects=\"None\"/><Missing effects=\"Missing\"/>";
        ASSERT_EQ(Load(*widget::DialogEffectsManager::Instance(),
                       "<Data>" + data + "</Data><Dialogs>" + dialogs + "</Dialogs>"),
                  CV_OK);
    }
    // Both lists are globals and would otherwise carry lines over from the test before.
    void SetUp() override
    {
        g_journal.lines.clear();
        g_log.clear();
    }
    std::string Journal() { return g_journal.Take(); }
    // The effects task joins the frame manager's tree during the first update and runs from the next.
    void Open(TestDialog& dialog)
    {
        // Joining the manager already starts the show and applies its first pose; no update is
        // needed for that.
        ASSERT_EQ(manager.AddModalFrame(&dialog, false), CV_OK);
        // A fatal failure here leaves Open but not the calling test, which carries on with its
        // next line.
        ASSERT_NE(dialog.Effects(), nullptr);
        // Zero seconds bring the task into the tree without using up any of the animation, so the
        // time steps of a test count from its start.
        ASSERT_EQ(manager.Update(0.0f), CV_OK);
    }
    // A new manager for each test. It outlives the dialogs declared in the test body, so these
    // have to be closed or removed before they go out of scope.
    widget::FrameManager manager;
};

TEST_F(DialogAnimEffects, ShowShownHideHidden)
{
    TestDialog dialog("Slider");
    Open(dialog);
    widget::DialogAnimEffects* effects = dialog.Effects();
    // The first pose is taken at once.
    EXPECT_EQ(effects->GetState(), widget::DialogAnimEffects::STATE_SHOWING);
    EXPECT_FLOAT_EQ(dialog.Y(), -300.0f);
    EXPECT_FLOAT_EQ(dialog.Alpha(), 0.0f);

    enum Action
    {
        UPDATE,
        CLOSE,
    };
    struct Step
    {
        Action action;
        float dt;
        // 1 is showing, 2 shown, 3 hiding and 4 hidden.
        int state;
        float y;
        float alpha;
        const char* journal;
    };
    // The show takes 0.5 s from y -300 to 0 and from alpha 0 to 1, so 0.25 s gives -150 and 0.5.
    // The second step would reach 0.75 s and is held at the end pose. The hide takes 0.4 s: alpha
    // is 0.5 after 0.2 s, and the last step runs past the end.
    const Step steps[] = {
        {UPDATE, 0.25f, 1, -150.0f, 0.5f, ""},
        // The end pose comes before the notification; a long frame stops at the end.
        {UPDATE, 0.5f, 2, 0.0f, 1.0f, "finished"},
        {UPDATE, 0.25f, 2, 0.0f, 1.0f, ""},
        // The hide starts at its own start time (1 s) with dissolve 0.
        {CLOSE, 0.0f, 3, 0.0f, 1.0f, ""},
        {UPDATE, 0.2f, 3, 0.0f, 0.5f, ""},
        {UPDATE, 0.3f, 4, 0.0f, 0.0f, "closed"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "state " << s.state << ", alpha " << s.alpha);
        // False keeps the dialog object after the close, which a dialog on the stack needs.
        if (s.action == CLOSE)
            ASSERT_EQ(dialog.Close(false), CV_OK);
        else
            ASSERT_EQ(manager.Update(s.dt), CV_OK);
        // In the last step the effects are already gone and the saved pointer must not be
        // followed; the pose is still read from the dialog's own layer.
        if (s.state != widget::DialogAnimEffects::STATE_HIDDEN)
        {
            ASSERT_EQ(dialog.Effects(), effects);
            EXPECT_EQ(effects->GetState(), s.state);
        }
        EXPECT_NEAR(dialog.Y(), s.y, 1e-3f);
        EXPECT_NEAR(dialog.Alpha(), s.alpha, 1e-3f);
        EXPECT_EQ(Journal(), s.journal);
    }
    // The hide's end removed the dialog in the same update, which dropped the ended effects.
    EXPECT_TRUE(manager.GetFrames().empty());
    EXPECT_EQ(dialog.GetEffects(), nullptr);
    ASSERT_EQ(manager.Update(0.1f), CV_OK);
    EXPECT_EQ(Journal(), "");
}

// Closing early does not cut the show short: the request is remembered and served when the show
// ends.
TEST_F(DialogAnimEffects, ACloseDuringTheShowHidesWhenTheShowHasEnded)
{
    TestDialog dialog("Slider");
    Open(dialog);
    // 0.1 s of the 0.5 s show covers 60 of the 300 units, hence the -240 below.
    ASSERT_EQ(manager.Update(0.1f), CV_OK);
    ASSERT_EQ(dialog.Close(false), CV_OK);
    EXPECT_TRUE(dialog.Effects()->IsHideRequested());
    EXPECT_EQ(dialog.Effects()->GetState(), widget::DialogAnimEffects::STATE_SHOWING);
    EXPECT_NEAR(dialog.Y(), -240.0f, 1e-3f) << "the show goes on";
    // Together with the first 0.1 s this reaches the end at 0.5 s. The same update sends the
    // notification, starts the hide and clears the request.
    ASSERT_EQ(manager.Update(0.4f), CV_OK);
    EXPECT_EQ(Journal(), "finished");
    EXPECT_EQ(dialog.Effects()->GetState(), widget::DialogAnimEffects::STATE_HIDING);
    EXPECT_FALSE(dialog.Effects()->IsHideRequested());
    ASSERT_EQ(manager.Update(0.4f), CV_OK);
    EXPECT_EQ(Journal(), "closed");
    EXPECT_TRUE(manager.GetFrames().empty());
}

// The length is zero, so an update of 0 seconds is enough to end the show, and later the hide.
TEST_F(DialogAnimEffects, EqualStartAndEndTimesEndInTheFirstUpdate)
{
    TestDialog dialog("Instant");
    Open(dialog);
    // The show has not ended during Open, because its task does not run before the following
    // update.
    EXPECT_EQ(Journal(), "");
    EXPECT_FLOAT_EQ(dialog.GetLayer()->GetPosition().x, 7.0f);
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    EXPECT_EQ(Journal(), "finished");
    ASSERT_EQ(dialog.Close(false), CV_OK);
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    EXPECT_EQ(Journal(), "closed");
}

TEST_F(DialogAnimEffects, ADialogDeletedWhileItsEffectsRunIsLeftAlone)
{
    // Once during the show, once during the hide: the effects must not touch the freed layer.
    for (const bool hiding : {false, true})
    {
        SCOPED_TRACE(hiding ? "hiding" : "showing");
        // On the heap, so that the test can delete it while the effects task is still in the tree.
        auto* dialog = new TestDialog("Slider");
        Open(*dialog);
        if (hiding)
        {
            // One second is longer than the show, so Close finds it ended and starts the hide at
            // once.
            ASSERT_EQ(manager.Update(1.0f), CV_OK);
            ASSERT_EQ(dialog->Close(false), CV_OK);
        }
        // Stops 0.1 s into the show or the hide, before either can end.
        ASSERT_EQ(manager.Update(0.1f), CV_OK);
        // The manager has to let go of the dialog before it is deleted, or it would keep a pointer
        // to freed memory.
        manager.RemoveFrame(dialog, false, false);
        delete dialog;
        // 0.75 s in all, more than either animation has left, so an end that was still reported
        // would show up in the journal.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(manager.Update(0.25f), CV_OK);
        // The one line allowed comes from the show that ended before the close; a "closed" would
        // mean the hide had called the deleted dialog.
        EXPECT_EQ(Journal(), hiding ? "finished" : "");
    }
}

// Unusable data must not keep a dialog from opening: joining succeeds, no effects are attached,
// the show counts as finished and the reason is logged.
TEST_F(DialogAnimEffects, DataThatCannotServeShowsTheDialogAtOnce)
{
    // Two objects, no object, a file that is not there.
    for (const char* name : {"Two", "None", "Missing"})
    {
        SCOPED_TRACE(name);
        g_log.clear();
        TestDialog dialog(name);
        ASSERT_EQ(manager.AddModalFrame(&dialog, false), CV_OK);
        EXPECT_EQ(dialog.GetEffects(), nullptr);
        EXPECT_EQ(Journal(), "finished");
        EXPECT_FALSE(g_log.empty());
        manager.RemoveFrame(&dialog, false, false);
    }
}

TEST_F(DialogAnimEffects, PreloadedAnimationsAreSharedByEveryDialog)
{
    const auto* shared =
        static_cast<const widget::DialogAnimEffectsData*>(widget::DialogEffectsManager::Instance()->FindEffectsData("Shared"));
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->preload);
    ASSERT_TRUE(shared->show && shared->hide);
    EXPECT_TRUE(shared->show->IsLoaded());
    TestDialog a("SharedA");
    TestDialog b("SharedB");
    TestDialog own("Slider");
    Open(a);
    Open(b);
    Open(own);
    for (const TestDialog* d : {&a, &b})
    {
        // GetCount gives the address of the reference counter, so equal addresses mean that the
        // handles share one counter, not merely equal numbers.
        EXPECT_EQ(d->Effects()->GetShowData().GetCount(), shared->show.GetCount());
        EXPECT_EQ(d->Effects()->GetHideData().GetCount(), shared->hide.GetCount());
    }
    // Without preload the effects hold handles of their own to what the resource manager shares.
    EXPECT_EQ(own.Effects()->GetShowData().Get(), shared->show.Get());
    EXPECT_EQ(*shared->show.GetCount(), 4) << "the data's, a's, b's and own's";
    // Removing the frames and resetting the effects ends the tasks but does not yet free their
    // handles; that happens in the update below.
    for (TestDialog* d : {&a, &b, &own})
    {
        manager.RemoveFrame(d, false, false);
        d->ResetEffects();
    }
    // The ended effects leave the task tree in the next update.
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    // Of the four handles the three held by effects are gone, and the configuration's own keeps
    // the animation loaded.
    EXPECT_EQ(*shared->show.GetCount(), 1);
}

TEST_F(DialogAnimEffects, ARestartReplacesThePlayingAnimation)
{
    TestDialog dialog("Slider");
    Open(dialog);
    // Goes half way first, so that the return to time 0 and y -300 can be told from a show that
    // simply went on.
    ASSERT_EQ(manager.Update(0.25f), CV_OK);
    // LeakSanitizer reports the replaced animation if it is not released.
    ASSERT_EQ(dialog.Effects()->StartShow(), CV_OK);
    EXPECT_FLOAT_EQ(dialog.Effects()->GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(dialog.Y(), -300.0f);
    ASSERT_EQ(manager.Update(0.5f), CV_OK);
    // Close starts the hide and the direct StartHide starts it again, which covers the replacement
    // on the hide side too.
    ASSERT_EQ(dialog.Close(false), CV_OK);
    ASSERT_EQ(dialog.Effects()->StartHide(), CV_OK);
    EXPECT_EQ(dialog.Effects()->GetState(), widget::DialogAnimEffects::STATE_HIDING);
    manager.RemoveFrame(&dialog, false, false);
}

TEST_F(DialogAnimEffects, AFailedShowHookEndsTheShowWithoutFurtherPoses)
{
    TestDialog dialog("Slider");
    dialog.finishResult = CV_FAIL;
    Open(dialog);
    // The hook's failure comes back through the task tree as the result of Update.
    EXPECT_EQ(manager.Update(0.5f), CV_FAIL);
    EXPECT_EQ(Journal(), "finished");
    EXPECT_FALSE(dialog.Effects()->IsPlaying());
    // The show moves y between -300 and 0, so 55 can survive the next update only if no further
    // pose is applied.
    dialog.GetLayer()->SetPositionY(55.0f);
    ASSERT_EQ(manager.Update(0.1f), CV_OK);
    EXPECT_FLOAT_EQ(dialog.Y(), 55.0f);
    // The dialog can still be closed.
    ASSERT_EQ(dialog.Close(false), CV_OK);
    EXPECT_EQ(dialog.Effects()->GetState(), widget::DialogAnimEffects::STATE_HIDING);
    ASSERT_EQ(manager.Update(0.5f), CV_OK);
    EXPECT_EQ(Journal(), "closed");
}

// [SECTION] Reading the configuration

struct LoadCase
{
    const char* what;
    std::string content;
    CVResultEnum result;
    std::vector<std::string> data;    // effects names read
    std::vector<std::string> dialogs; // dialog names listed
    const wchar_t* logged;            // a text of the log line, or null for none
};

TEST(DialogEffectsConfiguration, ReadingStopsAtTheFirstBadEntryAndKeepsWhatCameBefore)
{
    // This test has no fixture and may be run alone, so it registers a capture itself.
    base::MainLog::Instance()->AddPlainTextLog(new LogCapture);
    const std::string a = AnimEntry("A", "show.scn", "hide.scn");
    const std::string b = AnimEntry("B", "show.scn", "hide.scn");
    // In "unregistered tag", A is read, Fade fails, and neither B nor the Dialogs element after it
    // is reached: A is kept and no dialog is listed. An effects name that does not exist, as in
    // "good", is no error while reading.
    const LoadCase cases[] = {
        {"empty", "", CV_OK, {}, {}, nullptr},
        {"good", "<Data>" + a + b + "</Data><Dialogs><Options effects=\"A\"/><Other effects=\"Unknown\"/></Dialogs>",
         CV_OK, {"A", "B"}, {"Options", "Other"}, nullptr},
        {"unregistered tag", "<Data>" + a + "<Fade name=\"F\"/>" + b + "</Data><Dialogs><Options effects=\"A\"/></Dialogs>",
         CV_FAIL, {"A"}, {}, L"'Fade'"},
        {"missing name", "<Data><Anim show_anim_data=\"x\" hide_anim_data=\"y\"/>" + a + "</Data>", CV_FAIL, {}, {},
         L"'name'"},
        {"missing hide", "<Data>" + a + "<Anim name=\"C\" show_anim_data=\"x\"/></Data>", CV_FAIL, {"A"}, {},
         L"'hide_anim_data'"},
        {"duplicate name", "<Data>" + a + a + b + "</Data>", CV_FAIL, {"A"}, {}, L"'A' is used twice"},
        {"dialog without effects", "<Data>" + a + "</Data><Dialogs><X effects=\"A\"/><Y/><Z effects=\"A\"/></Dialogs>",
         CV_FAIL, {"A"}, {"X"}, L"'effects'"},
        {"duplicate dialog", "<Dialogs><X effects=\"A\"/><X effects=\"B\"/></Dialogs>", CV_FAIL, {}, {"X"},
         L"'X' is listed twice"},
        {"preload of a missing file", "<Data>" + AnimEntry("P", "show.scn", "no_such.scn", "preload=\"1\"") + "</Data>",
         CV_FAIL, {}, {}, L"no_such.scn"},
    };
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_log.clear();
        // A manager of its own, so that entries of one case cannot count as duplicates in the
        // next.
        widget::DialogEffectsManager manager;
        EXPECT_EQ(Load(manager, c.content), c.result);
        for (const std::string& name : c.data)
            EXPECT_NE(manager.FindEffectsData(name), nullptr) << name;
        // B follows the bad entry where a case has both, so finding it would show that reading
        // went on too far.
        EXPECT_EQ(manager.FindEffectsData("B") != nullptr,
                  std::find(c.data.begin(), c.data.end(), "B") != c.data.end());
        std::vector<std::string> listed;
        for (const auto& [dialog, effects] : manager.GetDialogEffects())
            listed.push_back(dialog);
        EXPECT_EQ(listed, c.dialogs);
        if (c.logged)
        {
            // Fatal, because front() on an empty vector is undefined.
            ASSERT_FALSE(g_log.empty());
            EXPECT_NE(g_log.front().find(c.logged), std::wstring::npos) << g_log.front();
        }
        else
        {
            EXPECT_TRUE(g_log.empty());
        }
    }
}

// The value of preload does not matter: "0" and "false" load the animations just as an empty value
// does, and leaving the attribute out is what turns it off.
TEST(DialogEffectsConfiguration, PreloadCountsByPresence)
{
    for (const char* attribute : {"preload=\"0\"", "preload=\"false\"", "preload=\"\"", ""})
    {
        SCOPED_TRACE(attribute);
        widget::DialogEffectsManager manager;
        ASSERT_EQ(Load(manager, "<Data>" + AnimEntry("A", "show.scn", "hide.scn", attribute) + "</Data>"), CV_OK);
        const auto* data = static_cast<const widget::DialogAnimEffectsData*>(manager.FindEffectsData("A"));
        ASSERT_NE(data, nullptr);
        // The empty string in the list stands for an element without the attribute.
        const bool preload = *attribute != '\0';
        EXPECT_EQ(data->preload, preload);
        EXPECT_EQ(bool(data->show), preload);
        EXPECT_EQ(bool(data->hide), preload);
        EXPECT_EQ(data->showAnimName, std::filesystem::path(Fixture("show.scn")).wstring());
        if (preload)
        {
            EXPECT_TRUE(data->show->IsLoaded() && data->hide->IsLoaded());
        }
    }
}

// The least a kind needs in order to be registered. Init accepts any element, so the test can
// leave out the attributes that Anim demands.
struct OtherData : widget::DialogEffectsData
{
    CVResultEnum Init(const tinyxml2::XMLElement*) override { return CV_OK; }
    CVResultEnum CreateEffects(widget::Dialog*, widget::DialogEffects**) override { return CV_OK; }
};

TEST(DialogEffectsConfiguration, RegisteredTagsNameTheirKind)
{
    widget::DialogEffectsManager manager;
    // A tag belongs to one kind; a second registration is refused and does not replace the first.
    EXPECT_EQ(manager.RegisterEffectsDataCreator<OtherData>("Anim"), CV_FAIL) << "Anim is there from the start";
    EXPECT_EQ(manager.RegisterEffectsDataCreator<OtherData>("Other"), CV_OK);
    ASSERT_EQ(Load(manager, "<Data><Other name=\"O\"/></Data>"), CV_OK);
    // The dynamic type shows that the tag chose the creator.
    EXPECT_NE(dynamic_cast<const OtherData*>(manager.FindEffectsData("O")), nullptr);
}

} // namespace
