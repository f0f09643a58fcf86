#pragma once

#include "Corvane/Core/Base/Result.h"

#include <string>

namespace resource
{

// Base of every named, shared asset (textures, fonts, shaders, sounds, animation data, meshes).
// Made by the manager's first Get of a name, loaded by its first user, removed by the last release.
class Resource
{
public:
    Resource() = default;
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Hands this object to ResourceManager::Remove of its own type (see RemoveFromManagerAs).
    virtual CVResultEnum RemoveFromManager() = 0;

    CVResultEnum Init(const std::wstring& name);
    CVResultEnum Load();
    CVResultEnum UnLoad();

    const std::wstring& GetName() const { return m_name; }
    bool IsLoaded() const { return m_loaded; }

protected:
    virtual CVResultEnum DoInit() { return CV_OK; }
    virtual CVResultEnum DoLoad() = 0;
    virtual CVResultEnum DoUnload() = 0;

    // For objects that are made outside the manager (the renderer's built-in shaders).
    void SetLoaded(bool loaded) { m_loaded = loaded; }

    std::wstring m_name;
    bool m_loaded = false;
};

} // namespace resource
