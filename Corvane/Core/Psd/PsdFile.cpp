/*
 * Decodes a layered image file once, in the constructor, and serves its layers as named images.
 * Register turns the decoder's records into a map by full name and a list that runs down the
 * stack. Name lookups read the map, and Open hands out pixels the decoder has already made. The
 * entries point into the context's records, so they are of use only while the context lives. After
 * a failed load the map and list stay empty.
 */
#include "Corvane/Core/Psd/PsdFile.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Path.h"

namespace file
{
namespace
{

struct Placement
{
    int x, y, width, height;
    bool hasImage;
};

// The markers count anywhere in the full name, so one in a group's name applies to every layer
// inside it. "|box" is tested first and wins when both are there.
Placement PlaceLayer(const psd::LayerRecord& record, const std::wstring& fullName)
{
    Placement p{record.left, record.top, record.width, record.height, true};
    if (fullName.find(L"|box") != std::wstring::npos)
    {
        p.hasImage = false;
    }
    else if (fullName.find(L"|center") != std::wstring::npos)
    {
        // Halves are cut to whole pixels: left 10 and width 5 give x = 12.
        p.x = record.left + record.width / 2;
        p.y = record.top + record.height / 2;
        p.width = p.height = 0;
        p.hasImage = false;
    }
    return p;
}

base::ImageInfo MakeImage(const psd::LayerRecord& record, const std::wstring& fullName, int index)
{
    const Placement p = PlaceLayer(record, fullName);
    return base::ImageInfo(fullName, p.x, p.y, p.width, p.height, record.opacity, index, p.hasImage, true,
                           ApplicationImageScale());
}

} // namespace

PsdFileLayer::PsdFileLayer(const psd::LayerRecord& record_, const std::wstring& fullName, int index)
    : base::ImageInfo(MakeImage(record_, fullName, index)), record(&record_)
{
}

PsdFile::PsdFile(std::wstring path, FileContainer* owner) : ImageContainer(std::move(path), owner)
{
    // The decoder reads the file itself, by its path relative to the current directory.
    const std::string narrow = base::WStringToString(m_path, base::STRING_MODE_SYSTEM);
    m_status = psd::Load(&m_context, narrow.c_str());
    if (m_status != psd::STATUS_OK)
    {
        // Null tells the destructor that there is nothing to free.
        m_context = nullptr;
        CV_LOG_ERROR(L"Layered image '%s' cannot be decoded (status %d)", m_path, m_status);
        return;
    }
    Register();
}

PsdFile::~PsdFile()
{
    if (m_context)
        psd::Free(m_context);
}

// From the top of the stack down to record 1, keeping the names of the open groups.
void PsdFile::Register()
{
    std::vector<std::string> groups;
    std::string groupPath;
    // Record 0 is skipped, so a file with a single record registers nothing. The index given to an
    // image is its place in the stack, not in m_index.
    for (int32_t i = m_context->layerCount - 1; i >= 1; --i)
    {
        const psd::LayerRecord& record = m_context->layers[size_t(i)];
        if (record.type == psd::LAYER_GROUP_START || record.type == psd::LAYER_GROUP_END)
        {
            // Walking down, a group's start record comes before its layers and its end record
            // after them. An end with no open group is ignored.
            if (record.type == psd::LAYER_GROUP_START)
                groups.emplace_back(record.name);
            else if (!groups.empty())
                groups.pop_back();
            groupPath.clear();
            for (const std::string& group : groups)
                groupPath += group + "/";
            continue;
        }
        const std::wstring fullName =
            base::StringToWString(groupPath + record.name, base::STRING_MODE_SYSTEM);
        // Map nodes do not move, so the addresses in m_index stay good as later layers are added.
        const auto [it, inserted] = m_layers.try_emplace(fullName, record, fullName, int(i));
        if (inserted)
            m_index.push_back(&it->second);
    }
}

base::Stream* PsdFile::Open(const std::wstring& name)
{
    const auto it = m_layers.find(name);
    if (it == m_layers.end())
        return nullptr;
    const psd::Array<uint32_t>& pixels = it->second.record->pixels;
    return new base::MemoryStream(pixels.Data(), uint32_t(pixels.Size() * sizeof(uint32_t)));
}

ImageFileInfo* PsdFile::CreateImageFileInfo(const std::wstring& name, const wchar_t* const* extensions,
                                            unsigned count, unsigned* foundIndex)
{
    const auto it = m_layers.find(name);
    if (it == m_layers.end())
        return nullptr;
    // The pixels are served under the bare name: the caller's empty extension is the one found.
    if (foundIndex && extensions)
    {
        // The last empty extension wins, and foundIndex is left untouched when there is none.
        for (unsigned i = 0; i < count; ++i)
            if (extensions[i] && extensions[i][0] == 0)
                *foundIndex = i;
    }
    return new ImageFileInfo(GetFileNameWithoutExtension(name), name, this, true, it->second);
}

base::ImageInfo* PsdFile::GetImageInfo(const std::wstring& name)
{
    const auto it = m_layers.find(name);
    return it == m_layers.end() ? nullptr : &it->second;
}

} // namespace file
