#include "Corvane/Core/Render/OSX/GLFixture.h"

#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <memory>

namespace layer::test
{
namespace
{

using render::test::GLRender;
using render::test::Near;
using render::test::RGBA;

class LayerGL : public GLRender
{
protected:
    // A 1 x 1 picture of one colour, drawn as a block of 20 x 20 pixels by its layer's scale.
    ImageLayer& Block(Layer& parent, ImageLayer& layer, uint8_t r, uint8_t g, uint8_t b, float x, float y)
    {
        images.push_back(std::make_unique<render::Image>());
        images.back()->SetTexture(MakeTexture(1, 1, {b, g, r, 255}).release());
        layer.SetImage(images.back().get(), false);
        layer.SetScale(20, 20, 1);
        layer.SetPosition(x, y, 0);
        parent.AddChild(&layer);
        return layer;
    }
    void TearDown() override
    {
        images.clear();
        GLRender::TearDown();
    }
    std::vector<std::unique_ptr<render::Image>> images;
};

TEST_F(LayerGL, InheritedAlphaAdditiveAndTintBlendAsDrawn)
{
    Layer root, half;
    ImageLayer faded, green, added, tinted;
    half.SetAlpha(0.5f);
    root.AddChild(&half);
    // White at 0.5 under a parent at 0.5: a quarter of white over black.
    Block(half, faded, 255, 255, 255, 10, 10).SetAlpha(0.5f);
    // Red at the parent's 0.5, added onto an opaque green block drawn before it.
    Block(root, green, 0, 255, 0, 40, 10);
    root.InsertChild(&green, 0);
    Block(half, added, 255, 0, 0, 40, 10).SetAdditive(true);
    // White tinted towards red: a quarter of the picture, three quarters of the colour.
    Block(root, tinted, 255, 255, 255, 70, 10).SetTint(true, 0.25f);
    tinted.SetColor(1, 0, 0);

    const float black[4] = {0, 0, 0, 1};
    BeginFrame(black);
    {
        render::Graphics g(render.get());
        ASSERT_EQ(root.DrawTree(&g), CV_OK);
    }
    EndFrame();
    // Rounding of the packed colour and of the blend: within 2 of the exact blends.
    EXPECT_TRUE(Near(Pixel(20, 20), {64, 64, 64, -1}));
    EXPECT_TRUE(Near(Pixel(50, 20), {128, 255, 0, -1}));
    EXPECT_TRUE(Near(Pixel(80, 20), {255, 64, 64, -1}));
    EXPECT_TRUE(Near(Pixel(5, 5), {0, 0, 0, -1})) << "nothing outside the blocks";
    half.RemoveAllChildren(false, false);
    root.RemoveAllChildren(false, false);
}

} // namespace
} // namespace layer::test
