// The image API's four codecs. Every size taken from a header is checked against the layer's limits
// and against the data mapped before anything is read past the header.

#include "tidelink/kd/JpegDecoder.h"
#include "tidelink/kd/KDImage.h"
#include "tidelink/kd/PngReader.h"

#include <cstring>
#include <new>

namespace kd
{

// Rounds each row up to whole bytes: 10 pixels of 1 bit take 2 bytes, so 4 rows take 8. The sides
// and bits are limited before they are multiplied. Zero sides pass with a total of 0, so a caller
// that needs a non-empty image must check for that itself; bytes is written on success alone.
bool ImageFits(KDuint64 width, KDuint64 height, KDuint64 bits, KDuint64* bytes)
{
    if (width > kMaxImageSide || height > kMaxImageSide || bits > 0xFFFFFFFFu)
        return false;
    const KDuint64 total = height * ((width * bits + 7) >> 3);
    if (total > kMaxImageBytes)
        return false;
    *bytes = total;
    return true;
}

namespace
{

// Built byte by byte, so the header fields need no alignment and the host's byte order does not
// matter.
KDuint32 Le16(const KDuint8* p) { return KDuint32(p[0]) | (KDuint32(p[1]) << 8); }
KDuint32 Le32(const KDuint8* p) { return Le16(p) | (Le16(p + 2) << 16); }

// ---- PVR version 2: the pixels stay in the mapping ----

constexpr KDsize kPvrHeaderSize = 52;
constexpr KDuint32 kPvrTag = 0x21525650; // "PVR!"
constexpr KDuint32 kPspTag = 0x21505350; // "PSP!"
constexpr KDuint32 kPvrMipMaps = 0x100;

// The same type can mean different formats under the two tags: 16 gives 206 for PSP and 131
// otherwise. An unknown type gives 0, which does not stop PvrOpen from accepting the file, but no
// conversion row starts from it.
KDint32 PvrFormat(KDuint32 type, bool psp)
{
    switch (type)
    {
    case 7: return 133;
    case 9: return 142;
    case 16: return psp ? 206 : 131;
    case 17:
    case 20: return psp ? 205 : 130;
    case 18: return psp ? 203 : 121;
    case 19: return psp ? 204 : 129;
    case 21: return 128;
    case 22: return psp ? 207 : 134;
    case 23: return 135;
    case 24: return 126;
    case 25: return 127;
    case 26: return 132;
    case 32: return psp ? 200 : 123;
    case 34: return psp ? 201 : 124;
    case 36: return psp ? 202 : 125;
    case 57: return 208;
    case 58: return 209;
    case 59: return 210;
    default: return 0;
    }
}

KDint PvrOpen(KDImageHeaderATX* header, const void* data, KDsize size)
{
    const auto* p = static_cast<const KDuint8*>(data);
    // The size test must come first, since all the fields read below lie within these 52 bytes.
    if (size < kPvrHeaderSize || Le32(p) != kPvrHeaderSize)
        return KD_EILSEQ;
    const KDuint32 tag = Le32(p + 44);
    if (tag != kPvrTag && tag != kPspTag)
        return KD_EILSEQ;
    const KDuint32 height = Le32(p + 4);
    const KDuint32 width = Le32(p + 8);
    const KDuint32 mipMaps = Le32(p + 12);
    const KDuint32 flags = Le32(p + 16);
    const KDuint32 dataSize = Le32(p + 20);
    const KDuint32 bits = Le32(p + 24);
    // No side above the limit has more than 15 levels.
    if ((flags & kPvrMipMaps) && mipMaps > 31)
        return KD_EILSEQ;
    // The header counts the levels after the first, so 3 means 4 levels. The limit of 31 above
    // also keeps the shifts in the loop below 32.
    const KDuint32 levels = (flags & kPvrMipMaps) ? mipMaps + 1 : 1;
    // Every level the queries report must lie inside the data, and the data inside the file.
    KDuint64 needed = 0;
    for (KDuint32 i = 0; i < levels; ++i)
    {
        KDuint64 bytes = 0;
        if (!ImageFits(width >> i, height >> i, bits, &bytes))
            return KD_EILSEQ;
        // Rounded once per level, not per row, as the buffer offset query does, so the offsets it
        // reports stay within the total checked here.
        needed += ((KDuint64(width >> i) * (height >> i) * bits) + 7) / 8;
    }
    // The subtraction cannot wrap, because size was found to be at least the header's size at the
    // start.
    if (needed > dataSize || dataSize > kMaxImageBytes || dataSize > size - kPvrHeaderSize)
        return KD_EILSEQ;
    // The state is the mapping itself, not an allocation; PvrDecode finds the pixels from it.
    header->state = const_cast<KDuint8*>(p);
    header->width = static_cast<KDint32>(width);
    header->height = static_cast<KDint32>(height);
    header->format = PvrFormat(flags & 0xFF, tag == kPspTag);
    header->stride = static_cast<KDint32>((KDuint64(bits) * width + 7) >> 3);
    header->bitsPerPixel = static_cast<KDint32>(bits);
    header->levels = static_cast<KDint32>(levels);
    header->dataSize = static_cast<KDint32>(dataSize);
    header->alpha = Le32(p + 40) != 0;
    return 0;
}

// Nothing is copied: the pixels are the bytes after the header, and they go away when the file is
// unmapped.
KDint PvrDecode(KDImageHeaderATX* header, void** pixels)
{
    *pixels = static_cast<KDuint8*>(header->state) + kPvrHeaderSize;
    return 0;
}

// State and pixels both lie in the mapping, which kdFreeImageATX unmaps after this call, so there
// is nothing to free.
KDint PvrClose(KDImageHeaderATX* header, void* /*pixels*/)
{
    header->state = nullptr;
    return 0;
}

// ---- PNG, through the layer's reader over the mapped bytes ----

struct PngState
{
    PngReader reader;
    PngMemorySource source;
};

// The state was built by placement new in a kdMalloc block, so its destructor is called by hand
// before kdFree. Null is accepted, and clearing the pointer makes a second call harmless.
void FreePngState(KDImageHeaderATX* header)
{
    if (auto* state = static_cast<PngState*>(header->state))
    {
        state->~PngState();
        kdFree(state);
    }
    header->state = nullptr;
}

KDint PngOpen(KDImageHeaderATX* header, const void* data, KDsize size)
{
    void* block = kdMalloc(sizeof(PngState));
    if (!block)
        return KD_ENOMEM;
    auto* state = new (block) PngState{PngReader(), PngMemorySource{static_cast<const uint8_t*>(data), size}};
    // Stored before the reader is opened, because FreePngState finds the block through the header
    // when opening fails.
    header->state = state;
    PngReader& reader = state->reader;
    KDuint64 bytes = 0;
    if (reader.Open(PngMemorySource::Read, &state->source) != PngReader::kOk ||
        !ImageFits(reader.Width(), reader.Height(), reader.BitsPerPixel(), &bytes))
    {
        FreePngState(header);
        return KD_EILSEQ;
    }
    const int bits = reader.BitsPerPixel();
    // Grey of 1 bit has a format of its own; other grey depths share 134 and differ in
    // bitsPerPixel. A colour type not listed gets format 0, and the image still opens.
    switch (reader.ColourType())
    {
    case 0: header->format = bits == 1 ? 142 : 134; break;
    case 2: header->format = 128; break;
    case 4: header->format = 135; break;
    case 6: header->format = 121; break;
    default: header->format = 0; break;
    }
    header->width = static_cast<KDint32>(reader.Width());
    header->height = static_cast<KDint32>(reader.Height());
    header->stride = static_cast<KDint32>(reader.Stride());
    header->bitsPerPixel = bits;
    header->levels = 1;
    header->dataSize = static_cast<KDint32>(bytes);
    header->alpha = reader.ColourType() == 4 || reader.ColourType() == 6;
    return 0;
}

// The buffer has the size ImageFits worked out when the file was opened. It reaches the caller on
// success alone, so a failed decode has to free it here.
KDint PngDecode(KDImageHeaderATX* header, void** pixels)
{
    auto* state = static_cast<PngState*>(header->state);
    void* buffer = kdMalloc(static_cast<KDsize>(header->dataSize));
    if (!buffer)
        return KD_ENOMEM;
    if (state->reader.Decode(static_cast<uint8_t*>(buffer)) != PngReader::kOk)
    {
        kdFree(buffer);
        return KD_EIO;
    }
    *pixels = buffer;
    return 0;
}

KDint PngClose(KDImageHeaderATX* header, void* pixels)
{
    kdFree(pixels);
    FreePngState(header);
    return 0;
}

// ---- JPEG: decoded whole when probed, converted to pixels at decode ----

void FreeJpegState(KDImageHeaderATX* header)
{
    delete static_cast<JpegDecoder*>(header->state);
    header->state = nullptr;
}

// Decode runs the whole entropy decoding now and leaves the planes in the decoder; JpegDecode
// later turns them into pixels. Opening a JPEG merely to query its size therefore costs most of
// the work.
KDint JpegOpen(KDImageHeaderATX* header, const void* data, KDsize size)
{
    auto* decoder = new (std::nothrow) JpegDecoder();
    if (!decoder)
        return KD_ENOMEM;
    header->state = decoder;
    // A failure inside the scan still leaves a picture, mid grey where no block came.
    decoder->Decode(static_cast<const uint8_t*>(data), size);
    if (!decoder->IsDecoded())
    {
        FreeJpegState(header);
        return KD_EILSEQ;
    }
    const bool colour = decoder->IsColor();
    header->width = decoder->GetWidth();
    header->height = decoder->GetHeight();
    header->format = colour ? 128 : 134;
    header->bitsPerPixel = colour ? 24 : 8;
    header->levels = 1;
    header->alpha = 0;
    // The layout of the pixels is filled in by JpegDecode. Until then the stride reads 0 and the
    // data size is that of the compressed file, capped to fit the field.
    header->stride = 0;
    header->dataSize = static_cast<KDint32>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
    return 0;
}

KDint JpegDecode(KDImageHeaderATX* header, void** pixels)
{
    auto* decoder = static_cast<JpegDecoder*>(header->state);
    const uint8_t* image = decoder->GetImage(nullptr);
    // GetImage can return null with no error recorded; a non-zero code is needed here, because the
    // caller takes 0 for success.
    if (!image)
        return decoder->GetError() ? decoder->GetError() : JpegDecoder::kNoMemory;
    header->dataSize = static_cast<KDint32>(decoder->GetImageSize());
    // Rows are packed without padding, so the stride is the size over the height: 15000 bytes in
    // 50 rows give 300. The height cannot be 0, as the decoder refuses such a frame.
    header->stride = header->dataSize / header->height;
    *pixels = const_cast<uint8_t*>(image);
    return 0;
}

KDint JpegClose(KDImageHeaderATX* header, void* /*pixels*/)
{
    FreeJpegState(header); // the pixels belong to the decoder
    return 0;
}

// ---- TGA, uncompressed true colour or grey ----

constexpr KDsize kTgaHeaderSize = 18;

// Where the pixel rows start: after the header, the image ID and the colour map.
KDuint64 TgaPixelOffset(const KDuint8* p)
{
    // An image ID of 5 bytes and a colour map of 256 entries at 24 bits give 18 + 5 + 256 * 3 =
    // 791. Entry sizes are rounded up to bytes, so 15 bits take 2.
    KDuint64 offset = kTgaHeaderSize + p[0];
    if (p[1] == 1)
        offset += KDuint64(Le16(p + 5)) * ((p[7] + 7u) / 8u);
    return offset;
}

// TGA is recognised without a signature: the data is accepted when its header fields are plausible
// and the pixels they describe fit in the file. Each field check thus also keeps foreign data out.
KDint TgaOpen(KDImageHeaderATX* header, const void* data, KDsize size)
{
    const auto* p = static_cast<const KDuint8*>(data);
    if (size < kTgaHeaderSize)
        return KD_EILSEQ;
    const KDuint32 colourMapType = p[1];
    const KDuint32 imageType = p[2];
    const KDuint32 width = Le16(p + 12);
    const KDuint32 height = Le16(p + 14);
    const KDuint32 depth = p[16];
    const KDuint32 descriptor = p[17];
    if (colourMapType > 1)
        return KD_EILSEQ;
    if (colourMapType == 1 && (Le16(p + 3) >= Le16(p + 5) || p[7] < 1 || p[7] > 32))
        return KD_EILSEQ;
    if (width == 0 || height == 0 || (imageType != 2 && imageType != 3))
        return KD_EILSEQ;
    KDint32 format = 0;
    switch (depth)
    {
    case 1: format = 142; break;
    case 16: format = 130; break;
    case 24: format = 128; break;
    case 32: format = 121; break;
    default: return KD_EILSEQ;
    }
    if (descriptor & 0x10)
        return KD_EILSEQ; // right-to-left rows
    KDuint64 bytes = 0;
    // Makes sure that the last row ends inside the file; TgaDecode copies the rows without
    // checking again.
    if (!ImageFits(width, height, depth, &bytes) || TgaPixelOffset(p) + bytes > size)
        return KD_EILSEQ;
    header->state = const_cast<KDuint8*>(p);
    header->width = static_cast<KDint32>(width);
    header->height = static_cast<KDint32>(height);
    header->format = format;
    header->stride = static_cast<KDint32>((width * depth + 7) >> 3);
    header->bitsPerPixel = static_cast<KDint32>(depth);
    header->levels = 1;
    header->dataSize = static_cast<KDint32>(bytes);
    header->alpha = (descriptor & 0x0F) != 0 || depth == 32;
    return 0;
}

// Copies the rows in top-down order first, then rearranges the samples in place. The mapping
// itself is not changed.
KDint TgaDecode(KDImageHeaderATX* header, void** pixels)
{
    const auto* p = static_cast<const KDuint8*>(header->state);
    auto* out = static_cast<KDuint8*>(kdMalloc(static_cast<KDsize>(header->dataSize)));
    if (!out)
        return KD_ENOMEM;
    const KDuint8* rows = p + TgaPixelOffset(p);
    const KDsize stride = static_cast<KDsize>(header->stride);
    const KDsize height = static_cast<KDsize>(header->height);
    // Without this bit the file's first row is the bottom one: with 4 rows, row 0 goes to row 3
    // and row 3 to row 0.
    const bool topDown = (p[17] & 0x20) != 0;
    for (KDsize y = 0; y < height; ++y)
        std::memcpy(out + (topDown ? y : height - 1 - y) * stride, rows + y * stride, stride);
    const KDsize size = stride * height;
    switch (header->bitsPerPixel)
    {
    case 16:
        for (KDsize i = 0; i + 1 < size; i += 2)
        {
            // Moves the three 5-bit fields up by one, drops the old top bit and sets the lowest:
            // 0x7C00 becomes 0xF801. The lowest bit is thus 1 in each pixel, whatever the file
            // held there.
            const KDuint32 v = ((Le16(out + i) << 1) | 1) & 0xFFFF;
            out[i] = static_cast<KDuint8>(v);
            out[i + 1] = static_cast<KDuint8>(v >> 8);
        }
        break;
    case 24:
    case 32:
        // The file has blue first, so the first and third bytes change places; a fourth byte stays
        // where it is.
        for (KDsize i = 0, step = KDsize(header->bitsPerPixel) / 8; i + step <= size; i += step)
        {
            const KDuint8 b = out[i];
            out[i] = out[i + 2];
            out[i + 2] = b;
        }
        break;
    default: break;
    }
    *pixels = out;
    return 0;
}

KDint TgaClose(KDImageHeaderATX* header, void* pixels)
{
    kdFree(pixels);
    header->state = nullptr;
    return 0;
}

// The initialisers go by position, with close before decode.
const KDImageCodecATX kPvr = {"pvr", PvrOpen, PvrClose, PvrDecode};
const KDImageCodecATX kPng = {"png", PngOpen, PngClose, PngDecode};
const KDImageCodecATX kJpg = {"jpg", JpegOpen, JpegClose, JpegDecode};
const KDImageCodecATX kTga = {"tga", TgaOpen, TgaClose, TgaDecode};

} // namespace

// Probe tries the codecs in this order and stops at the first that accepts. TGA, which has no
// signature to test, comes last.
const KDImageCodecATX* const kImageCodecs[4] = {&kPvr, &kPng, &kJpg, &kTga};

} // namespace kd
