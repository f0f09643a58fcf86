/*
 * Runs the CVSHOT program through the shell in its image, layer, effect, text and scene forms,
 * then checks the PNG it leaves behind or the way it refuses. The Cvshot fixture gives each test a
 * fresh folder for output and damaged inputs; RunTool starts the tool there by absolute path, and
 * Load reads the result back as BGRA pixels. Tests that look at pixels assert the picture's size
 * first, because a failed Load yields an empty Picture that must not be indexed. Refusals are
 * expected to end with exit code 1.
 */
#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Psd/Psd.h"
#include "Corvane/Core/Render/ImageLoader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::string Fixture(const char* name)
{
    return std::string(CORVANE_IMAGE_FIXTURES_DIR) + "/" + name;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a tool is started on it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The tool's exit code; the GL driver's own allocations are not the tool's leaks. What it writes
// to the standard error goes to errors, when given.
int RunTool(const std::string& args, std::string* errors = nullptr)
{
    // The process id keeps test programs running side by side from sharing this file; within one
    // process the calls follow each other, so one name is enough.
    const std::string errorFile = (fs::temp_directory_path() / ("cvshot_errors_" + std::to_string(::getpid())))
                                      .string();
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen " +
                                std::string(CVSHOT) + " " + args + " 2>" + (errors ? errorFile : "/dev/null");
    const int status = std::system(command.c_str());
    if (errors)
    {
        std::ifstream in(errorFile);
        // Replaces what the string held before, then the file is removed, as it lies outside the
        // fixture's folder.
        errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fs::remove(errorFile);
    }
    // A tool that ends by a signal gives -1, which no test accepts as success or as a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Rows are stored without padding, four bytes a pixel in the order blue, green, red, alpha, so
// At(x, y)[2] is red. In a picture 48 wide, the pixel 7,7 starts at byte (7 * 48 + 7) * 4 = 1372.
// At does not check its arguments.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
    const uint8_t* At(int x, int y) const { return &bgra[size_t(y * width + x) * 4]; }
};

// Read back through the game's own loader.
Picture Load(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The stream is built over bytes, which therefore has to live until the decoding is done.
    base::MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
    std::unique_ptr<render::ImageData> data(render::ImageLoader::Instance()->Load(&stream, L".png", nullptr));
    Picture p;
    // A file that cannot be decoded gives width and height 0 and no pixels.
    if (!data)
        return p;
    p.width = data->GetWidth();
    p.height = data->GetHeight();
    p.bgra.resize(size_t(p.width) * size_t(p.height) * 4);
    // One bit a pixel, unlike the pixel buffer with its four bytes; the row length given to
    // CopyPixels is width * 4.
    base::BitArray mask(uint32_t(p.width * p.height), false);
    data->CopyPixels(uint32_t(p.width) * 4, 0, p.bgra.data(), &mask, nullptr);
    return p;
}

class Cvshot : public testing::Test
{
protected:
    void SetUp() override
    {
        // Tests in one process share this name in turn, so TearDown has to remove the folder for
        // the checks that a file does not exist to mean anything.
        dir = fs::temp_directory_path() / ("corvane_cvshot_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Cvshot, DrawsImagesAtTheirPositionsOnATransparentTarget)
{
    const fs::path out = dir / "shot.png";
    ASSERT_EQ(
        RunTool(out.string() + " 48 32 " + Fixture("red.png") + "@4,4 " + Fixture("blue.jpg") + "@30,10"), 0);
    const Picture p = Load(out);
    ASSERT_EQ(p.width, 48);
    ASSERT_EQ(p.height, 32);
    // Swaps the stored blue and red, so the expected values below read as red, green, blue, alpha.
    auto rgba = [&](int x, int y)
    {
        const uint8_t* q = p.At(x, y);
        return std::vector<int>{q[2], q[1], q[0], q[3]};
    };
    // Three pixels inside the red picture placed at 4,4; the blue one is probed in the same way at
    // 33,13 from its place at 30,10. JPEG is lossy, hence the tolerance of 8 on blue.
    EXPECT_EQ(rgba(7, 7), std::vector<int>({255, 0, 0, 255}));
    EXPECT_NEAR(rgba(33, 13)[2], 255, 8);
    EXPECT_EQ(rgba(33, 13)[3], 255);
    EXPECT_EQ(rgba(20, 20), std::vector<int>({0, 0, 0, 0})) << "nothing drawn stays transparent";
    EXPECT_EQ(rgba(47, 31), std::vector<int>({0, 0, 0, 0}));

    // ImageMagick reads the file the same way.
    const std::string txt = (dir / "shot.txt").string();
    ASSERT_EQ(std::system(("convert " + out.string() + " txt:" + txt).c_str()), 0);
    std::ifstream in(txt);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(all.find("7,7: (255,0,0,255)"), std::string::npos);
    EXPECT_NE(all.find("20,20: (0,0,0,0)"), std::string::npos);
}

// Every layer at its rectangle gives the file's own composite, up to the edges that the renderer's
// half-pixel vertex offset moves (ImageMagick's reading of the composite is the reference).
TEST_F(Cvshot, LayeredFileComesOutAsItsComposite)
{
    const std::string file = std::string(CORVANE_FIXTURES_DIR) + "/psd/2layers.psd";
    psd::Context* context = nullptr;
    // The decoder is tried on its own first, so a failure there is told apart from one in drawing.
    // The result is kept in a bool because the context is freed before the assertion, which may
    // leave the test.
    const bool hasLayers = psd::Load(&context, file.c_str()) == 0 && context && context->layers.Size() == 2;
    if (context)
        psd::Free(context);
    ASSERT_TRUE(hasLayers) << "the layer decoder reads no two layers from " << file;

    const fs::path out = dir / "layers.png";
    ASSERT_EQ(RunTool(out.string() + " --layers " + file), 0);
    const Picture p = Load(out);
    ASSERT_EQ(p.width, 101);
    ASSERT_EQ(p.height, 55);
    const fs::path reference = dir / "reference.rgba";
    // The [0] picks the merged image of the layered file, and rgba: writes bare pixels without a
    // header, so the size must be exactly 101 * 55 * 4 = 22220 bytes.
    ASSERT_EQ(std::system(("convert " + file + "[0] -alpha on -depth 8 rgba:" + reference.string()).c_str()),
              0);
    std::ifstream in(reference, std::ios::binary);
    const std::vector<uint8_t> ref{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(ref.size(), size_t(101 * 55 * 4));
    int same = 0;
    for (int i = 0; i < 101 * 55; ++i)
    {
        const uint8_t* q = &p.bgra[size_t(i) * 4];
        const uint8_t* r = &ref[size_t(i) * 4];
        // The reference is in RGBA order and the picture in BGRA, hence the crossed indices. Alpha
        // is not compared.
        same += std::abs(q[2] - r[0]) <= 8 && std::abs(q[1] - r[1]) <= 8 && std::abs(q[0] - r[2]) <= 8;
    }
    // More than 4166 of the 5555 pixels must agree, which leaves room for the shifted edges; the
    // single pixel below, away from them, must match exactly.
    EXPECT_GT(same, 101 * 55 * 3 / 4);
    const uint8_t* inside = p.At(20, 20);
    EXPECT_EQ((std::vector<int>{inside[2], inside[1], inside[0]}), (std::vector<int>{68, 186, 15}));
}

// The example effect after a second: the glow's halo lies over the centre, the corners stay black.
TEST_F(Cvshot, EffectModeDrawsTheEmitterAfterItsFrames)
{
    const std::string effect = std::string(CORVANE_EFFECT_DIR) + "/fx.ptc";
    const fs::path out = dir / "glow.png";
    // The values after the emitter's name are the frame count, width and height; 60 frames make
    // the one second.
    ASSERT_EQ(RunTool(out.string() + " --fx " + effect + " glow 60 96 64"), 0);
    const Picture p = Load(out);
    ASSERT_EQ(p.width, 96);
    ASSERT_EQ(p.height, 64);
    const uint8_t* centre = p.At(48, 32);
    EXPECT_GT(centre[2], 40) << "red of the warm halo";
    EXPECT_GT(centre[1], 40);
    const uint8_t* corner = p.At(1, 1);
    // Alpha is 255 here: this form draws on opaque black, while the image form leaves untouched
    // pixels transparent.
    EXPECT_EQ((std::vector<int>{corner[2], corner[1], corner[0], corner[3]}),
              (std::vector<int>{0, 0, 0, 255}));

    struct Case
    {
        const char* what;
        std::string args;
    };
    const Case cases[] = {
        {"no such emitter", " --fx " + effect + " no_such_emitter 1"},
        {"no such file", " --fx " + (dir / "missing.ptc").string() + " glow 1"},
        {"negative frames", " --fx " + effect + " glow -1"},
        {"frames not a number", " --fx " + effect + " glow many"},
        {"size without height", " --fx " + effect + " glow 1 64"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunTool((dir / "bad.png").string() + c.args), 1);
    }
    // Checked once after the loop, as all the cases share this output name: none of them may leave
    // a file.
    EXPECT_FALSE(fs::exists(dir / "bad.png"));
}

TEST_F(Cvshot, ReportsWhatItCannotDo)
{
    const fs::path out = dir / "partial.png";
    // One missing picture makes the exit code 1 but does not stop the others from being drawn and
    // written.
    EXPECT_EQ(RunTool(out.string() + " 16 16 " + Fixture("red.png") + " " + (dir / "missing").string()), 1);
    EXPECT_EQ(Load(out).width, 16) << "the pictures that loaded are still written";

    struct Case
    {
        const char* what;
        std::string args;
    };
    // The first four have a writable output path, so the missing a.png shows that they stop before
    // writing. The last names a folder that does not exist, and the tool must not create it.
    const Case cases[] = {
        {"too few arguments", (dir / "a.png").string() + " 16"},
        {"zero width", (dir / "a.png").string() + " 0 16 " + Fixture("red.png")},
        {"absurd size", (dir / "a.png").string() + " 100000 16 " + Fixture("red.png")},
        {"bad position", (dir / "a.png").string() + " 16 16 " + Fixture("red.png") + "@x"},
        {"unwritable output", (dir / "no" / "such" / "a.png").string() + " 16 16 " + Fixture("red.png")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunTool(c.args), 1);
    }
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(Cvshot, TextFormDrawsWithTheFont)
{
    const std::string font = std::string(CORVANE_FONT_FIXTURES_DIR) + "/blocks.fnt";
    const fs::path out = dir / "text.png";
    ASSERT_EQ(RunTool(out.string() + " --text " + font + " ab 64 32"), 0);
    const Picture p = Load(out);
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 32);
    int lit = 0;
    // Counts pixels by their green value. The bounds are loose on purpose of shape: more than 20
    // shows that glyphs were drawn, fewer than 512, a quarter of the picture, that they did not
    // flood it.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            lit += p.At(x, y)[1] > 128;
    EXPECT_GT(lit, 20) << "the two block glyphs";
    EXPECT_LT(lit, 64 * 32 / 4);
    EXPECT_EQ(p.At(63, 31)[1], 0) << "the background stays black";
}

TEST_F(Cvshot, SceneFormPosesTheSceneAtItsTimeAndOrigin)
{
    // Red card A crosses blue card B in depth: over it at 1 s, under it at 3 s; the cards overlap on
    // (30, 30)-(50, 50) of the scene, here moved by (100, 50).
    const std::string scene = std::string(CORVANE_ANIM_FIXTURES_DIR) + "/cross.scn";
    struct Shot
    {
        const char* seconds;
        uint8_t red, blue;
    };
    for (const Shot& shot : {Shot{"1", 255, 0}, Shot{"3", 0, 255}})
    {
        SCOPED_TRACE(shot.seconds);
        const fs::path out = dir / "scene.png";
        ASSERT_EQ(RunTool(out.string() + " --scene " + scene + " " + shot.seconds + " 200 120 100 50"), 0);
        const Picture p = Load(out);
        ASSERT_EQ(p.width, 200);
        ASSERT_EQ(p.height, 120);
        // With the origin at 100,50, pixel 140,90 is the scene's 40,40, the middle of the overlap,
        // so it shows whichever card is in front. Pixels 120,70 and 160,110 are 20,20 and 60,60,
        // outside the overlap, and keep their colours at both times.
        EXPECT_EQ(p.At(140, 90)[2], shot.red);
        EXPECT_EQ(p.At(140, 90)[0], shot.blue);
        EXPECT_EQ(p.At(120, 70)[2], 255) << "A alone";
        EXPECT_EQ(p.At(160, 110)[0], 255) << "B alone";
        EXPECT_EQ(p.At(5, 5)[1], 0) << "the background stays black";
    }
}

// Each file the tool cannot use is named with the reason in one line of its error output.
TEST_F(Cvshot, RefusalsNameTheFileAndTheReason)
{
    const std::string red = ReadFile(Fixture("red.png"));
    WriteFile(dir / "cut.png", red.substr(0, red.size() / 2));
    WriteFile(dir / "text.png", "not a picture");
    const std::string fonts = CORVANE_FONT_FIXTURES_DIR;
    std::string font = ReadFile(fonts + "/blocks.fnt");
    // The leading blank keeps the search from stopping at a longer attribute name that ends in
    // size.
    const size_t size = font.find(" size=\"");
    ASSERT_NE(size, std::string::npos);
    // The 7 is the length of the searched text, so the second search starts at the value and finds
    // its closing quote. For a two-digit size found at 10, that quote is at 19 and 19 - 10 + 1 =
    // 10 characters are replaced, both quotes included.
    font.replace(size, font.find('"', size + 7) - size + 1, " size=\"abc\"");
    WriteFile(dir / "badsize.fnt", font);
    // The font's picture is put beside the altered copy, so that a missing picture cannot be the
    // reason reported.
    fs::copy_file(fonts + "/blocks_0.png", dir / "blocks_0.png");

    struct Case
    {
        const char* what;
        // The file is the one the message must name, which is not always the argument: the font is
        // passed without .fnt, and the scene's error must name the library.
        std::string args, file, reason;
    };
    const std::string psd32 = std::string(CORVANE_FIXTURES_DIR) + "/psd/32bit.psd";
    const std::string out = (dir / "refused.png").string();
    const Case cases[] = {
        {"32-bit layered file", out + " --layers " + psd32, psd32, "status -18, unsupported bit depth"},
        {"cut picture", out + " 8 8 " + (dir / "cut.png").string(), (dir / "cut.png").string(),
         "a PNG chunk runs past the end of the file"},
        {"text named .png", out + " 8 8 " + (dir / "text.png").string(), (dir / "text.png").string(),
         "no PNG signature"},
        {"missing picture", out + " 8 8 " + (dir / "missing").string(), (dir / "missing").string(),
         "no such file"},
        {"font size not a number", out + " --text " + (dir / "badsize").string() + " ab",
         (dir / "badsize.fnt").string(), "<info> size=\"abc\" is not a valid value"},
        {"scene with a piece outside its library",
         out + " --scene " + std::string(CORVANE_ANIM_FIXTURES_DIR) + "/bad_library.scn 0",
         std::string(CORVANE_ANIM_FIXTURES_DIR) + "/index_range.lib", "piece 0 'tri'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string errors;
        EXPECT_EQ(RunTool(c.args, &errors), 1);
        bool found = false;
        // Goes through the output line by line, because file and reason have to stand in the same
        // line; finding them in separate lines is not enough. A last line without a line break is
        // still examined, since substr stops at the end of the text, and empty output leaves found
        // false.
        for (size_t at = 0; at < errors.size() && !found;)
        {
            const size_t end = errors.find('\n', at);
            const std::string line = errors.substr(at, end - at);
            found = line.find(c.file) != std::string::npos && line.find(c.reason) != std::string::npos;
            at = end == std::string::npos ? errors.size() : end + 1;
        }
        EXPECT_TRUE(found) << errors;
    }
}

} // namespace
