#pragma once

#include "Src/Game/app/DialogYesNoListener.h"
#include "Src/Game/gui/TorvinDialog.h"

#include "Corvane/Core/Widget/Button.h"

class GameServices;

namespace gui
{
class GButton;
}

// What the in-game menu tells the board.
class GameMenuListener
{
public:
    virtual void OnGameMenuResume() = 0;
    virtual void OnGameMenuOptions() = 0;
    virtual void OnGameMenuExit() = 0;

protected:
    ~GameMenuListener() = default;
};

// The modal menu over a scene in play: close, resume, the options and the way back to the main
// menu, which asks first. While it exists the game's in-game-menu flag is set (by the opener) and
// the board stands still; the flag clears only when the menu object goes, not while it still
// fades out.
class GameMenu : public TorvinDialog, public widget::ButtonListener, public DialogYesNoListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/game_menu";

    // Neither the listener nor the services are owned; both may be null.
    GameMenu(GameMenuListener* listener, GameServices* services);
    ~GameMenu() override;

    // Fails (and the menu is not shown) without its picture set, its "back", or both close and
    // resume: the player would have no way out.
    CVResultEnum Init() override;
    // Darkens the whole screen behind the menu.
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;
    // Yes to the question whether to leave for the main menu.
    void OnDialogYes(const std::wstring& text) override;

    gui::GButton* GetCloseButton() const { return m_close; }
    gui::GButton* GetResumeButton() const { return m_resume; }
    gui::GButton* GetOptionsButton() const { return m_options; }
    gui::GButton* GetMainMenuButton() const { return m_mainMenu; }

private:
    GameServices* m_services;
    GameMenuListener* m_listener;
    gui::GButton* m_close = nullptr;
    gui::GButton* m_resume = nullptr;
    gui::GButton* m_options = nullptr;
    gui::GButton* m_mainMenu = nullptr;
};
