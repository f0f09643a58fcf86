/*
 * Checks the nanosecond clock and the calendar time against each other, the conversion of calendar
 * seconds into date fields, and two helpers, a greatest common divisor and the allocator. The
 * clock and date tests run with the layer started; the two helper tests use plain TEST and do
 * without it.
 */
#include "KdTestSupport.h"

#include "tidelink/kd/Internal.h"

#include <chrono>
#include <thread>

namespace
{

using KdTimeTest = KdTest;

TEST_F(KdTimeTest, UstNeverGoesBackAndCountsNanoseconds)
{
    KDust last = kdGetTimeUST();
    for (int i = 0; i < 1000; ++i)
    {
        const KDust now = kdGetTimeUST();
        ASSERT_GE(now, last);
        last = now;
    }
    const KDust before = kdGetTimeUST();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const KDust elapsed = kdGetTimeUST() - before;
    // The 50 ms sleep is at least 50,000,000 ns, while a count in microseconds would give about
    // 50,000 and fail. The upper bound of 5 s leaves room for a busy machine.
    EXPECT_GE(elapsed, 50000000u);
    EXPECT_LT(elapsed, 5000000000u);
}

TEST_F(KdTimeTest, CalendarTimeThroughThePointerAndTheResult)
{
    KDtime stored = -1;
    const KDtime returned = kdTime(&stored);
    EXPECT_EQ(returned, stored);
    EXPECT_LE(returned, kdTime(nullptr));
    EXPECT_GT(returned, 1700000000);
}

TEST_F(KdTimeTest, UstAtEpochMatchesTheCalendar)
{
    // Signed, because the epoch can lie before the counter's zero: a counter at 5 s when the
    // calendar says 1000 s puts it at -995 s.
    const KDint64 epoch = static_cast<KDint64>(kdUSTAtEpoch());
    const KDint64 now = static_cast<KDint64>(kdGetTimeUST());
    const KDint64 fromCalendar = epoch + kdTime(nullptr) * 1000000000LL;
    // kdTime gives whole seconds, so a true time of 100.9 s reads as 100 and the sum falls 0.9 s
    // behind the counter.
    EXPECT_LE(std::llabs(fromCalendar - now), 1000000000LL);
}

TEST_F(KdTimeTest, GmtimeFields)
{
    struct Row
    {
        KDtime t;
        KDTm expected; // sec min hour mday mon year wday yday
    };
    // Months, weekdays (from Sunday) and days of the year count from 0, and years from 1900. For
    // 30 May 2013 that is month 4, year 113 and day 31+28+31+30+29 = 149. The row for -1 needs
    // division that rounds down: it is second 86399 of the day before, not a second of day 0.
    const Row rows[] = {
        {0, {0, 0, 0, 1, 0, 70, 4, 0}},
        {1369928653, {13, 44, 15, 30, 4, 113, 4, 149}},  // 2013-05-30 15:44:13, a Thursday
        {951782400, {0, 0, 0, 29, 1, 100, 2, 59}},       // 2000-02-29, leap day
        {-1, {59, 59, 23, 31, 11, 69, 3, 364}},          // the second before the epoch
        {4102444799, {59, 59, 23, 31, 11, 199, 4, 364}}, // 2099-12-31 23:59:59
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.t);
        KDTm tm{};
        ASSERT_EQ(kdGmtime_r(&row.t, &tm), &tm);
        EXPECT_EQ(tm.tm_sec, row.expected.tm_sec);
        EXPECT_EQ(tm.tm_min, row.expected.tm_min);
        EXPECT_EQ(tm.tm_hour, row.expected.tm_hour);
        EXPECT_EQ(tm.tm_mday, row.expected.tm_mday);
        EXPECT_EQ(tm.tm_mon, row.expected.tm_mon);
        EXPECT_EQ(tm.tm_year, row.expected.tm_year);
        EXPECT_EQ(tm.tm_wday, row.expected.tm_wday);
        EXPECT_EQ(tm.tm_yday, row.expected.tm_yday);
    }
}

TEST_F(KdTimeTest, LocaltimeInUtcZoneEqualsGmtime)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const KDtime t = 1369928653;
    KDTm local{};
    KDTm utc{};
    ASSERT_NE(kdLocaltime_r(&t, &local), nullptr);
    kdGmtime_r(&t, &utc);
    EXPECT_EQ(local.tm_hour, utc.tm_hour);
    EXPECT_EQ(local.tm_yday, utc.tm_yday);
    unsetenv("TZ");
    tzset();
}

TEST(KdTimebase, BinaryGcd)
{
    struct Row
    {
        KDuint32 a, b, gcd;
    };
    // With one zero the result is the other number, and with two it is 0. The last row uses the
    // full 32 bits: 4294967295 is 65535 * 65537.
    const Row rows[] = {
        {1, 1, 1}, {125, 3, 1}, {1000000000, 24000000, 8000000}, {12, 18, 6}, {0, 7, 7}, {9, 0, 9}, {0, 0, 0},
        {1u << 31, 1u << 4, 16}, {4294967295u, 65535u, 65535u},
    };
    for (const Row& row : rows)
        EXPECT_EQ(kd::BinaryGcd(row.a, row.b), row.gcd) << row.a << " " << row.b;
}

TEST(KdMemory, MallocReallocFree)
{
    auto* p = static_cast<char*>(kdMalloc(4));
    ASSERT_NE(p, nullptr);
    p[0] = 'x';
    // The block may move, so p takes the new address, and the old contents must come along.
    p = static_cast<char*>(kdRealloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 'x');
    kdFree(p);
    kdFree(nullptr);
}

} // namespace
