/*
 * Exercises the window and message box calls of kd from the main thread and from workers, with a
 * fake web window behind them. The fixture points kd::g_makeWebWindow at the fake, so the tests
 * see which calls reach a window, in what order and on which thread. A worker gets a proxy whose
 * setters are queued and whose getters wait for the main queue, so the main thread has to keep
 * calling kdPumpRunLoop until the worker is done. The fake's statics outlive its objects and are
 * read once the workers have been joined. The later tests swap kd::g_runAlert in the same way.
 */
#include "KdTestSupport.h"

#include "tidelink/kd/Internal.h"
#include "tidelink/kd/KDWindow.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A web window that remembers what it was asked, and notes any call that did not come on the main
// queue.
class FakeWebWindow final : public kd::KDWindowBase, public KDWebWindow
{
public:
    // Atomic because the calls it counts are the ones that arrive on a wrong thread.
    static inline std::atomic<int> offMain{0};
    // Constructions minus destructions. TearDown expects zero, so a window whose last reference is
    // never released fails the test.
    static inline std::atomic<int> live{0};
    // Read when Init runs, not when the window is asked for, so a test sets it before the creating
    // thread starts.
    static inline bool failInit = false;
    // Shared by all fake windows and without a lock: it relies on LoadURL running on the main
    // queue, which Check verifies.
    static inline std::vector<std::string> loads;

    FakeWebWindow() { ++live; }
    ~FakeWebWindow() override { --live; }

    KDint Init(void* eventuserptr) override
    {
        Check();
        m_eventUserPtr = eventuserptr;
        return failInit ? KD_EAGAIN : 0;
    }
    KDint GetSize(KDSize* size) override
    {
        Check();
        *size = m_size;
        return 0;
    }
    KDint SetSize(KDSize size) override
    {
        Check();
        m_size = size;
        return 0;
    }
    KDint GetCaption(KDString** caption) override
    {
        Check();
        return kdStringCreate(m_title.data(), m_title.size(), caption);
    }
    KDint SetCallback(KDWebWindowCallback, void*) override { return Check(); }
    KDint IsLoading(KDboolean* loading) override
    {
        Check();
        *loading = 0;
        return 0;
    }
    KDint SetScrolling(KDboolean) override { return Check(); }
    KDint IsProgressShown(KDboolean* shown) override
    {
        Check();
        *shown = 0;
        return 0;
    }
    KDint ShowProgress(KDboolean) override { return Check(); }
    KDint LoadHTML(KDString*) override { return Check(); }
    KDint GetLocation(KDString** location) override
    {
        Check();
        // Before the first load the location is the title, "blank"; afterwards it is the last URL.
        const std::string& at = loads.empty() ? m_title : loads.back();
        return kdStringCreate(at.data(), at.size(), location);
    }
    KDint LoadURL(KDString* url) override
    {
        Check();
        KDsize length = 0;
        const KDchar* chars = kdStringChars(url, &length);
        loads.emplace_back(chars, length);
        m_title = "title of " + loads.back();
        return 0;
    }
    KDint CanGoBack(KDboolean* can) override
    {
        Check();
        *can = loads.size() > 1;
        return 0;
    }
    KDint GoBack() override { return Check(); }
    KDint CanGoForward(KDboolean* can) override
    {
        Check();
        *can = 0;
        return 0;
    }
    KDint GoForward() override { return Check(); }
    KDint EvaluateScript(KDString* script, KDString** result) override
    {
        Check();
        KDsize length = 0;
        const KDchar* chars = kdStringChars(script, &length);
        const std::string text(chars, length);
        // The one script that fails. It leaves result untouched, so a caller sees only the error
        // code.
        if (text == "fail")
            return KD_EINVAL;
        const std::string answer = "ran " + text;
        // A null result means the caller wants no answer, and then no string is created.
        return result ? kdStringCreate(answer.data(), answer.size(), result) : 0;
    }
    KDint GetHostSize(KDSize* size) override
    {
        Check();
        *size = {1024, 768};
        return 0;
    }

private:
    // Counts a call from a wrong thread instead of failing it, and returns 0 so that the plain
    // stubs can use it as their whole body. TearDown turns the count into a failure.
    static KDint Check()
    {
        if (!kdIsMainQueue())
            ++offMain;
        return 0;
    }

    KDSize m_size{};
    std::string m_title = "blank";
};

