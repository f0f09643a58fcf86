#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Matrix4.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Resource/ResPtr.h"

#include <cstdint>

namespace resource
{
class ResourceTexture;
}

namespace render
{

class Texture;
struct tagVertexTypeInfo;

// What every textured draw uses: a texture resource (or a bare texture the image owns) and the
// rectangle the image occupies in the back-end texture, so that many images share one atlas.
class Image
{
public:
    Image();
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Binds to a bare texture, which the image then owns.
    CVResultEnum SetTexture(Texture* texture);
    // Binds to a texture resource (sharing it) and takes its rectangle in the back-end texture.
    CVResultEnum SetTexture(const resource::ResPtr<resource::ResourceTexture>& texture);

    // Maps unit texture coordinates of set texCoordSet into the image's atlas rectangle; 1 when the
    // vertex type has no such set of two components.
    CVResultEnum TransformUV(void* vertices, uint32_t count, uint32_t texCoordSet,
                             const tagVertexTypeInfo& type) const;
    // The hit-mask bit of a pixel in image coordinates; false outside the image.
    bool IsPointVisible(int32_t x, int32_t y) const;

    resource::ResourceTexture* GetResource() const { return m_resource.Get(); }

    Texture* GetTexture() const { return m_texture; }
    // Every pixel this picture draws from is opaque: that of its own texture, or of its rectangle
    // in an atlas.
    bool IsOpaque() const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetOffsetX() const { return m_offsetX; }
    int32_t GetOffsetY() const { return m_offsetY; }
    float GetTexScaleU() const { return m_texScaleU; }
    float GetTexScaleV() const { return m_texScaleV; }

protected:
    // A bare texture belongs to the image, a resource's texture to the resource.
    void ReleaseOwnTexture();

    resource::ResPtr<resource::ResourceTexture> m_resource;
    Texture* m_texture = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    float m_texScaleU = 1;
    float m_texScaleV = 1;
};

// An image over a dynamic texture whose pixels are replaced every frame; owns the texture.
class DynamicImage : public Image
{
public:
    explicit DynamicImage(Texture* texture) { SetTexture(texture); }

    bool IsLockable() const;
    CVResultEnum Lock(int32_t* reserved, int32_t* pitch, void** pixels);
    CVResultEnum UnLock();
    // width x height pixels, bytes B, G, R, A.
    CVResultEnum Update(const void* pixels);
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
    // Whoever fits the target into the screen sets its projection, and the scale and offset that
    // map its logical rectangles to its pixels.
    void SetProjection(const math::Matrix4& projection) { m_projection = projection; }
    void SetScale(float x, float y)
    {
        m_xScale = x;
        m_yScale = y;
    }
    void SetOffset(float x, float y)
    {
        m_xOffset = x;
        m_yOffset = y;
    }

private:
    math::Matrix4 m_projection;
    float m_xOffset = 0;
    float m_yOffset = 0;
    float m_xScale = 1;
    float m_yScale = 1;
};

} // namespace render
