#include "Corvane/Core/Base/Task.h"

namespace base
{

Task::Task(bool autoDelete, bool autoShutdown, bool keepParentAlive, bool threadSafe)
    : m_autoShutdown(autoShutdown), m_autoDelete(autoDelete), m_keepParentAlive(keepParentAlive),
      m_lock(threadSafe ? std::make_unique<CriticalSection>() : nullptr)
{
}

Task::~Task() = default;

void Task::LockPending()
{
    if (m_lock)
        m_lock->Lock();
}

void Task::UnlockPending()
{
    if (m_lock)
        m_lock->Unlock();
}

CVResultEnum Task::Update(float dt)
{
    if (m_finished && m_children.empty())
        return CV_OK;

    if (!m_initialised)
    {
        m_initialised = true;
        if (CVResultEnum r = DoInitTask())
            return r;
    }
    if (CVResultEnum r = UpdateTasks(dt))
        return r;
    if (CVResultEnum r = DoUpdate(dt))
        return r;

    // The decision reads the pending list, which other threads fill, so it is taken under the lock:
    // a task added meanwhile keeps this one alive. Shutdown runs after the lock is released because
    // DoShutdown hooks (of this task and of its children) may add tasks to this one, and AddTask
    // takes the same lock, which is not recursive.
    LockPending();
    const bool shutDown = !m_stopping && m_pending.empty() && m_autoShutdown && !HasKeepAliveTasks();
    UnlockPending();
    if (shutDown)
        Shutdown();
    return CV_OK;
}

CVResultEnum Task::UpdateTasks(float dt)
{
    for (Task* child : m_children)
    {
        if (CVResultEnum r = child->Update(dt))
            return r;
    }

    LockPending();
    m_children.splice(m_children.end(), m_pending);
    UnlockPending();

    for (auto it = m_children.begin(); it != m_children.end();)
    {
        Task* child = *it;
        if (child->m_finished && child->m_children.empty())
        {
            it = m_children.erase(it);
            if (child->m_autoDelete)
                delete child;
        }
        else
        {
            ++it;
        }
    }
    return CV_OK;
}

bool Task::AddTask(Task* task)
{
    LockPending();
    m_pending.push_back(task);
    UnlockPending();
    return true;
}

void Task::Shutdown()
{
    ShutdownTasks();
    m_stopping = true;
    DoShutdown();
}

void Task::ShutdownTasks()
{
    for (Task* child : m_children)
        child->Shutdown();
}

bool Task::HasKeepAliveTasks() const
{
    for (const Task* child : m_children)
    {
        if (child->m_keepParentAlive)
            return true;
    }
    return false;
}

void Task::DeleteTasks()
{
    for (Task* child : m_children)
        delete child;
    m_children.clear();
}

} // namespace base
