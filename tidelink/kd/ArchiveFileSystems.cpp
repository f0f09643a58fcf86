// The read-only archive drivers: zip (scheme "jar") and ".bar", a 7z archive (scheme "bar"). Each
// opens its archive through kdFopen, so an archive may itself lie in an earlier mount, and guards
// its archive stream with a mutex: entries of one archive may be opened from several threads.
#include "tidelink/kd/Archive.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

// The entry name of a path: without a leading "<scheme>:" and the slashes after it.
const KDchar* EntryName(const KDchar* path, const KDchar* scheme)
{
    const KDsize length = kdStrlen(scheme);
    if (kdStrncmp(path, scheme, length) == 0 && path[length] == ':')
    {
        path += length + 1;
        while (*path == '/')
            ++path;
    }
    return path;
}

// Holds the mutex for a scope, so that each early return in the drivers releases it. The mutex
// must not be null; OpenArchive sees to that by failing the start without one.
class MutexLock
{
public:
    explicit MutexLock(KDThreadMutex* mutex) : m_mutex(mutex) { kdThreadMutexLock(m_mutex); }
    ~MutexLock() { kdThreadMutexUnlock(m_mutex); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    KDThreadMutex* m_mutex;
};

// What both drivers share: the archive stream and the mutex over it.
class ArchiveFileSystem : public KDFileSystem
{
public:
    explicit ArchiveFileSystem(KDMount* mount) : KDFileSystem(mount), m_mutex(kdThreadMutexCreate(nullptr)) {}
    // Runs after the derived driver's members are destroyed, so the archive reader is gone before
    // the stream it reads from is closed.
    ~ArchiveFileSystem() override
    {
        if (m_archive)
            kdFclose(m_archive);
        kdThreadMutexFree(m_mutex);
    }

protected:
    bool OpenArchive(const KDchar* mode)
    {
        if (!m_mutex)
            return false;
        m_archive = kdFopen(m_mount->root, mode);
        if (!m_archive)
            kdLogMessagefKHR("[system] archive %s: cannot be opened\n", m_mount->root);
        return m_archive != nullptr;
    }

    KDFile* m_archive = nullptr;
    KDThreadMutex* m_mutex;
};

// Takes over data: it goes to the new stream, or is freed here when the stream cannot be
// allocated. Null, from a failed extraction, passes through as null. The cast loses nothing,
// because entries past kArchiveEntryLimit (64 MiB) are never extracted.
KDFile* MemoryStream(KDuint8* data, KDuint64 size)
{
    if (!data)
        return nullptr;
    KDFile* stream = new (std::nothrow) kd::KDMemoryStream(data, static_cast<KDuint32>(size));
    if (!stream)
        kdFree(data);
    return stream;
}

// ---- zip ----

struct ZipListing
{
    // The folder being listed, ending in "/", or empty for the archive's root.
    KDchar prefix[1024];
    KDsize next;
    // The name returned last. The entry's d_name points here, so the next ReadDir overwrites it.
    KDchar last[1024];
    KDDirent entry;
};

class KDZipFileSystem final : public ArchiveFileSystem
{
public:
    using ArchiveFileSystem::ArchiveFileSystem;

    bool Start()
    {
        // Only in an ".apk" do names lose their "assets/" prefix, so "assets/a.txt" is opened
        // there as "a.txt".
        const bool apk = kdStrcmp(kdFindExtension(m_mount->root), ".apk") == 0;
        return OpenArchive("rb") && m_zip.Open(m_archive, m_mount->root, apk);
    }

    KDFile* Open(const KDchar* path, const KDchar* /*mode*/) override
    {
        const kd::ZipEntry* entry = m_zip.Find(EntryName(path, "jar"));
        if (!entry || entry->folder)
            return nullptr;
        // Held to the end of the method, since both DataOffset and Extract use the shared archive
        // stream. The lookup above needs no lock: the entries do not change after Start.
        MutexLock lock(m_mutex);
        if (entry->method == 0)
        {
            // Stored: read in place through a clone of the archive, never copied.
            const KDoff data = m_zip.DataOffset(*entry);
            if (data < 0)
                return nullptr;
            // Without a clone the stored entry is extracted into memory below, like a compressed
            // one.
            if (KDFile* clone = m_archive->Clone())
            {
                // The range covers the entry's bytes alone: data at 100 with a size of 50 gives
                // 100 to 150. The clone is closed here only if the range could not be made.
                KDFile* range = new (std::nothrow)
                    kd::KDRangeStream(clone, data, data + static_cast<KDoff>(entry->size));
                if (!range)
                    kdFclose(clone);
                return range;
            }
        }
        return MemoryStream(m_zip.Extract(*entry), entry->size);
    }

