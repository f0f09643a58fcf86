/*
 * Checks how the flattened picture of a file, its run-length rows and its pattern records become
 * ARGB pixels, with alpha in the top byte. Composite tests run a file through LoadInto with a load
 * kind, then compare the status and the pixels left in the context. The DecodeRleRows test and the
 * block tests skip the full load and hand bytes straight to the decoder or to ReadPatternBlock.
 * The last test goes back to full loads, of real files, and counts the effect items and patterns
 * that survive.
 */
#include "Corvane/Core/Psd/PsdPixels.h"
#include "PsdTestUtil.h"

namespace
{

using psdtest::Generated;
using psdtest::Loaded;
using psdtest::LoadInto;
using psdtest::MemoryContext;

TEST(PsdComposite, CompressionsAndStatus)
{
    struct Case
    {
        const char* file;
        int status;
        uint32_t first, last; // composite pixels 0 and 5; 0 and 0 for no composite
    };
    // The first four files hold the same 3 x 2 picture, so each compression must give the same
    // pixels: red, green and blue are 1, 7, 13 at pixel 0 and 6, 12, 18 at pixel 5. In the short
    // one pixel 0 keeps green 7 but has blue 0, and pixel 5 has lost its green too, so the data
    // ended inside the green plane.
    const Case cases[] = {
        {"composite_raw.psd", 0, 0xFF01070Du, 0xFF060C12u},
        {"composite_rle.psd", 0, 0xFF01070Du, 0xFF060C12u},
        {"composite_zip.psd", 0, 0xFF01070Du, 0xFF060C12u},
        {"composite_zip_prediction.psd", 0, 0xFF01070Du, 0xFF060C12u},
        {"composite_zip_short.psd", 0, 0xFF010700u, 0xFF060000u}, // inflates short: the rest is zero
        {"composite_zip_cut.psd", psd::STATUS_ZIP, 0, 0},
        {"composite_compression4.psd", psd::STATUS_BAD_COMPRESSION, 0, 0},
        {"composite_truncated.psd", 0, 0, 0}, // left out; the load goes on
        {"composite_empty.psd", 0, 0, 0},
        {"composite_rle_past_end.psd", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Loaded l;
        LoadInto(l, Generated(c.file), psd::LOAD_MERGED);
        EXPECT_EQ(l.status, c.status) << c.file;
        // A failed load leaves no context, so l.ctx must not be touched past this point.
        if (l.status != 0)
            continue;
        // 0 can stand for "no composite" because the pixels expected here are opaque, with 0xFF in
        // the top byte.
        if (c.first == 0)
        {
            EXPECT_TRUE(l.ctx->composite.Empty()) << c.file;
            continue;
        }
        ASSERT_EQ(l.ctx->composite.Size(), 6u) << c.file;
        EXPECT_EQ(l.ctx->composite[0], c.first) << c.file;
        EXPECT_EQ(l.ctx->composite[5], c.last) << c.file;
    }
}

TEST(PsdComposite, TransparencyPlaneAndAlphaChannels)
{
    // A fourth plane no resource names is the transparency.
    Loaded plain;
    LoadInto(plain, Generated("composite_rgba_raw.psd"));
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(plain.ctx->composite.Size(), 4u);
    // 0x40 is the fourth plane's value, over red 10, green 20 and blue 30.
    EXPECT_EQ(plain.ctx->composite[0], 0x400A141Eu);

    // Named as an alpha channel it is not: the composite is opaque and the plane is kept.
    Loaded named;
    LoadInto(named, Generated("composite_alpha_named.psd"));
    ASSERT_EQ(named.status, 0);
    EXPECT_EQ(named.ctx->composite[3], 0xFF0A141Eu);
    ASSERT_EQ(named.ctx->alphaChannels.Size(), 1u);
    ASSERT_EQ(named.ctx->alphaChannels[0].pixels.Size(), 4u);
    EXPECT_EQ(named.ctx->alphaChannels[0].pixels[2], 64);

    Loaded gray;
    LoadInto(gray, Generated("composite_gray_alpha.psd"));
    ASSERT_EQ(gray.status, 0);
    EXPECT_EQ(gray.ctx->composite[0], 0xFF646464u);
    // Gray 200 stays in all three colour bytes although alpha is 0: transparent pixels are neither
    // cleared nor premultiplied.
    EXPECT_EQ(gray.ctx->composite[1], 0x00C8C8C8u);

    Loaded deep;
    LoadInto(deep, Generated("composite_16.psd"));
    ASSERT_EQ(deep.status, 0);
    EXPECT_EQ(deep.ctx->composite[0], 0xFF12569Au); // the high byte of each sample

    Loaded cmyk;
    LoadInto(cmyk, Generated("composite_cmyk.psd"));
    ASSERT_EQ(cmyk.status, 0);
    EXPECT_EQ(cmyk.ctx->composite[0], 0xFF000000u); // no ink stored as 255, black as 0
}

TEST(PsdComposite, FlatFileGetsOneLayerRecord)
{
    // The file has no layers of its own, so the load makes one record covering the whole 3 x 2
    // canvas at full opacity.
    Loaded all;
    LoadInto(all, Generated("composite_raw.psd"), psd::LOAD_ALL);
    ASSERT_EQ(all.status, 0);
    ASSERT_EQ(all.ctx->layerCount, 1);
    const psd::LayerRecord& copied = all.ctx->layers[0];
    EXPECT_EQ(copied.right, 3);
    EXPECT_EQ(copied.bottom, 2);
    EXPECT_EQ(copied.opacity, 255);
    ASSERT_EQ(copied.pixels.Size(), 6u);
    EXPECT_EQ(copied.pixels[5], all.ctx->composite[5]); // copied for kind 0

    // With this kind the record takes over the composite's pixels, so code that follows such a
    // load must read the layer and not the composite.
    Loaded layers;
    LoadInto(layers, Generated("composite_raw.psd"), psd::LOAD_LAYERS);
    ASSERT_EQ(layers.status, 0);
    ASSERT_EQ(layers.ctx->layerCount, 1);
    EXPECT_EQ(layers.ctx->layers[0].pixels[5], 0xFF060C12u);
    EXPECT_TRUE(layers.ctx->composite.Empty()); // moved for kind 2

    // The merged kind makes no record, and the thumbnail kind below does not even keep the
    // composite.
    Loaded merged;
    LoadInto(merged, Generated("composite_raw.psd"), psd::LOAD_MERGED);
    EXPECT_EQ(merged.ctx->layerCount, 0);
    Loaded thumb;
    LoadInto(thumb, Generated("composite_raw.psd"), psd::LOAD_THUMBNAIL);
    EXPECT_TRUE(thumb.ctx->composite.Empty());
}

TEST(PsdComposite, RealFlatFileMatchesItsLayerRecord)
{
    Loaded l;
    LoadInto(l, CORVANE_FIXTURES_DIR "/psd/0layers.psd");
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.ctx->layerCount, 1);
    // The std::equal below takes its length from the composite alone and would read past a shorter
    // layer, so the sizes have to agree first.
    ASSERT_EQ(l.ctx->layers[0].pixels.Size(), l.ctx->composite.Size());
    EXPECT_TRUE(
        std::equal(l.ctx->composite.begin(), l.ctx->composite.end(), l.ctx->layers[0].pixels.begin()));
}

TEST(PsdPixels, RunLengthRowsStayInBounds)
{
    struct Case
    {
        const char* what;
        // counts holds the packed length of each row as two bytes, high byte first; data holds the
        // packed rows.
        std::vector<uint8_t> counts, data;
        size_t destination;
        bool ok;
        std::vector<uint8_t> out;
    };
    // A code n below 0x80 copies the next n + 1 bytes, one above 0x80 repeats the next byte 257 -
    // n times, and 0x80 does nothing. So 0x02 copies three bytes and 0xFE (254) writes 0x07 three
    // times, filling the 6. In the failing cases 0x05 wants six bytes where one is left, and 0x81
    // (129) would write 128 bytes into 4.
    const Case cases[] = {
        {"literal then repeat", {0, 6}, {0x02, 0x0A, 0x0B, 0x0C, 0xFE, 0x07}, 6, true,
         {0x0A, 0x0B, 0x0C, 0x07, 0x07, 0x07}},
        {"no-op code, then a repeat", {0, 3}, {0x80, 0xFF, 0x00}, 2, true, {0x00, 0x00}},
        {"row past the data", {0, 9}, {0x02, 0x0A}, 6, false, {}},
        {"literal past the data", {0, 2}, {0x05, 0x0A}, 6, false, {}},
        {"repeat past the plane", {0, 2}, {0x81, 0x01}, 4, false, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> out(c.destination);
        const uint8_t* data = c.data.data();
        EXPECT_EQ(psd::DecodeRleRows(c.counts.data(), 1, data, c.data.data() + c.data.size(), out.data(),
                                     out.size()) == psd::STATUS_OK,
                  c.ok)
            << c.what;
        // After a failure only the status counts; what was written to out by then is not compared.
        if (c.ok)
        {
            EXPECT_EQ(out, c.out) << c.what;
        }
    }
}

// Runs the pattern block reader over a generated block, as the layer stage does for "Patt".
struct PatternRun
{
    // The block comes without a file header, so the depth the reader works with has to be set by
    // hand before the call.
    explicit PatternRun(const std::string& file, int depth = 8) : m(psdtest::ReadFile(Generated(file)))
    {
        m.ctx.header.depth = uint16_t(depth);
        status = psd::ReadPatternBlock(m.ctx, int64_t(m.bytes.size()));
    }
    // Kept as a member so that the bytes and the context outlive the constructor and the tests can
    // inspect the records.
    MemoryContext m;
    int status = 0;
};

TEST(PsdPatterns, RecordsAndTheirPixels)
{
    PatternRun run("Patt.bin");
    ASSERT_EQ(run.status, 0);
    const psd::Context& ctx = run.m.ctx;
    ASSERT_EQ(ctx.patternCount, 3);
    // The array may be larger than the number of records in it, so loops must stop at
    // patternCount, not at Size().
    EXPECT_GE(ctx.patterns.Size(), 4u);

    // Length 101: the next record started 104 bytes after the length field.
    const psd::PatternRecord& gray = ctx.patterns[0];
    EXPECT_EQ(gray.mode, psd::MODE_GRAYSCALE);
    EXPECT_EQ(gray.width, 2);
    EXPECT_EQ(gray.planeCount, 1);
    ASSERT_EQ(gray.pixels.Size(), 2u);
    EXPECT_EQ(gray.pixels[1], 0xFF060606u);

    const psd::PatternRecord& rgb = ctx.patterns[1];
    EXPECT_STREQ(rgb.uniqueId, "uid-1");
    ASSERT_EQ(rgb.name.Size(), 3u);
    EXPECT_EQ(rgb.planeCount, 4);
    EXPECT_EQ(rgb.pixels[0], 0x400A141Eu); // the fourth plane is the transparency
    EXPECT_EQ(rgb.pixels[1], 0xFF0B151Fu);

    const psd::PatternRecord& rle = ctx.patterns[2];
    ASSERT_EQ(rle.pixels.Size(), 3u);
    EXPECT_EQ(rle.pixels[2], 0xFF090909u);
    // The whole block is consumed, the last record included, so whatever is read next starts in
    // the right place.
    EXPECT_EQ(ctx.bytesConsumed, int64_t(run.m.bytes.size()));

    PatternRun indexed("Patt_indexed.bin");
    ASSERT_EQ(indexed.status, 0);
    EXPECT_EQ(indexed.m.ctx.patterns[0].pixels[0], 0xFFFF0000u); // its own table, all opaque
    EXPECT_EQ(indexed.m.ctx.patterns[0].pixels[1], 0xFF000000u);
}

TEST(PsdPatterns, DamagedRecordsFail)
{
    struct Case
    {
        const char* file;
        int status;
    };
    const Case cases[] = {
        {"Patt_version.bin", psd::STATUS_PATTERN_VERSION},     {"Patt_mode.bin", psd::STATUS_BAD_COLOR_MODE},
        {"Patt_compression.bin", psd::STATUS_BAD_COMPRESSION}, {"Patt_short.bin", psd::STATUS_PREMATURE_END},
        {"Patt_huge.bin", psd::STATUS_PREMATURE_END}, // more pixels than the record can encode
    };
    for (const Case& c : cases)
    {
        PatternRun run(c.file);
        EXPECT_EQ(run.status, c.status) << c.file;
        // A record that fails is not counted, even though reading it had begun.
        EXPECT_EQ(run.m.ctx.patternCount, 0) << c.file;
    }
}

// A pattern block cut by the end of the file, whose record claims 2^31 - 1 channel entries: reads
// past the end no longer advance, so the entries must stop at the end of the data.
TEST(PsdPatterns, ChannelEntriesStopAtTheEndOfTheFile)
{
    MemoryContext m(psdtest::ReadFile(Generated("Patt_channels_past_end.bin")));
    m.ctx.header.depth = 8;
    // The length passed in reaches 0x7FFFFF00 bytes beyond the data, so it cannot be what stops
    // the entries. Which error comes back is left open.
    EXPECT_NE(psd::ReadPatternBlock(m.ctx, int64_t(m.bytes.size()) + 0x7FFFFF00), psd::STATUS_OK);
}

} // namespace

namespace
{

// Real files keep their effect blocks and patterns through a full load.
TEST(PsdPatterns, RealFilesKeepEffectsAndPatterns)
{
    struct Case
    {
        const char* file;
        int patterns, effects, objectEffects;
    };
    const Case cases[] = {
        {"patterns.psd", 6, 6, 6},
        {"layer_effects.psd", 1, 12, 12},
        {"effects_stroke-effects.psd", 1, 15, 15},
        {"effects_shape-fx.psd", 0, 2, 1},
        {"stroke.psd", 2, 0, 0},
        {"layers-minimal_pattern-fill.psd", 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        Loaded l;
        LoadInto(l, std::string(CORVANE_FIXTURES_DIR "/psd/") + c.file);
        ASSERT_EQ(l.status, 0) << c.file;
        EXPECT_EQ(l.ctx->patternCount, c.patterns) << c.file;
        // Counted over all layers. Each layer keeps at most MAX_INFO_ITEMS items, so a block
        // beyond that limit would be missing from these sums.
        int effects = 0, objectEffects = 0;
        for (int i = 0; i < l.ctx->layerCount; ++i)
            for (int k = 0; k < l.ctx->layers[size_t(i)].infoCount; ++k)
            {
                const psd::EInfoKind kind = l.ctx->layers[size_t(i)].infoItems[size_t(k)].kind;
                // The comparison adds 1 for a match and 0 otherwise.
                effects += kind == psd::INFO_EFFECTS;
                objectEffects += kind == psd::INFO_OBJECT_EFFECTS;
            }
        EXPECT_EQ(effects, c.effects) << c.file;
        EXPECT_EQ(objectEffects, c.objectEffects) << c.file;
        for (int p = 0; p < l.ctx->patternCount; ++p)
        {
            const psd::PatternRecord& pattern = l.ctx->patterns[size_t(p)];
            EXPECT_EQ(pattern.planeCount, 3) << c.file;
            // The sides are widened before multiplying, so the product is not computed in the
            // narrower type.
            EXPECT_EQ(pattern.pixels.Size(), size_t(pattern.width) * size_t(pattern.height)) << c.file;
        }
    }
    // The 8 x 8 pattern of patterns.psd is the same picture in adjustment-fillers.psd.
    Loaded a, b;
    LoadInto(a, CORVANE_FIXTURES_DIR "/psd/patterns.psd");
    LoadInto(b, CORVANE_FIXTURES_DIR "/psd/adjustment-fillers.psd");
    ASSERT_EQ(b.ctx->patternCount, 1);
    // Index 5 is the last of the six patterns the table above expects in patterns.psd.
    const psd::PatternRecord& p5 = a.ctx->patterns[5];
    const psd::PatternRecord& q = b.ctx->patterns[0];
    EXPECT_STREQ(p5.uniqueId, q.uniqueId);
    // Given both ends of both ranges, std::equal also fails when the sizes differ, so no size
    // check is needed first.
    EXPECT_TRUE(std::equal(p5.pixels.begin(), p5.pixels.end(), q.pixels.begin(), q.pixels.end()));
}

} // namespace
