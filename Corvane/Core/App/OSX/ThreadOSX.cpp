/*
 * Runs an engine thread's loop on a system thread. InitThread registers the thread and makes its
 * system thread, Start lets it run, and the system thread then enters Run.
 */
#include "Corvane/Core/App/OSX/ThreadOSX.h"

#include "Corvane/Core/App/Application.h"
#include "Platform/Foundation/NSAutoreleasePool.h"

void ThreadOSXProc::main()
{
    // A new system thread has no autorelease pool of its own, so one spans the whole loop.
    NSAutoreleasePool pool;
    mThread->Run();
    pool.drain();
}

namespace app
{

double GetThreadPriorityValue(EThreadPriority priority)
{
    switch (priority)
    {
    case THREAD_PRIORITY_LOWEST:
        return 0.0;
    case THREAD_PRIORITY_LOW:
        return 0.25;
    case THREAD_PRIORITY_NORMAL:
        return 0.5;
    case THREAD_PRIORITY_ABOVE_NORMAL:
        return 0.65;
    case THREAD_PRIORITY_HIGH:
        return 0.85;
    case THREAD_PRIORITY_HIGHEST:
        return 1.0;
    default:
        return 0.5;
    }
}

bool ThreadOSX::InitThread(EThreadPriority priority)
{
    // Registered before it can start, so the application already counts it when it looks for
    // finished threads.
    Application::Instance()->RegisterThread(this);
    CreateCocoaThread(priority);
    return true;
}

void ThreadOSX::CreateCocoaThread(EThreadPriority priority)
{
    m_thread = std::make_unique<ThreadOSXProc>(this);
    SetPriority(priority);
}

void ThreadOSX::Start()
{
    // Before InitThread or CreateCocoaThread there is nothing to start, and the call does nothing.
    if (m_thread)
        m_thread->start();
}

void ThreadOSX::SetPriority(EThreadPriority priority)
{
    if (m_thread)
        m_thread->setThreadPriority(GetThreadPriorityValue(priority));
}

} // namespace app
