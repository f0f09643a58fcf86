#include "Platform/AppKit/NSOpenGLView.h"

NSOpenGLPixelFormat* NSOpenGLPixelFormat::initWithAttributes(const NSOpenGLPixelFormatAttribute* attributes)
{
    for (const NSOpenGLPixelFormatAttribute* a = attributes; a && *a; ++a)
        if (*a == NSOpenGLPFADoubleBuffer)
            m_doubleBuffer = true;
    return this;
}

NSOpenGLContext* NSOpenGLContext::createForWindow(SDL_Window* window, const NSOpenGLPixelFormat* format)
{
    // The renderer's programs use the fixed-function inputs: only a compatibility profile has them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format && format->isDoubleBuffered() ? 1 : 0);
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl)
        return nullptr;
    auto* context = new NSOpenGLContext();
    context->m_cgl.window = window;
    context->m_cgl.context = gl;
    return context;
}

NSOpenGLContext::~NSOpenGLContext()
{
    if (SDL_GL_GetCurrentContext() == m_cgl.context)
        SDL_GL_MakeCurrent(m_cgl.window, nullptr);
    SDL_GL_DeleteContext(m_cgl.context);
}

void NSOpenGLContext::makeCurrentContext()
{
    SDL_GL_MakeCurrent(m_cgl.window, m_cgl.context);
}

void NSOpenGLContext::setValues(const int* values, NSOpenGLContextParameter parameter)
{
    if (parameter == NSOpenGLCPSwapInterval && values)
    {
        makeCurrentContext();
        SDL_GL_SetSwapInterval(*values);
    }
}

void NSCursor::hide()
{
    if (s_hideCount++ == 0)
        SDL_ShowCursor(SDL_DISABLE);
}

void NSCursor::unhide()
{
    if (s_hideCount > 0 && --s_hideCount == 0)
        SDL_ShowCursor(SDL_ENABLE);
}

NSOpenGLView::~NSOpenGLView()
{
    delete m_context;
    delete m_format;
}

NSOpenGLView* NSOpenGLView::initWithFrame(const NSGLRect& frame, NSOpenGLPixelFormat* format)
{
    m_frame = frame;
    m_format = format;
    return this;
}

void NSOpenGLView::takeDrawableSize()
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    m_frame.width = w;
    m_frame.height = h;
}

bool NSOpenGLView::viewDidMoveToWindow(SDL_Window* window)
{
    if (m_context)
        return m_window == window;
    m_context = NSOpenGLContext::createForWindow(window, m_format);
    if (!m_context)
        return false;
    m_window = window;
    m_context->makeCurrentContext();
    takeDrawableSize();
    prepareOpenGL();
    updateTrackingAreas();
    reshape();
    return true;
}

void NSOpenGLView::handleWindowEvent(const SDL_WindowEvent& event)
{
    if (!m_window || event.windowID != SDL_GetWindowID(m_window))
        return;
    switch (event.event)
    {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        takeDrawableSize();
        reshape();
        updateTrackingAreas();
        break;
    case SDL_WINDOWEVENT_ENTER:
        mouseEntered();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        mouseExited();
        break;
    default:
        break;
    }
}
