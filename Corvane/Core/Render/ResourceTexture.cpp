#include "Corvane/Core/Render/ResourceTexture.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/Container.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"
#include "Corvane/Core/Render/ImageLoader.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Render/Texture.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include <memory>

namespace resource
{
namespace
{

constexpr const wchar_t* kExtensions[] = {L"", L".dds", L".jpg", L".gif", L".png", L".tga"};

} // namespace

ResourceTexture::~ResourceTexture()
{
    // Resources still loaded at exit are not unloaded; one destroyed by its owner must not leak.
    delete m_texture;
}

CVResultEnum ResourceTexture::RemoveFromManager()
{
    return RemoveFromManagerAs(this);
}

CVResultEnum ResourceTexture::SetRender(render::Render* render)
{
    m_render = render;
    return CV_OK;
}

CVResultEnum ResourceTexture::SetSourceContainer(file::Container* container, const std::wstring& entryName)
{
    m_sourceContainer = container;
    m_sourceName = entryName;
    return CV_OK;
}

const wchar_t* const* ResourceTexture::GetExtensions()
{
    return kExtensions;
}

unsigned ResourceTexture::GetExtensionsCount()
{
    return unsigned(std::size(kExtensions));
}

CVResultEnum ResourceTexture::DoLoad()
{
    CVResultEnum r;
    std::string why;
    if (m_sourceContainer)
        r = LoadFromContainer(why);
    else
    {
        unsigned found = 0;
        std::unique_ptr<file::FileInfo> fileInfo(file::FileManager::Instance()->CreateFileInfo(
            m_name, GetExtensions(), GetExtensionsCount(), &found));
        r = fileInfo ? LoadPixels(fileInfo.get(), m_name, found, false, why) : CV_FAIL;
        if (!fileInfo)
            why = "no such file";
    }
    if (r != CV_OK)
        CV_LOG_ERROR(L"Cannot load texture '%s': %s.", m_name, why.empty() ? "failed" : why);
    return r;
}

CVResultEnum ResourceTexture::LoadFromContainer(std::string& why)
{
    unsigned found = 0;
    std::unique_ptr<file::FileInfo> fileInfo(
        m_sourceContainer->CreateFileInfo(m_sourceName, GetExtensions(), GetExtensionsCount(), &found));
    // An image container's entries carry their image record.
    const auto* entry = dynamic_cast<const base::ImageInfo*>(fileInfo.get());
    if (!entry)
    {
        why = fileInfo ? "not an image of its container" : "no such entry in its container";
        return CV_FAIL;
    }
    static_cast<base::ImageInfo&>(*this) = *entry;

    if (!inAtlas)
        return LoadPixels(fileInfo.get(), m_sourceName, found, true, why);

    why = "its atlas cannot be loaded";
    m_atlas = ResourceManager::Instance()->Get<ResourceTexture>(atlasPath);
    if (!m_atlas)
        return CV_FAIL;
    m_atlas->SetRender(m_render);
    return m_atlas->IsLoaded() ? CV_OK : m_atlas->Load();
}

CVResultEnum ResourceTexture::LoadPixels(file::FileInfo* fileInfo, const std::wstring& lookedUp,
                                         unsigned found, bool fromContainer, std::string& why)
{
    std::unique_ptr<base::Stream> stream(fileInfo->Open());
    if (!stream)
    {
        why = "the file cannot be opened";
        return CV_FAIL;
    }
    const std::wstring extension = found < GetExtensionsCount() && *kExtensions[found]
                                       ? kExtensions[found]
                                       : file::GetExtension(lookedUp);
    std::unique_ptr<render::ImageData> data(render::ImageLoader::Instance()->Load(
        stream.get(), extension.c_str(), fromContainer ? this : nullptr, &why));
    if (!data)
        return CV_FAIL;
    if (!fromContainer)
    {
        width = data->GetWidth();
        height = data->GetHeight();
    }
    why = "the renderer cannot make a texture of it";
    if (!m_render)
        return CV_FAIL;
    render::Texture* texture = nullptr;
    if (const CVResultEnum r = m_render->CreateTexture(&texture); r != CV_OK)
        return r;
    if (!texture)
        return CV_FAIL;
    if (const CVResultEnum r = texture->CreateFromImageData(data.get()); r != CV_OK)
    {
        delete texture;
        return r;
    }
    delete m_texture;
    m_texture = texture;
    return CV_OK;
}

CVResultEnum ResourceTexture::DoUnload()
{
    delete m_texture;
    m_texture = nullptr;
    return CV_OK;
}

} // namespace resource
