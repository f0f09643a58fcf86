/*
 * Checks the basic services of the kd layer: error codes and texts, per-thread state, attributes,
 * start and stop, socket stubs and logging. Tests built on KdCoreTest run with the layer already
 * started by their base fixture and must leave it running for the teardown. The log tests and
 * death tests stand outside that fixture; the death tests run code in a child process because it
 * ends the process. Several tests plant a marker value first, so that a call which wrote nothing
 * can be told from one which wrote the expected result.
 */
#include "KdTestSupport.h"

#include "Platform/Foundation/NSProcessInfo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <string>
#include <thread>

namespace
{

using KdCoreTest = KdTest;

TEST_F(KdCoreTest, ErrorTextsCoverTheTableAndNothingBeyond)
{
    struct Row
    {
        KDint code;
        const char* text; // null: no text
    };
    // Code 34 is a hole inside the table and gives null, while codes beyond either end give the
    // general text. The two extreme values would expose a lookup that indexes before checking its
    // range. Texts are compared byte for byte, odd spelling included.
    const Row rows[] = {
        {-1, "Unknown error"},
        {0, ""},
        {1, "Permission denied"},
        {24, "No such file or directory"},
        {34, nullptr},
        {35, "Result out of range"},
        {37, "A temporary error has occurred on an authoratitive name server, and the lookup may succeed "
             "if retried later"},
        {38, "Unknown error"},
        {INT_MAX, "Unknown error"},
        {INT_MIN, "Unknown error"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.code);
        const char* text = kdStrerror(row.code);
        if (!row.text)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, row.text);
    }
}

TEST_F(KdCoreTest, ErrnoMapsToLayerCodes)
{
    struct Row
    {
        int system;
        KDint layer;
    };
    const Row rows[] = {
        {ENOENT, KD_ENOENT}, {EPERM, KD_EPERM},   {EIO, KD_EIO},       {ENOMEM, KD_ENOMEM},
        {EEXIST, KD_EEXIST}, {ENAMETOOLONG, KD_ENAMETOOLONG},        {ENOSPC, KD_ENOSPC},
        // Unmapped values, EINVAL and EACCES among them, all answer 1.
        {EINVAL, 1},         {EACCES, 1},         {ECONNREFUSED, 1},   {0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.system);
        // 99 is not expected by any row, so a call that failed to store a code would be noticed,
        // even in the row where errno is 0. errno is set last, right before the call, because
        // other calls may change it.
        kdSetError(99);
        errno = row.system;
        EXPECT_EQ(kdSetErrorFromErrno(-1), -1);
        EXPECT_EQ(kdGetError(), row.layer);
    }

    kdSetError(KD_EIO);
    // errno holds a mappable value on purpose: the result passed in, not errno, decides whether an
    // error is recorded.
    errno = ENOENT;
    EXPECT_EQ(kdSetErrorFromErrno(0), 0);
    EXPECT_EQ(kdGetError(), KD_EIO) << "a zero result leaves the last error";
}

TEST_F(KdCoreTest, ErrorAndUserPointerArePerThread)
{
    int mine = 0;
    int theirs = 0;
    kdSetError(KD_EBUSY);
    kdSetTLS(&mine);
    KDint seenError = 0;
    void* seenTls = nullptr;
    // The second thread stores different values and reads them back, then the first checks that
    // its own survived. Joining before the comparison makes seenError and seenTls readable without
    // a lock.
    std::thread other([&] {
        kdSetError(KD_EIO);
        kdSetTLS(&theirs);
        std::this_thread::yield();
        seenError = kdGetError();
        seenTls = kdGetTLS();
    });
    other.join();
    EXPECT_EQ(seenError, KD_EIO);
    EXPECT_EQ(seenTls, &theirs);
    EXPECT_EQ(kdGetError(), KD_EBUSY);
    EXPECT_EQ(kdGetTLS(), &mine);
}

