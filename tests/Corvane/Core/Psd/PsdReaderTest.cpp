#include "PsdTestUtil.h"

#include <zlib.h>

#include <numeric>

namespace
{

using psdtest::MemoryContext;

std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + i / 256);
    return v;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

TEST(PsdReader, TypedReadsAreBigEndianAndZeroWhenShort)
{
    MemoryContext m({0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78, 0x3F, 0x80, 0x00, 0x00, 0x01, 0x00, 0x7F});
    psd::Context& c = m.ctx;
    EXPECT_EQ(psd::ReadShort(c), -2);
    EXPECT_EQ(psd::ReadInt(c), 0x12345678);
    EXPECT_EQ(psd::ReadFloat(c), 1.0f);
    EXPECT_TRUE(psd::ReadBool(c));
    EXPECT_FALSE(psd::ReadBool(c));
    // One byte left: the 16-bit read gives 0 but the byte counts as consumed.
    EXPECT_EQ(psd::ReadShort(c), 0);
    EXPECT_EQ(c.bytesConsumed, 13);
    EXPECT_EQ(psd::ReadByte(c), 0);
}

TEST(PsdReader, DoubleAndColorRecord)
{
    // 1.5 as a double; then an RGB colour record whose components keep only their high bytes.
    MemoryContext m({0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFE, 0x80, 0x01, 0x10, 0xAA, 0, 0});
    EXPECT_EQ(psd::ReadDouble(m.ctx), 1.5);
    EXPECT_EQ(psd::ReadColor(m.ctx), 0xFFFF8010u);
}

TEST(PsdReader, BlendModeKeys)
{
    struct Case
    {
        const char* key;
        psd::EBlendMode mode;
    };
    const Case cases[] = {{"norm", psd::BLEND_NORMAL},     {"zzzz", psd::BLEND_NORMAL},
                          {"mul ", psd::BLEND_MULTIPLY},   {"idiv", psd::BLEND_COLOR_BURN},
                          {"lum ", psd::BLEND_LUMINOSITY}, {"pass", psd::BLEND_PASS_THROUGH},
                          {"smud", psd::BLEND_EXCLUSION}};
    for (const Case& k : cases)
    {
        MemoryContext m(std::vector<uint8_t>(k.key, k.key + 4));
        EXPECT_EQ(psd::ReadBlendModeKey(m.ctx), k.mode) << k.key;
    }
}

TEST(PsdReader, BufferBoundariesAndDirectReads)
{
    const auto data = Ramp(20000);
    MemoryContext m(data);
    psd::Context& c = m.ctx;
    std::vector<uint8_t> out(8192);

    // 4096 bytes come from one refill, 4097 straight from the file.
    ASSERT_EQ(psd::ReadBytes(c, out.data(), 4096), 4096);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 4096, data.begin()));
    EXPECT_EQ(c.bufferFill, 4096);
    ASSERT_EQ(psd::ReadBytes(c, out.data(), 4097), 4097);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 4097, data.begin() + 4096));

    // A small read then one spanning the buffered rest and the file.
    ASSERT_EQ(psd::ReadBytes(c, out.data(), 10), 10);
    ASSERT_EQ(psd::ReadBytes(c, out.data(), 5000), 5000);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 5000, data.begin() + 4096 + 4097 + 10));
    EXPECT_EQ(c.bytesConsumed, 4096 + 4097 + 10 + 5000);

    // Reads at the end deliver what is left.
    psd::SkipBytes(c, 20000 - c.bytesConsumed - 3);
    EXPECT_EQ(psd::ReadBytes(c, out.data(), 100), 3);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 3, data.end() - 3));
    EXPECT_EQ(psd::ReadBytes(c, nullptr, 4), 0);
}

TEST(PsdReader, SkipsWithinAndPastTheBuffer)
{
    const auto data = Ramp(10000);
    MemoryContext m(data);
    psd::Context& c = m.ctx;
    EXPECT_EQ(psd::ReadByte(c), data[0]);
    EXPECT_EQ(psd::SkipBytes(c, 0), 0);
    EXPECT_EQ(psd::SkipBytes(c, -5), 0);
    EXPECT_EQ(psd::SkipBytes(c, 99), 99);
    EXPECT_EQ(psd::ReadByte(c), data[100]);
    EXPECT_EQ(psd::SkipBytes(c, 5000), 5000); // one seek
    EXPECT_EQ(psd::ReadByte(c), data[5101]);
    // Draining the buffer, then a long skip past the end: one seek, counted in full, and nothing is
    // left to read.
    const int32_t buffered = c.bufferFill - c.bufferPos;
    EXPECT_EQ(psd::SkipBytes(c, buffered), buffered);
    EXPECT_EQ(psd::SkipBytes(c, 5000), 5000);
    EXPECT_EQ(c.bytesConsumed, 5102 + buffered + 5000);
    EXPECT_EQ(psd::ReadInt(c), 0);
    EXPECT_EQ(psd::ReadBytes(c, &c, 1), 0);
}

