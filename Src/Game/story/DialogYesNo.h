#pragma once

#include "Src/Game/app/DialogYesNoListener.h"
#include "Src/Game/gui/TorvinDialog.h"

#include "Corvane/Core/Widget/Button.h"

#include <string>

class GameServices;

namespace gui
{
class GButton;
}

namespace render
{
class Image;
}

// The game's modal question box, drawn from its picture set: a caption, an optional text line,
// yes and no (or a single ok). Made with new, built with Init and handed to the frame manager as a
// modal frame, which owns it; an answer closes the dialog (deleted when its hide effect ends)
// before the listener hears it.
//
// Without its picture set the dialog still answers: a release in the left half of the bottom
// strip of its fallback rectangle means yes (or ok), in the right half no.
class DialogYesNo : public TorvinDialog, public widget::ButtonListener
{
public:
    static constexpr const wchar_t* kPictureSet = kQuestionPictureSet;
    // The fallback rectangle on the 1024 x 768 screen, and the strip that holds its buttons.
    static constexpr float kX = 312, kY = 259, kWidth = 400, kHeight = 250, kButtonsHeight = 80;
    // The text line takes at most this many characters.
    static constexpr size_t kMaxTextLength = 21;

    using Rect = gui::PictureRect;

    // Without services, those the game state holds.
    DialogYesNo(const std::wstring& caption, const std::wstring& text, bool withTextLine,
                DialogYesNoListener* listener, bool singleButton, GameServices* services = nullptr);
    ~DialogYesNo() override;

    // The pictures and buttons. Without its picture set or its yes button the dialog answers
    // through its fallback rectangle and still succeeds, since it keeps a way out.
    CVResultEnum Init() override;

    // The answer: the dialog closes (and goes), then the listener is told.
    void Answer(bool yes);

    CVResultEnum OnButtonClick(widget::Button* button) override;
    // The caret blinks while there is a text line.
    CVResultEnum Update(float dt) override;
    CVResultEnum PostDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnKeyDown(input::KeyboardButton key) override;
    CVResultEnum OnKeyChar(wchar_t unit) override;
    CVResultEnum OnWidgetMouseUp(const math::Point3& point, input::MouseButton button) override;

    const std::wstring& GetCaption() const { return m_caption; }
    const std::wstring& GetText() const { return m_text; }
    bool HasTextLine() const { return m_withTextLine; }
    bool IsSingleButton() const { return m_singleButton; }
    DialogYesNoListener* GetDialogListener() const { return m_listener; }
    gui::GButton* GetYesButton() const { return m_yes; }
    gui::GButton* GetNoButton() const { return m_no; }
    // The dialog's place on screen ("back"); zero without the picture set.
    const Rect& GetDialogRect() const { return m_dialogRect; }
    bool IsCaretVisible() const { return m_caretVisible; }
    // Whether the dialog answers through its own buttons rather than its fallback rectangle.
    bool IsSkinned() const { return m_yes != nullptr; }

private:
    void RemoveLastCharacter();

    GameServices* m_services;
    gui::GButton* m_yes = nullptr;
    gui::GButton* m_no = nullptr;
    Rect m_captionRect;
    std::wstring m_caption;
    bool m_withTextLine;
    Rect m_dialogRect;
    std::wstring m_text;
    bool m_caretVisible = false;
    float m_caretTimer = 0.0f;
    DialogYesNoListener* m_listener;
    Rect m_fieldRect;
    render::Image* m_fieldPicture = nullptr;
    Rect m_textRect;
    bool m_singleButton;
};
