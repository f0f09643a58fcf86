/*
 * Checks pictures packed by PackAtlases against identical pictures loaded one by one. In-memory
 * containers serve generated patterns as records and raw bytes; the fixture fills two of them with
 * the same layers, and the tests pack only one, then take images from both or look at what packing
 * made. Packing has to come before taking, because a picture that is already loaded keeps its own
 * texture. Drawn frames are read back and compared byte by byte, while blend modes are checked on
 * draws recorded by a fake renderer. Packed entries and taken images both keep the shared texture
 * alive, so the order of releasing them matters.
 */
#include "GLFixture.h"

#include "Corvane/Core/File/Container.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Support/FakeRender.h"

#include <functional>
#include <map>
#include <set>
#include <sstream>

// Pictures packed into shared atlas textures draw, measure and hit-test as they do from textures
// of their own, read back from the real OpenGL back end.
namespace render::test
{
namespace
{

const float kBlack[4] = {0, 0, 0, 1};

// A picture as B, G, R, A bytes, top row first.
struct Picture
{
    // The code that fills and reads bgra relies on its size being width * height * 4, with no
    // padding between rows.
    int width, height;
    std::vector<uint8_t> bgra;
};

// Gives each texel a colour that depends on its position, so a shifted, swapped or bleeding texel
// shows up in a comparison. The result is the same on each call for the same arguments.
Picture Pattern(int width, int height, bool opaque)
{
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Diagonal stripes of pure green, every third texel. At (1, 1) the sum 2 is no
            // multiple of 3, so the texel is B 40, G 20, R 255; at (2, 1) the sum is 3 and it is B
            // 0, G 255, R 0.
            const bool dot = (x + y) % 3 == 0;
            // A see-through corner and a half-transparent edge column, unless the picture is opaque.
            const int alpha = opaque ? 255 : x == 0 && y == 0 ? 0 : x == width - 1 ? 128 : 255;
            p.bgra.insert(p.bgra.end(), {uint8_t(dot ? 0 : 40 * (y % 6)), uint8_t(dot ? 255 : 20 * (x % 12)),
                                         uint8_t(dot ? 0 : 255), uint8_t(alpha)});
        }
    return p;
}

// Layers in memory, as a layered picture serves them (raw pixel words), under a path of its own.
class LayerSet : public file::Container
{
public:
    explicit LayerSet(std::wstring path) : m_path(std::move(path)) {}

    // Derives from both bases so that the one object returned as a FileInfo also carries the
    // picture's size and place.
    struct Entry : file::FileInfo, base::ImageInfo
    {
        Entry(const std::wstring& name, Container* c, const base::ImageInfo& info)
            : FileInfo(name, name, c, true), ImageInfo(info)
        {
        }
    };
    // Makes a new Entry on each call and keeps no pointer to it, so the caller owns the result. An
    // unknown name gives null.
    file::FileInfo* CreateFileInfo(const std::wstring& path, const wchar_t* const*, unsigned,
                                   unsigned* found) override
    {
        // The count is set to 0 whether or not the name exists; only the returned pointer tells
        // the two apart.
        auto it = records.find(path);
        if (found)
            *found = 0;
        return it == records.end() ? nullptr : new Entry(path, this, it->second);
    }
    // Looks in pixels alone, apart from records, so a name can have a record and still fail to
    // open. The new stream belongs to the caller.
    base::Stream* Open(const std::wstring& path) override
    {
        auto it = pixels.find(path);
        return it == pixels.end() ? nullptr : new base::MemoryStream(it->second.data(), uint32_t(it->second.size()));
    }
    base::StreamCreator* OpenCreator(const std::wstring&) override { return nullptr; }
    std::wstring GetAbsolutPath() override { return m_path; }

    // Adding a name again replaces both its record and its bytes.
    void Add(const std::wstring& name, const Picture& p)
    {
        base::ImageInfo info;
        info.name = name;
        info.width = p.width;
        info.height = p.height;
        // A place other than the origin, so that a test can see whether packing overwrites it with
        // the position on the page.
        info.x = 3;
        info.y = 4;
        info.inMemory = true;
        records[name] = info;
        pixels[name] = p.bgra;
    }

