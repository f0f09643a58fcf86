/*
 * Fades a dark shade and the pause text in and out over the game. Update asks the listener for the
 * game's state and moves m_shade toward its target; PostDraw only reads that value, so the shade
 * drives both the darkness and the text.
 */
#include "Src/Game/app/PauseWidget.h"

#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/util/GameUtil.h"

namespace
{

// "data.dat/fonts/MyriadPro31".
constexpr int kPauseFont = 8;

} // namespace

PauseWidget::PauseWidget(PauseWidgetListener* listener, const GameServices* services)
    : m_listener(listener), m_services(services)
{
    SetListener(this, true);
}

CVResultEnum PauseWidget::Update(float dt)
{
    const bool inactive = m_listener && m_listener->IsGameInactive();
    if (inactive)
    {
        // At 2 units per second the full shade of 0.8 is reached in 0.4 seconds.
        Sexy::Approach(m_shade, kFadeSpeed * dt, kShade);
        return CV_OK;
    }
    if (Sexy::Approach(m_shade, kFadeSpeed * dt, 0.0f) && !m_closed)
    {
        // Set before the call and never cleared, so the listener hears of the close once even if
        // updates go on.
        m_closed = true;
        if (m_listener)
            m_listener->OnPauseWidgetClose();
    }
    return CV_OK;
}

CVResultEnum PauseWidget::PostDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics || m_shade <= 0.0f)
        return CV_OK;
    // Colour and font are put back at the end, so later drawing with the same graphics is
    // unaffected.
    const math::Color previousColour = graphics->GetColor();
    render::Font* previousFont = graphics->font;
    // The whole logical screen with the wide-screen margins.
    graphics->SetColor(0.0f, 0.0f, 0.0f, m_shade);
    graphics->FillRect(-170.0f, 0.0f, 1365.0f, 768.0f);
    if (m_services && m_services->mFonts[kPauseFont].Get() && m_services->mFonts[kPauseFont]->IsLoaded())
        graphics->font = m_services->mFonts[kPauseFont].Get();
    if (graphics->font)
    {
        // The text is at half strength at a shade of 0.25 and full from 0.5 up, so on the way out
        // it starts to fade only below 0.5.
        graphics->SetColor(1.0f, 1.0f, 1.0f, GetTextAlpha());
        auto draw = graphics->DrawText(lang::Lang::Get(L"Interface", L"Pause"), 0.0f, 0.0f, 2, true)
                        .Translate2D(512.0f, 384.0f);
        draw->alignX = 2;
        draw->alignY = 2;
    }
    graphics->font = previousFont;
    graphics->SetColor(previousColour);
    return CV_OK;
}