TEST_F(KdCoreTest, ThreadStatesAreFoundWhileTheirThreadLives)
{
    KDThreadState* mine = kdGetThreadState();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(kdGetThreadState(), mine);
    EXPECT_EQ(kdFindThreadState(kdThreadSelf()), mine);

    KDThread* otherHandle = nullptr;
    // The call to kdGetThreadState gives the second thread a state that can disappear. After the
    // join its handle serves merely as a search key and is not followed by the test.
    std::thread other([&] {
        kdGetThreadState();
        otherHandle = kdThreadSelf();
    });
    other.join();
    // Its state went with it.
    EXPECT_EQ(kdFindThreadState(otherHandle), nullptr);
}

TEST_F(KdCoreTest, TextAttributes)
{
    EXPECT_STREQ(kdQueryAttribcv(KD_ATTRIB_VENDOR), "tidelink");
    EXPECT_STREQ(kdQueryAttribcv(KD_ATTRIB_VERSION), "1.0.1 (May 30 2013 15:44:13)");
    EXPECT_EQ(kdQueryAttribcv(42), nullptr);
    EXPECT_EQ(kdQueryAttribcv(-1), nullptr);

    // The environment overrides the platform text. It is unset before the second query, which then
    // has to give the built-in text with a " v" before the version.
    setenv("KD_ATTRIB_PLATFORM", "Testix v3", 1);
    EXPECT_STREQ(kdQueryAttribcv(KD_ATTRIB_PLATFORM), "Testix v3");
    unsetenv("KD_ATTRIB_PLATFORM");
    const std::string platform = kdQueryAttribcv(KD_ATTRIB_PLATFORM);
    EXPECT_NE(platform.find(" v"), std::string::npos) << platform;
}

TEST_F(KdCoreTest, NumberAttributes)
{
    KDint value = -5;
    EXPECT_EQ(kdQueryAttribi(KD_ATTRIB_SCREEN_RESOLUTION, &value), 0);
    EXPECT_EQ(value, 72);
    EXPECT_EQ(kdQueryAttribi(KD_ATTRIB_SCREEN_WIDTH, &value), 0);
    // The width depends on the machine, possibly one without a screen, so the test asks just for a
    // value that replaced the -5.
    EXPECT_GE(value, 0);

    // For unknown attributes -1 is the whole answer: the marker in value and the earlier error
    // code must both survive.
    for (KDint other : {0, 39, 42, 47, -1})
    {
        value = -5;
        kdSetError(KD_EBUSY);
        EXPECT_EQ(kdQueryAttribi(other, &value), -1) << other;
        EXPECT_EQ(value, -5) << "the output stays untouched";
        EXPECT_EQ(kdGetError(), KD_EBUSY) << "and no error is set";
    }
}

TEST_F(KdCoreTest, PhysicalMemorySaturatesAtTheLargest32BitValue)
{
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    struct Row
    {
        uint64_t bytes;
        KDint expected;
    };
    // The sizes are whole pages because the override counts pages. With 4096-byte pages the second
    // row is 2147479552, the largest that fits; one page more makes 2147483648, one above
    // INT32_MAX, and the answer stays at 2147483647.
    const Row rows[] = {
        {1ull << 30, 1 << 30},
        {(1ull << 31) - page, static_cast<KDint>((1ull << 31) - page)},
        {1ull << 31, INT32_MAX},
        {64ull << 30, INT32_MAX},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bytes);
        NSProcessInfo::processInfo().setPhysicalPagesForTesting(row.bytes / page);
        KDint value = 0;
        EXPECT_EQ(kdQueryAttribi(KD_ATTRIB_PHYSICAL_MEMORY, &value), 0);
        EXPECT_EQ(value, row.expected);
    }
    // Zero removes the override, which lives in a process-wide object and would otherwise reach
    // later tests. The query after it has to find the machine's real memory.
    NSProcessInfo::processInfo().setPhysicalPagesForTesting(0);
    KDint real = 0;
    EXPECT_EQ(kdQueryAttribi(KD_ATTRIB_PHYSICAL_MEMORY, &real), 0);
    EXPECT_GT(real, 0);
}

TEST_F(KdCoreTest, StartedTwiceStillStopsOnce)
{
    EXPECT_EQ(kdIsRunning(), 1);
    // Starts are not counted: after this second call a single kdShutdown is enough to stop the
    // layer.
    kdInitialize();
    EXPECT_EQ(kdIsRunning(), 1);
    EXPECT_EQ(kdIsMainRunning(), 0);
    kdShutdown();
    EXPECT_EQ(kdIsRunning(), 0);
    kdInitialize(); // for TearDown
}

