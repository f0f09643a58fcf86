/*
 * Walks the structure of an image file in memory and reports the first problem as a fixed message,
 * or null when it finds none. FindImageFileFault chooses the format, from the leading bytes if the
 * caller does not know it, and passes a view of the data to that format's checker. The view's
 * number readers do no bounds checks, so a checker must establish with Has that the bytes exist
 * before it reads them. Pixels are not decoded: the checks concern declared sizes, offsets and
 * block lengths.
 */
#include "Corvane/Core/Render/ImageCheck.h"

#include <algorithm>
#include <cstring>

namespace render
{
namespace
{

class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Compares n with the bytes that remain, because pos + n could wrap for a length taken from
    // the file. The first test keeps the subtraction from going below zero. With size 100 and pos
    // 90, n = 20 fails against 10.
    bool Has(size_t pos, size_t n) const { return pos <= m_size && n <= m_size - pos; }
    uint32_t U8(size_t pos) const { return m_data[pos]; }
    uint32_t Le16(size_t pos) const { return m_data[pos] | m_data[pos + 1] << 8; }
    uint32_t Le32(size_t pos) const { return Le16(pos) | Le16(pos + 2) << 16; }
    uint32_t Be32(size_t pos) const
    {
        // The cast matters: a top byte of 0x80 or more shifted by 24 would not fit a signed int.
        return uint32_t(m_data[pos]) << 24 | m_data[pos + 1] << 16 | m_data[pos + 2] << 8 | m_data[pos + 3];
    }
    bool Is(size_t pos, const char* text) const
    {
        // The length stops at the first zero byte, so text cannot contain one. Data shorter than
        // the text counts as a mismatch.
        const size_t n = std::strlen(text);
        return Has(pos, n) && std::memcmp(m_data + pos, text, n) == 0;
    }
    size_t Size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

bool SizeFits(uint64_t w, uint64_t h)
{
    // The sides are tested first, so the product is formed only from small values and cannot
    // overflow.
    return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

constexpr const char* kBadSize = "the declared size is 0 or larger than a texture";

// Every chunk whole, IHDR first with a sane size, up to IEND.
const char* CheckPng(const Bytes& b)
{
    if (!b.Is(0, "\x89PNG\r\n\x1a\n"))
        return "no PNG signature";
    size_t pos = 8;
    bool first = true;
    // A chunk has 12 bytes besides its data: length, type and checksum. The checksum is not
    // verified.
    while (b.Has(pos, 12))
    {
        const uint64_t length = b.Be32(pos);
        if (!b.Has(pos + 12, length))
            return "a PNG chunk runs past the end of the file";
        if (first)
        {
            if (!b.Is(pos + 4, "IHDR") || length != 13)
                return "the PNG does not start with its header chunk";
            // Width and height are the first eight data bytes, known to exist because the length
            // is 13 and the chunk is whole.
            if (!SizeFits(b.Be32(pos + 8), b.Be32(pos + 12)))
                return kBadSize;
            first = false;
        }
        // Whatever follows the end chunk is ignored.
        if (b.Is(pos + 4, "IEND"))
            return nullptr;
        // Moves at least 12 bytes, so the loop ends even on empty chunks. The header chunk at 8
        // leads to 8 + 12 + 13 = 33.
        pos += 12 + length;
    }
    return "the PNG ends before its end chunk";
}

// A plain 2D surface (DXT1-5 or uncompressed) whose every mip level lies inside the file.
const char* CheckDds(const Bytes& b)
{
    // The 4-byte signature plus the 124-byte header. Field offsets below count from the start of
    // the file.
    constexpr size_t kHeader = 128;
    if (!b.Has(0, kHeader) || !b.Is(0, "DDS ") || b.Le32(4) != 124 || b.Le32(76) != 32)
        return "no DDS header";
    const uint64_t height = b.Le32(12), width = b.Le32(16);
    if (!SizeFits(width, height))
        return kBadSize;
    constexpr uint32_t kMipMapCount = 0x20000, kCubeMap = 0x200, kVolume = 0x200000, kFourCC = 0x4;
    if (b.Le32(112) & (kCubeMap | kVolume))
        return "a DDS cube map or volume, not a plain picture";
    // DevIL allocates a declared linear size before it reads the top level: it must lie in the file.
    // A declared pitch makes it size the top level as width x bit count / 8 x height instead, also
    // for compressed data (4 GB from a bit count of 0xFFFF0000), so compressed data needs the former.
    constexpr uint32_t kPitch = 0x8, kLinearSize = 0x80000;
    const uint32_t flags = b.Le32(8);
    if ((flags & kLinearSize) && !b.Has(kHeader, b.Le32(20)))
        return "the DDS linear size runs past the end of the file";
    // Holds only for a non-zero pitch without the linear size flag. With both flags set, the
    // linear size tests apply.
    const bool sizedByPitch = (flags & (kPitch | kLinearSize)) == kPitch && b.Le32(20) != 0;
    // The count is used only when its flag is set, and a count of 0 still means one level.
    const uint32_t levels = (flags & kMipMapCount) && b.Le32(28) > 1 ? b.Le32(28) : 1;
    // Bounds the loop below, and keeps its shifts within the width of the operands.
    if (levels > 32)
        return "more than 32 DDS mipmap levels";
    uint64_t blockBytes = 0, bitsPerPixel = 0;
    if (b.Le32(80) & kFourCC)
    {
        // Just one of blockBytes and bitsPerPixel ends up non-zero, and the size formulas choose
        // by blockBytes.
        if (b.Is(84, "DXT1"))
            blockBytes = 8;
        else if (b.Is(84, "DXT2") || b.Is(84, "DXT3") || b.Is(84, "DXT4") || b.Is(84, "DXT5"))
            blockBytes = 16;
        else
            return "a DDS compression other than DXT1 to DXT5";
        if (sizedByPitch)
            return "compressed DDS data sized by a pitch";
    }
    else
    {
        bitsPerPixel = b.Le32(88);
        if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
            return "a DDS pixel size other than 8, 16, 24 or 32 bits";
    }
    // DevIL reads the top level into a buffer of the declared linear size and decodes the whole
    // level from it, so a smaller size makes it read past that buffer.
    const uint64_t topLevel =
        blockBytes ? (width + 3) / 4 * ((height + 3) / 4) * blockBytes : width * height * bitsPerPixel / 8;
    if ((flags & kLinearSize) && b.Le32(20) < topLevel)
        return "the DDS linear size is smaller than its top level";
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i)
    {
        // Each side halves, rounding down, but stays at least 1: a width of 5 gives 5, 2, 1, 1.
        const uint64_t w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
        // Compressed levels take whole 4 x 4 blocks. A 5 x 5 DXT1 picture with three levels needs
        // 32 + 8 + 8 = 48 bytes.
        total += blockBytes ? (w + 3) / 4 * ((h + 3) / 4) * blockBytes : w * h * bitsPerPixel / 8;
    }
    return b.Has(kHeader, total) ? nullptr : "the DDS pixels run past the end of the file";
}

// Skips a run of GIF sub-blocks ended by an empty one.
bool SkipSubBlocks(const Bytes& b, size_t& pos)
{
    // A count that leads past the end is caught here on the next pass.
    while (b.Has(pos, 1))
    {
        const uint32_t n = b.U8(pos);
        // Steps over the count byte and its data, so on success pos is just after the empty
        // sub-block, at whatever comes next.
        pos += 1 + n;
        if (n == 0)
            return true;
    }
    return false;
}

constexpr const char* kGifCut = "a GIF block runs past the end of the file";

// Every block whole up to the trailer, every frame inside the logical screen.
const char* CheckGif(const Bytes& b)
{
    if (!b.Has(0, 13) || !(b.Is(0, "GIF87a") || b.Is(0, "GIF89a")))
        return "no GIF header";
    const uint32_t screenW = b.Le16(6), screenH = b.Le16(8);
    if (!SizeFits(screenW, screenH))
        return kBadSize;
    size_t pos = 13;
    // The low three bits give the colour table's size: 7 means 3 << 8 = 768 bytes, 256 entries of
    // three. A table cut short makes the loop condition fail.
    if (b.U8(10) & 0x80)
        pos += 3u << ((b.U8(10) & 7) + 1);
    bool sawImage = false;
    while (b.Has(pos, 1))
    {
        const uint32_t tag = b.U8(pos);
        // The trailer is accepted only after at least one whole frame.
        if (tag == 0x3B)
            return sawImage ? nullptr : "a GIF without a picture";
        if (tag == 0x21)
        {
            // Skips the introducer and the label; the rest of an extension is sub-blocks.
            pos += 2;
            if (!SkipSubBlocks(b, pos))
                return kGifCut;
        }
        else if (tag == 0x2C)
        {
            // Ten bytes of frame descriptor and at least one after it.
            if (!b.Has(pos, 11))
                return kGifCut;
            // These are 16-bit values held in 32 bits, so left + w and top + h cannot wrap.
            const uint32_t left = b.Le16(pos + 1), top = b.Le16(pos + 3), w = b.Le16(pos + 5),
                           h = b.Le16(pos + 7);
            const uint32_t flags = b.U8(pos + 9);
            if (w == 0 || h == 0 || left + w > screenW || top + h > screenH)
                return "a GIF frame outside the picture";
            pos += 10;
            if (flags & 0x80)
                pos += 3u << ((flags & 7) + 1);
            // A frame's own colour table may have moved pos past the end, so the code size byte
            // needs a fresh test.
            if (!b.Has(pos, 1))
                return kGifCut;
            if (b.U8(pos) < 1 || b.U8(pos) > 11)
                return "a GIF frame with an impossible code size";
            pos += 1;
            if (!SkipSubBlocks(b, pos))
                return kGifCut;
            sawImage = true;
        }
        else
            return "an unknown GIF block";
    }
    return "the GIF ends before its trailer";
}

// A header DevIL can take and, for plain rows, the rows inside the file.
const char* CheckBmp(const Bytes& b)
{
    // The 14-byte file header plus the smallest info header of 12 bytes, enough for every read
    // before the longer form is tested.
    if (!b.Has(0, 26) || !b.Is(0, "BM"))
        return "no BMP header";
    const uint64_t dataOffset = b.Le32(10), headerSize = b.Le32(14);
    int64_t width, height;
    uint32_t bpp, compression = 0, paletteCount = 0;
    if (headerSize == 12)
    {
        // This form has unsigned 16-bit sides and no compression or palette count, so both keep
        // their 0.
        width = b.Le16(18);
        height = b.Le16(20);
        bpp = b.Le16(24);
    }
    else if (headerSize >= 40 && b.Has(14, 40))
    {
        width = int32_t(b.Le32(18));
        height = int32_t(b.Le32(22));
        bpp = b.Le16(28);
        compression = b.Le32(30);
        paletteCount = b.Le32(46);
    }
    else
        return "an unknown BMP header";
    // A negative height means rows stored top down. In 64 bits even the lowest 32-bit value can be
    // negated.
    if (height < 0)
        height = -height;
    if (width < 0 || !SizeFits(uint64_t(width), uint64_t(height)))
        return kBadSize;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return "a BMP pixel size other than 1, 4, 8, 16, 24 or 32 bits";
    // DevIL allocates the declared palette whatever the depth: it must lie in the file.
    if (bpp <= 8 || paletteCount)
    {
        // A count of 0 means the full palette for the depth: 8 bits give 256 entries, which is
        // 1024 bytes after a 40-byte header. Entries take three bytes after the 12-byte header and
        // four otherwise. Above 8 bits the count may exceed 256 but must still fit in the file.
        const uint64_t entries = paletteCount ? paletteCount : 1u << bpp;
        if ((bpp <= 8 && entries > 256) || !b.Has(14 + headerSize, entries * (headerSize == 12 ? 3 : 4)))
            return "the BMP palette is too large or runs past the end of the file";
    }
    if (dataOffset >= b.Size())
        return "the BMP pixels start past the end of the file";
    // Compression 3 only adds channel masks, so its rows are laid out like uncompressed ones.
    if (compression == 0 || compression == 3)
    {
        // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which takes 12 bytes.
        const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
        return b.Has(dataOffset, stride * uint64_t(height)) ? nullptr
                                                            : "the BMP rows run past the end of the file";
    }
    // Run-length data is defined for 8 bits (1) and 4 bits (2) a pixel only.
    return (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4)
               ? nullptr
               : "an unknown BMP compression, or run-length data at a depth it is not defined for";
}

// A size DevIL can allocate and, for plain pixels, the pixels inside the file.
const char* CheckTga(const Bytes& b)
{
    if (!b.Has(0, 18))
        return "shorter than a TGA header";
    const uint32_t idLength = b.U8(0), colorMapType = b.U8(1), imageType = b.U8(2);
    const uint64_t width = b.Le16(12), height = b.Le16(14), bits = b.U8(16);
    if (!SizeFits(width, height))
        return kBadSize;
    if (colorMapType > 1)
        return "an unknown TGA colour map type";
    // Entry sizes round up to whole bytes, so 256 entries of 15 bits take 512.
    const uint64_t mapBytes = colorMapType ? uint64_t(b.Le16(5)) * ((b.U8(7) + 7) / 8) : 0;
    const uint64_t dataStart = 18 + idLength + mapBytes;
    // Types 1 to 3 are uncompressed, so the header alone gives their length.
    if (imageType == 1 || imageType == 2 || imageType == 3)
        return b.Has(dataStart, width * height * ((bits + 7) / 8)) ? nullptr
                                                                   : "the TGA pixels run past the end of the file";
    // For other types the packed length is not known from the header, so only a first byte is
    // required.
    return dataStart < b.Size() ? nullptr : "the TGA pixels start past the end of the file";
}

// The frame header (size, components and their sampling factors) and the first scan's components.
// libjpeg's errors inside DevIL return instead of ending the decode, and a frame with impossible
// sampling factors then never leaves the header reader.
const char* CheckJpg(const Bytes& b)
{
    if (!b.Has(0, 4) || b.U8(0) != 0xFF || b.U8(1) != 0xD8)
        return "no JPEG start marker";
    uint8_t ids[4] = {};
    uint32_t components = 0;
    size_t pos = 2;
    while (b.Has(pos, 4))
    {
        // Each pass starts at a marker: 0xFF, its code, then a two-byte length, high byte first.
        if (b.U8(pos) != 0xFF)
            return "a JPEG segment without its marker";
        const uint32_t marker = b.U8(pos + 1);
        if (marker == 0xFF)
        {
            // Advancing by one lets the last 0xFF of a run introduce the marker: FF FF C0 is read
            // next as FF C0.
            ++pos; // fill byte
            continue;
        }
        const uint32_t length = b.U8(pos + 2) << 8 | b.U8(pos + 3);
        // The length counts its own two bytes but not the marker, hence the ranges from pos + 2
        // and the step of 2 + length.
        if (length < 2)
            return "a JPEG segment with an impossible length";
        if (!b.Has(pos + 2, length))
            return "a JPEG segment runs past the end of the file";
        // C4, C8 and CC lie in the frame range but are not frame headers.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
        {
            if (components)
                return "a JPEG with a second frame header";
            if (length < 8)
                return "the JPEG frame header runs past the end of the file";
            // The file stores height before width, while SizeFits takes width first.
            if (!SizeFits(b.U8(pos + 7) << 8 | b.U8(pos + 8), b.U8(pos + 5) << 8 | b.U8(pos + 6)))
                return kBadSize;
            components = b.U8(pos + 9);
            if (components < 1 || components > 4)
                return "a JPEG frame with other than 1 to 4 components";
            // Three bytes a component, so three components need 17. This equality also keeps the
            // loop's reads inside the segment.
            if (length != 8 + 3 * components)
                return "the JPEG frame header's length does not match its components";
            for (uint32_t i = 0; i < components; ++i)
            {
                // Horizontal factor in the high four bits, vertical in the low: 0x21 is 2 by 1.
                const uint32_t sampling = b.U8(pos + 11 + 3 * i);
                const uint32_t h = sampling >> 4, v = sampling & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4)
                    return "a JPEG component with a sampling factor outside 1 to 4";
                ids[i] = uint8_t(b.U8(pos + 10 + 3 * i));
            }
        }
        else if (marker == 0xDA)
        {
            if (!components)
                return "a JPEG scan before its frame header";
            // A segment too short to hold the count yields 0 and is rejected below.
            const uint32_t inScan = length >= 3 ? b.U8(pos + 4) : 0;
            if (inScan < 1 || inScan > components || length != 6 + 2 * inScan)
                return "a JPEG scan header that does not match its frame";
            for (uint32_t i = 0; i < inScan; ++i)
            {
                const uint8_t id = uint8_t(b.U8(pos + 5 + 2 * i));
                // Searches only the ids the frame filled in, so the zeros in unused slots cannot
                // match.
                if (std::find(ids, ids + components, id) == ids + components)
                    return "a JPEG scan names a component its frame does not have";
            }
            // The walk stops at the first scan, since compressed data follows it instead of
            // segments with lengths.
            return nullptr;
        }
        pos += 2 + length;
    }
    return components ? "the JPEG ends before its first scan" : "the JPEG ends before its frame header";
}

} // namespace

