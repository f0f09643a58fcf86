#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"

#include <memory>
#include <string>
#include <vector>

class GameServices;

class PsdItemSet;
class TorvinButton;

namespace gui
{
class GButton;
}

namespace render
{
class Image;
class ParticleEmitter;
} // namespace render

namespace Sexy
{

class QstScene;

// The in-game board that opened the map: told once the map has faded out, it removes and deletes
// the frame.
class QstMapListener
{
public:
    virtual ~QstMapListener() = default;
    virtual void CloseMap() = 0;
};

// One location of a chapter: a button for its scene, or the grey picture of a scene not open yet.
struct QstMapItem
{
    TorvinButton* button = nullptr;
    std::unique_ptr<render::Image> grey;
    int rect[4] = {0, 0, 0, 0};
    bool opened = false;
    bool hint = false;
    bool hogHint = false;
};

// One path picture of a chapter.
struct QstMapLine
{
    void Init(PsdItemSet& pictures, const std::wstring& name);

    std::unique_ptr<render::Image> picture;
    int rect[4] = {0, 0, 0, 0};
};

// The chapter map over the scene: paths, the open locations as buttons (a click travels there),
// grey pictures for the closed ones, a gear where a hint is waiting, a marker where the hint leads
// into a hidden-object scene, and the legend. In the first scene and its hidden-object scene it
// shows a notice instead of the locations.
class QstMap : public widget::Frame, public widget::ButtonListener, public widget::WidgetListener
{
public:
    static constexpr const wchar_t* kGearImage = L"data.dat/images/gear";
    static constexpr const char* kMarkerEffect = "hog_map";
    static constexpr int kChapters = 4;
    static constexpr int kNoticeFont = 4;
    static constexpr int kLegendFont = 10;
    static constexpr int kGearInset = 59;
    static constexpr int kMarkerOffset = 20;

    // The board passes chapter 0, the current level and itself.
    // The services (not owned) give the scenes table, the gear picture and the way to the next
    // board; null takes those the game handed the game state.
    QstMap(int chapter, QstScene* scene, QstMapListener* board, GameServices* services = nullptr);
    ~QstMap() override;

    // 0, or the code of the close button or of a location button that could not be added.
    int Build();
    // A location from the group's "in" and "ac" layers, with its grey picture "gr" when there is one.
    int InitLocation(QstMapItem& location, PsdItemSet& pictures, const std::wstring& group,
                     widget::ButtonListener* listener);

    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum PostDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;

    // Fades out, as the close button does.
    void Close() { m_fadeTarget = 0.0f; }
    void UpdateLocations();
    // To the picked scene: through the hidden-object exit in a hidden-object scene, else on a new
    // board with the scene's music.
    void GoToScene();

    // The two scenes before the map has anything to show.
    static bool IsNoticeScene(const std::wstring& name);
    bool ShowsNotice() const;

    int GetChapter() const { return m_chapter; }
    float GetAlpha() const { return m_alpha; }
    float GetFadeTarget() const { return m_fadeTarget; }
    bool IsGoToPending() const { return m_goToPending; }
    const std::wstring& GetTargetScene() const { return m_targetScene; }
    gui::GButton* GetCloseButton() const { return m_close; }
    const std::vector<std::vector<QstMapItem>>& GetLocations() const { return m_locations; }
    const std::vector<std::vector<QstMapLine>>& GetLines() const { return m_lines; }
    const std::vector<std::unique_ptr<render::ParticleEmitter>>& GetMarkers() const { return m_markers; }
    render::ParticleEmitter* GetLegendEmitter() const { return m_legend; }

private:
    const std::vector<QstMapItem>* ShownLocations() const;

    int m_chapter;
    PsdItemSet* m_pictures = nullptr;
    float m_alpha = 0.0f;
    float m_fadeTarget = 1.0f;
    gui::GButton* m_close = nullptr;
    render::Image* m_back = nullptr;
    int m_backRect[4] = {0, 0, 0, 0};
    int m_titlePos[2] = {0, 0};
    QstScene* m_scene;
    QstMapListener* m_board;
    GameServices* m_services;
    std::vector<std::vector<QstMapItem>> m_locations;
    std::vector<std::vector<QstMapLine>> m_lines;
    bool m_goToPending = false;
    std::wstring m_targetScene;
    render::Image* m_gearImage = nullptr;
    // One per location whose hint leads into a hidden-object scene; owned.
    std::vector<std::unique_ptr<render::ParticleEmitter>> m_markers;
    render::ParticleEmitter* m_legend = nullptr;
    render::Image* m_gear = nullptr;
    int m_gearRect[4] = {0, 0, 0, 0};
    int m_hogRect[4] = {0, 0, 0, 0};
    int m_text1Rect[4] = {0, 0, 0, 0};
    int m_text2Rect[4] = {0, 0, 0, 0};
    bool m_closedTold = false;
};

} // namespace Sexy
