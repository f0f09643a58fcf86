#pragma once

#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSMenu.h"

#include <bitset>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class NSApplication;
class NSWindow;
class RunLoopClock;
union SDL_Event;

struct NSNotification
{
    std::string name;
};

class NSApplicationDelegate
{
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(const NSNotification& /*notification*/) {}
    virtual void applicationDidBecomeActive(const NSNotification& /*notification*/) {}
    virtual void applicationDidResignActive(const NSNotification& /*notification*/) {}
    virtual void applicationWillTerminate(const NSNotification& /*notification*/) {}
    virtual bool applicationShouldTerminateAfterLastWindowClosed(NSApplication& /*sender*/) { return false; }
};

// The application and its run loop on the main thread: SDL events are pumped and delivered to
// the windows, and the run loop's timers fire from their deadlines in between.
class NSApplication
{
    class ScriptTarget;

public:
    static NSApplication& sharedApplication();

    void setDelegate(NSApplicationDelegate* delegate) { m_delegate = delegate; }
    NSApplicationDelegate* delegate() const { return m_delegate; }

    // Tells the delegate that launching finished, then runs until terminate; the delegate hears
    // applicationWillTerminate: before this returns. No timer fires after that.
    void run();
    bool isRunning() const { return m_running; }
    void terminate(void* sender);
    // Set by terminate: the run loop ends after the current event or timer.
    bool isTerminating() const { return m_terminating; }
    // Minimises every window: there is no hiding of applications here.
    void hide(void* sender);
    // A message box with the key window's title.
    void orderFrontStandardAboutPanel(void* sender);

    void setMainMenu(std::unique_ptr<NSMenu> menu) { m_mainMenu = std::move(menu); }
    NSMenu* mainMenu() const { return m_mainMenu.get(); }

    // The windows and the key window, as the window server lists them.
    NSWindow* keyWindow() const;
    const std::vector<NSWindow*>& windows() const;
    bool isActive() const { return m_active; }

    // Delivers one SDL event: key equivalents go to the menu, the rest to its window.
    void sendEvent(const SDL_Event& event);
    // Ctrl plus the item's key, or Alt+Enter for the "f" item; true when a menu item took it.
    bool performKeyEquivalent(const NSEvent& event);

private:
    NSApplication();
    NSWindow* windowForId(unsigned id) const;
    void setActive(bool active);
    // Terminates when the last window closed and the delegate asks for it.
    void windowDidClose(NSWindow* window);

    NSApplicationDelegate* m_delegate = nullptr;
    std::unique_ptr<NSMenu> m_mainMenu;
    std::unique_ptr<RunLoopClock> m_clock;
    std::unique_ptr<ScriptTarget> m_scriptTarget;
    // Events a script posted, delivered at the loop's next turn.
    std::deque<std::unique_ptr<SDL_Event>> m_scriptEvents;
    bool m_running = false;
    bool m_terminating = false;
    bool m_active = false;
    // Keys whose press a menu item took: their repeats and release do not reach the window.
    std::bitset<512> m_takenKeys;
};
