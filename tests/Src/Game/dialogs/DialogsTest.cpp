// The game's dialogs over picture sets written into a temp data folder: the question box's layout
// and text line, the exit question, the in-game menu, the options dialog, the credits and the pause
// overlay, with a game whose window, cursor, main menu and shutdown are recorded.
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "QuestTest.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/app/PauseWidget.h"
#include "Src/Game/dialogs/GameMenu.h"
#include "Src/Game/dialogs/OptionsDialog.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/TorvinSlider.h"
#include "Src/Game/menus/AboutScreen.h"
#include "Src/Game/story/DialogYesNo.h"
#include "Src/Game/story/ExitDialog.h"
#include "Platform/Bass/BassTest.h"
#include "Support/FakeRender.h"
#include "Support/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Stands in for the real game: each override counts its call, returns a flag the test has set or
// stores the value, so no window is touched and nothing shuts down. The fixture zeroes the
// counters and flags before each test, because the same object may serve several tests.
class DialogsGame : public Game
{
public:
    void ShowMainMenu() override { ++mainMenuShown; }
    void RequestShutdown() override { ++shutdowns; }
    bool IsWindowed() const override { return windowed; }
    bool IsWindowLargerThanScreen() override { return largerThanScreen; }
    void SwitchWindowMode() override { ++switches; }
    // Writes the field inherited from Game, which the cursor test reads back after clicking the
    // cursor buttons.
    void SetCustomCursor(bool custom) override { mCustomCursor = custom; }

    int mainMenuShown = 0;
    int shutdowns = 0;
    int switches = 0;
    bool windowed = false;
    bool largerThanScreen = false;
};

} // namespace

namespace app
{

// Makes the application a DialogsGame. The unchecked cast in TheDialogsGame() is valid only as
// long as this returns that type.
Application* CreateApplication()
{
    return new DialogsGame;
}

} // namespace app

namespace
{

using quest_test::LayerRow;

DialogsGame* TheDialogsGame()
{
    return static_cast<DialogsGame*>(quest_test::TheGame());
}

// Three pictures of a button group at one place.
void AddButton(std::vector<LayerRow>& rows, const std::string& prefix, int x, int y, int w, int h,
               const char* pressed = "pr")
{
    // The pressed state has a variable name because the on/off buttons pass "ac" for it. The loop
    // then meets "ac" twice and the name check below drops the second, leaving two pictures
    // instead of three.
    for (const char* state : {"in", "ac", pressed})
    {
        // The index is the row count so far, so a button added later gets higher indices than the
        // rows before it. It also shifts the colour, giving each picture its own.
        const int ind = int(rows.size());
        if (std::find_if(rows.begin(), rows.end(), [&](const LayerRow& r) { return r.name == prefix + state; }) ==
            rows.end())
            rows.push_back({prefix + state, x, y, w, h, ind, 0xFF3C5AA0u + uint32_t(ind)});
    }
}

// The question set with "back" at (bx, by) and the given width.
std::vector<LayerRow> QuestionRows(int bx, int by, int width = 400, bool buttons = true)
{
    // The order matters to callers: the placement test takes rows[1] as "text". With "back" at (0,
    // 0) that row is the box (20, 20, 360, 60), from which the exit test derives its caption
    // position.
    std::vector<LayerRow> rows = {{"back", bx, by, width, 250, 0, 0xFF302040u},
                                  {"text", bx + 20, by + 20, 360, 60, 1, 0x00000000u},
                                  {"profile", bx + 40, by + 100, 320, 40, 2, 0xFF101010u},
                                  {"profile_text", bx + 50, by + 105, 300, 30, 3, 0x00000000u}};
    // Without the buttons the set still loads, but it has no yes or no pictures. The refusal test
    // uses this to make an exit question that cannot be answered.
    if (buttons)
    {
        AddButton(rows, "yes/changemode_", bx + 60, by + 170, 100, 50);
        AddButton(rows, "no/changemode_", bx + 240, by + 170, 100, 50);
    }
    return rows;
}

// The options set, "back" off the origin, each placeholder a 200 x 40 box.
std::vector<LayerRow> OptionsRows(bool withClose = true)
{
    std::vector<LayerRow> rows = {{"back", 150, 80, 724, 600, 0, 0xFF283040u},
                                  {"title", 400, 90, 224, 40, 1, 0xFF506070u},
                                  {"astralax_logo", 700, 600, 100, 50, 2, 0xFF808000u}};
    // Rows start at 140 and step by 60, so "wightscreen" lands at 200, "cursor" at 260 and
    // "changemode" at 500, the same heights as their buttons below.
    int y = 140;
    for (const char* place : {"options", "wightscreen", "cursor", "sound", "ambient", "music", "changemode"})
    {
        rows.push_back({std::string("placeholders/") + place, 200, y, 200, 40, int(rows.size()), 0x00000000u});
        y += 60;
    }
    // Leaving out the close button gives an options set that loads but has no way out, which
    // OpenDialog has to refuse.
    if (withClose)
        AddButton(rows, "buttons/close/close_", 600, 620, 120, 40);
    AddButton(rows, "buttons/changemode/changemode_", 450, 500, 160, 40);
    // The on and off buttons of a pair share one place, since only one of the two is meant to be
    // seen at a time.
    AddButton(rows, "buttons/wightscreen_on/wightscreen_", 450, 200, 40, 40, "ac");
    AddButton(rows, "buttons/wightscreen_off/wightscreen_", 450, 200, 40, 40, "ac");
    AddButton(rows, "buttons/cursor_on/cursor_", 450, 260, 40, 40, "ac");
    AddButton(rows, "buttons/cursor_off/cursor_", 450, 260, 40, 40, "ac");
    int line = 320;
    for (const char* track : {"scroll/sound_line", "scroll/music_line", "scroll/ambient_line"})
    {
        rows.push_back({track, 450, line, 208, 10, int(rows.size()), 0xFF808080u});
        line += 60;
    }
    rows.push_back({"scroll/dot_in", 450, 315, 20, 20, int(rows.size()), 0xFFFFFFFFu});
    return rows;
}

std::vector<LayerRow> GameMenuRows(bool close, bool resume)
{
    // A 400 x 500 "back" at (312, 134) is already centred on a 1024 x 768 screen: (1024 - 400) / 2
    // = 312 and (768 - 500) / 2 = 134. The menu's hit rectangle is therefore expected at the same
    // numbers.
    std::vector<LayerRow> rows = {{"back", 312, 134, 400, 500, 0, 0xFF302040u}};
    if (close)
        AddButton(rows, "close/", 660, 140, 40, 40);
    if (resume)
        AddButton(rows, "resume/resume_", 412, 250, 200, 60);
    AddButton(rows, "options/options_", 412, 350, 200, 60);
    AddButton(rows, "menu/menu_", 412, 450, 200, 60);
    return rows;
}

class Dialogs : public quest_test::QuestTest
{
protected:
    // The game and the profile are reached through pointers that outlive the fixture, so whatever
    // an earlier test left in them is reset here, before the test body runs.
    Dialogs()
    {
        game->mainMenuShown = game->shutdowns = game->switches = 0;
        game->windowed = game->largerThanScreen = false;
        game->mGameMenuOpen = false;
        m_prof.RenameProfile(L"");
        m_prof.Clear();
    }
    // The frames go first, and the update works off what is still queued, while the game and
    // profile that the dialogs use are in their normal state. The fonts are emptied so that a
    // later test has a font only if it loads one itself.
    ~Dialogs() override
    {
        m_frames.RemoveAllFrames(true, false);
        m_frames.Update(0);
        for (auto& font : game->mFonts)
            font = {};
        m_prof.Clear();
    }

