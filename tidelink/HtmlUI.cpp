// Index of this file:
// [panes]   one web window of the engine
// [engine]  the engine's life, queues and thread
// [pass]    one pass: commands, reading the panes, opening, layout
// [bridge]  navigations of the content and the commands they carry
// [page]    the HTML page over the page base

#include "tidelink/HtmlUI.h"

#include "tidelink/EventLog.h"
#include "tidelink/MainSite.h"
#include "tidelink/kd/Internal.h"
#include "tidelink/kd/KDWindow.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tidelink
{

namespace
{

constexpr KDuint32 kResizeHeader = 10;  // flexible width, bottom margin
constexpr KDuint32 kResizeFooter = 34;  // flexible width, top margin
constexpr KDuint32 kResizeContent = 18; // flexible width and height
// Activity of a pass, which Render adds to its own result: 5 while a pane loads and 4 more while
// the page is fully slid in, so 9 for both.
constexpr int kBusyActivity = 5;
constexpr int kShownActivity = 4;

std::atomic<int> g_runningThreads{0};
// The page that holds the screen. CHtmlUI::Open sets it, "onDone" or the page's destructor clears
// it, and SetState refuses any other page until then.
CHtmlUI* g_openPage = nullptr; // owner thread only

} // namespace

// What a window's callback gets instead of the pane itself. It outlives the pane's use of the
// window, so a late callback finds a null pane here and not a dangling pointer.
struct WebPaneLink
{
    std::mutex lock; // held while a navigation is heard, so the pane cannot go meanwhile
    WebPane* pane;
};

namespace
{

KDint32 NavigationCallback(KDWebWindow*, const KDchar* url, void* userptr)
{
    auto* link = static_cast<WebPaneLink*>(userptr);
    std::lock_guard<std::mutex> hold(link->lock);
    WebPane* pane = link->pane;
    return pane && pane->listener ? pane->listener->OnNavigate(pane, url) : 0;
}

bool ReadFlag(KDWebWindow* window, KDint pname)
{
    KDboolean value = 0;
    return window && kdGetWebWindowPropertybv(window, pname, &value) == 0 && value != 0;
}

void SetFlag(KDWebWindow* window, KDint pname, bool on)
{
    const KDboolean value = on ? 1 : 0;
    kdSetWebWindowPropertybv(window, pname, &value);
}

// Tries a fixed buffer first, then asks for the needed size and reads again into a string of that
// size. A missing window or a failed read gives an empty text.
std::string ReadText(KDWebWindow* window, KDint pname)
{
    if (!window)
        return "";
    // Every read waits for the main thread: most titles and locations fit at the first try.
    char first[512];
    KDsize size = sizeof first;
    if (kdGetWebWindowPropertycv(window, pname, first, &size) == 0)
        return first;
    size = 0;
    // A needed size that would have fitted the first buffer means the first read failed for a
    // reason other than room, so a retry would be pointless.
    if (kdGetWebWindowPropertycv(window, pname, nullptr, &size) != 0 || size <= sizeof first)
        return "";
    std::string text(size, '\0');
    if (kdGetWebWindowPropertycv(window, pname, text.data(), &size) != 0)
        return "";
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool ReadSize(KDWebWindow* window, KDint pname, KDint32& width, KDint32& height)
{
    KDint32 size[2] = {0, 0};
    if (!window || kdGetWebWindowPropertyiv(window, pname, size) != 0)
        return false;
    width = size[0];
    height = size[1];
    return true;
}

// From the character after the first ":", or all of it.
std::string AfterScheme(const std::string& text)
{
    const size_t colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

} // namespace

// ---- [panes]

bool WebPane::CreateWindow()
{
    // False for an existing window too, so that Open can tell the windows it made itself from
    // older ones and takes down just its own when the content fails.
    if (window)
        return false;
    window = kdCreateWebWindow(nullptr);
    if (!window)
    {
        kdLogMessagefKHR("[tidelink] error: no web window for '%s'\n", file.c_str());
        return false;
    }
    link = new WebPaneLink{{}, this};
    kdWebWindowInstallCallback(window, NavigationCallback, link);
    return true;
}

// Runs on every layout, so it sends only what differs from the last rectangle. DestroyWindow
// resets that rectangle to zero, which makes a new window receive its real size and position.
void WebPane::SetRect(const SRect& r)
{
    if (!window)
        return;
    if (r.width != rect.width || r.height != rect.height)
    {
        const KDint32 size[2] = {r.width, r.height};
        kdSetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_SIZE, size);
    }
    if (r.x != rect.x || r.y != rect.y)
    {
        const KDint32 position[2] = {r.x, r.y};
        kdSetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_POSITION, position);
    }
    rect = r;
}

void WebPane::DestroyWindow()
{
    if (window)
    {
        {
            // Waits for a navigation that is being heard, then cuts the pane off. OnNavigate takes
            // the engine's m_lock while this lock is held, so DestroyWindow must not be called
            // with m_lock held, or the two threads could block each other.
            std::lock_guard<std::mutex> hold(link->lock);
            link->pane = nullptr;
        }
        kdDestroyWebWindow(window);
        // Freed behind the window's end in the main queue: what was queued before still finds it.
        if (kdDispatchMainAsync(link, [](void* gone) { delete static_cast<WebPaneLink*>(gone); }) != 0)
            delete link; // no main queue any more, so nothing is left to call back
        link = nullptr;
    }
    window = nullptr;
    rect = {0, 0, 0, 0};
    // A window made later must hear its title and location again.
    title.clear();
    location.clear();
}

// ---- [engine]

CWebUI::CWebUI(bool startThread) : m_lock(kdThreadMutexCreate(nullptr)), m_wake(kdThreadCondCreate(nullptr))
{
    // The engine hears all three panes, so links in the header and footer can carry commands just
    // as the content's can.
    for (WebPane* pane : {&m_header, &m_content, &m_footer})
        pane->listener = this;
    if (!startThread)
        return;
    // The thread's own reference is taken before it starts, so the engine cannot go while
    // ThreadMain still uses it. If no thread comes up, the reference and the count are both taken
    // back.
    AddReference();
    ++g_runningThreads;
    m_thread = kdThreadCreate(nullptr, ThreadMain, this);
    if (!m_thread)
    {
        kdLogMessage("[tidelink] error: the web page engine has no thread\n");
        --g_runningThreads;
        DropReference();
    }
}

CWebUI::~CWebUI()
{
    PostCommand("stop");
    if (m_thread)
    {
        // When the thread's Release drops the last reference, this destructor runs on the engine
        // thread itself, and a thread cannot join itself.
        if (kdThreadEqual(kdThreadSelf(), m_thread))
            kdThreadDetach(m_thread);
        else
            kdThreadJoin(m_thread, nullptr);
    }
    kdThreadMutexFree(m_lock);
    kdThreadCondFree(m_wake);
    for (WebPane* pane : {&m_content, &m_footer, &m_header})
        pane->DestroyWindow();
}

int CWebUI::RunningThreads()
{
    return g_runningThreads;
}

void* CWebUI::ThreadMain(void* arg)
{
    auto* engine = static_cast<CWebUI*>(arg);
    kdThreadSetName("tidelink_webui");
    while (engine->Pass())
    {
    }
    // May delete the engine, so nothing after it touches a member; the counter is global for that
    // reason.
    engine->Release();
    --g_runningThreads;
    return nullptr;
}

void CWebUI::Configure(const ConfigMap& config, const std::string& base, const TViewport& area,
                       const std::string& content, const std::string& header, const std::string& footer,
                       KDint32 headerHeight, KDint32 footerHeight)
{
    const std::string pageUrl = kd::LayerFileURL(base.c_str());
    kdThreadMutexLock(m_lock);
    m_config = config;
    m_base = base;
    m_pageUrl = pageUrl;
    m_publishedBusy = false;
    m_area = area;
    m_layout = area;
    m_files[0] = header;
    m_files[1] = content;
    m_files[2] = footer;
    m_heights[0] = headerHeight;
    m_heights[2] = footerHeight;
    // What is left for the content: 800 high with a header of 60 and a footer of 40 gives 700.
    // Open uses this value just to see whether there is content at all; LayOut works out the real
    // height.
    m_heights[1] = area.height - headerHeight - footerHeight;
    kdThreadMutexUnlock(m_lock);
}

void CWebUI::SetPageDirectoryURL(const std::string& url)
{
    kdThreadMutexLock(m_lock);
    m_pageUrl = url;
    kdThreadMutexUnlock(m_lock);
}

std::string CWebUI::PageDirectoryURL() const
{
    kdThreadMutexLock(m_lock);
    std::string url = m_pageUrl;
    kdThreadMutexUnlock(m_lock);
    return url;
}

std::string CWebUI::Base() const
{
    kdThreadMutexLock(m_lock);
    std::string base = m_base;
    kdThreadMutexUnlock(m_lock);
    return base;
}

// Called from Render, so passes follow the frames: the signal wakes the engine thread if it is
// waiting. The activity returned belongs to an earlier pass, as a pass publishes its predecessor's
// total when it begins.
int CWebUI::Update(const TViewport& area, float slideOffset)
{
    kdThreadMutexLock(m_lock);
    m_area = area;
    m_slide = slideOffset;
    const int activity = m_activity;
    kdThreadMutexUnlock(m_lock);
    kdThreadCondSignal(m_wake);
    return activity;
}

bool CWebUI::PopEvent(TPair& event)
{
    kdThreadMutexLock(m_lock);
    const bool any = !m_events.empty();
    if (any)
    {
        event = std::move(m_events.front());
        m_events.pop_front();
    }
    kdThreadMutexUnlock(m_lock);
    return any;
}

bool CWebUI::PostCommand(const std::string& name, const std::string& argument)
{
    // The one case that returns false. OnKeyPressed relies on it to close the page when there is
    // nothing to go back to.
    if (name == "back" && !m_canGoBack)
        return false;
    // Until the pass that runs it, a queued open already counts as opening and loading.
    if (name == "open")
        m_openingShown = m_publishedBusy = true;
    else if (name == "close")
        m_closingShown = true;
    kdThreadMutexLock(m_lock);
    m_commands.push_back({name, argument});
    kdThreadMutexUnlock(m_lock);
    kdThreadCondSignal(m_wake);
    return true;
}

void CWebUI::PostEvent(const std::string& name, const std::string& argument)
{
    kdThreadMutexLock(m_lock);
    m_events.push_back({name, argument});
    kdThreadMutexUnlock(m_lock);
}

bool CWebUI::IsOpening() const
{
    return m_openingShown;
}

bool CWebUI::IsClosing() const
{
    return m_closingShown;
}

void CWebUI::OpenExternal(const char* url)
{
    kdOpenURL(url);
}

// ---- [pass]

bool CWebUI::RunQueuedCommands()
{
    std::deque<TPair> commands;
    kdThreadMutexLock(m_lock);
    // Taken out in one step and run without the lock, because handlers such as Open and PostEvent
    // lock it themselves. Commands posted meanwhile wait for the next pass, and those queued
    // behind "stop" are dropped.
    commands.swap(m_commands);
    kdThreadMutexUnlock(m_lock);
    for (const TPair& command : commands)
        if (!HandleCommand(command))
            return false;
    return true;
}

// One round of the engine; false ends the thread. It takes a snapshot of the shared values under
// the lock and then works without it, so slow calls to the web windows do not hold up the owner
// thread. A spurious wake-up does no harm, since a pass may run at any time.
bool CWebUI::Pass()
{
    kdThreadMutexLock(m_lock);
    if (m_commands.empty())
        kdThreadCondWait(m_wake, m_lock);
    m_activity = m_passActivity;
    const std::string siteUrl = m_siteUrl;
    const TViewport area = m_area;
    const float slide = m_slide;
    m_header.file = m_files[0];
    m_content.file = m_files[1];
    m_footer.file = m_files[2];
    m_header.height = m_heights[0];
    m_footer.height = m_heights[2];
    kdThreadMutexUnlock(m_lock);

    if (!RunQueuedCommands())
        return false;

    bool busy = ReadFlag(m_content.window, KD_WEBWINDOWPROPERTY_LOADING) ||
                ReadFlag(m_header.window, KD_WEBWINDOWPROPERTY_LOADING) ||
                ReadFlag(m_footer.window, KD_WEBWINDOWPROPERTY_LOADING);
    m_passActivity = busy ? kBusyActivity : 0;

    if (m_content.window)
    {
        // A slide of 0 means fully out of view, so the windows can go unseen. "done" runs in the
        // next pass, which does not wait because the queue is not empty. A close that comes before
        // the pages were loaded is held back here until m_loaded is set.
        if (m_loaded && m_closing && slide == 0.0f)
        {
            PostCommand("done");
            Publish();
            return true;
        }
        ReadPanes(busy, siteUrl);
    }

    // Opening takes two rounds, each begun once nothing loads. Open has loaded "index.html"; the
    // first round runs the storage script in that page and then loads the real pages, so they find
    // the values in place. The second round shows the windows and reports "onOpen", which starts
    // the slide.
    if (m_opening && !busy)
    {
        if (m_loaded)
        {
            for (WebPane* pane : {&m_footer, &m_header, &m_content})
                if (pane->window)
                    kdRealizeWebWindow(pane->window, nullptr);
            m_opening = false;
            PostEvent("onOpen");
        }
        else
        {
            // Base locks m_lock itself, so it is called before the lock is taken for m_config,
            // which Configure may replace from the owner thread.
            const std::string base = Base();
            kdThreadMutexLock(m_lock);
            const std::string script = LocalStorageScript(m_config);
            kdThreadMutexUnlock(m_lock);
            Evaluate(m_content, script);
            if (!m_header.file.empty())
                LoadPane(m_header, base + m_header.file);
            if (!m_footer.file.empty())
                LoadPane(m_footer, base + m_footer.file);
            m_contentUrl = base + m_content.file;
            if (!m_content.file.empty())
                LoadPane(m_content, m_contentUrl);
            m_loaded = true;
            // The loads have just been started and the flag was read before them, so it is set by
            // hand to keep the page published as loading.
            busy = true;
        }
    }
    m_publishedBusy = busy;
    Publish();
    LayOut(area, slide);
    return true;
}

// Copies the engine thread's own state to the members that the page reads through IsOpening,
// IsClosing and the content window test.
void CWebUI::Publish()
{
    m_openingShown = m_opening;
    m_closingShown = m_closing;
    m_contentShown = m_content.window != nullptr;
    m_windows[kHeaderPane] = m_header.window;
    m_windows[kContentPane] = m_content.window;
    m_windows[kFooterPane] = m_footer.window;
}

void CWebUI::ReadPanes(bool busy, const std::string& siteUrl)
{
    if (m_loaded)
    {
        const std::string title = ReadText(m_content.window, KD_WEBWINDOWPROPERTY_TITLE);
        if (title != m_content.title)
        {
            m_content.title = title;
            // The title is the content's text: it must stay inside the string it goes into.
            Evaluate(m_header, "setTitle(\"" + JsStringContent(title) + "\")");
        }
        // While panes load, the last content address noted by OnNavigate stands in for the
        // window's location.
        const std::string location = busy ? siteUrl : ReadText(m_content.window, KD_WEBWINDOWPROPERTY_LOCATION);
        if (location != m_content.location)
        {
            m_content.location = location;
            std::string start = m_contentUrl;
            if (start.rfind("cache/", 0) == 0)
                start.erase(0, 6);
            m_atStart = AfterScheme(location).find(AfterScheme(start)) != std::string::npos;
            // The footer is told only when the answer changes, not on every new location.
            if (m_canGoBack != !m_atStart)
            {
                m_canGoBack = !m_atStart;
                Evaluate(m_footer, m_atStart ? "hideBack()" : "showBack()");
            }
        }
        // The window's history starts with the index page: at the start page there is nothing
        // the player would go back to.
        if (m_header.height == 0 && m_footer.height == 0)
            m_canGoBack = !m_atStart && ReadFlag(m_content.window, KD_WEBWINDOWPROPERTY_CANGOBACK);
    }
    ReadLayoutSize(KD_WEBWINDOWPROPERTY_HOSTSIZE);
}

void CWebUI::ReadLayoutSize(KDint pname)
{
    KDint32 width = 0, height = 0;
    // A failed read keeps the last layout, which is the viewport given to Configure until a window
    // has answered.
    if (!ReadSize(m_content.window, pname, width, height))
        return;
    kdThreadMutexLock(m_lock);
    m_layout.width = width;
    m_layout.height = height;
    kdThreadMutexUnlock(m_lock);
}

// For H 800, h 60 and f 40, c is 700 and half is 0; fully slid in, the header lies at 0, the
// content at 60 and the footer at 760. With the title "Gallery" c is 800 and half is 50: the
// header moves up to -50, the content starts at 10 and the footer drops to 810.
void CWebUI::LayOut(const TViewport& area, float slideOffset)
{
    kdThreadMutexLock(m_lock);
    const TViewport layout = m_layout;
    kdThreadMutexUnlock(m_lock);
    const KDint64 H = layout.height, W = layout.width;
    const KDint64 h = m_header.height, f = m_footer.height;
    const KDint64 c = m_content.title == "Gallery" ? H : H - h - f;
    m_content.height = static_cast<KDint32>(c);
    const KDint64 half = (c - H + h + f) / 2;
    // The slide offset is the page's, between 0 and minus the viewport height.
    const KDint64 slide =
        area.height != 0 ? static_cast<KDint64>(std::clamp(slideOffset, -1e9f, 1e9f)) * H / area.height : 0;
    // The slide is scaled from the page's height to the layout's: -400 of 800 becomes -800 of
    // 1600. top is then 0 when the page is fully in view and H when it lies just below the view.
    // The clamp before the cast keeps the product within 64 bits.
    const KDint64 top = slide + H;
    auto rect = [W](KDint64 y, KDint64 height) {
        return SRect{0, static_cast<KDint32>(std::clamp<KDint64>(y, INT32_MIN, INT32_MAX)), static_cast<KDint32>(W),
                     static_cast<KDint32>(height)};
    };
    m_content.SetRect(rect(top + h - half, c));
    m_footer.SetRect(rect(top + half + H - f, f));
    m_header.SetRect(rect(top - half, h));
    if (top == 0)
        m_passActivity += kShownActivity;
}

void CWebUI::LoadPane(WebPane& pane, const std::string& url)
{
    if (pane.window)
        kdWebWindowLoadURL(pane.window, url.c_str());
}

void CWebUI::Evaluate(WebPane& pane, const std::string& script)
{
    if (pane.window)
        kdWebWindowEvaluateScript(pane.window, script.c_str(), nullptr);
}

void CWebUI::Open()
{
    kdThreadMutexLock(m_lock);
    const KDint32 contentHeight = m_heights[1];
    kdThreadMutexUnlock(m_lock);
    // Without a header and a footer the content does not scroll.
    const bool scrolling = m_header.height != 0 || m_footer.height != 0;
    bool madeHeader = false, madeFooter = false;
    if (m_header.height != 0 && (madeHeader = m_header.CreateWindow()))
    {
        SetFlag(m_header.window, KD_WEBWINDOWPROPERTY_SCROLLING, false);
        const KDint32 mask = kResizeHeader;
        kdSetWebWindowPropertyiv(m_header.window, KD_WINDOWPROPERTY_AUTORESIZING, &mask);
    }
    if (m_footer.height != 0 && (madeFooter = m_footer.CreateWindow()))
    {
        SetFlag(m_footer.window, KD_WEBWINDOWPROPERTY_SCROLLING, false);
        const KDint32 mask = kResizeFooter;
        kdSetWebWindowPropertyiv(m_footer.window, KD_WINDOWPROPERTY_AUTORESIZING, &mask);
    }
    if (contentHeight == 0 || m_content.window)
        return;
    if (!m_content.CreateWindow())
    {
        // Without content nothing would ever open or close: let the page go at once.
        if (madeHeader)
            m_header.DestroyWindow();
        if (madeFooter)
            m_footer.DestroyWindow();
        Publish();
        PostEvent("onDone");
        return;
    }
    SetFlag(m_content.window, KD_WEBWINDOWPROPERTY_SCROLLING, scrolling);
    SetFlag(m_content.window, KD_WEBWINDOWPROPERTY_PROGRESS, true);
    const KDint32 mask = kResizeContent;
    kdSetWebWindowPropertyiv(m_content.window, KD_WINDOWPROPERTY_AUTORESIZING, &mask);
    // The window's own size serves as the first layout; later passes replace it with the host
    // size.
    ReadLayoutSize(KD_WINDOWPROPERTY_SIZE);
    LoadPane(m_content, Base() + "index.html");
    m_opening = true;
    Publish();
}

void CWebUI::Done()
{
    for (WebPane* pane : {&m_content, &m_footer, &m_header})
        pane->DestroyWindow();
    m_closing = false;
    m_loaded = false;
    m_canGoBack = false;
    m_atStart = true;
    // Published before the event is posted: on "onDone" the page checks that no content window is
    // left and gives up its hold on the screen only then.
    Publish();
    PostEvent("onDone");
}

// Runs on the engine's side for commands from the page object and from web content alike. Only
// "stop" returns false; an unknown name is ignored.
bool CWebUI::HandleCommand(const TPair& command)
{
    const std::string& name = command.name;
    const std::string& argument = command.argument;
    if (name == "log")
        LogEvent("%s\n", argument.c_str());
    else if (name == "ext")
    {
        OpenExternal(argument.c_str());
        LogEvent("sys('%s')\n", argument.c_str());
    }
    else if (name == "tab")
    {
        // An argument starting with "http" is used as it is, another is taken relative to the
        // base. As m_contentUrl changes, the tab becomes the new start page, where going back
        // ends.
        m_contentUrl = argument.rfind("http", 0) == 0 ? argument : Base() + argument;
        LoadPane(m_content, m_contentUrl);
    }
    else if (name == "goto")
    {
        m_contentUrl = argument;
        LoadPane(m_content, m_contentUrl);
        Evaluate(m_footer, "setTab(null)");
    }
    else if (name == "back")
    {
        // Asked again here, because the content may have moved back to its start after the command
        // was queued.
        if (m_canGoBack && m_content.window)
            kdWebWindowGoBack(m_content.window);
    }
    else if (name == "exit")
    {
        // Only passes the wish on: the page answers "onExit" with SetState(0), which posts the
        // "close" that starts the real closing.
        if (!m_closing)
            PostEvent("onExit");
    }
    else if (name == "open")
        Open();
    else if (name == "done")
        Done();
    else if (name == "close")
    {
        m_closing = true;
        // Content may close the page too; the page must then slide out, or closing never ends.
        PostEvent("onClose");
    }
    else if (name == "stop")
        return false;
    return true;
}

// ---- [bridge]

KDint32 CWebUI::OnNavigate(WebPane* pane, const char* url)
{
    // Runs inside the window's callback with the pane's link lock held. Commands are therefore
    // queued and not run here: "done" would destroy the window and wait for that same lock.
    if (!url)
        return 0;
    if (std::optional<BridgeCommand> command = ParseBridgeUrl(url, PageDirectoryURL()))
    {
        if (!AcceptContentCommand(*command))
        {
            kdLogMessagefKHR("[tidelink] error: command refused from a page: %s\n", CleanLogText(url).c_str());
            return 1;
        }
        // A "back" that has nowhere to go is not queued and gives 0, as an ordinary navigation
        // does; a refused command gives 1.
        return PostCommand(command->name, command->argument) ? 1 : 0;
    }
    const char* site = std::strstr(url, "/tidelink");
    if (!site)
        return 0;
    // Page text: no line breaks or report marks in the log.
    LogEvent("web('%s')\n", CleanLogText(site + 1).c_str());
    // Only the content's address is noted, since ReadPanes compares it with the content's
    // location.
    if (pane == &m_content)
    {
        kdThreadMutexLock(m_lock);
        m_siteUrl = url;
        kdThreadMutexUnlock(m_lock);
    }
    return 0;
}

// ---- [page]

CHtmlUI::CHtmlUI(IGraphicsDevice* device, const char* directory, const char* prefix, const char* name)
    : CHtmlUI(device, directory, prefix, name, new CWebUI(true))
{
}

// Takes over the caller's reference to the engine; the destructor releases it.
CHtmlUI::CHtmlUI(IGraphicsDevice* device, const char* directory, const char* prefix, const char* name,
                 CWebUI* engine)
    : CBaseUI(device, directory, name), m_prefix(prefix ? prefix : ""), m_engine(engine)
{
    Start();
}

void CHtmlUI::Start()
{
    Configure();
    // Bit 0 of the report flags silences the "ui" events. It is set for a page without HTML, so
    // its destructor stays quiet as well.
    if (!HasHtml())
        m_reportFlags |= 1;
    if (!(m_reportFlags & 1))
        LogEvent("ui(true)\n");
}

CHtmlUI::~CHtmlUI()
{
    if (g_openPage == this)
        g_openPage = nullptr;
    if (m_engine->HasContentWindow())
        LogEvent("%s(false)\n", m_name.c_str());
    if (!(m_reportFlags & 1))
        LogEvent("ui(false)\n");
    // The stop has to be posted while the engine is surely alive. A running thread keeps its own
    // reference until its loop ends, so the owner thread does not wait for it here.
    m_engine->PostCommand("stop");
    m_engine->Release();
}

CHtmlUI* CHtmlUI::OpenPage()
{
    return g_openPage;
}

bool CHtmlUI::HasHtml()
{
    const ConfigMap& config = GetGameConfig();
    for (const char* key : {"html", "content.html"})
    {
        const auto it = config.find(m_prefix + key);
        if (it != config.end() && !it->second.empty())
            return true;
    }
    return false;
}

void CHtmlUI::Configure()
{
    const ConfigMap& config = GetGameConfig();
    auto value = [&config, this](const char* key) {
        const auto it = config.find(m_prefix + key);
        return it == config.end() ? std::string() : it->second;
    };
    const auto flags = config.find("ui.report.flags");
    // A page without HTML never reports, whatever a later configuration says.
    m_reportFlags = (flags == config.end() ? 0 : PageNumber(flags->second.c_str())) | (m_reportFlags & 1);
    std::string content = value("html"), header, footer;
    KDint32 headerHeight = 0, footerHeight = 0;
    // A plain "html" entry fills the whole page with one pane. Only without it are the separate
    // content, header and footer entries read.
    if (content.empty())
    {
        content = value("content.html");
        header = value("header.html");
        footer = value("footer.html");
        const TViewport& area = m_profile.rect;
        auto height = [&](const char* key) {
            // A size of 50 at zoom 1.5 gives 75; a size beyond the viewport is cut to its height
            // and a negative one to 0.
            const KDint32 size = static_cast<KDint32>(static_cast<float>(PageNumber(value(key).c_str())) * m_profile.zoom);
            return std::clamp<KDint32>(size, 0, std::max(area.height, 0));
        };
        headerHeight = height("header.size");
        footerHeight = height("footer.size");
    }
    m_engine->Configure(config, GetDirectory(), m_profile.rect, content, header, footer, headerHeight, footerHeight);
}

int CHtmlUI::GetState()
{
    const KDint32 height = m_profile.rect.height;
    if (height <= 0)
        return 0;
    // The share of the page in view, in percent: an offset of -400 in a height of 800 gives 50.
    // The product is formed in 64 bits so that large offsets cannot overflow.
    return static_cast<int>(static_cast<KDint64>(static_cast<KDint32>(m_offsetY)) * -100 / height);
}

bool CHtmlUI::SetState(int state)
{
    // Any state but 0 means open, and a page that is part of the way in already counts as open.
    if ((GetState() != 0) == (state != 0))
        return true;
    if ((g_openPage && g_openPage != this) || !IsActive())
        return false;
    if (state != 0)
    {
        if (m_engine->IsOpening())
            return true;
        // Still sliding out: an open now would find the windows that are about to go.
        if (m_engine->IsClosing())
            return false;
        LogEvent("%s(true)\n", m_name.c_str());
        return Open();
    }
    if (m_engine->IsClosing())
        return true;
    if (!Close())
        return false;
    LogEvent("%s(false)\n", m_name.c_str());
    return true;
}

bool CHtmlUI::Open()
{
    // The screen is claimed at once, but the slide waits for "onOpen", so the page comes into view
    // with its content loaded.
    g_openPage = this;
    return m_engine->PostCommand("open");
}

bool CHtmlUI::Close()
{
    // Closing slides first: the windows stay until the engine sees an offset of 0.
    m_targetY = 0;
    return m_engine->PostCommand("close");
}

bool CHtmlUI::IsLoading() const
{
    return m_engine->IsBusy();
}

int CHtmlUI::Render()
{
    if (CMainSiteService* site = Context().mainSite)
    {
        const int state = site->GetState();
        // Updates are applied only while no content window exists, so the files of a shown page
        // are not exchanged beneath it. Afterwards the web cache is cleared and the page
        // configured again, so that the new files and settings are used.
        if (state == CUpdateService::kReady && !m_engine->HasContentWindow())
        {
            if (site->ApplyUpdates())
            {
                kdWebWindowClearCache();
                OnViewportChanged();
            }
        }
        else if (state == CUpdateService::kIdle && !m_updateAsked)
        {
            site->CheckForUpdates();
            m_updateAsked = true;
        }
    }
    if (!IsActive())
        return 0;
    const int result = CBaseUI::Render();
    if (!m_device)
        return result;
    if (m_flags & 1)
    {
        m_offsetX = static_cast<float>(m_targetX);
        m_offsetY = static_cast<float>(m_targetY);
    }
    const int activity = m_engine->Update(m_profile.rect, m_offsetY);
    CWebUI::TPair event;
    while (m_engine->PopEvent(event))
    {
        if (event.name == "onExit")
        {
            if (GetState() != 0)
                SetState(0);
        }
        else if (event.name == "onOpen")
        {
            m_targetY = -m_profile.rect.height;
            m_lastFrame = 0;
        }
        else if (event.name == "onClose")
        {
            // After SetState(0) the target is already 0 and the event logged, so this branch
            // serves closings that the content started itself.
            if (m_targetY != 0)
            {
                m_targetY = 0;
                LogEvent("%s(false)\n", m_name.c_str());
            }
        }
        else if (event.name == "onDone")
        {
            // Not when the page was asked to open again meanwhile.
            if (g_openPage == this && !m_engine->IsOpening() && !m_engine->HasContentWindow())
                g_openPage = nullptr;
        }
    }
    return result + activity;
}

bool CHtmlUI::OnKeyPressed(int key)
{
    if (key != kEscapeKey || GetState() == 0)
        return false;
    // Escape first goes back within the content and closes the page only when that is refused.
    if (!m_engine->PostCommand("back"))
        SetState(0);
    return true;
}

void CHtmlUI::OnViewportChanged()
{
    CBaseUI::OnViewportChanged();
    Configure();
    // A shown page stays fully shown in the new height, not part of the way.
    if (m_targetY != 0)
        m_targetY = -m_profile.rect.height;
}

} // namespace tidelink
