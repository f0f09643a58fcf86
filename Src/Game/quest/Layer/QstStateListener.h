#pragma once

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"

#include <list>
#include <string>
#include <vector>

namespace Sexy
{

class QstFieldItemLayer;
class QstFieldLayer;
class QstItem;

// A rectangle in scene coordinates.
struct SRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const SRect&) const = default;
};

// One use the hint search may offer: this state's item on the target item in the target state.
struct STargetItem
{
    // Scene name, colon, item name.
    std::wstring targetItem;
    std::wstring targetItemState;
    // What the use's hit test reported, such as the field it opens.
    std::wstring hitText;
    bool noHint = false;
};

// What the field's layers use of the item state that owns them, the way the field reaches its
// scene through QstFieldHost: the layers know the state and its item only through this. Main
// thread only.
class QstStateListener : public QstLayerListener, public QstLayerDataListener
{
public:
    ~QstStateListener() override = default;

    virtual const std::wstring& GetName() const = 0;
    // Kept by the hint steps; the layers only hand it on.
    virtual QstItem* GetItem() const = 0;
    // The state's item: its plain and scene-qualified names, and the state it is in now (which may
    // not be this one; null when it has none).
    virtual const std::wstring& ItemName() const = 0;
    virtual const std::wstring& ItemFullName() const = 0;
    virtual const std::wstring& ItemStateName() const = 0;
    virtual QstStateListener* ItemCurrentState() const = 0;

    virtual const std::list<QstFieldItemLayer*>& FieldLayers() const = 0;
    // The state's exit-zone layer; null when it leads nowhere.
    virtual QstFieldItemLayer* ExitZoneLayer() const = 0;
    virtual bool IsNoHint() const = 0;
    virtual bool IsIgnoreBRect() const = 0;
    virtual SRect GetBRect() const = 0;

    virtual void Click() = 0;
    virtual bool UseItem(const std::wstring& targetItem, const std::wstring& targetState) = 0;
    virtual bool AutoOpenFieldOnUse(const std::wstring& usedItem, const std::wstring& usedState) = 0;
    virtual int HitTest(std::wstring& outText, std::wstring* outName, bool* forceHint, bool* outThird) = 0;
    virtual void GetTargetItems(std::vector<STargetItem>& targets) = 0;
    virtual bool IsHaveUseFor(const std::wstring& targetItem, const std::wstring& targetState) = 0;
    // A layer of the state left for a plain one: the item's scene swaps it in its own lists.
    virtual void ReplaceFieldLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer) = 0;
};

} // namespace Sexy
