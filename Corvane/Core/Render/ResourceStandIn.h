#pragma once

// TEMPORARY STAND-IN for the resource manager's base types (Corvane/Core/Resource, not yet written): only
// what the shaders need. Replaced by Corvane/Core/Resource once that lands.

#include "Corvane/Core/Base/Result.h"

#include <string>

namespace resource
{

class Resource
{
public:
    virtual ~Resource() = default;
    virtual CVResultEnum RemoveFromManager() { return CV_OK; }
    virtual CVResultEnum DoInit() { return CV_OK; }
    virtual CVResultEnum DoLoad() = 0;
    virtual CVResultEnum DoUnload() = 0;

    CVResultEnum Load()
    {
        if (m_loaded)
            return CV_OK;
        const CVResultEnum r = DoLoad();
        if (r == CV_OK)
            m_loaded = true;
        return r;
    }

    CVResultEnum UnLoad()
    {
        if (!m_loaded)
            return CV_OK;
        const CVResultEnum r = DoUnload();
        if (r != CV_OK)
            return r;
        m_loaded = false;
        return CV_OK;
    }

    bool IsLoaded() const { return m_loaded; }
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }

protected:
    std::wstring m_name;
    bool m_loaded = false;
};

// Shared handle; a handle without a count does not own its object.
template <typename T> class ResPtr
{
public:
    ResPtr() = default;
    ResPtr(T* object, int* count) : m_object(object), m_count(count) {}
    ResPtr(const ResPtr& other) : m_object(other.m_object), m_count(other.m_count)
    {
        if (m_count)
            ++*m_count;
    }
    ResPtr& operator=(const ResPtr& other)
    {
        if (this != &other)
        {
            Release();
            m_object = other.m_object;
            m_count = other.m_count;
            if (m_count)
                ++*m_count;
        }
        return *this;
    }
    ~ResPtr() { Release(); }

    void Release()
    {
        if (m_count && --*m_count <= 0)
        {
            m_object->RemoveFromManager();
            m_count = nullptr;
        }
        m_object = nullptr;
        m_count = nullptr;
    }

    // Points at an object the handle must not release.
    void SetUnowned(T* object)
    {
        Release();
        m_object = object;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
    int* m_count = nullptr;
};

} // namespace resource
