/*
 * Creates OpenGL textures in three ways: from a decoded image, as a render target with its own
 * framebuffer, or as a dynamic texture filled later by Update. Each way records the size and the
 * kind flags, then calls GenerateTexture, which leaves the new texture bound for the upload that
 * follows. Restore and Update later choose their path by those flags. Every call that reaches
 * OpenGL, the destructor included, needs the right context to be current.
 */
#include "Corvane/Core/Render/OSX/TextureOSX.h"

#include "Platform/OpenGL/OpenGL.h"

#include <memory>
#include <new>

namespace render
{

namespace
{

// B, G, R, A bytes; an empty picture counts as transparent.
bool IsEveryAlphaFull(const uint8_t* pixels, size_t bytes)
{
    if (bytes < 4)
        return false;
    // Alpha is the fourth byte of each pixel, so two pixels (8 bytes) are tested at offsets 3 and
    // 7.
    for (size_t i = 3; i < bytes; i += 4)
        if (pixels[i] != 0xFF)
            return false;
    return true;
}

} // namespace

TextureOSX::TextureOSX(Render* render) : Texture(render) {}

TextureOSX::~TextureOSX()
{
    if (m_glName)
        glDeleteTextures(1, &m_glName);
    if (m_isRenderTarget && m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
}

void TextureOSX::GenerateTexture()
{
    glGenTextures(1, &m_glName);
    glBindTexture(GL_TEXTURE_2D, m_glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minifying filter wants mipmaps; with only level 0 uploaded, the texture would be
    // incomplete without this line.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

CVResultEnum TextureOSX::CreateFromImageData(ImageData* data)
{
    if (!data)
        return CV_FAIL;
    const int32_t w = data->GetWidth(), h = data->GetHeight();
    if (w < 0 || h < 0)
        return CV_FAIL;
    // Computed in 64 bits because 65536 x 65536 x 4 would wrap to 0 in 32. A 32768 x 32768 image
    // needs 2^32 bytes, one more than the limit, and fails.
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
    if (bytes > UINT32_MAX)
        return CV_FAIL; // out of memory
    m_width = w;
    m_height = h;
    m_isRenderTarget = false;
    m_isDynamic = false;
    m_opaque = false;
    GenerateTexture();

    // Zeroed, so a decoder that stops early uploads black, not garbage.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(bytes) + 1]());
    if (!buffer)
        return CV_FAIL;
    m_hitMask.Resize(uint32_t(w) * uint32_t(h), false);
    uint32_t compressedSize = 0;
    // The first argument is the row pitch in bytes. The compressed size is used only by the DXT
    // upload below.
    data->CopyPixels(uint32_t(w) * 4, 0, buffer.get(), &m_hitMask, &compressedSize);

    GLenum compressedFormat = 0;
    switch (data->GetType())
    {
    case IMAGE_DATA_DXT1:
        compressedFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        break;
    case IMAGE_DATA_DXT3:
        compressedFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        break;
    case IMAGE_DATA_DXT5:
        compressedFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        break;
    default:
        break;
    }
    // DXT data is made of blocks, not BGRA pixels, so the alpha test cannot read it and such a
    // texture stays marked as not opaque.
    if (!compressedFormat)
        m_opaque = IsEveryAlphaFull(buffer.get(), size_t(bytes));
    if (compressedFormat)
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, compressedFormat, w, h, 0, GLsizei(compressedSize),
                               buffer.get());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, buffer.get());
    return CV_OK;
}

// The new framebuffer is still bound on return, even on failure, so code that draws elsewhere must
// bind its own target again.
CVResultEnum TextureOSX::CreateRenderTarget(int32_t width, int32_t height)
{
    m_opaque = false;
    m_width = width;
    m_height = height;
    m_isRenderTarget = true;
    m_isDynamic = false;
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    GenerateTexture();
    // Null pixels reserve storage without filling it; the attachment needs storage before the
    // completeness check can pass.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_glName, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? CV_OK : CV_FAIL;
}

CVResultEnum TextureOSX::CreateDynamic(int32_t width, int32_t height)
{
    m_opaque = false;
    m_width = width;
    m_height = height;
    m_isRenderTarget = false;
    m_isDynamic = true;
    GenerateTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    return CV_OK;
}

bool TextureOSX::IsPointVisible(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_hitMask.GetCount() == 0)
        return false;
    // Bits run row by row: at width 10, point (3, 2) is bit 23.
    const uint32_t index = uint32_t(x) + uint32_t(y) * uint32_t(m_width);
    return index < m_hitMask.GetCount() && m_hitMask.GetBit(index);
}

// Storage is made anew at the recorded size, but the former contents do not come back. Image
// textures are left as they are.
CVResultEnum TextureOSX::Restore()
{
    if (m_isRenderTarget)
        return CreateRenderTarget(m_width, m_height);
    if (m_isDynamic)
        return CreateDynamic(m_width, m_height);
    return CV_OK;
}

CVResultEnum TextureOSX::Update(const void* pixels)
{
    if (!m_isDynamic)
        return CV_FAIL;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_glName);
    // Replaces the whole picture, so pixels must hold width x height x 4 bytes in B, G, R, A
    // order.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return CV_OK;
}

} // namespace render
