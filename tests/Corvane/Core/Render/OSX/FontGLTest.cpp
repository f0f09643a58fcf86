#include "GLFixture.h"

#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/ImageLoader.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace render::test
{
namespace
{

const float kBlack[4] = {0, 0, 0, 1};

std::wstring Wide(const std::string& path)
{
    return base::StringToWString(path, base::STRING_MODE_UTF8);
}

// The screen a test expects: black where nothing is drawn.
struct Expected
{
    int x0, y0, width, height;
    std::vector<RGBA> pixels;

    Expected(int x, int y, int w, int h)
        : x0(x), y0(y), width(w), height(h), pixels(size_t(w) * h, RGBA{0, 0, 0, 255})
    {
    }
    void Set(int x, int y, RGBA p)
    {
        if (x >= x0 && y >= y0 && x < x0 + width && y < y0 + height)
            pixels[size_t(y - y0) * width + (x - x0)] = p;
    }
    // A texel (B, G, R, A bytes) drawn in white over the pixel with alpha blending.
    void Blend(int x, int y, const uint8_t* texel)
    {
        if (x < x0 || y < y0 || x >= x0 + width || y >= y0 + height)
            return;
        RGBA& p = pixels[size_t(y - y0) * width + (x - x0)];
        const int a = texel[3];
        const uint8_t rgb[3] = {texel[2], texel[1], texel[0]};
        for (int i = 0; i < 3; ++i)
            p[size_t(i)] = (rgb[i] * a + p[size_t(i)] * (255 - a)) / 255;
        p[3] = -1;
    }
};

class FontGL : public GLRender
{
protected:
    CVResultEnum Load(BMFont& font, const std::wstring& name)
    {
        font.Init(name);
        font.SetRender(render.get());
        return font.Load();
    }

    // One frame with the text's pen origin at the integer position (x, y): each glyph texel covers
    // one pixel.
    void DrawFrame(BMFont& font, const std::wstring& text, const TextFormat& format, float x, float y)
    {
        BeginFrame(kBlack);
        {
            Graphics g(render.get());
            math::Transform3D world;
            world.Translate(x, y, 0);
            g.worldTransform = &world;
            float size[2];
            EXPECT_EQ(font.DrawText(&g, nullptr, text, format, size), CV_OK);
        }
        EndFrame();
    }

    void ExpectLineAtMetrics(const std::string& fontName, const std::string& pageFile,
                             const std::wstring& text);

    // Every pixel of the expected area, reporting the first few that differ.
    void ExpectScreen(const Expected& want)
    {
        int wrong = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x)
            {
                const RGBA& p = want.pixels[size_t(y) * want.width + x];
                const auto near = Near(Pixel(want.x0 + x, want.y0 + y), p);
                if (!near && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << want.x0 + x << ", " << want.y0 + y
                                  << "): " << near.message();
            }
        EXPECT_EQ(wrong, 0);
    }
};

// Block letters: 6 x 12 drawn 2 right of the pen and 4 below the line top, advancing 10; a space
// advances 5; lines are 20 apart.
TEST_F(FontGL, CentredWrappedParagraph)
{
    BMFont font;
    ASSERT_EQ(Load(font, Wide(std::string(CORVANE_FONT_FIXTURES_DIR) + "/blocks")), CV_OK);
    TextFormat format;
    format.width = 60;
    format.mode = 2;
    format.fitBoxToText = false;
    const float originX = 40, originY = 30;
    DrawFrame(font, L"ab cd ef gh\nabc", format, originX, originY);

    // The width of 60 wraps after "ab cd"; the line break ends "ef gh". Each line is centred in
    // the box of 60: ceil((60 - width) / 2).
    const std::vector<std::wstring> lines = {L"ab cd", L"ef gh", L"abc"};
    Expected want(0, 0, 160, 110);
    for (size_t row = 0; row < lines.size(); ++row)
    {
        float width = 0;
        for (wchar_t c : lines[row])
            width += c == L' ' ? 5 : 10;
        float pen = originX + std::ceil((60 - width) / 2);
        const int top = int(originY) + int(row) * 20;
        for (wchar_t c : lines[row])
        {
            if (c != L' ')
                for (int y = top + 4; y < top + 16; ++y)
                    for (int x = int(pen) + 2; x < int(pen) + 8; ++x)
                        want.Set(x, y, RGBA{255, 255, 255, 255});
            pen += c == L' ' ? 5 : 10;
        }
    }
    ExpectScreen(want);
}

// The page as decoded by the engine: B, G, R, A bytes, top row first.
std::vector<uint8_t> PagePixels(const std::wstring& path, int& width, int& height)
{
    std::unique_ptr<base::Stream> stream(file::FileManager::Instance()->Open(path));
    EXPECT_NE(stream, nullptr);
    if (!stream)
        return {};
    std::unique_ptr<ImageData> data(ImageLoader::Instance()->Load(stream.get(), L".png", nullptr));
    EXPECT_NE(data, nullptr);
    if (!data)
        return {};
    width = data->GetWidth();
    height = data->GetHeight();
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    base::BitArray mask;
    mask.Resize(uint32_t(width * height), false);
    uint32_t compressed = 0;
    EXPECT_EQ(data->CopyPixels(uint32_t(width) * 4, 0, pixels.data(), &mask, &compressed), CV_OK);
    return pixels;
}

// A line of the font (resource name, single page file) drawn at (10, 100): every glyph shows its
// page rectangle at the pen plus its offsets, blended over what is there; the pen moves by the
// advances alone, since kerning only measures.
void FontGL::ExpectLineAtMetrics(const std::string& fontName, const std::string& pageFile,
                                 const std::wstring& text)
{
    BMFont font;
    ASSERT_EQ(Load(font, Wide(fontName)), CV_OK);
    int pageWidth = 0, pageHeight = 0;
    const std::vector<uint8_t> page = PagePixels(Wide(pageFile), pageWidth, pageHeight);
    ASSERT_FALSE(page.empty());

    const float originX = 10, originY = 100;
    DrawFrame(font, text, TextFormat(), originX, originY);

    Expected want(0, 60, kWidth, 80);
    float pen = originX;
    for (wchar_t c : text)
    {
        const tagBMCharacter& g = font.GetGlyphs().at(c);
        for (int y = 0; y < int(g.height); ++y)
            for (int x = 0; x < int(g.width); ++x)
                want.Blend(int(pen + g.xoffset) + x, int(originY + g.yoffset) + y,
                           &page[(size_t(g.y + y) * pageWidth + size_t(g.x + x)) * 4]);
        pen += g.xadvance;
    }
    ExpectScreen(want);
}

TEST_F(FontGL, ThirdPartyFontLineAtItsMetrics)
{
    const std::string folder = std::string(CORVANE_FIXTURES_DIR) + "/fnt/";
    ExpectLineAtMetrics(folder + "NezDefaultBMFont", folder + "NezDefaultBMFont.png",
                        L"Hello, World! {0x7E}");
}

TEST_F(FontGL, DejaVuLineAtItsMetrics)
{
    const std::string base = std::string(CORVANE_FONT_FIXTURES_DIR) + "/dejavu_sans_24";
    ExpectLineAtMetrics(base, base + "_0.png", L"Wavy \u00e9t\u00e9, Stra\u00dfe AV");
}

} // namespace
} // namespace render::test
