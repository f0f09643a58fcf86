#include "tidelink/Clock.h"

namespace tidelink
{
namespace
{
KDust (*g_monotonic)() = nullptr;
TTime (*g_calendar)() = nullptr;
} // namespace

KDust PageTimeUST()
{
    return g_monotonic ? g_monotonic() : kdGetTimeUST();
}

KDint64 PageTimeMilliseconds()
{
    return static_cast<KDint64>(PageTimeUST() / 1000000u);
}

TTime PageCalendarTime()
{
    return g_calendar ? g_calendar() : static_cast<TTime>(kdTime(nullptr));
}

void SetPageClocksForTesting(KDust (*monotonic)(), TTime (*calendar)())
{
    g_monotonic = monotonic;
    g_calendar = calendar;
}

} // namespace tidelink
