#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Byte access to one open file, shaped like Foundation's file handle. Paths are UTF-8 and used
// as given; nothing here creates a file. The handle keeps its own offset and reads and writes at
// it, so that moving costs no system call.
class NSFileHandle
{
public:
    static std::unique_ptr<NSFileHandle> fileHandleForReadingAtPath(const std::string& path);
    // Writing and updating need an existing file.
    static std::unique_ptr<NSFileHandle> fileHandleForWritingAtPath(const std::string& path);
    static std::unique_ptr<NSFileHandle> fileHandleForUpdatingAtPath(const std::string& path);

    // A second handle on the same open file, with an offset of its own (at 0). It shares the
    // descriptor, which closes with the last handle on it, so duplicating costs no system call.
    std::unique_ptr<NSFileHandle> duplicate() const;

    ~NSFileHandle();
    NSFileHandle(const NSFileHandle&) = delete;
    NSFileHandle& operator=(const NSFileHandle&) = delete;

    bool truncateFileAtOffset(uint64_t offset);
    uint64_t offsetInFile() const { return m_offset; }
    uint64_t seekToEndOfFile();
    bool seekToFileOffset(uint64_t offset);
    // The file's current length, without moving the offset.
    uint64_t fileSize() const;

    // Reads up to n bytes into the buffer; fewer only at the end of the file. -1 on an error.
    int64_t readDataOfLength(void* buffer, uint64_t n);
    // Writes all n bytes; false when the system refused any of them.
    bool writeData(const void* bytes, uint64_t n);

    int fileDescriptor() const { return m_fd; }

private:
    // An open descriptor, closed when the last handle on it goes.
    struct Descriptor
    {
        explicit Descriptor(int fd) : fd(fd) {}
        ~Descriptor();
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        const int fd;
    };

    explicit NSFileHandle(std::shared_ptr<const Descriptor> descriptor)
        : m_descriptor(std::move(descriptor)), m_fd(m_descriptor->fd)
    {
    }
    static std::unique_ptr<NSFileHandle> OpenAtPath(const std::string& path, int flags);

    std::shared_ptr<const Descriptor> m_descriptor;
    int m_fd;
    uint64_t m_offset = 0;
};
