#pragma once

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Resource/ResPtr.h"

#include <concepts>
#include <cstdint>
#include <string>

namespace layer
{

// A layer that draws a text in a font it shares. Its content box is the measured text box, and
// every point inside it hits. Changing the text, font, format or alignment marks the box stale.
class TextLayer : public Layer
{
public:
    TextLayer();
    // F is render::BMFont or render::Font.
    template <class F>
    requires std::derived_from<F, render::Font> TextLayer(const resource::ResPtr<F>& font,
                                                          const std::wstring& text)
        : TextLayer()
    {
        m_font = font;
        m_text = text;
    }

    CVResultEnum Draw(render::Graphics* graphics) override;
    void UpdateContentBBox() override;
    bool HitTestPoint(const math::Point3& point) override;

    // Moves the layer so that the measured text box starts on whole pixels; callers set the
    // alignments and the format first. Without a measurable text the layer stays where it is.
    void SnapToPixelGrid();

    void SetFont(const resource::ResPtr<render::Font>& font);
    void SetText(const std::wstring& text);
    void SetFormat(const render::TextFormat& format);
    // 0 start, 1 end, 2 centre; vertically also 3, the first line's baseline.
    void SetAlignment(int32_t horizontal, int32_t vertical);
    // Kept for callers that set it; the text draw of this renderer takes no flag.
    void SetTextFlag(bool flag) { m_textFlag = flag; }

    const resource::ResPtr<render::Font>& GetFont() const { return m_font; }
    const std::wstring& GetText() const { return m_text; }
    const render::TextFormat& GetFormat() const { return m_format; }
    int32_t GetHorizontalAlignment() const { return m_horizontalAlignment; }
    int32_t GetVerticalAlignment() const { return m_verticalAlignment; }
    bool GetTextFlag() const { return m_textFlag; }

private:
    // The text box in the layer's space; empty without a font or a text.
    math::AABB Measure() const;

    resource::ResPtr<render::Font> m_font;
    std::wstring m_text;
    render::TextFormat m_format;
    int32_t m_horizontalAlignment = 0;
    int32_t m_verticalAlignment = 0;
    bool m_textFlag = false;
};

} // namespace layer
