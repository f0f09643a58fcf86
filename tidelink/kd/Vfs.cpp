/*
 * Routes file calls through a linked list of mounts in mount order, so an earlier mount hides the
 * same name in a later one. Paths are normalised and checked first; opening, stat and access then
 * try localised variants, while calls that change files take the first mount that succeeds.
 * Listings from several mounts are merged into one. The list has no lock and an open KDDir keeps
 * mount pointers, so unmounting must not overlap other calls or open listings.
 */
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

KDMount* g_first = nullptr;
KDMount* g_last = nullptr;

constexpr int kDirSlots = 16;

// Skips at most one leading dot and then one slash: "./res/a.png" becomes "res/a.png" and "."
// becomes the empty path. The result points into the caller's string, so it lives only as long as
// that does.
const KDchar* Normalise(const KDchar* path)
{
    if (*path == '.')
        ++path;
    if (*path == '/')
        ++path;
    return path;
}

// A "data/" or "cache/" path with a ".." component would leave its folder: refused before any
// driver sees it.
bool Refused(const KDchar* path)
{
    const bool userFolder = std::strncmp(path, "data/", 5) == 0 || std::strncmp(path, "cache/", 6) == 0;
    if (!userFolder)
        return false;
    for (const KDchar* p = std::strchr(path, '/'); p; p = std::strchr(p + 1, '/'))
    {
        // Looks at the component after each slash. "data/../x" is refused, while "data/..x" passes
        // because its dots are followed by neither a slash nor the end.
        if (p[1] == '.' && p[2] == '.' && (p[3] == '/' || p[3] == '\0'))
        {
            kdSetError(KD_EACCES);
            return true;
        }
    }
    return false;
}

// Whether the mount may see the path: a "<scheme>:" path only goes to that scheme's mounts.
bool Offered(const KDMount* mount, const KDchar* path)
{
    const KDchar* slash = std::strchr(path, '/');
    const size_t head = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
    const void* colon = std::memchr(path, ':', head);
    if (!colon)
        return true;
    const size_t scheme = mount->scheme ? std::strlen(mount->scheme) : 0;
    // The scheme is compared as a prefix, and a mount without one gets no path that names a
    // scheme.
    return scheme != 0 && std::strncmp(path, mount->scheme, scheme) == 0;
}

// Calls try for the localised candidates of a "res/" path, then the path itself; stops at the
// first that answers true.
template <typename Try>
bool ForCandidates(const KDchar* path, Try attempt)
{
    if (std::strncmp(path, "res/", 4) == 0)
    {
        // With the locale "en_US", "res/a.png" is tried as "res_en_US/a.png", then "res_en/a.png",
        // then as given. A candidate too long for the buffer is skipped, since a cut name could
        // match another file.
        const KDchar* locale = kdGetLocale();
        KDchar localised[1024];
        if (kdSnprintfKHR(localised, sizeof localised, "res_%s/%s", locale, path + 4) < static_cast<KDint>(sizeof localised) &&
            attempt(localised))
            return true;
        if (kdSnprintfKHR(localised, sizeof localised, "res_%.2s/%s", locale, path + 4) < static_cast<KDint>(sizeof localised) &&
            attempt(localised))
            return true;
    }
    return attempt(path);
}

// The first mount's success, in mount order; -1 when none.
template <typename Op>
KDint FirstSuccess(const KDchar* path, Op op)
{
    if (!path)
        return -1;
    path = Normalise(path);
    if (Refused(path))
        return -1;
    for (KDMount* mount = g_first; mount; mount = mount->next)
    {
        if (op(mount->fs, path) == 0)
            return 0;
    }
    return -1;
}

} // namespace

// Slots are packed from the front and the first null mount ends them. A current entry has been
// read from its driver but not yet returned to the caller.
struct KDDir
{
    KDMount* mount[kDirSlots];
    void* handle[kDirSlots];
    KDDirent* current[kDirSlots];
};

KDMount* kdFirstMount(void)
{
    return g_first;
}

