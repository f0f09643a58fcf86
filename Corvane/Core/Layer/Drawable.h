#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/AABB.h"
#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Math/Transform.h"

namespace render
{
class Graphics;
}

namespace layer
{

// What makes one thing drawable: its local transform, its colour and blending, its visibility and
// hit-testability, the world transform built from those, and three bounding boxes (own content in
// its own space, the subtree in its own space, the subtree in its parent's space).
class Drawable
{
public:
    Drawable() = default;
    virtual ~Drawable() = default;
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

    virtual CVResultEnum Draw(render::Graphics* graphics) = 0;
    // Recomputes the content box; called by the box update while the content box is stale.
    virtual void UpdateContentBBox() {}

    // Each component that differs from the stored one (NaN always differs) marks the transform as
    // set and the boxes as stale; an equal value changes nothing.
    void SetPosition(const math::Point3& p) { SetVector(m_position, p); }
    void SetPosition(float x, float y, float z) { SetVector(m_position, {x, y, z}); }
    void SetPosition(float x, float y) { SetPosition(x, y, m_position.z); }
    void SetPositionX(float x) { SetComponent(m_position.x, x); }
    void SetPositionY(float y) { SetComponent(m_position.y, y); }
    void SetPositionZ(float z) { SetComponent(m_position.z, z); }
    // Euler angles in radians; z turns in the screen plane.
    void SetRotation(const math::Point3& r) { SetVector(m_rotation, r); }
    void SetRotation(float x, float y, float z) { SetVector(m_rotation, {x, y, z}); }
    void SetRotationX(float x) { SetComponent(m_rotation.x, x); }
    void SetRotationY(float y) { SetComponent(m_rotation.y, y); }
    void SetRotationZ(float z) { SetComponent(m_rotation.z, z); }
    void SetScale(const math::Point3& s) { SetVector(m_scale, s); }
    void SetScale(float x, float y, float z) { SetVector(m_scale, {x, y, z}); }
    void SetScale(float x, float y) { SetScale(x, y, m_scale.z); }
    void SetScaleX(float x) { SetComponent(m_scale.x, x); }
    void SetScaleY(float y) { SetComponent(m_scale.y, y); }
    void SetScaleZ(float z) { SetComponent(m_scale.z, z); }

    void SetAlpha(float alpha) { m_alpha = alpha; }
    // An invisible drawable is neither drawn nor hit-tested, nor is anything below it.
    void SetVisible(bool visible) { m_visible = visible; }
    void SetHitTestable(bool hitTestable) { m_hitTestable = hitTestable; }
    // Drawing uses red, green and blue; the alpha drawn with is the effective alpha.
    void SetColor(const math::Color& color) { m_color = color; }
    void SetColor(float r, float g, float b, float a = 1.0f) { m_color = {r, g, b, a}; }
    void SetTint(bool tintMode, float amount)
    {
        m_tintMode = tintMode;
        m_tintAmount = amount;
    }
    void SetTintMode(bool tintMode) { m_tintMode = tintMode; }
    void SetTintAmount(float amount) { m_tintAmount = amount; }
    // Additive blending (source alpha, one) instead of alpha blending.
    void SetAdditive(bool additive) { m_additive = additive; }
    // Code that changes what a drawable shows calls this so that the next box update remeasures it.
    void InvalidateContentBBox() { m_contentBoxValid = false; }

    const math::Point3& GetPosition() const { return m_position; }
    const math::Point3& GetRotation() const { return m_rotation; }
    const math::Point3& GetScale() const { return m_scale; }
    float GetAlpha() const { return m_alpha; }
    bool IsVisible() const { return m_visible; }
    bool IsHitTestable() const { return m_hitTestable; }
    bool IsTransformSet() const { return m_transformSet; }
    bool IsTintMode() const { return m_tintMode; }
    const math::Color& GetColor() const { return m_color; }
    float GetTintAmount() const { return m_tintAmount; }
    bool IsAdditive() const { return m_additive; }
    // From this drawable's space to the space of its tree's root's parent; the graphics points at
    // it while the drawable draws.
    const math::Transform3D& GetWorldTransform() const { return m_worldTransform; }
    bool HasContent() const { return m_hasContent; }
    bool IsContentBBoxValid() const { return m_contentBoxValid; }
    const math::AABB& GetContentBBox() const { return m_contentBox; }
    const math::AABB& GetSubtreeBBox() const { return m_subtreeBox; }
    bool AreBBoxesValid() const { return m_boxesValid; }
    const math::AABB& GetParentBBox() const { return m_parentBox; }

protected:
    void SetComponent(float& stored, float value)
    {
        if (value != stored)
        {
            m_transformSet = true;
            m_boxesValid = false;
            stored = value;
        }
    }
    void SetVector(math::Point3& stored, const math::Point3& value)
    {
        SetComponent(stored.x, value.x);
        SetComponent(stored.y, value.y);
        SetComponent(stored.z, value.z);
    }

    math::Point3 m_position;
    math::Point3 m_rotation;
    math::Point3 m_scale{1.0f};
    float m_alpha = 1.0f;
    bool m_visible = true;
    bool m_hitTestable = true;
    // Set by every change of the local transform and every rebuild of the world transform; only
    // construction clears it.
    bool m_transformSet = false;
    bool m_tintMode = false;
    math::Color m_color = math::Color::WHITE;
    float m_tintAmount = 0.0f;
    bool m_additive = false;
    math::Transform3D m_worldTransform;
    bool m_hasContent = false;
    bool m_contentBoxValid = true;
    math::AABB m_contentBox = math::AABB::Empty();
    math::AABB m_subtreeBox = math::AABB::Empty();
    bool m_boxesValid = true;
    math::AABB m_parentBox = math::AABB::Empty();
};

} // namespace layer
