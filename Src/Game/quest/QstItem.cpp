/*
 * Keeps an item's named states and switches between them. Reading an Item element fills m_states
 * and picks the start state; from then on m_curState points at one entry of that map. A state's
 * requests about actions travel up through the item to its listener, the scene, and answer null, 0
 * or false when there is no listener. Calls from outside go down to the current state, or to the
 * states in name order. Saving writes the current state's name only when it differs from the start
 * state, so an item must be parsed before its profile is loaded.
 */
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/QstItemListener.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstRekey.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/util/GameUtil.h"

namespace Sexy
{

QstItem::QstItem(QstItemListener* listener, const std::wstring& name) : m_listener(listener), m_name(name) {}

// A scene that does not override this hands out the same services that an item without a listener
// falls back to.
GameServices* QstItemListener::DoItemGetServices()
{
    return GameControllerCommon::Services();
}

GameServices* QstItem::GetServices() const
{
    return m_listener ? m_listener->DoItemGetServices() : GameControllerCommon::Services();
}

QstItem::~QstItem() = default;

bool QstItem::DoStateRegActionData(QstActionData* data)
{
    return m_listener && m_listener->DoItemRegActionData(data);
}

QstAction* QstItem::DoStateRunAction(QstItem* caller, const std::wstring& group, bool keep, bool start,
                                     bool delay, bool fresh)
{
    return m_listener ? m_listener->DoItemRunAction(caller, group, keep, start, delay, fresh) : nullptr;
}

int QstItem::DoStateHitTestAction(QstItem* caller, const std::wstring& name, std::wstring& outText,
                                  std::wstring* outName, bool* forceHint, bool* outThird)
{
    return m_listener ? m_listener->DoItemHitTestAction(caller, name, outText, outName, forceHint, outThird)
                      : 0;
}

// Moves the map entry to the new key and leaves the state object itself in place, so m_curState
// stays valid. Any result but kDone gives false, though only a missing old name is logged.
bool QstItem::DoStateRename(QstItemState* /*state*/, const std::wstring& oldName, const std::wstring& newName)
{
    const ERekey result = Rekey(m_states, oldName, newName);
    if (result == ERekey::kOldNameMissing)
        CV_LOG_ERROR(L"Can't rename state \"%s\" of item \"%s\": no such state", oldName, m_name);
    return result == ERekey::kDone;
}

bool QstItem::DoStateIsNameFree(QstItemState* /*state*/, const std::wstring& name)
{
    return m_states.count(name) == 0;
}

// The full name is the scene name, a colon and the item name, as in "beach_right_side:artefact".
// Without a listener the part before the colon is empty.
void QstItem::SetName(const std::wstring& name)
{
    m_name = name;
    m_fullName = (m_listener ? m_listener->DoItemGetSceneName() : std::wstring()) + L":" + name;
}

bool QstItem::Parce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner)
{
    std::wstring name;
    if (!element.ReadWString("name", name))
        return false;
    // Must come before the states are read: they build the names of their action groups from the
    // item's name.
    SetName(name);

    for (QstXmlElement child = element.FirstChild("State"); !child.IsNull();
         child = child.NextSibling("State"))
    {
        auto state = std::make_unique<QstItemState>(this, std::wstring());
        if (!state->Parce(child, layers, owner))
            return false;
        // A repeated state name fails the whole item instead of replacing the state read first.
        if (m_states.count(state->GetName()))
        {
            element.ReportError("State \"" + base::WStringToString(state->GetName(), 1) +
                                "\" already exists");
            return false;
        }
        const std::wstring name = state->GetName();
        m_states[name] = std::move(state);
    }
    // The added "off" state has no layers, so switching to it leaves nothing of the item on show.
    // An "off" written in the element is kept as it is.
    if (!m_states.count(L"off"))
        m_states[L"off"] = std::make_unique<QstItemState>(this, L"off");

    // An explicit start_state must exist. Without one, "normal" is taken, else "off": an item with
    // the states "normal" and "open" starts in "normal", one with only "open" starts in "off".
    const std::wstring start = base::StringToWString(element.GetString("start_state", ""), 1);
    QstItemState* startState = nullptr;
    if (!start.empty())
    {
        startState = GetState(start);
        if (!startState)
        {
            element.ReportError("Start state \"" + base::WStringToString(start, 1) +
                                "\" not found in item states");
            return false;
        }
    }
    else
        startState = (m_states.count(L"normal") ? m_states[L"normal"] : m_states[L"off"]).get();
    m_curState = startState;
    m_startStateName = startState->GetName();
    // Goes through all the states instead of calling SetState, which hides just the previous one;
    // here the layers of every other state have to be hidden too.
    for (auto& [stateName, state] : m_states)
        if (state.get() == startState)
            state->Show(true);
        else
            state->Hide(true);

    const std::string artefact = element.GetString("artefact", "");
    if (!artefact.empty())
    {
        m_isArtefact = true;
        m_artefact = base::StringToWString(artefact, 1);
        m_artefactNum = TextToInt(element.GetString("artefact_num", "0").c_str());
    }
    return true;
}

