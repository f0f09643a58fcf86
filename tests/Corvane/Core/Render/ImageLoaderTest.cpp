/*
 * Checks how picture files and raw in-memory layers become B, G, R, A pixels with a one-bit hit
 * mask, and which damaged files are turned away. Loading picks a decoder and returns an object
 * with the size, or null; CopyPixels on that object then fills a buffer with a given pitch and
 * sets the mask bits. Most tests go through one helper that does both steps, while those needing
 * an unusual mask, a fault text or a failing copy call the loader themselves. The ImageCheck tests
 * call the file checker alone, so nothing is decoded when a case declares a huge size.
 */
#include "Corvane/Core/Render/ImageLoader.h"

#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Render/ImageCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Expected values are written as R, G, B, A while decoded pixels are B, G, R, A, so comparisons
// pair byte 0 with b and byte 2 with r.
struct Rgba
{
    uint8_t r, g, b, a;
};

// The two 4 x 2 patterns of fixtures/pattern.txt and fixtures/opaque.txt, top row first.
const std::vector<Rgba> kPattern = {
    {255, 0, 0, 255},    {0, 255, 0, 255}, {0, 0, 255, 255},    {10, 20, 30, 49},
    {255, 255, 255, 50}, {0, 0, 0, 255},   {200, 100, 50, 128}, {1, 2, 3, 0},
};
// Alpha is 255 throughout, for the formats whose fixtures carry no transparency.
const std::vector<Rgba> kOpaque = {
    {255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255},   {255, 255, 0, 255},
    {255, 255, 255, 255}, {0, 0, 0, 255},   {255, 0, 255, 255}, {0, 255, 255, 255},
};

