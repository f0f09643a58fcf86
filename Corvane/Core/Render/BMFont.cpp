// Bitmap fonts: the BMFont XML reader, line layout and glyph runs, drawing.
//
// Index of this file
//   [SECTION] Attribute readers  checked reads of the font file's attributes
//   [SECTION] Loading            pages, characters and kerning from the font file
//   [SECTION] Layout             lines and glyph runs of a text
//   [SECTION] Drawing            one draw per run over the quad indices

#include "Corvane/Core/Render/BMFont.h"

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Render/Shader.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace render
{

// [SECTION] Attribute readers

namespace
{

using tinyxml2::XMLElement;
using tinyxml2::XMLError;

// More pages than any real font has; a larger count is a damaged file, not a reason to allocate.
constexpr uint32_t kMaxPages = 4096;

// The application's second scale, by which every font metric is multiplied.
float AppFontScale()
{
    // Without an application object the metrics keep the size given in the font file.
    const app::Application* application = app::Application::Instance();
    return application ? application->GetSecondScale() : 1.0f;
}

// The three overloads let Required and Optional pick the tinyxml2 query from the type of the
// variable that receives the value.
XMLError Query(const XMLElement* e, const char* name, float& out)
{
    return e->QueryFloatAttribute(name, &out);
}
XMLError Query(const XMLElement* e, const char* name, uint32_t& out)
{
    return e->QueryUnsignedAttribute(name, &out);
}
XMLError Query(const XMLElement* e, const char* name, bool& out)
{
    return e->QueryBoolAttribute(name, &out);
}

// Says in why which attribute could not be read; false.
bool AttributeFault(const XMLElement* e, const char* name, std::string& why)
{
    // Tells a missing attribute from an unreadable one, for instance "<common> has no lineHeight"
    // against "<char> x="abc" is not a valid value". Returning false lets the callers chain it
    // behind || in a single expression.
    const char* value = e->Attribute(name);
    why = std::string("<") + e->Name() + "> " +
          (value ? std::string(name) + "=\"" + value + "\" is not a valid value" : "has no " + std::string(name));
    return false;
}

// A required attribute: false when absent or malformed.
template <class T> bool Required(const XMLElement* e, const char* name, T& out, std::string& why)
{
    return Query(e, name, out) == tinyxml2::XML_SUCCESS || AttributeFault(e, name, why);
}

// An optional attribute: the default when absent; false when present but malformed.
template <class T> bool Optional(const XMLElement* e, const char* name, T& out, T fallback, std::string& why)
{
    // The fallback goes in first because tinyxml2 leaves the variable alone when the attribute is
    // absent.
    out = fallback;
    const XMLError r = Query(e, name, out);
    return r == tinyxml2::XML_SUCCESS || r == tinyxml2::XML_NO_ATTRIBUTE || AttributeFault(e, name, why);
}

// Sets the reason and yields the failure code, so that a check in ParseText can refuse the file in
// one return statement.
CVResultEnum Refuse(std::string& why, const char* reason)
{
    why = reason;
    return CV_FAIL;
}

// The folder part of a resource name, up to and including its last separator.
std::wstring FolderOf(const std::wstring& name)
{
    // "fonts/ui/main" gives "fonts/ui/", and a name without a separator gives an empty folder.
    const size_t slash = name.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1);
}

// Only these two characters are places to break a line. Other blanks, such as the no-break space,
// are treated as parts of a word.
bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// Pairs are stored with their second character and looked up by the first, so the caller passes
// the character before this glyph. 0 stands for the start of the text.
float KerningAfter(const tagBMCharacter& glyph, wchar_t prev)
{
    if (prev == 0)
        return 0;
    const auto it = glyph.kerning.find(prev);
    return it == glyph.kerning.end() ? 0.0f : it->second;
}

} // namespace

// [SECTION] Loading

BMFont::BMFont() = default;

// The pages a failed load left behind go with the font; a loaded font has been unloaded by its
// manager.
BMFont::~BMFont() = default;

CVResultEnum BMFont::RemoveFromManager()
{
    return resource::RemoveFromManagerAs(this);
}

