/*
 * Turns a picture file or container entry into a texture, or into a rectangle on a page shared
 * with other pictures. A load looks the name up, opens and decodes it, then passes the pixels to
 * MakeTexture, so a renderer must be set beforehand. PackAtlases takes another path: it decodes
 * the pictures, places them on shelves, composes each page in memory and sends that through the
 * same MakeTexture. The packed entries are then marked loaded without a load of their own, and
 * each holds a reference to its page.
 */
#include "Corvane/Core/Render/ResourceTexture.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/Container.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"
#include "Corvane/Core/Render/ImageLoader.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Render/Texture.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace resource
{
namespace
{

// A lookup reports its match as an index into this table, and Decode reads the extension back by
// that index, so both depend on the order. The empty first item matches a name exactly as given.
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

// A null container sends DoLoad back to the lookup through the file manager.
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
    // The reason is read only on failure, so helpers may fill it in before they know the outcome.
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
        // The cast gives null both for a missing entry and for one without an image record;
        // fileInfo tells the two apart.
        why = fileInfo ? "not an image of its container" : "no such entry in its container";
        return CV_FAIL;
    }
    // Only the image record is assigned, so the resource's own state stays. This also overwrites
    // the inAtlas flag and atlas path that MakeAtlasEntry wrote, which is why the test below sees
    // what the container says.
    static_cast<base::ImageInfo&>(*this) = *entry;
    m_entryOpaque = false;

    if (!inAtlas)
    {
        // A packed entry that was unloaded comes back with pixels of its own.
        m_atlas.Release();
        return LoadPixels(fileInfo.get(), m_sourceName, found, true, why);
    }

    // Set ahead because neither failure below gives a reason of its own.
    why = "its atlas cannot be loaded";
    m_atlas = ResourceManager::Instance()->Get<ResourceTexture>(atlasPath);
    if (!m_atlas)
        return CV_FAIL;
    m_atlas->SetRender(m_render);
    // Several entries can share one atlas, so it is loaded only if an earlier entry has not
    // already done so.
    return m_atlas->IsLoaded() ? CV_OK : m_atlas->Load();
}

render::ImageData* ResourceTexture::Decode(file::FileInfo* fileInfo, const std::wstring& lookedUp, unsigned found,
                                           const base::ImageInfo* record, std::unique_ptr<base::Stream>& stream,
                                           std::string& why)
{
    stream.reset(fileInfo->Open());
    if (!stream)
    {
        why = "the file cannot be opened";
        return nullptr;
    }
    // With found at 2 the extension is ".jpg". At 0 the table holds an empty string, so the
    // extension is cut from the looked-up name instead; an index beyond the table takes the same
    // way.
    const std::wstring extension = found < GetExtensionsCount() && *kExtensions[found]
                                       ? kExtensions[found]
                                       : file::GetExtension(lookedUp);
    return render::ImageLoader::Instance()->Load(stream.get(), extension.c_str(), record, &why);
}

CVResultEnum ResourceTexture::LoadPixels(file::FileInfo* fileInfo, const std::wstring& lookedUp,
                                         unsigned found, bool fromContainer, std::string& why)
{
    // Declared before the decoder so that it is destroyed after it, since the decoder reads from
    // this stream.
    std::unique_ptr<base::Stream> stream;
    std::unique_ptr<render::ImageData> data(
        Decode(fileInfo, lookedUp, found, fromContainer ? this : nullptr, stream, why));
    if (!data)
        return CV_FAIL;
    // A container entry already has its size from its record, which may differ from the decoded
    // pixels and must not be overwritten.
    if (!fromContainer)
    {
        width = data->GetWidth();
        height = data->GetHeight();
    }
    return MakeTexture(data.get(), why);
}