// A file that cannot be opened gives an empty vector and no error here. It shows up later, as a
// failed size check or a failed load.
std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(CORVANE_IMAGE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// After a failed load data is null, and pixels and mask stay empty.
struct Decoded
{
    std::unique_ptr<render::ImageData> data;
    std::vector<uint8_t> pixels; // B, G, R, A
    base::BitArray mask;
};

// Loads the bytes through the loader and copies the pixels out as a texture would.
Decoded Decode(const std::vector<uint8_t>& bytes, const wchar_t* extension,
               const base::ImageInfo* info = nullptr, uint32_t pitchPad = 0)
{
    // The stream lives only as long as this call, so the pixels are copied before returning.
    // Afterwards callers use data for properties such as size and type.
    Decoded d;
    base::MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
    // The loader returns a raw pointer that the caller has to delete.
    d.data.reset(render::ImageLoader::Instance()->Load(&stream, extension, info));
    if (!d.data)
        return d;
    const uint32_t w = uint32_t(d.data->GetWidth()), h = uint32_t(d.data->GetHeight());
    const uint32_t pitch = w * 4 + pitchPad;
    // The filler makes untouched bytes recognisable, so a test can see whether the padding at the
    // end of a row was written.
    d.pixels.assign(size_t(pitch) * h, 0xEE);
    // The mask has one bit for each pixel without row padding, so its index is y * w + x whatever
    // the pitch.
    d.mask.Resize(w * h, false);
    // An arbitrary starting value. CopyPixels must leave it alone for uncompressed data and not
    // reset it to 0.
    uint32_t compressed = 12345;
    EXPECT_EQ(d.data->CopyPixels(pitch, 0, d.pixels.data(), &d.mask, &compressed), CV_OK);
    EXPECT_EQ(compressed, 12345u) << "uncompressed data leaves the size alone";
    return d;
}

TEST(ImageLoaderDevil, DecodesEveryFormatTopRowFirstAsBgraWithAlphaMask)
{
    struct Case
    {
        const char* file;
        const wchar_t* extension;
        const std::vector<Rgba>* expected; // null: a solid colour
        Rgba solid;
        int tolerance;
        int scale = 1; // the pattern sampled up by this factor
    };
    // The JPEG and the compressed DDS are lossy, so their colours may be off by 8, while alpha is
    // compared exactly in each case. Both TGA files expect the same pattern, so the order of rows
    // in a file must not show in the result.
    const Case cases[] = {
        {"alpha.png", L".png", &kPattern, {}, 0},
        {"alpha_tl.tga", L".tga", &kPattern, {}, 0},
        {"alpha_bl.tga", L".tga", &kPattern, {}, 0},
        {"alpha.dds", L".dds", &kPattern, {}, 0},
        {"opaque.bmp", L".bmp", &kOpaque, {}, 0, 2},
        {"opaque.gif", L".gif", &kOpaque, {}, 0},
        {"red.jpg", L".jpg", nullptr, {255, 0, 0, 255}, 8},
        {"red_dxt5.dds", L".dds", nullptr, {255, 0, 0, 255}, 8},
        // Only the first four characters of the extension count.
        {"alpha.png", L".pngwhatever", &kPattern, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Decoded d = Decode(ReadFixture(c.file), c.extension);
        ASSERT_TRUE(d.data);
        EXPECT_EQ(d.data->GetType(), render::IMAGE_DATA_BGRA);
        const int w = d.data->GetWidth(), h = d.data->GetHeight();
        if (c.expected)
        {
            ASSERT_EQ(w, 4 * c.scale);
            ASSERT_EQ(h, 2 * c.scale);
        }
        else
        {
            ASSERT_EQ(w, 8);
            ASSERT_EQ(h, 8);
        }
        for (int i = 0; i < w * h; ++i)
        {
            // Maps a decoded pixel back to the 4 x 2 pattern. At scale 2 the picture is 8 wide:
            // pixel 29 is column 5, row 3, which falls on pattern column 2, row 1, entry 6.
            const int px = (i % w) / c.scale, py = (i / w) / c.scale;
            const Rgba e = c.expected ? (*c.expected)[size_t(py * 4 + px)] : c.solid;
            const uint8_t* p = &d.pixels[size_t(i) * 4];
            SCOPED_TRACE(i);
            EXPECT_NEAR(p[0], e.b, c.tolerance);
            EXPECT_NEAR(p[1], e.g, c.tolerance);
            EXPECT_NEAR(p[2], e.r, c.tolerance);
            EXPECT_EQ(p[3], e.a);
            // A pixel can be hit from alpha 50 upwards. The pattern has one pixel with 49 and one
            // with 50 to pin both sides of the limit.
            EXPECT_EQ(d.mask.GetBit(uint32_t(i)), e.a >= 50);
        }
    }
}

TEST(ImageLoaderDevil, RowsFollowThePitch)
{
    Decoded d = Decode(ReadFixture("alpha.png"), L".png", nullptr, 8);
    ASSERT_TRUE(d.data);
    // The picture is 4 pixels wide, so with 8 bytes of padding a row takes 4 * 4 + 8 = 24 bytes.
    // Bytes 16 to 23 belong to the padding and keep the filler.
    const uint8_t* row1 = &d.pixels[4 * 4 + 8];
    EXPECT_EQ(row1[2], 255); // white, R
    EXPECT_EQ(row1[3], 50);
    EXPECT_EQ(d.pixels[16], 0xEE) << "padding between rows is not written";
}

// Rows wider than a run of eight pixels, with a remainder, and alpha values around the hit threshold:
// every pixel and every mask bit comes out, and the mask bits past the picture stay as they were.
TEST(ImageLoaderDevil, WideRowsKeepEveryPixelAndMaskBit)
{
    // 21 is two runs of eight and five left over, so both a block loop and its tail are exercised
    // on each row.
    constexpr uint32_t kWidth = 21, kHeight = 3;
    // An uncompressed 32-bit TGA, top row first: pixels B, G, R, A.
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kWidth, 0, kHeight, 0, 32, 0x28};
    // Two of every five pixels sit right at the limit with 49 and 50. The others spread over the
    // byte range and wrap: pixel 7 gives 259, stored as 3.
    auto alphaAt = [](uint32_t i) { return uint8_t(i % 5 == 0 ? 49 : i % 5 == 1 ? 50 : i * 37); };
    for (uint32_t i = 0; i < kWidth * kHeight; ++i)
        tga.insert(tga.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), alphaAt(i)});

    Decoded d;
    base::MemoryStream stream(tga.data(), uint32_t(tga.size()));
    // Does not use Decode, whose mask has exactly one bit per pixel and starts out cleared.
    d.data.reset(render::ImageLoader::Instance()->Load(&stream, L".tga", nullptr));
    ASSERT_TRUE(d.data);
    ASSERT_EQ(d.data->GetWidth(), int(kWidth));
    ASSERT_EQ(d.data->GetHeight(), int(kHeight));
    d.pixels.assign(kWidth * kHeight * 4, 0);
    // Starts with 68 set bits for 63 pixels. Setting bits alone would not pass, since pixels below
    // the limit must have theirs cleared, while the last five must stay set.
    d.mask = base::BitArray(kWidth * kHeight + 5, true);
    ASSERT_EQ(d.data->CopyPixels(kWidth * 4, 0, d.pixels.data(), &d.mask, nullptr), CV_OK);
    for (uint32_t i = 0; i < kWidth * kHeight; ++i)
    {
        SCOPED_TRACE(i);
        const uint8_t* p = &d.pixels[size_t(i) * 4];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                  (std::vector<int>{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), alphaAt(i)}));
        EXPECT_EQ(d.mask.GetBit(i), alphaAt(i) >= 50);
    }
    for (uint32_t i = kWidth * kHeight; i < kWidth * kHeight + 5; ++i)
        EXPECT_TRUE(d.mask.GetBit(i)) << i;
}

