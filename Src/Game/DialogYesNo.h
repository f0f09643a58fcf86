#pragma once

#include "Corvane/Core/Widget/Frame.h"
#include "Src/Game/DialogYesNoListener.h"

#include <string>

// The game's modal question box: a caption, an optional text line, yes and no (or a single ok).
// Made with new, built with Init and handed to the frame manager as a modal frame, which owns it;
// an answer removes and deletes the dialog before the listener hears it.
//
// For now a plain frame over the dialog rectangle: a release in its left half of the bottom strip
// answers yes (or ok), in the right half no; the skinned pictures come with the menus.
class DialogYesNo : public widget::Frame, public widget::WidgetListener, public widget::WidgetHitTestListener
{
public:
    // Where the dialog sits on the 1024 x 768 screen, and the strip that holds its buttons.
    static constexpr float kX = 312, kY = 259, kWidth = 400, kHeight = 250, kButtonsHeight = 80;
    // The longest name the text line takes.
    static constexpr size_t kMaxTextLength = 21;

    DialogYesNo(const std::wstring& caption, const std::wstring& text, bool withTextLine,
                DialogYesNoListener* listener, bool singleButton);

    CVResultEnum Init();

    // The answer: the dialog leaves its frame manager (deleted, deferred), then the listener is told.
    void Answer(bool yes);

    CVResultEnum OnWidgetMouseUp(const math::Point3& point, input::MouseButton button) override;
    // The text line: typed characters up to the longest name, backspace removes the last one.
    CVResultEnum OnKeyChar(wchar_t unit) override;
    CVResultEnum OnKeyDown(input::KeyboardButton key) override;

    const std::wstring& GetCaption() const { return m_caption; }
    const std::wstring& GetText() const { return m_text; }
    bool HasTextLine() const { return m_withTextLine; }
    bool IsSingleButton() const { return m_singleButton; }
    DialogYesNoListener* GetDialogListener() const { return m_listener; }

private:
    std::wstring m_caption;
    std::wstring m_text;
    bool m_withTextLine;
    DialogYesNoListener* m_listener;
    bool m_singleButton;
};
