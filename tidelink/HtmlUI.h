#pragma once

// The HTML pages: site pages of the library's own cache shown in web windows over the game's
// window, one file filling the content area or a header, content and footer set, sliding in from
// the bottom like every page. The page runs on the owner thread; its engine drives the web windows
// from a thread of its own and never holds its lock while it calls the layer, so the owner thread
// never waits for it. Content talks back by navigating to local URLs with "@command(argument)".

#include "tidelink/BaseUI.h"
#include "tidelink/RefCounted.h"
#include "tidelink/WebBridge.h"

#include <atomic>
#include <deque>
#include <string>
#include <vector>

class KDWebWindow;
struct KDThread;
struct KDThreadCond;
struct KDThreadMutex;

namespace tidelink
{

struct WebPane;

// The navigation side of the engine; every pane's window asks it, on the main thread.
class IWebListener
{
public:
    // Non-zero cancels the navigation.
    virtual KDint32 OnNavigate(WebPane* pane, const char* url) = 0;

protected:
    ~IWebListener() = default;
};

// One web window of the engine. Used on the engine thread only, apart from what the navigation
// callback reads (the listener), which never changes while the window lives.
// What a window's navigation callback holds: it outlives the pane until the window has gone on the
// main thread, where calls queued before the window's end may still arrive.
struct WebPaneLink;

struct WebPane
{
    std::string file; // relative to the page directory; empty: no such pane
    KDint32 height = 0;
    KDWebWindow* window = nullptr;
    IWebListener* listener = nullptr;
    std::string title;
    std::string location;
    SRect rect{0, 0, 0, 0}; // the last one applied; zero once the window went
    WebPaneLink* link = nullptr;

    // True when a window was made now (with no parent, so it lies over the game's window).
    bool CreateWindow();
    // Size and position, each only when it changed: every call crosses to the main thread.
    void SetRect(const SRect& r);
    void DestroyWindow();
};

// The engine of one HTML page, reference-counted: one reference for the page, one for its thread.
class CWebUI : public IWebListener, private CRefCounted
{
public:
    typedef BridgeCommand TPair; // (name, argument) of a command or an event

    // Starts the thread "tidelink_webui"; a test or fuzz engine may go without one and run its
    // commands itself.
    explicit CWebUI(bool startThread = true);
    CWebUI(const CWebUI&) = delete;
    CWebUI& operator=(const CWebUI&) = delete;

    unsigned long AddRef() { return AddReference(); }
    unsigned long Release() { return DropReference(); }

    void Configure(const ConfigMap& config, const std::string& base, const TViewport& area, const std::string& content,
                   const std::string& header, const std::string& footer, KDint32 headerHeight, KDint32 footerHeight);
    // Once per frame: the page's rectangle and slide offset; answers the last pass's activity.
    int Update(const TViewport& area, float slideOffset);
    bool PopEvent(TPair& event);
    // False for "back" with nothing to go back to.
    bool PostCommand(const std::string& name, const std::string& argument = "");
    void PostEvent(const std::string& name, const std::string& argument = "");

    KDint32 OnNavigate(WebPane* pane, const char* url) override;
    // Engine thread (or a thread-less engine's caller); false for "stop".
    virtual bool HandleCommand(const TPair& command);

    // What the page reads without waiting: values the last pass published.
    bool IsBusy() const { return m_publishedBusy; }
    bool IsOpening() const;
    bool IsClosing() const;
    bool HasContentWindow() const { return m_contentShown; }
    bool CanGoBack() const { return m_canGoBack; }
    enum
    {
        kHeaderPane,
        kContentPane,
        kFooterPane
    };
    // The window a pane had at the end of the last pass, or null.
    KDWebWindow* PaneWindow(int pane) const { return pane >= 0 && pane < 3 ? m_windows[pane].load() : nullptr; }
    // The file URL of the page directory as the web views name it; commands come only from
    // inside it.
    std::string PageDirectoryURL() const;

    // Engine threads still running, for tests that must let them finish.
    static int RunningThreads();

protected:
    ~CWebUI() override;
    // The system browser or store; tests and fuzzing record instead.
    virtual void OpenExternal(const char* url);
    // One pass of the thread; false once it met "stop".
    bool Pass();
    // The queued commands, without waiting for any; false once it met "stop".
    bool RunQueuedCommands();
    void SetPageDirectoryURL(const std::string& url);

    WebPane m_header, m_content, m_footer;

private:
    static void* ThreadMain(void* arg);
    void Open();
    void Done();
    void LoadPane(WebPane& pane, const std::string& url);
    void Evaluate(WebPane& pane, const std::string& script);
    void ReadPanes(bool busy, const std::string& siteUrl);
    // The content window's size or its host's, as the layout's size; kept when the read fails.
    void ReadLayoutSize(KDint pname);
    void LayOut(const TViewport& area, float slide);
    std::string Base() const;
    void Publish();

    ConfigMap m_config;
    std::string m_base;
    std::string m_pageUrl;
    TViewport m_area;
    float m_slide = 0.0f;
    int m_activity = 0;
    int m_passActivity = 0;
    TViewport m_layout;
    std::string m_siteUrl;
    std::string m_contentUrl;
    bool m_loaded = false, m_opening = false, m_closing = false;
    bool m_atStart = true;
    std::atomic<bool> m_canGoBack{false};
    std::atomic<bool> m_publishedBusy{false};
    std::atomic<bool> m_contentShown{false};
    std::atomic<bool> m_openingShown{false};
    std::atomic<bool> m_closingShown{false};
    std::atomic<KDWebWindow*> m_windows[3] = {nullptr, nullptr, nullptr};
    std::deque<TPair> m_commands;
    std::deque<TPair> m_events;
    KDThreadMutex* m_lock = nullptr;
    KDThreadCond* m_wake = nullptr;
    KDThread* m_thread = nullptr;
    // Configured values the pass copies under the lock.
    std::string m_files[3];
    KDint32 m_heights[3] = {0, 0, 0};
};

class CHtmlUI : public CBaseUI
{
public:
    // prefix: "landing." or "ui."; directory: the main site's active copy.
    CHtmlUI(IGraphicsDevice* device, const char* directory, const char* prefix, const char* name);

    int GetState() override;
    bool SetState(int state) override;
    int Render() override;
    bool OnKeyPressed(int key) override;
    void OnViewportChanged() override;

    // The configuration names a single file or a content file for this prefix.
    bool HasHtml();
    void Configure();
    virtual bool Open();
    virtual bool Close();

    // The content is loading (the landing page dims itself meanwhile).
    bool IsLoading() const;
    CWebUI& Engine() { return *m_engine; }
    const std::string& Prefix() const { return m_prefix; }
    // The page that is open or opening, one at a time; null when none.
    static CHtmlUI* OpenPage();

    static constexpr int kEscapeKey = 0x4000001B;

protected:
    ~CHtmlUI() override;
    // For a test's engine without a thread; the page takes the given reference.
    CHtmlUI(IGraphicsDevice* device, const char* directory, const char* prefix, const char* name, CWebUI* engine);

    std::string m_prefix;
    bool m_updateAsked = false;
    KDint32 m_reportFlags = 0;
    CWebUI* m_engine;

private:
    void Start();
};

} // namespace tidelink
