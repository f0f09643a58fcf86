#pragma once

// Window level keys and the levels they stand for. Levels only order our own windows here.
enum CGWindowLevelKey
{
    kCGBaseWindowLevelKey = 0,
    kCGMinimumWindowLevelKey = 1,
    kCGDesktopWindowLevelKey = 2,
    kCGBackstopMenuLevelKey = 3,
    kCGNormalWindowLevelKey = 4,
    kCGFloatingWindowLevelKey = 5,
    kCGTornOffMenuWindowLevelKey = 6,
    kCGDockWindowLevelKey = 7,
    kCGMainMenuWindowLevelKey = 8,
};

inline int CGWindowLevelForKey(CGWindowLevelKey key)
{
    switch (key)
    {
    case kCGNormalWindowLevelKey:
        return 0;
    case kCGFloatingWindowLevelKey:
    case kCGTornOffMenuWindowLevelKey:
        return 3;
    case kCGDockWindowLevelKey:
        return 20;
    case kCGMainMenuWindowLevelKey:
        return 24;
    default:
        return -20;
    }
}
