#pragma once

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Foundation/NSRunLoop.h"

#include <cstdint>
#include <memory>

// The system application's delegate: builds the menu, starts the engine and drives it from a
// repeating 1/60 s timer.
class AppDelegate : public NSApplicationDelegate
{
public:
    // The fixed step of every update.
    static constexpr float kUpdateStep = 1.0f / 60.0f;
    // A tick that came late stands for the ticks passed over, so that game time keeps to the wall
    // clock on a slow machine; after a longer stall the game goes on from where it was.
    static constexpr uint64_t kMaxCatchUpTicks = 6;
    // The update step for a timer fire that stands for the given ticks.
    static float StepForTicks(uint64_t ticks);

    void applicationDidFinishLaunching(const NSNotification& notification) override;
    void applicationDidBecomeActive(const NSNotification& notification) override;
    void applicationDidResignActive(const NSNotification& notification) override;
    void applicationWillTerminate(const NSNotification& notification) override;
    bool applicationShouldTerminateAfterLastWindowClosed(NSApplication& sender) override;

    void updateAll();
    void about();
    void minimize(void* sender);
    void switchFullscreenMode();

    NSTimer* timer() const { return mTimer.get(); }

private:
    // With CORVANE_FRAME_STATS=<seconds>, a line on the standard output each time that much wall
    // time has passed, and at exit: frames presented, updates, game and wall time since the last.
    void reportFrameStats(bool atExit);

    std::shared_ptr<NSTimer> mTimer;
    bool mUpdateFailureLogged = false;
    struct FrameStats
    {
        uint64_t presented = 0, updates = 0;
        double gameTime = 0, at = -1;
    };
    FrameStats mStats;
    FrameStats mReported;
    double mStatsInterval = -1;
};
