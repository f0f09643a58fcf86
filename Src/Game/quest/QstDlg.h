#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Src/Game/gui/TorvinDialog.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstPartHost.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class GameServices;

namespace render
{
class Graphics;
class Image;
} // namespace render

namespace Sexy
{

class QstScene;
class QstXmlElement;

} // namespace Sexy

// One topic of a dialogue: the line the player picks, the answer it shows and the group it runs
// the first time.
class QstDlgTheme
{
public:
    // The Theme element of the scene file; the group is registered with the scene's actions.
    bool Parse(const Sexy::QstXmlElement& element, Sexy::QstPartHost* host);
    bool SaveToProfile(Sexy::QstXmlElement& parent) const;

    std::wstring id;
    bool enabled = false;
    std::wstring caption;
    std::wstring text;
    std::wstring group;
    bool complete = false;
};

// One dialogue of a scene: a framed panel with the opening text (or the chosen theme's answer)
// and a line per enabled theme. A skinned dialog that never joins the frame manager: the scene owns
// it and calls it directly, so the dialog part's own Close(bool) is never reached and Close() below
// is the one the scene means.
class QstDlg : public widget::ButtonListener, public TorvinDialog
{
public:
    // A frame piece of the dialogue's picture set.
    struct FramePicture
    {
        std::unique_ptr<render::Image> image;
        PsdRect rect;
    };
    enum EFramePicture : int
    {
        FRAME_TOP_LEFT,
        FRAME_TOP_RIGHT,
        FRAME_BOTTOM_LEFT,
        FRAME_BOTTOM_RIGHT,
        FRAME_UP,
        FRAME_BOTTOM,
        FRAME_LEFT,
        FRAME_RIGHT,
        FRAME_LINE,
        FRAME_BACK,
        FRAME_TEXT,
        FRAME_COUNT
    };
    static constexpr int kLinePitch = 25;
    static constexpr int kLineHitWidth = 400;

    // The services (not owned) give the font and the pointer; null takes those the game handed the game
    // state.
    explicit QstDlg(GameServices* services = nullptr);
    ~QstDlg() override;
    QstDlg(const QstDlg&) = delete;
    QstDlg& operator=(const QstDlg&) = delete;

    // The Dialog element of the scene file; the frame pictures are taken whatever the result.
    bool Parse(const Sexy::QstXmlElement& element, Sexy::QstPartHost* host);
    bool SaveToProfile(Sexy::QstXmlElement& writer) const;
    // A state that does not fit is refused whole; the dialogue keeps what it had.
    bool LoadFromProfile(const Sexy::QstXmlElement& reader);

    void SetThemeEnabled(const std::wstring& id, bool enabled);
    QstDlgTheme* FindTheme(const std::wstring& id) const;
    // Made current: fades in again from the opening text.
    void Reset();
    // Fades out, then clears the scene's current dialogue.
    void Close();

    void Draw(render::Graphics* graphics);
    CVResultEnum Update(float dt) override;
    void OnMouseMove(int x, int y);
    void OnMouseDown(int x, int y);
    void OnMouseUp(int /*x*/, int /*y*/) {}

    // Fixes the text height from the longest text laid out at width.
    void MeasureText(render::Graphics* graphics, float width);
    int GetEnabledThemeCount() const;
    int GetThemeIndexByLine(int line) const;
    QstDlgTheme* GetThemeByLine(int line) const;
    int HitTestLine(int x, int y) const;
    // The frame's extra height for n enabled themes.
    static int ThemesHeight(int n) { return kLinePitch * n - (n <= 14 ? 200 : 100); }
    // The top-left corner of the text area on the screen.
    int TextLeft() const;
    int TextTop() const;

    const std::wstring& GetName() const { return m_name; }

    std::wstring m_name;
    int m_pos[2] = {0, 0};
    std::wstring m_startText;
    std::vector<std::unique_ptr<QstDlgTheme>> m_themes;
    Sexy::QstScene* m_scene = nullptr;
    Sexy::QstPartHost* m_host = nullptr;
    GameServices* m_services;
    std::unique_ptr<PsdItemSet> m_pictureSet;
    float m_textHeight = 0.0f;
    int m_hoveredLine = -1;
    int m_activeTheme = -1;
    float m_alpha = 0.0f;
    bool m_closing = false;
    float m_hoverColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float m_doneColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_textColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_lineColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    FramePicture m_frame[FRAME_COUNT];
    mutable std::map<std::wstring, std::wstring> m_texts;

private:
    bool ParseFields(const Sexy::QstXmlElement& element);
    // The "Dialog" text of a language id.
    const std::wstring& Text(const std::wstring& id) const;
    void TakeFramePictures();
};
