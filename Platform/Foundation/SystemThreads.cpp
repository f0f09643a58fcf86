/*
 * Wraps pthread threads, mutexes and condition variables in handles that keep the pthread types
 * away from callers. A thread handle is the pthread_t itself cast to an integer, while mutexes and
 * conditions are heap objects that belong to the caller from the create call to the matching free
 * call. A null mutex or condition answers EINVAL instead of reaching pthread.
 */
#include "Platform/Foundation/SystemThreads.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <new>

// Handles are cast both ways, so a wider pthread_t would lose bits and name the wrong thread.
static_assert(sizeof(pthread_t) <= sizeof(SystemThread), "a thread handle must fit");

struct SystemMutex
{
    pthread_mutex_t native;
};

struct SystemCond
{
    pthread_cond_t native;
};

int SystemThreadCreate(SystemThread* thread, const SystemThreadOptions& options, void* (*routine)(void*),
                       void* argument)
{
    pthread_attr_t attr;
    int result = pthread_attr_init(&attr);
    if (result != 0)
        return result;
    // Each step runs only while result is 0, so the first error is the one returned, and attr is
    // destroyed on success and failure alike.
    if (options.detached)
        result = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (result == 0 && options.stackSize != 0)
        result = pthread_attr_setstacksize(&attr, options.stackSize);
    pthread_t native{};
    if (result == 0)
        result = pthread_create(&native, &attr, routine, argument);
    pthread_attr_destroy(&attr);
    // The new thread may already be running before this store, so it should get its own handle
    // from SystemThreadSelf(). On failure the caller's variable is left as it was.
    if (result == 0)
        *thread = static_cast<SystemThread>(native);
    return result;
}

void SystemThreadExit(void* result)
{
    pthread_exit(result);
}

int SystemThreadJoin(SystemThread thread, void** result)
{
    return pthread_join(static_cast<pthread_t>(thread), result);
}

int SystemThreadDetach(SystemThread thread)
{
    return pthread_detach(static_cast<pthread_t>(thread));
}

SystemThread SystemThreadSelf()
{
    return static_cast<SystemThread>(pthread_self());
}

bool SystemThreadEqual(SystemThread a, SystemThread b)
{
    return pthread_equal(static_cast<pthread_t>(a), static_cast<pthread_t>(b)) != 0;
}

void SystemThreadYield()
{
    sched_yield();
}

int SystemThreadSetName(const char* name)
{
    if (!name)
        return EINVAL;
    // Linux refuses names longer than 15 characters and a terminator, so a long one is cut:
    // "BackgroundResourceLoader" becomes "BackgroundResou".
    char cut[16];
    std::strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = '\0';
    return pthread_setname_np(pthread_self(), cut);
}

SystemMutex* SystemMutexCreate()
{
    // The mutex gets default attributes, so a thread must not lock it again while holding it.
    auto* mutex = new (std::nothrow) SystemMutex;
    if (mutex && pthread_mutex_init(&mutex->native, nullptr) != 0)
    {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

int SystemMutexFree(SystemMutex* mutex)
{
    if (!mutex)
        return EINVAL;
    const int result = pthread_mutex_destroy(&mutex->native);
    // A refused destroy keeps the memory, since the holder still has to unlock the mutex.
    if (result == 0)
        delete mutex;
    return result;
}

int SystemMutexLock(SystemMutex* mutex)
{
    return mutex ? pthread_mutex_lock(&mutex->native) : EINVAL;
}

int SystemMutexUnlock(SystemMutex* mutex)
{
    return mutex ? pthread_mutex_unlock(&mutex->native) : EINVAL;
}

SystemCond* SystemCondCreate()
{
    auto* cond = new (std::nothrow) SystemCond;
    if (cond && pthread_cond_init(&cond->native, nullptr) != 0)
    {
        delete cond;
        return nullptr;
    }
    return cond;
}

int SystemCondFree(SystemCond* cond)
{
    if (!cond)
        return EINVAL;
    // No thread may still be waiting on the condition when it is destroyed.
    const int result = pthread_cond_destroy(&cond->native);
    if (result == 0)
        delete cond;
    return result;
}

int SystemCondSignal(SystemCond* cond)
{
    return cond ? pthread_cond_signal(&cond->native) : EINVAL;
}

int SystemCondBroadcast(SystemCond* cond)
{
    return cond ? pthread_cond_broadcast(&cond->native) : EINVAL;
}

int SystemCondWait(SystemCond* cond, SystemMutex* mutex)
{
    // The caller must hold the mutex; the wait releases it and takes it back before returning. A
    // wait can also end without a signal, so callers test their condition in a loop.
    return cond && mutex ? pthread_cond_wait(&cond->native, &mutex->native) : EINVAL;
}
