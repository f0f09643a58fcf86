/*
 * Checks how a named texture resource is found, loaded, shared and released, and how images built
 * on it map coordinates and answer hit tests. The fixture's renderer hands out textures that keep
 * their pixels in memory, so the outcome of a load can be read back byte by byte. Control runs
 * from the resource manager or CreateImage through the resource's Load to the renderer's
 * CreateTexture and on to CreateFromImageData. The texture counters and the resource manager
 * outlive a single test, so SetUp resets the counters and TearDown demands that the manager holds
 * no texture. Handles and images must therefore be gone when a test body ends.
 */
#include "Corvane/Core/Render/ResourceTexture.h"

#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/File/Container.h"
#include "Support/FakeRender.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/ImageLoader.h"
#include "Corvane/Core/Render/VertexTypes.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Keeps the pixels and the hit mask it was filled with.
class MemoryTexture : public render::test::FakeTexture
{
public:
    using FakeTexture::FakeTexture;
    CVResultEnum CreateFromImageData(render::ImageData* data) override
    {
        // Counted before the result is known, so a fill that is told to fail counts as well.
        ++fills;
        m_width = data->GetWidth();
        m_height = data->GetHeight();
        // CopyPixels writes into both buffers, so they must have their final size first: a 3 x 1
        // layer needs 12 bytes here and 3 mask bits.
        pixels.assign(size_t(m_width) * size_t(m_height) * 4, 0);
        mask.Resize(uint32_t(m_width * m_height), false);
        uint32_t compressed = 0;
        data->CopyPixels(uint32_t(m_width) * 4, 0, pixels.data(), &mask, &compressed);
        // The failure is reported only after the copy, so the loader has to get rid of a texture
        // that already has contents.
        return failFill ? CV_FAIL : CV_OK;
    }
    bool IsPointVisible(int32_t x, int32_t y) override
    {
        // Counted ahead of the bounds test, so a test can tell whether the texture was asked at
        // all.
        ++visibilityQueries;
        // The bounds come first because the bit index is row-major: at width 10, point (10, 0)
        // would otherwise read bit 10, which belongs to (0, 1). A texture whose mask is still
        // empty answers false.
        return x >= 0 && y >= 0 && x < m_width && y < m_height && mask.GetCount() &&
               mask.GetBit(uint32_t(x + y * m_width));
    }
    // Does no range check: the point must lie inside the image and the texture must have been
    // filled. The four bytes returned start with blue, with red at index 2.
    const uint8_t* Pixel(int x, int y) const { return &pixels[size_t(y * m_width + x) * 4]; }

    std::vector<uint8_t> pixels;
    base::BitArray mask;
    // The counters and the switch are static because the renderer creates the textures itself,
    // before a test has a pointer to one.
    static inline int fills = 0;
    static inline int visibilityQueries = 0;
    static inline bool failFill = false;
};

class TextureRender : public render::test::FakeRender
{
public:
    // The casts to MemoryTexture in the tests rely on this being the type the renderer creates.
    CVResultEnum CreateTexture(render::Texture** out) override
    {
        *out = new MemoryTexture(this);
        return CV_OK;
    }
};

// An image container stand-in: entries with their records, pixels served from memory.
class TestContainer : public file::Container
{
public:
    // One object is both file record and image record, so the FileInfo returned by CreateFileInfo
    // also carries the layer's size, position and opacity.
    struct EntryInfo : file::FileInfo, base::ImageInfo
    {
        EntryInfo(const std::wstring& name, Container* c, const base::ImageInfo& info)
            : FileInfo(name, name, c, true), ImageInfo(info)
        {
        }
    };

