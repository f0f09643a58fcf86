/*
 * Draws through Graphics and compares single pixels with the colours expected there, from
 * alignment and transforms to blending, clipping, lines and render targets. Tests pass their draw
 * calls to Frame, which opens a frame, runs them on a fresh Graphics and closes the frame before
 * pixels are read back. The shared 16 x 16 picture has a different colour in each quadrant, so a
 * wrong flip, offset or source rectangle shows up as a wrong colour.
 */
#include "GLFixture.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <cmath>
#include <functional>

namespace render::test
{
namespace
{

const float kBlack[4] = {0, 0, 0, 1};
// kNone is what an untouched pixel reads after a clear to kBlack.
const RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kNone{0, 0, 0, 255};

// 16 x 16: red, green on top; blue, white below; 8 x 8 quadrants (bytes B, G, R, A).
std::vector<uint8_t> Quadrants()
{
    std::vector<uint8_t> p;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Pixel (12, 3) is right but not bottom, so red is 0, green 255 and blue 0: the green
            // quadrant.
            const bool right = x >= 8, bottom = y >= 8;
            const uint8_t red = right == bottom ? 255 : 0; // red and white
            const uint8_t green = right ? 255 : 0;         // green and white
            const uint8_t blue = bottom ? 255 : 0;         // blue and white
            p.insert(p.end(), {blue, green, red, 255});
        }
    return p;
}

class GraphicsGL : public GLRender
{
protected:
    void SetUp() override
    {
        // The base comes first because MakeTexture needs the renderer it creates.
        GLRender::SetUp();
        image = std::make_unique<Image>();
        image->SetTexture(MakeTexture(16, 16, Quadrants()).release());
    }
    void TearDown() override
    {
        // The image goes before the renderer, since its texture was made from that renderer.
        image.reset();
        GLRender::TearDown();
    }
    // One frame drawn by the given calls through a screen graphics.
    void Frame(const std::function<void(Graphics&)>& draw, const float clear[4] = kBlack)
    {
        BeginFrame(clear);
        {
            // The block destroys g before EndFrame, so whatever its destructor still does happens
            // inside the open scene.
            Graphics g(render.get());
            draw(g);
        }
        EndFrame();
    }
    // The four quadrant centres of a 16 x 16 picture placed at (x, y) with each quadrant s pixels wide.
    void ExpectQuadrants(int x, int y, int s, RGBA tl, RGBA tr, RGBA bl, RGBA br)
    {
        // Half a quadrant, which puts the samples at the centres, far from edges where filtering
        // could mix colours. With x = 32 and s = 8 the columns are 36 and 44.
        const int h = s / 2;
        EXPECT_TRUE(Near(Pixel(x + h, y + h), tl));
        EXPECT_TRUE(Near(Pixel(x + s + h, y + h), tr));
        EXPECT_TRUE(Near(Pixel(x + h, y + s + h), bl));
        EXPECT_TRUE(Near(Pixel(x + s + h, y + s + h), br));
    }
    std::unique_ptr<Image> image;
};

TEST_F(GraphicsGL, ImageAlignedFromItsOrigin)
{
    struct Case
    {
        int alignX, alignY;
        float x, y; // origin that puts the picture at (32, 32)
    };
    // Alignment 0 puts the origin at the left or top edge, 1 at the right or bottom (48 - 16 = 32)
    // and 2 at the centre (40 - 8 = 32). The mixed cases show that the two axes are independent.
    const Case cases[] = {{0, 0, 32, 32}, {1, 1, 48, 48}, {2, 2, 40, 40}, {1, 0, 48, 32}, {0, 2, 32, 40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.alignX << "," << c.alignY);
        Frame(
            [&](Graphics& g)
            {
                // The returned object is kept in a variable because its fields are set after
                // DrawImage returns and must still affect the drawing.
                auto d = g.DrawImage(image.get());
                d->alignX = c.alignX;
                d->alignY = c.alignY;
                d.Translate2D(c.x, c.y);
            });
        ExpectQuadrants(32, 32, 8, kRed, kGreen, kBlue, kWhite);
        EXPECT_TRUE(Near(Pixel(30, 30), kNone));
        // The picture covers 32 to 47, so this sample lies just past its bottom right corner, as
        // the one before lies just outside the top left.
        EXPECT_TRUE(Near(Pixel(49, 49), kNone));
    }
}

TEST_F(GraphicsGL, FlipsPartsAndStretches)
{
    Frame(
        [&](Graphics& g)
        {
            auto a = g.DrawImage(image.get());
            // Flipping mirrors the picture within its own rectangle: it still covers 10 to 25,
            // with only the left and right columns exchanged.
            a->flipX = true;
            a.Translate2D(10, 10);
            auto b = g.DrawImage(image.get());
            b->flipY = true;
            b.Translate2D(40, 10);
            // The part is the green quadrant at its own size, so it covers 70 to 77 across.
            g.DrawImagePart(image.get(), 8, 0, 8, 8).Translate2D(70, 10);
            g.DrawImageStretched(image.get(), 100, 10, 64, 32);
            // The 16 x 8 source holds blue and white side by side. At 32 x 32 each becomes 16 wide
            // and 32 high: blue from x = 10, white from x = 26.
            g.DrawImagePartStretched(image.get(), 0, 8, 16, 8, 10, 60, 32, 32);
        });
    ExpectQuadrants(10, 10, 8, kGreen, kRed, kWhite, kBlue);
    ExpectQuadrants(40, 10, 8, kBlue, kWhite, kRed, kGreen);
    EXPECT_TRUE(Near(Pixel(74, 14), kGreen));
    EXPECT_TRUE(Near(Pixel(80, 14), kNone)) << "the part is 8 pixels wide";
    // Stretched to 64 x 32: quadrants of 32 x 16.
    EXPECT_TRUE(Near(Pixel(116, 18), kRed));
    EXPECT_TRUE(Near(Pixel(148, 18), kGreen));
    EXPECT_TRUE(Near(Pixel(116, 34), kBlue));
    EXPECT_TRUE(Near(Pixel(148, 34), kWhite));
    EXPECT_TRUE(Near(Pixel(166, 20), kNone));
    // The bottom half alone, stretched to 32 x 32.
    EXPECT_TRUE(Near(Pixel(18, 76), kBlue));
    EXPECT_TRUE(Near(Pixel(34, 76), kWhite));
}

TEST_F(GraphicsGL, ConsecutiveImagesKeepTheirOwnTextures)
{
    Image red, green;
    // The bytes are B, G, R, A, so this single pixel is red.
    red.SetTexture(MakeTexture(1, 1, {0, 0, 255, 255}).release());
    green.SetTexture(MakeTexture(1, 1, {0, 255, 0, 255}).release());
    Frame(
        [&](Graphics& g)
        {
            g.DrawImage(&red).Scale2D(16).Translate(10, 10);
            g.DrawImage(&green).Scale2D(16).Translate(40, 10);
            // Returning to the first texture after another one catches a batch that keeps just one
            // texture for all three draws.
            g.DrawImage(&red).Scale2D(16).Translate(70, 10);
        });
    EXPECT_TRUE(Near(Pixel(18, 18), kRed));
    EXPECT_TRUE(Near(Pixel(48, 18), kGreen));
    EXPECT_TRUE(Near(Pixel(78, 18), kRed));
}

TEST_F(GraphicsGL, RotatesAboutAPivotThenTranslates)
{
    const float angle = 1.5707964f;
    // The pivot is given in the picture's own coordinates, so the rotation has to come before the
    // translation.
    Frame([&](Graphics& g) { g.DrawImage(image.get()).Rotate2D(angle, {8, 8}).Translate(100, 100); });
    // x' = cos a x + sin a y, y' = -sin a x + cos a y about the pivot (the maths library's rotation).
    auto at = [&](float x, float y)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        const float dx = x - 8, dy = y - 8;
        return Pixel(int(100 + 8 + c * dx + s * dy), int(100 + 8 - s * dx + c * dy));
    };
    // With cos near 0 and sin near 1, (4, 4) has dx = dy = -4 and lands at (108 - 4, 108 + 4) =
    // (104, 112). The red quadrant thus moves to the bottom left.
    EXPECT_TRUE(Near(at(4, 4), kRed));
    EXPECT_TRUE(Near(at(12, 4), kGreen));
    EXPECT_TRUE(Near(at(4, 12), kBlue));
    EXPECT_TRUE(Near(at(12, 12), kWhite));
}

