/*
 * Feeds single layer info blocks to the reader that FindAdjustmentReader gives for a
 * four-character key and checks what comes back. The bytes come from a generated file through
 * BlockRun or from a vector built in place with Shorts; a MemoryContext serves them and the reader
 * fills a LayerRecord. Three results are judged together: the returned status, what the record now
 * holds, and how far ctx.bytesConsumed moved. A stored block is fetched back by dynamic_cast, so
 * one of the wrong type shows up as null. Most tests loop over a table, where a new case is one
 * more row.
 */
#include "Corvane/Core/Psd/PsdAdjustments.h"

#include "PsdTestUtil.h"

#include <functional>

namespace
{

using psdtest::Generated;
using psdtest::MemoryContext;

// Runs the reader of key over a generated block as the layer stage would: from the block's start,
// with its padded length.
struct BlockRun
{
    // The read happens here, so status and layer are final once the object exists. A negative
    // length means the whole file; any other value is the block length the reader is told,
    // whatever the file really holds.
    BlockRun(const char* key, const std::string& file, int64_t length = -1)
        : m(psdtest::ReadFile(Generated(file)))
    {
        // Packs the key with its first character in the high byte: "levl" becomes 0x6C65766C. The
        // uint8_t casts keep a negative char from spreading its sign over the other bytes.
        const uint32_t k = uint32_t(uint8_t(key[0])) << 24 | uint32_t(uint8_t(key[1])) << 16 |
                           uint32_t(uint8_t(key[2])) << 8 | uint8_t(key[3]);
        psd::InfoReader reader = psd::FindAdjustmentReader(k);
        EXPECT_NE(reader, nullptr) << key;
        const int64_t size = length < 0 ? int64_t(m.bytes.size()) : length;
        // An odd size is rounded up to even, so 35 bytes are announced as 36 and the length can
        // exceed the data by one. With no reader the status is -1, and the test goes on to report
        // it instead of calling null.
        status = reader ? reader(m.ctx, layer, size + (size & 1)) : -1;
    }

    // Gives null both for an index past infoCount and for a block of another type, so callers
    // assert the result before using it. The block still belongs to layer, so the pointer must not
    // outlive this run.
    template <typename T> const T* Item(int i = 0) const
    {
        return i < layer.infoCount ? dynamic_cast<const T*>(layer.infoItems[size_t(i)].block.get()) : nullptr;
    }

