#include "Platform/Foundation/SafeFileSave.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename durable; file systems that cannot sync a folder are not an error.
void SyncFolderOf(const std::string& path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Creates, locks and returns the temporary file (its name in temp), or -1 with errno set. A loader
// may remove the file between its creation and the lock; then it is made again.
int CreateLockedTemp(const std::string& tempPrefix, std::string& temp)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        temp = tempPrefix + "XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void TakeModeOf(int fd, const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
}

// Writes and flushes the temporary file, which stays open (and locked) in fd until it has been
// renamed; the step that failed (errno tells why), or null.
const char* WriteTemp(const std::string& path, const std::string& tempPrefix, const std::string& bytes,
                      std::string& temp, int& fd)
{
    fd = CreateLockedTemp(tempPrefix, temp);
    if (fd < 0)
        return "create";
    TakeModeOf(fd, path);
    return !WriteAll(fd, bytes.data(), bytes.size()) ? "write" : ::fsync(fd) != 0 ? "flush" : nullptr;
}

} // namespace

FileSaveResult SaveFileThroughTemp(const std::string& path, const std::string& tempPrefix, const std::string& bytes,
                                   void (*beforeRename)(const std::string& tempPath))
{
    std::string temp;
    int fd = -1;
    FileSaveResult result;
    result.failedStep = WriteTemp(path, tempPrefix, bytes, temp, fd);
    if (!result.failedStep && beforeRename)
        beforeRename(temp);
    if (!result.failedStep && ::rename(temp.c_str(), path.c_str()) != 0)
        result.failedStep = "rename";
    result.error = errno;
    if (result.failedStep && fd >= 0)
        ::unlink(temp.c_str());
    // Closing releases the lock, only now that the temporary name is gone; the data was flushed.
    if (fd >= 0)
        ::close(fd);
    if (result.failedStep)
        return result;
    result.error = 0;
    SyncFolderOf(path);
    return result;
}

bool RemoveFileUnlessLocked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // Locked: a save is writing it right now.
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool RenameFileDurably(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    SyncFolderOf(to);
    if (FolderOf(from) != FolderOf(to))
        SyncFolderOf(from);
    return true;
}

bool PathIsTaken(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

FileStamp ReadFileStamp(const std::string& path)
{
    FileStamp stamp;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return stamp;
    struct stat st = {};
    if (::fstat(fd, &st) == 0)
    {
        stamp.exists = true;
        stamp.size = static_cast<unsigned long long>(st.st_size);
        stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        unsigned long long hash = 14695981039346656037ULL;
        char buffer[65536];
        for (;;)
        {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i)
                hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ULL;
        }
        stamp.contentHash = hash;
    }
    ::close(fd);
    return stamp;
}

int LockFileExclusive(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -2;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR)
            continue;
        ::close(fd);
        return -1;
    }
    return fd;
}

void UnlockFile(int handle)
{
    if (handle >= 0)
        ::close(handle);
}
