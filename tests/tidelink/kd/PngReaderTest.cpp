/*
 * Writes small PNG files in memory and checks what kd::PngReader makes of them. A PngPicture
 * describes the file; WritePng filters a fixed byte pattern, compresses it and cuts it into
 * chunks, while Expected derives the pixels from the same pattern. Read opens and decodes the
 * bytes and keeps both return codes, 0 being success. Faults in the signature or header show in
 * Open; faults in the image data and oversized pictures show in Decode.
 */
#include "tidelink/kd/PngReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Most significant byte first, as PNG stores its numbers: 13 becomes 0, 0, 0, 13.
void Put32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(Bytes& out, const char* type, const Bytes& data)
{
    // The length covers the data alone. Type, length and CRC add 12 bytes, so an empty IEND takes
    // 12 in the file.
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, 0); // CRCs are not checked
}

// A PNG file written from raw rows, filtered with the given type per row (cycled).
struct PngPicture
{
    // The defaults make an RGB picture with 15 bytes a row, 60 in all, or 64 with a filter byte
    // before each row.
    uint32_t width = 5;
    uint32_t height = 4;
    uint8_t depth = 8;
    uint8_t colourType = 2;
    uint8_t interlace = 0;
    // Must not be empty, as Filtered takes the row number modulo its size.
    std::vector<uint8_t> filters = {0};
    // At least one size must be above zero, or the loop in WritePng never gets to the end of the
    // data.
    std::vector<size_t> splits = {}; // IDAT chunk sizes, cycled; empty: one chunk
    bool textBefore = false;
    bool textAfter = false;
    size_t headerLength = 13;
    // Applied before compression, so the zlib stream itself stays valid and only its inflated size
    // is wrong.
    long inflatedDelta = 0; // bytes added to or cut from the image data
    bool idat = true;
};

