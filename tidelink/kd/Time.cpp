/*
 * Reads the monotonic and wall clocks, fills calendar fields and forwards heap calls to the C
 * allocator. Monotonic time is machine ticks times a fraction that ReduceTimebase keeps in two
 * shared atomics, and the first reader computes it if nobody has.
 */
#include "tidelink/kd/Internal.h"
#include "tidelink/kd/kd.h"

#include "Platform/Foundation/MachTime.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace
{

std::atomic<KDuint32> g_numer{0};
std::atomic<KDuint32> g_denom{0};

KDTm* Fill(const KDtime* timep, KDTm* result, bool local)
{
    if (!timep || !result)
        return nullptr;
    CalendarFields fields{};
    if (!CalendarFieldsForTime(*timep, local, &fields))
    {
        kdSetError(KD_EOVERFLOW);
        return nullptr;
    }
    *result = {fields.second, fields.minute,         fields.hour,      fields.dayOfMonth,
               fields.month,  fields.yearsSince1900, fields.dayOfWeek, fields.dayOfYear};
    return result;
}

} // namespace

// Takes out shared factors of two, then subtracts odd numbers. For 12 and 18: one shared halving
// gives 6 and 9, 6 drops to 3, 9 becomes (9 - 3) / 2 = 3, then 0, and 3 << 1 is 6. Zero is handled
// first because halving it would loop forever.
KDuint32 kd::BinaryGcd(KDuint32 a, KDuint32 b)
{
    if (a == 0 || b == 0)
        return a | b;
    int shift = 0;
    while (((a | b) & 1u) == 0)
    {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1u) == 0)
        a >>= 1;
    while (b != 0)
    {
        while ((b & 1u) == 0)
            b >>= 1;
        if (a > b)
        {
            const KDuint32 t = a;
            a = b;
            b = t;
        }
        b = (b - a) >> 1;
    }
    return a << shift;
}

void kd::ReduceTimebase()
{
    mach_timebase_info_data_t info{1, 1};
    if (mach_timebase_info(&info) != 0 || info.denom == 0)
        info = {1, 1};
    const KDuint32 divisor = BinaryGcd(info.numer, info.denom);
    // Stored before the denominator, so a thread that sees a nonzero g_denom also finds the
    // numerator set.
    g_numer = info.numer / divisor;
    g_denom = info.denom / divisor;
}

KDust kdGetTimeUST(void)
{
    // Asked before the layer started, the clock still answers instead of dividing by zero.
    if (g_denom.load() == 0)
        kd::ReduceTimebase();
    return mach_absolute_time() * static_cast<KDust>(g_numer.load()) / static_cast<KDust>(g_denom.load());
}

KDtime kdTime(KDtime* timep)
{
    const KDtime now = static_cast<KDtime>(std::time(nullptr));
    if (timep)
        *timep = now;
    return now;
}

KDTm* kdGmtime_r(const KDtime* timep, KDTm* result)
{
    return Fill(timep, result, false);
}

KDTm* kdLocaltime_r(const KDtime* timep, KDTm* result)
{
    return Fill(timep, result, true);
}

KDust kdUSTAtEpoch(void)
{
    // With the clock at 5 s and wall time at 100 s this is -95 s in nanoseconds, held as a KDust;
    // adding wall time gives the clock reading back.
    return static_cast<KDust>(static_cast<KDint64>(kdGetTimeUST()) - kdTime(nullptr) * 1000000000LL);
}

void* kdMalloc(KDsize size)
{
    return std::malloc(size);
}

void kdFree(void* ptr)
{
    std::free(ptr);
}

void* kdRealloc(void* ptr, KDsize size)
{
    return std::realloc(ptr, size);
}
