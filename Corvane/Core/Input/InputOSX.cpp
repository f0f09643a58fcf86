#include "Corvane/Core/Input/InputOSX.h"

#include <SDL2/SDL_scancode.h>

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
constexpr std::pair<SDL_Scancode, int> kKeyTable[] = {
    {SDL_SCANCODE_A, 97},
    {SDL_SCANCODE_B, 98},
    {SDL_SCANCODE_C, 99},
    {SDL_SCANCODE_D, 100},
    {SDL_SCANCODE_E, 101},
    {SDL_SCANCODE_F, 102},
    {SDL_SCANCODE_G, 103},
    {SDL_SCANCODE_H, 104},
    {SDL_SCANCODE_I, 105},
    {SDL_SCANCODE_J, 106},
    {SDL_SCANCODE_K, 107},
    {SDL_SCANCODE_L, 108},
    {SDL_SCANCODE_M, 109},
    {SDL_SCANCODE_N, 110},
    {SDL_SCANCODE_O, 111},
    {SDL_SCANCODE_P, 112},
    {SDL_SCANCODE_Q, 113},
    {SDL_SCANCODE_R, 114},
    {SDL_SCANCODE_S, 115},
    {SDL_SCANCODE_T, 116},
    {SDL_SCANCODE_U, 117},
    {SDL_SCANCODE_V, 118},
    {SDL_SCANCODE_W, 119},
    {SDL_SCANCODE_X, 120},
    {SDL_SCANCODE_Y, 121},
    {SDL_SCANCODE_Z, 122},
    {SDL_SCANCODE_1, 49},
    {SDL_SCANCODE_2, 50},
    {SDL_SCANCODE_3, 51},
    {SDL_SCANCODE_4, 52},
    {SDL_SCANCODE_5, 53},
    {SDL_SCANCODE_6, 54},
    {SDL_SCANCODE_7, 55},
    {SDL_SCANCODE_8, 56},
    {SDL_SCANCODE_9, 57},
    {SDL_SCANCODE_0, 48},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_MINUS, 45},
    {SDL_SCANCODE_EQUALS, 61},
    {SDL_SCANCODE_LEFTBRACKET, 91},
    {SDL_SCANCODE_RIGHTBRACKET, 93},
    {SDL_SCANCODE_BACKSLASH, 92},
    // The ISO key left of Return sits where the backslash key is.
    {SDL_SCANCODE_NONUSHASH, 92},
    {SDL_SCANCODE_SEMICOLON, 59},
    {SDL_SCANCODE_APOSTROPHE, 34},
    {SDL_SCANCODE_COMMA, 44},
    {SDL_SCANCODE_PERIOD, 46},
    {SDL_SCANCODE_SLASH, 47},
    {SDL_SCANCODE_F1, 282},
    {SDL_SCANCODE_F2, 283},
    {SDL_SCANCODE_F3, 284},
    {SDL_SCANCODE_F4, 285},
    {SDL_SCANCODE_F5, 286},
    {SDL_SCANCODE_F6, 287},
    {SDL_SCANCODE_F7, 288},
    {SDL_SCANCODE_F8, 289},
    // Print Screen is the key that the desktop original knows as F13.
    {SDL_SCANCODE_PRINTSCREEN, 316},
    {SDL_SCANCODE_F13, 316},
    {SDL_SCANCODE_HOME, 278},
    {SDL_SCANCODE_PAGEUP, 280},
    {SDL_SCANCODE_DELETE, 127},
    {SDL_SCANCODE_END, 279},
    {SDL_SCANCODE_PAGEDOWN, 281},
    {SDL_SCANCODE_RIGHT, 275},
    {SDL_SCANCODE_LEFT, 276},
    {SDL_SCANCODE_DOWN, 274},
    {SDL_SCANCODE_UP, 273},
    {SDL_SCANCODE_KP_DIVIDE, 267},
    {SDL_SCANCODE_KP_MULTIPLY, 268},
    {SDL_SCANCODE_KP_MINUS, 269},
    {SDL_SCANCODE_KP_PLUS, 270},
    {SDL_SCANCODE_KP_ENTER, 271},
    {SDL_SCANCODE_KP_1, 257},
    {SDL_SCANCODE_KP_2, 258},
    {SDL_SCANCODE_KP_3, 259},
    {SDL_SCANCODE_KP_4, 260},
    {SDL_SCANCODE_KP_5, 261},
    {SDL_SCANCODE_KP_6, 262},
    {SDL_SCANCODE_KP_7, 263},
    {SDL_SCANCODE_KP_8, 264},
    {SDL_SCANCODE_KP_9, 265},
    {SDL_SCANCODE_KP_0, 256},
    {SDL_SCANCODE_KP_PERIOD, 266},
};

constexpr size_t kKeyTableSize = 256;

} // namespace

InputOSX::InputOSX(InputListener* listener, CoordConverter* converter)
    : m_listener(listener), m_converter(converter), m_keys(kKeyTableSize, KEY_UNKNOWN)
{
    for (const auto& [code, key] : kKeyTable)
        m_keys[code] = static_cast<KeyboardButton>(key);
}

InputOSX* CreateInputOSX(InputListener* listener, CoordConverter* converter)
{
    return new InputOSX(listener, converter);
}

KeyboardButton InputOSX::GetKey(uint16_t keyCode) const
{
    return keyCode < m_keys.size() ? m_keys[keyCode] : KEY_UNKNOWN;
}

int16_t InputOSX::WheelUnits(float deltaY)
{
    const float units = std::trunc(deltaY * 100.0f);
    if (std::isnan(units))
        return 0;
    constexpr float lo = std::numeric_limits<int16_t>::min();
    constexpr float hi = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(std::clamp(units, lo, hi));
}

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
    e.point = m_converter ? m_converter->ConvertToScene(windowPoint) : windowPoint;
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
    e.value = static_cast<uint16_t>(WheelUnits(deltaY));
    m_queue.push_back(e);
}

void InputOSX::DispatchEvents()
{
    while (!m_queue.empty())
    {
        const tInputEvent e = m_queue.front();
        m_queue.pop_front();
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
            m_listener->OnMouseWheel(Point(0, 0), static_cast<int16_t>(e.value));
            break;
        default:
            break;
        }
    }
}

} // namespace input
