/*
 * Takes one application object through screen layout, start-up, mode switches, resizes and single
 * frames. CreateApplication supplies a TestGame that notes its calls, and the tests reach it
 * through Game(). Since they all share it, a test sets the state it depends on and puts back fake
 * displays, input mapping and layout when it is done. The order of work within a frame is read
 * from g_steps, log lines from g_log and device calls from a fake renderer, each cleared just
 * before the part that is checked.
 */
#include "Support/OffscreenVideo.h"

#include "Corvane/Core/App/Display.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Messenger.h"
#include "Support/FakeRender.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Framework/GameApplication.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Framework/GameWindow.h"
#include "Platform/AppKit/NSOpenGLView.h"
#include "Support/FakeRender.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// One step of a frame, as the recording game sees it.
std::vector<std::string> g_steps;
// Filled from the first CaptureLog() on and shared by the tests, so it is cleared before lines are
// counted.
std::vector<std::wstring> g_log;

class LogCapture : public base::LogOutput
{
public:
    void Write(const std::wstring& text) override { g_log.push_back(text); }
};

// Once per run: the main log's lines land in g_log.
void CaptureLog()
{
    // The initialiser of a static runs on the first call only. A second LogCapture would put each
    // line into g_log twice and break the checks for exactly one line. The comma drops the result
    // of the call and makes the value true.
    static const bool added = [] { return base::MainLog::Instance()->AddPlainTextLog(new LogCapture), true; }();
    (void)added;
}

// Overrides the game's hooks to note the call and then return a chosen result or go on to the base
// class. The other methods open protected state and steps to the tests, so that a frame can be
// drawn or a target made without the whole start-up.
class TestGame : public framework::GameApplication
{
public:
    CVResultEnum InitGame() override { return initResult; }
    CVResultEnum UpdateGame(float dt) override
    {
        gameDts.push_back(dt);
        g_steps.push_back("update");
        // Input is dispatched before the game's own update.
        inputSeenByUpdate.push_back(keys.size());
        return CV_OK;
    }
    CVResultEnum ApplySettings() override
    {
        // Set here because the settings are applied before the window is made; the start-up test
        // finds it as the window's title.
        m_windowTitle = L"Test";
        return settingsResult;
    }
    void OnApplicationActivate() override { ++activations; }
    CVResultEnum OnKeyDown(input::KeyboardButton key) override
    {
        keys.push_back(key);
        g_steps.push_back("input");
        return CV_OK;
    }
    // The frames; with drawSquare a white square first, then the failure when one is still due.
    CVResultEnum DrawGame(render::Graphics& graphics) override
    {
        // Noted before anything is drawn, so a frame that fails is in the list as well.
        g_steps.push_back("draw");
        if (drawSquare)
        {
            graphics.FillRect(10, 10, 20, 20);
            // The failure comes after the square has been drawn, so that the dropped frame has
            // content that must not reach the device. Without drawSquare the counter is not looked
            // at.
            if (drawFailures > 0)
            {
                --drawFailures;
                return CV_FAIL;
            }
        }
        return GameApplication::DrawGame(graphics);
    }
    CVResultEnum DrawSideBars(render::Graphics& graphics) override
    {
        g_steps.push_back("bars");
        return GameApplication::DrawSideBars(graphics);
    }

    // The logical size is the part of the scene that always has to be seen; wide is the width the
    // picture may grow to on wider displays. With wide equal to w the picture keeps one aspect and
    // the rest becomes bars.
    void SetLogical(unsigned w, unsigned h, unsigned wide)
    {
        mLogicalWidth = w;
        mLogicalHeight = h;
        mWideWidth = wide;
    }
    void SetInputMapping(input::Point scale, input::Point offset)
    {
        m_inputScale = scale;
        m_inputOffset = offset;
    }
    // Takes ownership. The tests make the renderer with new and keep a plain pointer, which is
    // good only until ReleaseRender().
    void UseRender(render::Render* render) { m_render.reset(render); }
    bool IsPictureSeen() override { return seen; }
    // Keeps an input object that an earlier start-up has made. The game is passed for both
    // arguments.
    void MakeInput()
    {
        if (!m_input)
            m_input.reset(input::CreateInputOSX(this, this));
    }
    void ResetLayout() { m_layout = framework::ScreenLayout(); }
    // Replaces a frame manager left from before, which is deleted.
    void MakeFrameManager() { m_frameManager = std::make_unique<widget::FrameManager>(); }
    // Draws without the input, update and deletion steps that UpdateFrame runs first.
    CVResultEnum DrawOneFrame() { return DrawFrame(); }
    CVResultEnum MakeTarget(const framework::ScreenSetup& setup) { return CreateRenderTarget(setup); }

