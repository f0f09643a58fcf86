#pragma once

#include <atomic>

namespace tidelink
{

// The library's reference-counted objects: born with one reference; the last release lets the
// object finish its work while it is still whole, then deletes it.
class CRefCounted
{
public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

protected:
    virtual ~CRefCounted() = default;
    // Before the destructors run: a job still queued or running must be taken off the worker.
    virtual void OnLastRelease() {}

    unsigned long AddReference() { return ++m_refs; }
    unsigned long DropReference()
    {
        const unsigned long left = --m_refs;
        if (left == 0)
        {
            OnLastRelease();
            delete this;
        }
        return left;
    }

private:
    std::atomic<unsigned long> m_refs{1};
};

} // namespace tidelink