TEST_F(GraphicsGL, ScaleChainsAndWorldTransform)
{
    math::Transform3D world;
    world.Translate(0, 100, 0);
    Frame(
        [&](Graphics& g)
        {
            // Calls apply in the order written: here p * 2 + t leaves the origin at (200, 10),
            // while the next draw also doubles its offset and starts at (20, 20).
            g.DrawImage(image.get()).Scale2D(2).Translate(200, 10);
            g.DrawImage(image.get()).Translate2D(10, 10).Scale2D(2); // (p + t) * 2
            g.worldTransform = &world;
            // The world transform comes on top of the picture's own: (10, 0) plus (0, 100) gives
            // (10, 100).
            g.DrawImage(image.get()).Translate2D(10, 0);
            g.worldTransform = nullptr;
        });
    ExpectQuadrants(200, 10, 16, kRed, kGreen, kBlue, kWhite);
    ExpectQuadrants(20, 20, 16, kRed, kGreen, kBlue, kWhite);
    ExpectQuadrants(10, 100, 8, kRed, kGreen, kBlue, kWhite);
}

TEST_F(GraphicsGL, ColourMultipliesAndTintFillsTheShape)
{
    Frame(
        [&](Graphics& g)
        {
            g.SetColor(1, 0.5f, 0, 1);
            g.DrawImage(image.get()).Translate2D(10, 10);
            ASSERT_EQ(g.SetShaderMode(SHADER_MODE_TINT), CV_OK);
            g.SetColor(0, 0, 1, 1);
            // At tint 0 the current colour replaces the texture's colours, so the whole picture is
            // blue; at tint 1 the texture's colours show and the blue has no effect.
            g.tint = 0;
            g.DrawImage(image.get()).Translate2D(40, 10);
            g.tint = 1;
            g.DrawImage(image.get()).Translate2D(70, 10);
        });
    // Each channel is multiplied by (1, 0.5, 0): white becomes (255, 128, 0), green (0, 128, 0),
    // and blue has nothing left.
    ExpectQuadrants(10, 10, 8, kRed, {0, 128, 0, 255}, kNone, {255, 128, 0, 255});
    ExpectQuadrants(40, 10, 8, kBlue, kBlue, kBlue, kBlue);
    ExpectQuadrants(70, 10, 8, kRed, kGreen, kBlue, kWhite);
}

