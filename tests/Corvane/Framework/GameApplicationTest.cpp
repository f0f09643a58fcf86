#include "Support/OffscreenVideo.h"

#include "Corvane/Core/App/Display.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Messenger.h"
#include "Support/FakeRender.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Framework/GameApplication.h"
#include "Corvane/Framework/GameWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::vector<std::wstring> g_log;

class LogCapture : public base::LogOutput
{
public:
    void Write(const std::wstring& text) override { g_log.push_back(text); }
};

class TestGame : public framework::GameApplication
{
public:
    CVResultEnum InitGame() override { return initResult; }
    CVResultEnum UpdateGame(float dt) override
    {
        gameDts.push_back(dt);
        // Input is dispatched before the game's own update.
        inputSeenByUpdate.push_back(keys.size());
        return CV_OK;
    }
    CVResultEnum ApplySettings() override
    {
        m_windowTitle = L"Test";
        return settingsResult;
    }
    void OnApplicationActivate() override { ++activations; }
    // A white square, then the failure when one is still due.
    CVResultEnum DrawGame(render::Graphics& graphics) override
    {
        graphics.FillRect(10, 10, 20, 20);
        if (drawFailures > 0)
        {
            --drawFailures;
            return CV_FAIL;
        }
        return CV_OK;
    }
    CVResultEnum DrawOneFrame() { return DrawFrame(); }
    void UseRender(render::Render* render) { m_render.reset(render); }
    CVResultEnum OnKeyDown(input::KeyboardButton key) override
    {
        keys.push_back(key);
        return CV_OK;
    }

    void SetLogical(unsigned w, unsigned h)
    {
        mLogicalWidth = w;
        mLogicalHeight = h;
    }
    void SetInputMapping(input::Point scale, input::Point offset)
    {
        m_inputScale = scale;
        m_inputOffset = offset;
    }

    CVResultEnum initResult = CV_OK;
    CVResultEnum settingsResult = CV_OK;
    std::vector<float> gameDts;
    std::vector<size_t> inputSeenByUpdate;
    std::vector<int> keys;
    int activations = 0;
    int drawFailures = 0;
};

TestGame* Game()
{
    return static_cast<TestGame*>(app::Application::Instance());
}

} // namespace

app::Application* app::CreateApplication()
{
    return new TestGame;
}

namespace
{

class SwitchListener
{
public:
    void OnSwitched(const SwitchScreenModeMessage& m) { modes.push_back(m.windowed); }
    std::vector<bool> modes;
};

TEST(GameApplication, LayoutCentresAWindowThatFitsAndOtherwiseGoesFullScreen)
{
    TestGame* game = Game();
    const app::DisplayInfo display = *app::GetDisplayInfo(0);

    game->SetLogical(640, 480);
    framework::ScreenSetup windowed;
    ASSERT_EQ(game->ComputeScreenLayout(true, windowed), CV_OK);
    EXPECT_TRUE(windowed.windowed);
    EXPECT_FALSE(windowed.doesNotFit);
    EXPECT_EQ(windowed.width, 640);
    EXPECT_EQ(windowed.height, 480);
    EXPECT_EQ(windowed.x, (display.visibleWidth - 640) / 2 + display.visibleX);
    EXPECT_EQ(windowed.y, (display.visibleHeight - 480) / 2 + display.visibleY);

    game->SetLogical(static_cast<unsigned>(display.visibleWidth) + 1, 480);
    framework::ScreenSetup tooWide;
    ASSERT_EQ(game->ComputeScreenLayout(true, tooWide), CV_OK);
    EXPECT_TRUE(tooWide.doesNotFit);
    EXPECT_FALSE(tooWide.windowed);
    EXPECT_EQ(tooWide.width, display.width);
    EXPECT_EQ(tooWide.clientHeight, static_cast<unsigned>(display.height));

    framework::ScreenSetup full;
    ASSERT_EQ(game->ComputeScreenLayout(false, full), CV_OK);
    EXPECT_FALSE(full.windowed);
    EXPECT_FALSE(full.doesNotFit);
    EXPECT_EQ(full.x, display.x);
    EXPECT_EQ(full.height, display.height);
}

TEST(GameApplication, ScenePointsUseTheInputOffsetThenTheScale)
{
    TestGame* game = Game();
    game->SetInputMapping(input::Point(0.5f, 2.0f), input::Point(-171.0f, 10.0f));
    const input::Point p = game->ConvertToScene(input::Point(171.0f, 0.0f));
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 20.0f);
    game->SetInputMapping(input::Point(1.0f, 1.0f), input::Point(0.0f, 0.0f));
}