    // Ignores the extension list: a path matches only as it is written in the entries. The
    // container keeps no pointer to the object it returns.
    file::FileInfo* CreateFileInfo(const std::wstring& path, const wchar_t* const*, unsigned,
                                   unsigned* found) override
    {
        auto it = entries.find(path);
        if (it == entries.end())
            return nullptr;
        // The caller may pass null when it does not need the index. Zero stands for the first
        // extension tried.
        if (found)
            *found = 0;
        return new EntryInfo(path, this, it->second);
    }
    // Null is the answer for an entry without pixels, which is the case for the atlas entries
    // below.
    base::Stream* Open(const std::wstring& path) override
    {
        auto it = pixels.find(path);
        if (it == pixels.end())
            return nullptr;
        return new base::MemoryStream(it->second.data(), uint32_t(it->second.size() * 4));
    }
    base::StreamCreator* OpenCreator(const std::wstring&) override { return nullptr; }
    // Becomes the front part of the resource name: entry "door" is registered as "set/door".
    std::wstring GetAbsolutPath() override { return L"set/"; }

    // Kept apart from the pixels, so that an entry can be found and still have no data of its own.
    std::map<std::wstring, base::ImageInfo> entries;
    std::map<std::wstring, std::vector<uint32_t>> pixels;
};

std::wstring Wide(const fs::path& p)
{
    return p.wstring();
}

class ResourceTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(render.InitDefault(), CV_OK);
        MemoryTexture::fills = 0;
        MemoryTexture::visibilityQueries = 0;
        MemoryTexture::failFill = false;
        // The process id and the test name keep test programs that run at the same time out of
        // each other's files.
        dir = fs::temp_directory_path() / ("corvane_restex_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // Put uses copy_file, which refuses to overwrite, so leftovers under the same name have to
        // go first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Runs after the locals of the test body are destroyed, so handles still held by them at
        // the end of the body do not count.
        EXPECT_EQ(manager().GetCount<resource::ResourceTexture>(), 0u) << "every handle released";
        EXPECT_TRUE(render.GetTextures().empty()) << "every back-end texture deleted";
        fs::remove_all(dir);
    }
    resource::ResourceManager& manager() { return *resource::ResourceManager::Instance(); }
    void Put(const char* fixture, const std::string& as)
    {
        fs::copy_file(fs::path(CORVANE_IMAGE_FIXTURES_DIR) / fixture, dir / as);
    }
    // Only fetches the shared object and gives it a renderer; the caller still has to call Load.
    resource::ResPtr<resource::ResourceTexture> Texture(const std::wstring& name)
    {
        auto t = manager().Get<resource::ResourceTexture>(name);
        t->SetRender(&render);
        return t;
    }
    // Gives null as long as the resource has no texture, so check GetTexture before reading
    // pixels.
    static MemoryTexture* Memory(resource::ResourceTexture* t)
    {
        return static_cast<MemoryTexture*>(t->GetTexture());
    }

    // A fixture member, so it outlives the handles and images that are local to a test body.
    TextureRender render;
    fs::path dir;
};

TEST_F(ResourceTextureTest, ExtensionTable)
{
    const wchar_t* const* e = resource::ResourceTexture::GetExtensions();
    ASSERT_EQ(resource::ResourceTexture::GetExtensionsCount(), 6u);
    // Reads six pointers from the table, which is why the count is asserted before.
    const std::vector<std::wstring> got(e, e + 6);
    EXPECT_TRUE(got == std::vector<std::wstring>({L"", L".dds", L".jpg", L".gif", L".png", L".tga"}));
}

TEST_F(ResourceTextureTest, FindsTheFileByTheExtensionTableInOrder)
{
    Put("blue.jpg", "pick.jpg");
    Put("red.png", "pick.png");
    Put("alpha.png", "named.png");
    struct Case
    {
        std::wstring name;
        int width, height;
        uint8_t blue, red; // of pixel (0, 0), B and R bytes
    };
    const Case cases[] = {
        {Wide(dir / "pick"), 8, 8, 255, 0},      // .jpg comes before .png
        {Wide(dir / "named.png"), 4, 2, 0, 255}, // the name as it stands, its own extension
    };
    for (const Case& c : cases)
    {
        auto t = Texture(c.name);
        ASSERT_EQ(t->Load(), CV_OK);
        EXPECT_TRUE(t->IsLoaded());
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        ASSERT_NE(t->GetTexture(), nullptr);
        // JPEG is lossy, so the colour may be off by a few steps. The same tolerance serves the
        // PNG case.
        EXPECT_NEAR(Memory(t.Get())->Pixel(0, 0)[0], c.blue, 8);
        EXPECT_NEAR(Memory(t.Get())->Pixel(0, 0)[2], c.red, 8);
    }
}

