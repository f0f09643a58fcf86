/*
 * Turns stored channel data into planes, and planes into 32-bit ARGB words. DecodeChannel unpacks
 * one channel into a plane sized by the caller's Geometry; CombinePlanes then picks a combiner by
 * colour mode and writes one word per pixel. 16-bit samples stay big-endian in the planes and are
 * cut to their high byte while combining. Nothing is kept between calls: the caller owns source,
 * planes and output, and checks UnsupportedCombination before combining.
 */
#include "Corvane/Core/Psd/PsdPixels.h"

#include "Corvane/Core/Psd/PsdColor.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <cstring>

namespace psd
{

// Rows of 1-bit samples are padded to whole bytes, which CombineBitmap relies on to find a row. A
// 10 x 3 picture takes 3 * 2 = 6 bytes at depth 1, 30 at depth 8 and 60 at depth 16. Widening to
// size_t before multiplying keeps large sizes out of 32-bit arithmetic.
size_t PlaneBytes(int32_t width, int32_t height, int depth)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (depth == 1)
        return size_t(height) * ((size_t(width) + 7) / 8);
    return size_t(width) * size_t(height) * (depth == 16 ? 2 : 1);
}

int ColourPlaneCount(int32_t mode)
{
    switch (mode)
    {
    case MODE_CMYK:
        return 4;
    case MODE_RGB:
    case MODE_LAB:
    // Multichannel pictures count three planes because CombineMultichannel takes its fourth ink
    // from the alpha role.
    case MODE_MULTICHANNEL:
        return 3;
    default:
        return 1;
    }
}

bool UnsupportedCombination(int32_t mode, int depth)
{
    switch (mode)
    {
    case MODE_BITMAP:
        return depth != 1;
    case MODE_INDEXED:
    // These two combiners read one byte per sample and have no Step parameter, so 16-bit planes
    // cannot go through them.
    case MODE_MULTICHANNEL:
        return depth != 8;
    default:
        return depth != 8 && depth != 16;
    }
}

PixelFormat DocumentFormat(const Context& ctx, int32_t width, int32_t height)
{
    PixelFormat f;
    f.mode = ctx.header.mode;
    f.depth = ctx.header.depth;
    f.width = width;
    f.height = height;
    f.colorTable = ctx.colorTable.Data();
    // The count from the resources may exceed the table that was loaded; the smaller of the two
    // keeps CombineIndexed inside the table. The table pointer is borrowed from ctx and must not
    // outlive it.
    f.colorCount = std::min<int64_t>(ctx.resources.indexedColorCount, int64_t(ctx.colorTable.Size()));
    f.transparentIndex = ctx.resources.transparencyIndex;
    return f;
}

namespace
{

// With Step 2 this lands on the high byte of a big-endian 16-bit sample: sample 3 is read at byte
// 6, and 0xABCD counts as 0xAB.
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
        // The multiplication copies the grey level into red, green and blue: 0x80 becomes
        // 0x808080.
        out[i] = alpha << 24 | uint32_t(At<Step>(g, i)) * 0x10101u;
    }
}

template <int Step> void CombineCmyk(const Planes& p, uint32_t* out)
{
    const uint8_t *c = p.Colour(0), *m = p.Colour(1), *y = p.Colour(2), *k = p.Colour(3), *a = p.alpha;
    for (size_t i = 0; i < p.count; ++i)
    {
        // The bytes are flipped before conversion, so a stored 255 is passed on as 0 and a stored
        // 0 as 255.
        const int ci = 255 - At<Step>(c, i), mi = 255 - At<Step>(m, i);
        const int yi = 255 - At<Step>(y, i), ki = 255 - At<Step>(k, i);
        out[i] = a ? AcmykToArgb(At<Step>(a, i), ci, mi, yi, ki) : CmykToArgb(ci, mi, yi, ki);
    }
}

void CombineMultichannel(const Planes& p, uint32_t* out)
{
    const uint8_t *c = p.Colour(0), *m = p.Colour(1), *y = p.Colour(2), *k = p.alpha;
    // Without a fourth plane the black argument is 0. The result has no alpha input, since the
    // alpha role already serves as an ink here.
    for (size_t i = 0; i < p.count; ++i)
        out[i] = CmykToArgb(255 - c[i], 255 - m[i], 255 - y[i], k ? 255 - k[i] : 0);
}

