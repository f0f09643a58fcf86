#pragma once

#include <mutex>

namespace base
{

// A plain, non-recursive mutex.
class CriticalSection
{
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

} // namespace base
