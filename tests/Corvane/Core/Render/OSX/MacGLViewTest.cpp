#include "Corvane/Core/Render/OSX/MacGLView.h"

#include <gtest/gtest.h>

namespace
{

TEST(MacGLView, CursorHideAndUnhideStayBalanced)
{
    const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer, 0};
    {
        MacGLView view;
        view.initWithFrame(NSMakeRect(0, 0, 64, 48), attributes);
        EXPECT_TRUE(view.pixelFormat()->isDoubleBuffered());
        view.showCursors(false); // pointer not over the view yet: nothing happens
        EXPECT_EQ(NSCursor::hideCount(), 0);
        view.mouseEntered();
        view.mouseEntered();
        EXPECT_EQ(NSCursor::hideCount(), 1);
        view.mouseExited();
        EXPECT_EQ(NSCursor::hideCount(), 0);
        view.mouseEntered();
        view.showCursors(true);
        EXPECT_EQ(NSCursor::hideCount(), 0);
        view.showCursors(false);
        EXPECT_EQ(NSCursor::hideCount(), 1);
    }
    EXPECT_EQ(NSCursor::hideCount(), 0); // a destroyed view gives the cursor back
}

TEST(MacGLView, TrackingAreaCoversTheBounds)
{
    const NSOpenGLPixelFormatAttribute attributes[] = {0};
    MacGLView view;
    view.initWithFrame(NSMakeRect(0, 0, 64, 48), attributes);
    EXPECT_FALSE(view.pixelFormat()->isDoubleBuffered());
    view.updateTrackingAreas();
    ASSERT_NE(view.GetTrackingArea(), nullptr);
    EXPECT_EQ(view.GetTrackingArea()->options(), 129u);
    EXPECT_EQ(view.GetTrackingArea()->rect().size.width, 64);
    EXPECT_EQ(view.GetTrackingArea()->rect().size.height, 48);
}

} // namespace