    // False: the window is minimised or hidden.
    bool seen = true;
    // Fake displays for the layout; empty: the system's.
    bool fakeDisplays = false;
    // Looked at only while fakeDisplays is set; then an empty list means that there is no display
    // at all.
    std::vector<app::DisplayInfo> displays;
    // Added to a client size to give the window's outer size.
    int titleHeight = 0;

    CVResultEnum initResult = CV_OK;
    CVResultEnum settingsResult = CV_OK;
    std::vector<float> gameDts;
    std::vector<size_t> inputSeenByUpdate;
    std::vector<int> keys;
    int activations = 0;
    // How many of the next drawn frames are to fail; each failure takes one off.
    int drawFailures = 0;
    bool drawSquare = false;

protected:
    std::vector<app::DisplayInfo> QueryDisplays() override
    {
        return fakeDisplays ? displays : GameApplication::QueryDisplays();
    }
    void GetFrameSizeForContentSize(int width, int height, int& frameWidth, int& frameHeight) override
    {
        if (!fakeDisplays)
            return GameApplication::GetFrameSizeForContentSize(width, height, frameWidth, frameHeight);
        // Only the height grows, as by a title bar: a 1366x768 client with a titleHeight of 28
        // needs a 1366x796 window.
        frameWidth = width;
        frameHeight = height + titleHeight;
    }
};

TestGame* Game()
{
    // The cast holds because CreateApplication below makes nothing but a TestGame.
    return static_cast<TestGame*>(app::Application::Instance());
}

} // namespace

// Defines the factory declared in app, so it has to stand outside the unnamed namespaces; inside
// one it would be a different function that the framework could not link to.
app::Application* app::CreateApplication()
{
    return new TestGame;
}

namespace
{

class SwitchListener
{
public:
    // Keeps the mode announced by each switch, true for windowed, in the order of arrival.
    void OnSwitched(const SwitchScreenModeMessage& m) { modes.push_back(m.windowed); }
    std::vector<bool> modes;
};

// visibleTop shortens the visible height but leaves visibleY at y. Display(0, 0, 1920, 1080, true,
// 30) has a visible area of 1920x1050 that starts at 0.
app::DisplayInfo Display(int x, int y, int w, int h, bool main = true, int visibleTop = 0)
{
    app::DisplayInfo d;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.visibleX = x;
    d.visibleY = y;
    d.visibleWidth = w;
    d.visibleHeight = h - visibleTop;
    d.isMainScreen = main;
    return d;
}

using Rect = framework::ScreenRect;

// One display setup with the window, picture, bars and input mapping expected of it. The windowed
// flag asked for and the one obtained are separate, because a window that does not fit turns into
// full screen.
struct LayoutCase
{
    const char* name;
    std::vector<app::DisplayInfo> displays;
    int titleHeight;
    bool windowedRequest;
    // Expected.
    bool windowed;
    // Set when a window was asked for but the visible area is too small: 768 - 22 = 746 rows
    // cannot hold 768 + 28 = 796.
    bool doesNotFit;
    // The window's outer corner. A 1366x796 window in a visible area of 1920x1050 goes to
    // ((1920-1366)/2, (1050-796)/2) = (277, 127).
    int x, y;
    unsigned clientWidth, clientHeight;
    Rect pixels; // where the picture lies in the client
    bool bars;
    bool barsAtSides;
    // In window pixels for a case that has a target, in logical units for one that has none.
    Rect bar1, bar2;
    // The part of the scene shown, in logical units. It is centred on the logical screen, so a
    // picture wider than 1024 starts at a negative x: (1024-1228)/2 = -102.
    Rect picture;
    // Whether a target is needed when the game asks for one; a picture shown at scale 1 does
    // without.
    bool target;
    unsigned targetWidth, targetHeight;
    // Logical units to window pixels, and the window's centre, where the picture is placed.
    // Without a target the expected values are {1, 1} and {0, 0}.
    input::Point drawScale, drawPosition;
    // Window pixels to logical units: the offset, in pixels, is added before the scale is applied.
    input::Point inputScale, inputOffset;
};

void ExpectRect(const Rect& got, const Rect& want, const char* what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.width, want.width) << what;
    EXPECT_FLOAT_EQ(got.height, want.height) << what;
}

// An absolute tolerance, since many of the expected values are 0, where a comparison relative to
// the value would reject the smallest rounding error.
void ExpectPoint(const input::Point& got, float x, float y, const char* what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, x, tolerance) << what;
    EXPECT_NEAR(got.y, y, tolerance) << what;
}

