#pragma once

#include "Src/Game/quest/Layer/QstStateListener.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <list>
#include <string>
#include <vector>

namespace Sexy
{

class QstFieldItemLayer;
class QstItem;
class QstItemListener;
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

// The group made from the element's child of the tag, under the name, goes to the scene's actions
// (read and dropped without a scene); its name into outName. Nothing without such a child.
void ReadEventGroup(QstItemListener* scene, const QstXmlElement& element, const char* tag, const std::wstring& name,
                    std::wstring& outName);
// The element's OnUse children: each one's use, its group named prefix_OnUseNN going to the scene's
// actions; a target without a scene name is in sceneName. False on a use without its target or
// target state, or a second use of the same target.
bool ReadOnUse(QstItemListener* scene, const QstXmlElement& element, const std::wstring& prefix,
               const std::wstring& sceneName, std::vector<SUseStruct>& uses);

// One named state of an item: its layers, its click and use groups and its hint identity. The
// item owns it; the fields own its layers.
class QstItemState final : public QstStateListener
{
public:
    QstItemState(QstItem* item, const std::wstring& name);
    ~QstItemState() override = default;

    void DoLayerRunAction(const std::wstring& group) override;
    GameServices* DoLayerGetServices() override;
    std::wstring DoGetLayerOwnerDesc() override;
    bool DoLayerRegActionData(QstActionData* data) override;
    render::Image* DoLayerTakeTexture(const std::wstring& name) override;
    void DoLayerIgnoreBRect() override { m_isIgnoreBRect = true; }

    // One State element: its image and exit layers, its layer elements and its event groups.
    bool Parce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner);
    void Show(bool immediately);
    void Hide(bool immediately);
    // Every layer fades in again from transparent.
    void ClearLayersAlpha();
    void SetIsDrag(bool drag);
    // The union of the boxes of the layers that count; all zero when none does.
    SRect GetBRect() const override;

    // The layers' running states as Layer elements with their index; nothing when none saves.
    bool SaveToProfile(QstXmlElement& writer);
    bool LoadFromProfile(const QstXmlElement& element);

    // The player clicked one of the state's layers: the OnClick group runs, or the description
    // shows when there is no group or it would do nothing useful.
    void Click() override;
    // This state's item, carried in the inventory, was dropped on the target: the first matching
    // use whose hit test does something runs. False when none did.
    bool UseItem(const std::wstring& targetItem, const std::wstring& targetState) override;
    // Clicks the state when its OnClick group leads to a use of the dragged item.
    bool AutoOpenFieldOnUse(const std::wstring& usedItem, const std::wstring& usedState) override;

    // The OnClick group's hit code, or 4 for a state that only shows its description.
    int HitTest(std::wstring& outText, std::wstring* outName, bool* forceHint, bool* outThird) override;
    void GetTargetItems(std::vector<STargetItem>& targets) override;
    // Some matching use of this state forces a hint.
    bool IsHaveUseFor(const std::wstring& targetItem, const std::wstring& targetState) override;
    // Marks the target states of this state's uses.
    void MarkUseTargets();
    // The hint id (scene name, full stop, first clickable layer's name) and its description text.
    void GenerateHintId();
    void RegenerateHintId();

    const std::wstring& GetName() const override { return m_name; }
    QstItem* GetItem() const override { return m_item; }
    const std::wstring& ItemName() const override;
    const std::wstring& ItemFullName() const override;
    const std::wstring& ItemStateName() const override;
    QstItemState* ItemCurrentState() const override;
    const std::list<QstFieldItemLayer*>& FieldLayers() const override { return m_layers; }
    QstFieldItemLayer* ExitZoneLayer() const override { return m_exitZone; }
    bool IsNoHint() const override { return m_noHint; }
    bool IsIgnoreBRect() const override { return m_isIgnoreBRect; }
    void ReplaceFieldLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer) override;

private:
    // A layer element: its description and runtime layer wrapped for the fields; false when the
    // element cannot be read.
    bool ParceLayerElement(const QstXmlElement& child, SLoadLayers& layers, const std::wstring& owner);

public:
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
