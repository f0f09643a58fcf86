#pragma once

// The layer's image API: a stream or a file is mapped, the first codec that accepts the data (PVR,
// PNG, JPEG, TGA, in that order) reads its header and decodes it, and the pixels are converted to
// the format the caller asks for. Failures return null (or 0) with the thread's last error set.
//
// Content notes: palette and interlaced PNGs are refused; grey, 1-bit and 16-bit pictures cannot
// be converted to RGBA (KD_EILSEQ), so pictures meant for textures are 8-bit RGB or RGBA.

#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/kd.h"

// Pixel formats.
#define KD_IMAGE_FORMAT_RGBA8888_ATX 121
#define KD_IMAGE_FORMAT_RGB888_ATX 128
#define KD_IMAGE_FORMAT_BGRA8888_ATX 132
#define KD_IMAGE_FORMAT_LUM8_ATX 134
#define KD_IMAGE_FORMAT_LUMALPHA88_ATX 135
#define KD_IMAGE_FORMAT_RGBA5551_ATX 130 // the TGA 16-bit value shifted left by one, lowest bit set
#define KD_IMAGE_FORMAT_ALPHA1_ATX 142   // one bit per pixel
// Some of the PVR-only codes; they keep the file's own pixels.
#define KD_IMAGE_FORMAT_DXT1_ATX 123
#define KD_IMAGE_FORMAT_DXT3_ATX 124
#define KD_IMAGE_FORMAT_DXT5_ATX 125
#define KD_IMAGE_FORMAT_PVRTC2_ATX 126
#define KD_IMAGE_FORMAT_PVRTC4_ATX 127
#define KD_IMAGE_FORMAT_RGB565_ATX 129
#define KD_IMAGE_FORMAT_RGBA4444_ATX 131

// Attributes of the queries.
#define KD_IMAGE_POINTER_FILEDATA_ATX 111
#define KD_IMAGE_POINTER_BUFFER_ATX 112
#define KD_IMAGE_WIDTH_ATX 113
#define KD_IMAGE_HEIGHT_ATX 114
#define KD_IMAGE_FORMAT_ATX 115
#define KD_IMAGE_STRIDE_ATX 116
#define KD_IMAGE_BITSPERPIXEL_ATX 117
#define KD_IMAGE_LEVELS_ATX 118
#define KD_IMAGE_DATASIZE_ATX 119
#define KD_IMAGE_BUFFEROFFSET_ATX 120
#define KD_IMAGE_ALPHA_ATX 141

// What a codec fills when it accepts the data.
struct KDImageHeaderATX
{
    void* state;
    KDint32 width;
    KDint32 height;
    KDint32 format;
    KDint32 stride;
    KDint32 bitsPerPixel;
    KDint32 levels;
    KDint32 dataSize;
    KDint32 alpha;
};

struct KDImageCodecATX
{
    const KDchar* name;
    // 0, or a layer error code.
    KDint (*open)(KDImageHeaderATX* header, const void* data, KDsize size);
    // Frees what the codec made for the pixels it handed out.
    KDint (*close)(KDImageHeaderATX* header, void* pixels);
    // 0 with *pixels set, or an error code.
    KDint (*decode)(KDImageHeaderATX* header, void** pixels);
};

struct KDImageATX
{
    const KDImageCodecATX* codec; // null once the pixels were converted
    KDImageHeaderATX header;
    KDFile* stream;
    KDboolean ownsStream;
    void* mapped;
    void* pixels;
    // Set when the layer allocated the pixels itself (a conversion); a codec's pixels go back
    // through its close, and a PVR's point into the mapping.
    KDboolean ownsPixels;
};

KDImageATX* kdGetImageInfoATX(const KDchar* pathname);
KDImageATX* kdGetImageInfoFromStreamATX(KDFile* file);
KDImageATX* kdGetImageATX(const KDchar* pathname, KDint format, KDint flags);
KDImageATX* kdGetImageFromStreamATX(KDFile* file, KDint format, KDint flags);
// Converts to the format (0 or the image's own returns it unchanged); the image given is freed
// whenever the result differs, also when the conversion fails.
KDImageATX* kdConvertImageATX(KDImageATX* image, KDint format);
void kdFreeImageATX(KDImageATX* image);
void* kdGetImagePointerATX(KDImageATX* image, KDint attr);
KDint kdGetImageIntATX(KDImageATX* image, KDint attr);
KDint kdGetImageLevelIntATX(KDImageATX* image, KDint attr, KDint level);

// The pixels (8-bit, 1 to 4 channels) as a PNG file in kdMalloc'd memory; its length in *length
// when asked. Null with KD_EINVAL for a bad size or channel count, KD_ENOMEM when out of memory.
void* kdEncodePngATX(const void* pixels, KDint width, KDint height, KDint channels, KDsize* length);
void kdFreeEncodedPngATX(void* png);

namespace kd
{

// The codecs in the order they are tried: pvr, png, jpg, tga.
extern const KDImageCodecATX* const kImageCodecs[4];

// The largest side and the most pixel bytes the layer takes, so that a hostile header cannot ask
// for a huge buffer.
constexpr KDuint64 kMaxImageSide = 16384;
constexpr KDuint64 kMaxImageBytes = KDuint64(256) << 20;

// The bytes of height rows of width pixels of bits each, rows padded to whole bytes, into *bytes;
// false when a side or the total is over the limits above.
bool ImageFits(KDuint64 width, KDuint64 height, KDuint64 bits, KDuint64* bytes);

} // namespace kd