// Palette and unknown types count as one channel, so that files the reader must refuse can still
// be written.
int Channels(uint8_t colourType)
{
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

size_t StrideOf(const PngPicture& picture)
{
    // Rounds up to whole bytes: 21 pixels of 1 bit give (21 + 7) / 8 = 3.
    return (size_t(picture.width) * Channels(picture.colourType) * picture.depth + 7) / 8;
}

// Raw rows as the file holds them (16-bit samples big-endian).
Bytes RawRows(const PngPicture& picture)
{
    Bytes rows(StrideOf(picture) * picture.height);
    // An uneven pattern, so that a mixed-up row or column shows. It also fills the unused bits at
    // the end of a 1-bit row, which the reader has to hand through unchanged.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>((i * 37 + (i / 7) * 11) ^ (i >> 3));
    return rows;
}

uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // The order of the tests settles ties: left, then up, then upper left. With a = 10, b = 25 and
    // c = 20, p is 15 and the distances are 5, 10 and 5, so a wins.
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

Bytes Filtered(const PngPicture& picture, const Bytes& raw)
{
    const size_t stride = StrideOf(picture);
    // The distance to the left neighbour in bytes: 6 for 16-bit RGB, but at least 1, since for
    // 1-bit grey the division gives 0.
    const size_t bpp = std::max<size_t>(1, Channels(picture.colourType) * picture.depth / 8);
    Bytes out;
    for (uint32_t y = 0; y < picture.height; ++y)
    {
        const uint8_t type = picture.filters[y % picture.filters.size()];
        out.push_back(type);
        const uint8_t* row = raw.data() + y * stride;
        const uint8_t* up = y ? row - stride : nullptr;
        for (size_t i = 0; i < stride; ++i)
        {
            // The neighbours are raw bytes, not filtered ones, because the reader has restored
            // them by the time it needs them. Outside the picture they count as 0.
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= bpp ? up[i - bpp] : 0;
            // A type above 4 is predicted as 0 but still written in front of the row, which is how
            // the files with a bad filter are made.
            const int predictor = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? Paeth(a, b, c) : 0;
            // Wraps modulo 256, and the reader's addition wraps back: 3 - 10 is stored as 249, and
            // 249 + 10 gives 3 again.
            out.push_back(static_cast<uint8_t>(row[i] - predictor));
        }
    }
    return out;
}

Bytes WritePng(const PngPicture& picture)
{
    Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes header;
    Put32(header, picture.width);
    Put32(header, picture.height);
    header.insert(header.end(), {picture.depth, picture.colourType, 0, 0, picture.interlace});
    // A length of 14 adds a zero byte, and Chunk then announces 14 as well.
    header.resize(picture.headerLength);
    Chunk(file, "IHDR", header);
    const Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    if (picture.textBefore)
        Chunk(file, "tEXt", text);
    // Leaves before any rows are built, so a picture of 100000 by 100000 costs no memory here.
    if (!picture.idat)
    {
        Chunk(file, "IEND", {});
        return file;
    }
    Bytes data = Filtered(picture, RawRows(picture));
    // A negative delta wraps in the unsigned sum and so subtracts: 64 bytes with -3 become 61.
    if (picture.inflatedDelta > 0)
        data.insert(data.end(), picture.inflatedDelta, 0);
    else
        data.resize(data.size() + picture.inflatedDelta);
    // compressBound gives an upper limit; compress replaces size with the real length, to which
    // the buffer is then cut.
    uLongf size = compressBound(data.size());
    Bytes compressed(size);
    compress(compressed.data(), &size, data.data(), data.size());
    compressed.resize(size);
    size_t at = 0;
    // The chunks are consecutive pieces of one zlib stream, and the last piece is limited to what
    // is left.
    for (size_t i = 0; at < compressed.size(); ++i)
    {
        const size_t n = picture.splits.empty() ? compressed.size()
                                             : std::min(picture.splits[i % picture.splits.size()], compressed.size() - at);
        Chunk(file, "IDAT", Bytes(compressed.begin() + at, compressed.begin() + at + n));
        at += n;
    }
    if (picture.textAfter)
        Chunk(file, "tEXt", text);
    Chunk(file, "IEND", {});
    return file;
}

// The rows the reader gives: 16-bit samples low byte first.
Bytes Expected(const PngPicture& picture)
{
    Bytes rows = RawRows(picture);
    if (picture.depth == 16)
        for (size_t i = 0; i + 1 < rows.size(); i += 2)
            std::swap(rows[i], rows[i + 1]);
    return rows;
}

struct Decoded
{
    int open;
    int decode;
    Bytes pixels;
};

Decoded Read(const Bytes& file, size_t outputSize = 0)
{
    // Has to outlive the reader's work, since Decode goes on reading the file through it.
    kd::PngMemorySource source{file.data(), file.size()};
    kd::PngReader reader;
    // decode starts at 1, a code no test expects, and keeps it when Open fails.
    Decoded d{reader.Open(kd::PngMemorySource::Read, &source), 1, {}};
    if (d.open != 0)
        return d;
    // The 0xEE filling makes bytes that Decode never wrote recognisable.
    d.pixels.assign(outputSize ? outputSize : reader.Stride() * reader.Height(), 0xEE);
    d.decode = reader.Decode(d.pixels.data());
    return d;
}

TEST(PngReader, DecodesEveryKind)
{
    // Fields not named keep their defaults. Several rows begin with filter 2, 3 or 4, so the first
    // line refers to a line above it that does not exist and must count as zeros.
    const struct
    {
        const char* what;
        PngPicture picture;
    } rows[] = {
        {"RGB 8 unfiltered", {}},
        {"every filter", {.filters = {0, 1, 2, 3, 4}}},
        {"grey 8 Paeth", {.width = 9, .height = 6, .colourType = 0, .filters = {4, 3}}},
        {"grey 1-bit: left distance one byte", {.width = 21, .height = 5, .depth = 1, .colourType = 0, .filters = {1, 4, 3, 2}}},
        {"grey 16", {.width = 3, .height = 3, .depth = 16, .colourType = 0, .filters = {1, 2}}},
        {"RGB 16", {.width = 4, .height = 3, .depth = 16, .colourType = 2, .filters = {4, 3, 1}}},
        {"grey and alpha 8", {.colourType = 4, .filters = {1, 2, 3, 4}}},
        {"RGBA 8", {.width = 7, .height = 7, .colourType = 6, .filters = {3, 4}}},
        {"RGBA 16", {.width = 2, .height = 5, .depth = 16, .colourType = 6, .filters = {4}}},
        {"one byte a chunk", {.filters = {1, 4}, .splits = {1}}},
        {"odd chunk sizes", {.width = 33, .height = 17, .filters = {0, 1, 2, 3, 4}, .splits = {3, 17, 1, 250}}},
        {"text before and after", {.filters = {2}, .textBefore = true, .textAfter = true}},
        {"one pixel", {.width = 1, .height = 1, .filters = {4}}},
    };
    for (const auto& row : rows)
    {
        const Decoded d = Read(WritePng(row.picture));
        ASSERT_EQ(d.open, 0) << row.what;
        EXPECT_EQ(d.decode, 0) << row.what;
        EXPECT_EQ(d.pixels, Expected(row.picture)) << row.what;
    }
}

TEST(PngReader, HeaderErrors)
{
    Bytes notPng = WritePng({});
    notPng[1] = 'Q';
    Bytes longHeader = WritePng({.headerLength = 14});
    // Cut at 5 bytes the file stops inside the 8-byte signature; cut at 20 it stops 4 bytes into
    // the header data, which begins at 16.
    const Bytes full = WritePng({});
    const struct
    {
        const char* what;
        Bytes file;
        int open;
    } rows[] = {
        {"signature", notPng, -2},
        {"ends in the signature", Bytes(full.begin(), full.begin() + 5), -4},
        {"ends in the header", Bytes(full.begin(), full.begin() + 20), -4},
        {"header length", longHeader, -5},
        {"palette", WritePng({.colourType = 3}), -9},
        {"interlaced", WritePng({.interlace = 1}), -9},
        {"depth 4", WritePng({.depth = 4, .colourType = 0}), -9},
        {"unknown colour type", WritePng({.colourType = 5}), -9},
        {"empty image", WritePng({.width = 0}), -9},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Read(row.file).open, row.open) << row.what;
    kd::PngReader reader;
    EXPECT_EQ(reader.Open(nullptr, nullptr), -10);
}

TEST(PngReader, DataErrorsLeaveTheOutputAlone)
{
    Bytes badFilter = WritePng({.filters = {5}});
    const Bytes full = WritePng({.width = 40, .height = 30, .filters = {1}});
    // Of the 40 bytes removed, 12 are IEND and 4 the CRC of IDAT, so the image data loses its last
    // 24.
    Bytes cut(full.begin(), full.end() - 40);
    const struct
    {
        const char* what;
        Bytes file;
        int decode;
    } rows[] = {
        {"filter type above 4", WritePng({.filters = {0, 0, 7}}), -8},
        {"too much image data", WritePng({.inflatedDelta = 3}), -7},
        {"too little image data", WritePng({.inflatedDelta = -3}), -7},
        {"end before any image data", WritePng({.idat = false}), -7},
        {"file ends in a chunk", cut, -1},
        {"file ends after the header", Bytes(full.begin(), full.begin() + 33), -1},
    };
    for (const auto& row : rows)
    {
        const Decoded d = Read(row.file);
        ASSERT_EQ(d.open, 0) << row.what;
        EXPECT_EQ(d.decode, row.decode) << row.what;
        // The output must be untouched even when good rows come before the bad one, as with
        // filters 0, 0, 7.
        EXPECT_EQ(d.pixels, Bytes(d.pixels.size(), 0xEE)) << row.what;
    }
}

// Open accepts these headers and Decode refuses them by size. 16384 by 16384 takes 2 GiB as 16-bit
// RGBA and 768 MiB as 8-bit RGB. The files have no image data, so without the size check the
// answer would be -7 instead of -6.
TEST(PngReader, HostileSizesFailBeforeAllocating)
{
    const struct
    {
        const char* what;
        PngPicture picture;
    } rows[] = {
        {"100000 a side", {.width = 100000, .height = 100000, .idat = false}},
        {"2 GiB of 16-bit RGBA rows", {.width = 16384, .height = 16384, .depth = 16, .colourType = 6, .idat = false}},
        {"over 256 MiB of pixels", {.width = 16384, .height = 16384, .colourType = 2, .idat = false}},
    };
    for (const auto& row : rows)
    {
        const Bytes file = WritePng(row.picture);
        kd::PngMemorySource source{file.data(), file.size()};
        kd::PngReader reader;
        ASSERT_EQ(reader.Open(kd::PngMemorySource::Read, &source), 0) << row.what;
        // One byte is enough, as Decode must refuse before it writes anything.
        uint8_t unused = 0;
        EXPECT_EQ(reader.Decode(&unused), -6) << row.what;
    }
    // A chunk that announces 2 GiB of data in a short file: read in pieces, it ends as a short chunk.
    Bytes file = WritePng({.idat = false});
    // Keeps the 8 bytes of signature and the 25 of the header chunk and drops IEND, so the new
    // chunk comes next.
    file.resize(33);
    Put32(file, 0x7FFFFFF0u);
    file.insert(file.end(), {'I', 'D', 'A', 'T', 0x78, 0x9C});
    const Decoded d = Read(file);
    EXPECT_EQ(d.decode, -1);
}

} // namespace