TEST_F(ResourceTextureTest, FailedLoadsStayUnloadedAndLeaveNoTexture)
{
    Put("alpha.png", "upper.PNG");
    Put("alpha.png", "long.jpeg");
    // The first byte is that of a PNG signature but the second is not 'P', so the file is found by
    // its name and then fails in decoding.
    std::vector<uint8_t> broken(40, 0x89);
    {
        // The temporary stream closes at the end of the statement, which puts the bytes on disk
        // before a load reads them.
        std::ofstream(dir / "broken.png", std::ios::binary).write(reinterpret_cast<char*>(broken.data()), 40);
    }
    Put("alpha.png", "fill.png");
    struct Case
    {
        const char* what;
        std::wstring name;
        bool withRender;
        bool failFill;
    };
    const Case cases[] = {
        {"missing under every extension", Wide(dir / "missing"), true, false},
        {"upper-case extension has no decoder", Wide(dir / "upper.PNG"), true, false},
        {"four-letter extension has no decoder", Wide(dir / "long.jpeg"), true, false},
        {"data that does not decode", Wide(dir / "broken.png"), true, false},
        {"no renderer", Wide(dir / "fill.png"), false, false},
        {"texture that cannot be filled", Wide(dir / "fill.png"), true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryTexture::failFill = c.failFill;
        // Fetched directly because Texture() would set a renderer in the case that must have none.
        // The handle dies with each round, so the two cases that use fill.png get separate
        // objects.
        auto t = manager().Get<resource::ResourceTexture>(c.name);
        t->SetRender(c.withRender ? &render : nullptr);
        EXPECT_NE(t->Load(), CV_OK);
        EXPECT_FALSE(t->IsLoaded());
        EXPECT_EQ(t->GetTexture(), nullptr);
        // In the last case a texture was created before the fill failed, and the load has to
        // delete it again.
        EXPECT_TRUE(render.GetTextures().empty());
    }
}

TEST_F(ResourceTextureTest, LastReleaseUnloadsAndDeletesTheTexture)
{
    Put("red.png", "once.png");
    auto a = Texture(Wide(dir / "once.png"));
    ASSERT_EQ(a->Load(), CV_OK);
    auto b = manager().Get<resource::ResourceTexture>(Wide(dir / "once.png"));
    EXPECT_TRUE(b->IsLoaded()) << "shared, not loaded again";
    EXPECT_EQ(render.GetTextures().size(), 1u);
    // Takes the count from two to one, which must leave the texture alone; the release of b is the
    // one that unloads.
    a.Release();
    EXPECT_EQ(render.GetTextures().size(), 1u);
    b.Release();
    EXPECT_TRUE(render.GetTextures().empty());
}

base::ImageInfo Layer(int w, int h)
{
    base::ImageInfo info;
    info.inMemory = true;
    info.width = w;
    info.height = h;
    return info;
}

TEST_F(ResourceTextureTest, ContainerLayerLoadsRawPixelsAndKeepsItsRecord)
{
    TestContainer set;
    base::ImageInfo info = Layer(3, 1);
    info.x = 40;
    info.opacity = 128;
    set.entries[L"door"] = info;
    // Alpha is the top byte. The hit test below turns on it alone: alpha 9 at x = 1 misses
    // although the pixel is white, and alpha 10 at x = 2 hits although it is black.
    set.pixels[L"door"] = {0xFF0000FF, 0x09FFFFFF, 0x0A000000};

    render::Image* image = nullptr;
    base::ImageInfo out;
    ASSERT_EQ(render.CreateImage(L"door", &set, &image, &out), CV_OK);
    // Takes over the raw pointer, so the image lets go of its resource at the end of the body,
    // before TearDown counts.
    std::unique_ptr<render::Image> owned(image);
    EXPECT_EQ(out.x, 40);
    EXPECT_EQ(out.opacity, 128);
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetResource()->GetName(), L"set/door") << "keyed by the container's path";
    const auto* tex = static_cast<MemoryTexture*>(image->GetTexture());
    uint32_t first;
    std::memcpy(&first, tex->Pixel(0, 0), 4);
    EXPECT_EQ(first, 0xFF0000FFu);
    EXPECT_TRUE(image->IsPointVisible(0, 0));
    EXPECT_FALSE(image->IsPointVisible(1, 0));
    EXPECT_TRUE(image->IsPointVisible(2, 0));

    render::Image* missing = nullptr;
    EXPECT_NE(render.CreateImage(L"nope", &set, &missing), CV_OK);
    // A failed call must leave the caller without an image to delete.
    EXPECT_EQ(missing, nullptr);
}

