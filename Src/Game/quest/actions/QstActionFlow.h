#pragma once

#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionData.h"
#include "Src/Game/quest/actions/QstActionsGroup.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Sexy
{

// What Wait and Shake share: a continuation group, made by name through the scene when their
// time is up, which they own, start and update until it is done.
class QstActionContinued : public QstAction
{
public:
    QstActionContinued(QstActionData* data, QstActor* actor, QstItem* caller, const QstRunActionCallback& run)
        : QstAction(data, actor, caller), m_run(run)
    {
    }

protected:
    // Makes and starts the continuation; without one (its name lost) the action ends with a line.
    void StartContinuation(const std::wstring& name);
    // The continuation's update; the action is done when it is.
    void UpdateContinuation(float dt);

    QstRunActionCallback m_run;
    std::unique_ptr<QstAction> m_continuation;
};

// "Wait": runs "<name>_WaitEnd" after a fixed or random time.
class QstActionDataWait : public QstActionData
{
public:
    using QstActionData::QstActionData;

    bool DoParce(const QstXmlElement& element) override;
    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;

    std::wstring m_continuationName;
    QstActionsGroupData* m_continuation = nullptr;
    float m_timeMin = 0.0f;
    float m_timeMax = 0.0f;
};

class QstActionWait : public QstActionContinued
{
public:
    using QstActionContinued::QstActionContinued;

    // The continuation while it runs, else the time left as "time_stay".
    bool DoSaveToProfile(QstXmlElement& writer) override;
    bool DoLoadFromProfile(const QstXmlElement& reader, const QstLoadActionCallback& load) override;
    void DoUpdate(float dt) override;
    void DoStart() override;

    float m_timeLeft = 0.0f;
};

// "Shake": the item's layers shake for "time" seconds, then "<name>_ShakeEnd" runs when the
// element has children.
class QstActionDataShake : public QstActionData
{
public:
    using QstActionData::QstActionData;

    bool DoParce(const QstXmlElement& element) override;
    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;

    std::wstring m_continuationName;
    QstActionsGroupData* m_continuation = nullptr;
    float m_time = 0.0f;
    std::wstring m_item;
    std::wstring m_state;
};

class QstActionShake : public QstActionContinued
{
public:
    using QstActionContinued::QstActionContinued;
    ~QstActionShake() override;

    void DoUpdate(float dt) override;
    void DoStart() override;

    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
    QstActor::ShakeList m_layers;
};

// "CheckState": its own children when every item is in its state, else its "Else" group.
class QstActionDataCheckState : public QstActionsGroupData
{
public:
    using QstActionsGroupData::QstActionsGroupData;

    bool DoParce(const QstXmlElement& element) override;
    // Always conditional.
    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;
    bool DoDerivedParceChildElement(const std::string& tag, const QstXmlElement& child, bool& taken) override;
    virtual bool DoIsHaveCondition() { return true; }

    // A condition on an item the scene lacks holds; it is logged once per item while the scene
    // lives, since the cursor tests it on every pointer move.
    bool IsConditionTrue(QstActor* actor);

    std::vector<std::pair<std::wstring, std::wstring>> m_conditions;
    QstActionsGroupData* m_else = nullptr;

private:
    std::set<std::wstring> m_reportedItems;
};

class QstActionCheckState : public QstActionsGroup
{
public:
    QstActionCheckState(QstActor* actor, QstItem* caller, QstActionDataCheckState* data,
                        const QstRunActionCallback& run, bool createChildren);

    bool DoSaveToProfile(QstXmlElement& writer) override;
    bool DoLoadFromProfile(const QstXmlElement& reader, const QstLoadActionCallback& load) override;
    void DoUpdate(float dt) override;
    void DoStart() override;

    QstActionDataCheckState* m_checkData;
    std::unique_ptr<QstAction> m_elseAction;
    bool m_isDoElse = false;
};

} // namespace Sexy
