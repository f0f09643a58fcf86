// The headless backend: nothing is drawn; each view keeps its page, history and scripts, and a
// load finishes on the next turn of the main queue, as a real one would some turns later.
#include "Platform/WebKit/Backends.h"

#include "Platform/AppKit/TestScript.h"
#include "Platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace webkit
{
namespace
{

// Titles sit near the top of a page; a larger file is not read further.
constexpr std::streamsize kMostTitleBytes = 64 * 1024;

// Works byte by byte, so the length stays the same and positions found in the result are valid in
// the original. The parameter is unsigned char because std::tolower is not defined for negative
// values.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Searches a lower-case copy, so that TITLE matches too, and cuts the text from the original to
// keep its case. In "<title> Hi </title>" the '>' is at 6 and the end tag at 11, so four
// characters from 7 are taken and trimmed to "Hi". A missing or unclosed tag gives no title; one
// with only blanks gives an empty title.
std::optional<std::string> TitleOf(const std::string& html)
{
    const std::string lower = Lower(html);
    const size_t open = lower.find("<title");
    if (open == std::string::npos)
        return std::nullopt;
    const size_t start = lower.find('>', open);
    const size_t end = start == std::string::npos ? std::string::npos : lower.find("</title", start);
    if (end == std::string::npos)
        return std::nullopt;
    std::string title = html.substr(start + 1, end - start - 1);
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    title.erase(title.begin(), std::find_if_not(title.begin(), title.end(), space));
    // The reverse search stops at the last character that is not a blank, and base() points just
    // behind it, which is where the erasing has to begin.
    title.erase(std::find_if_not(title.rbegin(), title.rend(), space).base(), title.end());
    return title;
}

// Turns "a%20b" into "a b". A '%' without two hex digits after it is kept as it is, so std::stoi
// is only given text that it can convert.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

// One entry of the history. The title is missing, not empty, when the page had none.
struct Page
{
    std::string url;
    std::optional<std::string> title;
};

class HeadlessView;

// A reference without a scheme ("page.html@close()", "@close()") is relative to the page's folder,
// as a link's would be.
std::string Resolved(const std::string& url, const std::string& page)
{
    const size_t colon = url.find(':');
    const bool hasScheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
                           std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](unsigned char c)
                                       { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    if (hasScheme)
        return url;
    const size_t slash = page.rfind('/');
    return slash == std::string::npos ? url : page.substr(0, slash + 1) + url;
}

// The view whose page was shown last: a script's "navigate" goes there.
HeadlessView*& LastShown()
{
    // Not owned and often null. Hiding or destroying the view clears it, and no other view takes
    // its place until one commits a page or is shown again.
    static HeadlessView* view = nullptr;
    return view;
}

// Stands in for a browser view by keeping a history of pages and a list of the scripts it was
// given. The load methods go through Load(), which asks the delegate and queues the end of the
// load, and Commit(), which changes the history when that end arrives.
class HeadlessView final : public WebView
{
public:
    explicit HeadlessView(const NSRect& frame) : m_frame(frame)
    {
        // The static makes the first view register the handler once for the whole process. It
        // captures no view but looks up LastShown() on every call, so it stays valid after this
        // view is gone; false tells the script that no page is showing.
        static const bool registered = []
        {
            appkit::SetScriptNavigateHandler(
                [](const std::string& url)
                {
                    if (!LastShown())
                        return false;
                    LastShown()->navigate(Resolved(url, LastShown()->mainFrameURL()));
                    return true;
                });
            return true;
        }();
        (void)registered;
    }
    ~HeadlessView() override
    {
        *m_alive = false;
        if (LastShown() == this)
            LastShown() = nullptr;
    }

    void loadHTMLString(const std::string& html) override
    {
        m_lastHTML = html;
        Load({"about:blank", TitleOf(html)}, std::nullopt, Move::New);
    }
    // An address that is not a file is not fetched: it loads successfully with itself as its
    // title. For a file the start is read at once, but the outcome, even a missing file, is
    // reported through Load() on a later turn.
    void loadRequest(const std::string& url) override
    {
        if (url.rfind("file://", 0) != 0)
        {
            Load({url, url}, std::nullopt, Move::New);
            return;
        }
        const std::string path = PercentDecoded(url.substr(7));
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            Load({url, std::nullopt}, WebError{"NSURLErrorDomain", -1100, "The file " + path + " does not exist."},
                 Move::New);
            return;
        }
        std::string head(static_cast<size_t>(kMostTitleBytes), '\0');
        file.read(head.data(), kMostTitleBytes);
        // Cut to the bytes really read, since a short file leaves zero bytes at the end of the
        // buffer.
        head.resize(static_cast<size_t>(file.gcount()));
        Load({url, TitleOf(head)}, std::nullopt, Move::New);
    }
    bool canGoBack() const override { return m_index > 0; }
    bool canGoForward() const override { return m_index + 1 < static_cast<int>(m_history.size()); }
    // The index moves only when the load commits. Two calls in a row before that both aim at the
    // same earlier page, and the second replaces the first, so the view goes back one page.
    void goBack() override
    {
        if (canGoBack())
            Load(m_history[m_index - 1], std::nullopt, Move::Back);
    }
    void goForward() override
    {
        if (canGoForward())
            Load(m_history[m_index + 1], std::nullopt, Move::Forward);
    }
    std::optional<std::string> mainFrameTitle() const override
    {
        return m_index >= 0 ? m_history[m_index].title : std::nullopt;
    }
    std::string mainFrameURL() const override { return m_index >= 0 ? m_history[m_index].url : std::string(); }
    void evaluateScript(const std::string& script) override { m_scripts.push_back(script); }
    // The script is recorded even when it gets no answer. A page without a title answers
    // document.title with an empty string.
    std::optional<std::string> evaluateScriptForResult(const std::string& script) override
    {
        m_scripts.push_back(script);
        // No script engine here: only what the page itself tells.
        if (script == "location.href")
            return mainFrameURL();
        if (script == "document.title")
            return mainFrameTitle().value_or("");
        return std::nullopt;
    }
    void setScrollingEnabled(bool enabled) override { m_scrolling = enabled; }
    bool scrollingEnabled() const override { return m_scrolling; }
    void setFrame(const NSRect& frame) override { m_frame = frame; }
    NSRect frame() const override { return m_frame; }
    void setHidden(bool hidden) override
    {
        m_hidden = hidden;
        // A view that has not committed a page yet does not become the target; Commit() makes it
        // so later if it is still visible.
        if (!hidden && m_index >= 0)
            LastShown() = this;
        else if (hidden && LastShown() == this)
            LastShown() = nullptr;
    }
    bool isHidden() const override { return m_hidden; }
    void setProgressIndicator(bool present) override { m_indicator = present; }
    bool hasProgressIndicator() const override { return m_indicator; }
    bool progressIndicatorVisible() const override { return m_indicator && m_inProgress; }

    void navigate(const std::string& url) { loadRequest(url); }
    // Ends a running load with an error of the caller's choice; with no load running it does
    // nothing. Raising the generation makes the finish already in the queue stale, so the same
    // load cannot also commit.
    void fail(const WebError& error)
    {
        if (!m_inProgress)
            return;
        ++m_generation;
        m_inProgress = false;
        if (delegate())
            delegate()->didFailLoad(*this, error);
    }
    const std::vector<std::string>& scripts() const { return m_scripts; }
    const std::string& lastHTML() const { return m_lastHTML; }

private:
    enum class Move
    {
        New,
        Back,
        Forward
    };

    // Starts a load in two halves: the policy question and the start are reported at once, the
    // outcome is queued. A refusal leaves the history and any load already running untouched.
    void Load(const Page& page, const std::optional<WebError>& failure, Move move)
    {
        // The delegate may close the view while it decides.
        const std::shared_ptr<bool> alive = m_alive;
        if (delegate() && !delegate()->decidePolicyForNavigation(*this, page.url))
            return;
        if (!*alive)
            return;
        // Two loads in a row get, say, 1 and 2. When the finish of the first arrives it finds 2 in
        // the view and gives up, so only the latest load commits.
        const unsigned generation = ++m_generation;
        m_inProgress = true;
        if (delegate())
            delegate()->didStartProvisionalLoad(*this);
        struct Finish
        {
            std::shared_ptr<bool> alive;
            HeadlessView* view;
            unsigned generation;
            Page page;
            std::optional<WebError> failure;
            Move move;
        };
        // The queue takes a plain function and one pointer, so all it needs is copied into this
        // object, which the function then owns and frees on every path. The page is a copy because
        // its source may be an entry of the history.
        auto* finish = new Finish{m_alive, this, generation, page, failure, move};
        dispatch_async_f(dispatch_get_main_queue(), finish, [](void* context) {
            std::unique_ptr<Finish> f(static_cast<Finish*>(context));
            // A view closed meanwhile, or a newer load took over.
            if (!*f->alive || f->view->m_generation != f->generation)
                return;
            f->view->Commit(*f);
        });
    }

    template <typename Finish>
    void Commit(const Finish& f)
    {
        // Cleared before the delegate is called, so that the delegate sees the indicator off and
        // can start another load. A failed load leaves the history and the current page as they
        // were.
        m_inProgress = false;
        if (f.failure)
        {
            if (delegate())
                delegate()->didFailLoad(*this, *f.failure);
            return;
        }
        if (f.move == Move::New)
        {
            // A new page drops the pages ahead of the current one. With three pages and the index
            // at 1, the list is cut to two, the new page becomes the third and the index 2. On a
            // fresh view the index is -1, so the list is cut to nothing and the index becomes 0.
            m_history.resize(static_cast<size_t>(m_index + 1));
            m_history.push_back(f.page);
            m_index = static_cast<int>(m_history.size()) - 1;
        }
        else
            m_index += f.move == Move::Back ? -1 : 1;
        if (!m_hidden)
            LastShown() = this;
        // The delegate may close the view when it gets the title, so the flag is copied first and
        // checked before this object is used again.
        const std::shared_ptr<bool> alive = m_alive;
        if (delegate() && f.page.title)
            delegate()->didReceiveTitle(*this, *f.page.title);
        if (*alive && delegate())
            delegate()->didFinishLoad(*this);
    }

    // Shared with queued loads and running calls, which outlive the view; the destructor sets it
    // to false for them.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<Page> m_history;
    // The current page in m_history, or -1 before the first commit.
    int m_index = -1;
    unsigned m_generation = 0;
    bool m_inProgress = false;
    std::vector<std::string> m_scripts;
    std::string m_lastHTML;
    NSRect m_frame;
    bool m_hidden = false;
    bool m_scrolling = true;
    bool m_indicator = false;
};

// The windows not yet closed, in the order they were made and not owned. The vector is never
// deleted, so windows destroyed while the process exits can still take themselves off.
std::vector<WebWindow*>& OpenWindows()
{
    static auto* windows = new std::vector<WebWindow*>;
    return *windows;
}

// Serves as both kinds of window: a parent makes it a host that hands out views, no parent makes
// it a sub-window owning one view.
class HeadlessWindow final : public WebWindow
{
public:
    // A host window when parent is given, else a sub-window with its view.
    HeadlessWindow(NSWindow* parent, const NSRect& frame) : m_parent(parent), m_frame(frame)
    {
        if (!parent)
        {
            m_content = std::make_unique<HeadlessView>(NSMakeRect(0, 0, frame.size.width, frame.size.height));
            m_content->setProgressIndicator(true);
        }
        OpenWindows().push_back(this);
    }
    ~HeadlessWindow() override { close(); }

    // A host reads its parent's rectangle on every call, so a frame set on it is stored but not
    // returned.
    NSRect frame() const override { return m_parent ? ParentContentRect(m_parent) : m_frame; }
    void setFrame(const NSRect& frame) override { m_frame = frame; }
    void setTitle(const std::string& title) override { m_title = title; }
    std::string title() const override { return m_title; }
    void show() override { m_visible = true; }
    bool isVisible() const override { return m_visible; }
    // Also called by the destructor. A second call finds nothing to remove and does no harm.
    void close() override
    {
        m_visible = false;
        auto& windows = OpenWindows();
        windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    }
    std::unique_ptr<WebView> makeWebView(const NSRect& frame) override
    {
        if (!m_parent)
            return nullptr;
        return std::make_unique<HeadlessView>(frame);
    }
    WebView* contentView() override { return m_content.get(); }

private:
    NSWindow* m_parent;
    NSRect m_frame;
    std::string m_title;
    bool m_visible = false;
    std::unique_ptr<HeadlessView> m_content;
};

// Null for a view of another backend, which the functions below take as nothing to do or an empty
// answer.
HeadlessView* AsHeadless(WebView& view)
{
    return dynamic_cast<HeadlessView*>(&view);
}

const HeadlessView* AsHeadless(const WebView& view)
{
    return dynamic_cast<const HeadlessView*>(&view);
}

} // namespace

