#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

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
        m_data.reset(new (std::nothrow) T[count]());
        if (!m_data)
            return false;
        m_size = count;
        return true;
    }

    // As Allocate, but leaves trivial elements uninitialised, for arrays the caller fills whole.
    bool AllocateForOverwrite(size_t count)
    {
        Release();
        if (count == 0)
            return true;
        if (count > SIZE_MAX / sizeof(T))
            return false;
        m_data.reset(new (std::nothrow) T[count]);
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

    T* Data() { return m_data.get(); }
    const T* Data() const { return m_data.get(); }
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T* begin() { return m_data.get(); }
    T* end() { return m_data.get() + m_size; }
    const T* begin() const { return m_data.get(); }
    const T* end() const { return m_data.get() + m_size; }

private:
    std::unique_ptr<T[]> m_data;
    size_t m_size = 0;
};

} // namespace psd