// Logical 1024 x 768, wide 1366.
TEST(GameApplication, TheScreenLayoutFitsTheLogicalScreenIntoEveryDisplay)
{
    // In the first case 1280/1024 = 1.25 is the scale, the picture takes 768*1.25 = 960 rows and
    // (1024-960)/2 = 32 are left for each bar. In the second the height decides: 900/768 =
    // 1.171875, and 1440 pixels then show 1228.8 units, cut to 1228. On 2560x1080 the wide limit
    // holds: 1080*1366/768 gives 1920 whole pixels and bars of (2560-1920)/2 = 320.
    const LayoutCase cases[] = {
        {"1280x1024 letter box through the target", {Display(0, 0, 1280, 1024)}, 28, false, false, false, 0, 0,
         1280, 1024, {0, 32, 1280, 960}, true, false, {0, 0, 1280, 32}, {0, 992, 1280, 32}, {0, 0, 1024, 768},
         true, 1024, 768, {1.25f, 1.25f}, {640, 512}, {0.8f, 0.8f}, {0, -32}},
        {"1440x900 wider than 4:3", {Display(0, 0, 1440, 900)}, 28, false, false, false, 0, 0, 1440, 900,
         {0, 0, 1440, 900}, false, false, {}, {}, {-102, 0, 1228, 768}, true, 1228, 768,
         {1440.0f / 1228, 900.0f / 768}, {720, 450}, {1228.0f / 1440, 768.0f / 900}, {-102.0f * 1440 / 1228, 0}},
        {"1920x1080 just inside the wide aspect", {Display(0, 0, 1920, 1080)}, 28, false, false, false, 0, 0,
         1920, 1080, {0, 0, 1920, 1080}, false, false, {}, {}, {-170.5f, 0, 1365, 768}, true, 1365, 768,
         {1920.0f / 1365, 1080.0f / 768}, {960, 540}, {1365.0f / 1920, 768.0f / 1080},
         {-170.5f * 1920 / 1365, 0}},
        {"2560x1080 pillar box", {Display(0, 0, 2560, 1080)}, 28, false, false, false, 0, 0, 2560, 1080,
         {320, 0, 1920, 1080}, true, true, {0, 0, 320, 1080}, {2240, 0, 320, 1080}, {-171, 0, 1366, 768}, true,
         1366, 768, {1920.0f / 1366, 1080.0f / 768}, {1280, 540}, {1366.0f / 1920, 768.0f / 1080},
         {-320 - 171.0f * 1920 / 1366, 0}},
        {"a 1366x768 window centred on the visible area", {Display(0, 0, 1920, 1080, true, 30)}, 28, true, true,
         false, 277, 127, 1366, 768, {0, 0, 1366, 768}, false, false, {}, {}, {-171, 0, 1366, 768}, false, 0, 0,
         {1, 1}, {0, 0}, {1, 1}, {-171, 0}},
        {"a visible area too small for the window", {Display(0, 0, 1366, 768, true, 22)}, 28, true, false, true,
         0, 0, 1366, 768, {0, 0, 1366, 768}, false, false, {}, {}, {-171, 0, 1366, 768}, false, 0, 0, {1, 1},
         {0, 0}, {1, 1}, {-171, 0}},
        {"no display: a virtual one of the wide size", {}, 0, true, true, false, 0, 0, 1366, 768,
         {0, 0, 1366, 768}, false, false, {}, {}, {-171, 0, 1366, 768}, false, 0, 0, {1, 1}, {0, 0}, {1, 1},
         {-171, 0}},
        {"the main display, not the first listed", {Display(0, 0, 800, 600, false), Display(800, 0, 1280, 1024)},
         28, false, false, false, 800, 0, 1280, 1024, {0, 32, 1280, 960}, true, false, {0, 0, 1280, 32},
         {0, 992, 1280, 32}, {0, 0, 1024, 768}, true, 1024, 768, {1.25f, 1.25f}, {640, 512}, {0.8f, 0.8f},
         {0, -32}},
        {"a square display: bars in logical units without a target", {Display(0, 0, 1024, 1024)}, 28, false,
         false, false, 0, 0, 1024, 1024, {0, 128, 1024, 768}, true, false, {0, -128, 1024, 128},
         {0, 768, 1024, 128}, {0, 0, 1024, 768}, false, 0, 0, {1, 1}, {0, 0}, {1, 1}, {0, -128}},
    };
    TestGame* game = Game();
    game->SetLogical(1024, 768, 1366);
    game->fakeDisplays = true;
    // A scaled picture goes through the target only for a game that asks for it; otherwise it is
    // drawn straight into the window with the same scale and place.
    for (const bool throughTarget : {true, false})
        for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (throughTarget ? " (through a target)" : " (straight)"));
        game->SetPictureThroughTarget(throughTarget);
        // The case tells whether its picture is scaled; a target is expected only if the game has
        // asked for one as well.
        const bool target = c.target && throughTarget;
        game->displays = c.displays;
        game->titleHeight = c.titleHeight;
        framework::ScreenSetup setup;
        ASSERT_EQ(game->ComputeScreenLayout(c.windowedRequest, setup), CV_OK);
        const framework::ScreenLayout& layout = game->GetScreenLayout();
        EXPECT_EQ(setup.windowed, c.windowed);
        EXPECT_EQ(setup.doesNotFit, c.doesNotFit);
        EXPECT_EQ(setup.x, c.x);
        EXPECT_EQ(setup.y, c.y);
        EXPECT_EQ(setup.width, int(c.clientWidth));
        // The setup's height is that of the whole window, so the title is added when windowed: 768
        // + 28 = 796.
        EXPECT_EQ(setup.height, int(c.clientHeight) + (c.windowed ? c.titleHeight : 0));
        EXPECT_EQ(setup.clientWidth, c.clientWidth);
        EXPECT_EQ(setup.clientHeight, c.clientHeight);
        EXPECT_EQ(layout.drawSideBars, c.bars);
        EXPECT_EQ(layout.barsAtSides, c.barsAtSides);
        if (c.bars)
        {
            // Bars given in window pixels for the target are in logical units without it.
            auto logical = [&](const Rect& b)
            {
                // Taken as they are when the target is in use, and also for a case without one,
                // whose bars are listed in logical units already.
                if (target || !c.target)
                    return b;
                // Undoes the picture's place and scale. For 1280x1024 the upper bar {0, 0, 1280,
                // 32} starts at (0-32)/1.25 = -25.6 and is 1280/1.25 = 1024 wide and 25.6 high.
                const float sx = c.drawScale.x, sy = c.drawScale.y;
                return Rect{(b.x - c.pixels.x) / sx + c.picture.x, (b.y - c.pixels.y) / sy + c.picture.y,
                            b.width / sx, b.height / sy};
            };
            ExpectRect(layout.bars[0], logical(c.bar1), "bar 1");
            ExpectRect(layout.bars[1], logical(c.bar2), "bar 2");
        }
        ExpectRect(layout.picture, c.picture, "picture");
        EXPECT_EQ(setup.targetNeeded, target);
        EXPECT_EQ(setup.useRenderTarget, target);
        if (target)
        {
            EXPECT_EQ(setup.targetWidth, c.targetWidth);
            EXPECT_EQ(setup.targetHeight, c.targetHeight);
            // Moves the picture's corner to the target's origin: a picture that starts at -102
            // needs an offset of 102.
            EXPECT_FLOAT_EQ(setup.targetOffsetX, -c.picture.x);
            EXPECT_FLOAT_EQ(setup.targetOffsetY, -c.picture.y);
            ExpectPoint(layout.targetDrawScale, c.drawScale.x, c.drawScale.y, "draw scale");
            ExpectPoint(layout.targetDrawPosition, c.drawPosition.x, c.drawPosition.y, "draw position");
            // The picture's corners span the target's clip space, rows upwards.
            const math::Point3 topLeft = setup.targetTransform.TransformedPoint({c.picture.x, c.picture.y, 0});
            const math::Point3 bottomRight = setup.targetTransform.TransformedPoint(
                {c.picture.x + c.picture.width, c.picture.y + c.picture.height, 0});
            ExpectPoint({topLeft.x, topLeft.y}, -1, -1, "target top left");
            ExpectPoint({bottomRight.x, bottomRight.y}, 1, 1, "target bottom right");
        }
        else
        {
            EXPECT_FLOAT_EQ(setup.scaleX, c.drawScale.x);
            EXPECT_FLOAT_EQ(setup.scaleY, c.drawScale.y);
            // The offset is in logical units and added before the scale. On 2560x1080 it is
            // 320/(1920/1366) + 171, about 398.67; the picture's left edge at -171 then comes to
            // 227.67, which is scaled to pixel 320.
            EXPECT_FLOAT_EQ(setup.offsetX, c.pixels.x / c.drawScale.x - c.picture.x);
            EXPECT_FLOAT_EQ(setup.offsetY, c.pixels.y / c.drawScale.y - c.picture.y);
            // The picture's corners land on its pixels in the window's clip space, rows downwards.
            const math::Point3 topLeft = setup.transform.TransformedPoint({c.picture.x, c.picture.y, 0});
            const math::Point3 bottomRight = setup.transform.TransformedPoint(
                {c.picture.x + c.picture.width, c.picture.y + c.picture.height, 0});
            const float cw = float(c.clientWidth), ch = float(c.clientHeight);
            // Clip space runs from -1 to 1 with y upwards, window pixels downwards from the top.
            // Row 32 of 1024 is at 1 - 64/1024 = 0.9375.
            ExpectPoint({topLeft.x, topLeft.y}, 2 * c.pixels.x / cw - 1, 1 - 2 * c.pixels.y / ch, "top left");
            ExpectPoint({bottomRight.x, bottomRight.y}, 2 * (c.pixels.x + c.pixels.width) / cw - 1,
                        1 - 2 * (c.pixels.y + c.pixels.height) / ch, "bottom right");
        }
        ExpectPoint(game->GetInputScale(), c.inputScale.x, c.inputScale.y, "input scale", 1e-5f);
        ExpectPoint(game->GetInputOffset(), c.inputOffset.x, c.inputOffset.y, "input offset");
        // The picture's corner pixels are the picture rectangle's corners in logical units.
        ExpectPoint(game->ConvertToScene({c.pixels.x, c.pixels.y}), c.picture.x, c.picture.y, "scene top left");
        ExpectPoint(game->ConvertToScene({c.pixels.x + c.pixels.width, c.pixels.y + c.pixels.height}),
                    c.picture.x + c.picture.width, c.picture.y + c.picture.height, "scene bottom right");
    }
    // ComputeScreenLayout has changed the shared game's layout and input mapping. Both are put
    // back, or later tests would convert points with the last case's values.
    game->SetPictureThroughTarget(false);
    game->fakeDisplays = false;
    game->SetInputMapping(input::Point(1.0f, 1.0f), input::Point(0.0f, 0.0f));
    game->ResetLayout();
}

