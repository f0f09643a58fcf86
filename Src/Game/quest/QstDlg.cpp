/*
 * Runs one dialogue panel: reads it and its themes from XML, draws it, fades it, turns clicks into
 * answers, and saves which themes are enabled or already chosen. Two numberings meet here: a line
 * counts only enabled themes, while m_activeTheme indexes all of them, and GetThemeIndexByLine
 * converts between the two. The first Draw fixes m_textHeight, which both the layout and the mouse
 * hit test then use. Update moves the fade and, once a closing dialogue has faded out, tells the
 * host.
 */
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionData.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"
#include "Src/Game/util/GameUtil.h"

namespace
{

// The game's "data.dat/fonts/Franklin21".
constexpr int kDialogFontSlot = 12;

// A required text that must not be empty: a missing one is reported, an empty one fails silently.
bool ReadText(const Sexy::QstXmlElement& element, const char* name, std::wstring& out)
{
    // An attribute that is present but empty is caught here, before ReadWString is asked, which
    // keeps this case silent.
    if (element.HasAttribute(name) && element.GetWString(name, std::wstring()).empty())
        return false;
    return element.ReadWString(name, out);
}

render::Font* DialogFont(const GameServices* services)
{
    return services ? services->mFonts[kDialogFontSlot].Get() : nullptr;
}

void SetColor(render::Graphics* graphics, const float (&color)[4], float alpha)
{
    graphics->SetColor(color[0], color[1], color[2], color[3] * alpha);
}

} // namespace

// [SECTION] themes

bool QstDlgTheme::Parse(const Sexy::QstXmlElement& element, Sexy::QstPartHost* host)
{
    // The chain stops at the first field that fails, so the fields after it keep their defaults
    // and group stays empty. OnMouseDown checks for that empty group before it runs anything.
    if (!ReadText(element, "id", id) || !element.ReadBool("enabled", enabled) || !ReadText(element, "caption", caption) ||
        !ReadText(element, "text", text))
        return false;
    // The scene name and theme id make the group name distinct: scene "Hall" and theme "key" give
    // "Hall_key_OnActionTheme". Without a host the name starts with the underscore.
    const std::wstring name = (host ? host->PartSceneName() : std::wstring()) + L"_" + id + L"_OnActionTheme";
    Sexy::QstActionsGroupData* data = Sexy::QstActionsGroupData::Create(element, name, true);
    // The name is copied before the data is handed to the host or deleted, as data must not be
    // read after the delete below.
    group = data->GetName();
    if (host)
        host->PartRegisterGroup(data);
    else
        Sexy::DeleteActionTree(data);
    return true;
}

bool QstDlgTheme::SaveToProfile(Sexy::QstXmlElement& parent) const
{
    Sexy::QstXmlElement child(&parent, "Theme");
    child.SetWString("id", id);
    // Saved as "enable", although the scene file's attribute is "enabled". LoadFromProfile reads
    // this spelling, so the two must change together.
    child.SetBool("enable", enabled);
    child.SetBool("complete", complete);
    return true;
}

// [SECTION] the dialogue

namespace
{

// Indexed by EFramePicture, so the order must follow the enum. That is why corne_04, the bottom
// left corner, comes before corne_03, the bottom right one.
const wchar_t* const kFrameLayers[QstDlg::FRAME_COUNT] = {
    L"frame/corne_01", L"frame/corne_02", L"frame/corne_04", L"frame/corne_03", L"frame/up", L"frame/bottom",
    L"frame/left",     L"frame/right",    L"line",           L"back",           L"text",
};

} // namespace

QstDlg::QstDlg(GameServices* services)
    : m_services(services ? services : Sexy::GameControllerCommon::Services()),
      m_pictureSet(std::make_unique<PsdItemSet>(L"data.dat/gui/qstdialog", m_services))
{
}

QstDlg::~QstDlg()
{
    RemoveAllWidgets(true, true);
}

bool QstDlg::Parse(const Sexy::QstXmlElement& element, Sexy::QstPartHost* host)
{
    m_host = host;
    m_scene = host ? host->PartScene() : nullptr;
    const bool read = ParseFields(element);
    // Also after a failed read: a half-read dialogue still draws what it has.
    TakeFramePictures();
    return read;
}

