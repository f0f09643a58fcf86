#pragma once

#include <cassert>
#include <cstdint>
#include <memory>

namespace base
{

// Packed bits: bit i is bit (i mod 8) of byte (i / 8), least significant first.
class BitArray
{
public:
    BitArray() = default;
    explicit BitArray(uint32_t count);
    BitArray(uint32_t count, bool value);

    BitArray(const BitArray&) = delete;
    BitArray& operator=(const BitArray&) = delete;
    BitArray(BitArray&&) = default;
    BitArray& operator=(BitArray&&) = default;

    void Resize(uint32_t count, bool keep);

    bool GetBit(uint32_t index) const
    {
        assert(index < m_count);
        return (m_bytes[index >> 3] >> (index & 7)) & 1;
    }

    void SetBit(bool value, uint32_t index)
    {
        assert(index < m_count);
        const uint8_t mask = uint8_t(1u << (index & 7));
        if (value)
            m_bytes[index >> 3] |= mask;
        else
            m_bytes[index >> 3] &= uint8_t(~mask);
    }

    uint32_t GetCount() const { return m_count; }
    const uint8_t* GetBytes() const { return m_bytes.get(); }
    // For writers that fill whole bytes at a time.
    uint8_t* GetBytes() { return m_bytes.get(); }
    static uint32_t ByteCount(uint32_t bits) { return (bits + 7) / 8; }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    uint32_t m_count = 0;
};

} // namespace base
