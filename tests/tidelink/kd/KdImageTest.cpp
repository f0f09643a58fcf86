// The image API on pictures the repo's picture writer (tests/Support/image_fixtures.py) makes for
// the suite: every codec and conversion, the queries, hostile and truncated files, the encoder.

// The layer's stream header first: its stat record has a member the system's stat header defines
// as a macro.
#include "tidelink/kd/JpegDecoder.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDImage.h"

#include "KdTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// name, writer, keyword arguments (JSON)
const char* const kFixtures[][3] = {
    {"grey1.png", "png", R"("width": 9, "height": 3, "color_type": 0, "bit_depth": 1, "filter": 1)"},
    {"grey8.png", "png", R"("width": 7, "height": 5, "color_type": 0, "bit_depth": 8, "filter": 2)"},
    {"grey16.png", "png", R"("width": 3, "height": 4, "color_type": 0, "bit_depth": 16, "filter": 4)"},
    {"rgb8.png", "png", R"("width": 5, "height": 4, "color_type": 2, "bit_depth": 8, "filter": [0, 1, 2, 3])"},
    {"rgb16.png", "png", R"("width": 3, "height": 2, "color_type": 2, "bit_depth": 16, "filter": 3)"},
    {"greyalpha8.png", "png", R"("width": 6, "height": 3, "color_type": 4, "bit_depth": 8, "filter": 4)"},
    {"greyalpha16.png", "png", R"("width": 2, "height": 3, "color_type": 4, "bit_depth": 16, "filter": 1)"},
    {"rgba8.png", "png", R"("width": 5, "height": 4, "color_type": 6, "bit_depth": 8, "filter": [4, 3, 2, 1])"},
    {"rgba16.png", "png", R"("width": 4, "height": 2, "color_type": 6, "bit_depth": 16, "filter": 2)"},
    {"split1.png", "png", R"("width": 8, "height": 6, "color_type": 6, "idat_splits": [1, 1, 1, 1, 1, 1, 1, 1])"},
    {"split_odd.png", "png", R"("width": 8, "height": 6, "color_type": 2, "idat_splits": [3, 7, 5, 11])"},
    {"text.png", "png",
     R"("width": 8, "height": 6, "color_type": 2, "ancillary": [["tEXt", "6b65790076616c"]], "trailing": [["tEXt", "6b657900"]])"},
    {"level.png", "png", R"("width": 64, "height": 32, "color_type": 2, "filter": 1)"},
    {"palette.png", "png", R"("width": 4, "height": 4, "color_type": 3, "bit_depth": 8)"},
    {"interlaced.png", "png", R"("width": 4, "height": 4, "color_type": 6, "interlace": 1)"},
    {"huge_ihdr.png", "png", R"("width": 4, "height": 4, "color_type": 6, "fault": "huge_ihdr")"},
    {"overflow.png", "png", R"("width": 4, "height": 4, "color_type": 6, "bit_depth": 16, "ihdr_size": [70000, 70000])"},
    {"short_idat.png", "png", R"("width": 16, "height": 16, "color_type": 6, "fault": "short_idat")"},
    {"iend_first.png", "png", R"("width": 4, "height": 4, "color_type": 6, "fault": "iend_first")"},
    {"rgb24_bottom.tga", "tga", R"("width": 5, "height": 3, "bits": 24)"},
    {"rgb24_top.tga", "tga", R"("width": 5, "height": 3, "bits": 24, "top_left": true)"},
    {"rgba32_bottom.tga", "tga", R"("width": 4, "height": 3, "bits": 32)"},
    {"rgba32_top.tga", "tga", R"("width": 4, "height": 3, "bits": 32, "top_left": true, "image_id": "0102030405")"},
    {"rgb16.tga", "tga", R"("width": 3, "height": 2, "bits": 16)"},
    {"grey.tga", "tga", R"("width": 3, "height": 2, "bits": 8, "grey": true)"},
    {"huge.tga", "tga", R"("width": 4, "height": 4, "bits": 32, "fault": "huge")"},
    {"short.tga", "tga", R"("width": 8, "height": 8, "bits": 24, "fault": "short")"},
    {"rgba.pvr", "pvr2", R"("width": 4, "height": 2, "pixel_format": "RGBA8888")"},
    {"rgba_psp.pvr", "pvr2", R"("width": 4, "height": 2, "pixel_format": "RGBA8888", "tag": "PSP!")"},
    {"rgb565.pvr", "pvr2", R"("width": 4, "height": 4, "pixel_format": "RGB565")"},
    {"rgb888.pvr", "pvr2", R"("width": 3, "height": 2, "pixel_format": "RGB888")"},
    {"mips.pvr", "pvr2", R"("width": 64, "height": 32, "pixel_format": "RGBA8888", "mipmaps": 2)"},
    {"bad_tag.pvr", "pvr2", R"("width": 4, "height": 4, "fault": "bad_tag")"},
    {"short.pvr", "pvr2", R"("width": 8, "height": 8, "fault": "short")"},
    {"short_header.pvr", "pvr2", R"("width": 8, "height": 8, "fault": "short_header")"},
    {"420_odd.jpg", "jpeg", R"("width": 17, "height": 13, "baseline": true, "sample": "2x2")"},
    {"444.jpg", "jpeg", R"("width": 1, "height": 40, "baseline": true, "sample": "1x1")"},
    {"one.jpg", "jpeg", R"("width": 1, "height": 1, "baseline": true, "sample": "1x1")"},
    {"grey.jpg", "jpeg", R"("width": 17, "height": 13, "baseline": true, "grayscale": true)"},
    {"restart.jpg", "jpeg", R"("width": 33, "height": 30, "baseline": true, "sample": "2x2", "restart": 1)"},
    {"norestart.jpg", "jpeg", R"("width": 33, "height": 30, "baseline": true, "sample": "2x2")"},
    {"progressive.jpg", "jpeg", R"("width": 17, "height": 13, "progressive": true)"},
    {"huge_sof.jpg", "jpeg", R"("width": 17, "height": 13, "fault": "huge_sof")"},
    {"undefined_qt.jpg", "jpeg", R"("width": 17, "height": 13, "fault": "undefined_qt")"},
    {"cut_scan.jpg", "jpeg", R"("width": 64, "height": 64, "baseline": true, "sample": "1x1", "fault": "cut_scan")"},
};

