#pragma once

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <string>

namespace Sexy
{

// A picture layer of the scene's picture set.
class QstImageLayerData : public QstLayerData
{
public:
    QstImageLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}

    void DoLoadResources() override {}
    void DoReleaseResources() override {}
    // The layer's name begins with the group's mask.
    bool DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask) override;
    const std::wstring& DoGetStringDesc() override { return m_layerName; }

    // The scene picture set's name and the picture-layer name.
    std::wstring m_psdName;
    std::wstring m_layerName;
};

class QstImageLayer : public QstLayer
{
public:
    QstImageLayer(QstLayerListener* listener, QstLayerData* data) : QstLayer(listener, data) {}

    QstLayer* Duplicate() override;

    // The layer of a scene picture layer at its place, with the name's flags, drawn at zOrder.
    static QstImageLayer* CreateForRecord(QstLayerDataListener* owner, QstLayerListener* listener,
                                          const SLoadLayers& layers, const SLoadLayerData& record,
                                          int zOrder);
};

} // namespace Sexy
