#pragma once

#include "Corvane/Core/Base/Task.h"

namespace app
{

enum EThreadPriority : int
{
    THREAD_PRIORITY_LOWEST = 0,
    THREAD_PRIORITY_LOW = 1,
    THREAD_PRIORITY_NORMAL = 2,
    THREAD_PRIORITY_ABOVE_NORMAL = 3,
    THREAD_PRIORITY_HIGH = 4,
    THREAD_PRIORITY_HIGHEST = 5,
};

// A task that owns a loop: it updates its own tree with the measured frame time until the tree
// is finished.
class ThreadBase : public base::Task
{
public:
    ThreadBase(bool autoDelete, bool autoShutdown, bool keepParentAlive, bool threadSafe)
        : base::Task(autoDelete, autoShutdown, keepParentAlive, threadSafe)
    {
    }

    virtual bool InitThread(EThreadPriority /*priority*/) { return true; }
    virtual void Run();

    void SetSkipUpdate(bool skip) { m_skipUpdate = skip; }
    bool IsSkipUpdate() const { return m_skipUpdate; }

private:
    bool m_skipUpdate = false;
};

} // namespace app