TEST(GameApplication, AWindowLargerThanTheVisibleAreaIsReported)
{
    TestGame* game = Game();
    game->SetLogical(1024, 768, 1366);
    game->fakeDisplays = true;
    game->titleHeight = 28;
    // The window needs 768 + 28 = 796 rows, so 800 are enough.
    game->displays = {Display(0, 0, 1366, 800)};
    EXPECT_FALSE(game->IsWindowLargerThanScreen());
    // Ten rows less leave 790, below the 796 needed.
    game->displays = {Display(0, 0, 1366, 800, true, 10)};
    EXPECT_TRUE(game->IsWindowLargerThanScreen());
    // High enough, but one column short of the wide width of 1366.
    game->displays = {Display(0, 0, 1365, 1024)};
    EXPECT_TRUE(game->IsWindowLargerThanScreen());
    game->fakeDisplays = false;
}

TEST(GameApplication, OrientationsTurnPointsWithinTheClient)
{
    TestGame* game = Game();
    // Without a window the client is 0 x 0.
    const input::Point p(10, 20);
    ExpectPoint(game->ApplyOrientation(p, 0), 10, 20, "0");
    // With a client of 0 x 0 only the swap of the coordinates and the change of sign are left to
    // see, so this test relies on there being no window.
    ExpectPoint(game->ApplyOrientation(p, 1), -20, 10, "1");
    ExpectPoint(game->ApplyOrientation(p, 2), 10, 20, "2");
    ExpectPoint(game->ApplyOrientation(p, 3), 20, -10, "3");
    // A value outside 0 to 3 leaves the point as it is.
    ExpectPoint(game->ApplyOrientation(p, 7), 10, 20, "other");
}

