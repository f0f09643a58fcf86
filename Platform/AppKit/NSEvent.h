#pragma once

#include "Platform/Foundation/NSGeometry.h"

#include <cstdint>
#include <string>

class NSWindow;

enum NSEventType
{
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeScrollWheel = 22,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
};

enum NSEventModifierFlags : unsigned
{
    NSEventModifierFlagShift = 1u << 17,
    NSEventModifierFlagControl = 1u << 18,
    NSEventModifierFlagOption = 1u << 19,
    NSEventModifierFlagCommand = 1u << 20,
};

// One input event as the window receives it. Key codes are the physical key's SDL scancode.
// Locations are window coordinates: from the bottom-left of the content area, y upwards.
class NSEvent
{
public:
    NSEventType type = NSEventTypeKeyDown;
    uint16_t keyCode = 0;
    unsigned modifierFlags = 0;
    bool isARepeat = false;
    // The key's character without modifiers ("f" for Ctrl+F), empty for keys without one.
    std::u16string charactersIgnoringModifiers;
    NSPoint locationInWindow;
    int clickCount = 0;
    double deltaY = 0;
    NSWindow* window = nullptr;
};
