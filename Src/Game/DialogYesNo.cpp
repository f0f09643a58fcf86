/*
 * Edits the text line from key events and turns a left release in the bottom strip into a yes or
 * no for the listener. Init sets the hit area and, with a text line, takes the keyboard focus;
 * Answer then leaves the frame manager and reports.
 */
#include "Src/Game/DialogYesNo.h"

#include "Corvane/Core/Layer/RectHitLayer.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Core/Input/InputListener.h"

DialogYesNo::DialogYesNo(const std::wstring& caption, const std::wstring& text, bool withTextLine,
                         DialogYesNoListener* listener, bool singleButton)
    : widget::WidgetHitTestListener(this), m_caption(caption), m_text(text), m_withTextLine(withTextLine),
      m_listener(listener), m_singleButton(singleButton)
{
}

CVResultEnum DialogYesNo::Init()
{
    SetHitRect(kX, kY, kWidth, kHeight);
    GetHitLayer()->SetHitTestListener(this);
    if (m_withTextLine)
    {
        SetListener(this, false);
        SetFocusWidget(this);
    }
    return CV_OK;
}

void DialogYesNo::Answer(bool yes)
{
    // The listener may open the next dialog at once, so this one is out of the way first.
    DialogYesNoListener* listener = m_listener;
    // Held in a local, like the listener, because the removal below gives this object up for
    // deletion.
    const std::wstring text = m_text;
    if (widget::FrameManager* manager = GetFrameManager())
        manager->RemoveFrame(this, true, true);
    if (!listener)
        return;
    if (yes)
        listener->OnDialogYes(text);
    else
        listener->OnDialogNo();
}

CVResultEnum DialogYesNo::OnWidgetMouseUp(const math::Point3& point, input::MouseButton button)
{
    if (button != input::MOUSE_LEFT)
        return CV_OK;
    const float x = point.x - kX;
    const float y = point.y - kY;
    // The strip covers y from 170 up to, but not including, 250 in dialog coordinates.
    if (x < 0 || x >= kWidth || y < kHeight - kButtonsHeight || y >= kHeight)
        return CV_OK;
    // With a width of 400, x = 199 answers yes and x = 200 answers no; a single button answers yes
    // across the whole strip.
    Answer(m_singleButton || x < kWidth / 2);
    return CV_OK;
}

CVResultEnum DialogYesNo::OnKeyChar(wchar_t unit)
{
    // Control characters (backspace, return) come as key presses.
    if (m_withTextLine && unit >= L' ' && unit != 0x7F && m_text.size() < kMaxTextLength)
        m_text += unit;
    return CV_OK;
}

CVResultEnum DialogYesNo::OnKeyDown(input::KeyboardButton key)
{
    if (m_withTextLine && key == input::KEY_BACKSPACE && !m_text.empty())
        m_text.pop_back();
    return CV_OK;
}
