// The decoder beside djpeg (integer DCT, no smoothing) on files cjpeg makes from generated pictures.

#include "tidelink/kd/JpegDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Pixels lie row by row from the top with their channels side by side and no padding, so a sample
// is at (y * width + x) * channels + c.
struct Picture
{
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes pixels;
};

// The tests share one directory, so each picture needs a name of its own.
std::string Temp(const std::string& name)
{
    return testing::TempDir() + "kd_jpeg_" + name;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which shows up only in the checks that
    // follow.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& data)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // an outside program reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

// A picture with smooth ramps and a few hard edges, so every coefficient band is used.
Picture Generated(int width, int height, int channels)
{
    Picture p{width, height, channels, Bytes(size_t(width) * height * channels)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                // The max keeps pictures one pixel wide or high from dividing by zero. The ramps
                // weigh differently per channel, so the colours differ: at the right end of the
                // top row channel 0 gets 85 and channel 2 gets 255.
                int v = (x * 255) / std::max(1, width - 1) * (c + 1) / 3 + (y * 200) / std::max(1, height - 1) * (3 - c) / 3;
                // Inverts some patches of 5 by 3 pixels, which makes the hard edges.
                if (((x / 5) + (y / 3)) % 4 == 0)
                    v = 255 - v;
                // The sum can leave the byte range: in the last corner channel 2 reaches 255 + 66
                // = 321, or -66 when inverted.
                p.pixels[(size_t(y) * width + x) * channels + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
    return p;
}

void WritePnm(const std::string& path, const Picture& p)
{
    std::ostringstream head;
    head << (p.channels == 3 ? "P6" : "P5") << "\n" << p.width << " " << p.height << "\n255\n";
    const std::string h = head.str();
    Bytes data(h.begin(), h.end());
    data.insert(data.end(), p.pixels.begin(), p.pixels.end());
    WriteFile(path, data);
}

// Reads the header as text and the rest as raw bytes.
Picture ReadPnm(const std::string& path)
{
    const Bytes data = ReadFile(path);
    std::string text(data.begin(), data.end());
    std::istringstream in(text);
    std::string magic;
    int maxValue = 0;
    Picture p;
    in >> magic >> p.width >> p.height >> maxValue;
    // Skips exactly one character after the header. Skipping all white space could swallow pixels
    // whose value happens to be that of a blank.
    in.get();
    p.channels = magic == "P6" ? 3 : 1;
    // The text is a byte for byte copy of the data, so the position in the stream is also the
    // index of the first pixel.
    const size_t at = static_cast<size_t>(in.tellg());
    p.pixels.assign(data.begin() + at, data.end());
    return p;
}

// The JPEG cjpeg makes of the picture with the options.
Bytes Encode(const Picture& picture, const std::string& options, const std::string& name)
{
    const std::string in = Temp(name + (picture.channels == 3 ? ".ppm" : ".pgm"));
    const std::string out = Temp(name + ".jpg");
    WritePnm(in, picture);
    const std::string command = "cjpeg " + options + " -outfile '" + out + "' '" + in + "'";
    // A failed command is reported but does not stop the test here; the result is then whatever
    // the output file holds.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
}

Picture Reference(const Bytes& jpeg, const std::string& name)
{
    // The ".ref" part keeps these files apart from those Encode writes under the same name.
    const std::string in = Temp(name + ".ref.jpg");
    const std::string out = Temp(name + ".ref.pnm");
    WriteFile(in, jpeg);
    const std::string command = "djpeg -dct int -nosmooth -pnm -outfile '" + out + "' '" + in + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadPnm(out);
}

// Gives an empty vector when there is no picture. An error code alone is not enough for that,
// since a damaged file can still leave a decoded image.
Bytes Decode(const Bytes& jpeg, kd::JpegDecoder& decoder)
{
    if (decoder.Decode(jpeg.data(), jpeg.size()) != 0 && !decoder.IsDecoded())
        return {};
    // With a null argument the decoder returns its own image; the pixels are copied and the
    // pointer is not freed here.
    const uint8_t* image = decoder.GetImage(nullptr);
    return image ? Bytes(image, image + decoder.GetImageSize()) : Bytes{};
}

TEST(JpegDecoder, MatchesTheReference)
{
    // The sizes are chosen around the block grid. With 2x2 sampling a unit covers 16 by 16 pixels,
    // so 17 by 13 needs two units across and one down, both partly outside the picture.
    const struct
    {
        // Serves as the name of the temporary files as well as the label in messages.
        const char* name;
        int width;
        int height;
        int channels;
        const char* options;
    } rows[] = {
        {"444", 32, 24, 3, "-baseline -sample 1x1"},
        {"420_odd", 17, 13, 3, "-baseline -sample 2x2"},
        {"422", 40, 16, 3, "-baseline -sample 2x1"},
        {"420_big", 100, 75, 3, "-baseline -sample 2x2 -quality 90"},
        {"grey", 23, 9, 1, "-baseline -grayscale"},
        {"grey_one_row", 40, 1, 1, "-baseline -grayscale"},
        {"one_pixel", 1, 1, 3, "-baseline -sample 1x1"},
        {"one_column", 1, 40, 3, "-baseline -sample 1x1"},
        {"restart_rows", 33, 30, 3, "-baseline -sample 2x2 -restart 1"},
        {"restart_blocks", 33, 30, 3, "-baseline -sample 2x2 -restart 1B"},
    };
    for (const auto& row : rows)
    {
        const Picture picture = Generated(row.width, row.height, row.channels);
        const Bytes jpeg = Encode(picture, row.options, row.name);
        const Picture reference = Reference(jpeg, row.name);
        kd::JpegDecoder decoder;
        const Bytes ours = Decode(jpeg, decoder);
        ASSERT_EQ(decoder.GetError(), 0) << row.name;
        EXPECT_EQ(decoder.GetWidth(), row.width) << row.name;
        EXPECT_EQ(decoder.GetHeight(), row.height) << row.name;
        EXPECT_EQ(decoder.IsColor(), row.channels == 3) << row.name;
        // Both sizes must be settled before the loop, which uses one index for the two pictures.
        ASSERT_EQ(ours.size(), size_t(row.width) * row.height * row.channels) << row.name;
        ASSERT_EQ(reference.pixels.size(), ours.size()) << row.name;
        int worst = 0;
        double total = 0;
        for (size_t i = 0; i < ours.size(); ++i)
        {
            const int d = std::abs(int(ours[i]) - int(reference.pixels[i]));
            worst = std::max(worst, d);
            total += d;
        }
        // Decoders may round differently, so single samples may be off by up to 6, while the mean
        // limit below catches a slight shift of the whole picture.
        EXPECT_LE(worst, 6) << row.name;
        EXPECT_LT(total / ours.size(), 1.0) << row.name;
    }
}

TEST(JpegDecoder, RestartsDecodeLikeTheSameImageWithout)
{
    const Picture picture = Generated(48, 40, 3);
    kd::JpegDecoder plain;
    kd::JpegDecoder restarts;
    const Bytes a = Decode(Encode(picture, "-baseline -sample 2x2", "plain"), plain);
    // Restart markers split the coded data and reset the decoder's predictions, but the
    // coefficients stay the same, so the pixels must match exactly.
    const Bytes b = Decode(Encode(picture, "-baseline -sample 2x2 -restart 1B", "restarts"), restarts);
    // Two failed decodes would both be empty and compare equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST(JpegDecoder, GivenBufferAndOwnImageAgree)
{
    const Bytes jpeg = Encode(Generated(17, 13, 3), "-baseline -sample 2x2", "buffer");
    kd::JpegDecoder decoder;
    ASSERT_EQ(decoder.Decode(jpeg.data(), jpeg.size()), 0);
    // The caller's buffer must have the size the decoder reports after decoding.
    Bytes given(decoder.GetImageSize());
    ASSERT_EQ(decoder.GetImage(given.data()), given.data());
    const uint8_t* own = decoder.GetImage(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Bytes(own, own + given.size()), given);
}

// The offset of the first segment with the marker, at its length bytes.
size_t SegmentOf(const Bytes& jpeg, uint8_t marker)
{
    // Starts behind the two-byte start marker; the bound keeps the marker and both length bytes
    // inside the file.
    for (size_t i = 2; i + 3 < jpeg.size();)
    {
        // 0 means not found. It cannot be a real result, as the earliest possible one is 4.
        if (jpeg[i] != 0xFF)
            return 0;
        if (jpeg[i + 1] == marker)
            return i + 2;
        // The stored length includes its own two bytes but not the marker: a segment at 2 with
        // length 16 is followed by one at 20.
        i += 2 + ((jpeg[i + 2] << 8) | jpeg[i + 3]);
    }
    return 0;
}

TEST(JpegDecoder, RefusedFiles)
{
    const Picture picture = Generated(32, 32, 3);
    const Bytes good = Encode(picture, "-baseline -sample 2x2", "good");
    Bytes huge = good;
    const size_t frame = SegmentOf(huge, 0xC0);
    ASSERT_NE(frame, 0u);
    // After the two length bytes and the precision byte come the height and the width, two bytes
    // each.
    huge[frame + 3] = huge[frame + 4] = huge[frame + 5] = huge[frame + 6] = 0xFF;
    Bytes undefinedTable = good;
    // Two length bytes, six bytes up to the component count, then the component's id and sampling
    // lead to its table number. No table 3 is defined in this file.
    undefinedTable[frame + 2 + 6 + 2] = 3; // the first component's quantisation table
    Bytes overflow = good;
    const size_t dht = SegmentOf(overflow, 0xC4);
    ASSERT_NE(dht, 0u);
    // The count of one-bit codes follows the length and the table id. Only two codes of one bit
    // can exist, so three cannot fit.
    overflow[dht + 3] = 3; // three codes of length 1
    Bytes fill = good;
    fill.insert(fill.begin() + 2, {0xFF, 0xFF});
    const struct
    {
        const char* what;
        Bytes file;
        int error;
    } rows[] = {
        {"empty", {}, 6},
        {"one byte", {0xFF}, 6},
        {"not a JPEG", {0x89, 'P', 'N', 'G'}, 6},
        {"progressive", Encode(picture, "-progressive", "progressive"), 7},
        {"arithmetic", Encode(picture, "-arithmetic", "arithmetic"), 7},
        {"65535 a side", huge, 5},
        {"undefined quantisation table", undefinedTable, 8},
        {"code space overflow", overflow, 8},
        {"fill bytes between markers", fill, 7},
        {"only the start", Bytes(good.begin(), good.begin() + 2), 8},
        {"ends in a segment", Bytes(good.begin(), good.begin() + 30), 8},
    };
    for (const auto& row : rows)
    {
        kd::JpegDecoder decoder;
        // A new decoder for each row shows that the refusal comes from the file and not from an
        // earlier state.
        EXPECT_EQ(decoder.Decode(row.file.data(), row.file.size()), row.error) << row.what;
        EXPECT_FALSE(decoder.IsDecoded()) << row.what;
        EXPECT_EQ(decoder.GetWidth(), 0) << row.what;
        EXPECT_EQ(decoder.GetImage(nullptr), nullptr) << row.what;
        // Has to come after GetImage: asking for a picture that does not exist sets its own error,
        // which replaces the one from Decode.
        EXPECT_EQ(decoder.GetError(), 2) << row.what;
    }
}

TEST(JpegDecoder, CutScanKeepsMidGreyWhereNoBlockCame)
{
    const Picture picture = Generated(64, 64, 3);
    const Bytes good = Encode(picture, "-baseline -sample 1x1", "cut");
    const size_t scan = SegmentOf(good, 0xDA);
    ASSERT_NE(scan, 0u);
    // The length at the scan header leads past it to the first byte of coded data.
    const size_t data = scan + ((good[scan] << 8) | good[scan + 1]);
    // Keeps all headers and the first half of the coded data.
    const Bytes cut(good.begin(), good.begin() + data + (good.size() - data) / 2);
    kd::JpegDecoder decoder;
    // The cut is reported as an error, yet the part that was decoded remains available.
    EXPECT_NE(decoder.Decode(cut.data(), cut.size()), 0);
    ASSERT_TRUE(decoder.IsDecoded());
    const uint8_t* image = decoder.GetImage(nullptr);
    ASSERT_NE(image, nullptr);
    // The last eight rows form the bottom line of blocks, 8 * 64 * 3 = 1536 samples, and no data
    // for them came before the cut.
    const Bytes lastRows(image + 56 * 64 * 3, image + 64 * 64 * 3);
    EXPECT_EQ(lastRows, Bytes(lastRows.size(), 128));
    // The first rows came before the cut.
    const Picture reference = Reference(good, "cut");
    // The reference is made from the whole file. The first block is complete in both, so the usual
    // tolerance applies.
    EXPECT_LE(std::abs(int(image[0]) - int(reference.pixels[0])), 6);
}

TEST(JpegDecoder, ErrorsBelongToEachDecoder)
{
    kd::JpegDecoder failing;
    kd::JpegDecoder working;
    const Bytes jpeg = Encode(Generated(8, 8, 1), "-baseline -grayscale", "own");
    const Bytes junk = {1, 2, 3};
    EXPECT_EQ(failing.Decode(junk.data(), junk.size()), 6);
    EXPECT_EQ(working.Decode(jpeg.data(), jpeg.size()), 0);
    // Read after the other decoder has succeeded: an error kept in a shared place would now be 0.
    EXPECT_EQ(failing.GetError(), 6);
    EXPECT_EQ(working.GetError(), 0);
}

} // namespace

namespace
{

// Coefficients far beyond a valid file's (found by fuzzing): decoded without overflow under UBSan.
TEST(JpegDecoder, HostileCoefficientsDoNotOverflow)
{
    const Bytes input = ReadFile(CORVANE_SOURCE_DIR "/tests/data/fuzz/kd_decoders/jpeg-idct-overflow");
    // Stops when the file is missing, since ReadFile then gives an empty vector and the size below
    // would wrap around.
    ASSERT_GT(input.size(), 1u);
    kd::JpegDecoder decoder;
    // The first byte of the stored input is not part of the picture and is skipped. The return
    // value is left unchecked, as the test only requires that a picture results.
    decoder.Decode(input.data() + 1, input.size() - 1);
    ASSERT_TRUE(decoder.IsDecoded());
    EXPECT_NE(decoder.GetImage(nullptr), nullptr);
}

} // namespace
