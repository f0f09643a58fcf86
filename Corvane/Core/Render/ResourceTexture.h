#pragma once

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Core/Resource/Resource.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace file
{
class Container;
class FileInfo;
} // namespace file

namespace render
{
class ImageData;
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

    // Packs those of the named entries of container that are not loaded into a few shared atlas
    // textures and loads each as an entry of its atlas, with the entry's own record (place, size,
    // hit mask and drawn pixels stay the same). Every picture is bordered by copies of its edge
    // pixels, so that filtering at its edges reads what it would from a texture of its own.
    // Each entry keeps whether its own pixels are all opaque, so that it draws without blending as
    // a picture of its own would. Pictures too large for a page and those that do not decode stay
    // out (they load on their own as before). Answers the entries made, by entry name; the
    // entries hold their atlases, which go with their last entry.
    static std::vector<std::pair<std::wstring, ResPtr<ResourceTexture>>>
    PackAtlases(render::Render* render, file::Container* container, const std::vector<std::wstring>& names);
    static constexpr int kAtlasPageSize = 2048;
    static constexpr int kAtlasPadding = 2;

    render::Render* GetRender() const { return m_render; }
    // The back-end texture of this resource; null for an atlas entry (see GetAtlas) or while unloaded.
    render::Texture* GetTexture() const { return m_texture; }
    ResourceTexture* GetAtlas() const { return m_atlas.Get(); }
    // For an entry packed by PackAtlases: every pixel of its own rectangle is opaque.
    bool IsEntryOpaque() const { return m_entryOpaque; }

protected:
    CVResultEnum DoLoad() override;
    CVResultEnum DoUnload() override;

private:
    // These say in why what failed.
    CVResultEnum LoadFromContainer(std::string& why);
    // The decoder of an opened file or entry over stream, which must outlive it; null on a failure.
    static render::ImageData* Decode(file::FileInfo* fileInfo, const std::wstring& lookedUp, unsigned found,
                                     const base::ImageInfo* record, std::unique_ptr<base::Stream>& stream,
                                     std::string& why);
    // The same for a container entry that is not in an atlas, with its record.
    static render::ImageData* DecodeEntry(file::Container* container, const std::wstring& name,
                                          std::unique_ptr<base::Stream>& stream, base::ImageInfo& record,
                                          std::string& why);
    CVResultEnum MakeTexture(render::ImageData* data, std::string& why);
    void MakeAtlasEntry(const base::ImageInfo& record, const ResPtr<ResourceTexture>& atlas, int x, int y,
                        int pixelsWidth, int pixelsHeight, bool opaque);
    CVResultEnum LoadPixels(file::FileInfo* fileInfo, const std::wstring& lookedUp, unsigned foundIndex,
                            bool fromContainer, std::string& why);

    ResPtr<ResourceTexture> m_atlas;
    render::Render* m_render = nullptr;
    render::Texture* m_texture = nullptr;
    file::Container* m_sourceContainer = nullptr;
    std::wstring m_sourceName;
    bool m_entryOpaque = false;
};

} // namespace resource
