/*
 * Checks the layer's event queue, callbacks, timers and translation of input records by what comes
 * out of the kd calls. Most tests build events with MakeEvent, post them, then either pump them
 * into a callback or take them with kdWaitEvent, which Drain repeats until nothing is left.
 * Callbacks are plain function pointers, so they report through the globals g_seen and g_fired,
 * which a test resets before it installs one. A callback is removed again with the type and user
 * pointer it was installed with, so that it does not take the events of a later step.
 */
#include "KdTestSupport.h"

#include "Platform/AppKit/KeyCodes.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using KdEventTest = KdTest;

// Only the addresses count: they serve as two distinct, non-null user pointers, and nothing here
// reads the elements.
int g_tag[4];
void* const kTimerA = &g_tag[0];
void* const kTimerB = &g_tag[1];

// Index and x are written through the inputpointer member whatever the type is. Tests of
// KD_EVENT_INPUT read data.input.index back, so they rely on the index lying at the same place in
// both members. Posting hands the event over: no test frees an event it has posted.
KDEvent* MakeEvent(KDint32 type, void* userptr, KDint32 index = 0, KDint32 x = 0)
{
    KDEvent* event = kdCreateEvent();
    event->type = type;
    event->userptr = userptr;
    event->data.inputpointer.index = index;
    event->data.inputpointer.x = x;
    return event;
}

// Everything still queued, oldest first, as (type, index, x).
std::vector<std::vector<KDint32>> Drain()
{
    std::vector<std::vector<KDint32>> events;
    // A time-out of 0 returns null at once on an empty queue, which ends the loop. The three
    // values are copied out before the next call, so no event pointer is kept across calls.
    while (const KDEvent* event = kdWaitEvent(0))
        events.push_back({event->type, event->data.inputpointer.index, event->data.inputpointer.x});
    return events;
}

TEST_F(KdEventTest, NewerTimerAndMoveEventsReplaceOlderOnes)
{
    struct Row
    {
        const char* what;
        std::vector<KDEvent*> posts;
        std::vector<std::vector<KDint32>> left;
    };
    // The whole table of events is created here, before the first post. A pointer's indices lie 8
    // apart, so KD_INPUT_POINTER_X + 8 is the X of pointer 1. Moves with x 1 and 2 of one pointer
    // leave only the 2, while two button events must both survive, or a press or release would be
    // lost.
    const Row rows[] = {
        {"two timer events of one user pointer",
         {MakeEvent(KD_EVENT_TIMER, kTimerA, 0, 1), MakeEvent(KD_EVENT_TIMER, kTimerA, 0, 2)},
         {{KD_EVENT_TIMER, 0, 2}}},
        {"timer events of two user pointers",
         {MakeEvent(KD_EVENT_TIMER, kTimerA, 0, 1), MakeEvent(KD_EVENT_TIMER, kTimerB, 0, 2)},
         {{KD_EVENT_TIMER, 0, 1}, {KD_EVENT_TIMER, 0, 2}}},
        {"two moves of pointer 0",
         {MakeEvent(KD_EVENT_INPUT_POINTER, nullptr, KD_INPUT_POINTER_X, 1),
          MakeEvent(KD_EVENT_INPUT_POINTER, nullptr, KD_INPUT_POINTER_X, 2)},
         {{KD_EVENT_INPUT_POINTER, KD_INPUT_POINTER_X, 2}}},
        {"moves of two pointers",
         {MakeEvent(KD_EVENT_INPUT_POINTER, nullptr, KD_INPUT_POINTER_X, 1),
          MakeEvent(KD_EVENT_INPUT_POINTER, nullptr, KD_INPUT_POINTER_X + 8, 2)},
         {{KD_EVENT_INPUT_POINTER, KD_INPUT_POINTER_X, 1}, {KD_EVENT_INPUT_POINTER, KD_INPUT_POINTER_X + 8, 2}}},
        {"two button events",
         {MakeEvent(KD_EVENT_INPUT_POINTER, nullptr, KD_INPUT_POINTER_SELECT, 1),
          MakeEvent(KD_EVENT_INPUT_POINTER, nullptr, KD_INPUT_POINTER_SELECT, 2)},
         {{KD_EVENT_INPUT_POINTER, KD_INPUT_POINTER_SELECT, 1}, {KD_EVENT_INPUT_POINTER, KD_INPUT_POINTER_SELECT, 2}}},
    };
    for (const Row& row : rows)
    {
        for (KDEvent* event : row.posts)
            EXPECT_EQ(kdPostEvent(event), 0);
        // Draining also empties the queue for the next row, whose first event could otherwise
        // replace a leftover of this one.
        EXPECT_EQ(Drain(), row.left) << row.what;
    }
}