bool BMFont::HasCharacter(int32_t code) const
{
    // Narrows the code in the same way as ParseText narrows the ids, so both use the same keys.
    // The replacement character of a text format plays no part here.
    return m_glyphs.count(static_cast<wchar_t>(code)) != 0;
}

void BMFont::DeletePages()
{
    m_pages.clear();
}

CVResultEnum BMFont::DoUnload()
{
    // Only the page images go. The glyph table and the metrics stay until the next ParseText
    // replaces them, and DrawText skips glyphs whose page is gone.
    DeletePages();
    return CV_OK;
}

CVResultEnum BMFont::DoLoad()
{
    // m_name carries no extension. stream is declared after info, so it is destroyed first, while
    // the FileInfo that opened it still exists.
    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->CreateFileInfo(m_name + L".fnt"));
    std::unique_ptr<base::Stream> stream(info ? info->Open() : nullptr);
    if (!stream)
    {
        CV_LOG_ERROR(L"Font '%s.fnt' refused: %s", m_name, info ? "the file cannot be opened" : "no such file");
        return CV_FAIL;
    }
    return Parse(stream.get());
}

CVResultEnum BMFont::Parse(base::Stream* stream)
{
    // Has to be set before ParseText, which multiplies the glyph rectangles by it.
    m_pageScale = file::FileManager::Instance()->fontScale;
    const uint32_t size = stream->GetSize();
    std::vector<char> buffer(size_t(size) + 1, 0);
    // This text is reported if the read comes up short, because ParseText is then not called;
    // otherwise ParseText replaces it when it refuses the file.
    std::string why = "the file cannot be read whole";
    const CVResultEnum r = stream->Read(buffer.data(), size) == size ? ParseText(buffer.data(), size, why) : CV_FAIL;
    if (r != CV_OK)
        CV_LOG_ERROR(L"Font '%s.fnt' refused: %s", m_name, why);
    return r;
}