// Set in SetUpTestSuite, before the first test runs. It ends with a slash, so file names are
// appended directly.
std::string g_dir;

// A file that cannot be opened gives an empty vector, not an error; Fixture turns that into a test
// failure.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
// After a missing fixture the test goes on with empty bytes.
Bytes Fixture(const std::string& name)
{
    const Bytes data = ReadFile(g_dir + name);
    EXPECT_FALSE(data.empty()) << name;
    return data;
}

// unique_ptr does not call its deleter for null, so the result of a failed decode can be wrapped
// without a check.
struct ImageFree
{
    void operator()(KDImageATX* image) const { kdFreeImageATX(image); }
};
using Image = std::unique_ptr<KDImageATX, ImageFree>;

struct StreamClose
{
    void operator()(KDFile* file) const { kdFclose(file); }
};
using Stream = std::unique_ptr<KDFile, StreamClose>;

// The stream gets its own kdMalloc copy, so the argument may be a temporary, as in
// MemoryStream(Fixture(name)). Nothing here frees the copy; it is left to the stream. Empty data
// makes a stream of size 0 over a null buffer.
Stream MemoryStream(const Bytes& data)
{
    void* copy = data.empty() ? nullptr : kdMalloc(data.size());
    if (copy)
        std::memcpy(copy, data.data(), data.size());
    return Stream(new kd::KDMemoryStream(copy, static_cast<KDuint32>(data.size())));
}

// An image with the stream it was read from, which must outlive it: the image is freed first.
struct Decoded
{
    // Members are destroyed in reverse order of declaration, so the stream has to stay above the
    // image. Swapping the two would close the stream while the image still refers to it.
    Stream stream;
    Image image;

    KDImageATX* get() const { return image.get(); }
    // Hands over the image alone; the stream stays here. Whatever takes the image must therefore
    // go before this object does, which holds when it is a local declared later in the same scope.
    KDImageATX* release() { return image.release(); }
    KDImageATX* operator->() const { return image.get(); }
    explicit operator bool() const { return image != nullptr; }
};

// The image decoded from the bytes into the format; error receives the thread's error on failure.
Decoded Decode(const Bytes& data, KDint format, KDint* error = nullptr)
{
    Decoded decoded{MemoryStream(data), nullptr};
    // Cleared first, so that an error left by an earlier call is not taken for one of this decode.
    kdSetError(0);
    decoded.image.reset(kdGetImageFromStreamATX(decoded.stream.get(), format, 0));
    if (error)
        *error = kdGetError();
    return decoded;
}

// Probes the header without decoding pixels. Unlike Decode it does not keep the stream, so the
// caller must declare the stream before the returned image and thereby have it closed after the
// image is freed.
Image Info(const Stream& stream, KDint* error = nullptr)
{
    kdSetError(0);
    Image image(kdGetImageInfoFromStreamATX(stream.get()));
    if (error)
        *error = kdGetError();
    return image;
}

// Copies as many bytes as the image reports as its data size, which for a picture with mipmaps
// covers all levels one after the other. An image without a pixel buffer, such as a probed one,
// gives an empty vector. The casts are needed because the queries take a non-const image.
Bytes Pixels(const KDImageATX* image)
{
    auto* p = static_cast<const uint8_t*>(kdGetImagePointerATX(const_cast<KDImageATX*>(image), KD_IMAGE_POINTER_BUFFER_ATX));
    const int size = kdGetImageIntATX(const_cast<KDImageATX*>(image), KD_IMAGE_DATASIZE_ATX);
    return p ? Bytes(p, p + size) : Bytes{};
}

// The writer's gradient: rows of samples.
int Sample(int x, int y, int c, int depth) { return (x * 7 + y * 13 + c * 5) % (1 << depth); }

