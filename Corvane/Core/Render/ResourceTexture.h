#pragma once

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Core/Resource/Resource.h"

#include <string>

namespace file
{
class Container;
class FileInfo;
} // namespace file

namespace render
{
class Render;
class Texture;
} // namespace render

namespace resource
{

// A picture on the graphics device, found by name under a fixed list of extensions, or taken from
// an image container. An entry that lies in an atlas draws the atlas texture's rectangle instead of
// loading pixels of its own.
class ResourceTexture : public Resource, public base::ImageInfo
{
public:
    ResourceTexture() = default;
    ~ResourceTexture() override;

    CVResultEnum RemoveFromManager() override;

    // The renderer that makes the back-end texture at load.
    CVResultEnum SetRender(render::Render* render);
    // Load the pixels from this container's entry instead of through the file manager. The
    // container is not owned and must outlive the load.
    CVResultEnum SetSourceContainer(file::Container* container, const std::wstring& entryName);

    // Extensions tried in order: "", ".dds", ".jpg", ".gif", ".png", ".tga".
    static const wchar_t* const* GetExtensions();
    static unsigned GetExtensionsCount();

    render::Render* GetRender() const { return m_render; }
    // The back-end texture of this resource; null for an atlas entry (see GetAtlas) or while unloaded.
    render::Texture* GetTexture() const { return m_texture; }
    ResourceTexture* GetAtlas() const { return m_atlas.Get(); }

protected:
    CVResultEnum DoLoad() override;
    CVResultEnum DoUnload() override;

private:
    // These say in why what failed.
    CVResultEnum LoadFromContainer(std::string& why);
    CVResultEnum LoadPixels(file::FileInfo* fileInfo, const std::wstring& lookedUp, unsigned foundIndex,
                            bool fromContainer, std::string& why);

    ResPtr<ResourceTexture> m_atlas;
    render::Render* m_render = nullptr;
    render::Texture* m_texture = nullptr;
    file::Container* m_sourceContainer = nullptr;
    std::wstring m_sourceName;
};

} // namespace resource
