#pragma once

#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Font.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace base
{
class Stream;
}

namespace render
{

class Render;
class Image;

// One glyph: its rectangle in its page image, its placement relative to the pen and its advance.
struct tagBMCharacter
{
    float x = 0, y = 0, width = 0, height = 0;
    float xoffset = 0, yoffset = 0, xadvance = 0;
    uint32_t page = 0;
    uint32_t chnl = 0;
    // Amount added between the previous character (the key) and this glyph.
    std::map<wchar_t, float> kerning;
};

// A bitmap font: glyphs packed into page images, described by '<name>.fnt' in the BMFont XML form.
// It binds itself to the graphics of each draw.
class BMFont : public Font, public GraphicsFriend
{
public:
    BMFont();
    ~BMFont() override;

    CVResultEnum RemoveFromManager() override;
    CVResultEnum DrawText(Graphics* graphics, DrawTextParam* param, const std::wstring& text,
                          const TextFormat& format, float* size) override;
    bool HasCharacter(int32_t code) const override;

    // The renderer that makes the page images; set before loading.
    void SetRender(Render* render) { m_pageRender = render; }
    Render* GetPageRender() const { return m_pageRender; }

    // Reads the description from the stream (read whole); 1 on any fault, stopping there, with a log
    // line naming the file and the fault.
    CVResultEnum Parse(base::Stream* stream);

    // The glyph of a character, else the replacement glyph, else null (the character is skipped).
    const tagBMCharacter* FindGlyph(wchar_t c, const tagBMCharacter* replacement) const;
    const tagBMCharacter* FindReplacement(const TextFormat& format) const;
    // The text's lines, and the runs by page of the glyphs those lines draw.
    void LayoutLines(const std::wstring& text, const TextFormat& format, font::LineList& lines) const;
    void BuildRuns(const std::wstring& text, const TextFormat& format, const font::LineList& lines,
                   font::RunList& runs) const;

    const std::map<wchar_t, tagBMCharacter>& GetGlyphs() const { return m_glyphs; }
    const std::vector<std::unique_ptr<Image>>& GetPages() const { return m_pages; }
    const std::string& GetFace() const { return m_face; }
    const std::string& GetCharset() const { return m_charset; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    bool IsSmooth() const { return m_smooth; }
    float GetStretchH() const { return m_stretchH; }
    uint32_t GetAA() const { return m_aa; }
    const int32_t* GetPadding() const { return m_padding; }
    const float* GetSpacing() const { return m_spacing; }
    uint32_t GetOutline() const { return m_outline; }
    float GetLineHeight() const { return m_lineHeight; }
    float GetScaleW() const { return m_scaleW; }
    float GetScaleH() const { return m_scaleH; }
    float GetPageScale() const { return m_pageScale; }
    float GetPenOffsetY() const { return m_penOffsetY; }
    void SetPenOffsetY(float y) { m_penOffsetY = y; }

protected:
    CVResultEnum DoLoad() override;
    CVResultEnum DoUnload() override;

private:
    // On a fault, why says what it is.
    CVResultEnum ParseText(const char* text, size_t size, std::string& why);
    void DeletePages();

    Render* m_pageRender = nullptr;
    std::string m_face;
    bool m_bold = false;
    bool m_italic = false;
    std::string m_charset;
    float m_stretchH = 0;
    bool m_smooth = false;
    uint32_t m_aa = 0;
    int32_t m_padding[4] = {0, 0, 0, 0};
    float m_spacing[2] = {0, 0};
    uint32_t m_outline = 0;
    float m_lineHeight = 0;
    float m_scaleW = 0;
    float m_scaleH = 0;
    std::map<wchar_t, tagBMCharacter> m_glyphs;
    std::vector<std::unique_ptr<Image>> m_pages;
    float m_penOffsetY = 0;
    float m_pageScale = 1.0f;
};

} // namespace render
