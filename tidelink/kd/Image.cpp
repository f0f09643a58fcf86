// The image API over the codecs: probing, decoding, conversion, the queries and the PNG encoder.

#include "tidelink/kd/KDImage.h"
#include "tidelink/kd/KDFileSystem.h"

#include "Platform/OpenGL/PngWrite.h"

#include <cstring>

namespace
{

// A row matches on source format, source bits and target format together. The convert function
// takes a count of pixels, not bytes, and steps fromBits / 8 bytes in and toBits / 8 bytes out for
// each.
struct Conversion
{
    KDint from;
    KDint fromBits;
    KDint to;
    KDint toBits;
    void (*convert)(const KDuint8* in, KDuint8* out, KDsize pixels);
};

// RGB to four bytes a pixel with alpha 255, red and blue swapped when asked.
template <bool kSwap>
void RgbToFour(const KDuint8* in, KDuint8* out, KDsize pixels)
{
    for (KDsize i = 0; i < pixels; ++i, in += 3, out += 4)
    {
        out[0] = in[kSwap ? 2 : 0];
        out[1] = in[1];
        out[2] = in[kSwap ? 0 : 2];
        out[3] = 255;
    }
}

// Swapping is its own inverse, so one function serves both the RGBA to BGRA row and the BGRA to
// RGBA row.
void SwapRedBlue(const KDuint8* in, KDuint8* out, KDsize pixels)
{
    for (KDsize i = 0; i < pixels; ++i, in += 4, out += 4)
    {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    }
}

// The source's bits per pixel are part of the match: a 16-bit RGB PNG is also format 128, and its
// samples are not bytes.
const Conversion kConversions[] = {
    {KD_IMAGE_FORMAT_RGB888_ATX, 24, KD_IMAGE_FORMAT_RGBA8888_ATX, 32, RgbToFour<false>},
    {KD_IMAGE_FORMAT_RGB888_ATX, 24, KD_IMAGE_FORMAT_BGRA8888_ATX, 32, RgbToFour<true>},
    {KD_IMAGE_FORMAT_RGBA8888_ATX, 32, KD_IMAGE_FORMAT_BGRA8888_ATX, 32, SwapRedBlue},
    {KD_IMAGE_FORMAT_BGRA8888_ATX, 32, KD_IMAGE_FORMAT_RGBA8888_ATX, 32, SwapRedBlue},
};

// A new image whose codec accepted the data, or null with KD_EILSEQ (KD_ENOMEM).
KDImageATX* Probe(void* data, KDsize size)
{
    auto* image = static_cast<KDImageATX*>(kdMalloc(sizeof(KDImageATX)));
    if (!image)
    {
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    // Zeroed so that the pointers start null and the ownership flags false; kdFreeImageATX decides
    // from these fields what to release.
    std::memset(image, 0, sizeof *image);
    for (const KDImageCodecATX* codec : kd::kImageCodecs)
    {
        // The first codec that returns 0 keeps the data. Any other result, a codec's KD_ENOMEM
        // included, moves on to the next one, and if none accepts the caller sees KD_EILSEQ.
        if (codec->open(&image->header, data, size) == 0)
        {
            image->codec = codec;
            image->mapped = data;
            return image;
        }
        // A codec that refused the data has already freed its own state; clearing the header keeps
        // its leftovers from the next codec.
        std::memset(&image->header, 0, sizeof image->header);
    }
    kdFree(image);
    kdSetError(KD_EILSEQ);
    return nullptr;
}

// The stream mapped and probed; null with the probe's error, or KD_EIO when it cannot be mapped.
KDImageATX* ProbeStream(KDFile* file)
{
    if (!file)
    {
        kdSetError(KD_EINVAL);
        return nullptr;
    }
    KDsize size = 0;
    // The mapping has to last as long as the image: PVR pixels point into it, and the TGA codec
    // reads it again when decoding.
    void* data = kdFmap(file, &size);
    if (!data)
    {
        kdSetError(KD_EIO);
        return nullptr;
    }
    KDImageATX* image = Probe(data, size);
    if (!image)
    {
        // Saved before the unmapping and set again after it, so that the caller gets the probe's
        // error whatever kdFunmap leaves behind.
        const KDint error = kdGetError();
        kdFunmap(file, data);
        kdSetError(error);
        return nullptr;
    }
    // The image refers to the stream but does not own it: the caller must keep it open until
    // kdFreeImageATX has unmapped the data. FromPath changes this for streams it opened itself.
    image->stream = file;
    return image;
}

// Opens the path, runs make on the stream and hands the stream to the image; closes it on failure.
KDImageATX* FromPath(const KDchar* pathname, KDImageATX* (*make)(KDFile*))
{
    KDFile* file = kdFopen(pathname, "r");
    if (!file)
        return nullptr;
    KDImageATX* image = make(file);
    if (!image)
    {
        const KDint error = kdGetError();
        kdFclose(file);
        kdSetError(error);
        return nullptr;
    }
    image->ownsStream = KD_TRUE;
    return image;
}

// Format 0 asks for no conversion, so the image comes back with its stream still attached. A
// converted image has no stream, and FromPath would then mark ownership of a file that nothing
// could close; kdGetImageATX therefore converts afterwards.
KDImageATX* DecodeStream(KDFile* file) { return kdGetImageFromStreamATX(file, 0, 0); }

} // namespace

KDImageATX* kdGetImageInfoFromStreamATX(KDFile* file)
{
    return ProbeStream(file);
}

KDImageATX* kdGetImageInfoATX(const KDchar* pathname)
{
    return FromPath(pathname, ProbeStream);
}

KDImageATX* kdGetImageFromStreamATX(KDFile* file, KDint format, KDint /*flags*/)
{
    KDImageATX* image = ProbeStream(file);
    if (!image)
    {
        // Replaces the probe's own error with KD_EIO; for a null file the KD_EINVAL from
        // ProbeStream stays.
        if (file)
            kdSetError(KD_EIO);
        return nullptr;
    }
    void* pixels = nullptr;
    const KDint result = image->codec->decode(&image->header, &pixels);
    if (result != 0)
    {
        kdFreeImageATX(image);
        kdSetError(result);
        kdSetError(KD_EIO);
        return nullptr;
    }
    // The buffer remains the codec's: ownsPixels stays false, and the codec's close deals with it.
    image->pixels = pixels;
    return kdConvertImageATX(image, format);
}

KDImageATX* kdGetImageATX(const KDchar* pathname, KDint format, KDint /*flags*/)
{
    // A null from FromPath passes through the conversion untouched, with its error still set.
    return kdConvertImageATX(FromPath(pathname, DecodeStream), format);
}

// Takes over the image: the caller gets the same one back when there is nothing to convert, and
// otherwise the old one is freed, on failure as well as on success. The pointer passed in must not
// be used afterwards.
KDImageATX* kdConvertImageATX(KDImageATX* image, KDint format)
{
    if (!image || format == 0 || format == image->header.format)
        return image;
    const Conversion* row = nullptr;
    for (const Conversion& c : kConversions)
        if (c.from == image->header.format && c.fromBits == image->header.bitsPerPixel && c.to == format)
        {
            row = &c;
            break;
        }
    const KDImageHeaderATX& old = image->header;
    const KDsize fromBytes = row ? KDsize(row->fromBits) / 8 : 0;
    // An unlisted pair of formats gives KD_EILSEQ; a listed pair without pixels, such as an image
    // that was probed but not decoded, gives KD_EINVAL. This return also comes before the division
    // by fromBytes, which is 0 without a row.
    if (!row || !image->pixels || old.dataSize <= 0)
    {
        kdFreeImageATX(image);
        kdSetError(row ? KD_EINVAL : KD_EILSEQ);
        return nullptr;
    }
    auto* converted = static_cast<KDImageATX*>(kdMalloc(sizeof(KDImageATX)));
    const KDsize pixels = KDsize(old.dataSize) / fromBytes;
    // For 24 to 32 bits, 3000 bytes are 1000 pixels and become 4000 bytes. With 3001 bytes there
    // are still 1000 pixels but the size is 4001, so the last byte is not written by convert and
    // is cleared below.
    const KDuint64 size = KDuint64(row->toBits) * KDuint64(old.dataSize) / KDuint64(row->fromBits);
    void* buffer = converted && size <= kd::kMaxImageBytes ? kdMalloc(static_cast<KDsize>(size)) : nullptr;
    if (!buffer)
    {
        kdFree(converted);
        kdFreeImageATX(image);
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    *converted = *image;
    KDImageHeaderATX& header = converted->header;
    // The struct copy also took the old image's state, codec, stream and mapping. They are dropped
    // here because freeing the old image releases them, and a second release through the copy
    // would follow. The new image owns just its pixel buffer.
    header.state = nullptr;
    header.format = row->to;
    header.bitsPerPixel = row->toBits;
    header.stride = static_cast<KDint32>(KDint64(row->toBits) * old.stride / row->fromBits);
    header.dataSize = static_cast<KDint32>(size);
    converted->codec = nullptr;
    converted->stream = nullptr;
    converted->ownsStream = KD_FALSE;
    converted->mapped = nullptr;
    converted->pixels = buffer;
    converted->ownsPixels = KD_TRUE;
    // Whole pixels of every level; a data size that is no whole number of pixels leaves a tail.
    row->convert(static_cast<const KDuint8*>(image->pixels), static_cast<KDuint8*>(buffer), pixels);
    const KDsize written = pixels * (KDsize(row->toBits) / 8);
    std::memset(static_cast<KDuint8*>(buffer) + written, 0, static_cast<KDsize>(size) - written);
    // Has to wait until here: convert reads the old pixels, and old is a reference into this
    // image.
    kdFreeImageATX(image);
    return converted;
}

// The order matters. The codec closes first, while the mapping its state may point into still
// exists; then the data is unmapped, which needs the stream open; then an owned stream is closed.
// A converted image has no codec or stream and goes straight to its own pixels.
void kdFreeImageATX(KDImageATX* image)
{
    if (!image)
        return;
    if (image->codec)
    {
        image->codec->close(&image->header, image->pixels);
        image->pixels = nullptr; // the codec's own, now gone
    }
    if (image->mapped && image->stream)
        kdFunmap(image->stream, image->mapped);
    if (image->ownsStream && image->stream)
        kdFclose(image->stream);
    if (image->ownsPixels)
        kdFree(image->pixels);
    kdFree(image);
}

// The buffer is null, with no error set, until the image is decoded; the file data is null for a
// converted image.
void* kdGetImagePointerATX(KDImageATX* image, KDint attr)
{
    if (image && attr == KD_IMAGE_POINTER_BUFFER_ATX)
        return image->pixels;
    if (image && attr == KD_IMAGE_POINTER_FILEDATA_ATX)
        return image->mapped;
    kdSetError(KD_EINVAL);
    return nullptr;
}

KDint kdGetImageIntATX(KDImageATX* image, KDint attr)
{
    return kdGetImageLevelIntATX(image, attr, 0);
}

KDint kdGetImageLevelIntATX(KDImageATX* image, KDint attr, KDint level)
{
    if (!image)
    {
        kdSetError(KD_EINVAL);
        return 0;
    }
    const KDImageHeaderATX& h = image->header;
    // Masked because a shift by 32 or more is undefined; level 33 thus reads as level 1. Sides are
    // halved without a floor of 1, so 4 gives 2, 1 and then 0.
    const unsigned shift = static_cast<unsigned>(level) & 31;
    switch (attr)
    {
    case KD_IMAGE_WIDTH_ATX: return static_cast<KDint>(KDuint32(h.width) >> shift);
    case KD_IMAGE_HEIGHT_ATX: return static_cast<KDint>(KDuint32(h.height) >> shift);
    case KD_IMAGE_STRIDE_ATX: return static_cast<KDint>(KDuint32(h.stride) >> shift);
    case KD_IMAGE_FORMAT_ATX: return h.format;
    case KD_IMAGE_BITSPERPIXEL_ATX: return h.bitsPerPixel;
    case KD_IMAGE_LEVELS_ATX: return h.levels;
    case KD_IMAGE_DATASIZE_ATX: return h.dataSize;
    case KD_IMAGE_ALPHA_ATX: return h.alpha;
    case KD_IMAGE_BUFFEROFFSET_ATX:
    {
        // Past 32 levels every term is 0, so the sum stops there.
        KDuint64 offset = 0;
        // Adds up the levels before the one asked for, each rounded up to whole bytes. For 32 x 32
        // at 4 bits, level 2 starts at 512 + 128 = 640. The result is capped at the largest KDint.
        for (KDint i = 0; i < level && i < 32; ++i)
            offset += (KDuint64(KDuint32(h.width) >> i) * (KDuint32(h.height) >> i) * KDuint32(h.bitsPerPixel) + 7) / 8;
        return static_cast<KDint>(offset < 0x7FFFFFFF ? offset : 0x7FFFFFFF);
    }
    default: kdSetError(KD_EINVAL); return 0;
    }
}

void* kdEncodePngATX(const void* pixels, KDint width, KDint height, KDint channels, KDsize* length)
{
    KDuint64 bytes = 0;
    if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
        !kd::ImageFits(KDuint64(width), KDuint64(height), KDuint64(channels) * 8, &bytes))
    {
        kdSetError(KD_EINVAL);
        return nullptr;
    }
    const std::vector<uint8_t> file = png::EncodePng(static_cast<const uint8_t*>(pixels), width, height, channels);
    // An empty result from the encoder is reported as KD_ENOMEM, like a failed allocation.
    void* out = file.empty() ? nullptr : kdMalloc(file.size());
    if (!out)
    {
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    // The vector frees its memory on return, so the caller gets a kdMalloc copy, to be released
    // with kdFreeEncodedPngATX.
    std::memcpy(out, file.data(), file.size());
    if (length)
        *length = file.size();
    return out;
}

void kdFreeEncodedPngATX(void* png)
{
    kdFree(png);
}
