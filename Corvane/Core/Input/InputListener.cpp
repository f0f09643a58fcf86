/*
 * Supplies log-writing bodies for the mouse and key operations that the header declares pure
 * virtual. A derived class still has to override them, and can call these by qualified name, such
 * as InputListener::OnMouseDown, to get the trace. Each one writes a line and returns CV_OK
 * without touching any state.
 */
#include "Corvane/Core/Input/InputListener.h"

#include "Corvane/Core/Base/Log.h"

namespace input
{
namespace
{

// A value other than 1 or 3 gives an empty name, so the log line still prints.
const wchar_t* ButtonName(MouseButton button)
{
    switch (button)
    {
    case MOUSE_LEFT:
        return L"left";
    case MOUSE_RIGHT:
        return L"right";
    default:
        return L"";
    }
}

// The cast drops the fraction toward zero for the %d formats: 12.7 logs as 12 and -0.5 as 0.
int X(const Point& p)
{
    return static_cast<int>(p.x);
}

int Y(const Point& p)
{
    return static_cast<int>(p.y);
}

} // namespace

CVResultEnum InputListener::OnMouseDown(const Point& point, MouseButton button)
{
    CV_LOG(L"MouseDown(%d : %d, %s)\n", X(point), Y(point), ButtonName(button));
    return CV_OK;
}

CVResultEnum InputListener::OnMouseUp(const Point& point, MouseButton button)
{
    CV_LOG(L"MouseUp(%d : %d, %s)\n", X(point), Y(point), ButtonName(button));
    return CV_OK;
}

CVResultEnum InputListener::OnMouseDoubleClick(const Point& point, MouseButton button)
{
    CV_LOG(L"MouseDoubleClick(%d : %d, %s)\n", X(point), Y(point), ButtonName(button));
    return CV_OK;
}

CVResultEnum InputListener::OnMouseMove(const Point& point)
{
    CV_LOG(L"MouseMove(%d : %d)\n", X(point), Y(point));
    return CV_OK;
}

CVResultEnum InputListener::OnMouseDrag(const Point& point)
{
    CV_LOG(L"MouseDrag(%d : %d)\n", X(point), Y(point));
    return CV_OK;
}

CVResultEnum InputListener::OnMouseWheel(const Point& point, int16_t units)
{
    CV_LOG(L"MouseWheel(%d : %d, %d units)\n", X(point), Y(point), static_cast<int>(units));
    return CV_OK;
}

CVResultEnum InputListener::OnKeyDown(KeyboardButton /*key*/)
{
    CV_LOG(L"KeyDown('')\n");
    return CV_OK;
}

CVResultEnum InputListener::OnKeyUp(KeyboardButton /*key*/)
{
    CV_LOG(L"KeyUp('')\n");
    return CV_OK;
}

CVResultEnum InputListener::OnKeyChar(uint16_t unit)
{
    CV_LOG(L"KeyChar('%s')\n", static_cast<wchar_t>(unit));
    return CV_OK;
}

} // namespace input
