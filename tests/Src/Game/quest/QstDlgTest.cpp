/*
 * Drives the quest dialogue panel from its XML to a click: reading it, saving and restoring its
 * state, laying out its pieces, hit-testing its lines, choosing a theme and fading. Parsing
 * registers each good theme's actions as a group in a recording scene, and a click runs that
 * group, so the tests can read back which groups ran. Lines on the panel count enabled themes
 * only, while the active theme is an index into all of them. The mouse tests draw the panel before
 * they point at it.
 */
#include "QuestTest.h"

#include "Src/Game/app/Game.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstXmlElement.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Sexy;
using quest_test::DrawnBoxes;
using quest_test::Element;
using quest_test::Frame;
using quest_test::QuestTest;
using quest_test::RunRecordingScene;

using Boxes = std::vector<std::vector<int>>;

// Corner pieces tall enough that the panel keeps a positive height with a few themes.
const std::vector<quest_test::LayerRow> kFrame = {
    {"frame/corne_01", 0, 0, 20, 200, 0},  {"frame/corne_02", 420, 0, 20, 200, 1},
    {"frame/corne_04", 0, 400, 20, 100, 2}, {"frame/corne_03", 420, 400, 20, 100, 3},
    {"frame/up", 20, 0, 400, 20, 4},       {"frame/bottom", 20, 480, 400, 20, 5},
    {"frame/left", 0, 200, 20, 200, 6},    {"frame/right", 425, 200, 15, 200, 7},
    {"line", 30, 150, 380, 4, 8},          {"back", 10, 10, 420, 480, 9},
    {"text", 40, 40, 360, 60, 10},
};

const char kTalk[] = "<Dialog id='talk' pos='100,50' start_text='hello'>"
                     "<Theme id='way' enabled='1' caption='c_way' text='t_way'><Fake/></Theme>"
                     "<Theme id='ask_way' enabled='0' caption='c_ask' text='t_ask'><Fake/></Theme>"
                     "<Theme id='name' enabled='1' caption='c_name' text='t_name'/>"
                     "<Theme id='bye' enabled='1' caption='c_bye' text='t_bye'/>"
                     "</Dialog>";

// Stream printing leaves out line breaks and indentation, so the result can be compared with a
// one-line string.
std::string Print(TiXmlElement* element)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element->Accept(&printer);
    return printer.CStr();
}

class QstDialogs : public QuestTest
{
protected:
    QstDialogs() : m_scene(L"hall") {}

    // The dialogue is returned even when reading fails, so that tests can look at what a half-read
    // one holds. The reports are copied out because the element ends with this call, and each call
    // replaces those of the last.
    std::unique_ptr<QstDlg> Parse(const std::string& xml, bool* ok = nullptr)
    {
        Element element(xml);
        auto dialog = std::make_unique<QstDlg>();
        const bool read = dialog->Parse(element.View(), &m_scene);
        if (ok)
            *ok = read;
        m_reports = element.reports;
        return dialog;
    }
    static bool Load(QstDlg& dialog, const std::string& xml)
    {
        Element element(xml);
        return dialog.LoadFromProfile(element.View());
    }
    // The writer's element is deleted here by hand, and only after its text has been taken.
    static std::string Save(const QstDlg& dialog)
    {
        QstXmlElement writer("Dialog", {});
        dialog.SaveToProfile(writer);
        const std::string text = Print(writer.GetElement());
        delete writer.GetElement();
        return text;
    }
    // Gives the boxes of one frame as left, top, right and bottom.
    static Boxes Draw(QstDlg& dialog)
    {
        Frame([&](render::Graphics& g) { dialog.Draw(&g); });
        return DrawnBoxes();
    }

    quest_test::FakeActionKind m_fake;
    RunRecordingScene m_scene;
    std::vector<std::string> m_reports;
};

