#pragma once

#include "Platform/AppKit/NSApplication.h"
#include "Platform/Foundation/NSRunLoop.h"

#include <memory>

// The system application's delegate: builds the menu, starts the engine and drives it from a
// repeating 1/60 s timer.
class AppDelegate : public NSApplicationDelegate
{
public:
    // The fixed step of every update.
    static constexpr float kUpdateStep = 1.0f / 60.0f;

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
    std::shared_ptr<NSTimer> mTimer;
    bool mUpdateFailureLogged = false;
};
