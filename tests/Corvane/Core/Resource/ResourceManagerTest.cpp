/*
 * Checks that the resource manager keeps one object for each type and name, and that the handles
 * it gives out share a count. The last release unloads the object if it is loaded, removes its
 * entry and deletes it. The test resource writes its steps to a global journal, whose other fields
 * decide the results of those steps, so a test can compare the exact order of events. Journal and
 * captured log lines are shared by the tests and emptied in SetUp, while the log outputs are
 * registered once for the suite.
 */
#include "Corvane/Core/Resource/ResourceManager.h"

#include "Corvane/Core/Base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records what happened to every instance; the knobs make the next steps fail.
struct Journal
{
    // In the order they happened, each as a verb and the resource's name.
    std::vector<std::wstring> events;
    // Read at the moment a step runs, so a test may change it and the results below between two
    // calls.
    bool failInit = false;
    CVResultEnum loadResult = CV_OK;
    CVResultEnum unloadResult = CV_OK;
};
Journal g_journal;

class Probe : public resource::Resource
{
public:
    // The base part that holds the name is still alive in this destructor, so the name can be
    // recorded.
    ~Probe() override { g_journal.events.push_back(L"delete " + GetName()); }
    // Passes the pointer with its exact type, because that type selects the table to remove from.
    CVResultEnum RemoveFromManager() override { return resource::RemoveFromManagerAs(this); }

protected:
    CVResultEnum DoInit() override { return g_journal.failInit ? CV_FAIL : CV_OK; }
    CVResultEnum DoLoad() override
    {
        // Recorded before the result is returned, so a failed load leaves an event too.
        g_journal.events.push_back(L"load " + GetName());
        return g_journal.loadResult;
    }
    CVResultEnum DoUnload() override
    {
        g_journal.events.push_back(L"unload " + GetName());
        return g_journal.unloadResult;
    }
};

class DerivedProbe : public Probe
{
public:
    // Without this override the object would be looked up in the table of Probe, where it was
    // never entered.
    CVResultEnum RemoveFromManager() override { return resource::RemoveFromManagerAs(this); }
};

// Entries of the logs registered once for this program: plain text and HTML.
std::vector<std::wstring> g_plain, g_html;

class Capture : public base::LogOutput
{
public:
    // Keeps a reference, so the vector must live as long as the log output. That is why the
    // targets are globals.
    explicit Capture(std::vector<std::wstring>& to) : m_to(to) {}
    void Write(const std::wstring& text) override { m_to.push_back(text); }

private:
    std::vector<std::wstring>& m_to;
};

class ResourceManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Done once for the suite: registering in SetUp would add another output for each test,
        // and a line would then be captured several times.
        base::MainLog::Instance()->AddPlainTextLog(new Capture(g_plain));
        base::MainLog::Instance()->AddHTMLLog(new Capture(g_html));
    }
    void SetUp() override
    {
        g_journal = {};
        g_plain.clear();
        g_html.clear();
    }
    resource::ResourceManager& Manager() { return *resource::ResourceManager::Instance(); }
};

using Events = std::vector<std::wstring>;

TEST_F(ResourceManagerTest, SharesOneObjectPerNameAndForgetsItAfterTheLastRelease)
{
    auto a = Manager().Get<Probe>(L"shared");
    auto b = Manager().Get<Probe>(L"shared");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(*a.GetCount(), 2);
    EXPECT_FALSE(a->IsLoaded()) << "Get must not load";
    EXPECT_EQ(a->GetName(), L"shared");

    ASSERT_EQ(a->Load(), CV_OK);
    a.Release();
    EXPECT_EQ(*b.GetCount(), 1);
    // The first release only lowers the count; no unload may happen while b still holds the
    // object.
    EXPECT_TRUE(g_journal.events == Events({L"load shared"}));
    b.Release();
    EXPECT_TRUE(g_journal.events == Events({L"load shared", L"unload shared", L"delete shared"}));
    EXPECT_EQ(Manager().GetResMap<Probe>().count(L"shared"), 0u);

    auto c = Manager().Get<Probe>(L"shared");
    EXPECT_EQ(*c.GetCount(), 1) << "a new object after removal";
    EXPECT_FALSE(c->IsLoaded());
}

TEST_F(ResourceManagerTest, UnloadedObjectIsDeletedWithoutUnload)
{
    {
        // The closing brace releases the only handle. As the object was never loaded, the unload
        // step must be left out.
        auto a = Manager().Get<Probe>(L"never loaded");
    }
    EXPECT_TRUE(g_journal.events == Events({L"delete never loaded"}));
}

TEST_F(ResourceManagerTest, NamesDifferingInCaseAreTwoEntries)
{
    auto lower = Manager().Get<Probe>(L"case");
    auto upper = Manager().Get<Probe>(L"CASE");
    EXPECT_NE(lower.Get(), upper.Get());
    EXPECT_EQ(*lower.GetCount(), 1);
}

TEST_F(ResourceManagerTest, TablesArePerType)
{
    auto base = Manager().Get<Probe>(L"typed");
    auto derived = Manager().Get<DerivedProbe>(L"typed");
    // The cast brings both pointers to one type; objects of the same name in different tables must
    // be distinct.
    EXPECT_NE(static_cast<Probe*>(derived.Get()), base.Get());
}

TEST_F(ResourceManagerTest, FailedInitGivesEmptyHandleAndNoEntry)
{
    g_journal.failInit = true;
    auto h = Manager().Get<Probe>(L"bad init");
    EXPECT_FALSE(h);
    EXPECT_EQ(h.GetCount(), nullptr);
    EXPECT_EQ(Manager().GetResMap<Probe>().count(L"bad init"), 0u);
    // The name appears in the event, so the object had its name before the init step failed and
    // was then deleted.
    EXPECT_TRUE(g_journal.events == Events({L"delete bad init"}));
}