namespace headless
{

std::unique_ptr<WebWindow> MakeHostWindow(NSWindow* parent)
{
    if (!parent)
        return nullptr;
    return std::make_unique<HeadlessWindow>(parent, NSRect{});
}

std::unique_ptr<WebWindow> MakeSubWindow(const NSRect& frame, WebView& /*opener*/)
{
    return std::make_unique<HeadlessWindow>(nullptr, frame);
}

void ClearCache() {}

void Navigate(WebView& view, const std::string& url)
{
    if (HeadlessView* v = AsHeadless(view))
        v->navigate(url);
}

// Plays a page calling window.open: the delegate makes the view, the address is loaded into it and
// the view is shown. If the delegate refuses, nothing is loaded. The new view's delegate is read
// after the load has begun, and it is the one told to show it.
void OpenWindow(WebView& view, const std::string& url)
{
    if (!view.delegate())
        return;
    WebView* opened = view.delegate()->createWebView(view);
    if (!opened)
        return;
    opened->loadRequest(url);
    if (opened->delegate())
        opened->delegate()->webViewShow(*opened);
}

void ResizeWindow(WebView& view, const NSSize& size)
{
    if (view.delegate())
        view.delegate()->webViewSetSize(view, size);
}

void Alert(WebView& view, const std::string& message)
{
    if (view.delegate())
        view.delegate()->runJavaScriptAlert(view, message);
}

void Console(WebView& view, const std::string& message)
{
    if (view.delegate())
        view.delegate()->addMessageToConsole(view, message);
}

void FailLoad(WebView& view, const WebError& error)
{
    if (HeadlessView* v = AsHeadless(view))
        v->fail(error);
}

std::vector<std::string> Scripts(const WebView& view)
{
    const HeadlessView* v = AsHeadless(view);
    return v ? v->scripts() : std::vector<std::string>{};
}

std::string LastHTML(const WebView& view)
{
    const HeadlessView* v = AsHeadless(view);
    return v ? v->lastHTML() : std::string();
}

// Returns a copy of the list, so a caller can close windows while walking through it. The pointers
// are not owned and are good only while their windows live.
std::vector<WebWindow*> Windows()
{
    return OpenWindows();
}

void ResignKey(WebWindow& window)
{
    if (window.onResignKey)
        window.onResignKey();
}

} // namespace headless

} // namespace webkit
