/*
 * Keeps the widget tree in step with its layers, frame pointers and disabled flags, and turns
 * layer hit tests into widget events. Changes of frame, manager and disabled state travel down the
 * tree, a widget's listener before its children. Pointer events enter through the hit-test
 * listeners, which look up the frame through their owner and skip the owner's handler while it is
 * disabled. A press may also start a capture; the WidgetListener defaults then handle its moves,
 * drags and release. A result other than CV_OK ends a walk at once, and steps already taken are
 * not rolled back.
 */
#include "Corvane/Core/Widget/Widget.h"

#include "Corvane/Core/Base/Delegate.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/FrameManager.h"

#include <algorithm>

namespace widget
{

namespace
{

using DrawHook = base::MemberDelegate2<WidgetListener, CVResultEnum, render::Graphics*, layer::Layer*>;

// The first non-zero result of f over the children, in order.
template <class F> CVResultEnum ForEachChild(const WidgetContainer::Children& children, F f)
{
    // By index: a listener may change the list while it is walked.
    for (size_t i = 0; i < children.size(); ++i)
        if (const CVResultEnum r = f(children[i]); r != CV_OK)
            return r;
    return CV_OK;
}

// A missing owner, frame or manager counts as success, so a press on a detached widget goes on to
// the remaining checks.
CVResultEnum ActivateFrameOf(const Widget* owner)
{
    Frame* frame = owner ? owner->GetFrame() : nullptr;
    FrameManager* manager = frame ? frame->GetFrameManager() : nullptr;
    return manager ? manager->SetActiveFrame(frame) : CV_OK;
}

CVResultEnum SetOverIn(Widget* owner, Widget* over)
{
    Frame* frame = owner ? owner->GetFrame() : nullptr;
    return frame ? frame->SetOverWidget(over) : CV_OK;
}

} // namespace

// [SECTION] Capture record

math::Point3 CaptureData::ToLocal(const input::Point& scenePoint) const
{
    const math::Point3 scene(scenePoint.x, scenePoint.y, 0.0f);
    // With parentSpace the result is in the coordinates of the layer's parent, which do not shift
    // when the layer itself is moved. A layer without a parent falls back to the scene point.
    const layer::Layer* space = layer ? (parentSpace ? layer->GetParent() : layer) : nullptr;
    if (!space)
        return scene;
    math::Point3 local;
    layer::Layer::SceneToLocal(space, scene, local);
    return local;
}

// [SECTION] Container

CVResultEnum WidgetContainer::AddWidget(Widget* child)
{
    m_children.push_back(child);
    return CV_OK;
}

CVResultEnum WidgetContainer::RemoveWidget(Widget* child, bool)
{
    // Only the first match is taken out, so a child added twice stays listed once. The child
    // itself is not deleted.
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return CV_FAIL;
    m_children.erase(it);
    return CV_OK;
}

CVResultEnum WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive)
{
    if (deleteWidgets || recursive)
    {
        for (Widget* child : m_children)
        {
            // The child's own list is emptied first, while the child that holds it is still alive.
            if (recursive)
                if (const CVResultEnum r = child->RemoveAllWidgets(deleteWidgets, true); r != CV_OK)
                    return r;
            if (deleteWidgets)
                delete child;
        }
    }
    m_children.clear();
    return CV_OK;
}

// [SECTION] Listener defaults

CVResultEnum WidgetListener::OnCapturedMouseUp(const CaptureData& capture, const math::Point3&, input::MouseButton)
{
    FrameManager* manager = capture.widget ? capture.widget->GetFrameManager() : nullptr;
    // During the capture, input went to the capture widget alone, so the refresh lets the over
    // states catch up with what is under the pointer now.
    return manager ? manager->ReleaseMouseCapture(true) : CV_OK;
}

CVResultEnum WidgetListener::OnCapturedMouseMove(const CaptureData& capture, const math::Point3& point)
{
    layer::Layer* layer = capture.widget ? capture.widget->GetLayer() : nullptr;
    if (!layer)
        return CV_OK;
    // The flag is needed for the call but not read afterwards: unlike a drag, a move that hits
    // nothing does not clear the over widget here.
    bool handled = false;
    return layer::HitTestTree(layer, point.x, point.y, layer::OnMouseMove{}, handled);
}

