// The close-up's own interface: the close and skip buttons of its two sets and its exit zones.

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/Layer/FieldButton.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/SceneTransform.h"

#include <map>
#include <memory>

namespace Sexy
{

namespace
{

const wchar_t kButtonIn[] = L"closeup_frame/close/in";
const wchar_t kButtonAc[] = L"closeup_frame/close/ac";

} // namespace

// Fills one set from scratch, always in the order close, then skip. The other methods address the
// buttons by that position, 0 for close and 1 for skip, so the order of the ids must not change.
// Calling it again destroys the set's earlier buttons, and with them any pointer GetSkipButton
// gave out for that set.
void QstField::CreateButtons(bool frameless)
{
    const int set = frameless ? 1 : 0;
    std::vector<std::unique_ptr<FieldButton>>& buttons = m_buttons[set];
    buttons.clear();
    PsdItemSet* interface = GameControllerCommon::InstancePtr() ? GameControllerCommon::Instance()->GetRamka() : nullptr;
    const GameServices* services = Services();
    // Without services the buttons are still created, shifted by the fixed offset (-82, 0).
    const int fx = services ? services->mInterfaceOffset[0] : -82;
    const int fy = services ? services->mInterfaceOffset[1] : 0;
    for (int id : {FieldButton::kCloseId, FieldButton::kSkipId})
        buttons.push_back(std::make_unique<FieldButton>(this, id, interface, kButtonIn, kButtonAc, kButtonIn, fx, fy));
    if (set == 0)
        buttons[1]->m_isVisible = false;
    // Both values are indices into the vector just rebuilt, so a hover or press on an old button
    // must not carry over.
    m_hotButton[set] = m_pressedButton[set] = -1;
}

void QstField::DeleteButtons()
{
    for (int set = 0; set < 2; ++set)
    {
        m_buttons[set].clear();
        m_hotButton[set] = m_pressedButton[set] = -1;
    }
}

// Changes m_isOver only when the hit moves to another button. In set 1 just the skip button is
// tested, so its close button never becomes hot.
bool QstField::TrackButtonHover(int x, int y)
{
    const int set = ActiveButtonSet();
    const std::vector<std::unique_ptr<FieldButton>>& buttons = m_buttons[set];
    int hit = -1;
    // Framed buttons count only while the frame shows: main's are never drawn nor pressable and
    // must not hide the scene's items from the pointer.
    if (set == 0 && !m_isFrameShown)
    {
    }
    else if (set == 0)
    {
        // The close button comes first and covers the skip button (same pictures, same box).
        for (size_t i = 0; i < buttons.size() && hit < 0; ++i)
            if (buttons[i]->HitTest(x, y))
                hit = int(i);
    }
    else if (buttons.size() > 1 && buttons[1]->HitTest(x, y))
        hit = 1;
    // A reference, so the assignment below updates the member. Leaving button 0 for empty space
    // gives hit -1: button 0 loses m_isOver, hot becomes -1 and the answer is false.
    int& hot = m_hotButton[set];
    if (hit != hot)
    {
        if (hot >= 0)
            buttons[size_t(hot)]->m_isOver = false;
        hot = hit;
        if (hot >= 0)
            buttons[size_t(hot)]->m_isOver = true;
    }
    return hit >= 0;
}

// Unlike TrackButtonHover this changes no state, tests both buttons of set 1 too, and passes over
// those with zero alpha.
bool QstField::IsShownButtonAt(int x, int y) const
{
    if (ActiveButtonSet() == 0 && !m_isFrameShown)
        return false;
    for (const auto& button : m_buttons[ActiveButtonSet()])
        if (button->m_alpha != 0.0f && button->HitTest(x, y))
            return true;
    return false;
}

// Takes no point: it relies on the hot index left by the last TrackButtonHover. A hot button that
// is hidden or not ready still swallows the press, but ButtonPress is not called.
bool QstField::PressButton(int clickCount)
{
    const int set = ActiveButtonSet();
    const int hot = m_hotButton[set];
    if (hot < 0 || (set == 0 && !m_isFrameShown))
        return false;
    FieldButton* button = m_buttons[set][size_t(hot)].get();
    if (button->m_isVisible && button->IsReady())
    {
        button->m_isPressed = true;
        ButtonPress(button->m_id, clickCount);
    }
    // Recorded even when the button did not accept the press, so that the matching release is
    // swallowed as well.
    m_pressedButton[set] = hot;
    return true;
}

bool QstField::ReleaseButton(int clickCount)
{
    const int set = ActiveButtonSet();
    const int pressed = m_pressedButton[set];
    if (pressed < 0)
        return false;
    // Cleared before ButtonDepress runs, so the handler already finds no press in progress.
    m_pressedButton[set] = -1;
    FieldButton* button = m_buttons[set][size_t(pressed)].get();
    if (button->m_isPressed)
    {
        button->m_isPressed = false;
        // Releasing away from the button cancels the click, yet the release still ends here.
        if (button->m_isOver)
            ButtonDepress(button->m_id, clickCount);
    }
    return true;
}

// Keeps the pressed index, so a later release is still consumed, but with m_isOver off it clicks
// nothing.
void QstField::LeaveButtons()
{
    const int set = ActiveButtonSet();
    if (m_hotButton[set] >= 0)
        m_buttons[set][size_t(m_hotButton[set])]->m_isOver = false;
    m_hotButton[set] = -1;
}

void QstField::UpdateButtons(float dt)
{
    for (const auto& button : m_buttons[0])
        button->Update(dt);
    if (!m_isBordered)
        for (const auto& button : m_buttons[1])
            button->Update(dt);
}

void QstField::DrawButtons(render::Graphics* graphics)
{
    if (!m_isFrameShown || !m_isBordered)
        return;
    const math::Color colour = graphics->GetColor();
    for (const auto& button : m_buttons[0])
    {
        // Each button starts from the caller's colour, whatever the previous one left set.
        graphics->SetColor(colour);
        button->Draw(graphics);
    }
    graphics->SetColor(colour);
}

void QstField::ApplyButtonFlags()
{
    std::vector<std::unique_ptr<FieldButton>>& buttons = m_buttons[ActiveButtonSet()];
    // A minigame offers its skip button only in minigame mode.
    const bool skip = m_isSkipWanted && (!DoIsMinigame() || IsMinigameMode());
    const bool wanted[2] = {m_isCloseWanted && !m_isCloseHidden, skip};
    for (size_t i = 0; i < buttons.size() && i < 2; ++i)
    {
        // Alpha jumps straight to its end value, without a fade. With m_isCloseWanted and
        // m_isCloseHidden both true, the close button gets alpha 0 and IsShownButtonAt ignores it.
        buttons[i]->m_isVisible = wanted[i];
        buttons[i]->m_alpha = wanted[i] ? 1.0f : 0.0f;
    }
}

FieldButton* QstField::GetSkipButton() const
{
    // A frameless minigame's skip button is the one of set 1 that takes its presses.
    const std::vector<std::unique_ptr<FieldButton>>& buttons = m_buttons[ActiveButtonSet()];
    // The set keeps ownership; the pointer is good only until the set is rebuilt or deleted.
    return buttons.size() > 1 ? buttons[1].get() : nullptr;
}

void QstField::CollectExitZones()
{
    std::map<QstStateListener*, std::wstring> exits;
    for (const auto& layer : m_layers)
    {
        std::wstring target;
        if (QstStateListener* state = layer->DoGetExitZone(target))
            exits.emplace(state, target); // the first answer for a state holds
    }
    // Handed over even when empty, so the zones also learn that no layer reports an exit.
    m_exitZones.Synchronize(exits);
}

math::Point2<float> QstField::GetCloseButtonCenter() const
{
    if (!m_isBordered || m_buttons[0].empty() || !m_buttons[0][0]->m_normalImage)
        return {512.0f, 650.0f};
    const FieldButton* close = m_buttons[0][0].get();
    // Integer halves: with x 900, offset 10 and width 41 the centre is 900 + 10 + 20 = 930.
    return {float(close->m_x + close->m_normalOffsetX + close->m_normalImage->GetWidth() / 2),
            float(close->m_y + close->m_normalOffsetY + close->m_normalImage->GetHeight() / 2)};
}

void QstField::HintExitZone(const std::wstring& target)
{
    m_exitZones.HintExitZone(target);
}

math::Point2<float> QstField::GetExitZonePoint(const std::wstring& target) const
{
    return m_exitZones.GetExitZonePoint(target);
}

void QstField::DrawExitZones(render::Graphics* graphics)
{
    // The comparison is exact, so a zoom of 0.999 still draws nothing.
    if (GetSceneZoom() != 1.0f || m_host->FieldCinemaFade() != 0.0f)
        return;
    m_exitZones.Draw(graphics, Services() ? Services()->m_exitArrow : nullptr);
}

} // namespace Sexy
