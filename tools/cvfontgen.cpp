// Writes bitmap fonts in the BMFont XML form with their page PNGs.
//
//   cvfontgen blocks <folder>                 the test fonts: glyphs are solid blocks of known size
//   cvfontgen ttf <font file> <pixels> <folder> <name>
//                                             printable ASCII and Latin-1 of a TrueType font rendered
//                                             by FreeType into one page
//
// The block fonts share one set of metrics (see BlockGlyphs); each variant changes one thing in
// the description so that a test can show what the loader does with it.

#include <ft2build.h>
#include FT_FREETYPE_H
#include "Platform/OpenGL/PngWrite.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// An RGBA picture, four bytes a pixel, rows stored one after another without gaps. It starts fully
// transparent, so only drawn pixels need a Put. Put does not check its coordinates: callers must
// place glyphs inside the page.
struct Page
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Page(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
    void Put(int x, int y, uint8_t alpha)
    {
        // In a page 128 wide, pixel (1, 1) starts at byte (128 + 1) * 4 = 516. The cast to size_t
        // makes the whole product 64-bit on 64-bit systems.
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = alpha;
    }
};

bool WritePng(const std::string& path, const Page& page)
{
    return png::WritePng(path, page.width, page.height, page.rgba);
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return bool(file);
}

// One character: its rectangle in the page picture, its offset from the pen and the line top, and
// the pen's advance. BlockGlyphs, Blocks and Ttf fill it by position, so the order of the fields
// must not change.
struct Glyph
{
    uint32_t id;
    int x, y, width, height;
    int xoffset, yoffset, xadvance;
    int page;
};

struct Kerning
{
    uint32_t first, second;
    int amount;
};

// Formats one char element. The fixed text and eight numbers of at most 11 characters come to 166,
// well inside the buffer. Variants search for this exact text, so a change of spacing or attribute
// order here must be matched in Blocks.
std::string CharLine(const Glyph& g, bool withPageAndChannel = true)
{
    char line[256];
    std::snprintf(
        line, sizeof line,
        "    <char id=\"%u\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" yoffset=\"%d\" "
        "xadvance=\"%d\"",
        g.id, g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance);
    std::string s = line;
    if (withPageAndChannel)
        s += " page=\"" + std::to_string(g.page) + "\" chnl=\"15\"";
    return s + "/>\n";
}

// The parts of one description; each variant edits the text of a part before it is joined.
struct Description
{
    std::string info;
    std::string common;
    std::string pages;
    std::string chars;
    std::string kernings;

    // An empty kernings part drops the whole kernings element, while the pages and chars elements
    // are written even when empty.
    std::string Join() const
    {
        return "<?xml version=\"1.0\"?>\n<font>\n" + info + common + "  <pages>\n" + pages + "  </pages>\n" +
               "  <chars count=\"0\">\n" + chars + "  </chars>\n" +
               (kernings.empty() ? "" : "  <kernings>\n" + kernings + "  </kernings>\n") + "</font>\n";
    }
};

// Block metrics: letters 6 x 12 pixels drawn 2 right of the pen and 4 below the line top,
// advancing 10; 'i' advances 4, 'W' 20, '?' 7; a space advances 5, a tab 20.
std::vector<Glyph> BlockGlyphs(bool splitPages)
{
    std::vector<Glyph> glyphs;
    int cell = 0;
    // Glyphs go into cells of 16 x 16 pixels, eight to a row, one pixel in from the cell's corner.
    // 'a' is cell 2 and lands at (33, 1); 'A' is cell 28 and lands at (65, 49). 'W' is cell 30 and
    // fills columns 97 to 112, ending right before '?' at 113.
    const auto add = [&](uint32_t id, int width, int height, int xoffset, int yoffset, int xadvance)
    {
        // Only 'n' to 'z' move to the second page. The cell counter runs on regardless, so a glyph
        // has the same x and y in both layouts.
        const int page = splitPages && id >= 'n' && id <= 'z' ? 1 : 0;
        glyphs.push_back(
            {id, (cell % 8) * 16 + 1, (cell / 8) * 16 + 1, width, height, xoffset, yoffset, xadvance, page});
        ++cell;
    };
    // Space and tab have no pixels but still use up a cell each, which makes 'a' the glyph at
    // index 2; the "nopagechnl" variant relies on that.
    add(' ', 0, 0, 0, 16, 5);
    add('\t', 0, 0, 0, 16, 20);
    for (uint32_t c = 'a'; c <= 'z'; ++c)
    {
        if (c == 'i')
            add(c, 2, 12, 1, 4, 4);
        else
            add(c, 6, 12, 2, 4, 10);
    }
    add('A', 6, 12, 2, 4, 10);
    add('V', 6, 12, 2, 4, 10);
    add('W', 16, 12, 2, 4, 20);
    add('?', 5, 12, 1, 4, 7);
    return glyphs;
}

