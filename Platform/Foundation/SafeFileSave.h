#pragma once

#include <string>

// Whole-file saves that a kill at any moment cannot tear, and the clean-up after killed ones.
// Paths are UTF-8 and used as given.

// How a save ended: no step on success, else the step that failed ("create", "write", "flush" or
// "rename") and the system's error number.
struct FileSaveResult
{
    const char* failedStep = nullptr;
    int error = 0;
};

// Writes the bytes to a new file named tempPrefix and six characters the system picks (the prefix
// names the target's folder), flushes it to the disk, renames it over the path and flushes the
// folder. The new file takes the permissions of the one it replaces; a file that did not exist is
// the user's alone. The save holds an exclusive lock on its temporary file until the rename, so a
// temporary file that can be locked belongs to a save that was killed. A failed save removes its
// temporary file and leaves the path as it was. beforeRename, when given, is called with the
// temporary file's name once its bytes are on the disk.
FileSaveResult SaveFileThroughTemp(const std::string& path, const std::string& tempPrefix, const std::string& bytes,
                                   void (*beforeRename)(const std::string& tempPath));

// Removes a regular file unless a save holds its lock (a link is not followed); true when removed.
bool RemoveFileUnlessLocked(const std::string& path);

// Renames the file and flushes its folder so that the rename survives a crash; false when the
// rename failed.
bool RenameFileDurably(const std::string& from, const std::string& to);

// False only when nothing is at the path: a link counts as itself, and any error other than
// absence counts as taken.
bool PathIsTaken(const std::string& path);

// What tells one version of a file from another: a save compares it with what it last read or
// wrote there, so it never writes over bytes another writer put in place since.
struct FileStamp
{
    bool exists = false;
    unsigned long long size = 0;
    long long modifiedNs = 0;
    unsigned long long contentHash = 0; // FNV-1a of the bytes

    bool operator==(const FileStamp&) const = default;
};
FileStamp ReadFileStamp(const std::string& path);

// An exclusive lock (flock) on the file, made when missing, held until UnlockFile or the process
// ends; -1 when another open handle holds it, -2 when the file cannot be opened or made.
int LockFileExclusive(const std::string& path);
void UnlockFile(int handle);
