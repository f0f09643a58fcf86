/*
 * Turns SDL's event queue into calls on the windows, the menu and the delegate. run prepares
 * video, the script target and the clock, then repeats one turn: SDL events, script events, turn
 * hooks, due timers, and a wait for the next deadline or event. sendEvent translates input for the
 * window that windowForId finds, after the menu had its chance at a key press. terminate just
 * raises a flag, which run tests between these steps, so the handler in progress finishes first.
 */
#include "Platform/AppKit/NSApplication.h"

#include "Platform/AppKit/CocoaCoordinates.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/TestScript.h"
#include "Platform/AppKit/WindowServer.h"
#include "Platform/Foundation/NSRunLoop.h"

#include <SDL2/SDL.h>
#include <utf8.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

// The event a wake puts into SDL's queue; SDL_FIRSTEVENT until registered. One at a time: a wake
// while one is queued adds none.
Uint32 gWakeEvent = SDL_FIRSTEVENT;
std::atomic<bool> gWakeQueued{false};

// Waits for SDL events between timer deadlines. SDL's wait has millisecond steps, so the last
// bit before a deadline is slept precisely.
class SDLEventClock final : public RunLoopClock
{
public:
    explicit SDLEventClock(const NSApplication& app) : m_app(app)
    {
        // The type is registered once and shared by later clocks. If SDL has none left, gWakeEvent
        // keeps its initial value and wake does nothing.
        if (gWakeEvent == SDL_FIRSTEVENT)
        {
            const Uint32 type = SDL_RegisterEvents(1);
            if (type != Uint32(-1))
                gWakeEvent = type;
        }
    }

    void wake() override
    {
        // The exchange lets just one of several simultaneous callers push an event; run clears the
        // flag when it polls that event.
        if (gWakeEvent == SDL_FIRSTEVENT || gWakeQueued.exchange(true))
            return;
        SDL_Event event{};
        event.type = gWakeEvent;
        // If the push fails, the flag must drop again, or later wakes would count on an event that
        // is not in the queue.
        if (SDL_PushEvent(&event) != 1)
            gWakeQueued = false;
    }

    // Seconds since this clock was made, from a steady source, so changes of the system time do
    // not move deadlines. Deadlines given to waitUntil are on this scale.
    double now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_origin).count();
    }

    // Returns at the deadline or as soon as an event is waiting, so the caller cannot take a
    // return as proof that the deadline passed.
    void waitUntil(double deadline) override
    {
        for (;;)
        {
            const double remaining = deadline - now();
            if (remaining <= 0)
                return;
            // With no window on the screen nothing is paced: one wait, up to a millisecond late,
            // instead of a second, precise one for the last millisecond.
            const bool shown = anyWindowShown();
            if (!shown || remaining >= 0.002)
            {
                // With a window shown and 16.6 ms left this waits 15 ms and leaves the rest to the
                // sleep below. With none shown, 0.4 ms rounds up to 1 ms; rounding down would give
                // zero and spin. The cap of 1000 ms keeps a distant deadline within int and has
                // the windows checked again each second.
                const double ms = std::min(shown ? remaining * 1000.0 - 1.0 : std::ceil(remaining * 1000.0), 1000.0);
                // The null argument leaves the event in the queue for run to poll.
                if (SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)))
                    return;
                continue;
            }
            // An event already queued ends the wait; one that arrives during the sleep is noticed
            // after it.
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
                return;
            std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
        }
    }

private:
    bool anyWindowShown() const
    {
        const std::vector<NSWindow*>& windows = m_app.windows();
        return std::any_of(windows.begin(), windows.end(), [](const NSWindow* w) { return w->isVisible(); });
    }

    const NSApplication& m_app;
    std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
};

// Each KMOD mask covers the left and right key, so both give the same flag. Lock keys are left
// out.
unsigned ModifierFlags(Uint16 mod)
{
    unsigned flags = 0;
    if (mod & KMOD_SHIFT)
        flags |= NSEventModifierFlagShift;
    if (mod & KMOD_CTRL)
        flags |= NSEventModifierFlagControl;
    if (mod & KMOD_ALT)
        flags |= NSEventModifierFlagOption;
    if (mod & KMOD_GUI)
        flags |= NSEventModifierFlagCommand;
    return flags;
}

