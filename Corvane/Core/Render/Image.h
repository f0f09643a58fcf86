#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Matrix4.h"
#include "Corvane/Core/Math/Point.h"

#include <cstdint>

namespace render
{

class Texture;

// The part of an image a bare texture needs; the full image adds the texture resource handle,
// UV mapping and hit testing.
class Image
{
public:
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Binds to a bare texture, which the image then owns.
    CVResultEnum SetTexture(Texture* texture);

    Texture* GetTexture() const { return m_texture; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetOffsetX() const { return m_offsetX; }
    int32_t GetOffsetY() const { return m_offsetY; }
    float GetTexScaleU() const { return m_texScaleU; }
    float GetTexScaleV() const { return m_texScaleV; }

protected:
    Texture* m_texture = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    float m_texScaleU = 1;
    float m_texScaleV = 1;
};

// An image that can be drawn into.
class RenderTarget : public Image
{
public:
    RenderTarget(Texture* texture, bool buildProjection);

    const math::Matrix4& GetProjection() const { return m_projection; }
    float GetXOffset() const { return m_xOffset; }
    float GetYOffset() const { return m_yOffset; }
    float GetXScale() const { return m_xScale; }
    float GetYScale() const { return m_yScale; }

private:
    math::Matrix4 m_projection;
    float m_xOffset = 0;
    float m_yOffset = 0;
    float m_xScale = 1;
    float m_yScale = 1;
};

} // namespace render
