/*
 * Checks how a picture file becomes textures on a device, how parts of it are drawn, and how
 * animation names turn into timed frames. CPicture is given a path with Set, decodes and uploads
 * with Load, and then draws by mapping a source rectangle onto its tiles; CAnimation finds its
 * frames by name and steps through them on Update. The recording device numbers textures from 1 in
 * order of creation and keeps every draw, so the tests compare exact lists.
 */
#include "PageFolders.h"

#include "tidelink/Picture.h"

namespace
{

using namespace tidelink;

class PictureTest : public PageFolders
{
protected:
    // Loads the picture over the device and returns what the log said.
    std::string Load(CPicture& picture, const std::string& path)
    {
        // Set only names the file and gives back whatever the picture held before; Load does the
        // work. The log is captured around Load alone, and its result goes into `loaded` because
        // the return value is already taken by the log text.
        picture.Set(&device, path.c_str());
        ::testing::internal::CaptureStderr();
        loaded = picture.Load();
        return ::testing::internal::GetCapturedStderr();
    }

    RecordingDevice device;
    bool loaded = false;
};

// Each side is split into falling powers of two: 300 = 256 + 32 + 8 + 4 and 200 = 128 + 64 + 8,
// which makes twelve tiles. The order counts, as tiles are compared by index: first the 256-wide
// column from top to bottom, then the remaining 44 pixels row by row.
TEST_F(PictureTest, PowerOfTwoTilesCoverTheImageAndCarryItsPixels)
{
    const STile expected[] = {{0, 0, 256, 128},  {0, 128, 256, 64},  {0, 192, 256, 8},  {256, 0, 32, 128},
                              {288, 0, 8, 128},  {296, 0, 4, 128},   {256, 128, 32, 64}, {288, 128, 8, 64},
                              {296, 128, 4, 64}, {256, 192, 32, 8},  {288, 192, 8, 8},  {296, 192, 4, 8}};
    CPicture picture;
    Load(picture, "cache/pages/big.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(picture.Width(), 300);
    EXPECT_EQ(picture.Height(), 200);
    ASSERT_EQ(picture.Tiles().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const STile& tile = picture.Tiles()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(tile.x, expected[i].x);
        EXPECT_EQ(tile.y, expected[i].y);
        EXPECT_EQ(tile.width, expected[i].width);
        EXPECT_EQ(tile.height, expected[i].height);
        ASSERT_EQ(tile.texture, RecordingDevice::Handle(i + 1));
        EXPECT_EQ(device.created[i].width, tile.width);
        // Rows are copied out of the image one by one into the shared buffer.
        EXPECT_EQ(device.Pixel(tile.texture, 0, 0), Gradient(tile.x, tile.y));
        EXPECT_EQ(device.Pixel(tile.texture, tile.width - 1, tile.height - 1),
                  Gradient(tile.x + tile.width - 1, tile.y + tile.height - 1));
    }

    // No Load follows on purpose: Set alone must release all twelve textures and reset the size,
    // so nothing of the old picture can be drawn under the new path.
    picture.Set(&device, "cache/pages/one.png");
    EXPECT_EQ(device.released.size(), std::size(expected)) << "setting a new path gives every texture back";
    EXPECT_TRUE(picture.Tiles().empty());
    EXPECT_EQ(picture.Width(), 0);
}

// A device that takes any size gets one texture for the whole picture. Otherwise the sides are
// split: page0.png is 100 x 50, so 64 + 32 + 4 by 32 + 16 + 2 gives nine textures, while sides
// that are already powers of two, down to 1 x 1, need just one.
TEST_F(PictureTest, TextureSizesByImageAndDevice)
{
    const struct
    {
        const char* name;
        bool anySize;
        std::vector<std::pair<int, int>> textures;
    } cases[] = {
        {"square.png", false, {{256, 256}}},
        {"one.png", false, {{1, 1}}},
        {"big.png", true, {{300, 200}}},
        {"page0.png", false, {{64, 32}, {64, 16}, {64, 2}, {32, 32}, {32, 16}, {32, 2}, {4, 32}, {4, 16}, {4, 2}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh device restarts the texture numbers and empties its records. It is replaced
        // while no picture holds textures on it, which is why each picture is local to its round.
        device = RecordingDevice(c.anySize);
        CPicture picture;
        Load(picture, std::string("cache/pages/") + c.name);
        EXPECT_TRUE(loaded);
        std::vector<std::pair<int, int>> sizes;
        for (const auto& t : device.created)
            sizes.emplace_back(t.width, t.height);
        EXPECT_EQ(sizes, c.textures);
    }
    // RGB pictures arrive as RGBA with an opaque alpha.
    device = RecordingDevice(true);
    CPicture square;
    Load(square, "cache/pages/square.png");
    EXPECT_EQ(device.Pixel(square.Tiles()[0].texture, 255, 17), Gradient(255, 17, false));
}

// The source rectangle covers x 100 to 300 and y 100 to 150. Each tile it touches is cut to the
// overlap and placed at its distance from the source corner: the tile at x 256 lands at 10 + 256 -
// 100 = 166. The first tile gives 256 - 100 = 156 columns and 128 - 100 = 28 rows. Tiles 3, 10, 11
// and 12 begin at y 192, below the source, and are not drawn.
TEST_F(PictureTest, APartIsDrawnThroughTheTilesItOverlapsClipped)
{
    CPicture picture;
    Load(picture, "cache/pages/big.png");
    picture.Draw(10, 20, 100, 100, 200, 50, 0xFFFFFFFF);
    using D = RecordingDevice::SDraw;
    auto h = [](size_t n) { return RecordingDevice::Handle(n); };
    // The fields are texture, target x and y, source x and y within the tile, width, height and
    // colour.
    const std::vector<D> expected = {
        {h(1), 10, 20, 100, 100, 156, 28, 0xFFFFFFFF}, {h(2), 10, 48, 100, 0, 156, 22, 0xFFFFFFFF},
        {h(4), 166, 20, 0, 100, 32, 28, 0xFFFFFFFF},   {h(5), 198, 20, 0, 100, 8, 28, 0xFFFFFFFF},
        {h(6), 206, 20, 0, 100, 4, 28, 0xFFFFFFFF},    {h(7), 166, 48, 0, 0, 32, 22, 0xFFFFFFFF},
        {h(8), 198, 48, 0, 0, 8, 22, 0xFFFFFFFF},      {h(9), 206, 48, 0, 0, 4, 22, 0xFFFFFFFF},
    };
    EXPECT_EQ(device.draws, expected);
}

// A 10 x 6 source repeated over 25 x 8 gives columns of 10, 10 and 5 and rows of 6 and 2, so six
// draws, row by row. The last ones are cut short, not scaled, and keep the same source corner.
TEST_F(PictureTest, TiledDrawingCutsTheLastColumnAndRow)
{
    device = RecordingDevice(true);
    CPicture picture;
    Load(picture, "cache/pages/big.png");
    picture.DrawTiled(5, 7, 25, 8, 30, 40, 10, 6, 0xFF00FF00);
    using D = RecordingDevice::SDraw;
    void* t = RecordingDevice::Handle(1);
    EXPECT_EQ(device.draws, (std::vector<D>{{t, 5, 7, 30, 40, 10, 6, 0xFF00FF00}, {t, 15, 7, 30, 40, 10, 6, 0xFF00FF00},
                                            {t, 25, 7, 30, 40, 5, 6, 0xFF00FF00}, {t, 5, 13, 30, 40, 10, 2, 0xFF00FF00},
                                            {t, 15, 13, 30, 40, 10, 2, 0xFF00FF00},
                                            {t, 25, 13, 30, 40, 5, 2, 0xFF00FF00}}));
    device.draws.clear();
    // A source of width 0 can never advance across the area, so it has to be turned away before
    // the repeating starts.
    picture.DrawTiled(0, 0, 25, 8, 0, 0, 0, 6, 0xFFFFFFFF);
    EXPECT_TRUE(device.draws.empty()) << "an empty source fills nothing";
}

// The two messages mark two stages. A file that is absent or not recognised as a picture cannot be
// opened; one that is recognised but fails to decode cannot be loaded. In both cases no texture is
// created, the size stays 0 and drawing does nothing.
TEST_F(PictureTest, BadPicturesStayEmptyWithOneMessage)
{
    WriteFile(pagesPath() + "/text.png", "not a picture at all");
    // The first 300 bytes keep the header, so the file still passes as a picture, and the failure
    // comes only when its pixels are read.
    WriteFile(pagesPath() + "/cut.png", Slurp(pagesPath() + "/big.png").substr(0, 300));
    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {
        {"missing.png", "[tidelink] error: unable to open image 'cache/pages/missing.png'\n"},
        {"text.png", "[tidelink] error: unable to open image 'cache/pages/text.png'\n"},
        // Probes as a picture but has no RGBA form: no white box in its place.
        {"grey.jpg", "[tidelink] error: unable to load image 'cache/pages/grey.jpg'\n"},
        {"cut.png", "[tidelink] error: unable to load image 'cache/pages/cut.png'\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        device = RecordingDevice();
        CPicture picture;
        EXPECT_EQ(Load(picture, std::string("cache/pages/") + c.name), c.message);
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(picture.Tiles().empty());
        EXPECT_EQ(picture.Width(), 0);
        EXPECT_TRUE(device.created.empty());
        picture.Draw(0, 0, 0, 0, 10, 10, 0xFFFFFFFF);
        EXPECT_TRUE(device.draws.empty()) << "an empty picture draws nothing";
    }

    device = RecordingDevice();
    // The file is good here and the device is what fails. Load must then fail as a whole, since a
    // draw with a null texture would come out as a filled rectangle.
    device.refuseTextures = true;
    CPicture refused;
    EXPECT_NE(Load(refused, "cache/pages/big.png").find("unable to load image"), std::string::npos);
    EXPECT_FALSE(loaded) << "tiles the device refused are not drawn as filled boxes";
    refused.Draw(0, 0, 0, 0, 300, 200, 0xFFFFFFFF);
    EXPECT_TRUE(device.draws.empty());
}

// A name may hold a star for the frame number and end in a colon with the frame time in
// milliseconds. Frames are looked up on disk during Load, counting up from 0 until a number is
// absent.
TEST_F(PictureTest, AnimationNamesFindTheirFrames)
{
    CAnimation animation;
    EXPECT_TRUE(animation.Load(&device, "cache/pages/spin*.png:80"));
    ASSERT_EQ(animation.FrameCount(), 8u);
    EXPECT_EQ(animation.FrameTime(), 80);
    EXPECT_EQ(animation.Frame(0)->Path(), "cache/pages/spin0.png");
    EXPECT_EQ(animation.Frame(7)->Path(), "cache/pages/spin7.png");
    EXPECT_TRUE(device.created.empty()) << "frames are named, not loaded";

    // A gap ends the search; a frame without a number comes first.
    std::filesystem::copy_file(pagesPath() + "/spin0.png", pagesPath() + "/spin.png");
    std::filesystem::remove(pagesPath() + "/spin3.png");
    // Loading again replaces the old frames. With spin.png added and spin3.png gone the list is
    // spin, spin0, spin1 and spin2; spin4 to spin7 still exist but lie behind the gap.
    animation.Load(&device, "cache/pages/spin*.png:80");
    ASSERT_EQ(animation.FrameCount(), 4u);
    EXPECT_EQ(animation.Frame(0)->Path(), "cache/pages/spin.png");
    EXPECT_EQ(animation.Frame(3)->Path(), "cache/pages/spin2.png");

    const struct
    {
        const char* name;
        size_t frames;
        KDint32 frameTime;
    } stills[] = {
        {"cache/pages/one.png:80", 1, 80},
        {"cache/pages/one.png", 1, 0},
        {"cache/pages/one*.png", 1, 0}, // no frame time: the pieces joined
    };
    for (const auto& s : stills)
    {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(animation.Load(&device, s.name));
        ASSERT_EQ(animation.FrameCount(), s.frames);
        EXPECT_EQ(animation.FrameTime(), s.frameTime);
        EXPECT_EQ(animation.Frame(0)->Path(), "cache/pages/one.png");
    }

    ::testing::internal::CaptureStderr();
    // Failure leaves the animation usable: Current still returns a picture, the empty one, so a
    // caller may draw it without checking the frame count.
    EXPECT_FALSE(animation.Load(&device, "cache/pages/none*.png:80"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[tidelink] error: unable to load animated image 'cache/pages/none*.png:80'\n");
    EXPECT_EQ(animation.Current().Width(), 0) << "no frames: the empty picture";
}

// Time beyond one frame is not caught up; only the remainder is kept. After 350 ms at 100 a frame
// the index is 1 with 50 ms left, 40 more make 90 and change nothing, and 11 more make 101, which
// moves to frame 2 with 1 ms left.
TEST_F(PictureTest, TheFrameTimerMovesOneFrameAtATime)
{
    CAnimation animation;
    ASSERT_TRUE(animation.Load(&device, "cache/pages/spin*.png:100"));
    Advance(350);
    animation.Update();
    EXPECT_EQ(animation.CurrentIndex(), 1u) << "at most one frame per update";
    EXPECT_EQ(animation.Elapsed(), 50);
    Advance(40);
    animation.Update();
    EXPECT_EQ(animation.CurrentIndex(), 1u);
    Advance(11);
    animation.Update();
    EXPECT_EQ(animation.CurrentIndex(), 2u);
    EXPECT_EQ(animation.Elapsed(), 1);
    // Each step of 101 ms passes one frame, so six of them lead from frame 2 to 8, which wraps to
    // 0 because there are eight frames.
    for (int i = 0; i < 6; ++i)
    {
        Advance(101);
        animation.Update();
    }
    EXPECT_EQ(animation.CurrentIndex(), 0u) << "after the last frame the first";

    ASSERT_TRUE(animation.Load(&device, "cache/pages/one.png:100"));
    Advance(500);
    animation.Update();
    EXPECT_EQ(animation.CurrentIndex(), 0u) << "a still image stays";
}

} // namespace
