/*
 * Implements byte streams over a window of another stream and over an owned heap buffer, with
 * SeekWithin keeping seeks in both between 0 and the size. A frame read clamps to the window,
 * moves the source to the absolute offset and reads there. A memory write past the end first
 * regrows the buffer through SetSize. FrameStreamCreator opens a new source per request and gives
 * it to the window, which deletes it.
 */
#include "Corvane/Core/Base/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace base
{

uint32_t SeekWithin(uint32_t position, uint32_t size, int32_t offset, ESeekOffset origin)
{
    int64_t target;
    switch (origin)
    {
    case SEEK_FROM_BEGIN:
        target = offset;
        break;
    case SEEK_FROM_CURRENT:
        // Widened before adding, so a large position plus an offset cannot wrap at 32 bits.
        target = int64_t(position) + offset;
        break;
    case SEEK_FROM_END:
        // With size 10, offset 0 gives 9 and offset 1 gives 10; with size 0, offset 0 gives -1,
        // clamped below to 0.
        target = int64_t(size) - 1 + offset;
        break;
    default:
        return position;
    }
    if (target < 0)
        return 0;
    return target > int64_t(size) ? size : uint32_t(target);
}

FrameStream::FrameStream(Stream* source, bool ownsSource, uint32_t offset, uint32_t size)
    : m_source(source), m_ownsSource(ownsSource), m_offset(offset), m_size(size)
{
}

FrameStream::~FrameStream()
{
    if (m_ownsSource)
        delete m_source;
}

uint32_t FrameStream::Read(void* buffer, uint32_t n)
{
    const uint32_t count = std::min(m_size - m_position, n);
    if (count == 0 || !m_source)
        return 0;
    // Reposition on every read so that several windows can share one source. Seek offsets are
    // signed 32-bit, so a window lying past 2 GB is reached in steps.
    uint64_t at = uint64_t(m_offset) + m_position;
    uint64_t step = std::min<uint64_t>(at, INT32_MAX);
    m_source->Seek(int32_t(step), SEEK_FROM_BEGIN);
    // An offset of 3000000000 takes two seeks, 2147483647 from the beginning and then 852516353
    // from there.
    for (at -= step; at > 0; at -= step)
    {
        step = std::min<uint64_t>(at, INT32_MAX);
        m_source->Seek(int32_t(step), SEEK_FROM_CURRENT);
    }
    const uint32_t got = m_source->Read(buffer, count);
    // Advances by what the source delivered, so after a short read the next one resumes at the
    // first missing byte.
    m_position += got;
    return got;
}

uint32_t FrameStream::Seek(int32_t offset, ESeekOffset origin)
{
    m_position = SeekWithin(m_position, m_size, offset, origin);
    return m_position;
}

FrameStreamCreator::FrameStreamCreator(StreamCreator* sourceCreator, bool ownsSourceCreator, uint32_t offset,
                                       uint32_t size)
    : m_sourceCreator(sourceCreator), m_ownsSourceCreator(ownsSourceCreator), m_offset(offset), m_size(size)
{
}

FrameStreamCreator::~FrameStreamCreator()
{
    if (m_ownsSourceCreator)
        delete m_sourceCreator;
}

CVResultEnum FrameStreamCreator::CreateStream(Stream** out)
{
    if (!m_sourceCreator)
        return CV_FAIL;
    Stream* source = nullptr;
    // Any nonzero code is a failure; the caller's pointer is then left untouched.
    if (CVResultEnum r = m_sourceCreator->CreateStream(&source))
        return r;
    *out = new FrameStream(source, true, m_offset, m_size);
    return CV_OK;
}

// Buffers are zero-filled: a short read from a source leaves zeros rather than stale memory.
MemoryStream::MemoryStream(uint32_t size) : m_buffer(size ? new uint8_t[size]() : nullptr), m_size(size) {}

MemoryStream::MemoryStream(const void* bytes, uint32_t size) : MemoryStream(size)
{
    if (size)
        std::memcpy(m_buffer.get(), bytes, size);
}

MemoryStream::MemoryStream(Stream* source) : MemoryStream(source->GetSize())
{
    source->Seek(0, SEEK_FROM_BEGIN);
    source->Read(m_buffer.get(), m_size);
}

MemoryStream::MemoryStream(const MemoryStream& other) : MemoryStream(other.m_buffer.get(), other.m_size)
{
    m_position = other.m_position;
}

MemoryStream& MemoryStream::operator=(const MemoryStream& other)
{
    // On self-assignment, SetSize without keep would discard the bytes about to be copied.
    if (this != &other)
    {
        SetSize(other.m_size, false);
        if (other.m_size)
            std::memcpy(m_buffer.get(), other.m_buffer.get(), other.m_size);
        m_position = other.m_position;
    }
    return *this;
}

void MemoryStream::Load(Stream* source)
{
    SetSize(source->GetSize(), false);
    source->Seek(0, SEEK_FROM_BEGIN);
    source->Read(m_buffer.get(), m_size);
    // Resizing keeps an old position that still fits, so the rewind has to be explicit.
    Seek(0, SEEK_FROM_BEGIN);
}

uint32_t MemoryStream::Read(void* buffer, uint32_t n)
{
    const uint32_t count = std::min(m_size - m_position, n);
    if (count)
        std::memcpy(buffer, m_buffer.get() + m_position, count);
    m_position += count;
    return count;
}

uint32_t MemoryStream::Write(const void* buffer, uint32_t n)
{
    // With size 8 and position 6, writing 4 bytes grows the size to 10; writing 2 fits and leaves
    // it at 8.
    if (n > m_size - m_position)
        SetSize(m_position + n, true);
    if (n)
        std::memcpy(m_buffer.get() + m_position, buffer, n);
    m_position += n;
    return n;
}

uint32_t MemoryStream::Seek(int32_t offset, ESeekOffset origin)
{
    m_position = SeekWithin(m_position, m_size, offset, origin);
    return m_position;
}

void MemoryStream::SetSize(uint32_t n, bool keep)
{
    // Zero-filled, so bytes gained by growing read as 0.
    std::unique_ptr<uint8_t[]> buffer(n ? new uint8_t[n]() : nullptr);
    if (keep && m_buffer && n)
        std::memcpy(buffer.get(), m_buffer.get(), std::min(n, m_size));
    // Comes after the copy because it frees the old buffer; it also pulls the position back when
    // the size shrinks below it.
    AdoptBuffer(std::move(buffer), n);
}

} // namespace base
