#include "tidelink/kd/Archive.h"
#include "tidelink/kd/KDFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace kd
{

bool ReadAt(KDFile* file, KDoff offset, void* buffer, KDsize size)
{
    if (offset < 0)
        return false;
    if (file->Tell() != offset && file->Seek(offset, KD_SEEK_SET) != 0)
        return false;
    return size == 0 || file->Read(buffer, size, 1) == 1;
}

KDuint8* EntryBuffer(const KDchar* kind, const std::string& label, const std::string& name, KDuint64 size)
{
    if (size > kArchiveEntryLimit)
    {
        kdLogMessagefKHR("[system] %s %s: %s claims %llu bytes, more than an entry may hold\n", kind, label.c_str(),
                         name.c_str(), static_cast<unsigned long long>(size));
        return nullptr;
    }
    return static_cast<KDuint8*>(kdMalloc(size ? static_cast<KDsize>(size) : 1));
}

namespace
{

constexpr KDuint32 kEndSignature = 0x06054B50;
constexpr KDuint32 kCentralSignature = 0x02014B50;
constexpr KDuint32 kLocalSignature = 0x04034B50;
constexpr KDsize kEndSize = 22;
constexpr KDsize kCentralSize = 46;
constexpr KDsize kLocalSize = 30;
constexpr KDsize kLongestComment = 0xFFFF;

// The DOS date and time as the local calendar time they name.
KDtime DosTime(KDuint16 time, KDuint16 date)
{
    std::tm tm{};
    tm.tm_isdst = -1;
    tm.tm_year = ((date >> 9) & 127) + 1980 - 1900;
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = (time >> 11) & 31;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time << 1) & 62;
    return static_cast<KDtime>(std::mktime(&tm));
}

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    const KDsize n = std::min(a.size(), b.size());
    for (KDsize i = 0; i < n; ++i)
    {
        const int ca = kdTolower(static_cast<KDuint8>(a[i]));
        const int cb = kdTolower(static_cast<KDuint8>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

} // namespace

bool ZipArchive::Open(KDFile* archive, const KDchar* label, bool stripAssets)
{
    m_archive = archive;
    m_label = label ? label : "";
    m_entries.clear();
    m_byName.clear();
    if (archive->Seek(0, KD_SEEK_END) != 0 || (m_archiveSize = archive->Tell()) < static_cast<KDoff>(kEndSize))
    {
        kdLogMessagefKHR("[system] zip %s: too short for a zip archive\n", m_label.c_str());
        return false;
    }
    // The end record stands in the last 22 bytes plus at most a 64 KiB comment.
    const KDsize tailSize = static_cast<KDsize>(std::min<KDoff>(m_archiveSize, kEndSize + kLongestComment));
    std::vector<KDuint8> tail(tailSize);
    if (!ReadAt(archive, m_archiveSize - static_cast<KDoff>(tailSize), tail.data(), tailSize))
    {
        kdLogMessagefKHR("[system] zip %s: cannot read its end\n", m_label.c_str());
        return false;
    }
    const KDuint8* end = nullptr;
    for (KDsize at = tailSize - kEndSize + 1; at-- > 0;)
    {
        if (Le32(&tail[at]) == kEndSignature)
        {
            end = &tail[at];
            break;
        }
    }
    if (!end)
    {
        kdLogMessagefKHR("[system] zip %s: no end of central directory record\n", m_label.c_str());
        return false;
    }
    const KDuint16 disk = Le16(end + 4);
    const KDuint16 directoryDisk = Le16(end + 6);
    const KDuint16 count = Le16(end + 10);
    const KDuint32 directorySize = Le32(end + 12);
    const KDuint32 directoryOffset = Le32(end + 16);
    if (disk != 0 || directoryDisk != 0 || Le16(end + 8) != count)
    {
        kdLogMessagefKHR("[system] zip %s: archives split over several disks are not read\n", m_label.c_str());
        return false;
    }
    if (count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu)
    {
        kdLogMessagefKHR("[system] zip %s: zip64 archives are not read\n", m_label.c_str());
        return false;
    }
    return ReadDirectory(directoryOffset, directorySize, count, stripAssets);
}

bool ZipArchive::ReadDirectory(KDoff directoryOffset, KDuint64 directorySize, KDuint64 count, bool stripAssets)
{
    if (static_cast<KDuint64>(directoryOffset) + directorySize > static_cast<KDuint64>(m_archiveSize) ||
        directorySize < count * kCentralSize)
    {
        kdLogMessagefKHR("[system] zip %s: the central directory lies outside the archive\n", m_label.c_str());
        return false;
    }
    std::vector<KDuint8> directory(static_cast<KDsize>(directorySize));
    if (!ReadAt(m_archive, directoryOffset, directory.data(), directory.size()))
    {
        kdLogMessagefKHR("[system] zip %s: cannot read the central directory\n", m_label.c_str());
        return false;
    }
    m_entries.reserve(static_cast<KDsize>(count));
    KDsize at = 0;
    for (KDuint64 i = 0; i < count; ++i)
    {
        const KDuint8* p = directory.data() + at;
        if (directory.size() - at < kCentralSize || Le32(p) != kCentralSignature)
        {
            kdLogMessagefKHR("[system] zip %s: broken central directory entry %u\n", m_label.c_str(),
                             static_cast<KDuint>(i));
            return false;
        }
        const KDsize nameLength = Le16(p + 28);
        const KDsize variable = nameLength + Le16(p + 30) + Le16(p + 32);
        if (directory.size() - at - kCentralSize < variable)
        {
            kdLogMessagefKHR("[system] zip %s: central directory entry %u passes its end\n", m_label.c_str(),
                             static_cast<KDuint>(i));
            return false;
        }
        ZipEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(p + kCentralSize), nameLength);
        // A zero byte would make the name end early for every caller.
        entry.name.resize(std::strlen(entry.name.c_str()));
        entry.method = Le16(p + 10);
        entry.time = DosTime(Le16(p + 12), Le16(p + 14));
        entry.crc = Le32(p + 16);
        entry.compressedSize = Le32(p + 20);
        entry.size = Le32(p + 24);
        entry.localOffset = Le32(p + 42);
        entry.folder = (!entry.name.empty() && entry.name.back() == '/') || (Le32(p + 38) & 0x10) != 0;
        if (stripAssets && entry.name.compare(0, 7, "assets/") == 0)
            entry.name.erase(0, 7);
        m_entries.push_back(std::move(entry));
        at += kCentralSize + variable;
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const ZipEntry& a, const ZipEntry& b) { return LessIgnoringCase(a.name, b.name); });
    for (KDsize i = 0; i < m_entries.size(); ++i)
        m_byName.emplace(m_entries[i].name, i);
    return true;
}

