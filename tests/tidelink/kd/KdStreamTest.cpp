/*
 * Exercises the streams behind the kdF calls: one over a memory buffer, one that shows a window of
 * another stream, and the base class defaults seen through a small subclass. Streams are created
 * with new and counted by reference. kdFclose gives up the caller's reference, so no test deletes
 * a stream, and closing a window also releases the stream inside it. Positions carry over from one
 * call to the next, so the order of checks within a test matters.
 */
#include "tidelink/kd/KDFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using kd::KDMemoryStream;
using kd::KDRangeStream;

// The stream takes over the kdMalloc buffer, so callers close the stream and do not free the
// bytes.
KDMemoryStream* MemoryOf(const std::string& bytes)
{
    void* data = kdMalloc(bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());
    return new KDMemoryStream(data, static_cast<KDuint32>(bytes.size()));
}

// A stream with nothing but the default slots over some bytes: reads come one Read at a time.
class BytesOnly : public KDFile
{
public:
    explicit BytesOnly(std::string bytes) : m_bytes(std::move(bytes)) {}
    KDsize Read(void* buffer, KDsize size, KDsize count) override
    {
        const KDsize want = size * count;
        // Seek and Read keep m_at at or below the byte count, so this subtraction cannot wrap.
        const KDsize n = std::min(want, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, n);
        m_at += n;
        // The position moves by bytes but the result counts whole items: with 6 bytes left, two
        // items of 4 return 1 and use up all 6. A size of 0 returns 0 instead of dividing by it.
        return size ? n / size : 0;
    }
    KDint Seek(KDoff offset, KDint origin) override
    {
        // The negative test comes before the cast, which would turn -1 into a huge offset. An
        // offset equal to the size is allowed and means the end.
        if (origin != KD_SEEK_SET || offset < 0 || static_cast<size_t>(offset) > m_bytes.size())
            return -1;
        m_at = static_cast<size_t>(offset);
        return 0;
    }
    KDint Stat(KDStat* st) override
    {
        *st = {KD_ISREG_MODE, static_cast<KDoff>(m_bytes.size()), 0};
        return 0;
    }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

TEST(KdMemoryStream, ReadCountsWholeItems)
{
    KDMemoryStream* s = MemoryOf("0123456789");
    char buf[16] = {};
    // Twelve bytes are asked for and ten exist, so the count is 10 / 4 = 2 while the position
    // still advances to 10.
    EXPECT_EQ(kdFread(buf, 4, 3, s), 2u);
    EXPECT_EQ(std::string(buf, 10), "0123456789") << "all ten bytes are copied";
    EXPECT_EQ(kdFtell(s), 10);
    EXPECT_NE(kdFEOF(s), 0);
    EXPECT_EQ(kdFread(buf, 1, 1, s), 0u);
    EXPECT_EQ(kdGetc(s), -1);
    EXPECT_EQ(kdFread(buf, 0, 5, s), 0u);
    // A count whose product with the size overflows reads what is there.
    kdFseek(s, 0, KD_SEEK_SET);
    EXPECT_EQ(kdFread(buf, 2, SIZE_MAX, s), 5u);
    kdFclose(s);
}

TEST(KdMemoryStream, SeekStaysInsideTheBytes)
{
    KDMemoryStream* s = MemoryOf("0123456789");
    struct Row
    {
        KDoff offset;
        KDint origin;
        KDint result;
        KDoff position;
    };
    // The rows share one stream, so each starts where the previous one left it. From 7, +2 reaches
    // 9; from 9, -10 would be -1 and is refused without moving. The unknown origin 7 answers 0 but
    // also moves nothing. INT64_MAX added to position 10 would overflow a signed offset, so the
    // range has to be checked without forming that sum.
    const Row rows[] = {
        {-3, KD_SEEK_END, 0, 7}, {1, KD_SEEK_END, -1, 7}, {2, KD_SEEK_CUR, 0, 9},  {-10, KD_SEEK_CUR, -1, 9},
        {0, KD_SEEK_SET, 0, 0},  {-1, KD_SEEK_SET, -1, 0}, {10, KD_SEEK_SET, 0, 10}, {3, 7, 0, 10},
        {INT64_MIN, KD_SEEK_END, -1, 10}, {INT64_MAX, KD_SEEK_CUR, -1, 10},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.offset) + "/" + std::to_string(row.origin));
        EXPECT_EQ(kdFseek(s, row.offset, row.origin), row.result);
        EXPECT_EQ(kdFtell(s), row.position);
    }
    KDStat st{};
    EXPECT_EQ(kdFstat(s, &st), 0);
    EXPECT_EQ(st.st_mode, KD_ISREG_MODE);
    EXPECT_EQ(st.st_size, 10);
    kdFclose(s);
}

