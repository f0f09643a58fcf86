#include "tidelink/kd/Internal.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDWindow.h"
#include "tidelink/kd/kd.h"

#include "Platform/AppKit/NSScreen.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/NSProcessInfo.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/ProcessOutput.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#ifndef KD_VENDOR
#define KD_VENDOR "tidelink"
#endif

namespace kd
{
void (*g_freeEventQueue)(KDEventQueue* queue) = nullptr;
} // namespace kd

namespace
{

std::atomic<KDint> g_running{0};
KDint g_screenWidth = 0;
KDint g_screenHeight = 0;
KDint g_screenResolution = 0;
// The screen's resolution when the system does not say: the points of a classic display.
constexpr KDint kUnknownResolution = 72;

void (*g_logHook)(const KDchar*) = kdFatalErrorCallback;

// ---- Thread states ----

std::mutex& RegistryMutex()
{
    static std::mutex* mutex = new std::mutex; // kept for the process: threads end after exit starts
    return *mutex;
}

KDThreadState* g_registry = nullptr;

void DestroyThreadState(KDThreadState* state)
{
    if (state->eventQueue && kd::g_freeEventQueue)
        kd::g_freeEventQueue(state->eventQueue);
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        for (KDThreadState** link = &g_registry; *link; link = &(*link)->next)
        {
            if (*link == state)
            {
                *link = state->next;
                break;
            }
        }
    }
    std::free(state);
}

// The thread-specific slot: its destructor runs when the thread ends. The process's own thread
// goes on from there to the exit handlers and static destructors, which may still call the layer
// (a library stopped by a singleton's destructor): its state stays to the end of the process.
struct StateSlot
{
    KDThreadState* state = nullptr;
    ~StateSlot()
    {
        if (state && !DispatchIsMainThread())
            DestroyThreadState(state);
    }
};
thread_local StateSlot t_slot;

// ---- Errors ----

const KDchar* const kErrorTexts[] = {
    "",
    "Permission denied",
    "Address in use",
    "Address not available on the local platform",
    "Address family not supported",
    "Resource unavailable, try again",
    "A connection attempt is already in progress for this socket",
    "File not opened in the appropriate mode for the operation",
    "Device or resource busy",
    "Connection refused",
    "Connection reset",
    "Resource deadlock would occur",
    "Destination address required",
    "File exists",
    "File too large",
    "Host is unreachable",
    "The specified name is not known",
    "Invalid argument",
    "I/O error",
    "Illegal byte sequence",
    "Socket is connected",
    "Is a directory",
    "Too many open files",
    "Filename too long",
    "No such file or directory",
    "Not enough space",
    "No space left on device",
    "Function not supported",
    "The socket is not connected",
    "The specified name is valid but does not have an address",
    "A non-recoverable error has occurred on the name server",
    "Operation not supported",
    "Overflow",
    "Operation not permitted",
    nullptr,
    "Result out of range",
    "Connection timed out",
    "A temporary error has occurred on an authoratitive name server, and the lookup may succeed if "
    "retried later",
};
static_assert(sizeof kErrorTexts / sizeof kErrorTexts[0] == 38, "codes 0..37");

struct ErrnoRow
{
    int system;
    KDint layer;
};

const ErrnoRow kErrnoMap[] = {
    {EPERM, KD_EPERM},   {ENOENT, KD_ENOENT}, {EIO, KD_EIO},         {EBADF, KD_EBADF},
    {EAGAIN, KD_EAGAIN}, {ENOMEM, KD_ENOMEM}, {EBUSY, KD_EBUSY},     {EEXIST, KD_EEXIST},
    {EISDIR, KD_EISDIR}, {EMFILE, KD_EMFILE}, {EFBIG, KD_EFBIG},     {ENOSPC, KD_ENOSPC},
    {EDEADLK, KD_EDEADLK}, {ENAMETOOLONG, KD_ENAMETOOLONG}, {ENOSYS, KD_ENOSYS},
};

KDint LayerCodeForErrno(int system)
{
    if (system == 0)
        return 0;
    for (const ErrnoRow& row : kErrnoMap)
    {
        if (row.system == system)
            return row.layer;
    }
    return KD_EACCES;
}

// ---- Attributes ----

void MeasureScreen()
{
    NSScreen* screen = NSScreen::mainScreen();
    g_screenWidth = screen ? static_cast<KDint>(screen->frame().size.width) : 0;
    g_screenHeight = screen ? static_cast<KDint>(screen->frame().size.height) : 0;
    // The stand-in screens do not report a resolution.
    g_screenResolution = kUnknownResolution;
}

std::mutex& LogMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

} // namespace

// ---- Start and stop ----

void kdInitialize(void)
{
    const bool wasRunning = g_running.exchange(1) != 0;
    MeasureScreen();
    kd::ReduceTimebase();
    DispatchOpenMainQueue();
    // A second start while running keeps the mounts the first one made.
    if (!wasRunning)
        kdMountDefaultFileSystems();
}

void kdShutdown(void)
{
    kdUnmountAll();
    // What is queued still runs; later calls are refused, so no thread stays blocked on them.
    DispatchCloseMainQueue();
    g_running = 0;
}

KDint kdIsRunning(void)
{
    return g_running.load();
}

KDint kdIsMainRunning(void)
{
    return 0;
}

