/*
 * Passes buffered files, folder listings, file status and mappings on to stdio and POSIX. The
 * opaque file and folder pointers are the native FILE and DIR pointers under another type, so
 * nothing is allocated or tracked here. The status calls share one path: the native call fills a
 * struct stat, which is copied into the caller's smaller struct on success.
 */
#include "Platform/Foundation/SystemFiles.h"

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

namespace
{

// Just a cast back, so the pointer must have come from SystemFileOpen.
FILE* Native(SystemFile* file)
{
    return reinterpret_cast<FILE*>(file);
}

DIR* Native(SystemDir* dir)
{
    return reinterpret_cast<DIR*>(dir);
}

void Fill(const struct stat& st, SystemFileStatus* status)
{
    status->mode = static_cast<uint32_t>(st.st_mode);
    status->size = static_cast<int64_t>(st.st_size);
    // Whole seconds: two changes within the same second give the same value.
    status->modified = static_cast<int64_t>(st.st_mtim.tv_sec);
}

} // namespace

SystemFile* SystemFileOpen(const char* path, const char* mode)
{
    return reinterpret_cast<SystemFile*>(std::fopen(path, mode));
}

int SystemFileClose(SystemFile* file) { return std::fclose(Native(file)); }
int SystemFileFlush(SystemFile* file) { return std::fflush(Native(file)); }
int SystemFileSync(SystemFile* file)
{
    // The order matters: fsync reaches what the kernel already has, so bytes still in the stdio
    // buffer must go first. When the flush fails, the sync is not tried.
    return std::fflush(Native(file)) != 0 ? -1 : ::fsync(::fileno(Native(file)));
}
size_t SystemFileRead(void* buffer, size_t size, size_t count, SystemFile* file)
{
    return std::fread(buffer, size, count, Native(file));
}
size_t SystemFileWrite(const void* buffer, size_t size, size_t count, SystemFile* file)
{
    return std::fwrite(buffer, size, count, Native(file));
}
int SystemFileGetc(SystemFile* file) { return std::fgetc(Native(file)); }
int SystemFilePutc(int c, SystemFile* file) { return std::fputc(c, Native(file)); }
char* SystemFileGets(char* buffer, int size, SystemFile* file) { return std::fgets(buffer, size, Native(file)); }
bool SystemFileEof(SystemFile* file) { return std::feof(Native(file)) != 0; }
int SystemFileError(SystemFile* file) { return std::ferror(Native(file)); }
void SystemFileClearError(SystemFile* file) { std::clearerr(Native(file)); }
int SystemFileSeek(SystemFile* file, int64_t offset, int origin)
{
    // The origin reaches fseeko unchanged, so the build must stop on a system whose constants
    // differ from the numbers callers pass.
    static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2, "origins pass through");
    return fseeko(Native(file), static_cast<off_t>(offset), origin);
}
int64_t SystemFileTell(SystemFile* file) { return static_cast<int64_t>(ftello(Native(file))); }
int SystemFileDescriptor(SystemFile* file) { return fileno(Native(file)); }

namespace
{

// Runs one stat-like call; on failure status is left untouched and errno tells why.
template <typename Call>
int StatInto(Call call, SystemFileStatus* status)
{
    struct stat st{};
    if (call(&st) != 0)
        return -1;
    Fill(st, status);
    return 0;
}

} // namespace

int SystemStat(const char* path, SystemFileStatus* status)
{
    return StatInto([path](struct stat* st) { return ::stat(path, st); }, status);
}

int SystemLstat(const char* path, SystemFileStatus* status)
{
    return StatInto([path](struct stat* st) { return ::lstat(path, st); }, status);
}

int SystemFstat(int descriptor, SystemFileStatus* status)
{
    return StatInto([descriptor](struct stat* st) { return ::fstat(descriptor, st); }, status);
}

int SystemAccess(const char* path, int mode) { return ::access(path, mode); }

SystemDir* SystemDirOpen(const char* path) { return reinterpret_cast<SystemDir*>(::opendir(path)); }

const char* SystemDirRead(SystemDir* dir)
{
    // The name lives in the listing's own storage, so copy it to keep it past the next read or the
    // close. Null can also mean a read error, which errno alone sets apart from the end.
    const dirent* entry = ::readdir(Native(dir));
    return entry ? entry->d_name : nullptr;
}

int SystemDirClose(SystemDir* dir) { return ::closedir(Native(dir)); }

int SystemMkdir(const char* path, uint32_t permissions) { return ::mkdir(path, static_cast<mode_t>(permissions)); }
int SystemRmdir(const char* path) { return ::rmdir(path); }
int SystemRename(const char* from, const char* to) { return std::rename(from, to); }
// std::remove takes files and empty folders alike.
int SystemRemove(const char* path) { return std::remove(path); }
int SystemTruncate(const char* path, int64_t length) { return ::truncate(path, static_cast<off_t>(length)); }

int64_t SystemFreeBytes(const char* path)
{
    struct statvfs st{};
    if (::statvfs(path, &st) != 0)
        return 0;
    return static_cast<int64_t>(st.f_bsize) * static_cast<int64_t>(st.f_bavail);
}

void* SystemMapFile(int descriptor, int64_t offset, size_t length)
{
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated below. The
    // mapping stays valid after the descriptor is closed. A length of 0 fails.
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, descriptor, static_cast<off_t>(offset));
    return address == MAP_FAILED ? nullptr : address;
}

// Pass the length that was mapped; a shorter one can leave pages at the end mapped.
int SystemUnmapFile(void* address, size_t length) { return ::munmap(address, length); }

size_t SystemPageSize() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }
