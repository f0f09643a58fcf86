/*
 * Lets worker threads hand calls to the main thread, and supplies the counting semaphore that
 * makes a hand-over synchronous. A call enters one mutex-guarded queue, the run loop is woken, and
 * a drain hooked into its turns runs the calls in order. A synchronous caller sleeps until its
 * call has run or closing the queue has refused it.
 */
#include "Platform/Dispatch/Dispatch.h"

#include "Platform/Foundation/NSRunLoop.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

struct dispatch_semaphore_s
{
    std::mutex mutex;
    std::condition_variable wake;
    long count = 0;
    long waiters = 0;
};

namespace
{

// A dispatch_sync_f caller's wait, signalled when its call ran or was refused.
struct SyncWait
{
    dispatch_semaphore_s done;
    bool ran = false;
};

struct Call
{
    dispatch_function_t work;
    void* context;
    SyncWait* wait;
};

struct MainQueue
{
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Call> calls;
    bool closed = false;
};

MainQueue& TheQueue()
{
    // Never destroyed: worker threads may still queue while static objects go away at exit.
    static MainQueue* queue = [] {
        auto* q = new MainQueue;
        NSRunLoop::currentRunLoop().addTurnHook([] { DispatchDrainMainQueue(); });
        return q;
    }();
    return *queue;
}

void Signal(SyncWait* wait, bool ran)
{
    if (!wait)
        return;
    // Written before the signal: the waiter reads it on waking and then returns, which ends the
    // life of this object on its stack.
    wait->ran = ran;
    dispatch_semaphore_signal(&wait->done);
}

// False once the queue is closed. The flag is tested under the lock that closing takes, so no call
// can slip in after the final swap and leave its caller waiting forever.
bool Enqueue(Call call)
{
    MainQueue& queue = TheQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (queue.closed)
            return false;
        queue.calls.push_back(call);
        queue.queued.notify_all();
    }
    // A main thread waiting in its run loop (for a timer far off, or with its window hidden) runs
    // the call now instead of at its next deadline.
    NSRunLoop::currentRunLoop().wakeUp();
    return true;
}

} // namespace

dispatch_queue_t dispatch_get_main_queue()
{
    return reinterpret_cast<dispatch_queue_t>(&TheQueue());
}

dispatch_queue_t dispatch_get_current_queue()
{
    return DispatchIsMainThread() ? dispatch_get_main_queue() : nullptr;
}

bool DispatchIsMainThread()
{
    // On Linux the first thread's id equals the process id.
    return gettid() == getpid();
}

void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work)
{
    if (queue && work)
        Enqueue({work, context, nullptr});
}

bool dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work)
{
    if (!queue || !work)
        return false;
    // Queueing from the main thread would make it wait on itself, so the call runs here at once,
    // ahead of calls already queued and even when the queue is closed.
    if (DispatchIsMainThread())
    {
        work(context);
        return true;
    }
    SyncWait wait;
    if (!Enqueue({work, context, &wait}))
        return false;
    dispatch_semaphore_wait(&wait.done, DISPATCH_TIME_FOREVER);
    return wait.ran;
}

int DispatchDrainMainQueue()
{
    MainQueue& queue = TheQueue();
    int ran = 0;
    for (;;)
    {
        Call call;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.calls.empty())
                return ran;
            call = queue.calls.front();
            queue.calls.pop_front();
        }
        // Runs without the lock, so the work may queue further calls; these run in this same
        // drain.
        call.work(call.context);
        Signal(call.wait, true);
        ++ran;
    }
}

bool DispatchWaitForMainQueueWork(double seconds)
{
    MainQueue& queue = TheQueue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    return queue.queued.wait_for(lock, std::chrono::duration<double>(seconds),
                                 [&] { return !queue.calls.empty(); });
}

// Another thread may queue a call between the drain and the lock, so the main thread repeats until
// it sees an empty queue while holding the lock. Refused calls are signalled after the lock is
// dropped, and their waiting callers get false.
void DispatchCloseMainQueue()
{
    MainQueue& queue = TheQueue();
    std::deque<Call> refused;
    for (;;)
    {
        if (DispatchIsMainThread())
            DispatchDrainMainQueue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        // Off the main thread nothing may run the calls: they are refused below.
        if (queue.calls.empty() || !DispatchIsMainThread())
        {
            queue.closed = true;
            refused.swap(queue.calls);
            break;
        }
    }
    for (const Call& call : refused)
        Signal(call.wait, false);
}

void DispatchOpenMainQueue()
{
    MainQueue& queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.closed = false;
}

dispatch_semaphore_t dispatch_semaphore_create(long value)
{
    if (value < 0)
        return nullptr;
    auto* semaphore = new dispatch_semaphore_s;
    semaphore->count = value;
    return semaphore;
}

// Returns 0 when a count was taken, 1 on timeout and -1 for null. The timeout is a span from now
// in nanoseconds: 1000000 waits up to 1 ms.
long dispatch_semaphore_wait(dispatch_semaphore_t semaphore, dispatch_time_t timeout)
{
    if (!semaphore)
        return -1;
    std::unique_lock<std::mutex> lock(semaphore->mutex);
    ++semaphore->waiters;
    bool taken = true;
    if (timeout == DISPATCH_TIME_FOREVER)
        semaphore->wake.wait(lock, [&] { return semaphore->count > 0; });
    else
        taken = semaphore->wake.wait_for(lock, std::chrono::nanoseconds(timeout),
                                         [&] { return semaphore->count > 0; });
    --semaphore->waiters;
    if (!taken)
        return 1;
    --semaphore->count;
    return 0;
}

long dispatch_semaphore_signal(dispatch_semaphore_t semaphore)
{
    if (!semaphore)
        return 0;
    std::lock_guard<std::mutex> lock(semaphore->mutex);
    ++semaphore->count;
    // Notified under the lock because the semaphore may sit on the waiter's stack: the waiter
    // cannot leave its wait and destroy it until the lock is released.
    semaphore->wake.notify_one();
    return semaphore->waiters > 0 ? 1 : 0;
}

void dispatch_release(dispatch_semaphore_t semaphore)
{
    delete semaphore;
}