    // The assertion returns from this helper only. If loading fails, the test is marked as failed
    // but its body goes on.
    void LoadBlockFont(int slot)
    {
        const std::wstring blocks = base::StringToWString(std::string(CORVANE_FONT_FIXTURES_DIR) + "/blocks", 1);
        ASSERT_EQ(game->LoadFont(blocks, 0.0f, game->mFonts[slot]), CV_OK);
    }
    // The frame the dialog is added as, made current at once.
    template <class D> D* Show(D* dialog, const wchar_t* set)
    {
        // A refused dialog gives null, so callers check the result before using it. An accepted
        // one is only a pending add until the frame manager updates, hence the zero-length update
        // that follows.
        if (!OpenDialog(&m_frames, dialog, set))
            return nullptr;
        EXPECT_EQ(m_frames.Update(0), CV_OK);
        return dialog;
    }
    // Compares addresses and never looks into the frame, so a test can ask about a dialog that has
    // already been removed and destroyed.
    bool Shown(const widget::Frame* frame) const
    {
        for (const auto& entry : m_frames.GetFrames())
            if (entry.first == frame)
                return true;
        return false;
    }
    // The log keeps growing during a test, so callers compare the count before and after a step
    // instead of expecting a fixed number.
    size_t LogLines(const std::wstring& part) const
    {
        return size_t(std::count_if(m_log.entries.begin(), m_log.entries.end(),
                                    [&](const std::wstring& e) { return e.find(part) != std::wstring::npos; }));
    }
    // Opening and closing take effect in the frame manager's updates, not in the click itself. A
    // few frames of 1/60 s let a queued add or a close finish before the test looks at the result.
    void Settle(int frames = 3)
    {
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(m_frames.Update(1.0f / 60), CV_OK);
    }

