#include "tidelink/TideLink.h"

#include "tidelink/EventLog.h"
#include "tidelink/HtmlUI.h"
#include "tidelink/MainSite.h"
#include "tidelink/Scores.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"
#include "tidelink/kd/KDWindow.h"

namespace tidelink
{

KDint64 (*g_queryFreeSpace)(const KDchar* path) = kdGetFree;

namespace
{

// Below this much free space in the cache an update may not fit: the player is warned.
constexpr KDint64 kLowDiskSpace = 0x9FFFFF;
constexpr unsigned kLibraryVersion = 0x33000;

// "NAME=value" with a name of letters, digits and "_" (possibly empty); anything else is an
// archive to mount.
bool IsEnvironmentOption(const char* option)
{
    for (const char* p = option; *p; ++p)
    {
        if (*p == '=')
            return true;
        const bool plain = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_';
        if (!plain)
            return false;
    }
    return false;
}

void UnmountOptions()
{
    auto& mounts = Context().mounts;
    while (!mounts.empty())
    {
        kdUnmount(mounts.back());
        mounts.pop_back();
    }
}

// Copies: a listener may take itself off the list while it hears the call.
std::vector<IContextListener*> Listeners()
{
    return Context().listeners;
}

// A factory's start: the context check, then both texts given.
bool MayCreate(const char* signature, const char* first, const char* second)
{
    if (!CheckContext(signature))
        return false;
    if (first && second)
        return true;
    kdLogMessagefKHR("[tidelink] error: invalid parameter\n");
    return false;
}

} // namespace

bool Initialize(const char* gameId, const char** options)
{
    SContext& c = Context();
    if (c.started)
    {
        // A second start would leak the first one's worker and site.
        kdLogMessagefKHR("[tidelink] error: already initialized\n");
        return false;
    }
    c.started = true;
    if (!CheckContext("bool tidelink::Initialize(const char *, const char **)"))
    {
        c.started = false;
        return false;
    }
    for (const char** option = options; option && *option; ++option)
        if (IsEnvironmentOption(*option))
            kdPutenv(*option);
    if (!kdIsMainRunning())
        kdInitialize();
    for (const char** option = options; option && *option; ++option)
    {
        if (IsEnvironmentOption(*option))
            continue;
        KDMount* mount = kdMount(kdZipFileSystemInit, nullptr, *option);
        if (!mount)
        {
            // Nothing of this start may stay behind: no later call finds a half-made library.
            kdLogMessagefKHR("[tidelink] error: can't mount %s\n", *option);
            UnmountOptions();
            if (!kdIsMainRunning())
                kdShutdown();
            c.started = false;
            return false;
        }
        c.mounts.push_back(mount);
    }

    if (g_queryFreeSpace("cache/") <= kLowDiskSpace)
    {
        const KDchar* const buttons[] = {"OK", nullptr};
        kdShowMessageBox("Warning", "You're running low on disk space", buttons);
    }

    bool firstRun = false;
    StartContext(gameId, &firstRun);
    const char* platform = kdQueryAttribcv(KD_ATTRIB_PLATFORM);
    const char* version = kdQueryAttribcv(KD_ATTRIB_VERSION);
    LogEvent("ini('%s', '%s', '%s', '%s')\n", c.ids[kIdGame], c.ids[kIdDevice], platform ? platform : "",
             kdGetLocale());
    LogEvent("iam(0x%x, '(May 30 2013 15:48:36) KD v%s')\n", kLibraryVersion, version ? version : "");
    QueueReport();

    c.mainSite = new CMainSiteService(c.ids[kIdBaseAddress]);
    if (c.mainSite->ApplyUpdates())
        kdWebWindowClearCache();
    if (firstRun)
        for (IContextListener* listener : Listeners())
            listener->OnFirstRun();
    Resume();
    return true;
}

void Shutdown()
{
    SContext& c = Context();
    if (!CheckContext("void tidelink::Shutdown()"))
        return;
    if (c.active)
    {
        c.active = false;
        LogEvent("active(false)\n");
    }
    const auto listeners = Listeners();
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        (*it)->OnShutdown();
    c.listeners.clear();
    StopContext();
    UnmountOptions();
    // Released pages end their engines on their own threads, which hand their windows back through
    // the main queue: once the queue is closed that never happens and the windows leak. Bounded by
    // time, not turns: a busy machine may not run those threads for a while.
    constexpr KDust kEngineWait = 5000000000ull;
    const KDust began = kdGetTimeUST();
    while (CWebUI::RunningThreads() > 0 && kdGetTimeUST() - began < kEngineWait)
        kdPumpRunLoop();
    kdPumpRunLoop();
    if (!kdIsMainRunning())
        kdShutdown();
    c.started = false;
}

bool IsInitialized()
{
    return Context().started;
}

void Resume()
{
    SContext& c = Context();
    if (!CheckContext("void tidelink::Resume()") || c.active)
        return;
    for (IContextListener* listener : Listeners())
        listener->OnResume();
    c.active = true;
    LogEvent("active(true)\n");
    if (c.mainSite)
        c.mainSite->CheckForUpdates();
}

void Suspend()
{
    SContext& c = Context();
    if (!CheckContext("void tidelink::Suspend()") || !c.active)
        return;
    c.active = false;
    c.suspendTime = kdTime(nullptr);
    LogEvent("active(false)\n");
    for (IContextListener* listener : Listeners())
        listener->OnSuspend();
    QueueReport();
}

ILeaderBoard* CreateLeaderBoard(const char* gameId, const char* lobby)
{
    if (!MayCreate("tidelink::ILeaderBoard *tidelink::CreateLeaderBoard(const char *, const char *)", gameId, lobby))
        return nullptr;
    return new CLeaderBoard(gameId, lobby);
}

IUpdateService* CreateUpdateService(const char* name, const char* url)
{
    if (!MayCreate("tidelink::IUpdateService *tidelink::CreateUpdateService(const char *, const char *)", name, url))
        return nullptr;
    return new CUpdateService(name, url);
}

TViewport NullGraphicsDevice::GetViewport()
{
    TViewport viewport;
    kdQueryAttribi(KD_ATTRIB_SCREEN_WIDTH, &viewport.width);
    kdQueryAttribi(KD_ATTRIB_SCREEN_HEIGHT, &viewport.height);
    return viewport;
}

void* NullGraphicsDevice::CreateTexture(KDint32 /*width*/, KDint32 /*height*/, const void* /*pixels*/)
{
    return reinterpret_cast<void*>(kTexture);
}

} // namespace tidelink
