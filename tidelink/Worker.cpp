/*
 * Runs queued jobs one after another on a background thread, and implements the fetch that reads a
 * file or URL into memory there. CFetchJob::Start marks the job as loading and queues it; the loop
 * takes it out and calls Run, which stores the bytes and the final state under the job's own lock.
 * The queue holds bare pointers, so a job has to be taken off the worker before it is destroyed.
 * Where both locks are held, the worker's is taken first, as when Remove calls Cancel.
 */
#include "tidelink/Worker.h"

#include "tidelink/Context.h"
#include "tidelink/kd/KDFileSystem.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tidelink
{
namespace
{

// Workers not yet destroyed: a job that outlives its worker (a page released after the library
// stopped) must not reach into freed memory. Workers are destroyed on the owner thread only, which
// is also where jobs are released, so a worker found here stays alive for the Remove that follows.
std::mutex g_liveLock;
std::vector<CWorker*> g_live;

} // namespace

// A null worker, as in a fetch that was never started without one, is not in the list, so the call
// does nothing. Remove runs after g_liveLock is released because it can wait for a running job.
void CWorker::RemoveIfAlive(CWorker* worker, IJob* job)
{
    bool alive = false;
    {
        std::lock_guard<std::mutex> guard(g_liveLock);
        alive = std::find(g_live.begin(), g_live.end(), worker) != g_live.end();
    }
    if (alive)
        worker->Remove(job);
}

CWorker::CWorker()
{
    m_lock = kdThreadMutexCreate(nullptr);
    m_wake = kdThreadCondCreate(nullptr);
    m_idle = kdThreadCondCreate(nullptr);
    // If any of the three is null the thread is not started, and the null m_thread then marks the
    // worker stopped.
    if (m_lock && m_wake && m_idle)
        m_thread = kdThreadCreate(nullptr, ThreadMain, this);
    if (!m_thread)
    {
        kdLogMessagefKHR("[tidelink] error: the worker thread did not start\n");
        m_stopped = true;
    }
    std::lock_guard<std::mutex> guard(g_liveLock);
    g_live.push_back(this);
}

CWorker::~CWorker()
{
    Stop();
    std::lock_guard<std::mutex> guard(g_liveLock);
    g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
}

void* CWorker::ThreadMain(void* self)
{
    static_cast<CWorker*>(self)->Loop();
    return nullptr;
}

void CWorker::Loop()
{
    kdThreadSetName("tidelink_worker");
    for (;;)
    {
        kdThreadMutexLock(m_lock);
        // Tested in a loop because a condition wait may return without a signal.
        while (!m_stopped && m_queue.empty())
            kdThreadCondWait(m_wake, m_lock);
        // Stopping wins over waiting jobs: they stay in the queue for Stop to cancel after the
        // join.
        if (m_stopped)
        {
            kdThreadMutexUnlock(m_lock);
            return;
        }
        IJob* job = m_queue.front();
        m_queue.erase(m_queue.begin());
        m_current = job;
        kdThreadMutexUnlock(m_lock);

        // Run is called without the lock, so other threads can queue and remove jobs during a long
        // transfer; m_current tells Remove that this one is still in use.
        job->Run();

        kdThreadMutexLock(m_lock);
        m_current = nullptr;
        kdThreadCondBroadcast(m_idle);
        kdThreadMutexUnlock(m_lock);
    }
}

bool CWorker::Enqueue(IJob* job, bool allowDuplicates)
{
    if (!m_lock)
        return false;
    kdThreadMutexLock(m_lock);
    bool queued = false;
    if (!m_stopped &&
        (allowDuplicates || std::find(m_queue.begin(), m_queue.end(), job) == m_queue.end()))
    {
        m_queue.push_back(job);
        kdThreadCondSignal(m_wake);
        queued = true;
    }
    kdThreadMutexUnlock(m_lock);
    return queued;
}

void CWorker::Remove(IJob* job)
{
    if (!m_lock)
        return;
    kdThreadMutexLock(m_lock);
    const auto queued = std::find(m_queue.begin(), m_queue.end(), job);
    if (queued != m_queue.end())
    {
        job->Cancel();
        m_queue.erase(queued);
    }
    // A job that removes itself from inside its own Run would wait for itself.
    const bool onWorker = m_thread && kdThreadEqual(m_thread, kdThreadSelf());
    // The loop may already have begun another job when this thread wakes, so the test is for this
    // job and not for an idle worker.
    while (m_current == job && !onWorker)
        kdThreadCondWait(m_idle, m_lock);
    kdThreadMutexUnlock(m_lock);
}

bool CWorker::IsStopped()
{
    if (!m_lock)
        return true;
    kdThreadMutexLock(m_lock);
    const bool stopped = m_stopped;
    kdThreadMutexUnlock(m_lock);
    return stopped;
}

void CWorker::Stop()
{
    if (m_lock && m_thread)
    {
        // m_stopped is set before the transfers are aborted, so the loop cannot take up another
        // job once the aborted one returns.
        kdThreadMutexLock(m_lock);
        m_stopped = true;
        kdThreadCondSignal(m_wake);
        kdThreadMutexUnlock(m_lock);
        // A stalled server must not hold the game at exit.
        kdHttpAbortAll();
        kdThreadJoin(m_thread, nullptr);
        m_thread = nullptr;
    }
    m_stopped = true;
    m_current = nullptr;
    // The thread has been joined by now, so the queue is emptied without the lock.
    while (!m_queue.empty())
    {
        IJob* job = m_queue.back();
        m_queue.pop_back();
        job->Cancel();
    }
    m_queue.shrink_to_fit();
    if (m_idle)
        kdThreadCondFree(m_idle);
    if (m_wake)
        kdThreadCondFree(m_wake);
    if (m_lock)
        kdThreadMutexFree(m_lock);
    // The null lock makes later Enqueue, Remove and IsStopped calls return early, and lets the
    // destructor call Stop a second time.
    m_idle = nullptr;
    m_wake = nullptr;
    m_lock = nullptr;
}

CFetchJob::CFetchJob(CWorker* worker) : m_lock(kdThreadMutexCreate(nullptr)), m_worker(worker) {}

CFetchJob::~CFetchJob()
{
    CWorker::RemoveIfAlive(m_worker, this);
    if (m_lock)
        kdThreadMutexFree(m_lock);
}

void CFetchJob::OnLastRelease()
{
    CWorker::RemoveIfAlive(m_worker, this);
}

void CFetchJob::Lock()
{
    if (m_lock)
        kdThreadMutexLock(m_lock);
}

void CFetchJob::Unlock()
{
    if (m_lock)
        kdThreadMutexUnlock(m_lock);
}

int CFetchJob::GetState()
{
    Lock();
    const int state = m_state;
    Unlock();
    return state;
}

const char* CFetchJob::GetData()
{
    Lock();
    const char* data = m_data;
    Unlock();
    return data;
}

KDsize CFetchJob::GetSize()
{
    Lock();
    const KDsize size = m_data ? m_buffer.size() - 1 : 0;
    Unlock();
    return size;
}

void CFetchJob::Start(const char* path)
{
    Lock();
    if (m_state != kIdle)
    {
        Unlock();
        return;
    }
    m_state = kLoading;
    // The terminating zero is copied too, since Run passes the bytes to kdFopen as a string:
    // "a.txt" takes 6 bytes.
    m_path.assign(path, path + std::strlen(path) + 1);
    if (!m_worker)
        m_worker = Context().worker;
    CWorker* worker = m_worker;
    // Released before Enqueue takes the worker's lock, because Remove takes the two in the
    // opposite order.
    Unlock();
    // Without a worker the fetch would stay loading for ever.
    if (!worker || !worker->Enqueue(this, true))
    {
        Lock();
        m_state = kFailed;
        Unlock();
    }
}

void CFetchJob::FailAtOnce()
{
    Lock();
    if (m_state == kIdle)
        m_state = kFailed;
    Unlock();
}

void CFetchJob::Run()
{
    Lock();
    const std::vector<char> path = m_path;
    Unlock();
    std::vector<char> buffer;
    bool tooBig = false;
    KDFile* file = path.empty() ? nullptr : kdFopen(path.data(), "r");
    if (file)
    {
        char chunk[1024];
        for (KDsize n; (n = kdFread(chunk, 1, sizeof chunk, file)) > 0;)
        {
            // Content of exactly kMaxSize bytes still passes; one byte more fails the fetch.
            if (buffer.size() + n > kMaxSize)
            {
                tooBig = true;
                break;
            }
            buffer.insert(buffer.end(), chunk, chunk + n);
            if (kdFerror(file))
                break;
        }
        kdFclose(file);
    }
    // Added even when nothing was read, so m_buffer[0] below exists; empty content therefore
    // counts as a failure.
    buffer.push_back('\0');
    if (tooBig)
        kdLogMessagefKHR("[tidelink] error: %s is over %zu bytes\n", path.data(), kMaxSize);

    Lock();
    m_buffer.swap(buffer);
    if (!file || tooBig || m_buffer[0] == '\0')
        m_state = kFailed;
    else
    {
        m_data = m_buffer.data();
        m_state = OnData(m_data) ? kDone : kFailed;
    }
    Unlock();
}

void CFetchJob::Cancel()
{
    Lock();
    // A fetch that is already done or failed keeps its result.
    if (m_state == kLoading)
        m_state = kFailed;
    Unlock();
}

bool CFetchJob::OnData(const char* /*data*/)
{
    return true;
}

} // namespace tidelink