TEST(GameApplication, ScenePointsUseTheInputOffsetThenTheScale)
{
    TestGame* game = Game();
    game->SetInputMapping(input::Point(0.5f, 2.0f), input::Point(-171.0f, 10.0f));
    // x is (171-171)*0.5 = 0 and y is (0+10)*2 = 20. Scaling first would give -85.5 and 10, so
    // these values tell the two orders apart.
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
    // Put back so that later tests get past the settings.
    game->settingsResult = CV_OK;
}

// Counts lines, not occurrences: a line that holds the text twice counts once.
size_t LinesContaining(const std::wstring& text)
{
    return size_t(std::count_if(g_log.begin(), g_log.end(),
                                [&](const std::wstring& line)
                                { return line.find(text) != std::wstring::npos; }));
}

TEST(GameApplication, AFailedDrawDropsItsFrameAndTheNextOneDraws)
{
    TestGame* game = Game();
    CaptureLog();
    auto* render = new render::test::FakeRender;
    ASSERT_EQ(render->InitDefault(), CV_OK);
    game->UseRender(render);
    // Cleared after the renderer is set up, so that the size checked below counts only what the
    // frames log.
    g_log.clear();

    game->drawSquare = true;
    game->drawFailures = 1;
    EXPECT_EQ(game->DrawOneFrame(), CV_OK) << "a dropped frame does not fail the update";
    EXPECT_FALSE(render->IsInScene());
    EXPECT_TRUE(render->log.calls.empty()) << "nothing of the failed frame reaches the device";
    EXPECT_EQ(game->GetDroppedFrames(framework::FRAME_STEP_DRAW_GAME), 1u);
    EXPECT_EQ(LinesContaining(L"DrawGame failed"), 1u);

    // The next frame starts clean and binds everything again.
    EXPECT_EQ(game->DrawOneFrame(), CV_OK);
    // The state is bound anew, and a single draw call shows that the square of the failed frame
    // was not carried over into this one.
    EXPECT_EQ(render->log.Joined(),
              "Begin Clear(1,0,0,0,255) Shader Decl(1) VB IB Blend(1) Scissor(off) Rect(0,0,0,0) Aux(0,0) "
              "Uniform(Proj) DrawIndexed(3,2,0,2,0,4) End Present");
    // Still just the failure line: a frame that succeeds logs nothing.
    EXPECT_EQ(g_log.size(), 1u);

    // Repeats are counted, not logged, until the count is reported.
    game->drawFailures = 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(game->DrawOneFrame(), CV_OK);
    EXPECT_EQ(game->GetDroppedFrames(framework::FRAME_STEP_DRAW_GAME), 4u);
    EXPECT_EQ(LinesContaining(L"DrawGame failed"), 1u);
    game->ReportDroppedFrames();
    // Four frames were dropped and the first was logged when it happened, so the report speaks of
    // the other 3. Reporting also sets the count back to 0.
    EXPECT_EQ(LinesContaining(L"3 more frames were dropped after DrawGame failed"), 1u);
    EXPECT_EQ(game->GetDroppedFrames(framework::FRAME_STEP_DRAW_GAME), 0u);
    game->drawSquare = false;
    game->ReleaseRender();
}