TEST(ImageLoaderDevil, NoDecoderForOtherExtensionsOrBadData)
{
    const std::vector<uint8_t> png = ReadFixture("alpha.png");
    // 60 bytes keep the start of the file, so the signature is found and the fault is the missing
    // end.
    std::vector<uint8_t> truncated(png.begin(), png.begin() + 60);
    std::vector<uint8_t> garbage(300, 0x5A);
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>* bytes;
        const wchar_t* extension;
        std::string fault;
    };
    const std::vector<uint8_t> empty;
    // Headers that declare a 65535 x 65535 picture: refused before anything that size is allocated.
    std::vector<uint8_t> hugeTga = ReadFixture("alpha_tl.tga");
    // Bytes 12 to 15 of a TGA header are width and height, two bytes each, so filling them gives
    // 65535 for both.
    hugeTga[12] = hugeTga[13] = hugeTga[14] = hugeTga[15] = 0xFF;
    std::vector<uint8_t> hugeJpg = ReadFixture("red.jpg");
    // Looks for the baseline frame header, starting after the two-byte marker that opens a JPEG.
    // Behind the marker come two bytes of length and one of precision, so height and width are at
    // offsets 5 to 8. Only the first match is changed.
    for (size_t i = 2; i + 8 < hugeJpg.size(); ++i)
        if (hugeJpg[i] == 0xFF && hugeJpg[i + 1] == 0xC0)
        {
            hugeJpg[i + 5] = hugeJpg[i + 6] = hugeJpg[i + 7] = hugeJpg[i + 8] = 0xFF;
            break;
        }
    // Had no header been found, the bytes would be unchanged and the case would test nothing.
    ASSERT_NE(hugeJpg, ReadFixture("red.jpg")) << "the fixture has a baseline frame header";
    const char* const kTooLarge = "the declared size is 0 or larger than a texture";
    // The cases with a wrong extension use a sound PNG, so the extension alone causes the refusal.
    // Matching is case-sensitive, and four characters count: '.jpeg' is looked up as '.jpe' and
    // finds no decoder, though the fault text quotes it in full. The file type follows the
    // extension and not the content, which is why PNG bytes loaded as .bmp lack a BMP header.
    const Case cases[] = {
        {"huge TGA", &hugeTga, L".tga", kTooLarge},
        {"huge JPEG", &hugeJpg, L".jpg", kTooLarge},
        {"upper-case extension", &png, L".PNG", "no decoder for the extension '.PNG'"},
        {"four-letter jpeg", &png, L".jpeg", "no decoder for the extension '.jpeg'"},
        {"no dot", &png, L"png", "no decoder for the extension 'png'"},
        {"empty extension", &png, L"", "no decoder for the extension ''"},
        {"null extension", &png, nullptr, "no file extension"},
        {"short extension", &png, L".pn", "no decoder for the extension '.pn'"},
        {"unknown extension", &png, L".psd", "no decoder for the extension '.psd'"},
        {"truncated file", &truncated, L".png", "the PNG ends before its end chunk"},
        {"garbage", &garbage, L".png", "no PNG signature"},
        {"empty stream", &empty, L".png", "no PNG signature"},
        {"png bytes read as bmp", &png, L".bmp", "no BMP header"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        base::MemoryStream stream(c.bytes->data(), uint32_t(c.bytes->size()));
        std::string fault;
        std::unique_ptr<render::ImageData> data(
            render::ImageLoader::Instance()->Load(&stream, c.extension, nullptr, &fault));
        EXPECT_FALSE(data);
        // The full text is compared, so rewording a fault in the loader or the checker means
        // changing this table too.
        EXPECT_EQ(fault, c.fault);
    }
    EXPECT_TRUE(render::ImageLoader::IsDevilExtension(L".tga"));
    EXPECT_FALSE(render::ImageLoader::IsDevilExtension(L".TGA"));
}

