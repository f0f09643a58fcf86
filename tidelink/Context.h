#pragma once

// The library's one shared context: what every part of the library reads, filled when the library
// starts and cleared when it stops. Everything public runs on one thread, the owner thread: the
// thread of the very first context check made while started. It is fixed for the life of the
// process and stays the same across a Shutdown and a later Initialize.

#include "tidelink/Config.h"
#include "tidelink/kd/kd.h"

#include <vector>

struct KDFile;
struct KDMount;
struct KDThreadMutex;

namespace tidelink
{

class CMainSiteService;
class CWorker;

// One argument of an event as a page sees it: entries "0" to "9", ended by a null name.
typedef const char* TEventArg[2];

// A page's view of the library's life. Pages register themselves; the list does not own them.
class IContextListener
{
public:
    virtual ~IContextListener() = default;
    virtual const char* GetName() = 0;
    virtual void OnFirstRun() {}
    virtual void OnShutdown() {}
    virtual void OnSuspend() {}
    virtual void OnResume() {}
    virtual void OnEvent(const char* /*name*/, const TEventArg* /*args*/, int /*count*/) {}
};

enum EIdentifier
{
    kIdBaseAddress,
    kIdGame,
    kIdDevice,
    kIdCount
};

struct SContext
{
    bool started = false;
    bool active = false;
    // Base address, game id, device id; the last two point into the buffers below once set.
    const char* ids[kIdCount] = {"", "null", "null"};
    char baseAddress[1024] = {};
    char gameId[128] = {};
    char deviceId[128] = {};
    char legacyIdBuffer[128] = {};
    const char* legacyId = nullptr; // null when the platform has none
    ConfigMap settings;
    KDThreadMutex* settingsLock = nullptr;
    KDFile* log = nullptr; // the open event log, guarded by logLock
    KDThreadMutex* logLock = nullptr;
    CWorker* worker = nullptr;
    CMainSiteService* mainSite = nullptr; // the site "tidelink", one reference held here
    ConfigMap gameConfig;                 // the per-game configuration and the revision it is of
    KDuint32 gameConfigRevision = 0;
    // The mail links' and release dates' texts of the main site, with the revision read at.
    ConfigMap signUpTexts;
    KDuint32 signUpRevision = 0;
    ConfigMap releaseDates;
    KDuint32 releaseDatesRevision = 0;
    std::vector<IContextListener*> listeners; // owner thread only
    std::vector<KDMount*> mounts;             // owner thread only
    TTime suspendTime = 0;
};

SContext& Context();

// True on the owner thread while started; otherwise logs which call was refused, and why.
bool CheckContext(const char* signature);
// The owner-thread test alone, without a log line (false before the owner is known).
bool IsOwnerThread();

// The service's base address: TIDELINK_SERVICE_URL from the environment, else the installation's
// setting. Empty means no service: nothing is ever sent. Only https addresses are taken, and plain
// http to this machine's loopback address for tests; anything else is refused with a log line.
const char* ResolveServiceAddress(char* buffer, KDsize size);
// The score service's base address by the same rule, from TIDELINK_SCORE_URL.
const char* ResolveScoreAddress(char* buffer, KDsize size);
// The same rule for any address the library would fetch from.
bool IsAcceptedServiceAddress(const char* address);

// The parts of starting and stopping that the library's core owns: the settings with the device's
// identifier, the identifiers, the log lock and the worker. Start marks the context started, so
// the caller becomes the owner on its first check; false when that check fails. firstRun tells
// whether the device had no identifier yet.
bool StartContext(const char* gameId, bool* firstRun = nullptr);
void StopContext();

// The free space the start-up checks the cache for: kdGetFree; tests answer for it.
extern KDint64 (*g_queryFreeSpace)(const KDchar* path);

void AddContextListener(IContextListener* listener);
void RemoveContextListener(IContextListener* listener);

// Calls the pages do nothing with; the platform layer calls them while it waits and yields.
void WaitHook();
void YieldHook();

} // namespace tidelink
