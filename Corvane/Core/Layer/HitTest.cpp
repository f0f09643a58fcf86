/*
 * Finds what lies under a point in a layer tree and hands the mouse event to the listeners there.
 * HitTestTree refreshes the boxes and starts HitTestImpl2D, which recurses into the children
 * before trying a layer's own content. A hit goes through HandleHitEvent to the nearest listener
 * and then to enclosing ones, by way of DeliverOne, the event kind's delegate and
 * DispatchHitEvent. One HitTestImplParam serves the whole descent: its result and stopLayer tell
 * the unwinding calls whether to go on.
 */
#include "Corvane/Core/Layer/HitTest.h"

namespace layer
{

// [SECTION] Listener defaults: nothing done, the preset result kept

CVResultEnum HitTestListener::OnLayerMouseDown(const math::Point3&, input::MouseButton)
{
    // CV_OK only says that nothing failed; the answer is the result field. A direct hit presets it
    // to HIT_HANDLED, so a listener that leaves this slot alone still consumes the press.
    return CV_OK;
}
CVResultEnum HitTestListener::OnLayerMouseUp(const math::Point3&, input::MouseButton)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnLayerMouseDoubleClick(const math::Point3&, input::MouseButton)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnLayerMouseMove(const math::Point3&)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnLayerMouseDrag(const math::Point3&)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnLayerMouseWheel(const math::Point3&, int16_t)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnChildLayerMouseDown(const math::Point3&, input::MouseButton)
{
    // The preset here is the nearer listener's answer, so not overriding a bubbled slot passes
    // that answer outward unchanged.
    return CV_OK;
}
CVResultEnum HitTestListener::OnChildLayerMouseUp(const math::Point3&, input::MouseButton)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnChildLayerMouseDoubleClick(const math::Point3&, input::MouseButton)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnChildLayerMouseMove(const math::Point3&)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnChildLayerMouseDrag(const math::Point3&)
{
    return CV_OK;
}
CVResultEnum HitTestListener::OnChildLayerMouseWheel(const math::Point3&, int16_t)
{
    return CV_OK;
}

namespace
{

// Per event kind: its bubble bit and how its own and bubbled slots are called.
template <class Event> struct EventKind;

template <> struct EventKind<OnMouseDown>
{
    static constexpr uint32_t kBit = BUBBLE_MOUSE_DOWN;
    static CVResultEnum Call(HitTestListener* l, bool bubbled, const math::Point3& p, const OnMouseDown& e)
    {
        return bubbled ? l->OnChildLayerMouseDown(p, e.button) : l->OnLayerMouseDown(p, e.button);
    }
};
template <> struct EventKind<OnMouseUp>
{
    static constexpr uint32_t kBit = BUBBLE_MOUSE_UP;
    static CVResultEnum Call(HitTestListener* l, bool bubbled, const math::Point3& p, const OnMouseUp& e)
    {
        return bubbled ? l->OnChildLayerMouseUp(p, e.button) : l->OnLayerMouseUp(p, e.button);
    }
};
// Double clicks are delivered, not hit-tested: they have no bubbling bit here.
template <> struct EventKind<OnMouseDoubleClick>
{
    static CVResultEnum Call(HitTestListener* l, bool bubbled, const math::Point3& p,
                             const OnMouseDoubleClick& e)
    {
        return bubbled ? l->OnChildLayerMouseDoubleClick(p, e.button)
                       : l->OnLayerMouseDoubleClick(p, e.button);
    }
};
template <> struct EventKind<OnMouseMove>
{
    static constexpr uint32_t kBit = BUBBLE_MOUSE_MOVE;
    static CVResultEnum Call(HitTestListener* l, bool bubbled, const math::Point3& p, const OnMouseMove&)
    {
        return bubbled ? l->OnChildLayerMouseMove(p) : l->OnLayerMouseMove(p);
    }
};
template <> struct EventKind<OnMouseDrag>
{
    static constexpr uint32_t kBit = BUBBLE_MOUSE_DRAG;
    static CVResultEnum Call(HitTestListener* l, bool bubbled, const math::Point3& p, const OnMouseDrag&)
    {
        return bubbled ? l->OnChildLayerMouseDrag(p) : l->OnLayerMouseDrag(p);
    }
};
template <> struct EventKind<OnMouseWheel>
{
    static constexpr uint32_t kBit = BUBBLE_MOUSE_WHEEL;
    static CVResultEnum Call(HitTestListener* l, bool bubbled, const math::Point3& p, const OnMouseWheel& e)
    {
        return bubbled ? l->OnChildLayerMouseWheel(p, e.delta) : l->OnLayerMouseWheel(p, e.delta);
    }
};

// Half-open in x and y: a box from 0 to 100 takes 0 but not 100, so of two boxes sharing an edge
// only one claims a point on it. Of z only the minimum is compared. A NaN coordinate counts as
// outside.
bool Inside(const math::AABB& box, const math::Point3& q)
{
    return box.min.x <= q.x && q.x < box.max.x && box.min.y <= q.y && q.y < box.max.y && box.min.z <= q.z;
}

// Steps 1 to 3 of a delivery: the record to the delegate, its result into the parameter.
template <class Event>
CVResultEnum DeliverOne(Layer* layer, const Layer::HitTestState& state, bool bubbled, bool handledBelow,
                        Layer::HitTestImplParam<Event>& param)
{
    HitTestParam record;
    record.hitLayer = param.hitLayer;
    record.hitPoint = param.hitPoint ? *param.hitPoint : math::Point3();
    record.currentLayer = layer;
    record.currentPoint = state.point ? *state.point : math::Point3();
    // Asked of the layer at delivery time, not taken from the state; when it is null,
    // DispatchHitEvent leaves the preset result as it is.
    record.listener = layer->GetHitTestListener();
    record.result = param.result;
    record.bubbled = bubbled;
    record.handledBelow = handledBelow;
    if (param.delegate && !param.delegate->IsEmpty())
        if (const CVResultEnum r = (*param.delegate)(record, *param.event); r != CV_OK)
            return r;
    param.result = record.result;
    // Set again by each delivery that ends in a stop: an outer listener that keeps a preset
    // HIT_STOP takes the stop over, and its larger subtree is left.
    if (param.result == HIT_STOP)
        param.stopLayer = layer;
    return CV_OK;
}

} // namespace

template <class Event> CVResultEnum DispatchHitEvent(HitTestParam& record, const Event& event)
{
    HitTestListener* listener = record.listener;
    if (!listener)
        return CV_OK;
    listener->hitLayer = record.hitLayer;
    listener->currentLayer = record.currentLayer;
    listener->currentPoint = record.currentPoint;
    listener->result = record.result;
    listener->handledBelow = record.handledBelow;
    if (const CVResultEnum r = EventKind<Event>::Call(listener, record.bubbled, record.currentPoint, event);
        r != CV_OK)
        return r;
    // Read after the slot has run, so a slot must not destroy its own listener. On an error the
    // record keeps its preset.
    record.result = listener->result;
    return CV_OK;
}

template <class Event> const Layer::EventDelegate<Event>& Layer::GetEventDelegate()
{
    static const EventDelegate<Event> delegate(
        new base::StaticDelegate2<CVResultEnum, HitTestParam&, const Event&>(&DispatchHitEvent<Event>));
    return delegate;
}

// An answer does not end the bubbling, only an error does, and the last listener's answer counts:
// if the first says 0 and an outer one then says 1, the result is 1 and the search goes on, though
// the outer one was told handledBelow.
template <class Event>
CVResultEnum Layer::HandleHitEvent(Layer* layer, const HitTestState& state, bool bubbled, bool handledBelow,
                                   HitTestImplParam<Event>& param)
{
    if (const CVResultEnum r = DeliverOne(layer, state, bubbled, handledBelow, param); r != CV_OK)
        return r;
    bool handled = handledBelow || param.result == HIT_HANDLED;
    for (const HitTestState* s = state.enclosing; s; s = s->enclosing)
    {
        if (!s->listener || !(s->listener->bubbleMask & EventKind<Event>::kBit))
            continue;
        if (const CVResultEnum r = DeliverOne(s->layer, *s, true, handled, param); r != CV_OK)
            return r;
        handled = handled || param.result == HIT_HANDLED;
    }
    return CV_OK;
}

template <class Event>
CVResultEnum Layer::HitTestImpl2D(Layer* layer, const HitTestState& state, HitTestImplParam<Event>& param)
{
    Layer& l = *layer;
    // An invisible layer cuts off its subtree; one that is not hit-testable does so unless its
    // children are to be tested anyway.
    if (!l.m_visible || (!l.m_hitTestable && !l.m_testChildrenWhenNotHitTestable))
        return CV_OK;
    const math::Point3& q = *state.point;
    // The box covers the whole subtree in the parent's space, so a miss here skips the children
    // too.
    if (!Inside(l.m_parentBox, q))
        return CV_OK;

    math::Point3 local;
    HitTestState own;
    own.point = &local;
    own.layer = layer;
    own.listener = l.m_listener;
    // Links past layers without a listener: for a button in a plain panel in a window with a
    // listener, the button's state points straight at the window's.
    own.enclosing = state.listener ? &state : state.enclosing;

    if (!l.IsTilted())
    {
        local = l.ParentToLocal(q);
        // By index and checked each step: a listener may change the children while they are tested.
        for (size_t i = l.HitTestLayersBegin(), end = l.HitTestLayersEnd(); i > end;)
        {
            --i;
            if (i >= l.m_children.size())
                continue;
            if (const CVResultEnum r = HitTestImpl2D(l.m_children[i], own, param); r != CV_OK)
                return r;
            if (param.result == HIT_HANDLED)
                return CV_OK;
            if (param.result == HIT_STOP)
            {
                // A stop naming another layer is passed up. When this layer's listener gave it for
                // a hit below, the remaining children are skipped and the answer becomes
                // HIT_NOT_HANDLED, so this layer's own content and the siblings after it can still
                // be hit.
                if (param.stopLayer != layer)
                    return CV_OK;
                param.result = HIT_NOT_HANDLED;
                param.stopLayer = nullptr;
                break;
            }
        }
        if (param.result == HIT_STOP)
            param.result = HIT_NOT_HANDLED;
    }

    // With no listener here or further out nobody could be told, so the content is not tested and
    // the result stays as it was.
    if (!own.listener && !own.enclosing)
        return CV_OK;
    const math::AABB& content = l.m_contentBox;
    if (!l.m_hasContent || !(content.min.x <= local.x && local.x < content.max.x &&
                             content.min.y <= local.y && local.y < content.max.y && local.z <= content.min.z))
        return CV_OK;
    // Comes after the children because a layer that is not hit-testable may still have let them be
    // tested.
    if (!l.m_hitTestable || !l.HitTestPoint(local))
        return CV_OK;

    param.result = HIT_HANDLED;
    // Points into this call's stack frame; the deliveries below finish before it goes.
    param.hitPoint = &local;
    param.hitLayer = layer;
    param.stopLayer = nullptr;
    if (own.listener)
        return HandleHitEvent(layer, own, false, false, param);
    // The nearest enclosing listener gets this as a direct hit: its OnLayer slot runs, with the
    // point in its own layer's space, and its bubbleMask is not asked.
    return HandleHitEvent(own.enclosing->layer, *own.enclosing, false, false, param);
}

template <class Event>
CVResultEnum HitTestTree(Layer* root, float x, float y, const Event& event, bool& handled)
{
    handled = false;
    if (!root)
        return CV_OK;
    // Must come before the descent, which prunes by these boxes.
    root->UpdateBBoxTree();
    const math::Point3 point(x, y, 0.0f);
    Layer::HitTestState state;
    state.point = &point;
    state.layer = root;
    Layer::HitTestImplParam<Event> param;
    param.event = &event;
    param.delegate = &Layer::GetEventDelegate<Event>();
    if (param.delegate->IsEmpty())
        return CV_OK;
    if (const CVResultEnum r = Layer::HitTestImpl2D(root, state, param); r != CV_OK)
        return r;
    handled = param.result == HIT_HANDLED;
    return CV_OK;
}

// The event kinds that are hit-tested, and the delegates of all six.
#define CV_LAYER_HIT_EVENT(Event)                                                                            \
    template CVResultEnum Layer::HitTestImpl2D<Event>(Layer*, const HitTestState&,                           \
                                                      HitTestImplParam<Event>&);                             \
    template CVResultEnum Layer::HandleHitEvent<Event>(Layer*, const HitTestState&, bool, bool,              \
                                                       HitTestImplParam<Event>&);                            \
    template CVResultEnum HitTestTree<Event>(Layer*, float, float, const Event&, bool&);
// The templates are defined in a source file, so other modules can link only to the kinds listed.
// OnMouseDoubleClick cannot join this list: HandleHitEvent needs kBit, which its EventKind lacks.
CV_LAYER_HIT_EVENT(OnMouseDown)
CV_LAYER_HIT_EVENT(OnMouseUp)
CV_LAYER_HIT_EVENT(OnMouseMove)
CV_LAYER_HIT_EVENT(OnMouseDrag)
CV_LAYER_HIT_EVENT(OnMouseWheel)
#undef CV_LAYER_HIT_EVENT

#define CV_LAYER_EVENT_DELEGATE(Event)                                                                       \
    template const Layer::EventDelegate<Event>& Layer::GetEventDelegate<Event>();                            \
    template CVResultEnum DispatchHitEvent<Event>(HitTestParam&, const Event&);
CV_LAYER_EVENT_DELEGATE(OnMouseDown)
CV_LAYER_EVENT_DELEGATE(OnMouseUp)
CV_LAYER_EVENT_DELEGATE(OnMouseDoubleClick)
CV_LAYER_EVENT_DELEGATE(OnMouseMove)
CV_LAYER_EVENT_DELEGATE(OnMouseDrag)
CV_LAYER_EVENT_DELEGATE(OnMouseWheel)
#undef CV_LAYER_EVENT_DELEGATE

} // namespace layer
