/*
 * Carries out the quest actions that change items, the inventory and visible groups. Each
 * description parses its attributes and makes a one-shot action, and Run turns the stored values
 * into calls on the actor. An empty item name stands for the caller: the state switch resolves it
 * itself, while the inventory kinds pass both caller and name to the actor. Two kinds also build a
 * follow-up group and give the actor just its name, so the group has to be registered before the
 * actor looks it up.
 */
#include "Src/Game/quest/actions/QstActionItems.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <cstdlib>

namespace Sexy
{

// [SECTION] shared

int QstActionDataItemBase::DoHitTest(QstActor* /*actor*/, std::wstring& /*fieldOut*/, bool* conditionalOut,
                                     std::wstring* /*targetOut*/, bool* /*forceHintOut*/, bool* /*videoOut*/)
{
    // The answer is the same for every kind built on this base unless it overrides the method;
    // fieldOut and the other outputs are left as they were.
    if (conditionalOut)
        *conditionalOut = false;
    return kHitUseful;
}

void QstActionDataItemBase::ReadItem(const QstXmlElement& element)
{
    m_item = element.GetWString("item", L"???");
    if (m_item == L"???")
        m_item.clear();
}

// [SECTION] SetState

bool QstActionDataSetState::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    ReadItem(element);
    if (!element.ReadWString("new_state", m_newState))
        return false;
    m_isImmediately = element.GetBool("is_immediately", false);
    m_isUpdatePool = element.GetBool("is_update_pool", false);
    return true;
}

QstAction* QstActionDataSetState::DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback&,
                                                 bool)
{
    return new QstActionSetState(this, actor, caller);
}

void QstActionDataSetState::Run(QstActor* actor, QstItem* caller)
{
    // The item named in the element wins over the caller; without either the name is empty and
    // nothing is switched.
    const std::wstring item = !m_item.empty() ? m_item : caller ? caller->GetName() : std::wstring();
    if (item.empty())
    {
        // A scene's own group has no item to switch.
        if (!m_reportedNoItem)
            CV_LOG_WARNING(L"SetState \"%s\" names no item and runs without one; nothing changes", m_name);
        // The flag lives in the description, not in the action, so repeated runs log one line
        // between them.
        m_reportedNoItem = true;
        return;
    }
    actor->SetState(item, m_newState, m_isImmediately);
    // The pool is updated after the state switch, so that it works from the new state, and with
    // the resolved name rather than m_item, which may be empty.
    if (m_isUpdatePool)
        actor->UpdatePoolItem(item);
}

// [SECTION] ToPool

bool QstActionDataToPool::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    ReadItem(element);
    if (!element.ReadWString("new_state", m_newState))
        return false;
    // An empty fly state is reported, but the action stays usable without one.
    if (element.HasAttribute("state_fly"))
        element.ReadWString("state_fly", m_stateFly);
    m_dstItem = element.GetWString("dst_item", std::wstring());
    m_flyFromItem = element.GetWString("fly_from_item", std::wstring());
    if (const char* pos = element.GetAttributeText("fly_from_pos", false))
    {
        // The presence of the attribute sets the flag, not its value, so "0,0" is a real position
        // and differs from having none.
        m_hasFlyFromPos = true;
        base::basic_val_chain<char> chain(pos, ',');
        std::string part;
        // Coordinates are read in order, and a missing one keeps its 0: "120,45" gives 120 and 45,
        // while "120" gives 120 and 0. Text that is not a number also becomes 0, as atof reports
        // no error.
        for (float& coordinate : m_flyFromPos)
            if (chain.get(&part))
                coordinate = static_cast<float>(std::atof(part.c_str()));
    }
    m_noFly = element.GetBool("no_fly", false);
    // The suffix has no underscore, unlike the one for a drop, and Run repeats it as its fallback;
    // the two spellings have to stay the same.
    m_continuation = QstActionsGroupData::Create(element, m_name + L"OnCompleteToPool", true);
    return true;
}

void QstActionDataToPool::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    RegisterWithGroup(this, m_continuation, reg);
}

QstAction* QstActionDataToPool::DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback&, bool)
{
    return new QstActionToPool(this, actor, caller);
}

void QstActionDataToPool::Run(QstActor* actor, QstItem* caller)
{
    // A null position tells the actor that none was given, which the zeros in m_flyFromPos alone
    // could not express.
    actor->ToPool(caller, m_item, m_newState, m_dstItem, m_noFly, m_flyFromItem,
                  m_hasFlyFromPos ? m_flyFromPos : nullptr, m_stateFly,
                  m_continuation ? m_continuation->GetName() : m_name + L"OnCompleteToPool");
}

// [SECTION] Drag

bool QstActionDataDrag::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    ReadItem(element);
    if (!element.ReadWString("new_state", m_newState))
        return false;
    const QstXmlElement onDrop = element.FirstChild("OnDrop");
    if (onDrop.IsNull())
        return element.ReportError("Tag OnDrop not found");
    // The group is built from the "OnDrop" element, so its actions are that element's children and
    // not those of the "Drag" element around it.
    m_onDrop = QstActionsGroupData::Create(onDrop, m_name + L"_OnDrop", true);
    return true;
}

void QstActionDataDrag::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    RegisterWithGroup(this, m_onDrop, reg);
}

QstAction* QstActionDataDrag::DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback&, bool)
{
    return new QstActionDrag(this, actor, caller);
}

void QstActionDataDrag::Run(QstActor* actor, QstItem* caller)
{
    // The actor gets the name of the drop group, not the group, because the drop comes later than
    // this one-shot action.
    actor->Drag(caller, m_item, m_newState, m_onDrop ? m_onDrop->GetName() : m_name + L"_OnDrop");
}

// [SECTION] RemoveFromPool

bool QstActionDataRemoveFromPool::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    ReadItem(element);
    return true;
}

QstAction* QstActionDataRemoveFromPool::DoCreateAction(QstActor* actor, QstItem* caller,
                                                       const QstRunActionCallback&, bool)
{
    return new QstActionRemoveFromPool(this, actor, caller);
}

void QstActionDataRemoveFromPool::Run(QstActor* actor, QstItem* caller)
{
    // Both are passed on unresolved: m_item may be empty, and the caller then stands in for it.
    actor->RemoveFromPool(caller, m_item);
}

// [SECTION] visible groups

bool QstActionDataVisibleGroup::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    // The group name is required, and "item" is not read for this kind.
    if (!element.ReadWString("group_name", m_groupName))
        return false;
    m_isImmediately = element.GetBool("is_immediately", false);
    return true;
}

QstAction* QstActionDataVisibleGroup::DoCreateAction(QstActor* actor, QstItem* caller,
                                                     const QstRunActionCallback&, bool)
{
    return new QstActionVisibleGroup(this, actor, caller);
}

void QstActionDataVisibleGroup::Run(QstActor* actor, QstItem* /*caller*/)
{
    // m_show is fixed by the constructor, so showing and hiding share all this code and differ in
    // that one value.
    actor->SetVisibleGroup(m_groupName, m_show, m_isImmediately);
}

} // namespace Sexy
