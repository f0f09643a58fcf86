/*
 * Runs a list of actions side by side. The constructor builds the children through a callback, or
 * leaves the list empty for DoLoadFromProfile to fill. DoStart and DoUpdate both go through Pass,
 * which steps the children, frees finished ones and marks the group done once none remain.
 */
#include "Src/Game/quest/actions/QstActionsGroup.h"

#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionWalk.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

namespace Sexy
{

QstActionsGroup::QstActionsGroup(QstActor* actor, QstItem* caller, QstActionsGroupData* data,
                                 const QstRunActionCallback& run, bool createChildren)
    : QstAction(data, actor, caller), m_groupData(data)
{
    if (!createChildren)
        return;
    // Children are made by name through the scene, so references that form a cycle would make
    // groups without end.
    const QstActionWalkDepth depth(EQstActionWalk::kCreate);
    // depth stays alive through the loop below, so groups built inside run count as deeper levels.
    // A group cut here has no children and is done after its first Pass.
    if (depth.IsCut())
    {
        data->ReportCut(depth, actor);
        return;
    }
    for (const QstActionsGroupData::SChild& child : data->GetChildren())
        if (QstAction* action = run(caller, child.name, false, false, false, true))
            m_children.emplace_back(action);
}

QstActionsGroup::~QstActionsGroup() = default;

template <class Step> void QstActionsGroup::Pass(Step step)
{
    for (size_t i = 0; i < m_children.size();)
    {
        step(*m_children[i]);
        // Erasing moves the next child into index i, so i advances only when nothing was removed:
        // with A, B, C and B done, C is stepped next, at index 1.
        if (m_children[i]->IsDone())
            m_children.erase(m_children.begin() + ptrdiff_t(i));
        else
            ++i;
    }
    if (m_children.empty())
        m_isDone = true;
}

void QstActionsGroup::DoStart()
{
    Pass([](QstAction& child) { child.DoStart(); });
}

void QstActionsGroup::DoUpdate(float dt)
{
    Pass([dt](QstAction& child) { child.DoUpdate(dt); });
}

bool QstActionsGroup::DoSaveToProfile(QstXmlElement& writer)
{
    for (const std::unique_ptr<QstAction>& child : m_children)
    {
        QstXmlElement childWriter(&writer, "Action");
        child->DoSaveToProfile(childWriter);
    }
    return QstAction::DoSaveToProfile(writer);
}

bool QstActionsGroup::DoLoadFromProfile(const QstXmlElement& reader, const QstLoadActionCallback& load)
{
    for (QstXmlElement child = reader.FirstChild("Action"); !child.IsNull();
         child = child.NextSibling("Action"))
        if (QstAction* action = load(child))
            m_children.emplace_back(action);
    LoadBase(reader);
    return true;
}

} // namespace Sexy