NSEvent KeyEvent(const SDL_KeyboardEvent& key, NSWindow* window)
{
    NSEvent event;
    event.type = key.type == SDL_KEYDOWN ? NSEventTypeKeyDown : NSEventTypeKeyUp;
    event.keyCode = static_cast<uint16_t>(key.keysym.scancode);
    event.modifierFlags = ModifierFlags(key.keysym.mod);
    event.isARepeat = key.repeat != 0;
    const SDL_Keycode sym = key.keysym.sym;
    // Printable ASCII without the space. SDL's symbol ignores the modifiers, so Ctrl+F still gives
    // "f"; Enter (13) and the arrow keys, whose symbols lie far above 127, give no character.
    if (sym > 32 && sym < 127)
        event.charactersIgnoringModifiers = std::u16string(1, static_cast<char16_t>(sym));
    event.window = window;
    return event;
}

// The window must not be null, since its content height flips y: in a content area 600 high, y 10
// from the top becomes 590 from the bottom.
NSEvent MouseEvent(NSEventType type, int x, int y, NSWindow* window)
{
    NSEvent event;
    event.type = type;
    event.locationInWindow = appkit::LocationInWindow(x, y, window->contentHeight());
    event.window = window;
    return event;
}

} // namespace

// The script acts on the application through this, so the script never reaches up for it.
class NSApplication::ScriptTarget final : public appkit::ScriptTarget
{
public:
    explicit ScriptTarget(NSApplication& app) : m_app(app) {}

    appkit::ScriptWindow scriptWindow() const override
    {
        // Before any window is key, the script acts on the first one listed.
        NSWindow* window = m_app.keyWindow();
        if (!window && !m_app.windows().empty())
            window = m_app.windows().front();
        appkit::ScriptWindow w;
        w.windows = m_app.windows().size();
        if (!window)
            return w;
        w.id = window->windowNumber();
        w.fullScreen = window->isFullScreen();
        const NSRect frame = window->frame();
        w.x = frame.origin.x;
        w.y = frame.origin.y;
        w.width = frame.size.width;
        w.height = frame.size.height;
        if (window->sdlWindow())
            SDL_GetWindowSize(window->sdlWindow(), &w.contentWidth, &w.contentHeight);
        return w;
    }

    // Keeps a copy, so the caller's event may go away. It bypasses SDL's queue, and with it the
    // TakesSystemEvent filter and the recording in run.
    void postScriptEvent(const SDL_Event& event) override
    {
        m_app.m_scriptEvents.push_back(std::make_unique<SDL_Event>(event));
    }

private:
    NSApplication& m_app;
};

NSApplication::NSApplication()
{
    // The observer looks the application up when a window closes, not here: calling
    // sharedApplication during this constructor would re-enter the initialisation of its static.
    appkit::WindowServer::shared().setCloseObserver(
        [](NSWindow* window) { sharedApplication().windowDidClose(window); });
}

NSWindow* NSApplication::keyWindow() const
{
    return appkit::WindowServer::shared().keyWindow();
}

const std::vector<NSWindow*>& NSApplication::windows() const
{
    return appkit::WindowServer::shared().windows();
}

NSApplication& NSApplication::sharedApplication()
{
    // Never destroyed: windows owned by singletons are deleted after static objects at exit.
    static NSApplication* application = new NSApplication;
    return *application;
}

void NSApplication::run()
{
    if (!appkit::WindowServer::ensureVideo())
    {
        // Like an application that finds no window server: nothing can run.
        std::exit(EXIT_FAILURE);
    }
    NSRunLoop& loop = NSRunLoop::currentRunLoop();
    m_scriptTarget = std::make_unique<ScriptTarget>(*this);
    // The target must exist before the script is installed, as the script is handed a reference to
    // it. With a script installed no SDLEventClock is made, so no wake event is registered either.
    if (!appkit::InstallTestScriptFromEnvironment(loop, *m_scriptTarget))
    {
        m_clock = std::make_unique<SDLEventClock>(*this);
        loop.setClock(m_clock.get());
    }
    SDL_StartTextInput();

    // Set before the delegate is called, so isRunning is already true in
    // applicationDidFinishLaunching. A delegate that terminates there keeps the loop from
    // starting.
    m_running = true;
    if (m_delegate)
        m_delegate->applicationDidFinishLaunching({"NSApplicationDidFinishLaunchingNotification"});
    // The window system's focus changes arrive whenever the server gets to them: a script's run
    // starts active instead and changes only by its own steps.
    if (appkit::IsScriptedRun() && !m_terminating)
        setActive(true);

    while (!m_terminating)
    {
        SDL_Event event;
        while (!m_terminating && SDL_PollEvent(&event))
        {
            // The second test matters while no wake type is registered, when gWakeEvent is just
            // SDL_FIRSTEVENT. Clearing the flag before the hooks run lets a wake from now on queue
            // a new event.
            if (event.type == gWakeEvent && gWakeEvent != SDL_FIRSTEVENT)
            {
                // Only ended the wait: what was posted runs in this turn's hooks.
                gWakeQueued = false;
                continue;
            }
            // An event refused here is neither recorded nor delivered.
            if (!appkit::TakesSystemEvent(event))
                continue;
            appkit::RecordEvent(event);
            sendEvent(event);
        }
        while (!m_terminating && !m_scriptEvents.empty())
        {
            // Taken off the queue before delivery, so a handler may post further events; those are
            // delivered in this same loop.
            const std::unique_ptr<SDL_Event> posted = std::move(m_scriptEvents.front());
            m_scriptEvents.pop_front();
            sendEvent(*posted);
        }
        if (m_terminating)
            break;
        loop.runTurnHooks();
        if (m_terminating)
            break;
        // Gives the time of the next deadline, on the scale of the loop's clock.
        const double next = loop.fireDueTimers();
        appkit::AfterTimers(loop);
        if (m_terminating)
            break;
        // A hook or timer may have posted script events, and waiting would hold them back until
        // the next deadline.
        if (m_scriptEvents.empty())
            loop.clock().waitUntil(next);
    }

    // Scripting ends before the delegate hears of the termination, and isRunning stays true until
    // that call returns.
    appkit::EndTestScript();
    if (m_delegate)
        m_delegate->applicationWillTerminate({"NSApplicationWillTerminateNotification"});
    m_running = false;
}

