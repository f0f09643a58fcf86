#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"

#include <memory>

class Game;
class PsdItemSet;
class Subtitles;

namespace gui
{
class GButton;
}

namespace render
{
class DynamicImage;
}

// The intro video's screen: the game's video picture at twice its size over the wide screen, the
// subtitles of "data.dat/video/sub.txt" and a "Skip" caption at the right edge that brightens
// under the pointer. A press there ends the intro through the game.
class VideoWidget : public widget::Frame,
                    public widget::WidgetListener,
                    public widget::WidgetHitTestListener,
                    public widget::ButtonListener
{
public:
    static constexpr const wchar_t* kSubtitles = L"data.dat/video/sub.txt";
    static constexpr const wchar_t* kSkipSet = L"data.dat/gui/skip_button";
    static constexpr const wchar_t* kSound = L"01_Intro";
    static constexpr int kSkipFont = 9;

    struct SkipRect
    {
        int x = 0, y = 0, width = 0, height = 0;
        bool Contains(float px, float py) const;
    };

    VideoWidget(Game* game, render::DynamicImage* image);
    ~VideoWidget() override;
    VideoWidget(const VideoWidget&) = delete;
    VideoWidget& operator=(const VideoWidget&) = delete;

    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseMove(const math::Point3& point) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;

    const SkipRect& GetSkipRect() const { return mSkipRect; }
    float GetSkipAlpha() const { return mSkipAlpha; }
    bool IsSkipOver() const { return mSkipOver; }
    const Subtitles* GetSubtitles() const { return m_subtitles.get(); }
    gui::GButton* GetSkipButton() const { return m_skip; }

private:
    void Skip();

    Game* m_game;
    std::unique_ptr<Subtitles> m_subtitles;
    std::unique_ptr<PsdItemSet> m_skipSet;
    gui::GButton* m_skip = nullptr;
    SkipRect mSkipRect;
    bool mSkipOver = false;
    float mSkipAlpha = 0.5f;
};