TEST_F(GraphicsGL, BlendModes)
{
    const float navy[4] = {0, 0, 0.5f, 1};
    Frame(
        [&](Graphics& g)
        {
            // The first rectangle is drawn without choosing a mode, so it also checks that a new
            // Graphics starts with alpha blending.
            g.SetColor(1, 1, 1, 0.5f);
            g.FillRect(10, 10, 20, 20); // alpha: half white over navy
            ASSERT_EQ(g.SetBlendMode(BLEND_ADDITIVE), CV_OK);
            g.FillRect(40, 10, 20, 20); // additive: navy + half white
            ASSERT_EQ(g.SetBlendMode(BLEND_NONE), CV_OK);
            g.FillRect(70, 10, 20, 20);
        },
        navy);
    // Blue is 0.5 * 255 + 0.5 * 128, about 192. The additive case reaches 128 + 128 and is capped
    // at 255. Alpha is left out of these comparisons.
    EXPECT_TRUE(Near(Pixel(20, 20), {128, 128, 192, -1}, 3));
    EXPECT_TRUE(Near(Pixel(50, 20), {128, 128, 255, -1}, 3));
    EXPECT_TRUE(Near(Pixel(80, 20), {255, 255, 255, -1}, 3));
}

// Each frame starts from the reset state on the device too: what the previous frame left enabled
// does not leak into a frame whose state equals the reset values.
TEST_F(GraphicsGL, NextFrameDoesNotInheritBlendingOrClipping)
{
    Frame(
        [&](Graphics& g)
        {
            g.SetClipRect(0, 0, 10, 10);
            g.SetColor(1, 1, 1, 0.5f);
            g.FillRect(0, 0, 40, 40);
        });
    const float red[4] = {1, 0, 0, 1};
    Frame(
        [&](Graphics& g)
        {
            ASSERT_EQ(g.SetBlendMode(BLEND_NONE), CV_OK);
            g.SetColor(1, 1, 1, 0.5f);
            g.FillRect(0, 0, 40, 40);
        },
        red);
    // With blending still on, this pixel would be about (255, 128, 128); with the old 10 x 10 clip
    // still set, the pixel at (30, 30) would stay red.
    EXPECT_TRUE(Near(Pixel(5, 5), {255, 255, 255, -1})) << "no blending";
    EXPECT_TRUE(Near(Pixel(30, 30), {255, 255, 255, -1})) << "no clipping";
}

