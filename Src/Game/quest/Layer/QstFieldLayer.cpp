#include "Src/Game/quest/Layer/QstFieldLayer.h"

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/QstItemState.h"

namespace Sexy
{

QstFieldLayer::~QstFieldLayer()
{
    delete m_layer;
}

void QstFieldLayer::ReleaseResources()
{
    if (!m_layer || !m_layer->m_data->m_isLoaded)
        return;
    m_layer->m_data->m_isLoaded = false;
    m_layer->m_data->DoReleaseResources();
}

int QstFieldLayer::GetZOrder() const
{
    return m_layer ? m_layer->m_data->m_zOrder : 0;
}

bool QstFieldLayer::IsInVisibleGroup(const std::wstring& name, const std::wstring& mask) const
{
    return m_layer && m_layer->m_data->DoIsInVisibleGroup(name, mask);
}

bool QstFieldLayer::IsIgnoreBRect() const
{
    return m_layer && m_layer->m_data->DoIsIgnoreBRect();
}

const std::wstring& QstFieldLayer::GetStringDesc() const
{
    static const std::wstring kNone;
    return m_layer ? m_layer->m_data->DoGetStringDesc() : kNone;
}

QstFieldItemLayer::QstFieldItemLayer(QstLayer* layer, QstItemState* state)
    : QstFieldLayer(layer), m_state(state)
{
    if (m_layer)
        m_layer->SetVisible(true, true);
}

bool QstFieldItemLayer::IsIgnoreBRect() const
{
    return m_state->m_isIgnoreBRect;
}

} // namespace Sexy