// Builds the unedited description. The name is that of the page pictures, which several variants
// share, not that of the .fnt file. Variants look for pieces of these strings literally, so
// spelling and blanks here are tied to the edits in Blocks. Kernings stay empty unless an edit
// sets them.
Description BlockDescription(const std::string& name, bool splitPages)
{
    Description d;
    d.info =
        "  <info face=\"Blocks\" size=\"20\" bold=\"1\" italic=\"0\" charset=\"ANSI\" unicode=\"1\" "
        "stretchH=\"100\" smooth=\"1\" aa=\"2\" padding=\"1, 2,3 ,4\" spacing=\"1.5,2\" outline=\"3\"/>\n";
    d.common = std::string("  <common lineHeight=\"22\" base=\"16\" scaleW=\"128\" scaleH=\"128\" pages=\"") +
               (splitPages ? "2" : "1") + "\" packed=\"0\"/>\n";
    d.pages = "    <page id=\"0\" file=\"" + name + "_0.png\"/>\n";
    if (splitPages)
        d.pages += "    <page id=\"1\" file=\"" + name + "_1.png\"/>\n";
    for (const Glyph& g : BlockGlyphs(splitPages))
        d.chars += CharLine(g);
    return d;
}

// Draws the same glyph list the description was built from, so rectangles and pixels agree. Both
// pages are made in either case, but without splitting all glyphs go to the first and the second
// is not written.
bool WriteBlockPages(const std::string& folder, const std::string& name, bool splitPages)
{
    Page pages[2] = {Page(128, 128), Page(128, 128)};
    for (const Glyph& g : BlockGlyphs(splitPages))
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                pages[g.page].Put(g.x + x, g.y + y, 255);
    if (!WritePng(folder + "/" + name + "_0.png", pages[0]))
        return false;
    return !splitPages || WritePng(folder + "/" + name + "_1.png", pages[1]);
}

// Changes the first match only: "badfloat" spoils just the advance of 'a', the first glyph that
// advances 10. Text that is not found ends the program, since the variant would otherwise be
// written without its change and its test would show nothing.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
    {
        std::fprintf(stderr, "cvfontgen: '%s' not found\n", from.c_str());
        std::exit(1);
    }
    return text.replace(at, from.size(), to);
}

