#pragma once

#include "Corvane/Core/Base/Delegate.h"
#include "Corvane/Core/Layer/Drawable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace layer
{

class HitTestListener;
struct HitTestParam;

// A drawable in a tree: a parent, children drawn first to last (the last on top) and hit-tested
// last to first, a hit-test listener, shared pre- and post-draw delegates and alpha inheritance.
//
// Ownership: a layer owns neither its parent, its children nor its listener. Whoever creates a
// layer deletes it (RemoveAllChildren can delete a whole subtree). A layer deleted while still
// linked leaves its parent's child list and clears the parent of the children still attached, so
// nothing is left pointing at it.
class Layer : public Drawable
{
public:
    using Children = std::vector<Layer*>;
    // Called with (graphics, layer) before and after a layer and its subtree draw; a non-zero
    // result stops the draw and is returned.
    using DrawDelegate = base::Callback2<CVResultEnum, render::Graphics*, Layer*>;
    // The delivery of one event kind to a listener (see HitTest.h).
    template <class Event> using EventDelegate = base::Callback2<CVResultEnum, HitTestParam&, const Event&>;

    // One level of a hit test's descent. point is in the space of this level's layer and lives on
    // the stack of the running hit test; enclosing is the nearest state above whose layer has a
    // listener.
    struct HitTestState
    {
        const math::Point3* point = nullptr;
        Layer* layer = nullptr;
        HitTestListener* listener = nullptr;
        const HitTestState* enclosing = nullptr;
    };

    // What one hit test carries down the tree: the event, its kind's delegate, the result so far
    // (0 handled, 1 go on, 2 stop the stop layer's subtree), the hit and the stop layer.
    template <class Event> struct HitTestImplParam
    {
        const Event* event = nullptr;
        const EventDelegate<Event>* delegate = nullptr;
        int32_t result = 1;
        const math::Point3* hitPoint = nullptr;
        Layer* hitLayer = nullptr;
        Layer* stopLayer = nullptr;
    };

    Layer() = default;
    ~Layer() override;

    // Layers that draw nothing of their own.
    CVResultEnum Draw(render::Graphics* graphics) override;

    // Draws the layer and its subtree when visible: the pre-draw delegate, the transform and alpha
    // update, Draw, the children first to last, the post-draw delegate. The first non-zero result
    // stops the draw and is returned.
    virtual CVResultEnum DrawTree(render::Graphics* graphics);
    virtual bool IsPixelTransparent(const math::Point2<float>& point);
    // Whether a point in this layer's space hits its own content.
    virtual bool HitTestPoint(const math::Point3& point);
    // The children a hit test visits: indices from Begin down to End, each child tested at index
    // i - 1. The defaults visit every child from the last (topmost) to the first.
    virtual size_t HitTestLayersBegin() const { return m_children.size(); }
    virtual size_t HitTestLayersEnd() const { return 0; }

    // Takes the child from its old parent (when it has one) and appends it on top.
    Layer* AddChild(Layer* child);
    // The same, inserted at index (0 = bottom) counted after the child left its old place; an index
    // past the end appends.
    Layer* InsertChild(Layer* child, size_t index);
    // Nothing happens when the child is not one of this layer's.
    void RemoveChild(Layer* child);
    // Empties the child list, first each child's own subtree when recursive; deleted children are
    // unlinked first, the others are left without a parent.
    void RemoveAllChildren(bool recursive, bool deleteChildren);

    Layer* GetParent() const { return m_parent; }
    const Children& GetChildren() const { return m_children; }
    // The topmost ancestor; null for a layer without a parent.
    Layer* GetRoot() const;

    // Transform and alpha update and Draw alone, without delegates or children.
    CVResultEnum DrawSelf(render::Graphics* graphics);

    // Rebuilds the world transform when the local transform was set or the parent's changed.
    void UpdateWorldTransform();
    // The ancestors from the root down, then this layer.
    void UpdateTransformsFromRoot();
    // This layer, then every descendant depth first.
    void UpdateSubtreeTransforms();
    void RefreshTransforms(bool withChildren);
    void UpdateAlpha();
    void UpdateAlphaFromRoot();
    void UpdateSubtreeAlpha();
    void RefreshAlpha(bool withChildren);

    // Brings the boxes of the subtree up to date; true when this layer's parent-space box was
    // recomputed.
    bool UpdateBBoxTree();

    // Rotations about x and y are ignored by both.
    math::Point3 ParentToLocal(const math::Point3& point) const;
    math::Point3 LocalToParent(const math::Point3& point) const;
    // Applies ParentToLocal of the layer and then of each ancestor up to the root; a layer turned
    // about x or y passes the point on unchanged.
    static void SceneToLocal(const Layer* layer, const math::Point3& point, math::Point3& out);
    // Whether a's origin lies at a smaller world z than b's.
    static bool CompareDepth(const Layer* a, const Layer* b);
    // Whether the layer is turned about x or y beyond the rotation tolerance.
    bool IsTilted() const;

    void SetHitTestListener(HitTestListener* listener) { m_listener = listener; }
    HitTestListener* GetHitTestListener() const { return m_listener; }
    void SetPreDrawDelegate(const DrawDelegate& d) { m_preDraw = d; }
    void SetPostDrawDelegate(const DrawDelegate& d) { m_postDraw = d; }
    const DrawDelegate& GetPreDrawDelegate() const { return m_preDraw; }
    const DrawDelegate& GetPostDrawDelegate() const { return m_postDraw; }
    // Without inheritance the layer takes its parent's own (passed) alpha instead of the product of
    // all its ancestors.
    void SetInheritAlpha(bool inherit) { m_inheritAlpha = inherit; }
    bool IsInheritAlpha() const { return m_inheritAlpha; }
    float GetPassedAlpha() const { return m_passedAlpha; }
    float GetEffectiveAlpha() const { return m_effectiveAlpha; }
    bool IsParentChanged() const { return m_parentChanged; }
    // The subtree is hit-tested even while the layer's own content is not hit-testable.
    void SetTestChildrenWhenNotHitTestable(bool test) { m_testChildrenWhenNotHitTestable = test; }
    bool IsTestChildrenWhenNotHitTestable() const { return m_testChildrenWhenNotHitTestable; }

    // Hit testing (HitTest.h): one instance per mouse event kind.
    template <class Event>
    static CVResultEnum HitTestImpl2D(Layer* layer, const HitTestState& state,
                                      HitTestImplParam<Event>& param);
    template <class Event>
    static CVResultEnum HandleHitEvent(Layer* layer, const HitTestState& state, bool bubbled,
                                       bool handledBelow, HitTestImplParam<Event>& param);
    // The delegate that delivers events of a kind to listeners; made on first use.
    template <class Event> static const EventDelegate<Event>& GetEventDelegate();

private:
    // Takes the child from its old parent and makes this layer its parent; the caller places it.
    void Adopt(Layer* child);
    void ComputeParentBBox();

    Layer* m_parent = nullptr;
    Children m_children;
    HitTestListener* m_listener = nullptr;
    DrawDelegate m_preDraw;
    DrawDelegate m_postDraw;
    bool m_parentChanged = false;
    bool m_inheritAlpha = true;
    float m_passedAlpha = 1.0f;
    float m_effectiveAlpha = 1.0f;
    bool m_testChildrenWhenNotHitTestable = false;
    // A child was linked or unlinked since the last box update: the subtree box is rebuilt.
    bool m_childrenChanged = false;
};

} // namespace layer
