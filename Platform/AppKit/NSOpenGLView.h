#pragma once

// The AppKit OpenGL view and the pieces it needs (pixel format, context, tracking area, cursor),
// over an SDL2 OpenGL context in the window the view is placed in.

#include "Platform/AppKit/NSView.h"
#include "Platform/OpenGL/CGL.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

using NSOpenGLPixelFormatAttribute = uint32_t;
enum : NSOpenGLPixelFormatAttribute
{
    NSOpenGLPFADoubleBuffer = 5,
    // Followed by a value: bits per pixel.
    NSOpenGLPFADepthSize = 12,
    NSOpenGLPFAStencilSize = 13,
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
    // Reads a zero-terminated attribute list. As in AppKit, a format that names no depth or
    // stencil size has neither buffer.
    NSOpenGLPixelFormat* initWithAttributes(const NSOpenGLPixelFormatAttribute* attributes);
    bool isDoubleBuffered() const { return m_doubleBuffer; }
    int depthSize() const { return m_depthSize; }
    int stencilSize() const { return m_stencilSize; }

private:
    bool m_doubleBuffer = false;
    int m_depthSize = 0;
    int m_stencilSize = 0;
};

// A compatibility-profile OpenGL context on an SDL window.
class NSOpenGLContext
{
public:
    // Null when the context cannot be made; creationFailureReason tells why.
    static NSOpenGLContext* createForWindow(SDL_Window* window, const NSOpenGLPixelFormat* format);
    // The system's reason for the last context that could not be made on this thread.
    static std::string creationFailureReason();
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

class NSTrackingArea
{
public:
    NSTrackingArea(const NSRect& rect, unsigned options, NSView* owner)
        : m_rect(rect), m_options(options), m_owner(owner)
    {
    }
    const NSRect& rect() const { return m_rect; }
    unsigned options() const { return m_options; }
    NSView* owner() const { return m_owner; }

private:
    NSRect m_rect;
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

class NSOpenGLView : public NSView
{
public:
    NSOpenGLView() = default;
    ~NSOpenGLView() override;

    NSOpenGLView* initWithFrame(const NSRect& frame, NSOpenGLPixelFormat* format);
    NSOpenGLContext* openGLContext() const { return m_context; }
    NSOpenGLPixelFormat* pixelFormat() const { return m_format; }

    virtual void prepareOpenGL() {}
    virtual void reshape() {}
    virtual void updateTrackingAreas() {}
    virtual void mouseEntered() {}
    virtual void mouseExited() {}

    // In a window, the view makes its context there, prepares it and sizes itself to the
    // drawable; the window's size changes reshape it and pointer enter and leave reach it.
    void viewDidMoveToWindow() override;

private:
    static int onEvent(void* view, SDL_Event* event);
    void takeDrawableSize();

    NSOpenGLPixelFormat* m_format = nullptr;
    NSOpenGLContext* m_context = nullptr;
    SDL_Window* m_sdlWindow = nullptr;
};