TEST(PsdReader, BlockLimitStopsReadersAtTheBlockEnd)
{
    MemoryContext m({1, 2, 3, 4, 5, 6, 7, 8});
    psd::Context& c = m.ctx;
    {
        psd::BlockLimit outer(c, 6);
        {
            psd::BlockLimit block(c, 3);
            EXPECT_EQ(psd::ReadShort(c), 0x0102);
            EXPECT_EQ(psd::ReadShort(c), 0); // runs past its block: sees the end of data
            EXPECT_EQ(block.Remaining(), 0);
        }
        psd::BlockLimit wider(c, 100); // nested limits never widen the outer one
        EXPECT_EQ(wider.End(), 6);
        EXPECT_EQ(psd::ReadShort(c), 0x0405);
        EXPECT_EQ(psd::ReadInt(c), 0);
        EXPECT_EQ(psd::SkipBytes(c, 10), 0);
    }
    EXPECT_EQ(psd::ReadShort(c), 0x0708);
}

TEST(PsdReader, CloseStreamReleasesOnce)
{
    MemoryContext m({1, 2, 3});
    psd::ReadByte(m.ctx);
    EXPECT_FALSE(m.ctx.readBuffer.Empty());
    psd::CloseStream(m.ctx);
    EXPECT_TRUE(m.ctx.readBuffer.Empty());
    EXPECT_EQ(m.ctx.file, nullptr);
    psd::CloseStream(m.ctx);
    EXPECT_EQ(psd::ReadByte(m.ctx), 0);
}

TEST(PsdUnzip, InflatesWholeAndShortStreams)
{
    const auto raw = Ramp(3000);
    const auto packed = Deflate(raw);
    std::vector<uint8_t> out(3000);
    EXPECT_EQ(psd::Unzip(packed.data(), packed.size(), out.data(), out.size()), 0);
    EXPECT_EQ(out, raw);

    // A complete stream that yields less than the destination holds is fine.
    std::vector<uint8_t> bigger(4000);
    EXPECT_EQ(psd::Unzip(packed.data(), packed.size(), bigger.data(), bigger.size()), 0);
    // One cut in the middle of the stream is not.
    EXPECT_EQ(psd::Unzip(packed.data(), packed.size() / 2, bigger.data(), bigger.size()), psd::STATUS_ZIP);
    const uint8_t garbage[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(psd::Unzip(garbage, sizeof garbage, out.data(), out.size()), psd::STATUS_ZIP);
    EXPECT_EQ(psd::Unzip(nullptr, 0, out.data(), out.size()), psd::STATUS_ZIP);
}

TEST(PsdUnzip, PredictionUndoesRowDeltas)
{
    struct Case
    {
        std::vector<uint8_t> raw;
        int32_t rowLength;
        int depth;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {{0x10, 0x05, 0xF5}, 3, 8, {16, 21, 10}},
        {{0x00, 0x01, 0x00, 0x02, 0xFF, 0xFF}, 3, 16, {0x00, 0x01, 0x00, 0x03, 0x00, 0x02}},
        {{1, 1, 1, 5, 5, 5}, 3, 8, {1, 2, 3, 5, 10, 15}}, // every row starts afresh
        {{9, 9, 9}, 1, 8, {9, 9, 9}},                     // one sample per row stays
        {{1, 1, 1, 1, 1}, 2, 8, {1, 2, 1, 2, 1}},         // a trailing partial row is left as is
        {{1, 2, 3}, 4, 8, {1, 2, 3}},                     // shorter than a row: nothing written past it
    };
    for (const Case& c : cases)
    {
        const auto packed = Deflate(c.raw);
        std::vector<uint8_t> out(c.raw.size());
        ASSERT_EQ(psd::UnzipWithPrediction(packed.data(), packed.size(), out.data(), out.size(), c.rowLength,
                                           c.depth),
                  0);
        EXPECT_EQ(out, c.expected) << "row length " << c.rowLength << " depth " << c.depth;
    }
}

} // namespace
