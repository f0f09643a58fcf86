#pragma once

#include "Platform/Foundation/MemoryPages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace psd
{

// An owned, value-initialised array whose allocation reports failure instead of throwing, so the
// decoder can turn a size a file asks for into status -4 rather than an abort.
template <typename T> class Array
{
public:
    Array() = default;
    // A moved-from array is empty (its size goes with its elements).
    Array(Array&& other) noexcept : m_data(std::move(other.m_data)), m_size(other.m_size)
    {
        other.m_size = 0;
    }
    Array& operator=(Array&& other) noexcept
    {
        m_data = std::move(other.m_data);
        m_size = other.m_size;
        other.m_size = 0;
        return *this;
    }

    // Replaces the contents with count value-initialised elements; false (and empty) on overflow or
    // when memory runs out.
    bool Allocate(size_t count)
    {
        Release();
        if (count == 0)
            return true;
        if (count > SIZE_MAX / sizeof(T))
            return false;
        m_data = Storage(new (std::nothrow) T[count](), Deleter{false});
        if (!m_data)
            return false;
        m_size = count;
        return true;
    }

    // As Allocate, but leaves trivial elements uninitialised, for arrays the caller fills whole.
    // Large ones are backed by huge pages where the system offers them: a whole layer is written at
    // once, and faulting it in 4 KiB at a time costs as much as decoding it.
    bool AllocateForOverwrite(size_t count)
    {
        Release();
        if (count == 0)
            return true;
        if (count > SIZE_MAX / sizeof(T))
            return false;
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>)
        {
            const size_t bytes = count * sizeof(T);
            if (bytes >= HUGE_ARRAY_BYTES && bytes <= SIZE_MAX - HUGE_PAGE_BYTES)
            {
                const size_t rounded = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
                void* block = std::aligned_alloc(HUGE_PAGE_BYTES, rounded);
                if (!block)
                    return false;
                AdviseHugePages(block, rounded);
                m_data = Storage(static_cast<T*>(block), Deleter{true});
                m_size = count;
                return true;
            }
        }
        m_data = Storage(new (std::nothrow) T[count], Deleter{false});
        if (!m_data)
            return false;
        m_size = count;
        return true;
    }

    void Release()
    {
        m_data.reset();
        m_size = 0;
    }

    T* Data()
    {
        return m_data.get();
    }
    const T* Data() const
    {
        return m_data.get();
    }
    size_t Size() const
    {
        return m_size;
    }
    bool Empty() const
    {
        return m_size == 0;
    }
    T& operator[](size_t i)
    {
        return m_data[i];
    }
    const T& operator[](size_t i) const
    {
        return m_data[i];
    }
    T* begin()
    {
        return m_data.get();
    }
    T* end()
    {
        return m_data.get() + m_size;
    }
    const T* begin() const
    {
        return m_data.get();
    }
    const T* end() const
    {
        return m_data.get() + m_size;
    }

private:
    static constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;
    static constexpr size_t HUGE_ARRAY_BYTES = size_t(4) << 20;

    struct Deleter
    {
        bool fromAlignedAlloc = false;
        void operator()(T* p) const
        {
            if (fromAlignedAlloc)
                std::free(p);
            else
                delete[] p;
        }
    };
    using Storage = std::unique_ptr<T[], Deleter>;

    Storage m_data;
    size_t m_size = 0;
};

} // namespace psd