// The rows the layer gives for the writer's gradient: 16-bit samples low byte first, 1-bit
// samples packed from the high bit.
Bytes Gradient(int width, int height, int channels, int depth, bool bottomUp = false)
{
    Bytes out;
    for (int row = 0; row < height; ++row)
    {
        // For files that store the bottom row first, the expected rows come out in stored order:
        // with a height of 3, row 0 is made from y = 2. The layer does not flip such pictures.
        const int y = bottomUp ? height - 1 - row : row;
        // Declared inside the row loop, so each row starts on a fresh byte and no bits run over
        // from the row above.
        int acc = 0, bits = 0;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                const int s = Sample(x, y, c, depth);
                // The sample at x = 1, y = 1 in a grey picture is 7 + 13 = 20 and comes out as the
                // bytes 20, 0. PNG stores the high byte first, so the layer must have swapped
                // them.
                if (depth == 16)
                    out.insert(out.end(), {uint8_t(s), uint8_t(s >> 8)});
                else if (depth == 8)
                    out.push_back(uint8_t(s));
                else
                {
                    // This branch packs one bit per sample, so it fits a depth of 1 and no other.
                    acc = (acc << 1) | s;
                    if (++bits == 8)
                    {
                        out.push_back(uint8_t(acc));
                        acc = bits = 0;
                    }
                }
            }
        // A row whose width is not a multiple of 8 is filled up with zero bits at the low end. Row
        // 1 of the 9-pixel picture has the samples 1 0 1 0 1 0 1 0 1, which give 0xAA and then
        // 0x80.
        if (bits)
            out.push_back(uint8_t(acc << (8 - bits)));
    }
    return out;
}

class KdImage : public KdTest
{
protected:
    // Makes all the fixtures once, before the first test: the table becomes a JSON list, and the
    // Python script writes the pictures into g_dir. It needs python3 on the path.
    static void SetUpTestSuite()
    {
        // This static function hides the one in the base class, so the base setup has to be called
        // by hand.
        KdTest::SetUpTestSuite();
        g_dir = testing::TempDir() + "kd_image/";
        // The third column is a run of JSON members without braces, spliced in after kind and
        // name: {"kind": "png", "name": "grey1.png", "width": 9, ...}. A size above 1 means that
        // an entry already follows the bracket, so a comma is due.
        std::string list = "[";
        for (const auto& f : kFixtures)
            list += std::string(list.size() > 1 ? ",\n" : "") + R"({"kind": ")" + f[1] + R"(", "name": ")" + f[0] + "\", " + f[2] + "}";
        list += "]";
        const std::string listPath = testing::TempDir() + "kd_image_list.json";
        // The stream is a temporary, destroyed at the end of this statement. The list is therefore
        // flushed and closed before the script reads it.
        std::ofstream(listPath) << list;
        const std::string command = "python3 '" CORVANE_SOURCE_DIR "/tests/Support/image_fixtures.py' '" + g_dir + "' '" + listPath + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

TEST_F(KdImage, DecodeMatrix)
{
    // Asking for format 0 keeps the picture's own format. The format number does not tell the
    // depth: rgb8.png and rgb16.png both give 128, and the bits per pixel, 24 against 48, set them
    // apart.
    const struct
    {
        const char* name;
        KDint asked;
        KDint format;
        int width;
        int height;
        int bits;
        Bytes pixels;
    } rows[] = {
        {"grey1.png", 0, 142, 9, 3, 1, Gradient(9, 3, 1, 1)},
        {"grey8.png", 0, 134, 7, 5, 8, Gradient(7, 5, 1, 8)},
        {"grey16.png", 0, 134, 3, 4, 16, Gradient(3, 4, 1, 16)},
        {"rgb8.png", 0, 128, 5, 4, 24, Gradient(5, 4, 3, 8)},
        {"rgb8.png", 128, 128, 5, 4, 24, Gradient(5, 4, 3, 8)},
        {"rgb16.png", 0, 128, 3, 2, 48, Gradient(3, 2, 3, 16)},
        {"greyalpha8.png", 0, 135, 6, 3, 16, Gradient(6, 3, 2, 8)},
        {"greyalpha16.png", 0, 135, 2, 3, 32, Gradient(2, 3, 2, 16)},
        {"rgba8.png", 0, 121, 5, 4, 32, Gradient(5, 4, 4, 8)},
        {"rgba16.png", 0, 121, 4, 2, 64, Gradient(4, 2, 4, 16)},
        {"split1.png", 0, 121, 8, 6, 32, Gradient(8, 6, 4, 8)},
        {"split_odd.png", 0, 128, 8, 6, 24, Gradient(8, 6, 3, 8)},
        {"text.png", 0, 128, 8, 6, 24, Gradient(8, 6, 3, 8)},
        {"rgb24_bottom.tga", 0, 128, 5, 3, 24, Gradient(5, 3, 3, 8, true)},
        {"rgb24_top.tga", 0, 128, 5, 3, 24, Gradient(5, 3, 3, 8)},
        {"rgba32_bottom.tga", 0, 121, 4, 3, 32, Gradient(4, 3, 4, 8, true)},
        {"rgba32_top.tga", 0, 121, 4, 3, 32, Gradient(4, 3, 4, 8)},
    };
    for (const auto& row : rows)
    {
        KDint error = 0;
        const Decoded image = Decode(Fixture(row.name), row.asked, &error);
        // ASSERT, because the queries below need an image. The later checks use EXPECT, so one
        // wrong value does not hide the others.
        ASSERT_TRUE(image) << row.name << " error " << error;
        KDImageATX* i = image.get();
        EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_FORMAT_ATX), row.format) << row.name;
        EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_WIDTH_ATX), row.width) << row.name;
        EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_HEIGHT_ATX), row.height) << row.name;
        EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_BITSPERPIXEL_ATX), row.bits) << row.name;
        // Rows are rounded up to whole bytes and not padded further: 9 pixels of 1 bit take (9 +
        // 7) / 8 = 2 bytes, and 5 pixels of 24 bits take 127 / 8 = 15.
        EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_STRIDE_ATX), (row.width * row.bits + 7) / 8) << row.name;
        EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_LEVELS_ATX), 1) << row.name;
        EXPECT_EQ(Pixels(i), row.pixels) << row.name;
        // Unconverted, the image still holds the mapped file.
        EXPECT_NE(kdGetImagePointerATX(i, KD_IMAGE_POINTER_FILEDATA_ATX), nullptr) << row.name;
    }
}

