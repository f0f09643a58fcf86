/*
 * Checks the two readers of layer effects, the one for "lrFX" records and the one for "lfx2"
 * descriptors, along with the contour table and matrix helpers. EffectsRun loads a generated file,
 * looks up the reader by key and runs it into a LayerRecord, from which Fx takes the single
 * Effects object holding all the effects of the block. The generated files carry known values and
 * known damage. The last test instead searches real files for effects blocks and calls the two
 * readers directly.
 */
#include "Corvane/Core/Psd/PsdEffects.h"

#include "Corvane/Core/Psd/PsdReader.h"
#include "PsdTestUtil.h"

#include <cstring>
#include <filesystem>

namespace
{

using psdtest::Generated;
using psdtest::MemoryContext;

// Runs an effects reader over a generated block as the layer stage would.
struct EffectsRun
{
    // Reads the block at once, so status and layer are ready for the test. The reader is called
    // without a null check, so key must be one that FindEffectsReader knows.
    EffectsRun(const char* key, const std::string& file) : m(psdtest::ReadFile(Generated(file)))
    {
        const uint32_t k = uint32_t(uint8_t(key[0])) << 24 | uint32_t(uint8_t(key[1])) << 16 |
                           uint32_t(uint8_t(key[2])) << 8 | uint8_t(key[3]);
        const psd::EffectsReader reader = psd::FindEffectsReader(k);
        const int64_t size = int64_t(m.bytes.size());
        // The length is rounded up to even, as in 7 to 8, while the data keeps its real size.
        status = reader(m.ctx, layer, size + (size & 1));
    }

    // Looks at the first item alone and gives null when nothing was stored or when that item is
    // not an Effects block.
    const psd::Effects* Fx() const
    {
        return layer.infoCount ? dynamic_cast<const psd::Effects*>(layer.infoItems[0].block.get()) : nullptr;
    }

    MemoryContext m;
    psd::LayerRecord layer;
    int status = 0;
};

TEST(PsdEffects, OldStyleRecords)
{
    EffectsRun run("lrFX", "lrFX.bin");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.layer.infoItems[0].kind, psd::INFO_EFFECTS);
    const psd::Effects* fx = run.Fx();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->count, 7);
    EXPECT_TRUE(fx->visible);

    // Version 0 keeps the native colour's default; version 2 reads it.
    const psd::ShadowEffect& drop = fx->dropShadow;
    EXPECT_TRUE(fx->present[psd::EFFECT_DROP_SHADOW] && fx->updated[psd::EFFECT_DROP_SHADOW]);
    // The four numbers that follow all differ, so fields read in the wrong order cannot pass.
    EXPECT_EQ(drop.size, 7);
    EXPECT_EQ(drop.spread, 3);
    EXPECT_EQ(drop.angle, 90);
    EXPECT_EQ(drop.distance, 12);
    EXPECT_EQ(drop.color, 0xFF0A141Eu);
    EXPECT_EQ(drop.blendMode, psd::BLEND_SCREEN);
    EXPECT_TRUE(drop.enabled);
    EXPECT_FALSE(drop.useGlobalLight);
    EXPECT_EQ(drop.opacity, 200);
    EXPECT_EQ(drop.nativeColor, 0xFF000000u);
    EXPECT_EQ(fx->innerShadow.nativeColor, 0xFF28323Cu);

    EXPECT_EQ(fx->outerGlow.size, 9);
    EXPECT_EQ(fx->outerGlow.blendMode, psd::BLEND_MULTIPLY);
    EXPECT_EQ(fx->outerGlow.opacity, 0x80);
    EXPECT_EQ(fx->outerGlow.nativeColor, 0xFF040506u);
    EXPECT_TRUE(fx->outerGlow.sourceAtEdge);
    EXPECT_FALSE(fx->innerGlow.sourceAtEdge); // invert: the source is the centre
    EXPECT_EQ(fx->innerGlow.nativeColor, 0xFF040506u);

    const psd::BevelEmbossEffect& bevel = fx->bevel;
    EXPECT_EQ(bevel.angle, 60);
    EXPECT_EQ(bevel.size, 8);
    EXPECT_EQ(bevel.soften, 2);
    EXPECT_EQ(bevel.highlightBlendMode, psd::BLEND_LIGHTEN);
    EXPECT_EQ(bevel.shadowBlendMode, psd::BLEND_DARKEN);
    EXPECT_EQ(bevel.style, 3);
    EXPECT_EQ(bevel.highlightOpacity, 0x40);
    EXPECT_EQ(bevel.direction, 1);
    EXPECT_EQ(bevel.realShadowColor, 0xFF0E0F10u);

    EXPECT_EQ(fx->colorOverlay.blendMode, psd::BLEND_DIFFERENCE);
    EXPECT_EQ(fx->colorOverlay.color, 0xFFC86432u);
    EXPECT_EQ(fx->colorOverlay.opacity, 0x99);
    EXPECT_FALSE(fx->present[psd::EFFECT_SATIN]);
}