    MemoryContext m;
    psd::LayerRecord layer;
    int status = 0;
};

TEST(PsdAdjustments, LevelsLengthRules)
{
    struct Case
    {
        const char* file;
        int status;
    };
    const Case cases[] = {
        {"levl_292.bin", 0},
        {"levl_296.bin", psd::STATUS_LEVELS_LENGTH}, // more than the records, too little for "Lvls"
        {"levl_lvls.bin", 0},
        {"levl_no_lvls.bin", psd::STATUS_LEVELS_NO_LVLS},
        {"levl_lvls_version.bin", psd::STATUS_LEVELS_LVLS_VERSION},
        {"levl_version.bin", psd::STATUS_LEVELS_VERSION},
    };
    for (const Case& c : cases)
    {
        BlockRun run("levl", c.file);
        EXPECT_EQ(run.status, c.status) << c.file;
        // A refused block must leave the record as it started, with the normal type and no item,
        // so nothing half read reaches the layer.
        EXPECT_EQ(run.layer.type, c.status == 0 ? psd::LAYER_LEVELS : psd::LAYER_NORMAL) << c.file;
        EXPECT_EQ(run.layer.infoCount, c.status == 0 ? 1 : 0) << c.file;
    }

    BlockRun run("levl", "levl_lvls.bin");
    const auto* levels = run.Item<psd::Levels>();
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(run.layer.infoItems[0].kind, psd::INFO_LEVELS);
    EXPECT_TRUE(run.layer.updated);
    // The expected values follow the record's index: record 28 has floor 28 and ceiling 255 - 28 =
    // 227, and record 1 has gamma 1.01. A slip in index or record size would therefore show.
    EXPECT_EQ(levels->records[28].inputFloor, 28);
    EXPECT_EQ(levels->records[28].inputCeiling, 227);
    EXPECT_FLOAT_EQ(levels->records[1].gamma, 1.01f);
    ASSERT_EQ(levels->extra.Size(), 2u);
    EXPECT_EQ(levels->extra[1].inputFloor, 1);

    // A file cut short inside the block cannot be consumed exactly.
    BlockRun cut("levl", "levl_292.bin", 300);
    // The same file gives 0 in the table above under its own length, so the announced 300 alone
    // causes the failure. It is even and reaches the reader unpadded.
    EXPECT_EQ(cut.status, psd::STATUS_LEVELS_NO_LVLS);
}

TEST(PsdAdjustments, CurvesAndTheirRepetition)
{
    struct Case
    {
        const char* file;
        int status;
        int16_t firstChannel; // after the repetition
    };
    const Case cases[] = {
        {"curv_single.bin", 0, 0},
        {"curv_match.bin", 0, 10},   // the repetition replaces the channel numbers
        {"curv_mismatch.bin", 0, 0}, // a different point count stops reading, with success
        {"curv_no_crv.bin", psd::STATUS_CURVES_NO_CRV, 0},
        {"curv_version.bin", psd::STATUS_CURVES_VERSION, 0},
    };
    for (const Case& c : cases)
    {
        BlockRun run("curv", c.file);
        EXPECT_EQ(run.status, c.status) << c.file;
        // A failed read has no curves to look at, so firstChannel in those rows is a filler that
        // is not compared.
        if (c.status != 0)
            continue;
        const auto* curves = run.Item<psd::Curves>();
        ASSERT_NE(curves, nullptr) << c.file;
        EXPECT_EQ(run.layer.type, psd::LAYER_CURVES);
        ASSERT_EQ(curves->curveCount, 2) << c.file;
        EXPECT_EQ(curves->curves[0].channel, c.firstChannel) << c.file;
        EXPECT_EQ(curves->curves[1].pointCount, 2);
        EXPECT_EQ(curves->curves[1].output[1], 255);
    }

    BlockRun many("curv", "curv_many_points.bin");
    ASSERT_EQ(many.status, 0);
    const auto* curves = many.Item<psd::Curves>();
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->curves[0].pointCount, 25);
    // Input is twice the output at this point, 36 against 18, so reading the two values in the
    // wrong order would be caught.
    EXPECT_EQ(curves->curves[0].output[18], 18);
    EXPECT_EQ(curves->curves[0].input[18], 36);
    EXPECT_EQ(many.m.ctx.bytesConsumed, int64_t(many.m.bytes.size()));
}

// Writes each value as two bytes, high byte first: 0x1234 gives 12 34 and -20 gives FF EC. Going
// through uint16_t makes the shift work on the bit pattern of a negative number; bits above 16 are
// dropped.
std::vector<uint8_t> Shorts(std::initializer_list<int> values)
{
    std::vector<uint8_t> v;
    for (int x : values)
    {
        v.push_back(uint8_t(uint16_t(x) >> 8));
        v.push_back(uint8_t(x));
    }
    return v;
}

