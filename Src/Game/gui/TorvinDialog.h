#pragma once

#include "Corvane/Core/Gui/GameControlHelper.h"
#include "Corvane/Core/Widget/Dialog.h"

// The base of the game's modal windows drawn from a picture set. The dialog ignores the player
// while its show effect runs and again from Close on, and lights the control under a still
// pointer once it becomes usable. Derived dialogs open their picture set through the helper part
// in their own Init; the helper's layers go before the dialog part does.
class TorvinDialog : public widget::Dialog, public gui::GameControlHelper
{
public:
    TorvinDialog();

    // Enabled, the engine's own end of showing, then a pointer refresh.
    CVResultEnum OnShowFinished() override;
    // Disabled at once, so nothing reacts while the hide effect still draws the dialog.
    CVResultEnum Close(bool deleteOnClose) override;

    // The named picture's place in the dialog's set; zero when the set lacks it.
    gui::PictureRect PictureRectOf(const std::wstring& name) const;
};