    // Set before the constructor body runs, which already uses both game and m_prof.
    DialogsGame* game = TheDialogsGame();
    Prof& m_prof = *Prof::Instance();
    widget::FrameManager m_frames;
};

// ---- the question box

TEST_F(Dialogs, TheQuestionIsCentredByIntegerHalves)
{
    struct Case
    {
        int width;
        int x;
    };
    // The odd width tells integer from float halving: (1024 - 1023) / 2 is 0, where a float would
    // give 0.5 and put the pictures between pixels. For 600 it is 424 / 2 = 212.
    for (const Case& c : {Case{1024, 0}, Case{1023, 0}, Case{600, 212}})
    {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/dialog_yes_no_final", QuestionRows(0, 0, c.width)));
        DialogYesNo dialog(L"a", L"", false, nullptr, false, game);
        ASSERT_EQ(dialog.Init(), CV_OK);
        EXPECT_EQ(dialog.GetDialogRect().x, c.x);
        EXPECT_EQ(dialog.GetDialogRect().y, (768 - 250) / 2);
        // The root layer has to agree with the rectangle, otherwise the pictures and the area that
        // takes clicks would drift apart.
        EXPECT_EQ(dialog.GetLayer()->GetPosition().x, float(c.x));
    }
}

TEST_F(Dialogs, TheTextLineRefusesWhatItCannotShow)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/dialog_yes_no_final", QuestionRows(0, 0)));
    struct Case
    {
        const char* what;
        bool font;
        std::wstring text;
        wchar_t key;
        std::wstring expected;
    };
    // These two lengths sit on either side of the limit: a line of 20 still takes a letter and
    // becomes 21, while a line of 21 stays as it is.
    const std::wstring twenty(20, L'a'), twentyOne(21, L'a');
    const Case cases[] = {
        {"the twenty-first", true, twenty, L'b', twenty + L"b"},
        {"no twenty-second", true, twentyOne, L'b', twentyOne},
        {"no space", true, L"ab", L' ', L"ab"},
        {"nothing the font lacks", true, L"ab", L'Z', L"ab"},
        {"backspace on an empty line", true, L"", L'\b', L""},
        {"backspace as a character", true, L"ab", L'\b', L"a"},
        {"no font, no letter", false, L"ab", L'c', L"ab"},
        {"no font, backspace still works", false, L"ab", L'\b', L"a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The font slot belongs to the game and survives from one case to the next, so a case
        // without a font must empty it explicitly.
        if (c.font)
            LoadBlockFont(kButtonCaptionFont);
        else
            game->mFonts[kButtonCaptionFont] = {};
        DialogYesNo dialog(L"name", c.text, true, nullptr, false, game);
        ASSERT_EQ(dialog.Init(), CV_OK);
        // The character goes straight to the dialog, so focus and the frame manager play no part
        // in the result.
        dialog.OnKeyChar(c.key);
        EXPECT_EQ(dialog.GetText(), c.expected);
    }
    // Backspace as a key, on a field that is not shown.
    DialogYesNo hidden(L"", L"ab", false, nullptr, false, game);
    // This box is never initialised, so deleting a character must work on the stored text alone,
    // without layers or a font.
    hidden.OnKeyDown(input::KeyboardButton(8));
    EXPECT_EQ(hidden.GetText(), L"a");
}

// The boxes drawn by the dialog's own texts, and the box of its "back" as drawn.
struct Drawn
{
    // Boxes are left, top, right, bottom, so a width is box[2] - box[0]. Empty when no drawn box
    // had the size of "back".
    std::vector<int> back;
    std::vector<std::vector<int>> texts;
};

// Draws twice to tell pictures from texts: first the layer tree, where "back" is recognised by its
// size alone, then only PostDraw, whose boxes are the dialog's own texts. The dialog is passed as
// both frame and listener because it plays both parts. If several boxes have the size of "back",
// the last one counts.
Drawn DrawDialog(widget::Frame& dialog, widget::WidgetListener& listener, int backWidth, int backHeight)
{
    Drawn drawn;
    quest_test::Frame([&](render::Graphics& g) { dialog.GetLayer()->DrawTree(&g); });
    for (const std::vector<int>& box : quest_test::DrawnBoxes())
        if (box[2] - box[0] == backWidth && box[3] - box[1] == backHeight)
            drawn.back = box;
    quest_test::Frame([&](render::Graphics& g) { listener.PostDraw(&g, dialog.GetLayer()); });
    drawn.texts = quest_test::DrawnBoxes();
    return drawn;
}

// Every box inside the placeholder as the dialog shows it: where "back" is drawn, moved by the
// placeholder's offset from "back" in the picture set.
void ExpectInside(const std::vector<std::vector<int>>& boxes, const std::vector<int>& back, int bx, int by,
                  const LayerRow& place)
{
    // Catches a "back" that DrawDialog did not find, before its corners are read. The next check
    // keeps a dialog that drew no text from passing unnoticed.
    ASSERT_EQ(back.size(), 4u);
    ASSERT_FALSE(boxes.empty());
    // With "back" at (100, 50) in the set, "text" at (120, 70) and "back" drawn at (312, 259), the
    // corner is (332, 279), so a 360 x 60 placeholder ends at (692, 339).
    const int left = back[0] + place.x - bx, top = back[1] + place.y - by;
    for (const std::vector<int>& box : boxes)
    {
        EXPECT_GE(box[0], left);
        EXPECT_GE(box[1], top);
        EXPECT_LE(box[2], left + place.width);
        EXPECT_LE(box[3], top + place.height);
    }
}

TEST_F(Dialogs, EveryTextStandsOnItsPlaceholderAndMovesWithTheDialog)
{
    LoadBlockFont(kButtonCaptionFont);
    // "back" off the origin of its set.
    const int bx = 100, by = 50;
    // With "back" at (0, 0) a position in the set and an offset from "back" are the same number.
    // Moving it to (100, 50) makes a mix-up of the two show as misplaced text.
    const std::vector<LayerRow> rows = QuestionRows(bx, by);
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/dialog_yes_no_final", rows));
    DialogYesNo question(L"abc", L"", false, nullptr, false, game);
    ASSERT_EQ(question.Init(), CV_OK);
    const Drawn drawn = DrawDialog(question, question, 400, 250);
    ExpectInside(drawn.texts, drawn.back, bx, by, rows[1]);

    // Halfway through a slide the text is where the dialog is, not where it ends up.
    layer::Layer* root = question.GetLayer();
    const math::Point3 end = root->GetPosition();
    // Moves the root by hand, 200 left and 30 down, to imitate a moment in the slide without
    // depending on its timing.
    root->SetPosition(math::Point3(end.x - 200.0f, end.y + 30.0f, 0.0f));
    const Drawn sliding = DrawDialog(question, question, 400, 250);
    ExpectInside(sliding.texts, sliding.back, bx, by, rows[1]);
    ASSERT_FALSE(sliding.texts.empty());
    // Being inside the placeholder would allow some play. This pins the text to the dialog's exact
    // horizontal shift.
    EXPECT_EQ(sliding.texts[0][0], drawn.texts[0][0] - 200);

    // The options' labels on their placeholders, the dialog's "back" off the origin too.
    const std::vector<LayerRow> options = OptionsRows();
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/options_final", options));
    OptionsDialog dialog(game);
    ASSERT_EQ(dialog.Init(), CV_OK);
    const Drawn labels = DrawDialog(dialog, dialog, 724, 600);
    // One text per placeholder row, each inside its own.
    for (const OptionsDialog::Label& label : OptionsDialog::kLabels)
    {
        SCOPED_TRACE(base::WStringToString(label.textId, base::STRING_MODE_UTF8));
        // Labels name their placeholder as a wide string and the rows hold narrow ones, so the row
        // name is converted before comparing.
        const auto place = std::find_if(options.begin(), options.end(), [&](const LayerRow& r)
                                        { return base::StringToWString(r.name, 1) == label.placeholder; });
        ASSERT_NE(place, options.end());
        std::vector<std::vector<int>> inRow;
        // Picks out the texts of one row. Rows are 40 high and start 60 apart, so 20 pixels of
        // slack on each side reach the neighbouring rows without taking in their texts, and leave
        // room for a small offset between set and screen. The width limit drops wider texts. If
        // nothing is left, ExpectInside fails on the empty list.
        for (const std::vector<int>& box : labels.texts)
            if (box[1] >= place->y - 20 && box[3] <= place->y + place->height + 20 && box[2] - box[0] < 100)
                inRow.push_back(box);
        ExpectInside(inRow, labels.back, 150, 80, *place);
    }
}

// ---- the exit question

TEST_F(Dialogs, ExitYesClosesAndEndsTheGameNoOnlyCloses)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/dialog_yes_no_final", QuestionRows(0, 0)));
    LoadBlockFont(kButtonCaptionFont);
    ExitDialog* exit = Show(new ExitDialog(game), kQuestionPictureSet);
    ASSERT_NE(exit, nullptr);
    ASSERT_NE(exit->GetCaption(), nullptr);
    // The caption centred on "text" (20, 20, 360, 60).
    EXPECT_FLOAT_EQ(exit->GetCaption()->GetPosition().x, 200.0f);
    EXPECT_FLOAT_EQ(exit->GetCaption()->GetPosition().y, 50.0f);
    exit->OnButtonClick(exit->GetNoButton());
    // Checked before any update too, so a shutdown asked for within the click itself would be
    // caught.
    EXPECT_EQ(game->shutdowns, 0);
    Settle();
    EXPECT_FALSE(Shown(exit));