TEST(GameApplication, StartUpMakesTheWindowTaskAndFramesDispatchInputFirst)
{
    TestGame* game = Game();
    game->SetLogical(640, 480, 640);
    // A value that differs from CV_OK and CV_FAIL, so that finding it below shows it was passed on
    // and not replaced. The window is made even though the result is not CV_OK.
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

    // The keys wait in the input object: nothing is dispatched until a frame runs.
    game->GetInput()->OnKeyDown(SDL_SCANCODE_RETURN);
    game->GetInput()->OnKeyDown(SDL_SCANCODE_ESCAPE);
    // The window task joins the tree at the first update; every later one runs a frame with its dt.
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_TRUE(game->gameDts.empty());
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    // Three updates give two entries, since the first only added the window task.
    EXPECT_EQ(game->gameDts, (std::vector<float>{1.0f / 60.0f, 1.0f / 60.0f}));
    EXPECT_EQ(game->keys, (std::vector<int>{13, 27}));
    // Both keys had arrived when the first game update ran, so the input comes before it in the
    // same frame.
    EXPECT_EQ(game->inputSeenByUpdate.front(), 2u);

    window->GotFocus();
    EXPECT_EQ(game->activations, 1);

    // A screen-mode request switches to full screen and back, announcing each change.
    // The messenger keeps its handlers for the whole run: the listener lives as long.
    static SwitchListener listener;
    listener.modes.clear();
    base::Messenger::RegisterHandler(&listener, &SwitchListener::OnSwitched);
    // Kept to check that the way back from full screen restores the window's position and not just
    // its size.
    const NSPoint origin = window->GetMacWindow()->frame().origin;
    base::Messenger::Send(SwitchScreenModeRequestMessage());
    // Checked without an Update in between: the message is handled within Send.
    EXPECT_FALSE(window->IsWindowed());
    EXPECT_TRUE(window->GetMacWindow()->isFullScreen());
    base::Messenger::Send(SwitchScreenModeRequestMessage());
    EXPECT_TRUE(window->IsWindowed());
    EXPECT_EQ(window->GetMacWindow()->frame().origin, origin);
    EXPECT_EQ(window->GetWidth(), 640);
    EXPECT_EQ(listener.modes, (std::vector<bool>{false, true}));

    // The frame manager takes the input; the system cursor follows the requests through the
    // content view, hidden only while the pointer is over it.
    EXPECT_NE(game->GetFrameManager(), nullptr);
    auto* view = dynamic_cast<NSOpenGLView*>(window->GetContentView());
    ASSERT_NE(view, nullptr);
    game->ShowSystemCursor(false);
    // Asking twice must not count twice, or the single ShowSystemCursor(true) below would leave
    // the cursor hidden.
    game->ShowSystemCursor(false);
    EXPECT_EQ(NSCursor::hideCount(), 0) << "the pointer is not over the view";
    view->mouseEntered();
    // Entering the view applies the request that was made while the pointer was elsewhere.
    EXPECT_EQ(NSCursor::hideCount(), 1);
    game->ShowSystemCursor(true);
    EXPECT_EQ(NSCursor::hideCount(), 0);
    view->mouseExited();

    // Shutting the application down closes the window at the next update, and what draws goes
    // before it.
    game->Shutdown();
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_TRUE(window->IsReleased());
    EXPECT_EQ(game->GetFrameManager(), nullptr);
    EXPECT_EQ(game->GetRender(), nullptr);
}

