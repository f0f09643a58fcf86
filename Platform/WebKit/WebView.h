#pragma once

// Web views over the game's window, as the layer above uses WebKit: views are placed in a shared
// host window by rectangles measured from the top-left of its content area (y down), and every
// call and every delegate answer happens on the main thread. Two backends stand behind it:
// WebKitGTK, when a display is present and CORVANE_WEBVIEW is not "headless", and a headless one
// that draws nothing and records what it was asked (tests, CI, scripted runs).

#include "Platform/Foundation/NSGeometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSWindow;

namespace webkit
{

// A load that ended without showing its page. Cancelled and policy-interrupted loads carry the
// codes below; they are not faults.
struct WebError
{
    std::string domain;
    long code = 0;
    std::string description;
};
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr long kURLErrorCancelled = -999;
inline constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
inline constexpr long kWebKitErrorFrameLoadInterruptedByPolicyChange = 102;
bool IsQuietFailure(const WebError& error);

class WebView;

// What a view asks and tells its owner; every answer has a harmless default.
class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    // Before every navigation, the view's own loads too: false ignores it.
    virtual bool decidePolicyForNavigation(WebView& /*view*/, const std::string& /*url*/) { return true; }
    virtual void didStartProvisionalLoad(WebView& /*view*/) {}
    // Any frame's finish or failure.
    virtual void didFinishLoad(WebView& /*view*/) {}
    virtual void didFailLoad(WebView& /*view*/, const WebError& /*error*/) {}
    virtual void didReceiveTitle(WebView& /*view*/, const std::string& /*title*/) {}
    virtual void addMessageToConsole(WebView& /*view*/, const std::string& /*message*/) {}
    virtual void runJavaScriptAlert(WebView& /*view*/, const std::string& /*message*/) {}
    // window.open and links aimed at a new window: the view to load into, or null to refuse.
    virtual WebView* createWebView(WebView& /*view*/) { return nullptr; }
    // A view made by createWebView has its page and wants its window shown.
    virtual void webViewShow(WebView& /*view*/) {}
    // The page asks for its window to have this size (window.open's features, resizeTo).
    virtual void webViewSetSize(WebView& /*view*/, const NSSize& /*size*/) {}
};

// Shared by every view made afterwards.
struct WebPreferences
{
    bool javaScript = true;
    bool plugins = false;
    bool java = false;
    bool userStyleSheets = false;
    bool localStorage = true;
    // Empty: the backend's own place.
    std::string localStoragePath;
};
void SetStandardPreferences(const WebPreferences& preferences);
const WebPreferences& StandardPreferences();

class WebView
{
public:
    virtual ~WebView() = default;
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // Null: no more answers (a view being shut down).
    void setDelegate(WebViewDelegate* delegate) { m_delegate = delegate; }
    WebViewDelegate* delegate() const { return m_delegate; }

    // No base URL.
    virtual void loadHTMLString(const std::string& html) = 0;
    // An absolute URL; file URLs as made by FileURLWithPath.
    virtual void loadRequest(const std::string& url) = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // The main frame's title: none before a page names one.
    virtual std::optional<std::string> mainFrameTitle() const = 0;
    virtual std::string mainFrameURL() const = 0;
    virtual void evaluateScript(const std::string& script) = 0;
    // The script's result as text; none when it gave none or failed.
    virtual std::optional<std::string> evaluateScriptForResult(const std::string& script) = 0;
    virtual void setScrollingEnabled(bool enabled) = 0;
    virtual bool scrollingEnabled() const = 0;

    // In the host window's content area, y down from its top-left.
    virtual void setFrame(const NSRect& frame) = 0;
    virtual NSRect frame() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() const = 0;

    // The 18 x 18 spinning indicator centred on the view: there while set, spinning between the
    // start and the end of a load.
    virtual void setProgressIndicator(bool present) = 0;
    virtual bool hasProgressIndicator() const = 0;
    virtual bool progressIndicatorVisible() const = 0;

protected:
    WebView() = default;

private:
    WebViewDelegate* m_delegate = nullptr;
};

// A native window holding web views. Frames are in Cocoa screen coordinates (y up), as the
// windows of Platform/AppKit give them.
class WebWindow
{
public:
    virtual ~WebWindow() = default;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    virtual NSRect frame() const = 0;
    virtual void setFrame(const NSRect& frame) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual std::string title() const = 0;
    // Above its parent, key and in front.
    virtual void show() = 0;
    virtual bool isVisible() const = 0;
    // Hides it; the object stays until its owner deletes it.
    virtual void close() = 0;
    // A new view in the host's content area (the host window) or none (a sub-window: see
    // contentView).
    virtual std::unique_ptr<WebView> makeWebView(const NSRect& frame) = 0;
    // The view filling a sub-window; null for the host.
    virtual WebView* contentView() = 0;

    // Called when the window loses the keyboard focus to another window.
    std::function<void()> onResignKey;

protected:
    WebWindow() = default;
};

enum class Backend
{
    Headless,
    WebKitGtk
};
// Picked on the first call, on the main thread; a display that cannot be used is logged once.
Backend CurrentBackend();

// The borderless, transparent host window over the parent's content area, above it once shown;
// it follows the parent on every turn of the run loop. The parent must outlive it.
std::unique_ptr<WebWindow> MakeHostWindow(NSWindow* parent);
// A titled window for a page's window.open, its content a view that shares the opener's session.
std::unique_ptr<WebWindow> MakeSubWindow(const NSRect& frame, WebView& opener);

// Drops every cached response.
void ClearCache();

// While one exists, host windows do not keep above other windows, so that a modal box can come
// in front of them.
class AlertScope
{
public:
    AlertScope();
    ~AlertScope();
    AlertScope(const AlertScope&) = delete;
    AlertScope& operator=(const AlertScope&) = delete;
};

// The web page of a local file.
std::string FileURLWithPath(const std::string& path);

// The headless backend's record and the page events a test plays on it.
namespace headless
{

// A click on a link of the page: asks the delegate, then loads.
void Navigate(WebView& view, const std::string& url);
// window.open of the page.
void OpenWindow(WebView& view, const std::string& url);
// The page of a window it opened asks for that window's size.
void ResizeWindow(WebView& view, const NSSize& size);
void Alert(WebView& view, const std::string& message);
void Console(WebView& view, const std::string& message);
// The current load fails with this error.
void FailLoad(WebView& view, const WebError& error);
// The scripts evaluated so far, in order.
std::vector<std::string> Scripts(const WebView& view);
// The last HTML string loaded.
std::string LastHTML(const WebView& view);
// The open windows, hosts and sub-windows, oldest first.
std::vector<WebWindow*> Windows();
// Another window takes the keyboard focus from this one.
void ResignKey(WebWindow& window);

} // namespace headless

} // namespace webkit
