#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"
#include "Src/Game/video_screens/VideoSkipCaption.h"

#include <memory>

class GameServices;
class Subtitles;
class VideoWidgetListener;

namespace render
{
class DynamicImage;
}

// The intro video's screen: the game's video picture at twice its size over the wide screen, the
// subtitles of "data.dat/video/sub.txt" and a "Skip" caption at the right edge that brightens
// under the pointer. A press there ends the intro through its listener, the game.
class VideoWidget : public widget::Frame,
                    public widget::WidgetListener,
                    public widget::WidgetHitTestListener,
                    public widget::ButtonListener
{
public:
    static constexpr const wchar_t* kSubtitles = L"data.dat/video/sub.txt";
    static constexpr const wchar_t* kSound = L"01_Intro";
    using SkipRect = VideoSkipCaption::Area;

    // The caption's font and button skin come from the services (without them, the game state's).
    VideoWidget(VideoWidgetListener* listener, render::DynamicImage* image, GameServices* services = nullptr);
    ~VideoWidget() override;
    VideoWidget(const VideoWidget&) = delete;
    VideoWidget& operator=(const VideoWidget&) = delete;

    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseMove(const math::Point3& point) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;

    const SkipRect& GetSkipRect() const { return m_skip.GetArea(); }
    float GetSkipAlpha() const { return m_skip.GetAlpha(); }
    bool IsSkipOver() const { return m_skip.IsOver(); }
    const Subtitles* GetSubtitles() const { return m_subtitles.get(); }
    gui::GButton* GetSkipButton() const { return m_skip.GetButton(); }

private:
    void Skip();

    VideoWidgetListener* m_listener;
    GameServices* m_services;
    std::unique_ptr<Subtitles> m_subtitles;
    VideoSkipCaption m_skip;
};
