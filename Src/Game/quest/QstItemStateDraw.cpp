#include "Src/Game/quest/QstItemStateDraw.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Math/Transform.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"

namespace Sexy
{
namespace
{

void EnsureLoaded(QstLayerData* data)
{
    if (data->m_isLoaded)
        return;
    data->m_isLoaded = true;
    data->DoLoadResources();
}

} // namespace

QstItemStateDraw::QstItemStateDraw(QstItem* item, const std::wstring& stateName) : m_item(item)
{
    SetState(stateName, false);
}

QstItemStateDraw::~QstItemStateDraw()
{
    DeleteCopies();
}

void QstItemStateDraw::DeleteCopies()
{
    m_copies.clear();
}

void QstItemStateDraw::SetState(const std::wstring& stateName, bool keepCentre)
{
    DeleteCopies();
    m_state = m_item ? m_item->GetState(stateName) : nullptr;
    if (!m_state)
    {
        CV_LOG_ERROR(L"Try to set state \"%s\" for QstItemStateDraw, that doesn't exists (item=\"%s\")",
                     stateName, m_item ? m_item->GetName() : std::wstring());
        return;
    }
    const SRect corner = m_state->GetBRect();
    for (QstFieldItemLayer* fieldLayer : m_state->m_layers)
    {
        QstLayer* layer = fieldLayer->GetLayer();
        if (!layer)
            continue;
        EnsureLoaded(layer->m_data);
        QstLayer* copy = layer->Duplicate();
        // A field's layers already stand at their scene places, its own offset included: adding the
        // field's offset again would draw a close-up's item that far off (a key taken from a chest's
        // close-up would fly and sit beside the panel).
        copy->m_x = layer->m_x - corner.x;
        copy->m_y = layer->m_y - corner.y;
        m_copies.emplace_back(copy);
    }
    // The loads may have given the layers their sizes.
    UpdateBRect(keepCentre);
}

std::wstring QstItemStateDraw::GetStateName() const
{
    return m_state ? m_state->GetName() : std::wstring();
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

void QstItemStateDraw::Draw(render::Graphics* graphics, const math::Transform2D& transform)
{
    if (!m_state)
        return;
    for (const auto& copy : m_copies)
    {
        // The scene that owns the description may have given its pictures back since.
        EnsureLoaded(copy->m_data);
        // A layer draws around the origin of its transform: the centre of its box.
        math::Transform2D local;
        local.Translate(copy->m_x + copy->m_data->m_width / 2, copy->m_y + copy->m_data->m_height / 2);
        math::Transform2D full = transform;
        full *= local;
        copy->DoDraw(graphics, full, nullptr);
    }
}

} // namespace Sexy