KDMount* kdMount(KDFileSystemInit init, void* /*unused*/, const KDchar* root)
{
    // Zeroed memory matters: the failure path below reads scheme and deletes fs even when init
    // never ran or stopped early.
    auto* mount = static_cast<KDMount*>(std::calloc(1, sizeof(KDMount)));
    if (!mount || !init)
    {
        std::free(mount);
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    KDint code = 0;
    // A root that does not fit must not mount the current folder instead.
    if (root && kdStrcpy_s(mount->root, sizeof mount->root, root) != 0)
        code = KD_ENAMETOOLONG;
    else
        code = init(mount);
    if (code != 0)
    {
        kdLogMessagefKHR("error: %d, can't mount %s(%s)\n", code, mount->scheme ? mount->scheme : "",
                         root ? root : "");
        delete mount->fs;
        std::free(mount);
        // Set after logging and clean-up so that neither can replace the code the caller will
        // read.
        kdSetError(code);
        return nullptr;
    }
    // Appending at the tail is what makes mount order the search order.
    mount->prev = g_last;
    if (g_last)
        g_last->next = mount;
    else
        g_first = mount;
    g_last = mount;
    kdLogMessagefKHR("mount: %s(%s)\n", mount->scheme ? mount->scheme : "", mount->root);
    return mount;
}

void kdUnmount(KDMount* mount)
{
    if (!mount)
        return;
    kdLogMessagefKHR("unmount: %s(%s)\n", mount->scheme ? mount->scheme : "", mount->root);
    (mount->prev ? mount->prev->next : g_first) = mount->next;
    (mount->next ? mount->next->prev : g_last) = mount->prev;
    delete mount->fs;
    std::free(mount);
}

void kdUnmountAll(void)
{
    while (g_last)
        kdUnmount(g_last);
}

// Native files come first and HTTP last, so local content is asked before the network. Only those
// two decide the result; an archive that fails to mount does not change it.
KDint kdMountDefaultFileSystems(void)
{
    KDint result = 0;
    if (!kdMount(kdNativeFileSystemInit, nullptr, kdGetenv("KD_APP_PATH")))
        result = -1;
    for (const KDchar* name : {"KD_APK_PATH", "KD_OBB_PATCH_PATH", "KD_OBB_PATH"})
    {
        if (const KDchar* archive = kdGetenv(name))
            kdMount(kdZipFileSystemInit, nullptr, archive);
    }
    // The archives in the application folder; a broken one is logged and the rest still mount.
    std::vector<std::string> archives;
    // Names are copied because the entries belong to the open listing, and mounting waits until
    // that listing is closed.
    if (KDDir* dir = kdOpenDir("."))
    {
        while (const KDDirent* entry = kdReadDir(dir))
        {
            const KDchar* extension = kdFindExtension(entry->d_name);
            if (kdStrcmp(extension, ".jar") == 0 || kdStrcmp(extension, ".tzar") == 0 ||
                kdStrcmp(extension, ".bar") == 0)
                archives.emplace_back(entry->d_name);
        }
        kdCloseDir(dir);
    }
    for (const std::string& archive : archives)
    {
        const bool bar = kdStrcmp(kdFindExtension(archive.c_str()), ".bar") == 0;
        kdMount(bar ? kdBarFileSystemInit : kdZipFileSystemInit, nullptr, archive.c_str());
    }
    if (!kdMount(kdHttpFileSystemInit, nullptr, nullptr))
        result = -1;
    return result;
}

KDFile* kdFopen(const KDchar* pathname, const KDchar* mode)
{
    if (!pathname || !mode)
    {
        kdSetError(KD_EINVAL);
        return nullptr;
    }
    const KDchar* path = Normalise(pathname);
    if (Refused(path))
        return nullptr;
    KDFile* file = nullptr;
    ForCandidates(path, [&](const KDchar* candidate) {
        // Walks all mounts for one candidate before the next, so a localised file in a later mount
        // wins over the plain file in the first.
        for (KDMount* mount = g_first; mount && !file; mount = mount->next)
        {
            if (Offered(mount, candidate))
                file = mount->fs->Open(candidate, mode);
        }
        return file != nullptr;
    });
    // Without mounts no driver has run to leave an error, so one is set here.
    if (!file && !g_first)
        kdSetError(KD_ENOENT);
    return file;
}

KDint kdMkdir(const KDchar* pathname)
{
    return FirstSuccess(pathname, [](KDFileSystem* fs, const KDchar* p) { return fs->Mkdir(p); });
}

KDint kdRmdir(const KDchar* pathname)
{
    return FirstSuccess(pathname, [](KDFileSystem* fs, const KDchar* p) { return fs->Rmdir(p); });
}

KDint kdDelete(const KDchar* pathname)
{
    return FirstSuccess(pathname, [](KDFileSystem* fs, const KDchar* p) { return fs->Delete(p); });
}

KDint kdTruncate(const KDchar* pathname, KDoff length)
{
    return FirstSuccess(pathname, [length](KDFileSystem* fs, const KDchar* p) { return fs->Truncate(p, length); });
}

KDint kdRename(const KDchar* src, const KDchar* dest)
{
    if (!dest)
        return -1;
    const KDchar* to = Normalise(dest);
    if (Refused(to))
        return -1;
    // One driver gets both names, so a rename stays within a single mount. The source is checked
    // in FirstSuccess, the destination above.
    return FirstSuccess(src, [to](KDFileSystem* fs, const KDchar* from) { return fs->Rename(from, to); });
}

namespace
{

template <typename Op>
KDint AnyCandidate(const KDchar* pathname, Op op)
{
    if (!pathname)
        return -1;
    const KDchar* path = Normalise(pathname);
    if (Refused(path))
        return -1;
    const bool found = ForCandidates(path, [&](const KDchar* candidate) {
        for (KDMount* mount = g_first; mount; mount = mount->next)
        {
            if (op(mount->fs, candidate) == 0)
                return true;
        }
        return false;
    });
    return found ? 0 : -1;
}

// Skips the localised candidates so that kdDeleteTree examines the same name it then passes to
// kdDelete.
KDint StatLink(const KDchar* pathname, KDStat* buf)
{
    return FirstSuccess(pathname, [buf](KDFileSystem* fs, const KDchar* p) { return fs->StatLink(p, buf); });
}

} // namespace

KDint kdStat(const KDchar* pathname, KDStat* buf)
{
    return AnyCandidate(pathname, [buf](KDFileSystem* fs, const KDchar* p) { return fs->Stat(p, buf); });
}

KDint kdAccess(const KDchar* pathname, KDint amode)
{
    return AnyCandidate(pathname, [amode](KDFileSystem* fs, const KDchar* p) { return fs->Access(p, amode); });
}

KDint64 kdGetFree(const KDchar* pathname)
{
    if (!pathname)
        return 0;
    const KDchar* path = Normalise(pathname);
    if (Refused(path))
        return 0;
    KDint64 total = 0;
    for (KDMount* mount = g_first; mount; mount = mount->next)
        total += mount->fs->GetFree(path);
    return total;
}

KDDir* kdOpenDir(const KDchar* pathname)
{
    if (!pathname)
        return nullptr;
    const KDchar* path = Normalise(pathname);
    if (Refused(path))
        return nullptr;
    auto* dir = new (std::nothrow) KDDir{};
    if (!dir)
        return nullptr;
    int used = 0;
    for (KDMount* mount = g_first; mount; mount = mount->next)
    {
        void* handle = mount->fs->OpenDir(path);
        if (!handle)
            continue;
        // Another mount answered after the slots ran out; its handle has no place to be kept, so
        // it is closed at once.
        if (used == kDirSlots)
        {
            mount->fs->CloseDir(handle);
            kdLogMessagefKHR("[system] listing %s: more than %d mounts, the rest left out\n", path, kDirSlots);
            break;
        }
        dir->mount[used] = mount;
        dir->handle[used] = handle;
        ++used;
    }
    if (used == 0)
    {
        delete dir;
        kdSetError(KD_ENOENT);
        return nullptr;
    }
    return dir;
}

// Merges the slots by name. If the first mount lists a, c and the second a, b, the calls return a,
// b, c, and the second a is dropped. This needs drivers that list in name order, as only the
// entries at the front are compared.
KDDirent* kdReadDir(KDDir* dir)
{
    if (!dir)
        return nullptr;
    for (int slot = 0; slot < kDirSlots && dir->mount[slot];)
    {
        if (dir->current[slot])
        {
            ++slot;
            continue;
        }
        // The slot does not advance here: the next round either sees the entry and moves on, or
        // looks at the mount shifted into this place.
        dir->current[slot] = dir->mount[slot]->fs->ReadDir(dir->handle[slot]);
        if (dir->current[slot])
            continue;
        // Exhausted: close it and move the later slots down.
        dir->mount[slot]->fs->CloseDir(dir->handle[slot]);
        for (int i = slot; i + 1 < kDirSlots; ++i)
        {
            dir->mount[i] = dir->mount[i + 1];
            dir->handle[i] = dir->handle[i + 1];
            dir->current[i] = dir->current[i + 1];
        }
        dir->mount[kDirSlots - 1] = nullptr;
        dir->handle[kDirSlots - 1] = nullptr;
        dir->current[kDirSlots - 1] = nullptr;
    }
    int chosen = -1;
    for (int slot = 0; slot < kDirSlots && dir->mount[slot]; ++slot)
    {
        // The strict comparison lets the earlier slot keep a tie, so the first mount's entry is
        // the one returned.
        if (chosen < 0 || kdStrncmp(dir->current[slot]->d_name, dir->current[chosen]->d_name, 1024) < 0)
            chosen = slot;
    }
    if (chosen < 0)
        return nullptr;
    KDDirent* entry = dir->current[chosen];
    for (int slot = 0; slot < kDirSlots && dir->mount[slot]; ++slot)
    {
        if (slot != chosen && kdStrncmp(dir->current[slot]->d_name, entry->d_name, 1024) == 0)
            dir->current[slot] = nullptr;
    }
    dir->current[chosen] = nullptr;
    return entry;
}

KDint kdCloseDir(KDDir* dir)
{
    if (!dir)
        return 0;
    // Exhausted slots were closed and removed by kdReadDir, so each handle left here is still
    // open.
    for (int slot = 0; slot < kDirSlots && dir->mount[slot]; ++slot)
        dir->mount[slot]->fs->CloseDir(dir->handle[slot]);
    delete dir;
    return 0;
}

// A slash or space after a dot cancels it: "a.b/c" has no extension, "x.tar.jar" has ".jar".
// Without one the result is the terminating null, an empty string that callers can compare
// directly.
const KDchar* kdFindExtension(const KDchar* pathname)
{
    const KDchar* dot = nullptr;
    const KDchar* p = pathname;
    for (; *p; ++p)
    {
        if (*p == '.')
            dot = p;
        else if (*p == ' ' || *p == '/')
            dot = nullptr;
    }
    return dot ? dot : p;
}

// Empties the folder but leaves the folder itself; subfolders are emptied by recursion and then
// removed. The first failure ends the walk, and what was deleted before it stays deleted.
KDint kdDeleteTree(const KDchar* pathname)
{
    KDDir* dir = kdOpenDir(pathname);
    if (!dir)
        return -1;
    KDint result = 0;
    while (result == 0)
    {
        const KDDirent* entry = kdReadDir(dir);
        if (!entry)
            break;
        // Following these would recurse into the same folder or its parent.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        KDchar child[1024];
        // A child path that does not fit ends the walk with -1, so a cut name is not deleted by
        // mistake.
        if (kdStrncpy_s(child, sizeof child, pathname, sizeof child) != 0 ||
            kdStrncat_s(child, sizeof child, "/", 1) != 0 ||
            kdStrncat_s(child, sizeof child, entry->d_name, sizeof child) != 0)
        {
            result = -1;
            break;
        }
        KDStat st{};
        // The entry itself: a link is removed, never followed into what it points to.
        if (StatLink(child, &st) != 0)
            continue;
        // The mask keeps the file type and drops the permission bits before comparing.
        if ((st.st_mode & 0xF000u) != KD_ISDIR_MODE)
            result = kdDelete(child);
        else
        {
            result = kdDeleteTree(child);
            if (result == 0)
                result = kdRmdir(child);
        }
    }
    kdCloseDir(dir);
    return result;
}
