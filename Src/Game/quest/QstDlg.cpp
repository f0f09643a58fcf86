#include "Src/Game/quest/QstDlg.h"

#include "Src/Game/quest/QstXmlElement.h"

bool QstDlg::Parse(const Sexy::QstXmlElement& element, Sexy::QstScene* scene)
{
    m_scene = scene;
    return element.ReadWString("name", m_name);
}

void QstDlg::SetThemeEnabled(int id, bool enabled)
{
    for (Theme& theme : m_themes)
        if (theme.id == id)
            theme.enable = enabled;
}

bool QstDlg::SaveToProfile(Sexy::QstXmlElement& writer) const
{
    writer.SetWString("id", m_name);
    writer.SetWString("start_text", m_startText);
    writer.SetInt("activ_theme", m_activeTheme);
    for (const Theme& theme : m_themes)
    {
        Sexy::QstXmlElement child(&writer, "Theme");
        child.SetInt("id", theme.id);
        child.SetBool("enable", theme.enable);
        child.SetBool("complete", theme.complete);
    }
    return true;
}

bool QstDlg::LoadFromProfile(const Sexy::QstXmlElement& reader)
{
    if (!reader.ReadWString("start_text", m_startText) || !reader.ReadInt("activ_theme", m_activeTheme))
        return false;
    for (Sexy::QstXmlElement child = reader.FirstChild("Theme"); !child.IsNull();
         child = child.NextSibling("Theme"))
    {
        Theme theme;
        if (!child.ReadInt("id", theme.id) || !child.ReadBool("enable", theme.enable))
            return false;
        theme.complete = child.GetBool("complete", false);
        bool known = false;
        for (Theme& existing : m_themes)
            if (existing.id == theme.id)
            {
                existing = theme;
                known = true;
            }
        if (!known)
            m_themes.push_back(theme);
    }
    return true;
}
