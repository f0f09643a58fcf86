/*
 * Reads the image resources section into ctx.resources and ctx.alphaChannels. ReadImageResources
 * bounds the section, ReadResourceBlocks walks its entries, and ReadResource decodes those that
 * are known and wanted for the current load kind. Each decoded entry gets its own BlockLimit, so
 * its reader can stop early or meet short data without disturbing the next entry. The three
 * alpha-channel resources share one array, sized by whichever comes first, and the has flags
 * record which resources were met.
 */
#include "Corvane/Core/Psd/Psd.h"

#include "Corvane/Core/Psd/PsdReader.h"
#include "Corvane/Core/Psd/PsdThumbnail.h"

#include <algorithm>
#include <cstring>

namespace psd
{

namespace
{

enum EResourceId : uint16_t
{
    RES_RESOLUTION = 1005,
    RES_ALPHA_NAMES = 1006,
    RES_DISPLAY_INFO = 1007,
    RES_CAPTION = 1008,
    RES_TARGET_LAYER = 1024,
    RES_LAYER_GROUPS = 1026,
    RES_THUMBNAIL_OLD = 1033,
    RES_THUMBNAIL = 1036,
    RES_GLOBAL_ANGLE = 1037,
    RES_UNICODE_ALPHA_NAMES = 1045,
    RES_INDEXED_COLOR_COUNT = 1046,
    RES_TRANSPARENCY_INDEX = 1047,
    RES_GLOBAL_ALTITUDE = 1049,
    RES_ALPHA_IDENTIFIERS = 1053,
    RES_VERSION_INFO = 1057,
};

// Chooses by load kind what is worth decoding; the rest is stepped over by its size. LOAD_LAYERS
// accepts ids it has never heard of, so this is used together with IsKnown.
bool IsDecoded(ELoadKind kind, uint16_t id)
{
    switch (kind)
    {
    case LOAD_LAYERS:
        return id != RES_THUMBNAIL_OLD && id != RES_THUMBNAIL;
    case LOAD_MERGED:
        return id == RES_ALPHA_NAMES || id == RES_UNICODE_ALPHA_NAMES || id == RES_ALPHA_IDENTIFIERS;
    case LOAD_THUMBNAIL:
        return id == RES_THUMBNAIL_OLD || id == RES_THUMBNAIL;
    default:
        return true;
    }
}

uint32_t BigEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Reads the rest of the block into a buffer; -4 when it cannot be held.
int ReadBlockData(Context& ctx, const BlockLimit& block, Array<uint8_t>& data)
{
    // The block is already cut to the section, so a wildly large size in an entry cannot ask for
    // more memory than the section is long.
    if (!data.Allocate(size_t(block.Remaining())))
        return STATUS_NO_MEMORY;
    const int64_t got = ReadBytes(ctx, data.Data(), int64_t(data.Size()));
    if (got < int64_t(data.Size()))
    {
        // A block cut by the end of the file: keep what arrived.
        Array<uint8_t> shorter;
        if (!shorter.Allocate(size_t(got)))
            return STATUS_NO_MEMORY;
        std::copy_n(data.Data(), size_t(got), shorter.Data());
        data = std::move(shorter);
    }
    return STATUS_OK;
}

// The first of the three alpha-channel resources fixes the number of alpha channels.
int EnsureAlphaChannels(Context& ctx, size_t count)
{
    // Later resources keep the existing array even if they list a different number, so their
    // readers must cope with more or fewer entries than channels. A count of 0 leaves the decision
    // to the next resource.
    if (!ctx.alphaChannels.Empty() || count == 0)
        return STATUS_OK;
    if (!ctx.alphaChannels.Allocate(count))
        return STATUS_NO_MEMORY;
    // The colour channels are what remains after the alpha channels: 5 channels with 1 alpha leave
    // 4. Capping count at the channel total keeps the result from going below 0.
    const int colour = int(ctx.header.channels) - int(std::min<size_t>(count, ctx.header.channels));
    ctx.colorChannelCount = int16_t(colour);
    return STATUS_OK;
}

// The names are length-prefixed byte strings laid end to end. One pass counts them to size the
// channel array, a second copies them.
int ReadAlphaNames(Context& ctx, const Array<uint8_t>& data)
{
    const size_t size = data.Size();
    size_t count = 0;
    if (size >= 2)
    {
        for (size_t at = 0;;)
        {
            ++count;
            at += 1 + data[at];
            // A single leftover byte is not counted as a name. In the 7 bytes 3 A b c 2 x y, the
            // position moves from 0 to 4, then to 7, giving 2 names.
            if (at + 1 >= size)
                break;
        }
    }
    if (const int status = EnsureAlphaChannels(ctx, count))
        return status;
    size_t at = 0;
    for (AlphaChannel& channel : ctx.alphaChannels)
    {
        if (at >= size)
            break;
        // The length byte may promise more than the data holds, so the copy is cut to the rest. Up
        // to 255 bytes and a terminator are written, so channel.name needs room for 256.
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        std::memcpy(channel.name, data.Data() + at + 1, length);
        channel.name[length] = 0;
        // Advances by the stored length, not the cut one; after a truncated name the position is
        // past the end and the loop stops.
        at += 1 + size_t(data[at]);
    }
    ctx.resources.hasAlphaNames = true;
    return STATUS_OK;
}

// Each name is a 32-bit count followed by that many 2-byte units, so a count of 3 takes 4 + 6 = 10
// bytes. As with the byte names, counting comes before copying.
int ReadUnicodeAlphaNames(Context& ctx, const Array<uint8_t>& data)
{
    const size_t size = data.Size();
    size_t count = 0;
    for (size_t at = 0; at < size; at += 4 + 2 * size_t(BigEndian32(data.Data() + at)))
    {
        ++count;
        // This test has to precede the loop's increment, which reads four bytes at the current
        // position.
        if (at + 4 > size)
            break;
    }
    if (const int status = EnsureAlphaChannels(ctx, count))
        return status;
    size_t at = 0;
    for (AlphaChannel& channel : ctx.alphaChannels)
    {
        if (at + 4 > size)
            break;
        const uint32_t units = BigEndian32(data.Data() + at);
        at += 4;
        const size_t kept = std::min<size_t>(units, (size - at) / 2);
        if (!channel.unicodeName.Allocate(kept))
            return STATUS_NO_MEMORY;
        // The units are copied as raw bytes, so they keep the byte order of the file.
        if (kept > 0)
            std::memcpy(channel.unicodeName.Data(), data.Data() + at, kept * 2);
        channel.unicodeLength = int32_t(kept);
        at += 2 * size_t(units);
    }
    ctx.resources.hasUnicodeAlphaNames = true;
    return STATUS_OK;
}

int ReadAlphaIdentifiers(Context& ctx, const Array<uint8_t>& data)
{
    const size_t count = data.Size() / 4;
    if (const int status = EnsureAlphaChannels(ctx, count))
        return status;
    // The array may have been sized by an earlier resource, so the loop is bounded by both counts.
    // Bytes after the last whole identifier are ignored.
    for (size_t i = 0; i < std::min(count, ctx.alphaChannels.Size()); ++i)
        ctx.alphaChannels[i].identifier = int32_t(BigEndian32(data.Data() + 4 * i));
    ctx.resources.hasAlphaIdentifiers = true;
    return STATUS_OK;
}

// A 32-bit count of UTF-16 code units, kept as stored.
int ReadUnicodeString(Context& ctx, const BlockLimit& block, Array<uint16_t>& out)
{
    const uint32_t units = uint32_t(ReadInt(ctx));
    // The count is treated as unsigned, then limited to the whole units left in the block, so a
    // damaged count cannot cause a huge allocation.
    const int64_t kept = std::min<int64_t>(units, block.Remaining() / 2);
    if (!out.Allocate(size_t(kept)))
        return STATUS_NO_MEMORY;
    ReadBytes(ctx, out.Data(), kept * 2);
    return STATUS_OK;
}

// Both thumbnail ids end up here, so a second thumbnail replaces the first; the old pixels and
// their size are dropped before the header is read.
int ReadThumbnail(Context& ctx, const BlockLimit& block)
{
    Thumbnail& t = ctx.resources.thumbnail;
    t.pixels.Release();
    t.pixelWidth = t.pixelHeight = 0;
    t.format = ReadInt(ctx);
    t.width = ReadInt(ctx);
    t.height = ReadInt(ctx);
    t.rowBytes = ReadInt(ctx);
    t.totalSize = ReadInt(ctx);
    t.compressedSize = ReadInt(ctx);
    t.bitsPerPixel = ReadShort(ctx);
    t.planes = ReadShort(ctx);
    // A negative compressedSize turns into a large unsigned value and is then cut to what the
    // block has left after the 28 header bytes.
    const int64_t stored = std::min<int64_t>(uint32_t(t.compressedSize), block.Remaining());
    t.present = true;
    if (t.format == 0)
        return SkipRawThumbnail(t, stored, ctx);
    // Any format other than 0 is tried as JPEG. Statuses other than the two cases handled below,
    // such as lack of memory, are passed on and end the load.
    const int status = DecodeJpegThumbnail(t, stored, ctx);
    if (status == STATUS_BAD_THUMBNAIL || (status == STATUS_OK && t.pixels.Empty()))
    {
        // Nothing above the decoder shows the thumbnail: a broken one is no thumbnail, not a broken file.
        t.pixels.Release();
        t.pixelWidth = t.pixelHeight = 0;
        t.present = false;
        return STATUS_OK;
    }
    return status;
}

// Fields are read in file order, so the statements cannot be rearranged. If the block is too
// short, the missing numbers come out as 0, and bytes left unread are passed over by
// ReadResourceBlocks.
int ReadResource(Context& ctx, uint16_t id, const BlockLimit& block)
{
    ImageResources& r = ctx.resources;
    Array<uint8_t> data;
    switch (id)
    {
    case RES_RESOLUTION:
        // The value is 16.16 fixed point: a stored 4718592 divided by 65536 is 72.
        r.horizontalResolution = float(ReadInt(ctx)) * (1.0f / 65536.0f);
        r.horizontalResolutionUnit = ReadShort(ctx);
        r.widthUnit = ReadShort(ctx);
        r.verticalResolution = float(ReadInt(ctx)) * (1.0f / 65536.0f);
        r.verticalResolutionUnit = ReadShort(ctx);
        r.heightUnit = ReadShort(ctx);
        r.hasResolution = true;
        return STATUS_OK;
    case RES_ALPHA_NAMES:
    case RES_UNICODE_ALPHA_NAMES:
    case RES_ALPHA_IDENTIFIERS:
        if (const int status = ReadBlockData(ctx, block, data))
            return status;
        if (id == RES_ALPHA_NAMES)
            return ReadAlphaNames(ctx, data);
        if (id == RES_UNICODE_ALPHA_NAMES)
            return ReadUnicodeAlphaNames(ctx, data);
        return ReadAlphaIdentifiers(ctx, data);
    case RES_DISPLAY_INFO:
        r.displayColor = ReadColor(ctx);
        r.displayOpacity = ReadShort(ctx);
        r.displayKind = ReadByte(ctx);
        ReadByte(ctx);
        r.hasDisplayInfo = true;
        return STATUS_OK;
    case RES_CAPTION:
    {
        const uint8_t length = ReadByte(ctx);
        // Length is a single byte, so at most 255 characters arrive and the terminator below needs
        // a 256th place. It is set at the count actually read, which may be less than length.
        const int64_t got = std::max<int64_t>(0, ReadBytes(ctx, r.caption, length));
        r.caption[got] = 0;
        r.hasCaption = true;
        return STATUS_OK;
    }
    case RES_TARGET_LAYER:
        r.targetLayerIndex = ReadShort(ctx);
        r.hasTargetLayer = true;
        return STATUS_OK;
    case RES_LAYER_GROUPS:
        // One 16-bit id for each pair of bytes in the block; an odd last byte is left for the
        // caller to skip.
        if (!r.layerGroupIds.Allocate(size_t(block.Remaining() / 2)))
            return STATUS_NO_MEMORY;
        for (int16_t& groupId : r.layerGroupIds)
            groupId = ReadShort(ctx);
        r.hasLayerGroups = true;
        return STATUS_OK;
    case RES_THUMBNAIL_OLD:
    case RES_THUMBNAIL:
        return ReadThumbnail(ctx, block);
    case RES_GLOBAL_ANGLE:
        r.globalLightAngle = ReadInt(ctx);
        return STATUS_OK;
    case RES_INDEXED_COLOR_COUNT:
        // The cast keeps large counts positive: FF FF is 65535, not -1.
        r.indexedColorCount = uint16_t(ReadShort(ctx));
        r.hasIndexedColorCount = true;
        return STATUS_OK;
    case RES_TRANSPARENCY_INDEX:
        // Read as unsigned, so a stored FF FF becomes 65535, which no 8-bit index equals, and
        // stays distinct from the -1 that ApplyIndexedDefaults sets.
        r.transparencyIndex = uint16_t(ReadShort(ctx));
        r.hasTransparencyIndex = true;
        return STATUS_OK;
    case RES_GLOBAL_ALTITUDE:
        r.globalLightAltitude = ReadInt(ctx);
        return STATUS_OK;
    case RES_VERSION_INFO:
        r.version = ReadInt(ctx);
        r.hasRealMergedData = ReadBool(ctx);
        // Each string takes a variable number of bytes, so fileVersion can only be found by
        // reading both names first.
        if (const int status = ReadUnicodeString(ctx, block, r.writerName))
            return status;
        if (const int status = ReadUnicodeString(ctx, block, r.readerName))
            return status;
        r.fileVersion = ReadInt(ctx);
        r.hasVersionInfo = true;
        return STATUS_OK;
    default:
        return STATUS_OK;
    }
}

// Must list the same ids as the switch in ReadResource: an id handled there but absent here would
// be skipped without notice.
bool IsKnown(uint16_t id)
{
    switch (id)
    {
    case RES_RESOLUTION:
    case RES_ALPHA_NAMES:
    case RES_DISPLAY_INFO:
    case RES_CAPTION:
    case RES_TARGET_LAYER:
    case RES_LAYER_GROUPS:
    case RES_THUMBNAIL_OLD:
    case RES_THUMBNAIL:
    case RES_GLOBAL_ANGLE:
    case RES_UNICODE_ALPHA_NAMES:
    case RES_INDEXED_COLOR_COUNT:
    case RES_TRANSPARENCY_INDEX:
    case RES_GLOBAL_ALTITUDE:
    case RES_ALPHA_IDENTIFIERS:
    case RES_VERSION_INFO:
        return true;
    default:
        return false;
    }
}

// Indexed files without resources 1046/1047 use the whole colour table and no transparent index.
void ApplyIndexedDefaults(Context& ctx)
{
    ImageResources& r = ctx.resources;
    if (!r.hasIndexedColorCount)
        r.indexedColorCount = ctx.colorCount;
    if (!r.hasTransparencyIndex)
        r.transparencyIndex = -1;
}

int ReadResourceBlocks(Context& ctx, const BlockLimit& section)
{
    // Each pass either consumes a signature or returns, so the loop ends. Too few bytes for a
    // signature read as 0 and give STATUS_BAD_RESOURCE_SIGNATURE.
    while (section.Remaining() > 0)
    {
        if (uint32_t(ReadInt(ctx)) != FourCC("8BIM"))
            return STATUS_BAD_RESOURCE_SIGNATURE;
        const uint16_t id = uint16_t(ReadShort(ctx));
        const uint8_t nameLength = ReadByte(ctx);
        // The name with its length byte is padded to an even size.
        SkipBytes(ctx, nameLength + ((nameLength & 1) ? 0 : 1));
        const uint32_t size = uint32_t(ReadInt(ctx));
        const int64_t dataStart = ctx.bytesConsumed;
        // Data is padded to an even size too, so a size of 5 occupies 6 bytes. Widening to 64 bits
        // first keeps the largest sizes from wrapping.
        const int64_t padded = int64_t(size) + (size & 1);
        if (size != 0 && IsKnown(id) && IsDecoded(ctx.loadKind, id))
        {
            BlockLimit block(ctx, size);
            if (const int status = ReadResource(ctx, id, block))
                return status;
        }
        // Runs after the inner BlockLimit has gone, because under that limit the padding byte
        // could not be skipped. This also passes over entries that were not decoded or not read to
        // their end, and does not go beyond the section.
        SkipTo(ctx, std::min(dataStart + padded, section.End()));
    }
    return STATUS_OK;
}

} // namespace

int ReadImageResources(Context& ctx)
{
    const int32_t length = ReadInt(ctx);
    if (length > 0)
    {
        // A section longer than the rest of the file is rejected before any entry is read.
        if (length > BytesLeftInFile(ctx))
            return STATUS_FORMAT;
        // Set before the entries are read so that the two light resources can overwrite them.
        // Without a section these values are not touched.
        ctx.resources.globalLightAngle = 30;
        ctx.resources.globalLightAltitude = 30;
        int status;
        {
            BlockLimit section(ctx, length);
            status = ReadResourceBlocks(ctx, section);
        }
        if (status != STATUS_OK)
            return status;
    }
    ApplyIndexedDefaults(ctx);
    return STATUS_OK;
}

// Releases the array only; colorChannelCount keeps the value derived from it.
void FreeAlphaChannels(Context& ctx)
{
    ctx.alphaChannels.Release();
}

// Gives back the buffers, while the has flags and plain numbers in ctx.resources stay as they were
// read.
void FreeImageResources(Context& ctx)
{
    ImageResources& r = ctx.resources;
    r.layerGroupIds.Release();
    r.thumbnail.pixels.Release();
    r.writerName.Release();
    r.readerName.Release();
    FreeAlphaChannels(ctx);
}

} // namespace psd
