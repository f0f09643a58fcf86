/*
 * Checks the life of a task tree: when hooks run, when children join and leave, and how errors and
 * shutdown travel. An added task is pending at first, joins after the parent's pass over its
 * present children, and gets its first update in the next pass. Probe logs each hook to a journal
 * shared by the tree, and tests compare whole journals, so extra calls fail as well as missing
 * ones. The last test adds tasks from a second thread while the tree is updating.
 */
#include "Corvane/Core/Base/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// A task that records its hooks into a shared journal.
class Probe : public base::Task
{
public:
    Probe(std::string name, std::vector<std::string>* journal, bool autoDelete = false, bool autoShutdown = false,
          bool keepParentAlive = false, bool threadSafe = true)
        : Task(autoDelete, autoShutdown, keepParentAlive, threadSafe), m_name(std::move(name)), m_journal(journal)
    {
    }
    ~Probe() override
    {
        if (deleted)
            *deleted = true;
    }

    CVResultEnum initResult = CV_OK;
    CVResultEnum updateResult = CV_OK;
    std::function<void()> onUpdate;
    std::function<void()> onShutdown;
    // Lets a test learn of a deletion once the object is gone; the flag must outlive the probe.
    bool* deleted = nullptr;
    bool finishOnShutdown = true;

    void Finish() { SetFinished(true); }

protected:
    CVResultEnum DoInitTask() override
    {
        // Logged before the result is returned, so a failing hook shows in the journal too.
        m_journal->push_back(m_name + ".init");
        return initResult;
    }
    CVResultEnum DoUpdate(float) override
    {
        m_journal->push_back(m_name + ".update");
        if (onUpdate)
            onUpdate();
        return updateResult;
    }
    void DoShutdown() override
    {
        m_journal->push_back(m_name + ".shutdown");
        if (onShutdown)
            onShutdown();
        // Without the base call the task stays unfinished and later updates still do work, as the
        // auto-shutdown hook test needs.
        if (finishOnShutdown)
            Task::DoShutdown();
    }

private:
    std::string m_name;
    std::vector<std::string>* m_journal;
};

using Journal = std::vector<std::string>;

TEST(Task, UpdatesChildrenDepthFirstBeforeParent)
{
    Journal j;
    Probe root("root", &j), a("a", &j), b("b", &j), a1("a1", &j);
    root.AddTask(&a);
    root.AddTask(&b);
    // a1 waits inside a, which has not joined root yet. Each level costs one update: root runs in
    // the first, a in the second and a1 in the third.
    a.AddTask(&a1);
    root.Update(1.0f); // children join at this step, first updated at the next
    EXPECT_EQ(j, (Journal{"root.init", "root.update"}));
    j.clear();
    root.Update(1.0f);
    EXPECT_EQ(j, (Journal{"a.init", "a.update", "b.init", "b.update", "root.update"}));
    j.clear();
    root.Update(1.0f);
    EXPECT_EQ(j, (Journal{"a1.init", "a1.update", "a.update", "b.update", "root.update"}));
}

TEST(Task, FinishedChildlessTaskIsANoOp)
{
    Journal j;
    Probe t("t", &j);
    t.Update(0);
    t.Shutdown();
    j.clear();
    EXPECT_EQ(t.Update(0), CV_OK);
    EXPECT_TRUE(j.empty());
}

TEST(Task, FailedInitIsNotRepeated)
{
    Journal j;
    Probe t("t", &j);
    t.initResult = CVResultEnum(7);
    EXPECT_EQ(t.Update(0), 7);
    // A failed init still counts as done: its error is returned once, and the next update goes
    // straight to DoUpdate.
    EXPECT_TRUE(t.IsInitialised());
    j.clear();
    EXPECT_EQ(t.Update(0), CV_OK);
    EXPECT_EQ(j, (Journal{"t.update"}));
}

TEST(Task, ChildFailureAbortsThePass)
{
    Journal j;
    Probe root("root", &j), bad("bad", &j), next("next", &j), late("late", &j);
    bad.updateResult = CVResultEnum(3);
    root.AddTask(&bad);
    root.AddTask(&next);
    root.Update(0);
    // Added after bad and next have joined, so late is still pending when the pass fails.
    root.AddTask(&late);
    j.clear();
    EXPECT_EQ(root.Update(0), 3);
    EXPECT_EQ(j, (Journal{"bad.init", "bad.update"})); // no sibling, no parent DoUpdate, no join
    EXPECT_TRUE(root.HasKeepAliveTasks() == false);
    bad.updateResult = CV_OK;
    j.clear();
    root.Update(0);
    // bad is not initialised again, and next gets its init only now because the failure came
    // before its turn. late joins in this pass but does not run yet.
    EXPECT_EQ(j, (Journal{"bad.update", "next.init", "next.update", "root.update"}));
}

