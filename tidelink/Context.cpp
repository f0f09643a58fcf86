/*
 * Holds the library's one context, starts and stops it, and ties it to one thread. StartContext
 * loads the settings, picks the ids and the service address, then creates the worker; StopContext
 * takes this down again. The first CheckContext on a started context makes its thread the owner,
 * and the owner outlasts a stop, so a restart must come from the same thread. Listeners also stay
 * registered across a stop.
 */
#include "tidelink/Context.h"

#include "tidelink/EventLog.h"
#include "tidelink/Json.h"
#include "tidelink/MainSite.h"
#include "tidelink/Worker.h"
#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/KDFormat.h"

#include <algorithm>
#include <cstring>

#ifndef TIDELINK_SERVICE_URL
#define TIDELINK_SERVICE_URL ""
#endif
#ifndef TIDELINK_SCORE_URL
#define TIDELINK_SCORE_URL ""
#endif

namespace tidelink
{
namespace
{

SContext g_context;
// Outside the context: a Shutdown clears the context, never the owner.
KDThread* g_owner = nullptr;
bool g_hasOwner = false;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// "http://127.0.0.1:<port>/...": a port of digits and then the path, so that no user part
// ("127.0.0.1:1@elsewhere") can carry the request to another host.
bool IsLoopbackHttp(const char* address)
{
    for (const char* host : {"http://127.0.0.1:", "http://localhost:"})
    {
        if (!StartsWith(address, host))
            continue;
        const char* p = address + std::strlen(host);
        const char* digits = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        // At least one digit and then a slash must follow the host part: "8080/a" passes, "8080"
        // and "/a" do not.
        return p > digits && *p == '/';
    }
    return false;
}

// The array reference makes sizeof give 128, not the size of a pointer. A failed copy leaves an
// empty id.
void CopyId(char (&buffer)[128], const char* value)
{
    if (kdStrncpy_s(buffer, sizeof buffer, value, sizeof buffer - 1) != 0)
        buffer[0] = '\0';
}

} // namespace

SContext& Context()
{
    return g_context;
}

bool CheckContext(const char* signature)
{
    // Tested before the owner is set, so a call ahead of StartContext cannot claim the library for
    // its thread.
    if (!g_context.started)
    {
        kdLogMessagefKHR("[tidelink] error: uninitialized context in %s\n", signature);
        return false;
    }
    if (!g_hasOwner)
    {
        g_owner = kdThreadSelf();
        g_hasOwner = true;
    }
    if (kdThreadEqual(g_owner, kdThreadSelf()))
        return true;
    kdLogMessagefKHR("[tidelink] error: unexpected thread in %s\n", signature);
    return false;
}

bool IsOwnerThread()
{
    // Unlike CheckContext, this logs nothing and claims nothing; until there is an owner the
    // answer is false on any thread.
    return g_hasOwner && kdThreadEqual(g_owner, kdThreadSelf());
}

bool IsAcceptedServiceAddress(const char* address)
{
    // Pages of the service run the HTML bridge, so they must come from a peer that was checked.
    return StartsWith(address, "https://") || IsLoopbackHttp(address);
}

namespace
{

// The environment's value first, then the installation's; empty means none.
const char* ResolveAddress(const char* variable, const char* installed, const char* what, char* buffer, KDsize size)
{
    buffer[0] = '\0';
    const char* address = kdGetenv(variable);
    // A variable that is set but empty is not null, so it switches the installed address off.
    if (!address)
        address = installed;
    if (!address[0])
        return buffer;
    if (!IsAcceptedServiceAddress(address) || kdStrcpy_s(buffer, size, address) != 0)
    {
        buffer[0] = '\0';
        kdLogMessagefKHR("[tidelink] error: %s address refused (https only): %s\n", what, address);
    }
    return buffer;
}

} // namespace

const char* ResolveServiceAddress(char* buffer, KDsize size)
{
    return ResolveAddress("TIDELINK_SERVICE_URL", TIDELINK_SERVICE_URL, "service", buffer, size);
}

const char* ResolveScoreAddress(char* buffer, KDsize size)
{
    return ResolveAddress("TIDELINK_SCORE_URL", TIDELINK_SCORE_URL, "score", buffer, size);
}

bool StartContext(const char* gameId, bool* firstRun)
{
    SContext& c = g_context;
    const bool wasStarted = c.started;
    // Set ahead of the check because CheckContext refuses a context that is not started.
    c.started = true;
    if (!CheckContext("bool tidelink::Initialize(const char *, const char **)"))
    {
        // A refused start from another thread must not leave a stopped context marked started.
        c.started = wasStarted;
        return false;
    }

    // Loading keeps keys already in the map, so old ones must go first.
    c.settings.clear();
    c.settingsLock = kdThreadMutexCreate(nullptr);
    LoadConfigFile("data/tidelink.cfg", c.settings);
    LockConfig();
    bool changed = false;
    // Missing and empty count alike. If GenerateUuid fails the entry stays empty, and the next
    // start sees a new device again.
    const bool newDevice = c.settings["uuid"].empty();
    if (newDevice)
    {
        char uuid[37];
        if (GenerateUuid(uuid))
            SetConfigValue(changed, "uuid", uuid);
    }
    if (firstRun)
        *firstRun = newDevice;
    if (gameId)
    {
        CopyId(c.gameId, gameId);
        c.ids[kIdGame] = c.gameId;
    }
    const char* udid = kdGetenv("KD_UDID");
    CopyId(c.deviceId, udid ? udid : c.settings["uuid"].c_str());
    c.ids[kIdDevice] = c.deviceId;
    const char* legacy = kdGetenv("KD_UDID_LEGACY");
    c.legacyId = nullptr;
    if (legacy)
    {
        CopyId(c.legacyIdBuffer, legacy);
        c.legacyId = c.legacyIdBuffer;
    }
    c.ids[kIdBaseAddress] = ResolveServiceAddress(c.baseAddress, sizeof c.baseAddress);

    c.logLock = kdThreadMutexCreate(nullptr);
    c.worker = new CWorker;
    // Releases the lock taken by LockConfig above, so a return added between the two would leave
    // it held.
    CommitConfig(changed);
    return true;
}

void StopContext()
{
    SContext& c = g_context;
    if (!CheckContext("void tidelink::Shutdown()"))
        return;
    if (c.mainSite)
    {
        c.mainSite->Release();
        c.mainSite = nullptr;
    }
    if (c.worker)
    {
        // The worker goes before the log and both locks, so those still exist while it stops.
        c.worker->Stop();
        delete c.worker;
        c.worker = nullptr;
    }
    if (c.logLock)
    {
        kdThreadMutexLock(c.logLock);
        if (c.log)
            kdFclose(c.log);
        c.log = nullptr;
        kdThreadMutexUnlock(c.logLock);
        kdThreadMutexFree(c.logLock);
        c.logLock = nullptr;
    }
    if (c.settingsLock)
        kdThreadMutexFree(c.settingsLock);
    c.settingsLock = nullptr;
    c.settings.clear();
    c.gameConfig.clear();
    c.gameConfigRevision = 0;
    c.signUpTexts.clear();
    c.signUpRevision = 0;
    c.releaseDates.clear();
    c.releaseDatesRevision = 0;
    // The text "null" stands until a start gives an id; a start with a null gameId keeps it.
    c.ids[kIdGame] = "null";
    c.ids[kIdDevice] = "null";
    c.legacyId = nullptr;
    c.active = false;
    c.started = false;
}

void AddContextListener(IContextListener* listener)
{
    g_context.listeners.push_back(listener);
}

void RemoveContextListener(IContextListener* listener)
{
    auto& list = g_context.listeners;
    // Drops every entry of this listener, even if it was added twice; the listener itself is not
    // deleted.
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void WaitHook() {}
void YieldHook() {}

} // namespace tidelink