KDint kdPumpRunLoop(void)
{
    if (!DispatchIsMainThread())
        return 0;
    // The web views' events and the main queue, as a turn of the application's loop runs them.
    NSRunLoop::currentRunLoop().runTurnHooks();
    if (DispatchDrainMainQueue() == 0 && DispatchWaitForMainQueueWork(0.01))
        DispatchDrainMainQueue();
    return 0;
}

void kdExit(KDint status)
{
    std::fflush(nullptr);
    // No static destructors: other threads may still be running.
    std::_Exit(status);
}

// ---- Thread state ----

KDThreadState* kdGetThreadState(void)
{
    if (t_slot.state)
        return t_slot.state;
    auto* state = static_cast<KDThreadState*>(std::calloc(1, sizeof(KDThreadState)));
    if (!state)
        return nullptr;
    state->thread = kdThreadSelf();
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        state->next = g_registry;
        g_registry = state;
    }
    t_slot.state = state;
    return state;
}

KDThreadState* kdFindThreadState(KDThread* thread)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (KDThreadState* state = g_registry; state; state = state->next)
    {
        if (kdThreadEqual(state->thread, thread))
            return state;
    }
    return nullptr;
}

void* kdGetTLS(void)
{
    KDThreadState* state = kdGetThreadState();
    return state ? state->tls : nullptr;
}

void kdSetTLS(void* ptr)
{
    if (KDThreadState* state = kdGetThreadState())
        state->tls = ptr;
}

// ---- Errors ----

void kdSetError(KDint error)
{
    if (KDThreadState* state = kdGetThreadState())
        state->lastError = error;
}

KDint kdGetError(void)
{
    KDThreadState* state = kdGetThreadState();
    return state ? state->lastError : KD_ENOMEM;
}

KDint kdSetErrorFromErrno(KDint result)
{
    if (result != 0)
        kdSetError(LayerCodeForErrno(errno));
    return result;
}

const KDchar* kdStrerror(KDint error)
{
    if (error < 0 || error > KD_ETRY_AGAIN)
        return "Unknown error";
    return kErrorTexts[error];
}

// ---- Log ----

void kdLogMessage(const KDchar* string)
{
    if (!string)
        return;
    {
        // One write per line, and no two lines mixed.
        std::lock_guard<std::mutex> lock(LogMutex());
        WriteToStandardError(std::string(string));
    }
    g_logHook(string);
}

void kdFatalErrorCallback(const KDchar* string)
{
    if (!string || std::strncmp(string, "fatal error", 11) != 0)
        return;
    const KDchar* name = kdGetenv("KD_APP_NAME");
    const KDchar* const buttons[] = {"OK", nullptr};
    kdShowMessageBox(name ? name : "", string, buttons);
    kdExit(-1);
}

// ---- Attributes ----

KDint kdQueryAttribi(KDint attribute, KDint* value)
{
    if (!value)
        return -1;
    switch (attribute)
    {
    case KD_ATTRIB_SCREEN_WIDTH:
        *value = g_screenWidth;
        return 0;
    case KD_ATTRIB_SCREEN_HEIGHT:
        *value = g_screenHeight;
        return 0;
    case KD_ATTRIB_SCREEN_RESOLUTION:
        *value = g_screenResolution;
        return 0;
    case KD_ATTRIB_PHYSICAL_MEMORY:
    {
        const uint64_t bytes = NSProcessInfo::processInfo().physicalMemory();
        if (bytes == 0)
            return -1;
        // The attribute is 32 bits wide: a larger machine answers the largest value.
        *value = bytes > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<KDint>(bytes);
        return 0;
    }
    default:
        return -1;
    }
}

const KDchar* kdQueryAttribcv(KDint attribute)
{
    switch (attribute)
    {
    case KD_ATTRIB_VENDOR:
        return KD_VENDOR;
    case KD_ATTRIB_VERSION:
        return "1.0.1 (May 30 2013 15:44:13)";
    case KD_ATTRIB_PLATFORM:
        return kdGetenv("KD_ATTRIB_PLATFORM");
    default:
        return nullptr;
    }
}

// ---- The socket and name-lookup group: not offered; the network is the HTTP file driver ----

KDint kdNameLookup(KDint, const KDchar*, void*) { return 0; }
void kdNameLookupCancel(void*) {}
KDSocket* kdSocketCreate(KDint, void*) { return nullptr; }
KDint kdSocketClose(KDSocket*) { return 0; }
KDint kdSocketBind(KDSocket*, const KDSockaddr*, KDboolean) { return 0; }
KDint kdSocketGetName(KDSocket*, KDSockaddr*) { return 0; }
KDint kdSocketConnect(KDSocket*, const KDSockaddr*) { return 0; }
KDint kdSocketListen(KDSocket*, KDint) { return 0; }
KDSocket* kdSocketAccept(KDSocket*, KDSockaddr*, void*) { return nullptr; }
KDint kdSocketSend(KDSocket*, const void*, KDint) { return 0; }
KDint kdSocketSendTo(KDSocket*, const void*, KDint, const KDSockaddr*) { return 0; }
KDint kdSocketRecv(KDSocket*, void*, KDint) { return 0; }
KDint kdSocketRecvFrom(KDSocket*, void*, KDint, KDSockaddr*) { return 0; }
KDuint32 kdInetAton(const KDchar*, KDuint32*) { return 0; }
const KDchar* kdInetNtop(KDuint, const void*, KDchar*, KDsize) { return nullptr; }