    // The first dialog is gone after Settle, so yes needs a new one.
    exit = Show(new ExitDialog(game), kQuestionPictureSet);
    ASSERT_NE(exit, nullptr);
    exit->OnButtonClick(exit->GetYesButton());
    // In the same call, after the close.
    EXPECT_EQ(game->shutdowns, 1);
    // The click disables the dialog but leaves it in the manager until later updates, so it can
    // still be read here, though not after Settle.
    EXPECT_TRUE(exit->IsDisabled());
    Settle();
    EXPECT_FALSE(Shown(exit));
}

// ---- no dialog without a way out

TEST_F(Dialogs, ADialogThatCannotBeBuiltIsNotShown)
{
    struct Case
    {
        const char* what;
        // Writing and making are stored as functions so that each dialog is built only after its
        // own picture set is on disk. The order of the cases matters: the first needs the question
        // set to be absent, and the second writes it.
        std::function<void()> write;
        std::function<widget::Frame*()> make;
        const wchar_t* set;
    };
    // A lambda cannot capture the member "game" by name, so a local copy is captured instead.
    DialogsGame* g = game;
    const Case cases[] = {
        {"exit without its set", [] {}, [g] { return new ExitDialog(g); }, kQuestionPictureSet},
        {"exit without button pictures",
         [] { test::WriteLayerFolder("data.dat/gui/dialog_yes_no_final", QuestionRows(0, 0, 400, false)); },
         [g] { return new ExitDialog(g); }, kQuestionPictureSet},
        {"options without close",
         [] { test::WriteLayerFolder("data.dat/gui/options_final", OptionsRows(false)); },
         [g] { return new OptionsDialog(g); }, OptionsDialog::kPictureSet},
        {"in-game menu without close and resume",
         [] { test::WriteLayerFolder("data.dat/gui/game_menu", GameMenuRows(false, false)); },
         [g] { return new GameMenu(nullptr, g); }, GameMenu::kPictureSet},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.write();
        const size_t before = LogLines(L"is not shown");
        // A refusal must show in three ways: a false result, nothing queued in the manager and
        // exactly one new log line.
        EXPECT_FALSE(OpenDialog(&m_frames, c.make(), c.set));
        EXPECT_TRUE(m_frames.GetPendingAdds().empty());
        EXPECT_EQ(LogLines(L"is not shown"), before + 1);
    }
    // The question box keeps its plain-rectangle way out, so it is still asked.
    std::filesystem::remove_all("data.dat/gui/dialog_yes_no_final");
    EXPECT_TRUE(OpenDialog(&m_frames, new DialogYesNo(L"a", L"", false, nullptr, false, game), kQuestionPictureSet));
}

