#include "Corvane/Core/Base/DeferredDelete.h"

namespace base
{

void DeferredDeleteManager::Flush()
{
    // Destructors may add more objects: those are appended and deleted in this same flush.
    for (std::size_t i = 0; i < m_pending.size(); ++i)
    {
        DeferredDeletable* object = m_pending[i];
        m_pending[i] = nullptr;
        delete object;
    }
    m_pending.clear();
}

} // namespace base
