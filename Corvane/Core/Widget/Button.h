#pragma once

#include "Corvane/Core/Base/Delegate.h"
#include "Corvane/Core/Widget/Widget.h"

namespace widget
{

class Button;
class ButtonMediator;

// Hears a button's click.
class ButtonListener
{
public:
    virtual ~ButtonListener() = default;
    virtual CVResultEnum OnButtonClick(Button* /*button*/) { return CV_OK; }
};

// A clickable widget with a normal, over and pressed state; a press on it takes the mouse
// capture. Its mediator turns widget and mouse events into states and clicks; the button owns the
// mediator only when it was handed over as owned. The button listener is not owned.
class Button : public Widget
{
public:
    enum EState : int
    {
        STATE_NORMAL = 0,
        STATE_OVER = 1,
        STATE_PRESSED = 2,
    };
    using ClickCallback = base::Callback1<CVResultEnum, Button*>;

    Button();
    ~Button() override;

    CV_WIDGET_TYPE_ID(Widget)
    // The callback, then the listener; the first non-zero result returns.
    virtual CVResultEnum Click();

    void SetButtonListener(ButtonListener* listener) { m_buttonListener = listener; }
    ButtonListener* GetButtonListener() const { return m_buttonListener; }
    void SetClickCallback(const ClickCallback& callback) { m_clickCallback = callback; }
    const ClickCallback& GetClickCallback() const { return m_clickCallback; }
    ButtonMediator* GetMediator() const { return m_mediator; }
    bool OwnsMediator() const { return m_ownsMediator; }
    int GetState() const { return m_state; }

private:
    friend class ButtonMediator;

    ButtonMediator* m_mediator = nullptr;
    bool m_ownsMediator = false;
    ButtonListener* m_buttonListener = nullptr;
    ClickCallback m_clickCallback;
    int m_state = STATE_NORMAL;
};

// Drives a button: over and disabled changes and the press and captured release become button
// states, and a release over the button clicks it. Draws nothing; subclasses show the state in
// OnChangeButtonState. The button and its layer must exist before SetButton; installing this
// object's hit-test listener part on the button's layers is left to the caller.
class ButtonMediator : public WidgetMediator, public WidgetListener, public WidgetHitTestListener
{
public:
    // Becomes the button's listener (with draw hooks) and mediator.
    virtual CVResultEnum SetButton(Button* button, bool ownedByButton);
    // Nothing when unchanged; the hook first, and a failing hook keeps the old state.
    CVResultEnum SetButtonState(int state);
    virtual CVResultEnum OnChangeButtonState(int /*state*/) { return CV_OK; }
    Button* GetButton() const { return m_button; }

    CVResultEnum OnSetOver(bool over) override;
    CVResultEnum OnSetDisabled(bool disabled) override;
    // Ends the capture; a release over the button shows it as over and clicks it.
    CVResultEnum OnCapturedMouseUp(const CaptureData& capture, const math::Point3& point,
                                   input::MouseButton button) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum GetCaptureData(const math::Point3& point, CaptureData& out) override;

protected:
    Button* m_button = nullptr;
};

} // namespace widget
