// Layer records and their channel data, over files written by tools/psd_fixtures.py. The layer
// fixtures store pattern(x, y, c) in channel id c - 1 (the transparency channel is c = 0, the user
// mask c = 9); at depth 16 each sample is that byte followed by 0x34.
#include "PsdTestUtil.h"

#include "Corvane/Core/Psd/PsdColor.h"

#include <algorithm>
#include <functional>

using namespace psdtest;

namespace
{

uint8_t Pattern(int x, int y, int c)
{
    return uint8_t(x * 16 + y * 3 + c * 50 + 7);
}

const psd::LayerRecord& Layer(const Loaded& l, int i)
{
    return l.ctx->layers[size_t(i)];
}

uint32_t Pixel(const psd::LayerRecord& layer, int x, int y)
{
    return layer.pixels[size_t(y * layer.width + x)];
}

// Every pixel of the layer against the expected ARGB value.
void ExpectPixels(const psd::LayerRecord& layer, const std::function<uint32_t(int, int)>& expected,
                  const std::string& what)
{
    ASSERT_EQ(layer.pixels.Size(), size_t(layer.width * layer.height)) << what;
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x)
            ASSERT_EQ(Pixel(layer, x, y), expected(x, y)) << what << " at " << x << "," << y;
}

uint32_t Rgb(int x, int y, uint32_t alpha)
{
    return alpha << 24 | uint32_t(Pattern(x, y, 1)) << 16 | uint32_t(Pattern(x, y, 2)) << 8 |
           Pattern(x, y, 3);
}

TEST(PsdLayers, EveryCompressionAtBothDepths)
{
    for (int depth : {8, 16})
    {
        for (int compression = 0; compression < 4; ++compression)
        {
            const std::string file =
                "layers_rgb" + std::to_string(depth) + "_c" + std::to_string(compression) + ".psd";
            Loaded l;
            LoadInto(l, Generated(file));
            ASSERT_EQ(l.status, 0) << file;
            ASSERT_EQ(l.ctx->layerCount, 2) << file;

            const psd::LayerRecord& base = Layer(l, 0);
            EXPECT_STREQ(base.name, "base");
            EXPECT_EQ(base.width, 8);
            EXPECT_EQ(base.height, 8);
            EXPECT_TRUE(base.visible);
            // Without a transparency channel the layer is opaque.
            ExpectPixels(
                base, [](int x, int y) { return Rgb(x, y, 255); }, file);

            const psd::LayerRecord& alpha = Layer(l, 1);
            EXPECT_STREQ(alpha.name, "alpha");
            EXPECT_EQ(alpha.left, 2);
            EXPECT_EQ(alpha.top, 1);
            EXPECT_EQ(alpha.width, 5);
            EXPECT_EQ(alpha.height, 3);
            EXPECT_EQ(alpha.opacity, 200);
            EXPECT_FALSE(alpha.visible);
            EXPECT_EQ(alpha.channelCount, 4);
            ExpectPixels(
                alpha, [](int x, int y) { return Rgb(x, y, Pattern(x, y, 0)); }, file);

            // The scratch planes do not outlive the layer stage.
            EXPECT_TRUE(l.ctx->channelBuffer.Empty());
            EXPECT_TRUE(l.ctx->packedBuffer.Empty());
        }
    }
}