// ---- the in-game menu

class MenuAnswers : public GameMenuListener
{
public:
    void OnGameMenuResume() override { heard.push_back("resume"); }
    void OnGameMenuOptions() override { heard.push_back("options"); }
    void OnGameMenuExit() override { heard.push_back("exit"); }
    // Answers in the order they arrived, so a test can check both what was told and that nothing
    // else was.
    std::vector<std::string> heard;
};

TEST_F(Dialogs, TheInGameMenuAnswersAndAsksBeforeLeaving)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/game_menu", GameMenuRows(true, true)));
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/dialog_yes_no_final", QuestionRows(0, 0)));
    MenuAnswers answers;
    GameMenu* menu = Show(new GameMenu(&answers, game), GameMenu::kPictureSet);
    ASSERT_NE(menu, nullptr);
    // The menu is built directly here, so the test sets the flag itself. What it checks is when
    // the flag is cleared again.
    game->mGameMenuOpen = true;
    // Its hit rectangle is "back" where the set has it.
    EXPECT_FLOAT_EQ(menu->GetHitRect().x, 312.0f);
    EXPECT_FLOAT_EQ(menu->GetHitRect().y, 134.0f);

    menu->OnButtonClick(menu->GetOptionsButton());
    Settle();
    EXPECT_TRUE(Shown(menu));

    // Main menu asks; no keeps the menu with nothing told.
    menu->OnButtonClick(menu->GetMainMenuButton());
    // The question is only queued at this point. It is read from the pending list now and becomes
    // a frame in the Settle below.
    ASSERT_EQ(m_frames.GetPendingAdds().size(), 1u);
    auto* question = dynamic_cast<DialogYesNo*>(m_frames.GetPendingAdds()[0].frame);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetCaption(), lang::Lang::Get(L"Interface", L"ExitCaption"));
    // With the menu as listener, the answer comes back to the menu, which decides what to tell the
    // board.
    EXPECT_EQ(question->GetDialogListener(), menu);
    Settle();
    question->Answer(false);
    Settle();
    EXPECT_TRUE(Shown(menu));
    EXPECT_TRUE(game->mGameMenuOpen);
    EXPECT_EQ(answers.heard, (std::vector<std::string>{"options"}));

    // Yes: the menu closes and the board hears exit; the flag goes with the menu object.
    menu->OnButtonClick(menu->GetMainMenuButton());
    Settle();
    question = nullptr;
    // This time the question has already been added, so it is looked for among the shown frames.
    for (const auto& entry : m_frames.GetFrames())
        if (auto* q = dynamic_cast<DialogYesNo*>(entry.first))
            question = q;
    ASSERT_NE(question, nullptr);
    question->Answer(true);
    // The board hears exit within the answer itself, while the menu is merely disabled. The flag
    // stays set until the menu has really gone, as the checks on both sides of Settle show.
    EXPECT_EQ(answers.heard, (std::vector<std::string>{"options", "exit"}));
    EXPECT_TRUE(menu->IsDisabled());
    EXPECT_TRUE(game->mGameMenuOpen);
    Settle();
    EXPECT_FALSE(Shown(menu));
    EXPECT_FALSE(game->mGameMenuOpen);

    // Resume and close.
    for (bool resume : {true, false})
    {
        SCOPED_TRACE(resume);
        answers.heard.clear();
        menu = Show(new GameMenu(&answers, game), GameMenu::kPictureSet);
        ASSERT_NE(menu, nullptr);
        game->mGameMenuOpen = true;
        menu->OnButtonClick(resume ? menu->GetResumeButton() : menu->GetCloseButton());
        EXPECT_EQ(answers.heard, resume ? std::vector<std::string>{"resume"} : std::vector<std::string>{});
        EXPECT_TRUE(game->mGameMenuOpen);
        Settle();
        EXPECT_FALSE(Shown(menu));
        EXPECT_FALSE(game->mGameMenuOpen);
    }
}