TEST_F(QstDialogs, ReadsTheDialogueAndItsThemes)
{
    struct Case
    {
        const char* what;
        std::string xml;
        bool ok;
        int x, y;
        const char* report;
    };
    // The position may be missing, which leaves 0,0, but when given it must be exactly two
    // numbers. A wrong count fails the whole dialogue and stores none of the numbers.
    const std::vector<Case> cases = {
        {"pos missing", "<Dialog id='d' start_text='s'/>", true, 0, 0, nullptr},
        {"pos", "<Dialog id='d' pos='1,2' start_text='s'/>", true, 1, 2, nullptr},
        {"three numbers", "<Dialog id='d' pos='10,20,30' start_text='s'/>", false, 0, 0, nullptr},
        {"one number", "<Dialog id='d' pos='10' start_text='s'/>", false, 0, 0, nullptr},
        {"id missing", "<Dialog start_text='s'/>", false, 0, 0, "Attribute \"id\" not found"},
        {"id empty fails silently", "<Dialog id='' start_text='s'/>", false, 0, 0, nullptr},
        {"start text missing", "<Dialog id='d'/>", false, 0, 0, "Attribute \"start_text\" not found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of what is expected, so a result that was never written cannot
        // pass.
        bool ok = !c.ok;
        auto dialog = Parse(c.xml, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(dialog->m_pos[0], c.x);
        EXPECT_EQ(dialog->m_pos[1], c.y);
        EXPECT_EQ(m_reports, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }

    bool ok = false;
    auto dialog = Parse("<Dialog id='d' start_text='s'><Theme id='a' enabled='0' text='t'/>"
                        "<Theme id='b' enabled='0' caption='c' text='t'><Fake/></Theme></Dialog>",
                        &ok);
    // One bad theme does not fail the dialogue: theme a lacks its caption, is reported, and the
    // reading goes on to theme b.
    EXPECT_TRUE(ok);
    // The theme that failed stays, with what it read and no group.
    ASSERT_EQ(dialog->m_themes.size(), 2u);
    EXPECT_EQ(dialog->m_themes[0]->id, L"a");
    EXPECT_TRUE(dialog->m_themes[0]->group.empty());
    EXPECT_EQ(m_reports, std::vector<std::string>{"Attribute \"caption\" not found"});
    EXPECT_FALSE(dialog->m_themes[1]->enabled);
    // The group is named from the scene, the theme id and a fixed ending, so the hall_ part comes
    // from the scene this class creates.
    EXPECT_EQ(dialog->m_themes[1]->group, L"hall_b_OnActionTheme");
    EXPECT_NE(m_scene.GetActionData(L"hall_b_OnActionTheme"), nullptr);
    EXPECT_EQ(dialog->GetEnabledThemeCount(), 0);
    dialog->SetThemeEnabled(L"b", true);
    // An id that no theme has changes nothing, as the count of one below shows.
    dialog->SetThemeEnabled(L"nothing", true);
    EXPECT_EQ(dialog->GetEnabledThemeCount(), 1);
    // With theme 0 disabled, the first line on the panel is theme 1. A line past the last enabled
    // theme gives -1.
    EXPECT_EQ(dialog->GetThemeIndexByLine(0), 1);
    EXPECT_EQ(dialog->GetThemeIndexByLine(1), -1);
}

TEST_F(QstDialogs, SavedStateRoundTripsAndBadStatesAreRefusedWhole)
{
    auto dialog = Parse("<Dialog id='d' start_text='s'><Theme id='a' enabled='1' caption='c' text='t'/>"
                        "<Theme id='b' enabled='0' caption='c' text='t'/>"
                        "<Theme id='c' enabled='1' caption='c' text='t'/></Dialog>");
    dialog->m_activeTheme = 1;
    dialog->m_themes[1]->complete = true;
    dialog->m_startText = L"later";
    const std::string saved = Save(*dialog);
    // The saved form has its own attribute names: activ_theme and enable, where the dialogue file
    // has enabled. Profiles already written hold these spellings, so they have to stay.
    EXPECT_EQ(saved, "<Dialog id=\"d\" start_text=\"later\" activ_theme=\"1\"><Theme id=\"a\" enable=\"1\" "
                     "complete=\"0\" /><Theme id=\"b\" enable=\"0\" complete=\"1\" /><Theme id=\"c\" "
                     "enable=\"1\" complete=\"0\" /></Dialog>");
    // Themes a and b start with the opposite enabled flags, so an equal save afterwards shows that
    // loading really set them.
    auto restored = Parse("<Dialog id='d' start_text='s'><Theme id='a' enabled='0' caption='c' text='t'/>"
                          "<Theme id='b' enabled='1' caption='c' text='t'/>"
                          "<Theme id='c' enabled='1' caption='c' text='t'/></Dialog>");
    ASSERT_TRUE(Load(*restored, saved));
    EXPECT_EQ(Save(*restored), saved);

    struct Case
    {
        const char* what;
        std::string state;
        bool ok;
        int active;
        bool aEnabled, aComplete;
    };
    // Before each case theme a is complete and enabled, none chosen.
    const std::vector<Case> cases = {
        {"complete 0 never clears", "<Dialog start_text='x' activ_theme='0'><Theme id='a' enable='1' complete='0'/></Dialog>",
         true, 0, true, true},
        {"unknown theme skipped", "<Dialog start_text='x' activ_theme='2'><Theme id='zz' enable='0'/>"
                                  "<Theme id='a' enable='0'/></Dialog>",
         true, 2, false, true},
        {"chosen index out of range", "<Dialog start_text='x' activ_theme='3'/>", true, -1, true, true},
        {"negative index", "<Dialog start_text='x' activ_theme='-5'/>", true, -1, true, true},
        {"no start text", "<Dialog activ_theme='1'><Theme id='a' enable='0'/></Dialog>", false, -1, true, true},
        {"empty start text", "<Dialog start_text='' activ_theme='1'/>", false, -1, true, true},
        {"no chosen theme", "<Dialog start_text='x'/>", false, -1, true, true},
        {"theme without enable", "<Dialog start_text='x' activ_theme='1'><Theme id='a' enable='0'/>"
                                 "<Theme id='b'/></Dialog>",
         false, -1, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto d = Parse("<Dialog id='d' start_text='s'><Theme id='a' enabled='1' caption='c' text='t'/>"
                       "<Theme id='b' enabled='0' caption='c' text='t'/>"
                       "<Theme id='c' enabled='1' caption='c' text='t'/></Dialog>");
        // Loading can set this flag but never clears it, which shows only if it is set beforehand.
        d->m_themes[0]->complete = true;
        m_log.entries.clear();
        // A refused state must change nothing at all. In the last case theme a is read with enable
        // 0 before theme b turns out to lack the attribute, and a still has to stay enabled.
        EXPECT_EQ(Load(*d, c.state), c.ok);
        // With three themes the valid indexes are 0 to 2. An index outside them, such as 3 or -5,
        // is not a reason to refuse the state; it only leaves no theme chosen.
        EXPECT_EQ(d->m_activeTheme, c.active);
        EXPECT_EQ(d->m_themes[0]->enabled, c.aEnabled);
        EXPECT_EQ(d->m_themes[0]->complete, c.aComplete);
        EXPECT_EQ(d->m_startText, c.ok ? L"x" : L"s");
        // A refused state leaves one line in the log.
        EXPECT_EQ(m_log.entries.size(), c.ok ? 0u : 1u);
    }
}

TEST_F(QstDialogs, PanelLayoutAndLines)
{
    // The path steps out of the scenes' folder into data.dat/gui, where the panel looks for its
    // pieces.
    WritePicture("../gui/qstdialog", kFrame);
    auto dialog = Parse(kTalk);
    // The panel fades in from zero at 3 per second, so one second is more than enough to make it
    // fully visible.
    dialog->Update(1.0f);
    ASSERT_EQ(dialog->GetEnabledThemeCount(), 3);
    // Without the dialogue font the text height is the margin alone, and texts are not drawn.
    const Boxes three = Draw(*dialog);
    EXPECT_EQ(dialog->m_textHeight, 50.0f);
    // The panel runs from 50 to 275, 225 px: the corner pieces give 200 + 100, the text 50, and
    // three themes -200 + 3 * 25 = -125. The expected boxes are listed in ascending order, not in
    // the order of the picture's rows.
    EXPECT_EQ(three, (Boxes{{100, 50, 120, 250},
                            {100, 175, 120, 250},
                            {100, 175, 120, 275},
                            {110, 60, 530, 218},
                            {120, 50, 520, 70},
                            {120, 255, 520, 275},
                            {130, 125, 510, 129},
                            {520, 50, 540, 250},
                            {520, 175, 540, 275},
                            {525, 175, 540, 250}}));

    // Rows of 25 px below the text, 400 px wide from the text's left edge (140, 140).
    struct Hit
    {
        int x, y, line;
    };
    for (const Hit& h : std::vector<Hit>{{140, 140, 0},
                                         {539, 140, 0},
                                         {540, 140, -1},
                                         {139, 140, -1},
                                         {200, 165, 1},
                                         {200, 214, 2},
                                         {200, 215, -1},
                                         {200, 139, -1}})
        EXPECT_EQ(dialog->HitTestLine(h.x, h.y), h.line) << h.x << "," << h.y;

    // One more theme: the panel grows by a line, the text height stays.
    dialog->SetThemeEnabled(L"ask_way", true);
    const Boxes four = Draw(*dialog);
    EXPECT_EQ(dialog->m_textHeight, 50.0f);
    // The third box is the lower left corner piece, moved from 175 to 200 by the new line.
    EXPECT_EQ(four[2], (std::vector<int>{100, 200, 120, 300}));
    // The same point gave -1 with three themes; now it is the fourth line.
    EXPECT_EQ(dialog->HitTestLine(200, 215), 3);
    EXPECT_EQ(dialog->GetThemeIndexByLine(1), 1);
}

// Up to fourteen themes the height is 25 px each less 200, so 14 gives 350 - 200 = 150. At fifteen
// only 100 is taken off, 375 - 100 = 275, and the panel grows by 125 px at once instead of 25.
TEST_F(QstDialogs, ThemesHeightJumpsAtFifteen)
{
    EXPECT_EQ(QstDlg::ThemesHeight(0), -200);
    EXPECT_EQ(QstDlg::ThemesHeight(14), 150);
    EXPECT_EQ(QstDlg::ThemesHeight(15), 275);
}

TEST_F(QstDialogs, ChoosingRunsTheGroupOnceAndClosingResets)
{
    WritePicture("../gui/qstdialog", kFrame);
    auto dialog = Parse(kTalk);
    Draw(*dialog);
    // No hovered line: nothing.
    dialog->OnMouseDown(0, 0);
    EXPECT_EQ(dialog->m_activeTheme, -1);

    dialog->OnMouseMove(150, 145);
    EXPECT_EQ(dialog->m_hoveredLine, 0);
    // The click takes the line that the last mouse move left hovered, not its own coordinates,
    // which is why 0,0 works. The second click on the same theme must not run its group again.
    dialog->OnMouseDown(0, 0);
    dialog->OnMouseDown(0, 0);
    EXPECT_EQ(m_scene.runs, std::vector<std::wstring>{L"hall_way_OnActionTheme"});
    EXPECT_EQ(dialog->m_activeTheme, 0);
    EXPECT_TRUE(dialog->m_themes[0]->complete);
    // The third line is the fourth theme, skipping the disabled one.
    dialog->OnMouseMove(150, 195);
    dialog->OnMouseDown(0, 0);
    EXPECT_EQ(dialog->m_activeTheme, 3);

    // Fading: up by 3 per second, and closing clears the scene's current dialogue at zero.
    m_scene.m_curDialog = L"talk";
    dialog->Update(0.1f);
    EXPECT_FLOAT_EQ(dialog->m_alpha, 0.3f);
    dialog->Close();
    // The fade out runs at the same speed: 0.3 - 0.15 leaves 0.15, so the dialogue is still
    // current after this step. The longer step below would go far under zero, and the alpha must
    // stop at exactly 0.
    dialog->Update(0.05f);
    EXPECT_EQ(m_scene.m_curDialog, L"talk");
    dialog->Update(1.0f);
    EXPECT_EQ(dialog->m_alpha, 0.0f);
    EXPECT_TRUE(m_scene.m_curDialog.empty());

    // Made current again: the opening text, the complete flags kept.
    dialog->Reset();
    // The choice and the closing state are dropped, while a theme once chosen stays complete when
    // the dialogue is opened again.
    EXPECT_EQ(dialog->m_activeTheme, -1);
    EXPECT_FALSE(dialog->m_closing);
    EXPECT_TRUE(dialog->m_themes[0]->complete);
}

TEST_F(QstDialogs, AHalfReadDialogueDraws)
{
    WritePicture("../gui/qstdialog", kFrame);
    bool ok = true;
    auto dialog = Parse("<Dialog pos='5,5'/>", &ok);
    EXPECT_FALSE(ok);
    dialog->Update(1.0f);
    // Nine boxes, against ten for the dialogue with three themes in the layout test.
    EXPECT_EQ(Draw(*dialog).size(), 9u);
    // No picture set at all: nothing to draw, no fault.
    std::filesystem::remove_all("data.dat/gui");
    // A new dialogue is made after the folder is gone, so nothing loaded for the earlier one can
    // be drawn here.
    auto bare = Parse("<Dialog/>");
    bare->Update(1.0f);
    EXPECT_TRUE(Draw(*bare).empty());
}

} // namespace
