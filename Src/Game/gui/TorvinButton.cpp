/*
 * Builds and animates two picture buttons, a plain one and one with an on state. InitFromPsd wires
 * the control to itself as layer, button and mediator, creates the state pictures and hands the
 * hits to the normal one. After that OnChangeButtonState only swaps which picture takes hits,
 * while Update moves the fades towards the current state and sets alpha and scale from them.
 * SetChecked works on the pictures, so it comes after InitFromPsd.
 */
#include "Src/Game/gui/TorvinButton.h"

#include "Corvane/Core/Gui/GameGUISettings.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Src/Game/gui/SkinSupport.h"

namespace
{

// The common first steps: the control is the button's layer, the button's mediator takes its hits.
template <class Control> CVResultEnum StartInit(Control* control, file::ImageContainer* folder)
{
    widget::Button* button = control;
    if (const CVResultEnum r = control->SetButton(button, false); r != CV_OK)
        return r;
    button->SetLayer(control, false, false);
    return control->GameControlHelper::Init(
        folder, button, static_cast<widget::WidgetHitTestListener*>(control), nullptr, false);
}

// The fades every Torvin button shares, from its button state.
void FadeWithState(int state, float dt, float& overFade, float& pressFade)
{
    // Pressed counts as over too, so the over picture does not fade out under the press.
    const bool overOrPressed = state == widget::Button::STATE_OVER || state == widget::Button::STATE_PRESSED;
    math::Approach(overFade, gui::GameGUISettings::ButtonOverSpeed() * dt, overOrPressed ? 1.0f : 0.0f);
    math::Approach(pressFade, gui::GameGUISettings::ButtonDownSpeed() * dt,
                   state == widget::Button::STATE_PRESSED ? 1.0f : 0.0f);
}

// The over picture takes the hits in the over and pressed states, the normal one otherwise.
void SwapHits(int state, layer::Layer* normal, layer::Layer* over)
{
    // Other states leave the hit flags as they were.
    if (state != widget::Button::STATE_NORMAL && state != widget::Button::STATE_OVER &&
        state != widget::Button::STATE_PRESSED)
        return;
    const bool overTakes = state != widget::Button::STATE_NORMAL;
    if (normal)
        normal->SetHitTestable(!overTakes);
    if (over)
        over->SetHitTestable(overTakes);
}

} // namespace

TorvinButton::TorvinButton()
{
    // The base reaches the array through this pointer and count. The array is a member of this
    // class and is gone before the base destructors run, so the destructor below has to delete the
    // layers itself.
    m_stateLayers = m_states;
    m_stateLayerCount = 2;
}

TorvinButton::~TorvinButton()
{
    DeleteStateLayers();
}

CVResultEnum TorvinButton::InitFromPsd(file::ImageContainer* folder, const std::wstring& normalName,
                                       const std::wstring& overName)
{
    if (const CVResultEnum r = StartInit(this, folder); r != CV_OK)
        return r;
    // On failure the pictures already made stay in m_states until the destructor deletes them.
    if (const CVResultEnum r = CreateStateLayerAt(LAYER_NORMAL, normalName, nullptr); r != CV_OK)
        return skin::ReportMissingPicture(L"button", normalName, r);
    if (const CVResultEnum r = CreateStateLayerAt(LAYER_OVER, overName, nullptr); r != CV_OK)
        return skin::ReportMissingPicture(L"button", overName, r);
    ArrangeStateLayers();
    return OnChangeButtonState(STATE_NORMAL);
}

CVResultEnum TorvinButton::Update(float dt)
{
    FadeWithState(GetState(), dt, m_overFade, m_pressFade);
    if (layer::Layer* over = m_states[LAYER_OVER])
        over->SetAlpha(m_overFade);
    if (layer::Layer* normal = m_states[LAYER_NORMAL])
        normal->SetAlpha(skin::NormalAlpha(m_overFade));
    skin::SetUniformScale(this, skin::PressScale(m_pressFade));
    return CV_OK;
}

