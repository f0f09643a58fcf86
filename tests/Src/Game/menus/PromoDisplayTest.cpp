// The cross-promotion device on a real Mesa context: textures from the library's RGBA pixels, the
// library's dim rectangles, its power-of-two tiles, and the fixed logical viewport.

#include "Corvane/Core/Render/OSX/GLFixture.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/menus/PromoDisplay.h"
#include "tidelink/Picture.h"

#include <cstring>
#include <vector>

namespace
{

using render::test::Near;
using render::test::RGBA;

// Textures made through the device are recorded in the fixture, so a test never releases them
// itself. The device draws through the renderer that GLRender sets up, which therefore has to
// exist before the device and outlast it.
class PromoDisplayGL : public render::test::GLRender
{
protected:
    // The size is chosen in the constructor because gtest runs SetUp only afterwards. The window
    // is smaller than the 1024 by 768 logical screen given to the device, yet pixels are read back
    // at the very coordinates they were drawn at.
    PromoDisplayGL()
    {
        width = 400;
        height = 300;
    }
    void SetUp() override
    {
        GLRender::SetUp();
        display = std::make_unique<CDisplay>(render.get(), 1024, 768);
    }
    void TearDown() override
    {
        // Textures go back through the device, so this loop must run before the device is reset,
        // and both must happen before the base class tears the renderer down.
        for (void* texture : textures)
            display->ReleaseTexture(texture);
        display.reset();
        GLRender::TearDown();
    }
    void* Texture(int32_t w, int32_t h, const std::vector<uint8_t>& rgba)
    {
        // Only a bare pointer is passed on, so rgba has to hold w * h * 4 bytes. A null result is
        // returned to the test but not recorded.
        void* texture = display->CreateTexture(w, h, rgba.data());
        if (texture)
            textures.push_back(texture);
        return texture;
    }
    // One frame drawn through the device with the frame's graphics in the colour given.
    template <typename Draw> void Frame(const math::Color& colour, Draw draw)
    {
        const float white[4] = {1, 1, 1, 1};
        BeginFrame(white);
        {
            // The inner block ends the life of the graphics object before EndFrame runs.
            render::Graphics g(render.get());
            g.SetColor(colour);
            display->SetGraphics(&g);
            draw(g);
            // The device was given the address of a local object. Clearing it here keeps the
            // device from holding a dangling pointer once the block closes.
            display->SetGraphics(nullptr);
        }
        EndFrame();
    }

    std::unique_ptr<CDisplay> display;
    std::vector<void*> textures;
};

std::vector<uint8_t> Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba;
    for (int32_t i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
}

TEST_F(PromoDisplayGL, TheDimRectangleDarkensAndLeavesTheNextTexturedDrawsColourAlone)
{
    void* texture = Texture(8, 8, Solid(8, 8, 200, 100, 50));
    ASSERT_NE(texture, nullptr);
    math::Color after;
    Frame(math::Color::WHITE, [&](render::Graphics& g)
          {
              // The colour is packed as alpha, red, green, blue: 0xC0000000 is black at alpha 192.
              // A null texture asks for a filled rectangle instead of a picture.
              display->Draw(nullptr, 10, 10, 0, 0, 40, 30, 0xC0000000u);
              // Taken between the rectangle and the first picture, so a colour left behind by the
              // rectangle would show here as well as in the picture's pixels.
              after = g.GetColor();
              display->Draw(texture, 60, 10, 0, 0, 8, 8, 0xFFFFFFFFu);
              // The pressed grip's colour does not tint the picture.
              display->Draw(texture, 80, 10, 0, 0, 8, 8, 0xFFAAAAAAu);
              // A red overlay at half alpha.
              display->Draw(nullptr, 100, 10, 0, 0, 10, 10, 0x80FF0000u);
          });
    EXPECT_EQ(after.r, 1.0f);
    EXPECT_EQ(after.g, 1.0f);
    EXPECT_EQ(after.b, 1.0f);
    EXPECT_EQ(after.a, 1.0f);
    // White under black at 192/255 leaves 63; blending rounds.
    EXPECT_TRUE(Near(Pixel(10, 10), {63, 63, 63, -1}));
    // The last pixel inside the rectangle: 10 + 40 - 1 = 49 across and 10 + 30 - 1 = 39 down. The
    // next check sits one pixel further on both axes.
    EXPECT_TRUE(Near(Pixel(49, 39), {63, 63, 63, -1}));
    EXPECT_TRUE(Near(Pixel(50, 40), {255, 255, 255, -1})) << "only the rectangle";
    EXPECT_EQ(Pixel(60, 10), (RGBA{200, 100, 50, 255}));
    // The far corner of the picture drawn at 80 with 0xFFAAAAAA. Its colour is compared exactly,
    // so even a slight tint would fail.
    EXPECT_EQ(Pixel(87, 17), (RGBA{200, 100, 50, 255}));
    // Red at alpha 128 over white keeps red at 255 and leaves 255 - 128 = 127 of green and blue.
    EXPECT_TRUE(Near(Pixel(105, 15), {255, 127, 127, -1}));
}

TEST_F(PromoDisplayGL, AnImageTooWideForOneTextureArrivesAsTilesAndDrawsInPlace)
{
    EXPECT_EQ(display->flags & tidelink::IGraphicsDevice::kAnyTextureSize, 0) << "the library must tile";
    constexpr int32_t w = 300, h = 200, x0 = 30, y0 = 40;
    // Gives every pixel of the image its own colour, so a misplaced tile cannot go unnoticed. Red
    // repeats after 256 columns, and blue tells the two ranges apart: x = 10 gives (10, y, 7) and
    // x = 266 gives (10, y, 107).
    const auto pixelAt = [](int32_t x, int32_t y) {
        return RGBA{x & 0xFF, y & 0xFF, (x >> 8) * 100 + 7, 255};
    };
    // Cut as the library cuts it: each tile's pixels copied out of the image.
    std::vector<tidelink::STile> tiles = tidelink::PowerOfTwoTiles(w, h);
    ASSERT_GT(tiles.size(), 1u);
    // Iterates by reference because the texture is stored in the tile, and the draw below reads it
    // from there.
    for (tidelink::STile& tile : tiles)
    {
        std::vector<uint8_t> rgba;
        for (int32_t y = tile.y; y < tile.y + tile.height; ++y)
            for (int32_t x = tile.x; x < tile.x + tile.width; ++x)
            {
                const RGBA p = pixelAt(x, y);
                rgba.insert(rgba.end(), {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3])});
            }
        tile.texture = Texture(tile.width, tile.height, rgba);
        ASSERT_NE(tile.texture, nullptr);
        auto* image = static_cast<render::Image*>(tile.texture);
        EXPECT_EQ(image->GetWidth(), tile.width);
        EXPECT_EQ(image->GetHeight(), tile.height);
        // The tile's last column counts as visible, while the column just past it and the row
        // above the top do not.
        EXPECT_TRUE(image->GetTexture()->IsPointVisible(tile.width - 1, 0));
        EXPECT_FALSE(image->GetTexture()->IsPointVisible(tile.width, 0));
        EXPECT_FALSE(image->GetTexture()->IsPointVisible(0, -1));
    }
    Frame(math::Color::WHITE, [&](render::Graphics&)
          {
              for (const tidelink::STile& tile : tiles)
                  display->Draw(tile.texture, x0 + tile.x, y0 + tile.y, 0, 0, tile.width, tile.height, 0xFFFFFFFFu);
          });
    const std::vector<uint8_t> screen = ScreenPixels();
    int wrong = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // Four bytes per pixel, rows from the top. The image's first pixel is at (40 * 400 +
            // 30) * 4 = 64120.
            const uint8_t* p = &screen[(size_t(y0 + y) * size_t(width) + size_t(x0 + x)) * 4];
            const RGBA want = pixelAt(x, y);
            // The counter moves only on a mismatch, since && stops early otherwise. All mismatches
            // are counted but only the first five are printed.
            if (RGBA{p[0], p[1], p[2], p[3]} != want && wrong++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Pixel(x0 - 1, y0), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(x0 + w, y0 + h - 1), (RGBA{255, 255, 255, 255}));
}

