/*
 * Fires timers and runs per-turn hooks against a clock that can be replaced. Timers take their
 * start from the loop's clock, and each firing pass returns the time of the next timer, on the
 * same scale as the clock's wait deadline. A repeating timer that has fallen behind fires once and
 * skips the ticks it missed. One loop serves the whole process, whichever thread asks for it.
 */
#include "Platform/Foundation/NSRunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

namespace
{

// Counts seconds from its own creation. wake() may come from another thread and ends a wait early.
class SteadyClock final : public RunLoopClock
{
public:
    double now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_origin).count();
    }

    void waitUntil(double deadline) override
    {
        // Infinity cannot be converted to the clock's integer ticks, so an endless wait becomes
        // one of 0.1 s and the caller gets control back even without a wake.
        if (std::isinf(deadline))
            deadline = now() + 0.1;
        const auto until = m_origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(deadline));
        std::unique_lock<std::mutex> lock(m_mutex);
        // The flag is tested before sleeping, so a wake() that came just before the wait is not
        // lost, and a spurious wake-up goes back to sleep.
        m_wake.wait_until(lock, until, [this] { return m_woken; });
        m_woken = false;
    }

    void wake() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_woken = true;
        }
        m_wake.notify_all();
    }

private:
    std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};

// Cocoa's own floor for timer intervals.
constexpr double kMinimumInterval = 0.0001;

} // namespace

// The lower limit also keeps the interval that fireDueTimers divides by above zero.
NSTimer::NSTimer(double start, double interval, Action action, bool repeats)
    : m_start(start), m_interval(std::max(interval, kMinimumInterval)), m_action(std::move(action)),
      m_repeats(repeats)
{
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(double interval, Action action, bool repeats)
{
    const double now = NSRunLoop::currentRunLoop().clock().now();
    return std::shared_ptr<NSTimer>(new NSTimer(now, interval, std::move(action), repeats));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, Action action, bool repeats)
{
    auto timer = timerWithTimeInterval(interval, std::move(action), repeats);
    NSRunLoop::currentRunLoop().addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

void NSTimer::invalidate()
{
    m_valid = false;
}

void NSTimer::fire()
{
    if (!m_valid)
        return;
    // Cleared before the action runs, so a one-shot timer that is fired again from inside its own
    // action does nothing.
    if (!m_repeats)
        m_valid = false;
    ++m_fires;
    // A copy: the action may invalidate the timer and drop the last other reference to it.
    const Action action = m_action;
    if (action)
        action(*this);
}

NSRunLoop::NSRunLoop() : m_steadyClock(std::make_unique<SteadyClock>()), m_clock(m_steadyClock.get()) {}

NSRunLoop::~NSRunLoop() = default;

NSRunLoop& NSRunLoop::currentRunLoop()
{
    // Never destroyed: timers may still be invalidated while static objects go away at exit.
    static NSRunLoop* loop = new NSRunLoop;
    return *loop;
}

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, NSRunLoopMode /*mode*/)
{
    if (!timer || !timer->isValid())
        return;
    if (std::find(m_timers.begin(), m_timers.end(), timer) == m_timers.end())
        m_timers.push_back(timer);
}

double NSRunLoop::fireDueTimers()
{
    const double now = m_clock.load()->now();
    // Timers fired here may add or invalidate timers.
    const auto timers = m_timers;
    for (const auto& timer : timers)
    {
        // Checked again for each timer, since the action of an earlier one may have invalidated it
        // after the copy was taken.
        if (!timer->isValid() || timer->fireDate() > now)
            continue;
        if (timer->m_repeats)
        {
            // The first tick after now; the division may land a hair below a whole tick.
            const double behind = std::floor((now - timer->m_start) / timer->m_interval);
            const uint64_t due = timer->m_ticks;
            // With start 0, interval 1, m_ticks 1 and now 3.5, behind is 3 and m_ticks becomes 4,
            // so m_ticksOfLastFire is 3. This happens before the action runs, which therefore sees
            // the next date already set.
            timer->m_ticks = std::max(timer->m_ticks + 1, static_cast<uint64_t>(std::max(behind, 0.0)) + 1);
            while (timer->fireDate() <= now)
                ++timer->m_ticks;
            timer->m_ticksOfLastFire = timer->m_ticks - due;
            ++m_repeatingFires;
        }
        timer->fire();
    }

    // Timers added by the actions are in the list by now: they count towards the returned time but
    // fire in a later pass at the earliest. With no timers left the result is infinity.
    std::erase_if(m_timers, [](const std::shared_ptr<NSTimer>& t) { return !t->isValid(); });
    double next = std::numeric_limits<double>::infinity();
    for (const auto& timer : m_timers)
        next = std::min(next, timer->fireDate());
    return next;
}

void NSRunLoop::addTurnHook(std::function<void()> hook)
{
    if (hook)
        m_turnHooks.push_back(std::move(hook));
}

void NSRunLoop::runTurnHooks()
{
    // By index: a hook may add another.
    for (size_t i = 0; i < m_turnHooks.size(); ++i)
    {
        // A copy, because a hook that adds another can make the vector move its elements while
        // this one is running.
        const auto hook = m_turnHooks[i];
        hook();
    }
}

void NSRunLoop::setClock(RunLoopClock* clock)
{
    // Null goes back to the built-in clock. Only the pointer is kept, so a given clock must
    // outlive its use here, and existing timers keep the start they read from the previous clock.
    m_clock = clock ? clock : m_steadyClock.get();
}