CVResultEnum TorvinButton::OnChangeButtonState(int state)
{
    SwapHits(state, m_states[LAYER_NORMAL], m_states[LAYER_OVER]);
    return CV_OK;
}

TorvinSwitchButton::TorvinSwitchButton()
{
    m_stateLayers = m_states;
    m_stateLayerCount = 3;
}

TorvinSwitchButton::~TorvinSwitchButton()
{
    DeleteStateLayers();
}

CVResultEnum TorvinSwitchButton::InitFromPsd(file::ImageContainer* folder, const std::wstring& normalName,
                                             const std::wstring& overName, const std::wstring& onName,
                                             const std::wstring& backdropName)
{
    if (const CVResultEnum r = StartInit(this, folder); r != CV_OK)
        return r;
    layer::Layer* on = nullptr;
    if (const CVResultEnum r = CreateStateLayerAt(LAYER_ON, onName, &on); r != CV_OK)
        return skin::ReportMissingPicture(L"switch button", onName, r);
    // The on picture gets a different listener, so its hits do not reach the button as those of
    // the other two do while the switch is off.
    if (on)
        on->SetHitTestListener(GetTrapHitTestListener());
    if (const CVResultEnum r = CreateStateLayerAt(LAYER_NORMAL, normalName, nullptr); r != CV_OK)
        return skin::ReportMissingPicture(L"switch button", normalName, r);
    if (const CVResultEnum r = CreateStateLayerAt(LAYER_OVER, overName, nullptr); r != CV_OK)
        return skin::ReportMissingPicture(L"switch button", overName, r);
    ArrangeStateLayers();
    // The backdrop is not one of the three state layers: it takes no hits, and Update does not
    // fade it.
    if (const CVResultEnum r = AddLayerBehind(backdropName, gui::HIT_MODE_NONE); r != CV_OK)
        return skin::ReportMissingPicture(L"switch button", backdropName, r);
    if (const CVResultEnum r = OnChangeButtonState(STATE_NORMAL); r != CV_OK)
        return r;
    // A step of 0 moves no fade; it only sets the first alphas, so the on picture is hidden before
    // the first frame.
    return Update(0.0f);
}

void TorvinSwitchButton::SetChecked(bool on)
{
    m_on = on;
    // Without a listener the two pictures no longer pass hits to the button. Before InitFromPsd
    // there are no pictures, and only the flag would be kept.
    layer::HitTestListener* listener = on ? nullptr : static_cast<widget::WidgetHitTestListener*>(this);
    for (layer::Layer* l : {m_states[LAYER_NORMAL], m_states[LAYER_OVER]})
        if (l)
            l->SetHitTestListener(listener);
}

CVResultEnum TorvinSwitchButton::Update(float dt)
{
    FadeWithState(GetState(), dt, m_overFade, m_pressFade);
    math::Approach(m_onFade, gui::GameGUISettings::ButtonDownSpeed() * dt, m_on ? 1.0f : 0.0f);
    const float off = 1.0f - m_onFade;
    if (layer::Layer* over = m_states[LAYER_OVER])
        over->SetAlpha(m_overFade * off);
    if (layer::Layer* normal = m_states[LAYER_NORMAL])
        normal->SetAlpha(skin::NormalAlpha(m_overFade) * off);
    // The on picture is opaque from a fade of 0.1 on: 0.05 gives 0.5 while the others keep 0.95 of
    // their alpha. It is full before they have thinned out, and when switching off it stays full
    // until the last tenth.
    if (layer::Layer* onLayer = m_states[LAYER_ON])
        onLayer->SetAlpha(m_onFade < 0.1f ? 10.0f * m_onFade : 1.0f);
    skin::SetUniformScale(this, skin::PressScale(m_pressFade));
    return CV_OK;
}

CVResultEnum TorvinSwitchButton::OnChangeButtonState(int state)
{
    SwapHits(state, m_states[LAYER_NORMAL], m_states[LAYER_OVER]);
    return CV_OK;
}
