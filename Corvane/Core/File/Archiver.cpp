/*
 * Reads and writes the header of a data pack and serves the packed files by name. The constructor
 * opens the pack and loads its header into an ordered table, then builds a hashed index that
 * points into that table. Opens and existence tests go through the index, while listings walk a
 * range of the table. Because the index borrows the table's names and records, the table has to
 * stay unchanged once the index is built.
 */
#include "Corvane/Core/File/Archiver.h"

#include "Corvane/Core/Base/FileStream.h"
#include "Corvane/Core/Base/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace file
{
namespace
{

constexpr char kMagic[] = "cvpack";
constexpr uint32_t kMagicLength = sizeof(kMagic) - 1;
// Name length, size, offset, extra byte, extra word: an entry with an empty name.
constexpr uint64_t kSmallestEntry = 4 + FileRecord::GetSize();

uint32_t GetU32(const uint8_t* b)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not reach the sign
    // bit of an int. The bytes 06 00 00 00 give 6 on a machine of either byte order.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void PutU32(uint8_t* b, uint32_t v)
{
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

bool ReadU32(base::Stream& stream, uint32_t& value)
{
    uint8_t b[4];
    if (stream.Read(b, 4) != 4)
        return false;
    value = GetU32(b);
    return true;
}

bool WriteU32(base::Stream& stream, uint32_t value)
{
    uint8_t b[4];
    PutU32(b, value);
    return stream.Write(b, 4) == 4;
}

// Reads a header in large pieces instead of field by field, and knows how many bytes the source
// still holds, so that no length from the file is trusted before it is checked.
class HeaderReader : public base::Stream
{
public:
    explicit HeaderReader(base::Stream& source) : m_source(source), m_buffer(kBufferSize)
    {
        // The source may not stand at its start, so the bytes left are counted from the current
        // position, while the total covers the whole stream. The source then runs ahead of what
        // has been handed out, by up to one buffer.
        const uint32_t start = source.Seek(0, base::SEEK_FROM_CURRENT);
        m_total = source.GetSize();
        m_left = m_total > start ? m_total - start : 0;
    }

    uint64_t GetTotal() const { return m_total; }
    uint64_t GetLeft() const { return m_left; }

    uint32_t GetSize() override { return uint32_t(m_left); }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t Seek(int32_t, base::ESeekOffset) override { return 0; }

    uint32_t Read(void* buffer, uint32_t n) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        uint32_t done = 0;
        while (done < n)
        {
            // The buffer is refilled only when it is used up, so no unread byte is overwritten. A
            // source that delivers nothing ends the loop, and the caller sees a count below n.
            if (m_at == m_end && !Fill())
                break;
            const uint32_t take = std::min<uint32_t>(n - done, uint32_t(m_end - m_at));
            std::memcpy(out + done, m_buffer.data() + m_at, take);
            m_at += take;
            done += take;
        }
        m_left -= done;
        return done;
    }

private:
    bool Fill()
    {
        m_at = 0;
        m_end = m_source.Read(m_buffer.data(), kBufferSize);
        return m_end != 0;
    }

    static constexpr uint32_t kBufferSize = 64 * 1024;

    base::Stream& m_source;
    std::vector<uint8_t> m_buffer;
    size_t m_at = 0;
    size_t m_end = 0;
    uint64_t m_total = 0;
    uint64_t m_left = 0;
};

} // namespace

CVResultEnum FileRecord::Read(FileRecord& record, base::Stream& stream)
{
    // The record is taken apart byte by byte because the struct in memory may have padding and the
    // machine's own byte order. On a short read the record stays as it was.
    uint8_t b[13];
    if (stream.Read(b, sizeof(b)) != sizeof(b))
        return CV_FAIL;
    record.size = GetU32(b);
    record.offset = GetU32(b + 4);
    record.extraByte = b[8];
    record.extraWord = GetU32(b + 9);
    return CV_OK;
}

CVResultEnum FileRecord::Write(const FileRecord& record, base::Stream& stream)
{
    uint8_t b[13];
    PutU32(b, record.size);
    PutU32(b + 4, record.offset);
    b[8] = record.extraByte;
    PutU32(b + 9, record.extraWord);
    return stream.Write(b, sizeof(b)) == sizeof(b) ? CV_OK : CV_FAIL;
}

// The file is opened with m_packPath, not packPath, which has been moved from by then. This relies
// on m_packPath being declared before m_file in the class.
Archiver::Archiver(std::wstring prefix, std::wstring packPath, FileContainer* owner)
    : FileContainer(true), m_owner(owner), m_prefix(std::move(prefix)), m_packPath(std::move(packPath)),
      m_file(m_packPath, FILE_MODE_READ, FILE_KEEP_CONTENT)
{
    if (ReadHeader(m_table, m_file) != CV_OK)
        CV_LOG_ERROR(L"Data pack '%s' is damaged: %u entries are served", m_packPath,
                     unsigned(m_table.size()));
    // The keys are views of the table's own strings and the values point at its records. Map nodes
    // do not move, so both stay valid as long as no entry is erased.
    m_index.reserve(m_table.size());
    for (const auto& [name, record] : m_table)
        m_index.emplace(name, &record);
}

const FileRecord* Archiver::Find(const std::wstring& name) const
{
    const auto it = m_index.find(name);
    return it == m_index.end() ? nullptr : it->second;
}

CVResultEnum Archiver::ReadHeader(FileTable& table, base::Stream& stream)
{
    HeaderReader in(stream);
    uint32_t magicLength = 0;
    char magic[kMagicLength];
    if (!ReadU32(in, magicLength) || magicLength != kMagicLength ||
        in.Read(magic, kMagicLength) != kMagicLength || std::memcmp(magic, kMagic, kMagicLength) != 0)
        return CV_FAIL;
    uint32_t count = 0;
    if (!ReadU32(in, count))
        return CV_FAIL;
    // A count too large for the bytes left is damage, yet the entries before it are served; each
    // entry's lengths are checked before anything is read for it, so a wild count ends there.
    CVResultEnum result = count * kSmallestEntry > in.GetLeft() ? CV_FAIL : CV_OK;
    std::vector<uint8_t> units;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t length = 0;
        // The sum is 64-bit so that a length of 0x80000000 counts as 4 GiB instead of wrapping to
        // 0. A length that passes also fits the 32-bit read below, since the bytes left come from
        // a 32-bit size.
        if (!ReadU32(in, length) || 2ull * length + FileRecord::GetSize() > in.GetLeft())
            return CV_FAIL;
        units.resize(2ull * length);
        if (in.Read(units.data(), uint32_t(units.size())) != units.size())
            return CV_FAIL;
        std::wstring name(length, L'\0');
        for (uint32_t u = 0; u < length; ++u)
            name[u] = wchar_t(units[2 * u] | units[2 * u + 1] << 8);
        FileRecord record;
        if (FileRecord::Read(record, in) != CV_OK)
            return CV_FAIL;
        // Offsets count from the start of the stream, hence the total and not the bytes left. In
        // 64 bits, offset 0xFFFFFFF0 with size 0x20 gives 0x100000010 and is refused; in 32 bits
        // it would wrap to 0x10. Such an entry has been read completely, so the loop can go on
        // with the next one.
        if (uint64_t(record.offset) + record.size > in.GetTotal())
        {
            result = CV_FAIL;
            continue;
        }
        // When a name occurs twice, emplace keeps the first record.
        table.emplace(std::move(name), record);
    }
    return result;
}

