#pragma once

#include "Corvane/Core/Base/CriticalSection.h"
#include "Corvane/Core/Base/Result.h"

#include <list>
#include <memory>

namespace base
{

// A node of the per-frame update tree. Children update before their parent; finished children
// leave the tree at the parent's next child step. Only AddTask may be called from other threads.
class Task
{
public:
    Task(bool autoDelete, bool autoShutdown, bool keepParentAlive, bool threadSafe);
    virtual ~Task();

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    CVResultEnum Update(float dt);
    bool AddTask(Task* task);
    void Shutdown();
    void ShutdownTasks();
    bool HasKeepAliveTasks() const;
    bool IsTaskListEmpty() const { return m_children.empty(); }
    void DeleteTasks();

    bool IsStopping() const { return m_stopping; }
    bool IsFinished() const { return m_finished; }
    bool IsInitialised() const { return m_initialised; }
    bool IsAutoDelete() const { return m_autoDelete; }
    bool IsAutoShutdown() const { return m_autoShutdown; }
    bool IsKeepParentAlive() const { return m_keepParentAlive; }

protected:
    virtual CVResultEnum DoInitTask() { return CV_OK; }
    virtual CVResultEnum DoUpdate(float /*dt*/) { return CV_OK; }
    virtual void DoShutdown() { m_finished = true; }

    CVResultEnum UpdateTasks(float dt);
    void SetFinished(bool finished) { m_finished = finished; }

private:
    void LockPending();
    void UnlockPending();

    bool m_stopping = false;
    bool m_finished = false;
    std::list<Task*> m_children;
    std::list<Task*> m_pending;
    bool m_autoShutdown;
    bool m_autoDelete;
    bool m_keepParentAlive;
    bool m_initialised = false;
    std::unique_ptr<CriticalSection> m_lock;
};

} // namespace base