class KdWindowTest : public KdTest
{
protected:
    void SetUp() override
    {
        KdTest::SetUp();
        // Statics carry over from one test to the next, so they are reset here before a window can
        // be made.
        FakeWebWindow::offMain = 0;
        FakeWebWindow::failInit = false;
        FakeWebWindow::loads.clear();
        kd::g_makeWebWindow = [](KDWindow*) -> KDWebWindow* { return new FakeWebWindow; };
    }
    void TearDown() override
    {
        // The counts below are read after the base teardown, so a window released during it still
        // counts as gone.
        kd::g_makeWebWindow = kd::MakeWebWindow;
        KdTest::TearDown();
        EXPECT_EQ(FakeWebWindow::live, 0) << "every web window was released";
        EXPECT_EQ(FakeWebWindow::offMain, 0) << "every call came on the main queue";
    }

    // Runs work on a thread of its own while this thread serves the main queue.
    static void OnBackgroundThread(const std::function<void()>& work)
    {
        // Set only after work returns. A failed ASSERT inside work leaves just that function, so
        // the flag is still set and the loop below ends.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        // Pumping has to come before join: a getter in work waits for the main queue, and a main
        // thread blocked in join would never serve it.
        while (!done)
            kdPumpRunLoop();
        worker.join();
        kdPumpRunLoop(); // what the worker left queued
    }
};

// The setters return once queued, and a getter waits behind them in the same queue, so it reads
// the 640 by 480 set just before it.
TEST_F(KdWindowTest, ProxyGettersSeeWhatTheSameThreadSet)
{
    OnBackgroundThread([] {
        KDWebWindow* window = kdCreateWebWindow(nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(dynamic_cast<FakeWebWindow*>(window), nullptr) << "a proxy off the main thread";
        const KDint32 size[2] = {640, 480};
        EXPECT_EQ(kdSetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_SIZE, size), 0);
        KDint32 read[2] = {};
        EXPECT_EQ(kdGetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_SIZE, read), 0);
        EXPECT_EQ(read[0], 640);
        EXPECT_EQ(read[1], 480);

        EXPECT_EQ(kdWebWindowLoadURL(window, "http://127.0.0.1/a"), 0);
        EXPECT_EQ(kdWebWindowLoadURL(window, "http://127.0.0.1/b"), 0);
        // Starts at a value the fake never gives, so a getter that writes nothing is noticed. Two
        // loads make CanGoBack answer 1.
        KDboolean can = -1;
        EXPECT_EQ(kdGetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_CANGOBACK, &can), 0);
        EXPECT_EQ(can, 1);
        EXPECT_EQ(kdGetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_CANGOFORWARD, &can), 0);
        EXPECT_EQ(can, 0);
        KDint32 host[2] = {};
        EXPECT_EQ(kdGetWebWindowPropertyiv(window, KD_WEBWINDOWPROPERTY_HOSTSIZE, host), 0);
        EXPECT_EQ(host[0], 1024);

        // The title: first its size, then the text and its zero byte.
        KDsize length = 0;
        // With a null buffer only the needed size comes back: 27 characters of title and the zero
        // byte make 28.
        EXPECT_EQ(kdGetWebWindowPropertycv(window, KD_WEBWINDOWPROPERTY_TITLE, nullptr, &length), 0);
        const std::string title = "title of http://127.0.0.1/b";
        EXPECT_EQ(length, title.size() + 1);
        // Filled with 'x' so that the end of the text can only come from a zero byte the call
        // wrote.
        std::vector<char> buffer(length, 'x');
        EXPECT_EQ(kdGetWebWindowPropertycv(window, KD_WEBWINDOWPROPERTY_TITLE, buffer.data(), &length), 0);
        EXPECT_EQ(std::string(buffer.data()), title);
        char small[4];
        // On input the length is the room in the buffer: 4 bytes, where the 18-character location
        // needs 19.
        length = sizeof small;
        EXPECT_EQ(kdGetWebWindowPropertycv(window, KD_WEBWINDOWPROPERTY_LOCATION, small, &length), -1);
        EXPECT_EQ(kdGetError(), KD_EINVAL);
        EXPECT_STREQ(small, "") << "a buffer too small holds an empty text";

        // Without a result pointer there is nothing to wait for, so 0 means only that the script
        // was queued. With one, the call waits and passes on the fake's failure.
        EXPECT_EQ(kdWebWindowEvaluateScript(window, "fail", nullptr), 0) << "queued, its failure unseen";
        const KDchar* result = nullptr;
        EXPECT_EQ(kdWebWindowEvaluateScript(window, "fail", &result), -1) << "waited for";
        EXPECT_EQ(kdWebWindowEvaluateScript(window, "1+1", &result), 0);
        EXPECT_STREQ(result, "ran 1+1");
        EXPECT_EQ(kdDestroyWebWindow(window), 0);
    });
    EXPECT_EQ(FakeWebWindow::loads, (std::vector<std::string>{"http://127.0.0.1/a", "http://127.0.0.1/b"}))
        << "queued setters keep their order";
}