TEST_F(ResourceTextureTest, CreateImageSharesOneTexturePerKey)
{
    Put("red.png", "shared.png");
    render::Image* a = nullptr;
    render::Image* b = nullptr;
    ASSERT_EQ(render.CreateImage(Wide(dir / "shared.png"), nullptr, &a), CV_OK);
    ASSERT_EQ(render.CreateImage(Wide(dir / "shared.png"), nullptr, &b), CV_OK);
    EXPECT_EQ(a->GetResource(), b->GetResource());
    EXPECT_EQ(a->GetTexture(), b->GetTexture());
    EXPECT_EQ(MemoryTexture::fills, 1) << "the second image does not load again";
    // Each image holds its own handle to the resource, so the texture survives the first delete
    // and goes with the second.
    delete a;
    EXPECT_EQ(render.GetTextures().size(), 1u);
    delete b;
    EXPECT_TRUE(render.GetTextures().empty());

    render::Image* none = nullptr;
    EXPECT_NE(render.CreateImage(Wide(dir / "absent"), nullptr, &none), CV_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ResourceTextureTest, AtlasEntriesShareTheAtlasAndMapTheirRectangle)
{
    Put("atlas.png", "atlas.png"); // 512 x 256
    TestContainer set;
    base::ImageInfo entry;
    entry.width = 128;
    entry.height = 128;
    entry.inAtlas = true;
    entry.atlasPath = Wide(dir / "atlas.png");
    // In pixels of the 512 x 256 atlas this is x = 0.5 * 512 = 256 and y = 0.25 * 256 = 64, with a
    // size of 128 x 128, the same as the entry's own.
    entry.texU = 0.5f;
    entry.texV = 0.25f;
    entry.texWidth = 0.25f;
    entry.texHeight = 0.5f;
    set.entries[L"knob"] = entry;
    // The map holds copies, so changing the record here leaves "knob" as it was.
    entry.texU = 0;
    set.entries[L"lever"] = entry;

    render::Image* knob = nullptr;
    render::Image* lever = nullptr;
    ASSERT_EQ(render.CreateImage(L"knob", &set, &knob), CV_OK);
    ASSERT_EQ(render.CreateImage(L"lever", &set, &lever), CV_OK);
    EXPECT_EQ(MemoryTexture::fills, 1) << "one atlas texture for both entries";
    EXPECT_EQ(knob->GetTexture(), lever->GetTexture());
    EXPECT_EQ(knob->GetResource()->GetTexture(), nullptr) << "an entry has no texture of its own";
    EXPECT_EQ(knob->GetOffsetX(), 256);
    EXPECT_EQ(knob->GetOffsetY(), 64);
    EXPECT_FLOAT_EQ(knob->GetTexScaleU(), 1.0f);
    EXPECT_FLOAT_EQ(knob->GetTexScaleV(), 1.0f);

    render::SVertex2D quad[2] = {};
    // The two vertices are opposite corners, (0, 0) and (1, 1). Mapping adds the scaled coordinate
    // to the origin: u = 0.5 + 1 * 0.25 = 0.75 and v = 0.25 + 1 * 0.5 = 0.75.
    quad[1].u = 1;
    quad[1].v = 1;
    ASSERT_EQ(knob->TransformUV(quad, 2, 0, render::GetVertexTypeInfo<render::SVertex2D>()), CV_OK);
    EXPECT_FLOAT_EQ(quad[0].u, 0.5f);
    EXPECT_FLOAT_EQ(quad[0].v, 0.25f);
    EXPECT_FLOAT_EQ(quad[1].u, 0.75f);
    EXPECT_FLOAT_EQ(quad[1].v, 0.75f);
    render::SVertexGeom geom[1] = {};
    EXPECT_EQ(knob->TransformUV(geom, 1, 0, render::GetVertexTypeInfo<render::SVertexGeom>()), CV_FAIL)
        << "no texture coordinates to map";
    // Asks for a second set of texture coordinates, but the vertex type has just one.
    EXPECT_EQ(knob->TransformUV(quad, 2, 1, render::GetVertexTypeInfo<render::SVertex2D>()), CV_FAIL);

    // The hit test runs in the atlas: (0, 0) of the knob is atlas pixel (256, 64).
    EXPECT_TRUE(knob->IsPointVisible(0, 0));
    delete knob;
    delete lever;
}

TEST_F(ResourceTextureTest, PlainImagesKeepUnitCoordinatesAndCheckBoundsFirst)
{
    TestContainer set;
    set.entries[L"ten"] = Layer(10, 10);
    set.pixels[L"ten"] = std::vector<uint32_t>(100, 0xFF000000);
    render::Image* image = nullptr;
    ASSERT_EQ(render.CreateImage(L"ten", &set, &image), CV_OK);
    render::SVertex2D v[1] = {};
    v[0].u = 1;
    v[0].v = 0.5f;
    // The description names a type without texture coordinates, yet the call succeeds: an image
    // outside an atlas has nothing to map and leaves the vertices alone.
    EXPECT_EQ(image->TransformUV(v, 1, 0, render::GetVertexTypeInfo<render::SVertexGeom>()), CV_OK);
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[0].v, 0.5f);
    const int before = MemoryTexture::visibilityQueries;
    // Valid points run from 0 to 9, so 10 is the first one outside.
    EXPECT_FALSE(image->IsPointVisible(10, 0));
    EXPECT_FALSE(image->IsPointVisible(0, -1));
    EXPECT_EQ(MemoryTexture::visibilityQueries, before) << "outside the image the texture is not asked";
    EXPECT_TRUE(image->IsPointVisible(9, 9));
    delete image;
}

