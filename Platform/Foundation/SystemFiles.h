#pragma once

#include <cstddef>
#include <cstdint>

// The system's buffered files, folders and mappings as the layers above Platform reach them: thin
// calls over the native ones. Failures answer -1 or null and leave errno set, as the native calls do.

struct SystemFile; // a buffered file stream
struct SystemDir;  // an open folder listing

SystemFile* SystemFileOpen(const char* path, const char* mode);
int SystemFileClose(SystemFile* file);
int SystemFileFlush(SystemFile* file);
// Flushes the buffer and then the file's bytes to the disk.
int SystemFileSync(SystemFile* file);
size_t SystemFileRead(void* buffer, size_t size, size_t count, SystemFile* file);
size_t SystemFileWrite(const void* buffer, size_t size, size_t count, SystemFile* file);
int SystemFileGetc(SystemFile* file);
int SystemFilePutc(int c, SystemFile* file);
char* SystemFileGets(char* buffer, int size, SystemFile* file);
bool SystemFileEof(SystemFile* file);
int SystemFileError(SystemFile* file);
void SystemFileClearError(SystemFile* file);
// 64-bit offsets; origin 0 set, 1 current, 2 end.
int SystemFileSeek(SystemFile* file, int64_t offset, int origin);
int64_t SystemFileTell(SystemFile* file);
int SystemFileDescriptor(SystemFile* file);

struct SystemFileStatus
{
    uint32_t mode; // the native mode bits: 0x4000 folder, 0x8000 regular file, 0xA000 link
    int64_t size;
    int64_t modified; // seconds since the epoch
};
int SystemStat(const char* path, SystemFileStatus* status);
// The link itself, not what it points to.
int SystemLstat(const char* path, SystemFileStatus* status);
int SystemFstat(int descriptor, SystemFileStatus* status);
// Mode bits: read 4, write 2, execute 1.
int SystemAccess(const char* path, int mode);

SystemDir* SystemDirOpen(const char* path);
// The next name ("." and ".." included), valid until the next read; null at the end.
const char* SystemDirRead(SystemDir* dir);
int SystemDirClose(SystemDir* dir);

int SystemMkdir(const char* path, uint32_t permissions);
int SystemRmdir(const char* path);
int SystemRename(const char* from, const char* to);
int SystemRemove(const char* path);
int SystemTruncate(const char* path, int64_t length);
// Free bytes of the file system holding the path (block size times free blocks); 0 when unknown.
int64_t SystemFreeBytes(const char* path);

// A read-only shared mapping of length bytes from offset, which must be a multiple of the page size.
void* SystemMapFile(int descriptor, int64_t offset, size_t length);
int SystemUnmapFile(void* address, size_t length);
size_t SystemPageSize();
