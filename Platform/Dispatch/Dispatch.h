#pragma once

#include <cstdint>

// The dispatch calls the layers above use: the main queue (a locked first-in first-out list of
// calls that the process's main thread runs) and counting semaphores.
//
// The main queue is drained on every turn of the application's run loop (a per-turn hook of the
// run loop, registered when the queue is first asked for) and by whoever pumps it with
// DispatchDrainMainQueue. The main thread must never wait on a thread that waits on the main queue.

struct dispatch_queue_s;
struct dispatch_semaphore_s;
using dispatch_queue_t = dispatch_queue_s*;
using dispatch_semaphore_t = dispatch_semaphore_s*;
using dispatch_function_t = void (*)(void*);
using dispatch_time_t = uint64_t;

inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;

dispatch_queue_t dispatch_get_main_queue();
// The main queue on the main thread, null elsewhere (no other queues exist here).
dispatch_queue_t dispatch_get_current_queue();

// Queues the call and returns at once; a closed queue drops it.
void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work);
// Runs the call on the queue and waits until it has run; on the main thread it runs at once.
// False when the queue is closed and the call was not run (the caller is never left waiting).
bool dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work);

dispatch_semaphore_t dispatch_semaphore_create(long value);
// 0 once the count could be taken, non-zero when the time-out (nanoseconds from now) passed first.
long dispatch_semaphore_wait(dispatch_semaphore_t semaphore, dispatch_time_t timeout);
// Non-zero when a waiter was woken.
long dispatch_semaphore_signal(dispatch_semaphore_t semaphore);
void dispatch_release(dispatch_semaphore_t semaphore);

// The stand-in's own controls of the main queue.
//
// Runs the queued calls, also those they queue, until none is left; main thread only. Returns how
// many ran.
int DispatchDrainMainQueue();
// Waits up to the given seconds for a call to be queued; true when one is waiting.
bool DispatchWaitForMainQueueWork(double seconds);
// Runs what is queued, then refuses new calls (a refused dispatch_sync_f returns false at once).
void DispatchCloseMainQueue();
void DispatchOpenMainQueue();
// True on the process's main thread.
bool DispatchIsMainThread();
