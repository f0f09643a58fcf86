// The web windows: one web view each, all in one shared host window over the game's window, and
// the windows a page opens for itself. Everything here runs on the main thread.
#include "tidelink/kd/Internal.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDWindow.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/WebKit/WebView.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace
{

// A web window adds this much to the main thread's event load while it lives, a load in progress
// this much more.
constexpr KDint kWindowLoad = 5;
constexpr KDint kLoadingLoad = 15;

constexpr float kSubWindowWidth = 800;
constexpr float kSubWindowHeight = 600;

std::string TextOf(const KDString* string)
{
    KDsize length = 0;
    const KDchar* chars = kdStringChars(string, &length);
    return chars ? std::string(chars, length) : std::string();
}

// An empty or missing text is no text for the caller.
KDint ToString(const std::optional<std::string>& text, KDString** out)
{
    if (!text || text->empty())
        return KD_ENOMEM;
    return kdStringCreate(text->data(), text->size(), out);
}

// The native path of a layer path, through the native mount when there is one.
std::optional<std::string> NativePath(const KDchar* path)
{
    KDMount* native = kdFirstMount();
    while (native && !(native->scheme && std::strcmp(native->scheme, "file") == 0))
        native = native->next;
    KDchar buffer[1024];
    const KDchar* mapped = kdNativePath(native, path, buffer, sizeof buffer);
    if (!mapped)
        return std::nullopt;
    return std::string(mapped);
}

// What makes a URL of the text: a scheme, "://", and nothing a URL cannot hold.
bool IsURL(const std::string& text)
{
    const size_t mark = text.find("://");
    if (mark == std::string::npos || mark == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 0; i < mark; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; });
}

NSWindow* ApplicationWindow()
{
    NSApplication& app = NSApplication::sharedApplication();
    NSWindow* key = app.keyWindow();
    if (key && key->isClosed())
        key = nullptr;
    if (key && key->canBecomeMainWindow())
        return key;
    for (NSWindow* window : app.windows())
    {
        if (!window->isClosed())
            return window;
    }
    return key;
}

// The shared host window; it lives from the first web window's Init to the last one's Close.
class KDWebWindowHost
{
public:
    // The shared one, made over parent the first time; null when none can be made.
    static KDWebWindowHost* instance(NSWindow* parent)
    {
        if (!s_instance && parent)
        {
            std::unique_ptr<webkit::WebWindow> window = webkit::MakeHostWindow(parent);
            if (window)
                s_instance = new (std::nothrow) KDWebWindowHost(std::move(window));
        }
        return s_instance;
    }
    static KDWebWindowHost* current() { return s_instance; }

    void incRef() { ++m_refCount; }
    void decRef()
    {
        if (--m_refCount > 0)
            return;
        m_window->close();
        s_instance = nullptr;
        delete this;
    }
    // Made without a view that stays: no web window counted it.
    void dropIfUnused()
    {
        if (m_refCount == 0)
        {
            m_refCount = 1;
            decRef();
        }
    }

    webkit::WebWindow& window() { return *m_window; }
    bool isShown() const { return m_shown; }
    void show()
    {
        m_window->show();
        m_shown = true;
    }

private:
    explicit KDWebWindowHost(std::unique_ptr<webkit::WebWindow> window) : m_window(std::move(window)) {}

    static inline KDWebWindowHost* s_instance = nullptr;
    std::unique_ptr<webkit::WebWindow> m_window;
    KDint32 m_refCount = 0;
    bool m_shown = false;
};