bool QstDlg::ParseFields(const Sexy::QstXmlElement& element)
{
    if (!ReadText(element, "id", m_name))
        return false;
    std::vector<int> pos;
    Sexy::ParseIntList(element.GetString("pos", "0,0"), pos);
    // Exactly two numbers are accepted. A missing attribute falls back to "0,0" and passes, while
    // "10" or "1,2,3" fails the read before any theme is parsed.
    if (pos.size() != 2)
        return false;
    m_pos[0] = pos[0];
    m_pos[1] = pos[1];
    if (!ReadText(element, "start_text", m_startText))
        return false;
    for (Sexy::QstXmlElement child = element.FirstChild("Theme"); !child.IsNull(); child = child.NextSibling("Theme"))
    {
        auto theme = std::make_unique<QstDlgTheme>();
        // A theme that fails stays with what it read; without a group its choice runs nothing.
        theme->Parse(child, m_host);
        m_themes.push_back(std::move(theme));
    }
    return true;
}

void QstDlg::TakeFramePictures()
{
    for (int i = 0; i < FRAME_COUNT; ++i)
    {
        // A picture already taken is kept, so parsing again does not load it twice; one that could
        // not be taken is tried again.
        if (m_frame[i].image)
            continue;
        m_frame[i].image.reset(m_pictureSet->TakeTexture(kFrameLayers[i]));
        m_frame[i].rect = m_pictureSet->GetLayerRect(kFrameLayers[i]);
    }
}

bool QstDlg::SaveToProfile(Sexy::QstXmlElement& writer) const
{
    writer.SetWString("id", m_name);
    writer.SetWString("start_text", m_startText);
    writer.SetInt("activ_theme", m_activeTheme);
    for (const auto& theme : m_themes)
        theme->SaveToProfile(writer);
    return true;
}

bool QstDlg::LoadFromProfile(const Sexy::QstXmlElement& reader)
{
    // Everything is checked before anything changes, so a state that does not fit leaves the
    // dialogue as the scene file made it.
    std::wstring startText;
    int active = -1;
    if (!ReadText(reader, "start_text", startText) || !reader.ReadInt("activ_theme", active))
    {
        CV_LOG_ERROR(L"The saved state of dialogue \"%s\" lacks its start text or chosen theme; it is not used", m_name);
        return false;
    }
    struct Saved
    {
        QstDlgTheme* theme;
        bool enabled;
        bool complete;
    };
    std::vector<Saved> saved;
    for (Sexy::QstXmlElement child = reader.FirstChild("Theme"); !child.IsNull(); child = child.NextSibling("Theme"))
    {
        std::wstring id;
        bool enabled = false;
        if (!ReadText(child, "id", id) || !child.ReadBool("enable", enabled))
        {
            CV_LOG_ERROR(L"The saved state of dialogue \"%s\" has a theme without id or enable flag; it is not used",
                         m_name);
            return false;
        }
        // Themes are matched by id, not by position, and a saved id the scene file no longer has
        // is skipped. A missing "complete" counts as not chosen.
        if (QstDlgTheme* theme = FindTheme(id))
            saved.push_back({theme, enabled, child.GetBool("complete", false)});
    }
    m_startText = startText;
    // The saved index is checked against the present theme list: with 3 themes, 0 to 2 are kept,
    // and 3 or -5 becomes -1, which shows the opening text.
    m_activeTheme = active >= 0 && active < int(m_themes.size()) ? active : -1;
    for (const Saved& s : saved)
    {
        s.theme->enabled = s.enabled;
        // A saved "0" never clears a theme already chosen.
        if (s.complete)
            s.theme->complete = true;
    }
    return true;
}

void QstDlg::SetThemeEnabled(const std::wstring& id, bool enabled)
{
    if (QstDlgTheme* theme = FindTheme(id))
        theme->enabled = enabled;
}

QstDlgTheme* QstDlg::FindTheme(const std::wstring& id) const
{
    for (const auto& theme : m_themes)
        if (theme->id == id)
            return theme.get();
    return nullptr;
}

void QstDlg::Reset()
{
    // The complete flags and the measured text height are left alone, so reopening neither reruns
    // a theme's group nor lays the texts out again.
    m_hoveredLine = -1;
    m_activeTheme = -1;
    m_alpha = 0.0f;
    m_closing = false;
}

void QstDlg::Close()
{
    // Only marks the dialogue; Update does the fading and notifies the host at the end.
    m_closing = true;
}

// [SECTION] lines

int QstDlg::GetEnabledThemeCount() const
{
    int n = 0;
    for (const auto& theme : m_themes)
        n += theme->enabled;
    return n;
}

int QstDlg::GetThemeIndexByLine(int line) const
{
    if (line < 0)
        return -1;
    for (size_t i = 0; i < m_themes.size(); ++i)
        if (m_themes[i]->enabled && line-- == 0)
            return int(i);
    return -1;
}

QstDlgTheme* QstDlg::GetThemeByLine(int line) const
{
    const int index = GetThemeIndexByLine(line);
    return index < 0 ? nullptr : m_themes[size_t(index)].get();
}

