/*
 * Loads generated Photoshop files through the psd entry points and checks the returned status and
 * the fields of the resulting context. Most tests take one path: Generated turns a file name into
 * a path, LoadInto fills a Loaded with a status and a context, and the status is asserted before
 * the context is read, since a failed load has no context to look into. Tests that call an entry
 * point directly free the context themselves. The last test hands the folders to a separate probe
 * program, which looks for leaks.
 */
#include "PsdTestUtil.h"

#include <cstdlib>
#include <cstring>

namespace
{

using psdtest::Generated;
using psdtest::Loaded;
using psdtest::LoadInto;

// One expected status has to hold for four load kinds, so a damaged file is refused even when the
// chosen kind has no use for the damaged part. LOAD_HEADER is left out because it stops after the
// header and could not report a fault that lies further on, as in resources_past_end.psd.
TEST(PsdLoad, StatusOfEveryGeneratedFile)
{
    struct Case
    {
        const char* file;
        int status;
    };
    // A thumbnail that cannot be decoded, or only in part, does not fail the load: both such files
    // expect STATUS_OK.
    const Case cases[] = {
        {"empty.psd", psd::STATUS_PREMATURE_END},
        {"short_8bps.psd", psd::STATUS_PREMATURE_END},
        {"bad_signature.psd", psd::STATUS_BAD_SIGNATURE}, // checked before the version
        {"version2.psd", psd::STATUS_BAD_VERSION},
        {"depth32.psd", psd::STATUS_BAD_DEPTH},
        {"mode5.psd", psd::STATUS_BAD_COLOR_MODE},
        {"too_wide.psd", psd::STATUS_HEADER_FORMAT},
        {"negative_height.psd", psd::STATUS_HEADER_FORMAT},
        {"too_many_channels.psd", psd::STATUS_HEADER_FORMAT},
        {"largest.psd", psd::STATUS_OK},
        {"color_mode_past_end.psd", psd::STATUS_COLOR_MODE_DATA_FORMAT},
        {"bad_resource_signature.psd", psd::STATUS_BAD_RESOURCE_SIGNATURE},
        {"resources_past_end.psd", psd::STATUS_RESOURCES_FORMAT},
        {"resources.psd", psd::STATUS_OK},
        {"thumb_broken.psd", psd::STATUS_OK},
        {"thumb_truncated.psd", psd::STATUS_OK},
        {"with_layer_section.psd", psd::STATUS_OK},
    };
    for (const Case& c : cases)
    {
        for (psd::ELoadKind kind : {psd::LOAD_ALL, psd::LOAD_LAYERS, psd::LOAD_MERGED, psd::LOAD_THUMBNAIL})
        {
            psd::Context* ctx = reinterpret_cast<psd::Context*>(uintptr_t(0x1234)); // must be replaced
            const int status = psd::LoadByKind(&ctx, Generated(c.file).c_str(), kind);
            EXPECT_EQ(status, c.status) << c.file << " kind " << kind;
            if (status == 0)
            {
                EXPECT_NE(ctx, nullptr);
            }
            else
            {
                EXPECT_EQ(ctx, nullptr) << c.file;
            }
            // After a failure null is passed, so a made-up address that a faulty load left in
            // place is reported by the check above but not handed to Free.
            psd::Free(status == 0 ? ctx : nullptr);
        }
    }
}

TEST(PsdLoad, EntryPointsAndEarlyFailures)
{
    // When the file cannot be opened the output pointer keeps its old value, unlike the failures
    // found while parsing, which set it to null. The made-up address makes the two outcomes
    // distinguishable.
    psd::Context* untouched = reinterpret_cast<psd::Context*>(uintptr_t(0x1234));
    EXPECT_EQ(psd::Load(&untouched, "/nonexistent/file.psd"), psd::STATUS_CANNOT_OPEN);
    EXPECT_EQ(untouched, reinterpret_cast<psd::Context*>(uintptr_t(0x1234)));
    EXPECT_EQ(psd::Load(&untouched, nullptr), psd::STATUS_CANNOT_OPEN);
    // The path need not exist, because the missing output is expected to be reported ahead of any
    // failure to open.
    EXPECT_EQ(psd::Load(nullptr, "x"), psd::STATUS_NO_OUTPUT);
    EXPECT_EQ(psd::Free(nullptr), psd::STATUS_NO_OUTPUT);
    EXPECT_EQ(psd::LoadExif(), psd::STATUS_NOT_SUPPORTED);
    // The file itself is valid, so the status can only come from the kind asked for.
    EXPECT_EQ(psd::LoadByKind(&untouched, Generated("resources.psd").c_str(), psd::LOAD_EXIF),
              psd::STATUS_NOT_SUPPORTED);

    const auto path = Generated("thumb_rgb.psd");
    using Entry = int (*)(psd::Context**, const char*);
    // The header entry is held to the same rules as the full load: although it stops early, it too
    // must close the file, release the read buffer and keep the path text.
    for (Entry entry :
         {&psd::Load, &psd::LoadHeader, &psd::LoadLayers, &psd::LoadMerged, &psd::LoadThumbnail})
    {
        psd::Context* ctx = nullptr;
        // An assertion and not an expectation, because the lines below go through ctx.
        ASSERT_EQ(entry(&ctx, path.c_str()), 0);
        EXPECT_EQ(ctx->file, nullptr); // a finished load has closed its file
        EXPECT_TRUE(ctx->readBuffer.Empty());
        EXPECT_STREQ(ctx->path, path.c_str());
        EXPECT_EQ(psd::Free(ctx), 0);
    }
}

TEST(PsdLoad, MemoryInputMatchesFileInput)
{
    const auto bytes = psdtest::ReadFile(Generated("resources.psd"));
    psd::Context* ctx = nullptr;
    ASSERT_EQ(psd::LoadFromMemory(&ctx, bytes.data(), bytes.size(), psd::LOAD_ALL), 0);
    EXPECT_EQ(ctx->resources.globalLightAngle, 120);
    psd::Free(ctx);
    // ctx still holds the address just freed, so finding null afterwards shows that the failing
    // load wrote to it. Null data of size 0 counts as input that ends too soon, not as a bad
    // argument.
    EXPECT_EQ(psd::LoadFromMemory(&ctx, nullptr, 0, psd::LOAD_ALL), psd::STATUS_PREMATURE_END);
    EXPECT_EQ(ctx, nullptr);
}

TEST(PsdLoad, HeaderFieldsAndHeaderOnlyKind)
{
    Loaded l;
    // This file has a colour table and an indexed colour count that a full load does read, which
    // gives the zero and false results below their meaning.
    LoadInto(l, Generated("indexed_768_count_index.psd"), psd::LOAD_HEADER);
    ASSERT_EQ(l.status, 0);
    const psd::Header& h = l.ctx->header;
    EXPECT_EQ(h.width, 4);
    EXPECT_EQ(h.height, 4);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.depth, 8);
    EXPECT_EQ(h.mode, psd::MODE_INDEXED);
    EXPECT_EQ(l.ctx->colorChannelCount, 1);
    // Nothing beyond the header is read.
    EXPECT_EQ(l.ctx->colorCount, 0);
    EXPECT_FALSE(l.ctx->resources.hasIndexedColorCount);
    // The header's fields add up to 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26 bytes.
    EXPECT_EQ(l.ctx->bytesConsumed, 26);

