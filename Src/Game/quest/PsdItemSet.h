#pragma once

#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Resource/ResPtr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class GameServices;

namespace base
{
class ImageInfo;
}

namespace file
{
class ImageContainer;
}

namespace render
{
class Image;
}

// A layer rectangle in pixels.
struct PsdRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PsdRect&) const = default;
};

// One layer of a picture set; its image record belongs to the set's container.
class PsdItem
{
public:
    explicit PsdItem(const base::ImageInfo* info) : m_info(info) {}

    PsdRect GetRect() const;

    const base::ImageInfo* m_info;
    // The layer's texture, held by a set that keeps what was loaded from it; empty otherwise.
    resource::ResPtr<resource::ResourceTexture> m_texture;
};

// The game's handle on one layered picture (a layered image file or its exported layer folder):
// its layers by name, with no pixels loaded until a caller takes a layer's image. The set owns its
// container and its items; a taken image belongs to the taker. The set must go before the renderer
// when it keeps textures.
class PsdItemSet
{
public:
    // The services (not owned) load the taken images; null takes those the game handed the game state.
    explicit PsdItemSet(const std::wstring& path, GameServices* services = nullptr);
    ~PsdItemSet();
    PsdItemSet(const PsdItemSet&) = delete;
    PsdItemSet& operator=(const PsdItemSet&) = delete;

    // A new image of the named layer over the layer's shared texture, or null.
    render::Image* TakeTexture(const std::wstring& name);
    // Holds every layer texture that is loaded now (by TakeTexture or by anyone drawing straight
    // from the container) until the set goes, so that a set shared by many screens decodes each
    // picture once. Layers never loaded stay unloaded.
    void KeepLoadedTextures();
    // Packs the pictures whose names start with prefix, that nobody has loaded yet, into a few shared
    // atlas textures (see ResourceTexture::PackAtlases), and keeps them as KeepLoadedTextures does:
    // the pictures of a screen drawn together then draw from one texture. Taken images look, measure
    // and hit-test as before.
    void PackTextures(const std::wstring& prefix);
    PsdItem* GetItem(const std::wstring& name) const;
    const base::ImageInfo* GetLayer(const std::wstring& name) const;
    // All zero when there is no such layer.
    PsdRect GetLayerRect(const std::wstring& name) const;

    GameServices* m_services;
    file::ImageContainer* m_container = nullptr;
    // Exact, case-sensitive names; of two layers with one name the later is kept.
    std::map<std::wstring, std::unique_ptr<PsdItem>> m_items;
    // Every layer name in container order, repeated names included.
    std::vector<std::wstring> m_names;
    std::wstring m_path;
};
