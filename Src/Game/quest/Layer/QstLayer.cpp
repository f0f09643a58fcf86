#include "Src/Game/quest/Layer/QstLayer.h"

#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"

namespace Sexy
{
namespace
{

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

void QstLayerData::ApplyNameFlags(const std::wstring& name)
{
    if (EndsWith(name, L"_fx"))
        m_isMouseVisible = false;
    if (EndsWith(name, L"_hide"))
        m_isNoDraw = true;
    const size_t slash = name.rfind(L'/');
    if (slash != std::wstring::npos && slash + 1 < name.size() && name[slash + 1] == L'_')
        m_isDisabled = true;
    if (name.size() >= 7 && name.compare(name.size() - 7, 5, L"_over") == 0)
        m_isDrawOnTop = true;
    if (!EndsWith(name, L"/back") && !EndsWith(name, L"/_back"))
        m_isIgnoreBRect = true;
}

QstLayer::QstLayer(QstLayerListener* listener, QstLayerData* data)
    : m_data(data), m_listener(listener), m_instantSeen(data->m_isInstant),
      m_alpha(data->m_isActive && data->m_isGroupVisible ? 1.0f : 0.0f)
{
}

QstLayer::~QstLayer()
{
    if (m_isOwnData)
        delete m_data;
}

bool QstLayer::IsVisible() const
{
    return m_data->m_isActive && m_data->m_isGroupVisible && m_isVisible;
}

void QstLayer::DoShow()
{
    m_instantSeen = m_data->m_isInstant;
    m_alpha = 1.0f;
}

void QstLayer::SetVisible(bool visible, bool instant)
{
    const bool wasShown = IsVisible();
    m_isVisible = visible;
    if (m_data->m_isLoadRequested && !m_data->m_isLoaded && visible && m_data->m_isActive &&
        m_data->m_isGroupVisible)
    {
        m_data->m_isLoaded = true;
        m_data->DoLoadResources();
    }
    FinishVisibilityChange(wasShown, instant);
}

void QstLayer::FinishVisibilityChange(bool wasShown, bool instant)
{
    if (instant)
        m_alpha = IsVisible() ? 1.0f : 0.0f;
    if (!wasShown && IsVisible())
        DoShow();
}

void QstLayer::SetLayerVisible(bool visible, bool instant)
{
    const bool wasShown = IsVisible();
    m_data->m_isActive = visible;
    m_data->m_isInstant = instant;
    if (m_data->m_isLoadRequested && !m_data->m_isLoaded && visible && m_data->m_isGroupVisible &&
        (m_isVisible || m_alpha > 0.0f))
    {
        m_data->m_isLoaded = true;
        m_data->DoLoadResources();
    }
    FinishVisibilityChange(wasShown, instant);
}

bool QstImageLayerData::DoIsInVisibleGroup(const std::wstring& /*name*/, const std::wstring& mask)
{
    return m_layerName.compare(0, mask.size(), mask) == 0;
}

QstImageLayer* QstImageLayer::CreateForRecord(QstLayerDataListener* owner, QstLayerListener* listener,
                                              const SLoadLayers& layers, const SLoadLayerData& record,
                                              int zOrder)
{
    auto* data = new QstImageLayerData(owner, zOrder);
    data->m_psdName = layers.pictureSetName;
    data->m_layerName = record.name;
    data->ApplyNameFlags(record.name);
    auto* layer = new QstImageLayer(listener, data);
    layer->m_x = record.x;
    layer->m_y = record.y;
    return layer;
}

QstLayer* QstImageLayer::Duplicate()
{
    auto* copy = new QstImageLayer(m_listener, m_data);
    copy->m_isOwnData = false;
    return copy;
}

} // namespace Sexy
