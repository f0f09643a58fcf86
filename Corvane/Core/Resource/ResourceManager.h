#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Core/Resource/Resource.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace resource
{

// Frees one type's table at exit.
class Destroyer
{
public:
    virtual ~Destroyer() = default;
};

// One table per resource type: name -> (object, shared count). Names compare code unit by code unit.
template <class T> using ResMap = std::map<std::wstring, std::pair<T*, int*>>;

template <class T> class MapDestroyer : public Destroyer
{
public:
    explicit MapDestroyer(ResMap<T>*& slot) : m_slot(slot) {}
    // Frees the table but neither the resources nor their counts; clears the slot so that a later
    // manager starts with a fresh table.
    ~MapDestroyer() override
    {
        delete m_slot;
        m_slot = nullptr;
    }

private:
    ResMap<T>*& m_slot;
};

// The one keeper of named resources: each is loaded once per name and type and shared by handles.
// Resource handles and their loaders call it, on the main thread only.
class ResourceManager : public base::Singletone<ResourceManager>
{
public:
    ResourceManager() = default;
    ~ResourceManager() override;

    // The handle of the named resource, made (initialised, not loaded) when the name is new; empty
    // when the new object's Init fails.
    template <class T> ResPtr<T> Get(const std::wstring& name)
    {
        ResMap<T>& map = GetResMap<T>();
        auto it = map.find(name);
        if (it != map.end())
        {
            ++*it->second.second;
            return ResPtr<T>(it->second.first, it->second.second);
        }
        T* object = new T;
        if (object->Init(name) != CV_OK)
        {
            delete object;
            return {};
        }
        int* count = new int(1);
        map.emplace(name, std::make_pair(object, count));
        return ResPtr<T>(object, count);
    }

    // A handle of the named resource when the table has it, else an empty one; nothing is made.
    template <class T> ResPtr<T> Find(const std::wstring& name)
    {
        ResMap<T>& map = GetResMap<T>();
        auto it = map.find(name);
        if (it == map.end())
            return {};
        ++*it->second.second;
        return ResPtr<T>(it->second.first, it->second.second);
    }

    // Unloads (when loaded), deletes and forgets the table entry holding exactly this object. An
    // unload error is returned and the entry stays; an object not in the table is left alone.
    template <class T> CVResultEnum Remove(const T* object)
    {
        ResMap<T>& map = GetResMap<T>();
        for (auto it = map.begin(); it != map.end(); ++it)
        {
            if (it->second.first != object)
                continue;
            T* found = it->second.first;
            if (found->IsLoaded())
            {
                const CVResultEnum r = found->UnLoad();
                if (r != CV_OK)
                    return r;
            }
            int* count = it->second.second;
            map.erase(it);
            delete found;
            delete count;
            return CV_OK;
        }
        return CV_OK;
    }

    // Number of live entries of a type (diagnostics and tests).
    template <class T> size_t GetCount() { return GetResMap<T>().size(); }

    template <class T> ResMap<T>& GetResMap()
    {
        ResMap<T>*& slot = MapSlot<T>();
        if (!slot)
        {
            slot = new ResMap<T>;
            m_destroyers.push_back(std::make_unique<MapDestroyer<T>>(slot));
        }
        return *slot;
    }

private:
    template <class T> static ResMap<T>*& MapSlot()
    {
        static ResMap<T>* map = nullptr;
        return map;
    }

    std::vector<std::unique_ptr<Destroyer>> m_destroyers;
};

// The common body of every resource type's RemoveFromManager.
template <class T> CVResultEnum RemoveFromManagerAs(const T* self)
{
    return ResourceManager::Instance()->Remove<T>(self);
}

} // namespace resource
