#pragma once

#include "Corvane/Core/Gui/GameControlHelper.h"
#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Src/Game/app/DialogYesNoListener.h"

#include <string>

namespace gui
{
class GButton;
}

// The main menu. For now a board over the picture set "data.dat/gui/main_menu_final": its "back",
// "logo_back" and "logos/en" pictures and three game buttons captioned from the "Interface" texts: play ("play_",
// "MainMenuPlay") asks the game to start play, bonus ("bonus_", "MainMenuBonus") shows the credits
// and exit ("exit_", "MainMenuExit") asks "ExitCaption" and ends the game on yes. A missing picture
// is logged and the menu runs without it. The buttons are the board's child widgets, owned by it.
class MainMenu : public widget::BaseBoard, public widget::ButtonListener, public DialogYesNoListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/main_menu_final";

    MainMenu() = default;
    ~MainMenu() override;

    CVResultEnum Init() override;
    std::string GetName() override { return "MainMenu"; }
    CVResultEnum OnButtonClick(widget::Button* button) override;
    // The answer to the exit question.
    void OnDialogYes(const std::wstring& text) override;
    void OnDialogNo() override {}

    file::ImageContainer* GetContainer() const { return m_pictures.GetContainer(); }
    gui::GButton* GetPlayButton() const { return m_play; }
    gui::GButton* GetBonusButton() const { return m_bonus; }
    gui::GButton* GetExitButton() const { return m_exit; }

private:
    // A button of the set, or null (logged, deleted) when its pictures are missing.
    gui::GButton* MakeButton(const std::wstring& prefix, const std::wstring& captionId);

    gui::GameControlHelper m_pictures;
    gui::GButton* m_play = nullptr;
    gui::GButton* m_bonus = nullptr;
    gui::GButton* m_exit = nullptr;
};
