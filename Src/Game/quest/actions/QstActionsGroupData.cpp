/*
 * Describes a group of actions and answers questions about it by asking its children. DoParce
 * fills the child list with inline descriptions and named references; registration and scene links
 * then follow inline children only, while hit tests and hint checks also follow references through
 * Resolve. Because references can lead back to the same group, those two walks hold a
 * QstActionWalkDepth for their whole duration and give a neutral answer when it is cut.
 * DoCreateAction turns the description into a running group.
 */
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionWalk.h"
#include "Src/Game/quest/actions/QstActionsGroup.h"

namespace Sexy
{

std::wstring TwoDigitNumber(int n)
{
    // Only a one-character text is padded: 7 becomes "07", while 12 and 123 stay as they are.
    std::wstring text = std::to_wstring(n);
    if (text.size() < 2)
        text.insert(0, 1, L'0');
    return text;
}

void RegisterWithGroup(QstActionData* data, QstActionsGroupData* group, const QstRegActionCallback& reg)
{
    reg(data);
    if (group)
        group->DoRecursiveRegActionData(reg);
}

const std::string& QstActionsGroupData::GetTagName()
{
    static const std::string tag = "Action";
    return tag;
}

QstActionsGroupData* QstActionsGroupData::Create(const QstXmlElement& element, const std::wstring& name,
                                                 bool forceName)
{
    auto* group = new QstActionsGroupData(name);
    group->DoParce(element);
    // This must follow the read, which can replace the name. With name "Start" and an attribute
    // "A", the children become "A_00" and so on, and the group ends up as "Start".
    if (forceName)
        group->SetName(name);
    return group;
}

bool QstActionsGroupData::DoDerivedParceChildElement(const std::string& /*tag*/,
                                                     const QstXmlElement& /*child*/, bool& taken)
{
    // The plain group claims no element, so each one goes on to the UseAction check and the
    // factory.
    taken = false;
    return true;
}

bool QstActionsGroupData::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    int number = 0;
    for (QstXmlElement child = element.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        const std::string tag = child.GetTag();
        bool taken = false;
        if (!DoDerivedParceChildElement(tag, child, taken))
            return false;
        if (taken)
            continue;
        if (tag == "UseAction")
        {
            std::wstring name;
            if (!child.ReadWString("name", name))
            {
                CV_LOG_ERROR(L"UseAction without a name in action \"%s\"; the rest of the group is not read",
                             m_name);
                return false;
            }
            m_children.push_back({name, nullptr});
            continue;
        }
        // In a group "Go" with an unnamed child, one named "Open" and another unnamed one, the
        // names are "Go_00", "Open" and "Go_01": the number offered to "Open" is used again.
        const std::wstring generated = m_name + L"_" + TwoDigitNumber(number);
        QstActionData* data = CreateActionData(tag, generated);
        if (!data)
            continue;
        if (!data->DoParce(child))
        {
            CV_LOG_ERROR(L"Action <%s> \"%s\" cannot be read; the rest of its group is not read",
                         base::StringToWString(tag, 1), generated);
            // The child is not in the list yet, so nothing else would free it. Children read
            // before it stay in the list.
            DeleteActionTree(data);
            return false;
        }
        // The name can be compared only after the child's own read, which may have changed it.
        if (data->GetName() == generated)
            ++number;
        m_children.push_back({data->GetName(), data});
    }
    return true;
}

QstActionData* QstActionsGroupData::Resolve(const SChild& child, QstActor* actor) const
{
    if (child.data)
        return child.data;
    // A failed lookup leaves found null, so it is tried again on the next call. Without an actor,
    // only an earlier result can be returned.
    if (!child.found && actor)
        child.found = actor->GetActionData(child.name);
    return child.found;
}

