#pragma once

#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionData.h"
#include "Src/Game/quest/actions/QstActionOneShot.h"

#include <string>

namespace Sexy
{

class QstActionsGroupData;

// What the item and inventory kinds share: the work is one call to the actor at the start, and
// running them is never conditional.
class QstActionDataItemBase : public QstActionData
{
public:
    using QstActionData::QstActionData;

    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;

protected:
    // "item": absent, empty or "???" all mean the caller (empty).
    void ReadItem(const QstXmlElement& element);

public:
    std::wstring m_item;
};

// "SetState": the item switches to "new_state".
class QstActionDataSetState : public QstActionDataItemBase
{
public:
    using QstActionDataItemBase::QstActionDataItemBase;

    bool DoParce(const QstXmlElement& element) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_newState;
    bool m_isImmediately = false;
    bool m_isUpdatePool = false;

private:
    bool m_reportedNoItem = false;
};
using QstActionSetState = QstActionOneShot<QstActionDataSetState>;

// "ToPool": the item goes into the inventory; "<name>OnCompleteToPool" is its continuation,
// which the actor runs in hidden-object scenes only.
class QstActionDataToPool : public QstActionDataItemBase
{
public:
    using QstActionDataItemBase::QstActionDataItemBase;

    bool DoParce(const QstXmlElement& element) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_newState;
    std::wstring m_dstItem;
    std::wstring m_flyFromItem;
    std::wstring m_stateFly;
    float m_flyFromPos[2] = {0.0f, 0.0f};
    bool m_hasFlyFromPos = false;
    bool m_noFly = false;
    QstActionsGroupData* m_continuation = nullptr;
};
using QstActionToPool = QstActionOneShot<QstActionDataToPool>;

// "Drag": the item goes into the player's hand; "<name>_OnDrop" runs when it is dropped.
class QstActionDataDrag : public QstActionDataItemBase
{
public:
    using QstActionDataItemBase::QstActionDataItemBase;

    bool DoParce(const QstXmlElement& element) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_newState;
    QstActionsGroupData* m_onDrop = nullptr;
};
using QstActionDrag = QstActionOneShot<QstActionDataDrag>;

// "RemoveFromPool": the item leaves the inventory.
class QstActionDataRemoveFromPool : public QstActionDataItemBase
{
public:
    using QstActionDataItemBase::QstActionDataItemBase;

    bool DoParce(const QstXmlElement& element) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;
    void Run(QstActor* actor, QstItem* caller);
};
using QstActionRemoveFromPool = QstActionOneShot<QstActionDataRemoveFromPool>;

// "ShowVisibleGroup" / "HideVisibleGroup": every field of the scene shows or hides the group.
class QstActionDataVisibleGroup : public QstActionDataItemBase
{
public:
    QstActionDataVisibleGroup(std::wstring name, bool show) : QstActionDataItemBase(std::move(name)), m_show(show) {}

    bool DoParce(const QstXmlElement& element) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_groupName;
    bool m_show;
    bool m_isImmediately = false;
};
using QstActionVisibleGroup = QstActionOneShot<QstActionDataVisibleGroup>;

class QstActionDataShowVisibleGroup : public QstActionDataVisibleGroup
{
public:
    explicit QstActionDataShowVisibleGroup(std::wstring name) : QstActionDataVisibleGroup(std::move(name), true) {}
};

class QstActionDataHideVisibleGroup : public QstActionDataVisibleGroup
{
public:
    explicit QstActionDataHideVisibleGroup(std::wstring name) : QstActionDataVisibleGroup(std::move(name), false) {}
};

} // namespace Sexy