TEST_F(PromoDisplayGL, APartOfATextureDrawsUnscaledAtItsPlace)
{
    // Left half red, right half blue; the right half drawn alone.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            rgba.insert(rgba.end(), {uint8_t(x < 4 ? 255 : 0), 0, uint8_t(x < 4 ? 0 : 255), 255});
    void* texture = Texture(8, 4, rgba);
    Frame(math::Color::WHITE, [&](render::Graphics&) { display->Draw(texture, 20, 20, 4, 0, 4, 4, 0xFFFFFFFFu); });
    EXPECT_EQ(Pixel(20, 20), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(23, 23), (RGBA{0, 0, 255, 255}));
    // Four source columns fill 20 to 23 only. Drawing the whole texture or stretching the part
    // would colour this pixel.
    EXPECT_EQ(Pixel(24, 20), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(19, 20), (RGBA{255, 255, 255, 255}));
}

TEST_F(PromoDisplayGL, NothingIsMadeOrDrawnFromWhatCannotBeATexture)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // The buffer holds a single pixel, so a bad size has to be turned down before any pixel is
    // read.
    EXPECT_EQ(display->CreateTexture(0, 4, pixel), nullptr);
    EXPECT_EQ(display->CreateTexture(4, -1, pixel), nullptr);
    EXPECT_EQ(display->CreateTexture(1, 1, nullptr), nullptr);
    CDisplay bare(nullptr, 1024, 768);
    EXPECT_EQ(bare.CreateTexture(1, 1, pixel), nullptr);
    display->ReleaseTexture(nullptr);
    // Without a frame's graphics a draw is left out.
    void* texture = Texture(1, 1, Solid(1, 1, 0, 0, 0));
    // No SetGraphics call has been made in this test, so both the textured and the plain draw must
    // return without touching a graphics object.
    display->Draw(texture, 0, 0, 0, 0, 1, 1, 0xFFFFFFFFu);
    display->Draw(nullptr, 0, 0, 0, 0, 1, 1, 0xFF000000u);
}

class PromoDisplayWideWindow : public render::test::GLRender
{
protected:
    PromoDisplayWideWindow()
    {
        width = 1280;
        height = 960;
    }
};

TEST_F(PromoDisplayWideWindow, TheViewportIsTheLogicalScreenWhateverTheWindow)
{
    CDisplay display(render.get(), 1024, 768);
    EXPECT_EQ(display.GetViewport(), (tidelink::TViewport{0, 0, 1024, 768}));
    EXPECT_EQ(display.flags, 0);
    // The device left the game's context current: the renderer still draws.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    // Half grey is 127.5 of 255, hence the comparison with 128 at the window's far corner, well
    // outside the logical screen.
    BeginFrame(grey);
    EndFrame();
    EXPECT_TRUE(Near(Pixel(1279, 959), {128, 128, 128, -1}));
}

} // namespace