// Reads the elements in a fixed order and stops at the first fault with the reason in why, which
// Parse logs. Members are assigned as they are read, so after a failure the font holds a mixture
// of new and earlier values. All metrics used for layout are multiplied by the application scale
// here, once, and DrawText uses them as they are.
CVResultEnum BMFont::ParseText(const char* text, size_t size, std::string& why)
{
    const float scale = AppFontScale();
    tinyxml2::XMLDocument doc(true);
    if (doc.Parse(text, size) != tinyxml2::XML_SUCCESS)
    {
        why = std::string("not well-formed XML: ") + (doc.ErrorStr() ? doc.ErrorStr() : "");
        return CV_FAIL;
    }
    const XMLElement* fontElement = doc.FirstChildElement("font");
    if (!fontElement)
        return Refuse(why, "no <font> element");

    const XMLElement* info = fontElement->FirstChildElement("info");
    if (!info)
        return Refuse(why, "no <info> element");
    const char* face = info->Attribute("face");
    if (!face)
        return Refuse(why, "<info> has no face");
    m_face = face;
    if (!Required(info, "size", m_fontHeight, why))
        return CV_FAIL;
    m_fontHeight *= scale;
    if (!Optional(info, "bold", m_bold, false, why) || !Optional(info, "italic", m_italic, false, why))
        return CV_FAIL;
    const char* charset = info->Attribute("charset");
    // Either spelling of the attribute is accepted, the regular one first. Only its absence is
    // refused; an empty value passes.
    if (!charset)
        charset = info->Attribute("chasrset");
    if (!charset)
        return Refuse(why, "<info> has no charset");
    m_charset = charset;
    // Read only to refuse a malformed value; font tools write it empty when they do not know it.
    bool unicode = false;
    const char* unicodeText = info->Attribute("unicode");
    if (unicodeText && *unicodeText && !Optional(info, "unicode", unicode, false, why))
        return CV_FAIL;
    if (!Required(info, "stretchH", m_stretchH, why) || !Optional(info, "smooth", m_smooth, false, why) ||
        !Optional(info, "aa", m_aa, 0u, why))
        return CV_FAIL;
    const char* padding = info->Attribute("padding");
    const char* spacing = info->Attribute("spacing");
    if (!padding || !spacing)
        return Refuse(why, padding ? "<info> has no spacing" : "<info> has no padding");
    base::val_chain paddingItems(padding, ',');
    for (int32_t& p : m_padding)
        paddingItems >> p;
    base::val_chain spacingItems(spacing, ',');
    for (float& s : m_spacing)
    {
        std::string item;
        // atof turns an item that is not a number into 0, so a malformed spacing does not refuse
        // the font. An item that is not there leaves its entry as it was.
        if (spacingItems.get(&item))
            s = float(std::atof(item.c_str()));
    }
    if (!Optional(info, "outline", m_outline, 0u, why))
        return CV_FAIL;

    const XMLElement* common = fontElement->FirstChildElement("common");
    if (!common)
        return Refuse(why, "no <common> element");
    // Without a pages attribute the count stays 0, and the id check below then refuses the first
    // <page> it meets.
    uint32_t pageCount = 0;
    if (!Required(common, "lineHeight", m_lineHeight, why) || !Required(common, "base", m_ascent, why) ||
        !Required(common, "scaleW", m_scaleW, why) || !Required(common, "scaleH", m_scaleH, why) ||
        !Optional(common, "pages", pageCount, 0u, why))
        return CV_FAIL;
    m_lineHeight *= scale;
    m_ascent *= scale;
    if (pageCount > kMaxPages)
        return Refuse(why, "<common> declares more pages than any font has");
    // Emptied before resizing, so that a second load starts with empty slots and no image of the
    // earlier one.
    DeletePages();
    m_pages.resize(pageCount);

    const XMLElement* pages = fontElement->FirstChildElement("pages");
    if (!pages)
        return Refuse(why, "no <pages> element");
    const std::wstring folder = FolderOf(m_name);
    for (const XMLElement* page = pages->FirstChildElement("page"); page;
         page = page->NextSiblingElement("page"))
    {
        uint32_t id = 0;
        if (!Optional(page, "id", id, 0u, why))
            return CV_FAIL;
        // With pages="2" the ids 0 and 1 pass. The check has to come before m_pages is indexed.
        if (id >= m_pages.size())
            return Refuse(why, "a <page> id beyond the page count of <common>");
        const char* file = page->Attribute("file");
        if (!file)
            return Refuse(why, "a <page> has no file");
        if (!m_pageRender)
            return Refuse(why, "no renderer for the page images");
        // An id that occurs twice keeps its last image; the earlier one is let go before the new
        // one is loaded.
        m_pages[id].reset();
        const std::wstring path = file::JoinDataName(folder, base::StringToWString(file, base::STRING_MODE_UTF8), m_name + L".fnt");
        if (path.empty())
        {
            why = "the page image '" + std::string(file) + "' lies outside the game's data";
            return CV_FAIL;
        }
        Image* image = nullptr;
        const CVResultEnum r = m_pageRender->CreateImage(path, nullptr, &image);
        // Stored before r is examined, so that an image handed out along with an error has an
        // owner too.
        m_pages[id].reset(image);
        if (r != CV_OK)
        {
            why = "the page image '" + std::string(file) + "' cannot be loaded";
            return r;
        }
    }

    const XMLElement* chars = fontElement->FirstChildElement("chars");
    if (!chars)
        return Refuse(why, "no <chars> element");
    m_glyphs.clear();
    // The rectangle on the page carries both scales, while offsets and advances carry only the
    // application scale. DrawText takes m_pageScale out again for the size on screen. With a page
    // scale of 0.5 and an application scale of 2, a width of 40 is kept as 40 and drawn 80 wide.
    const float rectScale = m_pageScale * scale;
    for (const XMLElement* c = chars->FirstChildElement("char"); c; c = c->NextSiblingElement("char"))
    {
        uint32_t id = 0;
        tagBMCharacter glyph;
        if (!Optional(c, "id", id, 0u, why) || !Required(c, "x", glyph.x, why) || !Required(c, "y", glyph.y, why) ||
            !Required(c, "width", glyph.width, why) || !Required(c, "height", glyph.height, why) ||
            !Required(c, "xoffset", glyph.xoffset, why) || !Required(c, "yoffset", glyph.yoffset, why) ||
            !Required(c, "xadvance", glyph.xadvance, why) || !Optional(c, "page", glyph.page, 0u, why) ||
            !Optional(c, "chnl", glyph.chnl, 0u, why))
            return CV_FAIL;
        glyph.x *= rectScale;
        glyph.y *= rectScale;
        glyph.width *= rectScale;
        glyph.height *= rectScale;
        glyph.xoffset *= scale;
        glyph.yoffset *= scale;
        glyph.xadvance *= scale;
        // A repeated id overwrites the earlier glyph, together with its kerning table. That loses
        // nothing, because the pairs are read only after all characters.
        m_glyphs[static_cast<wchar_t>(id)] = glyph;
    }

    if (const XMLElement* kernings = fontElement->FirstChildElement("kernings"))
    {
        for (const XMLElement* k = kernings->FirstChildElement("kerning"); k;
             k = k->NextSiblingElement("kerning"))
        {
            uint32_t first = 0, second = 0;
            float amount = 0;
            if (!Optional(k, "first", first, 0u, why) || !Optional(k, "second", second, 0u, why) ||
                !Required(k, "amount", amount, why))
                return CV_FAIL;
            // Must follow the characters, since each pair is hung on the glyph of its second
            // character. For first 65, second 86 and amount -2, the glyph of V gets -2 times the
            // scale under the key A. A pair whose second character is not in the font is dropped.
            const auto it = m_glyphs.find(static_cast<wchar_t>(second));
            if (it != m_glyphs.end())
                it->second.kerning[static_cast<wchar_t>(first)] = amount * scale;
        }
    }
    return CV_OK;
}