TEST(Task, ChildAddedDuringChildPassJoinsButWaitsForNextUpdate)
{
    Journal j;
    Probe root("root", &j), a("a", &j), added("added", &j);
    root.AddTask(&a);
    root.Update(0);
    // The first update joins a and the second initialises it, so the journal checked below holds
    // updates only.
    root.Update(0);
    bool once = true;
    a.onUpdate = [&] {
        // The hook runs again in the second checked pass; the exchange makes sure the task is
        // added just once.
        if (std::exchange(once, false))
            root.AddTask(&added);
    };
    j.clear();
    root.Update(0);
    EXPECT_EQ(j, (Journal{"a.update", "root.update"}));
    EXPECT_FALSE(root.IsTaskListEmpty());
    j.clear();
    root.Update(0);
    EXPECT_EQ(j, (Journal{"a.update", "added.init", "added.update", "root.update"}));
}

TEST(Task, FinishedChildIsRemovedAndDeletedOnlyWithAutoDelete)
{
    Journal j;
    bool keptDeleted = false, ownedDeleted = false;
    Probe root("root", &j);
    Probe kept("kept", &j);
    // Allocated because the tree deletes it; a task with autoDelete must not live on the stack as
    // kept does.
    auto* owned = new Probe("owned", &j, /*autoDelete*/ true);
    kept.deleted = &keptDeleted;
    owned->deleted = &ownedDeleted;
    root.AddTask(&kept);
    root.AddTask(owned);
    root.Update(0);
    // The hooks are set after both have joined, so each finishes in its own update during the
    // child pass.
    kept.onUpdate = [&] { kept.Finish(); };
    owned->onUpdate = [&] { owned->Finish(); };
    root.Update(0); // both finish during the child pass and are removed in the same step
    EXPECT_TRUE(root.IsTaskListEmpty());
    EXPECT_FALSE(keptDeleted);
    EXPECT_TRUE(ownedDeleted);
}

TEST(Task, KeepAliveChildHoldsAutoShutdownParentUntilRemoved)
{
    Journal j;
    Probe root("root", &j, false, /*autoShutdown*/ true);
    Probe child("child", &j, false, false, /*keepParentAlive*/ true);
    root.AddTask(&child);
    root.Update(0);
    EXPECT_FALSE(root.IsStopping()); // the pending child counts: it was added before the test
    root.Update(0);
    EXPECT_FALSE(root.IsStopping());
    child.onUpdate = [&] { child.Finish(); };
    // The child finishes and is removed in this child step, so the parent ends in this update.
    root.Update(0);
    EXPECT_TRUE(root.IsStopping());
    EXPECT_TRUE(root.IsFinished());
}

TEST(Task, FinishedButUnremovedKeepAliveChildStillCounts)
{
    Journal j;
    Probe root("root", &j, false, true);
    Probe child("child", &j, false, false, true);
    Probe grandchild("grandchild", &j);
    root.AddTask(&child);
    child.AddTask(&grandchild);
    root.Update(0);
    // Update one joins child to root, and update two joins grandchild to child, which child needs
    // to outstay its own finish.
    root.Update(0);
    child.Finish(); // finished but still has a child: stays in the list
    root.Update(0);
    EXPECT_FALSE(root.IsStopping());
}

TEST(Task, AutoShutdownWithoutChildrenEndsAfterFirstUpdate)
{
    Journal j;
    Probe t("t", &j, false, true);
    t.Update(0);
    // The shutdown follows in the same Update call as the first DoUpdate.
    EXPECT_EQ(j, (Journal{"t.init", "t.update", "t.shutdown"}));
}

TEST(Task, TaskAddedDuringOwnUpdatePreventsAutoShutdown)
{
    Journal j;
    Probe root("root", &j, false, true), late("late", &j);
    bool once = true;
    root.onUpdate = [&] {
        if (std::exchange(once, false))
            root.AddTask(&late);
    };
    root.Update(0);
    // The hook runs before the auto-shutdown test, so the new task holds root back even though it
    // lacks the keep-alive flag.
    EXPECT_FALSE(root.IsStopping());
}

