#pragma once

#include "Corvane/Core/Widget/Widget.h"

namespace layer
{
class RectHitLayer;
}

namespace widget
{

// A top-level widget, the unit the frame manager stacks, activates and routes input to. Its
// widget layer is a rectangle hit layer it owns; the rectangle starts empty, so until it is set
// only the layers of the frame's widgets can be hit. Keys go to the focus widget's listener, the
// frame itself at first. The over and focus widgets are not owned; removing a widget with
// clearFrameRefs makes the frame forget them.
class Frame : public Widget
{
public:
    struct HitRect
    {
        float x = 0, y = 0, width = 0, height = 0;
    };

    Frame();

    CV_WIDGET_TYPE_ID(Widget)
    virtual CVResultEnum OnSetActive() { return CV_OK; }
    virtual CVResultEnum OnSetInactive() { return CV_OK; }
    // Boards and dialogs build their content here, before they are shown.
    virtual CVResultEnum Init() { return CV_OK; }

    // On the widget layer while it is a rectangle hit layer (a subclass may replace it).
    void SetHitRect(float x, float y, float width, float height);
    HitRect GetHitRect() const;
    layer::RectHitLayer* GetHitLayer() const;

    // OnSetActive or OnSetInactive when the value changes.
    CVResultEnum SetActive(bool active);
    bool IsActive() const { return m_active; }
    // Moves the over state: the old widget and its ancestors that the new one does not share are
    // told first, then the new widget and its own ancestors, nearest first. A new over widget makes
    // this the frame manager's over frame.
    CVResultEnum SetOverWidget(Widget* widget);
    Widget* GetOverWidget() const { return m_overWidget; }
    void SetFocusWidget(Widget* widget) { m_focusWidget = widget; }
    Widget* GetFocusWidget() const { return m_focusWidget; }
    // Clears the over, focus and mouse-capture references to widget.
    CVResultEnum ForgetWidget(Widget* widget);
    FrameManager* GetFrameManager() const { return m_frameManager; }

    // The widget layer's tree.
    CVResultEnum Draw(render::Graphics* graphics);

    // To the focus widget's listener; 0 without one.
    CVResultEnum OnKeyDown(input::KeyboardButton key);
    CVResultEnum OnKeyUp(input::KeyboardButton key);
    CVResultEnum OnKeyChar(wchar_t unit);

    // A hit test of the widget layer at a scene point; handled is set when a listener took the
    // event. A double click is tested as a press. The result is a listener's error.
    CVResultEnum HitTestMouseDown(const input::Point& point, input::MouseButton button, bool& handled);
    CVResultEnum HitTestMouseUp(const input::Point& point, input::MouseButton button, bool& handled);
    CVResultEnum HitTestMouseDoubleClick(const input::Point& point, input::MouseButton button, bool& handled);
    CVResultEnum HitTestMouseMove(const input::Point& point, bool& handled);
    CVResultEnum HitTestMouseDrag(const input::Point& point, bool& handled);
    CVResultEnum HitTestMouseWheel(const input::Point& point, int16_t delta, bool& handled);

private:
    friend class FrameManager;

    WidgetListener* FocusListener() const;

    FrameManager* m_frameManager = nullptr;
    bool m_active = false;
    Widget* m_overWidget = nullptr;
    Widget* m_focusWidget = nullptr;
};

} // namespace widget
