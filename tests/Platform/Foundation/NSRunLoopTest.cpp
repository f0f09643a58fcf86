#include "Platform/Foundation/NSRunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

// Time moves only when the loop waits, or when a timer's work is said to take a while.
class FakeClock final : public RunLoopClock
{
public:
    double now() override { return m_now; }
    void waitUntil(double deadline) override
    {
        ++waits;
        if (std::isfinite(deadline) && deadline > m_now)
            m_now = deadline;
    }
    void advance(double seconds) { m_now += seconds; }

    int waits = 0;

private:
    double m_now = 0;
};

class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { loop.setClock(&clock); }

    // The application's loop without events: fire, then wait for the next deadline.
    void RunFor(double seconds)
    {
        const double end = seconds + 1e-9;
        for (;;)
        {
            const double next = loop.fireDueTimers();
            if (!std::isfinite(next) || clock.now() >= end)
                break;
            clock.waitUntil(std::min(next, end));
        }
    }

    FakeClock clock;
    NSRunLoop loop;
};

std::shared_ptr<NSTimer> MakeTimer(NSRunLoop& loop, double interval, bool repeats, NSTimer::Action action)
{
    // Timers take their start from the current run loop's clock; this loop's is the same time.
    auto timer = NSTimer::timerWithTimeInterval(interval, std::move(action), repeats);
    loop.addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

TEST_F(RunLoopTest, RepeatingTimerFiresSixtyTimesPerSecondWhateverTheWorkTakes)
{
    struct Case
    {
        double workSeconds;
        int firesInTenSeconds;
    };
    // Ticks missed during long work are not made up: the timer fires once and moves to its first
    // tick after the check, so slow frames run back to back, never in bursts.
    const Case cases[] = {{0.0, 600}, {0.010, 600}, {0.020, 500}, {0.040, 250}};
    for (const Case& c : cases)
    {
        NSRunLoop::currentRunLoop().setClock(&clock);
        NSRunLoop local;
        local.setClock(&clock);
        std::vector<double> fireTimes;
        uint64_t ticks = 0;
        auto timer = NSTimer::timerWithTimeInterval(
            1.0 / 60.0,
            [&](NSTimer& t)
            {
                fireTimes.push_back(clock.now());
                ticks += t.ticksOfLastFire();
                clock.advance(c.workSeconds);
            },
            true);
        local.addTimer(timer, NSDefaultRunLoopMode);
        const double start = clock.now();
        while (clock.now() < start + 10.0 - 1e-9)
            clock.waitUntil(std::min(local.fireDueTimers(), start + 10.0));
        EXPECT_NEAR(static_cast<int>(fireTimes.size()), c.firesInTenSeconds, 1) << "work " << c.workSeconds;
        // The ticks the fires stand for still make up the whole time: a game that advances by them
        // keeps up with the clock however slow its frames are.
        EXPECT_NEAR(static_cast<double>(ticks), 600.0, 2.0) << "work " << c.workSeconds;
        for (size_t i = 1; i < fireTimes.size(); ++i)
            ASSERT_GT(fireTimes[i], fireTimes[i - 1]) << "two fires at one time, work " << c.workSeconds;
        timer->invalidate();
        NSRunLoop::currentRunLoop().setClock(nullptr);
    }
}

TEST_F(RunLoopTest, TicksStayOnTheirScheduleWithoutDrift)
{
    NSRunLoop::currentRunLoop().setClock(&clock);
    std::vector<double> fireTimes;
    auto timer = MakeTimer(loop, 1.0 / 60.0, true, [&](NSTimer&) { fireTimes.push_back(clock.now()); });
    RunFor(100.0);
    ASSERT_EQ(fireTimes.size(), 6000u);
    EXPECT_NEAR(fireTimes.back(), 100.0, 1e-9);
    EXPECT_EQ(loop.repeatingTimerFires(), 6000u);
    NSRunLoop::currentRunLoop().setClock(nullptr);
}

TEST_F(RunLoopTest, LateCheckFiresOnceAndMovesToTheNextTickAfterNow)
{
    NSRunLoop::currentRunLoop().setClock(&clock);
    int fires = 0;
    auto timer = MakeTimer(loop, 0.1, true, [&](NSTimer&) { ++fires; });
    clock.advance(0.35);
    const double next = loop.fireDueTimers();
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(timer->ticksOfLastFire(), 3u); // the ticks due at 0.1, 0.2 and 0.3
    EXPECT_NEAR(next, 0.4, 1e-12);
    EXPECT_EQ(loop.fireDueTimers(), next);
    EXPECT_EQ(fires, 1);
    NSRunLoop::currentRunLoop().setClock(nullptr);
}

TEST_F(RunLoopTest, OneShotAndInvalidatedTimersLeaveTheLoop)
{
    NSRunLoop::currentRunLoop().setClock(&clock);
    int oneShot = 0;
    int repeating = 0;
    MakeTimer(loop, 0.5, false, [&](NSTimer&) { ++oneShot; });
    auto stopper = MakeTimer(loop, 0.1, true,
                             [&](NSTimer& t)
                             {
                                 if (++repeating == 3)
                                     t.invalidate();
                             });
    RunFor(2.0);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(repeating, 3);
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_TRUE(std::isinf(loop.fireDueTimers()));
    NSRunLoop::currentRunLoop().setClock(nullptr);
}

TEST_F(RunLoopTest, TimerAddedInTwoModesFiresOnceAndMayAddTimersWhileFiring)
{
    NSRunLoop::currentRunLoop().setClock(&clock);
    int fires = 0;
    int added = 0;
    std::shared_ptr<NSTimer> child;
    auto timer = NSTimer::timerWithTimeInterval(
        0.1,
        [&](NSTimer&)
        {
            ++fires;
            if (!child)
            {
                child = NSTimer::timerWithTimeInterval(
                    0.05, [&](NSTimer&) { ++added; }, false);
                loop.addTimer(child, NSDefaultRunLoopMode);
            }
        },
        true);
    loop.addTimer(timer, NSDefaultRunLoopMode);
    loop.addTimer(timer, NSEventTrackingRunLoopMode);
    EXPECT_EQ(loop.timerCount(), 1u);
    RunFor(1.0);
    EXPECT_EQ(fires, 10);
    EXPECT_EQ(added, 1);
    NSRunLoop::currentRunLoop().setClock(nullptr);
}

// The steady clock's wait ends when the loop is woken, from this thread before the wait or from
// another during it, instead of at the deadline a minute away.
TEST(NSRunLoopWake, AWakeEndsTheSteadyClocksWaitAndIsNotLostWhenItComesFirst)
{
    NSRunLoop loop;
    RunLoopClock& clock = loop.clock();
    for (const bool fromThread : {false, true})
    {
        SCOPED_TRACE(fromThread ? "woken during the wait" : "woken before the wait");
        std::thread waker;
        if (fromThread)
            waker = std::thread(
                [&]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    loop.wakeUp();
                });
        else
            loop.wakeUp();
        const double start = clock.now();
        clock.waitUntil(start + 60);
        if (waker.joinable())
            waker.join();
        EXPECT_LT(clock.now() - start, 30);
    }
    // Taken once: the next wait lasts until its deadline.
    const double start = clock.now();
    clock.waitUntil(start + 0.05);
    EXPECT_GE(clock.now() - start, 0.05 - 1e-6);
}

TEST(NSRunLoopHooks, EveryTurnRunsEveryHookOnceInOrder)
{
    NSRunLoop loop;
    std::vector<int> calls;
    loop.addTurnHook([&] { calls.push_back(1); });
    loop.addTurnHook([&] {
        calls.push_back(2);
        // A hook added during a turn runs in the same turn, after those before it.
        if (calls.size() == 2)
            loop.addTurnHook([&] { calls.push_back(3); });
    });
    loop.addTurnHook(nullptr);
    loop.runTurnHooks();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    loop.runTurnHooks();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

} // namespace
