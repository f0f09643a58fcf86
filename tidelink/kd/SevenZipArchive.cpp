// The 7z reader over libarchive's 7-Zip reader: the library parses the headers and decodes the
// entries (Copy, LZMA, LZMA2, BCJ, BCJ2, Deflate, ...); this file feeds it the archive stream in
// bounded pieces and keeps what the driver looks up.
#include "tidelink/kd/Archive.h"
#include "tidelink/kd/KDFormat.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace kd
{

namespace
{

// Reads of the archive are cut into pieces of this size.
constexpr KDsize kReadPiece = 32768;
// Seconds from 1601-01-01 (Windows file times) to 1970-01-01.
constexpr KDuint64 kWindowsEpoch = 11644473600ULL;

struct Source
{
    KDFile* file;
    KDoff size;
    KDuint8 piece[kReadPiece];
};

la_ssize_t SourceRead(struct archive*, void* data, const void** buffer)
{
    auto* source = static_cast<Source*>(data);
    *buffer = source->piece;
    const KDsize got = source->file->Read(source->piece, 1, sizeof source->piece);
    if (got == 0 && source->file->Error())
        return ARCHIVE_FATAL;
    return static_cast<la_ssize_t>(got);
}

la_int64_t SourceSeek(struct archive* archive, void* data, la_int64_t offset, int whence)
{
    auto* source = static_cast<Source*>(data);
    KDoff target = offset;
    if (whence == SEEK_CUR)
        target += source->file->Tell();
    else if (whence == SEEK_END)
        target += source->size;
    // Always an absolute seek, inside the archive.
    if (target < 0 || target > source->size || source->file->Seek(target, KD_SEEK_SET) != 0)
    {
        archive_set_error(archive, EINVAL, "an offset points outside the archive, which may be cut");
        return ARCHIVE_FATAL;
    }
    return target;
}

// One pass of the library over the archive, from its start.
class Reader
{
public:
    Reader(KDFile* file, KDoff size) : m_source(new (std::nothrow) Source{file, size, {}})
    {
        if (!m_source || file->Seek(0, KD_SEEK_SET) != 0 || !(m_archive = archive_read_new()))
            return;
        archive_read_support_format_7zip(m_archive);
        archive_read_set_read_callback(m_archive, SourceRead);
        archive_read_set_seek_callback(m_archive, SourceSeek);
        archive_read_set_callback_data(m_archive, m_source);
        m_open = archive_read_open1(m_archive) == ARCHIVE_OK;
    }
    ~Reader()
    {
        if (m_archive)
            archive_read_free(m_archive);
        delete m_source;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool Opened() const { return m_open; }
    struct archive* Get() const { return m_archive; }
    const char* Error() const
    {
        const char* error = m_archive ? archive_error_string(m_archive) : nullptr;
        return error ? error : "cut short or broken";
    }

private:
    Source* m_source;
    struct archive* m_archive = nullptr;
    bool m_open = false;
};

// The next entry's header: 1, 0 at the end, -1 when the archive is broken.
int NextHeader(Reader& reader, struct archive_entry** entry)
{
    const int status = archive_read_next_header(reader.Get(), entry);
    if (status == ARCHIVE_EOF)
        return 0;
    return status >= ARCHIVE_WARN ? 1 : -1;
}

} // namespace

bool SevenZipArchive::Open(KDFile* archive, const KDchar* label)
{
    m_archive = archive;
    m_label = label ? label : "";
    m_entries.clear();
    if (archive->Seek(0, KD_SEEK_END) != 0 || (m_archiveSize = archive->Tell()) < 0)
    {
        kdLogMessagefKHR("[system] bar %s: cannot find its size\n", m_label.c_str());
        return false;
    }
    Reader reader(archive, m_archiveSize);
    struct archive_entry* header = nullptr;
    int status = reader.Opened() ? NextHeader(reader, &header) : -1;
    for (; status > 0; status = NextHeader(reader, &header))
    {
        SevenZipEntry entry;
        const char* name = archive_entry_pathname_utf8(header);
        if (!name)
            name = archive_entry_pathname(header);
        entry.name = name ? name : "";
        entry.folder = archive_entry_filetype(header) == AE_IFDIR;
        while (!entry.name.empty() && entry.name.back() == '/')
            entry.name.pop_back();
        entry.size = archive_entry_size(header) > 0 ? static_cast<KDuint64>(archive_entry_size(header)) : 0;
        if (archive_entry_mtime_is_set(header))
        {
            // The Windows file time the archive holds.
            const KDuint64 seconds = static_cast<KDuint64>(archive_entry_mtime(header)) + kWindowsEpoch;
            entry.time = seconds * 10000000ULL + static_cast<KDuint64>(archive_entry_mtime_nsec(header)) / 100;
        }
        entry.ordinal = m_entries.size();
        m_entries.push_back(std::move(entry));
    }
    if (status < 0)
    {
        kdLogMessagefKHR("[system] bar %s: not a 7z archive that can be read: %s\n", m_label.c_str(), reader.Error());
        m_entries.clear();
        return false;
    }
    return true;
}

KDuint8* SevenZipArchive::Extract(const SevenZipEntry& entry)
{
    // Refused before anything is allocated or decoded.
    if (entry.size > kArchiveEntryLimit)
        return EntryBuffer("bar", m_label, entry.name, entry.size);
    Reader reader(m_archive, m_archiveSize);
    struct archive_entry* header = nullptr;
    int status = reader.Opened() ? 1 : -1;
    for (KDuint64 i = 0; status > 0 && i <= entry.ordinal; ++i)
        status = NextHeader(reader, &header);
    const KDchar* name = entry.name.c_str();
    if (status <= 0)
    {
        kdLogMessagefKHR("[system] bar %s: %s cannot be found again: %s\n", m_label.c_str(), name, reader.Error());
        return nullptr;
    }
    KDuint8* out = EntryBuffer("bar", m_label, entry.name, entry.size);
    if (!out)
        return nullptr;
    const char* fault = nullptr;
    KDuint64 got = 0;
    while (!fault && got < entry.size)
    {
        const la_ssize_t read = archive_read_data(reader.Get(), out + got, static_cast<size_t>(entry.size - got));
        if (read < 0)
            fault = std::strstr(reader.Error(), "CRC") ? "fails its CRC check" : "holds broken data";
        else if (read == 0)
            fault = "holds fewer bytes than its size";
        else
            got += static_cast<KDuint64>(read);
    }
    // Room for one byte more than the entry states: any byte there means its size lies; the CRC
    // is checked as its end is read.
    KDuint8 spill[1];
    la_ssize_t more = 0;
    if (!fault && (more = archive_read_data(reader.Get(), spill, sizeof spill)) != 0)
        fault = more > 0 ? "holds more bytes than its size"
                         : (std::strstr(reader.Error(), "CRC") ? "fails its CRC check" : "holds broken data");
    if (fault)
    {
        kdLogMessagefKHR("[system] bar %s: %s %s (%s)\n", m_label.c_str(), name, fault, reader.Error());
        kdFree(out);
        return nullptr;
    }
    return out;
}

} // namespace kd