// The window system has the last word on the size: what a mode switch is granted and every later
// resize, smaller or a few pixels larger, is the size the screen is laid out for.
TEST(GameApplication, TheLayoutFollowsTheSizeTheWindowReallyHas)
{
    TestGame* game = Game();
    game->SetLogical(640, 480, 640);
    // The start-up test left another result here, which would be returned by PostInitApplication.
    game->initResult = CV_OK;
    ASSERT_EQ(game->PostInitApplication(), CV_OK);
    framework::GameWindow* window = game->GetWindow();
    ASSERT_NE(window, nullptr);
    // Resizing goes straight to SDL, past the game, which has to notice the new size by itself.
    SDL_Window* sdl = window->GetMacWindow()->sdlWindow();
    ASSERT_NE(sdl, nullptr);
    // The first update only lets the window task join the tree; sizes are followed from the next
    // one on.
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    // The size the layout was made for; real below asks SDL for the size the window has.
    const auto laidOut = [game]
    { return std::pair(game->GetScreenLayout().clientWidth, game->GetScreenLayout().clientHeight); };
    const auto real = [sdl]
    {
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl, &w, &h);
        return std::pair(unsigned(w), unsigned(h));
    };
    EXPECT_EQ(laidOut(), std::pair(640u, 480u));

    const struct
    {
        const char* what;
        int width, height;
        const wchar_t* line;
    } resizes[] = {
        {"granted less: pillar box", 600, 400, L"Screen layout: content 600x400 picture 34,0,533,400"},
        {"a few pixels more: letter box", 642, 503, L"Screen layout: content 642x503 picture 0,11,642,481"},
        {"back to the size asked for", 640, 480, L"Screen layout: content 640x480 picture 0,0,640,480"},
    };
    CaptureLog();
    for (const auto& r : resizes)
    {
        SCOPED_TRACE(r.what);
        // Cleared at each step, so that a layout line from the step before cannot pass for this
        // one.
        g_log.clear();
        SDL_SetWindowSize(sdl, r.width, r.height);
        EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
        EXPECT_EQ(laidOut(), std::pair(unsigned(r.width), unsigned(r.height)));
        EXPECT_EQ(window->GetWidth(), r.width);
        // The line has to begin with the expected text; more may follow it.
        const bool logged = std::any_of(g_log.begin(), g_log.end(),
                                        [&](const std::wstring& line) { return line.find(r.line) == 0; });
        EXPECT_TRUE(logged) << g_log.size() << " lines logged";
    }
    // An unchanged size lays nothing out again.
    g_log.clear();
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_TRUE(std::none_of(g_log.begin(), g_log.end(),
                             [](const std::wstring& line) { return line.find(L"Screen layout") == 0; }));

    // Full screen is asked of a display larger than the one the window system has: the layout is
    // made for what the window got, then for the window size on the way back.
    game->fakeDisplays = true;
    game->displays = {Display(0, 0, 4000, 3000)};
    base::Messenger::Send(SwitchScreenModeRequestMessage());
    EXPECT_FALSE(window->IsWindowed());
    // Makes sure that the window got less than was asked for; otherwise the comparison below would
    // not tell the requested size from the granted one.
    EXPECT_NE(real(), std::pair(4000u, 3000u));
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_EQ(laidOut(), real());
    base::Messenger::Send(SwitchScreenModeRequestMessage());
    EXPECT_TRUE(window->IsWindowed());
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    EXPECT_EQ(laidOut(), real());
    game->fakeDisplays = false;

    game->Shutdown();
    EXPECT_EQ(game->Update(1.0f / 60.0f), CV_OK);
    game->ResetLayout();
}

// Notes its update in the step list.
class UpdateRecorder : public widget::WidgetListener
{
public:
    CVResultEnum Update(float) override
    {
        g_steps.push_back("frames");
        return CV_OK;
    }
};

// Notes its own destruction, which makes the moment when the deferred deletions are carried out
// visible in the step list.
class FlushRecorder : public base::DeferredDeletable
{
public:
    ~FlushRecorder() override { g_steps.push_back("flush"); }
};

