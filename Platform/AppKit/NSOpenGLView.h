#pragma once

// The AppKit OpenGL view and the pieces it needs (pixel format, context, tracking area, cursor),
// over an SDL2 OpenGL context in the window the view is placed in.

#include "Platform/OpenGL/CGL.h"

#include <SDL2/SDL.h>

#include <cstdint>

// TEMPORARY: the view's own rectangle type until the Foundation stand-in's NSRect is merged.
struct NSGLRect
{
    double x = 0, y = 0, width = 0, height = 0;
};

using NSOpenGLPixelFormatAttribute = uint32_t;
enum : NSOpenGLPixelFormatAttribute
{
    NSOpenGLPFADoubleBuffer = 5,
};

enum NSOpenGLContextParameter : int
{
    NSOpenGLCPSwapInterval = 222,
};

enum NSTrackingAreaOptions : unsigned
{
    NSTrackingMouseEnteredAndExited = 0x01,
    NSTrackingActiveAlways = 0x80,
};

class NSOpenGLPixelFormat
{
public:
    // Reads a zero-terminated attribute list.
    NSOpenGLPixelFormat* initWithAttributes(const NSOpenGLPixelFormatAttribute* attributes);
    bool isDoubleBuffered() const { return m_doubleBuffer; }

private:
    bool m_doubleBuffer = false;
};

// A compatibility-profile OpenGL context on an SDL window.
class NSOpenGLContext
{
public:
    // Null when the context cannot be made (the reason is in SDL_GetError).
    static NSOpenGLContext* createForWindow(SDL_Window* window, const NSOpenGLPixelFormat* format);
    ~NSOpenGLContext();
    NSOpenGLContext(const NSOpenGLContext&) = delete;
    NSOpenGLContext& operator=(const NSOpenGLContext&) = delete;

    void makeCurrentContext();
    ::CGLContextObj CGLContextObj() { return &m_cgl; }
    void setValues(const int* values, NSOpenGLContextParameter parameter);
    void flushBuffer() { CGLFlushDrawable(&m_cgl); }

private:
    NSOpenGLContext() = default;
    _CGLContextObject m_cgl;
};

class NSView;

class NSTrackingArea
{
public:
    NSTrackingArea(const NSGLRect& rect, unsigned options, NSView* owner) : m_rect(rect), m_options(options), m_owner(owner)
    {
    }
    const NSGLRect& rect() const { return m_rect; }
    unsigned options() const { return m_options; }
    NSView* owner() const { return m_owner; }

private:
    NSGLRect m_rect;
    unsigned m_options;
    NSView* m_owner;
};

// The system cursor: hide and unhide are counted, as in AppKit.
class NSCursor
{
public:
    static void hide();
    static void unhide();
    static int hideCount() { return s_hideCount; }

private:
    static inline int s_hideCount = 0;
};

// The part of NSView the OpenGL view needs.
class NSView
{
public:
    virtual ~NSView() = default;
    NSGLRect frame() const { return m_frame; }
    NSGLRect bounds() const { return {0, 0, m_frame.width, m_frame.height}; }
    virtual void mouseEntered() {}
    virtual void mouseExited() {}
    virtual void updateTrackingAreas() {}

protected:
    NSGLRect m_frame;
};

class NSOpenGLView : public NSView
{
public:
    ~NSOpenGLView() override;

    NSOpenGLView* initWithFrame(const NSGLRect& frame, NSOpenGLPixelFormat* format);
    NSOpenGLContext* openGLContext() const { return m_context; }
    NSOpenGLPixelFormat* pixelFormat() const { return m_format; }

    virtual void prepareOpenGL() {}
    virtual void reshape() {}

    // Stand-in glue, called by the window that shows the view: makes the context on the window,
    // prepares it and sizes the view to the drawable. False when no context can be made.
    bool viewDidMoveToWindow(SDL_Window* window);
    // Size changes reshape the view; pointer enter and leave reach the tracking area's owner.
    void handleWindowEvent(const SDL_WindowEvent& event);

    SDL_Window* window() const { return m_window; }

private:
    void takeDrawableSize();

    NSOpenGLPixelFormat* m_format = nullptr;
    NSOpenGLContext* m_context = nullptr;
    SDL_Window* m_window = nullptr;
};