TEST_F(KdImage, AlphaFlag)
{
    // The flag follows the pixel format, not the content. It is compared as zero or nonzero, so
    // the rows do not pin down the value used for true.
    const struct
    {
        const char* name;
        KDint alpha;
    } rows[] = {{"rgb8.png", 0}, {"greyalpha8.png", 1}, {"rgba8.png", 1}, {"rgb24_top.tga", 0}, {"rgba32_top.tga", 1},
                {"rgba.pvr", 1}, {"rgb565.pvr", 0}, {"grey.jpg", 0}};
    for (const auto& row : rows)
    {
        const Decoded image = Decode(Fixture(row.name), 0);
        ASSERT_TRUE(image) << row.name;
        EXPECT_EQ(kdGetImageIntATX(image.get(), KD_IMAGE_ALPHA_ATX) != 0, row.alpha != 0) << row.name;
    }
}

TEST_F(KdImage, SixteenBitTgaValuesAreShiftedWithTheLowBitSet)
{
    const Decoded image = Decode(Fixture("rgb16.tga"), 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(kdGetImageIntATX(image.get(), KD_IMAGE_FORMAT_ATX), 130);
    Bytes expected;
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
        {
            const int y = 1 - row; // stored bottom-up
            // The stored value moves up one bit and gets its low bit set. For x = 1, y = 1 it is
            // 2741 + 977 = 3718, which becomes 7437 or 0x1D0D, so the bytes are 0x0D, 0x1D.
            const unsigned v = ((((x * 2741 + y * 977) & 0xFFFF) << 1) | 1) & 0xFFFF;
            expected.insert(expected.end(), {uint8_t(v), uint8_t(v >> 8)});
        }
    EXPECT_EQ(Pixels(image.get()), expected);
}

TEST_F(KdImage, PvrPixelsStayInTheFile)
{
    // rgba.pvr and rgba_psp.pvr are written with the same pixel format and differ in their tag,
    // which alone changes the reported format from 121 to 203.
    const struct
    {
        const char* name;
        KDint format;
        int bits;
    } rows[] = {{"rgba.pvr", 121, 32}, {"rgba_psp.pvr", 203, 32}, {"rgb565.pvr", 129, 16}, {"rgb888.pvr", 128, 24}};
    for (const auto& row : rows)
    {
        const Bytes file = Fixture(row.name);
        const Decoded image = Decode(file, 0);
        ASSERT_TRUE(image) << row.name;
        KDImageATX* i = image.get();
        EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_FORMAT_ATX), row.format) << row.name;
        EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_BITSPERPIXEL_ATX), row.bits) << row.name;
        auto* mapped = static_cast<uint8_t*>(kdGetImagePointerATX(i, KD_IMAGE_POINTER_FILEDATA_ATX));
        // The pixels start 52 bytes into the file, behind the header. The buffer pointer must lie
        // inside the mapping itself; a decoder that copied the pixels would fail here even if
        // every byte were right.
        EXPECT_EQ(kdGetImagePointerATX(i, KD_IMAGE_POINTER_BUFFER_ATX), mapped + 52) << row.name;
        EXPECT_EQ(Pixels(i), Bytes(file.begin() + 52, file.end())) << row.name;
    }
}

TEST_F(KdImage, LevelQueries)
{
    // The PNG has a single level, yet queries for deeper ones are answered by shifting the base
    // size: level 2 of 64 by 32 is 16 by 8, with a stride of 16 * 3 = 48.
    const Decoded png = Decode(Fixture("level.png"), 0);
    ASSERT_TRUE(png);
    EXPECT_EQ(kdGetImageLevelIntATX(png.get(), KD_IMAGE_WIDTH_ATX, 2), 16);
    EXPECT_EQ(kdGetImageLevelIntATX(png.get(), KD_IMAGE_HEIGHT_ATX, 2), 8);
    EXPECT_EQ(kdGetImageLevelIntATX(png.get(), KD_IMAGE_STRIDE_ATX, 2), 48);
    // 33 modulo 32 is 1, so the width is 64 >> 1 = 32.
    EXPECT_EQ(kdGetImageLevelIntATX(png.get(), KD_IMAGE_WIDTH_ATX, 33), 32); // the shift is taken modulo 32
    EXPECT_EQ(kdGetImageLevelIntATX(png.get(), KD_IMAGE_FORMAT_ATX, 2), 128);

    const Decoded mips = Decode(Fixture("mips.pvr"), 0);
    ASSERT_TRUE(mips);
    KDImageATX* i = mips.get();
    // The writer's mipmap count leaves out the base picture, so 2 gives three levels, of 8192 +
    // 2048 + 512 = 10752 bytes in all.
    EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_LEVELS_ATX), 3);
    EXPECT_EQ(kdGetImageIntATX(i, KD_IMAGE_DATASIZE_ATX), 64 * 32 * 4 + 32 * 16 * 4 + 16 * 8 * 4);
    // The offset of a level is the sum of the sizes of the levels before it, and the sum goes on
    // past the stored ones. For level 1000 it adds 128, 32 and 8 bytes to 10752 and stays at
    // 10920: level 6 would be 1 by 0, since the height is shifted down to 0 and not held at 1, so
    // it adds nothing.
    const struct
    {
        KDint level;
        KDint offset;
    } offsets[] = {{-1, 0}, {0, 0}, {1, 64 * 32 * 4}, {2, 64 * 32 * 4 + 32 * 16 * 4}, {1000, 64 * 32 * 4 + 32 * 16 * 4 + 16 * 8 * 4 + 8 * 4 * 4 + 4 * 2 * 4 + 2 * 1 * 4}};
    for (const auto& o : offsets)
        EXPECT_EQ(kdGetImageLevelIntATX(i, KD_IMAGE_BUFFEROFFSET_ATX, o.level), o.offset) << o.level;
}