CVResultEnum ResourceTexture::MakeTexture(render::ImageData* data, std::string& why)
{
    // Stands for each failure below; it is left in place on success, when callers do not read it.
    why = "the renderer cannot make a texture of it";
    if (!m_render)
        return CV_FAIL;
    render::Texture* texture = nullptr;
    if (const CVResultEnum r = m_render->CreateTexture(&texture); r != CV_OK)
        return r;
    if (!texture)
        return CV_FAIL;
    if (const CVResultEnum r = texture->CreateFromImageData(data); r != CV_OK)
    {
        delete texture;
        return r;
    }
    // The old texture goes only once the new one is complete, so a failed attempt leaves the
    // resource as it was.
    delete m_texture;
    m_texture = texture;
    return CV_OK;
}

CVResultEnum ResourceTexture::DoUnload()
{
    delete m_texture;
    // Cleared so that the destructor or a later load does not delete the same texture again.
    m_texture = nullptr;
    return CV_OK;
}

// [SECTION] Packed atlases

namespace
{

// One picture on its way into a page: its decoded pixels and hit mask, and its place there.
struct PackedPicture
{
    std::wstring name;
    base::ImageInfo record;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // B, G, R, A, top row first
    base::BitArray mask;
    bool opaque = false;
    // The place of the picture's own top left pixel, inside the padding.
    int page = 0, x = 0, y = 0;
};

// A page composed in memory, handed to the renderer like a decoded file.
class PageData : public render::ImageData
{
public:
    // All bytes start at zero, so areas that no picture covers stay transparent and cannot be hit.
    PageData(int width, int height)
        : pixels(size_t(width) * size_t(height) * 4, 0), mask(uint32_t(width) * uint32_t(height), false)
    {
        m_width = width;
        m_height = height;
        m_bytesPerPixel = 4;
    }
    CVResultEnum Load(base::Stream*, const std::wstring&) override { return CV_OK; }
    CVResultEnum CopyPixels(uint32_t pitch, uint32_t, uint8_t* destination, base::BitArray* hitMask,
                            uint32_t*) override
    {
        // Rows are copied one at a time because the destination's pitch may be wider than the
        // page's own row.
        const size_t row = size_t(m_width) * 4;
        for (int y = 0; y < m_height; ++y)
            std::memcpy(destination + size_t(y) * pitch, pixels.data() + size_t(y) * row, row);
        // A mask with too few bits is left untouched, and the copy still succeeds.
        if (hitMask && hitMask->GetCount() >= mask.GetCount())
            for (uint32_t i = 0; i < mask.GetCount(); ++i)
                hitMask->SetBit(mask.GetBit(i), i);
        return CV_OK;
    }

    // The picture at its place, ringed by copies of its edge pixels; its mask bits inside only.
    void Put(const PackedPicture& p, int pad)
    {
        // With a pad of 2 and a height of 10, y runs from -2 to 11 while sy stays within 0 to 9,
        // so the outer rows repeat the first and last ones. PlaceOnShelves leaves this margin
        // around each picture, which keeps the writes inside the page.
        for (int y = -pad; y < p.height + pad; ++y)
        {
            const int sy = std::clamp(y, 0, p.height - 1);
            uint8_t* out = pixels.data() + (size_t(p.y + y) * size_t(m_width) + size_t(p.x - pad)) * 4;
            for (int x = -pad; x < p.width + pad; ++x, out += 4)
            {
                const int sx = std::clamp(x, 0, p.width - 1);
                std::memcpy(out, p.pixels.data() + (size_t(sy) * size_t(p.width) + size_t(sx)) * 4, 4);
            }
        }
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                mask.SetBit(p.mask.GetBit(uint32_t(y * p.width + x)),
                            uint32_t((p.y + y) * m_width + p.x + x));
    }

