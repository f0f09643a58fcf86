/*
 * Hosts the OpenGL surface of the window and hides the system cursor while the pointer is over it.
 * The mouse events keep isMouseOver and showCursors keeps isShowCursors; the cursor is hidden when
 * the first is set and the second is not.
 */
#include "Corvane/Core/Render/OSX/MacGLView.h"

#include "Platform/OpenGL/OpenGL.h"

MacGLView::~MacGLView()
{
    delete trackingArea;
    // Leave the system cursor as it was found.
    showViewCursor();
}

MacGLView* MacGLView::initWithFrame(const NSRect& frame, const NSOpenGLPixelFormatAttribute* attributes)
{
    NSOpenGLPixelFormat* format = (new NSOpenGLPixelFormat())->initWithAttributes(attributes);
    NSOpenGLView::initWithFrame(frame, format);
    trackingArea = new NSTrackingArea(frame, 0, this);
    isMouseOver = false;
    isShowCursors = true;
    isCurHidden = false;
    return this;
}

void MacGLView::prepareOpenGL()
{
    NSOpenGLView::prepareOpenGL();
    // Presents wait for the display's vertical refresh.
    const int interval = 1;
    openGLContext()->setValues(&interval, NSOpenGLCPSwapInterval);
}

// Clears and flushes at once, so the view shows black at its new size until the next frame is
// drawn.
void MacGLView::reshape()
{
    const NSRect f = frame();
    NSOpenGLContext* context = openGLContext();
    if (!context)
        return;
    context->makeCurrentContext();
    glViewport(GLint(f.origin.x), GLint(f.origin.y), GLsizei(f.size.width), GLsizei(f.size.height));
    CGLLockContext(context->CGLContextObj());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    CGLFlushDrawable(context->CGLContextObj());
    CGLUnlockContext(context->CGLContextObj());
}

void MacGLView::updateTrackingAreas()
{
    // A tracking area keeps the rectangle it was made with, so a changed view needs a new one.
    delete trackingArea;
    trackingArea =
        new NSTrackingArea(bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways, this);
}

void MacGLView::mouseEntered()
{
    isMouseOver = true;
    if (!isShowCursors)
        hideViewCursor();
}

void MacGLView::mouseExited()
{
    isMouseOver = false;
    // isShowCursors stays false here, so the next entry hides the cursor again.
    if (!isShowCursors)
        showViewCursor();
}

void MacGLView::hideViewCursor()
{
    // NSCursor counts hides and unhides; a second hide would need a second unhide before the
    // cursor came back.
    if (!isCurHidden)
    {
        NSCursor::hide();
        isCurHidden = true;
    }
}

void MacGLView::showViewCursor()
{
    if (isCurHidden)
    {
        NSCursor::unhide();
        isCurHidden = false;
    }
}

void MacGLView::showCursors(bool show)
{
    if (show == isShowCursors)
        return;
    isShowCursors = show;
    // With the pointer outside, the wish is only stored and mouseEntered acts on it.
    if (isMouseOver)
    {
        if (show)
            showViewCursor();
        else
            hideViewCursor();
    }
}