int QstDlg::TextLeft() const
{
    // Layer rectangles are in the picture's own coordinates. Subtracting the top left corner's
    // place makes them relative to the panel, whose corner is drawn at m_pos.
    return m_pos[0] + m_frame[FRAME_TEXT].rect.x - m_frame[FRAME_TOP_LEFT].rect.x;
}

int QstDlg::TextTop() const
{
    return m_pos[1] + m_frame[FRAME_TEXT].rect.y - m_frame[FRAME_TOP_LEFT].rect.y;
}

int QstDlg::HitTestLine(int x, int y) const
{
    const int left = TextLeft();
    if (x < left || x >= left + kLineHitWidth)
        return -1;
    // Must match the caption rows in Draw, which start at the same height and use the same pitch.
    // With the text top at 100 and a text height of 130, y = 260 falls in row 1, which covers 255
    // up to but not including 280.
    const float top = float(TextTop()) + m_textHeight;
    const int n = GetEnabledThemeCount();
    for (int k = 0; k < n; ++k)
    {
        const float rowTop = top + float(kLinePitch * k);
        if (float(y) >= rowTop && float(y) < rowTop + float(kLinePitch))
            return k;
    }
    return -1;
}

// [SECTION] drawing

const std::wstring& QstDlg::Text(const std::wstring& id) const
{
    // Looked up once per id: the language file does not change while the game runs, and a lookup
    // walks its section.
    auto it = m_texts.find(id);
    if (it == m_texts.end())
        it = m_texts.emplace(id, lang::Lang::Get(L"Dialog", id)).first;
    return it->second;
}

void QstDlg::MeasureText(render::Graphics* /*graphics*/, float width)
{
    // The longest text is chosen by character count, not by laid-out height. All answers count,
    // those of disabled themes too, so the panel keeps its size when another answer is shown or a
    // theme is enabled later.
    std::wstring longest = Text(m_startText);
    for (const auto& theme : m_themes)
    {
        std::wstring text = Text(theme->text);
        if (text.size() > longest.size())
            longest = std::move(text);
    }
    float measuredWidth = 0.0f, measuredHeight = 0.0f;
    if (render::Font* font = DialogFont(m_services))
    {
        auto measure = font->MeasureText(longest, width);
        // The outputs are attached after the call, so they are filled later; measuredHeight is
        // therefore read only after this block has ended.
        measure->widthOut = &measuredWidth;
        measure->heightOut = &measuredHeight;
    }
    else
    {
        static bool reported = false;
        if (!std::exchange(reported, true))
            CV_LOG_ERROR("The dialogue font is not loaded; dialogue texts are not drawn");
    }
    // The added 50 also keeps the height above zero when there is no font, so Draw, which measures
    // only while it is 0, does not measure every frame.
    m_textHeight = measuredHeight + 50.0f;
}

