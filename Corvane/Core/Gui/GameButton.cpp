/*
 * Builds a button from up to three pictures, one per state, and fades between them. Init creates a
 * layer for each picture while SetStateLayer gathers their common bounds; ArrangeStateLayers then
 * centres the control on those bounds and makes the layers its children. After that,
 * OnChangeButtonState decides which picture takes hits, and Update moves two fade values and
 * derives each layer's alpha from them. A state without a picture has a null slot, which the loops
 * and Update pass over.
 */
#include "Corvane/Core/Gui/GameButton.h"

#include "Corvane/Core/Gui/GameGUISettings.h"
#include "Corvane/Core/Math/Scalar.h"

#include <algorithm>
#include <cmath>

namespace gui
{

namespace
{

// Positions change only by more than the point tolerance.
void MoveTo(layer::Layer* layer, const math::Point3& position)
{
    if (layer->GetPosition() != position)
        layer->SetPosition(position);
}

} // namespace

void GameControl::DeleteStateLayers()
{
    for (size_t i = 0; i < m_stateLayerCount; ++i)
    {
        layer::Layer* state = m_stateLayers[i];
        if (!state)
            continue;
        // Detached first, so that the parent keeps no pointer to a deleted layer. Clearing the
        // slot makes a second call harmless.
        if (layer::Layer* parent = state->GetParent())
            parent->RemoveChild(state);
        delete state;
        m_stateLayers[i] = nullptr;
    }
}

CVResultEnum GameControl::CreateStateLayerAt(size_t index, const std::wstring& name, layer::Layer** out)
{
    // An empty name is no error: the state gets no layer, and out is left untouched.
    if (name.empty() || index >= m_stateLayerCount)
        return CV_OK;
    layer::Layer* created = nullptr;
    PictureRect rect;
    if (const CVResultEnum r = GameControlHelper::CreateLayer(name, &rect, &created); r != CV_OK)
        return r;
    SetStateLayer(index, created, rect);
    if (out)
        *out = created;
    return CV_OK;
}

void GameControl::SetStateLayer(size_t index, layer::Layer* layer, const PictureRect& rect)
{
    if (index >= m_stateLayerCount)
        return;
    // A layer already made for this state (Init run twice) is replaced.
    if (m_stateLayers[index] != layer)
        delete m_stateLayers[index];
    m_stateLayers[index] = layer;
    if (!m_stateBounds.valid)
        m_stateBounds = {rect.x, rect.y, rect.width, rect.height, true};
    else
    {
        // Grows the bounds to cover both rectangles. For 10,20 sized 100x40 and 5,25 sized 100x40,
        // the edges are 5, 20, 110 and 65, which gives 5,20 sized 105x45.
        const int left = std::min(m_stateBounds.x, rect.x);
        const int top = std::min(m_stateBounds.y, rect.y);
        const int right = std::max(m_stateBounds.x + m_stateBounds.width, rect.x + rect.width);
        const int bottom = std::max(m_stateBounds.y + m_stateBounds.height, rect.y + rect.height);
        m_stateBounds = {left, top, right - left, bottom - top, true};
    }
}

void GameControl::ArrangeStateLayers()
{
    // Rounded down to keep the control on whole coordinates: bounds 5,20 sized 105x45 give 57,42.
    const math::Point3 centre(std::floor(float(m_stateBounds.x) + float(m_stateBounds.width) * 0.5f),
                              std::floor(float(m_stateBounds.y) + float(m_stateBounds.height) * 0.5f), 0.0f);
    MoveTo(this, centre);
    for (size_t i = 0; i < m_stateLayerCount; ++i)
    {
        layer::Layer* state = m_stateLayers[i];
        if (!state)
            continue;
        // Makes the position relative to the control: with the centre at 57,42 a layer at 10,20
        // goes to -47,-22. The centre is taken off the present position, so this must run only
        // once on the same layers.
        MoveTo(state, state->GetPosition() - centre);
        AddChild(state);
    }
}

GameButton::GameButton()
{
    // The GameControl methods reach the layers through this pointer and count, so both are set
    // before any of them can run.
    m_stateLayers = m_states;
    m_stateLayerCount = 3;
}

GameButton::~GameButton()
{
    DeleteStateLayers();
}

CVResultEnum GameButton::Init(file::ImageContainer* container, const std::wstring& normal,
                              const std::wstring& over, const std::wstring& pressed)
{
    widget::Button* button = this;
    SetButton(button, false);
    button->SetLayer(this, false, false);
    GameControlHelper::Init(container, button, static_cast<widget::WidgetHitTestListener*>(this), nullptr,
                            false);
    // If a later picture fails, the layers made so far stay in their slots, and the destructor
    // deletes them.
    if (const CVResultEnum r = CreateStateLayer(LAYER_PRESSED, pressed, nullptr); r != CV_OK)
        return r;
    if (const CVResultEnum r = CreateStateLayer(LAYER_NORMAL, normal, nullptr); r != CV_OK)
        return r;
    if (const CVResultEnum r = CreateStateLayer(LAYER_OVER, over, nullptr); r != CV_OK)
        return r;
    // Must follow all three pictures, because the centre depends on their common bounds.
    ArrangeStateLayers();
    return OnChangeButtonState(STATE_NORMAL);
}

CVResultEnum GameButton::CreateStateLayer(int index, const std::wstring& name, layer::Layer** out)
{
    return DoCreateStateLayer(index, name, out);
}

CVResultEnum GameButton::Update(float dt)
{
    const int state = GetState();
    math::Approach(m_overFade, GameGUISettings::ButtonOverSpeed() * dt, state == STATE_OVER ? 1.0f : 0.0f);
    math::Approach(m_pressedFade, GameGUISettings::ButtonDownSpeed() * dt,
                   state == STATE_PRESSED ? 1.0f : 0.0f);
    const float notPressed = 1.0f - m_pressedFade;
    if (layer::Layer* over = m_states[LAYER_OVER])
        over->SetAlpha(m_overFade * notPressed);
    // The normal picture stays opaque until the over picture is nearly so, which keeps the
    // background from showing through. Without a press, an over fade of 0.9 gives 1, 0.95 gives
    // 0.5 and 1 gives 0.
    if (layer::Layer* normal = m_states[LAYER_NORMAL])
        normal->SetAlpha((m_overFade > 0.9f ? 1.0f - (m_overFade - 0.9f) * 10.0f : 1.0f) * notPressed);
    if (layer::Layer* pressed = m_states[LAYER_PRESSED])
        pressed->SetAlpha(m_pressedFade < 0.1f ? m_pressedFade * 10.0f : 1.0f);
    return CV_OK;
}

CVResultEnum GameButton::OnChangeButtonState(int state)
{
    int visible = -1;
    switch (state)
    {
    case STATE_NORMAL:
        visible = LAYER_NORMAL;
        break;
    case STATE_OVER:
        visible = LAYER_OVER;
        break;
    case STATE_PRESSED:
        visible = LAYER_PRESSED;
        break;
    default:
        // An unknown state leaves the hit testing as it was.
        return CV_OK;
    }
    // Exactly the shown state's picture takes hits; if that state has no layer, none of them does.
    for (int i = 0; i < 3; ++i)
        if (m_states[i])
            m_states[i]->SetHitTestable(i == visible);
    return CV_OK;
}

} // namespace gui