TEST(PsdAdjustments, FixedLayoutBlocks)
{
    struct Case
    {
        const char* key;
        std::vector<uint8_t> data;
        int status;
        psd::ELayerType type;
    };
    const std::vector<uint8_t> hue = []
    {
        auto v = Shorts({2});
        v.insert(v.end(), {1, 0});
        auto rest = Shorts({10, 20, 30, 40, 50, 60});
        v.insert(v.end(), rest.begin(), rest.end());
        // The added bytes are zero and bring the block to 2 + 2 + 12 + 84 = 100 bytes.
        v.resize(v.size() + 6 * 14);
        return v;
    }();
    // Rows with a version status carry nothing but the version, so the reader has to refuse it
    // before it needs any other field. Where the version takes four bytes it is written as two
    // shorts: {0, 15} is 00 00 00 0F, or 15. The empty "nvrt" row succeeds with zero bytes
    // consumed.
    const Case cases[] = {
        {"brit",
         []
         {
             // Three shorts and one byte make 7 bytes. Unlike BlockRun, this test passes the odd
             // length unpadded, and exactly 7 must be consumed.
             auto v = Shorts({10, -20, 127});
             v.push_back(1);
             return v;
         }(),
         0, psd::LAYER_BRIGHTNESS_CONTRAST},
        {"blnc", Shorts({1, 2, 3, 4, 5, 6, 7, 8, 9, 1}), 0, psd::LAYER_COLOR_BALANCE},
        {"hue2", hue, 0, psd::LAYER_HUE_SATURATION},
        {"hue2", Shorts({1}), psd::STATUS_HUE_SATURATION_VERSION, psd::LAYER_NORMAL},
        {"selc",
         []
         {
             auto v = Shorts({1, 0});
             v.resize(v.size() + 80);
             return v;
         }(),
         0, psd::LAYER_SELECTIVE_COLOR},
        {"selc", Shorts({2}), psd::STATUS_SELECTIVE_COLOR_VERSION, psd::LAYER_NORMAL},
        {"thrs", Shorts({128, 0}), 0, psd::LAYER_THRESHOLD},
        {"nvrt", {}, 0, psd::LAYER_INVERT},
        {"post", Shorts({4, 0}), 0, psd::LAYER_POSTERIZE},
        {"mixr",
         []
         {
             auto v = Shorts({1, 0x0101});
             v.resize(v.size() + 40);
             return v;
         }(),
         0, psd::LAYER_CHANNEL_MIXER},
        {"mixr", Shorts({2}), psd::STATUS_CHANNEL_MIXER_VERSION, psd::LAYER_NORMAL},
        {"phfl",
         []
         {
             auto v = Shorts({3, 0, 0x1234, 0, 0x5678, 0, 0, 0, 50});
             v.insert(v.end(), {1, 0});
             return v;
         }(),
         0, psd::LAYER_PHOTO_FILTER},
        {"phfl", Shorts({2}), psd::STATUS_PHOTO_FILTER_VERSION, psd::LAYER_NORMAL},
        {"grdm", Shorts({2}), psd::STATUS_GRADIENT_MAP_VERSION, psd::LAYER_NORMAL},
        {"SoCo", Shorts({0, 15}), psd::STATUS_SOLID_COLOR_VERSION, psd::LAYER_NORMAL},
        {"PtFl", Shorts({0, 17}), psd::STATUS_PATTERN_FILL_VERSION, psd::LAYER_NORMAL},
    };
    for (const Case& c : cases)
    {
        MemoryContext m(c.data);
        psd::LayerRecord layer;
        const uint32_t key = uint32_t(uint8_t(c.key[0])) << 24 | uint32_t(uint8_t(c.key[1])) << 16 |
                             uint32_t(uint8_t(c.key[2])) << 8 | uint8_t(c.key[3]);
        // The reader is called without a null check, so a key added to the table must be one that
        // FindAdjustmentReader knows.
        const int status = psd::FindAdjustmentReader(key)(m.ctx, layer, int64_t(c.data.size()));
        EXPECT_EQ(status, c.status) << c.key;
        EXPECT_EQ(layer.type, c.type) << c.key;
        if (c.status == 0)
        {
            EXPECT_EQ(m.ctx.bytesConsumed, int64_t(c.data.size())) << c.key;
            EXPECT_TRUE(layer.updated);
        }
    }
}

