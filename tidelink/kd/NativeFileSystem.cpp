/*
 * Serves the layer's file calls from the operating system's own files. A path first goes through
 * kdNativePath, which picks a base by prefix ("native/", "data/", "cache/", otherwise the mount's
 * root), and the result is handed to a System call whose errno is mostly turned into the layer's
 * error. Open wraps the system handle in a stream object that does the reading, writing and
 * mapping. The data and cache folders are global to all mounts and stay empty until
 * kdNativeFileSystemInit has run, so it must come before any path below them is used.
 */
#include "tidelink/kd/KDFileSystem.h"

#include "Platform/Foundation/SystemFiles.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace
{

// Refreshed by every native mount from the environment properties.
KDchar g_dataPath[1024];
KDchar g_cachePath[1024];

// The copy comes from kdMalloc, so whoever takes it over must release it with kdFree, as the
// stream's destructor does.
KDchar* Duplicate(const KDchar* text)
{
    const size_t length = std::strlen(text);
    auto* copy = static_cast<KDchar*>(kdMalloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// A ".." component: the path would climb out of the folder it names.
bool ClimbsOut(const KDchar* rest)
{
    // Compares whole components, so "/a/../b" is caught at its third one while "/..a" passes, its
    // length being 3.
    for (const KDchar* p = rest; *p;)
    {
        const KDchar* end = std::strchr(p, '/');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length == 2 && p[0] == '.' && p[1] == '.')
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

// The values are placed by position and must follow the order of KDStat's fields.
KDStat ToStat(const SystemFileStatus& status)
{
    return {status.mode, status.size, status.modified};
}

// Owns the two strings from the moment it is constructed and frees them in the destructor; the
// file handle is given back by Close. The path is stored already mapped, so Clone can reopen it
// without the mount.
class KDNativeStream final : public KDFile
{
public:
    KDNativeStream(SystemFile* file, KDchar* path, KDchar* mode) : m_file(file), m_path(path), m_mode(mode) {}
    ~KDNativeStream() override
    {
        kdFree(m_path);
        kdFree(m_mode);
    }

    // Opens the stored path a second time with the same mode, so the clone works on a handle of
    // its own and closing one stream leaves the other usable.
    KDFile* Clone() override
    {
        SystemFile* file = SystemFileOpen(m_path, m_mode);
        if (!file)
            return nullptr;
        KDchar* path = Duplicate(m_path);
        KDchar* mode = Duplicate(m_mode);
        if (!path || !mode)
        {
            kdFree(path);
            kdFree(mode);
            SystemFileClose(file);
            return nullptr;
        }
        return new (std::nothrow) KDNativeStream(file, path, mode);
    }

    KDint Close() override
    {
        if (!m_file)
            return 0;
        const KDint result = SystemFileClose(m_file);
        // Clearing the handle makes a second Close answer 0 and sends the other methods down their
        // closed-stream branch.
        m_file = nullptr;
        return result;
    }

    // A closed stream answers as an empty one.
    KDint Flush() override { return m_file ? SystemFileFlush(m_file) : -1; }
    KDint Sync() override { return m_file ? kdSetErrorFromErrno(SystemFileSync(m_file)) : -1; }
    KDsize Read(void* buffer, KDsize size, KDsize count) override
    {
        return m_file ? SystemFileRead(buffer, size, count, m_file) : 0;
    }
    KDsize Write(const void* buffer, KDsize size, KDsize count) override
    {
        return m_file ? SystemFileWrite(buffer, size, count, m_file) : 0;
    }
    KDint Getc() override { return m_file ? SystemFileGetc(m_file) : -1; }
    KDint Putc(KDint byte) override { return m_file ? SystemFilePutc(byte, m_file) : -1; }
    KDchar* Gets(KDchar* buffer, KDsize size) override
    {
        if (!m_file || size == 0)
            return nullptr;
        // The system call counts in int, so a larger buffer size is cut to INT_MAX.
        return SystemFileGets(buffer, size > INT_MAX ? INT_MAX : static_cast<int>(size), m_file);
    }
    // -1 means the end was reached, which a closed stream also reports; 0 means it was not.
    KDint Eof() override { return !m_file || SystemFileEof(m_file) ? -1 : 0; }
    KDint Error() override { return m_file ? SystemFileError(m_file) : 0; }
    void ClearErr() override
    {
        if (m_file)
            SystemFileClearError(m_file);
    }
    // The whole 64-bit offset: files pass 4 GiB.
    KDint Seek(KDoff offset, KDint origin) override { return m_file ? SystemFileSeek(m_file, offset, origin) : -1; }
    KDoff Tell() override { return m_file ? SystemFileTell(m_file) : -1; }
    KDint Stat(KDStat* st) override
    {
        SystemFileStatus status{};
        if (!m_file || SystemFstat(SystemFileDescriptor(m_file), &status) != 0)
            return -1;
        *st = ToStat(status);
        return 0;
    }
    // A native file fills its descriptor from the start, so the offset is 0 and the size is the
    // file's. A closed stream fails in Stat and gives -1.
    KDint GetDescriptor(KDoff* offset, KDoff* size) override
    {
        KDStat st{};
        if (Stat(&st) != 0)
            return -1;
        *offset = 0;
        *size = st.st_size;
        return SystemFileDescriptor(m_file);
    }
    void* Map(KDoff offset, KDsize length) override
    {
        if (!m_file || offset < 0)
            return nullptr;
        // A mapping has to start on a page boundary, so the start is rounded down and the extra
        // bytes are mapped too. With 4096-byte pages, offset 5000 gives start 4096 and lead 904,
        // and the caller receives the address plus 904.
        const KDoff page = static_cast<KDoff>(SystemPageSize());
        const KDoff start = offset - offset % page;
        const KDsize lead = static_cast<KDsize>(offset - start);
        void* address = SystemMapFile(SystemFileDescriptor(m_file), start, length + lead);
        return address ? static_cast<KDuint8*>(address) + lead : nullptr;
    }
    void Unmap(void* pointer, KDsize length) override
    {
        if (!pointer)
            return;
        // Mappings begin on a page boundary, so the pointer's distance into its page is the lead
        // that Map added. The length must be the one given to Map.
        const auto at = reinterpret_cast<uintptr_t>(pointer);
        const uintptr_t lead = at % SystemPageSize();
        SystemUnmapFile(reinterpret_cast<void*>(at - lead), length + lead);
    }

private:
    SystemFile* m_file;
    KDchar* m_path;
    KDchar* m_mode;
};

// The folder's names, read whole and sorted: the merged listing of several mounts names an entry
// that two mounts share once only when every listing comes in order.
struct NativeListing
{
    std::vector<std::string> names;
    size_t next = 0;
    // Reused by every ReadDir on this listing: the next call overwrites it, and d_name points into
    // names, which lives until CloseDir.
    KDDirent entry{nullptr};
};

// The methods that take a path map it into a buffer on their own stack. The mapped pointer may lie
// in that buffer or in the caller's path, so it must not be kept after the call.
class NativeFileSystem final : public KDFileSystem
{
public:
    using KDFileSystem::KDFileSystem;

    KDFile* Open(const KDchar* path, const KDchar* mode) override
    {
        KDchar native[1024];
        const KDchar* mapped = kdNativePath(m_mount, path, native, sizeof native);
        if (!mapped || !mode)
            return nullptr;
        SystemFile* file = SystemFileOpen(mapped, mode);
        if (!file)
        {
            kdSetErrorFromErrno(-1);
            return nullptr;
        }
        // The stream outlives the local buffer and the caller's arguments, so it needs copies of
        // both strings.
        KDchar* pathCopy = Duplicate(mapped);
        KDchar* modeCopy = Duplicate(mode);
        KDNativeStream* stream =
            pathCopy && modeCopy ? new (std::nothrow) KDNativeStream(file, pathCopy, modeCopy) : nullptr;
        // No stream took ownership, so the copies and the open handle are released here.
        if (!stream)
        {
            kdFree(pathCopy);
            kdFree(modeCopy);
            SystemFileClose(file);
            kdSetError(KD_ENOMEM);
        }
        return stream;
    }

    KDint Stat(const KDchar* path, KDStat* st) override { return StatWith(SystemStat, path, st); }
    KDint StatLink(const KDchar* path, KDStat* st) override { return StatWith(SystemLstat, path, st); }

    KDint Access(const KDchar* path, KDint mode) override
    {
        KDchar native[1024];
        const KDchar* mapped = kdNativePath(m_mount, path, native, sizeof native);
        return mapped ? kdSetErrorFromErrno(SystemAccess(mapped, mode)) : -1;
    }

    void* OpenDir(const KDchar* path) override
    {
        KDchar native[1024];
        const KDchar* mapped = kdNativePath(m_mount, path, native, sizeof native);
        SystemDir* dir = mapped ? SystemDirOpen(mapped) : nullptr;
        if (!dir)
        {
            kdSetErrorFromErrno(-1);
            return nullptr;
        }
        auto* listing = new (std::nothrow) NativeListing;
        // Names are sorted by byte value, which puts "B" before "a". When the listing cannot be
        // allocated, the directory is still closed and null is returned.
        if (listing)
        {
            while (const char* name = SystemDirRead(dir))
                listing->names.emplace_back(name);
            std::sort(listing->names.begin(), listing->names.end());
        }
        SystemDirClose(dir);
        return listing;
    }

    KDDirent* ReadDir(void* handle) override
    {
        auto* listing = static_cast<NativeListing*>(handle);
        if (listing->next >= listing->names.size())
            return nullptr;
        listing->entry.d_name = listing->names[listing->next++].c_str();
        return &listing->entry;
    }

    KDint CloseDir(void* handle) override
    {
        delete static_cast<NativeListing*>(handle);
        return 0;
    }

    KDint Mkdir(const KDchar* path) override
    {
        // Mode 0700 gives access to the owner alone. The lambda supplies it because OnMapped
        // passes just the path.
        return OnMapped(path, [](const KDchar* p) { return SystemMkdir(p, 0700); });
    }
    KDint Rmdir(const KDchar* path) override { return OnMapped(path, SystemRmdir); }
    KDint Delete(const KDchar* path) override { return OnMapped(path, SystemRemove); }
    KDint Truncate(const KDchar* path, KDoff length) override
    {
        KDchar native[1024];
        const KDchar* mapped = kdNativePath(m_mount, path, native, sizeof native);
        return mapped ? kdSetErrorFromErrno(SystemTruncate(mapped, length)) : -1;
    }
    KDint Rename(const KDchar* from, const KDchar* to) override
    {
        // Both mapped paths are needed at once, hence two buffers. Each goes by its own prefix, so
        // a file can move from "cache/" to "data/".
        KDchar nativeFrom[1024];
        KDchar nativeTo[1024];
        const KDchar* a = kdNativePath(m_mount, from, nativeFrom, sizeof nativeFrom);
        const KDchar* b = kdNativePath(m_mount, to, nativeTo, sizeof nativeTo);
        return a && b ? kdSetErrorFromErrno(SystemRename(a, b)) : -1;
    }
    KDint64 GetFree(const KDchar* path) override
    {
        KDchar native[1024];
        const KDchar* mapped = kdNativePath(m_mount, path, native, sizeof native);
        // An unmappable path answers 0 here, not -1 as in the calls that return a status.
        return mapped ? SystemFreeBytes(mapped) : 0;
    }

private:
    // Runs a call that needs nothing but the mapped path; when mapping fails the call is not made
    // and the answer is -1.
    template <typename Call>
    KDint OnMapped(const KDchar* path, Call call)
    {
        KDchar native[1024];
        const KDchar* mapped = kdNativePath(m_mount, path, native, sizeof native);
        return mapped ? kdSetErrorFromErrno(call(mapped)) : -1;
    }

    KDint StatWith(int (*stat)(const char*, SystemFileStatus*), const KDchar* path, KDStat* st)
    {
        KDchar native[1024];
        const KDchar* mapped = kdNativePath(m_mount, path, native, sizeof native);
        SystemFileStatus status{};
        // The mapping is tested first so that stat never receives a null path; *st is written only
        // on success.
        if (!mapped || kdSetErrorFromErrno(stat(mapped, &status)) != 0)
            return -1;
        *st = ToStat(status);
        return 0;
    }
};

// Joins folder and the rest of a "data/" or "cache/" path from its '/' on.
const KDchar* InFolder(const KDchar* folder, const KDchar* rest, KDchar* buffer, KDsize size)
{
    // With no folder the path would land at the file system's root.
    if (!folder[0] || ClimbsOut(rest))
    {
        kdSetError(KD_EACCES);
        return nullptr;
    }
    // rest still begins with its '/', so folder "/home/x" and rest "/save/a" join to
    // "/home/x/save/a" without adding a separator.
    if (kdStrncpy_s(buffer, size, folder, size) != 0 || kdStrncat_s(buffer, size, rest, size) != 0)
        return nullptr;
    return buffer;
}

// A missing value, or one that kdStrcpy_s refuses, leaves the folder empty, and InFolder then
// rejects paths below it.
void CopyProperty(const KDchar* name, KDchar* into, KDsize size)
{
    const KDchar* value = kdGetenv(name);
    if (!value || kdStrcpy_s(into, size, value) != 0)
        into[0] = '\0';
}

} // namespace

// The prefixes include their slash, so plain "data" is looked up under the mount's root. Null
// means the path could not be mapped.
const KDchar* kdNativePath(KDMount* mount, const KDchar* path, KDchar* buffer, KDsize size)
{
    if (!path || !buffer || size == 0)
        return nullptr;
    // Skips 6 of the 7 characters to keep the slash: "native/tmp/a" becomes "/tmp/a". The result
    // points into path, and buffer stays untouched.
    if (std::strncmp(path, "native/", 7) == 0)
        return path + 6;
    if (std::strncmp(path, "data/", 5) == 0)
        return InFolder(g_dataPath, path + 4, buffer, size);
    if (std::strncmp(path, "cache/", 6) == 0)
        return InFolder(g_cachePath, path + 5, buffer, size);
    const KDchar* root = mount ? mount->root : "";
    if (kdStrncpy_s(buffer, size, root, size) != 0 || kdStrncat_s(buffer, size, path, size) != 0)
        return nullptr;
    return buffer;
}

KDint kdNativeFileSystemInit(KDMount* mount)
{
    // The folders must be read before the Mkdir calls below, which map "data/" and "cache/"
    // through them.
    CopyProperty("KD_DATA_PATH", g_dataPath, sizeof g_dataPath);
    CopyProperty("KD_CACHE_PATH", g_cachePath, sizeof g_cachePath);
    const size_t length = std::strlen(mount->root);
    // kdNativePath joins root and path with nothing between them, so the root must end in '/'. An
    // empty root stays empty, since adding a slash would turn relative paths into absolute ones.
    if (length > 0 && mount->root[length - 1] != '/' && kdStrncat_s(mount->root, sizeof mount->root, "/", 1) != 0)
        return KD_ENAMETOOLONG;
    mount->scheme = "file";
    auto* fs = new (std::nothrow) NativeFileSystem(mount);
    if (!fs)
        return KD_ENOMEM;
    mount->fs = fs;
    // The results are ignored on purpose of the mount's outcome: a folder that already exists or
    // is not configured does not make it fail.
    fs->Mkdir("data/");
    fs->Mkdir("cache/");
    return 0;
}
