#pragma once

#include "Src/Game/quest/actions/QstActionOneShot.h"

#include <string>

namespace Sexy
{

class QstActionsGroupData;

// "AddProgress": the story's progress grows by one part.
class QstActionDataAddProgress : public QstActionDataOneShot<QstActionDataAddProgress, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    void Run(QstActor* actor, QstItem* caller);
};
using QstActionAddProgress = QstActionOneShot<QstActionDataAddProgress>;

// "AddCoin": the current scene keeps the coin number "num" for "item".
class QstActionDataAddCoin : public QstActionDataOneShot<QstActionDataAddCoin, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_item;
    int m_number = 0;
};
using QstActionAddCoin = QstActionOneShot<QstActionDataAddCoin>;

// What AddQuest and CompleteQuest share: an entry of the quest log by its "QuestLog" text and
// caption keys, with its own children as the group "<name>_OnDoneAddQuest" or
// "<name>_OnDoneCompleteQuest".
class QstActionDataQuest : public QstActionDataOneShot<QstActionDataQuest, kHitUseful>
{
public:
    QstActionDataQuest(std::wstring name, bool isCompleteQuest)
        : QstActionDataOneShot(std::move(name)), m_isCompleteQuest(isCompleteQuest)
    {
    }

    bool DoParce(const QstXmlElement& element) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    void Run(QstActor* actor, QstItem* caller);

    const bool m_isCompleteQuest;
    std::string m_id;
    std::wstring m_textId;
    std::wstring m_captionId;
    // Read by AddQuest only; a CompleteQuest passes true.
    bool m_complete = false;
    bool m_visible = false;
    std::wstring m_groupName;
    QstActionsGroupData* m_group = nullptr;
};
using QstActionQuest = QstActionOneShot<QstActionDataQuest>;

class QstActionDataAddQuest : public QstActionDataQuest
{
public:
    explicit QstActionDataAddQuest(std::wstring name) : QstActionDataQuest(std::move(name), false) {}
};
using QstActionAddQuest = QstActionQuest;

class QstActionDataCompleteQuest : public QstActionDataQuest
{
public:
    explicit QstActionDataCompleteQuest(std::wstring name) : QstActionDataQuest(std::move(name), true) {}
};
using QstActionCompleteQuest = QstActionQuest;

// "AddDialog": the dialogue becomes the actor's scene's current one and opens.
class QstActionDataAddDialog : public QstActionDataOneShot<QstActionDataAddDialog, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_dialog;
};
using QstActionAddDialog = QstActionOneShot<QstActionDataAddDialog>;

// "RemoveDialog": the current scene closes its dialogue and its top popup.
class QstActionDataRemoveDialog : public QstActionDataOneShot<QstActionDataRemoveDialog, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    void Run(QstActor* actor, QstItem* caller);
};
using QstActionRemoveDialog = QstActionOneShot<QstActionDataRemoveDialog>;

// "EnableTheme": a theme of a dialogue of the current scene on ("enabled" "1") or off.
class QstActionDataEnableTheme : public QstActionDataOneShot<QstActionDataEnableTheme, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_dialog;
    std::wstring m_theme;
    bool m_enabled = false;
};
using QstActionEnableTheme = QstActionOneShot<QstActionDataEnableTheme>;

// "SetStartDialogText": a dialogue of the current scene opens with another text.
class QstActionDataSetStartDialogText : public QstActionDataOneShot<QstActionDataSetStartDialogText, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_dialog;
    std::wstring m_text;
};
using QstActionSetStartDialogText = QstActionOneShot<QstActionDataSetStartDialogText>;

// "EnableTutorial": passes "enable" to the current scene's tutorial hook.
class QstActionDataEnableTutorial : public QstActionDataOneShot<QstActionDataEnableTutorial, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    bool m_enable = false;
};
using QstActionEnableTutorial = QstActionOneShot<QstActionDataEnableTutorial>;

} // namespace Sexy