TEST_F(KdImage, UnknownAttributesAreInvalid)
{
    const Decoded image = Decode(Fixture("rgba8.png"), 0);
    ASSERT_TRUE(image);
    // Each check clears the error first. All three expect the same code, so a leftover from the
    // previous one would otherwise satisfy the next.
    kdSetError(0);
    // The pointer query and the integer query accept different attributes: a width is refused by
    // the first, a buffer pointer by the second.
    EXPECT_EQ(kdGetImagePointerATX(image.get(), KD_IMAGE_WIDTH_ATX), nullptr);
    EXPECT_EQ(kdGetError(), KD_EINVAL);
    kdSetError(0);
    EXPECT_EQ(kdGetImageIntATX(image.get(), KD_IMAGE_POINTER_BUFFER_ATX), 0);
    EXPECT_EQ(kdGetError(), KD_EINVAL);
    kdSetError(0);
    EXPECT_EQ(kdGetImageIntATX(nullptr, KD_IMAGE_WIDTH_ATX), 0);
    EXPECT_EQ(kdGetError(), KD_EINVAL);
}

TEST_F(KdImage, Conversions)
{
    // RGB to RGBA: alpha 255.
    Bytes rgba;
    const Bytes rgb = Gradient(5, 4, 3, 8);
    // Three bytes in, four out: the 60 bytes of the 5 by 4 picture become 80, and the stride grows
    // from 15 to 20.
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    const Decoded fromRgb = Decode(Fixture("rgb8.png"), KD_IMAGE_FORMAT_RGBA8888_ATX);
    ASSERT_TRUE(fromRgb);
    EXPECT_EQ(kdGetImageIntATX(fromRgb.get(), KD_IMAGE_FORMAT_ATX), 121);
    EXPECT_EQ(kdGetImageIntATX(fromRgb.get(), KD_IMAGE_STRIDE_ATX), 20);
    EXPECT_EQ(kdGetImageIntATX(fromRgb.get(), KD_IMAGE_BITSPERPIXEL_ATX), 32);
    EXPECT_EQ(Pixels(fromRgb.get()), rgba);
    // Converted, the image no longer holds the mapping.
    EXPECT_EQ(kdGetImagePointerATX(fromRgb.get(), KD_IMAGE_POINTER_FILEDATA_ATX), nullptr);

    // RGB to BGRA, and RGBA to BGRA and back.
    Bytes bgra = rgba;
    // Red and blue change places while green and alpha stay. The same swap undoes itself, which is
    // why one loop serves for both directions.
    for (size_t i = 0; i < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    const Decoded rgbToBgra = Decode(Fixture("rgb8.png"), KD_IMAGE_FORMAT_BGRA8888_ATX);
    ASSERT_TRUE(rgbToBgra);
    EXPECT_EQ(Pixels(rgbToBgra.get()), bgra);

    const Bytes original = Gradient(5, 4, 4, 8);
    Decoded swapped = Decode(Fixture("rgba8.png"), KD_IMAGE_FORMAT_BGRA8888_ATX);
    ASSERT_TRUE(swapped);
    Bytes expected = original;
    for (size_t i = 0; i < expected.size(); i += 4)
        std::swap(expected[i], expected[i + 2]);
    EXPECT_EQ(kdGetImageIntATX(swapped.get(), KD_IMAGE_FORMAT_ATX), 132);
    EXPECT_EQ(Pixels(swapped.get()), expected);
    // The conversion takes over the image it is given, so swapped must release it first or it
    // would be freed twice. The stream stays with swapped, which outlives back because it was
    // declared earlier.
    const Image back(kdConvertImageATX(swapped.release(), KD_IMAGE_FORMAT_RGBA8888_ATX));
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(back.get()), original);

    // Every level of a PVR is converted.
    const Bytes mips = Fixture("mips.pvr");
    const Decoded converted = Decode(mips, KD_IMAGE_FORMAT_BGRA8888_ATX);
    ASSERT_TRUE(converted);
    // Everything after the header, all three levels together. Each level is a whole number of
    // 4-byte pixels, so one loop can run across their borders.
    Bytes levels(mips.begin() + 52, mips.end());
    for (size_t i = 0; i < levels.size(); i += 4)
        std::swap(levels[i], levels[i + 2]);
    EXPECT_EQ(Pixels(converted.get()), levels);
    EXPECT_EQ(kdGetImageIntATX(converted.get(), KD_IMAGE_LEVELS_ATX), 3);
}