CVResultEnum WidgetListener::OnCapturedMouseDrag(const CaptureData& capture, const math::Point3& point)
{
    Widget* widget = capture.widget;
    layer::Layer* layer = widget ? widget->GetLayer() : nullptr;
    if (!layer)
        return CV_OK;
    // Handling an earlier drag may have moved layers, so the boxes are brought up to date from the
    // frame's layer before the hit test.
    Frame* frame = widget->GetFrame();
    if (frame && frame->GetLayer())
        frame->GetLayer()->UpdateBBoxTree();
    bool handled = false;
    if (const CVResultEnum r = layer::HitTestTree(layer, point.x, point.y, layer::OnMouseDrag{}, handled);
        r != CV_OK)
        return r;
    // Nothing in the captured widget's layer tree took the drag, so the frame loses its over
    // widget while the capture itself goes on.
    if (!handled && frame)
        return frame->SetOverWidget(nullptr);
    return CV_OK;
}

// [SECTION] Widget

Widget::~Widget()
{
    if (m_ownsLayer)
        delete m_layer;
}

CVResultEnum Widget::AddWidget(Widget* child)
{
    return AddWidget(child, nullptr);
}

// The child's layer may hang under parentLayer instead of this widget's own layer; the widget tree
// records this widget as the parent either way.
CVResultEnum Widget::AddWidget(Widget* child, layer::Layer* parentLayer)
{
    if (!child)
        return CV_FAIL;
    m_children.push_back(child);
    child->m_parent = this;
    // The frame is handed down before the manager because GetFrameManager goes through m_frame; a
    // listener told about the manager can then already reach it.
    if (m_frame)
    {
        if (const CVResultEnum r = child->SetFrame(m_frame); r != CV_OK)
            return r;
        if (FrameManager* manager = m_frame->GetFrameManager())
            if (const CVResultEnum r = child->SetFrameManager(manager); r != CV_OK)
                return r;
    }
    if (layer::Layer* under = parentLayer ? parentLayer : m_layer; under && child->m_layer)
        under->AddChild(child->m_layer);
    // SetParentDisabled passes the state on through the child's subtree, so a whole branch added
    // under a disabled widget becomes disabled with it.
    if (IsDisabled())
        return child->SetParentDisabled(true);
    return CV_OK;
}

// Detaches the child without deleting it. The order matters: ForgetInFrame reaches the frame
// through m_frame, and listeners told of leaving the manager can still find it that way, so
// SetFrame(nullptr), which clears the pointer, comes after both.
CVResultEnum Widget::RemoveWidget(Widget* child, bool clearFrameRefs)
{
    if (!child)
        return CV_FAIL;
    if (IsDisabled())
        if (const CVResultEnum r = child->SetParentDisabled(false); r != CV_OK)
            return r;
    if (m_frame)
    {
        if (clearFrameRefs)
            if (const CVResultEnum r = child->ForgetInFrame(); r != CV_OK)
                return r;
        if (m_frame->GetFrameManager())
            if (const CVResultEnum r = child->SetFrameManager(nullptr); r != CV_OK)
                return r;
        if (const CVResultEnum r = child->SetFrame(nullptr); r != CV_OK)
            return r;
    }
    if (const CVResultEnum r = WidgetContainer::RemoveWidget(child, clearFrameRefs); r != CV_OK)
        return r;
    child->m_parent = nullptr;
    // Asks the layer for its actual parent, which need not be this widget's layer if the child was
    // added with a parentLayer.
    if (child->m_layer && child->m_layer->GetParent())
        child->m_layer->GetParent()->RemoveChild(child->m_layer);
    return CV_OK;
}

void Widget::SetListener(WidgetListener* listener, bool hookDraw)
{
    m_listener = listener;
    // The draw hooks sit on the layer, so without one only the listener is stored. SetLayer calls
    // this method again when a layer arrives.
    if (!m_layer)
        return;
    if (listener && hookDraw)
    {
        m_layer->SetPreDrawDelegate(layer::Layer::DrawDelegate(new DrawHook(listener, &WidgetListener::PreDraw)));
        m_layer->SetPostDrawDelegate(layer::Layer::DrawDelegate(new DrawHook(listener, &WidgetListener::PostDraw)));
    }
    else
    {
        // Empty delegates replace hooks set earlier, so the layer no longer calls the previous
        // listener when it draws.
        m_layer->SetPreDrawDelegate({});
        m_layer->SetPostDrawDelegate({});
    }
}

