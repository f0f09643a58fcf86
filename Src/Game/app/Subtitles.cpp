/*
 * Parses timed text lines from a comma list and draws those that are due on a clock of its own.
 * The text passes through SetText to Parse, which cuts it into fields and groups them into
 * records. Update moves the clock, and Draw picks the due lines by the same inclusive test, looks
 * up their text by id and fades them with Alpha. Until a text has been set, the clock stands still
 * and nothing is drawn.
 */
#include "Src/Game/app/Subtitles.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/app/Game.h"

#include <cstdlib>

namespace
{

// Strips blanks and tabs but leaves line breaks. These do no harm before a number, since strtol
// and strtod skip leading white space: "\n255" still reads as 255.
std::string Trimmed(const std::string& field)
{
    size_t first = 0;
    size_t last = field.size();
    while (first < last && (field[first] == ' ' || field[first] == '\t'))
        ++first;
    while (last > first && (field[last - 1] == ' ' || field[last - 1] == '\t'))
        --last;
    return field.substr(first, last - first);
}

// A field that does not start with a number gives 0.
int Int(const std::string& field)
{
    return int(std::strtol(field.c_str(), nullptr, 10));
}

double Number(const std::string& field)
{
    return std::strtod(field.c_str(), nullptr);
}

} // namespace

Subtitles::Subtitles(const std::wstring& path)
{
    if (!file::FileManager::Instance()->IsFileExist(path))
        return;
    SetText(file::ReadTextFile(path));
}

// Replaces all lines; the clock and the current index keep their values.
void Subtitles::SetText(const std::string& text)
{
    m_lines = Parse(text);
    m_loaded = true;
}

std::vector<SubtitlesItem> Subtitles::Parse(const std::string& text)
{
    std::vector<std::string> fields;
    size_t from = 0;
    // The test with <= makes the text after the last comma a field too, even when it is empty.
    while (from <= text.size())
    {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos)
            comma = text.size();
        fields.push_back(Trimmed(text.substr(from, comma - from)));
        from = comma + 1;
    }

    std::vector<SubtitlesItem> lines;
    constexpr size_t kFields = 12;
    size_t i = 0;
    while (i < fields.size())
    {
        // Only line breaks left after the last record (a file that ends with one) start no record:
        // an empty one would be drawn at the very start with an unknown id.
        if (fields[i].find_first_not_of(" \t\r\n") == std::string::npos)
        {
            ++i;
            continue;
        }
        std::string f[kFields];
        for (size_t k = 0; k < kFields && i + k < fields.size(); ++k)
            f[k] = fields[i + k];
        // Steps a whole record even when fewer fields were left, which then ends the loop.
        i += kFields;
        SubtitlesItem line;
        line.red = Int(f[0]);
        line.green = Int(f[1]);
        line.blue = Int(f[2]);
        // Minutes and seconds become seconds: "1" and "2.5" give 62.5.
        line.start = float(Number(f[3]) * 60.0 + Number(f[4]));
        line.end = float(Number(f[5]) * 60.0 + Number(f[6]));
        line.x = Int(f[7]);
        line.y = Int(f[8]);
        line.width = Int(f[9]);
        line.unused = Int(f[10]);
        line.id = f[11];
        lines.push_back(std::move(line));
    }
    return lines;
}

// The current index is the first due line in file order. Between lines it keeps the last one
// found, so it does not mean that a line is showing.
void Subtitles::Update(float dt)
{
    if (m_loaded)
        m_clock += dt;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].start <= m_clock && m_clock <= m_lines[i].end)
        {
            m_current = int(i);
            return;
        }
}

// For a line from 10 to 14 s the opacity is 0.5 at 10.25 s, 1 at 12 s and 0.5 again at 13.75 s.
// The factor 2 turns the half second of kFade into the range 0 to 1.
float Subtitles::Alpha(const SubtitlesItem& line, float clock)
{
    if (clock - line.start < kFade)
        return 2.0f * (clock - line.start);
    if (line.end - clock < kFade)
        return 2.0f * (line.end - clock);
    return 1.0f;
}

void Subtitles::Anchor(const SubtitlesItem& line, int& x, int& y)
{
    // Whole pixels: x 100 and width 301 give 250.
    x = line.x + line.width / 2;
    y = line.y;
}

void Subtitles::Draw(render::Graphics* graphics) const
{
    if (!m_loaded || !graphics)
        return;
    for (const SubtitlesItem& line : m_lines)
    {
        if (!(line.start <= m_clock && m_clock <= line.end))
            continue;
        graphics->SetColor(line.red / 255.0f, line.green / 255.0f, line.blue / 255.0f, Alpha(line, m_clock));
        // Without a game or a loaded font the text is drawn in the font the graphics already has.
        if (gGame)
            if (render::BMFont* font = gGame->mFonts[kFontSlot].Get())
                graphics->font = font;
        const std::wstring text =
            lang::Lang::Get(L"Subtitles", base::StringToWString(line.id, base::STRING_MODE_UTF8));
        int x = 0;
        int y = 0;
        Anchor(line, x, y);
        auto draw = graphics->DrawText(text, float(line.width), 0.0f, 2, false).Translate2D(float(x), float(y));
        draw->alignX = 2;
        draw->alignY = 0;
    }
}
