#pragma once

// TEMPORARY STAND-IN for app::WindowOSX (branch app): only the content-view step the renderer's
// Init needs. Replaced by Corvane/Core/App/OSX once that lands.

#include "Corvane/Core/Render/OSX/MacGLView.h"

#include <SDL2/SDL.h>

namespace app
{

class WindowOSX
{
public:
    explicit WindowOSX(SDL_Window* window) : m_window(window) {}
    ~WindowOSX() { delete m_view; }
    WindowOSX(const WindowOSX&) = delete;
    WindowOSX& operator=(const WindowOSX&) = delete;

    // Takes the view and shows it in the window; false when its GL context cannot be made.
    bool SetContentView(MacGLView* view)
    {
        delete m_view;
        m_view = view;
        SDL_ShowWindow(m_window);
        SDL_RaiseWindow(m_window);
        return view->viewDidMoveToWindow(m_window);
    }

    MacGLView* GetContentView() const { return m_view; }
    SDL_Window* GetSDLWindow() const { return m_window; }

private:
    SDL_Window* m_window;
    MacGLView* m_view = nullptr;
};

} // namespace app
