#include "tidelink/Clock.h"

#include "Platform/Foundation/SimulatedTime.h"

#include <cmath>

namespace tidelink
{
namespace
{
// Not zero: the pages read a last time of zero as "never updated".
constexpr KDust kSimulatedEpoch = 1000000000u;
KDust (*g_monotonic)() = nullptr;
TTime (*g_calendar)() = nullptr;
} // namespace

KDust PageTimeUST()
{
    if (g_monotonic)
        return g_monotonic();
    // A scripted run's pictures are a function of its script: its pages slide and take turns on
    // the run's simulated clock, not on how fast the machine got through the frames. The layer's
    // own clock stays real: its waits for threads and the network must end.
    if (foundation::IsSimulatedTime())
        return kSimulatedEpoch + static_cast<KDust>(std::llround(foundation::SimulatedNow() * 1e9));
    return kdGetTimeUST();
}

KDint64 PageTimeMilliseconds()
{
    return static_cast<KDint64>(PageTimeUST() / 1000000u);
}

TTime PageCalendarTime()
{
    if (g_calendar)
        return g_calendar();
    // The run's date is where it started; from there the pages count the run's seconds, so the
    // landing page's spacing rules see the script's waits, not the machine's.
    if (foundation::IsSimulatedTime())
    {
        static const double start = static_cast<double>(kdTime(nullptr)) - foundation::SimulatedNow();
        return static_cast<TTime>(std::floor(start + foundation::SimulatedNow()));
    }
    return static_cast<TTime>(kdTime(nullptr));
}

void SetPageClocksForTesting(KDust (*monotonic)(), TTime (*calendar)())
{
    g_monotonic = monotonic;
    g_calendar = calendar;
}

} // namespace tidelink
