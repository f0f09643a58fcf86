#pragma once

#include "Corvane/Core/Layer/Layer.h"

#include <cstdint>

namespace render
{
class Image;
}

namespace layer
{

// A layer that draws one picture. Its origin lies on the picture's left, right or centre (0, 1, 2)
// and top, bottom or centre; transparent pixels are not hit. The image is the layer's to delete
// only when it was handed over as owned.
class ImageLayer : public Layer
{
public:
    ImageLayer();
    ~ImageLayer() override;

    CVResultEnum Draw(render::Graphics* graphics) override;
    void UpdateContentBBox() override;
    bool HitTestPoint(const math::Point3& point) override;

    // Deletes a previously owned image (unless it is the same one). The content box is not marked
    // stale: callers replacing the image of a measured layer call InvalidateContentBBox.
    void SetImage(render::Image* image, bool owns);
    render::Image* GetImage() const { return m_image; }
    bool OwnsImage() const { return m_ownsImage; }

    // 0 left edge, 1 right edge, 2 centre; anything else leaves that axis of the box as it was.
    void SetAnchor(int32_t horizontal, int32_t vertical)
    {
        m_horizontalAnchor = horizontal;
        m_verticalAnchor = vertical;
        InvalidateContentBBox();
    }
    void SetHorizontalAnchor(int32_t anchor) { SetAnchor(anchor, m_verticalAnchor); }
    void SetVerticalAnchor(int32_t anchor) { SetAnchor(m_horizontalAnchor, anchor); }
    int32_t GetHorizontalAnchor() const { return m_horizontalAnchor; }
    int32_t GetVerticalAnchor() const { return m_verticalAnchor; }

private:
    render::Image* m_image = nullptr;
    bool m_ownsImage = false;
    int32_t m_horizontalAnchor = 0;
    int32_t m_verticalAnchor = 0;
};

} // namespace layer
