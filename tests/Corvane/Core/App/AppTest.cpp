/*
 * Exercises the application shell: frame timing, threads, the language and data path, displays,
 * the window and the app delegate. One TestApplication, made by CreateApplication, is shared by
 * the tests through TheApp, so what a test changes on it stays for those after it and has to be
 * put back or allowed for. The window tests send SDL events through the application object to a
 * window and read what a recording listener got. The delegate tests come last and run a whole
 * launch, once with success and once with a failure.
 */
#include "Support/OffscreenVideo.h"

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/Display.h"
#include "Corvane/Core/App/FrameTimer.h"
#include "Corvane/Core/App/OSX/AppDelegate.h"
#include "Corvane/Core/App/Window.h"
#include "Corvane/Core/Base/Messages.h"
#include "Corvane/Core/Base/Messenger.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Platform/AppKit/NSScreen.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Counts the calls the engine makes and lets a test choose how start-up ends. The counts run on
// over the whole process, as nothing sets them back.
class TestApplication : public app::Application
{
public:
    TestApplication() : app::Application(true) {}
    CVResultEnum PostInitApplication() override
    {
        ++postInits;
        return postInitResult;
    }
    CVResultEnum DoUpdate(float dt) override
    {
        ++updates;
        lastDt = dt;
        // Passes on to the real update, so the counted application still behaves like the engine's
        // own.
        return app::Application::DoUpdate(dt);
    }
    // The two setters below open up calls that tests need to undo state left on the shared
    // application.
    void SetExitCodeForTest(int code) { SetExitCode(code); }
    void Unfinish() { SetFinished(false); }

    int postInits = 0;
    CVResultEnum postInitResult = CV_OK;
    int updates = 0;
    float lastDt = 0;
};

TestApplication* TheApp()
{
    // The cast holds because the factory below is what makes the instance.
    return static_cast<TestApplication*>(app::Application::Instance());
}

} // namespace

app::Application* app::CreateApplication()
{
    // The engine calls this to get its application, which is how the test class takes the place of
    // a real game.
    return new TestApplication;
}

