/*
 * Exercises the layer's threads, locks and main-thread queue inside the fixture's start and stop
 * of the layer. The thread and lock tests pass data out through a join or an atomic and check it
 * on the main thread. In the queue tests a worker hands over a function, which then waits until
 * the main thread, the one running the test body, calls kdPumpRunLoop or kdShutdown. Where a
 * worker blocks on such a function, that call must come before the join, or both threads would
 * wait for ever.
 */
#include "KdTestSupport.h"

#include "Platform/Dispatch/Dispatch.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

using KdThreadTest = KdTest;

TEST_F(KdThreadTest, JoinStoresTheRoutinesResult)
{
    KDThread* thread = kdThreadCreate(nullptr, [](void*) -> void* { return reinterpret_cast<void*>(7); }, nullptr);
    ASSERT_NE(thread, nullptr);
    void* result = nullptr;
    EXPECT_EQ(kdThreadJoin(thread, &result), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 7);
}

TEST_F(KdThreadTest, ExitEndsTheThreadWithItsValue)
{
    KDThreadAttr* attr = kdThreadAttrCreate();
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(kdThreadAttrSetStackSize(attr, 256 * 1024), 0);
    EXPECT_EQ(kdThreadAttrSetDetachState(attr, KD_THREAD_CREATE_JOINABLE), 0);
    // The refused value must leave the attribute joinable, because the join below depends on it.
    EXPECT_NE(kdThreadAttrSetDetachState(attr, 5), 0);
    // kdThreadExit does not come back, so the lambda needs no return statement and the 3 can reach
    // the join through the exit alone.
    KDThread* thread = kdThreadCreate(attr, [](void*) -> void* { kdThreadExit(reinterpret_cast<void*>(3)); }, nullptr);
    // Freed while the thread may still be running: the attribute may be needed during creation but
    // not after it.
    kdThreadAttrFree(attr);
    ASSERT_NE(thread, nullptr);
    void* result = nullptr;
    EXPECT_EQ(kdThreadJoin(thread, &result), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 3);
}

TEST_F(KdThreadTest, SelfAndNameOfTheCallingThread)
{
    struct Seen
    {
        KDThread* self = nullptr;
        char name[32] = {};
        // Starts at -1 so that the 0 expected later proves the naming call ran and succeeded.
        KDint named = -1;
    } seen;
    KDThread* thread = kdThreadCreate(
        nullptr,
        [](void* arg) -> void* {
            auto* s = static_cast<Seen*>(arg);
            s->self = kdThreadSelf();
            // The name has 24 characters. Linux keeps 16 bytes with the terminator, so
            // "tidelink_worker", its first 15, is what remains.
            s->named = kdThreadSetName("tidelink_worker_and_more");
            pthread_getname_np(pthread_self(), s->name, sizeof s->name);
            return nullptr;
        },
        &seen);
    ASSERT_NE(thread, nullptr);
    kdThreadJoin(thread, nullptr);
    EXPECT_TRUE(kdThreadEqual(seen.self, thread));
    EXPECT_FALSE(kdThreadEqual(seen.self, kdThreadSelf()));
    EXPECT_EQ(seen.named, 0);
    EXPECT_STREQ(seen.name, "tidelink_worker") << "cut to the 15 characters the system keeps";
}

// At file scope because the initialiser given to kdThreadOnce takes no argument and captures
// nothing.
std::atomic<int> g_onceRuns{0};

