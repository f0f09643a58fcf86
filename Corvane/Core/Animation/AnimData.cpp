/*
 * Loads a keyframed scene from a binary stream and ties its objects to the meshes they name. A
 * load has two passes: the whole stream is parsed into object records, then the names in those
 * records are resolved through mesh libraries fetched from the resource manager. Objects keep
 * plain pointers into those libraries, so the library map must hold its references for as long as
 * the objects are used. A failure in either pass of a load drops both objects and libraries.
 */
#include "Corvane/Core/Animation/AnimData.h"

#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"
#include "Corvane/Core/Resource/ResourceManager.h"

namespace animation
{
namespace
{

// The smallest object record: three empty strings, four words and ten empty envelopes.
constexpr uint64_t kMinObjectRecord = 3 * 4 + 4 * 4 + CHANNEL_COUNT * Envelope::kRecordHeaderSize;

bool ReadFlag(base::Stream* stream, bool& flag)
{
    uint32_t word = 0;
    if (!detail::ReadWord(stream, word))
        return false;
    // Only 1 sets a flag.
    flag = word == 1;
    return true;
}

} // namespace

bool detail::ReadString(base::Stream* stream, std::string& out)
{
    uint32_t length = 0;
    // The length is checked before the string is sized, so a corrupt count fails instead of
    // causing a huge allocation.
    if (!ReadWord(stream, length) || length > BytesLeft(stream))
        return false;
    out.assign(length, '\0');
    return length == 0 || stream->Read(out.data(), length) == length;
}

// [SECTION] AnimObjectData

CVResultEnum AnimObjectData::Read(base::Stream* stream)
{
    if (!detail::ReadString(stream, name) || !detail::ReadString(stream, libraryName) ||
        !detail::ReadString(stream, meshName))
        return CV_FAIL;
    uint32_t parent = 0;
    if (!detail::ReadWord(stream, parent))
        return CV_FAIL;
    hasParent = parent != 0;
    // The file stores the parent's index plus one: 0 means no parent and 3 means object 2.
    parentIndex = hasParent ? parent - 1 : 0;
    if (!ReadFlag(stream, additive) || !ReadFlag(stream, ownAlpha) || !ReadFlag(stream, hasColor))
        return CV_FAIL;
    // Colour envelopes stand before the channels and take up space only when the flag is set.
    // Nothing in the record marks where a field starts, so the reads must keep this order.
    if (hasColor)
    {
        colorEnvelopes = std::make_unique<std::array<Envelope, 4>>();
        for (Envelope& e : *colorEnvelopes)
            if (const CVResultEnum r = e.Read(stream); r != CV_OK)
                return r;
    }
    for (Envelope& e : channels)
        if (const CVResultEnum r = e.Read(stream); r != CV_OK)
            return r;
    return CV_OK;
}

bool AnimObjectData::NamesMesh() const
{
    return libraryName != "null" && libraryName != "screen_res" && meshName != "null";
}

// [SECTION] AnimData

AnimData::~AnimData() = default;

CVResultEnum AnimData::RemoveFromManager()
{
    return resource::RemoveFromManagerAs(this);
}

AnimObjectData* AnimData::FindObject(const std::string& name) const
{
    // Read sizes the list before filling it, so a read that fails part way leaves null entries
    // behind.
    for (const auto& object : m_objects)
        if (object && object->name == name)
            return object.get();
    return nullptr;
}

CVResultEnum AnimData::Read(base::Stream* stream)
{
    if (!detail::ReadString(stream, m_sceneName) || !detail::ReadFloat(stream, m_startTime) ||
        !detail::ReadFloat(stream, m_endTime))
        return CV_FAIL;
    uint32_t count = 0;
    // The smallest record is 12 + 16 + 120 = 148 bytes, so 10 objects need at least 1480 bytes
    // left. The product is 64 bits wide and cannot wrap for a 32-bit count.
    if (!detail::ReadWord(stream, count) || count * kMinObjectRecord > detail::BytesLeft(stream))
        return CV_FAIL;
    m_objects.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        auto object = std::make_unique<AnimObjectData>(this);
        if (const CVResultEnum r = object->Read(stream); r != CV_OK)
            return r;
        m_objects[i] = std::move(object);
    }
    return CV_OK;
}

CVResultEnum AnimData::DoLoad()
{
    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->CreateFileInfo(m_name));
    if (!info)
        return CV_FAIL;
    std::unique_ptr<base::Stream> stream(info->Open());
    if (!stream)
        return CV_FAIL;
    m_objects.clear();
    CVResultEnum r = Read(stream.get());
    if (r == CV_OK)
        r = BindMeshes();
    // An unloaded data holds no objects and no library.
    if (r != CV_OK)
        DoUnload();
    return r;
}

CVResultEnum AnimData::BindMeshes()
{
    const std::wstring folder = file::GetFolderWithoutDrive(m_name);
    for (const auto& object : m_objects)
    {
        if (!object->NamesMesh())
            continue;
        // The first object to name a library creates an empty entry here and fills it below; later
        // objects with the same library name reuse it.
        resource::ResPtr<lightwave::MeshLibrary>& library = m_libraries[object->libraryName];
        if (!library)
        {
            library = resource::ResourceManager::Instance()->Get<lightwave::MeshLibrary>(
                folder + base::StringToWString(object->libraryName, base::STRING_MODE_BYTES) + L".lib");
            if (!library)
                return CV_FAIL;
            if (!library->IsLoaded())
            {
                // The renderer must be set before loading, because the library's texture binding
                // fails without one.
                library->SetRender(m_render);
                if (const CVResultEnum r = library->Load(); r != CV_OK)
                    return r;
            }
        }
        object->mesh = library->FindMesh(object->meshName);
        if (!object->mesh)
            return CV_FAIL;
    }
    return CV_OK;
}

CVResultEnum AnimData::DoUnload()
{
    // Objects go first, as their mesh pointers lead into the libraries released next.
    m_objects.clear();
    m_libraries.clear();
    return CV_OK;
}

} // namespace animation
