/*
 * Feeds the decoder from a stdio stream through one read buffer in the Context and inflates zipped
 * channel data. The typed reads go through ReadBytes, which shares its buffer logic with
 * SkipBytes; both advance bytesConsumed, the logical position against which block limits and the
 * file size are measured. The stdio position runs ahead of it by the unread part of the buffer, so
 * the file must not be read or moved directly while decoding. CloseStream ends the use of a stream
 * and resets the buffer.
 */
#include "Corvane/Core/Psd/PsdReader.h"

#include "Corvane/Core/Psd/PsdColor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace psd
{

std::FILE* FileOpen(const char* path)
{
    return std::fopen(path, "rb");
}

// Measures by seeking to the end and then returns to the old position, so it can be called in
// mid-stream. A failed ftello, which gives -1, counts as size 0.
int64_t FileSize(std::FILE* file)
{
    const off_t position = ftello(file);
    fseeko(file, 0, SEEK_END);
    const off_t size = ftello(file);
    fseeko(file, position, SEEK_SET);
    return size < 0 ? 0 : int64_t(size);
}

size_t FileRead(void* buffer, size_t n, std::FILE* file)
{
    return std::fread(buffer, 1, n, file);
}

void FileSkip(std::FILE* file, int64_t n)
{
    fseeko(file, off_t(n), SEEK_CUR);
}

void FileClose(std::FILE* file)
{
    std::fclose(file);
}

namespace
{

// Requests are cut at the end of the current block. Reads also stop at the end of the file, which a
// skip may have passed (a memory stream does not move there).
int64_t Clamp(const Context& ctx, int64_t n)
{
    return std::min(n, ctx.readLimit - ctx.bytesConsumed);
}

// After a skip past the end the difference to fileSize is negative, and ReadBytes treats that as
// nothing to read.
int64_t ClampRead(const Context& ctx, int64_t n)
{
    return std::min(Clamp(ctx, n), ctx.fileSize - ctx.bytesConsumed);
}

// The buffer is allocated at the first read or skip; if that fails, the caller reports 0 bytes.
bool EnsureBuffer(Context& ctx)
{
    return !ctx.readBuffer.Empty() || ctx.readBuffer.Allocate(READ_BUFFER_SIZE);
}

} // namespace

bool OpenMemory(Context& ctx, const void* bytes, size_t size)
{
    // fmemopen refuses an empty buffer; a one-byte one with a size of 0 reads as empty.
    static const char empty = 0;
    // The cast drops const only to match the signature of fmemopen; mode rb does not write to the
    // bytes.
    ctx.file = fmemopen(const_cast<void*>(size ? bytes : &empty), size ? size : 1, "rb");
    ctx.fileSize = int64_t(size);
    return ctx.file != nullptr;
}

// Drains the buffer first, then takes one of three ways for the rest. With 100 bytes buffered and
// 300 wanted, 100 are copied, the buffer is refilled and 200 more come from it, leaving bufferPos
// at 200. With 10000 wanted, the remaining 9900 go straight to the destination.
int64_t ReadBytes(Context& ctx, void* destination, int64_t n)
{
    if (!destination || !ctx.file)
        return 0;
    n = ClampRead(ctx, n);
    if (n <= 0 || !EnsureBuffer(ctx))
        return 0;

    auto* out = static_cast<uint8_t*>(destination);
    int64_t count = 0;
    const int32_t avail = ctx.bufferFill - ctx.bufferPos;
    if (avail > 0 && n >= avail)
    {
        std::memcpy(out, ctx.readBuffer.Data() + ctx.bufferPos, size_t(avail));
        ctx.bufferPos = ctx.bufferFill;
        out += avail;
        n -= avail;
        count = avail;
    }
    // A request this large exceeds anything the buffer can hold, so the buffer has been drained by
    // now and the direct read continues at the right place.
    if (n > READ_BUFFER_SIZE)
    {
        count += int64_t(FileRead(out, size_t(n), ctx.file));
        ctx.bufferPos = ctx.bufferFill;
    }
    else if (ctx.bufferFill - ctx.bufferPos > 0)
    {
        const int32_t c = int32_t(std::min<int64_t>(ctx.bufferFill - ctx.bufferPos, n));
        std::memcpy(out, ctx.readBuffer.Data() + ctx.bufferPos, size_t(c));
        ctx.bufferPos += c;
        count += c;
    }
    else if (n > 0)
    {
        // The refill may fetch bytes beyond readLimit. That does no harm to block limits, because
        // they bound what is handed out, not what is buffered.
        const int32_t got = int32_t(FileRead(ctx.readBuffer.Data(), READ_BUFFER_SIZE, ctx.file));
        ctx.bufferFill = got;
        const int32_t c = int32_t(std::min<int64_t>(got, n));
        std::memcpy(out, ctx.readBuffer.Data(), size_t(c));
        ctx.bufferPos = c;
        count += c;
    }
    // Counts what arrived rather than what was asked for, so the position stays right after a
    // short read.
    ctx.bytesConsumed += count;
    return count;
}

// Follows the same steps as ReadBytes without copying. Short skips refill the buffer instead of
// seeking, so the bytes after them are ready for the next read.
int64_t SkipBytes(Context& ctx, int64_t n)
{
    if (!ctx.file)
        return 0;
    n = Clamp(ctx, n);
    if (n <= 0 || !EnsureBuffer(ctx))
        return 0;

    int64_t count = 0;
    const int32_t avail = ctx.bufferFill - ctx.bufferPos;
    if (avail > 0 && n >= avail)
    {
        ctx.bufferPos = ctx.bufferFill;
        n -= avail;
        count = avail;
    }
    if (n > READ_BUFFER_SIZE)
    {
        // One seek, counted in full: a skip past the end just leaves nothing to read.
        FileSkip(ctx.file, n);
        ctx.bufferPos = ctx.bufferFill;
        count += n;
    }
    else if (ctx.bufferFill - ctx.bufferPos > 0)
    {
        const int32_t c = int32_t(std::min<int64_t>(ctx.bufferFill - ctx.bufferPos, n));
        ctx.bufferPos += c;
        count += c;
    }
    else if (n > 0)
    {
        const int32_t got = int32_t(FileRead(ctx.readBuffer.Data(), READ_BUFFER_SIZE, ctx.file));
        ctx.bufferFill = got;
        const int32_t c = int32_t(std::min<int64_t>(got, n));
        ctx.bufferPos = c;
        count += c;
    }
    ctx.bytesConsumed += count;
    return count;
}

namespace
{

// N comes from the array type, so the size cannot disagree with the buffer. A short read fails but
// still uses up the bytes it got.
template <size_t N> bool ReadExact(Context& ctx, uint8_t (&bytes)[N])
{
    return ReadBytes(ctx, bytes, N) == int64_t(N);
}

uint32_t BigEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

} // namespace

bool ReadBool(Context& ctx)
{
    return ReadByte(ctx) != 0;
}

uint8_t ReadByte(Context& ctx)
{
    uint8_t b[1];
    return ReadExact(ctx, b) ? b[0] : 0;
}

int16_t ReadShort(Context& ctx)
{
    uint8_t b[2];
    // Going through uint16_t keeps the sign bit: FF FE becomes -2.
    return ReadExact(ctx, b) ? int16_t(uint16_t(b[0] << 8 | b[1])) : 0;
}

int32_t ReadInt(Context& ctx)
{
    uint8_t b[4];
    return ReadExact(ctx, b) ? int32_t(BigEndian32(b)) : 0;
}

float ReadFloat(Context& ctx)
{
    uint8_t b[4];
    if (!ReadExact(ctx, b))
        return 0.0f;
    const uint32_t bits = BigEndian32(b);
    float f;
    // The bits are copied because reading an integer through a float pointer would break the
    // aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double ReadDouble(Context& ctx)
{
    uint8_t b[8];
    if (!ReadExact(ctx, b))
        return 0.0;
    const uint64_t bits = uint64_t(BigEndian32(b)) << 32 | BigEndian32(b + 4);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

uint32_t ReadColor(Context& ctx)
{
    // Two bytes of colour space and four 2-byte components; all ten are consumed even though the
    // low bytes are dropped.
    uint8_t b[10];
    if (!ReadExact(ctx, b))
        return 0;
    const int16_t space = int16_t(uint16_t(b[0] << 8 | b[1]));
    // Only the high byte of each component counts, as a signed byte.
    uint32_t argb = 0;
    ColorSpaceToArgb(argb, space, int8_t(b[2]), int8_t(b[4]), int8_t(b[6]), int8_t(b[8]));
    return argb;
}

EBlendMode ReadBlendModeKey(Context& ctx)
{
    uint8_t b[4];
    return ReadExact(ctx, b) ? BlendModeFromKey(BigEndian32(b)) : BLEND_NORMAL;
}

void CloseStream(Context& ctx)
{
    ctx.readBuffer.Release();
    // Stale fill and position values would make the next stream appear to have buffered data.
    ctx.bufferFill = 0;
    ctx.bufferPos = 0;
    if (ctx.file)
    {
        FileClose(ctx.file);
        ctx.file = nullptr;
    }
}

void SkipTo(Context& ctx, int64_t position)
{
    if (position > ctx.bytesConsumed)
        SkipBytes(ctx, position - ctx.bytesConsumed);
}

int64_t BytesLeftInFile(const Context& ctx)
{
    // The position can lie past the end after a long skip, hence the floor of 0. The current block
    // limit plays no part here.
    return std::max<int64_t>(0, ctx.fileSize - ctx.bytesConsumed);
}

// The end is cut to the enclosing limit: at position 900 under a limit of 1000, a length of 200
// ends at 1000. A negative length gives an empty block. The old limit must be saved before it is
// replaced, and nested blocks must end in reverse order to restore it.
BlockLimit::BlockLimit(Context& ctx, int64_t length)
    : m_ctx(ctx), m_saved(ctx.readLimit), m_start(ctx.bytesConsumed),
      m_end(std::min(ctx.readLimit, ctx.bytesConsumed + std::max<int64_t>(0, length)))
{
    ctx.readLimit = m_end;
}

int Unzip(const uint8_t* source, size_t sourceLength, uint8_t* destination, size_t destinationLength)
{
    // zlib counts its input and output in 32-bit fields, so longer buffers are refused instead of
    // being truncated by the casts.
    if (sourceLength > UINT32_MAX || destinationLength > UINT32_MAX)
        return STATUS_ZIP;
    z_stream z{};
    z.next_in = const_cast<Bytef*>(source);
    z.avail_in = uInt(sourceLength);
    z.next_out = destination;
    z.avail_out = uInt(destinationLength);
    if (inflateInit(&z) != Z_OK)
        return STATUS_ZIP;
    int status = STATUS_ZIP;
    for (;;)
    {
        const int r = inflate(&z, Z_PARTIAL_FLUSH);
        // A full destination is success even if the stream goes on, and so is a stream that ends
        // before filling it. Running out of input earlier makes inflate return something other
        // than Z_OK, which ends the loop with STATUS_ZIP.
        if (r == Z_STREAM_END || (r == Z_OK && z.avail_out == 0))
        {
            status = STATUS_OK;
            break;
        }
        if (r != Z_OK)
            break;
    }
    inflateEnd(&z);
    return status;
}

int UnzipWithPrediction(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                        size_t destinationLength, int32_t rowLength, int depth)
{
    const int status = Unzip(source, sourceLength, destination, destinationLength);
    // A row length of 0 would make rowBytes 0 and the division below invalid.
    if (status != STATUS_OK || rowLength <= 0)
        return status;
    const size_t sampleSize = depth == 16 ? 2 : 1;
    const size_t rowBytes = size_t(rowLength) * sampleSize;
    // Whole rows only: a trailing partial row is left as inflated.
    const size_t rows = destinationLength / rowBytes;
    for (size_t r = 0; r < rows; ++r)
    {
        uint8_t* row = destination + r * rowBytes;
        if (sampleSize == 2)
        {
            // Samples are summed as 16-bit values so that a carry reaches the high byte: 0x00FF
            // plus a delta of 0x0001 gives 0x0100. The sum wraps at 16 bits.
            uint16_t previous = uint16_t(row[0] << 8 | row[1]);
            for (int32_t i = 1; i < rowLength; ++i)
            {
                previous = uint16_t(previous + (row[2 * i] << 8 | row[2 * i + 1]));
                row[2 * i] = uint8_t(previous >> 8);
                row[2 * i + 1] = uint8_t(previous);
            }
        }
        else
        {
            // Works from left to right in place, since each sample needs its decoded neighbour:
            // 10, 2, 255 becomes 10, 12, 11, wrapping at 256. The first sample of a row is stored
            // whole.
            for (int32_t i = 1; i < rowLength; ++i)
                row[i] = uint8_t(row[i] + row[i - 1]);
        }
    }
    return STATUS_OK;
}

} // namespace psd
