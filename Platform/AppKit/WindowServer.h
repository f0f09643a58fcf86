#pragma once

#include <vector>

class NSWindow;

namespace appkit
{

// What the application, its windows and the screens share: the display connection and the list
// of windows with the key window. NSApplication, NSWindow and NSScreen each depend on this alone
// instead of on one another. The windows are not owned; a window is listed from its creation on
// the system until its destruction.
class WindowServer
{
public:
    static WindowServer& shared();

    // Starts SDL's video (with its events) once; false when there is no display.
    static bool ensureVideo();

    void addWindow(NSWindow* window);
    void removeWindow(NSWindow* window);
    const std::vector<NSWindow*>& windows() const { return m_windows; }

    NSWindow* keyWindow() const { return m_keyWindow; }
    void setKeyWindow(NSWindow* window) { m_keyWindow = window; }

    // A window closed: it stops being the key window and the observer (the application, which
    // may then terminate) hears of it.
    using CloseObserver = void (*)(NSWindow* window);
    void setCloseObserver(CloseObserver observer) { m_closeObserver = observer; }
    void windowDidClose(NSWindow* window);

private:
    WindowServer() = default;

    std::vector<NSWindow*> m_windows;
    NSWindow* m_keyWindow = nullptr;
    CloseObserver m_closeObserver = nullptr;
};

} // namespace appkit