// The lookup comes first, so a failed call leaves the old state on show. Unlike in GetState, an
// empty name does not stand for the current state.
bool QstItem::SetState(const std::wstring& name, bool immediately)
{
    auto it = m_states.find(name);
    if (it == m_states.end())
        return false;
    if (it->second.get() == m_curState)
        return true;
    if (m_curState)
        m_curState->Hide(immediately);
    m_curState = it->second.get();
    m_curState->Show(immediately);
    return true;
}

void QstItem::SetIsDrag(bool drag)
{
    if (m_curState)
        m_curState->SetIsDrag(drag);
}

bool QstItem::SaveToProfile(QstXmlElement& writer)
{
    // The attribute is left out for the start state; LoadFromProfile reads its absence as a return
    // to that state.
    if (m_curState && m_curState->GetName() != m_startStateName)
        writer.SetString("state", base::WStringToString(m_curState->GetName(), 1));
    for (auto& [name, state] : m_states)
    {
        QstXmlElement child(&writer, "State");
        state->SaveToProfile(child);
        // A child still null after the state has saved gets no name.
        if (!child.IsNull())
            child.SetString("name", base::WStringToString(name, 1));
    }
    return true;
}

bool QstItem::LoadFromProfile(const QstXmlElement& element)
{
    const std::wstring saved =
        element.HasAttribute("state") ? element.GetWString("state", std::wstring()) : m_startStateName;
    // The switch comes before the layers are loaded, so what the layers restore is applied last
    // and is not overwritten by Show or Hide. An unknown name is ignored here.
    SetState(saved, true);
    for (QstXmlElement child = element.FirstChild("State"); !child.IsNull();
         child = child.NextSibling("State"))
    {
        std::wstring name;
        if (!child.ReadWString("name", name))
            return false;
        auto it = m_states.find(name);
        // Unlike an unknown current state, saved layers for a state the item lacks fail the load.
        // States already loaded by then keep their values.
        if (it == m_states.end())
            return child.ReportError("Try to load from profile state that does not exists: \"" +
                                     base::WStringToString(name, 1) + "\"");
        if (!it->second->LoadFromProfile(child))
            return false;
    }
    return true;
}

bool QstItem::CanUse(const std::wstring& usedItem, const std::wstring& usedState, const std::wstring& group)
{
    return m_listener && m_listener->DoItemCanUse(usedItem, usedState, group);
}

// Run this over the items before GenerateHintIds, because hint generation reads the marks it sets
// on target states.
void QstItem::MarkUseTargets()
{
    for (auto& [name, state] : m_states)
        state->MarkUseTargets();
}

void QstItem::RelocalizeHints()
{
    for (auto& [name, state] : m_states)
        state->RegenerateHintId();
}

void QstItem::GenerateHintIds()
{
    for (auto& [name, state] : m_states)
        state->GenerateHintId();
}

// The states are asked in name order, whichever is current, and the lists are not merged: the
// first state with something to offer ends the search.
std::vector<STargetItem> QstItem::GetTargetItems()
{
    std::vector<STargetItem> targets;
    for (auto& [name, state] : m_states)
    {
        targets.clear();
        state->GetTargetItems(targets);
        if (!targets.empty())
            return targets;
    }
    return targets;
}

QstItemState* QstItem::GetState(const std::wstring& name)
{
    if (name.empty())
        return m_curState;
    if (m_curState && m_curState->GetName() == name)
        return m_curState;
    auto it = m_states.find(name);
    return it == m_states.end() ? nullptr : it->second.get();
}

QstStateListener* QstItem::GetStateListener()
{
    return GetState(std::wstring());
}

const std::wstring& QstItem::GetStateName() const
{
    static const std::wstring kNone;
    return m_curState ? m_curState->GetName() : kNone;
}

// Appends to the vector without clearing it.
void QstItem::GetStateNames(std::vector<std::wstring>& names) const
{
    for (const auto& [name, state] : m_states)
        names.push_back(name);
}

QstScene* QstItem::GetScene() const
{
    return m_listener ? m_listener->DoItemGetScene() : nullptr;
}

const std::wstring& QstItem::GetSceneName() const
{
    static const std::wstring kNone;
    return m_listener ? m_listener->DoItemGetSceneName() : kNone;
}

} // namespace Sexy
