#pragma once

#include <string>
#include <vector>

namespace render
{
class Graphics;
}

namespace Sexy
{

class QstScene;
class QstXmlElement;

} // namespace Sexy

// One dialogue of a scene; the scene stores it under its name and deletes it.
class QstDlg
{
public:
    struct Theme
    {
        int id = 0;
        bool enable = false;
        bool complete = false;
    };

    QstDlg() = default;

    // The Dialog element of the scene file; false without a name.
    bool Parse(const Sexy::QstXmlElement& element, Sexy::QstScene* scene);
    void Update(float /*dt*/) {}
    void Draw(render::Graphics* /*graphics*/) {}
    void OnMouseDown(int /*x*/, int /*y*/) {}
    void OnMouseMove(int /*x*/, int /*y*/) {}
    void OnMouseUp() {}
    void Reset() {}
    void Close() {}
    void SetThemeEnabled(int id, bool enabled);

    bool SaveToProfile(Sexy::QstXmlElement& writer) const;
    bool LoadFromProfile(const Sexy::QstXmlElement& reader);

    const std::wstring& GetName() const { return m_name; }

    std::wstring m_name;
    std::wstring m_startText;
    int m_activeTheme = 0;
    std::vector<Theme> m_themes;
    Sexy::QstScene* m_scene = nullptr;
};
