#pragma once

#include "Corvane/Core/Base/NoCopy.h"

#include <utility>
#include <vector>

namespace base
{

// Base of every process-wide service. Instances register themselves and are destroyed at exit,
// each before the singletons it depends on.
class SingletoneBase : public NoCopy
{
public:
    SingletoneBase();
    virtual ~SingletoneBase();

    virtual std::vector<SingletoneBase*> GetDependedList() { return {}; }

    static void AddDependency(SingletoneBase* dependent, SingletoneBase* dependency);
    // Destroy this one after every other singleton (the main log, so that destructors can log).
    // Meant for singletons that depend on nothing.
    static void SetDestroyedLast(SingletoneBase* s);
    static void SortForDestruction();
    static void DestroyAll();

    // The registered singletons in their current order (for diagnostics and tests).
    static std::vector<SingletoneBase*> GetRegistered();
};

namespace detail
{
using DependencyPairs = std::vector<std::pair<SingletoneBase*, SingletoneBase*>>;
// Puts every singleton before the singletons it depends on; returns false when it had to give up
// (a dependency cycle).
bool SortSingletons(std::vector<SingletoneBase*>& list, const DependencyPairs& dependencies);
} // namespace detail

// How Singletone<T>::Instance makes the instance; a class whose instance comes from a factory
// (the application) specialises this.
template <class T> T* CreateSingletone()
{
    return new T;
}

template <class T> class Singletone : public SingletoneBase
{
public:
    static T* Instance()
    {
        if (!sm_pInstance)
            sm_pInstance = CreateSingletone<T>();
        return sm_pInstance;
    }

    static T* InstancePtr() { return sm_pInstance; }

protected:
    // Cleared on destruction so that Instance() at or after exit never hands out freed memory.
    ~Singletone() override
    {
        if (static_cast<SingletoneBase*>(sm_pInstance) == static_cast<SingletoneBase*>(this))
            sm_pInstance = nullptr;
    }

    static inline T* sm_pInstance = nullptr;
};

} // namespace base