// ---- the options dialog

TEST_F(Dialogs, TheOptionsStoreTheVolumesWithSixDigitsOnClose)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/options_final", OptionsRows()));
    struct Case
    {
        float value;
        const char* stored;
    };
    // Six significant digits, rounded, with no trailing zeros: 1/3 becomes 0.333333, 0.1234567
    // rounds up to 0.123457, and whole values lose their point.
    for (const Case& c : {Case{0.0f, "0"}, Case{1.0f, "1"}, Case{0.5f, "0.5"}, Case{1.0f / 3.0f, "0.333333"},
                          Case{0.1234567f, "0.123457"}})
    {
        SCOPED_TRACE(c.stored);
        OptionsDialog* options = Show(new OptionsDialog(game), OptionsDialog::kPictureSet);
        ASSERT_NE(options, nullptr);
        for (TorvinSlider* slider : {options->GetSoundSlider(), options->GetMusicSlider(), options->GetAmbientSlider()})
            slider->CommitValue(c.value, true);
        options->OnButtonClick(options->GetCloseButton());
        // Read before Settle, so the values must be written in the click on close and not when the
        // dialog is destroyed.
        for (const char* key : {"SoundVolume", "MusicVolume", "AmbientVolume"})
            EXPECT_EQ(m_prof.GetString("Main", key), c.stored) << key;
        Settle();
        EXPECT_FALSE(Shown(options));
    }
}

