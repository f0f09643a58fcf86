/*
 * Carries out the payload of a text draw or measure and leaves layout and glyphs to the font's
 * virtual DrawText. Draw keeps the wrapper it is given, then calls the font, which sends its glyph
 * vertices back through TransformVerts. The corners of the reported box take that same path, so
 * box and glyphs agree. A null graphics turns the run into a measure: alignment and the wrapper's
 * transform still shape the box, but no world transform does.
 */
#include "Corvane/Core/Render/Font.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/VertexTypes.h"

#include <cmath>

namespace render
{

DrawTextParam::DrawTextParam(Graphics* graphics, const std::wstring& text_)
    : GraphicsFriend(graphics), text(text_), font(graphics ? graphics->font : nullptr)
{
}

DrawTextParam::DrawTextParam(Font* font_, const std::wstring& text_) : text(text_), font(font_) {}

DrawTextParam::DrawTextParam(const DrawTextParam& other)
    : GraphicsFriend(other), text(other.text), font(other.font), format(other.format), alignX(other.alignX),
      alignY(other.alignY), widthOut(other.widthOut), heightOut(other.heightOut), boxOut(other.boxOut)
{
}

DrawUntransformedParam<DrawTextParam> DrawTextParam::Wrap(DrawTextParam payload, float layoutWidth,
                                                          float indent, int32_t mode, bool stretchWords)
{
    payload.format.width = layoutWidth;
    payload.format.indent = indent;
    payload.format.mode = mode;
    payload.format.stretchWords = stretchWords;
    return DrawUntransformedParam<DrawTextParam>(payload);
}

CVResultEnum DrawTextParam::Draw(DrawParam* wrapper)
{
    if (!font)
        return CV_OK;
    // Derives m_render and m_state again from m_graphics, so a copied payload works on the state
    // of the graphics it draws with.
    if (m_graphics)
        SetGraphics(m_graphics);
    drawParam = wrapper;
    float size[2] = {0, 0};
    const CVResultEnum r = font->DrawText(m_graphics, this, text, format, size);
    if (r != CV_OK)
        return r;
    // Stored before the box is built, because TransformVerts takes the alignment shift from width
    // and height. A failed layout returns above, before the out pointers are written.
    width = size[0];
    height = size[1];
    if (widthOut)
        *widthOut = width;
    if (heightOut)
        *heightOut = height;
    if (boxOut)
    {
        SVertex2D corners[4] = {};
        const float xs[4] = {0, width, width, 0};
        const float ys[4] = {0, 0, height, height};
        for (int i = 0; i < 4; ++i)
        {
            corners[i].x = xs[i];
            corners[i].y = ys[i];
            corners[i].w = 1;
        }
        const CVResultEnum t = TransformVerts(corners, GetVertexTypeInfo<SVertex2D>(), 4);
        if (t != CV_OK)
            return t;
        *boxOut = math::AABB::Empty();
        for (const SVertex2D& c : corners)
            boxOut->Merge(math::Point3(c.x, c.y, c.z));
    }
    return CV_OK;
}

CVResultEnum DrawTextParam::TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count)
{
    // Alignment shifts the text before any transform, so a later scale or rotation acts about the
    // aligned point. Centring keeps to whole units: a width of 5 moves by -3, a height of 5 by -2.
    float dx = 0, dy = 0;
    if (alignX == 1)
        dx = -width;
    else if (alignX == 2)
        dx = std::floor(-0.5f * width);
    if (alignY == 1)
        dy = -height;
    else if (alignY == 2)
        dy = -std::floor(0.5f * height);
    else if (alignY == 3 && font)
        dy = -font->GetAscent();
    if (dx != 0 || dy != 0)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float* p = detail::Position(vertices, type, i);
            p[0] += dx;
            p[1] += dy;
        }
    }
    CVResultEnum r = CV_OK;
    if (drawParam && (r = drawParam->TransformVerts(vertices, type, count)) != CV_OK)
        return r;
    if (m_graphics)
        r = GraphicsFriend::TransformVerts(vertices, type, count);
    return r;
}

DrawUntransformedParam<DrawTextParam> Font::MeasureText(const std::wstring& text)
{
    return DrawTextParam::Wrap(DrawTextParam(this, text));
}

DrawUntransformedParam<DrawTextParam> Font::MeasureText(const std::wstring& text, float width)
{
    return DrawTextParam::Wrap(DrawTextParam(this, text), width);
}

DrawUntransformedParam<DrawTextParam> Font::MeasureText(const std::wstring& text, float width, float indent,
                                                        int32_t mode, bool stretchWords)
{
    return DrawTextParam::Wrap(DrawTextParam(this, text), width, indent, mode, stretchWords);
}

} // namespace render
