/*
 * Puts threads, mutexes, condition variables, semaphores and main-queue calls on top of the
 * platform's system-thread and dispatch functions. Handles are the native values under another
 * pointer type, so the small cast helpers allocate nothing. Creators answer null on failure, while
 * lock, join and detach pass the native result code straight back. A new thread enters through
 * StartThread, which unpacks a heap record before running the caller's routine.
 */
#include "tidelink/kd/Internal.h"
#include "tidelink/kd/kd.h"

#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/SystemThreads.h"

#include <atomic>
#include <cstdlib>
#include <new>

struct KDThreadAttr
{
    // kdThreadCreate hands over a copy of these options, so one attribute object can serve several
    // threads and be changed or freed after the call.
    SystemThreadOptions options;
};

namespace
{

// Carries two pointers through the single argument a thread entry takes. Exactly one side frees
// it: StartThread once the thread runs, or kdThreadCreate when no thread was started.
struct StartRecord
{
    void* (*routine)(void*);
    void* argument;
};

void* StartThread(void* record)
{
    // The record belongs to the new thread, which frees it before the routine runs.
    const StartRecord start = *static_cast<StartRecord*>(record);
    // Freed before the call because the routine may leave through kdThreadExit and not return
    // here.
    std::free(record);
    return start.routine(start.argument);
}

KDThread* ThreadHandle(SystemThread thread)
{
    return reinterpret_cast<KDThread*>(thread);
}

SystemThread NativeThread(KDThread* thread)
{
    return reinterpret_cast<SystemThread>(thread);
}

SystemMutex* NativeMutex(KDThreadMutex* mutex)
{
    return reinterpret_cast<SystemMutex*>(mutex);
}

SystemCond* NativeCond(KDThreadCond* cond)
{
    return reinterpret_cast<SystemCond*>(cond);
}

dispatch_semaphore_t NativeSem(KDThreadSem* sem)
{
    return reinterpret_cast<dispatch_semaphore_t>(sem);
}

} // namespace

// ---- Threads ----

KDThreadAttr* kdThreadAttrCreate(void)
{
    auto* attr = new (std::nothrow) KDThreadAttr;
    if (!attr)
        kdSetError(KD_ENOMEM);
    return attr;
}

KDint kdThreadAttrFree(KDThreadAttr* attr)
{
    delete attr;
    return 0;
}

KDint kdThreadAttrSetDetachState(KDThreadAttr* attr, KDint detachstate)
{
    if (!attr || (detachstate != KD_THREAD_CREATE_JOINABLE && detachstate != KD_THREAD_CREATE_DETACHED))
        return KD_EINVAL;
    attr->options.detached = detachstate == KD_THREAD_CREATE_DETACHED;
    return 0;
}

KDint kdThreadAttrSetStackSize(KDThreadAttr* attr, KDsize stacksize)
{
    if (!attr)
        return KD_EINVAL;
    attr->options.stackSize = stacksize;
    return 0;
}