TEST(PsdLayers, StatusOfDamagedAndUnusualFiles)
{
    struct Case
    {
        const char* file;
        int status;
    };
    const Case cases[] = {
        {"rle_row_past_data.psd", psd::STATUS_PREMATURE_END},
        {"rle_table_past_data.psd", psd::STATUS_PREMATURE_END},
        {"rle_run_past_plane.psd", psd::STATUS_PREMATURE_END},
        {"rle_literal_past_data.psd", psd::STATUS_PREMATURE_END},
        {"zip_truncated.psd", psd::STATUS_ZIP},
        {"compression4.psd", psd::STATUS_BAD_COMPRESSION},
        {"channel_past_end.psd", psd::STATUS_PREMATURE_END},
        {"record_no_signature.psd", psd::STATUS_LAYER_SIGNATURE},
        {"info_no_signature.psd", psd::STATUS_INFO_SIGNATURE},
        {"lsct_bad_signature.psd", psd::STATUS_SECTION_SIGNATURE},
        {"ranges8.psd", psd::STATUS_BLENDING_RANGES},
        // A huge layer of empty channels is refused before allocating.
        {"huge_layer.psd", psd::STATUS_PREMATURE_END},
        {"too_wide_layer.psd", psd::STATUS_LAYERS_FORMAT},
        {"count_past_block.psd", psd::STATUS_PREMATURE_END},
        {"big_zip_mask_cut.psd", psd::STATUS_ZIP},
        // Loaded: a short raw channel is zero-padded, files of other writers store no ranges, a
        // 28-byte mask is read as far as it goes, a levels block its reader refuses is passed over.
        {"raw_short.psd", psd::STATUS_OK},
        {"no_ranges.psd", psd::STATUS_OK},
        {"mask28.psd", psd::STATUS_OK},
        {"levels_632.psd", psd::STATUS_OK},
        {"reversed_rect.psd", psd::STATUS_OK},
        {"big_zip_mask.psd", psd::STATUS_OK},
    };
    for (const Case& c : cases)
    {
        for (psd::ELoadKind kind : {psd::LOAD_ALL, psd::LOAD_LAYERS})
        {
            Loaded l;
            LoadInto(l, Generated(c.file), kind);
            EXPECT_EQ(l.status, c.status) << c.file << " kind " << kind;
            EXPECT_EQ(l.ctx == nullptr, c.status != 0) << c.file;
        }
        // The composite and thumbnail kinds pass the whole section over.
        for (psd::ELoadKind kind : {psd::LOAD_MERGED, psd::LOAD_THUMBNAIL})
        {
            Loaded skipped;
            LoadInto(skipped, Generated(c.file), kind);
            EXPECT_EQ(skipped.status, 0) << c.file << " kind " << kind;
        }
    }
}

TEST(PsdLayers, ShortRawChannelIsZeroPadded)
{
    Loaded l;
    LoadInto(l, Generated("raw_short.psd"));
    ASSERT_EQ(l.status, 0);
    const psd::LayerRecord& bad = Layer(l, 1);
    EXPECT_EQ(Pixel(bad, 7, 4) >> 16 & 0xFF, Pattern(7, 4, 1)); // byte 39 of 40 stored
    EXPECT_EQ(Pixel(bad, 0, 5) >> 16 & 0xFF, 0u);               // byte 40: past the stored bytes
}

TEST(PsdLayers, PackedRowsRunOnFromRowToRow)
{
    Loaded l;
    LoadInto(l, Generated("rle_rows.psd"));
    ASSERT_EQ(l.status, 0);
    const uint8_t expected[12] = {0x0A, 0x0B, 0x0C, 0x07, 0x07, 0x07, 0, 0, 0, 0, 0, 0};
    const psd::LayerRecord& layer = Layer(l, 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(layer.pixels[size_t(i)], 0xFF000000u | expected[i] * 0x10101u) << i;
}

TEST(PsdLayers, GroupsAreTypedAndLinkedOneLevelDeep)
{
    Loaded l;
    LoadInto(l, Generated("nested_groups.psd"));
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.ctx->layerCount, 7);
    // File order from the bottom: base, end of a, d, end of b, c, b, a.
    const psd::ELayerType types[] = {psd::LAYER_NORMAL,     psd::LAYER_GROUP_END, psd::LAYER_NORMAL,
                                     psd::LAYER_GROUP_END,  psd::LAYER_NORMAL,    psd::LAYER_GROUP_START,
                                     psd::LAYER_GROUP_START};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Layer(l, i).type, types[i]) << i;
    EXPECT_EQ(Layer(l, 4).group, 5);  // c belongs to b
    EXPECT_EQ(Layer(l, 2).group, -1); // d follows the end of b: one level only
    EXPECT_EQ(Layer(l, 0).group, -1);
    // A divider of 12 bytes names a blend mode; one of 16 keeps pass-through.
    EXPECT_EQ(Layer(l, 6).sectionBlendMode, psd::BLEND_NORMAL);
    EXPECT_EQ(Layer(l, 5).sectionBlendMode, psd::BLEND_PASS_THROUGH);
    EXPECT_EQ(Layer(l, 6).sectionType, 1);
    EXPECT_EQ(Layer(l, 5).sectionType, 2);
}

