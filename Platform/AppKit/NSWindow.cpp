/*
 * Wraps one SDL window in the Cocoa window interface. A successful initWithContentRect creates the
 * window hidden and registers it with the shared window server; makeKeyAndOrderFront shows it, and
 * close hides it and tells the server. The system window itself lives until the destructor, after
 * the content view. Rectangles pass through two conversions, SDL to Cocoa around the screen pivot
 * and content to frame by the borders, since SDL measures the content area alone.
 */
#include "Platform/AppKit/NSWindow.h"

#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/TestScript.h"
#include "Platform/AppKit/WindowServer.h"

#include <SDL2/SDL.h>

#include <cstdio>

namespace
{

// Borders of the last decorated window that reported them: the window manager adds its
// decoration after the window exists, so a window that is yet to be made can only be sized
// with the borders seen before.
appkit::Borders gDecoratedBorders;

} // namespace

NSWindow::NSWindow() = default;

NSWindow::~NSWindow()
{
    // Still a no-op if close already ran, so the server hears of the closing once.
    if (m_window)
        close();
    appkit::WindowServer::shared().removeWindow(this);
    // The view (the renderer's, with its context) goes before the system window it draws into.
    m_contentView.reset();
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (appkit::IsScriptedRun())
    {
        std::printf("appkit: window destroyed\n");
        std::fflush(stdout);
    }
}

bool NSWindow::initWithContentRect(const NSRect& contentRect, unsigned styleMask,
                                   NSBackingStoreType /*backing*/, bool /*defer*/)
{
    // An object makes one system window in its life; a second call fails and leaves the first
    // untouched.
    if (m_window || !appkit::WindowServer::ensureVideo())
        return false;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    // Borderless is the value 0, so it has to be compared as a whole and cannot be tested as a
    // bit.
    if (styleMask == NSWindowStyleMaskBorderless)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const SDL_Rect rect = appkit::RectToSDL(contentRect, NSScreen::flipY());
    m_window = SDL_CreateWindow("", rect.x, rect.y, rect.w, rect.h, flags);
    if (!m_window)
    {
        std::fprintf(stderr, "NSWindow: cannot create a window: %s\n", SDL_GetError());
        return false;
    }
    m_windowId = SDL_GetWindowID(m_window);
    m_styleMask = styleMask;
    appkit::WindowServer::shared().addWindow(this);
    return true;
}

void NSWindow::setTitle(const std::string& utf8Title)
{
    m_title = utf8Title;
    if (m_window)
        SDL_SetWindowTitle(m_window, m_title.c_str());
}

