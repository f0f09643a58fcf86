/*
 * Opens Theora files from memory, decodes them and checks sizes, frame counts, durations, pixels,
 * planes and log lines. The bytes come from fixtures, from altered copies of them, or from a file
 * encoded on the spot. DecodeNextFrame moves the stream on, and the convert and copy calls read
 * the frame decoded last, so a test must decode before it looks at pixels. Reaching the end of the
 * data closes the stream.
 */
#include "Corvane/Core/Video/TheoraVideoStream.h"
#include "VideoTestSupport.h"
#include "Support/NeedsTool.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer puts its own allocator in place of malloc, so the C library's statistics would
// miss these allocations.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cmath>
#include <cstdint>
#include <malloc.h>
#include <string>
#include <vector>

namespace
{

using namespace video::test;

// Decodes until the end (bounded, so that a stream that never ends fails instead of hanging).
int DecodeAll(video::TheoraVideoStream& stream, int* failures = nullptr)
{
    for (int calls = 0; calls < 10000; ++calls)
    {
        bool finished = false;
        const CVResultEnum result = stream.DecodeNextFrame(finished);
        // An error does not stop the loop; it is counted if the caller passed a counter, and
        // decoding goes on until the finished flag is set.
        if (result != CV_OK && failures)
            ++*failures;
        if (finished)
            return stream.GetDecodedFrameCount();
    }
    ADD_FAILURE() << "the stream never finished";
    return -1;
}

TEST(TheoraVideoStream, OpensAndDecodesEveryFrame)
{
    struct Case
    {
        const char* name;
        int width, height, frames;
        float frameDuration;
    };
    // Width and height are those of the coded frame, not of the visible picture. The duration is
    // the frame rate's denominator over its numerator: 1001 / 30000 is about 0.0334 s.
    const Case cases[] = {
        {"steps", 64, 48, 12, 0.04f},
        {"steps_audio", 64, 48, 12, 0.04f}, // the Vorbis stream beside it is skipped
        {"odd_size", 64, 32, 4, 0.04f},     // a 50 x 30 picture in a 64 x 32 coded frame
        {"ntsc", 64, 48, 12, float(1001.0 / 30000.0)},
        {"grey", 32, 32, 3, 0.04f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        video::TheoraVideoStream stream;
        ASSERT_EQ(stream.Open(MemoryOf(ReadBytes(FixturePath(c.name)))), CV_OK);
        EXPECT_EQ(stream.GetWidth(), c.width);
        EXPECT_EQ(stream.GetHeight(), c.height);
        EXPECT_EQ(stream.GetFrameDuration(), c.frameDuration);
        EXPECT_EQ(DecodeAll(stream), c.frames);
        EXPECT_FALSE(stream.IsOpen()) << "the end of the data closes the stream";
        EXPECT_EQ(stream.GetFrameDuration(), c.frameDuration) << "the duration survives the close";

        // Asking again after the end is no error. The flag starts false to show that this call
        // sets it.
        bool finished = false;
        EXPECT_EQ(stream.DecodeNextFrame(finished), CV_OK);
        EXPECT_TRUE(finished);
    }
}

TEST(TheoraVideoStream, UnplayableDataFailsToOpen)
{
    const std::string steps = ReadBytes(FixturePath("steps"));
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The first page has a 28-byte header and a 42-byte body, so 40 bytes stop inside it, while
    // 100 bytes hold it whole and stop in what follows. A zero numerator would make the frame
    // duration a division by zero.
    const Case cases[] = {
        {"empty", ""},
        {"not Ogg", std::string(20000, 'x')},
        {"Vorbis only", ReadBytes(FixturePath("audio_only"))},
        {"cut inside the first page", steps.substr(0, 40)},
        {"cut after the identification header", steps.substr(0, 100)},
        {"cut inside the setup header", steps.substr(0, 1000)},
        {"frame rate numerator 0", WithIdHeaderField(steps, kFpsNumeratorOffset, 0)},
        {"frame rate denominator 0", WithIdHeaderField(steps, kFpsDenominatorOffset, 0)},
    };
    for (const Case& c : cases)
    {
        video::TheoraVideoStream stream;
        // Open can fail and still leave IsOpen true, so a caller has to go by the result. The
        // decode call below is what closes the stream.
        EXPECT_EQ(stream.Open(MemoryOf(c.bytes)), CV_FAIL) << c.what;
        EXPECT_TRUE(stream.IsOpen()) << c.what << ": a failed stream keeps its source until closed";
        bool finished = false;
        EXPECT_EQ(stream.DecodeNextFrame(finished), CV_OK) << c.what;
        EXPECT_TRUE(finished) << c.what << ": a half-open stream has nothing to decode";
        EXPECT_FALSE(stream.IsOpen());
    }
    video::TheoraVideoStream stream;
    EXPECT_EQ(stream.Open(nullptr), CV_FAIL);
    EXPECT_EQ(stream.GetWidth(), 0);
}

size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A few bytes of header must not buy a frame the size of a wall: such files are refused before the
// decoder allocates anything for the frame.
TEST(TheoraVideoStream, OversizedCodedFrameIsRefused)
{
    // "steps": a 64 x 48 picture in a coded frame of 4 x 3 blocks.
    const std::string steps = ReadBytes(FixturePath("steps"));
    // Width goes into the upper 16 bits and height into the lower: coded(4, 5) gives 0x00040005,
    // which is 64 x 80 pixels.
    auto coded = [&](uint32_t blocksWide, uint32_t blocksHigh)
    { return WithIdHeaderField(steps, kCodedBlocksOffset, blocksWide << 16 | blocksHigh); };
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // 65408 blocks of 16 rows are 1,046,528 rows, about 67 million luma samples. In the last entry
    // the picture is 1025 * 16 = 16400 wide, as wide as the coded frame, so its width and not the
    // padding is the reason to refuse it. The shift by 8 puts the 24-bit width above the picture
    // height's first byte, which becomes 0.
    const Case refused[] = {
        {"64 x 1,046,528 around 64 x 48", coded(4, 65408)},
        {"32 rows more than the picture", coded(4, 5)},
        {"32 columns more than the picture", coded(6, 3)},
        {"a picture wider than a texture",
         WithIdHeaderField(coded(1025, 3), kPictureWidthOffset, uint32_t(1025 * 16) << 8)},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        LogLines log;
        video::TheoraVideoStream stream;
        // Measured once the log collector and the stream exist, so that the difference covers just
        // Open and the memory stream made for it. The limit is 1 MiB.
        const size_t before = HeapInUse();
        EXPECT_EQ(stream.Open(MemoryOf(c.bytes)), CV_FAIL);
        EXPECT_LT(HeapInUse() - before, size_t(1) << 20);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(L"Video refused: a coded frame of"), std::wstring::npos);
        bool finished = false;
        EXPECT_EQ(stream.DecodeNextFrame(finished), CV_OK);
        EXPECT_TRUE(finished);
    }

    // One block of padding is what an encoder may add; the coded size is what the stream reports.
    video::TheoraVideoStream padded;
    ASSERT_EQ(padded.Open(MemoryOf(coded(4, 4))), CV_OK);
    EXPECT_EQ(padded.GetWidth(), 64);
    EXPECT_EQ(padded.GetHeight(), 64);
}

TEST(TheoraVideoStream, DamagedDataEndsTheVideo)
{
    const std::string motion = ReadBytes(FixturePath("motion"));
    const size_t half = motion.size() / 2;
    const size_t lastPage = motion.rfind("OggS");
    struct Case
    {
        const char* what;
        std::string bytes;
        int minFrames, maxFrames;
    };
    // The whole file has 24 frames. A range of 1 to 23 demands some loss but also some picture; 0
    // to 24 demands only that decoding ends. The filler is the first letter of "OggS", so each
    // garbage byte looks like the possible start of a page.
    const Case cases[] = {
        {"cut in the frame data", motion.substr(0, motion.size() * 2 / 3), 1, 23},
        {"damaged pages (dropped by their checksums)", WithDamagedPages(motion, half, false), 1, 23},
        {"damaged packets in valid pages", WithDamagedPages(motion, half, true), 0, 24},
        // The reader skips to the next page and loses nothing, also at the end of the data.
        {"garbage between pages",
         motion.substr(0, lastPage) + std::string(30000, 'O') + motion.substr(lastPage), 24, 24},
        {"garbage inside a page", motion.substr(0, half) + std::string(30000, 'O') + motion.substr(half), 0,
         24},
    };
    for (const Case& c : cases)
    {
        video::TheoraVideoStream stream;
        ASSERT_EQ(stream.Open(MemoryOf(c.bytes)), CV_OK) << c.what;
        const int frames = DecodeAll(stream);
        EXPECT_GE(frames, c.minFrames) << c.what;
        EXPECT_LE(frames, c.maxFrames) << c.what;
        EXPECT_FALSE(stream.IsOpen()) << c.what;
    }
}

TEST(TheoraVideoStream, GreyPictureConvertsToGrey)
{
    video::TheoraVideoStream stream;
    ASSERT_EQ(stream.Open(MemoryOf(ReadBytes(FixturePath("grey")))), CV_OK);
    bool finished = false;
    ASSERT_EQ(stream.DecodeNextFrame(finished), CV_OK);
    std::vector<uint32_t> pixels(32 * 32, 0);
    stream.ConvertToBGRA(32 * 4, pixels.data());
    // Luma 128 has to come out as 128: stretching the range 16 to 235 to full range would give
    // about 130 and miss the tolerance of 1.
    for (uint32_t p : pixels)
    {
        EXPECT_EQ(p >> 24, 255u);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((p >> shift) & 0xFF), 128, 1);
    }
}

