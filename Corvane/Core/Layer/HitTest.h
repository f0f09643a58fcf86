#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Input/InputListener.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Math/Point.h"

#include <cstdint>

namespace layer
{

// The mouse events a hit test delivers, one record per kind. A double click is hit-tested as a
// press, so OnMouseDoubleClick has no hit test of its own.
struct OnMouseDown
{
    input::MouseButton button = input::MOUSE_LEFT;
};
struct OnMouseUp
{
    input::MouseButton button = input::MOUSE_LEFT;
};
struct OnMouseDoubleClick
{
    input::MouseButton button = input::MOUSE_LEFT;
};
struct OnMouseMove
{
};
struct OnMouseDrag
{
};
struct OnMouseWheel
{
    int16_t delta = 0;
};

// Bits of HitTestListener::bubbleMask: the events a listener also wants when they hit a layer
// below its own.
enum EHitBubbleMask : uint32_t
{
    BUBBLE_MOUSE_DOWN = 0x01,
    BUBBLE_MOUSE_UP = 0x02,
    BUBBLE_MOUSE_DOUBLE_CLICK = 0x04,
    BUBBLE_MOUSE_MOVE = 0x08,
    BUBBLE_MOUSE_DRAG = 0x10,
    BUBBLE_MOUSE_WHEEL = 0x20,
};

// Listener results.
enum EHitResult : int32_t
{
    HIT_HANDLED = 0,     // the hit test ends and the event counts as handled
    HIT_NOT_HANDLED = 1, // go on with the layers below the hit layer
    HIT_STOP = 2,        // leave the subtree of the layer whose listener answered
};

// Receives the mouse events that hit its layer's content (the OnLayer slots) or, by the bubble
// mask, the content of a layer below (the OnChildLayer slots). Owned by its widget or control; a
// layer only points at it.
//
// While a slot runs, the fields describe the delivery: the hit layer, the listener's own layer,
// the pointer in that layer's space (also the slot's point argument) and the result, preset to 0
// for a direct hit and to the nearer listener's answer for a bubbled one. The point argument refers
// to the running hit test's stack and is valid only during the call. A slot returning non-zero
// aborts the whole hit test with that code.
class HitTestListener
{
public:
    HitTestListener() = default;
    virtual ~HitTestListener() = default;

    virtual CVResultEnum OnLayerMouseDown(const math::Point3& point, input::MouseButton button);
    virtual CVResultEnum OnLayerMouseUp(const math::Point3& point, input::MouseButton button);
    virtual CVResultEnum OnLayerMouseDoubleClick(const math::Point3& point, input::MouseButton button);
    virtual CVResultEnum OnLayerMouseMove(const math::Point3& point);
    virtual CVResultEnum OnLayerMouseDrag(const math::Point3& point);
    virtual CVResultEnum OnLayerMouseWheel(const math::Point3& point, int16_t delta);
    virtual CVResultEnum OnChildLayerMouseDown(const math::Point3& point, input::MouseButton button);
    virtual CVResultEnum OnChildLayerMouseUp(const math::Point3& point, input::MouseButton button);
    virtual CVResultEnum OnChildLayerMouseDoubleClick(const math::Point3& point, input::MouseButton button);
    virtual CVResultEnum OnChildLayerMouseMove(const math::Point3& point);
    virtual CVResultEnum OnChildLayerMouseDrag(const math::Point3& point);
    virtual CVResultEnum OnChildLayerMouseWheel(const math::Point3& point, int16_t delta);

    Layer* hitLayer = nullptr;
    Layer* currentLayer = nullptr;
    math::Point3 currentPoint;
    int32_t result = 0;
    bool handledBelow = false; // a listener nearer to the hit layer has already answered 0
    uint32_t bubbleMask = 0;   // EHitBubbleMask bits
};

// The record handed to an event kind's delegate for one delivery.
struct HitTestParam
{
    Layer* hitLayer = nullptr;
    math::Point3 hitPoint; // in the hit layer's space
    Layer* currentLayer = nullptr;
    math::Point3 currentPoint; // in the current layer's space
    HitTestListener* listener = nullptr;
    int32_t result = HIT_NOT_HANDLED;
    bool bubbled = false; // delivered by an enclosing listener's bubble mask, not by the hit itself
    bool handledBelow = false;
};

// The delivery behind each event kind's delegate: fills the listener's fields from the record,
// calls its own or its bubbled slot, and copies its result back.
template <class Event> CVResultEnum DispatchHitEvent(HitTestParam& record, const Event& event);

// A whole hit test of a tree, as the frames run it: the boxes are brought up to date, the point
// (x, y, 0) in the root's parent space descends the tree, and handled is set when a listener
// answered 0. A non-zero return is a listener's error.
template <class Event>
CVResultEnum HitTestTree(Layer* root, float x, float y, const Event& event, bool& handled);

} // namespace layer
