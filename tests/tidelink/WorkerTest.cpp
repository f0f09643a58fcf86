/*
 * Checks how a CWorker runs, removes and cancels jobs, and how a CFetchJob loads files and URLs on
 * such a worker. Small job types write what happens to them into a shared journal, so that the
 * order of events can be compared as a list. A gate job keeps the worker busy while a test fills
 * the queue, which makes the outcome independent of thread timing. Fetch tests mostly go through
 * Start, Drain and then a look at the state and data, and give their counted reference back with
 * Release.
 */
#include "TidelinkFolders.h"

#include "Support/LoopbackHttp.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace
{

using namespace tidelink;

class WorkerTest : public TidelinkFolders
{
};

// What the jobs did, in order, from whichever thread.
struct SJournal
{
    // Guards lines, which the worker, the test and a helper thread all append to.
    std::mutex lock;
    std::vector<std::string> lines;
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        // The copy is made under the lock, so a caller can compare it while jobs go on writing.
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
};

// The queue is given the address of a job that lives on the test's stack. Jobs are declared after
// the worker and so destroyed before it, which is why a test drains or stops the worker before it
// ends.
struct SJob : IJob
{
    SJournal& journal;
    std::string name;
    SJob(SJournal& j, std::string n) : journal(j), name(std::move(n)) {}
    void Run() override { journal.Add("run " + name); }
    void Cancel() override { journal.Add("cancel " + name); }
};

// Holds the worker until opened.
struct SGate : SJob
{
    // Both semaphores start at 0: the first wait on each blocks until the other side has posted.
    KDThreadSem* entered = kdThreadSemCreate(0);
    KDThreadSem* open = kdThreadSemCreate(0);
    using SJob::SJob;
    // Valid only once Run has returned, because Run still uses both semaphores.
    ~SGate() override
    {
        kdThreadSemFree(entered);
        kdThreadSemFree(open);
    }
    void Run() override
    {
        // Posting before waiting is essential: the tests open the gate only after they have seen
        // this signal, so the reverse order would block both threads for good.
        kdThreadSemPost(entered);
        kdThreadSemWait(open);
        SJob::Run();
    }
};

TEST_F(WorkerTest, JobsRunInOrderAndDuplicatesOnlyWhenAsked)
{
    CWorker worker;
    SJournal journal;
    SGate gate(journal, "gate");
    SJob once(journal, "once");
    SJob twice(journal, "twice");
    ASSERT_TRUE(worker.Enqueue(&gate, false));
    // With the gate running, "once" is sure to be still queued when it is offered again. Otherwise
    // it might have run already, and the second Enqueue would have no duplicate to refuse.
    kdThreadSemWait(gate.entered);
    EXPECT_TRUE(worker.Enqueue(&once, false));
    EXPECT_FALSE(worker.Enqueue(&once, false));
    EXPECT_TRUE(worker.Enqueue(&twice, true));
    EXPECT_TRUE(worker.Enqueue(&twice, true));
    kdThreadSemPost(gate.open);
    Drain(worker);
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"run gate", "run once", "run twice", "run twice"}));
}

TEST_F(WorkerTest, RemovingAQueuedJobCancelsItAndARunningOneIsWaitedFor)
{
    CWorker worker;
    SJournal journal;
    SGate gate(journal, "gate");
    SJob queued(journal, "queued");
    worker.Enqueue(&gate, false);
    kdThreadSemWait(gate.entered);
    worker.Enqueue(&queued, false);
    worker.Remove(&queued);
    // Read without draining: Cancel has been called by the time Remove returns.
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"cancel queued"}));

    // The gate opens only after Remove has started waiting for it.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Written before the post, so it has to precede "run gate" in the journal.
        journal.Add("opening");
        kdThreadSemPost(gate.open);
    });
    worker.Remove(&gate);
    journal.Add("removed");
    opener.join();
    Drain(worker);
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"cancel queued", "opening", "run gate", "removed"}))
        << "a running job is not cancelled, and Remove returns after its Run";
}

TEST_F(WorkerTest, StopEndsAStalledTransferAndCancelsTheQueueNewestFirst)
{
    LoopbackHttp server(R"({"/stall": {"stall": true}})");
    ASSERT_TRUE(server.running());
    CWorker worker;
    SJournal journal;
    // The stalled fetch goes in first and occupies the worker, which keeps a, b and c queued until
    // Stop. The reference from new belongs to the test and is given back at the end.
    auto* stalled = new CFetchJob(&worker);
    stalled->Start(server.url("/stall").c_str());
    SJob a(journal, "a");
    SJob b(journal, "b");
    SJob c(journal, "c");
    for (SJob* job : {&a, &b, &c})
        worker.Enqueue(job, false);
    // The request is on its way once the server has seen it.
    for (int i = 0; i < 500 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives up after 500 rounds of 10 ms, about 5 s. Without this check, Stop might
    // meet a fetch that has not begun its transfer, and the abort would go untested.
    ASSERT_EQ(server.requests().size(), 1u);

    const auto before = std::chrono::steady_clock::now();
    worker.Stop();
    // Far below the transfer's own 20 s low-speed limit: only the abort can have ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_EQ(stalled->GetState(), CFetchJob::kFailed);
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"cancel c", "cancel b", "cancel a"}));
    EXPECT_FALSE(worker.Enqueue(&a, true)) << "a stopped worker takes nothing";
    stalled->Release();
}