    Loaded big;
    LoadInto(big, Generated("largest.psd"), psd::LOAD_HEADER);
    ASSERT_EQ(big.status, 0);
    // The limits are inclusive: a width of 30000 and 56 channels are accepted, while the status
    // test has files beyond them refused.
    EXPECT_EQ(big.ctx->header.width, 30000);
    EXPECT_EQ(big.ctx->header.channels, 56);
}

TEST(PsdColorModeData, IndexedTableAndDefaults)
{
    Loaded l;
    LoadInto(l, Generated("indexed_768.psd"));
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.ctx->colorCount, 256);
    // Entries are packed as alpha, red, green, blue with alpha always 0xFF here. Entry 0 is red 0,
    // green 255, blue 7 and entry 255 is red 255, green 0, blue 7, so swapped channels or a table
    // cut short would show.
    EXPECT_EQ(l.ctx->colorTable[0], 0xFF00FF07u);
    EXPECT_EQ(l.ctx->colorTable[255], 0xFFFF0007u);

    struct Case
    {
        const char* file;
        int count, transparencyIndex;
    };
    const Case cases[] = {
        // Without resources 1046/1047 the whole table counts and no index is transparent.
        {"indexed_768.psd", 256, -1},
        {"indexed_768_count_index.psd", 200, 7},
    };
    for (const Case& c : cases)
    {
        Loaded k;
        LoadInto(k, Generated(c.file));
        ASSERT_EQ(k.status, 0) << c.file;
        // This count is separate from colorCount: the table keeps its 256 entries while the
        // resource may declare fewer of them in use, such as 200.
        EXPECT_EQ(k.ctx->resources.indexedColorCount, c.count) << c.file;
        EXPECT_EQ(k.ctx->resources.transparencyIndex, c.transparencyIndex) << c.file;
    }
}

