/*
 * Allocates and resizes the packed bit storage, rounding the bit count up to whole bytes.
 */
#include "Corvane/Core/Base/BitArray.h"

#include <algorithm>
#include <cstring>

namespace base
{

BitArray::BitArray(uint32_t count) : BitArray(count, false) {}

BitArray::BitArray(uint32_t count, bool value)
    : m_bytes(count ? new uint8_t[ByteCount(count)] : nullptr), m_count(count)
{
    if (count)
        std::memset(m_bytes.get(), value ? 0xFF : 0x00, ByteCount(count));
}

void BitArray::Resize(uint32_t count, bool keep)
{
    // An empty array holds no buffer, so GetBytes then returns null.
    if (count == 0)
    {
        m_bytes.reset();
        m_count = 0;
        return;
    }
    // Only bytes present in both sizes are copied: going from 20 bits to 10 copies 2 bytes.
    const uint32_t kept = std::min(m_count, count);
    // New bytes are zeroed so that growing never exposes stale memory.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[ByteCount(count)]());
    if (keep && kept > 0)
        std::memcpy(bytes.get(), m_bytes.get(), ByteCount(kept));
    m_bytes = std::move(bytes);
    m_count = count;
}

} // namespace base
