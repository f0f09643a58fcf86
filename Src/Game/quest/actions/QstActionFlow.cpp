/*
 * Runs the quest actions that take time or branch: a delay, a shake and a check of item states.
 * Descriptions parse the XML and build named child groups, which they pass to the registration
 * callback; a running action later asks for such a group by name through its run callback, so
 * registration has to come before that. The two timed actions count in DoUpdate, then hand over to
 * their continuation and are done when it is. The state check picks one branch at its start and
 * keeps to it in m_isDoElse, which is saved to the profile as well.
 */
#include "Src/Game/quest/actions/QstActionFlow.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/util/GameUtil.h"

namespace Sexy
{

namespace
{

std::string Utf8(const std::wstring& text)
{
    return base::WStringToString(text, 1);
}

// The continuation group named after the action from the element's own children.
QstActionsGroupData* MakeContinuation(const QstXmlElement& element, const std::wstring& name)
{
    return QstActionsGroupData::Create(element, name, true);
}

} // namespace

// [SECTION] the continuation

void QstActionContinued::StartContinuation(const std::wstring& name)
{
    // The run callback makes the action without starting it, and gives null for a name it can't
    // find. The result is owned here from then on.
    QstAction* continuation = m_run(m_caller, name, false, false, false, true);
    if (!continuation)
    {
        CV_LOG_ERROR(L"Action \"%s\" ends without its continuation \"%s\", which is not registered",
                     m_data ? m_data->GetName() : std::wstring(), name);
        // Without this the action would stay unfinished, since no continuation exists to finish
        // it.
        m_isDone = true;
        return;
    }
    m_continuation.reset(continuation);
    m_continuation->DoStart();
    // A group may finish inside its own DoStart, so its state is read at once instead of waiting
    // for the next update.
    m_isDone = m_continuation->IsDone();
}

void QstActionContinued::UpdateContinuation(float dt)
{
    // There is no null check here: callers test m_continuation first.
    m_continuation->DoUpdate(dt);
    m_isDone = m_continuation->IsDone();
}

// [SECTION] Wait

bool QstActionDataWait::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    // The group is made whether or not the element has children, so that a Wait has a name to
    // start when its time is up.
    m_continuation = MakeContinuation(element, m_name + L"_WaitEnd");
    m_continuationName = m_continuation->GetName();
    // "time" wins when it is given together with "time_min" and "time_max", which are then not
    // read.
    if (element.HasAttribute("time"))
    {
        if (!element.ReadFloat("time", m_timeMin))
            return false;
        // A fixed time is stored as a range with equal ends: time="2" becomes 2 to 2, so DoStart
        // needs no separate case.
        m_timeMax = m_timeMin;
        return true;
    }
    if (!element.HasAttribute("time_min") || !element.HasAttribute("time_max"))
        return element.ReportError("Attribute \"time\" or (\"time_min\" and \"time_max\") not found");
    return element.ReadFloat("time_min", m_timeMin) && element.ReadFloat("time_max", m_timeMax);
}

int QstActionDataWait::DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut,
                                 std::wstring* targetOut, bool* forceHintOut, bool* /*videoOut*/)
{
    // Cleared before the group is asked, so whatever the group writes to the flag afterwards
    // stands.
    if (conditionalOut)
        *conditionalOut = false;
    // A hint looks through the delay at what will happen after it. The video flag is not passed
    // on, so the caller's videoOut keeps its value.
    return m_continuation ? m_continuation->DoHitTest(actor, fieldOut, conditionalOut, targetOut, forceHintOut, nullptr)
                          : kHitNothing;
}

void QstActionDataWait::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    RegisterWithGroup(this, m_continuation, reg);
}

QstAction* QstActionDataWait::DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                                             bool /*createChildren*/)
{
    // The action keeps the run callback because its continuation is made when the time runs out,
    // not now; that is why createChildren plays no part.
    return new QstActionWait(this, actor, caller, run);
}

void QstActionWait::DoStart()
{
    const auto* data = static_cast<QstActionDataWait*>(m_data);
    GameServices* services = m_actor ? m_actor->Services() : nullptr;
    // The time is drawn anew at each start, so a repeated Wait can last differently. Without an
    // actor or its services the shortest time is used.
    m_timeLeft = services ? services->RandomInRange({data->m_timeMin, data->m_timeMax}) : data->m_timeMin;
}

void QstActionWait::DoUpdate(float dt)
{
    // Once a continuation exists the timer is out of use, and the same test tells the two phases
    // apart when saving.
    if (m_continuation)
    {
        UpdateContinuation(dt);
        return;
    }
    m_timeLeft -= dt;
    // A time that is not a number counts as run out.
    if (m_timeLeft > 0.0f)
        return;
    // The group starts in the update that used up the time, but gets its first DoUpdate in the
    // next one. The overshoot is dropped: 0.05 left and a dt of 0.1 start it at once, and the
    // extra 0.05 is not passed on.
    StartContinuation(static_cast<QstActionDataWait*>(m_data)->m_continuationName);
}

