#pragma once

#include "Corvane/Core/Gui/GameButton.h"

#include <string>

class GameServices;

namespace file
{
class ImageContainer;
}

namespace layer
{
class TextLayer;
}

namespace gui
{

// The game's three-picture button with interface sounds: "buttonEnter" on every entry of the
// pointer, disabled or not, and "buttonPress" on every captured release, clicked or not.
class GButton : public GameButton
{
public:
    CVResultEnum OnSetOver(bool over) override;
    CVResultEnum OnCapturedMouseUp(const widget::CaptureData& capture, const math::Point3& point,
                                   input::MouseButton button) override;
};

} // namespace gui

// The font slot of button captions.
constexpr int kButtonCaptionFont = 9;

// A caption of that text in the services' font of the slot, centred on the button and not hit-tested;
// the button owns it. Null when it cannot be attached.
layer::TextLayer* AttachButtonCaption(gui::GButton* button, const GameServices* services, int fontSlot,
                                      const std::wstring& text);

// Makes a button from the pictures prefix + "in" (or prefix + normal), "ac" and "pr" (or prefix + pressed) of the folder, captioned with the
// "Interface" text of captionId (no caption for an empty id, "???" for an unknown one), heard by
// the listener and added to the owner; the caption's font is the services' font of the slot. The button is in out from the start; when its pictures
// fail it is logged, not added, and the caller deletes it.
CVResultEnum CreateGButton(widget::Widget* owner, const GameServices* services, file::ImageContainer* folder,
                           widget::ButtonListener* listener, gui::GButton** out, const std::wstring& prefix,
                           const std::wstring& captionId, int fontSlot = kButtonCaptionFont,
                           const wchar_t* normal = L"in", const wchar_t* pressed = L"pr");

// A new text layer of the text in the services' font of the slot, centred lines, centred on its
// position both ways: a button's or a dialog's caption.
layer::TextLayer* MakeCaptionLayer(const GameServices* services, const std::wstring& text,
                                   int fontSlot = kButtonCaptionFont);

// For a screen that is a widget and a button listener and has a picture folder (a TorvinDialog).
template <class Owner>
CVResultEnum CreateGButton(Owner* owner, const GameServices* services, gui::GButton** out,
                           const std::wstring& prefix, const std::wstring& captionId)
{
    return CreateGButton(static_cast<widget::Widget*>(owner), services, owner->GetContainer(),
                         static_cast<widget::ButtonListener*>(owner), out, prefix, captionId);
}

// A dialog's button from its picture group (prefix + "in", "ac" and pressed) and caption id, heard
// and owned by the dialog; null when its pictures are missing (logged by CreateGButton).
template <class Owner>
gui::GButton* MakeDialogButton(Owner* owner, const GameServices* services, const std::wstring& prefix,
                               const std::wstring& captionId, const wchar_t* pressed = L"pr")
{
    gui::GButton* button = nullptr;
    if (CreateGButton(static_cast<widget::Widget*>(owner), services, owner->GetContainer(),
                      static_cast<widget::ButtonListener*>(owner), &button, prefix, captionId,
                      kButtonCaptionFont, L"in", pressed) == CV_OK)
        return button;
    // Not added: a half-built button is not shown.
    delete button;
    return nullptr;
}
