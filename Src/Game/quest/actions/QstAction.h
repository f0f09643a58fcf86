#pragma once

#include "Corvane/Core/Base/Delegate.h"

#include <string>

namespace Sexy
{

class QstAction;
class QstActionData;
class QstActor;
class QstItem;
class QstXmlElement;

// Rebuilds a running action from a saved "Action" element; null when it cannot.
using QstLoadActionCallback = base::Callback1<QstAction*, const QstXmlElement&>;

// One run of an action description. Whoever asked for it owns it and deletes it once it is
// done: the scene for kept actions, a group for its children, an action for the group it runs
// as its continuation. The description belongs to the scene's table and outlives it.
class QstAction
{
public:
    QstAction(QstActionData* data, QstActor* actor, QstItem* caller)
        : m_data(data), m_actor(actor), m_caller(caller)
    {
    }
    virtual ~QstAction() = default;
    QstAction(const QstAction&) = delete;
    QstAction& operator=(const QstAction&) = delete;

    // Writes action_data, is_done and, when there is one, caller (scene:item); kinds add their
    // own state.
    virtual bool DoSaveToProfile(QstXmlElement& writer);
    // Takes back the done flag; kinds add their own state. Nested "Action" elements are
    // dropped with a log line: only kinds that own running actions take them.
    virtual bool DoLoadFromProfile(const QstXmlElement& reader, const QstLoadActionCallback& load);
    virtual void DoUpdate(float /*dt*/) {}
    // Does the work, or begins it; sets the done flag when nothing is left.
    virtual void DoStart() = 0;

    QstActionData* GetData() const { return m_data; }
    QstActor* GetActor() const { return m_actor; }
    QstItem* GetCaller() const { return m_caller; }
    bool IsDone() const { return m_isDone; }

protected:
    // The base part of a load, for kinds that read their nested actions themselves.
    void LoadBase(const QstXmlElement& reader);

    QstActionData* m_data;
    QstActor* m_actor;
    QstItem* m_caller;
    bool m_isDone = false;
};

} // namespace Sexy
