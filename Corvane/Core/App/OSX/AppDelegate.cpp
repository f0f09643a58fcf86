/*
 * Drives the engine from the system's run loop. Once launching has finished, the menu is built,
 * the application learns its delegate and finishes its start-up, and only then does a repeating
 * timer begin to call updateAll. Each fire turns the ticks it stands for into one game step, runs
 * the application's update and adds to the frame counters. Termination writes the last statistics
 * and stops the timer.
 */
#include "Corvane/Core/App/OSX/AppDelegate.h"

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Messages.h"
#include "Corvane/Core/Base/Messenger.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/OpenGL/CGL.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

float AppDelegate::StepForTicks(uint64_t ticks)
{
    // One tick gives 1/60 s, three give 0.05 s, and ten are cut to six, 0.1 s; zero counts as one,
    // so a step is never empty.
    return kUpdateStep * float(std::clamp<uint64_t>(ticks, 1, kMaxCatchUpTicks));
}

void AppDelegate::applicationDidFinishLaunching(const NSNotification& /*notification*/)
{
    NSApplication& application = NSApplication::sharedApplication();

    auto menu = std::make_unique<NSMenu>("XXX");
    auto appItem = std::make_unique<NSMenuItem>("XXX", NSMenuItem::Action(), "");
    auto submenu = std::make_unique<NSMenu>("XXX");
    submenu->addItem(std::make_unique<NSMenuItem>(
        "About", [this](NSMenuItem*) { about(); }, ""));
    submenu->addItem(NSMenuItem::separatorItem());
    submenu->addItem(std::make_unique<NSMenuItem>(
        "Toggle Fullscreen Mode", [this](NSMenuItem*) { switchFullscreenMode(); }, "f"));
    submenu->addItem(std::make_unique<NSMenuItem>(
        "Hide", [](NSMenuItem* sender) { NSApplication::sharedApplication().hide(sender); }, "h"));
    submenu->addItem(std::make_unique<NSMenuItem>(
        "Minimize", [this](NSMenuItem* sender) { minimize(sender); }, "m"));
    submenu->addItem(NSMenuItem::separatorItem());
    submenu->addItem(std::make_unique<NSMenuItem>(
        "Quit", [](NSMenuItem* sender) { NSApplication::sharedApplication().terminate(sender); }, "q"));
    appItem->setSubmenu(std::move(submenu));
    menu->addItem(std::move(appItem));
    application.setMainMenu(std::move(menu));

    app::Application* current = app::Application::Instance();
    // Set before PostInitApplication, because a window that gets its content view during start-up
    // passes this delegate on when it is brought to the front.
    current->SetDelegate(this);

    // A half-built engine is not run: start-up failures end the program with their code.
    if (const CVResultEnum result = current->PostInitApplication())
    {
        // Returning here leaves mTimer empty, so no update runs while the application terminates.
        current->FailStartup(result);
        return;
    }

    mTimer = NSTimer::scheduledTimerWithTimeInterval(
        1.0 / 60.0, [this](NSTimer&) { updateAll(); }, true);
    // The timer is scheduled in the default mode only; without this second mode the game would
    // stand still while the system tracks the mouse, as in an open menu.
    NSRunLoop::currentRunLoop().addTimer(mTimer, NSEventTrackingRunLoopMode);
}

void AppDelegate::updateAll()
{
    const float step = StepForTicks(mTimer ? mTimer->ticksOfLastFire() : 1);
    const CVResultEnum result = app::Application::Instance()->Update(step);
    ++mStats.updates;
    mStats.gameTime += step;
    reportFrameStats(false);
    // Only the first failure is logged, since a lasting one would repeat 60 times a second; the
    // updates go on regardless.
    if (result && !mUpdateFailureLogged)
    {
        mUpdateFailureLogged = true;
        CV_LOG_ERROR(L"Update failed (code %d)", static_cast<int>(result));
    }
}

void AppDelegate::applicationDidBecomeActive(const NSNotification& /*notification*/)
{
    if (app::ApplicationOSX* current = app::ApplicationOSX::GetCurrent())
        current->OnApplicationActivate();
}

void AppDelegate::applicationDidResignActive(const NSNotification& /*notification*/)
{
    if (app::ApplicationOSX* current = app::ApplicationOSX::GetCurrent())
        current->OnApplicationDeactivate();
}

void AppDelegate::reportFrameStats(bool atExit)
{
    // Negative means the environment has not been read yet, so it is read once; 0 afterwards means
    // the statistics are off.
    if (mStatsInterval < 0)
    {
        const char* interval = std::getenv("CORVANE_FRAME_STATS");
        // Text that is not a number reads as 0 and is raised to 0.1, so a variable that is set
        // always turns the reports on.
        mStatsInterval = interval ? std::max(std::atof(interval), 0.1) : 0;
    }
    if (mStatsInterval == 0)
        return;
    const double now = SteadySeconds();
    // The first call only takes the starting values and prints nothing, even at exit.
    if (mReported.at < 0)
    {
        // Counted from the first update on, when launching has finished.
        mReported = mStats;
        mReported.presented = CGLPresentedFrames();
        mReported.at = now;
        return;
    }
    if (!atExit && now - mReported.at < mStatsInterval)
        return;
    mStats.presented = CGLPresentedFrames();
    mStats.at = now;
    std::printf("frames: presented=%llu updates=%llu game=%.3f wall=%.3f\n",
                static_cast<unsigned long long>(mStats.presented - mReported.presented),
                static_cast<unsigned long long>(mStats.updates - mReported.updates),
                mStats.gameTime - mReported.gameTime, now - mReported.at);
    std::fflush(stdout);
    // The next line counts from here, so each one covers its own interval and not the whole run.
    mReported = mStats;
}

void AppDelegate::applicationWillTerminate(const NSNotification& /*notification*/)
{
    // At exit the interval is not waited for, so the last, shorter stretch is reported too.
    reportFrameStats(true);
    if (mTimer)
        mTimer->invalidate();
    mTimer.reset();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed(NSApplication& /*sender*/)
{
    return true;
}

void AppDelegate::about()
{
    NSApplication::sharedApplication().orderFrontStandardAboutPanel(this);
}

void AppDelegate::minimize(void* sender)
{
    if (NSWindow* window = NSApplication::sharedApplication().keyWindow())
        window->miniaturize(sender);
}

void AppDelegate::switchFullscreenMode()
{
    base::Messenger::Send(SwitchScreenModeRequestMessage());
}
