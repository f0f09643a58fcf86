/*
 * Adapts a disk file handle to the stream interface, turning result codes into byte counts, and
 * provides a creator that opens a new stream from its stored path, mode and disposition on each
 * request.
 */
#include "Corvane/Core/Base/FileStream.h"

#include <memory>

namespace base
{

FileStream::FileStream(const std::wstring& path, int mode, int disposition)
{
    m_handle.Open(path, mode, disposition);
}

uint32_t FileStream::Read(void* buffer, uint32_t n)
{
    uint32_t count = 0;
    return m_handle.Read(buffer, n, count) == CV_OK ? count : 0;
}

uint32_t FileStream::Write(const void* buffer, uint32_t n)
{
    return m_handle.Write(buffer, n) == CV_OK ? n : 0;
}

uint32_t FileStream::Seek(int32_t offset, ESeekOffset origin)
{
    return uint32_t(m_handle.Seek(offset, origin));
}

FileStreamCreator::FileStreamCreator(std::wstring path, int mode, int disposition)
    : m_path(std::move(path)), m_mode(mode), m_disposition(disposition)
{
}

CVResultEnum FileStreamCreator::CreateStream(Stream** out)
{
    // The unique_ptr frees the stream when opening fails; on success, release hands ownership to
    // the caller.
    auto stream = std::make_unique<FileStream>();
    if (CVResultEnum r = stream->GetHandle().Open(m_path, m_mode, m_disposition))
        return r;
    *out = stream.release();
    return CV_OK;
}

} // namespace base
