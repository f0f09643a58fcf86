/*
 * Tests the comic dialog: paging with the arrows, the range of the opened page, the fade in and
 * out, and how its listener learns that it has closed. The fixture writes a folder of layers that
 * Init then loads, and the tests drive the dialog by handing buttons to OnButtonClick and calling
 * Update with a fixed frame time. Closing just turns the fade around; the listener is told by the
 * update in which the fade reaches 0. The last test runs the same path inside a frame manager,
 * where the listener removes the dialog.
 */
#include "QuestTest.h"

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/quest/ui/ComixDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using quest_test::LayerRow;

constexpr float kFrame = 1.0f / 60.0f;

std::vector<LayerRow> ComicLayers()
{
    // Ten pages named 01 to 10, each with its own shade of red: page 1 has 20 in the red byte and
    // page 10 has 200, so the shift never spills into the alpha.
    std::vector<LayerRow> rows = {{"back", 0, 0, 1024, 768}, {"title", 300, 40, 400, 40}, {"text", 200, 620, 600, 100}};
    for (int i = 1; i <= 10; ++i)
    {
        const std::string name = (i < 10 ? "0" : "") + std::to_string(i);
        rows.push_back({name, 112, 100, 800, 500, 0, 0xFF000000u | uint32_t(i * 20) << 16});
    }
    for (const char* group : {"close/", "arrow_left/", "arrow_right/"})
        for (const char* state : {"in", "ac", "pr"})
            rows.push_back({std::string(group) + state, 40 + 300 * int(rows.size() % 3), 700, 40, 40});
    // The index follows the order of the list, so it stays unique and without gaps when rows are
    // added above.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].ind = int(i);
    return rows;
}

struct Listener : ComixDialogListener
{
    void OnComixDialogClosed() override { ++closed; }
    int closed = 0;
};

// A button that was never made, or has no layer, counts as not shown.
bool Shown(gui::GButton* button)
{
    return button && button->GetLayer() && button->GetLayer()->IsVisible();
}

class ComixDialogTest : public quest_test::QuestTest
{
protected:
    ComixDialogTest()
    {
        quest_test::TheGame();
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor.
        EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/comix_final", ComicLayers()));
    }
    void Run(ComixDialog& comic, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame)
            comic.Update(kFrame);
    }
};

// The opened page is also the newest one, so paging runs from 0 to it. The arrows are clicked
// through OnButtonClick, which reaches a hidden arrow too, so the handler itself has to stop at
// both ends: "llrrrr" from 5 goes 4, 3, 4, 5, 5, 5.
TEST_F(ComixDialogTest, TheArrowsLeadBackToTheFirstPageAndForwardToTheNewest)
{
    struct Case
    {
        const char* what;
        int opened;
        std::string clicks; // l: left arrow, r: right arrow
        int page;
        bool left, right;
    };
    const Case cases[] = {
        {"opened at 0: nowhere to go", 0, "", 0, false, false},
        {"at 0 the arrows do nothing", 0, "lr", 0, false, false},
        {"opened at 5: back only", 5, "", 5, true, false},
        {"5 -> 3: both ways", 5, "ll", 3, true, true},
        {"back to the first page", 5, "lllllll", 0, false, true},
        {"forward stops at the newest page", 5, "llrrrr", 5, true, false},
        {"the last page", 9, "l", 8, true, true},
    };
    for (const Case& c : cases)
    {
        Listener listener;
        ComixDialog comic(&listener, c.opened);
        ASSERT_EQ(comic.Init(), CV_OK);
        ASSERT_NE(comic.GetLeftArrow(), nullptr);
        ASSERT_NE(comic.GetRightArrow(), nullptr);
        comic.Update(kFrame);
        for (char click : c.clicks)
        {
            comic.OnButtonClick(click == 'l' ? comic.GetLeftArrow() : comic.GetRightArrow());
            comic.Update(kFrame);
        }
        EXPECT_EQ(comic.GetPage(), c.page) << c.what;
        EXPECT_EQ(comic.GetLastPage(), c.opened) << c.what;
        EXPECT_EQ(Shown(comic.GetLeftArrow()), c.left) << c.what;
        EXPECT_EQ(Shown(comic.GetRightArrow()), c.right) << c.what;
    }
}

TEST_F(ComixDialogTest, PagesOutsideTheTenAreBroughtIntoRangeAndLogged)
{
    const std::pair<int, int> cases[] = {{-1, 0}, {10, 9}, {-50, 0}, {1000, 9}, {0, 0}, {9, 9}};
    for (const auto& [given, shown] : cases)
    {
        // Counted around the constructor alone; the difference is taken before Init, so whatever
        // that logs cannot disturb it.
        const size_t before = m_log.entries.size();
        ComixDialog comic(nullptr, given);
        EXPECT_EQ(comic.GetPage(), shown) << given;
        EXPECT_EQ(comic.GetLastPage(), shown) << given;
        EXPECT_EQ(m_log.entries.size() - before, given == shown ? 0u : 1u) << given;
        comic.Init();
        comic.Update(kFrame);
        EXPECT_NE(comic.GetPagePicture(comic.GetPage()).m_texture, nullptr) << given;
    }
}