TEST_F(GraphicsGL, ClipRectangleLimitsDrawing)
{
    Frame(
        [&](Graphics& g)
        {
            // The clip spans the full height and cuts only in x, so (60, 50) lies inside the
            // filled rectangle but outside the clip.
            g.SetClipRect(0, 0, 40, 192);
            g.FillRect(0, 0, 100, 100);
            g.ResetClipRect();
            g.SetColor(0, 1, 0, 1);
            g.FillRect(0, 120, 100, 20);
        });
    EXPECT_TRUE(Near(Pixel(20, 50), kWhite));
    EXPECT_TRUE(Near(Pixel(60, 50), kNone));
    EXPECT_TRUE(Near(Pixel(60, 130), kGreen)) << "after ResetClipRect the whole target";
}

// A line lands on one of the two pixel rows (columns) beside its coordinate.
bool Lit(const RGBA& a, const RGBA& b)
{
    return Near(a, kWhite, 8) || Near(b, kWhite, 8);
}

TEST_F(GraphicsGL, LinesRectsPolylinesAndPolygons)
{
    // The points give the top edge and the slanted one; the edge at x = 120 exists only if the
    // polyline is closed.
    const math::Point2<float> triangle[3] = {{120, 20}, {180, 20}, {120, 80}};
    const math::Point2<float> square[4] = {{200, 100}, {240, 100}, {240, 140}, {200, 140}};
    Frame(
        [&](Graphics& g)
        {
            g.DrawLine(math::Point2<float>(10, 50), math::Point2<float>(90, 50));
            // Position and size, not two corners: the right side lies at x = 70 and the bottom at
            // y = 140.
            g.DrawRect(10, 100, 60, 40);
            g.DrawPolyline(triangle, 3);
            g.FillPolygon(square, 4);
        });
    EXPECT_TRUE(Lit(Pixel(50, 49), Pixel(50, 50)));
    // A few pixels to either side must stay dark, which catches a line drawn too thick.
    EXPECT_TRUE(Near(Pixel(50, 46), kNone));
    EXPECT_TRUE(Near(Pixel(50, 54), kNone));
    // The rectangle's outline, all four sides, and its empty inside.
    EXPECT_TRUE(Lit(Pixel(40, 99), Pixel(40, 100)));
    EXPECT_TRUE(Lit(Pixel(40, 139), Pixel(40, 140)));
    EXPECT_TRUE(Lit(Pixel(9, 120), Pixel(10, 120)));
    EXPECT_TRUE(Lit(Pixel(69, 120), Pixel(70, 120)));
    EXPECT_TRUE(Near(Pixel(40, 120), kNone));
    // The polyline is closed back to its first point.
    EXPECT_TRUE(Lit(Pixel(119, 50), Pixel(120, 50)));
    EXPECT_TRUE(Lit(Pixel(150, 19), Pixel(150, 20)));
    EXPECT_TRUE(Near(Pixel(130, 30), kNone));
    EXPECT_TRUE(Near(Pixel(220, 120), kWhite));
    EXPECT_TRUE(Near(Pixel(250, 120), kNone));
}

TEST_F(GraphicsGL, DrawsIntoARenderTargetOutsideAFrame)
{
    RenderTarget* target = nullptr;
    ASSERT_EQ(render->CreateRenderTarget(32, 32, &target, true), CV_OK);
    std::unique_ptr<RenderTarget> owned(target);
    {
        // No frame is open, so this Graphics begins the scene itself. At the end of the block the
        // copy is destroyed first, and then g ends the scene.
        Graphics g(target);
        EXPECT_TRUE(g.OwnsScene());
        Graphics copy(g);
        EXPECT_FALSE(copy.OwnsScene()) << "only the graphics that began the scene ends it";
        const float clear[4] = {0, 0, 0, 1};
        g.Clear(CLEAR_COLOR, clear, 1, 0);
        // Scaled by 2, the picture fills the 32 x 32 target exactly.
        g.DrawImage(image.get()).Scale2D(2);
    }
    EXPECT_FALSE(render->IsInScene());
    // The next screen frame draws on the whole screen again, though it records no target change.
    Frame([&](Graphics& g) { g.DrawImage(target).Translate2D(100, 100); });
    // Red at the top left also shows that the target's contents are not upside down when drawn as
    // an image.
    ExpectQuadrants(100, 100, 16, kRed, kGreen, kBlue, kWhite);
}

} // namespace
} // namespace render::test