std::string EscapedHTML(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A window a page opened: 800 x 600, centred on the host, gone once it loses the keyboard focus.
class KDWebSubWindow final : public webkit::WebViewDelegate
{
public:
    static webkit::WebView* open(webkit::WebView& opener)
    {
        std::unique_ptr<webkit::WebWindow> window =
            webkit::MakeSubWindow(CentredOnHost(NSMakeSize(kSubWindowWidth, kSubWindowHeight)), opener);
        if (!window || !window->contentView())
            return nullptr;
        // It owns itself from here: it goes when it closes.
        auto* sub = new (std::nothrow) KDWebSubWindow(std::move(window));
        return sub ? sub->m_window->contentView() : nullptr;
    }

    void webViewShow(webkit::WebView&) override { m_window->show(); }
    void webViewSetSize(webkit::WebView&, const NSSize& size) override { m_window->setFrame(CentredOnHost(size)); }
    void didReceiveTitle(webkit::WebView&, const std::string& title) override { m_window->setTitle(title); }
    void didFailLoad(webkit::WebView& view, const webkit::WebError& error) override
    {
        if (webkit::IsQuietFailure(error) || m_closing)
            return;
        // The error text comes from the network or the page's address: never markup.
        view.loadHTMLString("<html><head><title>Error</title></head><body><center><font size=+1 color='black'>"
                            "<br/><br/><br/><br/>" +
                            EscapedHTML(error.description) + "</font></center></body></html>");
    }

private:
    explicit KDWebSubWindow(std::unique_ptr<webkit::WebWindow> window) : m_window(std::move(window))
    {
        m_window->contentView()->setDelegate(this);
        m_window->onResignKey = [this] { performClose(); };
    }
    ~KDWebSubWindow() override
    {
        m_window->contentView()->setDelegate(nullptr);
        m_window->onResignKey = nullptr;
    }

    // Centred on the host window; on the screen's origin without one.
    static NSRect CentredOnHost(const NSSize& size)
    {
        NSRect parent{};
        if (KDWebWindowHost* host = KDWebWindowHost::current())
            parent = host->window().frame();
        return NSMakeRect(parent.origin.x + (parent.size.width - size.width) * 0.5,
                          parent.origin.y + (parent.size.height - size.height) * 0.5, size.width, size.height);
    }

    // Closed now, deleted on the next turn: the window's own signal may be what called this.
    void performClose()
    {
        if (m_closing)
            return;
        m_closing = true;
        m_window->close();
        if (kdDispatchMainAsync(this, [](void* self) { delete static_cast<KDWebSubWindow*>(self); }) != 0)
            m_window->onResignKey = nullptr; // the queue is shut: kept, harmless, until exit
    }

    std::unique_ptr<webkit::WebWindow> m_window;
    bool m_closing = false;
};

class KDWebWindowImpl final : public kd::KDWindowBase, public KDWebWindow, private webkit::WebViewDelegate
{
public:
    explicit KDWebWindowImpl(NSWindow* parent) : m_parent(parent) {}

    KDint Init(void* eventuserptr) override
    {
        m_eventUserPtr = eventuserptr;
        if (m_view)
            return 0;
        NSWindow* parent = m_parent ? m_parent : ApplicationWindow();
        if (!parent)
            return KD_EAGAIN;
        m_parent = parent;
        webkit::WebPreferences preferences;
        preferences.localStoragePath = NativePath("cache/web").value_or("");
        webkit::SetStandardPreferences(preferences);
        KDWebWindowHost* host = KDWebWindowHost::instance(parent);
        if (!host)
            return KD_EAGAIN;
        const NSRect content = parent->contentRectForFrameRect(parent->frame());
        m_view = host->window().makeWebView(NSMakeRect(0, 0, content.size.width, content.size.height));
        if (!m_view)
        {
            host->dropIfUnused();
            return KD_ENOMEM;
        }
        m_view->setDelegate(this);
        host->incRef();
        const NSRect frame = m_view->frame();
        m_frame = {{static_cast<KDfloat32>(frame.origin.x), static_cast<KDfloat32>(frame.origin.y)},
                   {static_cast<KDfloat32>(frame.size.width), static_cast<KDfloat32>(frame.size.height)}};
        kdAddEventQueueLoad(kWindowLoad);
        return 0;
    }

    KDint Realize(void** nativeView) override
    {
        if (KDWebWindowHost* host = KDWebWindowHost::current(); host && m_view && !host->isShown())
            host->show();
        m_parent = nullptr;
        return KDWindowBase::Realize(nativeView);
    }

    KDint Close() override
    {
        SetLoading(false);
        if (!m_view)
            return 0;
        m_view->setDelegate(nullptr);
        m_view.reset();
        if (KDWebWindowHost* host = KDWebWindowHost::current())
            host->decRef();
        kdAddEventQueueLoad(-kWindowLoad);
        return 0;
    }

    void* GetNativeView() override { return m_view.get(); }

    // The stored frame, not the live view.
    KDint GetSize(KDSize* size) override { return CopyOut(size, m_frame.size); }
    KDint GetPosition(KDPoint* position) override { return CopyOut(position, m_frame.origin); }
    // The stored frame changes even when there is no view to take it.
    KDint SetSize(KDSize size) override
    {
        m_frame.size = size;
        return ApplyFrame();
    }
    KDint SetPosition(KDPoint position) override
    {
        m_frame.origin = position;
        return ApplyFrame();
    }
    KDint GetCaption(KDString** caption) override
    {
        if (!m_view || !caption)
            return KD_EINVAL;
        return ToString(m_view->mainFrameTitle(), caption);
    }
    KDint GetVisibility(KDboolean* visible) override
    {
        return Read(visible, [](webkit::WebView& view) { return view.isHidden() ? 0 : 1; });
    }
    KDint SetVisibility(KDboolean visible) override
    {
        return OnView([visible](webkit::WebView& view) { view.setHidden(!visible); });
    }
    // The drawing focus is only ever held while a view draws, never between calls.
    KDint GetFocus(KDboolean* focus) override
    {
        return Read(focus, [](webkit::WebView&) { return 0; });
    }
    KDint GetAutoresizing(KDuint32* mask) override
    {
        return Read(mask, [this](webkit::WebView&) { return m_autoresizing; });
    }
    KDint SetAutoresizing(KDuint32 mask) override
    {
        return OnView([this, mask](webkit::WebView&) { m_autoresizing = mask; });
    }

    KDint SetCallback(KDWebWindowCallback callback, void* userptr) override
    {
        m_callback = callback;
        m_callbackUserPtr = userptr;
        return 0;
    }
    KDint IsLoading(KDboolean* loading) override
    {
        if (!loading)
            return KD_EINVAL;
        *loading = m_loading ? 1 : 0;
        return 0;
    }
    KDint SetScrolling(KDboolean scrolling) override
    {
        return OnView([scrolling](webkit::WebView& view) { view.setScrollingEnabled(scrolling != 0); });
    }
    KDint IsProgressShown(KDboolean* shown) override
    {
        if (!shown)
            return KD_EINVAL;
        *shown = m_view && m_view->hasProgressIndicator() ? 1 : 0;
        return 0;
    }
    KDint ShowProgress(KDboolean show) override
    {
        if (m_view)
            m_view->setProgressIndicator(show != 0);
        return 0;
    }
    KDint LoadHTML(KDString* html) override
    {
        if (!m_view)
            return KD_EINVAL;
        // Set first: the navigation callback may close this window while the load starts.
        SetLoading(true);
        m_view->loadHTMLString(TextOf(html));
        return 0;
    }
    KDint GetLocation(KDString** location) override
    {
        static const KDchar kHref[] = "location.href";
        KDString storage{};
        KDString* script = nullptr;
        if (const KDint code = kdStringWrap(kHref, sizeof kHref - 1, &storage, &script))
            return code;
        return EvaluateScript(script, location);
    }
    KDint LoadURL(KDString* url) override
    {
        if (!m_view)
            return KD_EINVAL;
        const std::string text = TextOf(url);
        // Local pages are named by layer paths; a file URL would reach past the layer's folders.
        if (text.empty() || text.rfind("file://", 0) == 0)
            return KD_EINVAL;
        std::string target;
        if (text.find("://") != std::string::npos)
        {
            if (!IsURL(text))
                return KD_EINVAL;
            target = text;
        }
        else
        {
            const std::optional<std::string> path = NativePath(text.c_str());
            if (!path || path->empty())
                return KD_EINVAL;
            target = webkit::FileURLWithPath(*path);
        }
        SetLoading(true);
        m_view->loadRequest(target);
        return 0;
    }
    KDint CanGoBack(KDboolean* can) override
    {
        return Read(can, [](webkit::WebView& view) { return view.canGoBack() ? 1 : 0; });
    }
    KDint GoBack() override
    {
        return OnView([](webkit::WebView& view) { view.goBack(); });
    }
    KDint CanGoForward(KDboolean* can) override
    {
        return Read(can, [](webkit::WebView& view) { return view.canGoForward() ? 1 : 0; });
    }
    KDint GoForward() override
    {
        return OnView([](webkit::WebView& view) { view.goForward(); });
    }
    KDint EvaluateScript(KDString* script, KDString** result) override
    {
        if (!m_view)
            return KD_EINVAL;
        if (!result)
        {
            m_view->evaluateScript(TextOf(script));
            return 0;
        }
        return ToString(m_view->evaluateScriptForResult(TextOf(script)), result);
    }
    KDint GetHostSize(KDSize* size) override
    {
        KDWebWindowHost* host = KDWebWindowHost::current();
        if (!m_view || !host || !size)
            return KD_EINVAL;
        const NSRect frame = host->window().frame();
        *size = {static_cast<KDfloat32>(frame.size.width), static_cast<KDfloat32>(frame.size.height)};
        return 0;
    }

private:
    ~KDWebWindowImpl() override { Close(); }

    template <typename Value>
    static KDint CopyOut(Value* out, const Value& value)
    {
        if (!out)
            return KD_EINVAL;
        *out = value;
        return 0;
    }
    // KD_EINVAL once the window is closed.
    template <typename Call>
    KDint OnView(Call call)
    {
        if (!m_view)
            return KD_EINVAL;
        call(*m_view);
        return 0;
    }
    template <typename Value, typename Get>
    KDint Read(Value* out, Get get)
    {
        if (!m_view || !out)
            return KD_EINVAL;
        *out = static_cast<Value>(get(*m_view));
        return 0;
    }

    KDint ApplyFrame()
    {
        if (!m_view)
            return KD_EINVAL;
        m_view->setFrame(NSMakeRect(m_frame.origin.x, m_frame.origin.y, m_frame.size.width, m_frame.size.height));
        return 0;
    }

    void SetLoading(bool loading)
    {
        if (loading == m_loading)
            return;
        m_loading = loading;
        kdAddEventQueueLoad(loading ? kLoadingLoad : -kLoadingLoad);
    }

    bool decidePolicyForNavigation(webkit::WebView&, const std::string& url) override
    {
        return !m_callback || m_callback(this, url.c_str(), m_callbackUserPtr) == 0;
    }
    void didStartProvisionalLoad(webkit::WebView&) override { SetLoading(true); }
    // Any frame: a sub-frame that finishes clears the flag as well.
    void didFinishLoad(webkit::WebView&) override { SetLoading(false); }
    void didFailLoad(webkit::WebView&, const webkit::WebError&) override { SetLoading(false); }
    void addMessageToConsole(webkit::WebView&, const std::string& message) override
    {
        kdLogMessagefKHR("[web] %s\n", message.c_str());
    }
    void runJavaScriptAlert(webkit::WebView& view, const std::string& message) override
    {
        const std::string title = view.mainFrameTitle().value_or("");
        const KDchar* const buttons[] = {"OK", nullptr};
        kdShowMessageBox(title.c_str(), message.c_str(), buttons);
    }
    webkit::WebView* createWebView(webkit::WebView& view) override { return KDWebSubWindow::open(view); }

    std::unique_ptr<webkit::WebView> m_view;
    KDRect m_frame{};
    KDuint32 m_autoresizing = 0;
    // Until Realize: the window the host goes over.
    NSWindow* m_parent;
    bool m_loading = false;
    KDWebWindowCallback m_callback = nullptr;
    void* m_callbackUserPtr = nullptr;
};

} // namespace

namespace kd
{

KDWebWindow* MakeWebWindow(KDWindow* parent)
{
    // A parent's native view is a view of ours only for web windows, which never parent others.
    (void)parent;
    return new (std::nothrow) KDWebWindowImpl(nullptr);
}

void ClearWebCache()
{
    webkit::ClearCache();
}

std::string LayerFileURL(const KDchar* path)
{
    const std::optional<std::string> native = path && *path ? NativePath(path) : std::nullopt;
    if (!native || native->empty())
        return "";
    std::string url = webkit::FileURLWithPath(*native);
    if (path[std::strlen(path) - 1] == '/' && url.back() != '/')
        url += '/';
    return url;
}

} // namespace kd
