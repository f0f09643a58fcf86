#include "Corvane/Core/Psd/Psd.h"

#include "Corvane/Core/Psd/PsdPixels.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace psd
{

namespace
{

// Deflate turns at most this many output bytes into one input byte; run-length rows 64.
constexpr size_t MAX_ZIP_RATIO = 1032;
constexpr size_t MAX_RLE_RATIO = 64;

bool CheckedMultiply(size_t a, size_t b, size_t& out)
{
    if (a != 0 && b > std::numeric_limits<size_t>::max() / a)
        return false;
    out = a * b;
    return true;
}

// Whether stored bytes of a compression can possibly fill size bytes of planes.
bool CanFill(int compression, size_t stored, size_t size)
{
    switch (compression)
    {
    case 0:
        return stored >= size;
    case 1:
        return size / MAX_RLE_RATIO <= stored;
    default:
        return size / MAX_ZIP_RATIO <= stored;
    }
}

// The planes' roles: the first colour planes in the mode's order, and the plane after them as
// transparency when there is exactly one more (the fourth, black, plane for multichannel). zero is
// a plane of zeros for the colour planes there are not.
Planes PlaneRoles(int32_t mode, const uint8_t* planes, size_t planeBytes, int colorPlanes,
                  const uint8_t* zero, size_t pixels)
{
    Planes set;
    set.zero = zero;
    set.count = pixels;
    const int modePlanes = ColourPlaneCount(mode);
    for (int i = 0; i < std::min(colorPlanes, modePlanes); ++i)
        set.colour[i] = planes + size_t(i) * planeBytes;
    const bool transparency = mode != MODE_BITMAP && mode != MODE_INDEXED && colorPlanes == modePlanes + 1;
    if (transparency)
        set.alpha = planes + size_t(modePlanes) * planeBytes;
    return set;
}

// Converts the planes of a picture into out (zero-filled); pairs without a conversion stay so.
void Convert(const PixelFormat& f, const Planes& planes, uint32_t* out)
{
    if (!UnsupportedCombination(f.mode, f.depth))
        CombinePlanes(f, planes, out);
}

// Decodes every plane of the image data into planes (channels x planeBytes, zero-filled);
// complete is false when the stored bytes fall short of the planes (a truncated file).
int DecodeImagePlanes(Context& ctx, int compression, Array<uint8_t>& planes, size_t planeBytes, int channels,
                      bool& complete)
{
    const size_t size = planeBytes * size_t(channels);
    const size_t stored = size_t(BytesLeftInFile(ctx));
    complete = CanFill(compression, stored, size);
    if (!complete)
        return STATUS_OK;
    if (compression == 0)
    {
        complete = ReadBytes(ctx, planes.Data(), int64_t(size)) == int64_t(size);
        return STATUS_OK;
    }
    Array<uint8_t> buffer;
    if (!buffer.Allocate(stored))
        return STATUS_NO_MEMORY;
    ReadBytes(ctx, buffer.Data(), int64_t(stored));
    const int32_t width = ctx.header.width;
    const int32_t height = ctx.header.height;
    switch (compression)
    {
    case 1:
    {
        const size_t rows = size_t(height) * size_t(channels);
        if (rows * 2 > stored)
        {
            complete = false;
            return STATUS_OK;
        }
        const uint8_t* data = buffer.Data() + rows * 2;
        for (int c = 0; c < channels && complete; ++c)
            complete = DecodeRleRows(buffer.Data() + size_t(c) * size_t(height) * 2, height, data,
                                     buffer.Data() + stored, planes.Data() + size_t(c) * planeBytes,
                                     planeBytes) == STATUS_OK;
        return STATUS_OK;
    }
    case 2:
        return Unzip(buffer.Data(), stored, planes.Data(), size);
    default:
        // One stream for all planes; the prediction runs along rows of the document's width.
        return UnzipWithPrediction(buffer.Data(), stored, planes.Data(), size, width, ctx.header.depth);
    }
}

void CopyAlphaPlanes(Context& ctx, const uint8_t* planes, size_t planeBytes)
{
    const int first = std::max<int>(ctx.colorChannelCount, 0);
    const size_t pixels = size_t(ctx.header.width) * size_t(ctx.header.height);
    const int depth = ctx.header.depth;
    for (int c = first; c < int(ctx.header.channels); ++c)
    {
        const size_t index = size_t(c - first);
        if (index >= ctx.alphaChannels.Size() || !ctx.alphaChannels[index].pixels.Allocate(pixels))
            continue;
        const uint8_t* plane = planes + size_t(c) * planeBytes;
        uint8_t* out = ctx.alphaChannels[index].pixels.Data();
        if (depth == 8)
            std::memcpy(out, plane, pixels);
        else if (depth == 16)
            for (size_t i = 0; i < pixels; ++i)
                out[i] = plane[2 * i];
        // Bitmap files have no alpha planes worth keeping; a depth-1 plane stays zero.
    }
}

// A flat file's only layer record, made from the composite: one channel per plane role, full
// blending ranges, the pixels moved (kind 2) or copied (kind 0).
int MakeCompositeLayer(Context& ctx, const Planes& roles)
{
    Array<LayerRecord> layers;
    if (!layers.Allocate(1))
        return STATUS_NO_MEMORY;
    LayerRecord& layer = layers[0];
    layer.type = LAYER_NORMAL;
    layer.bottom = ctx.header.height;
    layer.right = ctx.header.width;
    layer.width = ctx.header.width;
    layer.height = ctx.header.height;

    int16_t ids[5];
    int16_t count = 0;
    for (int i = 0; i < 4; ++i)
        if (roles.colour[i])
            ids[count++] = int16_t(i);
    if (roles.alpha)
        ids[count++] = -1;
    if (!layer.channels.Allocate(size_t(count)))
        return STATUS_NO_MEMORY;
    layer.channelCount = count;
    for (int16_t i = 0; i < count; ++i)
        layer.channels[size_t(i)].id = ids[i];

    BlendingRanges& ranges = layer.blendingRanges;
    const uint16_t full[4] = {0, 65535, 0, 65535}; // source and destination, black to white
    std::copy(full, full + 4, ranges.composite);
    ranges.count = count;
    for (int k = 0; k < 4; ++k)
    {
        if (!ranges.values[k].Allocate(size_t(count)))
            return STATUS_NO_MEMORY;
        std::fill(ranges.values[k].begin(), ranges.values[k].end(), full[k]);
    }

    if (ctx.loadKind == LOAD_LAYERS)
        layer.pixels = std::move(ctx.composite);
    else
    {
        if (!layer.pixels.Allocate(ctx.composite.Size()))
            return STATUS_NO_MEMORY;
        std::copy(ctx.composite.begin(), ctx.composite.end(), layer.pixels.begin());
    }
    ctx.layers = std::move(layers);
    ctx.layerCount = 1;
    return STATUS_OK;
}

} // namespace

int ReadImageData(Context& ctx)
{
    if (ctx.loadKind == LOAD_THUMBNAIL || (ctx.loadKind == LOAD_LAYERS && ctx.layerCount > 0))
        return STATUS_OK;

    const Header& h = ctx.header;
    const size_t planeBytes = PlaneBytes(h.width, h.height, h.depth);
    size_t size = 0;
    if (!CheckedMultiply(planeBytes, h.channels, size))
        return STATUS_FORMAT;
    const int compression = uint16_t(ReadShort(ctx));
    if (compression > 3)
        return STATUS_BAD_COMPRESSION;
    if (size == 0)
        return STATUS_OK; // an empty document has no composite

    Array<uint8_t> planes; // the stored planes, then one of zeros
    bool complete = false;
    if (CanFill(compression, size_t(BytesLeftInFile(ctx)), size))
    {
        // Raw and run-length planes are written whole (or dropped); zip ones may inflate short.
        const bool zip = compression >= 2;
        if (size + planeBytes < size ||
            !(zip ? planes.Allocate(size + planeBytes) : planes.AllocateForOverwrite(size + planeBytes)))
            return STATUS_NO_MEMORY;
        std::memset(planes.Data() + size, 0, planeBytes);
        const int status = DecodeImagePlanes(ctx, compression, planes, planeBytes, h.channels, complete);
        if (status != STATUS_OK)
            return status;
    }
    // A truncated composite is left out; the layers are what the file is read for.
    if (!complete)
        return STATUS_OK;

    const size_t pixels = size_t(h.width) * size_t(h.height);
    const bool supported = !UnsupportedCombination(h.mode, h.depth);
    if (!(supported ? ctx.composite.AllocateForOverwrite(pixels) : ctx.composite.Allocate(pixels)))
        return STATUS_NO_MEMORY;
    const int colorPlanes = std::clamp<int>(ctx.colorChannelCount, 0, h.channels);
    const Planes roles =
        PlaneRoles(h.mode, planes.Data(), planeBytes, colorPlanes, planes.Data() + size, pixels);
    Convert(DocumentFormat(ctx, h.width, h.height), roles, ctx.composite.Data());
    CopyAlphaPlanes(ctx, planes.Data(), planeBytes);

    if (ctx.layerCount == 0 && (ctx.loadKind == LOAD_ALL || ctx.loadKind == LOAD_LAYERS))
        return MakeCompositeLayer(ctx, roles);
    return STATUS_OK;
}

void FreeImageData(Context& ctx)
{
    ctx.composite.Release();
}

// [SECTION] Patterns

namespace
{

// Planes a pattern of a colour mode carries (colour planes and transparency).
size_t PatternPlanes(int32_t mode)
{
    switch (mode)
    {
    case MODE_GRAYSCALE:
    case MODE_DUOTONE:
        return 2;
    case MODE_RGB:
    case MODE_MULTICHANNEL:
    case MODE_LAB:
        return 4;
    case MODE_CMYK:
        return 5;
    default:
        return 1;
    }
}

bool GrowPatterns(Context& ctx)
{
    if (size_t(ctx.patternCount) < ctx.patterns.Size())
        return true;
    Array<PatternRecord> grown;
    if (!grown.Allocate(ctx.patterns.Empty() ? 4 : ctx.patterns.Size() * 2))
        return false;
    std::move(ctx.patterns.begin(), ctx.patterns.end(), grown.begin());
    ctx.patterns = std::move(grown);
    return true;
}

struct PatternPlanesBuffer
{
    Array<uint8_t> planes;
    size_t planeBytes = 0;
    size_t capacity = 0; // planes made room for
    int32_t decoded = 0;
    int32_t depth = 0; // of the first written entry
};

// The channel entries of a pattern, up to the end of its record.
int ReadPatternChannels(Context& ctx, PatternRecord& p, const BlockLimit& record, PatternPlanesBuffer& buf)
{
    const int32_t entries = ReadInt(ctx);
    bool first = true;
    Array<uint8_t> stored;
    // The record may claim to reach past the end of the file, where reads no longer advance.
    for (int32_t e = 0; e < entries && record.Remaining() > 12 && BytesLeftInFile(ctx) > 12; ++e)
    {
        const int32_t written = ReadInt(ctx);
        const int64_t length = uint32_t(ReadInt(ctx));
        if (length < 23)
            continue;
        const int32_t depth = ReadInt(ctx);
        SkipBytes(ctx, 18); // a rectangle and a second depth
        const int compression = ReadByte(ctx);
        const int64_t dataLength = length - 23;
        if (written != 1)
        {
            SkipBytes(ctx, dataLength);
            continue;
        }
        if (first)
        {
            first = false;
            buf.depth = depth;
            buf.planeBytes = PlaneBytes(p.width, p.height, ctx.header.depth);
            buf.capacity = PatternPlanes(p.mode);
            size_t size = 0; // the planes, then one of zeros
            if (!CheckedMultiply(buf.planeBytes, buf.capacity + 1, size) || !buf.planes.Allocate(size))
                return STATUS_NO_MEMORY;
        }
        if (dataLength > record.Remaining())
            return STATUS_PREMATURE_END;
        if (!stored.Allocate(size_t(dataLength)))
            return STATUS_NO_MEMORY;
        if (ReadBytes(ctx, stored.Data(), dataLength) != dataLength)
            return STATUS_PREMATURE_END;
        if (compression > 3)
            return STATUS_BAD_COMPRESSION;
        if (size_t(buf.decoded) >= buf.capacity)
            continue; // more planes than the mode has room for
        uint8_t* plane = buf.planes.Data() + size_t(buf.decoded) * buf.planeBytes;
        if (buf.planeBytes > 0)
        {
            Geometry g;
            g.rows = p.height;
            g.rowSamples = p.width;
            g.bytes = buf.planeBytes;
            const int status = DecodeChannel(unsigned(compression), stored.Data(), stored.Size(), plane, g,
                                             ctx.header.depth);
            if (status != STATUS_OK)
                return status;
        }
        ++buf.decoded;
    }
    return STATUS_OK;
}

int ReadPatternBody(Context& ctx, PatternRecord& p, const BlockLimit& record)
{
    p.height = uint16_t(ReadShort(ctx));
    p.width = uint16_t(ReadShort(ctx));
    // A pattern cannot hold more pixels than its record could encode.
    const size_t pixels = size_t(p.width) * size_t(p.height);
    if (pixels / MAX_ZIP_RATIO > size_t(std::max<int64_t>(record.Remaining(), 0)))
        return STATUS_PREMATURE_END;

    const int64_t units = uint32_t(ReadInt(ctx));
    if (!p.name.Allocate(size_t(std::clamp<int64_t>(units, 0, record.Remaining() / 2))))
        return STATUS_NO_MEMORY;
    ReadBytes(ctx, p.name.Data(), int64_t(p.name.Size()) * 2);
    SkipBytes(ctx, (units - int64_t(p.name.Size())) * 2);
    const uint8_t idLength = ReadByte(ctx);
    const int64_t got = std::max<int64_t>(0, ReadBytes(ctx, p.uniqueId, std::min<int>(idLength, 255)));
    p.uniqueId[got] = 0;
    SkipBytes(ctx, idLength - got);

    uint32_t palette[256] = {};
    if (p.mode == MODE_INDEXED)
    {
        uint8_t rgb[768] = {};
        ReadBytes(ctx, rgb, sizeof rgb);
        for (int i = 0; i < 256; ++i)
            palette[i] =
                0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }

    p.channelListVersion = ReadInt(ctx);
    ReadInt(ctx); // channel list length
    p.top = ReadInt(ctx);
    p.left = ReadInt(ctx);
    p.bottom = ReadInt(ctx);
    p.right = ReadInt(ctx);

    PatternPlanesBuffer buf;
    const int status = ReadPatternChannels(ctx, p, record, buf);
    if (status != STATUS_OK)
        return status;
    p.planeCount = buf.decoded;

    if (!p.pixels.Allocate(pixels))
        return STATUS_NO_MEMORY;
    const bool bitmapOk = p.mode != MODE_BITMAP || buf.depth == 1;
    if (pixels == 0 || buf.decoded == 0 || !bitmapOk)
        return STATUS_OK;
    PixelFormat f;
    f.mode = p.mode;
    f.depth = ctx.header.depth;
    f.width = p.width;
    f.height = p.height;
    f.colorTable = palette;
    f.colorCount = 256;
    f.transparentIndex = -1;
    Convert(f,
            PlaneRoles(p.mode, buf.planes.Data(), buf.planeBytes, buf.decoded,
                       buf.planes.Data() + buf.capacity * buf.planeBytes, pixels),
            p.pixels.Data());
    return STATUS_OK;
}

} // namespace

int ReadPatternRecord(Context& ctx)
{
    const int64_t length = uint32_t(ReadInt(ctx));
    // The next record starts the length rounded up to 4 after the length field.
    BlockLimit record(ctx, (length + 3) & ~int64_t(3));
    if (ReadInt(ctx) != 1)
        return STATUS_PATTERN_VERSION;
    if (!GrowPatterns(ctx))
        return STATUS_NO_MEMORY;
    PatternRecord& p = ctx.patterns[size_t(ctx.patternCount)];
    p = PatternRecord();
    p.mode = ReadInt(ctx);
    if (p.mode == 5 || p.mode == 6 || p.mode > 9 || p.mode < 0)
        return STATUS_BAD_COLOR_MODE;
    const int status = ReadPatternBody(ctx, p, record);
    if (status != STATUS_OK)
    {
        p = PatternRecord();
        return status;
    }
    ++ctx.patternCount;
    SkipTo(ctx, record.End());
    return STATUS_OK;
}

int ReadPatternBlock(Context& ctx, int64_t length)
{
    if (length < 4)
        return STATUS_OK;
    BlockLimit block(ctx, length);
    while (block.Remaining() > 3)
    {
        const int status = ReadPatternRecord(ctx);
        if (status != STATUS_OK)
            return status;
    }
    return STATUS_OK;
}

void FreePatterns(Context& ctx)
{
    ctx.patterns.Release();
    ctx.patternCount = 0;
}

} // namespace psd