TEST_F(Dialogs, EachSliderStartsAtThePlayersVolumeAndSetsItAtOnce)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/options_final", OptionsRows()));
    PlayerState& player = game->Player();
    // Three different values, set before the dialog is built, so that a slider wired to the wrong
    // volume is noticed.
    player.mSoundVolume = 0.25f;
    player.mMusicVolume = 0.75f;
    player.mAmbientVolume = 0.5f;
    OptionsDialog* options = Show(new OptionsDialog(game), OptionsDialog::kPictureSet);
    ASSERT_NE(options, nullptr);
    // Each slider starts at the player's volume, which the commit applies once.
    EXPECT_FLOAT_EQ(options->GetSoundSlider()->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(options->GetMusicSlider()->GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(SoundSystem::Instance()->GetSoundVolume(), 0.25f);
    EXPECT_FLOAT_EQ(SoundSystem::Instance()->GetMusicVolume(), 0.75f);
    EXPECT_FLOAT_EQ(AmbientSoundSystem::Instance()->GetVolume(), 0.5f);

    // Each commit must reach both the sound system that plays and the player's state, again with a
    // different value per slider.
    options->GetSoundSlider()->CommitValue(0.0f, true);
    options->GetMusicSlider()->CommitValue(0.5f, true);
    options->GetAmbientSlider()->CommitValue(1.0f, true);
    EXPECT_FLOAT_EQ(SoundSystem::Instance()->GetSoundVolume(), 0.0f);
    EXPECT_FLOAT_EQ(SoundSystem::Instance()->GetMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(AmbientSoundSystem::Instance()->GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(player.mSoundVolume, 0.0f);
    EXPECT_FLOAT_EQ(player.mMusicVolume, 0.5f);
    EXPECT_FLOAT_EQ(player.mAmbientVolume, 1.0f);
    // Nothing is stored before the close.
    EXPECT_EQ(m_prof.GetString("Main", "SoundVolume"), "");
}

TEST_F(Dialogs, AMovedSliderIsHeardAtOnce)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/options_final", OptionsRows()));
    // The audio layer anew, in pull mode, whatever a test before left.
    delete AmbientSoundSystem::InstancePtr();
    delete SoundSystem::InstancePtr();
    bass::Reset();
    ASSERT_TRUE(bass::InitPull());
    SoundSystem* sound = SoundSystem::Instance();
    // The effect is a 500 Hz tone and the music a 440 Hz one, so the level of each can be measured
    // separately in the same mixed output.
    TempTree::Write("sfx/long.wav", sound_test::ToneWav(500, 3.0));
    TempTree::Write("music/a.ogg", sound_test::Tone440());
    game->Player().mSoundVolume = game->Player().mMusicVolume = 0.5f;
    OptionsDialog* options = Show(new OptionsDialog(game), OptionsDialog::kPictureSet);
    ASSERT_NE(options, nullptr);
    sound->PlayMusic("music/a.ogg");
    sound->PlaySound("sfx/long", 1.0f);
    std::vector<float> output;
    // Pulls six blocks from the mixer by hand, updating the sound system after each. Every frame
    // holds two floats, one per channel, hence the doubled buffer here and the halved size given
    // to ToneLevel. Old output is dropped first, so a measurement covers only what came after the
    // last change.
    auto listen = [&]
    {
        output.clear();
        std::vector<float> block(size_t(sound_test::kFrameStep) * 2);
        for (int i = 0; i < 6; ++i)
        {
            bass::Mix(block.data(), sound_test::kFrameStep);
            output.insert(output.end(), block.begin(), block.end());
            sound->Update();
        }
    };
    listen();
    // A tone counts as 0.25 at full volume, so at 0.5 both are expected at 0.125.
    EXPECT_NEAR(sound_test::ToneLevel(output, 0, output.size() / 2, 500), 0.25 * 0.5, 0.02);
    EXPECT_NEAR(sound_test::ToneLevel(output, 0, output.size() / 2, 440), 0.25 * 0.5, 0.02);
    // While the knobs are still held: the sound up, the music down.
    options->OnSliderValueChanging(options->GetSoundSlider(), 1.0f);
    options->OnSliderValueChanging(options->GetMusicSlider(), 0.1f);
    listen();
    EXPECT_NEAR(sound_test::ToneLevel(output, 0, output.size() / 2, 500), 0.25, 0.02);
    EXPECT_NEAR(sound_test::ToneLevel(output, 0, output.size() / 2, 440), 0.25 * 0.1, 0.02);
    // The dialog's sliders act on the sound systems, so it is removed before they are deleted. The
    // reset then leaves no pull mode behind for later tests.
    m_frames.RemoveAllFrames(true, false);
    m_frames.Update(0);
    delete AmbientSoundSystem::InstancePtr();
    delete SoundSystem::InstancePtr();
    bass::Reset();
}

TEST_F(Dialogs, TheCursorIsStoredAtTheClickAndTheModeSwitchAsksTheScreen)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/options_final", OptionsRows()));
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/dialog_yes_no_final", QuestionRows(0, 0)));
    game->mCustomCursor = true;
    OptionsDialog* options = Show(new OptionsDialog(game), OptionsDialog::kPictureSet);
    ASSERT_NE(options, nullptr);
    // The visible button shows the current state, and clicking it switches to the other one. The
    // on button is therefore the one that turns the custom cursor off.
    EXPECT_TRUE(options->GetCursorOnButton()->IsVisible());
    EXPECT_FALSE(options->GetCursorOffButton()->IsVisible());
    // Both stay hidden although the set has pictures for them.
    EXPECT_FALSE(options->GetWideScreenOnButton()->IsVisible());
    EXPECT_FALSE(options->GetWideScreenOffButton()->IsVisible());

    options->OnButtonClick(options->GetCursorOnButton());
    EXPECT_FALSE(game->mCustomCursor);
    EXPECT_EQ(m_prof.GetString("Main", "CustomCursor"), "0");
    EXPECT_TRUE(options->GetCursorOffButton()->IsVisible());
    options->OnButtonClick(options->GetCursorOffButton());
    EXPECT_TRUE(game->mCustomCursor);
    EXPECT_EQ(m_prof.GetString("Main", "CustomCursor"), "1");

    // The label names the mode a click switches to.
    for (bool windowed : {true, false})
    {
        SCOPED_TRACE(windowed);
        game->windowed = windowed;
        // A single update is enough for the labels to follow the window mode.
        Settle(1);
        EXPECT_EQ(options->GetFullScreenLabel()->IsVisible(), windowed);
        EXPECT_EQ(options->GetWindowedLabel()->IsVisible(), !windowed);

        // A window larger than the screen: the message in both modes, no switch.
        game->largerThanScreen = true;
        options->OnButtonClick(options->GetChangeModeButton());
        // The message is only queued after the click. It needs the Settle below to become a frame
        // before it can be answered and closed.
        ASSERT_EQ(m_frames.GetPendingAdds().size(), 1u);
        auto* message = dynamic_cast<DialogYesNo*>(m_frames.GetPendingAdds()[0].frame);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetCaption(), lang::Lang::Get(L"Interface", L"MacNoWindowed"));
        EXPECT_TRUE(message->IsSingleButton());
        // No listener, so the answer does nothing beyond closing the message.
        EXPECT_EQ(message->GetDialogListener(), nullptr);
        EXPECT_EQ(game->switches, 0);
        Settle();
        message->Answer(true);
        Settle();
        // Cleared so that the next pass updates its labels under normal conditions and the click
        // after the loop really switches.
        game->largerThanScreen = false;
    }
    options->OnButtonClick(options->GetChangeModeButton());
    EXPECT_EQ(game->switches, 1);
    EXPECT_TRUE(m_frames.GetPendingAdds().empty());
}

// ---- the credits