void Widget::SetLayer(layer::Layer* layer, bool owned, bool hookDraw)
{
    // Passing the current layer again must not delete it; in that case only the ownership and the
    // hooks change.
    if (m_ownsLayer && m_layer != layer)
        delete m_layer;
    m_layer = layer;
    m_ownsLayer = owned;
    SetListener(m_listener, hookDraw);
}

void Widget::CreateLayer()
{
    SetLayer(new layer::Layer, true, true);
}

// This widget's own listener is not told here; OnSetDisabled reports a change that comes down from
// the parent.
CVResultEnum Widget::SetDisabled(bool disabled)
{
    m_disabled = disabled;
    return RefreshChildrenDisabled();
}

CVResultEnum Widget::SetParentDisabled(bool parentDisabled)
{
    // An unchanged flag ends the walk, so listeners further down are not told twice of the same
    // state.
    if (parentDisabled == m_parentDisabled)
        return CV_OK;
    m_parentDisabled = parentDisabled;
    if (m_listener)
        if (const CVResultEnum r = m_listener->OnSetDisabled(parentDisabled); r != CV_OK)
            return r;
    return RefreshChildrenDisabled();
}

CVResultEnum Widget::RefreshChildrenDisabled()
{
    // Read after the caller has stored its flag, so the children receive the new state.
    const bool disabled = IsDisabled();
    return ForEachChild(m_children, [disabled](Widget* c) { return c->SetParentDisabled(disabled); });
}

// m_frame is set before OnAddedToFrame and cleared only after OnRemovedFromFrame, so the listener
// can use the frame in both calls. If the removal call fails, the pointer stays set.
CVResultEnum Widget::SetFrame(Frame* frame)
{
    if (frame)
    {
        m_frame = frame;
        if (m_listener)
            if (const CVResultEnum r = m_listener->OnAddedToFrame(); r != CV_OK)
                return r;
    }
    else
    {
        if (m_listener)
            if (const CVResultEnum r = m_listener->OnRemovedFromFrame(); r != CV_OK)
                return r;
        m_frame = nullptr;
    }
    return ForEachChild(m_children, [frame](Widget* c) { return c->SetFrame(frame); });
}

// Stores nothing, since the manager is looked up through the frame; the argument only decides
// which notification goes down the tree.
CVResultEnum Widget::SetFrameManager(FrameManager* frameManager)
{
    if (m_listener)
    {
        const CVResultEnum r =
            frameManager ? m_listener->OnAddedToFrameManager() : m_listener->OnRemovedFromFrameManager();
        if (r != CV_OK)
            return r;
    }
    return ForEachChild(m_children, [frameManager](Widget* c) { return c->SetFrameManager(frameManager); });
}

// Visits the whole subtree, because the frame may be referring to a descendant rather than to this
// widget. It has no effect on a widget whose m_frame is already cleared.
CVResultEnum Widget::ForgetInFrame()
{
    if (m_frame)
        if (const CVResultEnum r = m_frame->ForgetWidget(this); r != CV_OK)
            return r;
    return ForEachChild(m_children, [](Widget* c) { return c->ForgetInFrame(); });
}

// Parents update before their children, and disabled widgets are updated too.
CVResultEnum Widget::UpdateTree(float dt)
{
    if (m_listener)
        if (const CVResultEnum r = m_listener->Update(dt); r != CV_OK)
            return r;
    return ForEachChild(m_children, [dt](Widget* c) { return c->UpdateTree(dt); });
}

CVResultEnum Widget::SetOverState(bool value, bool child)
{
    (child ? m_childOver : m_over) = value;
    if (!m_listener)
        return CV_OK;
    return child ? m_listener->OnSetChildOver(value) : m_listener->OnSetOver(value);
}

// The queue belongs to the manager, so a widget outside a managed frame gets CV_FAIL and is not
// queued.
CVResultEnum Widget::DeleteLater()
{
    FrameManager* manager = GetFrameManager();
    if (!manager)
        return CV_FAIL;
    manager->Add(this);
    return CV_OK;
}

