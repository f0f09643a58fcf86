/*
 * Draws small pictures through Graphics, reads the pixels back and compares them by exact
 * equality, so that an error of one level in one channel fails. A Picture holds the expected
 * texels and also supplies the bytes for the texture, so input and expectation cannot drift apart.
 * In the window tests an image is made first, Frame records and finishes the drawing, and
 * ExpectScreen then reads the screen. The render target test reads its framebuffer directly
 * instead. The last tests turn the question round and look for mixed colours, which scaled or
 * rotated draws must show.
 */
#include "GLFixture.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <algorithm>
#include <functional>
#include <sstream>

// Pictures drawn at integer positions and scale 1 come back texel for texel through the real
// OpenGL back end; only scaled and rotated draws filter.
namespace render::test
{
namespace
{

const float kBlack[4] = {0, 0, 0, 1};
// kOpaqueBlack is what a pixel cleared with kBlack reads back as, so it stands for untouched
// background in the comparisons.
const RGBA kOpaqueBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kLime{0, 255, 0, 255};

// A picture given as RGBA texels, top row first.
struct Picture
{
    int width, height;
    std::vector<RGBA> texels;

    // Swaps red and blue because MakeTexture is given bytes in the order B, G, R, A. The texel
    // {10, 200, 30, 255} becomes 30, 200, 10, 255.
    std::vector<uint8_t> Bgra() const
    {
        std::vector<uint8_t> p;
        for (const RGBA& t : texels)
            p.insert(p.end(), {uint8_t(t[2]), uint8_t(t[1]), uint8_t(t[0]), uint8_t(t[3])});
        return p;
    }
    // Rows follow each other without padding, so At(1, 2) in a picture 5 wide is texel 11. There
    // is no range check; callers test the coordinates first.
    const RGBA& At(int x, int y) const { return texels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Red with lime at (0, 0), (2, 2) and (4, 4): a shift or a half-texel blur shows at once.
Picture Diagonal()
{
    Picture p{5, 5, std::vector<RGBA>(25, kRed)};
    // i takes 0, 2 and 4, which gives the texel indices 0, 12 and 24.
    for (int i = 0; i < 5; i += 2)
        p.texels[size_t(i) * 5 + size_t(i)] = kLime;
    return p;
}

// 6 x 6: a ring of fully transparent magenta round opaque texels of distinct colours.
Picture TransparentBorder()
{
    // The magenta has alpha 0 and must stay unseen. If a draw filtered across the edge of the
    // ring, it would tint the opaque texels next to it.
    Picture p{6, 6, std::vector<RGBA>(36, RGBA{255, 0, 255, 0})};
    // Red grows with x and green with y, from (40, 40, 200) at (1, 1) to (160, 160, 200) at (4,
    // 4), so swapped axes or a shift by one texel change the result.
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x)
            p.texels[size_t(y) * 6 + size_t(x)] = RGBA{40 * x, 40 * y, 200, 255};
    return p;
}

std::string Text(const RGBA& p)
{
    std::ostringstream s;
    s << "(" << p[0] << "," << p[1] << "," << p[2] << "," << p[3] << ")";
    return s.str();
}

struct WindowSize
{
    int width, height;
};

class PixelExactGL : public GLRender, public testing::WithParamInterface<WindowSize>
{
protected:
    // The size is set in the constructor because googletest calls SetUp after it, so the parameter
    // is in place before any set-up runs.
    PixelExactGL()
    {
        width = GetParam().width;
        height = GetParam().height;
    }
    void TearDown() override
    {
        // As a member the list would live until the destructor, which runs after TearDown.
        // Clearing it here frees the images before the fixture is torn down.
        images.clear();
        GLRender::TearDown();
    }

    // The returned pointer stays valid until TearDown, also when the list grows, because the list
    // moves its unique_ptrs and not the images.
    Image* MakeImage(const Picture& p)
    {
        images.push_back(std::make_unique<Image>());
        images.back()->SetTexture(MakeTexture(p.width, p.height, p.Bgra()).release());
        return images.back().get();
    }

    void Frame(const std::function<void(Graphics&)>& draw)
    {
        BeginFrame(kBlack);
        {
            // The inner scope destroys the Graphics before EndFrame, so whatever it does up to its
            // end still belongs to this frame.
            Graphics g(render.get());
            draw(g);
        }
        EndFrame();
    }

    // The whole screen: opaque black except where want gives a colour; the first few wrong pixels
    // are reported.
    void ExpectScreen(const std::function<RGBA(int x, int y)>& want)
    {
        const std::vector<uint8_t> screen = ScreenPixels();
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* s = &screen[(size_t(y) * size_t(width) + size_t(x)) * 4];
                const RGBA got{s[0], s[1], s[2], s[3]};
                const RGBA expected = want(x, y);
                // The count goes up for each wrong pixel but only five are printed; a picture that
                // is wrong everywhere at 1024 x 768 would otherwise print 786432 messages. The
                // check after the loops reports the total.
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << Text(got) << ", want "
                                  << Text(expected);
            }
        EXPECT_EQ(wrong, 0);
    }