TEST_F(Dialogs, TheCreditsScrollOnceAndAnyPressGoesBack)
{
    LoadBlockFont(8);
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/credits", {{"back", 0, 0, 1024, 768, 0, 0xFF102030u}}));
    Sexy::AboutScreen about(game);
    ASSERT_EQ(about.Init(), CV_OK);
    EXPECT_EQ(about.GetMusicId(), "do_not_change_music");
    EXPECT_EQ(about.GetName(), "");
    const float h = about.GetTextHeight();
    ASSERT_GT(h, 0.0f);
    EXPECT_FLOAT_EQ(about.GetScrollY(), 768.0f);
    // A text of height h scrolls (768 + h) / 50 s, then stays above the screen.
    const int frames = int((768.0f + h) / 50.0f * 60.0f);
    for (int i = 0; i < frames - 2; ++i)
        about.Update(1.0f / 60);
    EXPECT_TRUE(about.IsScrolling());
    for (int i = 0; i < 4; ++i)
        about.Update(1.0f / 60);
    EXPECT_FALSE(about.IsScrolling());
    const float stopped = about.GetScrollY();
    EXPECT_LE(stopped, -h);
    // A whole further second would move the text 50 pixels if the scroll had not ended for good.
    about.Update(1.0f);
    EXPECT_FLOAT_EQ(about.GetScrollY(), stopped);
    // Drawn: the back only.
    quest_test::Frame([&](render::Graphics& g) { about.PreDraw(&g, nullptr); });
    // The text has left the screen by now, so drawing it would show up as an extra box.
    EXPECT_EQ(quest_test::DrawnBoxes(), (std::vector<std::vector<int>>{{0, 0, 1024, 768}}));

    // The right button is used to show that going back does not depend on the left one.
    about.OnWidgetMouseDown(math::Point3(0, 0, 0), input::MOUSE_RIGHT);
    EXPECT_EQ(game->mainMenuShown, 1);

    // Without its picture or text the board still scrolls "???".
    std::filesystem::remove_all("data.dat/gui/credits");
    Sexy::AboutScreen bare(game);
    ASSERT_EQ(bare.Init(), CV_OK);
    // Compared with the lookup of a key that does not exist, so the test does not spell out the
    // fallback text.
    EXPECT_EQ(bare.GetText(), lang::Lang::Get(L"Credits", L"NoSuchText"));
    bare.Update(1.0f);
    // One second at 50 pixels per second: 768 - 50 = 718.
    EXPECT_FLOAT_EQ(bare.GetScrollY(), 718.0f);
}

// ---- the pause overlay

class PauseGame : public PauseWidgetListener
{
public:
    bool IsGameInactive() const override { return inactive; }
    void OnPauseWidgetClose() override { ++closes; }
    // Starts inactive, so the overlay fades in until a test says the game is active again.
    bool inactive = true;
    int closes = 0;
};

TEST_F(Dialogs, ThePauseFadesToEightTenthsAndGoesAtZero)
{
    PauseGame pausing;
    PauseWidget pause(&pausing, game);
    struct Step
    {
        int frames;
        float shade;
        float text;
    };
    // 2 x dt per update, the text twice as fast up to 1; 0.8 after 0.4 s.
    const float dt = 1.0f / 80;
    int done = 0;
    // The frame numbers are totals, since "done" carries on between steps. Each update adds 2 / 80
    // = 0.025: 10 give 0.25, 20 give 0.5 and 32 reach 0.8, where the shade stays up to 60.
    for (const Step& s : {Step{10, 0.25f, 0.5f}, Step{20, 0.5f, 1.0f}, Step{32, 0.8f, 1.0f}, Step{60, 0.8f, 1.0f}})
    {
        SCOPED_TRACE(s.frames);
        for (; done < s.frames; ++done)
            pause.Update(dt);
        EXPECT_NEAR(pause.GetShade(), s.shade, 1e-5f);
        EXPECT_NEAR(pause.GetTextAlpha(), s.text, 1e-5f);
    }
    // One large step at the limit must not push the shade past 0.8, or the fade-out below would
    // start too high.
    pause.Update(0.125f);
    pausing.inactive = false;
    pause.Update(0.25f);
    // 0.8 - 2 x 0.25 = 0.3. The text is at 0.6, twice the shade, so it follows the shade down
    // instead of fading from 1 at its own pace, which would already have brought it to 0.
    EXPECT_NEAR(pause.GetShade(), 0.3f, 1e-5f);
    EXPECT_NEAR(pause.GetTextAlpha(), 0.6f, 1e-5f);
    EXPECT_EQ(pausing.closes, 0);
    // 0.3 - 2 x 0.2 falls below zero, which ends the fade and tells the listener. The further
    // update checks that it is told only once.
    pause.Update(0.2f);
    EXPECT_EQ(pausing.closes, 1);
    pause.Update(0.2f);
    EXPECT_EQ(pausing.closes, 1);

    // Back at once: the first active update closes.
    PauseGame back;
    back.inactive = false;
    PauseWidget quick(&back, game);
    // The shade has not risen yet, so there is nothing to fade out and the very first update
    // closes.
    quick.Update(dt);
    EXPECT_EQ(back.closes, 1);
}

} // namespace
