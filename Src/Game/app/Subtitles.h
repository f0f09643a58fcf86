#pragma once

#include <string>
#include <vector>

namespace render
{
class Graphics;
}

// One timed line: a text id of the language file's "Subtitles" section, shown from start to end
// seconds in its box and colour.
struct SubtitlesItem
{
    std::string id;
    float start = 0.0f;
    float end = 0.0f;
    int x = 0;
    int y = 0;
    int width = 0;
    // Read from the file and not used.
    int unused = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The timed lines of one video with their own clock; the owner updates it with the video's time
// steps and draws it after the picture. Several due lines are drawn together, each with a half
// second fade at both ends.
class Subtitles
{
public:
    static constexpr int kFontSlot = 4;
    static constexpr float kFade = 0.5f;

    Subtitles() = default;
    // A missing file is normal: nothing loads and nothing is drawn.
    explicit Subtitles(const std::wstring& path);

    // One comma list of 12-field records: r, g, b, start min, start s, end min, end s, x, y,
    // width, unused, id. Line breaks are no separators; an empty field (or one of line breaks only)
    // where a record would begin is skipped; a record cut short takes 0 and an empty id for the rest.
    static std::vector<SubtitlesItem> Parse(const std::string& text);

    bool HasLines() const { return m_loaded && !m_lines.empty(); }
    bool IsLoaded() const { return m_loaded; }
    void Update(float dt);
    void Draw(render::Graphics* graphics) const;

    // The opacity of a due line at the clock.
    static float Alpha(const SubtitlesItem& line, float clock);
    // The anchor of the line's text: the box's horizontal centre and its top.
    static void Anchor(const SubtitlesItem& line, int& x, int& y);

    const std::vector<SubtitlesItem>& GetLines() const { return m_lines; }
    float GetClock() const { return m_clock; }
    int GetCurrent() const { return m_current; }
    // Tests and tools load text directly.
    void SetText(const std::string& text);

private:
    std::vector<SubtitlesItem> m_lines;
    float m_clock = 0.0f;
    int m_current = -1;
    bool m_loaded = false;
};
