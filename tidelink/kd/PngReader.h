#pragma once

// A small PNG reader for the image API's png codec: non-interlaced, non-palette images of bit
// depth 1, 8 or 16, read through a caller's read function, inflated with zlib and unfiltered into
// the caller's buffer of Height() × Stride() bytes (16-bit samples low byte first). Chunk CRCs are
// ignored and ancillary chunks skipped. Results are the codes below; nothing is logged.

#include <cstddef>
#include <cstdint>

namespace kd
{

class PngReader
{
public:
    enum Result
    {
        kOk = 0,
        kShortChunk = -1,
        kNoSignature = -2,
        kShortHeader = -4,
        kBadHeaderLength = -5,
        kNoMemory = -6, // also: a size over the reader's limits
        kInflate = -7,  // also: too little image data, or no image data before "IEND"
        kBadFilter = -8,
        kUnsupported = -9,
        kNoSource = -10,
    };

    // Reads count elements of size bytes into destination, or skips them when it is null; returns
    // the whole elements read or skipped.
    using ReadFn = size_t (*)(void* destination, size_t size, size_t count, void* source);

    // The largest side and the most pixel bytes the reader decodes.
    static constexpr uint32_t kMaxSide = 16384;
    static constexpr uint64_t kMaxPixelBytes = uint64_t(256) << 20;

    // Checks the signature and the header chunk.
    int Open(ReadFn read, void* source);
    // Reads the remaining chunks into output (Height() × Stride() bytes).
    int Decode(uint8_t* output);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint8_t BitDepth() const { return m_bitDepth; }
    uint8_t ColourType() const { return m_colourType; }
    uint8_t BitsPerPixel() const { return m_bitsPerPixel; }
    size_t Stride() const;

private:
    bool Read(void* destination, size_t bytes);
    void Unfilter(const uint8_t* image, uint8_t* output) const;

    ReadFn m_read = nullptr;
    void* m_source = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t m_bitDepth = 0;
    uint8_t m_colourType = 0;
    uint8_t m_compression = 0;
    uint8_t m_filter = 0;
    uint8_t m_interlace = 0;
    uint8_t m_bitsPerPixel = 0;
};

// Bytes in memory as a source of PngReader::Open.
struct PngMemorySource
{
    const uint8_t* data;
    size_t size;
    size_t position = 0;

    static size_t Read(void* destination, size_t size, size_t count, void* source);
};

} // namespace kd