bool QstActionWait::DoSaveToProfile(QstXmlElement& writer)
{
    if (m_continuation)
    {
        // The presence of this child is what tells DoLoadFromProfile that the delay was already
        // over.
        QstXmlElement child(&writer, "Action");
        m_continuation->DoSaveToProfile(child);
    }
    else
        writer.SetFloat("time_stay", m_timeLeft);
    return QstAction::DoSaveToProfile(writer);
}

bool QstActionWait::DoLoadFromProfile(const QstXmlElement& reader, const QstLoadActionCallback& load)
{
    const QstXmlElement child = reader.FirstChild("Action");
    // If load returns null, the action is back in its timing phase with m_timeLeft unchanged; at
    // its initial 0 the next update starts the continuation by name. A missing "time_stay" also
    // keeps the current value.
    if (!child.IsNull())
        m_continuation.reset(load(child));
    else
        m_timeLeft = reader.GetFloat("time_stay", m_timeLeft);
    LoadBase(reader);
    return true;
}

// [SECTION] Shake

bool QstActionDataShake::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    // Unlike a Wait, a Shake without children gets no group. The name then stays empty, which
    // DoUpdate takes as a plain end.
    if (!element.FirstChild().IsNull())
    {
        m_continuation = MakeContinuation(element, m_name + L"_ShakeEnd");
        m_continuationName = m_continuation->GetName();
    }
    if (!element.ReadFloat("time", m_time))
        return false;
    m_item = element.GetWString("item", L"");
    m_state = element.GetWString("state", L"");
    return true;
}

int QstActionDataShake::DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut,
                                  std::wstring* targetOut, bool* /*forceHintOut*/, bool* /*videoOut*/)
{
    if (conditionalOut)
        *conditionalOut = false;
    // Neither the force-hint flag nor the video flag reaches the group here, whereas a Wait passes
    // the first one on.
    return m_continuation ? m_continuation->DoHitTest(actor, fieldOut, conditionalOut, targetOut, nullptr, nullptr)
                          : kHitNothing;
}

void QstActionDataShake::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    RegisterWithGroup(this, m_continuation, reg);
}

QstAction* QstActionDataShake::DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                                              bool /*createChildren*/)
{
    return new QstActionShake(this, actor, caller, run);
}

QstActionShake::~QstActionShake() = default;

void QstActionShake::DoStart()
{
    const auto* data = static_cast<QstActionDataShake*>(m_data);
    m_elapsed = 0.0f;
    m_duration = data->m_time;
    // A local copy, because the caller's name may replace it and the description is shared by
    // later runs, possibly with other callers.
    std::wstring item = data->m_item;
    if (item.empty() && m_caller)
        item = m_caller->GetName();
    // The list handed over here is the one ShakeUpdate and ShakeRestore work on later, so it has
    // to live as long as the shake.
    if (m_actor)
        m_actor->Shake(item, data->m_state, m_layers);
}

void QstActionShake::DoUpdate(float dt)
{
    if (m_continuation)
    {
        UpdateContinuation(dt);
        return;
    }
    Approach(m_elapsed, dt, m_duration);
    // The end is tested by exact equality, so this depends on Approach stopping at m_duration and
    // not stepping past it.
    if (m_elapsed != m_duration)
    {
        QstActor::ShakeUpdate(m_layers, m_elapsed);
        return;
    }
    // Restoring comes before the continuation starts, so that its actions don't run in the middle
    // of a shake.
    QstActor::ShakeRestore(m_layers);
    const std::wstring& next = static_cast<QstActionDataShake*>(m_data)->m_continuationName;
    if (next.empty())
        m_isDone = true;
    else
        StartContinuation(next);
}

// [SECTION] CheckState

bool QstActionDataCheckState::DoDerivedParceChildElement(const std::string& tag, const QstXmlElement& child,
                                                         bool& taken)
{
    // "taken" reports that the child was dealt with here. Other tags return true with it false,
    // which leaves them to the base group as ordinary children.
    taken = tag == "Else";
    if (!taken)
        return true;
    if (m_else)
        return child.ReportError("More than one \"Else\" section found");
    m_else = new QstActionsGroupData(m_name + L"_else");
    return m_else->DoParce(child);
}

bool QstActionDataCheckState::DoParce(const QstXmlElement& element)
{
    // A child that fails ends the reading of the children; the conditions are read either way.
    QstActionsGroupData::DoParce(element);
    // Pairs are numbered from 1 without gaps, and the first number with neither attribute ends the
    // list: given pairs 1, 2 and 4, the fourth is not read. Absent and empty attributes count the
    // same.
    for (int n = 1;; ++n)
    {
        const std::string itemKey = "item" + std::to_string(n), stateKey = "state" + std::to_string(n);
        const std::wstring item = element.GetWString(itemKey.c_str(), L"");
        const std::wstring state = element.GetWString(stateKey.c_str(), L"");
        if (item.empty() && state.empty())
            break;
        // Half a pair is an error: item2="door" without state2 is reported as "state2" being empty
        // while "item2" was found.
        if (item.empty() || state.empty())
        {
            const std::string& empty = item.empty() ? itemKey : stateKey;
            const std::string& given = item.empty() ? stateKey : itemKey;
            return element.ReportError("Attribute \"" + empty + "\" can't be void string when \"" + given +
                                       "\" found (name=\"" + Utf8(m_name) + "\")");
        }
        m_conditions.emplace_back(item, state);
    }
    // An empty list would make IsConditionTrue return true every time, so it is refused here.
    if (m_conditions.empty())
        return element.ReportError("No one condition found (name=\"" + Utf8(m_name) + "\")");
    return true;
}