CVResultEnum Archiver::WriteHeader(const FileTable& table, base::Stream& stream)
{
    if (!WriteU32(stream, kMagicLength) || stream.Write(kMagic, kMagicLength) != kMagicLength ||
        !WriteU32(stream, uint32_t(table.size())))
        return CV_FAIL;
    std::vector<uint8_t> units;
    for (const auto& [name, record] : table)
    {
        // Two bytes per element, low byte first, as ReadHeader puts them together; bits above the
        // low 16 of a wchar_t are not stored.
        units.resize(2 * name.size());
        for (size_t u = 0; u < name.size(); ++u)
        {
            units[2 * u] = uint8_t(name[u]);
            units[2 * u + 1] = uint8_t(uint32_t(name[u]) >> 8);
        }
        if (!WriteU32(stream, uint32_t(name.size())) ||
            stream.Write(units.data(), uint32_t(units.size())) != units.size() ||
            FileRecord::Write(record, stream) != CV_OK)
            return CV_FAIL;
    }
    return CV_OK;
}

uint32_t Archiver::GetHeaderSize(const FileTable& table)
{
    // The 8 covers the two length fields, magic length and entry count. A table with the single
    // name "a.txt" takes 14 + 4 + 10 + 13 = 41 bytes, so with the header at the start of the pack
    // its contents can begin at offset 41.
    uint32_t size = 8 + kMagicLength;
    for (const auto& entry : table)
        size += 4 + 2 * uint32_t(entry.first.size()) + FileRecord::GetSize();
    return size;
}