    // Open to the tests, which erase from pixels alone to get a record without data.
    std::map<std::wstring, base::ImageInfo> records;
    std::map<std::wstring, std::vector<uint8_t>> pixels;

private:
    std::wstring m_path;
};

struct Layer
{
    const wchar_t* name;
    Picture picture;
};

// Small, flat, narrow and large shapes, so packing has to place unequal sizes side by side; only
// the last one is opaque.
const Layer kLayers[] = {
    {L"dots", Pattern(5, 5, false)},
    {L"wide", Pattern(40, 3, false)},
    {L"tall", Pattern(3, 30, false)},
    {L"big", Pattern(64, 48, false)},
    {L"solid", Pattern(7, 6, true)},
};

class AtlasGL : public GLRender
{
protected:
    void SetUp() override
    {
        GLRender::SetUp();
        for (const Layer& l : kLayers)
        {
            packed.Add(l.name, l.picture);
            plain.Add(l.name, l.picture);
            names.push_back(l.name);
        }
    }
    // The members outlive this call, so images and entries are released by hand before the base
    // fixture tears down.
    void TearDown() override
    {
        images.clear();
        entries.clear();
        GLRender::TearDown();
    }

    // The fixture owns the image; the returned pointer is valid until images is cleared. A failed
    // load is reported but does not stop the test, so callers check for null.
    Image* Take(LayerSet& set, const std::wstring& name)
    {
        Image* image = nullptr;
        EXPECT_EQ(render->CreateImage(name, &set, &image), CV_OK);
        images.emplace_back(image);
        return image;
    }

    std::vector<uint8_t> Frame(const std::function<void(Graphics&)>& draw)
    {
        BeginFrame(kBlack);
        {
            // The inner block ends the life of g before EndFrame.
            Graphics g(render.get());
            draw(g);
        }
        EndFrame();
        return ScreenPixels();
    }

