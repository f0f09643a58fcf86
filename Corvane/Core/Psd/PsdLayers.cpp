#include "Corvane/Core/Psd/Psd.h"

#include "Corvane/Core/Psd/PsdAdjustments.h"
#include "Corvane/Core/Psd/PsdColor.h"
#include "Corvane/Core/Psd/PsdDescriptor.h"
#include "Corvane/Core/Psd/PsdEffects.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace psd
{

namespace
{

// The fixed part of a layer record without channels: rectangle, channel count, signature, blend
// key, four flag bytes and the extra data length.
constexpr int64_t MIN_RECORD_BYTES = 34;
constexpr int64_t MASK_FIELDS_BYTES = 36;

int32_t BigEndian32(const uint8_t* b)
{
    return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
}

void SetMaskFlags(LayerMask& mask, uint8_t flags)
{
    mask.relative = flags & 1;
    mask.disabled = flags & 2;
    mask.inverted = flags & 4;
}

void ReadRectangle(const uint8_t* b, int32_t& top, int32_t& left, int32_t& bottom, int32_t& right)
{
    top = BigEndian32(b);
    left = BigEndian32(b + 4);
    bottom = BigEndian32(b + 8);
    right = BigEndian32(b + 12);
}

// A width or height from two edges, limited to the 32-bit range; negative for a reversed pair.
int32_t Extent(int32_t from, int32_t to)
{
    return int32_t(std::clamp<int64_t>(int64_t(to) - int64_t(from), INT32_MIN, INT32_MAX));
}

// Mask data of length 20 holds one rectangle. Any other length is read as the 36-byte form, whose
// second part describes the real mask of a layer that also has a vector mask; the user-mask
// channel keeps the first rectangle. Longer data is skipped after 36 bytes.
void ReadMaskData(Context& ctx, LayerMask& mask)
{
    const int32_t length = ReadInt(ctx);
    if (length <= 0)
        return;
    BlockLimit block(ctx, length);
    uint8_t b[MASK_FIELDS_BYTES] = {};
    ReadBytes(ctx, b, std::min<int64_t>(length, MASK_FIELDS_BYTES));
    ReadRectangle(b, mask.top, mask.left, mask.bottom, mask.right);
    mask.width = Extent(mask.left, mask.right);
    mask.height = Extent(mask.top, mask.bottom);
    mask.defaultColor = b[16];
    SetMaskFlags(mask, b[17]);
    if (length != 20)
    {
        mask.realFlags = b[18];
        mask.realDefaultColor = b[19];
        ReadRectangle(b + 20, mask.realTop, mask.realLeft, mask.realBottom, mask.realRight);
    }
    SkipTo(ctx, block.End());
}

int ReadBlendingRanges(Context& ctx, BlendingRanges& ranges)
{
    // Writers other than the original editor store no ranges at all (length 0); any other length
    // must hold the composite values and at least one channel entry.
    const int32_t length = ReadInt(ctx);
    if (length == 0)
        return STATUS_OK;
    if (length < 16)
        return STATUS_BLENDING_RANGES;
    BlockLimit block(ctx, length);
    for (uint16_t& v : ranges.composite)
        v = uint16_t(ReadShort(ctx));
    ranges.count = int32_t(std::min<int64_t>((length - 8) / 8, block.Remaining() / 8));
    for (Array<uint16_t>& values : ranges.values)
        if (!values.Allocate(size_t(ranges.count)))
            return STATUS_NO_MEMORY;
    for (int32_t i = 0; i < ranges.count; ++i)
        for (Array<uint16_t>& values : ranges.values)
            values[size_t(i)] = uint16_t(ReadShort(ctx));
    SkipTo(ctx, block.End());
    return STATUS_OK;
}

// A length byte, then the name; both together take a multiple of 4 bytes.
void ReadLayerName(Context& ctx, char (&name)[257])
{
    const uint8_t length = ReadByte(ctx);
    const int64_t stored = length | 3;
    const int64_t got = std::max<int64_t>(0, ReadBytes(ctx, name, stored));
    name[got] = 0;
    name[std::min<int64_t>(length, got)] = 0;
}

int ReadSectionDivider(Context& ctx, LayerRecord& layer, int64_t length)
{
    layer.sectionType = ReadInt(ctx);
    if (layer.sectionType == 3)
        layer.type = LAYER_GROUP_END;
    else if (layer.sectionType == 1 || layer.sectionType == 2)
        layer.type = LAYER_GROUP_START;
    if (length == 12)
    {
        if (uint32_t(ReadInt(ctx)) != FourCC("8BIM"))
            return STATUS_SECTION_SIGNATURE;
        layer.sectionBlendMode = ReadBlendModeKey(ctx);
    }
    return STATUS_OK;
}

int ReadUnicodeName(Context& ctx, LayerRecord& layer, const BlockLimit& block)
{
    const uint32_t count = uint32_t(ReadInt(ctx));
    const size_t units = size_t(std::min<int64_t>(count, block.Remaining() / 2));
    if (!layer.unicodeName.Allocate(units))
        return STATUS_NO_MEMORY;
    for (uint16_t& unit : layer.unicodeName)
        unit = uint16_t(ReadShort(ctx));
    return STATUS_OK;
}

// One additional-information block whose data starts at the current position; length is the
// padded data length, and block bounds the reads to it.
int ReadInfo(Context& ctx, LayerRecord& layer, uint32_t key, int64_t length, const BlockLimit& block)
{
    // An adjustment, fill or type block its reader cannot take is passed over: nothing above the
    // decoder uses them, and the layer's pixels still count.
    if (const InfoReader reader = FindAdjustmentReader(key))
    {
        const int status = reader(ctx, layer, length);
        return status == STATUS_NO_MEMORY ? status : STATUS_OK;
    }
    if (const EffectsReader reader = FindEffectsReader(key))
        return reader(ctx, layer, length);
    switch (key)
    {
    case FourCC("lsct"):
        return ReadSectionDivider(ctx, layer, length);
    case FourCC("luni"):
        return ReadUnicodeName(ctx, layer, block);
    case FourCC("lyid"):
        layer.layerId = ReadInt(ctx);
        break;
    case FourCC("lyvr"):
        layer.layerVersion = ReadInt(ctx);
        break;
    case FourCC("lnsr"):
        layer.nameSourceId = ReadInt(ctx);
        break;
    case FourCC("lspf"):
    {
        const int32_t flags = ReadInt(ctx);
        layer.protectTransparency = flags & 1;
        layer.protectComposite = flags & 2;
        layer.protectPosition = flags & 4;
        break;
    }
    case FourCC("lclr"):
    {
        uint8_t b[4] = {};
        ReadBytes(ctx, b, 4);
        ColorSpaceToArgb(layer.sheetColor, 0, int8_t(b[0]), int8_t(b[1]), int8_t(b[2]), int8_t(b[3]));
        break;
    }
    case FourCC("fxrp"):
        layer.referenceX = DoubleToInt(ReadDouble(ctx));
        layer.referenceY = DoubleToInt(ReadDouble(ctx));
        break;
    case FourCC("brst"):
        // A block may claim to reach past the end of the file, where reads no longer advance.
        for (int64_t n = length / 4; n > 0 && block.Remaining() >= 4 && BytesLeftInFile(ctx) >= 4; --n)
        {
            const int32_t id = ReadInt(ctx);
            for (LayerChannel& channel : layer.channels)
            {
                if (channel.id == id)
                {
                    channel.restricted = true;
                    break;
                }
            }
        }
        break;
    case FourCC("iOpa"):
        layer.fillOpacity = ReadByte(ctx);
        break;
    case FourCC("clbl"):
        layer.blendClippedElements = ReadBool(ctx);
        break;
    case FourCC("infx"):
        layer.blendInteriorElements = ReadBool(ctx);
        break;
    case FourCC("knko"):
        layer.knockout = ReadBool(ctx);
        break;
    case FourCC("tsly"):
        layer.transparencyShapesLayer = ReadBool(ctx);
        break;
    case FourCC("lmgm"):
        layer.layerMaskHidesEffects = ReadBool(ctx);
        break;
    case FourCC("vmgm"):
        layer.vectorMaskHidesEffects = ReadBool(ctx);
        break;
    default:
        break; // effects and every other key: passed over by length
    }
    return STATUS_OK;
}

int ReadInfoBlocks(Context& ctx, LayerRecord& layer, const BlockLimit& extra)
{
    while (extra.Remaining() > 0)
    {
        if (uint32_t(ReadInt(ctx)) != FourCC("8BIM"))
            return STATUS_INFO_SIGNATURE;
        const uint32_t key = uint32_t(ReadInt(ctx));
        const uint32_t stored = uint32_t(ReadInt(ctx));
        const int64_t length = int64_t(stored) + (stored & 1);
        const int64_t start = ctx.bytesConsumed;
        int status;
        {
            BlockLimit block(ctx, length);
            status = ReadInfo(ctx, layer, key, length, block);
        }
        if (status != STATUS_OK)
            return status;
        SkipTo(ctx, start + length);
    }
    return STATUS_OK;
}

int ReadLayerRecord(Context& ctx, LayerRecord& layer)
{
    layer.top = ReadInt(ctx);
    layer.left = ReadInt(ctx);
    layer.bottom = ReadInt(ctx);
    layer.right = ReadInt(ctx);
    layer.width = Extent(layer.left, layer.right);
    layer.height = Extent(layer.top, layer.bottom);

    layer.channelCount = ReadShort(ctx);
    if (layer.channelCount < 0 || layer.channelCount > MAX_CHANNELS)
        return STATUS_FORMAT;
    if (!layer.channels.Allocate(size_t(layer.channelCount)))
        return STATUS_NO_MEMORY;
    for (LayerChannel& channel : layer.channels)
    {
        channel.id = ReadShort(ctx);
        channel.length = uint32_t(ReadInt(ctx));
    }

    if (uint32_t(ReadInt(ctx)) != FourCC("8BIM"))
        return STATUS_LAYER_SIGNATURE;
    layer.blendMode = ReadBlendModeKey(ctx);
    layer.opacity = ReadByte(ctx);
    layer.clipping = ReadBool(ctx);
    const uint8_t flags = ReadByte(ctx);
    layer.transparencyProtected = flags & 1;
    layer.visible = !(flags & 2);
    layer.obsolete = flags & 4;
    layer.pixelDataIrrelevant = (flags & 8) && (flags & 16);
    ReadByte(ctx); // filler

    const int32_t extraLength = ReadInt(ctx);
    BlockLimit extra(ctx, extraLength);
    ReadMaskData(ctx, layer.mask);
    if (const int status = ReadBlendingRanges(ctx, layer.blendingRanges))
        return status;
    ReadLayerName(ctx, layer.name);
    if (const int status = ReadInfoBlocks(ctx, layer, extra))
        return status;
    SkipTo(ctx, extra.End());
    return STATUS_OK;
}

// Group starts are met before their layers when walking from the top of the stack down.
void LinkGroups(Context& ctx)
{
    int32_t current = -1;
    for (int32_t i = ctx.layerCount - 1; i >= 0; --i)
    {
        LayerRecord& layer = ctx.layers[size_t(i)];
        if (layer.type == LAYER_GROUP_START)
            current = i;
        else if (layer.type == LAYER_GROUP_END)
            current = -1;
        else if (layer.type == LAYER_NORMAL)
            layer.group = current;
    }
}

void ReleaseChannelBuffers(Context& ctx)
{
    ctx.channelBuffer.Release();
    ctx.packedBuffer.Release();
    ctx.planeSize = 0;
    ctx.planeStride = 0;
}

// Reads the pattern records of "Patt" and "Pat2" blocks and skips every other tagged block by length.
int ReadTaggedBlocks(Context& ctx, const BlockLimit& section)
{
    while (section.Remaining() > 12)
    {
        if (uint32_t(ReadInt(ctx)) != FourCC("8BIM"))
            break;
        const uint32_t key = uint32_t(ReadInt(ctx));
        if (key == FourCC("Lr16"))
        {
            if (const int status = ReadLayerInfo(ctx))
                return status;
            continue;
        }
        const int32_t length = ReadInt(ctx);
        const int64_t start = ctx.bytesConsumed;
        if (key == FourCC("Patt") || key == FourCC("Pat2"))
        {
            if (const int status = ReadPatternBlock(ctx, length))
                return status;
        }
        if (length > 0)
            SkipTo(ctx, start + length);
    }
    return STATUS_OK;
}

} // namespace

void FreeLayerRecord(LayerRecord& layer)
{
    layer = LayerRecord();
}

void FreeLayers(Context& ctx)
{
    ctx.layers.Release();
    ctx.layerCount = 0;
    ReleaseChannelBuffers(ctx);
}

int ReadLayerInfo(Context& ctx)
{
    const int32_t stored = ReadInt(ctx);
    if (stored <= 0)
        return STATUS_OK;
    const int64_t length = int64_t(stored) + (stored & 1);
    BlockLimit block(ctx, length);

    int32_t count = ReadShort(ctx);
    count = count < 0 ? -count : count;
    // Every record takes at least its fixed part; a count the block cannot hold is damage.
    if (count * MIN_RECORD_BYTES > block.Remaining())
        return STATUS_PREMATURE_END;
    Array<LayerRecord> layers;
    if (!layers.Allocate(size_t(count)))
        return STATUS_NO_MEMORY;
    ctx.layers = std::move(layers);
    ctx.layerCount = count;

    for (LayerRecord& layer : ctx.layers)
    {
        if (const int status = ReadLayerRecord(ctx, layer))
        {
            FreeLayerRecord(layer);
            return status;
        }
    }
    for (LayerRecord& layer : ctx.layers)
    {
        if (const int status = ReadLayerImage(ctx, layer))
        {
            FreeLayerRecord(layer);
            return status;
        }
    }
    SkipTo(ctx, block.End());
    LinkGroups(ctx);
    return STATUS_OK;
}

int ReadLayerAndMaskInfo(Context& ctx)
{
    const int32_t length = ReadInt(ctx);
    if (length <= 0)
        return STATUS_OK;
    BlockLimit section(ctx, length);
    if (ctx.loadKind == LOAD_MERGED || ctx.loadKind == LOAD_THUMBNAIL)
    {
        SkipTo(ctx, section.End());
        return STATUS_OK;
    }

    int status = ReadLayerInfo(ctx);
    ReleaseChannelBuffers(ctx);
    if (status != STATUS_OK)
        return status;

    const int32_t globalMaskLength = ReadInt(ctx);
    if (globalMaskLength > 0)
    {
        BlockLimit mask(ctx, globalMaskLength);
        ctx.globalMaskColor = ReadColor(ctx);
        ctx.globalMaskOpacity = ReadShort(ctx);
        ctx.globalMaskKind = ReadByte(ctx);
        SkipTo(ctx, mask.End());
    }

    status = ReadTaggedBlocks(ctx, section);
    ReleaseChannelBuffers(ctx);
    if (status != STATUS_OK)
        return status;
    SkipTo(ctx, section.End());
    return STATUS_OK;
}

} // namespace psd
