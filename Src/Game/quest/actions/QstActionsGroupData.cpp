#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstAction.h"

#include <map>

namespace Sexy
{
namespace
{

std::map<std::string, QstActionDataMaker>& Kinds()
{
    static std::map<std::string, QstActionDataMaker> kinds;
    return kinds;
}

// The running group: its children are made and run with the group's action runtime.
class QstActionsGroup : public QstAction
{
public:
    using QstAction::QstAction;
    void DoStart() override { m_isDone = true; }
};

} // namespace

std::wstring TwoDigitNumber(int n)
{
    std::wstring text = std::to_wstring(n);
    if (text.size() < 2)
        text.insert(0, 1, L'0');
    return text;
}

void RegisterActionKind(const std::string& tag, QstActionDataMaker maker)
{
    Kinds()[tag] = maker;
}

void UnregisterActionKind(const std::string& tag)
{
    Kinds().erase(tag);
}

QstActionData* CreateActionData(const QstXmlElement& element, const std::wstring& name)
{
    auto it = Kinds().find(element.GetTag());
    return it == Kinds().end() ? nullptr : it->second(element, name);
}

QstActionsGroupData::~QstActionsGroupData()
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_ownsChild[i])
            delete m_children[i];
}

QstActionsGroupData* QstActionsGroupData::Create(const QstXmlElement& element, const std::wstring& name,
                                                 int /*flag*/)
{
    auto* group = new QstActionsGroupData(element.GetWString("name", name));
    int index = 0;
    for (QstXmlElement child = element.FirstChild(); !child.IsNull(); child = child.NextSibling(), ++index)
    {
        const std::wstring childName = child.GetWString("name", group->m_name + L"_" + TwoDigitNumber(index));
        if (QstActionData* data = CreateActionData(child, childName))
        {
            group->m_children.push_back(data);
            group->m_ownsChild.push_back(true);
        }
    }
    return group;
}

bool QstActionsGroupData::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    const bool accepted = reg(this);
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_ownsChild[i] && m_children[i]->DoRecursiveRegActionData(reg))
            m_ownsChild[i] = false;
    return accepted;
}

int QstActionsGroupData::DoHitTest(QstActor* actor, std::wstring& outText, bool* outFlag,
                                   std::wstring* outName, bool* forceHint, bool* outThird)
{
    bool seen[8] = {};
    for (QstActionData* child : m_children)
    {
        bool childThird = false;
        const int code = child->DoHitTest(actor, outText, outFlag, outName, forceHint, &childThird);
        if (childThird && outThird)
            *outThird = true;
        if (code == kHitOtherScene || code == kHitEnterHog || code == kHitOtherSceneList)
            return code;
        if (code >= 0 && code < 8)
            seen[code] = true;
    }
    for (int code : {kHitOpensField, kHitChangesScene, kHitMessageOnly})
        if (seen[code])
            return code;
    return kHitNothing;
}

void QstActionsGroupData::DoEnumHogs(std::vector<QstActionData*>& hogs)
{
    for (QstActionData* child : m_children)
        child->DoEnumHogs(hogs);
}

QstAction* QstActionsGroupData::DoCreateAction(QstActor* /*actor*/, QstItem* caller,
                                               const QstRunActionCallback& /*run*/, bool /*createChildren*/)
{
    return new QstActionsGroup(this, caller);
}

bool QstActionsGroupData::DoIsWantGenerateHintIds(QstActor* actor, QstItem* item, QstItemState* state)
{
    for (QstActionData* child : m_children)
        if (child->DoIsWantGenerateHintIds(actor, item, state))
            return true;
    return false;
}

} // namespace Sexy