base::Stream* Archiver::Open(const std::wstring& name)
{
    const FileRecord* record = Find(name);
    if (!record)
        return nullptr;
    // Held by a unique_ptr until the handle has been duplicated, so the early return frees it.
    auto pack = std::make_unique<base::FileStream>();
    if (pack->GetHandle().OpenDuplicate(m_file.GetHandle()) != CV_OK)
        return nullptr;
    return new base::FrameStream(pack.release(), true, record->offset, record->size);
}

base::StreamCreator* Archiver::OpenCreator(const std::wstring& name)
{
    const FileRecord* record = Find(name);
    if (!record)
        return nullptr;
    return new base::FrameStreamCreator(
        new base::FileStreamCreator(m_packPath, FILE_MODE_READ, FILE_KEEP_CONTENT), true, record->offset,
        record->size);
}

std::wstring Archiver::GetAbsolutPath()
{
    return m_owner->GetAbsolutPath() + m_prefix;
}

int Archiver::DoGetFileList(const std::wstring& listPrefix, const std::wstring& folder,
                            const std::wstring& suffix, bool recursive, std::vector<std::wstring>& list,
                            bool namesOnly)
{
    // Names with a common start lie next to each other in the table, so the walk begins at the
    // first candidate and ends at the first name that does not match. With f "ui/", the name
    // "ui/icons/b.png" leaves the tail "icons/b.png", which is listed only when recursive.
    const std::wstring f = folder + suffix;
    for (auto it = m_table.lower_bound(f); it != m_table.end() && it->first.starts_with(f); ++it)
    {
        std::wstring tail = it->first.substr(f.size());
        if (!recursive && tail.find(L'/') != std::wstring::npos)
            continue;
        list.push_back(namesOnly ? std::move(tail) : listPrefix + tail);
    }
    return CV_OK;
}

int Archiver::DoGetFolderList(const std::wstring& listPrefix, const std::wstring& folder,
                              const std::wstring& suffix, std::vector<std::wstring>& list, bool namesOnly)
{
    const std::wstring f = folder + suffix;
    // A pack stores no folders, so they are derived from the names: with f "ui/", "ui/icons/b.png"
    // yields "icons". The set reduces many files of one folder to a single item.
    std::set<std::wstring> folders;
    for (auto it = m_table.lower_bound(f); it != m_table.end() && it->first.starts_with(f); ++it)
    {
        const size_t slash = it->first.find(L'/', f.size());
        if (slash != std::wstring::npos)
            folders.insert(it->first.substr(f.size(), slash - f.size()));
    }
    for (const std::wstring& name : folders)
        list.push_back(namesOnly ? name : listPrefix + name);
    return CV_OK;
}

bool Archiver::DoIsFileExist(const std::wstring& name, const wchar_t* const* extensions, unsigned count,
                             unsigned* foundIndex)
{
    // Without extensions the name is looked up as it stands and foundIndex is not written.
    // Otherwise the first extension that matches wins, so their order is a priority.
    if (count == 0 || !extensions)
        return Find(name) != nullptr;
    for (unsigned i = 0; i < count; ++i)
    {
        if (Find(name + extensions[i]))
        {
            if (foundIndex)
                *foundIndex = i;
            return true;
        }
    }
    return false;
}

bool Archiver::DoIsFolderExist(const std::wstring& folder)
{
    // The slash keeps "ui" from matching "uikit/a.png". If some name starts with f, the first name
    // not below f does too, so one look is enough.
    const std::wstring f = folder + L'/';
    const auto it = m_table.lower_bound(f);
    return it != m_table.end() && it->first.starts_with(f);
}

} // namespace file
