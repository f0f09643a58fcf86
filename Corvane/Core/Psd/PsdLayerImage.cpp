#include "Corvane/Core/Psd/Psd.h"

#include "Corvane/Core/Psd/PsdPixels.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <cstring>

namespace psd
{

namespace
{

constexpr size_t MIN_CHANNEL_BUFFER = 12288;
constexpr size_t MIN_PACKED_BUFFER = 4096;
// Deflate expands at most about 1032 times; planes a layer's stored bytes could never fill are
// refused before anything that large is allocated.
constexpr int64_t MAX_EXPANSION = 2048;
constexpr int64_t EXPANSION_SLACK = int64_t(1) << 20;
// A layer whose channels are all empty is zeros throughout and costs no stored bytes; its planes
// are still bounded, so that a file of a few bytes cannot ask for gigabytes of pixels.
constexpr int64_t MAX_EMPTY_PLANE = int64_t(1) << 26;

constexpr int16_t ID_TRANSPARENCY = -1;
constexpr int16_t ID_USER_MASK = -2;

// Grows a scratch block to at least needed bytes: twice the old size, or the floor.
bool Reserve(Array<uint8_t>& buffer, size_t needed, size_t floor)
{
    if (buffer.Size() >= needed)
        return true;
    const size_t size = std::max({buffer.Size() * 2, needed, floor});
    if (buffer.AllocateForOverwrite(size))
        return true;
    buffer.Release();
    return false;
}

// Channels other than colour, transparency and the user mask (the real mask of a layer with a
// vector mask has its own rectangle) are read and left undecoded: nothing uses them.
bool IsDecoded(int16_t id)
{
    return id >= ID_USER_MASK && id <= 3;
}

} // namespace

int ReadLayerImage(Context& ctx, LayerRecord& layer)
{
    const int depth = ctx.header.depth;
    // A reversed rectangle is empty.
    const int64_t w = std::max(layer.width, 0), h = std::max(layer.height, 0);
    const int64_t mw = std::max(layer.mask.width, 0), mh = std::max(layer.mask.height, 0);
    if ((w * h > 0 && (w > MAX_DIMENSION || h > MAX_DIMENSION)) ||
        (mw * mh > 0 && (mw > MAX_DIMENSION || mh > MAX_DIMENSION)))
        return STATUS_FORMAT;
    int64_t colourBytes, maskBytes;
    if (depth == 16)
    {
        colourBytes = 2 * w * h;
        maskBytes = 2 * mw * mh;
    }
    else if (depth == 1)
    {
        colourBytes = (w + 7) / 8 * h;
        maskBytes = 0;
    }
    else
    {
        colourBytes = w * h;
        maskBytes = depth == 8 ? mw * mh : 0;
    }
    const int64_t stride = std::max(colourBytes, maskBytes);
    if (stride < 1)
    {
        for (const LayerChannel& channel : layer.channels)
            SkipBytes(ctx, channel.length);
        return STATUS_OK;
    }

    // Only channels that carry data (more than their compression field) get a plane of their own
    // and must be filled from the file; the empty ones, and the colour planes a layer lacks, read
    // one shared plane of zeros after them.
    // Each channel is charged what it decodes to, not the stride: a large user mask must not make
    // the small colour planes beside it look like an impossible expansion.
    int64_t stored = 0, filled = 0, decoded = 0;
    for (const LayerChannel& channel : layer.channels)
    {
        stored += channel.length;
        if (channel.length > 2)
        {
            ++filled;
            decoded += channel.id == ID_USER_MASK ? maskBytes : colourBytes;
        }
    }
    const int64_t count = layer.channelCount;
    const int64_t needed = (filled + 1) * stride;
    if (decoded > MAX_EXPANSION * stored + EXPANSION_SLACK || (filled == 0 && stride > MAX_EMPTY_PLANE) ||
        stored > BytesLeftInFile(ctx))
        return STATUS_PREMATURE_END;
    ctx.planeSize = colourBytes;
    ctx.planeStride = stride;
    if (!Reserve(ctx.channelBuffer, size_t(needed), MIN_CHANNEL_BUFFER))
        return STATUS_NO_MEMORY;

    uint8_t* const buffer = ctx.channelBuffer.Data();
    Planes planes;
    planes.count = size_t(w * h);
    uint8_t* const zero = buffer + filled * stride;
    bool zeroCleared = false;
    const auto clearZero = [&]
    {
        if (!zeroCleared)
            std::memset(zero, 0, size_t(stride));
        zeroCleared = true;
    };
    const uint8_t* userMask = nullptr;
    int64_t nextPlane = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        const LayerChannel& channel = layer.channels[size_t(i)];
        const bool hasData = channel.length > 2;
        uint8_t* const plane = hasData ? buffer + nextPlane++ * stride : zero;
        const bool isMask = channel.id == ID_USER_MASK;
        Geometry g;
        g.rows = int32_t(isMask ? mh : h);
        g.rowSamples = int32_t(isMask ? mw : w);
        g.bytes = size_t(isMask ? maskBytes : colourBytes);

        const int64_t dataLength = int64_t(channel.length) - 2;
        if (!Reserve(ctx.packedBuffer, size_t(std::max<int64_t>(dataLength, 0)), MIN_PACKED_BUFFER))
            return STATUS_NO_MEMORY;
        const unsigned compression = uint16_t(ReadShort(ctx));
        if (!hasData)
        {
            clearZero();
        }
        else
        {
            if (ReadBytes(ctx, ctx.packedBuffer.Data(), dataLength) != dataLength)
                return STATUS_PREMATURE_END;
            if (compression > 3)
                return STATUS_BAD_COMPRESSION;
            if (!IsDecoded(channel.id) || g.bytes == 0)
                continue;
            if (const int status =
                    DecodeChannel(compression, ctx.packedBuffer.Data(), size_t(dataLength), plane, g, depth))
                return status;
        }
        if (channel.id >= 0 && channel.id <= 3)
            planes.colour[channel.id] = plane;
        else if (channel.id == ID_TRANSPARENCY)
            planes.alpha = plane;
        else if (isMask && !userMask)
            userMask = plane;
    }

    if (w * h > 0)
    {
        const bool supported = !UnsupportedCombination(ctx.header.mode, depth);
        const size_t n = size_t(w * h);
        if (!(supported ? layer.pixels.AllocateForOverwrite(n) : layer.pixels.Allocate(n)))
            return STATUS_NO_MEMORY;
        if (supported)
        {
            bool zeroNeeded = false;
            for (int i = 0; i < ColourPlaneCount(ctx.header.mode); ++i)
                zeroNeeded |= planes.colour[i] == nullptr;
            if (zeroNeeded)
            {
                clearZero();
                planes.zero = zero;
            }
            CombinePlanes(DocumentFormat(ctx, layer.width, layer.height), planes, layer.pixels.Data());
        }
    }

    if (mw * mh >= 1 && (depth == 8 || depth == 16) && userMask)
    {
        if (!layer.mask.pixels.AllocateForOverwrite(size_t(mw * mh)))
            return STATUS_NO_MEMORY;
        uint8_t* out = layer.mask.pixels.Data();
        const size_t n = size_t(mw * mh);
        if (depth == 8)
            std::memcpy(out, userMask, n);
        else
            for (size_t i = 0; i < n; ++i)
                out[i] = userMask[2 * i];
    }
    return STATUS_OK;
}

} // namespace psd
