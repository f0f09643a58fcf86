/*
 * Wraps an NSFileHandle as one open file: opening picks the access mode and may empty the file,
 * and later calls work on the held handle. Without a handle, reading, writing and closing fail,
 * while size and seek give 0. The size is fetched on first need and then cached, and seeking from
 * the end builds on that cached value.
 */
#include "Corvane/Core/Base/FileHandleOSX.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Platform/Foundation/NSFileHandle.h"

#include <algorithm>

namespace file
{

FileHandleOSX::FileHandleOSX() = default;

FileHandleOSX::FileHandleOSX(const std::wstring& path, int mode, int disposition)
{
    Open(path, mode, disposition);
}

FileHandleOSX::~FileHandleOSX() = default;

CVResultEnum FileHandleOSX::Open(const std::wstring& path, int mode, int disposition)
{
    // The path is stored before the attempt, so GetPath names it even when opening fails.
    m_path = path;
    std::string native = base::WStringToString(path, 1);
    std::replace(native.begin(), native.end(), '\\', '/');
    // Another mode keeps the handle already held.
    switch (mode)
    {
    case FILE_MODE_READ:
        m_handle = NSFileHandle::fileHandleForReadingAtPath(native);
        break;
    case FILE_MODE_WRITE:
        m_handle = NSFileHandle::fileHandleForWritingAtPath(native);
        break;
    case FILE_MODE_UPDATE:
        m_handle = NSFileHandle::fileHandleForUpdatingAtPath(native);
        break;
    default:
        break;
    }
    if (!m_handle)
        return CV_FAIL;
    // Dispositions 0 and 1 empty the file; 2 and above leave its content.
    if (disposition < FILE_KEEP_CONTENT)
        m_handle->truncateFileAtOffset(0);
    return CV_OK;
}

CVResultEnum FileHandleOSX::OpenDuplicate(const FileHandleOSX& other)
{
    m_path = other.m_path;
    if (other.m_handle)
    {
        if (auto handle = other.m_handle->duplicate())
            m_handle = std::move(handle);
    }
    return m_handle ? CV_OK : CV_FAIL;
}

CVResultEnum FileHandleOSX::Close()
{
    if (!m_handle)
        return CV_FAIL;
    m_handle.reset();
    m_path.clear();
    return CV_OK;
}

uint32_t FileHandleOSX::GetSize()
{
    if (!m_handle)
        return 0;
    MeasureSize();
    return m_size;
}

CVResultEnum FileHandleOSX::MeasureSize()
{
    if (m_handle && !m_sizeKnown)
    {
        m_size = uint32_t(m_handle->fileSize());
        m_sizeKnown = true;
    }
    return CV_OK;
}

uint64_t FileHandleOSX::Seek(int32_t offset, base::ESeekOffset origin)
{
    if (!m_handle)
        return 0;
    // Signed and 64 bits wide, so that a target before the start shows up as negative instead of
    // wrapping round.
    int64_t target;
    switch (origin)
    {
    case base::SEEK_FROM_BEGIN:
        target = offset;
        break;
    case base::SEEK_FROM_CURRENT:
        // A zero move is a plain query for the position and issues no seek.
        if (offset == 0)
            return m_handle->offsetInFile();
        target = int64_t(m_handle->offsetInFile()) + offset;
        break;
    case base::SEEK_FROM_END:
        MeasureSize();
        target = int64_t(m_size) + offset;
        break;
    default:
        return m_handle->offsetInFile();
    }
    // In a 100-byte file, -10 from the end seeks to 90, while -120 gives -20 and is skipped.
    if (target >= 0)
        m_handle->seekToFileOffset(uint64_t(target));
    return m_handle->offsetInFile();
}

CVResultEnum FileHandleOSX::Read(void* buffer, uint32_t n, uint32_t& count)
{
    if (!m_handle)
        return CV_FAIL;
    const int64_t got = m_handle->readDataOfLength(buffer, n);
    // On failure count keeps the value the caller gave it.
    if (got < 0)
        return CV_FAIL;
    count = uint32_t(got);
    return CV_OK;
}

CVResultEnum FileHandleOSX::Write(const void* buffer, uint32_t n)
{
    if (!m_handle || !m_handle->writeData(buffer, n))
        return CV_FAIL;
    return CV_OK;
}

} // namespace file
