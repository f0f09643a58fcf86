#include "Corvane/Core/Psd/Psd.h"

#include "Corvane/Core/Psd/PsdColor.h"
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

struct Geometry
{
    int32_t rows = 0;
    int32_t rowSamples = 0;
    size_t bytes = 0;
};

// Runs are short (most are a few bytes): where the buffers leave room, whole 8- or 16-byte words are
// moved past the run's end instead of calling memset or memcpy; the bytes past it are overwritten by
// what follows.
inline void FillShort(uint8_t* out, uint8_t value, size_t n, size_t room)
{
    if (n + 8 > room)
    {
        std::memset(out, value, n);
        return;
    }
    const uint64_t word = value * 0x0101010101010101ull;
    for (size_t i = 0; i < n; i += 8)
        std::memcpy(out + i, &word, 8);
}

inline void CopyShort(uint8_t* out, const uint8_t* in, size_t n, size_t inRoom, size_t outRoom)
{
    if (n + 16 > inRoom || n + 16 > outRoom)
    {
        std::memcpy(out, in, n);
        return;
    }
    for (size_t i = 0; i < n; i += 16)
        std::memcpy(out + i, in + i, 16);
}

// Rows of byte counts, then packed rows; the output runs on from row to row. Headers 0..127 copy
// n + 1 bytes, 129..255 repeat the next byte 257 - n times, 128 is nothing. Anything reaching past
// the stored bytes or the plane is damage; a plane the rows do not fill is zero at the end.
int DecodeRle(const uint8_t* source, size_t sourceLength, uint8_t* plane, size_t planeBytes, int32_t rows)
{
    const size_t tableBytes = size_t(rows) * 2;
    if (tableBytes > sourceLength)
        return STATUS_PREMATURE_END;
    const uint8_t* table = source;
    const uint8_t* in = source + tableBytes;
    const uint8_t* const inEnd = source + sourceLength;
    uint8_t* out = plane;
    uint8_t* const outEnd = plane + planeBytes;
    for (int32_t r = 0; r < rows; ++r)
    {
        const size_t count = size_t(table[2 * r]) << 8 | table[2 * r + 1];
        if (count > size_t(inEnd - in))
            return STATUS_PREMATURE_END;
        const uint8_t* const rowEnd = in + count;
        while (in < rowEnd)
        {
            const unsigned header = *in++;
            if (header < 128)
            {
                const size_t n = header + 1;
                if (n > size_t(inEnd - in) || n > size_t(outEnd - out))
                    return STATUS_PREMATURE_END;
                CopyShort(out, in, n, size_t(inEnd - in), size_t(outEnd - out));
                in += n;
                out += n;
            }
            else if (header > 128)
            {
                const size_t n = 257 - header;
                if (in == inEnd || n > size_t(outEnd - out))
                    return STATUS_PREMATURE_END;
                FillShort(out, *in++, n, size_t(outEnd - out));
                out += n;
            }
        }
    }
    std::memset(out, 0, size_t(outEnd - out));
    return STATUS_OK;
}

int DecodeChannel(unsigned compression, const uint8_t* source, size_t sourceLength, uint8_t* plane,
                  const Geometry& g, int depth)
{
    switch (compression)
    {
    case 0:
    {
        const size_t n = std::min(sourceLength, g.bytes);
        std::memcpy(plane, source, n);
        std::memset(plane + n, 0, g.bytes - n);
        return STATUS_OK;
    }
    case 1:
        return DecodeRle(source, sourceLength, plane, g.bytes, g.rows);
    case 2:
        std::memset(plane, 0, g.bytes);
        return Unzip(source, sourceLength, plane, g.bytes);
    default:
        std::memset(plane, 0, g.bytes);
        return UnzipWithPrediction(source, sourceLength, plane, g.bytes, g.rowSamples, depth);
    }
}

// The planes of one layer by role; null for a role no channel has.
struct Planes
{
    const uint8_t* colour[4] = {};
    const uint8_t* alpha = nullptr;
    const uint8_t* zero = nullptr; // a plane of zeros standing in for missing colour planes
    size_t count = 0;
    int step = 1; // bytes per sample; the first byte of each counts