// The descriptor-shaped blocks: each is read to its end, sets the layer's type (the type tool keeps
// the record's) and holds the fields below.
TEST(PsdAdjustments, DescriptorBlocks)
{
    struct Case
    {
        const char* key;
        const char* file;
        psd::ELayerType type;
        bool updated;
        // Checks that belong to one block type. A failed ASSERT inside such a function returns
        // from that function alone, so the loop below still goes on to compare the bytes consumed.
        std::function<void(const BlockRun&)> fields;
    };
    const Case cases[] = {
        {"grdm", "grdm.bin", psd::LAYER_GRADIENT_MAP, true,
         [](const BlockRun& run)
         {
             const auto* g = run.Item<psd::GradientMap>();
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->reverse, 1);
             EXPECT_EQ(g->name.Size(), 3u);
             ASSERT_EQ(g->colorStops.Size(), 2u);
             EXPECT_EQ(g->colorStops[0].color, 0xFFFF0000u);
             EXPECT_EQ(g->colorStops[1].location, 4096);
             EXPECT_EQ(g->colorStops[1].color, 0xFF0000FFu);
             ASSERT_EQ(g->transparencyStops.Size(), 2u);
             EXPECT_EQ(g->transparencyStops[1].opacity, 30);
             EXPECT_EQ(g->randomSeed, 1234);
             EXPECT_EQ(g->roughness, 2048);
             EXPECT_EQ(g->minimumColor, 0xFF102030u);
             EXPECT_EQ(g->maximumColor, 0xFF7F6050u);
         }},
        {"tySh", "tySh.bin", psd::LAYER_NORMAL, false,
         [](const BlockRun& run)
         {
             const auto* t = run.Item<psd::TypeTool>();
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(run.layer.infoItems[0].kind, psd::INFO_TYPE_TOOL);
             EXPECT_EQ(t->transform[5], 20.0);
             ASSERT_EQ(t->fonts.Size(), 1u);
             EXPECT_STREQ(t->fonts[0].family, "Family");
             ASSERT_EQ(t->fonts[0].axes.Size(), 2u);
             EXPECT_EQ(t->fonts[0].axes[1], 6);
             ASSERT_EQ(t->styles.Size(), 1u);
             EXPECT_EQ(t->styles[0].leading, 14);
             EXPECT_EQ(t->selectionEnd, 5);
             ASSERT_EQ(t->lines.Size(), 1u);
             EXPECT_EQ(t->color, 0xFF010203u);
             EXPECT_EQ(t->antiAlias, 1);
         }},
        {"tySh", "tySh_counts.bin", psd::LAYER_NORMAL, false,
         [](const BlockRun& run)
         {
             const auto* c = run.Item<psd::TypeTool>();
             ASSERT_NE(c, nullptr);
             // An upper limit, not an exact size: the read has to succeed while storing no more
             // than two fonts.
             EXPECT_LE(c->fonts.Size(), 2u);
         }},
        {"SoCo", "SoCo.bin", psd::LAYER_SOLID_COLOR, true,
         [](const BlockRun& run)
         {
             const auto* fill = run.Item<psd::SolidColorFill>();
             ASSERT_NE(fill, nullptr);
             EXPECT_EQ(fill->classId, int32_t(psd::FourCC("null")));
             EXPECT_EQ(fill->color, 0xFF0C2238u); // integer parts, low bytes (312 -> 56)
         }},
        {"GdFl", "GdFl.bin", psd::LAYER_GRADIENT_FILL, true,
         [](const BlockRun& run)
         {
             const auto* g = run.Item<psd::GradientFill>();
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->angle, -45);
             EXPECT_EQ(g->type, 1);
             EXPECT_TRUE(g->reverse);
             EXPECT_TRUE(g->dither);
             EXPECT_FALSE(g->align);
             EXPECT_EQ(g->scale, 80);
             EXPECT_EQ(g->gradient.smoothness, 4096);
             EXPECT_EQ(g->gradient.name.Size(), 8u);
             ASSERT_EQ(g->gradient.colorStops.Size(), 2u);
             EXPECT_EQ(g->gradient.colorStops[0].color, 0xFFFF2C07u); // 255.9 -> 255, 300 -> 44
             EXPECT_EQ(g->gradient.colorStops[0].colorType, 2);
             EXPECT_EQ(g->gradient.colorStops[1].colorType, 1);
             EXPECT_EQ(g->gradient.colorStops[1].location, 4096);
             EXPECT_EQ(g->gradient.colorStops[1].midpoint, 50);
             ASSERT_EQ(g->gradient.transparencyStops.Size(), 1u);
             EXPECT_EQ(g->gradient.transparencyStops[0].opacity, 100);
         }},
        {"PtFl", "PtFl.bin", psd::LAYER_PATTERN_FILL, true,
         [](const BlockRun& run)
         {
             const auto* p = run.Item<psd::PatternFill>();
             ASSERT_NE(p, nullptr);
             EXPECT_STREQ(p->pattern.identifier, "id-42");
             EXPECT_EQ(p->pattern.name.Size(), 8u);
             EXPECT_EQ(p->scale, 50);
         }},
    };
    for (const Case& c : cases)
    {
        // The checks inside the fields functions do not name their file, so this trace adds it to
        // their failure messages.
        SCOPED_TRACE(c.file);
        BlockRun run(c.key, c.file);
        // Ends the whole test on failure, so the rows after a failing one are not run.
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.layer.type, c.type);
        EXPECT_EQ(run.layer.updated, c.updated);
        c.fields(run);
        // Compared with the file's real size, without the pad byte BlockRun may have added to the
        // length.
        EXPECT_EQ(run.m.ctx.bytesConsumed, int64_t(run.m.bytes.size()));
    }

    // The file is just a source of bytes for another key's reader, which is told that the block
    // ends after two of them.
    BlockRun bad("GdFl", "SoCo.bin", 2); // version cut short
    EXPECT_EQ(bad.status, psd::STATUS_GRADIENT_FILL_VERSION);
}