void QstActionsGroupData::ReportCut(const QstActionWalkDepth& depth, QstActor* actor)
{
    // Each kind of walk has its own bit, for example 1u << 1 for kHintIds, so a reported hit test
    // does not silence a later report about hint ids. The bits are not cleared here.
    const unsigned bit = 1u << unsigned(depth.GetKind());
    if (!depth.IsCutHere() || (m_reportedCuts & bit))
        return;
    m_reportedCuts |= bit;
    CV_LOG_ERROR(L"Scene \"%s\": the %s of action \"%s\" goes deeper than %d levels; UseAction references "
                 L"form a cycle, and the branch is cut there",
                 actor ? actor->GetSceneName() : std::wstring(), depth.GetWhat(), m_name,
                 QstActionWalkDepth::kMaxDepth);
}

int QstActionsGroupData::DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut,
                                   std::wstring* targetOut, bool* forceHintOut, bool* videoOut)
{
    const QstActionWalkDepth depth(EQstActionWalk::kHitTest);
    if (depth.IsCut())
    {
        ReportCut(depth, actor);
        return kHitNothing;
    }
    bool conditional = false;
    bool answered[8] = {};
    int code = kHitNothing;
    bool ended = false;
    for (const SChild& child : m_children)
    {
        QstActionData* data = Resolve(child, actor);
        if (!data)
            continue;
        // Each child gets a flag of its own: kinds write false into it, which must not undo an
        // earlier child's true.
        bool childConditional = false;
        // The other outputs are passed straight through, so a child sees whatever earlier children
        // left in them.
        const int childCode =
            data->DoHitTest(actor, fieldOut, &childConditional, targetOut, forceHintOut, videoOut);
        // The flag is collected before the early exit, so the child that ends the test still
        // counts.
        conditional = conditional || childConditional;
        if (childCode == kHitExit || childCode == kHitEnterHog || childCode == kHitSceneAtList)
        {
            code = childCode;
            ended = true;
            break;
        }
        if (childCode >= 0 && childCode < 8)
            answered[childCode] = true;
    }
    // Preference beats document order: a child answering kHitCommentOnly followed by one answering
    // kHitUseful gives kHitUseful.
    if (!ended)
        for (int preferred : {kHitOpensField, kHitUseful, kHitCommentOnly})
            if (answered[preferred])
            {
                code = preferred;
                break;
            }
    // Only true is written, so the caller must set the flag to false beforehand.
    if (conditionalOut && conditional)
        *conditionalOut = true;
    return code;
}

void QstActionsGroupData::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    // The group is handed over before its children. Skipping references keeps this to the inline
    // tree, so a cycle of names cannot make it recurse forever.
    reg(this);
    for (const SChild& child : m_children)
        if (child.data)
            child.data->DoRecursiveRegActionData(reg);
}

void QstActionsGroupData::DoGetSceneLinks(std::set<std::wstring>& links)
{
    // References are skipped: what they name is in the scene's table and asked there.
    for (const SChild& child : m_children)
        if (child.data)
            child.data->DoGetSceneLinks(links);
}

QstAction* QstActionsGroupData::DoCreateAction(QstActor* actor, QstItem* caller,
                                               const QstRunActionCallback& run, bool createChildren)
{
    // The running group keeps a plain pointer to this description, which must therefore outlive
    // it. The caller takes ownership of the result.
    return new QstActionsGroup(actor, caller, this, run, createChildren);
}

bool QstActionsGroupData::DoIsWantGenerateHintIds(QstActor* actor, QstItem* item, QstItemState* state)
{
    const QstActionWalkDepth depth(EQstActionWalk::kHintIds);
    if (depth.IsCut())
    {
        ReportCut(depth, actor);
        return false;
    }
    // The first child that says yes ends the search; an empty group, or one whose references find
    // nothing, says no.
    for (const SChild& child : m_children)
        if (QstActionData* data = Resolve(child, actor))
            if (data->DoIsWantGenerateHintIds(actor, item, state))
                return true;
    return false;
}

} // namespace Sexy
