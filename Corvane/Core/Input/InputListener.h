#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Point.h"

#include <cstdint>
#include <vector>

namespace input
{

// Engine key codes, numbered as SDL 1.2 key symbols: ASCII for printable keys.
enum KeyboardButton : int
{
    KEY_UNKNOWN = 0,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_QUOTEDBL = 34,
    KEY_COMMA = 44,
    KEY_MINUS = 45,
    KEY_PERIOD = 46,
    KEY_SLASH = 47,
    KEY_0 = 48,
    KEY_9 = 57,
    KEY_SEMICOLON = 59,
    KEY_EQUALS = 61,
    KEY_LEFTBRACKET = 91,
    KEY_BACKSLASH = 92,
    KEY_RIGHTBRACKET = 93,
    KEY_A = 97,
    KEY_Z = 122,
    KEY_DELETE = 127,
    KEY_KP0 = 256,
    KEY_KP9 = 265,
    KEY_KP_PERIOD = 266,
    KEY_KP_DIVIDE = 267,
    KEY_KP_MULTIPLY = 268,
    KEY_KP_MINUS = 269,
    KEY_KP_PLUS = 270,
    KEY_KP_ENTER = 271,
    KEY_UP = 273,
    KEY_DOWN = 274,
    KEY_RIGHT = 275,
    KEY_LEFT = 276,
    KEY_HOME = 278,
    KEY_END = 279,
    KEY_PAGEUP = 280,
    KEY_PAGEDOWN = 281,
    KEY_F1 = 282,
    KEY_F8 = 289,
    KEY_PRINT = 316,
};

// 1 is the left button, 3 the right one.
enum MouseButton : int
{
    MOUSE_LEFT = 1,
    MOUSE_RIGHT = 3,
};

using Point = math::Point2<float>;

struct Touch
{
    int id = 0;
    Point point;
};
using TouchList = std::vector<Touch>;

// Receives engine input. Points are logical coordinates. The mouse and key operations have
// bodies that write the event to the main log, for derived classes that want a trace.
class InputListener
{
public:
    virtual ~InputListener() = default;

    virtual CVResultEnum OnMouseDown(const Point& point, MouseButton button) = 0;
    virtual CVResultEnum OnMouseUp(const Point& point, MouseButton button) = 0;
    virtual CVResultEnum OnMouseDoubleClick(const Point& point, MouseButton button) = 0;
    virtual CVResultEnum OnMouseMove(const Point& point) = 0;
    virtual CVResultEnum OnMouseDrag(const Point& point) = 0;
    virtual CVResultEnum OnMouseWheel(const Point& point, int16_t units) = 0;
    virtual CVResultEnum OnMouseLeave() = 0;
    virtual CVResultEnum OnKeyDown(KeyboardButton key) = 0;
    virtual CVResultEnum OnKeyUp(KeyboardButton key) = 0;
    virtual CVResultEnum OnKeyChar(uint16_t unit) = 0;
    virtual CVResultEnum OnTouchesBegan(const TouchList& touches) = 0;
    virtual CVResultEnum OnTouchesMoved(const TouchList& touches) = 0;
    virtual CVResultEnum OnTouchesEnded(const TouchList& touches) = 0;
    virtual CVResultEnum OnTouchesCancelled(const TouchList& touches) = 0;
};

// Turns a window point (from the top-left of the content area) into logical scene coordinates.
class CoordConverter
{
public:
    virtual ~CoordConverter() = default;
    virtual Point ConvertToScene(const Point& windowPoint) = 0;
    // A window point of a turned device to the upright window; the default keeps it.
    virtual Point ApplyOrientation(const Point& point, int /*orientation*/) { return point; }
};

} // namespace input