void QstDlg::Draw(render::Graphics* graphics)
{
    if (!graphics)
        return;
    const QstDlgTheme* chosen =
        m_activeTheme >= 0 && m_activeTheme < int(m_themes.size()) ? m_themes[size_t(m_activeTheme)].get() : nullptr;
    const std::wstring& shown = chosen ? chosen->text : m_startText;
    const PsdRect& c1 = m_frame[FRAME_TOP_LEFT].rect;
    const PsdRect& c2 = m_frame[FRAME_TOP_RIGHT].rect;
    const PsdRect& c4 = m_frame[FRAME_BOTTOM_LEFT].rect;
    const PsdRect& up = m_frame[FRAME_UP].rect;
    const PsdRect& bottom = m_frame[FRAME_BOTTOM].rect;
    const PsdRect& left = m_frame[FRAME_LEFT].rect;
    const PsdRect& right = m_frame[FRAME_RIGHT].rect;
    const PsdRect& line = m_frame[FRAME_LINE].rect;
    const PsdRect& back = m_frame[FRAME_BACK].rect;
    const PsdRect& text = m_frame[FRAME_TEXT].rect;

    if (m_textHeight == 0.0f)
        MeasureText(graphics, float(text.width));
    render::Font* previous = graphics->font;
    render::Font* font = DialogFont(m_services);
    if (font)
        graphics->font = font;

    const float a = m_alpha;
    const float px = float(m_pos[0]), py = float(m_pos[1]);
    const float h = m_textHeight;
    const int n = GetEnabledThemeCount();
    // Often negative, as the corner pieces already give room: 3 themes give 75 - 200 = -125, which
    // shortens the sides and the back.
    const float d = float(ThemesHeight(n));
    const float x0 = float(TextLeft()), y0 = float(TextTop());
    auto image = [&](int piece, float x, float y)
    {
        if (render::Image* picture = m_frame[piece].image.get())
            graphics->DrawImage(picture).Translate2D(x, y);
    };
    auto stretched = [&](int piece, float x, float y, float w, float hh)
    {
        if (render::Image* picture = m_frame[piece].image.get())
            graphics->DrawImageStretched(picture, x, y, w, hh);
    };

    // As opaque as its picture: the scene does not show through the text.
    graphics->SetColor(1.0f, 1.0f, 1.0f, a);
    // The height spans both corners and the stretched sides between them, less 67. With corners of
    // 100 each, a text height of 130 and 3 themes, it is 100 + 130 - 125 + 100 - 67 = 138.
    stretched(FRAME_BACK, float(back.x - c1.x) + px, float(back.y - c1.y) + py, float(back.width),
              float(c1.height) + h + d + float(c4.height) - 67.0f);

    if (font)
    {
        SetColor(graphics, m_textColor, a);
        auto draw = graphics->DrawText(Text(shown), float(text.width));
        draw->format.mode = 2;
        draw->alignX = 2;
        draw.Translate2D(x0 + float(text.width / 2), y0);
    }

    if (n > 0)
    {
        graphics->SetColor(1.0f, 1.0f, 1.0f, a);
        image(FRAME_LINE, px + float(line.x - c1.x), py + h + 25.0f);
    }
    if (font)
        for (int k = 0; k < n; ++k)
        {
            // Never null here, since k stays below the count of enabled themes. The hover colour
            // wins over the colour of a theme already chosen.
            const QstDlgTheme* theme = GetThemeByLine(k);
            SetColor(graphics, k == m_hoveredLine ? m_hoverColor : theme->complete ? m_doneColor : m_lineColor, a);
            auto draw = graphics->DrawText(Text(theme->caption), float(text.width));
            draw->format.mode = 0;
            draw.Translate2D(x0, y0 + h + float(kLinePitch * k));
        }

    graphics->SetColor(1.0f, 1.0f, 1.0f, a);
    const float rightX = px + float(c1.width + up.width);
    // The bottom pieces hang below the stretched sides, so they move with the text height and the
    // number of enabled themes.
    const float bottomY = py + float(c1.height) + h + d;
    image(FRAME_TOP_LEFT, px, py);
    image(FRAME_TOP_RIGHT, rightX, py);
    image(FRAME_UP, px + float(c1.width), py);
    image(FRAME_BOTTOM, px + float(c1.width), bottomY + float(bottom.y - c4.y));
    stretched(FRAME_LEFT, px, py + float(c1.height), float(left.width), h + d);
    stretched(FRAME_RIGHT, float(right.x - c2.x) + rightX, py + float(c1.height), float(right.width), h + d);
    image(FRAME_BOTTOM_LEFT, px, bottomY);
    image(FRAME_BOTTOM_RIGHT, rightX, bottomY);
    // The font is put back for whoever draws next with the same graphics.
    graphics->font = previous;
}

// [SECTION] fade and input

CVResultEnum QstDlg::Update(float dt)
{
    // The step of 3 * dt makes a full fade last about a third of a second. Without a host a closed
    // dialogue just stays faded out.
    if (!m_closing)
        Sexy::Approach(m_alpha, 3.0f * dt, 1.0f);
    else if (Sexy::Approach(m_alpha, 3.0f * dt, 0.0f) && m_host)
    {
        // Clearing the current dialogue ends the calls to this one.
        m_host->PartDialogClosed();
        return CV_OK;
    }
    // Tested every update, not just on mouse moves, so the highlight follows when themes are
    // enabled or disabled under a resting pointer.
    if (m_services)
        m_hoveredLine = HitTestLine(m_services->mPointerPos[0], m_services->mPointerPos[1]);
    return CV_OK;
}

void QstDlg::OnMouseMove(int x, int y)
{
    m_hoveredLine = HitTestLine(x, y);
}

void QstDlg::OnMouseDown(int /*x*/, int /*y*/)
{
    // The click acts on the line last found by Update or OnMouseMove; its own coordinates are not
    // used.
    if (m_hoveredLine < 0)
        return;
    const int index = GetThemeIndexByLine(m_hoveredLine);
    // If that line no longer has an enabled theme, the index is -1 and the panel returns to the
    // opening text.
    m_activeTheme = index;
    if (index < 0)
        return;
    QstDlgTheme& theme = *m_themes[size_t(index)];
    // The group runs on the first choice only. Later clicks just show the answer again, also after
    // a load, because complete is saved with the theme.
    if (!theme.complete && !theme.group.empty() && m_host)
        m_host->PartRunGroup(theme.group);
    theme.complete = true;
}
