#include "Platform/AppKit/WindowServer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

namespace appkit
{

WindowServer& WindowServer::shared()
{
    // Never destroyed: windows owned by singletons are deleted after static objects at exit.
    static WindowServer* server = new WindowServer;
    return *server;
}

bool WindowServer::ensureVideo()
{
    static const bool started = []
    {
        // Closing the last window is the delegate's decision, not SDL's.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            std::fprintf(stderr, "AppKit: cannot start the video system: %s\n", SDL_GetError());
            return false;
        }
        return true;
    }();
    return started;
}

void WindowServer::addWindow(NSWindow* window)
{
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.push_back(window);
}

void WindowServer::removeWindow(NSWindow* window)
{
    std::erase(m_windows, window);
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
}

void WindowServer::windowDidClose(NSWindow* window)
{
    if (m_keyWindow == window)
        m_keyWindow = nullptr;
    if (m_closeObserver)
        m_closeObserver(window);
}

} // namespace appkit
