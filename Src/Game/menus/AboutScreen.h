#pragma once

#include "Corvane/Core/Widget/Dialog.h"

#include <memory>
#include <string>

class GameServices;
class PsdItemSet;

namespace render
{
class Image;
}

namespace Sexy
{

// The credits board: the "back" picture of "data.dat/gui/credits" under the "Credits"/"Text1"
// text, which scrolls up once from below the screen until it has left it at the top. Any press
// goes back to the main menu; the music goes on.
class AboutScreen : public widget::BaseBoard
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/credits";
    static constexpr float kStartY = 768.0f;
    static constexpr float kSpeed = 50.0f;
    static constexpr float kTextWidth = 800.0f;

    // The services (not owned) give the font, the pictures and the way back; without them the
    // board only scrolls.
    explicit AboutScreen(GameServices* services = nullptr);
    ~AboutScreen() override;

    CVResultEnum Init() override;
    std::string GetMusicId() override { return "do_not_change_music"; }
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum Update(float dt) override;

    const std::wstring& GetText() const { return m_text; }
    float GetScrollY() const { return m_scrollY; }
    bool IsScrolling() const { return m_scrolling; }
    float GetTextHeight() const { return m_textHeight; }

private:
    GameServices* m_services;
    std::unique_ptr<PsdItemSet> m_pictures;
    render::Image* m_back = nullptr;
    std::wstring m_text;
    float m_scrollY = kStartY;
    bool m_scrolling = true;
    float m_textHeight = 0.0f;
};

} // namespace Sexy