// Writes one .fnt per variant, then the truncated one, then the three page pictures they refer to.
// The folder must exist already, because opening a file does not create it. The first failed write
// ends the run with 1.
int Blocks(const std::string& folder)
{
    struct Variant
    {
        std::string name;
        bool splitPages;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*edit)(Description&);
    };
    const Variant variants[] = {
        {"blocks", false,
         [](Description& d)
         {
             // A-V pulls the pair 3 closer; the pair onto 'Z' names a character the font lacks.
             d.kernings = "    <kerning first=\"65\" second=\"86\" amount=\"-3\"/>\n"
                          "    <kerning first=\"86\" second=\"65\" amount=\"-2\"/>\n"
                          "    <kerning first=\"65\" second=\"90\" amount=\"-4\"/>\n";
         }},
        {"twopage", true, [](Description&) {}},
        // Two pages announced, only the first supplied: glyphs of the second have no image.
        {"halfpages", true,
         [](Description& d)
         { d.pages = Replace(d.pages, "    <page id=\"1\" file=\"twopage_1.png\"/>\n", ""); }},
        {"chasrset", false, [](Description& d) { d.info = Replace(d.info, "charset=", "chasrset="); }},
        {"nocharset", false, [](Description& d) { d.info = Replace(d.info, "charset=\"ANSI\" ", ""); }},
        {"nopagesattr", false, [](Description& d) { d.common = Replace(d.common, "pages=\"1\" ", ""); }},
        {"hugepages", false,
         [](Description& d) { d.common = Replace(d.common, "pages=\"1\"", "pages=\"4000000000\""); }},
        {"pageid", false, [](Description& d) { d.pages = Replace(d.pages, "id=\"0\"", "id=\"1\""); }},
        {"dupchar", false,
         [](Description& d) {
             // A second 'a' after the regular one, 9 wide and advancing 13 instead of 6 and 10, so
             // the metrics show which of the two a loader kept.
             d.chars += CharLine({'a', 1, 1, 9, 12, 0, 4, 13, 0});
         }},
        {"nopagechnl", false,
         [](Description& d) {
             // Index 2 is 'a'. The line with page and channel is rebuilt to find it in the text
             // and replaced by the same line without them.
             d.chars =
                 Replace(d.chars, CharLine(BlockGlyphs(false)[2]), CharLine(BlockGlyphs(false)[2], false));
         }},
        {"badfloat", false,
         [](Description& d) { d.chars = Replace(d.chars, "xadvance=\"10\"", "xadvance=\"ten\""); }},
        {"badflag", false, [](Description& d) { d.info = Replace(d.info, "bold=\"1\"", "bold=\"maybe\""); }},
        {"badunsigned", false, [](Description& d) { d.info = Replace(d.info, "aa=\"2\"", "aa=\"x2\""); }},
        {"nostretch", false, [](Description& d) { d.info = Replace(d.info, "stretchH=\"100\" ", ""); }},
        {"nochars", false, [](Description& d) { d.chars = "    <char id=\"97\"/>\n"; }},
        {"nopagefile", false, [](Description& d) { d.pages = Replace(d.pages, "file=", "name="); }},
        {"missingpage", false, [](Description& d) { d.pages = Replace(d.pages, "blocks", "absent"); }},
        {"nokerningamount", false,
         [](Description& d) { d.kernings = "    <kerning first=\"65\" second=\"86\"/>\n"; }},
    };
    for (const Variant& v : variants)
    {
        // Every variant draws from the pages of "blocks", or of "twopage" when it splits them.
        const std::string pageName = v.splitPages ? "twopage" : "blocks";
        Description d = BlockDescription(pageName, v.splitPages);
        v.edit(d);
        if (!WriteText(folder + "/" + v.name + ".fnt", d.Join()))
            return 1;
    }
    // A description cut in the middle of an element.
    const std::string whole = BlockDescription("blocks", false).Join();
    if (!WriteText(folder + "/truncated.fnt", whole.substr(0, whole.size() / 2)))
        return 1;
    if (!WriteBlockPages(folder, "blocks", false) || !WriteBlockPages(folder, "twopage", true))
        return 1;
    return 0;
}