TEST(Task, ShutdownIsDepthFirstAndNotIdempotent)
{
    Journal j;
    Probe root("root", &j), a("a", &j), a1("a1", &j), b("b", &j);
    root.AddTask(&a);
    root.AddTask(&b);
    a.AddTask(&a1);
    root.Update(0);
    // A second update is needed to bring a1 in; after one it would still be pending in a.
    root.Update(0);
    j.clear();
    root.Shutdown();
    // Runs every hook again although all tasks have finished, so a DoShutdown must bear being
    // called twice.
    root.Shutdown();
    const Journal once{"a1.shutdown", "a.shutdown", "b.shutdown", "root.shutdown"};
    Journal twice = once;
    // Copies from once, as inserting a vector's own range into itself is not allowed.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(j, twice);
}

TEST(Task, PendingChildrenDoNotCountAsJoined)
{
    Journal j;
    Probe root("root", &j), child("child", &j);
    root.AddTask(&child);
    EXPECT_TRUE(root.IsTaskListEmpty());
}

TEST(Task, AutoShutdownHookMayAddTasksToTheSameTask)
{
    // The auto-shutdown of a thread-safe task must not hold its pending lock while DoShutdown runs.
    Journal j;
    Probe root("root", &j, false, true, false, /*threadSafe*/ true), late("late", &j);
    root.finishOnShutdown = false;
    root.onShutdown = [&] { root.AddTask(&late); };
    root.Update(0);
    EXPECT_EQ(j, (Journal{"root.init", "root.update", "root.shutdown"}));
    j.clear();
    root.Update(0);
    // root was not finished by its shutdown, so this update could still join the task added in the
    // hook.
    EXPECT_FALSE(root.IsTaskListEmpty());
}

TEST(Task, DeleteTasksDeletesJoinedChildren)
{
    Journal j;
    bool deleted = false;
    Probe root("root", &j);
    auto* child = new Probe("child", &j);
    child->deleted = &deleted;
    root.AddTask(child);
    root.Update(0);
    // Deletes the child although it was made without autoDelete, so call this only when all joined
    // children are on the heap.
    root.DeleteTasks();
    EXPECT_TRUE(deleted);
}

TEST(Task, AnotherThreadAddsTasksWhileTheTreeUpdates)
{
    // Counts its own steps, so that a task lost or joined twice shows in the totals.
    class Counter : public base::Task
    {
    public:
        // Not thread-safe, which is enough because the other thread adds only to root, a
        // thread-safe Probe.
        Counter() : Task(false, false, false, false) {}
        int inits = 0;
        int updates = 0;

    protected:
        CVResultEnum DoInitTask() override
        {
            ++inits;
            return CV_OK;
        }
        CVResultEnum DoUpdate(float) override
        {
            ++updates;
            return CV_OK;
        }
    };

    Journal j;
    Probe root("root", &j);
    constexpr int kTasks = 2000;
    std::vector<std::unique_ptr<Counter>> tasks;
    for (int i = 0; i < kTasks; ++i)
        tasks.push_back(std::make_unique<Counter>());

    std::atomic<bool> done{false};
    std::thread adder([&] {
        for (auto& t : tasks)
            root.AddTask(t.get());
        // Set after the last AddTask, so when the loop below ends every task is at least pending.
        done = true;
    });
    while (!done)
        root.Update(0.0f);
    adder.join();
    // The last pending tasks join at this update and are first updated at the next.
    root.Update(0.0f);
    root.Update(0.0f);

    // Takes a pointer to member, so one helper sums either counter.
    const auto total = [&](int Counter::*field)
    {
        int sum = 0;
        for (auto& t : tasks)
            sum += (*t).*field;
        return sum;
    };
    EXPECT_EQ(total(&Counter::inits), kTasks) << "every task joined and was initialised once";
    // How many updates have run so far depends on thread timing, so only the growth over one
    // further pass is checked: 2000 if each task is in the tree once, more if one joined twice.
    const int updates = total(&Counter::updates);
    root.Update(0.0f);
    EXPECT_EQ(total(&Counter::updates) - updates, kTasks) << "each task is in the tree exactly once";
}

} // namespace
