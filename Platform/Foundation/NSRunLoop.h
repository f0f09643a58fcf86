#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The run loop's notion of time, in seconds. The loop asks it for the time and waits on it
// between timer deadlines; tests and scripted runs give it a clock of their own.
class RunLoopClock
{
public:
    virtual ~RunLoopClock() = default;
    virtual double now() = 0;
    // Returns once the deadline has passed, or earlier when the owner has input to handle or
    // wake was called.
    virtual void waitUntil(double deadline) = 0;
    // Ends the wait in progress, or else the next one, at once. Any thread may call it.
    virtual void wake() {}
};

using NSRunLoopMode = const char*;
inline constexpr NSRunLoopMode NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
inline constexpr NSRunLoopMode NSEventTrackingRunLoopMode = "NSEventTrackingRunLoopMode";
inline constexpr NSRunLoopMode NSRunLoopCommonModes = "kCFRunLoopCommonModes";

class NSRunLoop;

class NSTimer
{
public:
    using Action = std::function<void(NSTimer&)>;

    // A timer that is not in a run loop yet; its first fire is one interval from now.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(double interval, Action action, bool repeats);
    // The same, added to the current run loop in the default mode.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, Action action,
                                                                   bool repeats);

    void invalidate();
    bool isValid() const { return m_valid; }
    double timeInterval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    double fireDate() const { return m_start + static_cast<double>(m_ticks) * m_interval; }
    uint64_t fireCount() const { return m_fires; }
    // The intervals the current or last fire of a repeating timer stands for: 1 on time, more when
    // the loop came late and ticks were passed over.
    uint64_t ticksOfLastFire() const { return m_ticksOfLastFire; }

    // Runs the action now; a one-shot timer is invalidated first.
    void fire();

private:
    friend class NSRunLoop;
    NSTimer(double start, double interval, Action action, bool repeats);

    double m_start;
    double m_interval;
    uint64_t m_ticks = 1;
    uint64_t m_fires = 0;
    uint64_t m_ticksOfLastFire = 1;
    Action m_action;
    bool m_repeats;
    bool m_valid = true;
};

// The main thread's loop of timers. There are no modal loops here, so a timer added in any mode
// fires in all of them.
class NSRunLoop
{
public:
    static NSRunLoop& currentRunLoop();

    void addTimer(const std::shared_ptr<NSTimer>& timer, NSRunLoopMode mode);

    // Fires every due timer once. A repeating timer that fell behind is not fired for each missed
    // tick: it moves on to its first tick after now, as a timer that is checked late does.
    // Returns the earliest next fire date, or infinity when no timer is left.
    double fireDueTimers();

    // Null restores the steady clock.
    void setClock(RunLoopClock* clock);
    RunLoopClock& clock() { return *m_clock.load(); }
    // From any thread: the loop's wait ends now, so that its next turn runs what was posted for it.
    void wakeUp() { m_clock.load()->wake(); }

    // Work run once on every turn of the application's loop, before its timers (the main dispatch
    // queue registers its drain here). Hooks stay for the life of the loop.
    void addTurnHook(std::function<void()> hook);
    void runTurnHooks();

    size_t timerCount() const { return m_timers.size(); }
    // Fires of repeating timers so far.
    uint64_t repeatingTimerFires() const { return m_repeatingFires; }

    NSRunLoop();
    ~NSRunLoop();
    NSRunLoop(const NSRunLoop&) = delete;
    NSRunLoop& operator=(const NSRunLoop&) = delete;

private:
    std::vector<std::shared_ptr<NSTimer>> m_timers;
    std::vector<std::function<void()>> m_turnHooks;
    std::unique_ptr<RunLoopClock> m_steadyClock;
    // Read by wakeUp on other threads.
    std::atomic<RunLoopClock*> m_clock;
    uint64_t m_repeatingFires = 0;
};
