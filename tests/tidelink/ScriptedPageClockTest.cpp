// The pages in a scripted run: they slide and take turns on the run's simulated clock, so what a
// screenshot shows depends on the script alone, not on how fast a busy machine drew the frames.

#include "Platform/Foundation/SimulatedTime.h"
#include "tidelink/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{

// Before anything asks: this process is a scripted run.
const bool kScripted = []
{
    setenv("CORVANE_APPKIT_SCRIPT", "", 1);
    unsetenv("CORVANE_APPKIT_PACE");
    return true;
}();

TEST(ScriptedPageClocks, FollowTheRunsClockWhileTheLayersOwnStaysReal)
{
    ASSERT_TRUE(foundation::IsSimulatedTime());
    const KDtime before = kdTime(nullptr);
    const KDint64 page = tidelink::PageTimeMilliseconds();
    const tidelink::TTime date = tidelink::PageCalendarTime();
    const KDust layer = kdGetTimeUST();
    EXPECT_GT(page, 0) << "the pages read zero as never updated";
    EXPECT_GE(date, before) << "the run starts on today's date";
    EXPECT_LE(date, kdTime(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(tidelink::PageTimeMilliseconds(), page) << "the wall clock moved, the run's did not";
    EXPECT_EQ(tidelink::PageCalendarTime(), date);
    EXPECT_GE(kdGetTimeUST() - layer, 30000000u) << "the layer's waits still end";

    foundation::AdvanceSimulatedTime(foundation::SimulatedNow() + 2.5);
    EXPECT_EQ(tidelink::PageTimeMilliseconds(), page + 2500);
    foundation::AdvanceSimulatedTime(foundation::SimulatedNow() + 3600.0);
    EXPECT_EQ(tidelink::PageCalendarTime(), date + 3602) << "an hour of the script is an hour of the pages' dates";
    foundation::AdvanceSimulatedTime(foundation::SimulatedNow() + 1.0 / 60.0);
    EXPECT_EQ(tidelink::PageTimeMilliseconds(), page + 3602516);
}

} // namespace