namespace
{

TEST(FrameTimer, AverageWindowKeepsTheNewestSamplesClampedToThirtySeconds)
{
    app::FrameTimer timer;
    timer.SetAverageWindow(0, 1.0f);
    // 45 seconds is stored as 30, so one long stall cannot pull the average any further. A count
    // of 0 still keeps the newest sample.
    timer.AddSample(45.0f);
    EXPECT_EQ(timer.GetSamples().size(), 1u);
    EXPECT_FLOAT_EQ(timer.GetAverage(), 30.0f);

    timer.SetAverageWindow(3, 0.0f);
    for (float s : {0.01f, 0.02f, 0.03f, 0.04f})
        timer.AddSample(s);
    // With room for three, both the 30 from above and 0.01 have dropped out. The mean is (0.02 +
    // 0.03 + 0.04) / 3 = 0.03.
    EXPECT_EQ(timer.GetSamples(), (std::deque<float>{0.02f, 0.03f, 0.04f}));
    EXPECT_NEAR(timer.GetAverage(), 0.03f, 1e-6f);

    timer.Start();
    timer.Tick();
    // This runs on the real clock, so no more than the sign can be expected.
    EXPECT_GE(timer.GetFrameTime(), 0.0f);
}

TEST(Threads, PriorityTable)
{
    // Priorities outside 0 to 5, here 9 and -1, get the 0.5 of priority 2.
    const std::pair<int, double> cases[] = {{0, 0.0},  {1, 0.25}, {2, 0.5}, {3, 0.65},
                                            {4, 0.85}, {5, 1.0},  {9, 0.5}, {-1, 0.5}};
    for (const auto& [priority, value] : cases)
        EXPECT_DOUBLE_EQ(app::GetThreadPriorityValue(static_cast<app::EThreadPriority>(priority)), value);
}

// A task that finishes after a number of updates.
class Countdown : public base::Task
{
public:
    explicit Countdown(int n) : base::Task(true, false, true, false), m_left(n) {}
    CVResultEnum DoUpdate(float) override
    {
        // Counts down before comparing, so a task made with 5 finishes in its fifth update.
        if (--m_left <= 0)
            SetFinished(true);
        return CV_OK;
    }

private:
    int m_left;
};

// Counts its updates on its own thread while the test may read them from another, hence the
// atomic.
class Worker : public app::Thread
{
public:
    Worker() : app::Thread(false, true, false, true) {}
    CVResultEnum DoUpdate(float) override
    {
        ++updates;
        return CV_OK;
    }
    std::atomic<int> updates{0};
};

TEST(Threads, ThreadRunsItsTreeUntilFinishedAndIsCollected)
{
    TestApplication* application = TheApp();
    Worker worker;
    // Nothing here asks the thread to stop: it ends by itself once its one task has finished and
    // left the list.
    worker.AddTask(new Countdown(5));
    ASSERT_TRUE(worker.InitThread(app::THREAD_PRIORITY_HIGH));
    ASSERT_NE(worker.GetCocoaThread(), nullptr);
    EXPECT_DOUBLE_EQ(worker.GetCocoaThread()->threadPriority(), 0.85);
    // The application already counts the worker before it is started, so it would wait for a
    // thread that has yet to run.
    EXPECT_FALSE(application->AreThreadsFinished());

    worker.Start();
    // After the join the worker's state no longer changes, so the checks below need no further
    // waiting.
    worker.GetCocoaThread()->join();
    EXPECT_TRUE(worker.IsFinished());
    EXPECT_TRUE(worker.IsTaskListEmpty());
    // The countdown needs five rounds of the tree, and each of them updates the worker too. More
    // rounds are allowed, as the thread may go round again before it ends.
    EXPECT_GE(worker.updates, 5);
    EXPECT_TRUE(application->AreThreadsFinished());

    // The worker is a local, so it is collected while it still exists.
    application->CollectFinishedThreads();
    EXPECT_TRUE(application->AreThreadsFinished());
    // With no thread left the shared application is finished, and it stays so for the tests that
    // follow; the launch test has to undo it.
    EXPECT_TRUE(application->IsFinished());
}

TEST(Threads, SkippedThreadTicksWithoutUpdating)
{
    Worker worker;
    // Has to be set before the start, or the thread could get an update in first.
    worker.SetSkipUpdate(true);
    worker.CreateCocoaThread(app::THREAD_PRIORITY_NORMAL);
    worker.Start();
    // Waits until the thread has really begun, so that the shutdown below meets a running thread
    // and not one that has yet to start.
    while (!worker.GetCocoaThread()->isExecuting() && !worker.GetCocoaThread()->isFinished())
        std::this_thread::yield();
    worker.Shutdown();
    worker.GetCocoaThread()->join();
    EXPECT_EQ(worker.updates, 0);
}

TEST(Application, DataPathUsesForwardSlashesAndEndsInASlash)
{
    // Both kinds of path come out in one form, so a file name can be appended directly.
    EXPECT_EQ(app::MakeDataPath(L"C:\\games\\Corvane.app\\Contents\\Resources"),
              L"C:/games/Corvane.app/Contents/Resources/");
    EXPECT_EQ(app::MakeDataPath(L"/opt/Corvane.app/Contents/Resources"),
              L"/opt/Corvane.app/Contents/Resources/");
}

TEST(Application, PreInitTakesTheLanguageAndTheBundlesResources)
{
    // The region is cut off at the underscore: fr_CA gives fr.
    setenv("LANGUAGE", "fr_CA", 1);
    TestApplication* application = TheApp();
    EXPECT_EQ(application->PreInitApplication(), CV_OK);
    EXPECT_EQ(application->GetLanguage(), L"fr");
    const std::wstring& path = application->GetDataPath();
    EXPECT_TRUE(path.ends_with(L"/Resources/")) << base::WStringToString(path, 1);
    EXPECT_EQ(path.find(L'\\'), std::wstring::npos);
    // The environment belongs to the whole process. The checks above are EXPECTs, which go on
    // after a failure, so this line is reached in any case.
    unsetenv("LANGUAGE");
}

TEST(Displays, RecordsAreTruncatedAndTheMainScreenIsMarked)
{
    ASSERT_TRUE(app::IsDisplayQueryAvailable());
    const int count = app::GetDisplayCount();
    ASSERT_GE(count, 1);
    // Valid indices run from 0 to count - 1; the first one past them and -1 both give null, so
    // callers have to check.
    EXPECT_EQ(app::GetDisplayInfo(count), nullptr);
    EXPECT_EQ(app::GetDisplayInfo(-1), nullptr);
    const app::DisplayInfo* info = app::GetDisplayInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isMainScreen);
    // The screen's size is in floating point and the record's in whole numbers, so the fraction is
    // cut off.
    EXPECT_EQ(info->width, static_cast<int>(NSScreen::mainScreen()->frame().size.width));
    EXPECT_GT(info->visibleHeight, 0);
}