// Every truncation and a set of header mutations of every fixture: no hang, no crash, and what
// decodes has a sane size.
TEST(ImageLoaderDevil, DamagedFilesNeverHangOrCrash)
{
    const std::pair<const char*, const wchar_t*> files[] = {
        {"alpha.png", L".png"},  {"alpha_bl.tga", L".tga"}, {"alpha.dds", L".dds"}, {"red_dxt5.dds", L".dds"},
        {"opaque.gif", L".gif"}, {"opaque.bmp", L".bmp"},   {"red.jpg", L".jpg"},
    };
    for (const auto& [file, ext] : files)
    {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> whole = ReadFixture(file);
        ASSERT_FALSE(whole.empty());
        std::vector<std::vector<uint8_t>> variants;
        // Takes each shorter length from 0 up to one byte less than the file.
        for (size_t n = 0; n < whole.size(); ++n)
            variants.emplace_back(whole.begin(), whole.begin() + long(n));
        // Overwrites one byte at a time with 0x00, 0x80 and 0xFF, within the first 140 bytes. A
        // file of 184 bytes thus gives 184 truncations and 420 mutations.
        for (size_t pos = 0; pos < std::min<size_t>(whole.size(), 140); ++pos)
            for (uint8_t v : {uint8_t(0x00), uint8_t(0x80), uint8_t(0xFF)})
            {
                variants.push_back(whole);
                variants.back()[pos] = v;
            }
        for (const std::vector<uint8_t>& bytes : variants)
        {
            // Either outcome is fine for a damaged file. Decode also copies the pixels of whatever
            // loads, so the decoder runs to its end and a failing copy is reported there.
            Decoded d = Decode(bytes, ext);
            if (d.data)
            {
                EXPECT_GT(d.data->GetWidth(), 0);
                EXPECT_LE(d.data->GetWidth(), 16384);
                EXPECT_LE(d.data->GetHeight(), 16384);
            }
        }
    }
}

// A GIF of a 4 x 2 frame whose LZW data (minimum code size 3) gives the indices 1 2 4 3 / 7 0 5 6,
// on a screen of the given size with the given background index and colour table size. Colour i
// of the table is (i, 2i, 3i).
std::vector<uint8_t> IndexedGif(uint8_t screenW, uint8_t screenH, uint8_t background, uint8_t tableBits)
{
    // The flag 0x80 announces a colour table, and the low bits hold its size as tableBits - 1: a
    // value of 3 gives 8 colours, 2 gives 4. Sizes fit in one byte here, with the high byte
    // written as 0.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', screenW, 0, screenH, 0,
                                uint8_t(0x80 | (tableBits - 1)), background, 0};
    for (int i = 0; i < 1 << tableBits; ++i)
        gif.insert(gif.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    const uint8_t frame[] = {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0, 3, 6, 0x18, 0x42, 0x73, 0x50, 0x26, 0x01, 0, 0x3B};
    gif.insert(gif.end(), std::begin(frame), std::end(frame));
    return gif;
}