bool QstActionDataCheckState::IsConditionTrue(QstActor* actor)
{
    // The conditions are joined by "and", and the first known state that differs decides. An item
    // without a state is skipped, so a null actor makes the whole check true.
    for (const auto& [item, state] : m_conditions)
    {
        const std::wstring current = actor ? actor->GetItemStateName(item) : std::wstring();
        if (current.empty())
        {
            // insert reports true for a new name alone, which limits the log to one line per item.
            if (m_reportedItems.insert(item).second)
                CV_LOG_ERROR("QstActionDataCheckState name=\"%s\" can't get state for item \"%s\"",
                             Utf8(m_name).c_str(), Utf8(item).c_str());
            continue;
        }
        if (current != state)
            return false;
    }
    return true;
}

int QstActionDataCheckState::DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut,
                                       std::wstring* targetOut, bool* forceHintOut, bool* videoOut)
{
    // The check is made against the scene as it is now, so the answer can differ from the branch
    // an already running action took.
    int code = kHitNothing;
    if (IsConditionTrue(actor))
        code = QstActionsGroupData::DoHitTest(actor, fieldOut, conditionalOut, targetOut, forceHintOut, videoOut);
    else if (m_else)
        code = m_else->DoHitTest(actor, fieldOut, conditionalOut, targetOut, forceHintOut, videoOut);
    // Set after the branch was asked, because a group's own hit test may have written false to the
    // same flag.
    if (conditionalOut)
        *conditionalOut = true;
    return code;
}

void QstActionDataCheckState::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    // Both branches are registered whatever the items' states are, since the choice falls later,
    // at the start.
    QstActionsGroupData::DoRecursiveRegActionData(reg);
    if (m_else)
        m_else->DoRecursiveRegActionData(reg);
}

QstAction* QstActionDataCheckState::DoCreateAction(QstActor* actor, QstItem* caller,
                                                   const QstRunActionCallback& run, bool createChildren)
{
    return new QstActionCheckState(actor, caller, this, run, createChildren);
}

QstActionCheckState::QstActionCheckState(QstActor* actor, QstItem* caller, QstActionDataCheckState* data,
                                         const QstRunActionCallback& run, bool createChildren)
    : QstActionsGroup(actor, caller, data, run, createChildren), m_checkData(data)
{
    // The else action is made up front, even if it turns out not to be needed. A null result is
    // dealt with in DoStart, and matters there just when the condition fails.
    if (data->m_else)
        m_elseAction.reset(run(caller, data->m_else->GetName(), false, false, false, createChildren));
}

void QstActionCheckState::DoStart()
{
    // This is the one place where a running action tests the condition. DoUpdate follows
    // m_isDoElse, so children that change the tested items don't switch the branch halfway.
    if (m_checkData->IsConditionTrue(m_actor))
    {
        m_isDoElse = false;
        QstActionsGroup::DoStart();
        return;
    }
    m_isDoElse = true;
    if (!m_elseAction)
    {
        // Having no "Else" is a normal, silent end; the line is for one that was described but
        // couldn't be made.
        if (m_checkData->m_else)
            CV_LOG_ERROR(L"Action \"%s\" ends without its else branch \"%s\", which is not registered",
                         m_checkData->GetName(), m_checkData->m_else->GetName());
        m_isDone = true;
        return;
    }
    m_elseAction->DoStart();
    m_isDone = m_elseAction->IsDone();
}

void QstActionCheckState::DoUpdate(float dt)
{
    if (!m_isDoElse)
    {
        QstActionsGroup::DoUpdate(dt);
        return;
    }
    if (m_elseAction)
        m_elseAction->DoUpdate(dt);
    // A missing else action counts as done, which also ends an action restored with the flag set
    // but no branch to run.
    m_isDone = !m_elseAction || m_elseAction->IsDone();
}

bool QstActionCheckState::DoSaveToProfile(QstXmlElement& writer)
{
    // The flag is saved because testing the condition again after loading could choose the other
    // branch.
    writer.SetBool("is_do_else", m_isDoElse);
    if (m_elseAction)
    {
        QstXmlElement child(&writer, "Else");
        m_elseAction->DoSaveToProfile(child);
    }
    return QstActionsGroup::DoSaveToProfile(writer);
}

bool QstActionCheckState::DoLoadFromProfile(const QstXmlElement& reader, const QstLoadActionCallback& load)
{
    m_isDoElse = reader.GetBool("is_do_else", false);
    const QstXmlElement child = reader.FirstChild("Else");
    if (!child.IsNull())
        if (QstAction* restored = load(child))
            m_elseAction.reset(restored);
    return QstActionsGroup::DoLoadFromProfile(reader, load);
}

} // namespace Sexy
