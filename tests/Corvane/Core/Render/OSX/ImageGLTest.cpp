/*
 * Checks how CreateImage handles atlas entries and plain image files, by drawing the results and
 * by asking for hits at single points. AtlasSet is a container that serves no streams; its file
 * entries carry an atlas path and a rectangle, and the renderer takes the pixels from that atlas.
 * Both tests also look at the renderer's texture list, to see that a texture is shared between
 * images and released with the last of them.
 */
#include "GLFixture.h"

#include "Corvane/Core/File/Container.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include <filesystem>
#include <map>

namespace render::test
{
namespace
{

const float kBlack[4] = {0, 0, 0, 1};

std::wstring Fixture(const char* name)
{
    return (std::filesystem::path(CORVANE_IMAGE_FIXTURES_DIR) / name).wstring();
}

// Entries that lie in an atlas file on disk.
class AtlasSet : public file::Container
{
public:
    // Deriving from both types lets the atlas data travel with the FileInfo pointer that
    // CreateFileInfo returns.
    struct Entry : file::FileInfo, base::ImageInfo
    {
        Entry(const std::wstring& name, Container* c, const base::ImageInfo& info)
            : FileInfo(name, name, c, true), ImageInfo(info)
        {
        }
    };
    file::FileInfo* CreateFileInfo(const std::wstring& path, const wchar_t* const*, unsigned,
                                   unsigned*) override
    {
        auto it = entries.find(path);
        // An unknown name gives null. A known one gives a new object with its own copy of the
        // data, which the container does not keep track of.
        return it == entries.end() ? nullptr : new Entry(path, this, it->second);
    }
    base::Stream* Open(const std::wstring&) override { return nullptr; }
    base::StreamCreator* OpenCreator(const std::wstring&) override { return nullptr; }
    std::wstring GetAbsolutPath() override { return L"atlas-set/"; }

    void Add(const std::wstring& name, float u, float v)
    {
        base::ImageInfo info;
        info.width = info.height = 8;
        info.inAtlas = true;
        info.atlasPath = Fixture("quadrants.png");
        info.texU = u;
        info.texV = v;
        // The rectangle is given in fractions of the atlas: 8 pixels at 0.5 fit an atlas 16 pixels
        // wide, and u = 0.5, v = 0 picks its top right quarter.
        info.texWidth = info.texHeight = 0.5f;
        entries[name] = info;
    }
    std::map<std::wstring, base::ImageInfo> entries;
};

TEST_F(GLRender, AtlasEntriesDrawTheirRectangleOfOneTexture)
{
    AtlasSet set;
    set.Add(L"green", 0.5f, 0);
    set.Add(L"blue", 0, 0.5f);
    Image* green = nullptr;
    Image* blue = nullptr;
    ASSERT_EQ(render->CreateImage(L"green", &set, &green), CV_OK);
    ASSERT_EQ(render->CreateImage(L"blue", &set, &blue), CV_OK);
    std::unique_ptr<Image> ownedGreen(green), ownedBlue(blue);
    EXPECT_EQ(green->GetTexture(), blue->GetTexture());
    EXPECT_EQ(render->GetTextures().size(), 1u) << "one back-end texture for the atlas";

    BeginFrame(kBlack);
    {
        Graphics g(render.get());
        // The 8 pixel entry grows to 32 and covers 16 to 47, while the blue one starts at 80, so x
        // = 60 falls in the gap.
        g.DrawImage(green).Scale2D(4).Translate(16, 16);
        g.DrawImage(blue).Scale2D(4).Translate(80, 16);
    }
    EndFrame();
    EXPECT_TRUE(Near(Pixel(32, 32), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(19, 19), {0, 255, 0, 255})) << "no red from the neighbouring rectangle";
    EXPECT_TRUE(Near(Pixel(96, 32), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(60, 32), {0, 0, 0, 255}));
    // Hit tests run in the atlas through the texture's mask.
    EXPECT_TRUE(green->IsPointVisible(4, 4));
    // Valid columns are 0 to 7, so 8 is outside the entry even though the atlas itself may
    // continue there.
    EXPECT_FALSE(green->IsPointVisible(8, 0));
}

TEST_F(GLRender, ImageFileHitMaskFollowsAlpha)
{
    Image* image = nullptr;
    ASSERT_EQ(render->CreateImage(Fixture("alpha.png"), nullptr, &image), CV_OK);
    std::unique_ptr<Image> owned(image);
    ASSERT_EQ(image->GetWidth(), 4);
    // Alpha 255, 49, 50 and 0 at these pixels of the pattern.
    EXPECT_TRUE(image->IsPointVisible(0, 0));
    // Alpha 49 misses and 50 hits, so the threshold for image files lies between them, unlike the
    // alpha > 0 of TestImageData.
    EXPECT_FALSE(image->IsPointVisible(3, 0));
    EXPECT_TRUE(image->IsPointVisible(0, 1));
    EXPECT_FALSE(image->IsPointVisible(3, 1));
    // The image has to go before the checks below, which expect both the renderer's list and the
    // resource manager to be empty.
    owned.reset();
    EXPECT_TRUE(render->GetTextures().empty()) << "the last image releases the texture";
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceTexture>(), 0u);
}

} // namespace
} // namespace render::test