TEST(KdMemoryStream, WriteGrowsAndRefusesOverflow)
{
    // Starting with no buffer makes the first write allocate one.
    auto* s = new KDMemoryStream(nullptr, 0);
    EXPECT_EQ(kdFwrite("abcd", 2, 2, s), 2u);
    EXPECT_EQ(kdPutc('e', s), 'e');
    EXPECT_EQ(kdFtell(s), 5);
    ASSERT_EQ(s->size(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->data()), 5), "abcde");
    // Writing two bytes at 1 ends at 3, inside the existing five, so the size stays 5. The refused
    // writes below start from that position.
    kdFseek(s, 1, KD_SEEK_SET);
    EXPECT_EQ(kdFwrite("XY", 1, 2, s), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->data()), 5), "aXYde") << "overwrites in place";

    struct Row
    {
        KDsize size, count;
    };
    // The first product wraps to 0 and the second to SIZE_MAX - 1. UINT32_MAX fits by itself but
    // not on top of position 3, and 1 << 32 exceeds a 32-bit size. Each must be refused before any
    // copying, as the source holds just two bytes.
    for (const Row& row : {Row{SIZE_MAX / 2 + 1, 2}, {2, SIZE_MAX}, {1, UINT32_MAX}, {(1ull << 32), 1}})
    {
        SCOPED_TRACE(std::to_string(row.size) + " x " + std::to_string(row.count));
        kdSetError(0);
        EXPECT_EQ(kdFwrite("z", row.size, row.count, s), static_cast<KDsize>(-1));
        EXPECT_EQ(kdGetError(), KD_ENOMEM);
        EXPECT_EQ(kdFtell(s), 3) << "the position stays";
        ASSERT_EQ(s->size(), 5u) << "the bytes stay";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->data()), 5), "aXYde");
    }
    kdFclose(s);
}

TEST(KdStreamDefaults, GetsSkipsCarriageReturns)
{
    // BytesOnly has no line reader of its own, so this runs the inherited one. It drops '\r',
    // keeps '\n', and returns a last line that has no newline.
    auto* s = new BytesOnly("ab\r\ncd");
    char line[16];
    ASSERT_NE(kdFgets(line, sizeof line, s), nullptr);
    EXPECT_STREQ(line, "ab\n");
    ASSERT_NE(kdFgets(line, sizeof line, s), nullptr);
    EXPECT_STREQ(line, "cd");
    // A size of 0 leaves no room even for the terminating zero.
    EXPECT_EQ(kdFgets(line, 0, s), nullptr);
    kdFclose(s);

    // A line longer than the buffer comes in pieces of size - 1.
    KDMemoryStream* m = MemoryOf("abcdef\n");
    char small[4];
    ASSERT_NE(kdFgets(small, sizeof small, m), nullptr);
    EXPECT_STREQ(small, "abc");
    ASSERT_NE(kdFgets(small, sizeof small, m), nullptr);
    EXPECT_STREQ(small, "def");
    ASSERT_NE(kdFgets(small, sizeof small, m), nullptr);
    EXPECT_STREQ(small, "\n");
    EXPECT_EQ(kdFgets(small, sizeof small, m), nullptr) << "at the end";
    kdFclose(m);
}

TEST(KdStreamDefaults, SlotsAnswerTheirDefaults)
{
    // BytesOnly overrides Read, Seek and Stat, so the answers here come from the base class;
    // kdGetc works because it can fall back on Read.
    KDFile* s = new BytesOnly("xyz");
    EXPECT_EQ(s->Clone(), nullptr);
    EXPECT_EQ(kdFflush(s), 0);
    EXPECT_EQ(kdFwrite("a", 1, 1, s), 0u);
    EXPECT_EQ(kdPutc('a', s), -1);
    EXPECT_EQ(kdFerror(s), 0);
    EXPECT_EQ(kdGetc(s), 'x');
    KDoff offset = 0, size = 0;
    EXPECT_EQ(s->GetDescriptor(&offset, &size), -1);
    char value[8];
    EXPECT_EQ(kdFileGetHeader(s, "Content-Type", value, sizeof value), -1);
    EXPECT_EQ(kdFileSetHeader(s, "X", "y", 1), -1);
    kdFclose(s);
}