TEST(PsdColorModeData, DuotoneRemainderIsSkipped)
{
    Loaded l;
    LoadInto(l, Generated("duotone_10.psd"));
    ASSERT_EQ(l.status, 0);
    // Ten bytes make 10 / 3 = 3 whole entries with one byte left over. Each entry takes its red,
    // green and blue from three separate runs: entry 0 gets 1, 4, 7 and entry 2 gets 3, 6, 9.
    ASSERT_EQ(l.ctx->colorCount, 3);
    EXPECT_EQ(l.ctx->colorTable[0], 0xFF010407u);
    EXPECT_EQ(l.ctx->colorTable[2], 0xFF030609u);
    // The resource after the section is found where it is.
    EXPECT_EQ(l.ctx->resources.globalLightAngle, 45);
}

TEST(PsdResources, BlocksAndTheirPadding)
{
    Loaded l;
    // Many blocks stand in one file, so a wrong step over one block's padding would spoil the
    // values read from those after it.
    LoadInto(l, Generated("resources.psd"));
    ASSERT_EQ(l.status, 0);
    const psd::ImageResources& r = l.ctx->resources;
    EXPECT_EQ(r.globalLightAngle, 120);
    EXPECT_EQ(r.globalLightAltitude, 45);
    EXPECT_TRUE(r.hasTargetLayer);
    EXPECT_EQ(r.targetLayerIndex, 3);
    ASSERT_TRUE(r.hasResolution);
    EXPECT_FLOAT_EQ(r.horizontalResolution, 72.0f);
    // Resolutions are stored as 16.16 fixed point, so the half checks that the fraction survives:
    // 300 + 32768 / 65536 = 300.5.
    EXPECT_FLOAT_EQ(r.verticalResolution, 300.5f);
    EXPECT_EQ(r.widthUnit, 2);
    EXPECT_EQ(r.heightUnit, 3);
    ASSERT_TRUE(r.hasDisplayInfo);
    EXPECT_EQ(r.displayColor, 0xFF0A141Eu);
    EXPECT_EQ(r.displayOpacity, 50);
    EXPECT_EQ(r.displayKind, 1);
    EXPECT_STREQ(r.caption, "caption text");
    ASSERT_EQ(r.layerGroupIds.Size(), 3u);
    // Group ids are signed 16-bit values; read as unsigned, the same bytes would give 65535.
    EXPECT_EQ(r.layerGroupIds[2], -1);
    ASSERT_TRUE(r.hasVersionInfo);
    EXPECT_TRUE(r.hasRealMergedData);
    // Sizes count 16-bit units, not bytes: six units are the 12 bytes compared below.
    ASSERT_EQ(r.writerName.Size(), 6u);
    ASSERT_EQ(r.readerName.Size(), 6u);
    EXPECT_EQ(std::memcmp(r.readerName.Data(), "\0R\0e\0a\0d\0e\0r", 12), 0); // as stored
    EXPECT_EQ(r.fileVersion, 1);
    EXPECT_FALSE(r.thumbnail.present);
    EXPECT_TRUE(l.ctx->alphaChannels.Empty());
}

