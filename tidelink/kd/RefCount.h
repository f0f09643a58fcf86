#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

namespace kd
{

// The reference count of the layer's objects: born with one reference, deleted when the last one
// goes. A destroyed object's count word holds kDestroyed, so a use after the end shows.
class RefCount
{
public:
    static constexpr uint32_t kDestroyed = 0xC0000001u;

    RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    // The new count.
    int32_t AddRef()
    {
        assert(m_refs.load(std::memory_order_relaxed) != static_cast<int32_t>(kDestroyed));
        return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // The new count; at 0 the object is deleted.
    int32_t Release()
    {
        assert(m_refs.load(std::memory_order_relaxed) != static_cast<int32_t>(kDestroyed));
        const int32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    int32_t RefCountValue() const { return m_refs.load(std::memory_order_relaxed); }

protected:
    virtual ~RefCount() { m_refs.store(static_cast<int32_t>(kDestroyed), std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_refs{1};
};

} // namespace kd
