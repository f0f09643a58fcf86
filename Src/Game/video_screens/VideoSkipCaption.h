#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Point.h"

#include <memory>
#include <string>

class GameServices;
class PsdItemSet;
class Subtitles;

namespace gui
{
class GButton;
}

namespace render
{
class DynamicImage;
class Graphics;
}

namespace widget
{
class Button;
class ButtonListener;
class Widget;
}

// The "Skip" caption of the video screens: the skip button of "data.dat/gui/skip_button", hidden,
// gives the size of the area at the right edge of the screen where the caption is drawn and taken;
// the caption brightens from half to full opacity under the pointer. Without the picture set there
// is no caption and the area is empty.
class VideoSkipCaption
{
public:
    static constexpr const wchar_t* kSkipSet = L"data.dat/gui/skip_button";
    static constexpr int kFontSlot = 9;

    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
        // The point truncated to whole pixels, the right and bottom edges outside.
        bool Contains(float px, float py) const;
    };

    VideoSkipCaption();
    ~VideoSkipCaption();
    VideoSkipCaption(const VideoSkipCaption&) = delete;
    VideoSkipCaption& operator=(const VideoSkipCaption&) = delete;

    // Makes the button, a child of the owner with the listener, skinned by the game's services;
    // what is the screen's name in the log line when the set is missing.
    void Create(widget::Widget* owner, widget::ButtonListener* listener, const wchar_t* what,
                const GameServices* services);
    // Takes the button out of its owner and deletes it while the owner still holds it, then the
    // picture set.
    void Release(widget::Widget* owner);

    void Update(float dt);
    void OnMouseMove(const math::Point3& point) { m_over = m_area.Contains(point.x, point.y); }
    bool Takes(const math::Point3& point) const { return m_area.Contains(point.x, point.y); }
    bool IsButton(const widget::Button* button) const;
    // The caption in the game's skip font, centred on the area.
    void Draw(render::Graphics* graphics, const GameServices* services) const;

    const Area& GetArea() const { return m_area; }
    float GetAlpha() const { return m_alpha; }
    bool IsOver() const { return m_over; }
    gui::GButton* GetButton() const { return m_button; }

private:
    std::unique_ptr<PsdItemSet> m_set;
    gui::GButton* m_button = nullptr;
    Area m_area;
    bool m_over = false;
    float m_alpha = 0.5f;
};

// What both video screens draw and keep: the video picture at twice its size over the wide screen,
// and the video's subtitle file, kept only when it has lines.
namespace video_screen
{
void DrawPicture(render::Graphics* graphics, render::DynamicImage* image);
std::unique_ptr<Subtitles> LoadSubtitles(const std::wstring& path);
} // namespace video_screen
