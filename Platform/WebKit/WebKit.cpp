/*
 * Chooses once per process between the GTK backend and the headless one, and sends window creation
 * and cache clearing to the one chosen. The first call of CurrentBackend, made directly or through
 * MakeHostWindow or MakeSubWindow, runs Pick and leaves its result in g_gtkPicked. ClearCache and
 * AlertScope read that flag instead of asking for the backend, so neither of them starts GTK. The
 * preferences, the flag and the count of alert scopes are process-wide and have no lock.
 */
#include "Platform/WebKit/Backends.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace webkit
{
namespace
{

WebPreferences& Preferences()
{
    // Never deleted, so the reference stays valid even for code that runs during static
    // destruction.
    static WebPreferences* preferences = new WebPreferences;
    return *preferences;
}

bool Named(const char* variable, const char* value)
{
    const char* set = std::getenv(variable);
    return set && std::strcmp(set, value) == 0;
}

Backend Pick()
{
    if (Named("CORVANE_WEBVIEW", "headless"))
        return Backend::Headless;
    // The game's window is not on any display then, so a real view would float over nothing.
    if (Named("SDL_VIDEODRIVER", "dummy") || Named("SDL_VIDEODRIVER", "offscreen"))
    {
        Log("no window on a display; web pages are recorded, not shown");
        return Backend::Headless;
    }
#if CORVANE_HAVE_WEBKITGTK
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
    {
        Log("no display; web pages are recorded, not shown");
        return Backend::Headless;
    }
    if (!gtk::Init())
    {
        Log(std::string("cannot open display ") + display + "; web pages are recorded, not shown");
        return Backend::Headless;
    }
    return Backend::WebKitGtk;
#else
    Log("built without WebKitGTK; web pages are recorded, not shown");
    return Backend::Headless;
#endif
}

int g_alertScopes = 0;
// Set once GTK was picked: a message box alone must not start it.
bool g_gtkPicked = false;

} // namespace

void Log(const std::string& line)
{
    std::fprintf(stderr, "webkit: %s\n", line.c_str());
}

bool IsQuietFailure(const WebError& error)
{
    // A code counts only together with its domain: -999 under another domain is a real failure.
    return (error.domain == kURLErrorDomain && error.code == kURLErrorCancelled) ||
           (error.domain == kWebKitErrorDomain && error.code == kWebKitErrorFrameLoadInterruptedByPolicyChange);
}

void SetStandardPreferences(const WebPreferences& preferences)
{
    Preferences() = preferences;
}

const WebPreferences& StandardPreferences()
{
    return Preferences();
}

Backend CurrentBackend()
{
    static const Backend backend = Pick();
    g_gtkPicked = backend == Backend::WebKitGtk;
    return backend;
}

NSRect ParentContentRect(NSWindow* parent)
{
    const auto& windows = NSApplication::sharedApplication().windows();
    // The pointer is looked up in the application's window list before it is dereferenced, so a
    // parent that has left the list gives an empty rectangle instead of a read through a stale
    // pointer.
    if (!parent || std::find(windows.begin(), windows.end(), parent) == windows.end() || parent->isClosed())
        return NSRect{};
    return parent->contentRectForFrameRect(parent->frame());
}

std::unique_ptr<WebWindow> MakeHostWindow(NSWindow* parent)
{
#if CORVANE_HAVE_WEBKITGTK
    if (CurrentBackend() == Backend::WebKitGtk)
        return gtk::MakeHostWindow(parent);
#endif
    return headless::MakeHostWindow(parent);
}

std::unique_ptr<WebWindow> MakeSubWindow(const NSRect& frame, WebView& opener)
{
#if CORVANE_HAVE_WEBKITGTK
    if (CurrentBackend() == Backend::WebKitGtk)
        return gtk::MakeSubWindow(frame, opener);
#endif
    return headless::MakeSubWindow(frame, opener);
}

void ClearCache()
{
#if CORVANE_HAVE_WEBKITGTK
    // Before the first view nothing is cached: a clear alone must not start GTK (the library
    // clears at every start that installed new content).
    if (g_gtkPicked)
        return gtk::ClearCache();
#endif
    headless::ClearCache();
}

AlertScope::AlertScope()
{
#if CORVANE_HAVE_WEBKITGTK
    // Only the outermost scope changes the stacking: with two nested scopes the count runs 1, 2,
    // 1, 0, and the hosts change at the first step and the last. The increment stands first in the
    // condition because it must happen without GTK too.
    if (g_alertScopes++ == 0 && g_gtkPicked)
        gtk::KeepHostsAbove(false);
#else
    ++g_alertScopes;
#endif
}

AlertScope::~AlertScope()
{
#if CORVANE_HAVE_WEBKITGTK
    if (--g_alertScopes == 0 && g_gtkPicked)
        gtk::KeepHostsAbove(true);
#else
    --g_alertScopes;
#endif
}

std::string FileURLWithPath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path)
    {
        // strchr also finds the terminating zero of its string, so a zero byte is ruled out first
        // and gets escaped as %00.
        if (std::isalnum(c) || (c != 0 && std::strchr("/-._~!$&'()*+,;=:@", c)))
        {
            url += static_cast<char>(c);
            continue;
        }
        url += '%';
        // A space, 0x20, has the high half 2 and the low half 0 and becomes %20.
        url += hex[c >> 4];
        url += hex[c & 15];
    }
    return url;
}

} // namespace webkit
