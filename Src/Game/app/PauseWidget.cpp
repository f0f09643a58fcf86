#include "Src/Game/app/PauseWidget.h"

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/util/GameUtil.h"

PauseWidget::PauseWidget(PauseWidgetListener* listener) : m_listener(listener)
{
    SetListener(this, true);
}

CVResultEnum PauseWidget::Update(float dt)
{
    const bool inactive = m_listener && m_listener->IsGameInactive();
    if (inactive)
    {
        Sexy::Approach(m_shade, kFadeSpeed * dt, kShade);
        return CV_OK;
    }
    if (Sexy::Approach(m_shade, kFadeSpeed * dt, 0.0f) && !m_closed)
    {
        m_closed = true;
        if (m_listener)
            m_listener->OnPauseWidgetClose();
    }
    return CV_OK;
}

CVResultEnum PauseWidget::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics || m_shade <= 0.0f)
        return CV_OK;
    const HitRect rect = GetHitRect();
    graphics->SetColor(0.0f, 0.0f, 0.0f, m_shade);
    graphics->FillRect(rect.x, rect.y, rect.width, rect.height);
    return CV_OK;
}
