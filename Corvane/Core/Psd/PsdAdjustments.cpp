// Adjustment and fill layers: one reader per info block key.
//
// Index of this file
//   [SECTION] Shared readers           counts, strings, curve points, the reader table
//   [SECTION] The record's info items  room, appending, the reader by key
//   [SECTION] Adjustment readers
//   [SECTION] Fill and text readers

#include "Corvane/Core/Psd/PsdAdjustments.h"

#include "Corvane/Core/Psd/PsdColor.h"
#include "Corvane/Core/Psd/PsdDescriptor.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>

namespace psd
{

// [SECTION] Shared readers

namespace
{

// Entries a count may ask for, bounded by what the rest of the block can hold.
size_t BoundedCount(int64_t count, const BlockLimit& block, int64_t minimumEntryBytes)
{
    // The test also keeps a negative 16-bit count from turning into a huge size_t in the cast
    // below.
    if (count <= 0)
        return 0;
    // With 100 bytes left and entries of at least 10 bytes, a stored count of 5000 comes back as
    // 10, so an allocation follows the bytes in the block and not the number written in the file.
    return size_t(std::min<int64_t>(count, block.Remaining() / minimumEntryBytes));
}

// Makes the item, reads it with body, and on success appends it to the record with its layer type.
// A record whose 20 places are full skips the block.
template <typename T, typename Body>
int ReadItem(Context& ctx, LayerRecord& layer, int64_t length, EInfoKind kind, ELayerType type, Body body)
{
    if (!HasRoomForInfo(layer))
        return STATUS_OK;
    // The unique_ptr holds the item until the record takes it, so each early return below frees it
    // with whatever the body had read. The nothrow form lets a failed allocation be reported as a
    // status.
    std::unique_ptr<T> item(new (std::nothrow) T());
    if (!item)
        return STATUS_NO_MEMORY;
    int status;
    {
        // The limit lives only inside these braces, so its destructor has run before the status is
        // tested, whether the body succeeded or not.
        BlockLimit block(ctx, length);
        status = body(*item, block);
    }
    // A failed body leaves the record as it was: its items, type and updated flag change only
    // after this point.
    if (status != STATUS_OK)
        return status;
    // The bool result can be ignored, because room was checked at the top and no body adds items
    // to the record.
    AddInfoItem(layer, kind, std::move(item));
    // A text block leaves the layer type alone, so the type passed for it goes unused. The other
    // kinds set it, and when a record holds several such blocks the last one read decides.
    if (kind != INFO_TYPE_TOOL)
    {
        layer.type = type;
        layer.updated = true;
    }
    return STATUS_OK;
}

void ReadShorts(Context& ctx, int16_t* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = ReadShort(ctx);
}

// Takes five shorts, 10 bytes, in stored order. ReadLevels relies on that size when it bounds the
// number of extra records.
void ReadLevelsRecord(Context& ctx, LevelsRecord& r)
{
    r.inputFloor = ReadShort(ctx);
    r.inputCeiling = ReadShort(ctx);
    r.outputFloor = ReadShort(ctx);
    r.outputCeiling = ReadShort(ctx);
    // Gamma is stored in hundredths: 100 becomes 1.0 and 250 becomes 2.5.
    r.gamma = float(ReadShort(ctx)) / 100.0f;
}

// A length byte and that many bytes into a 256-byte field.
void ReadPascalString(Context& ctx, char (&out)[256])
{
    const uint8_t length = ReadByte(ctx);
    // A length byte is at most 255, so the text and its terminating zero fit the field. A negative
    // result is treated as no bytes, which gives an empty string.
    const int64_t got = std::max<int64_t>(0, ReadBytes(ctx, out, length));
    out[got] = 0;
}

// The first point list a curve holds: the stored count, at most MAX_CURVE_POINTS kept.
void ReadCurvePoints(Context& ctx, const BlockLimit& block, Curve& curve)
{
    // pointCount keeps the stored number even when the arrays hold fewer points. Code that walks
    // the points has to stop at MAX_CURVE_POINTS as well, as MatchCurvePoints does.
    curve.pointCount = ReadShort(ctx);
    // Points beyond the kept ones are still read, so that the next curve starts at the right byte.
    // The loop ends early when the count promises more than the block has.
    for (int i = 0; i < curve.pointCount && block.Remaining() > 0; ++i)
    {
        const int16_t out = ReadShort(ctx);
        const int16_t in = ReadShort(ctx);
        if (i < MAX_CURVE_POINTS)
        {
            curve.output[i] = out;
            curve.input[i] = in;
        }
    }
}

// The repeated list must match the first one; false stops reading (with success).
bool MatchCurvePoints(Context& ctx, const BlockLimit& block, const Curve& curve)
{
    if (ReadShort(ctx) != curve.pointCount)
        return false;
    for (int i = 0; i < curve.pointCount; ++i)
    {
        if (block.Remaining() <= 0)
            return false;
        const int16_t out = ReadShort(ctx);
        const int16_t in = ReadShort(ctx);
        // Points from MAX_CURVE_POINTS on were not stored by ReadCurvePoints, so they are read to
        // keep the position but have nothing to be compared with.
        if (i < MAX_CURVE_POINTS && (out != curve.output[i] || in != curve.input[i]))
            return false;
    }
    return true;
}

struct KeyReader
{
    uint32_t key;
    InfoReader reader;
};

// FindAdjustmentReader scans this table from the top. The keys all differ, so the order of the
// rows does not affect the result, and a reader without a row cannot be found by key.
constexpr KeyReader READERS[] = {
    {FourCC("levl"), ReadLevels},
    {FourCC("curv"), ReadCurves},
    {FourCC("brit"), ReadBrightnessContrast},
    {FourCC("blnc"), ReadColorBalance},
    {FourCC("hue2"), ReadHueSaturation},
    {FourCC("selc"), ReadSelectiveColor},
    {FourCC("thrs"), ReadThreshold},
    {FourCC("nvrt"), ReadInvert},
    {FourCC("post"), ReadPosterize},
    {FourCC("mixr"), ReadChannelMixer},
    {FourCC("grdm"), ReadGradientMap},
    {FourCC("phfl"), ReadPhotoFilter},
    {FourCC("tySh"), ReadTypeTool},
    {FourCC("SoCo"), ReadSolidColorFill},
    {FourCC("GdFl"), ReadGradientFill},
    {FourCC("PtFl"), ReadPatternFill},
};

} // namespace

// [SECTION] The record's info items

bool HasRoomForInfo(const LayerRecord& layer)
{
    return layer.infoCount < MAX_INFO_ITEMS;
}

// Takes over the block in either case. With 19 items the new one goes to index 19 and the count
// becomes 20; the next call returns false and its block is destroyed with the parameter.
bool AddInfoItem(LayerRecord& layer, EInfoKind kind, std::unique_ptr<InfoBlock> block)
{
    if (!HasRoomForInfo(layer))
        return false;
    InfoItem& item = layer.infoItems[size_t(layer.infoCount++)];
    item.kind = kind;
    item.block = std::move(block);
    return true;
}

// Returns null for a key outside the table, which the caller has to test. The reader it returns
// starts at the current stream position, which must be the first byte of the block's data.
InfoReader FindAdjustmentReader(uint32_t key)
{
    for (const KeyReader& r : READERS)
        if (r.key == key)
            return r.reader;
    return nullptr;
}

// [SECTION] Adjustment readers

int ReadLevels(Context& ctx, LayerRecord& layer, int64_t length)
{
    // The block is a version, a fixed set of records and an optional tail marked "Lvls" with
    // further records. The body runs inside ReadItem, so its return value decides whether the item
    // is kept.
    return ReadItem<Levels>(ctx, layer, length, INFO_LEVELS, LAYER_LEVELS,
                            [&](Levels& l, const BlockLimit& block)
                            {
                                l.version = ReadShort(ctx);
                                if (l.version != 2)
                                    return int(STATUS_LEVELS_VERSION);
                                for (LevelsRecord& r : l.records)
                                    ReadLevelsRecord(ctx, r);
                                // The marker alone takes 4 bytes, so a tail is looked for only
                                // when more than that is left.
                                if (block.Remaining() > 4)
                                {
                                    if (uint32_t(ReadInt(ctx)) != FourCC("Lvls"))
                                        return int(STATUS_LEVELS_NO_LVLS);
                                    if (ReadShort(ctx) != 3)
                                        return int(STATUS_LEVELS_LVLS_VERSION);
                                    const int16_t count = ReadShort(ctx);
                                    // The stored count is reduced by 29 before use: 33 gives 4
                                    // extra records, and 29 or less gives an empty array.
                                    if (!l.extra.Allocate(BoundedCount(count - 29, block, 10)))
                                        return int(STATUS_NO_MEMORY);
                                    for (LevelsRecord& r : l.extra)
                                        ReadLevelsRecord(ctx, r);
                                }
                                // Of the readers here only this one insists that the block is used
                                // up exactly. Left-over bytes, for example 2 after the fixed
                                // records, make the whole item fail.
                                return block.Consumed() == length ? int(STATUS_OK)
                                                                  : int(STATUS_LEVELS_LENGTH);
                            });
}

// Handles up to two lists: a first one chosen by a bit mask, then a repeated one after a "Crv "
// marker. The repeated list replaces no points; it confirms them and supplies the channel numbers.
int ReadCurves(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<Curves>(ctx, layer, length, INFO_CURVES, LAYER_CURVES,
                            [&](Curves& c, const BlockLimit& block)
                            {
                                ReadByte(ctx);
                                c.version = ReadShort(ctx);
                                if (c.version != 1 && c.version != 4)
                                    return int(STATUS_CURVES_VERSION);
                                c.channelMask = ReadInt(ctx);
                                // Each set bit stands for one curve, lowest bit first. A mask of
                                // 11 has bits 0, 1 and 3 set and gives three curves with channels
                                // 0, 1 and 3. A full mask gives 32 curves, which the array must
                                // have room for.
                                for (int bit = 0; bit < 32; ++bit)
                                {
                                    if (!(uint32_t(c.channelMask) & (1u << bit)))
                                        continue;
                                    Curve& curve = c.curves[c.curveCount++];
                                    curve.channel = int16_t(bit);
                                    ReadCurvePoints(ctx, block, curve);
                                }
                                // Up to 4 left-over bytes are accepted as the end of the block,
                                // and the first list stands as it is.
                                if (block.Remaining() <= 4)
                                    return int(STATUS_OK);
                                if (uint32_t(ReadInt(ctx)) != FourCC("Crv "))
                                    return int(STATUS_CURVES_NO_CRV);
                                if (ReadShort(ctx) != 4)
                                    return int(STATUS_CURVES_CRV_VERSION);
                                // A repeated list with another number of curves is ignored without
                                // an error, since its entries could not be paired with the first
                                // list by index.
                                if (ReadInt(ctx) != c.curveCount)
                                    return int(STATUS_OK);
                                for (int i = 0; i < c.curveCount; ++i)
                                {
                                    // The channel is held back until the points match. At the
                                    // first mismatch the loop stops, and this curve and the later
                                    // ones keep their bit number as channel.
                                    const int16_t channel = ReadShort(ctx);
                                    if (!MatchCurvePoints(ctx, block, c.curves[i]))
                                        break;
                                    c.curves[i].channel = channel;
                                }
                                return int(STATUS_OK);
                            });
}

// The layout is fixed, three shorts and a byte, with no version field. The body therefore has
// nothing to reject, and the item is kept if there is room and it can be allocated.
int ReadBrightnessContrast(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<BrightnessContrast>(ctx, layer, length, INFO_BRIGHTNESS_CONTRAST,
                                        LAYER_BRIGHTNESS_CONTRAST,
                                        [&](BrightnessContrast& b, const BlockLimit&)
                                        {
                                            b.brightness = ReadShort(ctx);
                                            b.contrast = ReadShort(ctx);
                                            b.mean = ReadShort(ctx);
                                            b.labOnly = ReadByte(ctx);
                                            return int(STATUS_OK);
                                        });
}

int ReadColorBalance(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<ColorBalance>(ctx, layer, length, INFO_COLOR_BALANCE, LAYER_COLOR_BALANCE,
                                  [&](ColorBalance& c, const BlockLimit&)
                                  {
                                      ReadShorts(ctx, c.shadows, 3);
                                      ReadShorts(ctx, c.midtones, 3);
                                      ReadShorts(ctx, c.highlights, 3);
                                      c.preserveLuminosity = ReadShort(ctx);
                                      return int(STATUS_OK);
                                  });
}

int ReadHueSaturation(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<HueSaturation>(ctx, layer, length, INFO_HUE_SATURATION, LAYER_HUE_SATURATION,
                                   [&](HueSaturation& h, const BlockLimit&)
                                   {
                                       h.version = ReadShort(ctx);
                                       // Another version ends the read at once, so the fields
                                       // below are not filled from a layout this reader does not
                                       // know.
                                       if (h.version != 2)
                                           return int(STATUS_HUE_SATURATION_VERSION);
                                       h.colorize = ReadByte(ctx);
                                       // This byte is not kept, but it has to be read so that the
                                       // shorts after it are taken from the right place.
                                       ReadByte(ctx);
                                       h.colorizeHue = ReadShort(ctx);
                                       h.colorizeSaturation = ReadShort(ctx);
                                       h.colorizeLightness = ReadShort(ctx);
                                       h.masterHue = ReadShort(ctx);
                                       h.masterSaturation = ReadShort(ctx);
                                       h.masterLightness = ReadShort(ctx);
                                       // The number of ranges comes from the array in
                                       // HueSaturation, not from a count in the file. Each takes
                                       // 14 bytes: four shorts of values, then hue, saturation and
                                       // lightness.
                                       for (HueSaturation::Range& r : h.ranges)
                                       {
                                           ReadShorts(ctx, r.values, 4);
                                           r.hue = ReadShort(ctx);
                                           r.saturation = ReadShort(ctx);
                                           r.lightness = ReadShort(ctx);
                                       }
                                       return int(STATUS_OK);
                                   });
}

int ReadSelectiveColor(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<SelectiveColor>(ctx, layer, length, INFO_SELECTIVE_COLOR, LAYER_SELECTIVE_COLOR,
                                    [&](SelectiveColor& s, const BlockLimit&)
                                    {
                                        s.version = ReadShort(ctx);
                                        if (s.version != 1)
                                            return int(STATUS_SELECTIVE_COLOR_VERSION);
                                        s.method = ReadShort(ctx);
                                        // The file gives no record count here either; the array's
                                        // own size fixes how many groups of four shorts are read.
                                        for (auto& record : s.records)
                                            ReadShorts(ctx, record, 4);
                                        return int(STATUS_OK);
                                    });
}

int ReadThreshold(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<Threshold>(ctx, layer, length, INFO_THRESHOLD, LAYER_THRESHOLD,
                               [&](Threshold& t, const BlockLimit&)
                               {
                                   t.level = ReadShort(ctx);
                                   // This closing short is read and dropped, as in ReadPosterize.
                                   ReadShort(ctx);
                                   return int(STATUS_OK);
                               });
}

// The block carries no parameters. The empty item still matters, because going through ReadItem is
// what sets the layer type to LAYER_INVERT and marks the record as updated.
int ReadInvert(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<Invert>(ctx, layer, length, INFO_INVERT, LAYER_INVERT,
                            [](Invert&, const BlockLimit&) { return int(STATUS_OK); });
}

int ReadPosterize(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<Posterize>(ctx, layer, length, INFO_POSTERIZE, LAYER_POSTERIZE,
                               [&](Posterize& p, const BlockLimit&)
                               {
                                   p.levels = ReadShort(ctx);
                                   ReadShort(ctx);
                                   return int(STATUS_OK);
                               });
}

int ReadChannelMixer(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<ChannelMixer>(ctx, layer, length, INFO_CHANNEL_MIXER, LAYER_CHANNEL_MIXER,
                                  [&](ChannelMixer& m, const BlockLimit&)
                                  {
                                      m.version = ReadShort(ctx);
                                      if (m.version != 1)
                                          return int(STATUS_CHANNEL_MIXER_VERSION);
                                      // The flag is stored as a short and narrowed to its low
                                      // byte, so 1 stays 1.
                                      m.monochrome = uint8_t(ReadShort(ctx));
                                      for (auto& record : m.records)
                                          ReadShorts(ctx, record, 5);
                                      return int(STATUS_OK);
                                  });
}

// The block is a chain of variable-length parts: name, colour stops, transparency stops and an
// optional expansion. Each part begins where the one before it ended, so the reads must keep this
// order.
int ReadGradientMap(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<GradientMap>(
        ctx, layer, length, INFO_GRADIENT_MAP, LAYER_GRADIENT_MAP,
        [&](GradientMap& g, const BlockLimit& block)
        {
            g.version = ReadShort(ctx);
            if (g.version != 1)
                return int(STATUS_GRADIENT_MAP_VERSION);
            g.reverse = ReadByte(ctx);
            g.dither = ReadByte(ctx);
            // Taken as unsigned, a set top bit means a very long name and not a negative one;
            // BoundedCount then cuts it to what the block can hold.
            const uint32_t units = uint32_t(ReadInt(ctx));
            if (!g.name.Allocate(BoundedCount(units, block, 2)))
                return int(STATUS_NO_MEMORY);
            ReadBytes(ctx, g.name.Data(), int64_t(g.name.Size()) * 2);
            // Steps over the part of the name that was not kept. If 50 units are announced and 60
            // bytes are left, 30 units are kept and the skip asks for 20 * 2 = 40 bytes. For a
            // name that fits, the skip is 0.
            SkipBytes(ctx, (int64_t(units) - int64_t(g.name.Size())) * 2);
            // A colour stop takes 20 bytes: 8 for location and midpoint, 10 for the colour and 2
            // for the short dropped at the end of the loop.
            if (!g.colorStops.Allocate(BoundedCount(ReadShort(ctx), block, 20)))
                return int(STATUS_NO_MEMORY);
            for (GradientColorStop& s : g.colorStops)
            {
                s.location = ReadInt(ctx);
                s.midpoint = ReadInt(ctx);
                s.color = ReadColor(ctx);
                ReadShort(ctx);
            }
            // A transparency stop takes 10 bytes, two ints and a short.
            if (!g.transparencyStops.Allocate(BoundedCount(ReadShort(ctx), block, 10)))
                return int(STATUS_NO_MEMORY);
            for (GradientTransparencyStop& s : g.transparencyStops)
            {
                s.location = ReadInt(ctx);
                s.midpoint = ReadInt(ctx);
                s.opacity = ReadShort(ctx);
            }
            g.expansionCount = ReadShort(ctx);
            if (g.expansionCount > 0)
            {
                g.interpolation = ReadShort(ctx);
                g.length = ReadShort(ctx);
                // The fields below add up to 32 bytes: 16 from mode to colorModel and 8 each for
                // minimum and maximum. With a smaller length they are not read and keep their
                // initial values.
                if (g.length >= 32)
                {
                    g.mode = ReadShort(ctx);
                    g.randomSeed = ReadInt(ctx);
                    g.showTransparency = ReadShort(ctx);
                    g.useVectorColor = ReadShort(ctx);
                    g.roughness = ReadInt(ctx);
                    g.colorModel = ReadShort(ctx);
                    ReadShorts(ctx, g.minimum, 4);
                    ReadShorts(ctx, g.maximum, 4);
                    // The components can only be converted once colorModel is known. The raw
                    // shorts stay in the item next to the converted colours.
                    ColorSpaceToArgb(g.minimumColor, g.colorModel, g.minimum[0], g.minimum[1], g.minimum[2],
                                     g.minimum[3]);
                    ColorSpaceToArgb(g.maximumColor, g.colorModel, g.maximum[0], g.maximum[1], g.maximum[2],
                                     g.maximum[3]);
                }
            }
            ReadShort(ctx);
            return int(STATUS_OK);
        });
}

int ReadPhotoFilter(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<PhotoFilter>(ctx, layer, length, INFO_PHOTO_FILTER, LAYER_PHOTO_FILTER,
                                 [&](PhotoFilter& p, const BlockLimit&)
                                 {
                                     p.version = ReadShort(ctx);
                                     if (p.version != 3)
                                         return int(STATUS_PHOTO_FILTER_VERSION);
                                     // The low 8 bits are dropped, so a stored 25600 becomes 100.
                                     // The density below is kept unshifted.
                                     p.x = ReadInt(ctx) >> 8;
                                     p.y = ReadInt(ctx) >> 8;
                                     p.z = ReadInt(ctx) >> 8;
                                     p.density = ReadInt(ctx);
                                     p.preserveLuminosity = ReadByte(ctx);
                                     ReadByte(ctx);
                                     return int(STATUS_OK);
                                 });
}

// [SECTION] Fill and text readers

int ReadSolidColorFill(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<SolidColorFill>(ctx, layer, length, INFO_SOLID_COLOR, LAYER_SOLID_COLOR,
                                    [&](SolidColorFill& s, const BlockLimit&)
                                    {
                                        if (ReadInt(ctx) != 16)
                                            return int(STATUS_SOLID_COLOR_VERSION);
                                        // The length counts 2-byte units. It is widened to 64 bits
                                        // before doubling, so a large count cannot wrap around to
                                        // a small or negative skip.
                                        SkipBytes(ctx, int64_t(uint32_t(ReadInt(ctx))) * 2); // name
                                        ReadInt(ctx); // class-id length, taken as 0
                                        s.classId = ReadInt(ctx);
                                        // From here the descriptor is read by position and not by
                                        // key: the first item is taken as the colour. The count,
                                        // key and type are read only to reach its value.
                                        ReadInt(ctx);          // item count
                                        SkipDescriptorId(ctx); // key
                                        ReadInt(ctx);          // type
                                        s.color = ReadDescriptorColor(ctx);
                                        return int(STATUS_OK);
                                    });
}

// Each list is bounded by the smallest size one of its entries can have. A failed allocation drops
// the item together with the lists read before it.
int ReadTypeTool(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<TypeTool>(ctx, layer, length, INFO_TYPE_TOOL, LAYER_NORMAL,
                              [&](TypeTool& t, const BlockLimit& block)
                              {
                                  for (double& d : t.transform)
                                      d = ReadDouble(ctx);
                                  // The smallest font entry is 15 bytes: 2 for mark, 4 for the
                                  // type, 3 for the length bytes of three empty strings, 2 for
                                  // script and 4 for the axis count.
                                  if (!t.fonts.Allocate(BoundedCount(ReadShort(ctx), block, 15)))
                                      return int(STATUS_NO_MEMORY);
                                  for (TypeToolFont& f : t.fonts)
                                  {
                                      f.mark = ReadShort(ctx);
                                      f.fontType = ReadInt(ctx);
                                      ReadPascalString(ctx, f.name);
                                      ReadPascalString(ctx, f.family);
                                      ReadPascalString(ctx, f.style);
                                      f.script = ReadShort(ctx);
                                      if (!f.axes.Allocate(BoundedCount(ReadInt(ctx), block, 4)))
                                          return int(STATUS_NO_MEMORY);
                                      for (int32_t& axis : f.axes)
                                          axis = ReadInt(ctx);
                                  }
                                  // A style is 27 bytes: two shorts, five ints and three single
                                  // bytes, one of which is dropped.
                                  if (!t.styles.Allocate(BoundedCount(ReadShort(ctx), block, 27)))
                                      return int(STATUS_NO_MEMORY);
                                  for (TypeToolStyle& s : t.styles)
                                  {
                                      s.mark = ReadShort(ctx);
                                      s.faceMark = ReadShort(ctx);
                                      s.size = ReadInt(ctx);
                                      s.tracking = ReadInt(ctx);
                                      s.kerning = ReadInt(ctx);
                                      s.leading = ReadInt(ctx);
                                      s.baseShift = ReadInt(ctx);
                                      s.autoKern = ReadByte(ctx);
                                      ReadByte(ctx);
                                      s.rotate = ReadByte(ctx);
                                  }
                                  t.textType = ReadShort(ctx);
                                  t.scaling = ReadInt(ctx);
                                  t.characterCount = ReadInt(ctx);
                                  t.horizontalPlacement = ReadInt(ctx);
                                  t.verticalPlacement = ReadInt(ctx);
                                  t.selectionStart = ReadInt(ctx);
                                  t.selectionEnd = ReadInt(ctx);
                                  // A line entry is 12 bytes, one int and four shorts.
                                  if (!t.lines.Allocate(BoundedCount(ReadShort(ctx), block, 12)))
                                      return int(STATUS_NO_MEMORY);
                                  for (TypeToolLine& l : t.lines)
                                  {
                                      l.characterCount = ReadInt(ctx);
                                      l.orientation = ReadShort(ctx);
                                      l.alignment = ReadShort(ctx);
                                      l.actualCharacter = ReadShort(ctx);
                                      l.style = ReadShort(ctx);
                                  }
                                  t.color = ReadColor(ctx);
                                  t.antiAlias = ReadByte(ctx);
                                  return int(STATUS_OK);
                              });
}

// Walks the descriptor by key, so the items may come in any order, and a missing one leaves its
// field at the initial value.
int ReadGradientFill(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<GradientFill>(ctx, layer, length, INFO_GRADIENT_FILL, LAYER_GRADIENT_FILL,
                                  [&](GradientFill& g, const BlockLimit&)
                                  {
                                      if (ReadInt(ctx) != 16)
                                          return int(STATUS_GRADIENT_FILL_VERSION);
                                      // The callback can only answer true or false, so a failure
                                      // inside it is carried out through this variable and
                                      // returned after the walk.
                                      int status = STATUS_OK;
                                      WalkObject(ctx,
                                                 [&](const DescriptorKey& key, uint32_t type)
                                                 {
                                                     // After a failure the remaining items are declined
                                                     // unread, so the first error is the one reported.
                                                     if (status != STATUS_OK)
                                                         return false;
                                                     // Both helpers test the stored type before they
                                                     // read. A known key with another type is declined
                                                     // with no byte consumed; true means that the value
                                                     // has been read.
                                                     const auto readBool = [&](bool& out)
                                                     {
                                                         if (type != FourCC("bool"))
                                                             return false;
                                                         out = ReadBool(ctx);
                                                         return true;
                                                     };
                                                     const auto readUnitDouble = [&](int32_t& out)
                                                     {
                                                         if (type != FourCC("UntF"))
                                                             return false;
                                                         out = ReadUnitDouble(ctx);
                                                         return true;
                                                     };
                                                     switch (key.code)
                                                     {
                                                     case FourCC("Algn"):
                                                         return readBool(g.align);
                                                     case FourCC("Dthr"):
                                                         return readBool(g.dither);
                                                     case FourCC("Rvrs"):
                                                         return readBool(g.reverse);
                                                     case FourCC("Angl"):
                                                         return readUnitDouble(g.angle);
                                                     case FourCC("Scl "):
                                                         return readUnitDouble(g.scale);
                                                     case FourCC("Type"):
                                                         if (type != FourCC("enum"))
                                                             return false;
                                                         g.type = ReadGradientType(ctx);
                                                         return true;
                                                     case FourCC("Grad"):
                                                         if (type != FourCC("Objc"))
                                                             return false;
                                                         // The callback answers true even if the gradient
                                                         // failed, because reading it has already begun; the
                                                         // error travels in status.
                                                         status = ReadGradient(ctx, g.gradient);
                                                         return true;
                                                     default:
                                                         return false;
                                                     }
                                                 });
                                      return status;
                                  });
}

// Works like ReadGradientFill but wants only two items: the scale as a unit value and the pattern
// as an object.
int ReadPatternFill(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadItem<PatternFill>(ctx, layer, length, INFO_PATTERN_FILL, LAYER_PATTERN_FILL,
                                 [&](PatternFill& p, const BlockLimit&)
                                 {
                                     if (ReadInt(ctx) != 16)
                                         return int(STATUS_PATTERN_FILL_VERSION);
                                     int status = STATUS_OK;
                                     WalkObject(ctx,
                                                [&](const DescriptorKey& key, uint32_t type)
                                                {
                                                    if (status != STATUS_OK)
                                                        return false;
                                                    // Key and type are tested together, so a mismatch in
                                                    // either one ends at the final false without reading
                                                    // anything.
                                                    if (key.code == FourCC("Scl ") && type == FourCC("UntF"))
                                                    {
                                                        p.scale = ReadUnitDouble(ctx);
                                                        return true;
                                                    }
                                                    if (key.code == FourCC("Ptrn") && type == FourCC("Objc"))
                                                    {
                                                        status = ReadPattern(ctx, p.pattern);
                                                        return true;
                                                    }
                                                    return false;
                                                });
                                     return status;
                                 });
}

} // namespace psd
