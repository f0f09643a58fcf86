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

// The tool's exit code; the GL driver's own allocations are not the tool's leaks.
int RunTool(const std::string& args)
{
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen " +
                                std::string(CVSHOT) + " " + args + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    base::MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
    std::unique_ptr<render::ImageData> data(render::ImageLoader::Instance()->Load(&stream, L".png", nullptr));
    Picture p;
    if (!data)
        return p;
    p.width = data->GetWidth();
    p.height = data->GetHeight();
    p.bgra.resize(size_t(p.width) * size_t(p.height) * 4);
    base::BitArray mask(uint32_t(p.width * p.height), false);
    data->CopyPixels(uint32_t(p.width) * 4, 0, p.bgra.data(), &mask, nullptr);
    return p;
}

class Cvshot : public testing::Test
{
protected:
    void SetUp() override
    {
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
    auto rgba = [&](int x, int y)
    {
        const uint8_t* q = p.At(x, y);
        return std::vector<int>{q[2], q[1], q[0], q[3]};
    };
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
    const bool hasLayers = psd::Load(&context, file.c_str()) == 0 && context && context->layers.Size() == 2;
    if (context)
        psd::Free(context);
    if (!hasLayers)
        GTEST_SKIP() << "the layer decoder is not in this build yet";

    const fs::path out = dir / "layers.png";
    ASSERT_EQ(RunTool(out.string() + " --layers " + file), 0);
    const Picture p = Load(out);
    ASSERT_EQ(p.width, 101);
    ASSERT_EQ(p.height, 55);
    const fs::path reference = dir / "reference.rgba";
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
        same += std::abs(q[2] - r[0]) <= 8 && std::abs(q[1] - r[1]) <= 8 && std::abs(q[0] - r[2]) <= 8;
    }
    EXPECT_GT(same, 101 * 55 * 3 / 4);
    const uint8_t* inside = p.At(20, 20);
    EXPECT_EQ((std::vector<int>{inside[2], inside[1], inside[0]}), (std::vector<int>{68, 186, 15}));
}

TEST_F(Cvshot, ReportsWhatItCannotDo)
{
    const fs::path out = dir / "partial.png";
    EXPECT_EQ(RunTool(out.string() + " 16 16 " + Fixture("red.png") + " " + (dir / "missing").string()), 1);
    EXPECT_EQ(Load(out).width, 16) << "the pictures that loaded are still written";

    struct Case
    {
        const char* what;
        std::string args;
    };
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

} // namespace