TEST(GameApplication, AFrameStepsThroughInputGameFramesFlushDrawAndBarsButNotWhileTheRendererIsNotReady)
{
    TestGame* game = Game();
    game->MakeInput();
    auto* render = new render::test::FakeRender;
    ASSERT_EQ(render->InitDefault(), CV_OK);
    game->UseRender(render);
    game->MakeFrameManager();
    // On the stack, so it is taken out of the frame manager at the end of the test, without being
    // deleted.
    widget::Frame frame;
    UpdateRecorder recorder;
    frame.SetListener(&recorder, false);
    ASSERT_EQ(game->GetFrameManager()->AddFrame(&frame, false, true, false), CV_OK);
    // A letter box, for the bars.
    game->SetLogical(1024, 768, 1366);
    game->fakeDisplays = true;
    // A square display leaves (1024-768)/2 = 128 units above and below the picture. The layout is
    // kept once it is computed, so the fake displays can be switched off again before the frames
    // run.
    game->displays = {Display(0, 0, 1024, 1024)};
    framework::ScreenSetup setup;
    ASSERT_EQ(game->ComputeScreenLayout(false, setup), CV_OK);
    ASSERT_TRUE(game->GetScreenLayout().drawSideBars);
    game->fakeDisplays = false;

    // Earlier tests have left their keys here, and the count below expects this test's key alone.
    game->keys.clear();
    game->GetInput()->OnKeyDown(SDL_SCANCODE_A);
    // Handed over for deferred deletion. It has to survive the frame that is skipped and go in the
    // next one.
    game->Add(new FlushRecorder);
    g_steps.clear();
    render->ready = false;
    EXPECT_EQ(game->UpdateFrame(1.0f / 60.0f), CV_OK);
    EXPECT_TRUE(g_steps.empty()) << "nothing is dispatched, updated or drawn";
    EXPECT_TRUE(game->keys.empty());
    EXPECT_TRUE(render->log.calls.empty());

    render->ready = true;
    EXPECT_EQ(game->UpdateFrame(1.0f / 60.0f), CV_OK);
    // The deletions come after all updates and before drawing, so what was thrown away during the
    // frame is gone when the picture is made.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"input", "update", "frames", "flush", "draw", "bars"}));
    EXPECT_EQ(game->keys.size(), 1u) << "the waiting input came with the next frame";
    EXPECT_FALSE(render->IsInScene());
    EXPECT_NE(render->log.Joined().find("Present"), std::string::npos);

    // While nobody can see the window the game goes on, but nothing is drawn.
    game->seen = false;
    g_steps.clear();
    render->log.calls.clear();
    EXPECT_EQ(game->UpdateFrame(1.0f / 60.0f), CV_OK);
    // Draw and bars are missing because the window is not seen. Input and flush are missing only
    // because no key is waiting and the one FlushRecorder is already gone.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"update", "frames"}));
    EXPECT_TRUE(render->log.calls.empty()) << render->log.Joined();
    game->seen = true;

    game->GetFrameManager()->RemoveFrame(&frame, false, false);
    game->ReleaseRender();
    game->ResetLayout();
}

// The frame's content goes into the off-screen picture, which is drawn centred and scaled into
// the window, then the bars in window pixels.
TEST(GameApplication, ThroughTheTargetTheContentIsDrawnOffScreenAndScaledIntoTheWindow)
{
    TestGame* game = Game();
    auto* render = new render::test::FakeRender;
    ASSERT_EQ(render->InitDefault(1280, 1024), CV_OK);
    game->UseRender(render);
    game->MakeFrameManager();
    game->SetLogical(1024, 768, 1366);
    game->fakeDisplays = true;
    game->displays = {Display(0, 0, 1280, 1024)};
    game->SetPictureThroughTarget(true);
    framework::ScreenSetup setup;
    ASSERT_EQ(game->ComputeScreenLayout(false, setup), CV_OK);
    // The choice is by now recorded in setup, which MakeTarget works from, so the shared game can
    // be set back at once.
    game->SetPictureThroughTarget(false);
    game->fakeDisplays = false;
    ASSERT_EQ(game->MakeTarget(setup), CV_OK);
    ASSERT_NE(game->GetRenderTarget(), nullptr);
    // The target has the size of the picture in logical units, not the 1280x960 pixels it covers
    // in the window.
    EXPECT_EQ(game->GetRenderTarget()->GetWidth(), 1024);
    EXPECT_EQ(game->GetRenderTarget()->GetHeight(), 768);

    // Forgets draws made while the target was set up, so that the first one left belongs to the
    // frame.
    render->draws.clear();
    ASSERT_EQ(game->DrawOneFrame(), CV_OK);
    const std::string log = render->log.Joined();
    const size_t target = log.find("Target");
    // Searched from the place of the first find, so "Screen" counts only after "Target". If
    // "Target" is missing, this search finds nothing either.
    const size_t screen = log.find("Screen", target);
    ASSERT_NE(target, std::string::npos) << log;
    ASSERT_NE(screen, std::string::npos) << log;
    // The picture quad, then the two bars; the picture spans (0, 32) to (1280, 992).
    ASSERT_GE(render->draws.size(), 1u);
    // The frame manager is empty and drawSquare is off, so nothing is drawn into the target and
    // the first draw is the picture itself.
    const auto& picture = render->draws.front().vertices;
    ASSERT_FALSE(picture.empty());
    // Starting values beyond any vertex, so that the first one replaces all four.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const auto& v : picture)
    {
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_NEAR(minX, 0, 1.0f);
    // The target's 768 rows at a scale of 1.25 are 960 pixels. Centred on 512 they reach from 32
    // to 992.
    EXPECT_NEAR(minY, 32, 1.0f);
    EXPECT_NEAR(maxX, 1280, 1.0f);
    EXPECT_NEAR(maxY, 992, 1.0f);
    game->ReleaseRender();
    // Releasing the renderer takes the target with it, so the next test does not start with one.
    EXPECT_EQ(game->GetRenderTarget(), nullptr);
    game->ResetLayout();
}

} // namespace