void NSApplication::terminate(void* /*sender*/)
{
    m_terminating = true;
}

void NSApplication::hide(void* sender)
{
    for (NSWindow* window : windows())
        window->miniaturize(sender);
}

void NSApplication::orderFrontStandardAboutPanel(void* /*sender*/)
{
    // Falls back to the first window, and without any window shows an empty text and no parent.
    NSWindow* window = keyWindow() ? keyWindow() : (windows().empty() ? nullptr : windows().front());
    const std::string title = window ? window->title() : std::string();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "About", title.c_str(),
                             window ? window->sdlWindow() : nullptr);
}

bool NSApplication::performKeyEquivalent(const NSEvent& event)
{
    if (!m_mainMenu || event.type != NSEventTypeKeyDown)
        return false;
    // The comparisons below are exact, so Ctrl+Shift+F does not count as Ctrl+F.
    const unsigned mods = event.modifierFlags & (NSEventModifierFlagShift | NSEventModifierFlagControl |
                                                 NSEventModifierFlagOption | NSEventModifierFlagCommand);
    if (mods == NSEventModifierFlagControl && event.charactersIgnoringModifiers.size() == 1)
    {
        const char16_t c = event.charactersIgnoringModifiers[0];
        if (c < 128)
            return m_mainMenu->performKeyEquivalent(std::string(1, static_cast<char>(c)));
    }
    // Alt+Enter: the usual full-screen key on this platform.
    if (mods == NSEventModifierFlagOption &&
        (event.keyCode == SDL_SCANCODE_RETURN || event.keyCode == SDL_SCANCODE_KP_ENTER))
        return m_mainMenu->performKeyEquivalent("f");
    return false;
}

NSWindow* NSApplication::windowForId(unsigned id) const
{
    for (NSWindow* window : windows())
    {
        // A closed window can still be listed; its late events are dropped instead of going on to
        // the key window.
        if (window->windowNumber() == id)
            return window->isClosed() ? nullptr : window;
    }
    // Events without a window (pushed or after a focus change) go to the key window.
    NSWindow* key = keyWindow();
    if (id == 0 && key && !key->isClosed())
        return key;
    return nullptr;
}

void NSApplication::setActive(bool active)
{
    // Repeated focus events notify the delegate once. The new state is stored before the call, so
    // isActive agrees with the notification.
    if (active == m_active)
        return;
    m_active = active;
    if (!m_delegate)
        return;
    if (active)
        m_delegate->applicationDidBecomeActive({"NSApplicationDidBecomeActiveNotification"});
    else
        m_delegate->applicationDidResignActive({"NSApplicationDidResignActiveNotification"});
}