// [SECTION] Layout

const tagBMCharacter* BMFont::FindReplacement(const TextFormat& format) const
{
    // 0 switches replacement off. The callers look the glyph up once per text and pass it to
    // FindGlyph; the pointer leads into m_glyphs and is good only until that table changes.
    if (format.replacementChar == 0)
        return nullptr;
    const auto it = m_glyphs.find(static_cast<wchar_t>(format.replacementChar));
    return it == m_glyphs.end() ? nullptr : &it->second;
}

const tagBMCharacter* BMFont::FindGlyph(wchar_t c, const tagBMCharacter* replacement) const
{
    // A null result means that the character has neither a glyph nor a replacement. Layout, runs
    // and drawing all skip such a character, and it takes up no width.
    const auto it = m_glyphs.find(c);
    return it == m_glyphs.end() ? replacement : &it->second;
}

// Fills lines greedily in one pass. The word being read and the spaces before it are measured
// apart from lineWidth and join it only when the next space begins, so a word that does not fit
// can move down whole. With advances of 10 and a width of 50, "aa bb cc" gives a line of 5
// characters, width 50 and one space, then a line starting at index 6.
void BMFont::LayoutLines(const std::wstring& text, const TextFormat& format, font::LineList& lines) const
{
    const tagBMCharacter* replacement = FindReplacement(format);
    int32_t lineStart = 0;
    int32_t spaceStart = 0; // the break position: first of the spaces after the last finished word
    int32_t wordStart = 0;
    int32_t spaceCount = 0;
    float lineWidth = format.indent; // finished words and the spaces between them
    float wordWidth = 0;
    float spaceWidth = 0;
    bool firstLine = true;
    bool inSpace = false;

    // A line that ends at a line break or at the end of the text; its trailing spaces are dropped.
    const auto endParagraphLine = [&](int32_t end)
    {
        font::DrawLineInfo line;
        line.first = lineStart;
        line.indent = firstLine ? format.indent : 0;
        // In a run of spaces the line ends at spaceStart, and spaceWidth is left out so that width
        // and count describe the same characters.
        line.width = inSpace ? lineWidth + wordWidth : lineWidth + spaceWidth + wordWidth;
        line.count = (inSpace ? spaceStart : end) - lineStart;
        lines.PushBack(line);
    };

    const int32_t length = int32_t(text.size());
    for (int32_t i = 0; i < length; ++i)
    {
        const wchar_t c = text[i];
        if (int32_t(c) == format.lineBreakChar)
        {
            // Called for an empty paragraph too, so blank lines keep their place with a count of
            // 0.
            endParagraphLine(i);
            lineStart = spaceStart = wordStart = i + 1;
            wordWidth = format.indent; // the new paragraph's indent belongs to its first word
            lineWidth = spaceWidth = 0;
            spaceCount = 0;
            firstLine = true;
            inSpace = false;
            continue;
        }
        const tagBMCharacter* glyph = FindGlyph(c, replacement);
        // The character stays inside the index range of its line but adds nothing to the width.
        if (!glyph)
            continue;
        const float advance = glyph->xadvance + format.letterSpacing;
        if (IsSpace(c))
        {
            if (!inSpace)
            {
                // The first space after a word closes it: the word and the spaces in front of it
                // now belong to the line. Further spaces of the same run only add to spaceWidth.
                lineWidth += wordWidth + spaceWidth;
                spaceWidth = wordWidth = 0;
                spaceStart = i;
            }
            spaceWidth += advance;
            ++spaceCount;
            inSpace = true;
            continue;
        }
        if (inSpace)
        {
            wordStart = i;
            inSpace = false;
        }
        const float kern = KerningAfter(*glyph, i > 0 ? text[i - 1] : 0);
        wordWidth += advance + kern;
        // A width of 0 or less switches wrapping off, and only the line break character then ends
        // a line.
        if (format.width <= 0 || lineWidth + spaceWidth + wordWidth <= format.width)
            continue;

        font::DrawLineInfo line;
        line.first = lineStart;
        line.indent = firstLine ? format.indent : 0;
        line.wrapped = true;
        // spaceStart still equal to lineStart means that no word of this line has been finished
        // yet, so there is nowhere to break.
        if (spaceStart != lineStart)
        {
            // Break at the last spaces; the word being read moves down whole.
            line.width = lineWidth;
            line.count = spaceStart - lineStart;
            // Takes off the run of spaces at the break, which is not part of the line. In "aa bb
            // cc", broken before cc, spaceCount is 3, wordStart 7 and spaceStart 5, which leaves
            // 1.
            line.spaces = spaceCount - (wordStart - spaceStart);
            lines.PushBack(line);
            lineStart = spaceStart = wordStart;
        }
        else if (i > lineStart)
        {
            // No break position: cut the word before this character.
            line.width = lineWidth + wordWidth - (advance + kern);
            line.count = i - lineStart;
            lines.PushBack(line);
            // The character now opens a line, so the kerning against its former neighbour is
            // dropped.
            wordWidth = advance;
            lineStart = spaceStart = wordStart = i;
        }
        else
        {
            // A line keeps at least its first character, however wide.
            continue;
        }
        lineWidth = spaceWidth = 0;
        spaceCount = 0;
        firstLine = false;
    }
    // With a zero indent, a text that ends in a line break adds no empty line after it, and a text
    // of nothing but spaces gives no line at all.
    if (lineWidth + wordWidth > 0)
        endParagraphLine(length);
}