TEST_F(ResourceManagerTest, RemoveOfUnknownObjectDoesNothing)
{
    Probe stranger;
    // The object lives on the stack, so Remove must neither find nor delete it.
    EXPECT_EQ(Manager().Remove<Probe>(&stranger), CV_OK);
    // Checked while the object still exists, since its destructor adds an event.
    EXPECT_TRUE(g_journal.events.empty());
}

TEST_F(ResourceManagerTest, UnloadErrorKeepsTheEntryLoaded)
{
    auto h = Manager().Get<Probe>(L"sticky");
    Probe* object = h.Get();
    ASSERT_EQ(h->Load(), CV_OK);
    g_journal.unloadResult = CV_FAIL;
    // The failed unload has to stop the removal before the entry or the object goes, or the
    // pointer used next would dangle.
    EXPECT_EQ(Manager().Remove<Probe>(object), CV_FAIL);
    EXPECT_TRUE(object->IsLoaded());
    EXPECT_EQ(Manager().GetResMap<Probe>().count(L"sticky"), 1u);

    // Must be reset before the release, whose own unload would otherwise fail as well and keep the
    // entry.
    g_journal.unloadResult = CV_OK;
    h.Release();
    EXPECT_EQ(Manager().GetResMap<Probe>().count(L"sticky"), 0u);
}

TEST_F(ResourceManagerTest, LoadAndUnloadResults)
{
    auto h = Manager().Get<Probe>(L"steps");
    // A value other than the usual failure code, to show that the step's result comes back
    // unchanged.
    g_journal.loadResult = CVResultEnum(7);
    EXPECT_EQ(h->Load(), 7);
    EXPECT_FALSE(h->IsLoaded());

    g_journal.loadResult = CV_OK;
    EXPECT_EQ(h->Load(), CV_OK);
    EXPECT_EQ(h->Load(), CV_OK) << "a second load only logs";
    EXPECT_TRUE(h->IsLoaded());

    g_journal.unloadResult = CVResultEnum(3);
    EXPECT_EQ(h->UnLoad(), 3);
    EXPECT_TRUE(h->IsLoaded());
    g_journal.unloadResult = CV_OK;
    EXPECT_EQ(h->UnLoad(), CV_OK);
    EXPECT_EQ(h->UnLoad(), CV_OK) << "a second unload only logs";
    EXPECT_FALSE(h->IsLoaded());
    // Three calls each of Load and UnLoad give only two events each: the failed one and the
    // successful one. The repeated calls never reach the resource's own steps.
    EXPECT_TRUE(g_journal.events == Events({L"load steps", L"load steps", L"unload steps", L"unload steps"}));
    EXPECT_TRUE(g_plain == Events({L"Trying to Load already loaded resource 'steps'.\n",
                                   L"Trying to UnLoad already unloaded resource 'steps'.\n"}));
    ASSERT_EQ(g_html.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(g_html[0].rfind(L"<div class=\"block\">", 0), 0u) << "the block wrapper in HTML";
}

TEST_F(ResourceManagerTest, HandleCopiesMovesAndAssignments)
{
    auto a = Manager().Get<Probe>(L"handles");
    // Stays valid through the whole test because a holds on to its object until the end.
    int* count = a.GetCount();
    {
        resource::ResPtr<Probe> copy(a);
        EXPECT_EQ(*count, 2);
        // A move hands over the reference: the count stays at 2 and the source ends up empty.
        resource::ResPtr<Probe> moved(std::move(copy));
        EXPECT_EQ(*count, 2);
        EXPECT_FALSE(copy);
        resource::ResPtr<Probe> assigned;
        assigned = moved;
        EXPECT_EQ(*count, 3);
        // Self-assignment must leave both the object and its count of 3 alone.
        assigned = assigned;
        EXPECT_EQ(*count, 3);
        assigned = resource::ResPtr<Probe>();
        EXPECT_EQ(*count, 2);
    }
    // Of the three inner handles only the one moved to still held a reference, and the brace took
    // it from 2 to 1.
    EXPECT_EQ(*count, 1);

    // Assigning one handle over another releases the old object.
    auto other = Manager().Get<Probe>(L"handles other");
    // The old object had this one handle and was never loaded, so it is deleted without an unload
    // event.
    other = a;
    EXPECT_EQ(*count, 2);
    EXPECT_TRUE(g_journal.events == Events({L"delete handles other"}));
}

TEST_F(ResourceManagerTest, DerivedHandleConvertsToBaseSharingTheCount)
{
    auto derived = Manager().Get<DerivedProbe>(L"derived");
    resource::ResPtr<Probe> base = derived;
    EXPECT_EQ(base.Get(), derived.Get());
    EXPECT_EQ(*derived.GetCount(), 2);
    derived.Release();
    // The last release goes through the base type, yet the entry has to leave the table of
    // DerivedProbe. The virtual RemoveFromManager makes that work.
    base.Release();
    EXPECT_TRUE(g_journal.events == Events({L"delete derived"}));
    EXPECT_EQ(Manager().GetResMap<DerivedProbe>().count(L"derived"), 0u);
}

TEST_F(ResourceManagerTest, HandleWithoutCountDoesNotOwn)
{
    // Lives on the stack, so a handle that tried to delete it would break the program.
    Probe outside;
    {
        resource::ResPtr<Probe> h(&outside, nullptr);
        resource::ResPtr<Probe> copy = h;
        resource::ResPtr<Probe> unowned;
        unowned.SetUnowned(&outside);
        EXPECT_EQ(unowned.Get(), &outside);
    }
    // Checked before the object goes out of scope and records its own deletion.
    EXPECT_TRUE(g_journal.events.empty());
}

} // namespace