TEST(GameApplication, FailedSettingsEndTheStartUpBeforeAnyWindow)
{
    TestGame* game = Game();
    game->settingsResult = CV_FAIL;
    EXPECT_EQ(game->PostInitApplication(), CV_FAIL);
    EXPECT_EQ(game->GetWindow(), nullptr);
    game->settingsResult = CV_OK;
}

size_t LinesContaining(const std::wstring& text)
{
    return size_t(std::count_if(g_log.begin(), g_log.end(),
                                [&](const std::wstring& line)
                                { return line.find(text) != std::wstring::npos; }));
}

TEST(GameApplication, AFailedDrawDropsItsFrameAndTheNextOneDraws)
{
    TestGame* game = Game();
    base::MainLog::Instance()->AddPlainTextLog(new LogCapture);
    auto* render = new render::test::FakeRender;
    ASSERT_EQ(render->InitDefault(), CV_OK);
    game->UseRender(render);
    g_log.clear();

    game->drawFailures = 1;
    EXPECT_EQ(game->DrawOneFrame(), CV_OK) << "a dropped frame does not fail the update";
    EXPECT_FALSE(render->IsInScene());
    EXPECT_TRUE(render->log.calls.empty()) << "nothing of the failed frame reaches the device";
    EXPECT_EQ(game->GetDroppedFrames(framework::FRAME_STEP_DRAW_GAME), 1u);
    EXPECT_EQ(LinesContaining(L"DrawGame failed"), 1u);

    // The next frame starts clean and binds everything again.
    EXPECT_EQ(game->DrawOneFrame(), CV_OK);
    EXPECT_EQ(render->log.Joined(),
              "Begin Clear(1,0,0,0,255) Shader Decl(1) VB IB Blend(1) Scissor(off) Rect(0,0,0,0) Aux(0,0) "
              "Uniform(Proj) DrawIndexed(3,2,0,2,0,4) End Present");
    EXPECT_EQ(g_log.size(), 1u);

    // Repeats are counted, not logged, until the count is reported.
    game->drawFailures = 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(game->DrawOneFrame(), CV_OK);
    EXPECT_EQ(game->GetDroppedFrames(framework::FRAME_STEP_DRAW_GAME), 4u);
    EXPECT_EQ(LinesContaining(L"DrawGame failed"), 1u);
    game->ReportDroppedFrames();
    EXPECT_EQ(LinesContaining(L"3 more frames were dropped after DrawGame failed"), 1u);
    EXPECT_EQ(game->GetDroppedFrames(framework::FRAME_STEP_DRAW_GAME), 0u);
    game->ReleaseRender();
}

TEST(GameApplication, StartUpMakesTheWindowTaskAndFramesDispatchInputFirst)
{
    TestGame* game = Game();
    game->SetLogical(640, 480);
    game->initResult = static_cast<CVResultEnum>(5);
    // The game's own initialisation result is the start-up's.
    ASSERT_EQ(game->PostInitApplication(), 5);
    framework::GameWindow* window = game->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetMacWindow(), nullptr);
    EXPECT_EQ(window->GetMacWindow()->title(), "Test");
    EXPECT_TRUE(window->IsWindowed());
    EXPECT_EQ(window->GetWidth(), 640);
    EXPECT_NE(window->GetContentView(), nullptr);
    EXPECT_TRUE(window->GetMacWindow()->isVisible());

    game->GetInput()->OnKeyDown(SDL_SCANCODE_RETURN);
    game->GetInput()->OnKeyDown(SDL_SCANCODE_ESCAPE);
    // The window task joins the tree at the first update; every later one runs a frame with its dt.
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_TRUE(game->gameDts.empty());
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_EQ(game->gameDts, (std::vector<float>{1.0f / 60.0f, 1.0f / 60.0f}));
    EXPECT_EQ(game->keys, (std::vector<int>{13, 27}));
    EXPECT_EQ(game->inputSeenByUpdate.front(), 2u);

    window->GotFocus();
    EXPECT_EQ(game->activations, 1);

    // A screen-mode request switches to full screen and back, announcing each change.
    SwitchListener listener;
    base::Messenger::RegisterHandler(&listener, &SwitchListener::OnSwitched);
    const NSPoint origin = window->GetMacWindow()->frame().origin;
    base::Messenger::Send(SwitchScreenModeRequestMessage());
    EXPECT_FALSE(window->IsWindowed());
    EXPECT_TRUE(window->GetMacWindow()->isFullScreen());
    base::Messenger::Send(SwitchScreenModeRequestMessage());
    EXPECT_TRUE(window->IsWindowed());
    EXPECT_EQ(window->GetMacWindow()->frame().origin, origin);
    EXPECT_EQ(window->GetWidth(), 640);
    EXPECT_EQ(listener.modes, (std::vector<bool>{false, true}));

    // Shutting the application down closes the window at the next update.
    game->Shutdown();
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_TRUE(window->IsReleased());
}

} // namespace
