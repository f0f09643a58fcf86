#pragma once

#include "Corvane/Core/Base/FileHandleOSX.h"
#include "Corvane/Core/Base/Stream.h"

#include <string>

namespace base
{

// A stream over one disk file. It never reports its end: readers go by sizes and counts. Seeking
// from the end goes to size + offset, unlike the frame and memory streams.
class FileStream : public Stream
{
public:
    FileStream() = default;
    // A failure leaves the handle closed: the stream then reads nothing and has size 0.
    FileStream(const std::wstring& path, int mode, int disposition);

    file::FileHandleOSX& GetHandle() { return m_handle; }

    uint32_t GetSize() override { return m_handle.GetSize(); }
    uint32_t Read(void* buffer, uint32_t n) override;
    // The bytes written: n, or 0 when the write failed.
    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t Seek(int32_t offset, ESeekOffset origin) override;

private:
    file::FileHandleOSX m_handle;
};

class FileStreamCreator : public StreamCreator
{
public:
    FileStreamCreator(std::wstring path, int mode, int disposition);

    // On failure the out pointer is left untouched and the handle's result is returned.
    CVResultEnum CreateStream(Stream** out) override;

private:
    std::wstring m_path;
    int m_mode;
    int m_disposition;
};

} // namespace base
