// The zip reader over minizip: the library reads the central directory, checks local headers,
// inflates and checks CRCs; this file feeds it the archive stream and keeps what the driver lists.
#include "tidelink/kd/Archive.h"
#include "tidelink/kd/KDFormat.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace kd
{

// Moves the stream only when it isn't already at offset, and reads the whole size as one element,
// so a partial read counts as failure. A size of 0 succeeds after the seek without touching
// buffer.
bool ReadAt(KDFile* file, KDoff offset, void* buffer, KDsize size)
{
    if (offset < 0)
        return false;
    if (file->Tell() != offset && file->Seek(offset, KD_SEEK_SET) != 0)
        return false;
    return size == 0 || file->Read(buffer, size, 1) == 1;
}

// Limit check and allocation in one place; kind and label only reach the log. The caller owns the
// result and returns it with kdFree. A size of 0 still asks for one byte, so null means failure,
// but only the refusal over the limit is logged here.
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

// The archive stream is both minizip's "file name" and its open stream; the driver closes it.
voidpf ZipOpen(voidpf, const void* file, int)
{
    return const_cast<void*>(file);
}

uLong ZipRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    // An element size of 1 makes the result a byte count, so minizip can see exactly how short a
    // read fell.
    return static_cast<uLong>(static_cast<KDFile*>(stream)->Read(buffer, 1, size));
}

uLong ZipWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T ZipTell(voidpf, voidpf stream)
{
    const KDoff at = static_cast<KDFile*>(stream)->Tell();
    // minizip expects the all-ones value for a failed tell; every other result counts as a
    // position.
    return at < 0 ? ZPOS64_T(-1) : static_cast<ZPOS64_T>(at);
}

long ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<KDFile*>(stream);
    KDoff target = static_cast<KDoff>(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        target += file->Tell();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
    {
        // The end is found by going there. The old position is then restored, so a target refused
        // below leaves the stream where it was.
        const KDoff here = file->Tell();
        if (file->Seek(0, KD_SEEK_END) != 0)
            return -1;
        target += file->Tell();
        if (file->Seek(here, KD_SEEK_SET) != 0)
            return -1;
    }
    if (target < 0)
        return -1;
    if (file->Tell() != target && file->Seek(target, KD_SEEK_SET) != 0)
        return -1;
    return 0;
}

int ZipClose(voidpf, voidpf)
{
    return 0;
}

// Asked after a short read: a cut archive is an error, never a field read as zero.
int ZipError(voidpf, voidpf)
{
    return 1;
}

// The DOS date and time as the local calendar time they name.
KDtime DosTime(uLong dos)
{
    const auto time = static_cast<KDuint16>(dos & 0xFFFF);
    const auto date = static_cast<KDuint16>(dos >> 16);
    std::tm tm{};
    // Lets mktime work out daylight saving for that date; 0 would state that it is off and shift
    // summer times.
    tm.tm_isdst = -1;
    tm.tm_year = ((date >> 9) & 127) + 1980 - 1900;
    // Month 0 becomes -1, which mktime normalises instead of refusing: an all-zero stamp comes out
    // as 30 November 1979.
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = (time >> 11) & 31;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time << 1) & 62;
    return static_cast<KDtime>(std::mktime(&tm));
}

// Both the sort in Open and the search in LowerBound use this order; if they differed, the binary
// search would miss entries. A name that is a prefix of another comes first, so "a" sorts before
// "ab".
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

ZipArchive::~ZipArchive()
{
    Close();
}

// Clearing the handle makes a second call harmless. The listed entries stay, but OpenEntry refuses
// them once the handle is null.
void ZipArchive::Close()
{
    if (m_unz)
        unzClose(m_unz);
    m_unz = nullptr;
}