TEST_F(ComixDialogTest, CloseFadesOutFromWhereTheFadeIsAndTellsTheListenerOnce)
{
    Listener listener;
    ComixDialog comic(&listener, 2);
    comic.Init();
    // A third of a second to fade in; closed halfway, it goes back from there.
    for (int i = 0; i < 10; ++i)
        comic.Update(kFrame);
    const float halfway = comic.GetFade();
    // The fade runs at 3 a second, 0.05 a frame, so ten frames give 0.5. The next update after the
    // close must show 0.45 and not a jump to 1 first.
    EXPECT_NEAR(halfway, 0.5f, 0.01f);
    comic.OnButtonClick(comic.GetCloseButton());
    EXPECT_EQ(comic.GetFadeTarget(), 0.0f);
    comic.Update(kFrame);
    EXPECT_NEAR(comic.GetFade(), halfway - 3.0f * kFrame, 1e-4f);
    int updates = 1;
    // Starts at 1 for the update already made above. Ten updates bring 0.5 down to 0; the limit of
    // 11 leaves room for rounding in the sum.
    while (comic.GetFade() > 0.0f && updates < 100)
    {
        EXPECT_EQ(listener.closed, 0);
        comic.Update(kFrame);
        ++updates;
    }
    // Told in the update that reached 0.
    EXPECT_EQ(listener.closed, 1);
    EXPECT_LE(updates, 11);
    // The removal is deferred: the frame still updates, and the listener is not told again.
    Run(comic, 1.0f);
    EXPECT_EQ(listener.closed, 1);
}

// The folder written by the fixture is removed before Init, which still succeeds but leaves the
// buttons null and the pages without textures.
TEST_F(ComixDialogTest, WithoutItsPicturesTheComicStillFadesAndCloses)
{
    std::filesystem::remove_all("data.dat/gui/comix_final");
    Listener listener;
    ComixDialog comic(&listener, 4);
    EXPECT_EQ(comic.Init(), CV_OK);
    EXPECT_EQ(comic.GetCloseButton(), nullptr);
    EXPECT_EQ(comic.GetLeftArrow(), nullptr);
    EXPECT_EQ(comic.GetPagePicture(4).m_texture, nullptr);
    comic.OnButtonClick(nullptr);
    // The close button is null here, so both calls pass null. Neither may be taken for a click on
    // close: the comic goes on to fade in fully, and the listener hears nothing.
    comic.OnButtonClick(comic.GetCloseButton());
    Run(comic, 0.5f);
    EXPECT_EQ(comic.GetFade(), 1.0f);
    quest_test::Frame([&](render::Graphics& graphics) { comic.PreDraw(&graphics, comic.GetLayer()); });
    EXPECT_EQ(listener.closed, 0);
}

} // namespace

namespace
{

// The totem's way with the comic: shown as a modal frame, removed by the listener once faded out.
TEST_F(ComixDialogTest, TheListenerRemovesTheFadedComicFromTheFrameManager)
{
    // Counts destructions, which shows that the comic is really deleted and that this happens
    // once.
    struct Counted : ComixDialog
    {
        Counted(ComixDialogListener* listener, int* gone) : ComixDialog(listener, 1), m_gone(gone) {}
        ~Counted() override { ++*m_gone; }
        int* m_gone;
    };
    struct Remover : ComixDialogListener
    {
        // Runs inside the comic's own Update, so the comic must outlive this call; the manager
        // finishes the removal later.
        void OnComixDialogClosed() override { frames->RemoveFrame(comic, true, true); }
        widget::FrameManager* frames = nullptr;
        ComixDialog* comic = nullptr;
    } remover;
    widget::FrameManager frames;
    int gone = 0;
    // Created with new and never deleted here: the manager destroys it after the removal. From
    // then on the pointer must not be used.
    auto* comic = new Counted(&remover, &gone);
    remover.frames = &frames;
    remover.comic = comic;
    comic->Init();
    frames.AddModalFrame(comic, true);
    // Thirty frames are more than the twenty the fade in needs, so the close starts from a fully
    // shown comic.
    for (int i = 0; i < 30; ++i)
    {
        frames.Update(kFrame);
        frames.Flush();
    }
    comic->OnButtonClick(comic->GetCloseButton());
    // Stops as soon as the comic is gone. If it never goes, the cap ends the loop and the count
    // stays 0.
    for (int i = 0; i < 60 && !gone; ++i)
    {
        frames.Update(kFrame);
        frames.Flush();
    }
    EXPECT_EQ(gone, 1);
}

} // namespace