    const uint8_t* Colour(int i) const { return colour[i] ? colour[i] : zero; }
};

template <int Step> uint8_t At(const uint8_t* plane, size_t i)
{
    return plane[i * Step];
}

template <int Step> void CombineRgb(const Planes& p, uint32_t* out)
{
    const uint8_t *r = p.Colour(0), *g = p.Colour(1), *b = p.Colour(2), *a = p.alpha;
    if (a)
    {
        for (size_t i = 0; i < p.count; ++i)
            out[i] = uint32_t(At<Step>(a, i)) << 24 | uint32_t(At<Step>(r, i)) << 16 |
                     uint32_t(At<Step>(g, i)) << 8 | At<Step>(b, i);
    }
    else
    {
        for (size_t i = 0; i < p.count; ++i)
            out[i] =
                0xFF000000u | uint32_t(At<Step>(r, i)) << 16 | uint32_t(At<Step>(g, i)) << 8 | At<Step>(b, i);
    }
}

template <int Step> void CombineGray(const Planes& p, uint32_t* out)
{
    const uint8_t *g = p.Colour(0), *a = p.alpha;
    for (size_t i = 0; i < p.count; ++i)
    {
        const uint32_t alpha = a ? At<Step>(a, i) : 255u;
        out[i] = alpha << 24 | uint32_t(At<Step>(g, i)) * 0x10101u;
    }
}

template <int Step> void CombineCmyk(const Planes& p, uint32_t* out)
{
    const uint8_t *c = p.Colour(0), *m = p.Colour(1), *y = p.Colour(2), *k = p.Colour(3), *a = p.alpha;
    for (size_t i = 0; i < p.count; ++i)
    {
        const int ci = 255 - At<Step>(c, i), mi = 255 - At<Step>(m, i);
        const int yi = 255 - At<Step>(y, i), ki = 255 - At<Step>(k, i);
        out[i] = a ? AcmykToArgb(At<Step>(a, i), ci, mi, yi, ki) : CmykToArgb(ci, mi, yi, ki);
    }
}

void CombineMultichannel(const Planes& p, uint32_t* out)
{
    const uint8_t *c = p.Colour(0), *m = p.Colour(1), *y = p.Colour(2), *k = p.alpha;
    for (size_t i = 0; i < p.count; ++i)
        out[i] = CmykToArgb(255 - c[i], 255 - m[i], 255 - y[i], k ? 255 - k[i] : 0);
}

template <int Step> void CombineLab(const Planes& p, uint32_t* out)
{
    const uint8_t *l = p.Colour(0), *ca = p.Colour(1), *cb = p.Colour(2), *a = p.alpha;
    for (size_t i = 0; i < p.count; ++i)
    {
        const int lightness = (At<Step>(l, i) * 100) >> 8;
        const int ga = At<Step>(ca, i) - 128, gb = At<Step>(cb, i) - 128;
        out[i] = a ? AlabToArgb(At<Step>(a, i), lightness, ga, gb) : LabToArgb(lightness, ga, gb);
    }
}

void CombineIndexed(const Context& ctx, const Planes& p, uint32_t* out)
{
    const uint8_t* index = p.Colour(0);
    const ImageResources& r = ctx.resources;
    const int64_t count = std::min<int64_t>(r.indexedColorCount, int64_t(ctx.colorTable.Size()));
    for (size_t i = 0; i < p.count; ++i)
    {
        const int v = index[i];
        out[i] = (v >= count || v == r.transparencyIndex) ? 0x00FFFFFFu : ctx.colorTable[size_t(v)];
    }
}

void CombineBitmap(const Planes& p, int32_t width, int32_t height, uint32_t* out)
{
    const uint8_t* bits = p.Colour(0);
    const size_t rowBytes = (size_t(width) + 7) / 8;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = bits + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x)
            *out++ = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 0xFF000000u : 0xFFFFFFFFu;
    }
}

