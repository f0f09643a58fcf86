#pragma once

// The clocks the pages animate and date their elements by: the layer's monotonic clock (in a
// scripted run, the run's simulated clock) and calendar time, or clocks a test puts in their place.

#include "tidelink/Config.h"

namespace tidelink
{

// Monotonic nanoseconds.
KDust PageTimeUST();
KDint64 PageTimeMilliseconds();
// Calendar seconds.
TTime PageCalendarTime();

// Null puts the layer's clock back.
void SetPageClocksForTesting(KDust (*monotonic)(), TTime (*calendar)());

} // namespace tidelink