FrameManager* Widget::GetFrameManager() const
{
    return m_frame ? m_frame->GetFrameManager() : nullptr;
}

// [SECTION] Hit-test listeners

CVResultEnum WidgetHitTestListener::OnLayerMouseDown(const math::Point3& point, input::MouseButton button)
{
    // Activation comes before the disabled check, so pressing a disabled widget still activates
    // its frame.
    if (const CVResultEnum r = ActivateFrameOf(m_owner); r != CV_OK)
        return r;
    if (!m_owner || m_owner->IsDisabled())
        return CV_OK;
    if (m_owner->GetCaptureOnPress())
    {
        CaptureData capture;
        if (const CVResultEnum r = GetCaptureData(point, capture); r != CV_OK)
            return r;
        // The capture is in place before the widget's handler runs, so the handler can already
        // inspect or release it. Without a manager the press is still delivered, just not
        // captured.
        if (FrameManager* manager = m_owner->GetFrameManager())
            if (const CVResultEnum r = manager->SetMouseCapture(capture); r != CV_OK)
                return r;
    }
    return OnWidgetMouseDown(point, button);
}

CVResultEnum WidgetHitTestListener::OnLayerMouseUp(const math::Point3& point, input::MouseButton button)
{
    // Unlike a press or a double click, a release does not activate the frame.
    if (!m_owner || m_owner->IsDisabled())
        return CV_OK;
    return OnWidgetMouseUp(point, button);
}

CVResultEnum WidgetHitTestListener::OnLayerMouseDoubleClick(const math::Point3& point, input::MouseButton button)
{
    if (const CVResultEnum r = ActivateFrameOf(m_owner); r != CV_OK)
        return r;
    if (!m_owner || m_owner->IsDisabled())
        return CV_OK;
    return OnWidgetMouseDoubleClick(point, button);
}

CVResultEnum WidgetHitTestListener::OnLayerMouseMove(const math::Point3& point)
{
    // A disabled widget is still the over widget: the pointer is on it, not on what lies below.
    if (const CVResultEnum r = SetOverIn(m_owner, m_owner); r != CV_OK)
        return r;
    if (!m_owner || m_owner->IsDisabled())
        return CV_OK;
    return OnWidgetMouseMove(point);
}

CVResultEnum WidgetHitTestListener::OnLayerMouseDrag(const math::Point3& point)
{
    if (const CVResultEnum r = SetOverIn(m_owner, m_owner); r != CV_OK)
        return r;
    if (!m_owner || m_owner->IsDisabled())
        return CV_OK;
    return OnWidgetMouseDrag(point);
}

CVResultEnum WidgetHitTestListener::OnLayerMouseWheel(const math::Point3& point, int16_t delta)
{
    // The wheel changes neither the active frame nor the over widget.
    if (!m_owner || m_owner->IsDisabled())
        return CV_OK;
    return OnWidgetMouseWheel(point, delta);
}

CVResultEnum WidgetHitTestListener::GetCaptureData(const math::Point3& point, CaptureData& out)
{
    out.widget = m_owner;
    out.layer = currentLayer;
    out.point = point;
    // Marks the point as lying in the parent's space, so that positions from ToLocal for this
    // capture can be compared with it.
    out.parentSpace = true;
    return CV_OK;
}

CVResultEnum TrapHitTestListener::OnLayerMouseDown(const math::Point3&, input::MouseButton)
{
    // The press goes no further than activating the frame: no capture is taken and no widget
    // handler is called.
    return ActivateFrameOf(m_owner);
}

CVResultEnum TrapHitTestListener::OnLayerMouseDoubleClick(const math::Point3&, input::MouseButton)
{
    return ActivateFrameOf(m_owner);
}

CVResultEnum TrapHitTestListener::OnLayerMouseMove(const math::Point3&)
{
    // The owner serves only to find the frame; the pointer is on the trap, so no widget there
    // remains the over widget.
    return SetOverIn(m_owner, nullptr);
}

CVResultEnum TrapHitTestListener::OnLayerMouseDrag(const math::Point3&)
{
    return SetOverIn(m_owner, nullptr);
}

} // namespace widget