TEST(PsdLayers, RecordDetails)
{
    {
        Loaded l;
        LoadInto(l, Generated("negative_count.psd"));
        ASSERT_EQ(l.status, 0);
        ASSERT_EQ(l.ctx->layerCount, 3);
        EXPECT_STREQ(Layer(l, 2).name, "l2");
    }
    {
        Loaded l;
        LoadInto(l, Generated("name_padding.psd"));
        ASSERT_EQ(l.status, 0);
        EXPECT_STREQ(Layer(l, 0).name, "abcde");
        EXPECT_STREQ(Layer(l, 1).name, "ab");
    }
    {
        Loaded l;
        LoadInto(l, Generated("record_keys.psd"));
        ASSERT_EQ(l.status, 0);
        const psd::LayerRecord& k = Layer(l, 0);
        ASSERT_EQ(k.unicodeName.Size(), 3u);
        EXPECT_EQ(k.unicodeName[0], 0xDCu);
        EXPECT_EQ(k.layerId, 77); // read after an unknown key of odd length
        EXPECT_EQ(k.fillOpacity, 0x80);
        EXPECT_FALSE(k.channels[0].restricted);
        EXPECT_TRUE(k.channels[1].restricted);
        EXPECT_EQ(k.blendingRanges.count, 3);
        EXPECT_EQ(k.blendingRanges.values[3][2], 0xFFFF);
    }
    {
        // Item blocks beyond 20 are passed over; the blocks after them still count.
        Loaded l;
        LoadInto(l, Generated("many_blocks.psd"));
        ASSERT_EQ(l.status, 0);
        EXPECT_EQ(Layer(l, 0).infoCount, psd::MAX_INFO_ITEMS);
        EXPECT_EQ(Layer(l, 0).type, psd::LAYER_POSTERIZE);
        EXPECT_EQ(Layer(l, 0).layerId, 5);
    }
}

TEST(PsdLayers, UserMasks)
{
    struct Case
    {
        const char* file;
        bool relative, inverted;
        int32_t realBottom;
    };
    for (const Case& c : {Case{"mask20.psd", false, true, 0}, Case{"mask36.psd", true, false, 8},
                          Case{"mask36_real.psd", true, false, 8}})
    {
        Loaded l;
        LoadInto(l, Generated(c.file));
        ASSERT_EQ(l.status, 0) << c.file;
        const psd::LayerMask& mask = Layer(l, 0).mask;
        EXPECT_EQ(mask.top, 2);
        EXPECT_EQ(mask.left, 1);
        EXPECT_EQ(mask.width, 3);
        EXPECT_EQ(mask.height, 3);
        EXPECT_EQ(mask.defaultColor, 0);
        EXPECT_EQ(mask.relative, c.relative) << c.file;
        EXPECT_EQ(mask.inverted, c.inverted) << c.file;
        EXPECT_EQ(mask.realBottom, c.realBottom) << c.file;
        ASSERT_EQ(mask.pixels.Size(), 9u) << c.file;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(mask.pixels[size_t(i)], Pattern(i % 3, i / 3, 9)) << c.file;
        // The colour planes are unaffected by the mask channel after them.
        ExpectPixels(
            Layer(l, 0), [](int x, int y) { return Rgb(x, y, Pattern(x, y, 0)); }, c.file);
    }
}

TEST(PsdLayers, ColourModes)
{
    using Expect = std::function<uint32_t(int, int)>;
    auto p = [](int x, int y, int c) { return int(Pattern(x, y, c)); };
    struct Case
    {
        const char* file;
        Expect expected;
    };
    const Case cases[] = {
        {"layers_gray8.psd",
         [&](int x, int y) { return uint32_t(p(x, y, 0)) << 24 | p(x, y, 1) * 0x10101u; }},
        {"layers_gray16.psd", [&](int x, int y) { return 0xFF000000u | p(x, y, 1) * 0x10101u; }},
        {"layers_duotone8.psd", [&](int x, int y) { return 0xFF000000u | p(x, y, 1) * 0x10101u; }},
        {"layers_cmyk8.psd",
         [&](int x, int y)
         {
             return psd::AcmykToArgb(p(x, y, 0), 255 - p(x, y, 1), 255 - p(x, y, 2), 255 - p(x, y, 3),
                                     255 - p(x, y, 4));
         }},
        {"layers_cmyk16.psd", [&](int x, int y)
         { return psd::CmykToArgb(255 - p(x, y, 1), 255 - p(x, y, 2), 255 - p(x, y, 3), 255 - p(x, y, 4)); }},
        {"layers_lab8.psd", [&](int x, int y)
         { return psd::AlabToArgb(p(x, y, 0), p(x, y, 1) * 100 >> 8, p(x, y, 2) - 128, p(x, y, 3) - 128); }},
        {"layers_multichannel8.psd", [&](int x, int y)
         { return psd::CmykToArgb(255 - p(x, y, 1), 255 - p(x, y, 2), 255 - p(x, y, 3), 0); }},
        // 200 colours, index 7 transparent; the table's entry i is (i, 255 - i, 7).
        {"layers_indexed8.psd",
         [&](int x, int y)
         {
             const uint32_t i = uint32_t(p(x, y, 1));
             return (i >= 200 || i == 7) ? 0x00FFFFFFu : 0xFF000007u | i << 16 | (255 - i) << 8;
         }},
        {"layers_bitmap1.psd",
         [](int x, int)
         {
             static const int bits[10] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1};
             return bits[x] ? 0xFF000000u : 0xFFFFFFFFu;
         }},
        // No rule for 16-bit multichannel layers: transparent pixels.
        {"layers_multichannel16.psd", [](int, int) { return 0u; }},
        // Planes the mode needs but the layer lacks, or whose channel stores nothing, are zero.
        {"missing_plane.psd", [&](int x, int y) { return Rgb(x, y, 255) & 0xFFFFFF00u; }},
        {"two_red_channels.psd", [&](int x, int y) { return (Rgb(x, y, 255) & 0xFF00FFFFu) | 0x990000u; }},
    };
    for (const Case& c : cases)
    {
        Loaded l;
        LoadInto(l, Generated(c.file));
        ASSERT_EQ(l.status, 0) << c.file;
        ExpectPixels(Layer(l, 0), c.expected, c.file);
    }

    Loaded l;
    LoadInto(l, Generated("no_data_channel.psd"));
    ASSERT_EQ(l.status, 0);
    ExpectPixels(
        Layer(l, 1), [](int x, int y) { return Rgb(x, y, 255) & 0xFFFF00FFu; }, "no_data_channel");
}