// Red is high in the top half of the picture and low in the bottom half at every pixel format, so
// the chroma planes are read at their own resolution and the picture is the right way up.
TEST(TheoraVideoStream, ChromaPlanesFollowThePixelFormat)
{
    for (const char* name : {"halves420", "halves422", "halves444"})
    {
        SCOPED_TRACE(name);
        video::TheoraVideoStream stream;
        ASSERT_EQ(stream.Open(MemoryOf(ReadBytes(FixturePath(name)))), CV_OK);
        bool finished = false;
        ASSERT_EQ(stream.DecodeNextFrame(finished), CV_OK);
        std::vector<uint32_t> pixels(64 * 48);
        stream.ConvertToBGRA(64 * 4, pixels.data());
        // The colour changes at row 24. A 4:2:0 chroma plane has 24 rows and changes at row 12, so
        // a row number used there without halving would put rows 12 and 20 in the lower half.
        for (int r : {2, 12, 20})
            EXPECT_GT(int((pixels[size_t(r * 64 + 32)] >> 16) & 0xFF), 200) << "row " << r;
        // The opposite case: halving the row for a 48-row chroma plane would turn 28, 36 and 45
        // into 14, 18 and 22, all in the upper half.
        for (int r : {28, 36, 45})
            EXPECT_LT(int((pixels[size_t(r * 64 + 32)] >> 16) & 0xFF), 60) << "row " << r;
    }
}

