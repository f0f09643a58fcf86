/*
 * Draws one picture, placed by an anchor per axis, and hit-tests it by pixel. UpdateContentBBox
 * and HitTestPoint must read the anchors alike: the first lays the box around the origin, the
 * second undoes that shift to find the pixel.
 */
#include "Corvane/Core/Layer/ImageLayer.h"

#include "Corvane/Core/Layer/DrawState.h"
#include "Corvane/Core/Render/Image.h"

#include <climits>

namespace layer
{
namespace
{

// Where the origin lies along an axis of extent e.
float AnchorOffset(int32_t anchor, float e)
{
    // With extent 100, anchor 2 gives the range -50 to 50 in AnchorRange and an offset of 50 here,
    // so position -30 is pixel 20.
    return anchor == 1 ? e : anchor == 2 ? e * 0.5f : 0.0f;
}

void AnchorRange(int32_t anchor, float e, float& min, float& max)
{
    switch (anchor)
    {
    case 0:
        min = 0, max = e;
        break;
    case 1:
        min = -e, max = 0;
        break;
    case 2:
        min = -e * 0.5f, max = e * 0.5f;
        break;
    default:
        break;
    }
}

bool PixelIndex(float v, int32_t& out)
{
    // Converting a float outside the integer's range is undefined in C++; the negated form refuses
    // NaN as well.
    if (!(v > float(INT_MIN) && v < float(INT_MAX)))
        return false;
    out = int32_t(v);
    return true;
}

} // namespace

ImageLayer::ImageLayer()
{
    m_hasContent = true;
    // Drawable starts with a valid, empty content box; this makes the first box update measure the
    // picture.
    m_contentBoxValid = false;
}

ImageLayer::~ImageLayer()
{
    if (m_ownsImage)
        delete m_image;
}

void ImageLayer::SetImage(render::Image* image, bool owns)
{
    detail::ReplaceOwned(m_image, m_ownsImage, image, owns);
}

CVResultEnum ImageLayer::Draw(render::Graphics* graphics)
{
    if (!m_image)
        return CV_OK;
    detail::DrawState state(graphics, *this);
    // Set on every draw, since DrawState does not put the blend mode back.
    graphics->SetBlendMode(m_additive ? render::BLEND_ADDITIVE : render::BLEND_ALPHA);
    {
        // Drawn when the command goes, while the layer's state is still set.
        auto draw = graphics->DrawImage(m_image);
        draw->alignX = m_horizontalAnchor;
        draw->alignY = m_verticalAnchor;
    }
    return CV_OK;
}

void ImageLayer::UpdateContentBBox()
{
    // Without a picture there is nothing to hit or to enclose.
    if (!m_image)
    {
        m_contentBox = math::AABB::Empty();
        return;
    }
    const float w = float(m_image->GetWidth()), h = float(m_image->GetHeight());
    AnchorRange(m_horizontalAnchor, w, m_contentBox.min.x, m_contentBox.max.x);
    AnchorRange(m_verticalAnchor, h, m_contentBox.min.y, m_contentBox.max.y);
    m_contentBox.min.z = m_contentBox.max.z = 0.0f;
}

bool ImageLayer::HitTestPoint(const math::Point3& point)
{
    if (!m_image)
        return false;
    const float px = point.x + AnchorOffset(m_horizontalAnchor, float(m_image->GetWidth()));
    const float py = point.y + AnchorOffset(m_verticalAnchor, float(m_image->GetHeight()));
    int32_t x = 0, y = 0;
    // Adding a half before the truncation picks the nearest pixel: 19.6 and 20.3 both give 20.
    return PixelIndex(px + 0.5f, x) && PixelIndex(py + 0.5f, y) && m_image->IsPointVisible(x, y);
}

} // namespace layer
