/*
 * Reads the system clock and converts instants to calendar fields through the C library, keeping
 * no state between calls.
 */
#include "Platform/Foundation/MachTime.h"

#include <ctime>

uint64_t mach_absolute_time()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying: 2 s and 5 ns give 2000000005, which a 32-bit product would not
    // hold.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

int mach_timebase_info(mach_timebase_info_data_t* info)
{
    if (!info)
        return -1;
    info->numer = 1;
    info->denom = 1;
    return 0;
}

bool CalendarFieldsForTime(int64_t seconds, bool local, CalendarFields* out)
{
    const time_t t = static_cast<time_t>(seconds);
    tm fields{};
    if (!(local ? localtime_r(&t, &fields) : gmtime_r(&t, &fields)))
        return false;
    *out = {fields.tm_sec, fields.tm_min,  fields.tm_hour, fields.tm_mday,
            fields.tm_mon, fields.tm_year, fields.tm_wday, fields.tm_yday};
    return true;
}
