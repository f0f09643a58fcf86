/*
 * Lets the cross-promotion library draw its pages with the game's renderer. The constructor makes
 * the game's GL context current, and CreateTexture then uploads pixels into a texture wrapped in
 * an image, whose address is the library's handle. Draw turns a request into calls on the graphics
 * set for the frame, and ReleaseTexture ends the handle's life.
 */
#include "Src/Game/menus/PromoDisplay.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/MacGLView.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Platform/OpenGL/OpenGL.h"

namespace render
{

// The right and bottom edges lie outside: a 64 x 32 texture takes x from 0 to 63 and y from 0 to
// 31.
bool TextureTideLink::IsPointVisible(int32_t x, int32_t y)
{
    return x >= 0 && x < m_width && y >= 0 && y < m_height;
}

CVResultEnum TextureTideLink::CreateFromPixels(int32_t width, int32_t height, const void* pixels)
{
    SetWidth(width);
    SetHeight(height);
    // Filled twice, the first storage would otherwise stay behind in the driver.
    if (const GLuint old = GetGLName())
        glDeleteTextures(1, &old);
    GLuint name = 0;
    glGenTextures(1, &name);
    SetGLName(name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded, while OpenGL's default minifying filter wants mipmaps: without
    // this line the texture would be incomplete and not show its picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Linear filtering at a border would otherwise blend in texels from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Tiles are any width: rows are packed without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return CV_OK;
}

} // namespace render

CDisplay::CDisplay(render::Render* renderer, int32_t width, int32_t height)
    : m_width(width), m_height(height), m_renderer(renderer)
{
    flags &= uint8_t(~kAnyTextureSize);
    if (auto* gl = dynamic_cast<render::RenderOSX*>(renderer); gl && gl->GetView())
        m_context = gl->GetView()->openGLContext();
    // The context is the game's own view's: it needs no update, only to be the current one.
    if (m_context)
        m_context->makeCurrentContext();
}

tidelink::TViewport CDisplay::GetViewport()
{
    return {0, 0, m_width, m_height};
}

void* CDisplay::CreateTexture(int32_t width, int32_t height, const void* pixels)
{
    // Checked before anything is allocated, so a refused request leaves nothing to release.
    if (!m_renderer || !pixels || width <= 0 || height <= 0)
    {
        CV_LOG_ERROR(L"cross-promotion: no texture of %d x %d is made", int(width), int(height));
        return nullptr;
    }
    auto* texture = new render::TextureTideLink(m_renderer);
    texture->CreateFromPixels(width, height, pixels);
    auto* image = new render::Image;
    image->SetTexture(texture);
    return image;
}

void CDisplay::ReleaseTexture(void* texture)
{
    // The cast is unchecked, so the handle must come from CreateTexture and be given back only
    // once.
    delete static_cast<render::Image*>(texture);
}

void CDisplay::Draw(void* texture, int32_t x, int32_t y, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                    uint32_t colour)
{
    if (!m_graphics)
        return;
    const float fx = float(x), fy = float(y), fw = float(width), fh = float(height);
    if (texture)
    {
        // The draw happens when the wrapper goes at the end of the statement.
        m_graphics->DrawImagePartStretched(static_cast<render::Image*>(texture), float(srcX), float(srcY), fw, fh, fx,
                                           fy, fw, fh);
        return;
    }
    const math::Color before = m_graphics->GetColor();
    // 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
    const auto channel = [colour](int shift) { return float((colour >> shift) & 0xFFu) / 255.0f; };
    m_graphics->SetColor(channel(16), channel(8), channel(0), channel(24));
    m_graphics->FillRect(fx, fy, fw, fh);
    m_graphics->SetColor(before);
}
