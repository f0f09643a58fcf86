#pragma once

#include "Corvane/Core/App/ThreadBase.h"
#include "Platform/Foundation/NSThread.h"

#include <memory>

namespace app
{

class ThreadOSX;

} // namespace app

// The system thread that runs an engine thread's loop.
class ThreadOSXProc : public NSThread
{
public:
    explicit ThreadOSXProc(app::ThreadOSX* thread) : mThread(thread) {}
    void main() override;

private:
    app::ThreadOSX* mThread;
};

namespace app
{

// The priority value for the system thread: 0.0, 0.25, 0.5, 0.65, 0.85, 1.0; 0.5 for others.
double GetThreadPriorityValue(EThreadPriority priority);

class ThreadOSX : public ThreadBase
{
public:
    using ThreadBase::ThreadBase;

    // Registers with the application, makes the system thread and sets its priority.
    bool InitThread(EThreadPriority priority) override;
    // The same without the registration.
    void CreateCocoaThread(EThreadPriority priority);

    virtual void Start();
    virtual void SetPriority(EThreadPriority priority);

    ThreadOSXProc* GetCocoaThread() const { return m_thread.get(); }

private:
    std::unique_ptr<ThreadOSXProc> m_thread;
};

} // namespace app
