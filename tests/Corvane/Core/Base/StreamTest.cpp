/*
 * Checks position, size and content rules of the memory stream, and of the frame stream, which
 * presents a window of another stream as a stream of its own. Test data mostly holds bytes equal
 * to their index, so a value read back tells where in the source it came from. Small fakes supply
 * a source that delivers less than it claims and a creator that can fail. Positions in a frame
 * count from the window's start, and each read has to place the source itself.
 */
#include "Corvane/Core/Base/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{

using base::ESeekOffset;
using base::MemoryStream;

// Each byte equals its index modulo 256, so values are unique up to 256 bytes.
std::vector<uint8_t> Bytes(size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(0));
    return v;
}

struct SeekCase
{
    uint32_t start;
    int32_t offset;
    // A plain int, so that a case can hold 7, which is no known origin. Origins 0, 1 and 2 count
    // from the beginning, the current position and the last byte: in 10 bytes, offset 5 from the
    // end gives 14, cut to 10.
    int origin;
    uint32_t expected;
};

TEST(MemoryStream, SeekRules)
{
    const SeekCase cases[] = {
        {0, 0, 2, 9},    // the end origin lands on the last byte
        {0, 1, 2, 10},   // one past it is the size
        {0, 5, 2, 10},   // clamped to the size
        {5, -20, 1, 0},  // negative clamps to 0
        {5, 3, 7, 5},    // unknown origin: unchanged
        {2, 3, 1, 5},    // relative
        {0, 11, 0, 10},  // past the size from the beginning
        {0, -1, 0, 0},
    };
    const auto data = Bytes(10);
    for (const SeekCase& c : cases)
    {
        MemoryStream s(data.data(), 10);
        s.Seek(int32_t(c.start), base::SEEK_FROM_BEGIN);
        EXPECT_EQ(s.Seek(c.offset, ESeekOffset(c.origin)), c.expected)
            << "start " << c.start << " offset " << c.offset << " origin " << c.origin;
        EXPECT_EQ(s.GetPosition(), c.expected);
    }
}

TEST(MemoryStream, SeekOnEmptyStreamStaysAtZero)
{
    MemoryStream s;
    // The last byte would be at -1 here, so the result is held at 0.
    EXPECT_EQ(s.Seek(0, base::SEEK_FROM_END), 0u);
}

TEST(MemoryStream, WriteGrowsExactlyAndKeepsContents)
{
    const auto data = Bytes(10);
    MemoryStream s(data.data(), 10);
    s.Seek(8, base::SEEK_FROM_BEGIN);
    const uint8_t tail[4] = {0xA, 0xB, 0xC, 0xD};
    // Writing 4 bytes at 8 replaces bytes 8 and 9 and adds two, so the size becomes 12, with no
    // spare room counted.
    EXPECT_EQ(s.Write(tail, 4), 4u);
    ASSERT_EQ(s.GetSize(), 12u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, s.GetBuffer()));
    EXPECT_EQ(s.GetBuffer()[11], 0xD);
    EXPECT_TRUE(s.IsEndOfStream());
}

