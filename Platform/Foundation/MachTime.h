#pragma once

#include <cstdint>

// The monotonic clock as the Mach calls give it: ticks, and the ratio that turns ticks into
// nanoseconds. Here a tick is a nanosecond of the system's monotonic clock, so the ratio is 1/1.
struct mach_timebase_info_data_t
{
    uint32_t numer;
    uint32_t denom;
};

uint64_t mach_absolute_time();
// 0 on success.
int mach_timebase_info(mach_timebase_info_data_t* info);

// Calendar fields of an instant (seconds since the epoch), in UTC or in the local time zone, as the
// C library's broken-down time holds them. False when the system cannot convert it.
struct CalendarFields
{
    int second, minute, hour, dayOfMonth, month, yearsSince1900, dayOfWeek, dayOfYear;
};
bool CalendarFieldsForTime(int64_t seconds, bool local, CalendarFields* out);
