#include "Corvane/Core/Psd/PsdPixels.h"

#include "Corvane/Core/Psd/PsdColor.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <cstring>

namespace psd
{

size_t PlaneBytes(int32_t width, int32_t height, int depth)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (depth == 1)
        return size_t(height) * ((size_t(width) + 7) / 8);
    return size_t(width) * size_t(height) * (depth == 16 ? 2 : 1);
}

int ModeColorPlanes(int32_t mode)
{
    switch (mode)
    {
    case MODE_RGB:
    case MODE_LAB:
    case MODE_MULTICHANNEL:
        return 3;
    case MODE_CMYK:
        return 4;
    default:
        return 1;
    }
}

namespace
{

// Samples of one plane as bytes: the high byte of a 16-bit sample; 0 for a missing plane.
struct Samples
{
    Samples(const uint8_t* plane, int depth) : m_plane(plane), m_step(depth == 16 ? 2 : 1) {}
    int operator[](size_t i) const { return m_plane ? m_plane[i * m_step] : 0; }
    bool Present() const { return m_plane != nullptr; }

private:
    const uint8_t* m_plane;
    size_t m_step;
};

template <typename Fn> void ForEachPixel(const PixelFormat& f, uint32_t* out, Fn fn)
{
    const size_t n = size_t(f.width) * size_t(f.height);
    for (size_t i = 0; i < n; ++i)
        out[i] = fn(i);
}

} // namespace

void ConvertPlanes(const PixelFormat& f, const PlaneSet& planes, uint32_t* out)
{
    if (f.width <= 0 || f.height <= 0)
        return;
    const bool deep = f.depth == 8 || f.depth == 16;
    const Samples c0(planes.color[0], f.depth), c1(planes.color[1], f.depth), c2(planes.color[2], f.depth),
        c3(planes.color[3], f.depth), a(planes.alpha, f.depth);
    auto alphaOf = [&](size_t i) { return a.Present() ? uint32_t(a[i]) : 255u; };

    if (f.mode == MODE_BITMAP && f.depth == 1)
    {
        const size_t rowBytes = (size_t(f.width) + 7) / 8;
        const uint8_t* bits = planes.color[0];
        for (int32_t y = 0; y < f.height; ++y)
            for (int32_t x = 0; x < f.width; ++x)
            {
                const bool set = bits && (bits[size_t(y) * rowBytes + size_t(x) / 8] >> (7 - x % 8) & 1);
                out[size_t(y) * size_t(f.width) + size_t(x)] = set ? 0xFF000000u : 0xFFFFFFFFu;
            }
    }
    else if ((f.mode == MODE_GRAYSCALE || f.mode == MODE_DUOTONE) && deep)
        ForEachPixel(f, out, [&](size_t i) { return alphaOf(i) << 24 | uint32_t(c0[i]) * 0x10101u; });
    else if (f.mode == MODE_INDEXED && f.depth == 8)
        ForEachPixel(f, out,
                     [&](size_t i)
                     {
                         const int index = c0[i];
                         if (index >= f.colorCount || index == f.transparentIndex || !f.colorTable)
                             return 0x00FFFFFFu;
                         return f.colorTable[index];
                     });
    else if (f.mode == MODE_RGB && deep)
        ForEachPixel(f, out,
                     [&](size_t i) {
                         return alphaOf(i) << 24 | uint32_t(c0[i]) << 16 | uint32_t(c1[i]) << 8 |
                                uint32_t(c2[i]);
                     });
    else if (f.mode == MODE_CMYK && deep)
        ForEachPixel(
            f, out,
            [&](size_t i)
            { return AcmykToArgb(int(alphaOf(i)), 255 - c0[i], 255 - c1[i], 255 - c2[i], 255 - c3[i]); });
    else if (f.mode == MODE_MULTICHANNEL && f.depth == 8)
        ForEachPixel(
            f, out,
            [&](size_t i)
            { return CmykToArgb(255 - c0[i], 255 - c1[i], 255 - c2[i], a.Present() ? 255 - a[i] : 0); });
    else if (f.mode == MODE_LAB && deep)
        ForEachPixel(f, out,
                     [&](size_t i)
                     { return AlabToArgb(int(alphaOf(i)), (c0[i] * 100) >> 8, c1[i] - 128, c2[i] - 128); });
    else
        std::memset(out, 0, size_t(f.width) * size_t(f.height) * sizeof(uint32_t));
}

bool DecodeRleRows(const uint8_t* counts, int64_t rows, const uint8_t*& data, const uint8_t* dataEnd,
                   uint8_t* destination, size_t destinationLength)
{
    size_t written = 0;
    for (int64_t r = 0; r < rows; ++r)
    {
        const size_t count = size_t(counts[2 * r]) << 8 | counts[2 * r + 1];
        if (count > size_t(dataEnd - data))
            return false;
        const uint8_t* p = data;
        const uint8_t* rowEnd = data + count;
        while (p < rowEnd)
        {
            const int n = *p++;
            if (n < 128)
            {
                const size_t run = size_t(n) + 1;
                if (run > size_t(rowEnd - p) || run > destinationLength - written)
                    return false;
                std::memcpy(destination + written, p, run);
                p += run;
                written += run;
            }
            else if (n > 128)
            {
                const size_t run = size_t(257 - n);
                if (p >= rowEnd || run > destinationLength - written)
                    return false;
                std::memset(destination + written, *p++, run);
                written += run;
            }
        }
        data = rowEnd;
    }
    return true;
}

int DecodePlane(int compression, const uint8_t* source, size_t sourceLength, uint8_t* plane,
                size_t planeBytes, int32_t rows, int32_t rowLength, int depth)
{
    switch (compression)
    {
    case 0:
        std::memcpy(plane, source, std::min(sourceLength, planeBytes));
        return STATUS_OK;
    case 1:
    {
        const size_t table = size_t(std::max(rows, 0)) * 2;
        if (table > sourceLength)
            return STATUS_PREMATURE_END;
        const uint8_t* data = source + table;
        return DecodeRleRows(source, rows, data, source + sourceLength, plane, planeBytes)
                   ? int(STATUS_OK)
                   : int(STATUS_PREMATURE_END);
    }
    case 2:
        return Unzip(source, sourceLength, plane, planeBytes);
    case 3:
        return UnzipWithPrediction(source, sourceLength, plane, planeBytes, rowLength, depth);
    default:
        return STATUS_BAD_COMPRESSION;
    }
}

} // namespace psd
