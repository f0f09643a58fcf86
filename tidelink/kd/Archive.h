#pragma once

// The readers behind the zip and ".bar" (7z) drivers. They read an archive through any
// KDFile (the drivers give them the archive's own stream; the fuzz target a memory stream) and
// never trust a size or an offset they read: every one is checked against the archive before it
// is used, and an entry is only ever decoded into a buffer of the size its directory states.

#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/kd.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kd
{

// No entry is decompressed into memory past this size (a small archive can claim gigabytes).
constexpr KDuint64 kArchiveEntryLimit = KDuint64(64) << 20;

// Reads exactly size bytes at offset; seeks only when the stream stands elsewhere. False for a
// negative offset, a failed seek or a short read.
bool ReadAt(KDFile* file, KDoff offset, void* buffer, KDsize size);

// Little-endian fields, as both formats store them.
inline KDuint16 Le16(const KDuint8* p)
{
    return static_cast<KDuint16>(p[0] | p[1] << 8);
}

inline KDuint32 Le32(const KDuint8* p)
{
    return static_cast<KDuint32>(p[0]) | static_cast<KDuint32>(p[1]) << 8 | static_cast<KDuint32>(p[2]) << 16 |
           static_cast<KDuint32>(p[3]) << 24;
}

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
    bool hasCrc = false;
    KDuint32 crc = 0;
    // Where its bytes lie: the block (folder of coders) and the offset inside its decoded output;
    // -1 for an entry without data.
    KDint32 block = -1;
    KDuint64 offset = 0;
};

// One block of a 7z archive (its "folder"): a chain of one-in, one-out coders over one packed
// stream. coders[0] gives the block's output; each next coder feeds the one before it.
struct SevenZipCoder
{
    std::vector<KDuint8> id;
    std::vector<KDuint8> properties;
    KDuint64 outSize = 0;
};

struct SevenZipBlock
{
    std::vector<SevenZipCoder> coders;
    KDoff packOffset = 0;
    KDuint64 packSize = 0;
    KDuint64 size = 0;
    // Empty when the chain is one this reader serves; else why not (logged at extraction).
    std::string unsupported;
};

class SevenZipArchive
{
public:
    // Reads the signature header and the (possibly compressed) header; false, logged, when the
    // archive is not a 7z archive this reader can serve.
    bool Open(KDFile* archive, const KDchar* label);
    // Lets headers with wrong CRCs through, so that a fuzzer's changes reach the parser behind them.
    void IgnoreHeaderCrcs() { m_checkHeaderCrcs = false; }

    // In database order.
    const std::vector<SevenZipEntry>& Entries() const { return m_entries; }
    // The entry's bytes in a kdMalloc'd buffer of entry.size bytes (1 byte for an empty entry), or
    // null, logged: too large, unsupported coder, broken data, wrong size or CRC.
    KDuint8* Extract(const SevenZipEntry& entry);

private:
    bool ReadHeader(std::vector<KDuint8>& header);
    // Decodes block from its start, dropping the first skip bytes and writing the next size.
    bool Decode(const SevenZipBlock& block, KDuint64 skip, KDuint8* out, KDuint64 size, const KDchar* name);

    KDFile* m_archive = nullptr;
    KDoff m_archiveSize = 0;
    std::string m_label;
    std::vector<SevenZipEntry> m_entries;
    std::vector<SevenZipBlock> m_blocks;
    bool m_checkHeaderCrcs = true;
};

} // namespace kd