// A fetch run to its end on a worker of its own.
struct SFetch
{
    // Has to stay ahead of job, whose initializer takes its address. Members are destroyed after
    // the destructor body, so the worker is still there when the job is released.
    CWorker worker;
    CFetchJob* job = new CFetchJob(&worker);
    explicit SFetch(const std::string& path)
    {
        job->Start(path.c_str());
        // Once the constructor returns, the result is final and can be read without further
        // waiting.
        Drain(worker);
    }
    ~SFetch() { job->Release(); }
};

TEST_F(WorkerTest, FetchesOfFiles)
{
    WriteFile(DataFile("empty.txt"), "");
    WriteFile(DataFile("one.txt"), "x");
    // The explicit length is needed: as a plain C string this literal would end at its first byte
    // and give an empty file.
    WriteFile(DataFile("nul.txt"), std::string("\0abc", 4));
    WriteFile(DataFile("chunks.txt"), std::string(2500, 'c'));
    WriteFile(DataFile("big.bin"), "");
    // Gives the file a size one byte above the limit without writing its content.
    std::filesystem::resize_file(DataFile("big.bin"), CFetchJob::kMaxSize + 1);
    // An empty file and one that begins with a zero byte count as failures, just like a missing or
    // oversized one, and all of them report size 0.
    struct Row
    {
        const char* path;
        int state;
        KDsize size;
    } const rows[] = {
        {"data/empty.txt", CFetchJob::kFailed, 0},
        {"data/one.txt", CFetchJob::kDone, 1},
        {"data/nul.txt", CFetchJob::kFailed, 0},
        {"data/chunks.txt", CFetchJob::kDone, 2500},
        {"data/missing.txt", CFetchJob::kFailed, 0},
        {"data/big.bin", CFetchJob::kFailed, 0},
    };
    for (const Row& row : rows)
    {
        SFetch fetch(row.path);
        EXPECT_EQ(fetch.job->GetState(), row.state) << row.path;
        EXPECT_EQ(fetch.job->GetSize(), row.size) << row.path;
        if (row.state == CFetchJob::kDone)
        {
            ASSERT_NE(fetch.job->GetData(), nullptr);
            // A zero stands right behind the data and is not part of the size: for 2500 bytes it
            // is at index 2500. This is what lets text be read as a C string.
            EXPECT_EQ(fetch.job->GetData()[row.size], '\0') << row.path;
        }
    }

    SFetch one("data/one.txt");
    EXPECT_STREQ(one.job->GetData(), "x");
    // Both the file's content and the path of the second Start differ from the first, so a reload
    // of either would show.
    WriteFile(DataFile("one.txt"), "changed");
    one.job->Start("data/chunks.txt");
    Drain(one.worker);
    EXPECT_STREQ(one.job->GetData(), "x") << "a second Start does nothing";
}

TEST_F(WorkerTest, FetchesOfUrlsAndRefusedContent)
{
    LoopbackHttp server(R"({"/a": {"body": "hello"}, "/gone": {"status": 404, "body": "no"}})");
    ASSERT_TRUE(server.running());
    SFetch hello(server.url("/a"));
    EXPECT_EQ(hello.job->GetState(), CFetchJob::kDone);
    EXPECT_STREQ(hello.job->GetData(), "hello");
    // The reply has a body, but the 404 status alone makes the fetch fail.
    SFetch gone(server.url("/gone"));
    EXPECT_EQ(gone.job->GetState(), CFetchJob::kFailed);

    struct SPicky final : CFetchJob
    {
        using CFetchJob::CFetchJob;
        // Returning false turns a fetch that was read without trouble into a failed one, as "bad"
        // does here.
        bool OnData(const char* data) override { return std::strcmp(data, "good") == 0; }
    };
    WriteFile(DataFile("bad.txt"), "bad");
    CWorker worker;
    auto* picky = new SPicky(&worker);
    picky->Start("data/bad.txt");
    Drain(worker);
    EXPECT_EQ(picky->GetState(), CFetchJob::kFailed);
    picky->Release();
}

TEST_F(WorkerTest, AFetchWithoutAWorkerFailsAndOneOutlivingItsWorkerGoesQuietly)
{
    auto* orphan = new CFetchJob;
    orphan->Start("data/whatever");
    // Read straight after Start, so the failure has to be set within that call.
    EXPECT_EQ(orphan->GetState(), CFetchJob::kFailed) << "no library worker: it must not stay loading";
    orphan->Release();

    WriteFile(DataFile("one.txt"), "x");
    auto* worker = new CWorker;
    auto* job = new CFetchJob(worker);
    // The count goes from 1 to 2. The extra reference keeps the job readable after the first
    // Release below.
    EXPECT_EQ(job->AddRef(), 2u);
    job->Start("data/one.txt");
    Drain(*worker);
    // The job still refers to this worker, so from here on neither Release nor GetState may depend
    // on it.
    delete worker;
    EXPECT_EQ(job->Release(), 1u);
    EXPECT_EQ(job->GetState(), CFetchJob::kDone);
    EXPECT_EQ(job->Release(), 0u);
}

} // namespace
