/*
 * Turns pointer events into button states and clicks. SetButton links a mediator and a button in
 * both directions; after that the over, disabled, press and release handlers go through
 * SetButtonState, and a release over the button ends in Click. Without a button these handlers
 * leave the state alone and report success.
 */
#include "Corvane/Core/Widget/Button.h"

namespace widget
{

Button::Button()
{
    m_captureOnPress = 1;
}

Button::~Button()
{
    if (m_ownsMediator)
        delete m_mediator;
}

CVResultEnum Button::Click()
{
    // A failing callback keeps the listener from being called. The callback must leave the button
    // alive, since m_buttonListener is read afterwards.
    if (!m_clickCallback.IsEmpty())
        if (const CVResultEnum r = m_clickCallback(this); r != CV_OK)
            return r;
    return m_buttonListener ? m_buttonListener->OnButtonClick(this) : CV_OK;
}

CVResultEnum ButtonMediator::SetButton(Button* button, bool ownedByButton)
{
    m_button = button;
    m_widget = button;
    m_owner = button;
    if (!button)
        return CV_OK;
    button->SetListener(this, true);
    button->m_mediator = this;
    button->m_ownsMediator = ownedByButton;
    return CV_OK;
}

CVResultEnum ButtonMediator::SetButtonState(int state)
{
    if (!m_button || state == m_button->m_state)
        return CV_OK;
    // During the hook GetState still returns the old state.
    if (const CVResultEnum r = OnChangeButtonState(state); r != CV_OK)
        return r;
    m_button->m_state = state;
    return CV_OK;
}

CVResultEnum ButtonMediator::OnSetOver(bool over)
{
    if (!m_button)
        return CV_OK;
    if (!over || m_button->IsDisabled())
        return SetButtonState(Button::STATE_NORMAL);
    // While captured, leaving the button shows it as normal and returning shows it as pressed
    // again.
    return SetButtonState(m_button->IsCaptured() ? Button::STATE_PRESSED : Button::STATE_OVER);
}

CVResultEnum ButtonMediator::OnSetDisabled(bool disabled)
{
    if (!m_button)
        return CV_OK;
    // A button enabled under the pointer goes straight to over.
    const bool over = !disabled && m_button->IsOver();
    return SetButtonState(over ? Button::STATE_OVER : Button::STATE_NORMAL);
}

CVResultEnum ButtonMediator::OnCapturedMouseUp(const CaptureData& capture, const math::Point3& point,
                                               input::MouseButton button)
{
    if (const CVResultEnum r = WidgetListener::OnCapturedMouseUp(capture, point, button); r != CV_OK)
        return r;
    if (!m_button)
        return CV_OK;
    // The over flag alone decides: a button disabled while pressed still clicks here.
    if (!m_button->IsOver())
        return SetButtonState(Button::STATE_NORMAL);
    // Set before the click, so click handlers see STATE_OVER.
    if (const CVResultEnum r = SetButtonState(Button::STATE_OVER); r != CV_OK)
        return r;
    return m_button->Click();
}

CVResultEnum ButtonMediator::OnWidgetMouseDown(const math::Point3&, input::MouseButton)
{
    return SetButtonState(Button::STATE_PRESSED);
}

CVResultEnum ButtonMediator::GetCaptureData(const math::Point3& point, CaptureData& out)
{
    // Without a button, widget and layer are null but the result is still CV_OK.
    out.widget = m_button;
    out.layer = m_button ? m_button->GetLayer() : nullptr;
    out.point = point;
    out.parentSpace = true;
    return CV_OK;
}

} // namespace widget
