#pragma once

#include <atomic>
#include <thread>

// A thread object: subclasses put their work in main(); start() runs it on a new thread.
class NSThread
{
public:
    NSThread() = default;
    virtual ~NSThread();

    NSThread(const NSThread&) = delete;
    NSThread& operator=(const NSThread&) = delete;

    void start();
    virtual void main() {}

    bool isExecuting() const { return m_executing; }
    bool isFinished() const { return m_finished; }

    // Kept for callers; the scheduler decides here.
    void setThreadPriority(double priority) { m_priority = priority; }
    double threadPriority() const { return m_priority; }

    // Waits for main() to return (also done by the destructor).
    void join();

private:
    std::thread m_thread;
    std::atomic<bool> m_executing{false};
    std::atomic<bool> m_finished{false};
    double m_priority = 0.5;
};