// On the main thread no proxy is needed: the factory's own object comes back, calls run at once,
// and unsupported properties are refused directly.
TEST_F(KdWindowTest, MainThreadWindowsAreTheObjectsThemselves)
{
    KDWebWindow* window = kdCreateWebWindow(nullptr);
    ASSERT_NE(dynamic_cast<FakeWebWindow*>(window), nullptr);
    const KDint32 values[2] = {1, 2};
    struct Row
    {
        KDint pname;
        KDint result;
        KDint error;
    };
    for (const Row& row : {Row{102, -1, KD_EOPNOTSUPP}, Row{206, -1, KD_EOPNOTSUPP},
                           Row{KD_WINDOWPROPERTY_CURSOR, -1, KD_EOPNOTSUPP}, Row{KD_WINDOWPROPERTY_SIZE, 0, 0}})
    {
        // Clears the error left by the row before, so that the succeeding last row really shows
        // that no error was set.
        kdSetError(0);
        EXPECT_EQ(kdSetWebWindowPropertyiv(window, row.pname, values), row.result) << row.pname;
        EXPECT_EQ(kdGetError(), row.error) << row.pname;
    }
    KDint32 reserved = -1;
    EXPECT_EQ(kdGetWindowReserved(window, &reserved), 0);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(kdDestroyWebWindow(window), 0);

    // Without a factory no window can be made. TearDown puts the platform's one back.
    kd::g_makeWebWindow = nullptr;
    EXPECT_EQ(kdCreateWebWindow(nullptr), nullptr);
    EXPECT_EQ(kdGetError(), KD_EAGAIN);
}

TEST_F(KdWindowTest, EachThreadKeepsItsOwnScriptResult)
{
    // Holds both threads until both scripts have returned. If the result text lived in one shared
    // buffer, the later call would have overwritten the earlier one and a thread would read the
    // wrong answer.
    std::barrier both(2);
    std::string seen[2];
    std::atomic<int> done{0};
    auto run = [&](int i) {
        KDWebWindow* window = kdCreateWebWindow(nullptr);
        const KDchar* result = nullptr;
        kdWebWindowEvaluateScript(window, i ? "second" : "first", &result);
        both.arrive_and_wait(); // the other thread's call has come back too
        seen[i] = result ? result : "(null)";
        kdDestroyWebWindow(window);
        ++done;
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    // Both evaluations wait for the main queue, so it is served until the two threads have
    // finished.
    while (done < 2)
        kdPumpRunLoop();
    a.join();
    b.join();
    // Serves what the workers left queued, before TearDown counts the live windows.
    kdPumpRunLoop();
    EXPECT_EQ(seen[0], "ran first");
    EXPECT_EQ(seen[1], "ran second");
}

TEST_F(KdWindowTest, AFailedQueuedInitLeavesAWindowThatAnswersAgain)
{
    FakeWebWindow::failInit = true;
    OnBackgroundThread([] {
        KDWebWindow* window = kdCreateWebWindow(nullptr);
        ASSERT_NE(window, nullptr) << "its Init is queued";
        const KDint32 size[2] = {1, 1};
        // A setter reports only that it was queued, so it succeeds although Init fails.
        EXPECT_EQ(kdSetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_SIZE, size), 0);
        KDint32 read[2];
        // The fake's own GetSize always returns 0, so this error shows that the call was answered
        // without reaching the window.
        EXPECT_EQ(kdGetWebWindowPropertyiv(window, KD_WINDOWPROPERTY_SIZE, read), -1);
        EXPECT_EQ(kdGetError(), KD_EAGAIN);
        EXPECT_EQ(kdWebWindowLoadURL(window, "http://127.0.0.1/x"), 0);
        kdDestroyWebWindow(window);
    });
    EXPECT_TRUE(FakeWebWindow::loads.empty()) << "nothing ran on the window";

    // The layer's own main window never comes up: the game has its window.
    EXPECT_EQ(kdCreateWindow(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(kdGetError(), KD_EAGAIN);
}

TEST_F(KdWindowTest, GettersAfterShutdownDoNotWait)
{
    KDWebWindow* window = nullptr;
    // Made on a worker so that it is a proxy; it stays valid after that thread has ended.
    OnBackgroundThread([&window] { window = kdCreateWebWindow(nullptr); });
    ASSERT_NE(window, nullptr);
    kdShutdown();
    std::thread late([window] {
        KDboolean loading = 0;
        EXPECT_EQ(kdGetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_LOADING, &loading), -1);
        EXPECT_EQ(kdGetError(), KD_EAGAIN);
    });
    late.join(); // would hang if the getter waited for a main queue nobody serves
    window->Release();
    // Undoes the kdShutdown above before TearDown runs.
    kdInitialize();
}

// A worker already waiting for a getter when the layer shuts down is let go: its call is answered
// or refused, never left waiting for a main thread that has stopped serving.
TEST_F(KdWindowTest, ShutdownLetsAWaitingGetterGo)
{
    KDWebWindow* window = nullptr;
    OnBackgroundThread([&window] { window = kdCreateWebWindow(nullptr); });
    ASSERT_NE(window, nullptr);
    std::atomic<bool> asking{false};
    // 1 is neither of the accepted outcomes, so a result that was never written fails the check at
    // the end.
    KDint result = 1;
    KDint error = 0;
    std::thread waiter([&] {
        // Set before the call, so it shows only that the thread is running, not that the getter is
        // already waiting. Hence the short sleep below.
        asking = true;
        KDboolean loading = 0;
        result = kdGetWebWindowPropertybv(window, KD_WEBWINDOWPROPERTY_LOADING, &loading);
        error = kdGetError();
    });
    while (!asking)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // most likely queued by now; either way it must end
    kdShutdown();
    waiter.join();
    EXPECT_TRUE(result == 0 || (result == -1 && error == KD_EAGAIN)) << result << " " << error;
    window->Release();
    kdInitialize();
}

} // namespace

