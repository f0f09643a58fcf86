#include "Platform/Foundation/NSFileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<NSFileHandle> NSFileHandle::OpenAtPath(const std::string& path, int flags)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    // A folder opens read-only on POSIX but is no file to read.
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<NSFileHandle>(new NSFileHandle(fd));
}

std::unique_ptr<NSFileHandle> NSFileHandle::fileHandleForReadingAtPath(const std::string& path)
{
    return OpenAtPath(path, O_RDONLY);
}

std::unique_ptr<NSFileHandle> NSFileHandle::fileHandleForWritingAtPath(const std::string& path)
{
    return OpenAtPath(path, O_WRONLY);
}

std::unique_ptr<NSFileHandle> NSFileHandle::fileHandleForUpdatingAtPath(const std::string& path)
{
    return OpenAtPath(path, O_RDWR);
}

NSFileHandle::~NSFileHandle()
{
    ::close(m_fd);
}

bool NSFileHandle::truncateFileAtOffset(uint64_t offset)
{
    return ::ftruncate(m_fd, off_t(offset)) == 0 && ::lseek(m_fd, off_t(offset), SEEK_SET) >= 0;
}

uint64_t NSFileHandle::offsetInFile() const
{
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    return at < 0 ? 0 : uint64_t(at);
}

uint64_t NSFileHandle::seekToEndOfFile()
{
    const off_t at = ::lseek(m_fd, 0, SEEK_END);
    return at < 0 ? 0 : uint64_t(at);
}

bool NSFileHandle::seekToFileOffset(uint64_t offset)
{
    if (offset > uint64_t(INT64_MAX))
        return false;
    return ::lseek(m_fd, off_t(offset), SEEK_SET) >= 0;
}

uint64_t NSFileHandle::fileSize() const
{
    struct stat st;
    return ::fstat(m_fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

int64_t NSFileHandle::readDataOfLength(void* buffer, uint64_t n)
{
    auto* at = static_cast<char*>(buffer);
    uint64_t total = 0;
    while (total < n)
    {
        const ssize_t got = ::read(m_fd, at + total, n - total);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        total += uint64_t(got);
    }
    return int64_t(total);
}

bool NSFileHandle::writeData(const void* bytes, uint64_t n)
{
    const auto* at = static_cast<const char*>(bytes);
    uint64_t total = 0;
    while (total < n)
    {
        const ssize_t put = ::write(m_fd, at + total, n - total);
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        total += uint64_t(put);
    }
    return true;
}
