#pragma once

#include "Corvane/Core/Gui/GameButton.h"
#include "Corvane/Core/Widget/Dialog.h"

#include <memory>

// The main menu. For now a board over the picture set "data.dat/gui/main_menu_final" with its
// background and one Play button ("play_in"/"play_ac") that asks the game to start play. A
// missing picture is logged and the menu runs without it. The board owns its button.
class MainMenu : public widget::BaseBoard, public widget::ButtonListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/main_menu_final";

    MainMenu() = default;
    ~MainMenu() override;

    CVResultEnum Init() override;
    std::string GetName() override { return "MainMenu"; }
    CVResultEnum OnButtonClick(widget::Button* button) override;

    gui::GameButton* GetPlayButton() const { return m_play.get(); }

private:
    gui::GameControlHelper m_pictures;
    std::unique_ptr<gui::GameButton> m_play;
};

// The credits. For now a board showing the "Credits"/"Text1" text; any press goes back to the
// main menu.
namespace Sexy
{
class AboutScreen : public widget::BaseBoard
{
public:
    AboutScreen() = default;
    std::string GetName() override { return "AboutScreen"; }
    CVResultEnum Init() override;
    CVResultEnum OnWidgetMouseUp(const math::Point3& point, input::MouseButton button) override;

    const std::wstring& GetText() const { return m_text; }

private:
    std::wstring m_text;
};
} // namespace Sexy
