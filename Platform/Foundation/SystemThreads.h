#pragma once

#include <cstddef>
#include <cstdint>

// The system's threads, locks and condition variables as the layers above Platform reach them:
// plain handles over the native objects. Results are the native ones (0 success, else an errno
// value).

using SystemThread = uintptr_t;

struct SystemThreadOptions
{
    bool detached = false;
    size_t stackSize = 0; // 0 keeps the system's default
};

int SystemThreadCreate(SystemThread* thread, const SystemThreadOptions& options, void* (*routine)(void*),
                       void* argument);
[[noreturn]] void SystemThreadExit(void* result);
int SystemThreadJoin(SystemThread thread, void** result);
int SystemThreadDetach(SystemThread thread);
SystemThread SystemThreadSelf();
bool SystemThreadEqual(SystemThread a, SystemThread b);
void SystemThreadYield();
// Names the calling thread; the system keeps 15 characters.
int SystemThreadSetName(const char* name);

struct SystemMutex;
struct SystemCond;

// Null when the system refuses.
SystemMutex* SystemMutexCreate();
// Non-zero (and nothing freed) while the mutex is held.
int SystemMutexFree(SystemMutex* mutex);
int SystemMutexLock(SystemMutex* mutex);
int SystemMutexUnlock(SystemMutex* mutex);

SystemCond* SystemCondCreate();
int SystemCondFree(SystemCond* cond);
int SystemCondSignal(SystemCond* cond);
int SystemCondBroadcast(SystemCond* cond);
int SystemCondWait(SystemCond* cond, SystemMutex* mutex);