std::vector<KDint32> g_seen;
void Record(const KDEvent* event)
{
    g_seen.push_back(event->type);
}

TEST_F(KdEventTest, CallbacksTakeEventsUntilRemoved)
{
    g_seen.clear();
    // The result tells whether anything was queued, not whether a callback ran: -1 for an empty
    // queue, 0 once an event is there.
    EXPECT_EQ(kdPumpEvents(), -1) << "nothing queued";
    kdPostEvent(MakeEvent(KD_EVENT_INPUT, nullptr));
    EXPECT_EQ(kdPumpEvents(), 0) << "queued, no callback";
    EXPECT_EQ(kdPumpEvents(), 0) << "it stays queued";

    // Installing comes after the first post on purpose: the input event still queued from above
    // must reach Record too, ahead of the timer event posted next.
    ASSERT_EQ(kdInstallCallback(Record, 0, nullptr), 0);
    kdPostEvent(MakeEvent(KD_EVENT_TIMER, kTimerA));
    EXPECT_EQ(kdPumpEvents(), 0);
    EXPECT_EQ(g_seen, (std::vector<KDint32>{KD_EVENT_INPUT, KD_EVENT_TIMER})) << "type 0, user 0: everything";
    EXPECT_EQ(kdWaitEvent(0), nullptr);

    // A null callback removes the one installed for the same type and user pointer; with none left
    // to remove, the call fails.
    EXPECT_EQ(kdInstallCallback(nullptr, 0, nullptr), 0);
    EXPECT_EQ(kdInstallCallback(nullptr, 0, nullptr), -1) << "no longer installed";
    kdPostEvent(MakeEvent(KD_EVENT_INPUT, nullptr, 7));
    kdPostEvent(MakeEvent(KD_EVENT_QUIT, nullptr, 8));
    EXPECT_EQ(kdPumpEvents(), 0);
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(Drain(), (std::vector<std::vector<KDint32>>{{KD_EVENT_INPUT, 7, 0}, {KD_EVENT_QUIT, 8, 0}}));

    // A callback for one type and user pointer leaves the others queued.
    ASSERT_EQ(kdInstallCallback(Record, KD_EVENT_TIMER, kTimerB), 0);
    kdPostEvent(MakeEvent(KD_EVENT_TIMER, kTimerA));
    kdPostEvent(MakeEvent(KD_EVENT_TIMER, kTimerB));
    EXPECT_EQ(kdPumpEvents(), 0);
    // The size goes from 2 to 3, so Record got kTimerB's event alone, and kTimerA's is the next
    // one the queue gives out.
    EXPECT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(kdWaitEvent(0)->userptr, kTimerA);
    EXPECT_EQ(kdInstallCallback(nullptr, KD_EVENT_TIMER, kTimerB), 0);
}

int g_fired;
// Counts whatever the user pointer is, so both timers of the test below add to one total: 1 from
// the one-shot and 3 from the periodic timer make 4.
void CountTimer(const KDEvent* event)
{
    if (event->type == KD_EVENT_TIMER)
        ++g_fired;
}

TEST_F(KdEventTest, OneShotFiresOncePeriodicEveryPump)
{
    g_fired = 0;
    // The null user pointer matches events of kTimerA and kTimerB alike.
    ASSERT_EQ(kdInstallCallback(CountTimer, KD_EVENT_TIMER, nullptr), 0);
    // With an interval of 0 the timer is due at the very next pump, so the test needs no sleeping.
    KDTimer* once = kdSetTimer(0, KD_TIMER_ONESHOT, kTimerA);
    ASSERT_NE(once, nullptr);
    for (int i = 0; i < 3; ++i)
        kdPumpEvents();
    EXPECT_EQ(g_fired, 1);
    KDTimer* every = kdSetTimer(0, KD_TIMER_PERIODIC_AVERAGE, kTimerB);
    for (int i = 0; i < 3; ++i)
        kdPumpEvents();
    EXPECT_EQ(g_fired, 4);
    EXPECT_EQ(kdCancelTimer(every), 0);
    EXPECT_EQ(kdCancelTimer(once), 0) << "a fired one-shot is only released";
    EXPECT_EQ(kdCancelTimer(nullptr), -1);
    kdPumpEvents();
    EXPECT_EQ(g_fired, 4);
    // Intervals are in nanoseconds: 60 s is far beyond the run of this test, so the pump finds
    // nothing to deliver.
    KDTimer* later = kdSetTimer(60LL * 1000000000LL, KD_TIMER_PERIODIC_AVERAGE, kTimerA);
    EXPECT_EQ(kdPumpEvents(), -1) << "not due";
    kdCancelTimer(later);
    EXPECT_EQ(kdSetTimer(-1, KD_TIMER_ONESHOT, nullptr), nullptr);
    kdInstallCallback(nullptr, KD_EVENT_TIMER, nullptr);
}