TEST(PsdFills, DamagedDescriptorsEndAtTheBlock)
{
    for (const char* file : {"GdFl_unknown_type.bin", "GdFl_nested.bin"})
    {
        BlockRun run("GdFl", file);
        ASSERT_EQ(run.status, 0) << file;
        const auto* g = run.Item<psd::GradientFill>();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->scale, 100) << file; // the default: nothing after the damage is read
        // Although the fields after the damage are skipped, the position must be the block's end,
        // or the next block would be read from the wrong place.
        EXPECT_EQ(run.m.ctx.bytesConsumed, int64_t(run.m.bytes.size())) << file;
    }
}

TEST(PsdAdjustments, TwentyItemsAtMost)
{
    const auto data = Shorts({128, 0});
    MemoryContext m(data);
    psd::LayerRecord layer;
    for (int i = 0; i < 25; ++i)
    {
        // One threshold block takes 4 bytes, so without this reset the count would already equal
        // the announced length when the second call starts.
        m.ctx.bytesConsumed = 0;
        // The calls made after the record is full still return 0: a surplus item is dropped
        // without failing the file.
        EXPECT_EQ(psd::ReadThreshold(m.ctx, layer, 4), 0);
    }
    EXPECT_EQ(layer.infoCount, psd::MAX_INFO_ITEMS);
    EXPECT_FALSE(psd::AddInfoItem(layer, psd::INFO_INVERT, nullptr));
}

TEST(PsdAdjustments, UnknownKeysHaveNoReader)
{
    // Null is the answer for a key without a reader, so a caller has to test the result before
    // calling it.
    EXPECT_EQ(psd::FindAdjustmentReader(psd::FourCC("lyid")), nullptr);
    EXPECT_NE(psd::FindAdjustmentReader(psd::FourCC("tySh")), nullptr);
}

} // namespace
