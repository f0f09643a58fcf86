/*
 * Binds an image to a texture, either a bare one it deletes itself or one held by a shared
 * resource, and keeps the size, offset and scale in step with it. Both SetTexture forms rebuild
 * those fields together. TransformUV reads the atlas rectangle from the resource instead, as
 * fractions of the page. The dynamic image forwards its calls to the texture and returns CV_FAIL
 * while none is bound.
 */
#include "Corvane/Core/Render/Image.h"

#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Render/Texture.h"
#include "Corvane/Core/Render/VertexTypes.h"

#include <cstring>

namespace render
{

Image::Image() = default;

Image::~Image()
{
    ReleaseOwnTexture();
}

void Image::ReleaseOwnTexture()
{
    // The handle tells who owns m_texture, so this must run before m_resource changes.
    if (!m_resource)
        delete m_texture;
    m_texture = nullptr;
}

CVResultEnum Image::SetTexture(const resource::ResPtr<resource::ResourceTexture>& texture)
{
    // Once the new handle is in place, an owned bare texture would pass for the resource's and
    // leak.
    ReleaseOwnTexture();
    m_resource = texture;
    resource::ResourceTexture* holder = m_resource.Get();
    m_texture = nullptr;
    // These values remain when the handle is empty, which unbinds the image and still succeeds.
    m_width = m_height = m_offsetX = m_offsetY = 0;
    m_texScaleU = m_texScaleV = 1;
    if (!holder)
        return CV_OK;
    // Atlases can nest, and the outermost holder has the page. The rectangle still comes from the
    // image's own resource.
    while (holder->GetAtlas())
        holder = holder->GetAtlas();
    m_texture = holder->GetTexture();

    const resource::ResourceTexture& r = *m_resource;
    m_width = r.width;
    m_height = r.height;
    if (m_texture)
    {
        const float w = float(m_texture->GetWidth()), h = float(m_texture->GetHeight());
        // Fraction of the page to whole pixels, rounded to nearest: texU 0.25 on a page 512 wide
        // gives 128.
        m_offsetX = int32_t(r.texU * w + 0.5f);
        m_offsetY = int32_t(r.texV * h + 0.5f);
        m_texScaleU = float(m_width) / (w * r.texWidth);
        m_texScaleV = float(m_height) / (h * r.texHeight);
    }
    return CV_OK;
}

CVResultEnum Image::TransformUV(void* vertices, uint32_t count, uint32_t texCoordSet,
                                const tagVertexTypeInfo& type) const
{
    // Outside an atlas, unit coordinates already fit, so the vertex type is not even examined.
    if (!m_resource || !m_resource->inAtlas)
        return CV_OK;
    if (texCoordSet >= type.texCoordSets.size() || type.texCoordSets[texCoordSet].elementCount < 2)
        return CV_FAIL;
    const resource::ResourceTexture& r = *m_resource;
    uint8_t* at = static_cast<uint8_t*>(vertices) + type.texCoordSets[texCoordSet].offset;
    for (uint32_t i = 0; i < count; ++i, at += type.stride)
    {
        float uv[2];
        std::memcpy(uv, at, sizeof uv);
        // With texWidth 0.25 and texU 0.5, u = 0.5 becomes 0.625.
        uv[0] = uv[0] * r.texWidth + r.texU;
        uv[1] = uv[1] * r.texHeight + r.texV;
        std::memcpy(at, uv, sizeof uv);
    }
    return CV_OK;
}

bool Image::IsOpaque() const
{
    if (!m_texture)
        return false;
    // A page that is opaque throughout is so in every rectangle of it.
    return m_texture->IsOpaque() || (m_resource && m_resource->GetAtlas() && m_resource->IsEntryOpaque());
}

bool Image::IsPointVisible(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || !m_texture)
        return false;
    if (m_resource)
    {
        x = int32_t(float(m_offsetX) + float(x) * m_texScaleU + 0.5f);
        y = int32_t(float(m_offsetY) + float(y) * m_texScaleV + 0.5f);
    }
    return m_texture->IsPointVisible(x, y);
}

// Passing the texture already held does not delete it and only refreshes the size. Null leaves an
// image of size 0.
CVResultEnum Image::SetTexture(Texture* texture)
{
    // The handle is left as it was.
    if (texture != m_texture)
        ReleaseOwnTexture();
    m_texture = texture;
    m_width = texture ? texture->GetWidth() : 0;
    m_height = texture ? texture->GetHeight() : 0;
    m_offsetX = m_offsetY = 0;
    m_texScaleU = m_texScaleV = 1;
    return CV_OK;
}

bool DynamicImage::IsLockable() const
{
    return m_texture && m_texture->IsDynamicTextureLockable();
}

CVResultEnum DynamicImage::Lock(int32_t* reserved, int32_t* pitch, void** pixels)
{
    return m_texture ? m_texture->Lock(reserved, pitch, pixels) : CV_FAIL;
}

CVResultEnum DynamicImage::UnLock()
{
    return m_texture ? m_texture->UnLock() : CV_FAIL;
}

CVResultEnum DynamicImage::Update(const void* pixels)
{
    return m_texture ? m_texture->Update(pixels) : CV_FAIL;
}

RenderTarget::RenderTarget(Texture* texture, bool buildProjection)
{
    // Null is accepted here, but building the projection reads the texture's size and needs a real
    // one.
    SetTexture(texture);
    if (buildProjection)
        MakeOrthoProjection(float(texture->GetWidth()), float(texture->GetHeight()), true, m_projection);
}

} // namespace render
