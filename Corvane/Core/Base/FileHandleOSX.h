#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

class NSFileHandle;

namespace file
{

// Open modes of a file handle.
enum : int
{
    FILE_MODE_READ = 0,
    FILE_MODE_WRITE = 1,
    FILE_MODE_UPDATE = 2,
};

// Dispositions: below FILE_KEEP_CONTENT the file is truncated to length 0 right after opening.
enum : int
{
    FILE_TRUNCATE = 0,
    FILE_KEEP_CONTENT = 2,
};

// One open disk file. The size is measured once per handle and then kept, also when writes
// lengthen the file.
class FileHandleOSX
{
public:
    FileHandleOSX();
    FileHandleOSX(const std::wstring& path, int mode, int disposition);
    virtual ~FileHandleOSX();

    FileHandleOSX(const FileHandleOSX&) = delete;
    FileHandleOSX& operator=(const FileHandleOSX&) = delete;

    // Writing and updating need an existing file; '\' in the path is taken as '/'.
    CVResultEnum Open(const std::wstring& path, int mode, int disposition);
    // A second handle on the file that the other handle holds open, with a position of its own;
    // it reads that file even after the path names another file or none.
    CVResultEnum OpenDuplicate(const FileHandleOSX& other);
    CVResultEnum Close();
    bool IsOpen() const { return m_handle != nullptr; }
    const std::wstring& GetPath() const { return m_path; }

    uint32_t GetSize();
    CVResultEnum MeasureSize();
    // The position after the move; a target before the start of the file leaves the position.
    uint64_t Seek(int32_t offset, base::ESeekOffset origin);
    // Reads up to n bytes; count is what was read (0 at the end of the file).
    CVResultEnum Read(void* buffer, uint32_t n, uint32_t& count);
    CVResultEnum Write(const void* buffer, uint32_t n);

private:
    std::unique_ptr<NSFileHandle> m_handle;
    std::wstring m_path;
    bool m_sizeKnown = false;
    uint32_t m_size = 0;
};

} // namespace file