// The stream is kept, not copied, so it must stay open while entries are read. Every failure
// returns with an empty list and no minizip handle.
bool ZipArchive::Open(KDFile* archive, const KDchar* label, bool stripAssets)
{
    Close();
    m_archive = archive;
    m_label = label ? label : "";
    m_entries.clear();
    m_byName.clear();
    if (archive->Seek(0, KD_SEEK_END) != 0 || (m_archiveSize = archive->Tell()) < 0 ||
        archive->Seek(0, KD_SEEK_SET) != 0)
    {
        kdLogMessagefKHR("[system] zip %s: cannot find its size\n", m_label.c_str());
        return false;
    }
    // Filled by position, so the order must match minizip's struct. The final null is the opaque
    // pointer passed first to each callback, which they ignore.
    zlib_filefunc64_def io{ZipOpen, ZipRead, ZipWrite, ZipTell, ZipSeek, ZipClose, ZipError, nullptr};
    m_unz = unzOpen2_64(archive, &io);
    unz_global_info64 global{};
    if (!m_unz || unzGetGlobalInfo64(m_unz, &global) != UNZ_OK)
    {
        kdLogMessagefKHR("[system] zip %s: no end of central directory record\n", m_label.c_str());
        Close();
        return false;
    }
    std::vector<char> name;
    // An archive without entries skips the loop and counts as a valid, empty list.
    int status = global.number_entry == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(m_unz);
    for (KDuint64 i = 0; status == UNZ_OK; ++i, status = unzGoToNextFile(m_unz))
    {
        unz_file_info64 info{};
        unz64_file_pos position{};
        // The first query only learns the name's length; the second fetches the name into a buffer
        // with one extra byte for its terminator.
        if (unzGetCurrentFileInfo64(m_unz, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(m_unz, &position) != UNZ_OK)
            break;
        name.assign(info.size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(m_unz, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            break;
        ZipEntry entry;
        // A zero byte would make the name end early for every caller.
        entry.name = name.data();
        entry.method = static_cast<KDuint16>(info.compression_method);
        entry.time = DosTime(info.dosDate);
        entry.crc = static_cast<KDuint32>(info.crc);
        entry.compressedSize = info.compressed_size;
        entry.size = info.uncompressed_size;
        // These two values let OpenEntry jump straight back to this directory record.
        entry.directoryOffset = position.pos_in_zip_directory;
        entry.ordinal = position.num_of_file;
        entry.folder = (!entry.name.empty() && entry.name.back() == '/') || (info.external_fa & 0x10) != 0;
        // Done after the folder test, so "assets/" itself becomes an empty name yet stays a
        // folder; "assets/ui/a.png" becomes "ui/a.png".
        if (stripAssets && entry.name.compare(0, 7, "assets/") == 0)
            entry.name.erase(0, 7);
        m_entries.push_back(std::move(entry));
    }
    // A break above leaves status at UNZ_OK, so this one test catches failed queries as well as a
    // failed step.
    if (status != UNZ_END_OF_LIST_OF_FILE)
    {
        kdLogMessagefKHR("[system] zip %s: broken central directory entry %llu\n", m_label.c_str(),
                         static_cast<unsigned long long>(m_entries.size()));
        Close();
        m_entries.clear();
        return false;
    }
    // Stable, so names differing only in case keep their directory order. The map is filled
    // afterwards because it stores sorted positions.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const ZipEntry& a, const ZipEntry& b) { return LessIgnoringCase(a.name, b.name); });
    for (KDsize i = 0; i < m_entries.size(); ++i)
        m_byName.emplace(m_entries[i].name, i);
    return true;
}

// The pointer leads into m_entries and is good only until the next Open.
const ZipEntry* ZipArchive::Find(const KDchar* name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

// Names starting with prefix, ignoring case, lie together from this index on. With "a.txt",
// "Maps/x", "maps/y", the prefix "maps/" gives 1; when nothing sorts at or after it, the result is
// the entry count.
KDsize ZipArchive::LowerBound(const KDchar* prefix) const
{
    const std::string key(prefix);
    return static_cast<KDsize>(
        std::lower_bound(m_entries.begin(), m_entries.end(), key,
                         [](const ZipEntry& entry, const std::string& k) { return LessIgnoringCase(entry.name, k); }) -
        m_entries.begin());
}

// raw skips inflating. After success the caller must call unzCloseCurrentFile; the handle has just
// one current entry at a time.
bool ZipArchive::OpenEntry(const ZipEntry& entry, bool raw)
{
    const unz64_file_pos position{entry.directoryOffset, entry.ordinal};
    // The library checks the local header (its signature and its agreement with the directory).
    if (!m_unz || unzGoToFilePos64(m_unz, &position) != UNZ_OK ||
        unzOpenCurrentFile2(m_unz, nullptr, nullptr, raw ? 1 : 0) != UNZ_OK)
    {
        kdLogMessagefKHR("[system] zip %s: broken local header of %s\n", m_label.c_str(), entry.name.c_str());
        return false;
    }
    return true;
}

KDoff ZipArchive::DataOffset(const ZipEntry& entry)
{
    if (!OpenEntry(entry, true))
        return -1;
    const ZPOS64_T data = unzGetCurrentFileZStreamPos64(m_unz);
    unzCloseCurrentFile(m_unz);
    const KDuint64 stored = entry.method == 0 ? entry.size : entry.compressedSize;
    // Testing data first keeps the subtraction from wrapping, and no sum can overflow. With an
    // archive of 1000 bytes, data at 900 and 200 stored, 200 exceeds the remaining 100 and is
    // refused.
    if (data > static_cast<KDuint64>(m_archiveSize) || stored > static_cast<KDuint64>(m_archiveSize) - data)
    {
        kdLogMessagefKHR("[system] zip %s: the data of %s passes the archive's end\n", m_label.c_str(),
                         entry.name.c_str());
        return -1;
    }
    return static_cast<KDoff>(data);
}

// Returns exactly entry.size bytes, without a terminator, for the caller to kdFree, or null.
KDuint8* ZipArchive::Extract(const ZipEntry& entry)
{
    const KDchar* name = entry.name.c_str();
    if (entry.method != 0 && entry.method != Z_DEFLATED)
    {
        kdLogMessagefKHR("[system] zip %s: %s uses compression method %u, which is not read\n", m_label.c_str(), name,
                         static_cast<KDuint>(entry.method));
        return nullptr;
    }
    // Refused before anything is allocated or read.
    if (entry.size > kArchiveEntryLimit)
        return EntryBuffer("zip", m_label, entry.name, entry.size);
    // DataOffset opens raw to check the bounds and closes again; only then is the entry opened for
    // inflating.
    if (DataOffset(entry) < 0 || !OpenEntry(entry, false))
        return nullptr;
    KDuint8* out = EntryBuffer("zip", m_label, entry.name, entry.size);
    if (!out)
    {
        unzCloseCurrentFile(m_unz);
        return nullptr;
    }
    // The library never gives more than the stated size; a stream holding more fails its CRC.
    const char* fault = nullptr;
    KDuint64 got = 0;
    while (got < entry.size)
    {
        const int read = unzReadCurrentFile(m_unz, out + got, static_cast<unsigned>(entry.size - got));
        if (read < 0)
        {
            fault = "holds broken compressed data";
            break;
        }
        // The data ended early; stopping here avoids an endless loop, and the size test below
        // reports it.
        if (read == 0)
            break;
        got += static_cast<KDuint64>(read);
    }
    if (!fault && got != entry.size)
        fault = "holds fewer bytes than its size";
    // Closed even after a fault, to release the inflate state. The CRC verdict arrives only here,
    // once all bytes were read, and an earlier fault keeps its own message.
    const int closed = unzCloseCurrentFile(m_unz);
    if (!fault && closed == UNZ_CRCERROR)
        fault = "fails its CRC check";
    else if (!fault && closed != UNZ_OK)
        fault = "holds broken compressed data";
    if (fault)
    {
        kdLogMessagefKHR("[system] zip %s: %s %s\n", m_label.c_str(), name, fault);
        kdFree(out);
        return nullptr;
    }
    return out;
}

} // namespace kd
