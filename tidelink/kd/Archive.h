#pragma once

// The readers behind the zip (minizip) and ".bar" (7z, libarchive) drivers. They read an archive
// through any KDFile (the drivers give them the archive's own stream; the fuzz target a memory
// stream), and an entry is only ever decoded into a buffer of the size its directory states,
// after that size has passed the limit below.

#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/kd.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kd
{

// No entry is decompressed into memory past this size (a small archive can claim gigabytes).
constexpr KDuint64 kArchiveEntryLimit = KDuint64(64) << 20;

// A kdMalloc'd buffer for an entry of size bytes (1 byte for an empty one), or null: an entry
// past the limit is refused with a log line naming the archive's kind, its label and the entry.
KDuint8* EntryBuffer(const KDchar* kind, const std::string& label, const std::string& name, KDuint64 size);

struct ZipEntry
{
    std::string name;
    KDuint16 method = 0;
    KDuint32 crc = 0;
    KDuint64 compressedSize = 0;
    KDuint64 size = 0;
    // Where the library finds it again: its central directory record and its ordinal.
    KDuint64 directoryOffset = 0;
    KDuint64 ordinal = 0;
    KDtime time = 0;
    bool folder = false;
};

class ZipArchive
{
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Reads the central directory; false (logged with the archive's name) when it cannot. With
    // stripAssets, names starting "assets/" lose that prefix.
    bool Open(KDFile* archive, const KDchar* label, bool stripAssets);

    // The entries, sorted by name with ASCII case ignored.
    const std::vector<ZipEntry>& Entries() const { return m_entries; }
    // By exact name, or null.
    const ZipEntry* Find(const KDchar* name) const;
    // The index of the first entry whose name is not below prefix (ASCII case ignored).
    KDsize LowerBound(const KDchar* prefix) const;

    // Where a stored entry's bytes start, after checking its local header; -1 when the header is
    // broken or the data does not lie inside the archive.
    KDoff DataOffset(const ZipEntry& entry);
    // The entry's bytes in a kdMalloc'd buffer of entry.size bytes (a 1-byte buffer for an empty
    // entry), or null, logged: too large, unknown method, broken data, wrong size or CRC.
    KDuint8* Extract(const ZipEntry& entry);

private:
    void Close();
    // Makes the entry the library's current one and opens it (raw: its bytes as stored).
    bool OpenEntry(const ZipEntry& entry, bool raw);

    void* m_unz = nullptr;
    KDFile* m_archive = nullptr;
    KDoff m_archiveSize = 0;
    std::string m_label;
    std::vector<ZipEntry> m_entries;
    std::unordered_map<std::string, KDsize> m_byName;
};

struct SevenZipEntry
{
    std::string name;
    KDuint64 size = 0;
    KDuint64 time = 0; // the Windows file time as stored, 0 when none
    bool folder = false;
    // Its place in the archive's database, where a fresh pass finds it again.
    KDuint64 ordinal = 0;
};

class SevenZipArchive
{
public:
    // Walks the headers once; false, logged, when the archive is not a 7z archive that can be read.
    bool Open(KDFile* archive, const KDchar* label);

    // In database order.
    const std::vector<SevenZipEntry>& Entries() const { return m_entries; }
    // The entry's bytes in a kdMalloc'd buffer of entry.size bytes (1 byte for an empty entry), or
    // null, logged: too large, unsupported coder, broken data, wrong size or CRC. Each call reads
    // the archive afresh from its start.
    KDuint8* Extract(const SevenZipEntry& entry);

private:
    KDFile* m_archive = nullptr;
    KDoff m_archiveSize = 0;
    std::string m_label;
    std::vector<SevenZipEntry> m_entries;
};

} // namespace kd