TEST_F(ResourceTextureTest, RebindingAnImageReleasesTheBareTextureItOwned)
{
    Put("red.png", "rebind.png");
    render::Image image;
    // The image takes ownership of a bare pointer, so the next SetTexture has to delete this one.
    image.SetTexture(new MemoryTexture(&render));
    image.SetTexture(new MemoryTexture(&render));
    EXPECT_EQ(render.GetTextures().size(), 1u) << "the first bare texture is gone";
    auto t = Texture(Wide(dir / "rebind.png"));
    ASSERT_EQ(t->Load(), CV_OK);
    image.SetTexture(t);
    // From here the image's copy of the handle is the only thing that keeps the resource loaded.
    t.Release();
    EXPECT_EQ(render.GetTextures().size(), 1u) << "only the resource's texture is left";
    EXPECT_EQ(image.GetTexture(), image.GetResource()->GetTexture());
    // Binding an empty handle gives up the last hold on the resource.
    image.SetTexture(resource::ResPtr<resource::ResourceTexture>());
}

TEST_F(ResourceTextureTest, DynamicImageOwnsItsTexture)
{
    render::DynamicImage* image = nullptr;
    ASSERT_EQ(render.CreateDynamicImage(64, 32, &image), CV_OK);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetHeight(), 32);
    EXPECT_FALSE(image->IsLockable());
    EXPECT_EQ(render.GetTextures().size(), 1u);
    // Nothing else refers to the texture, so the check in TearDown proves that the image deleted
    // it.
    delete image;
}

} // namespace