TEST_F(KdThreadTest, OnceRunsOnceAcrossThreads)
{
    static KDThreadOnce once = KD_THREAD_ONCE_INIT;
    g_onceRuns = 0;
    std::vector<std::thread> threads;
    std::atomic<int> afterOnce{0};
    for (int i = 0; i < 8; ++i)
    {
        threads.emplace_back([&] {
            kdThreadOnce(&once, [] {
                // Holds the initialiser open for 20 ms so that other threads arrive while it runs.
                // If one were let through early it would read 0 and leave afterOnce below 8.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++g_onceRuns;
            });
            // Nobody returns before the initialiser has finished.
            if (g_onceRuns == 1)
                ++afterOnce;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(g_onceRuns, 1);
    EXPECT_EQ(afterOnce, 8);
}

TEST_F(KdThreadTest, LockedMutexIsNotFreed)
{
    KDThreadMutex* mutex = kdThreadMutexCreate(nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(kdThreadMutexLock(mutex), 0);
    // A refused free must leave the mutex whole, which the unlock and the second lock and unlock
    // then show.
    EXPECT_EQ(kdThreadMutexFree(mutex), -1);
    EXPECT_EQ(kdThreadMutexUnlock(mutex), 0) << "still usable";
    EXPECT_EQ(kdThreadMutexLock(mutex), 0);
    EXPECT_EQ(kdThreadMutexUnlock(mutex), 0);
    EXPECT_EQ(kdThreadMutexFree(mutex), 0);
}

TEST_F(KdThreadTest, ConditionWakesTheWaiter)
{
    KDThreadMutex* mutex = kdThreadMutexCreate(nullptr);
    KDThreadCond* cond = kdThreadCondCreate(nullptr);
    ASSERT_NE(cond, nullptr);
    bool ready = false;
    std::thread signaller([&] {
        kdThreadMutexLock(mutex);
        ready = true;
        kdThreadCondSignal(cond);
        kdThreadMutexUnlock(mutex);
    });
    kdThreadMutexLock(mutex);
    // The flag is tested under the mutex before waiting. If the signaller went first, ready is
    // already true and no wait starts; a wake without a signal just tests the flag again.
    while (!ready)
        kdThreadCondWait(cond, mutex);
    kdThreadMutexUnlock(mutex);
    signaller.join();
    EXPECT_EQ(kdThreadCondBroadcast(cond), 0);
    EXPECT_EQ(kdThreadCondFree(cond), 0);
    EXPECT_EQ(kdThreadMutexFree(mutex), 0);
}

TEST_F(KdThreadTest, SemaphoreCounts)
{
    // A count of 2 lets two waits through at once; the third has to block until the post.
    KDThreadSem* sem = kdThreadSemCreate(2);
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(kdThreadSemWait(sem), 0);
    EXPECT_EQ(kdThreadSemWait(sem), 0);
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        kdThreadSemWait(sem);
        passed = true;
    });
    // Gives the waiter time to reach its wait. A slow start cannot fail the next check, as passed
    // stays false until the post either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(passed) << "the count is used up";
    EXPECT_EQ(kdThreadSemPost(sem), 0);
    waiter.join();
    EXPECT_TRUE(passed);
    EXPECT_EQ(kdThreadSemFree(sem), 0);
}

TEST_F(KdThreadTest, MainQueueRunsInOrderOnTheMainThread)
{
    EXPECT_EQ(kdIsMainQueue(), 1);
    struct Log
    {
        std::vector<int> order;
        bool allOnMain = true;
    } log;
    // The queued function captures nothing and its argument already carries the number, so it
    // finds the log through this static.
    static Log* current;
    current = &log;
    std::thread other([] {
        EXPECT_EQ(kdIsMainQueue(), 0);
        for (intptr_t i = 0; i < 5; ++i)
            kdDispatchMainAsync(reinterpret_cast<void*>(i), [](void* arg) {
                current->order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
                current->allOnMain = current->allOnMain && kdIsMainQueue();
            });
    });
    // Joining first puts all five calls in the queue before the pump, and means the log is touched
    // by the main thread alone.
    other.join();
    EXPECT_TRUE(log.order.empty()) << "queued, not run";
    EXPECT_EQ(kdPumpRunLoop(), 0);
    EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(log.allOnMain);
}

TEST_F(KdThreadTest, PumpWaitsBrieflyWhenNothingIsQueued)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kdPumpRunLoop(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0) << "a pump is one short turn";
}

// Shared by the blocked caller and the function it queued. The semaphore starts at 0, so the
// caller sleeps until that function has run on the main thread.
struct Handoff
{
    KDThreadSem* sem;
    std::atomic<bool> ran{false};
};

TEST_F(KdThreadTest, BackgroundCallerIsReleasedByTheNextDrain)
{
    Handoff handoff{kdThreadSemCreate(0)};
    std::atomic<bool> released{false};
    std::thread caller([&] {
        kdDispatchMainAsync(&handoff, [](void* arg) {
            auto* h = static_cast<Handoff*>(arg);
            h->ran = true;
            kdThreadSemPost(h->sem);
        });
        kdThreadSemWait(handoff.sem);
        released = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!released && std::chrono::steady_clock::now() < deadline)
        kdPumpRunLoop();
    caller.join();
    EXPECT_TRUE(handoff.ran);
    EXPECT_TRUE(released);
    kdThreadSemFree(handoff.sem);
}

TEST_F(KdThreadTest, ShutdownRunsWhatIsQueuedAndWakesLaterWaiters)
{
    std::atomic<int> runs{0};
    std::atomic<bool> queued{false};
    std::thread before([&] {
        // dispatch_sync_f holds its caller until the function has run, so this thread cannot end
        // before the main queue is drained.
        dispatch_sync_f(dispatch_get_main_queue(), &runs, [](void* arg) { ++*static_cast<std::atomic<int>*>(arg); });
    });
    // The first caller is waiting on the queue before the layer stops.
    while (!DispatchWaitForMainQueueWork(0.01))
    {
    }
    // Stopping the layer drains the queue, which releases the first caller; its join has to follow
    // this call.
    kdShutdown();
    before.join();
    EXPECT_EQ(runs, 1) << "what was queued ran";

    // Starts true, so the false expected below must come from dispatch_sync_f, which gives up
    // without running the function.
    bool ran = true;
    std::thread after([&] {
        ran = dispatch_sync_f(dispatch_get_main_queue(), &runs,
                              [](void* arg) { ++*static_cast<std::atomic<int>*>(arg); });
        queued = true;
    });
    after.join(); // returns although nobody drains the queue any more
    EXPECT_TRUE(queued);
    EXPECT_FALSE(ran);
    EXPECT_EQ(runs, 1);
    kdInitialize(); // for TearDown
}

TEST_F(KdThreadTest, DrainRunsCallsQueuedByCalls)
{
    static int runs;
    runs = 0;
    kdDispatchMainAsync(nullptr, [](void*) {
        ++runs;
        // Queued while the drain is under way, yet a single pump must run it too, giving 2.
        kdDispatchMainAsync(nullptr, [](void*) { ++runs; });
    });
    kdPumpRunLoop();
    EXPECT_EQ(runs, 2);
}

} // namespace
