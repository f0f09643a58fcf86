#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/AABB.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Resource/Resource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render
{

class Graphics;
class Font;

// Layout options of one text draw.
struct TextFormat
{
    float letterSpacing = 0; // added to every advance, spaces included
    float width = 0;         // lines wrap to it when greater than 0
    int32_t mode = 0;        // 0 left, 1 right, 2 centre, 3 justify
    int32_t lineBreakChar = 10;
    int32_t replacementChar = 0; // stands in for characters the font lacks; 0 for none
    float lineSpacing = 0;       // added to the font's line spacing
    float indent = 0;            // first-line indent of every paragraph
    bool stretchWords = true;    // justify spreads the letters of a wrapped line without spaces
    bool fitBoxToText = true;    // the box is as wide as the widest line, else `width` when set
};

namespace font
{

// One laid-out line.
struct DrawLineInfo
{
    float width = 0; // includes the first-line indent where it applies
    int32_t first = 0;
    int32_t count = 0;
    int32_t spaces = 0; // spaces between the line's words, for justify
    float indent = 0;   // where the line starts when left-aligned or justified
    bool wrapped = false;
};

// A run of consecutive glyphs on one page: drawn with one indexed draw.
struct BatchInfo
{
    int32_t count = 0;
    int32_t page = 0;
};

// A list that keeps its first N items in place (on the stack for a local) and only spills to
// the heap when it grows beyond them.
template <class T, size_t N> class InlineList
{
public:
    void PushBack(const T& item)
    {
        if (m_heap.empty() && m_size < N)
        {
            m_inline[m_size++] = item;
            return;
        }
        if (m_heap.empty())
            m_heap.assign(m_inline, m_inline + m_size);
        m_heap.push_back(item);
        ++m_size;
    }
    void Clear()
    {
        m_size = 0;
        m_heap.clear();
    }
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    bool OnHeap() const { return !m_heap.empty(); }
    T* Data() { return m_heap.empty() ? m_inline : m_heap.data(); }
    const T* Data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
    T& operator[](size_t i) { return Data()[i]; }
    const T& operator[](size_t i) const { return Data()[i]; }
    T& Back() { return Data()[m_size - 1]; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + m_size; }

private:
    T m_inline[N];
    size_t m_size = 0;
    std::vector<T> m_heap;
};

using LineList = InlineList<DrawLineInfo, 1024>;
using RunList = InlineList<BatchInfo, 256>;

} // namespace font

// The draw payload of a text (Graphics::DrawText), or of a measure only (Font::MeasureText) when it
// has no graphics. It keeps its own copy of the text, so a pending draw outlives the caller's string.
class DrawTextParam : public GraphicsFriend
{
public:
    // Draws with the graphics' current font.
    DrawTextParam(Graphics* graphics, const std::wstring& text_);
    // Measures only.
    DrawTextParam(Font* font_, const std::wstring& text_);
    // The measured size and the wrapper of a draw are not carried over.
    DrawTextParam(const DrawTextParam& other);
    DrawTextParam& operator=(const DrawTextParam&) = delete;

    // The payload armed in a wrapper, with the layout fields set (their defaults leave the format as
    // it is).
    static DrawUntransformedParam<DrawTextParam> Wrap(DrawTextParam payload, float layoutWidth = 0,
                                                      float indent = 0, int32_t mode = 0,
                                                      bool stretchWords = true);

    // Lays the text out (drawing it when bound to a graphics) and fills the out pointers. A text
    // without a font draws nothing.
    CVResultEnum Draw(DrawParam* wrapper);
    // Applied by the font to each run of glyph vertices: the alignment, then the wrapper's
    // transform, then the graphics' world transform.
    CVResultEnum TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count);

    std::wstring text;
    Font* font = nullptr;
    TextFormat format;
    int32_t alignX = 0;          // 0 origin at the left edge of the text box, 1 at the right edge, 2 centre
    int32_t alignY = 0;          // 0 top, 1 bottom, 2 centre, 3 baseline of the first line
    float width = 0, height = 0; // the box measured by the last draw
    DrawParam* drawParam = nullptr;
    float* widthOut = nullptr;
    float* heightOut = nullptr;
    math::AABB* boxOut = nullptr; // the drawn box after all transforms
};

// A font resource: metrics, and the text layout and drawing of DrawText.
class Font : public resource::Resource
{
public:
    virtual float GetAscent() const { return m_ascent; }
    virtual float GetDescent() const { return m_fontHeight - m_ascent; }
    virtual float GetHeight() const { return m_fontHeight; }
    virtual float GetLineSpacing() const { return m_fontHeight + m_lineSpacingOffset; }
    virtual float GetLineSpacingOffset() const { return m_lineSpacingOffset; }
    // Lays the text out; with a graphics draws it through the text parameter, and with an out
    // size (two floats) stores the text box's width and height.
    virtual CVResultEnum DrawText(Graphics* graphics, DrawTextParam* param, const std::wstring& text,
                                  const TextFormat& format, float* size) = 0;
    virtual bool HasCharacter(int32_t code) const = 0;

    // A measure of the text: destroying the result lays it out without drawing and fills the
    // payload's out pointers.
    DrawUntransformedParam<DrawTextParam> MeasureText(const std::wstring& text);
    DrawUntransformedParam<DrawTextParam> MeasureText(const std::wstring& text, float width);
    DrawUntransformedParam<DrawTextParam> MeasureText(const std::wstring& text, float width, float indent,
                                                      int32_t mode, bool stretchWords);

protected:
    float m_ascent = 0;
    float m_fontHeight = 0;
    float m_lineSpacingOffset = 0;
};

} // namespace render