// Writes the input it gets as short texts in order of arrival, so a whole sequence can be compared
// at once. The mouse button is not part of the text, and touches and the mouse leaving are
// accepted without a trace.
class Listener : public input::InputListener
{
public:
    CVResultEnum OnMouseDown(const input::Point& p, input::MouseButton) override { return Add("down", p); }
    CVResultEnum OnMouseUp(const input::Point& p, input::MouseButton) override { return Add("up", p); }
    CVResultEnum OnMouseDoubleClick(const input::Point& p, input::MouseButton) override
    {
        return Add("dbl", p);
    }
    CVResultEnum OnMouseMove(const input::Point& p) override { return Add("move", p); }
    CVResultEnum OnMouseDrag(const input::Point& p) override { return Add("drag", p); }
    CVResultEnum OnMouseWheel(const input::Point&, int16_t u) override
    {
        return Add("wheel " + std::to_string(u), {});
    }
    CVResultEnum OnMouseLeave() override { return CV_OK; }
    CVResultEnum OnKeyDown(input::KeyboardButton k) override
    {
        return Add("keydown " + std::to_string(k), {});
    }
    CVResultEnum OnKeyUp(input::KeyboardButton k) override { return Add("keyup " + std::to_string(k), {}); }
    CVResultEnum OnKeyChar(uint16_t c) override { return Add("char " + std::to_string(c), {}); }
    CVResultEnum OnTouchesBegan(const input::TouchList&) override { return CV_OK; }
    CVResultEnum OnTouchesMoved(const input::TouchList&) override { return CV_OK; }
    CVResultEnum OnTouchesEnded(const input::TouchList&) override { return CV_OK; }
    CVResultEnum OnTouchesCancelled(const input::TouchList&) override { return CV_OK; }

    CVResultEnum Add(const std::string& what, const input::Point& p)
    {
        // The position is left out when both coordinates are 0, which is how the events without a
        // position pass through here. A click at exactly (0, 0) would therefore show no position
        // either.
        events.push_back(what + (p.x || p.y ? " " + std::to_string(static_cast<int>(p.x)) + "," +
                                                  std::to_string(static_cast<int>(p.y))
                                            : ""));
        return CV_OK;
    }
    std::vector<std::string> events;
};

// Opens up two ways to update a window: the full task update, and DoUpdate alone without what the
// task does around it.
class TestWindow : public app::Window
{
public:
    explicit TestWindow(input::InputOSX* input) : app::Window(input, false, false, true) {}
    CVResultEnum Update(float dt) { return base::Task::Update(dt); }
    CVResultEnum UpdateBeforeInit(float dt) { return DoUpdate(dt); }
};

// The order of the members matters: the input points to the listener and the window to the input,
// so they are built in this order and destroyed in reverse.
class GameWindowTest : public ::testing::Test
{
protected:
    Listener listener;
    input::InputOSX input{&listener, nullptr};
    TestWindow window{&input};
};

TEST_F(GameWindowTest, FullScreenAndBackRestoresTheOriginWithTheNewSize)
{
    ASSERT_EQ(window.Create(100, 120, 640, 480, false, L"Vellmoor \u00E9"), CV_OK);
    ASSERT_NE(window.GetMacWindow(), nullptr);
    // The wide title reaches the system as UTF-8, where U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(window.GetMacWindow()->title(), "Vellmoor \xC3\xA9");
    EXPECT_TRUE(window.IsWindowed());
    EXPECT_EQ(window.GetWidth(), 640);
    window.SetContentView(new NSView);
    EXPECT_TRUE(window.GetMacWindow()->isKeyWindow());

    const NSRect display = NSScreen::mainScreen()->frame();
    const int dw = static_cast<int>(display.size.width);
    const int dh = static_cast<int>(display.size.height);
    // The last argument says windowed, so false switches to full screen and true switches back.
    window.SetFullscreen(dw, dh, false);
    EXPECT_FALSE(window.IsWindowed());
    EXPECT_TRUE(window.GetMacWindow()->isFullScreen());
    EXPECT_EQ(window.GetMacWindow()->frame(), display);
    EXPECT_EQ(window.GetWidth(), dw);
    EXPECT_EQ(window.GetHeight(), dh);
    // A second switch to full screen keeps the origin saved by the first.
    window.SetFullscreen(dw, dh, false);
    // By the second call the window's frame is the display's, and saving again would lose (100,
    // 120).
    EXPECT_EQ(window.GetSavedOrigin(), NSMakePoint(100, 120));

    // Setting the size in full screen gives the size to return to; the switch back joins it to the
    // saved origin.
    window.SetSize(800, 600);
    window.SetFullscreen(800, 600, true);
    EXPECT_TRUE(window.IsWindowed());
    EXPECT_EQ(window.GetMacWindow()->frame(), NSMakeRect(100, 120, 800, 600));
    EXPECT_EQ(window.GetWidth(), 800);
    EXPECT_EQ(window.GetHeight(), 600);

    window.SetSize(640, 480);
    // In windowed mode a new size also moves the window to (0, 0); the old origin is not kept.
    EXPECT_EQ(window.GetMacWindow()->frame(), NSMakeRect(0, 0, 640, 480));
    EXPECT_EQ(window.GetWidth(), 640);
}