TEST(TheoraVideoStream, ConvertsTheWholeCodedFrame)
{
    video::TheoraVideoStream stream;
    ASSERT_EQ(stream.Open(MemoryOf(ReadBytes(FixturePath("odd_size")))), CV_OK);
    // The fill value has 0x12 in its top byte, so a pixel left unwritten, padding included, fails
    // the alpha check at the end.
    std::vector<uint32_t> pixels(64 * 32, FakeVideoTexture::kUnwritten);
    stream.ConvertToBGRA(64 * 4, pixels.data());
    EXPECT_EQ(pixels[0], FakeVideoTexture::kUnwritten) << "nothing before the first frame";
    bool finished = false;
    ASSERT_EQ(stream.DecodeNextFrame(finished), CV_OK);
    stream.ConvertToBGRA(64 * 4, pixels.data());
    for (uint32_t p : pixels)
        ASSERT_EQ(p >> 24, 255u);
}

TEST(TheoraVideoStream, AlphaFromASecondStreamAndRawPlanes)
{
    video::TheoraVideoStream colour, matte;
    ASSERT_EQ(colour.Open(MemoryOf(ReadBytes(FixturePath("steps")))), CV_OK);
    ASSERT_EQ(matte.Open(MemoryOf(ReadBytes(FixturePath("grey")))), CV_OK);
    bool finished = false;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(colour.DecodeNextFrame(finished), CV_OK); // frame 2: grey 48
    ASSERT_EQ(matte.DecodeNextFrame(finished), CV_OK);      // luma 128 over 32 x 32

    std::vector<uint32_t> pixels(64 * 48, 0);
    // Pixels are addressed as row * 64 + column. Column 40 and row 40 lie outside the 32 x 32
    // matte and get alpha 0.
    colour.ConvertToBGRAWithAlpha(matte, pixels.data());
    EXPECT_NEAR(int(pixels[10 * 64 + 10] >> 24), 118, 1) << "(128 - 20) x 1.1";
    EXPECT_NEAR(int(pixels[10 * 64 + 10] & 0xFF), 48, 2);
    EXPECT_EQ(pixels[10 * 64 + 40] >> 24, 0u) << "beyond the matte";
    EXPECT_EQ(pixels[40 * 64 + 10] >> 24, 0u);

    // The pitch of 259 bytes makes 64 whole pixels. Rounded up to 65, 48 rows would take 3120
    // pixels, which the 64 spare ones still hold.
    std::vector<uint32_t> planes(64 * 48 + 64, 0);
    colour.CopyPlanes(64 * 4 + 3, planes.data()); // the pitch counts in whole pixels
    EXPECT_NEAR(int(planes[5 * 64 + 5]), 48, 2) << "luma alone where no chroma block starts";
    const uint32_t corner = planes[4 * 64 + 4];
    EXPECT_NEAR(int(corner & 0xFF), 48, 2);
    EXPECT_NEAR(int((corner >> 8) & 0xFF), 128, 2);
    EXPECT_NEAR(int((corner >> 16) & 0xFF), 128, 2);
    EXPECT_EQ(corner >> 24, 0u);
}