bool IsImageFileSound(EImageFileType type, const uint8_t* data, size_t size)
{
    return FindImageFileFault(type, data, size) == nullptr;
}

const char* FindImageFileFault(EImageFileType type, const uint8_t* data, size_t size)
{
    const Bytes b(data, size);
    // A type given by the caller is kept even if the data looks different; PNG, DDS, GIF, BMP and
    // JPEG then fail on their signature. TGA is not recognised from its bytes, so it is checked
    // only when named.
    if (type == EImageFileType::Unknown)
    {
        // DevIL tells the type from the data then.
        if (b.Is(0, "\x89PNG"))
            type = EImageFileType::Png;
        else if (b.Is(0, "DDS "))
            type = EImageFileType::Dds;
        else if (b.Is(0, "GIF8"))
            type = EImageFileType::Gif;
        else if (b.Is(0, "BM"))
            type = EImageFileType::Bmp;
        else if (b.Has(0, 2) && b.U8(0) == 0xFF && b.U8(1) == 0xD8)
            type = EImageFileType::Jpg;
    }
    switch (type)
    {
    case EImageFileType::Png:
        return CheckPng(b);
    case EImageFileType::Dds:
        return CheckDds(b);
    case EImageFileType::Gif:
        return CheckGif(b);
    case EImageFileType::Bmp:
        return CheckBmp(b);
    case EImageFileType::Tga:
        return CheckTga(b);
    case EImageFileType::Jpg:
        return CheckJpg(b);
    // With no checker for the type and no known signature, data of at least one byte passes.
    default:
        return size > 0 ? nullptr : "the file is empty";
    }
}

} // namespace render