    // The same layers under two paths: packed goes through PackAtlases, plain never does and
    // serves as the reference.
    LayerSet packed{L"packed/"}, plain{L"plain/"};
    std::vector<std::wstring> names;
    // Holds the result of packing. While it lives, the packed pictures stay loaded even if no
    // image uses them.
    std::vector<std::pair<std::wstring, resource::ResPtr<resource::ResourceTexture>>> entries;
    std::vector<std::unique_ptr<Image>> images;
};

// Prints channels in buffer order. The casts to int are needed because a stream would write
// uint8_t as characters.
std::string Where(int x, int y, const uint8_t* got, const uint8_t* want)
{
    std::ostringstream s;
    s << "pixel (" << x << ", " << y << "): (" << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << ","
      << int(got[3]) << ") want (" << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
      << int(want[3]) << ")";
    return s.str();
}

TEST_F(AtlasGL, PicturesShareOneTextureAndKeepTheirOwnOpacity)
{
    entries = resource::ResourceTexture::PackAtlases(render.get(), &packed, names);
    std::set<std::wstring> made;
    for (const auto& [name, entry] : entries)
        made.insert(name);
    // Compared as a set, so the order in which packing returns its entries does not matter.
    EXPECT_EQ(made, (std::set<std::wstring>{L"dots", L"wide", L"tall", L"big", L"solid"}));

    std::set<Texture*> textures;
    for (const Layer& l : kLayers)
    {
        SCOPED_TRACE(std::string(l.name, l.name + std::wcslen(l.name)));
        Image* atlas = Take(packed, l.name);
        Image* own = Take(plain, l.name);
        ASSERT_TRUE(atlas && own && atlas->GetTexture());
        EXPECT_EQ(atlas->GetWidth(), own->GetWidth());
        EXPECT_EQ(atlas->GetHeight(), own->GetHeight());
        EXPECT_EQ(atlas->GetResource()->x, 3) << "the record's place stays";
        // The left side asks the image and not its texture, since the page is shared with
        // translucent pictures.
        EXPECT_EQ(atlas->IsOpaque(), own->GetTexture()->IsOpaque()) << "opaque pictures draw without blending";
        // Runs one texel past each side, so a 5 x 5 picture is probed at 49 points. Points outside
        // must answer as they do for a separate texture, even though the page may hold other
        // texels there.
        for (int y = -1; y <= own->GetHeight(); ++y)
            for (int x = -1; x <= own->GetWidth(); ++x)
                ASSERT_EQ(atlas->IsPointVisible(x, y), own->IsPointVisible(x, y)) << x << ", " << y;
        textures.insert(atlas->GetTexture());
    }
    // All five pictures fit on one page.
    EXPECT_EQ(textures.size(), 1u);
}

// An opaque entry spares the device its blending as a picture of its own does; a translucent
// one on the same page blends, and so does the opaque one when faded.
TEST(AtlasFake, OpaqueEntriesDrawWithoutBlendingAndTranslucentOnesWithIt)
{
    FakeRender fake;
    ASSERT_EQ(fake.InitDefault(), CV_OK);
    fake.maskTextures = true;
    LayerSet set{L"fake/"};
    set.Add(L"solid", Pattern(7, 6, true));
    set.Add(L"dots", Pattern(5, 5, false));
    // Declared after fake and set, so it is destroyed before them. It also keeps the page loaded
    // between the cases, which makes comparing the page pointer below meaningful.
    auto entries = resource::ResourceTexture::PackAtlases(&fake, &set, {L"solid", L"dots"});
    ASSERT_EQ(entries.size(), 2u);
    struct Case
    {
        const wchar_t* name;
        float alpha;
        uint32_t wantBlend;
    };
    const Case cases[] = {
        {L"solid", 1, BLEND_NONE},
        {L"dots", 1, BLEND_ALPHA},
        {L"solid", 0.5f, BLEND_ALPHA},
    };
    Texture* page = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)) + " at " + std::to_string(c.alpha));
        Image* raw = nullptr;
        ASSERT_EQ(fake.CreateImage(c.name, &set, &raw), CV_OK);
        std::unique_ptr<Image> image(raw);
        // Proves that the image came from the packed entry and not from a fresh load.
        ASSERT_TRUE(image->GetResource()->GetAtlas());
        EXPECT_TRUE(page == nullptr || page == image->GetTexture()) << "one page for both";
        page = image->GetTexture();
        // Drops the draws of the previous case, so the count of one below belongs to this picture.
        fake.draws.clear();
        ASSERT_EQ(fake.BeginScene(), CV_OK);
        {
            Graphics g(&fake);
            g.SetColor(1, 1, 1, c.alpha);
            g.DrawImage(image.get()).Translate2D(10, 20);
        }
        ASSERT_EQ(fake.EndScene(), CV_OK);
        ASSERT_EQ(fake.ExecuteCommandBuffer(), CV_OK);
        ASSERT_EQ(fake.draws.size(), 1u);
        EXPECT_EQ(fake.draws[0].blend, c.wantBlend);
        // Moving by whole pixels without scaling needs no filtering.
        EXPECT_EQ(fake.draws[0].sampling, SAMPLING_EXACT);
    }
}