const ZipEntry* ZipArchive::Find(const KDchar* name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

KDsize ZipArchive::LowerBound(const KDchar* prefix) const
{
    const std::string key(prefix);
    return static_cast<KDsize>(
        std::lower_bound(m_entries.begin(), m_entries.end(), key,
                         [](const ZipEntry& entry, const std::string& k) { return LessIgnoringCase(entry.name, k); }) -
        m_entries.begin());
}

KDoff ZipArchive::DataOffset(const ZipEntry& entry)
{
    KDuint8 local[kLocalSize];
    if (entry.localOffset + kLocalSize > static_cast<KDuint64>(m_archiveSize) ||
        !ReadAt(m_archive, static_cast<KDoff>(entry.localOffset), local, sizeof local) ||
        Le32(local) != kLocalSignature)
    {
        kdLogMessagefKHR("[system] zip %s: broken local header of %s\n", m_label.c_str(), entry.name.c_str());
        return -1;
    }
    const KDuint64 data = entry.localOffset + kLocalSize + Le16(local + 26) + Le16(local + 28);
    const KDuint64 stored = entry.method == 0 ? entry.size : entry.compressedSize;
    if (data + stored > static_cast<KDuint64>(m_archiveSize))
    {
        kdLogMessagefKHR("[system] zip %s: the data of %s passes the archive's end\n", m_label.c_str(),
                         entry.name.c_str());
        return -1;
    }
    return static_cast<KDoff>(data);
}

KDuint8* ZipArchive::Extract(const ZipEntry& entry)
{
    const KDchar* name = entry.name.c_str();
    if (entry.method != 0 && entry.method != 8)
    {
        kdLogMessagefKHR("[system] zip %s: %s uses compression method %u, which is not read\n", m_label.c_str(), name,
                         static_cast<KDuint>(entry.method));
        return nullptr;
    }
    const KDoff data = DataOffset(entry);
    if (data < 0)
        return nullptr;
    KDuint8* out = EntryBuffer("zip", m_label, entry.name, entry.size);
    if (!out)
        return nullptr;
    const char* fault = nullptr;
    if (entry.method == 0)
    {
        if (!ReadAt(m_archive, data, out, static_cast<KDsize>(entry.size)))
            fault = "cannot be read";
    }
    else
    {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        {
            kdFree(out);
            return nullptr;
        }
        KDuint8 input[16384];
        KDuint8 spill[1];
        KDuint64 left = entry.compressedSize;
        z.next_out = out;
        z.avail_out = static_cast<uInt>(entry.size);
        int status = Z_OK;
        bool positioned = false;
        while (status == Z_OK && !fault)
        {
            if (z.avail_in == 0 && left > 0)
            {
                const KDsize chunk = static_cast<KDsize>(std::min<KDuint64>(left, sizeof input));
                if (!(positioned ? m_archive->Read(input, chunk, 1) == 1 : ReadAt(m_archive, data, input, chunk)))
                {
                    fault = "cannot be read";
                    break;
                }
                positioned = true;
                left -= chunk;
                z.next_in = input;
                z.avail_in = static_cast<uInt>(chunk);
            }
            if (z.avail_out == 0)
            {
                // Room for one byte more than the entry states: any byte there means its size lies.
                z.next_out = spill;
                z.avail_out = sizeof spill;
            }
            const uInt before = z.avail_in;
            status = inflate(&z, Z_NO_FLUSH);
            if (z.next_out == spill + 1)
                fault = "holds more bytes than its size";
            else if (status == Z_BUF_ERROR && before == 0 && left == 0)
                fault = "ends early";
            else if (status == Z_BUF_ERROR)
                status = Z_OK;
        }
        if (!fault && status != Z_STREAM_END)
            fault = "holds broken compressed data";
        if (!fault && z.total_out != entry.size)
            fault = "holds fewer bytes than its size";
        inflateEnd(&z);
    }
    if (!fault && entry.size > 0 &&
        crc32(0, out, static_cast<uInt>(entry.size)) != entry.crc)
        fault = "fails its CRC check";
    else if (!fault && entry.size == 0 && entry.crc != 0)
        fault = "fails its CRC check";
    if (fault)
    {
        kdLogMessagefKHR("[system] zip %s: %s %s\n", m_label.c_str(), name, fault);
        kdFree(out);
        return nullptr;
    }
    return out;
}

} // namespace kd
