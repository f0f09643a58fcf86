#pragma once

// The library's one background thread and the job that reads a file or URL into memory. Jobs run
// one at a time in the order they were queued; the worker never owns them.

#include "tidelink/RefCounted.h"
#include "tidelink/kd/kd.h"

#include <vector>

namespace tidelink
{

class IJob
{
public:
    virtual ~IJob() = default;
    // The work, on the worker thread.
    virtual void Run() = 0;
    // Taken out of the queue before it ran.
    virtual void Cancel() = 0;
};

class CWorker
{
public:
    // Starts the thread "tidelink_worker"; when its lock or condition cannot be made the worker is
    // stopped from the start and takes no job.
    CWorker();
    virtual ~CWorker();
    CWorker(const CWorker&) = delete;
    CWorker& operator=(const CWorker&) = delete;

    // False when stopped, or when the job is queued already and duplicates are not wanted.
    bool Enqueue(IJob* job, bool allowDuplicates);
    // Afterwards the job is neither queued (it got its Cancel) nor running (a running one is waited
    // for, without Cancel).
    void Remove(IJob* job);
    // Ends every running transfer, joins the thread and cancels what is still queued, newest first.
    void Stop();
    bool IsStopped();
    // Remove on a worker that may be gone already (a job released after the library stopped).
    static void RemoveIfAlive(CWorker* worker, IJob* job);

private:
    static void* ThreadMain(void* self);
    void Loop();

    bool m_stopped = false;
    KDThreadMutex* m_lock = nullptr;
    KDThreadCond* m_wake = nullptr;
    KDThreadCond* m_idle = nullptr; // signalled whenever a job's Run has returned
    KDThread* m_thread = nullptr;
    IJob* m_current = nullptr;
    std::vector<IJob*> m_queue;
};

// What a fetch's users hold.
class IRequest
{
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual int GetState() = 0;

protected:
    virtual ~IRequest() = default;
};

// Reads one file or URL whole on the worker. Reference-counted: born with one reference, gone with
// the last Release. Subclasses read the content in OnData.
class CFetchJob : public IJob, public IRequest, private CRefCounted
{
public:
    enum EState
    {
        kIdle,
        kLoading,
        kDone,
        kFailed
    };

    // Bigger content fails: it could only be a fault or a hostile answer.
    static constexpr KDsize kMaxSize = 32u << 20;

    // Runs on the given worker, or on the library's when null.
    explicit CFetchJob(CWorker* worker = nullptr);
    CFetchJob(const CFetchJob&) = delete;
    CFetchJob& operator=(const CFetchJob&) = delete;

    unsigned long AddRef() override { return AddReference(); }
    unsigned long Release() override { return DropReference(); }
    int GetState() override;

    // Once only: later calls do nothing.
    void Start(const char* path);
    // Instead of Start, for a fetch that has nowhere to go: failed at once, never queued.
    void FailAtOnce();
    // The content followed by a zero byte once loaded, else null.
    const char* GetData();
    // The content's length without the zero byte.
    KDsize GetSize();

    void Run() override;
    void Cancel() override;

protected:
    ~CFetchJob() override;
    // The content, under the job's lock, on the worker; false makes the fetch fail.
    virtual bool OnData(const char* data);

private:
    // Off the worker before any part of the object goes: OnData may be a subclass's.
    void OnLastRelease() override;
    void Lock();
    void Unlock();

    KDThreadMutex* m_lock;
    CWorker* m_worker;
    std::vector<char> m_path;
    int m_state = kIdle;
    std::vector<char> m_buffer;
    const char* m_data = nullptr;
};

} // namespace tidelink
