/*
 * Provides an invisible rectangular hit area by reporting the rectangle as the layer's content
 * box.
 */
#include "Corvane/Core/Layer/RectHitLayer.h"

namespace layer
{

RectHitLayer::RectHitLayer()
{
    m_hasContent = true;
    m_contentBoxValid = false;
}

void RectHitLayer::SetRect(float x, float y, float width, float height)
{
    m_rect[0] = x;
    m_rect[1] = y;
    m_rect[2] = width;
    m_rect[3] = height;
    InvalidateContentBBox();
}

void RectHitLayer::UpdateContentBBox()
{
    m_contentBox = {{m_rect[0], m_rect[1], 0.0f}, {m_rect[0] + m_rect[2], m_rect[1] + m_rect[3], 0.0f}};
}

// The point is not compared with the rectangle, so keeping hits inside the box is up to the
// caller.
bool RectHitLayer::HitTestPoint(const math::Point3&)
{
    return true;
}

} // namespace layer
