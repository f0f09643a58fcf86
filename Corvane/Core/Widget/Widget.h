#pragma once

#include "Corvane/Core/Base/DeferredDelete.h"
#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Input/InputListener.h"
#include "Corvane/Core/Layer/HitTest.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Widget/TypeId.h"

#include <cstdint>
#include <vector>

namespace render
{
class Graphics;
}

namespace layer
{
class Layer;
}

namespace widget
{

class Frame;
class FrameManager;
class Widget;

// The mouse capture: while a widget holds it, every mouse event goes to that widget's listener,
// with the pointer converted into the space of the capture layer's parent (parentSpace) or of the
// layer itself. A null widget means no capture.
struct CaptureData
{
    Widget* widget = nullptr;
    layer::Layer* layer = nullptr;
    math::Point3 point; // where the capture started
    bool parentSpace = true;

    // A scene point in the space captured events are given in.
    math::Point3 ToLocal(const input::Point& scenePoint) const;
};

// The children of a widget, in insertion order. The container does not own them: whoever creates
// a widget deletes it, or asks RemoveAllWidgets to.
class WidgetContainer
{
public:
    using Children = std::vector<Widget*>;

    WidgetContainer() = default;
    virtual ~WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    // Appends; returns 0.
    virtual CVResultEnum AddWidget(Widget* child);
    // Removes the first occurrence; 1 when child is not one of the children. The flag is the
    // widget's (see Widget::RemoveWidget).
    virtual CVResultEnum RemoveWidget(Widget* child, bool clearFrameRefs);
    // Empties the list, first each child's own list when recursive, deleting each child when asked.
    // Nothing is detached from parents, frames or layers and nobody is told.
    virtual CVResultEnum RemoveAllWidgets(bool deleteWidgets, bool recursive);

    const Children& GetWidgets() const { return m_children; }

protected:
    Children m_children;
};

// What a widget tells its owner. Every slot does nothing and answers 0, except the captured
// release, move and drag, which end the capture and keep the over states following the pointer.
// Points of captured events are in the capture's space (CaptureData::ToLocal).
class WidgetListener
{
public:
    virtual ~WidgetListener() = default;

    virtual CVResultEnum Update(float /*dt*/) { return CV_OK; }
    virtual CVResultEnum PreDraw(render::Graphics* /*graphics*/, layer::Layer* /*layer*/) { return CV_OK; }
    virtual CVResultEnum PostDraw(render::Graphics* /*graphics*/, layer::Layer* /*layer*/) { return CV_OK; }
    virtual CVResultEnum OnAddedToFrame() { return CV_OK; }
    virtual CVResultEnum OnRemovedFromFrame() { return CV_OK; }
    virtual CVResultEnum OnAddedToFrameManager() { return CV_OK; }
    virtual CVResultEnum OnRemovedFromFrameManager() { return CV_OK; }
    virtual CVResultEnum OnSetOver(bool /*over*/) { return CV_OK; }
    virtual CVResultEnum OnSetChildOver(bool /*over*/) { return CV_OK; }
    virtual CVResultEnum OnSetDisabled(bool /*disabled*/) { return CV_OK; }
    // Not called by the widget tree; left for subclasses that want them.
    virtual CVResultEnum OnSetParentDisabled(bool /*disabled*/) { return CV_OK; }
    virtual CVResultEnum OnSetFocus(bool /*focus*/) { return CV_OK; }
    virtual CVResultEnum OnKeyDown(input::KeyboardButton /*key*/) { return CV_OK; }
    virtual CVResultEnum OnKeyUp(input::KeyboardButton /*key*/) { return CV_OK; }
    virtual CVResultEnum OnKeyChar(wchar_t /*unit*/) { return CV_OK; }
    virtual CVResultEnum OnCapturedMouseDown(const CaptureData& /*capture*/, const math::Point3& /*point*/,
                                             input::MouseButton /*button*/)
    {
        return CV_OK;
    }
    // Releases the capture and refreshes the over states at the release; overrides call it first.
    virtual CVResultEnum OnCapturedMouseUp(const CaptureData& capture, const math::Point3& point,
                                           input::MouseButton button);
    virtual CVResultEnum OnCapturedMouseDoubleClick(const CaptureData& /*capture*/, const math::Point3& /*point*/,
                                                    input::MouseButton /*button*/)
    {
        return CV_OK;
    }
    // A move hit test of the capture widget's layer, so that its over state follows the pointer.
    virtual CVResultEnum OnCapturedMouseMove(const CaptureData& capture, const math::Point3& point);
    // A drag hit test of the capture widget's layer; off the widget, its frame has no over widget.
    virtual CVResultEnum OnCapturedMouseDrag(const CaptureData& capture, const math::Point3& point);
    virtual CVResultEnum OnCapturedMouseWheel(const CaptureData& /*capture*/, const math::Point3& /*point*/,
                                              int16_t /*delta*/)
    {
        return CV_OK;
    }
};

// A node of a widget tree shown through one layer. The widget owns its layer only when it was set
// as owned, and neither its listener nor its children: the destructor deletes the owned layer
// (which leaves its parent layer) and nothing else, and does not detach the widget from its
// parent, frame or frame manager, so owners remove a widget before deleting it.
class Widget : public WidgetContainer, public base::DeferredDeletable
{
public:
    Widget() = default;
    ~Widget() override;

