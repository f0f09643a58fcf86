/*
 * Checks the order in which singletons are destroyed and how they enter and leave the registry.
 * The sorting tests build small graphs of Node objects, call SortSingletons directly and read the
 * result back as a string of names, in which a dependent stands before what it depends on. Other
 * tests create and delete real singletons in this process. Destruction at exit can't be checked
 * from inside a test, so a separate probe program is run and its output compared.
 */
#include "Corvane/Core/Base/Singletone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cstdio>
#include <string>

namespace
{

// Test objects are registered like any singleton and so are deleted at exit: allocate them.
class Node : public base::SingletoneBase
{
public:
    explicit Node(char name) : name(name) {}
    std::vector<base::SingletoneBase*> GetDependedList() override { return deps; }
    char name;
    std::vector<base::SingletoneBase*> deps;
};

std::string Names(const std::vector<base::SingletoneBase*>& list)
{
    // The cast below is unchecked, so pass only lists made of Nodes; the registry also holds other
    // types.
    std::string s;
    for (auto* n : list)
        s += static_cast<Node*>(n)->name;
    return s;
}

TEST(SingletoneSort, Orders)
{
    struct Case
    {
        const char* what;
        std::string created;                                // construction order
        std::vector<std::pair<char, char>> listed;          // dependent -> dependency, by GetDependedList
        std::vector<std::pair<char, char>> pairs;           // by AddDependency
        // Names from first destroyed to last: created as BA with A depending on B, the list
        // becomes AB.
        std::string expected;
    } cases[] = {
        {"unrelated keep construction order", "ABC", {}, {}, "ABC"},
        {"listed dependency created first", "BA", {{'A', 'B'}}, {}, "AB"},
        {"pair dependency created first", "BA", {}, {{'A', 'B'}}, "AB"},
        {"chain over several repetitions", "CPR", {{'R', 'P'}, {'P', 'C'}}, {}, "RPC"},
        {"self dependency causes no swap", "AB", {{'A', 'A'}}, {}, "AB"},
        {"already ordered", "AB", {{'A', 'B'}}, {}, "AB"},
    };
    for (const Case& c : cases)
    {
        std::vector<base::SingletoneBase*> list;
        std::map<char, Node*> byName;
        for (char ch : c.created)
        {
            byName[ch] = new Node(ch);
            list.push_back(byName[ch]);
        }
        // Links are added once all nodes of the case exist, so a case may name them in any order.
        for (auto [a, b] : c.listed)
            byName[a]->deps.push_back(byName[b]);
        base::detail::DependencyPairs pairs;
        for (auto [a, b] : c.pairs)
            pairs.emplace_back(byName[a], byName[b]);
        EXPECT_TRUE(base::detail::SortSingletons(list, pairs)) << c.what;
        EXPECT_EQ(Names(list), c.expected) << c.what;
    }
}

TEST(SingletoneSort, UnregisteredPairMembersAreIgnored)
{
    auto* a = new Node('A');
    auto* b = new Node('B');
    auto* stranger = new Node('X');
    std::vector<base::SingletoneBase*> list{a, b};
    // Followed through X, these pairs would put B before A; X is not in the list, so AB stays.
    base::detail::DependencyPairs pairs{{b, stranger}, {stranger, a}};
    EXPECT_TRUE(base::detail::SortSingletons(list, pairs));
    EXPECT_EQ(Names(list), "AB");
}

TEST(SingletoneSort, CycleEndsInsteadOfLoopingForEver)
{
    auto* a = new Node('A');
    auto* b = new Node('B');
    std::vector<base::SingletoneBase*> list{a, b};
    base::detail::DependencyPairs pairs{{a, b}, {b, a}};
    EXPECT_FALSE(base::detail::SortSingletons(list, pairs));
    // No order satisfies both pairs, so only the element count is checked, not the order.
    EXPECT_EQ(list.size(), 2u);
}

class Lazy : public base::Singletone<Lazy>
{
};

TEST(Singletone, InstanceIsMadeOnceOnFirstUse)
{
    // Asking for the pointer creates nothing; this holds only while Lazy is unused in the process.
    EXPECT_EQ(Lazy::InstancePtr(), nullptr);
    Lazy* first = Lazy::Instance();
    EXPECT_EQ(Lazy::Instance(), first);
    const auto registered = base::SingletoneBase::GetRegistered();
    EXPECT_NE(std::find(registered.begin(), registered.end(), first), registered.end());
}

class Early : public base::Singletone<Early>
{
};

TEST(Singletone, DeletedBeforeExitLeavesTheRegistry)
{
    // Exit would otherwise delete it a second time.
    Early* early = Early::Instance();
    Node* dependency = new Node('d');
    // The pair still names early when it is deleted, while the dependency must stay registered.
    base::SingletoneBase::AddDependency(early, dependency);
    delete early;
    EXPECT_EQ(Early::InstancePtr(), nullptr);
    const auto registered = base::SingletoneBase::GetRegistered();
    EXPECT_EQ(std::find(registered.begin(), registered.end(), early), registered.end());
    EXPECT_NE(std::find(registered.begin(), registered.end(), dependency), registered.end());
    // After deletion the type starts afresh, and the next call makes a new object.
    EXPECT_NE(Early::Instance(), nullptr);
}

std::string RunProbe()
{
    std::string out;
    FILE* p = popen(SINGLETONE_EXIT_PROBE, "r");
    if (!p)
        return "popen failed";
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), p))
        out += buf.data();
    // This is a wait status, not a plain exit code, so death by a signal is also reported as
    // non-zero. Failures go into the returned text and show up in the comparison.
    const int status = pclose(p);
    if (status != 0)
        out += " exit status " + std::to_string(status);
    return out;
}

TEST(Singletone, DestroyedAtExitInDependencyOrder)
{
    // The probe creates Container, Profiles, Prof, Unrelated, App (App depends on Resources by
    // a pair, created later) and prints each destructor, and what Instance() answers after it.
    EXPECT_EQ(RunProbe(), "~Prof\n~Profiles\n~Container\n~Unrelated\n~App\n~Resources\nafter: null\n");
}

} // namespace