    std::vector<uint8_t> pixels;
    base::BitArray mask;
};

// Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
bool EveryAlphaFull(const std::vector<uint8_t>& bgra)
{
    for (size_t i = 3; i < bgra.size(); i += 4)
        if (bgra[i] != 0xFF)
            return false;
    return true;
}

// 1208 gives 2048, and an exact power such as 512 is returned unchanged.
int PowerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Shelves across pages of one width, tallest pictures first; answers each page's used height.
std::vector<int> PlaceOnShelves(std::vector<PackedPicture*>& pictures, int size, int pad)
{
    // Reorders the caller's list. With heights falling, the first picture on a shelf sets its
    // height and later ones always fit under it, so a new page can only begin together with a new
    // shelf.
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const PackedPicture* a, const PackedPicture* b) { return a->height > b->height; });
    std::vector<int> used;
    int x = 0, shelfTop = 0, shelfHeight = 0;
    for (PackedPicture* p : pictures)
    {
        // Take size 2048, pad 2 and pictures of 1000x900, 1000x800 and 500x300. The first two take
        // 1004 each and share a shelf, at x 2 and 1006. The third would reach 2512, so it starts a
        // shelf at 904 and lands at (2, 906), and the used height becomes 1208.
        const int w = p->width + 2 * pad, h = p->height + 2 * pad;
        if (used.empty() || x + w > size)
        {
            shelfTop += shelfHeight;
            x = 0;
            shelfHeight = 0;
        }
        if (used.empty() || shelfTop + h > size)
        {
            used.push_back(0);
            shelfTop = 0;
            x = 0;
            shelfHeight = 0;
        }
        p->page = int(used.size()) - 1;
        p->x = x + pad;
        p->y = shelfTop + pad;
        x += w;
        shelfHeight = std::max(shelfHeight, h);
        used.back() = std::max(used.back(), shelfTop + h);
    }
    return used;
}

} // namespace

void ResourceTexture::MakeAtlasEntry(const base::ImageInfo& record, const ResPtr<ResourceTexture>& atlas, int x,
                                     int y, int pixelsWidth, int pixelsHeight, bool opaque)
{
    // Comes first, because the atlas fields set below would otherwise be overwritten by the
    // record.
    static_cast<base::ImageInfo&>(*this) = record;
    const float pageWidth = float(atlas->width), pageHeight = float(atlas->height);
    inAtlas = true;
    atlasPath = atlas->GetName();
    // Pages are powers of two wide and high: these are exact, and so the 1:1 path's texel
    // positions come out whole.
    texU = float(x) / pageWidth;
    texV = float(y) / pageHeight;
    // Uses the decoded pixel size, not the record's; 128 pixels on a page 2048 wide give 0.0625.
    texWidth = float(pixelsWidth) / pageWidth;
    texHeight = float(pixelsHeight) / pageHeight;
    m_atlas = atlas;
    m_entryOpaque = opaque;
    delete m_texture;
    m_texture = nullptr;
    SetLoaded(true);
}

