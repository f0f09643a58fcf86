#pragma once

#include "Platform/Foundation/NSGeometry.h"

class NSWindow;

// A content view. The window owns its content view.
class NSView
{
public:
    NSView() = default;
    explicit NSView(const NSRect& frame)
        : m_frame(frame), m_bounds(NSMakeRect(0, 0, frame.size.width, frame.size.height))
    {
    }
    virtual ~NSView() = default;

    NSView(const NSView&) = delete;
    NSView& operator=(const NSView&) = delete;

    NSWindow* window() const { return m_window; }
    const NSRect& frame() const { return m_frame; }
    void setFrame(const NSRect& frame) { m_frame = frame; }
    const NSRect& bounds() const { return m_bounds; }
    void setBounds(const NSRect& bounds) { m_bounds = bounds; }

    // Called when the view is put into a window (or taken out, with null).
    virtual void viewDidMoveToWindow() {}

private:
    friend class NSWindow;
    NSWindow* m_window = nullptr;
    NSRect m_frame;
    NSRect m_bounds;
};