    KDint Stat(const KDchar* path, KDStat* st) override
    {
        const kd::ZipEntry* entry = m_zip.Find(EntryName(path, "jar"));
        if (!entry || !st)
            return -1;
        st->st_mode = entry->folder ? KD_ISDIR_MODE : KD_ISREG_MODE;
        st->st_size = static_cast<KDoff>(entry->size);
        st->st_mtime = entry->time;
        return 0;
    }

    KDint Access(const KDchar* path, KDint mode) override
    {
        if (mode & KD_W_OK)
            return -1;
        return m_zip.Find(EntryName(path, "jar")) ? 0 : -1;
    }

    void* OpenDir(const KDchar* path) override
    {
        path = EntryName(path, "jar");
        // Zeroed, so the prefix starts empty and last is "", which ReadDir relies on to skip the
        // folder's own entry.
        auto* listing = new (std::nothrow) ZipListing{};
        if (!listing)
            return nullptr;
        KDsize start = 0;
        if (*path)
        {
            // One byte of the buffer is held back for the "/" that may be appended. The slash
            // keeps "data" from also matching "database/a.txt".
            if (kdStrcpy_s(listing->prefix, sizeof listing->prefix - 1, path) != 0)
            {
                delete listing;
                return nullptr;
            }
            if (listing->prefix[kdStrlen(listing->prefix) - 1] != '/')
                kdStrncat_s(listing->prefix, sizeof listing->prefix, "/", 1);
            start = m_zip.LowerBound(listing->prefix);
        }
        const auto& entries = m_zip.Entries();
        // A folder exists here if some name starts with its prefix, so one without an entry of its
        // own can still be listed. An empty archive has no root to open.
        if (start >= entries.size() ||
            kdStrncasecmp(entries[start].name.c_str(), listing->prefix, kdStrlen(listing->prefix)) != 0)
        {
            delete listing;
            return nullptr;
        }
        listing->next = start;
        listing->entry.d_name = listing->last;
        return listing;
    }

    KDDirent* ReadDir(void* handle) override
    {
        auto* listing = static_cast<ZipListing*>(handle);
        const auto& entries = m_zip.Entries();
        const KDsize prefix = kdStrlen(listing->prefix);
        while (listing->next < entries.size())
        {
            const std::string& name = entries[listing->next].name;
            // The names are sorted with case ignored, so those sharing the prefix lie together and
            // the first mismatch ends the listing.
            if (kdStrncasecmp(name.c_str(), listing->prefix, prefix) != 0)
                return nullptr;
            // With the prefix "data/", "data/img/a.png" gives "img". "data/a.txt" has no further
            // slash, so find returns npos, the count becomes huge and substr takes the whole rest,
            // "a.txt".
            const std::string part = name.substr(prefix, name.find('/', prefix) - prefix);
            ++listing->next;
            // A sub-folder's many entries give one name; the folder's own entry gives none.
            if (part != listing->last && part.size() < sizeof listing->last)
            {
                kdStrcpy_s(listing->last, sizeof listing->last, part.c_str());
                return &listing->entry;
            }
        }
        return nullptr;
    }

