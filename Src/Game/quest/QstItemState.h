#pragma once

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <list>
#include <string>
#include <vector>

namespace Sexy
{

class QstFieldItemLayer;
class QstItem;
class QstXmlElement;

// One use of the owning state's item, carried in the inventory, on another item.
struct SUseStruct
{
    // Registered name of the group the use runs.
    std::wstring action;
    // Always scene name, colon, item name.
    std::wstring targetItem;
    std::wstring targetItemState;
    bool noHint = false;
};

// One named state of an item: its layers, its click and use groups and its hint identity. The
// item owns it; the fields own its layers.
class QstItemState : public QstLayerListener, public QstLayerDataListener
{
public:
    QstItemState(QstItem* item, const std::wstring& name);
    ~QstItemState() override = default;

    void DoLayerRunAction(const std::wstring& group) override;
    std::wstring DoGetLayerOwnerDesc() override;
    bool DoLayerRegActionData(QstActionData* data) override;
    render::Image* DoLayerTakeTexture(const std::wstring& name) override;

    // One State element.
    bool Parce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner);
    void Show(bool immediately);
    void Hide(bool immediately);

    const std::wstring& GetName() const { return m_name; }
    QstItem* GetItem() const { return m_item; }

    QstItem* m_item;
    std::wstring m_name;
    // Not owned: the fields that show them own them.
    std::list<QstFieldItemLayer*> m_layers;
    std::wstring m_onClickGroup;
    std::wstring m_onCompleteGroup;
    std::vector<SUseStruct> m_uses;
    QstFieldItemLayer* m_exitZone = nullptr;
    bool m_noHint = false;
    std::wstring m_hintId;
    std::wstring m_hintText;
    bool m_hintGenerated = false;
    bool m_isIgnoreBRect = false;
    bool m_isUseTarget = false;
};

} // namespace Sexy
