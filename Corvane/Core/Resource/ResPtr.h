#pragma once

#include <concepts>
#include <utility>

namespace resource
{

// Shared handle of a named resource: the object and the count it shares with the manager's table
// entry and every other handle. A handle without a count does not own its object.
template <class T> class ResPtr
{
public:
    ResPtr() = default;
    ResPtr(T* object, int* count) : m_object(object), m_count(count) {}
    ~ResPtr() { Release(); }

    ResPtr(const ResPtr& other) : m_object(other.m_object), m_count(other.m_count) { AddRef(); }
    ResPtr(ResPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)), m_count(std::exchange(other.m_count, nullptr))
    {
    }

    // A handle of a derived type becomes a handle of a base type over the same count.
    template <class U>
    requires std::convertible_to<U*, T*> ResPtr(const ResPtr<U>& other)
        : m_object(other.Get()), m_count(other.GetCount())
    {
        AddRef();
    }

    ResPtr& operator=(const ResPtr& other)
    {
        if (this != &other)
        {
            ResPtr copy(other);
            Swap(copy);
        }
        return *this;
    }
    ResPtr& operator=(ResPtr&& other) noexcept
    {
        if (this != &other)
        {
            ResPtr taken(std::move(other));
            Swap(taken);
        }
        return *this;
    }

    // Drops this handle's share; the last share removes the object from the manager.
    void Release()
    {
        T* object = std::exchange(m_object, nullptr);
        int* count = std::exchange(m_count, nullptr);
        if (count && --*count <= 0)
            object->RemoveFromManager();
    }

    // Points the handle at an object it must not release.
    void SetUnowned(T* object)
    {
        Release();
        m_object = object;
    }

    T* Get() const { return m_object; }
    int* GetCount() const { return m_count; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void AddRef()
    {
        if (m_count)
            ++*m_count;
    }
    void Swap(ResPtr& other) noexcept
    {
        std::swap(m_object, other.m_object);
        std::swap(m_count, other.m_count);
    }

    T* m_object = nullptr;
    int* m_count = nullptr;
};

} // namespace resource