    // Attaches as AddWidget(child, nullptr).
    CVResultEnum AddWidget(Widget* child) override;
    // Appends the child, attaches it to this widget's frame and frame manager, puts its layer on
    // top of parentLayer (this widget's layer when null) and passes the disabled state on.
    virtual CVResultEnum AddWidget(Widget* child, layer::Layer* parentLayer);
    // The reverse; with clearFrameRefs the frame first forgets the over and focus widgets of the
    // removed subtree.
    CVResultEnum RemoveWidget(Widget* child, bool clearFrameRefs) override;

    static const TypeId& GetTypeIdStatic()
    {
        static const TypeId aTypeId;
        return aTypeId;
    }
    virtual const TypeId& GetTypeIdVirtual() const { return GetTypeIdStatic(); }
    bool IsKindOf(const TypeId& id) const { return GetTypeIdVirtual().IsKindOf(id); }

    // With a layer: hookDraw and a listener install the listener's PreDraw and PostDraw as the
    // layer's draw delegates; otherwise the layer's delegates are cleared.
    void SetListener(WidgetListener* listener, bool hookDraw);
    // An old owned layer is deleted; an old layer not owned keeps its delegates.
    void SetLayer(layer::Layer* layer, bool owned, bool hookDraw);
    // A new empty layer, owned, with the draw hooks.
    void CreateLayer();

    // Tells the descendants, not this widget's own listener.
    CVResultEnum SetDisabled(bool disabled);
    CVResultEnum SetParentDisabled(bool parentDisabled);
    CVResultEnum RefreshChildrenDisabled();
    // Pre-order over the subtree, with the added or removed notifications.
    CVResultEnum SetFrame(Frame* frame);
    CVResultEnum SetFrameManager(FrameManager* frameManager);
    // The frame drops its over and focus references into this subtree.
    CVResultEnum ForgetInFrame();
    // The listener's Update, then the children's, pre-order.
    CVResultEnum UpdateTree(float dt);
    // Sets over (or childOver) and tells the listener, even when the value does not change.
    CVResultEnum SetOverState(bool value, bool child);
    void SetCaptured(bool captured) { m_captured = captured; }
    // Queues the widget for deletion at the end of its frame manager's update; 1 (nothing queued)
    // when it is in no frame manager.
    CVResultEnum DeleteLater();