// A timer is cancelled on its own thread: a handle of another thread's list, of a thread that has
// ended or one cancelled already is refused and left alone (it would be freed while still fired
// there, or twice).
TEST_F(KdEventTest, OnlyTheOwningThreadCancelsATimerAndOnlyOnce)
{
    KDTimer* mine = kdSetTimer(0, KD_TIMER_PERIODIC_AVERAGE, kTimerA);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(kdCancelTimer(mine), 0);
    EXPECT_EQ(kdCancelTimer(mine), -1) << "cancelled twice";
    EXPECT_EQ(kdGetError(), KD_EINVAL);

    std::mutex mutex;
    std::condition_variable changed;
    KDTimer* theirs = nullptr;
    bool refused = false;
    KDint ownCancel = -1;
    // The owner sets its timer under the lock, then waits, which releases the lock for the main
    // thread. ownCancel needs no lock, as it is read only after the join.
    std::thread owner([&] {
        std::unique_lock<std::mutex> lock(mutex);
        theirs = kdSetTimer(0, KD_TIMER_PERIODIC_AVERAGE, kTimerB);
        changed.notify_all();
        changed.wait(lock, [&] { return refused; });
        lock.unlock();
        kdPumpEvents(); // the timer is still there to fire
        ownCancel = kdCancelTimer(theirs);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers an owner that has notified before this wait begins.
        changed.wait(lock, [&] { return theirs != nullptr; });
        // This must not become an ASSERT: returning early would leave the owner waiting for
        // refused and destroy a joinable std::thread, which terminates the program.
        EXPECT_EQ(kdCancelTimer(theirs), -1) << "another thread's timer";
        refused = true;
        changed.notify_all();
    }
    owner.join();
    EXPECT_EQ(ownCancel, 0);

    KDTimer* orphan = nullptr;
    std::thread ended([&orphan] { orphan = kdSetTimer(1000, KD_TIMER_ONESHOT, nullptr); });
    // The join makes sure that the thread has ended, not merely set its timer, and orders its
    // write of orphan before the reads below.
    ended.join();
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(kdCancelTimer(orphan), -1) << "freed with its thread's queue";
}

TEST_F(KdEventTest, WaitGivesTheOldestOrNothing)
{
    EXPECT_EQ(kdWaitEvent(0), nullptr);
    // 20 ms, given in nanoseconds.
    EXPECT_EQ(kdWaitEvent(20 * 1000000ULL), nullptr) << "after the time-out";
    kdPostEvent(MakeEvent(KD_EVENT_INPUT, nullptr, 1));
    kdPostEvent(MakeEvent(KD_EVENT_INPUT, nullptr, 2));
    const KDEvent* first = kdWaitEvent(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data.input.index, 1);
    EXPECT_NE(first->timestamp, 0u) << "stamped when queued";
    EXPECT_EQ(kdGetEventLoad(), 1) << "one still queued";
    EXPECT_EQ(kdWaitEvent(0)->data.input.index, 2);
    EXPECT_EQ(kdGetEventLoad(), 0);
}

TEST_F(KdEventTest, OtherThreadsPostToThisQueue)
{
    KDThread* self = kdThreadSelf();
    // The result is dropped: the call is there so that this thread has a queue before the poster
    // runs, as a post to a thread without one is refused.
    kdGetEventQueue();
    std::thread poster([self] {
        KDEvent* event = kdCreateEvent();
        event->type = KD_EVENT_QUIT;
        kdPostThreadEvent(event, self);
    });
    // Every bit set gives the longest time-out, so a poster that starts late does not fail the
    // test.
    const KDEvent* event = kdWaitEvent(~KDust(0));
    poster.join();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->type, KD_EVENT_QUIT);

    // A thread that never used the layer has no queue to post to.
    KDThread* stranger = nullptr;
    std::thread idle([&stranger] { stranger = kdThreadSelf(); });
    idle.join();
    EXPECT_EQ(kdPostThreadEvent(kdCreateEvent(), stranger), -1);
    EXPECT_EQ(kdGetError(), KD_EINVAL);
}

