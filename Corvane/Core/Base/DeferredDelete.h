#pragma once

#include <cstddef>
#include <vector>

namespace base
{

class DeferredDeletable
{
public:
    virtual ~DeferredDeletable() = default;
};

// Holds objects that must outlive the current call stack; the owner flushes once per frame.
class DeferredDeleteManager
{
public:
    void Add(DeferredDeletable* object) { m_pending.push_back(object); }
    void Flush();
    bool IsEmpty() const { return m_pending.empty(); }

private:
    std::vector<DeferredDeletable*> m_pending;
};

} // namespace base
