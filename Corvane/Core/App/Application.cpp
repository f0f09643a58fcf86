#include "Corvane/Core/App/Application.h"

namespace app
{

void Application::ShutdownThreads()
{
    for (base::Task* thread : m_threads)
        thread->Shutdown();
}

void Application::CollectFinishedThreads()
{
    for (auto it = m_threads.begin(); it != m_threads.end();)
    {
        base::Task* thread = *it;
        if (thread->IsFinished() && thread->IsTaskListEmpty())
        {
            it = m_threads.erase(it);
            if (thread->IsAutoDelete())
                delete thread;
        }
        else
        {
            ++it;
        }
    }
    // With no thread left the application task itself is done; the window task, its child,
    // keeps it in the tree.
    if (m_threads.empty())
        SetFinished(true);
}

CVResultEnum Application::DoUpdate(float /*dt*/)
{
    CollectFinishedThreads();
    return CV_OK;
}

bool Application::RegisterThread(base::Task* thread)
{
    m_threads.push_back(thread);
    return true;
}

bool Application::AreThreadsFinished() const
{
    for (const base::Task* thread : m_threads)
    {
        if (!thread->IsFinished() || !thread->IsTaskListEmpty())
            return false;
    }
    return true;
}

} // namespace app