KDThread* kdThreadCreate(const KDThreadAttr* attr, void* (*start_routine)(void*), void* arg)
{
    if (!start_routine)
    {
        kdSetError(KD_EINVAL);
        return nullptr;
    }
    auto* record = static_cast<StartRecord*>(std::malloc(sizeof(StartRecord)));
    if (!record)
    {
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    *record = {start_routine, arg};
    SystemThread thread = 0;
    const int result = SystemThreadCreate(&thread, attr ? attr->options : SystemThreadOptions{}, StartThread, record);
    if (result != 0)
    {
        std::free(record);
        kdSetError(KD_EAGAIN);
        return nullptr;
    }
    // The new thread may already have freed the record, so it must not be touched after a
    // successful create.
    return ThreadHandle(thread);
}

void kdThreadExit(void* retval)
{
    SystemThreadExit(retval);
}

KDint kdThreadJoin(KDThread* thread, void** retval)
{
    return SystemThreadJoin(NativeThread(thread), retval);
}

KDint kdThreadDetach(KDThread* thread)
{
    return SystemThreadDetach(NativeThread(thread));
}

KDThread* kdThreadSelf(void)
{
    return ThreadHandle(SystemThreadSelf());
}

KDint kdThreadEqual(KDThread* a, KDThread* b)
{
    return SystemThreadEqual(NativeThread(a), NativeThread(b)) ? 1 : 0;
}

void kdThreadYield(void)
{
    SystemThreadYield();
}

KDint kdThreadSetName(const KDchar* name)
{
    return SystemThreadSetName(name);
}

// Runs init_routine once per control, whose state goes from 0 to 1 while it runs and to 2 when
// done. Late callers block until then, so the routine must not call back with the same control.
KDint kdThreadOnce(KDThreadOnce* once_control, void (*init_routine)(void))
{
    if (!once_control || !init_routine)
        return KD_EINVAL;
    enum : KDint32 { kNotRun, kRunning, kDone };
    std::atomic_ref<KDint32> state(once_control->state);
    KDint32 expected = kNotRun;
    if (state.compare_exchange_strong(expected, kRunning, std::memory_order_acquire))
    {
        init_routine();
        // The release store pairs with the acquire loads below: a caller that sees kDone also sees
        // everything the routine wrote. It must precede notify_all, or woken threads would find
        // the old state and sleep again.
        state.store(kDone, std::memory_order_release);
        state.notify_all();
        return 0;
    }
    while ((expected = state.load(std::memory_order_acquire)) != kDone)
        state.wait(expected, std::memory_order_acquire);
    return 0;
}

// ---- Mutexes and condition variables ----

KDThreadMutex* kdThreadMutexCreate(const KDThreadMutexAttr* /*mutexattr*/)
{
    SystemMutex* mutex = SystemMutexCreate();
    if (!mutex)
        kdSetError(KD_ENOMEM);
    return reinterpret_cast<KDThreadMutex*>(mutex);
}

KDint kdThreadMutexFree(KDThreadMutex* mutex)
{
    // Folds a native failure code into -1, unlike lock and unlock, which return the code itself.
    return SystemMutexFree(NativeMutex(mutex)) == 0 ? 0 : -1;
}

KDint kdThreadMutexLock(KDThreadMutex* mutex)
{
    return SystemMutexLock(NativeMutex(mutex));
}

KDint kdThreadMutexUnlock(KDThreadMutex* mutex)
{
    return SystemMutexUnlock(NativeMutex(mutex));
}

KDThreadCond* kdThreadCondCreate(const KDThreadCondAttr* /*attr*/)
{
    SystemCond* cond = SystemCondCreate();
    if (!cond)
        kdSetError(KD_ENOMEM);
    return reinterpret_cast<KDThreadCond*>(cond);
}

KDint kdThreadCondFree(KDThreadCond* cond)
{
    return SystemCondFree(NativeCond(cond)) == 0 ? 0 : -1;
}

KDint kdThreadCondSignal(KDThreadCond* cond)
{
    return SystemCondSignal(NativeCond(cond));
}

KDint kdThreadCondBroadcast(KDThreadCond* cond)
{
    return SystemCondBroadcast(NativeCond(cond));
}

KDint kdThreadCondWait(KDThreadCond* cond, KDThreadMutex* mutex)
{
    return SystemCondWait(NativeCond(cond), NativeMutex(mutex));
}

// ---- Semaphores ----

KDThreadSem* kdThreadSemCreate(KDuint value)
{
    return reinterpret_cast<KDThreadSem*>(dispatch_semaphore_create(static_cast<long>(value)));
}

KDint kdThreadSemFree(KDThreadSem* sem)
{
    dispatch_release(NativeSem(sem));
    return 0;
}

KDint kdThreadSemWait(KDThreadSem* sem)
{
    return static_cast<KDint>(dispatch_semaphore_wait(NativeSem(sem), DISPATCH_TIME_FOREVER));
}

KDint kdThreadSemPost(KDThreadSem* sem)
{
    dispatch_semaphore_signal(NativeSem(sem));
    return 0;
}

// ---- The main queue ----

KDint kdDispatchMainAsync(void* arg, void (*func)(void*))
{
    // Returns before func has run, so arg must stay valid until the main queue gets to it.
    dispatch_async_f(dispatch_get_main_queue(), arg, func);
    return 0;
}

KDint kdIsMainQueue(void)
{
    return dispatch_get_current_queue() == dispatch_get_main_queue() ? 1 : 0;
}

bool kd::RunOnMainAndWait(void (*func)(void*), void* arg)
{
    // Waits for func to finish, so arg may live on the caller's stack.
    return dispatch_sync_f(dispatch_get_main_queue(), arg, func);
}
