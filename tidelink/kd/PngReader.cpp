/*
 * Reads a PNG from a caller-supplied read function into raw rows without filter bytes. Open checks
 * the signature and header and leaves the source at the first chunk after the header; Decode
 * continues from there, so it must follow a successful Open on the same source. Decode inflates
 * the IDAT chunks into one temporary image, checks its size and filter types, and lets Unfilter
 * write the caller's buffer. That buffer must hold height times Stride() bytes.
 */
#include "tidelink/kd/PngReader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace kd
{

namespace
{

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Image data is inflated from pieces of this size, so a chunk's announced length never decides an
// allocation.
constexpr size_t kPiece = 64 * 1024;
// The PNG format limits a chunk's length to 31 bits.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

uint32_t BigEndian32(const uint8_t* p)
{
    // The casts come before the shifts so that a high top byte does not shift into an int's sign.
    // Bytes 0, 0, 1, 44 give 300.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Channels times depth: colour type 6 at depth 8 gives 32. 255 marks an unknown type; with the
// depths Open accepts, real results stop at 64.
uint8_t PixelBits(uint8_t colourType, uint8_t depth)
{
    switch (colourType)
    {
    case 0:
    case 3: return depth;
    case 2: return static_cast<uint8_t>(3 * depth);
    case 4: return static_cast<uint8_t>(2 * depth);
    case 6: return static_cast<uint8_t>(4 * depth);
    default: return 255;
    }
}

// Ends the zlib stream on every way out of Decode, but only after inflateInit succeeded.
struct Inflater
{
    z_stream stream{};
    bool started = false;
    ~Inflater()
    {
        if (started)
            inflateEnd(&stream);
    }
};

} // namespace

size_t PngMemorySource::Read(void* destination, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<PngMemorySource*>(source);
    if (size == 0)
        return 0;
    const size_t left = memory->size - memory->position;
    // Counts whole elements, by division so that size * count cannot overflow. With 10 bytes left,
    // size 4 and count 3, it takes 2 elements and moves 8 bytes. A null destination just skips
    // them.
    const size_t whole = count < left / size ? count : left / size;
    if (destination)
        std::memcpy(destination, memory->data + memory->position, whole * size);
    memory->position += whole * size;
    return whole;
}

// Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) >> 3 = 2 bytes.
size_t PngReader::Stride() const
{
    return static_cast<size_t>((uint64_t(m_width) * m_bitsPerPixel + 7) >> 3);
}

// All or nothing. Zero bytes are handled apart because a read function may answer 0 for them, as
// PngMemorySource::Read does.
bool PngReader::Read(void* destination, size_t bytes)
{
    return bytes == 0 || m_read(destination, bytes, 1, m_source) == 1;
}

int PngReader::Open(ReadFn read, void* source)
{
    m_read = read;
    m_source = source;
    if (!read)
        return kNoSource;
    uint8_t signature[8];
    if (!Read(signature, sizeof signature))
        return kShortHeader;
    if (std::memcmp(signature, kSignature, sizeof signature) != 0)
        return kNoSignature;
    uint8_t length[4];
    if (!Read(length, sizeof length))
        return kShortHeader;
    if (BigEndian32(length) != 13)
        return kBadHeaderLength;
    // Four bytes of chunk type, the 13 of the header and four of CRC, which is why the width
    // starts at offset 4.
    uint8_t header[17 + 4];
    if (!Read(header, sizeof header))
        return kShortHeader;
    m_width = BigEndian32(header + 4);
    m_height = BigEndian32(header + 8);
    m_bitDepth = header[12];
    m_colourType = header[13];
    m_compression = header[14];
    m_filter = header[15];
    m_interlace = header[16];
    m_bitsPerPixel = PixelBits(m_colourType, m_bitDepth);
    // The depth is tested before the 255 below, because an odd depth could also produce that
    // number.
    if (m_bitDepth != 1 && m_bitDepth != 8 && m_bitDepth != 16)
        return kUnsupported;
    // An unknown colour type or an empty image has no rows to unfilter.
    if (m_colourType == 3 || m_bitsPerPixel == 255 || m_interlace != 0 || m_width == 0 || m_height == 0)
        return kUnsupported;
    return kOk;
}

int PngReader::Decode(uint8_t* output)
{
    if (!m_read)
        return kNoSource;
    // Limiting the sides first keeps the 64-bit products below from wrapping.
    if (m_width > kMaxSide || m_height > kMaxSide)
        return kNoMemory;
    const uint64_t rowBytes = uint64_t(m_width) * m_bitsPerPixel;
    const uint64_t stride = (rowBytes + 7) >> 3;
    // Each stored row has a filter byte in front: 10 by 4 pixels at 24 bits give a stride of 30
    // and 4 * 31 = 124 bytes, of which 120 reach the output.
    const uint64_t imageSize = uint64_t(m_height) * (stride + 1);
    if (uint64_t(m_height) * stride > kMaxPixelBytes)
        return kNoMemory;

    std::unique_ptr<uint8_t[]> image;
    std::unique_ptr<uint8_t[]> piece;
    Inflater inflater;
    bool ended = false;
    for (;;)
    {
        uint8_t head[8];
        if (!Read(head, sizeof head))
            return kShortChunk;
        const uint32_t length = BigEndian32(head);
        if (length > kMaxChunkLength)
            return kShortChunk;
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            break;
        if (std::memcmp(head + 4, "IDAT", 4) != 0)
        {
            // Skips the data and its CRC as one element; the read function must accept a null
            // destination for this.
            if (m_read(nullptr, uint64_t(length) + 4, 1, m_source) != 1)
                return kShortChunk;
            continue;
        }
        // Set up once, at the first IDAT chunk. Later ones continue the same zlib stream, since
        // the compressed data may be split anywhere.
        if (!image)
        {
            image.reset(new (std::nothrow) uint8_t[imageSize]);
            piece.reset(new (std::nothrow) uint8_t[kPiece]);
            if (!image || !piece)
                return kNoMemory;
            if (inflateInit(&inflater.stream) != Z_OK)
                return kInflate;
            inflater.started = true;
            inflater.stream.next_out = image.get();
            inflater.stream.avail_out = static_cast<uInt>(imageSize);
        }
        for (uint32_t left = length; left > 0;)
        {
            const uint32_t n = left < kPiece ? left : static_cast<uint32_t>(kPiece);
            if (!Read(piece.get(), n))
                return kShortChunk;
            left -= n;
            if (ended)
                return kInflate; // data after the end of the stream
            inflater.stream.next_in = piece.get();
            inflater.stream.avail_in = n;
            const int status = inflate(&inflater.stream, Z_SYNC_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                return kInflate;
            if (inflater.stream.avail_in != 0)
                return kInflate; // the image is full and data is left
            ended = status == Z_STREAM_END;
        }
        uint8_t crc[4];
        if (!Read(crc, sizeof crc))
            return kShortChunk;
    }
    // Fails when no IDAT chunk came or when the data did not fill all rows.
    if (!image || inflater.stream.avail_out != 0)
        return kInflate;
    // Filter types are checked before anything is written to the output.
    for (uint64_t row = 0; row < m_height; ++row)
        if (image[row * (stride + 1)] > 4)
            return kBadFilter;
    Unfilter(image.get(), output);
    return kOk;
}

void PngReader::Unfilter(const uint8_t* image, uint8_t* output) const
{
    // Rows go from top to bottom because each one reads its upper neighbour from the output
    // already written.
    const size_t stride = Stride();
    // Distance to the same byte of the previous pixel: 3 at 24 bits, and 1 for pixels smaller than
    // a byte.
    const size_t left = m_bitsPerPixel / 8 > 0 ? m_bitsPerPixel / 8 : 1;
    std::vector<uint8_t> swapped(m_bitDepth == 16 ? stride : 0);
    for (uint32_t y = 0; y < m_height; ++y)
    {
        const uint8_t* in = image + size_t(y) * (stride + 1);
        const uint8_t type = in[0];
        const uint8_t* row = in + 1;
        // Turns each big-endian sample low byte first. Doing it before the filter is undone is
        // sound because filters work byte by byte and left is even here, so each byte still meets
        // its own counterpart.
        if (m_bitDepth == 16)
        {
            for (size_t i = 0; i + 1 < stride; i += 2)
            {
                swapped[i] = row[i + 1];
                swapped[i + 1] = row[i];
            }
            if (stride & 1)
                swapped[stride - 1] = row[stride - 1];
            row = swapped.data();
        }
        uint8_t* out = output + size_t(y) * stride;
        const uint8_t* up = y > 0 ? out - stride : nullptr;
        // One loop a filter type: the missing left and upper neighbours count as 0.
        const size_t head = left < stride ? left : stride;
        // The first row has no upper row: type 2 then adds nothing and becomes a copy, and type 4
        // always predicts the left byte, which is type 1. Type 3 handles the null itself.
        switch (up ? type : type == 2 ? 0 : type == 4 ? 1 : type)
        {
        case 1:
            std::memcpy(out, row, head);
            for (size_t i = head; i < stride; ++i)
                out[i] = static_cast<uint8_t>(row[i] + out[i - left]);
            break;
        case 2:
            for (size_t i = 0; i < stride; ++i)
                out[i] = static_cast<uint8_t>(row[i] + up[i]);
            break;
        case 3:
            for (size_t i = 0; i < head; ++i)
                out[i] = static_cast<uint8_t>(row[i] + ((up ? up[i] : 0) >> 1));
            // The sum is formed in int, so its carry survives the halving: 200 and 100 average to
            // 150.
            for (size_t i = head; i < stride; ++i)
                out[i] = static_cast<uint8_t>(row[i] + ((out[i - left] + (up ? up[i] : 0)) >> 1));
            break;
        case 4:
            for (size_t i = 0; i < head; ++i)
                out[i] = static_cast<uint8_t>(row[i] + up[i]); // the predictor of a 0 left is the up byte
            for (size_t i = head; i < stride; ++i)
            {
                // Picks the neighbour closest to a + b - c, ties going to a, then b. With a = 10,
                // b = 20, c = 12 the distances are 8, 2 and 6, so b is added.
                const int a = out[i - left];
                const int b = up[i];
                const int c = up[i - left];
                const int pa = std::abs(b - c);
                const int pb = std::abs(a - c);
                const int pc = std::abs(a + b - 2 * c);
                out[i] = static_cast<uint8_t>(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            break;
        default: std::memcpy(out, row, stride); break;
        }
    }
}

} // namespace kd