TEST_F(GameWindowTest, ShutdownReleasesTheWindowOnceAtTheNextUpdate)
{
    // Without a created window the update has nothing to work on and fails.
    EXPECT_EQ(window.UpdateBeforeInit(1 / 60.0f), CV_FAIL);
    window.Create(0, 0, 320, 240, false, L"t");
    EXPECT_EQ(window.Update(1 / 60.0f), CV_OK);
    EXPECT_NE(window.GetMacWindow(), nullptr);
    window.Shutdown();
    // Shutdown is just a request. The system window stays until the next update, so code still
    // running in this frame can go on using it.
    EXPECT_FALSE(window.IsFinished());
    EXPECT_NE(window.GetMacWindow(), nullptr);
    EXPECT_EQ(window.Update(1 / 60.0f), CV_OK);
    EXPECT_TRUE(window.IsReleased());
    EXPECT_EQ(window.GetMacWindow(), nullptr);
    // A further update must find nothing left to release.
    EXPECT_EQ(window.Update(1 / 60.0f), CV_OK);
    EXPECT_TRUE(window.IsReleased());
}

// Sends system events by hand to the window and expects them as engine input. The events carry the
// window's number, which is how the application finds the window they are for.
TEST_F(GameWindowTest, SystemEventsBecomeQueuedEngineInput)
{
    window.Create(0, 0, 1024, 768, false, L"t");
    window.SetContentView(new NSView);
    MacWindow* mac = window.GetMacWindow();
    ASSERT_NE(mac, nullptr);
    NSApplication& app = NSApplication::sharedApplication();

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = mac->windowNumber();
    e.key.keysym.scancode = SDL_SCANCODE_APOSTROPHE;
    app.sendEvent(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = mac->windowNumber();
    // An apostrophe followed by U+1D11E, which needs two UTF-16 units. 0x1D11E - 0x10000 = 0xD11E;
    // its upper ten bits give 0xD834 = 55348 and its lower ten give 0xDD1E = 56606, so the
    // listener gets three characters from one event.
    SDL_strlcpy(e.text.text, "'\xF0\x9D\x84\x9E", sizeof(e.text.text));
    app.sendEvent(e);
    // SDL_Event is a union, so without clearing it the text's bytes would be read as fields of the
    // key event.
    e = SDL_Event{};
    e.type = SDL_KEYUP;
    e.key.windowID = mac->windowNumber();
    e.key.keysym.scancode = SDL_SCANCODE_APOSTROPHE;
    app.sendEvent(e);

    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = mac->windowNumber();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 300;
    e.button.y = 10;
    app.sendEvent(e);
    // The same event with the right button; the expected list has no second down, so this one is
    // not passed on.
    e.button.button = SDL_BUTTON_RIGHT;
    app.sendEvent(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = mac->windowNumber();
    // A very small turn must still arrive as a whole step of -1 and not vanish as 0.
    e.wheel.preciseY = -0.019f;
    app.sendEvent(e);

    // The events are held back until here, and the listener then gets them in the order they were
    // sent. The y of 10 comes through as it is, counted from the top.
    input.DispatchEvents();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"keydown 34", "char 39", "char 55348", "char 56606",
                                                         "keyup 34", "down 300,10", "wheel -1"}));
}

class SwitchCounter
{
public:
    void OnRequest(const SwitchScreenModeRequestMessage&) { ++requests; }
    int requests = 0;
};

