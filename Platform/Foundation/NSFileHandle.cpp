/*
 * Opens existing files and moves bytes with positioned reads and writes, without relying on the
 * kernel's file position. Each handle advances its own offset by the bytes moved, so duplicates
 * can share one descriptor without disturbing each other. The descriptor is reference-counted and
 * closes with its last owner.
 */
#include "Platform/Foundation/NSFileHandle.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<NSFileHandle> NSFileHandle::OpenAtPath(const std::string& path, int flags)
{
    int fd;
    // A signal can interrupt open before it finishes, so that case is tried again. O_CLOEXEC keeps
    // the descriptor from leaking into programs started with exec.
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<NSFileHandle>(new NSFileHandle(std::make_shared<const Descriptor>(fd)));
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

std::unique_ptr<NSFileHandle> NSFileHandle::duplicate() const
{
    return std::unique_ptr<NSFileHandle>(new NSFileHandle(m_descriptor));
}

NSFileHandle::Descriptor::~Descriptor()
{
    ::close(fd);
}

NSFileHandle::~NSFileHandle() = default;

bool NSFileHandle::truncateFileAtOffset(uint64_t offset)
{
    if (offset > uint64_t(INT64_MAX) || ::ftruncate(m_fd, off_t(offset)) != 0)
        return false;
    m_offset = offset;
    return true;
}

uint64_t NSFileHandle::seekToEndOfFile()
{
    m_offset = fileSize();
    return m_offset;
}

bool NSFileHandle::seekToFileOffset(uint64_t offset)
{
    // Only the range is checked, as larger values do not fit a signed 64-bit offset. A position
    // past the end is accepted: a read there gives 0 bytes.
    if (offset > uint64_t(INT64_MAX))
        return false;
    m_offset = offset;
    return true;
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
        // pread may deliver less than asked: with 10 bytes wanted and 6 received, the next turn
        // asks for 4 at m_offset + 6.
        const ssize_t got = ::pread(m_fd, at + total, n - total, off_t(m_offset + total));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // The offset stays where it was, though the buffer may already hold bytes from earlier
            // turns.
            return -1;
        }
        if (got == 0)
            break;
        total += uint64_t(got);
    }
    m_offset += total;
    return int64_t(total);
}

bool NSFileHandle::writeData(const void* bytes, uint64_t n)
{
    const auto* at = static_cast<const char*>(bytes);
    uint64_t total = 0;
    while (total < n)
    {
        const ssize_t put = ::pwrite(m_fd, at + total, n - total, off_t(m_offset + total));
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            // Unlike a failed read, a failed write moves the offset past the bytes that did reach
            // the file.
            m_offset += total;
            return false;
        }
        total += uint64_t(put);
    }
    m_offset += total;
    return true;
}
