#include "Src/Game/quest/QstItemStateDraw.h"

#include "Corvane/Core/Base/Log.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"

namespace Sexy
{

QstItemStateDraw::QstItemStateDraw(QstItem* item, const std::wstring& state) : m_item(item)
{
    SetState(state, false);
}

void QstItemStateDraw::SetState(const std::wstring& name, bool keepCentre)
{
    m_state = m_item ? m_item->GetState(name) : nullptr;
    if (!m_state)
    {
        CV_LOG_ERROR(L"Try to set state \"%s\" for QstItemStateDraw, that doesn't exists (item=\"%s\")\n", name,
                     m_item ? m_item->GetName() : std::wstring());
        return;
    }
    UpdateBRect(keepCentre);
}

void QstItemStateDraw::UpdateBRect(bool keepCentre)
{
    if (!m_state)
        return;
    const SRect r = m_state->GetBRect();
    if (keepCentre)
    {
        m_x -= (r.width - m_width) / 2;
        m_y -= (r.height - m_height) / 2;
    }
    m_width = r.width;
    m_height = r.height;
}

void QstItemStateDraw::Draw(render::Graphics* /*graphics*/, const math::Transform2D& /*transform*/) {}

std::wstring QstItemStateDraw::GetStateName() const
{
    return m_state ? m_state->GetName() : std::wstring();
}

} // namespace Sexy