// Works in two passes: first every glyph is rendered and given its place, which settles the page
// height, then the page is made and the pixels are copied in. The description is built from the
// same records.
int Ttf(const std::string& fontPath, int pixels, const std::string& folder, const std::string& name)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The calls run left to right and stop at the first error, so each one can count on the one
    // before. A width of 0 tells FreeType to use the height for both.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, fontPath.c_str(), 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)))
    {
        std::fprintf(stderr, "cvfontgen: cannot open %s\n", fontPath.c_str());
        return 1;
    }
    // FreeType gives these metrics in 1/64 pixel; shifting by 6 leaves whole pixels, so 832
    // becomes 13.
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int(face->size->metrics.height >> 6);
    const int pageWidth = 512;
    const int padding = 1;

    // Keeps its own copy of the pixels, because the face has a single glyph slot that the next
    // FT_Load_Char overwrites.
    struct Rendered
    {
        Glyph glyph;
        std::vector<uint8_t> coverage;
    };
    std::vector<Rendered> rendered;
    int penX = padding, penY = padding, rowHeight = 0;
    std::vector<uint32_t> codes;
    // The codes from 127 to 159 are control characters and are left out.
    for (uint32_t c = 32; c < 127; ++c)
        codes.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) // Latin-1 letters and signs of the European languages
        codes.push_back(c);
    for (const uint32_t c : codes)
    {
        // Index 0 means the font has no glyph for the code. Such codes, and those that fail to
        // render, get no entry instead of a placeholder box.
        if (FT_Get_Char_Index(face, c) == 0 || FT_Load_Char(face, c, FT_LOAD_RENDER))
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Rendered r;
        // x and y stay 0 until the glyph is placed below. bitmap_top counts upwards from the
        // baseline while yoffset counts down from the line top: with an ascender of 15 and a top
        // of 12 the glyph starts 3 rows down.
        r.glyph = {c,
                   0,
                   0,
                   int(bitmap.width),
                   int(bitmap.rows),
                   slot->bitmap_left,
                   ascender - slot->bitmap_top,
                   int(slot->advance.x >> 6),
                   0};
        // Rows fill from left to right. With the pen at 500 a glyph 11 wide just fits, 500 + 11 +
        // 1 = 512, while one 12 wide starts a new row, below the tallest glyph of the finished
        // one.
        if (penX + r.glyph.width + padding > pageWidth)
        {
            penX = padding;
            penY += rowHeight + padding;
            rowHeight = 0;
        }
        r.glyph.x = penX;
        r.glyph.y = penY;
        penX += r.glyph.width + padding;
        rowHeight = std::max(rowHeight, r.glyph.height);
        // Rows in FreeType's buffer lie pitch bytes apart, which can exceed the width. The copy
        // drops the gap, so coverage is indexed by width alone. A space has no rows and keeps only
        // its advance.
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x)
                r.coverage.push_back(bitmap.buffer[y * bitmap.pitch + x]);
        rendered.push_back(std::move(r));
    }
    // Doubles until the last row and its padding fit: 55 needed rows give a height of 64.
    int pageHeight = 16;
    while (pageHeight < penY + rowHeight + padding)
        pageHeight *= 2;

    Page page(pageWidth, pageHeight);
    Description d;
    char line[512];
    // family_name belongs to the face, so this has to be formatted before FT_Done_Face.
    std::snprintf(
        line, sizeof line,
        "  <info face=\"%s\" size=\"%d\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" "
        "smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"%d,%d\" outline=\"0\"/>\n",
        face->family_name, pixels, padding, padding);
    d.info = line;
    std::snprintf(
        line, sizeof line,
        "  <common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"1\" packed=\"0\"/>\n",
        lineHeight, ascender, pageWidth, pageHeight);
    d.common = line;
    d.pages = "    <page id=\"0\" file=\"" + name + "_0.png\"/>\n";
    for (const Rendered& r : rendered)
    {
        d.chars += CharLine(r.glyph);
        // Coverage becomes the alpha of a white pixel; zeros are skipped because the page is
        // already transparent.
        for (int y = 0; y < r.glyph.height; ++y)
            for (int x = 0; x < r.glyph.width; ++x)
                if (const uint8_t a = r.coverage[size_t(y) * r.glyph.width + x])
                    page.Put(r.glyph.x + x, r.glyph.y + y, a);
    }
    // Tries every ordered pair, a glyph with itself included: up to 191 glyphs, so 36481 lookups.
    if (FT_HAS_KERNING(face))
        for (const Rendered& left : rendered)
            for (const Rendered& right : rendered)
            {
                FT_Vector k;
                // Kerning is asked for by glyph index but written by character code. The amount is
                // in 1/64 pixel too, so -128 is written as -2, and pairs that come to 0 are left
                // out.
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left.glyph.id),
                                   FT_Get_Char_Index(face, right.glyph.id), FT_KERNING_DEFAULT, &k) == 0 &&
                    (k.x >> 6) != 0)
                    d.kernings += "    <kerning first=\"" + std::to_string(left.glyph.id) + "\" second=\"" +
                                  std::to_string(right.glyph.id) + "\" amount=\"" + std::to_string(k.x >> 6) +
                                  "\"/>\n";
            }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!WritePng(folder + "/" + name + "_0.png", page) || !WriteText(folder + "/" + name + ".fnt", d.Join()))
        return 1;
    return 0;
}

} // namespace

// Exits with 2 for a wrong call and 1 for a failed run, so a script can tell them apart.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "blocks") == 0)
        return Blocks(argv[2]);
    if (argc == 6 && std::strcmp(argv[1], "ttf") == 0)
        return Ttf(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
    std::fprintf(stderr, "usage: cvfontgen blocks <folder>\n"
                         "       cvfontgen ttf <font file> <pixels> <folder> <name>\n");
    return 2;
}
