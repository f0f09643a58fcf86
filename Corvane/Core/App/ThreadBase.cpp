#include "Corvane/Core/App/ThreadBase.h"

#include "Corvane/Core/App/FrameTimer.h"

#include <thread>

namespace app
{

void ThreadBase::Run()
{
    FrameTimer timer;
    timer.Start();
    while (!(IsFinished() && IsTaskListEmpty()))
    {
        timer.Tick();
        if (!m_skipUpdate)
            Update(timer.GetFrameTime());
        // Other threads (and the one that adds tasks here) get their turn.
        std::this_thread::yield();
    }
    timer.Tick();
}

} // namespace app
