/*
 * Declares the view that carries the GL context and ties the cursor's visibility to the pointer's
 * position.
 */
#pragma once

#include "Corvane/Core/App/OSX/CursorView.h"
#include "Platform/AppKit/NSOpenGLView.h"

// The game's OpenGL view: content view of the game window, owner of the GL context.
class MacGLView : public NSOpenGLView, public app::CursorView
{
public:
    ~MacGLView() override;

    MacGLView* initWithFrame(const NSRect& frame, const NSOpenGLPixelFormatAttribute* attributes);
    void prepareOpenGL() override;
    void reshape() override;
    void updateTrackingAreas() override;
    void mouseEntered() override;
    void mouseExited() override;

    void hideViewCursor();
    void showViewCursor();
    void showCursors(bool show) override;

    bool IsMouseOver() const { return isMouseOver; }
    bool IsCursorHidden() const { return isCurHidden; }
    const NSTrackingArea* GetTrackingArea() const { return trackingArea; }

private:
    // Owned: replaced by updateTrackingAreas and deleted by the destructor.
    NSTrackingArea* trackingArea = nullptr;
    bool isMouseOver = false;
    // What showCursors last asked for, whether or not the pointer is inside.
    bool isShowCursors = true;
    // What was last done to the system cursor, which keeps hides and unhides paired.
    bool isCurHidden = false;
};
