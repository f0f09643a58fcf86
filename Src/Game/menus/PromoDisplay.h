#pragma once

#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "tidelink/PageInterface.h"

#include <cstdint>

class NSOpenGLContext;

namespace render
{

class Graphics;
class Render;

// A texture of the cross-promotion pages, filled from the library's RGBA pixels.
class TextureTideLink : public TextureOSX
{
public:
    using TextureOSX::TextureOSX;

    // The library's pictures are hit-tested by their rectangle, not their alpha.
    bool IsPointVisible(int32_t x, int32_t y) override;
    // width x height pixels, bytes R, G, B, A, rows top to bottom. A failing upload is not noticed:
    // the texture then holds whatever OpenGL gave it.
    virtual CVResultEnum CreateFromPixels(int32_t width, int32_t height, const void* pixels);
};

} // namespace render

// The drawing device the main menu hands the cross-promotion pages: a fixed logical viewport drawn
// through the frame's graphics, textures on the game's renderer. A texture handle is a
// render::Image the device made and owns its texture; the library gives each back through
// ReleaseTexture. The GL context is the game's, borrowed and left current.
class CDisplay : public tidelink::IGraphicsDevice
{
public:
    // renderer may be null: no texture is made then.
    CDisplay(render::Render* renderer, int32_t width, int32_t height);
    virtual ~CDisplay() = default;
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    tidelink::TViewport GetViewport() override;
    void* CreateTexture(int32_t width, int32_t height, const void* pixels) override;
    void ReleaseTexture(void* texture) override;
    // A texture draws in the graphics' colour (the pressed grip stays untinted); a null texture
    // fills with the ARGB colour and leaves the graphics' colour as it was. Nothing draws while
    // no graphics is set.
    void Draw(void* texture, int32_t x, int32_t y, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
              uint32_t colour) override;

    // The frame being drawn; not owned. The menu clears it when its frame's drawing is done.
    void SetGraphics(render::Graphics* graphics) { m_graphics = graphics; }
    render::Graphics* GetGraphics() const { return m_graphics; }

private:
    int32_t m_width;
    int32_t m_height;
    NSOpenGLContext* m_context = nullptr;
    render::Render* m_renderer;
    render::Graphics* m_graphics = nullptr;
};