TEST(PsdResources, EmptySectionLeavesDefaults)
{
    Loaded l;
    LoadInto(l, Generated("resources_empty_section.psd"));
    ASSERT_EQ(l.status, 0);
    // The angle is 0 here, not the 30 that LoadKindsChooseTheBlocks expects when a load kind
    // passes over the block.
    EXPECT_EQ(l.ctx->resources.globalLightAngle, 0);
    EXPECT_EQ(l.ctx->resources.globalLightAltitude, 0);
    EXPECT_FALSE(l.ctx->resources.hasResolution);
    EXPECT_FALSE(l.ctx->resources.hasVersionInfo);
}

TEST(PsdResources, ReaderThatRunsPastItsBlockLeavesTheNextIntact)
{
    Loaded l;
    LoadInto(l, Generated("resource_overrun.psd"));
    ASSERT_EQ(l.status, 0);
    // The next block has to be located from the stored length of the one before, not from where
    // its reader stopped. Otherwise this angle would be read from the wrong place.
    EXPECT_EQ(l.ctx->resources.globalLightAngle, 77);
    EXPECT_EQ(l.ctx->resources.writerName.Size(), 2u);
}

TEST(PsdResources, AlphaChannels)
{
    Loaded one;
    LoadInto(one, Generated("alpha_1006.psd"));
    ASSERT_EQ(one.status, 0);
    // Colour channels are what remains of the header's channels once the alpha channels are taken
    // off, and never fewer than zero, as the last case of this test shows.
    EXPECT_EQ(one.ctx->colorChannelCount, 3);
    ASSERT_EQ(one.ctx->alphaChannels.Size(), 1u);
    EXPECT_STREQ(one.ctx->alphaChannels[0].name, "Alpha 1");

    // The first resource fixes the count (3); later ones fill only what they hold.
    Loaded all;
    LoadInto(all, Generated("alpha_all.psd"));
    ASSERT_EQ(all.status, 0);
    EXPECT_EQ(all.ctx->colorChannelCount, 2);
    ASSERT_EQ(all.ctx->alphaChannels.Size(), 3u);
    const psd::AlphaChannel* a = all.ctx->alphaChannels.Data();
    EXPECT_STREQ(a[0].name, "one");
    EXPECT_STREQ(a[2].name, "three");
    // The length counts characters, and the bytes stay big-endian as in the file: 3 characters, 6
    // bytes.
    EXPECT_EQ(a[1].unicodeLength, 3);
    EXPECT_EQ(std::memcmp(a[1].unicodeName.Data(), "\0D\0o\0s", 6), 0);
    EXPECT_EQ(a[2].unicodeLength, 0);
    EXPECT_EQ(a[0].identifier, 11);
    EXPECT_EQ(a[2].identifier, 13);
    EXPECT_TRUE(all.ctx->resources.hasAlphaNames && all.ctx->resources.hasUnicodeAlphaNames &&
                all.ctx->resources.hasAlphaIdentifiers);

    Loaded empty;
    LoadInto(empty, Generated("alpha_unicode_empty_name.psd"));
    ASSERT_EQ(empty.status, 0);
    // An empty name still takes up an entry; only its length is zero.
    ASSERT_EQ(empty.ctx->alphaChannels.Size(), 1u);
    EXPECT_EQ(empty.ctx->alphaChannels[0].unicodeLength, 0);

    // More alpha channels than the header has cannot make the colour count negative.
    Loaded more;
    LoadInto(more, Generated("alpha_more_than_channels.psd"));
    ASSERT_EQ(more.status, 0);
    EXPECT_EQ(more.ctx->alphaChannels.Size(), 4u);
    EXPECT_EQ(more.ctx->colorChannelCount, 0);
}

