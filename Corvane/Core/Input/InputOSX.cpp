/*
 * Turns window input into engine events, queues them, and replays them to one listener in arrival
 * order. Key codes go through a lookup table filled in the constructor, and pointer positions are
 * converted to scene coordinates as they arrive. Key, Mouse, OnChar and OnMouseWheel only append
 * to the queue; the listener is called from DispatchEvents alone.
 */
#include "Corvane/Core/Input/InputOSX.h"

#include "Platform/AppKit/KeyCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace input
{
namespace
{

// Physical key -> engine key, as the desktop original maps the same keys: the quote key gives
// the double quote (34), and the grave accent, F9 to F12, keypad equals, clear (Num Lock here),
// Insert and the modifiers give nothing.
constexpr std::pair<KeyCode, int> kKeyTable[] = {
    {kKeyCodeA, 97},
    {kKeyCodeB, 98},
    {kKeyCodeC, 99},
    {kKeyCodeD, 100},
    {kKeyCodeE, 101},
    {kKeyCodeF, 102},
    {kKeyCodeG, 103},
    {kKeyCodeH, 104},
    {kKeyCodeI, 105},
    {kKeyCodeJ, 106},
    {kKeyCodeK, 107},
    {kKeyCodeL, 108},
    {kKeyCodeM, 109},
    {kKeyCodeN, 110},
    {kKeyCodeO, 111},
    {kKeyCodeP, 112},
    {kKeyCodeQ, 113},
    {kKeyCodeR, 114},
    {kKeyCodeS, 115},
    {kKeyCodeT, 116},
    {kKeyCodeU, 117},
    {kKeyCodeV, 118},
    {kKeyCodeW, 119},
    {kKeyCodeX, 120},
    {kKeyCodeY, 121},
    {kKeyCodeZ, 122},
    {kKeyCodeDigit1, 49},
    {kKeyCodeDigit2, 50},
    {kKeyCodeDigit3, 51},
    {kKeyCodeDigit4, 52},
    {kKeyCodeDigit5, 53},
    {kKeyCodeDigit6, 54},
    {kKeyCodeDigit7, 55},
    {kKeyCodeDigit8, 56},
    {kKeyCodeDigit9, 57},
    {kKeyCodeDigit0, 48},
    {kKeyCodeReturn, 13},
    {kKeyCodeEscape, 27},
    {kKeyCodeBackspace, 8},
    {kKeyCodeTab, 9},
    {kKeyCodeSpace, 32},
    {kKeyCodeMinus, 45},
    {kKeyCodeEquals, 61},
    {kKeyCodeLeftBracket, 91},
    {kKeyCodeRightBracket, 93},
    {kKeyCodeBackslash, 92},
    // The ISO key left of Return sits where the backslash key is.
    {kKeyCodeNonUSHash, 92},
    {kKeyCodeSemicolon, 59},
    {kKeyCodeApostrophe, 34},
    {kKeyCodeComma, 44},
    {kKeyCodePeriod, 46},
    {kKeyCodeSlash, 47},
    {kKeyCodeF1, 282},
    {kKeyCodeF2, 283},
    {kKeyCodeF3, 284},
    {kKeyCodeF4, 285},
    {kKeyCodeF5, 286},
    {kKeyCodeF6, 287},
    {kKeyCodeF7, 288},
    {kKeyCodeF8, 289},
    // Print Screen is the key that the desktop original knows as F13.
    {kKeyCodePrintScreen, 316},
    {kKeyCodeF13, 316},
    {kKeyCodeHome, 278},
    {kKeyCodePageUp, 280},
    {kKeyCodeDelete, 127},
    {kKeyCodeEnd, 279},
    {kKeyCodePageDown, 281},
    {kKeyCodeRight, 275},
    {kKeyCodeLeft, 276},
    {kKeyCodeDown, 274},
    {kKeyCodeUp, 273},
    {kKeyCodeKeypadDivide, 267},
    {kKeyCodeKeypadMultiply, 268},
    {kKeyCodeKeypadMinus, 269},
    {kKeyCodeKeypadPlus, 270},
    {kKeyCodeKeypadEnter, 271},
    {kKeyCodeKeypad1, 257},
    {kKeyCodeKeypad2, 258},
    {kKeyCodeKeypad3, 259},
    {kKeyCodeKeypad4, 260},
    {kKeyCodeKeypad5, 261},
    {kKeyCodeKeypad6, 262},
    {kKeyCodeKeypad7, 263},
    {kKeyCodeKeypad8, 264},
    {kKeyCodeKeypad9, 265},
    {kKeyCodeKeypad0, 256},
    {kKeyCodeKeypadPeriod, 266},
};

// Platform codes index the table directly, so each code in kKeyTable has to be below this size;
// the constructor does not check it.
constexpr size_t kKeyTableSize = 256;

} // namespace

// The table starts out as KEY_UNKNOWN throughout, so a code absent from kKeyTable maps to that.
// The listener and the converter are not deleted here and have to outlive their use by this
// object.
InputOSX::InputOSX(InputListener* listener, CoordConverter* converter)
    : m_listener(listener), m_converter(converter), m_keys(kKeyTableSize, KEY_UNKNOWN)
{
    for (const auto& [code, key] : kKeyTable)
        m_keys[code] = static_cast<KeyboardButton>(key);
}

// The caller owns the returned object and deletes it.
InputOSX* CreateInputOSX(InputListener* listener, CoordConverter* converter)
{
    return new InputOSX(listener, converter);
}

KeyboardButton InputOSX::GetKey(uint16_t keyCode) const
{
    return keyCode < m_keys.size() ? m_keys[keyCode] : KEY_UNKNOWN;
}

// A delta of 1.5 gives 150, -0.257 gives -25, and 400 gives 40000, which is clamped to 32767.
int16_t InputOSX::WheelUnits(float deltaY)
{
    const float units = std::trunc(deltaY * 100.0f);
    // std::clamp would pass a NaN through, and converting a NaN to an integer is undefined
    // behaviour, so it becomes 0 first.
    if (std::isnan(units))
        return 0;
    constexpr float lo = std::numeric_limits<int16_t>::min();
    constexpr float hi = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(std::clamp(units, lo, hi));
}

// A code beyond the table is dropped, while a code inside it without an engine key is still
// queued, as KEY_UNKNOWN.
void InputOSX::Key(int type, uint16_t keyCode)
{
    if (keyCode >= m_keys.size())
        return;
    tInputEvent e;
    e.type = type;
    e.key = m_keys[keyCode];
    m_queue.push_back(e);
}

void InputOSX::OnKeyDown(uint16_t keyCode)
{
    Key(KeyDownEvent, keyCode);
}

void InputOSX::OnKeyUp(uint16_t keyCode)
{
    Key(KeyUpEvent, keyCode);
}

// The unit is queued as it comes, so a character outside the 16-bit range arrives as two events,
// one per surrogate.
void InputOSX::OnChar(uint16_t unit)
{
    tInputEvent e;
    e.type = CharEvent;
    e.value = unit;
    m_queue.push_back(e);
}

void InputOSX::Mouse(int type, const Point& windowPoint)
{
    tInputEvent e;
    e.type = type;
    // Converting now rather than at dispatch ties the point to the converter's state when the
    // event happened. Without a converter the window point is used unchanged.
    e.point = m_converter ? m_converter->ConvertToScene(windowPoint) : windowPoint;
    // This moves on as soon as the event is queued, so it can be ahead of what the listener has
    // seen.
    m_lastPointer = e.point;
    m_queue.push_back(e);
}

void InputOSX::OnMouseDown(const Point& windowPoint)
{
    Mouse(MouseDownEvent, windowPoint);
}

void InputOSX::OnMouseUp(const Point& windowPoint)
{
    Mouse(MouseUpEvent, windowPoint);
}

void InputOSX::OnMouseMove(const Point& windowPoint)
{
    Mouse(MouseMoveEvent, windowPoint);
}

void InputOSX::OnMouseDrag(const Point& windowPoint)
{
    Mouse(MouseDragEvent, windowPoint);
}

void InputOSX::OnMouseWheel(float deltaY)
{
    tInputEvent e;
    e.type = WheelEvent;
    // The signed units travel in the unsigned value field and are cast back at dispatch: -150 is
    // stored as 65386 and comes out as -150 again.
    e.value = static_cast<uint16_t>(WheelUnits(deltaY));
    m_queue.push_back(e);
}

void InputOSX::DispatchEvents()
{
    while (!m_queue.empty())
    {
        // The event is copied and popped before the listener runs, so a listener that queues more
        // input or dispatches again does not meet the same event twice.
        const tInputEvent e = m_queue.front();
        m_queue.pop_front();
        // Without a listener the queue is still emptied, so old events do not pile up.
        if (!m_listener)
            continue;
        switch (e.type)
        {
        case KeyDownEvent:
            m_listener->OnKeyDown(e.key);
            break;
        case KeyUpEvent:
            m_listener->OnKeyUp(e.key);
            break;
        case CharEvent:
            m_listener->OnKeyChar(e.value);
            break;
        case MouseDownEvent:
            // The queued event carries no button, so presses and releases are both reported as the
            // left one.
            m_listener->OnMouseDown(e.point, MOUSE_LEFT);
            break;
        case MouseUpEvent:
            m_listener->OnMouseUp(e.point, MOUSE_LEFT);
            break;
        case MouseMoveEvent:
            m_listener->OnMouseMove(e.point);
            break;
        case MouseDragEvent:
            m_listener->OnMouseDrag(e.point);
            break;
        case WheelEvent:
            // Wheel events store no position; the listener gets (0, 0), not the last pointer
            // position.
            m_listener->OnMouseWheel(Point(0, 0), static_cast<int16_t>(e.value));
            break;
        default:
            break;
        }
    }
}

} // namespace input