// Groups consecutive visible glyphs by page, across line ends. Pages 0, 0, 1, 0 give the runs {2,
// 0}, {1, 1} and {1, 0}. The characters skipped here must be the same ones DrawText skips, because
// it reserves vertices and changes pages by these counts.
void BMFont::BuildRuns(const std::wstring& text, const TextFormat& format, const font::LineList& lines,
                       font::RunList& runs) const
{
    const tagBMCharacter* replacement = FindReplacement(format);
    int32_t page = 0;
    int32_t count = 0;
    for (const font::DrawLineInfo& line : lines)
        for (int32_t i = line.first; i < line.first + line.count; ++i)
        {
            const wchar_t c = text[size_t(i)];
            if (int32_t(c) == format.lineBreakChar || IsSpace(c))
                continue;
            const tagBMCharacter* glyph = FindGlyph(c, replacement);
            if (!glyph)
                continue;
            if (int32_t(glyph->page) != page)
            {
                // A text whose first glyph is not on page 0 gets here with a count of 0, which
                // must not become an empty run.
                if (count != 0)
                    runs.PushBack({count, page});
                count = 0;
                page = int32_t(glyph->page);
            }
            ++count;
        }
    if (count != 0)
        runs.PushBack({count, page});
}

// [SECTION] Drawing