TEST(PsdEffects, DamagedBlocksFailWithTheirCodes)
{
    struct Case
    {
        const char* key;
        const char* file;
        int status;
    };
    const Case cases[] = {
        {"lrFX", "lrFX_version1.bin", psd::STATUS_EFFECTS_VERSION},
        {"lrFX", "lrFX_abcd.bin", psd::STATUS_EFFECTS_KEY},
        {"lrFX", "lrFX_no_8bim.bin", psd::STATUS_EFFECTS_SIGNATURE},
        {"lrFX", "lrFX_cmnS_version.bin", psd::STATUS_COMMON_STATE_VERSION},
        {"lrFX", "lrFX_dsdw_version.bin", psd::STATUS_SHADOW_VERSION},
        {"lrFX", "lrFX_oglw_version.bin", psd::STATUS_OUTER_GLOW_VERSION},
        {"lrFX", "lrFX_iglw_version.bin", psd::STATUS_INNER_GLOW_VERSION},
        {"lrFX", "lrFX_bevl_version.bin", psd::STATUS_BEVEL_VERSION},
        {"lrFX", "lrFX_sofi_version.bin", psd::STATUS_SOLID_FILL_VERSION},
        {"lrFX", "lrFX_blend_signature.bin", psd::STATUS_LAYER_SIGNATURE},
        // A count beyond the block meets the end of the block, not the next one.
        {"lrFX", "lrFX_count_past_end.bin", psd::STATUS_EFFECTS_SIGNATURE},
        {"lfx2", "lfx2_version.bin", psd::STATUS_EFFECTS_VERSION},
    };
    for (const Case& c : cases)
    {
        EffectsRun run(c.key, c.file);
        EXPECT_EQ(run.status, c.status) << c.file;
        // A block that fails partway must store no item, even if some of its records had already
        // been read.
        EXPECT_EQ(run.layer.infoCount, 0) << c.file;
    }
}