// Only for the mode and depth pairs UnsupportedCombination lets through.
void Combine(const Context& ctx, const Planes& p, const LayerRecord& layer, uint32_t* out)
{
    const bool wide = ctx.header.depth == 16;
    switch (ctx.header.mode)
    {
    case MODE_BITMAP:
        CombineBitmap(p, layer.width, layer.height, out);
        return;
    case MODE_GRAYSCALE:
    case MODE_DUOTONE:
        wide ? CombineGray<2>(p, out) : CombineGray<1>(p, out);
        return;
    case MODE_INDEXED:
        CombineIndexed(ctx, p, out);
        return;
    case MODE_RGB:
        wide ? CombineRgb<2>(p, out) : CombineRgb<1>(p, out);
        return;
    case MODE_CMYK:
        wide ? CombineCmyk<2>(p, out) : CombineCmyk<1>(p, out);
        return;
    case MODE_MULTICHANNEL:
        CombineMultichannel(p, out);
        return;
    case MODE_LAB:
        wide ? CombineLab<2>(p, out) : CombineLab<1>(p, out);
        return;
    default:
        return;
    }
}

bool UnsupportedCombination(const Context& ctx)
{
    const int depth = ctx.header.depth;
    switch (ctx.header.mode)
    {
    case MODE_BITMAP:
        return depth != 1;
    case MODE_INDEXED:
    case MODE_MULTICHANNEL:
        return depth != 8;
    default:
        return depth != 8 && depth != 16;
    }
}

int ColourPlaneCount(int32_t mode)
{
    switch (mode)
    {
    case MODE_CMYK:
        return 4;
    case MODE_RGB:
    case MODE_LAB:
    case MODE_MULTICHANNEL:
        return 3;
    default:
        return 1;
    }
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

    int64_t stored = 0;
    for (const LayerChannel& channel : layer.channels)
        stored += channel.length;
    const int64_t count = layer.channelCount;
    // One more plane than channels: zeros for the colour planes a layer lacks.
    const int64_t needed = (count + 1) * stride;
    if (needed > MAX_EXPANSION * stored + EXPANSION_SLACK || stored > BytesLeftInFile(ctx))
        return STATUS_PREMATURE_END;
    ctx.planeSize = colourBytes;
    ctx.planeStride = stride;
    if (!Reserve(ctx.channelBuffer, size_t(needed), MIN_CHANNEL_BUFFER))
        return STATUS_NO_MEMORY;

    uint8_t* const buffer = ctx.channelBuffer.Data();
    Planes planes;
    planes.count = size_t(w * h);
    planes.step = depth == 16 ? 2 : 1;
    uint8_t* zero = buffer + count * stride;
    bool zeroNeeded = false;
    const uint8_t* userMask = nullptr;
    for (int64_t i = 0; i < count; ++i)
    {
        const LayerChannel& channel = layer.channels[size_t(i)];
        uint8_t* const plane = buffer + i * stride;
        const bool isMask = channel.id == ID_USER_MASK;
        Geometry g;
        g.rows = int32_t(isMask ? mh : h);
        g.rowSamples = int32_t(isMask ? mw : w);
        g.bytes = size_t(isMask ? maskBytes : colourBytes);

        const int64_t dataLength = int64_t(channel.length) - 2;
        if (!Reserve(ctx.packedBuffer, size_t(std::max<int64_t>(dataLength, 0)), MIN_PACKED_BUFFER))
            return STATUS_NO_MEMORY;
        const unsigned compression = uint16_t(ReadShort(ctx));
        if (dataLength < 1)
        {
            std::memset(plane, 0, g.bytes);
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
        const bool supported = !UnsupportedCombination(ctx);
        const size_t n = size_t(w * h);
        if (!(supported ? layer.pixels.AllocateForOverwrite(n) : layer.pixels.Allocate(n)))
            return STATUS_NO_MEMORY;
        if (supported)
        {
            for (int i = 0; i < ColourPlaneCount(ctx.header.mode); ++i)
                zeroNeeded |= planes.colour[i] == nullptr;
            if (zeroNeeded)
            {
                std::memset(zero, 0, size_t(stride));
                planes.zero = zero;
            }
            Combine(ctx, planes, layer, layer.pixels.Data());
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