// The same frames from packed and from own textures: texel for texel at 1:1, and within the
// rounding of filtering when scaled or turned (the border copies keep neighbours from bleeding in).
TEST_F(AtlasGL, PicturesDrawTheSamePixelsAsFromTexturesOfTheirOwn)
{
    entries = resource::ResourceTexture::PackAtlases(render.get(), &packed, names);
    ASSERT_FALSE(entries.empty());
    struct Case
    {
        const char* what;
        std::function<void(Graphics&, Image*, float x, float y)> draw;
        // Largest difference allowed per channel: 0 where texels land on whole pixels, 2 where
        // filtering rounds.
        int tolerance;
    };
    const Case cases[] = {
        {"1:1", [](Graphics& g, Image* i, float x, float y) { g.DrawImage(i).Translate2D(x, y); }, 0},
        {"scaled up", [](Graphics& g, Image* i, float x, float y) { g.DrawImage(i).Translate2D(x, y).Scale2D(2.5f); },
         2},
        {"scaled down",
         [](Graphics& g, Image* i, float x, float y) { g.DrawImage(i).Translate2D(x, y).Scale2D(0.6f); }, 2},
        {"turned", [](Graphics& g, Image* i, float x, float y) { g.DrawImage(i).Translate2D(x, y).Rotate2D(0.4f); },
         2},
        {"part of it",
         [](Graphics& g, Image* i, float x, float y)
         { g.DrawImagePart(i, 1, 1, float(i->GetWidth() - 1), float(i->GetHeight() - 1)).Translate2D(x, y); },
         0},
    };
    // Borrowed pointers; images owns the pictures.
    std::map<std::wstring, Image*> fromAtlas, fromOwn;
    for (const std::wstring& name : names)
    {
        fromAtlas[name] = Take(packed, name);
        fromOwn[name] = Take(plain, name);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto drawAll = [&](const std::map<std::wstring, Image*>& set)
        {
            return Frame(
                [&](Graphics& g)
                {
                    // Pictures start 50 apart, so some overlap: at 1:1 "big" covers 152 to 216 and
                    // "solid" starts at 202. Both frames draw in the order of names, so the
                    // overlaps come out alike.
                    float x = 2;
                    for (const std::wstring& name : names)
                    {
                        c.draw(g, set.at(name), x, 10);
                        x += 50;
                    }
                });
        };
        const std::vector<uint8_t> want = drawAll(fromOwn), got = drawAll(fromAtlas);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* g = &got[(size_t(y) * size_t(width) + size_t(x)) * 4];
                const uint8_t* w = &want[(size_t(y) * size_t(width) + size_t(x)) * 4];
                bool same = true;
                for (int k = 0; k < 4; ++k)
                    same = same && std::abs(int(g[k]) - int(w[k])) <= c.tolerance;
                // Counts each wrong pixel but describes only the first five; the check after the
                // loop reports the total.
                if (!same && ++wrong <= 5)
                    ADD_FAILURE() << Where(x, y, g, w);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Follows lifetimes: a picture loaded before packing, one taken from the atlas, then release of
// the entries before the images.
TEST_F(AtlasGL, LoadedPicturesStayAndTheAtlasGoesWithItsLastPicture)
{
    Image* early = Take(packed, L"dots");
    ASSERT_TRUE(early && early->GetTexture());
    Texture* own = early->GetTexture();
    entries = resource::ResourceTexture::PackAtlases(render.get(), &packed, names);
    for (const auto& [name, entry] : entries)
        EXPECT_NE(name, L"dots") << "a picture already loaded keeps its texture";
    EXPECT_EQ(early->GetTexture(), own);
    // Packing again finds everything loaded.
    EXPECT_TRUE(resource::ResourceTexture::PackAtlases(render.get(), &packed, names).empty());

    Image* wide = Take(packed, L"wide");
    ASSERT_TRUE(wide && wide->GetResource()->GetAtlas());
    // From here only the taken image keeps its entry and page alive.
    entries.clear();
    EXPECT_TRUE(wide->GetTexture()) << "a taken picture holds its atlas";
    // Leaves early and wide dangling, so neither may be used below. The resource manager and the
    // renderer must both end up empty.
    images.clear();
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceTexture>(), 0u);
    EXPECT_TRUE(render->GetTextures().empty());
}

TEST_F(AtlasGL, NothingToPackOrNothingThatDecodes)
{
    // No names, no renderer or no container each give an empty result.
    EXPECT_TRUE(resource::ResourceTexture::PackAtlases(render.get(), &packed, {}).empty());
    EXPECT_TRUE(resource::ResourceTexture::PackAtlases(nullptr, &packed, names).empty());
    EXPECT_TRUE(resource::ResourceTexture::PackAtlases(render.get(), nullptr, names).empty());
    // Missing names, an entry with no pixels and one too large for a page.
    packed.pixels.erase(L"dots");
    // As wide as a whole page, which already counts as too large.
    packed.Add(L"huge", Pattern(resource::ResourceTexture::kAtlasPageSize, 2, false));
    // "nothing" has no record, "dots" has a record but no stream, and "huge" does not fit, so
    // "wide" alone is packed. One bad name must not stop the others.
    entries = resource::ResourceTexture::PackAtlases(render.get(), &packed, {L"nothing", L"dots", L"huge", L"wide"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, L"wide");
    // A count of two also shows that the rejected names left no resource behind.
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceTexture>(), 2u)
        << "the entry and its page only";
}

} // namespace
} // namespace render::test