    KDint CloseDir(void* handle) override
    {
        delete static_cast<ZipListing*>(handle);
        return 0;
    }

private:
    kd::ZipArchive m_zip;
};

// ---- .bar (7z) ----

// djb2 over the name with ASCII capitals lowered, each byte taken as signed.
KDuint32 NameHash(const KDchar* name)
{
    KDuint32 h = 5381;
    for (const KDchar* p = name; *p; ++p)
    {
        // Lowering makes names that differ only in ASCII case share a bucket, as the case-blind
        // comparison in Lookup requires: "A" and "a" both give 5381 * 33 + 97 = 177670. Bytes
        // above 127 count as negative numbers, and the sum wraps at 32 bits.
        const auto c = static_cast<KDint8>(*p);
        h = h * 33 + static_cast<KDuint32>(static_cast<KDint32>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    return h;
}

// Finds entries through a hash table of indices built once in Start. Each Open decodes the whole
// entry into memory, and names match with case ignored, unlike the exact lookup of the zip driver.
class KDBarFileSystem final : public ArchiveFileSystem
{
public:
    using ArchiveFileSystem::ArchiveFileSystem;

    bool Start()
    {
        if (!OpenArchive("r") || !m_7z.Open(m_archive, m_mount->root))
            return false;
        const auto& entries = m_7z.Entries();
        // The "| 1" keeps the count odd and above zero, so the modulo is valid even for an empty
        // archive: 8 entries give 5 buckets, none gives 1.
        m_buckets.assign((entries.size() / 2) | 1, -1);
        // Runs parallel to the entries: each element holds the index of the next entry in the same
        // bucket, or -1 at the end.
        m_chain.assign(entries.size(), -1);
        // Front insertion in database order: of two equal names the later is found first.
        for (KDsize i = 0; i < entries.size(); ++i)
        {
            KDint32& head = m_buckets[NameHash(entries[i].name.c_str()) % m_buckets.size()];
            // If entries 0 and 3 share a bucket, its head ends as 3, m_chain[3] as 0 and
            // m_chain[0] as -1.
            m_chain[i] = head;
            head = static_cast<KDint32>(i);
        }
        return true;
    }

    KDFile* Open(const KDchar* path, const KDchar* /*mode*/) override
    {
        const kd::SevenZipEntry* entry = Lookup(EntryName(path, "bar"));
        if (!entry || entry->folder)
            return nullptr;
        KDuint8* data;
        {
            // Only the extraction touches the shared stream, so the lock is dropped before the
            // result is wrapped.
            MutexLock lock(m_mutex);
            data = m_7z.Extract(*entry);
        }
        return MemoryStream(data, entry->size);
    }

    KDint Stat(const KDchar* path, KDStat* st) override
    {
        const kd::SevenZipEntry* entry = Lookup(EntryName(path, "bar"));
        if (!entry || !st)
            return -1;
        st->st_mode = entry->folder ? KD_ISDIR_MODE : KD_ISREG_MODE;
        st->st_size = static_cast<KDoff>(entry->size);
        st->st_mtime = static_cast<KDtime>(entry->time);
        return 0;
    }

    KDint Access(const KDchar* path, KDint mode) override
    {
        if (mode & KD_W_OK)
            return -1;
        return Lookup(EntryName(path, "bar")) ? 0 : -1;
    }

private:
    const kd::SevenZipEntry* Lookup(const KDchar* name) const
    {
        const auto& entries = m_7z.Entries();
        // Different names can share a bucket, so each candidate's name is compared too.
        for (KDint32 i = m_buckets[NameHash(name) % m_buckets.size()]; i >= 0; i = m_chain[static_cast<KDsize>(i)])
        {
            if (kdStrcasecmp(entries[static_cast<KDsize>(i)].name.c_str(), name) == 0)
                return &entries[static_cast<KDsize>(i)];
        }
        return nullptr;
    }

    kd::SevenZipArchive m_7z;
    std::vector<KDint32> m_buckets;
    std::vector<KDint32> m_chain;
};

// The mount gets its driver only after a successful Start. On failure the driver is deleted, which
// also closes the archive if it was opened, and mount->fs is left as it was.
template <typename Driver>
KDint StartDriver(KDMount* mount, const KDchar* scheme)
{
    mount->scheme = scheme;
    auto* driver = new (std::nothrow) Driver(mount);
    if (!driver)
        return KD_ENOMEM;
    if (!driver->Start())
    {
        delete driver;
        return -1;
    }
    mount->fs = driver;
    return 0;
}

} // namespace

// The scheme must be the one the driver passes to EntryName, or full paths would keep their prefix
// and match no entry.
KDint kdZipFileSystemInit(KDMount* mount)
{
    return StartDriver<KDZipFileSystem>(mount, "jar");
}

KDint kdBarFileSystemInit(KDMount* mount)
{
    return StartDriver<KDBarFileSystem>(mount, "bar");
}