TEST(PsdEffects, ObjectEffectsDescriptor)
{
    EffectsRun run("lfx2", "lfx2.bin");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.layer.infoItems[0].kind, psd::INFO_OBJECT_EFFECTS);
    const psd::Effects* fx = run.Fx();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->visible); // the master switch after "Scl "
    EXPECT_EQ(fx->count, 5);

    const psd::ShadowEffect& drop = fx->dropShadow;
    EXPECT_TRUE(drop.enabled);
    EXPECT_EQ(drop.blendMode, psd::BLEND_SCREEN);
    EXPECT_EQ(drop.color, 0xFFFF2C0Au); // 255.9 -> 255, 300 -> low byte 44
    EXPECT_EQ(drop.nativeColor, drop.color);
    EXPECT_EQ(drop.opacity, 191); // 75 x 2.55 + 0.5 = 191.75
    EXPECT_FALSE(drop.useGlobalLight);
    EXPECT_EQ(drop.angle, 90);
    EXPECT_EQ(drop.distance, 12);
    EXPECT_EQ(drop.spread, 3);
    EXPECT_EQ(drop.size, 7);
    EXPECT_EQ(drop.noise, 4);
    EXPECT_TRUE(drop.contourAntiAliased);
    EXPECT_TRUE(drop.layerKnocksOut);
    // Uses ASSERT so that a wrong table stops at its first bad entry and does not print up to 256
    // failures.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(drop.contour.values[size_t(i)], i) << "identity contour at " << i;

    const psd::GlowEffect& glow = fx->innerGlow;
    EXPECT_FALSE(glow.sourceAtEdge);
    EXPECT_EQ(glow.technique, 1);
    EXPECT_TRUE(glow.fillWithGradient);
    // The curve starts flat: these entries hold one value, as the entries before the first point
    // do in ContourTables below.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(glow.contour.values[size_t(i)], 40) << i;
    EXPECT_EQ(glow.contour.values[128], 200); // control points are exact
    EXPECT_EQ(glow.contour.values[255], 100);

    EXPECT_EQ(fx->stroke.position, 2);
    EXPECT_EQ(fx->stroke.fillType, 1);
    EXPECT_EQ(fx->stroke.size, 4);
    EXPECT_EQ(fx->stroke.gradientScale, 50);
    EXPECT_EQ(fx->stroke.patternScale, 100);
    EXPECT_EQ(fx->stroke.phase.horizontal, 0); // read and kept at (0, 0)

    EXPECT_EQ(fx->bevel.style, 4);
    EXPECT_EQ(fx->bevel.direction, 1);
    EXPECT_EQ(fx->bevel.highlightOpacity, 255);
    EXPECT_TRUE(fx->bevel.useTexture);
    // The phase can be negative, so it has to be kept as a signed number.
    EXPECT_EQ(fx->bevel.texturePhase.horizontal, -3);
    EXPECT_EQ(fx->bevel.texturePhase.vertical, 2);

    EXPECT_TRUE(fx->present[psd::EFFECT_PATTERN_OVERLAY]);
    EXPECT_EQ(fx->patternOverlay.scale, 25);
    EXPECT_STREQ(fx->patternOverlay.pattern.identifier, "p-1");

    // The unknown value type ended the walk before the colour overlay.
    EXPECT_FALSE(fx->present[psd::EFFECT_COLOR_OVERLAY]);
    // The early end of the walk must still leave the position at the end of the block, where the
    // next one would start.
    EXPECT_EQ(run.m.ctx.bytesConsumed, int64_t(run.m.bytes.size()));
}

TEST(PsdEffects, LongStringKeysAreBounded)
{
    EffectsRun run("lfx2", "lfx2_long_key.bin");
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(run.Fx()->present[psd::EFFECT_COLOR_OVERLAY]);
    EXPECT_TRUE(run.Fx()->colorOverlay.enabled);
}

TEST(PsdEffects, ContourTables)
{
    struct Case
    {
        std::vector<psd::ContourPoint> points;
        std::vector<std::pair<int, int>> expected; // (index, value)
    };
    // The values at the control points must be exact, and the table stays level outside them. With
    // points (30, 40) and (200, 90), entries 0 and 29 hold 40, while 230 and 255 hold 90. The
    // inverted line gives 255 - 100 = 155 at entry 100.
    const Case cases[] = {
        {{}, {{0, 0}, {128, 0}, {255, 0}}},                                 // no points: zeros
        {{{0, 0}, {255, 255}}, {{0, 0}, {64, 64}, {200, 200}, {255, 255}}}, // identity
        {{{0, 255}, {255, 0}}, {{0, 255}, {100, 155}, {255, 0}}},           // inverted
        {{{30, 40}, {200, 90}}, {{0, 40}, {29, 40}, {30, 40}, {200, 90}, {230, 90}, {255, 90}}},
        {{{0, 0}, {128, 255, true}, {255, 0}}, {{128, 255}, {0, 0}, {255, 0}}},
    };
    for (const Case& c : cases)
    {
        psd::ContourTable table;
        // For the case without points, data() may be null; the count of 0 passed with it has to be
        // enough to get a table of zeros.
        psd::BuildContourTable(c.points.data(), int(c.points.size()), table);
        for (const auto& [index, value] : c.expected)
            EXPECT_EQ(table.values[size_t(index)], value)
                << "entry " << index << " of " << c.points.size() << " points";
    }
    // Between two points of a straight line the curve stays on it.
    const psd::ContourPoint line[] = {{0, 0}, {100, 50}, {200, 100}};
    psd::ContourTable table;
    psd::BuildContourTable(line, 3, table);
    // The three points lie on a line of slope one half, so entry 150 should be near 75. One step
    // of rounding is allowed, and entries past the last point are not checked.
    for (int x = 0; x <= 200; x += 10)
        EXPECT_NEAR(table.values[size_t(x)], x / 2, 1) << x;
}

