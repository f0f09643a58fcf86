/*
 * Reads and runs the actions that move the story on: progress, coins, quest log entries, dialogues
 * and the tutorial switch. Each Run turns the fields filled by DoParce into one call on the actor.
 * Quest entries do more: they build a group from their own children while parsing, register it,
 * and later give the actor its name as the continuation.
 */
#include "Src/Game/quest/actions/QstActionProgress.h"

#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

namespace Sexy
{

// [SECTION] AddProgress, AddCoin

void QstActionDataAddProgress::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->AddProgress();
}

bool QstActionDataAddCoin::DoParce(const QstXmlElement& element)
{
    // The reads stop at the first failure, so "num" is not read when "item" fails.
    return QstActionData::DoParce(element) && element.ReadWString("item", m_item) &&
           element.ReadInt("num", m_number);
}

void QstActionDataAddCoin::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->AddCoin(m_item, m_number);
}

// [SECTION] AddQuest, CompleteQuest

bool QstActionDataQuest::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element) || !element.ReadString("id", m_id) ||
        !element.ReadWString("text", m_textId) || !element.ReadWString("caption", m_captionId))
        return false;
    m_complete = m_isCompleteQuest || element.GetBool("complete", false);
    m_visible = element.GetBool("visible", false);
    // The suffix follows the kind: an action named "a" gets "a_OnDoneAddQuest" or
    // "a_OnDoneCompleteQuest". Run hands out this same name, so it must match the one the group is
    // created with.
    m_groupName = m_name + (m_isCompleteQuest ? L"_OnDoneCompleteQuest" : L"_OnDoneAddQuest");
    m_group = QstActionsGroupData::Create(element, m_groupName, true);
    return true;
}

void QstActionDataQuest::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    // The child group has to be registered along with this action, since Run refers to it by name
    // only.
    RegisterWithGroup(this, m_group, reg);
}

void QstActionDataQuest::Run(QstActor* actor, QstItem* caller)
{
    QstActor::SQuest quest;
    quest.id = m_id;
    quest.textKey = m_textId;
    quest.captionKey = m_captionId;
    // The texts are looked up when the action runs, not while parsing, and the keys travel beside
    // them in the same record.
    quest.text = lang::Lang::Get(L"QuestLog", m_textId);
    quest.caption = lang::Lang::Get(L"QuestLog", m_captionId);
    quest.complete = m_complete;
    quest.continuation = m_groupName;
    quest.caller = caller;
    quest.visible = m_visible;
    // Both kinds fill the record in the same way; only the actor's method differs.
    if (m_isCompleteQuest)
        actor->CompleteQuest(quest);
    else
        actor->AddQuest(quest);
}

// [SECTION] dialogues

bool QstActionDataAddDialog::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadWString("dialog", m_dialog);
}

void QstActionDataAddDialog::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->AddDialog(m_dialog);
}

void QstActionDataRemoveDialog::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->RemoveDialog();
}

bool QstActionDataEnableTheme::DoParce(const QstXmlElement& element)
{
    // All three attributes are required, "enabled" included: leaving it out fails the parse
    // instead of falling back to false.
    return QstActionData::DoParce(element) && element.ReadWString("dialog", m_dialog) &&
           element.ReadWString("theme", m_theme) && element.ReadBool("enabled", m_enabled);
}

void QstActionDataEnableTheme::Run(QstActor* actor, QstItem* caller)
{
    // Unlike AddDialog, this passes the caller on to the actor, as SetStartDialogText does.
    actor->EnableTheme(caller, m_dialog, m_theme, m_enabled);
}

bool QstActionDataSetStartDialogText::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadWString("dialog", m_dialog) &&
           element.ReadWString("text", m_text);
}

void QstActionDataSetStartDialogText::Run(QstActor* actor, QstItem* caller)
{
    actor->SetStartDialogText(caller, m_dialog, m_text);
}

// [SECTION] EnableTutorial

bool QstActionDataEnableTutorial::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadBool("enable", m_enable);
}

void QstActionDataEnableTutorial::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->EnableTutorial(m_enable);
}

} // namespace Sexy