TEST(KdStreamMap, MemoryStreamMapsItsOwnBytesOthersACopy)
{
    KDMemoryStream* m = MemoryOf("0123456789");
    KDsize size = 0;
    void* mapped = kdFmap(m, &size);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(mapped, m->data());
    kdFunmap(m, mapped);
    // Map takes an offset and a length: 8 + 2 just reaches the end at 10, while 8 + 3 passes it
    // and gives null.
    EXPECT_EQ(m->Map(8, 2), m->data() + 8);
    EXPECT_EQ(m->Map(8, 3), nullptr);
    EXPECT_EQ(m->Map(-1, 1), nullptr);
    kdFclose(m);

    KDFile* b = new BytesOnly("abcdef");
    void* copy = kdFmap(b, &size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::string(static_cast<char*>(copy), 6), "abcdef");
    kdFunmap(b, copy); // freed: the sanitizer sees a leak or a double free
    kdFclose(b);

    // A stream without Stat maps nothing.
    KDFile* bare = new KDFile;
    EXPECT_EQ(kdFmap(bare, &size), nullptr);
    kdFclose(bare);
}

TEST(KdRangeStream, WindowOntoAFile)
{
    std::string bytes(1000, '\0');
    // Bytes 0 to 250 are all different, so a window that began at the wrong offset would show
    // wrong contents.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    KDMemoryStream* inner = MemoryOf(bytes);
    // The arguments are a start and an exclusive end within the inner stream, not a start and a
    // length.
    auto* range = new KDRangeStream(inner, 100, 200);
    KDStat st{};
    ASSERT_EQ(kdFstat(range, &st), 0);
    EXPECT_EQ(st.st_size, 100);
    EXPECT_EQ(kdFtell(range), 0);

    std::vector<char> buf(150);
    // The inner stream has 900 bytes from this point, so it is the window that limits the read to
    // 100.
    EXPECT_EQ(kdFread(buf.data(), 1, 150, range), 100u);
    EXPECT_EQ(std::string(buf.data(), 100), bytes.substr(100, 100));
    EXPECT_NE(kdFEOF(range), 0);
    EXPECT_EQ(kdGetc(range), -1);
    EXPECT_EQ(kdFread(buf.data(), 1, 1, range), 0u);

    EXPECT_EQ(kdFseek(range, -10, KD_SEEK_END), 0);
    EXPECT_EQ(kdFtell(range), 90);
    EXPECT_EQ(kdFread(buf.data(), 4, 5, range), 2u) << "10 bytes left hold 2 whole items of 4";
    // Window position 95 is inner byte 195. Bytes 195 to 199 hold no newline, so nothing but the
    // window's end can stop the line.
    EXPECT_EQ(kdFseek(range, 95, KD_SEEK_SET), 0);
    char line[64];
    ASSERT_NE(kdFgets(line, sizeof line, range), nullptr);
    EXPECT_EQ(std::strlen(line) <= 5, true) << "a line stops at the window's end";

    // The window's start is added to the offset, and the length is checked against the window: 1 +
    // 100 is one byte too many.
    EXPECT_EQ(range->Map(0, 100), inner->data() + 100);
    EXPECT_EQ(range->Map(1, 100), nullptr);

    KDFile* clone = range->Clone();
    EXPECT_EQ(clone, nullptr) << "a memory stream cannot be cloned, so neither can its window";
    kdFclose(range); // releases the inner stream's reference too
}

TEST(KdRangeStream, OpenEndedWindow)
{
    KDMemoryStream* inner = MemoryOf("0123456789");
    // An end of INT64_MAX means no upper limit, so the size comes from the inner stream: 10 - 4 =
    // 6. Seeking to -2 from the end lands on inner byte 8.
    auto* range = new KDRangeStream(inner, 4, INT64_MAX);
    KDStat st{};
    ASSERT_EQ(kdFstat(range, &st), 0);
    EXPECT_EQ(st.st_size, 6);
    EXPECT_EQ(kdFseek(range, -2, KD_SEEK_END), 0) << "passed on to the inner stream";
    EXPECT_EQ(kdGetc(range), '8');
    kdFclose(range);
}

TEST(KdRefCount, SecondHolderKeepsTheStreamAlive)
{
    KDMemoryStream* s = MemoryOf("abc");
    EXPECT_EQ(s->AddRef(), 2);
    // Closing drops one reference and empties the stream even though another holder remains, so
    // that holder can still call it but finds no bytes.
    EXPECT_EQ(kdFclose(s), 0);
    EXPECT_EQ(s->RefCountValue(), 1) << "alive for the other holder";
    KDStat st{};
    EXPECT_EQ(kdFstat(s, &st), 0);
    EXPECT_EQ(st.st_size, 0) << "but closed";
    // The last reference is gone here, so the stream must not be used after this line.
    EXPECT_EQ(s->Release(), 0);
}

} // namespace
