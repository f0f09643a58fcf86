/*
 * Creates an OpenGL context for a view once it has an SDL window, and keeps the view's size in
 * step with the drawable. After that, an SDL event watch passes resizes and pointer crossings to
 * the view, which owns its format and context.
 */
#include "Platform/AppKit/NSOpenGLView.h"

#include "Platform/AppKit/NSWindow.h"

#include <algorithm>

NSOpenGLPixelFormat* NSOpenGLPixelFormat::initWithAttributes(const NSOpenGLPixelFormatAttribute* attributes)
{
    // Zero ends the list; a null list changes nothing.
    for (const NSOpenGLPixelFormatAttribute* a = attributes; a && *a; ++a)
    {
        if (*a == NSOpenGLPFADoubleBuffer)
            m_doubleBuffer = true;
        else if (*a == NSOpenGLPFADepthSize || *a == NSOpenGLPFAStencilSize)
        {
            // The value is the next element, whatever it is, as AppKit reads it.
            const int bits = int(std::min<NSOpenGLPixelFormatAttribute>(a[1], 32));
            (*a == NSOpenGLPFADepthSize ? m_depthSize : m_stencilSize) = bits;
            // Steps over the value, so a depth size of 0 is not taken for the end of the list.
            ++a;
        }
    }
    return this;
}

std::string NSOpenGLContext::creationFailureReason()
{
    // Ask right after the failure, since a later SDL error replaces the text.
    return SDL_GetError();
}

NSOpenGLContext* NSOpenGLContext::createForWindow(SDL_Window* window, const NSOpenGLPixelFormat* format)
{
    // The renderer's programs use the fixed-function inputs: only a compatibility profile has them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // SDL reads these attributes when it creates the context, so they must be set before that.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format && format->isDoubleBuffered() ? 1 : 0);
    // SDL would add a depth buffer by default; a software rasteriser then also leaves its fast
    // paths for plain pictures.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format ? format->depthSize() : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format ? format->stencilSize() : 0);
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
    // Released only if it is the current one, so another view's context stays current.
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
        // SDL applies the swap interval to the current context; this one stays current afterwards.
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
    // Two hides need two unhides, and a surplus unhide is ignored, so the count stays at zero or
    // above.
    if (s_hideCount > 0 && --s_hideCount == 0)
        SDL_ShowCursor(SDL_ENABLE);
}

NSOpenGLView::~NSOpenGLView()
{
    // The watch holds a raw pointer to this view and must go before anything is deleted.
    // m_sdlWindow is set only when a watch was added.
    if (m_sdlWindow)
        SDL_DelEventWatch(&NSOpenGLView::onEvent, this);
    delete m_context;
    delete m_format;
}

NSOpenGLView* NSOpenGLView::initWithFrame(const NSRect& frame, NSOpenGLPixelFormat* format)
{
    setFrame(frame);
    setBounds(NSMakeRect(0, 0, frame.size.width, frame.size.height));
    m_format = format;
    return this;
}

void NSOpenGLView::takeDrawableSize()
{
    int w = 0, h = 0;
    // This size is in pixels and can exceed the window's size on high-density displays.
    SDL_GL_GetDrawableSize(m_sdlWindow, &w, &h);
    setFrame(NSMakeRect(0, 0, w, h));
    setBounds(NSMakeRect(0, 0, w, h));
}

void NSOpenGLView::viewDidMoveToWindow()
{
    SDL_Window* target = window() ? window()->sdlWindow() : nullptr;
    // Set up once: later moves keep the first context. After a failed creation m_context is still
    // null, so another call tries again.
    if (!target || m_context)
        return;
    m_context = NSOpenGLContext::createForWindow(target, m_format);
    if (!m_context)
        return;
    m_sdlWindow = target;
    SDL_AddEventWatch(&NSOpenGLView::onEvent, this);
    // prepareOpenGL needs a current context, and reshape needs the drawable's size.
    m_context->makeCurrentContext();
    takeDrawableSize();
    prepareOpenGL();
    updateTrackingAreas();
    reshape();
}

// SDL calls this as the event is queued, before run polls it, and ignores a watch's result.
int NSOpenGLView::onEvent(void* data, SDL_Event* event)
{
    auto* view = static_cast<NSOpenGLView*>(data);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(view->m_sdlWindow))
        return 0;
    switch (event->window.event)
    {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        view->takeDrawableSize();
        view->reshape();
        view->updateTrackingAreas();
        break;
    case SDL_WINDOWEVENT_ENTER:
        view->mouseEntered();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        view->mouseExited();
        break;
    default:
        break;
    }
    return 0;
}
