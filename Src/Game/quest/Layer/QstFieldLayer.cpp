#include "Src/Game/quest/Layer/QstFieldLayer.h"

#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/QstItemState.h"

namespace Sexy
{

QstFieldLayer::~QstFieldLayer()
{
    delete m_layer;
}

void QstFieldLayer::LoadResources()
{
    if (!m_layer)
        return;
    QstLayerData* data = m_layer->m_data;
    if (!m_layer->IsVisible() && m_layer->m_alpha == 0.0f && !data->m_isForceLoad)
    {
        data->m_isLoadRequested = true;
        return;
    }
    if (!data->m_isLoaded)
    {
        data->m_isLoaded = true;
        data->DoLoadResources();
    }
    data->m_isLoadRequested = true;
}

void QstFieldLayer::Update(float dt)
{
    if (m_layer)
        m_layer->DoUpdate(dt);
}

void QstFieldLayer::GetRect(float& x, float& y, float& width, float& height) const
{
    x = m_layer ? m_layer->m_x : 0.0f;
    y = m_layer ? m_layer->m_y : 0.0f;
    width = m_layer ? m_layer->m_data->m_width : 0.0f;
    height = m_layer ? m_layer->m_data->m_height : 0.0f;
}

void QstFieldLayer::SetUnderMouse(bool under)
{
    if (m_layer)
        m_layer->SetUnderMouse(under);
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
    return m_state && m_state->m_isIgnoreBRect;
}

math::Point2<float> QstFieldItemLayer::GetFieldOffset() const
{
    if (!m_field)
        return {0.0f, 0.0f};
    return {float(m_field->m_fieldX), float(m_field->m_fieldY)};
}

void QstFieldItemLayer::SetVisible(bool visible, bool immediately)
{
    if (m_layer)
        m_layer->SetVisible(visible, immediately);
}

void QstFieldItemLayer::ClearAlpha()
{
    if (m_layer)
        m_layer->m_alpha = 0.0f;
}

} // namespace Sexy
