#pragma once

// The layer's virtual file system: one list of mounts, each a file-system driver bound to a root
// and named by a scheme ("file", "http", ...). Paths use '/' and the prefixes "data/" (the user's
// data folder), "cache/" (the cache folder), "native/" (an absolute path) and "res/" (resources,
// tried first in "res_<locale>/" and "res_<language>/"). A path that starts "<scheme>:" goes only
// to that scheme's mounts.

#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/kd.h"

#define KD_R_OK 4
#define KD_W_OK 2
#define KD_X_OK 1

struct KDMount;

struct KDDirent
{
    const KDchar* d_name; // owned by the listing; valid until its next read
};

// One mount's driver. The base answers every operation with "not here".
class KDFileSystem
{
public:
    explicit KDFileSystem(KDMount* mount) : m_mount(mount) {}
    virtual ~KDFileSystem() = default;
    KDFileSystem(const KDFileSystem&) = delete;
    KDFileSystem& operator=(const KDFileSystem&) = delete;

    // A stream with one reference, or null.
    virtual KDFile* Open(const KDchar* /*path*/, const KDchar* /*mode*/) { return nullptr; }
    virtual KDint Stat(const KDchar* /*path*/, KDStat* /*st*/) { return -1; }
    // The entry itself where it is a link; drivers without links answer as Stat.
    virtual KDint StatLink(const KDchar* path, KDStat* st) { return Stat(path, st); }
    virtual KDint Access(const KDchar* /*path*/, KDint /*mode*/) { return -1; }
    virtual void* OpenDir(const KDchar* /*path*/) { return nullptr; }
    virtual KDDirent* ReadDir(void* /*handle*/) { return nullptr; }
    virtual KDint CloseDir(void* /*handle*/) { return 0; }
    virtual KDint Mkdir(const KDchar* /*path*/) { return -1; }
    virtual KDint Rmdir(const KDchar* /*path*/) { return -1; }
    virtual KDint Rename(const KDchar* /*from*/, const KDchar* /*to*/) { return -1; }
    virtual KDint Delete(const KDchar* /*path*/) { return -1; }
    virtual KDint Truncate(const KDchar* /*path*/, KDoff /*length*/) { return -1; }
    virtual KDint64 GetFree(const KDchar* /*path*/) { return 0; }

protected:
    KDMount* m_mount;
};

struct KDMount
{
    KDMount* prev;
    KDMount* next;
    KDFileSystem* fs;     // owned; deleted at unmount
    const KDchar* scheme; // set by the driver's init
    KDchar root[256];
};

// Makes the mount's driver and sets its scheme: 0, or a layer error code.
typedef KDint (*KDFileSystemInit)(KDMount* mount);

// The new mount at the end of the list, or null (the failure is logged). A root longer than 255
// characters fails with KD_ENAMETOOLONG.
KDMount* kdMount(KDFileSystemInit init, void* unused, const KDchar* root);
void kdUnmount(KDMount* mount);
// Last mounted first.
void kdUnmountAll(void);
// The native mount at KD_APP_PATH, the zip archives KD_APK_PATH, KD_OBB_PATCH_PATH and KD_OBB_PATH
// name, the ".jar", ".tzar" and ".bar" archives in the application folder, then the HTTP mount.
KDint kdMountDefaultFileSystems(void);
// The first mount, or null; mounts follow through next.
KDMount* kdFirstMount(void);

KDFile* kdFopen(const KDchar* pathname, const KDchar* mode);
KDint kdMkdir(const KDchar* pathname);
KDint kdRmdir(const KDchar* pathname);
KDint kdRename(const KDchar* src, const KDchar* dest);
KDint kdDelete(const KDchar* pathname);
KDint kdTruncate(const KDchar* pathname, KDoff length);
KDint kdStat(const KDchar* pathname, KDStat* buf);
KDint kdAccess(const KDchar* pathname, KDint amode);
// The sum of every mount's answer.
KDint64 kdGetFree(const KDchar* pathname);

struct KDDir;
// Every mount's listing of the path, merged: a name on several mounts comes once, names in order.
KDDir* kdOpenDir(const KDchar* pathname);
KDDirent* kdReadDir(KDDir* dir);
KDint kdCloseDir(KDDir* dir);

// The last '.' of the final name (a ' ' or '/' after it cancels it), else the terminating zero.
const KDchar* kdFindExtension(const KDchar* pathname);
// Empties the folder (files, sub-folders, links themselves, never what a link points to); the
// folder itself stays. 0, or the first failing result.
KDint kdDeleteTree(const KDchar* pathname);

// ---- Drivers ----

// Scheme "file": the mount's root, with "data/", "cache/" and "native/" mapped to their folders.
KDint kdNativeFileSystemInit(KDMount* mount);
// The native path of a layer path, or null (no path; or a "data/" or "cache/" path that would
// leave its folder or has no folder).
const KDchar* kdNativePath(KDMount* mount, const KDchar* path, KDchar* buffer, KDsize size);

// Scheme "jar": a zip archive (the root, opened through kdFopen) as a read-only folder. For a root
// ending ".apk" the names lose a leading "assets/". Stored entries read in place through a clone of
// the archive stream; compressed ones are inflated at open, up to 64 MiB.
KDint kdZipFileSystemInit(KDMount* mount);
// Scheme "bar": a 7z archive as read-only files, names matched with ASCII case ignored; no listing.
// Entries are decoded at open, up to 64 MiB.
KDint kdBarFileSystemInit(KDMount* mount);

// Scheme "http": every path starting "http" (so "https" too) is one request.
KDint kdHttpFileSystemInit(KDMount* mount);
// Every transfer running now fails with KD_EIO at once (the library calls it before it joins its
// worker at shutdown, so a stalled server cannot hold the game at exit).
void kdHttpAbortAll(void);