void NSApplication::sendEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_QUIT:
        terminate(nullptr);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const SDL_Scancode code = event.key.keysym.scancode;
        // Guards the bitset, whose test and set throw beyond 511. A key outside it can still
        // trigger a menu item, but its repeats and release are not held back.
        const bool tracked = code >= 0 && static_cast<size_t>(code) < m_takenKeys.size();
        NSWindow* window = windowForId(event.key.windowID);
        const NSEvent key = KeyEvent(event.key, window);
        if (event.type == SDL_KEYDOWN)
        {
            // After Ctrl+F was taken, its repeats stop here even if Ctrl has been released
            // meanwhile.
            if (tracked && m_takenKeys.test(code))
                break;
            // Repeats do not trigger items, so holding F and then adding Ctrl does nothing in the
            // menu. A null window does not prevent a key equivalent.
            if (!key.isARepeat && performKeyEquivalent(key))
            {
                if (tracked)
                    m_takenKeys.set(code);
                break;
            }
            if (window)
                window->keyDown(key);
        }
        else
        {
            // The release clears the mark, so the next press of the key is judged afresh.
            if (tracked && m_takenKeys.test(code))
            {
                m_takenKeys.reset(code);
                break;
            }
            if (window)
                window->keyUp(key);
        }
        break;
    }
    case SDL_TEXTINPUT:
    {
        NSWindow* window = windowForId(event.text.windowID);
        const char* text = event.text.text;
        const char* end = text + SDL_strlen(text);
        // The check comes first because utf8to16 throws on invalid input; such text is dropped
        // whole.
        if (!window || !utf8::is_valid(text, end))
            break;
        std::u16string units;
        utf8::utf8to16(text, end, std::back_inserter(units));
        if (!units.empty())
            window->insertText(units);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        NSWindow* window = windowForId(event.button.windowID);
        if (!window)
            break;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        NSEventType type;
        if (event.button.button == SDL_BUTTON_LEFT)
            type = down ? NSEventTypeLeftMouseDown : NSEventTypeLeftMouseUp;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            type = down ? NSEventTypeRightMouseDown : NSEventTypeRightMouseUp;
        else
            type = down ? NSEventTypeOtherMouseDown : NSEventTypeOtherMouseUp;
        NSEvent mouse = MouseEvent(type, event.button.x, event.button.y, window);
        mouse.clickCount = event.button.clicks;
        switch (type)
        {
        case NSEventTypeLeftMouseDown:
            window->mouseDown(mouse);
            break;
        case NSEventTypeLeftMouseUp:
            window->mouseUp(mouse);
            break;
        case NSEventTypeRightMouseDown:
            window->rightMouseDown(mouse);
            break;
        case NSEventTypeRightMouseUp:
            window->rightMouseUp(mouse);
            break;
        case NSEventTypeOtherMouseDown:
            window->otherMouseDown(mouse);
            break;
        // Only NSEventTypeOtherMouseUp is left here, as type was given one of six values above.
        default:
            window->otherMouseUp(mouse);
            break;
        }
        break;
    }
    case SDL_MOUSEMOTION:
    {
        NSWindow* window = windowForId(event.motion.windowID);
        if (!window)
            break;
        // The left button wins when several are held. A drag with just another button, such as the
        // middle one, counts as a plain move and needs acceptsMouseMovedEvents.
        if (event.motion.state & SDL_BUTTON_LMASK)
            window->mouseDragged(
                MouseEvent(NSEventTypeLeftMouseDragged, event.motion.x, event.motion.y, window));
        else if (event.motion.state & SDL_BUTTON_RMASK)
            window->rightMouseDragged(
                MouseEvent(NSEventTypeRightMouseDragged, event.motion.x, event.motion.y, window));
        else if (window->acceptsMouseMovedEvents())
            window->mouseMoved(MouseEvent(NSEventTypeMouseMoved, event.motion.x, event.motion.y, window));
        break;
    }
    case SDL_MOUSEWHEEL:
    {
        NSWindow* window = windowForId(event.wheel.windowID);
        if (!window)
            break;
        NSEvent wheel = MouseEvent(NSEventTypeScrollWheel, event.wheel.mouseX, event.wheel.mouseY, window);
        // SDL negates the values under flipped scrolling; multiplying by -1 undoes it, so a
        // flipped -1.5 becomes 1.5.
        const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        wheel.deltaY = flip * event.wheel.preciseY;
        window->scrollWheel(wheel);
        break;
    }
    case SDL_WINDOWEVENT:
    {
        NSWindow* window = windowForId(event.window.windowID);
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (window)
                appkit::WindowServer::shared().setKeyWindow(window);
            // The application becomes active even if the event names a window that is closed or
            // unknown.
            setActive(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The key window is not cleared here, so events with window id 0 can still reach it.
            setActive(false);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (window)
                window->performClose(nullptr);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void NSApplication::windowDidClose(NSWindow* /*window*/)
{
    // Closed windows may still be listed, so it is the open ones that count; an empty list also
    // means none is open.
    const bool anyOpen =
        std::any_of(windows().begin(), windows().end(), [](const NSWindow* w) { return !w->isClosed(); });
    if (!anyOpen && m_delegate && m_delegate->applicationShouldTerminateAfterLastWindowClosed(*this))
        terminate(nullptr);
}
