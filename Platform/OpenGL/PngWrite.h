#pragma once

// Writes 8-bit pictures as PNG files (zlib deflate, no filter): the screenshots of scripted runs,
// the pictures the tools make and the platform layer's encoder.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace png
{

namespace detail
{

inline void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

inline void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBe32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBe32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

} // namespace detail

// 8-bit rows of 1 to 4 channels (grey, grey and alpha, RGB, RGBA), top row first, as the bytes of a
// PNG file; empty for a bad size or channel count.
inline std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height, int channels)
{
    static const uint8_t kColourTypes[5] = {0, 0, 4, 2, 6};
    if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4)
        return {};
    const size_t rowBytes = size_t(width) * size_t(channels);
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (rowBytes + 1));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back(0); // no filter
        const uint8_t* row = pixels + size_t(y) * rowBytes;
        raw.insert(raw.end(), row, row + rowBytes);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    detail::PutBe32(header, uint32_t(width));
    detail::PutBe32(header, uint32_t(height));
    header.insert(header.end(), {8, kColourTypes[channels], 0, 0, 0}); // 8 bits, deflate, no filter, no interlace
    detail::PutChunk(file, "IHDR", header);
    detail::PutChunk(file, "IDAT", packed);
    detail::PutChunk(file, "IEND", {});
    return file;
}

// RGBA rows, top row first, as an 8-bit RGBA PNG.
inline bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    if (rgba.size() < size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0) * 4)
        return false;
    const std::vector<uint8_t> file = EncodePng(rgba.data(), width, height, 4);
    if (file.empty())
        return false;

    // Written next to the target and renamed over it, so a failed run never leaves half a file.
    const std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0)
    {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace png