// DevIL looks colour indices up in the palette without a bound, and fills a screen larger than the
// frame with the background index: indices past the colour table are refused before that.
TEST(ImageLoaderDevil, ColourIndicesPastTheTableAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> gif;
        bool loads;
    };
    // The frame data is the same in each case and uses the indices 0 to 7, so a table of 4 colours
    // leaves 4 to 7 outside. A background index of 255 matters only on the 66 x 6 screen, where
    // pixels beside the frame have to be filled. When the frame covers the screen that index is
    // never looked up, and the file loads.
    const Case cases[] = {
        {"frame fills the screen", IndexedGif(4, 2, 0, 3), true},
        {"background inside the table", IndexedGif(66, 6, 7, 3), true},
        {"background past the table", IndexedGif(66, 6, 255, 3), false},
        {"background past the table, frame fills the screen", IndexedGif(4, 2, 255, 3), true},
        {"pixels past the table", IndexedGif(4, 2, 0, 2), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Decoded d = Decode(c.gif, L".gif");
        ASSERT_EQ(bool(d.data), c.loads);
        if (!d.data)
            continue;
        const uint32_t w = uint32_t(d.data->GetWidth());
        // Colour i has i as its red value, so byte 2 of a pixel gives back the index that was
        // decoded. The frame sits at the top left: index 1 at the origin and index 0 at column 1
        // of row 1.
        EXPECT_EQ(d.pixels[2], 1) << "red of colour 1, the top-left pixel";
        EXPECT_EQ(d.pixels[(w + 1) * 4 + 2], 0) << "red of colour 0";
        if (w > 4)
        {
            // Column 4 of row 1 is the first one past the 4-wide frame, so it shows the background
            // index 7.
            EXPECT_EQ(d.pixels[(w + 4) * 4 + 2], 7) << "the background beside the frame";
        }
    }
}

