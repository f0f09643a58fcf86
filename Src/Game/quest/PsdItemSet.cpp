/*
 * Indexes the layers of an image container by name and hands out their pictures. The constructor
 * lists the layers; PackTextures and KeepLoadedTextures can then store textures in the items.
 * TakeTexture wraps a stored texture, or loads the layer through the services when there is none.
 */
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/app/GameServices.h"

PsdRect PsdItem::GetRect() const
{
    return m_info ? PsdRect{m_info->x, m_info->y, m_info->width, m_info->height} : PsdRect{};
}

PsdItemSet::PsdItemSet(const std::wstring& path, GameServices* services)
    : m_services(services ? services : Sexy::GameControllerCommon::Services()), m_path(path)
{
    // A container that does not open leaves the set empty: lookups then give null and zero
    // rectangles.
    m_container = file::FileManager::Instance()->OpenImageContainer(path);
    if (!m_container)
        return;
    const unsigned count = m_container->GetImageCount();
    m_names.reserve(count);
    for (unsigned i = 0; i < count; ++i)
    {
        const base::ImageInfo* info = m_container->GetImageInfoByIndex(i);
        if (!info)
            continue;
        // A repeated name replaces (and frees) the earlier item.
        m_items[info->name] = std::make_unique<PsdItem>(info);
        // Names keep the container's order and repeats: layers a, b, a give three names but two
        // items.
        m_names.push_back(info->name);
    }
}

PsdItemSet::~PsdItemSet()
{
    // The items go before the container whose pictures they describe.
    m_items.clear();
    delete m_container;
}

render::Image* PsdItemSet::TakeTexture(const std::wstring& name)
{
    PsdItem* item = GetItem(name);
    if (!item || !m_services)
        return nullptr;
    if (item->m_texture)
    {
        // Each call makes a new image over the same texture, so the caller can delete its image
        // while the item keeps the texture.
        auto* image = new render::Image;
        image->SetTexture(item->m_texture);
        return image;
    }
    return m_services->LoadImage(name, m_container);
}

void PsdItemSet::KeepLoadedTextures()
{
    if (!m_container)
        return;
    resource::ResourceManager* resources = resource::ResourceManager::Instance();
    // The key for an empty name serves as the common start of all keys, which relies on ImageKey
    // putting the layer name last.
    const std::wstring prefix = render::Render::ImageKey(L"", m_container);
    for (auto& [name, item] : m_items)
    {
        if (item->m_texture)
            continue;
        resource::ResPtr<resource::ResourceTexture> texture =
            resources->Find<resource::ResourceTexture>(prefix + name);
        // A texture that is not loaded yet is passed over, and TakeTexture goes on loading that
        // layer itself.
        if (texture && texture->IsLoaded())
            item->m_texture = std::move(texture);
    }
}

void PsdItemSet::PackTextures(const std::wstring& prefix)
{
    render::Render* render = m_services ? m_services->Renderer() : nullptr;
    if (!m_container || !render)
        return;
    std::vector<std::wstring> names;
    // Layers that already have a texture or hold no image are left out; an empty prefix lets every
    // name through.
    for (const auto& [name, item] : m_items)
        if (!item->m_texture && item->m_info && item->m_info->hasImage && name.starts_with(prefix))
            names.push_back(name);
    // A layer missing from the result keeps no texture and is still served by LoadImage.
    for (auto& [name, entry] : resource::ResourceTexture::PackAtlases(render, m_container, names))
        if (PsdItem* item = GetItem(name))
            item->m_texture = std::move(entry);
}

PsdItem* PsdItemSet::GetItem(const std::wstring& name) const
{
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second.get();
}

const base::ImageInfo* PsdItemSet::GetLayer(const std::wstring& name) const
{
    // Null can mean an unknown name; GetLayerRect answers the same case with a zero rectangle.
    const PsdItem* item = GetItem(name);
    return item ? item->m_info : nullptr;
}

PsdRect PsdItemSet::GetLayerRect(const std::wstring& name) const
{
    const PsdItem* item = GetItem(name);
    return item ? item->GetRect() : PsdRect{};
}