template <int Step> void CombineLab(const Planes& p, uint32_t* out)
{
    const uint8_t *l = p.Colour(0), *ca = p.Colour(1), *cb = p.Colour(2), *a = p.alpha;
    for (size_t i = 0; i < p.count; ++i)
    {
        // Scales the byte to a lightness of 0 to 99 (255 * 100 >> 8 is 99); the other two axes are
        // stored with an offset of 128, so 128 means neutral.
        const int lightness = (At<Step>(l, i) * 100) >> 8;
        const int ga = At<Step>(ca, i) - 128, gb = At<Step>(cb, i) - 128;
        out[i] = a ? AlabToArgb(At<Step>(a, i), lightness, ga, gb) : LabToArgb(lightness, ga, gb);
    }
}

void CombineIndexed(const PixelFormat& f, const Planes& p, uint32_t* out)
{
    const uint8_t* index = p.Colour(0);
    for (size_t i = 0; i < p.count; ++i)
    {
        const int v = index[i];
        // An index outside the table and the transparent index both give white with zero alpha;
        // the range test comes first, so the table is not read for them.
        out[i] = (v >= f.colorCount || v == f.transparentIndex) ? 0x00FFFFFFu : f.colorTable[size_t(v)];
    }
}

void CombineBitmap(const Planes& p, int32_t width, int32_t height, uint32_t* out)
{
    const uint8_t* bits = p.Colour(0);
    const size_t rowBytes = (size_t(width) + 7) / 8;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = bits + size_t(y) * rowBytes;
        // The leftmost pixel is the highest bit and a set bit is black. Pixel 10 is in byte 1,
        // shifted right by 7 - 2 = 5.
        for (int32_t x = 0; x < width; ++x)
            *out++ = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 0xFF000000u : 0xFFFFFFFFu;
    }
}

// Runs are short (most are a few bytes): where the buffers leave room, whole 8- or 16-byte words are
// moved past the run's end instead of calling memset or memcpy; the bytes past it are overwritten by
// what follows.
inline void FillShort(uint8_t* out, uint8_t value, size_t n, size_t room)
{
    // The loop below rounds n up to a multiple of 8 and so writes at most n + 7 bytes: a run of 9
    // writes 16. Near the end of the plane the exact memset is needed.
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
    // Rounding up to 16 can touch 15 bytes past the run on both sides, so input and output each
    // need the spare room.
    if (n + 16 > inRoom || n + 16 > outRoom)
    {
        std::memcpy(out, in, n);
        return;
    }
    for (size_t i = 0; i < n; i += 16)
        std::memcpy(out + i, in + i, 16);
}

} // namespace

void CombinePlanes(const PixelFormat& f, const Planes& p, uint32_t* out)
{
    const bool wide = f.depth == 16;
    switch (f.mode)
    {
    case MODE_BITMAP:
        CombineBitmap(p, f.width, f.height, out);
        return;
    case MODE_GRAYSCALE:
    case MODE_DUOTONE:
        wide ? CombineGray<2>(p, out) : CombineGray<1>(p, out);
        return;
    case MODE_INDEXED:
        CombineIndexed(f, p, out);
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
    // An unlisted mode writes nothing, and out keeps what the caller put there.
    default:
        return;
    }
}

int DecodeRleRows(const uint8_t* table, int32_t rows, const uint8_t*& in, const uint8_t* inEnd,
                  uint8_t* plane, size_t planeBytes)
{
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
            // A header below 128 announces header + 1 literal bytes, one above 128 repeats the
            // next byte 257 - header times (254 gives 3 copies), and 128 itself is passed over
            // without output.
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
                // The byte to repeat must exist before it is read, and the whole run must fit,
                // since neither is checked again further down.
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
        // Raw data that is too short is padded with zeros; surplus bytes are ignored.
        const size_t n = std::min(sourceLength, g.bytes);
        std::memcpy(plane, source, n);
        std::memset(plane + n, 0, g.bytes - n);
        return STATUS_OK;
    }
    case 1:
    {
        const size_t tableBytes = size_t(std::max(g.rows, 0)) * 2;
        if (tableBytes > sourceLength)
            return STATUS_PREMATURE_END;
        const uint8_t* in = source + tableBytes;
        return DecodeRleRows(source, g.rows, in, source + sourceLength, plane, g.bytes);
    }
    case 2:
        // Clearing first gives defined pixels when the stream ends early, which Unzip accepts, or
        // when it fails halfway.
        std::memset(plane, 0, g.bytes);
        return Unzip(source, sourceLength, plane, g.bytes);
    // Any compression value other than 0, 1 and 2 is handled as zip with prediction.
    default:
        std::memset(plane, 0, g.bytes);
        return UnzipWithPrediction(source, sourceLength, plane, g.bytes, g.rowSamples, depth);
    }
}

} // namespace psd
