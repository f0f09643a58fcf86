#pragma once

#include "Src/Game/gui/TorvinDialog.h"

#include "Corvane/Core/Widget/Button.h"

class GameServices;

namespace gui
{
class GButton;
}

namespace layer
{
class TextLayer;
}

// The question whether to quit, on the question dialog's picture set with its caption as a text
// layer: yes ends the game (the application's task shuts down), no only closes. Shown through
// OpenDialog, which owns it from then on.
class ExitDialog : public TorvinDialog, public widget::ButtonListener
{
public:
    // The services (not owned) give the font and the shutdown; without them yes only closes.
    explicit ExitDialog(GameServices* services = nullptr);
    ~ExitDialog() override;

    // Fails, and the dialog is not shown, without the picture set, its "back" or a single button.
    CVResultEnum Init() override;
    CVResultEnum OnButtonClick(widget::Button* button) override;

    gui::GButton* GetYesButton() const { return m_yes; }
    gui::GButton* GetNoButton() const { return m_no; }
    layer::TextLayer* GetCaption() const { return m_caption; }

private:
    GameServices* m_services;
    gui::GButton* m_yes = nullptr;
    gui::GButton* m_no = nullptr;
    layer::TextLayer* m_caption = nullptr;
};