std::vector<std::pair<std::wstring, ResPtr<ResourceTexture>>>
ResourceTexture::PackAtlases(render::Render* render, file::Container* container, const std::vector<std::wstring>& names)
{
    std::vector<std::pair<std::wstring, ResPtr<ResourceTexture>>> made;
    if (!render || !container)
        return made;
    ResourceManager* resources = ResourceManager::Instance();
    const int pad = kAtlasPadding, size = kAtlasPageSize;
    std::vector<std::unique_ptr<PackedPicture>> pictures;
    for (const std::wstring& name : names)
    {
        if (ResPtr<ResourceTexture> loaded = resources->Find<ResourceTexture>(render::Render::ImageKey(name, container));
            loaded && loaded->IsLoaded())
            continue;
        auto p = std::make_unique<PackedPicture>();
        std::unique_ptr<base::Stream> stream;
        std::string why;
        std::unique_ptr<render::ImageData> data(DecodeEntry(container, name, stream, p->record, why));
        if (!data || data->GetType() != render::IMAGE_DATA_BGRA)
            continue;
        p->width = data->GetWidth();
        p->height = data->GetHeight();
        // The padding counts too: a side of 2044 just fits a page of 2048, and 2045 does not.
        // PlaceOnShelves relies on this, as it never checks whether a picture fits an empty page.
        if (p->width <= 0 || p->height <= 0 || p->width + 2 * pad > size || p->height + 2 * pad > size)
            continue;
        p->pixels.assign(size_t(p->width) * size_t(p->height) * 4, 0);
        p->mask.Resize(uint32_t(p->width) * uint32_t(p->height), false);
        if (data->CopyPixels(uint32_t(p->width) * 4, 0, p->pixels.data(), &p->mask, nullptr) != CV_OK)
            continue;
        p->opaque = EveryAlphaFull(p->pixels);
        p->name = name;
        pictures.push_back(std::move(p));
    }
    // Plain pointers that can be sorted cheaply; the pictures list owns the objects and must
    // outlive them.
    std::vector<PackedPicture*> placed;
    for (auto& p : pictures)
        placed.push_back(p.get());
    const std::vector<int> used = PlaceOnShelves(placed, size, pad);

    // Kept across calls so that a later call makes new pages instead of getting an earlier page by
    // the same key.
    static unsigned serial = 0;
    std::vector<ResPtr<ResourceTexture>> pages;
    for (int usedHeight : used)
    {
        PageData data(size, PowerOfTwoAtLeast(usedHeight));
        for (const PackedPicture* p : placed)
            if (p->page == int(pages.size()))
                data.Put(*p, pad);
        const std::wstring key = render::Render::ImageKey(L"", container) + L"<atlas " + std::to_wstring(++serial) + L">";
        ResPtr<ResourceTexture> page = resources->Get<ResourceTexture>(key);
        std::string why;
        if (page)
        {
            page->SetRender(render);
            // MakeTexture does not set the size, and MakeAtlasEntry divides by it.
            page->width = data.GetWidth();
            page->height = data.GetHeight();
            if (page->MakeTexture(&data, why) == CV_OK)
                page->SetLoaded(true);
            else
                CV_LOG_ERROR(L"Cannot make the atlas texture '%s': %s.", key, why);
        }
        // A failed page still takes a slot, so that each picture's page index keeps pointing at
        // the right one; its pictures are skipped below.
        pages.push_back(page && page->IsLoaded() ? page : ResPtr<ResourceTexture>());
    }
    for (const PackedPicture* p : placed)
    {
        const ResPtr<ResourceTexture>& page = pages[size_t(p->page)];
        if (!page)
            continue;
        ResPtr<ResourceTexture> entry = resources->Get<ResourceTexture>(render::Render::ImageKey(p->name, container));
        // A name listed twice passes the first loop twice, since nothing is loaded by then. Here
        // its second picture finds the entry loaded and is dropped, so the name is answered once.
        if (!entry || entry->IsLoaded())
            continue;
        entry->SetRender(render);
        // Lets the entry load its own pixels from the container if it is unloaded later.
        entry->SetSourceContainer(container, p->name);
        entry->MakeAtlasEntry(p->record, page, p->x, p->y, p->width, p->height, p->opaque);
        // Entries are added in shelf order, tallest first, not in the order of names.
        made.emplace_back(p->name, std::move(entry));
    }
    return made;
}

render::ImageData* ResourceTexture::DecodeEntry(file::Container* container, const std::wstring& name,
                                                std::unique_ptr<base::Stream>& stream, base::ImageInfo& record,
                                                std::string& why)
{
    unsigned found = 0;
    std::unique_ptr<file::FileInfo> fileInfo(
        container->CreateFileInfo(name, GetExtensions(), GetExtensionsCount(), &found));
    const auto* entry = dynamic_cast<const base::ImageInfo*>(fileInfo.get());
    // An entry that the container already keeps in an atlas has no pixels of its own to pack.
    if (!entry || entry->inAtlas)
        return nullptr;
    // The decoder gets the caller's copy, because the entry itself is destroyed with fileInfo on
    // return.
    record = *entry;
    return Decode(fileInfo.get(), name, found, &record, stream, why);
}

} // namespace resource