TEST_F(KdEventTest, InputRecordsBecomeEvents)
{
    // Pointer 1 at x 10, y -20; its indices start 8 after those of pointer 0, hence SELECT + 8
    // below.
    KDInputRecord press{3, 1, 1, 10, -20, 0, 0};
    KDEvent* event = kdTranslateInputEvent(kTimerA, &press);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->type, KD_EVENT_INPUT_POINTER);
    EXPECT_EQ(event->userptr, kTimerA);
    EXPECT_EQ(event->data.inputpointer.index, KD_INPUT_POINTER_SELECT + 8);
    EXPECT_EQ(event->data.inputpointer.y, -20);
    // A translated event that is not posted stays with the caller, who frees it.
    kdFree(event);
    // Translating alone updates the state, without a post. None of the expected values is -1, so a
    // slot left unwritten would show.
    KDint32 state[3] = {-1, -1, -1};
    EXPECT_EQ(kdStateGeti(KD_INPUT_POINTER_X + 8, 3, state), 3);
    EXPECT_EQ(state[0], 10);
    EXPECT_EQ(state[1], -20);
    EXPECT_EQ(state[2], 1);
    KDint32 untouched = 99;
    kdStateGeti(KD_INPUT_GAMEKEYS_UP, 1, &untouched);
    EXPECT_EQ(untouched, 99);

    KDInputRecord far{5, 5, 0, 0, 0, 0, 0};
    EXPECT_EQ(kdTranslateInputEvent(nullptr, &far), nullptr) << "only pointers 0 to 4";
    KDInputRecord unknownKey{0, 0, 0, 0, 0, kKeyCodePrintScreen, 0};
    EXPECT_EQ(kdTranslateInputEvent(nullptr, &unknownKey), nullptr);

    struct Row
    {
        KDuint32 code;
        KDint32 kind;
        KDint32 index;
        KDint32 value;
        KDint32 gameKey; // 0: none
    };
    // Kind 0 must give value 1 and kind 1 value 0. The index is KD_IOGROUP_KEYS plus a key number,
    // which for letters, digits and space is the ASCII code, such as 0x41 for A.
    const Row rows[] = {
        {kKeyCodeA, 0, KD_IOGROUP_KEYS + 0x41, 1, 0},
        {kKeyCodeReturn, 1, KD_IOGROUP_KEYS + 0x0D, 0, 0},
        {kKeyCodeUp, 0, KD_IOGROUP_KEYS + 0x26, 1, KD_INPUT_GAMEKEYS_UP},
        {kKeyCodeSpace, 1, KD_IOGROUP_KEYS + 0x20, 0, KD_INPUT_GAMEKEYS_FIRE},
        {kKeyCodeZ, 0, KD_IOGROUP_KEYS + 0x5A, 1, KD_INPUT_GAMEKEYS_A},
        {kKeyCodeF1, 0, KD_IOGROUP_KEYS + 0x70, 1, 0},
        {kKeyCodeDigit0, 0, KD_IOGROUP_KEYS + 0x30, 1, 0},
    };
    for (const Row& row : rows)
    {
        KDInputRecord key{row.kind, 0, 0, 0, 0, row.code, 7};
        KDEvent* translated = kdTranslateInputEvent(nullptr, &key);
        ASSERT_NE(translated, nullptr) << row.code;
        EXPECT_EQ(translated->data.input.index, row.index) << row.code;
        EXPECT_EQ(translated->data.input.value, row.value) << row.code;
        EXPECT_EQ(translated->data.input.flags, 7);
        kdFree(translated);
        // For a game key the translation itself queues a second event beside the one it returns.
        // No event counts as 0, the table's mark for none, and taking it leaves the queue empty
        // for the next row.
        const KDEvent* posted = kdWaitEvent(0);
        EXPECT_EQ(posted ? posted->data.input.index : 0, row.gameKey) << row.code;
    }
}

} // namespace
