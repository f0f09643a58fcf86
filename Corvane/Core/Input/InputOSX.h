#pragma once

#include "Corvane/Core/Input/InputListener.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace input
{

// The window's input, queued as it arrives and handed to the listener once per frame.
// Key codes are the platform's physical key codes (Platform/AppKit/KeyCodes.h).
class InputOSX
{
public:
    enum EventType : int
    {
        KeyDownEvent = 0,
        KeyUpEvent = 1,
        CharEvent = 2,
        MouseDownEvent = 3,
        MouseUpEvent = 4,
        MouseMoveEvent = 5,
        MouseDragEvent = 6,
        WheelEvent = 7,
    };

    struct tInputEvent
    {
        int type = 0;
        KeyboardButton key = KEY_UNKNOWN;
        // The UTF-16 unit of a character event, the units of a wheel event.
        uint16_t value = 0;
        Point point;
    };

    InputOSX(InputListener* listener, CoordConverter* converter);

    void OnKeyDown(uint16_t keyCode);
    void OnKeyUp(uint16_t keyCode);
    void OnChar(uint16_t unit);
    void OnMouseDown(const Point& windowPoint);
    void OnMouseUp(const Point& windowPoint);
    void OnMouseMove(const Point& windowPoint);
    void OnMouseDrag(const Point& windowPoint);
    void OnMouseWheel(float deltaY);

    // Hands every queued event to the listener in order, events queued meanwhile included.
    void DispatchEvents();

    const std::deque<tInputEvent>& GetQueue() const { return m_queue; }
    const Point& GetLastPointerPosition() const { return m_lastPointer; }
    // The engine key for a platform key code (KEY_UNKNOWN for keys without one).
    KeyboardButton GetKey(uint16_t keyCode) const;

    // Wheel units of a scroll delta: hundredths, truncated toward zero, clamped to 16 bits.
    static int16_t WheelUnits(float deltaY);

private:
    void Key(int type, uint16_t keyCode);
    void Mouse(int type, const Point& windowPoint);

    // A deque: events leave from the front.
    std::deque<tInputEvent> m_queue;
    InputListener* m_listener;
    CoordConverter* m_converter;
    std::vector<KeyboardButton> m_keys;
    Point m_lastPointer;
};

InputOSX* CreateInputOSX(InputListener* listener, CoordConverter* converter);

} // namespace input
