#pragma once

#include <chrono>

// A point in time on the monotonic clock.
class NSDate
{
public:
    using Clock = std::chrono::steady_clock;

    NSDate() : m_time(Clock::now()) {}
    explicit NSDate(Clock::time_point time) : m_time(time) {}

    static NSDate date() { return NSDate(); }

    // Seconds from other to this date (negative when this one is earlier).
    double timeIntervalSinceDate(const NSDate& other) const
    {
        return std::chrono::duration<double>(m_time - other.m_time).count();
    }

    double timeIntervalSinceNow() const { return NSDate().timeIntervalSinceDate(*this) * -1.0; }

    Clock::time_point timePoint() const { return m_time; }

private:
    Clock::time_point m_time;
};