TEST(TheoraVideoStream, ReportsColourSpaceAndComments)
{
    video::TheoraVideoStream stream;
    ASSERT_EQ(stream.Open(MemoryOf(ReadBytes(FixturePath("steps")))), CV_OK);
    LogLines log;
    stream.ReportColorspace();
    stream.DumpComments();
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], L"Encoder specified ITU Rec 470BG (PAL) color.\n");
    // Searching backwards from position 0 is a starts-with test, so whatever follows the library's
    // name may vary.
    EXPECT_EQ(log.lines[1].rfind(L"Encoded by Xiph.Org libtheora", 0), 0u)
        << std::string(log.lines[1].begin(), log.lines[1].end());
    EXPECT_EQ(log.lines[2], L"TITLE=corvane test video\n");
}

// A file from an encoder we did not write decodes to the same luma as ffmpeg's own decoder.
TEST(TheoraVideoStream, MatchesAnotherDecoderOnAnotherEncodersFile)
{
    CORVANE_NEEDS_TOOL(std::system("command -v ffmpeg > /dev/null 2>&1") == 0, "ffmpeg");
    const std::string dir = ::testing::TempDir();
    const std::string ogv = dir + "/corvane-testsrc2.ogv", raw = dir + "/corvane-testsrc2.yuv";
    // Two seconds at 25 frames a second make the 50 frames expected at the end. The && lets one
    // exit code cover both commands.
    const std::string encode =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libtheora '" + ogv +
        "' && ffmpeg -v error -y -i '" + ogv + "' -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + raw + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0) << encode;

    video::TheoraVideoStream stream;
    ASSERT_EQ(stream.Open(MemoryOf(ReadBytes(ogv))), CV_OK);
    ASSERT_EQ(stream.GetWidth(), 320);
    ASSERT_EQ(stream.GetHeight(), 240);
    bool finished = false;
    ASSERT_EQ(stream.DecodeNextFrame(finished), CV_OK);
    std::vector<uint32_t> planes(320 * 240);
    stream.CopyPlanes(320 * 4, planes.data());
    const std::string reference = ReadBytes(raw);
    ASSERT_GE(reference.size(), 320u * 240u);
    double difference = 0;
    // Planar output starts with the luma plane, so byte i belongs to the low byte of pixel i.
    // Without the cast to uint8_t a signed char would turn 200 into -56.
    for (size_t i = 0; i < 320 * 240; ++i)
        difference += std::abs(int(planes[i] & 0xFF) - int(uint8_t(reference[i])));
    EXPECT_LT(difference / (320 * 240), 0.5);
    EXPECT_EQ(DecodeAll(stream), 50);
}

} // namespace