void NSWindow::setStyleMask(unsigned styleMask)
{
    if (styleMask == m_styleMask)
        return;
    m_styleMask = styleMask;
    // The style is remembered even without a live window, and isFullScreen answers from it.
    if (!m_window || m_closed)
        return;
    if (styleMask == NSWindowStyleMaskBorderless)
    {
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    else
    {
        // Full screen is left first because SDL does not change the border of a full-screen
        // window.
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_SetWindowBordered(m_window, (styleMask & NSWindowStyleMaskTitled) ? SDL_TRUE : SDL_FALSE);
    }
}

// Asks SDL each time, since borders may appear late, and keeps the last good answer for this
// window and for windows yet to be made. When SDL cannot tell, the last known borders of this
// window are returned; an untitled window has none.
appkit::Borders NSWindow::currentBorders() const
{
    if (!m_window || !(m_styleMask & NSWindowStyleMaskTitled))
        return {};
    appkit::Borders b;
    if (SDL_GetWindowBordersSize(m_window, &b.top, &b.left, &b.bottom, &b.right) == 0)
    {
        m_borders = b;
        gDecoratedBorders = b;
    }
    return m_borders;
}

double NSWindow::contentHeight() const
{
    if (!m_window)
        return 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return h;
}

NSRect NSWindow::frame() const
{
    if (!m_window)
        return {};
    // SDL's position and size are those of the content, so the borders are added after the
    // conversion to Cocoa coordinates.
    SDL_Rect content{0, 0, 0, 0};
    SDL_GetWindowPosition(m_window, &content.x, &content.y);
    SDL_GetWindowSize(m_window, &content.w, &content.h);
    return appkit::FrameForContent(appkit::RectFromSDL(content, NSScreen::flipY()), currentBorders());
}

void NSWindow::setFrame(const NSRect& frame, bool /*display*/)
{
    // Full screen covers the display whatever the frame says.
    if (!m_window || m_closed || isFullScreen())
        return;
    // With borders of 30 on top and 1 on the other sides, a frame of 802x631 leaves a content of
    // 800x600.
    const SDL_Rect content = appkit::RectToSDL(contentRectForFrameRect(frame), NSScreen::flipY());
    SDL_SetWindowSize(m_window, content.w, content.h);
    SDL_SetWindowPosition(m_window, content.x, content.y);
}

NSRect NSWindow::contentRectForFrameRect(const NSRect& frame) const
{
    return appkit::ContentForFrame(frame, currentBorders());
}

NSRect NSWindow::frameRectForContentRect(const NSRect& content) const
{
    return appkit::FrameForContent(content, currentBorders());
}

NSRect NSWindow::frameRectForContentRect(const NSRect& content, unsigned styleMask)
{
    if (!(styleMask & NSWindowStyleMaskTitled))
        return content;
    return appkit::FrameForContent(content, gDecoratedBorders);
}

void NSWindow::setContentView(NSView* view)
{
    if (m_contentView.get() == view)
        return;
    if (m_contentView)
    {
        // The old view hears that it has left the window while it still exists; the reset below
        // deletes it.
        m_contentView->m_window = nullptr;
        m_contentView->viewDidMoveToWindow();
    }
    m_contentView.reset(view);
    if (view)
    {
        // Set before viewDidMoveToWindow, so that the view can reach its window from there.
        view->m_window = this;
        int w = 0;
        int h = 0;
        if (m_window)
            SDL_GetWindowSize(m_window, &w, &h);
        view->setFrame(NSMakeRect(0, 0, w, h));
        view->viewDidMoveToWindow();
    }
}

void NSWindow::makeKeyAndOrderFront(void* /*sender*/)
{
    if (!m_window || m_closed)
        return;
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    appkit::WindowServer::shared().setKeyWindow(this);
}

void NSWindow::orderOut(void* /*sender*/)
{
    if (m_window && !m_closed)
        SDL_HideWindow(m_window);
}

void NSWindow::miniaturize(void* /*sender*/)
{
    if (m_window && !m_closed)
        SDL_MinimizeWindow(m_window);
}

bool NSWindow::isMiniaturized() const
{
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED);
}

bool NSWindow::isVisible() const
{
    return m_window && !m_closed && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) && !isMiniaturized();
}

bool NSWindow::isKeyWindow() const
{
    return appkit::WindowServer::shared().keyWindow() == this;
}

void NSWindow::close()
{
    if (m_closed)
        return;
    // Set before the server is told, so that a close called again from there returns at once.
    m_closed = true;
    if (m_window)
        SDL_HideWindow(m_window);
    appkit::WindowServer::shared().windowDidClose(this);
}

// Asks windowShouldClose first; close itself does not ask.
void NSWindow::performClose(void* /*sender*/)
{
    if (windowShouldClose())
        close();
}

NSPoint NSWindow::mouseLocationOutsideOfEventStream() const
{
    if (!m_window)
        return {};
    int gx = 0;
    int gy = 0;
    int wx = 0;
    int wy = 0;
    // The global pointer position is used, so this also works outside the window. A pointer at
    // 500,300 and a window at 400,250 give 100,50 from the top left, which is then converted with
    // the content height.
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(m_window, &wx, &wy);
    return appkit::LocationInWindow(gx - wx, gy - wy, contentHeight());
}
