/*
 * Checks the view's cursor handling, the parsing of pixel format attributes, the tracking area and
 * the window's cursor switch. The cursor tests read NSCursor::hideCount, which is shared by the
 * whole process, so views and windows live in inner blocks and the count must be back at 0 once
 * they are gone. A hide request takes effect in a view only while the pointer is over it, and
 * entering or leaving applies or lifts it.
 */
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/OSX/MacGLView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

TEST(MacGLView, CursorHideAndUnhideStayBalanced)
{
    // The 0 ends the list, which is passed without a length.
    const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer, 0};
    {
        MacGLView view;
        view.initWithFrame(NSMakeRect(0, 0, 64, 48), attributes);
        EXPECT_TRUE(view.pixelFormat()->isDoubleBuffered());
        // The request is remembered although nothing happens yet: the next mouseEntered hides the
        // cursor because of it.
        view.showCursors(false); // pointer not over the view yet: nothing happens
        EXPECT_EQ(NSCursor::hideCount(), 0);
        view.mouseEntered();
        // A second enter without a leave must not hide again, or the single exit below would leave
        // the count at 1.
        view.mouseEntered();
        EXPECT_EQ(NSCursor::hideCount(), 1);
        view.mouseExited();
        EXPECT_EQ(NSCursor::hideCount(), 0);
        view.mouseEntered();
        view.showCursors(true);
        EXPECT_EQ(NSCursor::hideCount(), 0);
        // The pointer is still inside, so this hides at once without a new enter.
        view.showCursors(false);
        EXPECT_EQ(NSCursor::hideCount(), 1);
    }
    EXPECT_EQ(NSCursor::hideCount(), 0); // a destroyed view gives the cursor back
}

// As in AppKit, a format asks for depth and stencil bits only when it names them; their values
// are the next element, so a value is never read as an attribute.
TEST(NSOpenGLPixelFormat, DepthAndStencilOnlyWhenNamed)
{
    struct Case
    {
        std::vector<NSOpenGLPixelFormatAttribute> attributes;
        bool doubleBuffer;
        int depth, stencil;
    };
    // In the fourth case the double buffer constant follows the depth name and is therefore its
    // value, so the format is not double buffered. In the fifth, the 0 after the stencil name is a
    // value and does not end the list, so the attribute behind it still counts. A depth of 1000
    // comes back as 32.
    const Case cases[] = {
        {{NSOpenGLPFADoubleBuffer, 0}, true, 0, 0},
        {{0}, false, 0, 0},
        {{NSOpenGLPFADepthSize, 24, NSOpenGLPFAStencilSize, 8, 0}, false, 24, 8},
        {{NSOpenGLPFADepthSize, NSOpenGLPFADoubleBuffer, 0}, false, NSOpenGLPFADoubleBuffer, 0},
        {{NSOpenGLPFAStencilSize, 0, NSOpenGLPFADoubleBuffer, 0}, true, 0, 0},
        {{NSOpenGLPFADepthSize, 1000, 0}, false, 32, 0},
    };
    for (const Case& c : cases)
    {
        NSOpenGLPixelFormat format;
        format.initWithAttributes(c.attributes.data());
        EXPECT_EQ(format.isDoubleBuffered(), c.doubleBuffer) << c.attributes[0];
        EXPECT_EQ(format.depthSize(), c.depth) << c.attributes[0];
        EXPECT_EQ(format.stencilSize(), c.stencil) << c.attributes[0];
    }
}

TEST(MacGLView, TrackingAreaCoversTheBounds)
{
    const NSOpenGLPixelFormatAttribute attributes[] = {0};
    MacGLView view;
    view.initWithFrame(NSMakeRect(0, 0, 64, 48), attributes);
    EXPECT_FALSE(view.pixelFormat()->isDoubleBuffered());
    // The area is requested explicitly here, and the pointer is checked before its size is read.
    view.updateTrackingAreas();
    ASSERT_NE(view.GetTrackingArea(), nullptr);
    EXPECT_EQ(view.GetTrackingArea()->options(), 129u);
    EXPECT_EQ(view.GetTrackingArea()->rect().size.width, 64);
    EXPECT_EQ(view.GetTrackingArea()->rect().size.height, 48);
}

// The window's cursor switch goes through its content view: one hide count, hidden only while
// the pointer is over the view, and given back when the window goes.
TEST(MacGLView, TheWindowsCursorSwitchGoesThroughTheView)
{
    // Must come before the first window is created; a driver already set in the environment is
    // kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    struct Step
    {
        const char* what;
        // The view is passed by reference because setView fills it in for later steps; enter and
        // leave need a run that has set it.
        std::function<void(app::WindowOSX&, MacGLView*&)> run;
        // The total count after the step, not the change it makes.
        int hides;
    };
    const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer, 0};
    const auto setView = [&](app::WindowOSX& w, MacGLView*& v)
    {
        // The test keeps only a plain pointer for the mouse calls and never deletes the view
        // itself.
        v = (new MacGLView())->initWithFrame(NSMakeRect(0, 0, 64, 48), attributes);
        w.SetContentView(v);
    };
    const auto hide = [](app::WindowOSX& w, MacGLView*&) { w.ShowCursor(false); };
    const auto show = [](app::WindowOSX& w, MacGLView*&) { w.ShowCursor(true); };
    const auto enter = [](app::WindowOSX&, MacGLView*& v) { v->mouseEntered(); };
    const auto leave = [](app::WindowOSX&, MacGLView*& v) { v->mouseExited(); };
    // The second run hides before a view exists, which counts at once. Setting a view with the
    // pointer outside brings the count back to 0, yet the request survives and takes effect on
    // entering. The last two runs end with the cursor hidden, so they also test the window's
    // cleanup.
    const std::vector<std::vector<Step>> runs = {
        {{"view set", setView, 0},
         {"hidden with the pointer outside", hide, 0},
         {"pointer enters", enter, 1},
         {"hidden again", hide, 1},
         {"pointer leaves", leave, 0},
         {"pointer back", enter, 1},
         {"shown", show, 0}},
        {{"hidden before a view", hide, 1},
         {"view set, pointer outside", setView, 0},
         {"pointer enters", enter, 1}},
        {{"view set", setView, 0}, {"hidden", hide, 0}, {"pointer enters", enter, 1}},
    };
    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(i);
        {
            app::WindowOSX window(nullptr, false, false, false);
            ASSERT_EQ(window.Create(0, 0, 64, 48, false, L"test"), CV_OK);
            ASSERT_NE(window.GetMacWindow(), nullptr);
            MacGLView* view = nullptr;
            // Steps build on each other within a run, while each run starts with a new window and
            // no view.
            for (const Step& step : runs[i])
            {
                SCOPED_TRACE(step.what);
                step.run(window, view);
                EXPECT_EQ(NSCursor::hideCount(), step.hides);
            }
        }
        EXPECT_EQ(NSCursor::hideCount(), 0) << "the window went with the cursor hidden";
    }
    {
        // This window is never given a view, so the window itself must undo the hide when it is
        // destroyed.
        app::WindowOSX window(nullptr, false, false, false);
        window.ShowCursor(false);
        EXPECT_EQ(NSCursor::hideCount(), 1) << "no view yet: hidden directly";
    }
    EXPECT_EQ(NSCursor::hideCount(), 0) << "given back by the window without a view";
}

} // namespace
