/*
 * Tracks, for one top-level widget, what the pointer is over and what receives the keys, and
 * passes events on. Mouse events are hit tests through the layer tree, while keys skip the tree
 * and go straight to the focus widget's listener. The over state is kept together with the frame
 * manager: a frame that gains an over widget reports itself, and the manager then clears the over
 * widget of the frame that had it before.
 */
#include "Corvane/Core/Widget/Frame.h"

#include "Corvane/Core/Layer/RectHitLayer.h"
#include "Corvane/Core/Widget/FrameManager.h"

#include <vector>

namespace widget
{

namespace
{

// parent, grandparent, ... up to the root.
std::vector<Widget*> AncestorsOf(const Widget* widget)
{
    // The widget itself is not in its chain, and null gives an empty one.
    std::vector<Widget*> chain;
    for (Widget* w = widget ? widget->GetParent() : nullptr; w; w = w->GetParent())
        chain.push_back(w);
    return chain;
}

} // namespace

Frame::Frame()
{
    SetLayer(new layer::RectHitLayer, true, true);
    m_frame = this;
    m_focusWidget = this;
}

layer::RectHitLayer* Frame::GetHitLayer() const
{
    // Null once a subclass has set another kind of layer, so callers check the result.
    return dynamic_cast<layer::RectHitLayer*>(m_layer);
}

void Frame::SetHitRect(float x, float y, float width, float height)
{
    if (layer::RectHitLayer* hit = GetHitLayer())
        hit->SetRect(x, y, width, height);
}

Frame::HitRect Frame::GetHitRect() const
{
    const layer::RectHitLayer* hit = GetHitLayer();
    if (!hit)
        return {};
    const float* r = hit->GetRect();
    return {r[0], r[1], r[2], r[3]};
}

CVResultEnum Frame::SetActive(bool active)
{
    if (active == m_active)
        return CV_OK;
    // Stored before the hook runs, so a hook that asks for the same value again returns at once.
    m_active = active;
    return active ? OnSetActive() : OnSetInactive();
}

CVResultEnum Frame::SetOverWidget(Widget* widget)
{
    if (widget == m_overWidget)
        return CV_OK;
    Widget* old = m_overWidget;
    // Vectors, not fixed arrays: trees may be of any depth.
    std::vector<Widget*> newChain = AncestorsOf(widget);
    std::vector<Widget*> oldChain = AncestorsOf(old);
    // Both chains end at their root, so shared ancestors are stripped from the back. Moving from a
    // button in panel P to one in panel Q of frame F compares P, F with Q, F: F is dropped and
    // hears nothing, P is told it was left and Q that it was entered.
    while (!newChain.empty() && !oldChain.empty() && newChain.back() == oldChain.back())
    {
        newChain.pop_back();
        oldChain.pop_back();
    }

    if (old)
    {
        // The second argument is false for the widget directly under the pointer and true for its
        // ancestors. If a call fails here, the old widget stays the over widget.
        if (const CVResultEnum r = old->SetOverState(false, false); r != CV_OK)
            return r;
        for (Widget* w : oldChain)
            if (const CVResultEnum r = w->SetOverState(false, true); r != CV_OK)
                return r;
    }
    m_overWidget = widget;
    if (!widget)
        return CV_OK;
    // Done before the new widget is told, so the widget left in another frame hears of it first.
    // The manager calls that frame with null, which returns above and does not come back here.
    if (m_frameManager)
        if (const CVResultEnum r = m_frameManager->SetOverFrame(this); r != CV_OK)
            return r;
    if (const CVResultEnum r = widget->SetOverState(true, false); r != CV_OK)
        return r;
    for (Widget* w : newChain)
        if (const CVResultEnum r = w->SetOverState(true, true); r != CV_OK)
            return r;
    return CV_OK;
}

CVResultEnum Frame::ForgetWidget(Widget* widget)
{
    // Goes through SetOverWidget so that the widget and its ancestors are told that the pointer
    // left.
    if (widget == m_overWidget)
        if (const CVResultEnum r = SetOverWidget(nullptr); r != CV_OK)
            return r;
    if (widget && widget == m_focusWidget)
        m_focusWidget = nullptr;
    // A widget taken out of the frame must not keep the mouse: its owner may delete it next.
    if (widget && m_frameManager && m_frameManager->GetMouseCapture().widget == widget)
        return m_frameManager->ReleaseMouseCapture(false);
    return CV_OK;
}

CVResultEnum Frame::Draw(render::Graphics* graphics)
{
    return m_layer ? m_layer->DrawTree(graphics) : CV_OK;
}

WidgetListener* Frame::FocusListener() const
{
    // Looked up for each key, so a change of focus or listener counts from the next key on.
    return m_focusWidget ? m_focusWidget->GetListener() : nullptr;
}

CVResultEnum Frame::OnKeyDown(input::KeyboardButton key)
{
    WidgetListener* l = FocusListener();
    return l ? l->OnKeyDown(key) : CV_OK;
}

CVResultEnum Frame::OnKeyUp(input::KeyboardButton key)
{
    WidgetListener* l = FocusListener();
    return l ? l->OnKeyUp(key) : CV_OK;
}

CVResultEnum Frame::OnKeyChar(wchar_t unit)
{
    WidgetListener* l = FocusListener();
    return l ? l->OnKeyChar(unit) : CV_OK;
}

CVResultEnum Frame::HitTestMouseDown(const input::Point& point, input::MouseButton button, bool& handled)
{
    return layer::HitTestTree(m_layer, point.x, point.y, layer::OnMouseDown{button}, handled);
}

CVResultEnum Frame::HitTestMouseUp(const input::Point& point, input::MouseButton button, bool& handled)
{
    return layer::HitTestTree(m_layer, point.x, point.y, layer::OnMouseUp{button}, handled);
}

CVResultEnum Frame::HitTestMouseDoubleClick(const input::Point& point, input::MouseButton button, bool& handled)
{
    // Listeners get the same event as for a plain press and cannot tell the second click apart.
    return layer::HitTestTree(m_layer, point.x, point.y, layer::OnMouseDown{button}, handled);
}

CVResultEnum Frame::HitTestMouseMove(const input::Point& point, bool& handled)
{
    return layer::HitTestTree(m_layer, point.x, point.y, layer::OnMouseMove{}, handled);
}

CVResultEnum Frame::HitTestMouseDrag(const input::Point& point, bool& handled)
{
    return layer::HitTestTree(m_layer, point.x, point.y, layer::OnMouseDrag{}, handled);
}

CVResultEnum Frame::HitTestMouseWheel(const input::Point& point, int16_t delta, bool& handled)
{
    return layer::HitTestTree(m_layer, point.x, point.y, layer::OnMouseWheel{delta}, handled);
}

} // namespace widget