    // The picture's opaque texels at (left, top), black elsewhere: a transparent texel adds nothing.
    void ExpectPictureAt(const Picture& p, int left, int top)
    {
        ExpectScreen(
            [&](int x, int y)
            {
                // Turns a screen position into a texel position. With the diagonal at (2, 2),
                // screen pixel (4, 4) is texel (2, 2), which is lime. The range tests must come
                // before At.
                const int u = x - left, v = y - top;
                if (u < 0 || v < 0 || u >= p.width || v >= p.height || p.At(u, v)[3] == 0)
                    return kOpaqueBlack;
                return p.At(u, v);
            });
    }

    std::vector<std::unique_ptr<Image>> images;
};

TEST_P(PixelExactGL, PicturesAtIntegerPositionsComeBackTexelForTexel)
{
    struct Case
    {
        const char* name;
        Picture picture;
        int x, y;
    };
    // The far corner case puts the 6 x 6 picture flush with the right and bottom edges. In the 9 x
    // 7 window that is (3, 1), and the diagonal at (2, 2) ends exactly on the last row there.
    const Case cases[] = {
        {"diagonal at (2, 2)", Diagonal(), 2, 2},
        {"diagonal at the origin", Diagonal(), 0, 0},
        {"transparent border", TransparentBorder(), 1, 1},
        {"transparent border at the far corner", TransparentBorder(), width - 6, height - 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Image* image = MakeImage(c.picture);
        Frame([&](Graphics& g) { g.DrawImage(image).Translate2D(float(c.x), float(c.y)); });
        ExpectPictureAt(c.picture, c.x, c.y);
    }
}

// Every level of a flat colour at full opacity, as a filled rectangle (row 0), as the colour of a
// white picture (row 1) and as a picture of that grey (row 2), one column per level.
TEST_P(PixelExactGL, FlatColoursAtFullOpacityComeOutUnchanged)
{
    Picture ramp{256, 1, {}};
    for (int level = 0; level < 256; ++level)
        ramp.texels.push_back(RGBA{level, level, level, 255});
    Image* white = MakeImage(Picture{1, 1, {RGBA{255, 255, 255, 255}}});
    Image* grey = MakeImage(ramp);
    // A window narrower than 256 shows just the levels that fit, 9 of them in the 9 x 7 window.
    // Row 2 draws the same number of texels, which keeps its scale at 1.
    const int columns = std::min(width, 256);
    Frame(
        [&](Graphics& g)
        {
            for (int level = 0; level < columns; ++level)
            {
                // The float has to come back as the same byte: level 128 is 0.50196, and times 255
                // that is 128 again.
                const float c = float(level) / 255.0f;
                g.SetColor(c, c, c, 1);
                g.FillRect(float(level), 0, 1, 1);
                g.DrawImage(white).Translate2D(float(level), 1);
            }
            // Without this the grey picture would be multiplied by the last colour of the loop,
            // which is 8 / 255 when there are 9 columns.
            g.SetColor(1, 1, 1, 1);
            g.DrawImagePart(grey, 0, 0, float(columns), 1).Translate2D(0, 2);
        });
    ExpectScreen([&](int x, int y) { return y < 3 && x < columns ? RGBA{x, x, x, 255} : kOpaqueBlack; });
}

INSTANTIATE_TEST_SUITE_P(
    OddAndEvenWindows, PixelExactGL,
    testing::Values(WindowSize{256, 192}, WindowSize{255, 191}, WindowSize{9, 7}, WindowSize{1024, 768}),
    [](const testing::TestParamInfo<WindowSize>& info)
    { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

// Takes no parameter, so its tests run once each in the fixture's own window size.
class PixelExactTargetGL : public GLRender
{
};

// Into a render target, whose rows run bottom-up in the device: the target's row 0 is the top.
TEST_F(PixelExactTargetGL, RenderTargetsTakePicturesUnchanged)
{
    struct Case
    {
        const char* name;
        Picture picture;
        int targetWidth, targetHeight, x, y;
    };
    // The first picture fills its target completely. The second covers columns 3 to 7 and rows 1
    // to 5, so it touches the right edge and leaves black on the other sides.
    const Case cases[] = {
        {"2 x 1 into 2 x 1", Picture{2, 1, {RGBA{10, 200, 30, 255}, RGBA{250, 60, 90, 255}}}, 2, 1, 0, 0},
        {"diagonal into 8 x 7 at (3, 1)", Diagonal(), 8, 7, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Image image;
        image.SetTexture(MakeTexture(c.picture.width, c.picture.height, c.picture.Bgra()).release());
        RenderTarget* target = nullptr;
        ASSERT_EQ(render->CreateRenderTarget(c.targetWidth, c.targetHeight, &target, true), CV_OK);
        std::unique_ptr<RenderTarget> owned(target);
        {
            // No BeginFrame or EndFrame surrounds this drawing. The scope ends the Graphics before
            // the framebuffer is read below.
            Graphics g(target);
            g.Clear(CLEAR_COLOR, kBlack, 1, 0);
            g.DrawImage(&image).Translate2D(float(c.x), float(c.y));
        }
        std::vector<uint8_t> got(size_t(c.targetWidth) * size_t(c.targetHeight) * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<TextureOSX*>(target->GetTexture())->GetFramebuffer());
        // Rows are packed without padding, as the index into got assumes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, c.targetWidth, c.targetHeight, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (int y = 0; y < c.targetHeight; ++y)
            for (int x = 0; x < c.targetWidth; ++x)
            {
                const int u = x - c.x, v = y - c.y;
                const bool inside = u >= 0 && v >= 0 && u < c.picture.width && v < c.picture.height;
                const RGBA want = inside ? c.picture.At(u, v) : kOpaqueBlack;
                // glReadPixels delivers the bottom row of the framebuffer first, and that is the
                // target's top row here, so y is used without turning it.
                const uint8_t* p = &got[(size_t(y) * size_t(c.targetWidth) + size_t(x)) * 4];
                EXPECT_EQ(Text(RGBA{p[0], p[1], p[2], p[3]}), Text(want)) << "at (" << x << ", " << y << ")";
            }
    }
}

// Whether some pixel of the area mixes red and lime, as only filtering makes it.
bool HasMixedPixels(const std::vector<uint8_t>& screen, int width, int x0, int y0, int x1, int y1)
{
    // x1 and y1 are exclusive. A red edge fading into black does not count, since its green stays
    // 0; an even mix near (128, 128) does.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* p = &screen[(size_t(y) * size_t(width) + size_t(x)) * 4];
            if (p[0] > 20 && p[0] < 235 && p[1] > 20 && p[1] < 235)
                return true;
        }
    return false;
}

TEST_F(PixelExactTargetGL, ScaledAndRotatedPicturesStayFiltered)
{
    Image image;
    const Picture diagonal = Diagonal();
    image.SetTexture(MakeTexture(5, 5, diagonal.Bgra()).release());
    BeginFrame(kBlack);
    {
        Graphics g(render.get());
        // 5 texels at 3.5 are 17.5 pixels, so the picture reaches from 10 to 27.5 and the area
        // checked ends at 28.
        g.DrawImage(&image).Scale2D(3.5f).Translate(10, 10);
        // The picture is 20 pixels wide and its centre lands near (110, 110). Its corners are
        // about 14 pixels from there, well inside the area from 80 to 140.
        g.DrawImage(&image).Rotate2D(0.5f, {2.5f, 2.5f}).Scale2D(4).Translate(100, 100);
    }
    EndFrame();
    const std::vector<uint8_t> screen = ScreenPixels();
    EXPECT_TRUE(HasMixedPixels(screen, width, 10, 10, 28, 28)) << "scaled";
    EXPECT_TRUE(HasMixedPixels(screen, width, 80, 80, 140, 140)) << "rotated";
}

// A logical screen stretched over a larger window keeps filtering too.
class StretchedScreenGL : public GLRender
{
protected:
    StretchedScreenGL()
    {
        width = 2 * kWidth;
        height = 2 * kHeight;
    }
};

TEST_F(StretchedScreenGL, LogicalScreenTwiceTheSizeIsFiltered)
{
    tagRenderSettings settings;
    // The mode has the window's size in pixels while the projection spans the logical kWidth by
    // kHeight, half of it. The scale of 2 below ties the two together.
    settings.width = uint32_t(width);
    settings.height = uint32_t(height);
    settings.ownProjection = false;
    MakeOrthoProjection(float(kWidth), float(kHeight), false, settings.projection);
    settings.logicalXScale = settings.logicalYScale = 2;
    ASSERT_EQ(render->SwitchScreenMode(settings), CV_OK);
    Image image;
    image.SetTexture(MakeTexture(5, 5, Diagonal().Bgra()).release());
    BeginFrame(kBlack);
    {
        Graphics g(render.get());
        g.DrawImage(&image).Translate2D(2, 2);
    }
    EndFrame();
    const std::vector<uint8_t> screen = ScreenPixels();
    // The picture covers pixels 4 to 13 on both axes.
    EXPECT_TRUE(HasMixedPixels(screen, width, 4, 4, 14, 14));
    // These pixels touch the picture's corners from outside, so they show that it covers no more
    // than its 10 x 10 pixels.
    EXPECT_EQ(Text(Pixel(3, 3)), Text(kOpaqueBlack));
    EXPECT_EQ(Text(Pixel(14, 14)), Text(kOpaqueBlack));
}

} // namespace
} // namespace render::test