// The matrices are stored row by row and a stands on the left: out[1] is row 0 of a times column 1
// of b, 1 x 0 + 2 x 3 = 6. The opposite order would give 2 x 2 = 4, so these values also fix the
// order of the operands.
TEST(PsdEffects, MatrixMultiply)
{
    const double a[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    const double b[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5};
    double out[16];
    psd::MatrixMultiply4(a, b, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[12], 6);
    EXPECT_EQ(out[15], 5);
}

// Every effects block of the real files decodes: the blocks are found by their signature and key
// and read as the layer stage reads them.
TEST(PsdEffects, RealFilesEffectBlocksDecode)
{
    int blocks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CORVANE_FIXTURES_DIR "/psd"))
    {
        const std::string name = entry.path().filename().string();
        if (name.find("effect") == std::string::npos && name.find("stroke") == std::string::npos &&
            name.find("fx") == std::string::npos)
            continue;
        const std::vector<uint8_t> bytes = psdtest::ReadFile(entry.path().string());
        // Tries every byte offset, since the layer structure is not parsed here. The 12 bytes
        // required are the signature, the key and the length, four each.
        for (size_t at = 0; at + 12 <= bytes.size(); ++at)
        {
            if (std::memcmp(&bytes[at], "8BIM", 4) != 0)
                continue;
            const bool old = std::memcmp(&bytes[at + 4], "lrFX", 4) == 0;
            if (!old && std::memcmp(&bytes[at + 4], "lfx2", 4) != 0)
                continue;
            const uint32_t length = uint32_t(bytes[at + 8]) << 24 | uint32_t(bytes[at + 9]) << 16 |
                                    uint32_t(bytes[at + 10]) << 8 | bytes[at + 11];
            // The signature can also occur by chance inside other data, so a match whose length
            // runs past the end of the file is passed over.
            if (at + 12 + length > bytes.size())
                continue;
            // Copies the block's own bytes alone, so a reader that goes too far meets the end of
            // the data and not the block that follows in the file.
            MemoryContext m(
                std::vector<uint8_t>(bytes.begin() + long(at + 12), bytes.begin() + long(at + 12 + length)));
            psd::LayerRecord layer;
            // The stored length is passed as it is, without the rounding to even that EffectsRun
            // does.
            const int status =
                (old ? psd::ReadEffectsLayer : psd::ReadEffectsDescriptor)(m.ctx, layer, length);
            EXPECT_EQ(status, 0) << name << " at " << at;
            ASSERT_EQ(layer.infoCount, 1) << name;
            const auto* fx = dynamic_cast<const psd::Effects*>(layer.infoItems[0].block.get());
            EXPECT_GT(fx->count, 0) << name << " at " << at;
            if (!old)
            {
                // The walk ends inside the block, never beyond it.
                EXPECT_LE(m.ctx.bytesConsumed, int64_t(length)) << name;
            }
            ++blocks;
        }
    }
    // Without this minimum the test would pass even if the search found no block at all.
    EXPECT_GE(blocks, 5);
}

} // namespace
