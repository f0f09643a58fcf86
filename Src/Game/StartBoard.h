#pragma once

#include "Corvane/Core/Gui/GameButton.h"
#include "Corvane/Core/Widget/Dialog.h"

#include <memory>
#include <string>

// The first board until the game shell's own boards exist: two game buttons from the demo's
// widget pictures; one logs its click, the other opens a modal dialog whose button closes it.
// The board owns its buttons and the dialog.
class StartDialog : public widget::Dialog, public widget::ButtonListener
{
public:
    StartDialog();
    ~StartDialog() override;

    CVResultEnum Init() override;
    CVResultEnum OnButtonClick(widget::Button* button) override;

    gui::GameButton* GetCloseButton() const { return m_close.get(); }

private:
    gui::GameControlHelper m_pictures;
    std::unique_ptr<gui::GameButton> m_close;
};

class StartBoard : public widget::BaseBoard, public widget::ButtonListener
{
public:
    // The picture set both are made from.
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/demo_widgets";

    StartBoard();
    ~StartBoard() override;

    CVResultEnum Init() override;
    std::string GetName() override { return "StartBoard"; }
    CVResultEnum OnButtonClick(widget::Button* button) override;

    gui::GameButton* GetClickButton() const { return m_click.get(); }
    gui::GameButton* GetDialogButton() const { return m_openDialog.get(); }
    StartDialog* GetDialog() const { return m_dialog.get(); }

private:
    // Adds a game button of the "button/" pictures, moved down by offsetY; logs what is missing.
    std::unique_ptr<gui::GameButton> MakeButton(float offsetY);

    gui::GameControlHelper m_pictures;
    std::unique_ptr<gui::GameButton> m_click;
    std::unique_ptr<gui::GameButton> m_openDialog;
    std::unique_ptr<StartDialog> m_dialog;
};

// Logs a picture that could not be made, naming the set and the picture.
void LogMissingPicture(const std::wstring& picture, CVResultEnum code);