TEST(PsdResources, LoadKindsChooseTheBlocks)
{
    struct Case
    {
        const char* file;
        psd::ELoadKind kind;
        size_t alphaChannels;
        bool thumbnail;
        bool resolution;
        int globalLightAngle; // 30: the default, the block was not read
    };
    // The expectations depend on the file as well as the kind. The two thumb_rgb.psd rows show
    // each kind leaving out what the other reads, and the two resources.psd rows show the same
    // blocks skipped and then read. That file has no alpha channels, hence 0 even under LOAD_ALL.
    const Case cases[] = {
        {"alpha_all.psd", psd::LOAD_MERGED, 3, false, false, 30},
        {"thumb_rgb.psd", psd::LOAD_THUMBNAIL, 0, true, false, 30}, // block 1037 ignored
        {"thumb_rgb.psd", psd::LOAD_LAYERS, 0, false, false, 99},
        {"resources.psd", psd::LOAD_MERGED, 0, false, false, 30},
        {"resources.psd", psd::LOAD_ALL, 0, false, true, 120},
    };
    for (const Case& c : cases)
    {
        Loaded l;
        LoadInto(l, Generated(c.file), c.kind);
        ASSERT_EQ(l.status, 0) << c.file << " kind " << c.kind;
        const psd::ImageResources& r = l.ctx->resources;
        EXPECT_EQ(l.ctx->alphaChannels.Size(), c.alphaChannels) << c.file << " kind " << c.kind;
        EXPECT_EQ(r.thumbnail.present, c.thumbnail) << c.file << " kind " << c.kind;
        EXPECT_EQ(r.hasResolution, c.resolution) << c.file << " kind " << c.kind;
        EXPECT_EQ(r.globalLightAngle, c.globalLightAngle) << c.file << " kind " << c.kind;
    }
}

// Takes one byte out of a packed pixel: shift 24 is alpha, 16 red, 8 green and 0 blue.
// Channel(0xFFC8280A, 16) is 0xC8, or 200.
uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFF;
}

// Compares byte by byte, because in the packed value a step of one in red weighs 65536 times a
// step of one in blue.
void ExpectNear(uint32_t argb, uint32_t expected, int tolerance)
{
    for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(int(Channel(argb, shift)), int(Channel(expected, shift)), tolerance)
            << std::hex << argb << " vs " << expected;
}

TEST(PsdThumbnail, DecodesJpegKinds)
{
    struct Case
    {
        const char* file;
        int width, height;
        uint32_t pixel; // every pixel, within a JPEG's tolerance
    };
    // The first two rows share one colour, so red and blue swapped in either would give 0x0A28C8
    // and fail. The two CMYK rows expect opposite extremes, opaque white and opaque black.
    const Case cases[] = {
        {"thumb_rgb.psd", 160, 120, 0xFFC8280A},    {"thumb_rgb_1033.psd", 160, 120, 0xFFC8280A},
        {"thumb_gray.psd", 16, 8, 0xFF787878},      {"thumb_cmyk_adobe.psd", 8, 8, 0xFFFFFFFF},
        {"thumb_cmyk_plain.psd", 8, 8, 0xFF000000}, {"thumb_progressive.psd", 64, 48, 0xFF0AC828},
    };
    for (const Case& c : cases)
    {
        Loaded l;
        LoadInto(l, Generated(c.file));
        ASSERT_EQ(l.status, 0) << c.file;
        const psd::Thumbnail& t = l.ctx->resources.thumbnail;
        ASSERT_TRUE(t.present) << c.file;
        EXPECT_EQ(t.format, 1);
        ASSERT_EQ(t.pixelWidth, c.width) << c.file;
        ASSERT_EQ(t.pixelHeight, c.height) << c.file;
        ASSERT_EQ(t.pixels.Size(), size_t(c.width) * size_t(c.height));
        // First, middle and last pixel stand for the whole: for 160 by 120 these are indices 0,
        // 9600 and 19199.
        for (size_t i : {size_t(0), t.pixels.Size() / 2, t.pixels.Size() - 1})
            ExpectNear(t.pixels[i], c.pixel, 4);
        // The tolerance of 4 would let a slight tint through, so grey pixels must also have
        // exactly equal red, green and blue.
        if (std::strcmp(c.file, "thumb_gray.psd") == 0)
        {
            for (uint32_t p : t.pixels)
                EXPECT_TRUE(Channel(p, 16) == Channel(p, 8) && Channel(p, 8) == Channel(p, 0));
        }
    }
}