TEST(AppDelegate, ALateTickStepsOverTheTicksItPassedOverUpToALimit)
{
    const struct
    {
        uint64_t ticks;
        // Steps are whole ticks of 1/60 s, at least one and at most six. 3 ticks give 0.05 s,
        // while 7 and 100000 both give 0.1 s, so a long pause does not become one huge step.
        float step;
    } cases[] = {{0, 1.0f / 60}, {1, 1.0f / 60}, {3, 3.0f / 60}, {6, 6.0f / 60}, {7, 6.0f / 60}, {100000, 6.0f / 60}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AppDelegate::StepForTicks(c.ticks), c.step) << c.ticks << " ticks";
}

TEST(AppDelegate, LaunchBuildsTheMenuStartsTheEngineAndTheTimer)
{
    TestApplication* application = TheApp();
    NSApplication& ns = NSApplication::sharedApplication();
    AppDelegate delegate;
    // The application object is shared and the delegate is a local, so the delegate has to be
    // taken off again before the test ends.
    ns.setDelegate(&delegate);
    delegate.applicationDidFinishLaunching({});

    ASSERT_NE(ns.mainMenu(), nullptr);
    ASSERT_EQ(ns.mainMenu()->itemArray().size(), 1u);
    const NSMenu* sub = ns.mainMenu()->itemArray()[0]->submenu();
    ASSERT_NE(sub, nullptr);
    std::vector<std::string> titles;
    std::string keys;
    for (const auto& item : sub->itemArray())
    {
        // A separator shows as "-" in the titles, and an item without a key as "." in the keys, so
        // both lists keep one entry per menu item.
        titles.push_back(item->isSeparatorItem() ? "-" : item->title());
        keys += item->keyEquivalent().empty() ? "." : item->keyEquivalent();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"About", "-", "Toggle Fullscreen Mode", "Hide", "Minimize",
                                                "-", "Quit"}));
    EXPECT_EQ(keys, "..fhm.q");
    EXPECT_EQ(application->GetDelegate(), &delegate);
    // Holds because this is the first launch in the process: the count is never reset.
    EXPECT_EQ(application->postInits, 1);
    ASSERT_NE(delegate.timer(), nullptr);
    EXPECT_TRUE(delegate.timer()->isValid());
    EXPECT_DOUBLE_EQ(delegate.timer()->timeInterval(), 1.0 / 60.0);

    // The thread tests leave the shared application finished, so that is cleared before the timer
    // asks it for an update.
    application->Unfinish();
    const int before = application->updates;
    // Fires the timer by hand and not through the run loop, so exactly one update with a step of
    // one tick is expected, whatever the real time.
    delegate.timer()->fire();
    EXPECT_EQ(application->updates, before + 1);
    EXPECT_FLOAT_EQ(application->lastDt, 1.0f / 60.0f);

    // The menu's full-screen item sends one request per use; without a handler nothing happens.
    EXPECT_TRUE(ns.mainMenu()->performKeyEquivalent("f"));
    // Registered after the first use of the item, so just the two that follow are counted.
    SwitchCounter counter;
    base::Messenger::RegisterHandler(&counter, &SwitchCounter::OnRequest);
    EXPECT_TRUE(ns.mainMenu()->performKeyEquivalent("f"));
    EXPECT_TRUE(ns.mainMenu()->performKeyEquivalent("f"));
    EXPECT_EQ(counter.requests, 2);

    delegate.applicationWillTerminate({});
    EXPECT_EQ(delegate.timer(), nullptr);
    // The run loop answers with the time to its next timer; infinity means that none is left.
    EXPECT_EQ(NSRunLoop::currentRunLoop().fireDueTimers(), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed(ns));
    ns.setDelegate(nullptr);
}

// Last: the failed start-up asks the shared application to terminate.
TEST(AppDelegate, FailedStartUpQuitsWithItsCodeAndStartsNoTimer)
{
    TestApplication* application = TheApp();
    // Any result other than CV_OK stops the start-up, and its number becomes the exit code.
    application->postInitResult = static_cast<CVResultEnum>(7);
    NSApplication& ns = NSApplication::sharedApplication();
    AppDelegate delegate;
    ns.setDelegate(&delegate);
    delegate.applicationDidFinishLaunching({});
    EXPECT_EQ(delegate.timer(), nullptr);
    EXPECT_EQ(application->GetExitCode(), 7);
    EXPECT_TRUE(ns.isTerminating());
    ns.setDelegate(nullptr);
    // The application outlives this test, so the failure and its exit code are taken back.
    application->postInitResult = CV_OK;
    application->SetExitCodeForTest(0);
}

} // namespace
