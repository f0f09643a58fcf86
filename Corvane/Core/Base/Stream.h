#pragma once

#include "Corvane/Core/Base/Result.h"

#include <cstdint>
#include <memory>

namespace base
{

enum ESeekOffset : int
{
    SEEK_FROM_BEGIN = 0,
    SEEK_FROM_CURRENT = 1,
    SEEK_FROM_END = 2,
};

class Stream
{
public:
    virtual bool IsEndOfStream() { return false; }
    virtual uint32_t GetSize() = 0;
    virtual ~Stream() = default;
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t n) = 0;
    virtual uint32_t Seek(int32_t offset, ESeekOffset origin) = 0;
};

// Opens a fresh stream on request; the caller owns what it gets.
class StreamCreator
{
public:
    virtual ~StreamCreator() = default;
    virtual CVResultEnum CreateStream(Stream** out) = 0;
};

// The seek rule shared by frame and memory streams: the end origin lands on the last byte
// (size - 1 + offset), negative results clamp to 0, results past the size clamp to the size.
uint32_t SeekWithin(uint32_t position, uint32_t size, int32_t offset, ESeekOffset origin);

// A read-only window onto a byte range of another stream.
class FrameStream : public Stream
{
public:
    FrameStream() = default;
    FrameStream(Stream* source, bool ownsSource, uint32_t offset, uint32_t size);
    ~FrameStream() override;

    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    bool IsEndOfStream() override { return m_position == m_size; }
    uint32_t GetSize() override { return m_size; }
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t Seek(int32_t offset, ESeekOffset origin) override;
    virtual void SetSize(uint32_t) {}

private:
    Stream* m_source = nullptr;
    bool m_ownsSource = false;
    uint32_t m_offset = 0;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
};

class FrameStreamCreator : public StreamCreator
{
public:
    FrameStreamCreator(StreamCreator* sourceCreator, bool ownsSourceCreator, uint32_t offset, uint32_t size);
    ~FrameStreamCreator() override;

    FrameStreamCreator(const FrameStreamCreator&) = delete;
    FrameStreamCreator& operator=(const FrameStreamCreator&) = delete;

    CVResultEnum CreateStream(Stream** out) override;

private:
    StreamCreator* m_sourceCreator;
    bool m_ownsSourceCreator;
    uint32_t m_offset;
    uint32_t m_size;
};

// A growable byte buffer.
class MemoryStream : public Stream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(uint32_t size);
    MemoryStream(const void* bytes, uint32_t size);
    explicit MemoryStream(Stream* source);
    MemoryStream(const MemoryStream& other);
    MemoryStream& operator=(const MemoryStream& other);
    ~MemoryStream() override = default;

    // Replaces the contents with the whole of the source and rewinds.
    void Load(Stream* source);

    bool IsEndOfStream() override { return m_position == m_size; }
    uint32_t GetSize() override { return m_size; }
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t Seek(int32_t offset, ESeekOffset origin) override;
    virtual void SetSize(uint32_t n, bool keep);

    uint8_t* GetBuffer() { return m_buffer.get(); }
    const uint8_t* GetBuffer() const { return m_buffer.get(); }
    uint32_t GetPosition() const { return m_position; }

protected:
    // Writes of a known size straight into the buffer: room for n bytes at the position (grown
    // through SetSize as Write does), the position moved past them; the caller fills them.
    uint8_t* Reserve(uint32_t n)
    {
        if (n > m_size - m_position)
            SetSize(m_position + n, true);
        uint8_t* p = m_buffer.get() + m_position;
        m_position += n;
        return p;
    }

    // The next n bytes, the position moved past them; null (and nothing consumed) when fewer remain.
    const uint8_t* Consume(uint32_t n)
    {
        if (n > m_size - m_position)
            return nullptr;
        const uint8_t* p = m_buffer.get() + m_position;
        m_position += n;
        return p;
    }

    // Installs a buffer chosen by a subclass that grows in larger steps; capacity >= size.
    void AdoptBuffer(std::unique_ptr<uint8_t[]> buffer, uint32_t size)
    {
        m_buffer = std::move(buffer);
        m_size = size;
        if (m_position > m_size)
            m_position = m_size;
    }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
};

} // namespace base