TEST(PsdThumbnail, ManyChunksAndTruncation)
{
    Loaded whole;
    LoadInto(whole, Generated("thumb_large.psd"));
    ASSERT_EQ(whole.status, 0);
    const psd::Thumbnail& w = whole.ctx->resources.thumbnail;
    ASSERT_EQ(w.pixels.Size(), 160u * 120u);
    EXPECT_EQ(whole.ctx->resources.globalLightAngle, 99);

    // Cut in its scan data: the rows that arrived are decoded, the rest are zero.
    Loaded cut;
    LoadInto(cut, Generated("thumb_truncated.psd"));
    ASSERT_EQ(cut.status, 0);
    const psd::Thumbnail& t = cut.ctx->resources.thumbnail;
    ASSERT_TRUE(t.present);
    ASSERT_EQ(t.pixels.Size(), 160u * 120u);
    // Exact equality is asked for, not a tolerance: the rows that arrived must decode just as they
    // do in the whole file.
    EXPECT_EQ(t.pixels[0], w.pixels[0]);
    // Zero includes the alpha, so a row that never arrived is transparent and can be told from
    // decoded black, 0xFF000000.
    EXPECT_EQ(t.pixels[t.pixels.Size() - 1], 0u);
    EXPECT_EQ(cut.ctx->resources.globalLightAngle, 99);
}

TEST(PsdThumbnail, UndecodableOrRawThumbnailsGiveNoPixels)
{
    for (const char* file : {"thumb_broken.psd", "thumb_before_header.psd", "thumb_raw.psd"})
    {
        Loaded l;
        LoadInto(l, Generated(file));
        ASSERT_EQ(l.status, 0) << file;
        const psd::Thumbnail& t = l.ctx->resources.thumbnail;
        EXPECT_TRUE(t.pixels.Empty()) << file;
        EXPECT_EQ(t.pixelWidth, 0);
        // The next block is still read from its place.
        EXPECT_EQ(l.ctx->resources.globalLightAngle, 99) << file;
    }
    Loaded raw;
    LoadInto(raw, Generated("thumb_raw.psd"));
    EXPECT_TRUE(raw.ctx->resources.thumbnail.present);
    EXPECT_EQ(raw.ctx->resources.thumbnail.format, 0);
    // width is kept even though nothing was decoded, whereas pixelWidth describes the decoded
    // pixels and stays 0.
    EXPECT_EQ(raw.ctx->resources.thumbnail.width, 160);
}

TEST(PsdLoad, LaterSectionsArePassedOverByLength)
{
    Loaded l;
    LoadInto(l, Generated("with_layer_section.psd"), psd::LOAD_MERGED);
    ASSERT_EQ(l.status, 0);
    // The image data after the passed-over section decodes from the right place.
    ASSERT_EQ(l.ctx->composite.Size(), 16u);
    // The last of the 16 pixels is checked because a wrong starting point would shift the data up
    // to the end.
    EXPECT_EQ(l.ctx->composite[15], 0xFF333333u);
}

// The probe runs as its own process because leaks are reported when a process exits. It returns 0
// whatever status the loads give, so refused files do not fail this test.
TEST(PsdLoad, FailedLoadsLeaveNothingAllocated)
{
#if defined(__SANITIZE_ADDRESS__)
    // The probe loads every fixture with the leak checker on; any leak fails its exit code.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 ") + PSD_LEAK_PROBE +
                                " " + PSD_GENERATED_DIR + " " + CORVANE_FIXTURES_DIR "/psd";
    EXPECT_EQ(std::system(command.c_str()), 0);
#else
    GTEST_SKIP() << "needs the sanitizer build";
#endif
}

} // namespace
