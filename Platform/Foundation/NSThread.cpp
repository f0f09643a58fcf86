/*
 * Runs main() on a thread of its own and keeps two atomic flags that other threads can poll.
 */
#include "Platform/Foundation/NSThread.h"

NSThread::~NSThread()
{
    join();
}

void NSThread::start()
{
    if (m_thread.joinable() || m_finished)
        return;
    m_executing = true;
    m_thread = std::thread(
        [this]
        {
            main();
            m_executing = false;
            m_finished = true;
        });
}

void NSThread::join()
{
    // Called from main() itself this does nothing, since a thread cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}