// The expansion guard weighs each channel by its own plane: a large mask over a small layer is
// no sign of damage.
TEST(PsdLayers, LargeZipMaskOverASmallLayer)
{
    Loaded l;
    LoadInto(l, Generated("big_zip_mask.psd"));
    ASSERT_EQ(l.status, 0);
    const psd::LayerRecord& layer = Layer(l, 0);
    ASSERT_EQ(layer.mask.width, 4096);
    ASSERT_EQ(layer.mask.height, 4096);
    ASSERT_EQ(layer.mask.pixels.Size(), size_t(4096 * 4096));
    const uint8_t* const mask = layer.mask.pixels.Data();
    EXPECT_TRUE(std::all_of(mask, mask + layer.mask.pixels.Size(), [](uint8_t v) { return v == 255; }));
    ExpectPixels(layer, [](int x, int y) { return Rgb(x, y, Pattern(x, y, 0)); }, "small");
}

TEST(PsdLayers, LargeLayerOfEmptyChannelsLoadsAsZeros)
{
    Loaded l;
    LoadInto(l, Generated("large_empty_layer.psd"));
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.ctx->layerCount, 3);
    const psd::LayerRecord& empty = Layer(l, 1);
    EXPECT_STREQ(empty.name, "empty");
    ASSERT_EQ(empty.width, 1024);
    ASSERT_EQ(empty.height, 1024);
    ASSERT_EQ(empty.pixels.Size(), size_t(1024 * 1024));
    const uint32_t* const pixels = empty.pixels.Data();
    EXPECT_TRUE(std::all_of(pixels, pixels + empty.pixels.Size(), [](uint32_t p) { return p == 0; }));
    // The layers around it read their own channels.
    ExpectPixels(Layer(l, 0), [](int x, int y) { return Rgb(x, y, 255); }, "base");
    ExpectPixels(Layer(l, 2), [](int x, int y) { return Rgb(x, y, Pattern(x, y, 0)); }, "top");
}

TEST(PsdLayers, EmptyAndReversedLayersHaveNoPixels)
{
    Loaded l;
    LoadInto(l, Generated("reversed_rect.psd"));
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(Layer(l, 1).height, -1);
    EXPECT_TRUE(Layer(l, 1).pixels.Empty());

    Loaded set;
    LoadInto(set, Generated("picture_set.psd"));
    ASSERT_EQ(set.status, 0);
    for (int i : {2, 5, 10, 12, 13})
        EXPECT_TRUE(Layer(set, i).pixels.Empty()) << i;
    // The layers after the markers are still read from the right place.
    ExpectPixels(
        Layer(set, 11), [](int x, int y) { return Rgb(x, y, Pattern(x, y, 0)); }, "inside");
}

TEST(PsdLayers, SixteenBitLayerBlock)
{
    for (const char* file : {"lr16.psd", "lr16_replaces.psd"})
    {
        Loaded l;
        LoadInto(l, Generated(file));
        ASSERT_EQ(l.status, 0) << file;
        ASSERT_EQ(l.ctx->layerCount, 2) << file;
        EXPECT_STREQ(Layer(l, 0).name, "base");
        ExpectPixels(
            Layer(l, 1), [](int x, int y) { return Rgb(x, y, Pattern(x, y, 0)); }, file);
    }
}

} // namespace