TEST(MemoryStream, ReadPastTheEndIsShort)
{
    const auto data = Bytes(10);
    MemoryStream s(data.data(), 10);
    s.Seek(7, base::SEEK_FROM_BEGIN);
    uint8_t out[8] = {};
    // Only 10 - 7 = 3 bytes remain; the next read returns 0.
    EXPECT_EQ(s.Read(out, 8), 3u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(s.Read(out, 8), 0u);
}

TEST(MemoryStream, ShrinkingMovesThePositionBack)
{
    MemoryStream s(10);
    s.Seek(9, base::SEEK_FROM_BEGIN);
    s.SetSize(4, true);
    // Position 9 lies past the new size 4 and is pulled back to it, which is also the end of the
    // stream.
    EXPECT_EQ(s.GetPosition(), 4u);
    EXPECT_TRUE(s.IsEndOfStream());
}

// A source that claims more bytes than it delivers.
class ShortSource : public base::Stream
{
public:
    uint32_t GetSize() override { return 8; }
    uint32_t Read(void* buffer, uint32_t n) override
    {
        // At most 3 bytes per call, so a loader that kept reading would collect more than the 3
        // bytes expected below.
        const uint32_t count = n < 3 ? n : 3;
        std::memset(buffer, 0x55, count);
        return count;
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t Seek(int32_t, base::ESeekOffset) override { return 0; }
};

TEST(MemoryStream, ShortReadFromSourceIsZeroFilled)
{
    ShortSource source;
    MemoryStream fromCtor(&source);
    MemoryStream loaded;
    loaded.Load(&source);
    // The constructor and Load must agree: the size is the claimed 8, and the 5 bytes that never
    // arrived are zero instead of leftover memory.
    for (MemoryStream* s : {&fromCtor, &loaded})
    {
        ASSERT_EQ(s->GetSize(), 8u);
        const uint8_t expected[8] = {0x55, 0x55, 0x55, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(s->GetBuffer(), expected, 8), 0);
    }
}

TEST(MemoryStream, CopyAndAssignment)
{
    const auto data = Bytes(6);
    MemoryStream a(data.data(), 6);
    a.Seek(2, base::SEEK_FROM_BEGIN);
    MemoryStream b(a);
    MemoryStream c;
    c = a;
    for (MemoryStream* s : {&b, &c})
    {
        EXPECT_EQ(s->GetSize(), 6u);
        // Copies take over the position as well as the bytes.
        EXPECT_EQ(s->GetPosition(), 2u);
        EXPECT_EQ(std::memcmp(s->GetBuffer(), data.data(), 6), 0);
    }
}

TEST(FrameStream, WindowReadsAreBoundedAndRepositionTheSource)
{
    const auto data = Bytes(200);
    MemoryStream source(data.data(), 200);
    // The window covers source bytes 100 to 109, so a request for 50 is cut to 10.
    base::FrameStream frame(&source, false, 100, 10);
    std::vector<uint8_t> out(50);
    EXPECT_EQ(frame.Read(out.data(), 50), 10u);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[9], 109);
    EXPECT_TRUE(frame.IsEndOfStream());
    source.Seek(0, base::SEEK_FROM_BEGIN);
    // At its end the frame returns 0 without moving the source.
    EXPECT_EQ(frame.Read(out.data(), 50), 0u);
    EXPECT_EQ(source.GetPosition(), 0u); // untouched
}

TEST(FrameStream, TwoWindowsShareOneSource)
{
    const auto data = Bytes(64);
    MemoryStream source(data.data(), 64);
    base::FrameStream first(&source, false, 0, 32), second(&source, false, 32, 32);
    uint8_t a = 0, b = 0;
    first.Read(&a, 1);
    second.Read(&b, 1);
    // Reading through second left the source at 33, so first must go back to its own position, 1,
    // before reading.
    first.Read(&a, 1);
    second.Read(&b, 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 33);
}

TEST(FrameStream, WriteAndSeek)
{
    const auto data = Bytes(20);
    MemoryStream source(data.data(), 20);
    base::FrameStream frame(&source, false, 5, 10);
    const uint8_t junk[3] = {9, 9, 9};
    // A frame refuses writes: it reports 0 bytes and the source keeps its contents.
    EXPECT_EQ(frame.Write(junk, 3), 0u);
    EXPECT_EQ(source.GetBuffer()[5], 5);
    // The end is that of the window: its last byte is 9, which is source byte 5 + 9 = 14.
    EXPECT_EQ(frame.Seek(0, base::SEEK_FROM_END), 9u);
    uint8_t out = 0;
    frame.Read(&out, 1);
    EXPECT_EQ(out, 14);
}

class CountingCreator : public base::StreamCreator
{
public:
    explicit CountingCreator(CVResultEnum result) : m_result(result) {}
    CVResultEnum CreateStream(base::Stream** out) override
    {
        // The error path leaves the output pointer untouched, which the null check after the
        // failing call relies on.
        if (m_result)
            return m_result;
        static const uint8_t bytes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        *out = new MemoryStream(bytes, 8);
        return CV_OK;
    }

private:
    CVResultEnum m_result;
};

TEST(FrameStreamCreator, WrapsFreshSourcesAndPassesErrorsOn)
{
    base::FrameStreamCreator none(nullptr, false, 0, 0);
    base::Stream* s = nullptr;
    EXPECT_EQ(none.CreateStream(&s), CV_FAIL);

    base::FrameStreamCreator failing(new CountingCreator(CVResultEnum(5)), true, 0, 4);
    EXPECT_EQ(failing.CreateStream(&s), 5);
    EXPECT_EQ(s, nullptr);

    // A window of 4 bytes from offset 2 yields the values 2 to 5.
    base::FrameStreamCreator good(new CountingCreator(CV_OK), true, 2, 4);
    ASSERT_EQ(good.CreateStream(&s), CV_OK);
    // The caller owns the created stream and must delete it.
    std::unique_ptr<base::Stream> owned(s);
    uint8_t out[8] = {};
    EXPECT_EQ(s->Read(out, 8), 4u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[3], 5);
}

} // namespace
