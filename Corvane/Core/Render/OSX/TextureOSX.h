/*
 * Declares the OpenGL texture class behind the renderer's texture interface. One of the Create
 * methods gives it storage and sets its kind, which then decides what Restore and Update do. The
 * object owns its texture name and framebuffer and deletes them when destroyed.
 */
#pragma once

#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Render/Texture.h"

#include <cstdint>

namespace render
{

class RenderOSX;

// An OpenGL texture: an image with a hit mask, a render target or a dynamic texture.
class TextureOSX : public Texture
{
public:
    explicit TextureOSX(Render* render);
    ~TextureOSX() override;

    CVResultEnum CreateFromImageData(ImageData* data) override;
    CVResultEnum CreateRenderTarget(int32_t width, int32_t height) override;
    CVResultEnum CreateDynamic(int32_t width, int32_t height) override;
    bool IsPointVisible(int32_t x, int32_t y) override;
    CVResultEnum Restore() override;
    CVResultEnum Invalidate() override { return CV_OK; }
    bool IsDynamicTextureLockable() override { return false; }
    // Locking is refused; a dynamic texture gets its pixels through Update instead.
    CVResultEnum Lock(int32_t*, int32_t*, void**) override { return CV_FAIL; }
    CVResultEnum UnLock() override { return CV_FAIL; }
    CVResultEnum Update(const void* pixels) override;

    uint32_t GetGLName() const { return m_glName; }
    uint32_t GetFramebuffer() const { return m_framebuffer; }
    bool IsRenderTarget() const { return m_isRenderTarget; }
    bool IsDynamic() const { return m_isDynamic; }
    const base::BitArray& GetHitMask() const { return m_hitMask; }

protected:
    // For textures whose storage is made elsewhere (the cross-promotion graphics device).
    void SetWidth(int32_t width) { m_width = width; }
    void SetHeight(int32_t height) { m_height = height; }
    // The destructor deletes whatever name is stored here, while a name replaced by this call is
    // not deleted.
    void SetGLName(uint32_t name) { m_glName = name; }

private:
    void GenerateTexture();

    uint32_t m_glName = 0;
    // Nonzero only after CreateRenderTarget.
    uint32_t m_framebuffer = 0;
    // One bit per pixel in row order, sized when an image is loaded.
    base::BitArray m_hitMask;
    bool m_isRenderTarget = false;
    bool m_isDynamic = false;
};

} // namespace render