namespace
{

// The quads of one glyph run, written into one vertex piece and drawn with one draw over the
// renderer's shared quad indices.
struct RunPiece
{
    Image* page = nullptr;
    float pageWidth = 1, pageHeight = 1;
    SVertex2D* vertices = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> vertexPiece;
    int32_t left = 0;    // glyphs of the run still to come
    int32_t written = 0; // quads written
};

} // namespace

CVResultEnum BMFont::DrawText(Graphics* graphics, DrawTextParam* param, const std::wstring& text,
                              const TextFormat& format, float* size)
{
    // Measures, draws or does both: size receives the box when given, and glyphs are drawn only
    // when graphics is given.
    if (!graphics && !size)
        return CV_OK;
    if (graphics)
        SetGraphics(graphics);
    const float scale = AppFontScale();
    const tagBMCharacter* replacement = FindReplacement(format);
    font::LineList lines;
    font::RunList runs;
    LayoutLines(text, format, lines);

    float boxWidth = 0;
    for (const font::DrawLineInfo& line : lines)
        boxWidth = std::max(boxWidth, line.width);
    // The format's width replaces the widest line as the box, unless the box is to fit the text.
    // Alignment below is relative to this box.
    if (!format.fitBoxToText && format.width > 0)
        boxWidth = format.width;
    const float lineStep = GetLineSpacing() + format.lineSpacing;
    // The first line counts with the font height and each further one with the line step: height
    // 20, step 24 and 3 lines give 68. A text without lines still has the height of one.
    float boxHeight = m_fontHeight;
    if (lines.Size() > 1)
        boxHeight += float(lines.Size() - 1) * lineStep;
    if (size)
    {
        size[0] = boxWidth;
        size[1] = boxHeight;
    }
    // The parameter aligns the glyphs by the box, so it needs the size before they are written.
    if (param)
    {
        param->width = boxWidth;
        param->height = boxHeight;
    }
    if (!graphics || lines.Empty())
        return CV_OK;
    BuildRuns(text, format, lines, runs);

    ShaderTextured* shader = graphics->GetTexturedShader();
    SetShaderImpl(shader->GetImpl());
    SetShaderProjection(shader);
    const uint32_t diffuse = PackColor(graphics->GetColor());
    const uint32_t specular = PackTint(graphics->tint);
    auto* vertexCache = m_render->GetVertexCache<SVertex2D>();
    IndexBufferImpl* quadIndices = m_render->GetQuadIndexBuffer();
    if (!vertexCache || !quadIndices)
        return CV_FAIL;
    const tagVertexTypeInfo& type = GetVertexTypeInfo<SVertex2D>();

    RunPiece piece;
    size_t nextRun = 0;
    // Draws the quads written so far as one batch. The vertices are transformed in place, so this
    // has to happen after the last quad is written and before the draw. Nothing is written before
    // the first run or for a page without an image, and the call then does nothing.
    const auto flush = [&]() -> CVResultEnum
    {
        if (piece.written == 0)
            return CV_OK;
        const uint32_t n = uint32_t(piece.written) * 4;
        CVResultEnum r =
            param ? param->TransformVerts(piece.vertices, type, n) : TransformVerts(piece.vertices, type, n);
        if (r != CV_OK || (r = OffsetVerts(piece.vertices, type, n)) != CV_OK ||
            (r = shader->SetTexture(piece.page)) != CV_OK)
            return r;
        SetVertexBuffer(piece.vertexPiece.holder->GetImpl());
        SetIndexBuffer(quadIndices);
        ApplyState();
        return m_render->DrawQuads(piece.vertexPiece.first, uint32_t(piece.written));
    };
    // Overwrites piece completely, so flush must come first or the quads of the previous run are
    // never drawn. Space is reserved for all glyphs of the run at once, four vertices each.
    const auto takeNextRun = [&]() -> CVResultEnum
    {
        const font::BatchInfo& run = runs[nextRun++];
        piece = RunPiece();
        piece.left = run.count;
        // Glyphs of a page without an image are skipped.
        piece.page = size_t(run.page) < m_pages.size() ? m_pages[size_t(run.page)].get() : nullptr;
        if (!piece.page)
            return CV_OK;
        CVResultEnum r;
        if ((r = vertexCache->GetNextPointerOnePiece(uint32_t(run.count) * 4, &piece.vertices,
                                                     &piece.vertexPiece, 4)) != CV_OK)
        {
            piece.page = nullptr;
            return r;
        }
        // Matches the scale inside the glyph rectangles, so that it cancels in the texture
        // coordinates. With a page scale of 0.5 and a scale of 2, an image 256 wide counts as 512,
        // and a glyph at 40 gets u = 40 / 512, the same as on an unscaled page of 512.
        piece.pageWidth = float(piece.page->GetWidth()) * scale;
        piece.pageHeight = float(piece.page->GetHeight()) * scale;
        return CV_OK;
    };

    // 0 aligns left, 1 right, 2 centres and 3 justifies; any other value falls back to left.
    const int32_t mode = format.mode >= 0 && format.mode <= 3 ? format.mode : 0;
    float y = m_penOffsetY;
    for (const font::DrawLineInfo& line : lines)
    {
        float x = line.indent;
        float wordGap = 0, letterGap = 0;
        const float room = boxWidth - line.width;
        if (mode == 1)
            x = room;
        else if (mode == 2)
            x = std::ceil(room * 0.5f) + line.indent;
        else if (mode == 3 && line.wrapped)
        {
            // Spreads the free room over the spaces, so a room of 30 and 3 spaces add 10 to each.
            // A line without spaces can spread it between its characters instead, over count - 1
            // gaps. Lines that end a paragraph are not wrapped and stay aligned left.
            if (line.spaces != 0)
                wordGap = room / float(line.spaces);
            else if (format.stretchWords && line.count > 1)
                letterGap = room / float(line.count - 1);
        }
        for (int32_t i = line.first; i < line.first + line.count; ++i)
        {
            const wchar_t c = text[size_t(i)];
            const tagBMCharacter* glyph = FindGlyph(c, replacement);
            if (!glyph || int32_t(c) == format.lineBreakChar)
                continue;
            if (IsSpace(c))
            {
                x += glyph->xadvance + format.letterSpacing + wordGap;
                continue;
            }
            // The current run is used up, so this glyph lies on another page or is the first one:
            // draw what is pending, then set up the next run.
            if (piece.left == 0)
            {
                if (nextRun == runs.Size())
                    break;
                CVResultEnum r;
                if ((r = flush()) != CV_OK || (r = takeNextRun()) != CV_OK)
                    return r;
            }
            // Counted even when the page has no image. The runs stay in step with the text, and x
            // still advances, which leaves a gap in place of the glyph.
            --piece.left;
            if (piece.page)
            {
                const float left = x + glyph->xoffset;
                const float top = y + glyph->yoffset;
                // Dividing by m_pageScale turns the size on the page back into the size on screen,
                // in the same units as the offsets and advances.
                const float right = left + glyph->width / m_pageScale;
                const float bottom = top + glyph->height / m_pageScale;
                const float u0 = glyph->x / piece.pageWidth, u1 = (glyph->x + glyph->width) / piece.pageWidth;
                const float v0 = glyph->y / piece.pageHeight,
                            v1 = (glyph->y + glyph->height) / piece.pageHeight;
                // The corners go round from the top left by way of the top right. All quads must
                // keep this order, because they share one set of indices.
                SVertex2D* v = piece.vertices + piece.written * 4;
                v[0] = {left, top, 0, 1, diffuse, specular, u0, v0};
                v[1] = {right, top, 0, 1, diffuse, specular, u1, v0};
                v[2] = {right, bottom, 0, 1, diffuse, specular, u1, v1};
                v[3] = {left, bottom, 0, 1, diffuse, specular, u0, v1};
                ++piece.written;
            }
            x += glyph->xadvance + format.letterSpacing + letterGap;
        }
        y += lineStep;
    }
    // A run is normally drawn when the next one begins; the last run has no successor and is drawn
    // here.
    return flush();
}

} // namespace render