TEST_F(KdImage, MissingConversionsFailAndLeaveNoImage)
{
    // rgb16.png is here although rgb8.png converts: both report format 128, but there is no
    // conversion for 16-bit samples.
    const char* const names[] = {"grey.jpg", "grey8.png", "greyalpha8.png", "grey1.png", "rgb16.tga", "rgb16.png", "rgb565.pvr"};
    for (const char* name : names)
    {
        KDint error = 0;
        EXPECT_FALSE(Decode(Fixture(name), KD_IMAGE_FORMAT_RGBA8888_ATX, &error)) << name;
        // KD_EILSEQ says that the pixels were decoded and the conversion is what failed; a file
        // whose pixels cannot be made gives KD_EIO instead.
        EXPECT_EQ(error, KD_EILSEQ) << name;
    }
    // The image handed in is gone as well (the sanitizer sees a leak or a double free otherwise).
    Decoded image = Decode(Fixture("grey8.png"), 0);
    ASSERT_TRUE(image);
    kdSetError(0);
    // The call frees the image even when it fails. That is why it is released here, and why the
    // pointer must not be used afterwards.
    EXPECT_EQ(kdConvertImageATX(image.release(), KD_IMAGE_FORMAT_BGRA8888_ATX), nullptr);
    EXPECT_EQ(kdGetError(), KD_EILSEQ);
    // A format of 0 or the image's own returns it as it is.
    Decoded same = Decode(Fixture("grey8.png"), 0);
    // Not released: both calls below return the same pointer, so same goes on owning the image and
    // frees it once.
    KDImageATX* raw = same.get();
    EXPECT_EQ(kdConvertImageATX(raw, 0), raw);
    EXPECT_EQ(kdConvertImageATX(raw, 134), raw);
}

TEST_F(KdImage, JpegThroughTheApiMatchesTheDecoder)
{
    const struct
    {
        const char* name;
        int width;
        int height;
        bool colour;
    } rows[] = {{"420_odd.jpg", 17, 13, true}, {"444.jpg", 1, 40, true}, {"one.jpg", 1, 1, true},
                {"grey.jpg", 17, 13, false}, {"restart.jpg", 33, 30, true}};
    for (const auto& row : rows)
    {
        const Bytes file = Fixture(row.name);
        // Runs the decoder directly to get reference pixels. This test shows that the API passes
        // them on unchanged, not that the decoder computes them correctly.
        kd::JpegDecoder decoder;
        decoder.Decode(file.data(), file.size());
        ASSERT_EQ(decoder.GetError(), 0) << row.name;
        const uint8_t* reference = decoder.GetImage(nullptr);
        ASSERT_NE(reference, nullptr) << row.name;
        const Bytes decoded(reference, reference + decoder.GetImageSize());
        const int channels = row.colour ? 3 : 1;
        // The size must match the picture without padding. 17 by 13 does not fill the 16 by 16
        // blocks that 2x2 sampling codes, so 17 * 13 * 3 = 663 bytes means that the surplus has
        // been cut off.
        ASSERT_EQ(decoded.size(), size_t(row.width) * row.height * channels) << row.name;

        const Decoded own = Decode(file, 0);
        ASSERT_TRUE(own) << row.name;
        EXPECT_EQ(kdGetImageIntATX(own.get(), KD_IMAGE_FORMAT_ATX), row.colour ? 128 : 134) << row.name;
        EXPECT_EQ(kdGetImageIntATX(own.get(), KD_IMAGE_STRIDE_ATX), row.width * channels) << row.name;
        EXPECT_EQ(Pixels(own.get()), decoded) << row.name;
        // A grey JPEG has no conversion to RGBA; MissingConversionsFailAndLeaveNoImage covers that
        // failure.
        if (!row.colour)
            continue;
        Bytes rgba;
        for (size_t i = 0; i < decoded.size(); i += 3)
            rgba.insert(rgba.end(), {decoded[i], decoded[i + 1], decoded[i + 2], 255});
        const Decoded converted = Decode(file, KD_IMAGE_FORMAT_RGBA8888_ATX);
        ASSERT_TRUE(converted) << row.name;
        EXPECT_EQ(Pixels(converted.get()), rgba) << row.name;
    }
    // The two files are written with the same arguments except for the restart setting, so any
    // difference in the pixels would come from how restart markers are handled.
    const Decoded restarts = Decode(Fixture("restart.jpg"), 0);
    const Decoded plain = Decode(Fixture("norestart.jpg"), 0);
    ASSERT_TRUE(restarts && plain);
    EXPECT_EQ(Pixels(restarts.get()), Pixels(plain.get()));
}

TEST_F(KdImage, CutScanStillGivesAPictureMidGreyBelow)
{
    const Decoded image = Decode(Fixture("cut_scan.jpg"), KD_IMAGE_FORMAT_RGBA8888_ATX);
    ASSERT_TRUE(image);
    const Bytes pixels = Pixels(image.get());
    ASSERT_EQ(pixels.size(), size_t(64) * 64 * 4);
    // The last four bytes are the bottom right pixel, which lies behind the point where the scan
    // data ends. Its colour is the 128 that stands for missing data; its alpha of 255 comes from
    // the conversion.
    const Bytes last(pixels.end() - 4, pixels.end());
    EXPECT_EQ(last, (Bytes{128, 128, 128, 255}));
}