// DevIL allocates what some header fields declare before it reads the data: a DDS linear size or
// row size, a BMP palette of any depth (small files asked for 4 GB each). What is declared must lie in the
// file. Each case writes 32-bit words into a fixture.
TEST(ImageCheck, DeclaredSizesLieInsideTheFile)
{
    using render::EImageFileType;
    const std::vector<uint8_t> dxt5 = ReadFixture("red_dxt5.dds"); // 8 x 8, linear size flag set
    const std::vector<uint8_t> bmp = ReadFixture("opaque.bmp");    // 8 x 4, 24 bits, 54-byte header
    // The table counts on these exact sizes. The DDS has 184 - 128 = 56 bytes after its header,
    // and the BMP has 54 bytes of header and 8 * 4 * 3 = 96 of pixels.
    ASSERT_EQ(dxt5.size(), 184u);
    ASSERT_EQ(bmp.size(), 150u);
    const std::vector<uint8_t> dds = ReadFixture("alpha.dds");     // uncompressed, pitch flag set
    constexpr uint32_t kDxtFlags = 0xA1007, kPitchFlag = 0x8, kLinearSizeFlag = 0x80000;
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>* file;
        EImageFileType type;
        std::vector<std::pair<size_t, uint32_t>> words; // offset, value
        bool sound;
    };
    // Both ends of the DDS range are inclusive: 56 bytes is what the file holds and 57 is refused,
    // 32 is the top level and 31 is refused. A height of 40 makes that level five times as large,
    // 160 bytes, more than the file has. The size field counts only when a flag declares it, so 4
    // GB passes with the flag cleared. For the BMP, offset 46 is the palette count and offset 30
    // the compression, and the run-length kinds contradict a depth of 24 bits.
    const Case cases[] = {
        {"DDS as written", &dxt5, EImageFileType::Dds, {{8, kDxtFlags}}, true},
        {"DDS linear size: the rest of the file", &dxt5, EImageFileType::Dds, {{20, 184 - 128}}, true},
        {"DDS linear size: one byte more", &dxt5, EImageFileType::Dds, {{20, 184 - 128 + 1}}, false},
        {"DDS linear size: 4 GB", &dxt5, EImageFileType::Dds, {{20, 0xFFFFFFFF}}, false},
        {"DDS linear size: the top level", &dxt5, EImageFileType::Dds, {{20, 32}}, true},
        {"DDS linear size: smaller than the top level", &dxt5, EImageFileType::Dds, {{20, 31}}, false},
        {"DDS linear size: the top level of a taller picture", &dxt5, EImageFileType::Dds,
         {{12, 40}, {28, 1}}, false},
        {"DDS 4 GB, not declared as given", &dxt5, EImageFileType::Dds,
         {{8, kDxtFlags & ~kLinearSizeFlag}, {20, 0xFFFFFFFF}}, true},
        {"DDS compressed, sized by a pitch", &dxt5, EImageFileType::Dds,
         {{8, (kDxtFlags & ~kLinearSizeFlag) | kPitchFlag}, {20, 32}, {88, 0xFFFF0000}}, false},
        {"DDS compressed, pitch flag without a pitch", &dxt5, EImageFileType::Dds,
         {{8, (kDxtFlags & ~kLinearSizeFlag) | kPitchFlag}, {20, 0}}, true},
        {"DDS uncompressed, sized by its pitch", &dds, EImageFileType::Dds, {}, true},
        {"BMP as written", &bmp, EImageFileType::Bmp, {}, true},
        {"BMP 24 bits, palette inside the file", &bmp, EImageFileType::Bmp, {{46, 2}}, true},
        {"BMP 24 bits, palette past the end", &bmp, EImageFileType::Bmp, {{46, 0x100000}}, false},
        {"BMP 24 bits, palette of 4 G entries", &bmp, EImageFileType::Bmp, {{46, 0xFFFFFFFF}}, false},
        {"BMP 24 bits, run-length 8-bit data", &bmp, EImageFileType::Bmp, {{30, 1}}, false},
        {"BMP 24 bits, run-length 4-bit data", &bmp, EImageFileType::Bmp, {{30, 2}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = *c.file;
        // Writes the word in the host's byte order. Both formats store little-endian numbers, so
        // the table presumes a little-endian host.
        for (const auto& [offset, value] : c.words)
            std::memcpy(&bytes[offset], &value, 4);
        // Asks the checker directly, so a refusal here cannot come from DevIL.
        EXPECT_EQ(render::IsImageFileSound(c.type, bytes.data(), bytes.size()), c.sound);
    }
}

// libjpeg's errors return inside DevIL instead of ending the decode: a frame with impossible
// sampling factors hung its header reader for ever. Frame and scan headers are checked first.
TEST(ImageCheck, JpegFrameAndScanHeaders)
{
    const std::vector<uint8_t> red = ReadFixture("red.jpg");
    size_t sof = 0, sos = 0;
    // Keeps the first frame marker and the first scan marker. The search starts at 2, so 0 can
    // stand for not found.
    for (size_t i = 2; i + 1 < red.size(); ++i)
    {
        if (red[i] == 0xFF && red[i + 1] == 0xC0 && !sof)
            sof = i;
        if (red[i] == 0xFF && red[i + 1] == 0xDA && !sos)
            sos = i;
    }
    ASSERT_TRUE(sof && sos) << "the fixture is a baseline JPEG";
    // The component count is byte 9 of the frame header, after the marker, length, precision,
    // height and width. Three bytes per component follow, with the first component's sampling
    // factors at offset 11.
    ASSERT_EQ(red[sof + 9], 3) << "the fixture has three components";
    // The kept input that hung: SOF0, 8 x 8, three components sampled 0xEF, then garbage.
    std::ifstream kept(std::string(CORVANE_SOURCE_DIR) + "/tests/data/fuzz/image/jpeg-sampling-factors-out-of-range",
                       std::ios::binary);
    const std::vector<uint8_t> hang{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
    // Also catches a kept file that could not be opened, which would be empty and refused for the
    // wrong reason.
    ASSERT_EQ(hang.size(), 183u);
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>* file;
        std::vector<std::pair<size_t, uint8_t>> bytes; // offset, value
        size_t cut;                                     // 0: the whole file
        bool sound;
    };
    // The sampling byte holds the horizontal factor in its high half and the vertical one in its
    // low half, each from 1 to 4. So 0x41 passes, 0x51 has a 5 and 0x10 has a 0. In the scan
    // header, offset 4 is the number of components and offset 5 the first one's id. The last case
    // keeps the scan header, 2 + 12 bytes, and two bytes of data: the check covers headers, and
    // picture data that ends early is accepted.
    const Case cases[] = {
        {"as written", &red, {}, 0, true},
        {"the input that hung", &hang, {}, 0, false},
        {"sampling 0xEF", &red, {{sof + 11, 0xEF}}, 0, false},
        {"sampling 0x41", &red, {{sof + 11, 0x41}}, 0, true},
        {"sampling 0x51", &red, {{sof + 11, 0x51}}, 0, false},
        {"sampling 0x10", &red, {{sof + 11, 0x10}}, 0, false},
        {"no components", &red, {{sof + 9, 0}}, 0, false},
        {"five components", &red, {{sof + 9, 5}}, 0, false},
        {"scan names a component the frame lacks", &red, {{sos + 5, 0x77}}, 0, false},
        {"scan of more components than the frame", &red, {{sos + 4, 4}}, 0, false},
        {"cut inside the frame header", &red, {}, sof + 12, false},
        {"cut before the first scan", &red, {}, sos, false},
        {"cut inside the scan data", &red, {}, sos + 2 + 12 + 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = *c.file;
        for (const auto& [offset, value] : c.bytes)
            bytes[offset] = value;
        // Cuts after the edits, so the offsets in the table refer to the whole file.
        if (c.cut)
            bytes.resize(c.cut);
        EXPECT_EQ(render::IsImageFileSound(render::EImageFileType::Jpg, bytes.data(), bytes.size()), c.sound);
    }
}

TEST(ImageLoaderDevil, DecoderDroppedBeforeCopyFreesItsImage)
{
    // Runs under LeakSanitizer: a decoder deleted without CopyPixels must not keep DevIL's image.
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<uint8_t> png = ReadFixture("alpha.png");
        base::MemoryStream stream(png.data(), uint32_t(png.size()));
        std::unique_ptr<render::ImageData> data(
            render::ImageLoader::Instance()->Load(&stream, L".png", nullptr));
        ASSERT_TRUE(data);
    }
}

// Copies the words in the host's byte order, so on a little-endian host 0xAARRGGBB lies in memory
// as B, G, R, A.
std::vector<uint8_t> Words(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Raw layers have no header, so the decoder depends on this description for the picture's size.
base::ImageInfo InMemory(int w, int h)
{
    base::ImageInfo info;
    info.inMemory = true;
    info.width = w;
    info.height = h;
    return info;
}

TEST(ImageLoaderRaw, CopiesWordsUnchangedWithMaskFromAlphaTen)
{
    // The top byte is alpha. Raw layers count as hit from alpha 10, not from 50 as decoded files
    // do: 0x09 misses and 0x0A hits, whatever the colour.
    const std::vector<uint32_t> words = {0x09FFFFFF, 0x0A000000, 0xFF112233,
                                         0x00000000, 0x80FFFFFF, 0x0AFFFFFF};
    const base::ImageInfo info = InMemory(3, 2);
    // In-memory layers take the raw decoder whatever the extension says.
    for (const wchar_t* ext : {L".png", L".PNG", L""})
    {
        Decoded d = Decode(Words(words), ext, &info, 4);
        ASSERT_TRUE(d.data);
        EXPECT_EQ(d.data->GetBytesPerPixel(), 4);
        for (uint32_t i = 0; i < 6; ++i)
        {
            uint32_t got;
            // Three pixels and 4 bytes of padding make a row of 16 bytes, so pixel 4 is read from
            // offset 16 + 4 = 20. Its mask bit is still number 4.
            std::memcpy(&got, &d.pixels[(i / 3) * 16 + (i % 3) * 4], 4);
            EXPECT_EQ(got, words[i]);
        }
        const std::array<bool, 6> mask = {false, true, true, false, true, true};
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(d.mask.GetBit(i), mask[i]) << i;
    }
    // An empty extension is accepted for an in-memory layer, but a null one is refused even there.
    base::MemoryStream stream;
    EXPECT_FALSE(render::ImageLoader::Instance()->Load(&stream, nullptr, &info)) << "null extension";
}

TEST(ImageLoaderRaw, ShortStreamStopsAfterTheLastWholePixel)
{
    const base::ImageInfo info = InMemory(2, 2);
    // Three words and one more byte, 13 in all, where a 2 x 2 layer needs 16.
    std::vector<uint8_t> bytes = Words({0xFF000001, 0xFF000002, 0xFF000003});
    bytes.push_back(0x77); // half a pixel
    base::MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
    // Loading does not notice the missing bytes. The shortfall is reported by CopyPixels, after
    // the whole pixels have been delivered.
    std::unique_ptr<render::ImageData> data(render::ImageLoader::Instance()->Load(&stream, L"", &info));
    ASSERT_TRUE(data);
    std::vector<uint8_t> pixels(16, 0);
    base::BitArray mask(4, false);
    EXPECT_EQ(data->CopyPixels(8, 0, pixels.data(), &mask, nullptr), CV_FAIL);
    uint32_t third;
    // With a pitch of 8 the third pixel opens the second row, at byte 8.
    std::memcpy(&third, &pixels[8], 4);
    EXPECT_EQ(third, 0xFF000003u);
    EXPECT_EQ(pixels[12], 0) << "a half pixel is not written";
    EXPECT_TRUE(mask.GetBit(2));
    // The mask bit of the incomplete pixel keeps the false it started with.
    EXPECT_FALSE(mask.GetBit(3));
}

} // namespace
