#include "Corvane/Core/Base/Singletone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace base
{
namespace
{

struct Registry
{
    detail::DependencyPairs dependencies;
    std::vector<SingletoneBase*> singletons;
    std::vector<SingletoneBase*> destroyedLast;
};

void DestroyAtExit()
{
    SingletoneBase::DestroyAll();
}

Registry& GetRegistry()
{
    static Registry* registry = [] {
        std::atexit(DestroyAtExit);
        return new Registry;
    }();
    return *registry;
}

int Find(const std::vector<SingletoneBase*>& list, const SingletoneBase* s)
{
    auto it = std::find(list.begin(), list.end(), s);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

} // namespace

SingletoneBase::SingletoneBase()
{
    GetRegistry().singletons.push_back(this);
}

// A singleton deleted before exit leaves the registry, so that exit does not delete it again.
SingletoneBase::~SingletoneBase()
{
    Registry& reg = GetRegistry();
    std::erase(reg.singletons, this);
    std::erase(reg.destroyedLast, this);
    std::erase_if(reg.dependencies, [this](const auto& pair) { return pair.first == this || pair.second == this; });
}

void SingletoneBase::AddDependency(SingletoneBase* dependent, SingletoneBase* dependency)
{
    GetRegistry().dependencies.emplace_back(dependent, dependency);
}

void SingletoneBase::SetDestroyedLast(SingletoneBase* s)
{
    GetRegistry().destroyedLast.push_back(s);
}

std::vector<SingletoneBase*> SingletoneBase::GetRegistered()
{
    return GetRegistry().singletons;
}

bool detail::SortSingletons(std::vector<SingletoneBase*>& list, const DependencyPairs& dependencies)
{
    // Declared dependencies form no cycle; should one appear anyway, give up after enough
    // repetitions rather than loop for ever.
    const size_t n = list.size() + dependencies.size();
    const size_t maxRepetitions = 64 + 4 * n * n;
    for (size_t repetition = 0; repetition < maxRepetitions; ++repetition)
    {
        bool swapped = false;

        // GetDependedList may create singletons, which append to the list: index, never iterate.
        for (size_t i = 0; i < list.size() && !swapped; ++i)
        {
            for (SingletoneBase* d : list[i]->GetDependedList())
            {
                const int j = Find(list, d);
                if (j >= 0 && static_cast<size_t>(j) < i)
                {
                    std::swap(list[i], list[j]);
                    swapped = true;
                    break;
                }
            }
        }

        for (const auto& [a, b] : dependencies)
        {
            const int ia = Find(list, a);
            const int ib = Find(list, b);
            if (ia >= 0 && ib >= 0 && ia > ib)
            {
                std::swap(list[ia], list[ib]);
                swapped = true;
            }
        }
        if (!swapped)
            return true;
    }
    return false;
}

void SingletoneBase::SortForDestruction()
{
    Registry& reg = GetRegistry();
    if (!detail::SortSingletons(reg.singletons, reg.dependencies))
        std::fprintf(stderr, "Singletons: dependency cycle, destruction order left partly unsorted\n");
}

void SingletoneBase::DestroyAll()
{
    SortForDestruction();
    Registry& reg = GetRegistry();
    const auto isLast = [&reg](SingletoneBase* s) { return Find(reg.destroyedLast, s) >= 0; };
    while (!reg.singletons.empty())
    {
        // The first that is not to go last; a destructor may append singletons, so look again each time.
        auto it = std::find_if_not(reg.singletons.begin(), reg.singletons.end(), isLast);
        if (it == reg.singletons.end())
            it = reg.singletons.begin();
        // The destructor takes the singleton out of the list; others it makes are appended.
        delete *it;
    }
    reg.singletons = {};
    reg.dependencies = {};
    reg.destroyedLast = {};
}

} // namespace base
