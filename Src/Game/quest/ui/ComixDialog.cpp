#include "Src/Game/quest/ui/ComixDialog.h"

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/ui/WindowDrawScope.h"

#include <string>

ComixDialog::ComixDialog(ComixDialogListener* listener, int page, GameServices* services)
    : widget::WidgetHitTestListener(this), m_listener(listener),
      m_services(services ? services : Sexy::GameControllerCommon::Services()), m_page(page)
{
    SetListener(static_cast<widget::WidgetListener*>(this), true);
    if (layer::Layer* own = GetLayer())
        own->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(this));
}

CVResultEnum ComixDialog::Init()
{
    SetHitRect(0.0f, 0.0f, float(skin::WideWidth(m_services)), 768.0f);
    return CV_OK;
}

CVResultEnum ComixDialog::PreDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    const Sexy::WindowDrawScope scope(graphics, layer);
    graphics->SetColor(0.0f, 0.0f, 0.0f, 0.8f);
    graphics->FillRect(0.0f, 0.0f, float(skin::WideWidth(m_services)), 768.0f);
    if (render::Font* font = skin::GameFont(m_services, kFontSlot).Get())
    {
        graphics->font = font;
        graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        auto draw = graphics->DrawText(L"comic page " + std::to_wstring(m_page), 600.0f, 0.0f, 2, true)
                        .Translate2D(float(skin::LogicalWidth(m_services)) / 2.0f, 384.0f);
        draw->alignX = 2;
        draw->alignY = 2;
    }
    return CV_OK;
}

CVResultEnum ComixDialog::OnWidgetMouseDown(const math::Point3& /*point*/, input::MouseButton /*button*/)
{
    // Once: the removal is deferred, and a second press must not remove the page twice.
    if (m_closed)
        return CV_OK;
    m_closed = true;
    if (m_listener)
        m_listener->OnComixDialogClosed();
    else if (widget::FrameManager* manager = GetFrameManager())
        manager->RemoveFrame(this, true, true);
    return CV_OK;
}