TEST_F(KdCoreTest, SocketGroupAnswersNothing)
{
    // Calls that return a pointer give null and those that return a number give 0, even for null
    // arguments, so a 0 here does not mean that a connection or lookup took place.
    EXPECT_EQ(kdSocketCreate(0, nullptr), nullptr);
    EXPECT_EQ(kdSocketConnect(nullptr, nullptr), 0);
    EXPECT_EQ(kdNameLookup(0, "example.org", nullptr), 0);
    EXPECT_EQ(kdInetNtop(0, nullptr, nullptr, 0), nullptr);
}

TEST(KdLogDeathTest, FatalErrorLineEndsTheProcessWithMinusOne)
{
    // A process that exits with -1 shows 255, as only the low eight bits of the status reach the
    // parent.
    EXPECT_EXIT(kdLogMessage("fatal error: the disk is gone\n"), ::testing::ExitedWithCode(255),
                "fatal error: the disk is gone");
}

TEST(KdCoreDeathTest, TheMainThreadsStateOutlivesItsThreadLocalsForTheExitHandlers)
{
    EXPECT_EXIT(
        {
            kdSetError(KD_EIO);
            std::atexit([] {
                kdSetError(KD_EINVAL);
                std::fprintf(stderr, "late error %d\n", int(kdGetError()));
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "late error " + std::to_string(KD_EINVAL));
}

TEST(KdLogTest, OnlyTheLowerCaseLineIsFatal)
{
    // Near misses of the fatal prefix: a capital letter, the words later in the line, one letter
    // too few, and nothing. Had one counted as fatal, the test program itself would have ended
    // here.
    for (const char* line : {"Fatal error: only written\n", "a fatal error later in the line\n", "fatal erro\n", ""})
    {
        ::testing::internal::CaptureStderr();
        kdLogMessage(line);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line) << "written as it stands, no newline added";
    }
}

TEST(KdLogTest, FormattedLinesAreCutAt4095Characters)
{
    struct Row
    {
        size_t length;
        size_t logged;
    };
    // The rows sit on both sides of the limit: 4095 characters pass whole and 4096 lose one.
    // Naming Row in the first element gives the list its type.
    for (const Row& row : {Row{10, 10}, {4095, 4095}, {4096, 4095}, {10000, 4095}})
    {
        SCOPED_TRACE(row.length);
        const std::string text(row.length, 'q');
        ::testing::internal::CaptureStderr();
        // The result is the full formatted length, as with snprintf, so 10000 is returned although
        // 4095 characters were written. A caller can spot a cut line that way.
        EXPECT_EQ(kdLogMessagefKHR("%s", text.c_str()), static_cast<KDint>(row.length));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), text.substr(0, row.logged));
    }
    ::testing::internal::CaptureStderr();
    kdLogMessagefKHR("mount: %s(%s)\n", "file", "/r");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "mount: file(/r)\n");
}

TEST(KdLogTest, LinesOfTwoThreadsNeverInterleave)
{
    ::testing::internal::CaptureStderr();
    auto writer = [](char c) {
        // Each line is 3000 letters and a newline, long enough that a write done in pieces would
        // probably be broken up by the other thread.
        const std::string line = std::string(3000, c) + "\n";
        for (int i = 0; i < 100; ++i)
            kdLogMessage(line.c_str());
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const std::string out = ::testing::internal::GetCapturedStderr();
    // Two threads write 100 lines of 3001 bytes, 600200 in all. Checking the total first shows
    // that nothing was lost and lets the loop step through whole lines.
    ASSERT_EQ(out.size(), 2u * 100u * 3001u);
    for (size_t at = 0; at < out.size(); at += 3001)
    {
        const std::string line = out.substr(at, 3001);
        // The first letter decides what the rest must be, so the threads' lines may come in any
        // order, but a mixed or shifted line fails.
        ASSERT_EQ(line, std::string(3000, line[0]) + "\n") << "line starting at " << at;
    }
}

} // namespace
