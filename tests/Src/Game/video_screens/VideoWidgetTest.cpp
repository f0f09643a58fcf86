// The intro video's screen over a recording renderer: the skip area from the skip set, the caption
// that brightens under the pointer, a skip that ends the intro once, and the subtitle file kept
// only when it has lines.

#include "Src/Game/app/Game.h"
#include "Src/Game/app/Subtitles.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/menus/MainMenu.h"
#include "Src/Game/video_screens/VideoWidget.h"

#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/TempTree.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "FakeRenderGame.h"
#include "Support/FakeRender.h"
#include "Support/LayerFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{

// The game is one instance for all tests, so each test gets a fresh frame manager and a cleared
// end flag, and TearDown takes away every pointer to a frame that is gone.
class IntroScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file::RegisterImageContainers();
        game = game_test::GameWithFakeRender();
        ASSERT_NE(game, nullptr);
        game->SetFrameManager(std::make_unique<widget::FrameManager>());
        // Would otherwise still be set after a test that ended the intro.
        game->mVideoDone = false;
    }
    void TearDown() override
    {
        // The menu a test reached is the game's current board, in the frame manager.
        Frames()->RemoveAllFrames(true, true);
        // The frames are deleted before the game's pointers to them are cleared and before the
        // manager itself is dropped.
        Frames()->Flush();
        game->mCurrentBoard = game->mNextBoard = nullptr;
        game->mVideoWidget = nullptr;
        game->SetFrameManager(nullptr);
    }
    // Called by the tests that want a skip area; the screen reads the set when it is created, so
    // this has to come first.
    static void WriteSkipSet()
    {
        ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/skip_button", {{"button/in", 300, 40, 80, 20, 0, 0xFF3C5AA0u},
                                                                        {"button/ac", 300, 40, 80, 20, 1, 0xFF5A82D2u},
                                                                        {"button/pr", 300, 40, 80, 20, 2, 0xFFC07820u}}));
    }
    widget::FrameManager* Frames() const { return game->GetFrameManager(); }
    // Counts the log entries that contain the text, each entry once.
    int CountLog(const std::wstring& part) const
    {
        return int(std::count_if(m_log.entries.begin(), m_log.entries.end(),
                                 [&](const std::wstring& e) { return e.find(part) != std::wstring::npos; }));
    }

    TempTree m_tree;
    LogCapture m_log;
    Game* game = nullptr;
};

} // namespace

TEST_F(IntroScreen, TheSkipAreaSitsAtTheRightEdgeAndBrightensTheCaptionUnderThePointer)
{
    WriteSkipSet();
    auto* screen = new VideoWidget(game, nullptr, game);
    ASSERT_NE(screen->GetSkipButton(), nullptr);
    EXPECT_FALSE(screen->GetSkipButton()->IsVisible());
    const VideoWidget::SkipRect& area = screen->GetSkipRect();
    // The area is pushed to the right edge, 1024 - 80 = 944, whatever the layer's own x of 300.
    // Its top is the layer's 40 less 12, so 28.
    EXPECT_EQ(area.x, 1024 - 80);
    EXPECT_EQ(area.y, 40 - 12);
    EXPECT_EQ(area.width, 80);
    EXPECT_EQ(area.height, 20);
    // Left and top edges belong to the area, right and bottom do not: x runs from 944 up to but
    // not including 1024, y from 28 up to 48.
    const struct
    {
        float x, y;
        bool inside;
    } points[] = {{944, 28, true}, {1023.9f, 47.9f, true}, {943.9f, 30, false}, {1024, 30, false}, {950, 48, false},
                  {950, 27.5f, false}};
    for (const auto& p : points)
        EXPECT_EQ(area.Contains(p.x, p.y), p.inside) << p.x << "," << p.y;

    // The caption rests at 0.5 and moves by the time passed: 0.25 s under the pointer gives 0.75,
    // another 0.5 s would give 1.25 and is held at 1. Once the pointer has left, 0.25 s brings it
    // back to 0.75.
    EXPECT_FLOAT_EQ(screen->GetSkipAlpha(), 0.5f);
    screen->OnWidgetMouseMove({950, 30, 0});
    EXPECT_TRUE(screen->IsSkipOver());
    screen->Update(0.25f);
    EXPECT_FLOAT_EQ(screen->GetSkipAlpha(), 0.75f);
    screen->Update(0.5f);
    EXPECT_FLOAT_EQ(screen->GetSkipAlpha(), 1.0f);
    screen->OnWidgetMouseMove({100, 30, 0});
    screen->Update(0.25f);
    EXPECT_FLOAT_EQ(screen->GetSkipAlpha(), 0.75f);
    // This screen was not handed to the frame manager, so the test has to delete it.
    delete screen;
}

