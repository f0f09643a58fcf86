/*
 * Checks a bitmap font from the parsing of its description to the device calls its texts end up
 * as, with a recording renderer in place of a device. The base fixture loads descriptions by name
 * and restores the global scales; the fixtures derived from it load their fonts up front for the
 * layout and the drawing tests. Layout goes in a fixed order: the text is split into lines, and
 * the lines are then grouped into runs of glyphs on the same page. Drawing tests record a frame,
 * end and execute it, and then compare the vertex memory and the replayed calls. Expected
 * positions are worked out from the advances, offsets and kerning of the fixture fonts.
 */
#include "Corvane/Core/Render/BMFont.h"

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Container.h"
#include "Corvane/Core/File/FileManager.h"
#include "Support/FakeRender.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Render/ResourceTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Lets a test change the scale every font metric is multiplied by.
class FontTestApplication : public app::Application
{
public:
    FontTestApplication() : app::Application(false) {}
    void SetSecondScale(float scale) { m_secondScale = scale; }
};

} // namespace

// The casts of Application::Instance() to FontTestApplication further down rely on this function
// creating that very type.
app::Application* app::CreateApplication()
{
    return new FontTestApplication;
}

namespace
{

using render::BMFont;
using render::Graphics;
using render::TextFormat;
using render::font::DrawLineInfo;

// Fonts are named without an extension, as Init expects; a test that opens the description itself
// has to append ".fnt". The narrow path is read as UTF-8.
std::wstring FixturePath(const std::string& name)
{
    return base::StringToWString(std::string(CORVANE_FONT_FIXTURES_DIR) + "/" + name, base::STRING_MODE_UTF8);
}

std::wstring Repeat(const std::wstring& piece, int times)
{
    std::wstring text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

class FontTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works with a renderer that
    // was not set up.
    void SetUp() override { ASSERT_EQ(render.InitDefault(), CV_OK); }
    // Both scales live in process-wide objects, so a value left behind would multiply the metrics
    // of the tests that follow. The reset belongs here because TearDown also runs after a failed
    // assertion.
    void TearDown() override
    {
        static_cast<FontTestApplication*>(app::Application::Instance())->SetSecondScale(1.0f);
        file::FileManager::Instance()->fontScale = 1.0f;
    }

    // A font (not through the resource manager) loaded from a resource name.
    CVResultEnum Load(BMFont& font, const std::wstring& name)
    {
        font.Init(name);
        font.SetRender(&render);
        return font.Load();
    }

    // Fonts keep a pointer to this renderer. As a member of the base fixture it outlives the fonts
    // local to a test body and those that derived fixtures hold as members.
    render::test::FakeRender render;
};

TEST_F(FontTest, BlockFontLoadsEveryFieldOfTheDescription)
{
    BMFont font;
    ASSERT_EQ(Load(font, FixturePath("blocks")), CV_OK);
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.GetFace(), "Blocks");
    EXPECT_TRUE(font.IsBold());
    EXPECT_FALSE(font.IsItalic());
    EXPECT_EQ(font.GetCharset(), "ANSI");
    EXPECT_FLOAT_EQ(font.GetStretchH(), 100);
    EXPECT_TRUE(font.IsSmooth());
    EXPECT_EQ(font.GetAA(), 2u);
    EXPECT_EQ(std::vector<int32_t>(font.GetPadding(), font.GetPadding() + 4),
              (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(font.GetSpacing()[0], 1.5f);
    EXPECT_FLOAT_EQ(font.GetSpacing()[1], 2.0f);
    EXPECT_EQ(font.GetOutline(), 3u);

    EXPECT_FLOAT_EQ(font.GetAscent(), 16);
    EXPECT_FLOAT_EQ(font.GetHeight(), 20);
    EXPECT_FLOAT_EQ(font.GetDescent(), 4);
    EXPECT_FLOAT_EQ(font.GetLineSpacing(), 20);
    EXPECT_FLOAT_EQ(font.GetLineSpacingOffset(), 0);
    // Stacked lines are 20 apart, the line spacing, and not this 22: BoxSize expects 60 for three
    // lines.
    EXPECT_FLOAT_EQ(font.GetLineHeight(), 22);
    EXPECT_FLOAT_EQ(font.GetScaleW(), 128);
    EXPECT_FLOAT_EQ(font.GetScaleH(), 128);

    ASSERT_EQ(font.GetPages().size(), 1u);
    ASSERT_NE(font.GetPages()[0], nullptr);
    EXPECT_EQ(font.GetPages()[0]->GetWidth(), 128);
    EXPECT_EQ(font.GetPages()[0]->GetHeight(), 128);

    EXPECT_EQ(font.GetGlyphs().size(), 32u);
    EXPECT_TRUE(font.HasCharacter('a'));
    EXPECT_TRUE(font.HasCharacter('\t'));
    EXPECT_FALSE(font.HasCharacter('Z'));
    const render::tagBMCharacter& b = font.GetGlyphs().at(L'b');
    // The x is 49, one pixel inside the fourth 16-pixel step of the page. Positions and sizes in
    // the page are pixels; drawing divides them by the 128 of the page to get texture coordinates.
    EXPECT_FLOAT_EQ(b.x, 3 * 16 + 1);
    EXPECT_FLOAT_EQ(b.y, 1);
    EXPECT_FLOAT_EQ(b.width, 6);
    EXPECT_FLOAT_EQ(b.height, 12);
    EXPECT_FLOAT_EQ(b.xoffset, 2);
    EXPECT_FLOAT_EQ(b.yoffset, 4);
    EXPECT_FLOAT_EQ(b.xadvance, 10);
    EXPECT_EQ(b.page, 0u);
    EXPECT_EQ(b.chnl, 15u);

    // Pairs are kept in the glyph of the second character, keyed by the first.
    EXPECT_EQ(font.GetGlyphs().at(L'V').kerning, (std::map<wchar_t, float>{{L'A', -3.0f}}));
    EXPECT_EQ(font.GetGlyphs().at(L'A').kerning, (std::map<wchar_t, float>{{L'V', -2.0f}}));

    EXPECT_EQ(font.UnLoad(), CV_OK);
    EXPECT_TRUE(font.GetPages().empty());
    // Unloading drops the pages but leaves the glyph table, so metrics can still be asked for
    // afterwards.
    EXPECT_TRUE(font.HasCharacter('a'));
}

TEST_F(FontTest, DescriptionVariants)
{
    struct Case
    {
        const char* name;
        bool loads;
    };
    const Case cases[] = {
        {"chasrset", true},    {"nocharset", false},   {"nopagesattr", false},     {"hugepages", false},
        {"pageid", false},     {"dupchar", true},      {"nopagechnl", true},       {"badfloat", false},
        {"badflag", false},    {"badunsigned", false}, {"nostretch", false},       {"nochars", false},
        {"nopagefile", false}, {"missingpage", false}, {"nokerningamount", false}, {"truncated", false},
        {"absent", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new font for each case, so that nothing kept from a failed load can help or hinder the
        // next one.
        BMFont font;
        const CVResultEnum r = Load(font, FixturePath(c.name));
        EXPECT_EQ(r == CV_OK, c.loads);
        // The flag has to agree with the result: a load that fails part way must not leave the
        // font marked as loaded, even though it keeps some of its data.
        EXPECT_EQ(font.IsLoaded(), c.loads);
    }
}

TEST_F(FontTest, VariantDetails)
{
    BMFont chasrset;
    ASSERT_EQ(Load(chasrset, FixturePath("chasrset")), CV_OK);
    EXPECT_EQ(chasrset.GetCharset(), "ANSI");

    BMFont dup;
    ASSERT_EQ(Load(dup, FixturePath("dupchar")), CV_OK);
    // In the blocks font 'a' has an advance of 10 and a width of 6, so 13 and 9 cannot be mistaken
    // for that entry. A repeated character is accepted and does not fail the load.
    EXPECT_FLOAT_EQ(dup.GetGlyphs().at(L'a').xadvance, 13);
    EXPECT_FLOAT_EQ(dup.GetGlyphs().at(L'a').width, 9);

    BMFont noPage;
    ASSERT_EQ(Load(noPage, FixturePath("nopagechnl")), CV_OK);
    // Page and channel are optional and fall back to 0; in the blocks font the channel reads 15,
    // so the 0 is not just the usual value.
    EXPECT_EQ(noPage.GetGlyphs().at(L'a').page, 0u);
    EXPECT_EQ(noPage.GetGlyphs().at(L'a').chnl, 0u);

    // The load stops at the first fault and keeps what it had read.
    BMFont badFloat;
    EXPECT_EQ(Load(badFloat, FixturePath("badfloat")), CV_FAIL);
    EXPECT_EQ(badFloat.GetFace(), "Blocks");
    EXPECT_EQ(badFloat.GetPages().size(), 1u);
    // The entry of the tab was read before the fault and that of 'a' was not reached, which pins
    // down where the load stopped.
    EXPECT_TRUE(badFloat.HasCharacter('\t'));
    EXPECT_FALSE(badFloat.HasCharacter('a'));
}

TEST_F(FontTest, ThirdPartyFontWithEmptyUnicodeAndCharsetLoads)
{
    BMFont font;
    const std::wstring name = base::StringToWString(
        std::string(CORVANE_FIXTURES_DIR) + "/fnt/NezDefaultBMFont", base::STRING_MODE_UTF8);
    ASSERT_EQ(Load(font, name), CV_OK);
    EXPECT_EQ(font.GetCharset(), "");
    EXPECT_EQ(font.GetGlyphs().size(), 95u);
    EXPECT_FLOAT_EQ(font.GetAscent(), 8);
    EXPECT_FLOAT_EQ(font.GetHeight(), 10);
    ASSERT_EQ(font.GetPages().size(), 1u);
    EXPECT_EQ(font.GetPages()[0]->GetWidth(), 43);
    EXPECT_EQ(font.GetPages()[0]->GetHeight(), 204);
    // The file lists the space twice; the second entry wins.
    EXPECT_FLOAT_EQ(font.GetGlyphs().at(L' ').yoffset, 3);

    // "Hi!" advances 6 + 2 + 2; the space 4.
    float size[2] = {0, 0};
    EXPECT_EQ(font.DrawText(nullptr, nullptr, L"Hi! Hi!", TextFormat(), size), CV_OK);
    const float hi = font.GetGlyphs().at(L'H').xadvance + font.GetGlyphs().at(L'i').xadvance + 2;
    // Each "Hi!" is 6 + 2 + 2 = 10 wide, so the line is 2 * 10 + 4 = 24. It is a single line,
    // hence the height of 10.
    EXPECT_FLOAT_EQ(size[0], 2 * hi + 4);
    EXPECT_FLOAT_EQ(size[1], 10);
}

TEST_F(FontTest, ScalesMultiplyMetricsAndPageRectangles)
{
    // Metrics double with this scale: the ascent goes from 16 to 32, the advance of 'b' from 10 to
    // 20, the kerning from -3 to -6. The 0.5 set next does not enter them and is reported as the
    // page scale. The rectangle of 'b' and the page size come out as they do with both scales at
    // 1.
    static_cast<FontTestApplication*>(app::Application::Instance())->SetSecondScale(2.0f);
    file::FileManager::Instance()->fontScale = 0.5f;
    BMFont font;
    ASSERT_EQ(Load(font, FixturePath("blocks")), CV_OK);
    EXPECT_FLOAT_EQ(font.GetPageScale(), 0.5f);
    EXPECT_FLOAT_EQ(font.GetAscent(), 32);
    EXPECT_FLOAT_EQ(font.GetHeight(), 40);
    EXPECT_FLOAT_EQ(font.GetLineHeight(), 44);
    EXPECT_FLOAT_EQ(font.GetScaleW(), 128);
    const render::tagBMCharacter& b = font.GetGlyphs().at(L'b');
    EXPECT_FLOAT_EQ(b.x, 49);
    EXPECT_FLOAT_EQ(b.width, 6);
    EXPECT_FLOAT_EQ(b.xadvance, 20);
    EXPECT_FLOAT_EQ(b.yoffset, 8);
    EXPECT_FLOAT_EQ(font.GetGlyphs().at(L'V').kerning.at(L'A'), -6);
}

// Hands out a size it cannot deliver.
class ShortStream : public base::MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    // Ten bytes more than the stream holds, so a read of the full reported size comes back short.
    uint32_t GetSize() override { return MemoryStream::GetSize() + 10; }
};

TEST_F(FontTest, ShortReadFails)
{
    const char xml[] = "<font/>";
    // The stream holds 7 bytes and reports 17. The terminating zero is not part of it.
    ShortStream stream(xml, uint32_t(std::strlen(xml)));
    BMFont font;
    EXPECT_EQ(font.Parse(&stream), CV_FAIL);
}

// Damaged copies of a good description: each parse ends (loaded or not) and what it kept lays out.
TEST_F(FontTest, DamagedDescriptionsNeverCrash)
{
    // This test needs the raw bytes of the description, so it opens the file itself, extension
    // included, instead of going through Load.
    std::unique_ptr<file::FileInfo> info(
        file::FileManager::Instance()->CreateFileInfo(FixturePath("blocks.fnt")));
    ASSERT_NE(info, nullptr);
    std::unique_ptr<base::Stream> stream(info->Open());
    ASSERT_NE(stream, nullptr);
    std::string good(stream->GetSize(), '\0');
    ASSERT_EQ(stream->Read(good.data(), uint32_t(good.size())), good.size());

    BMFont font;
    font.Init(FixturePath("blocks"));
    font.SetRender(&render);
    // A fixed seed makes each run damage the same places, so a failing round can be reproduced.
    uint32_t seed = 12345;
    // A linear congruential generator over wrapping unsigned arithmetic. The lowest 8 bits are
    // shifted out because they repeat after short periods, and the small moduli below, such as 4,
    // would see little else.
    const auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    const char replacements[] = {'\0', '<', '>', '"', '=', '-', '9', 'e', ' ', '/'};
    int loaded = 0;
    // One font object takes all the rounds, so each parse also starts from whatever the round
    // before left in it.
    for (int round = 0; round < 1000; ++round)
    {
        std::string text = good;
        // One to four places are damaged in each round.
        for (int k = 1 + int(next() % 4); k > 0; --k)
        {
            // The text cannot run empty, which would make this a division by zero: before the last
            // pick at most three erases of 20 characters have gone, and the description is far
            // longer than 60. An erase that reaches past the end is cut off there.
            const size_t at = next() % text.size();
            if (next() % 3 == 0)
                text.erase(at, 1 + next() % 20);
            else
                text[at] = replacements[next() % sizeof replacements];
        }
        base::MemoryStream damaged(text.data(), uint32_t(text.size()));
        loaded += font.Parse(&damaged) == CV_OK;
        float size[2];
        // Layout has to succeed after a failed parse as well, with whatever glyphs the font holds
        // at that point.
        EXPECT_EQ(font.DrawText(nullptr, nullptr, L"ab cd\nAV", TextFormat(), size), CV_OK);
    }
    // Guards the test itself: if no damaged copy loaded, the rounds would exercise failing parses
    // and nothing else.
    EXPECT_GT(loaded, 0) << "some damage falls where nothing is read";
}

TEST_F(FontTest, ManagedFontIsUnloadedAndDeletedByItsLastRelease)
{
    auto* manager = resource::ResourceManager::Instance();
    // The counts are compared with what is there beforehand, since the manager is shared by the
    // whole process.
    const size_t fonts = manager->GetCount<BMFont>();
    const size_t textures = manager->GetCount<resource::ResourceTexture>();
    {
        // The inner block ends the life of both pointers. Get hands out the font without its
        // renderer, so the renderer is set before the explicit load.
        resource::ResPtr<BMFont> font = manager->Get<BMFont>(FixturePath("twopage"));
        ASSERT_TRUE(font);
        font->SetRender(&render);
        ASSERT_EQ(font->Load(), CV_OK);
        EXPECT_EQ(font->GetPages().size(), 2u);
        EXPECT_EQ(manager->GetCount<BMFont>(), fonts + 1);
        EXPECT_EQ(manager->GetCount<resource::ResourceTexture>(), textures + 2);
        resource::ResPtr<BMFont> again = manager->Get<BMFont>(FixturePath("twopage"));
        // The same name gives the same object, so two pointers share one font and the first of
        // them to go must not unload it.
        EXPECT_EQ(again.Get(), font.Get());
    }
    EXPECT_EQ(manager->GetCount<BMFont>(), fonts);
    // The two page textures go along with the font that held them.
    EXPECT_EQ(manager->GetCount<resource::ResourceTexture>(), textures);
}

// [SECTION] Layout

class LayoutTest : public FontTest
{
protected:
    void SetUp() override
    {
        // The base has to come first: it initialises the renderer that Load hands to the font.
        FontTest::SetUp();
        ASSERT_EQ(Load(font, FixturePath("blocks")), CV_OK);
    }

    // Copies the lines out of the list, which ends with this call, so that they can be compared as
    // a vector.
    std::vector<DrawLineInfo> Lines(const std::wstring& text, const TextFormat& format)
    {
        render::font::LineList lines;
        font.LayoutLines(text, format, lines);
        return std::vector<DrawLineInfo>(lines.begin(), lines.end());
    }

    BMFont font;
};

// Lines are compared as text so that a mismatch shows whole lines instead of raw bytes. The order
// is width, first, count, spaces, indent, wrapped: the first line of "ab cd" at width 30 with
// indent 5 reads {25 0 2 0 5 wrapped}. %g keeps six significant digits, which hides rounding
// noise.
std::string Describe(const std::vector<DrawLineInfo>& lines)
{
    std::string s;
    for (const DrawLineInfo& l : lines)
    {
        char item[128];
        std::snprintf(item, sizeof item, "{%g %d %d %d %g %s} ", l.width, l.first, l.count, l.spaces,
                      l.indent, l.wrapped ? "wrapped" : "-");
        s += item;
    }
    return s;
}

// A width of 0 means no wrapping. The indent applies to the first line of each paragraph and
// counts towards the width of that line.
TextFormat Format(float width = 0, float indent = 0)
{
    TextFormat f;
    f.width = width;
    f.indent = indent;
    return f;
}

// Letters advance 10, 'i' 4, 'W' 20, '?' 7, a space 5, a tab 20; 'V' after 'A' is 3 closer,
// 'A' after 'V' 2 closer; 'Z' has no glyph.
TEST_F(LayoutTest, LinesOfTheEdgeCases)
{
    TextFormat letterSpaced;
    // The spacing follows the last character too: "a b" is 10 + 5 + 10 plus 3 * 1, so 28.
    letterSpaced.letterSpacing = 1;
    TextFormat replaced;
    // The missing 'Z' is measured as '?': 10 + 7 + 10 = 27, against 20 without a replacement.
    replaced.replacementChar = '?';
    TextFormat bar;
    // With '|' as the break, '\n' is an ordinary character without a glyph: in "ab|c\n" it stays
    // in the second line, which counts 2 characters but is 10 wide.
    bar.lineBreakChar = '|';
    struct Case
    {
        const char* what;
        std::wstring text;
        TextFormat format;
        // The space count is filled for wrapped lines, the ones that justification stretches; a
        // line that ends a paragraph reports 0 even with spaces in it, as "abc def ghi jkl" does.
        // Characters without a glyph are part of the count, but the space at a wrap is not.
        std::vector<DrawLineInfo> lines;
    };
    // A line breaks at its last space once a character no longer fits. For "abc def gh" at 45, 'd'
    // ends at exactly 45 and still fits, 'e' would end at 55, so the line goes back to "abc" with
    // width 30 and the next starts at index 4. A break at the very end adds no line unless there
    // is an indent: "a\n" gives one line, but two with an indent of 3.
    const Case cases[] = {
        {"empty", L"", Format(), {}},
        {"spaces only", L"  \t ", Format(), {}},
        {"one word", L"ab", Format(), {{20, 0, 2, 0, 0, false}}},
        {"letter then break", L"a\n", Format(), {{10, 0, 1, 0, 0, false}}},
        {"letter then break, indented",
         L"a\n",
         Format(0, 3),
         {{13, 0, 1, 0, 3, false}, {3, 2, 0, 0, 3, false}}},
        {"break then letter", L"\na", Format(), {{0, 0, 0, 0, 0, false}, {10, 1, 1, 0, 0, false}}},
        {"trailing spaces at breaks and end",
         L"ab  \ncd ",
         Format(),
         {{20, 0, 2, 0, 0, false}, {20, 5, 2, 0, 0, false}}},
        {"no wrap without a width", L"abc def ghi jkl", Format(), {{129, 0, 15, 0, 0, false}}},
        {"wrap at spaces",
         L"abc def gh",
         Format(45),
         {{30, 0, 3, 0, 0, true}, {30, 4, 3, 0, 0, true}, {20, 8, 2, 0, 0, false}}},
        {"spaces between words counted",
         L"ab cd ef gh",
         Format(60),
         {{45, 0, 5, 1, 0, true}, {45, 6, 5, 0, 0, false}}},
        {"run of spaces at the break dropped",
         L"ab  cd",
         Format(35),
         {{20, 0, 2, 0, 0, true}, {20, 4, 2, 0, 0, false}}},
        {"word cut without a break position",
         L"abcdef",
         Format(25),
         {{20, 0, 2, 0, 0, true}, {20, 2, 2, 0, 0, true}, {20, 4, 2, 0, 0, false}}},
        {"cut at the second character",
         L"abc",
         Format(15),
         {{10, 0, 1, 0, 0, true}, {10, 1, 1, 0, 0, true}, {10, 2, 1, 0, 0, false}}},
        {"a glyph wider than the width keeps its line",
         L"Wa",
         Format(15),
         {{20, 0, 1, 0, 0, true}, {10, 1, 1, 0, 0, false}}},
        {"first-line indent", L"ab cd", Format(30, 5), {{25, 0, 2, 0, 5, true}, {20, 3, 2, 0, 0, false}}},
        {"indent of a later paragraph",
         L"a\nbc de",
         Format(30, 5),
         {{15, 0, 1, 0, 5, false}, {25, 2, 2, 0, 5, true}, {20, 5, 2, 0, 0, false}}},
        {"kerning narrows pairs", L"AV VA", Format(), {{17 + 5 + 18, 0, 5, 0, 0, false}}},
        {"kerning decides the wrap", L"AVA", Format(25), {{25, 0, 3, 0, 0, false}}},
        {"missing glyph takes no room", L"aZb", Format(), {{20, 0, 3, 0, 0, false}}},
        {"replacement glyph measured", L"aZb", replaced, {{27, 0, 3, 0, 0, false}}},
        {"letter spacing on every advance", L"a b", letterSpaced, {{28, 0, 3, 0, 0, false}}},
        {"tabs are spaces", L"a\tb", Format(), {{40, 0, 3, 0, 0, false}}},
        {"own line break character", L"ab|c\n", bar, {{20, 0, 2, 0, 0, false}, {10, 3, 2, 0, 0, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Describe(Lines(c.text, c.format)), Describe(c.lines));
    }
}

TEST_F(LayoutTest, BoxSize)
{
    struct Case
    {
        const char* what;
        std::wstring text;
        TextFormat format;
        float width, height;
    };
    TextFormat spaced;
    // The extra goes between lines and not after the last: 20 + 3 + 20 = 43.
    spaced.lineSpacing = 3;
    TextFormat fixed = Format(100);
    // The box then takes the layout width of 100 instead of the 20 that the text needs.
    fixed.fitBoxToText = false;
    const Case cases[] = {
        {"empty", L"", Format(), 0, 20},
        {"spaces", L"   ", Format(), 0, 20},
        {"widest line", L"ab\ncde\nf", Format(), 30, 60},
        {"line spacing added between lines", L"ab\ncde", spaced, 30, 43},
        {"box of the layout width", L"ab", fixed, 100, 20},
        {"wrapped lines", L"abc def gh", Format(45), 30, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Preset to -1 so that the expected width of 0 proves the value was written. Text without
        // a visible line still reports the height of one line.
        float size[2] = {-1, -1};
        EXPECT_EQ(font.DrawText(nullptr, nullptr, c.text, c.format, size), CV_OK);
        EXPECT_FLOAT_EQ(size[0], c.width);
        EXPECT_FLOAT_EQ(size[1], c.height);
    }
    // The size is optional, and a null pointer for it is accepted.
    EXPECT_EQ(font.DrawText(nullptr, nullptr, L"ab", Format(), nullptr), CV_OK);
}

TEST_F(LayoutTest, ListsSpillToTheHeapBeyondTheirInlineCapacity)
{
    render::font::LineList lines;
    font.LayoutLines(Repeat(L"a\n", 1100), Format(), lines);
    ASSERT_EQ(lines.Size(), 1100u);
    EXPECT_TRUE(lines.OnHeap());
    EXPECT_EQ(lines[1099].first, 2198);
    // The first entry has to survive the move from the inline storage to the heap.
    EXPECT_EQ(lines[0].first, 0);

    render::font::LineList few;
    font.LayoutLines(L"a\nb", Format(), few);
    EXPECT_FALSE(few.OnHeap());
}

TEST_F(FontTest, GlyphRunsFollowPages)
{
    BMFont font;
    ASSERT_EQ(Load(font, FixturePath("twopage")), CV_OK);
    struct Case
    {
        const char* what;
        std::wstring text;
        std::vector<std::pair<int, int>> runs; // count, page
    };
    // A run ends when the page changes, and not at spaces, breaks or missing glyphs. The last text
    // gives "ab" on page 0, "no" on page 1, "abcd" on page 0 across the space, and "xy" on page 1
    // after the tab.
    const Case cases[] = {
        {"empty", L"", {}},
        {"one page", L"ab cd", {{4, 0}}},
        {"starts on the second page", L"no", {{2, 1}}},
        {"spaces, breaks and missing glyphs skipped", L"abn o\nZab cd\txy", {{2, 0}, {2, 1}, {4, 0}, {2, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        render::font::LineList lines;
        // The runs are built from the lines, so the layout must come first and with the same text
        // and format.
        font.LayoutLines(c.text, TextFormat(), lines);
        render::font::RunList runs;
        font.BuildRuns(c.text, TextFormat(), lines, runs);
        std::vector<std::pair<int, int>> got;
        for (const auto& r : runs)
            got.emplace_back(r.count, r.page);
        EXPECT_EQ(got, c.runs);
    }

    // 'a' and 'n' are on different pages, so 150 pairs make 300 runs of one glyph, more than the
    // list holds inline. The last is an 'n', hence page 1.
    const std::wstring alternating = Repeat(L"an", 150);
    render::font::LineList lines;
    font.LayoutLines(alternating, TextFormat(), lines);
    render::font::RunList runs;
    font.BuildRuns(alternating, TextFormat(), lines, runs);
    ASSERT_EQ(runs.Size(), 300u);
    EXPECT_TRUE(runs.OnHeap());
    EXPECT_EQ(runs[299].page, 1);
}

TEST_F(FontTest, DejaVuFontLoadsWithProportionalAdvances)
{
    BMFont font;
    ASSERT_EQ(Load(font, FixturePath("dejavu_sans_24")), CV_OK);
    // The printable ASCII characters from 32 to 126, then the Latin-1 range from 161 to 255; the
    // codes in between are not checked.
    for (wchar_t c = 32; c < 127; ++c)
        EXPECT_TRUE(font.HasCharacter(c)) << int(c);
    for (wchar_t c = 161; c < 256; ++c)
        EXPECT_TRUE(font.HasCharacter(c)) << int(c);
    EXPECT_FALSE(font.GetGlyphs().at(L'V').kerning.empty()) << "the pairs of the font's kerning table";
    // Rules out a fixed advance for all letters without tying the test to exact metrics.
    EXPECT_GT(font.GetGlyphs().at(L'W').xadvance, 2 * font.GetGlyphs().at(L'i').xadvance);
    EXPECT_FLOAT_EQ(font.GetHeight(), 24);
    EXPECT_GT(font.GetAscent(), 15);
    EXPECT_LT(font.GetAscent(), 24);
}

// [SECTION] Drawing over the recording back end

class FontDrawTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        ASSERT_EQ(Load(font, FixturePath("blocks")), CV_OK);
        ASSERT_EQ(Load(twoPages, FixturePath("twopage")), CV_OK);
    }

    // Draws the text in a frame of its own; the quads come back as (left, top) pairs of each glyph,
    // the replayed device calls as text.
    struct Drawn
    {
        std::vector<std::pair<float, float>> quads;
        // Like the quads, one entry per glyph, taken from its first vertex.
        std::vector<std::pair<float, float>> uvs;
        std::string replay;
        CVResultEnum result = CV_OK;
        float size[2] = {0, 0};
    };
    Drawn Draw(BMFont& f, const std::wstring& text, const TextFormat& format)
    {
        // Calls the font directly, bypassing the wrapper that Graphics::DrawText returns. The size
        // is filled in the same call.
        return DrawWith([&](Drawn& d, Graphics& g)
                        { d.result = f.DrawText(&g, nullptr, text, format, d.size); });
    }
    // Runs the drawing in a frame of its own over a fresh graphics whose font is `font`.
    template <class Drawing> Drawn DrawWith(const Drawing& drawing)
    {
        Drawn d;
        // The caches hand out memory only inside a frame, so the drawing must sit between this
        // call and EndScene.
        EXPECT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            g.font = &font;
            drawing(d, g);
        }
        // Null if there is no 2D vertex buffer, which the loop below allows for. The memory does
        // not tell how much of it belongs to this frame; that comes from the replayed draws.
        const render::SVertex2D* v = Written2D();
        // Whatever was logged up to here is dropped, so the replay holds just the calls made while
        // the frame is ended and executed.
        render.log.calls.clear();
        EXPECT_EQ(render.EndScene(), CV_OK);
        EXPECT_EQ(render.ExecuteCommandBuffer(), CV_OK);
        d.replay = render.log.Joined();
        // Every quad is 4 vertices; the cache hands out pieces from its start each frame.
        for (size_t i = 0; v && i < QuadsDrawn(d.replay) * 4; i += 4)
        {
            d.quads.emplace_back(v[i].x, v[i].y);
            d.uvs.emplace_back(v[i].u, v[i].v);
        }
        return d;
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // The quads of all indexed draws: primitive counts are the fourth number of each.
    static size_t QuadsDrawn(const std::string& replay)
    {
        // A quad is two triangles, so the primitive count is halved: "DrawIndexed(3,2,0,12,0,24)"
        // stands for 6 quads. The count starts at 0, so a call that does not parse adds nothing.
        size_t quads = 0;
        for (size_t at = replay.find("DrawIndexed("); at != std::string::npos;
             at = replay.find("DrawIndexed(", at + 1))
        {
            int type = 0, size = 0, first = 0, count = 0;
            std::sscanf(replay.c_str() + at, "DrawIndexed(%d,%d,%d,%d", &type, &size, &first, &count);
            quads += size_t(count) / 2;
        }
        return quads;
    }
    const render::SVertex2D* Written2D()
    {
        // The cast picks out the fake vertex buffers, whose memory can be read, and the type id
        // the one with 2D vertices. Without that check the bytes would be read with the wrong
        // layout. The first match is taken.
        for (render::Buffer* b : render.GetBuffers())
            if (auto* v = dynamic_cast<render::test::FakeVertexBuffer*>(b);
                v && v->GetVertexTypeId() == render::SVertex2D::kTypeId)
                return reinterpret_cast<const render::SVertex2D*>(v->memory.data());
        return nullptr;
    }

    BMFont font;
    BMFont twoPages;
};

TEST_F(FontDrawTest, OneIndexedDrawPerPageRun)
{
    const Drawn one = Draw(font, L"ab cd\nef", TextFormat());
    EXPECT_EQ(one.result, CV_OK);
    EXPECT_EQ(Count(one.replay, "DrawIndexed("), 1u) << one.replay;
    // Six glyphs make 12 triangles over 24 vertices. Neither the space nor the line break splits
    // the draw.
    EXPECT_NE(one.replay.find("DrawIndexed(3,2,0,12,0,24)"), std::string::npos) << one.replay;

    // a b | n o | c d: the runs alternate pages, each drawn once.
    const Drawn three = Draw(twoPages, L"ab no\ncd", TextFormat());
    EXPECT_EQ(Count(three.replay, "DrawIndexed("), 3u) << three.replay;
    EXPECT_EQ(QuadsDrawn(three.replay), 6u);

    // Nothing visible is still a success: no draw is recorded, and the size has the height of one
    // line.
    const Drawn none = Draw(font, L"  \t ", TextFormat());
    EXPECT_EQ(none.result, CV_OK);
    EXPECT_EQ(Count(none.replay, "DrawIndexed("), 0u);
    EXPECT_FLOAT_EQ(none.size[1], 20);
}

TEST_F(FontDrawTest, GlyphQuadsAndTextureCoordinates)
{
    const Drawn d = Draw(font, L"ab\nc", TextFormat());
    ASSERT_EQ(d.quads.size(), 3u);
    // Pen at (0, 0): 'a' drawn 2 right and 4 down, less the half pixel; lines 20 apart.
    EXPECT_EQ(d.quads[0], std::make_pair(1.5f, 3.5f));
    // 'b' starts one advance of 10 after 'a'.
    EXPECT_EQ(d.quads[1], std::make_pair(11.5f, 3.5f));
    EXPECT_EQ(d.quads[2], std::make_pair(1.5f, 23.5f));
    const render::tagBMCharacter& a = font.GetGlyphs().at(L'a');
    // Texture coordinates are page pixels over the page size of 128; the half pixel is taken off
    // the positions and not off these.
    EXPECT_EQ(d.uvs[0], std::make_pair(a.x / 128, a.y / 128));
    const render::SVertex2D* v = Written2D();
    // Vertex 2 is the corner opposite vertex 0, so the differences are the glyph's width and
    // height.
    EXPECT_FLOAT_EQ(v[2].x - v[0].x, 6);
    EXPECT_FLOAT_EQ(v[2].y - v[0].y, 12);
    EXPECT_FLOAT_EQ(v[2].u, (a.x + 6) / 128);
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].specular, 0x000000FFu);
}

TEST_F(FontDrawTest, LinePlacementByMode)
{
    // Undoes the half pixel and the xoffset of 2. It holds for the letters used in these cases;
    // '?' has an xoffset of 1 and would come out wrong.
    const auto lefts = [](const Drawn& d)
    {
        std::vector<float> x;
        for (const auto& q : d.quads)
            x.push_back(q.first + 0.5f - 2); // back to the pen
        return x;
    };
    const auto format = [](int mode, float width, bool fit = true, bool stretch = true)
    {
        TextFormat f;
        f.mode = mode;
        f.width = width;
        // When fitted, the box is as wide as the widest line, so lines align within 45 and not
        // within the layout width of 60. The justified cases turn this off to have room left to
        // spread.
        f.fitBoxToText = fit;
        f.stretchWords = stretch;
        return f;
    };
    struct Case
    {
        const char* what;
        std::wstring text;
        TextFormat format;
        std::vector<float> pens;
    };
    // "ab cd ef" wraps after "cd" because 'f' would end at 70. In the box of 45, "ef" has 25 left
    // over: right alignment starts it at 25, and centring at 12.5, rounded up to 13. Justified
    // letters use thirds: the last gap ends so that 'd' starts at 35 and finishes at the full 45.
    const Case cases[] = {
        // "ab cd" (45, wrapped, one space) over "ef" (20) in a box 45 wide.
        {"left", L"ab cd ef", format(0, 60), {0, 10, 25, 35, 0, 10}},
        {"right", L"ab cd ef", format(1, 60), {0, 10, 25, 35, 25, 35}},
        {"centre rounds up", L"ab cd ef", format(2, 60), {0, 10, 25, 35, 13, 23}},
        {"mode out of range is left", L"ab cd ef", format(9, 60), {0, 10, 25, 35, 0, 10}},
        // Box 60: the wrapped line's one space takes the 15 left over; the last line stays.
        {"justify word gaps", L"ab cd ef", format(3, 60, false), {0, 10, 40, 50, 0, 10}},
        // "abcd" cut at 45: 5 spread over 3 gaps.
        {"justify letter gaps", L"abcdef", format(3, 45, false), {0, 10 + 5.f / 3, 20 + 10.f / 3, 35, 0, 10}},
        {"no letter gaps without stretching", L"abcdef", format(3, 45, false, false), {0, 10, 20, 30, 0, 10}},
        {"unwrapped lines not justified", L"ab cd\nef", format(3, 100, false), {0, 10, 25, 35, 0, 10}},
        // Kerning narrows the line, not the pen: 'V' still 10 after 'A', centred by the 17 width.
        {"kerning leaves positions", L"AV\nabc", format(2, 0), {7, 17, 0, 10, 20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<float> got = lefts(Draw(font, c.text, c.format));
        // Fatal on purpose, since the loop below indexes both vectors with the same counter.
        ASSERT_EQ(got.size(), c.pens.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.pens[i], 1e-4) << i;
    }
}

TEST_F(FontDrawTest, MissingGlyphsPagesAndReservations)
{
    const Drawn skipped = Draw(font, L"aZb", TextFormat());
    ASSERT_EQ(skipped.quads.size(), 2u);
    // 'Z' takes no room, so 'b' follows 'a' directly: 10 + 2 - 0.5.
    EXPECT_FLOAT_EQ(skipped.quads[1].first, 11.5f);

    TextFormat replaced;
    replaced.replacementChar = '?';
    const Drawn stand_in = Draw(font, L"aZb", replaced);
    ASSERT_EQ(stand_in.quads.size(), 3u);
    EXPECT_FLOAT_EQ(stand_in.quads[1].first, 10.5f) << "'?' is drawn 1 right of the pen";
    // The '?' advances 7, which puts the pen for 'b' at 17, and 17 + 2 - 0.5 is 18.5.
    EXPECT_FLOAT_EQ(stand_in.quads[2].first, 18.5f);

    // The second page has no image: its glyphs take their room but are not drawn.
    BMFont half;
    ASSERT_EQ(Load(half, FixturePath("halfpages")), CV_OK);
    ASSERT_EQ(half.GetPages().size(), 2u);
    // The slot of the page without an image stays in the list as null, so page numbers in the
    // glyphs still index correctly. Code that walks the pages has to expect it.
    EXPECT_EQ(half.GetPages()[1], nullptr);
    const Drawn partial = Draw(half, L"anb", TextFormat());
    // The two runs of the first page follow each other in the caches: the renderer joins them.
    EXPECT_NE(partial.replay.find("DrawIndexed(3,2,0,4,0,8)"), std::string::npos) << partial.replay;
    ASSERT_EQ(partial.quads.size(), 2u);
    // The undrawn 'n' still advances the pen by 10, so 'b' sits at 20 + 2 - 0.5.
    EXPECT_FLOAT_EQ(partial.quads[1].first, 21.5f);

    // Outside a frame the caches hand out nothing: the draw fails and records nothing.
    Graphics g(&render);
    float size[2];
    EXPECT_NE(font.DrawText(&g, nullptr, L"ab", TextFormat(), size), CV_OK);
    // Measuring comes before the reservation of vertices, so the size is filled even though the
    // call reports a failure.
    EXPECT_FLOAT_EQ(size[0], 20) << "measured before the failure";
}

// [SECTION] Text draws through the drawing front end

TEST_F(FontDrawTest, TextDrawsThroughTheWrapperTransform)
{
    using Quads = std::vector<std::pair<float, float>>;
    struct Case
    {
        const char* name;
        void (*draw)(Graphics& g);
        Quads quads; // glyph tops of "ab\nc": locally (2, 4), (12, 4), (2, 24); half pixel off
    };
    // The half pixel comes off after the transform: scaling by 2 turns 2 into 4 and then 3.5, not
    // 3. Chained calls apply in the order written, so a translation by 10 followed by a scale of 2
    // gives (2 + 10) * 2 - 0.5 = 23.5. Alignment shifts by the box: 2 - 20 - 0.5 = -18.5 for
    // right, and half of that shift for centred.
    const Case cases[] = {
        {"untransformed",
         [](Graphics& g) { g.DrawText(L"ab\nc"); },
         {{1.5f, 3.5f}, {11.5f, 3.5f}, {1.5f, 23.5f}}},
        {"translated",
         [](Graphics& g) { g.DrawText(L"ab\nc").Translate2D(100, 50); },
         {{101.5f, 53.5f}, {111.5f, 53.5f}, {101.5f, 73.5f}}},
        {"scaled",
         [](Graphics& g) { g.DrawText(L"ab\nc").Scale2D(2); },
         {{3.5f, 7.5f}, {23.5f, 7.5f}, {3.5f, 47.5f}}},
        {"translated then scaled",
         [](Graphics& g) { g.DrawText(L"ab\nc").Translate2D(10, 0).Scale2D(2); },
         {{23.5f, 7.5f}, {43.5f, 7.5f}, {23.5f, 47.5f}}},
        // The box is 20 x 40: right/bottom aligned moves it by its size, centred by half of it.
        {"right, bottom",
         [](Graphics& g)
         {
             auto w = g.DrawText(L"ab\nc");
             w->alignX = 1;
             w->alignY = 1;
         },
         {{-18.5f, -36.5f}, {-8.5f, -36.5f}, {-18.5f, -16.5f}}},
        {"centred and translated",
         [](Graphics& g)
         {
             auto w = g.DrawText(L"ab\nc").Translate2D(100, 100);
             w->alignX = 2;
             w->alignY = 2;
         },
         {{91.5f, 83.5f}, {101.5f, 83.5f}, {91.5f, 103.5f}}},
        // Wrapped at width 25: "cd" starts the second line.
        {"width",
         [](Graphics& g) { g.DrawText(L"ab cd", 25); },
         {{1.5f, 3.5f}, {11.5f, 3.5f}, {1.5f, 23.5f}, {11.5f, 23.5f}}},
    };
    for (const Case& c : cases)
    {
        // The wrapper draws when it is destroyed: at the end of the statement for a temporary, at
        // the end of the lambda for a named one. Both come before the graphics goes and the frame
        // ends.
        const Drawn d = DrawWith([&](Drawn&, Graphics& g) { c.draw(g); });
        EXPECT_EQ(Count(d.replay, "DrawIndexed("), 1u) << c.name << ": " << d.replay;
        // Exact comparison is fine here, since these coordinates are halves that a float holds
        // without rounding.
        EXPECT_EQ(d.quads, c.quads) << c.name;
    }

    // One indexed draw per page run, as for a direct draw of the font.
    const Drawn runs = DrawWith(
        [&](Drawn&, Graphics& g)
        {
            // Replaces the font that DrawWith set; the text call has to come after it.
            g.font = &twoPages;
            g.DrawText(L"ab no\ncd").Translate2D(5, 5);
        });
    EXPECT_EQ(Count(runs.replay, "DrawIndexed("), 3u) << runs.replay;
    EXPECT_EQ(QuadsDrawn(runs.replay), 6u);
}

TEST_F(FontDrawTest, TextDrawReportsItsSizeAndBox)
{
    float width = 0, height = 0;
    math::AABB box;
    DrawWith(
        [&](Drawn&, Graphics& g)
        {
            auto w = g.DrawText(L"ab\nc").Translate2D(100, 50);
            // The outputs are written when the wrapper goes, not by the call to DrawText. The
            // variables must outlive the wrapper, and are read once DrawWith has returned.
            w->widthOut = &width;
            w->heightOut = &height;
            w->boxOut = &box;
        });
    EXPECT_FLOAT_EQ(width, 20);
    EXPECT_FLOAT_EQ(height, 40);
    EXPECT_EQ(box.min, math::Point3(100, 50, 0));
    // The text is 20 x 40, so the box runs from (100, 50) to (120, 90). It follows the translation
    // but leaves out the half pixel of the quads.
    EXPECT_EQ(box.max, math::Point3(120, 90, 0));
}

TEST_F(FontDrawTest, FullLayoutFormSetsTheFormat)
{
    DrawWith(
        [&](Drawn&, Graphics& g)
        {
            // The arguments are width, indent, mode and word stretching, in that order. Fitting
            // the box is not among them and stays on.
            auto w = g.DrawText(L"ab", 30, 4, 2, false);
            EXPECT_EQ(w->font, &font);
            EXPECT_FLOAT_EQ(w->format.width, 30);
            EXPECT_FLOAT_EQ(w->format.indent, 4);
            EXPECT_EQ(w->format.mode, 2);
            EXPECT_FALSE(w->format.stretchWords);
            EXPECT_TRUE(w->format.fitBoxToText);
        });
}

TEST_F(FontDrawTest, PendingTextDrawOutlivesTheCallersString)
{
    const Drawn d = DrawWith(
        [&](Drawn&, Graphics& g)
        {
            // The optional puts off the wrapper's destruction, and with it the draw, until after
            // the caller's string has changed.
            std::optional<render::DrawUntransformedParam<render::DrawTextParam>> pending;
            {
                std::wstring text = L"ab\nc";
                // The returned wrapper is moved into the optional. The one moved from must not
                // draw as well, or the quads at the end would number more than three.
                pending.emplace(g.DrawText(text));
                text.assign(200, L'n'); // the old buffer is freed
            }
            // The draw happens here, while the graphics and the frame are still there. The glyphs
            // of "ab\nc" prove that the wrapper kept its own copy of the text.
            pending.reset();
        });
    EXPECT_EQ(d.quads, (std::vector<std::pair<float, float>>{{1.5f, 3.5f}, {11.5f, 3.5f}, {1.5f, 23.5f}}));
}

TEST_F(FontDrawTest, TextWithoutFontDrawsNothing)
{
    float width = -1;
    const Drawn d = DrawWith(
        [&](Drawn&, Graphics& g)
        {
            g.font = nullptr;
            // Without a font the wrapper can still be transformed and written to; it neither draws
            // nor measures, so the width keeps its -1.
            g.DrawText(L"ab").Scale2D(2)->widthOut = &width;
        });
    EXPECT_EQ(Count(d.replay, "DrawIndexed("), 0u) << d.replay;
    EXPECT_FLOAT_EQ(width, -1);
}

TEST_F(FontDrawTest, MeasureTextFillsTheSizeAndRecordsNothing)
{
    struct Case
    {
        const char* name;
        // Measuring returns the same wrapper type as drawing, but with no graphics in it.
        render::DrawUntransformedParam<render::DrawTextParam> (*measure)(BMFont& f);
        float width, height;
    };
    // At width 25 "ab cd" breaks after "ab", giving 20 x 40; at 0 it stays one line of 45, and an
    // indent of 5 makes that 50.
    const Case cases[] = {
        {"plain", [](BMFont& f) { return f.MeasureText(L"ab\nc"); }, 20, 40},
        {"wrapped", [](BMFont& f) { return f.MeasureText(L"ab cd", 25); }, 20, 40},
        {"one line", [](BMFont& f) { return f.MeasureText(L"ab cd", 0); }, 45, 20},
        {"indented", [](BMFont& f) { return f.MeasureText(L"ab cd", 0, 5, 0, true); }, 50, 20},
    };
    for (const Case& c : cases)
    {
        // No frame is open here, so measuring must not need one. The log is emptied so that
        // anything found in it afterwards comes from the measuring.
        render.log.calls.clear();
        float width = 0, height = 0;
        math::AABB box;
        {
            // The inner block ends the wrapper's life, which is when the size and the box are
            // filled in.
            auto m = c.measure(font);
            EXPECT_EQ(m->GetGraphics(), nullptr);
            m->widthOut = &width;
            m->heightOut = &height;
            m->boxOut = &box;
        }
        EXPECT_FLOAT_EQ(width, c.width) << c.name;
        EXPECT_FLOAT_EQ(height, c.height) << c.name;
        EXPECT_EQ(box.max, math::Point3(c.width, c.height, 0)) << c.name;
        EXPECT_TRUE(render.log.calls.empty()) << c.name << ": " << render.log.Joined();
    }
}

} // namespace
