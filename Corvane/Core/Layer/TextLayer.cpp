/*
 * Draws a text in a shared font and measures it for the layer's content box. Setters that affect
 * the layout mark the box stale, and the next box update measures again. Draw and Measure pass on
 * the same format and alignment, which must stay in step for the box to fit the drawn text.
 */
#include "Corvane/Core/Layer/TextLayer.h"

#include "Corvane/Core/Layer/DrawState.h"
#include "Corvane/Core/Math/Scalar.h"

namespace layer
{

TextLayer::TextLayer()
{
    m_hasContent = true;
    m_contentBoxValid = false;
}

void TextLayer::SetFont(const resource::ResPtr<render::Font>& font)
{
    m_font = font;
    InvalidateContentBBox();
}

void TextLayer::SetText(const std::wstring& text)
{
    m_text = text;
    InvalidateContentBBox();
}

void TextLayer::SetFormat(const render::TextFormat& format)
{
    m_format = format;
    InvalidateContentBBox();
}

void TextLayer::SetAlignment(int32_t horizontal, int32_t vertical)
{
    m_horizontalAlignment = horizontal;
    m_verticalAlignment = vertical;
    InvalidateContentBBox();
}

CVResultEnum TextLayer::Draw(render::Graphics* graphics)
{
    if (!m_font || m_text.empty())
        return CV_OK;
    detail::DrawState state(graphics, *this);
    graphics->SetBlendMode(m_additive ? render::BLEND_ADDITIVE : render::BLEND_ALPHA);
    render::Font* previous = graphics->font;
    graphics->font = m_font.Get();
    {
        // The block ends the command's lifetime before the previous font is put back.
        auto draw = graphics->DrawText(m_text);
        draw->format = m_format;
        draw->alignX = m_horizontalAlignment;
        draw->alignY = m_verticalAlignment;
    }
    // A graphics that had no font keeps this one.
    if (previous)
        graphics->font = previous;
    return CV_OK;
}

math::AABB TextLayer::Measure() const
{
    // Declared outside the block because the command writes to it as it is destroyed.
    math::AABB box = math::AABB::Empty();
    if (!m_font || m_text.empty())
        return box;
    {
        // The measure runs when the command goes.
        auto measure = m_font->MeasureText(m_text);
        measure->format = m_format;
        measure->alignX = m_horizontalAlignment;
        measure->alignY = m_verticalAlignment;
        measure->boxOut = &box;
    }
    return box;
}

void TextLayer::UpdateContentBBox()
{
    m_contentBox = Measure();
}

bool TextLayer::HitTestPoint(const math::Point3&)
{
    return true;
}

void TextLayer::SnapToPixelGrid()
{
    const math::AABB box = Measure();
    if (box.IsEmpty())
        return;
    // The box is relative to the layer, so the sum is where the text starts in the parent's space.
    // With box start -12.5 and position 100.25 that is 87.75, floored to 87, which gives position
    // 99.5.
    SetPositionX(math::Floor(box.min.x + m_position.x) - box.min.x);
    SetPositionY(math::Floor(box.min.y + m_position.y) - box.min.y);
}

} // namespace layer