    Widget* GetParent() const { return m_parent; }
    Frame* GetFrame() const { return m_frame; }
    // Through the frame; null when not in a frame manager.
    FrameManager* GetFrameManager() const;
    WidgetListener* GetListener() const { return m_listener; }
    layer::Layer* GetLayer() const { return m_layer; }
    bool OwnsLayer() const { return m_ownsLayer; }
    void SetCaptureOnPress(int32_t capture) { m_captureOnPress = capture; }
    int32_t GetCaptureOnPress() const { return m_captureOnPress; }
    bool IsDisabled() const { return m_disabled || m_parentDisabled; }
    bool IsOwnDisabled() const { return m_disabled; }
    bool IsParentDisabled() const { return m_parentDisabled; }
    bool IsOver() const { return m_over; }
    bool IsChildOver() const { return m_childOver; }
    bool IsCaptured() const { return m_captured; }

protected:
    Widget* m_parent = nullptr;
    Frame* m_frame = nullptr;
    WidgetListener* m_listener = nullptr;
    layer::Layer* m_layer = nullptr;
    bool m_ownsLayer = false;
    // Non-zero: a press on the widget's layers takes the mouse capture.
    int32_t m_captureOnPress = 0;
    bool m_disabled = false;
    bool m_parentDisabled = false;
    bool m_over = false;
    bool m_childOver = false;
    bool m_captured = false;
};

// Turns layer hits into widget events for its owner: a press activates the owner's frame and,
// unless the owner is disabled, may take the capture; moves and drags make the owner the frame's
// over widget. No slot changes the hit result, so a hit on its layer ends the hit test as handled.
// Installed on a widget's layers by whoever builds the widget; not owned by the layers.
class WidgetHitTestListener : public layer::HitTestListener
{
public:
    explicit WidgetHitTestListener(Widget* owner = nullptr) : m_owner(owner) {}

    CVResultEnum OnLayerMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnLayerMouseUp(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnLayerMouseDoubleClick(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnLayerMouseMove(const math::Point3& point) override;
    CVResultEnum OnLayerMouseDrag(const math::Point3& point) override;
    CVResultEnum OnLayerMouseWheel(const math::Point3& point, int16_t delta) override;

    virtual CVResultEnum OnWidgetMouseDown(const math::Point3& /*point*/, input::MouseButton /*button*/)
    {
        return CV_OK;
    }
    virtual CVResultEnum OnWidgetMouseUp(const math::Point3& /*point*/, input::MouseButton /*button*/)
    {
        return CV_OK;
    }
    virtual CVResultEnum OnWidgetMouseDoubleClick(const math::Point3& /*point*/, input::MouseButton /*button*/)
    {
        return CV_OK;
    }
    virtual CVResultEnum OnWidgetMouseMove(const math::Point3& /*point*/) { return CV_OK; }
    virtual CVResultEnum OnWidgetMouseDrag(const math::Point3& /*point*/) { return CV_OK; }
    virtual CVResultEnum OnWidgetMouseWheel(const math::Point3& /*point*/, int16_t /*delta*/) { return CV_OK; }
    // The capture a press takes: the owner, the layer being delivered to, the point, parent space.
    virtual CVResultEnum GetCaptureData(const math::Point3& point, CaptureData& out);

    void SetOwner(Widget* owner) { m_owner = owner; }
    Widget* GetOwner() const { return m_owner; }

protected:
    Widget* m_owner;
};

// Swallows hits on decorative layers: a press only activates the owner's frame, a move or drag
// leaves the frame without an over widget.
class TrapHitTestListener : public layer::HitTestListener
{
public:
    explicit TrapHitTestListener(Widget* owner) : m_owner(owner) {}

    CVResultEnum OnLayerMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnLayerMouseDoubleClick(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnLayerMouseMove(const math::Point3& point) override;
    CVResultEnum OnLayerMouseDrag(const math::Point3& point) override;

    Widget* GetOwner() const { return m_owner; }

private:
    Widget* m_owner;
};

// The base of objects that drive a widget from outside (a button's mediator); forwards layer set-up
// to the mediated widget, which must be set.
class WidgetMediator
{
public:
    void CreateLayer() { m_widget->CreateLayer(); }
    void SetLayer(layer::Layer* layer, bool owned, bool hookDraw) { m_widget->SetLayer(layer, owned, hookDraw); }

    Widget* GetMediatedWidget() const { return m_widget; }

protected:
    Widget* m_widget = nullptr;
};

} // namespace widget
