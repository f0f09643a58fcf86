#pragma once

#include "Corvane/Core/Layer/Layer.h"

namespace layer
{

// A layer that draws nothing and is hit anywhere inside its rectangle (x, y, width, height in its
// own space); the root layer of every frame.
class RectHitLayer : public Layer
{
public:
    RectHitLayer();

    void UpdateContentBBox() override;
    bool HitTestPoint(const math::Point3& point) override;

    // Marks the content box stale.
    void SetRect(float x, float y, float width, float height);
    const float* GetRect() const { return m_rect; }

private:
    float m_rect[4] = {0, 0, 0, 0};
};

} // namespace layer
