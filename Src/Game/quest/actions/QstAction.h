#pragma once

#include <functional>
#include <string>

namespace Sexy
{

class QstActionData;
class QstItem;
class QstXmlElement;

// Rebuilds a running action from a saved "Action" element.
using QstRestoreActionCallback = std::function<class QstAction*(QstXmlElement&)>;

// A running action. Whoever created it (or the scene, for kept actions) owns and deletes it.
class QstAction
{
public:
    QstAction(QstActionData* data, QstItem* caller) : m_data(data), m_caller(caller) {}
    virtual ~QstAction() = default;
    QstAction(const QstAction&) = delete;
    QstAction& operator=(const QstAction&) = delete;

    // Writes action_data, is_done and, when there is one, caller; kinds add their own state.
    virtual bool DoSaveToProfile(QstXmlElement& writer);
    virtual bool DoLoadFromProfile(QstXmlElement& /*reader*/, const QstRestoreActionCallback& /*restore*/)
    {
        return true;
    }
    virtual void DoUpdate(float /*dt*/) {}
    virtual void DoStart() {}

    QstActionData* GetData() const { return m_data; }
    QstItem* GetCaller() const { return m_caller; }
    bool IsDone() const { return m_isDone; }

protected:
    QstActionData* m_data;
    QstItem* m_caller;
    bool m_isDone = false;
};

} // namespace Sexy