// Files no codec takes, and files a codec takes whose pixels cannot be made: the probe ends with
// KD_EILSEQ, a decoding function with KD_EIO, and no image is left.
TEST_F(KdImage, RefusedAndHostileFiles)
{
    // short_idat.png and iend_first.png have a good header and broken pixel data, so the probe
    // accepts them and the fault shows only on decoding.
    const struct
    {
        const char* name;
        KDint infoError; // 0: the header is accepted
    } rows[] = {
        {"palette.png", KD_EILSEQ},
        {"interlaced.png", KD_EILSEQ},
        {"huge_ihdr.png", KD_EILSEQ},
        {"overflow.png", KD_EILSEQ},
        {"short_idat.png", 0},
        {"iend_first.png", 0},
        {"grey.tga", KD_EILSEQ},
        {"huge.tga", KD_EILSEQ},
        {"short.tga", KD_EILSEQ},
        {"bad_tag.pvr", KD_EILSEQ},
        {"short.pvr", KD_EILSEQ},
        {"short_header.pvr", KD_EILSEQ},
        {"progressive.jpg", KD_EILSEQ},
        {"huge_sof.jpg", KD_EILSEQ},
        {"undefined_qt.jpg", KD_EILSEQ},
    };
    for (const auto& row : rows)
    {
        const Bytes file = Fixture(row.name);
        Stream stream = MemoryStream(file);
        KDint error = 0;
        const Image info = Info(stream, &error);
        EXPECT_EQ(info != nullptr, row.infoError == 0) << row.name;
        // An accepted header has no expected error code, so the code is compared for refused files
        // alone.
        if (row.infoError)
        {
            EXPECT_EQ(error, row.infoError) << row.name;
        }
        // Decode builds a new stream from the bytes, so it does not matter how far the probe has
        // read. The same file that gave the probe KD_EILSEQ now gives KD_EIO.
        EXPECT_FALSE(Decode(file, 0, &error)) << row.name;
        EXPECT_EQ(error, KD_EIO) << row.name;
        EXPECT_FALSE(Decode(file, KD_IMAGE_FORMAT_RGBA8888_ATX, &error)) << row.name;
    }
    KDint error = 0;
    // An empty stream is a file that cannot be decoded, KD_EIO; a null stream is a bad argument,
    // KD_EINVAL.
    EXPECT_FALSE(Decode({}, 0, &error));
    EXPECT_EQ(error, KD_EIO);
    kdSetError(0);
    EXPECT_EQ(kdGetImageFromStreamATX(nullptr, 0, 0), nullptr);
    EXPECT_EQ(kdGetError(), KD_EINVAL);
}

// Every prefix of every good file either decodes or fails cleanly.
TEST_F(KdImage, TruncatedFilesFailCleanly)
{
    const char* const names[] = {"rgba8.png", "split_odd.png", "rgb24_bottom.tga", "rgba32_top.tga",
                                 "mips.pvr", "420_odd.jpg", "grey.jpg", "restart.jpg"};
    for (const char* name : names)
    {
        const Bytes file = Fixture(name);
        // Files of up to 400 bytes are cut at every length, larger ones at about 200 places:
        // mips.pvr has 52 + 10752 = 10804 bytes, so the step is 54. The threshold also keeps the
        // step from being 0, which would loop forever.
        const size_t step = file.size() > 400 ? file.size() / 200 : 1;
        for (size_t length = 0; length < file.size(); length += step)
        {
            // The prefix gets a vector of its own, so the stream holds exactly that many bytes and
            // a read past the cut leaves the allocation.
            const Bytes cut(file.begin(), file.begin() + length);
            const Decoded image = Decode(cut, KD_IMAGE_FORMAT_RGBA8888_ATX);
            // A failure is a fine result for a cut file. For grey.jpg it is the only one, as grey
            // has no conversion to RGBA.
            if (!image)
                continue;
            const size_t pixels = size_t(kdGetImageIntATX(image.get(), KD_IMAGE_WIDTH_ATX)) *
                                  size_t(kdGetImageIntATX(image.get(), KD_IMAGE_HEIGHT_ATX));
            // At least, not exactly: the size also counts the smaller levels of mips.pvr. What
            // must hold is that a picture made from a cut file still has a full buffer for the
            // width and height it states.
            EXPECT_GE(Pixels(image.get()).size(), pixels * 4) << name << " cut at " << length;
        }
    }
}

// A probed-only PVR, a decoded one and a converted one are each freed once.
TEST_F(KdImage, PvrImagesAreFreedOnce)
{
    const Bytes file = Fixture("rgba.pvr");
    Stream stream = MemoryStream(file);
    const Image info = Info(stream);
    ASSERT_TRUE(info);
    // The probe reads the header without taking up the pixels, so the size is known while the
    // buffer pointer is null.
    EXPECT_EQ(kdGetImagePointerATX(info.get(), KD_IMAGE_POINTER_BUFFER_ATX), nullptr);
    EXPECT_EQ(kdGetImageIntATX(info.get(), KD_IMAGE_WIDTH_ATX), 4);

    Decoded converted = Decode(file, KD_IMAGE_FORMAT_BGRA8888_ATX);
    ASSERT_TRUE(converted);
    // Two conversions in a row, each taking over its input. Swapping red and blue twice gives back
    // the pixels of the file, which the last check compares.
    Image back(kdConvertImageATX(converted.release(), KD_IMAGE_FORMAT_RGBA8888_ATX));
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(back.get()), Bytes(file.begin() + 52, file.end()));
}