TEST_F(IntroScreen, APressInTheSkipAreaEndsTheIntroOnceAndTheMenuComes)
{
    WriteSkipSet();
    auto* screen = new VideoWidget(game, nullptr, game);
    // The game only points at the screen; the frame manager owns it from the next line on and
    // deletes it, so this test does not.
    game->mVideoWidget = screen;
    ASSERT_EQ(Frames()->AddFrame(screen, true, true, false), CV_OK);

    screen->OnWidgetMouseDown({100, 30, 0}, input::MOUSE_LEFT);
    EXPECT_FALSE(game->mVideoDone) << "a press elsewhere does nothing";
    screen->OnWidgetMouseDown({950, 30, 0}, input::MOUSE_LEFT);
    // All this happens within the press itself, before any update: the flag is set, the game lets
    // go of the screen, the button is disabled and the menu is the current board.
    EXPECT_TRUE(game->mVideoDone);
    EXPECT_EQ(game->mVideoWidget, nullptr);
    EXPECT_TRUE(screen->GetSkipButton()->IsDisabled());
    widget::BaseBoard* menu = game->mCurrentBoard;
    ASSERT_NE(dynamic_cast<MainMenu*>(menu), nullptr);
    // The stream's end in the same update changes nothing more.
    EXPECT_EQ(game->OnVideoDone(), CV_OK);
    // The same address as before shows that the second end did not build another menu.
    EXPECT_EQ(game->mCurrentBoard, menu) << "one menu";
    // The removal was deferred: the screen goes with the next update, the menu comes.
    ASSERT_EQ(Frames()->Update(0.0f), CV_OK);
    // Only addresses are compared, as the screen is already deleted here.
    for (const auto& entry : Frames()->GetFrames())
        EXPECT_NE(entry.first, static_cast<widget::Frame*>(screen));
    EXPECT_NE(dynamic_cast<MainMenu*>(game->mCurrentBoard), nullptr);
}

TEST_F(IntroScreen, WithoutTheSkipSetThereIsNoSkipAreaAndSubtitlesNeedLines)
{
    auto* screen = new VideoWidget(game, nullptr, game);
    EXPECT_EQ(screen->GetSkipButton(), nullptr);
    EXPECT_EQ(CountLog(L"skip button"), 1);
    // With a width of 0 the area contains no point, so the press near the right edge below does
    // nothing.
    EXPECT_EQ(screen->GetSkipRect().width, 0);
    screen->OnWidgetMouseDown({1020, 0, 0}, input::MOUSE_LEFT);
    EXPECT_FALSE(game->mVideoDone);
    EXPECT_EQ(screen->GetSubtitles(), nullptr) << "no subtitle file";
    delete screen;

    // Separators and blanks alone make no line.
    TempTree::Write("data.dat/video/sub.txt", " , ,\t,");
    screen = new VideoWidget(game, nullptr, game);
    EXPECT_EQ(screen->GetSubtitles(), nullptr) << "a file without lines is dropped";
    delete screen;

    TempTree::Write("data.dat/video/sub.txt", "255,255,255,0,0.2,0,1.2,112,600,800,0,intro_1,");
    screen = new VideoWidget(game, nullptr, game);
    ASSERT_NE(screen->GetSubtitles(), nullptr);
    // Half a second into the video the file's only line, index 0, must be the current one.
    screen->Update(0.5f);
    EXPECT_EQ(screen->GetSubtitles()->GetCurrent(), 0) << "the subtitles keep the video's time";
    delete screen;
}