namespace
{

// The labels of the latest box only, since SecondButton clears the list first.
std::vector<std::string> g_alertButtons;
std::atomic<int> g_alertsOffMain{0};

// An alert that picks the last button. For "Yes" and "No" it answers 1, which cannot be confused
// with the 0 given when no box is shown.
KDint SecondButton(const KDString* /*title*/, const KDString* /*message*/, const KDString* const* buttons, KDint count)
{
    if (!kdIsMainQueue())
        ++g_alertsOffMain;
    g_alertButtons.clear();
    for (KDint i = 0; i < count; ++i)
    {
        KDsize length = 0;
        const KDchar* chars = kdStringChars(buttons[i], &length);
        g_alertButtons.emplace_back(chars, length);
    }
    return count - 1;
}

TEST_F(KdWindowTest, MessageBoxesAnswerOnTheMainThread)
{
    const KDchar* yesNo[] = {"Yes", "No", nullptr};
    // Under the dummy video driver the platform's alert cannot show a box: it logs, the first answers.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = driver ? driver : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kdShowMessageBox("Title", "Headless", yesNo), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("appkit: alert Title: Headless"), std::string::npos);
    if (driver)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    // Kept so that the platform's alert can be put back at the end, as TearDown does not restore
    // it.
    auto* const platform = kd::g_runAlert;
    kd::g_runAlert = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kdShowMessageBox("Title", "Without an alert", yesNo), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("message box: Title: Without an alert"),
              std::string::npos);

    kd::g_runAlert = SecondButton;
    g_alertsOffMain = 0;
    EXPECT_EQ(kdShowMessageBox("Title", "Message", yesNo), 1);
    // One label more than a box takes: the ninth is dropped, so the alert gets a count of 8 and
    // answers 7.
    const KDchar* nine[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", nullptr};
    EXPECT_EQ(kdShowMessageBox("Title", "Message", nine), 7) << "eight buttons at most";
    KDint answer = -1;
    OnBackgroundThread([&answer, &yesNo] { answer = kdShowMessageBox("Title", "From a worker", yesNo); });
    EXPECT_EQ(answer, 1) << "the worker waited for the answer";
    EXPECT_EQ(g_alertButtons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(g_alertsOffMain, 0);
    kd::g_runAlert = platform;
}

// A fatal error asks the player first, under the application's name, then ends the process.
TEST_F(KdWindowTest, AFatalErrorShowsItsBoxBeforeTheProcessEnds)
{
    // In this style the child process runs the test afresh instead of continuing from a fork, so
    // threads already running do not matter. The environment and g_runAlert change only in that
    // child. "still running" shows that the first message did not end it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KD_APP_NAME", "Corvane", 1);
            kd::g_runAlert = [](const KDString* title, const KDString* message, const KDString* const* buttons,
                                KDint count) -> KDint {
                std::fprintf(stderr, "box %s / %s / %s x%d\n", kdStringChars(title, nullptr),
                             kdStringChars(message, nullptr), kdStringChars(buttons[0], nullptr), count);
                return 0;
            };
            kdLogMessage("not fatal\n");
            std::fprintf(stderr, "still running\n");
            kdLogMessage("fatal error: the disk went away");
        },
        ::testing::ExitedWithCode(255), "still running\n(.|\n)*box Corvane / fatal error: the disk went away / OK x1");
}

} // namespace
