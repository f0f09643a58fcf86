#pragma once

#include "Src/Game/quest/SLoadLayerData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class GameServices;

namespace Sexy
{

class QstAction;
class QstActionData;
class QstItemListener;
class QstItemState;
class QstStateListener;
class QstScene;
class QstXmlElement;
struct STargetItem;

// A named thing of a scene, always in exactly one of its named states. The scene owns it; the
// item owns its states.
class QstItem
{
public:
    QstItem(QstItemListener* listener, const std::wstring& name);
    // The scene's game services, else those the game handed the game state.
    GameServices* GetServices() const;
    virtual ~QstItem();
    QstItem(const QstItem&) = delete;
    QstItem& operator=(const QstItem&) = delete;

    // What the states ask of their scene.
    virtual bool DoStateRegActionData(QstActionData* data);
    virtual QstAction* DoStateRunAction(QstItem* caller, const std::wstring& group, bool keep, bool start,
                                        bool delay, bool fresh);
    virtual int DoStateHitTestAction(QstItem* caller, const std::wstring& name, std::wstring& outText,
                                     std::wstring* outName, bool* forceHint, bool* outThird);
    virtual bool DoStateRename(QstItemState* state, const std::wstring& oldName, const std::wstring& newName);
    virtual bool DoStateIsNameFree(QstItemState* state, const std::wstring& name);

    // One Item element: its states, the implicit "off" state and the start state.
    bool Parce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner);
    void SetName(const std::wstring& name);

    // The item's state in the scene state: the current state when it is not the start state, and
    // each state's saved layers. Always true.
    bool SaveToProfile(QstXmlElement& writer);
    // A saved state name the item does not have keeps the current state.
    bool LoadFromProfile(const QstXmlElement& element);

    // Hides the current state and shows the named one; false (nothing changes) when there is no
    // such state. Asking for the current state changes nothing.
    bool SetState(const std::wstring& name, bool immediately);
    void SetIsDrag(bool drag);
    // An empty name gives the current state; null when there is no such state.
    QstItemState* GetState(const std::wstring& name);
    // The current state as the field's layers see it; null when there is none.
    QstStateListener* GetStateListener();
    const std::wstring& GetStateName() const;
    void GetStateNames(std::vector<std::wstring>& names) const;

    bool CanUse(const std::wstring& usedItem, const std::wstring& usedState, const std::wstring& group);
    // The three passes of every state, in name order.
    void MarkUseTargets();
    void RelocalizeHints();
    void GenerateHintIds();
    // The first state's non-empty list of uses the hint search may offer.
    std::vector<STargetItem> GetTargetItems();

    QstScene* GetScene() const;
    const std::wstring& GetSceneName() const;
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetFullName() const { return m_fullName; }

    QstItemListener* m_listener;
    std::wstring m_name;
    std::wstring m_startStateName;
    std::wstring m_fullName;
    QstItemState* m_curState = nullptr;
    std::map<std::wstring, std::unique_ptr<QstItemState>> m_states;
    bool m_isArtefact = false;
    std::wstring m_artefact;
    int m_artefactNum = 0;
};

} // namespace Sexy