// The library's own sequence: the size from the header, the stream back to its start, the pixels.
TEST_F(KdImage, InfoThenDecodeOnOneStream)
{
    const char* const names[] = {"rgb8.png", "420_odd.jpg", "rgba32_top.tga", "rgba.pvr"};
    for (const char* name : names)
    {
        Stream stream = MemoryStream(Fixture(name));
        // Declared after the stream, as is the decoded image below, so both are freed before the
        // stream is closed. The probed image stays alive while the second one is decoded from the
        // same stream.
        const Image info = Info(stream);
        ASSERT_TRUE(info) << name;
        const int width = kdGetImageIntATX(info.get(), KD_IMAGE_WIDTH_ATX);
        const int height = kdGetImageIntATX(info.get(), KD_IMAGE_HEIGHT_ATX);
        // The header query moves the read position. Without going back, the decoder would not
        // start at the file's signature.
        ASSERT_EQ(kdFseek(stream.get(), 0, KD_SEEK_SET), 0);
        const Image image(kdGetImageFromStreamATX(stream.get(), KD_IMAGE_FORMAT_RGBA8888_ATX, 0));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(kdGetImageIntATX(image.get(), KD_IMAGE_WIDTH_ATX), width) << name;
        EXPECT_EQ(kdGetImageIntATX(image.get(), KD_IMAGE_HEIGHT_ATX), height) << name;
        EXPECT_EQ(Pixels(image.get()).size(), size_t(width) * height * 4) << name;
    }
}

TEST_F(KdImage, PathsOpenTheirOwnStreams)
{
    // The layer's path is the word "native" put directly in front of the directory, with no
    // separator added.
    const std::string path = "native" + g_dir + "rgb8.png";
    const Image image(kdGetImageATX(path.c_str(), KD_IMAGE_FORMAT_RGBA8888_ATX, 0));
    ASSERT_TRUE(image);
    EXPECT_EQ(kdGetImageIntATX(image.get(), KD_IMAGE_FORMAT_ATX), 121);
    const Image unconverted(kdGetImageATX(path.c_str(), 0, 0));
    ASSERT_TRUE(unconverted);
    // No caller holds the stream here, so the image has to own it and close it when freed. That
    // matters most for an unconverted image, which still points into the mapped file.
    EXPECT_TRUE(unconverted->ownsStream);
    const Image info(kdGetImageInfoATX(path.c_str()));
    ASSERT_TRUE(info);
    EXPECT_EQ(kdGetImageIntATX(info.get(), KD_IMAGE_WIDTH_ATX), 5);

    EXPECT_EQ(kdGetImageATX(("native" + g_dir + "missing.png").c_str(), 0, 0), nullptr);
    EXPECT_EQ(kdGetImageInfoATX(("native" + g_dir + "missing.png").c_str()), nullptr);
    kdSetError(0);
    EXPECT_EQ(kdGetImageATX(("native" + g_dir + "palette.png").c_str(), 0, 0), nullptr);
    EXPECT_EQ(kdGetError(), KD_EIO);
    // The error is not cleared before this call, but the leftover KD_EIO from the palette file
    // cannot pass for the KD_EILSEQ expected here.
    EXPECT_EQ(kdGetImageATX(("native" + g_dir + "grey8.png").c_str(), KD_IMAGE_FORMAT_RGBA8888_ATX, 0), nullptr);
    EXPECT_EQ(kdGetError(), KD_EILSEQ);
}

TEST_F(KdImage, EncodedPngsDecodeToTheSamePixels)
{
    // The channel count alone selects the format of the file: 1 is grey, 2 grey with alpha, 3 RGB
    // and 4 RGBA, each with 8 bits per sample.
    const struct
    {
        KDint channels;
        KDint format;
    } rows[] = {{1, 134}, {2, 135}, {3, 128}, {4, 121}};
    for (const auto& row : rows)
    {
        const Bytes pixels = Gradient(7, 3, row.channels, 8);
        KDsize length = 0;
        void* png = kdEncodePngATX(pixels.data(), 7, 3, row.channels, &length);
        ASSERT_NE(png, nullptr) << row.channels;
        // Copied out before the encoder's buffer is freed, since the decode below needs the bytes.
        // The buffer goes back through its own free function.
        const Bytes file(static_cast<uint8_t*>(png), static_cast<uint8_t*>(png) + length);
        kdFreeEncodedPngATX(png);
        const Decoded image = Decode(file, 0);
        ASSERT_TRUE(image) << row.channels;
        EXPECT_EQ(kdGetImageIntATX(image.get(), KD_IMAGE_FORMAT_ATX), row.format);
        EXPECT_EQ(Pixels(image.get()), pixels) << row.channels;
    }
    const uint8_t pixel[4] = {};
    // Each row spoils one thing in an otherwise valid call for the single pixel. In the last one
    // 70000 * 70000 is 4.9 billion, more than 32 bits hold, and since the buffer has just 4 bytes
    // the size must be refused before any pixel is read.
    const struct
    {
        const void* pixels;
        KDint width;
        KDint height;
        KDint channels;
    } bad[] = {{nullptr, 1, 1, 4}, {pixel, 0, 1, 4}, {pixel, 1, -1, 4}, {pixel, 1, 1, 0}, {pixel, 1, 1, 5}, {pixel, 70000, 70000, 4}};
    for (const auto& b : bad)
    {
        kdSetError(0);
        EXPECT_EQ(kdEncodePngATX(b.pixels, b.width, b.height, b.channels, nullptr), nullptr);
        EXPECT_EQ(kdGetError(), KD_EINVAL);
    }
}

} // namespace
