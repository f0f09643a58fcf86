/*
 * Loads mesh libraries from fixture files and draws their pieces on a fake renderer that records
 * what reaches the device. The loading tests look at how pieces are cut out of the library's
 * shared arrays, how pictures are shared, and how a bad file is refused. The drawing tests then
 * follow one piece from its layer's settings through Graphics into the recorded vertices, indices
 * and shader. Teardown counts libraries and pictures, so a handle that outlives its test fails it.
 */
#include "Corvane/Core/Animation/MeshLWLayer.h"
#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Shader.h"

#include "AnimTestSupport.h"
#include "Corvane/Core/Layer/LayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace animation::test
{
namespace
{

using lightwave::MeshLibrary;
using lightwave::MeshLW;

class MeshLibraries : public layer::test::FakeFrame
{
protected:
    // Runs after the test body's locals are destroyed, so handles held there are already gone. A
    // handle kept in a fixture member has to be released before this.
    void TearDown() override
    {
        EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<MeshLibrary>(), 0u);
        EXPECT_TRUE(render.GetTextures().empty()) << "every picture released";
    }
    // The fake renderer is set before the load, so the pictures are made on it and can be counted
    // there.
    resource::ResPtr<MeshLibrary> Load(const char* name, CVResultEnum* r)
    {
        return LoadFixture<MeshLibrary>(name, &render, r);
    }
};

TEST_F(MeshLibraries, PiecesAreRebasedFlippedAndShareTheirPictures)
{
    CVResultEnum r;
    for (const char* name : {"v2011.lib", "v2012.lib"})
    {
        SCOPED_TRACE(name);
        resource::ResPtr<MeshLibrary> lib = Load(name, &r);
        ASSERT_EQ(r, CV_OK);
        MeshLW* tri = lib->FindMesh("tri");
        ASSERT_NE(tri, nullptr);
        ASSERT_EQ(tri->mesh.indexCount, 3u);
        ASSERT_EQ(tri->mesh.vertexCount, 3u);
        EXPECT_FALSE(tri->mesh.ownsArrays);
        // Vertex start 10, stored indices 11, 12, 13: the piece's own vertices 0, 1, 2.
        for (uint16_t i = 0; i < 3; ++i)
        {
            // A stored index counts from one and over the whole library: 11 less one, less the
            // vertex start of 10, gives 0.
            EXPECT_EQ(tri->mesh.indices[i], i);
            const render::SVertex2D& v = tri->mesh.vertices[i];
            EXPECT_EQ(v.x, 10.0f + i);
            EXPECT_EQ(v.w, 1.0f);
            // The flip is 1 - v, so a stored 0.25 gives 0.75.
            EXPECT_EQ(v.v, 0.75f) << "v is flipped";
            EXPECT_EQ(v.u, 0.5f);
            EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
            EXPECT_EQ(v.specular, 0xFFFFFFFFu);
        }
        // The piece has no arrays of its own, so its vertices are valid just as long as the
        // library is; a layer drawing it needs the library kept loaded.
        EXPECT_EQ(tri->mesh.vertices, lib->GetVertices() + 10) << "the piece points into the library";
        EXPECT_NE(tri->texture, nullptr);
        EXPECT_EQ(lib->FindMesh("absent"), nullptr);
    }

    resource::ResPtr<MeshLibrary> cards = Load("cards.lib", &r);
    ASSERT_EQ(r, CV_OK);
    ASSERT_EQ(cards->GetMeshes().size(), 4u);
    // Four pieces but three pictures, since A and C name the same one.
    EXPECT_EQ(cards->GetTextures().size(), 3u);
    EXPECT_EQ(cards->FindMesh("A")->texture, cards->FindMesh("C")->texture) << "one picture for one name";
    EXPECT_NE(cards->FindMesh("A")->texture, cards->FindMesh("B")->texture);
    EXPECT_EQ(cards->FindMesh("B")->mesh.indices[5], 3u);
    EXPECT_EQ(render.GetTextures().size(), 3u);
}

TEST_F(MeshLibraries, BadFilesFailTheLoadWithOneLogLine)
{
    struct Case
    {
        const char* file;
        // For a fault inside a piece this is the piece's number and name, so the log leads
        // straight to it.
        const char* logged; // text the log line holds besides the file name
    };
    const Case cases[] = {
        {"v2013.lib", "version"},
        {"vertex_range.lib", "piece 0 'tri'"},
        {"index_range.lib", "piece 0 'tri'"},
        {"bad_index.lib", "piece 0 'tri'"},
        {"below_start.lib", "piece 0 'tri'"},
        {"huge_indices.lib", "counts"},
        {"huge_meshes.lib", "counts"},
        {"absent.lib", "not found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // A new capture for each file, made before the load, so the count of one entry below
        // belongs to this file alone.
        LogCapture log;
        CVResultEnum r;
        resource::ResPtr<MeshLibrary> lib = Load(c.file, &r);
        EXPECT_EQ(r, CV_FAIL);
        EXPECT_FALSE(lib->IsLoaded());
        // A load that fails part way must not leave the pieces or pictures it had already made.
        EXPECT_TRUE(lib->GetMeshes().empty());
        EXPECT_TRUE(lib->GetTextures().empty());
        ASSERT_EQ(log.entries.size(), 1u);
        const std::wstring& line = log.entries[0];
        // The names are plain ASCII, so widening them char by char gives the same text as the wide
        // log line.
        EXPECT_NE(line.find(std::wstring(c.file, c.file + strlen(c.file))), std::wstring::npos);
        EXPECT_NE(line.find(std::wstring(c.logged, c.logged + strlen(c.logged))), std::wstring::npos)
            << std::string(line.begin(), line.end());
    }
    // Every cut of a good file fails too.
    const std::string bytes = FixtureBytes("cards.lib");
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        // The library is read directly from memory here, without the resource manager or a
        // renderer. The longest cut lacks just the last byte of the file.
        base::MemoryStream s = StreamOf(bytes.substr(0, n));
        MeshLibrary lib;
        ASSERT_EQ(lib.Read(&s), CV_FAIL) << n << " bytes";
    }
}

class MeshDraws : public MeshLibraries
{
protected:
    // GoogleTest skips the test body after a fatal failure here, so the draw tests can use the
    // library without checking it again.
    void SetUp() override
    {
        MeshLibraries::SetUp();
        CVResultEnum r;
        cards = Load("cards.lib", &r);
        ASSERT_EQ(r, CV_OK);
    }
    void TearDown() override
    {
        // Has to come before the base teardown, which expects no library and no picture to be
        // left.
        cards.Release();
        MeshLibraries::TearDown();
    }
    // The 16-bit indices the frame's draws were given.
    const uint16_t* RecordedIndices()
    {
        auto* buffer = dynamic_cast<render::test::FakeIndexBuffer*>(render.GetIndexCache16()->GetPrimary()->GetImpl());
        // Points into the fake buffer's own memory and copies nothing, so read it before another
        // frame is drawn.
        return reinterpret_cast<const uint16_t*>(buffer->memory.data());
    }

    resource::ResPtr<MeshLibrary> cards;
};

TEST_F(MeshDraws, VerticesTakeTheLayersTransformColourAndTint)
{
    layer::MeshLWLayer a(cards->FindMesh("A")), b(cards->FindMesh("B"));
    a.SetPosition(100, 50, -1);
    a.SetColor(1.0f, 0.5f, 0.25f);
    a.SetAlpha(0.5f);
    a.SetTint(true, 0.5f);
    b.SetAdditive(true);
    Frame(
        [&](render::Graphics& g)
        {
            EXPECT_EQ(a.DrawSelf(&g), CV_OK);
            EXPECT_EQ(b.DrawSelf(&g), CV_OK);
        });
    ASSERT_EQ(render.draws.size(), 2u);
    // The third vertex of A's quad lies at (10, 10) in the piece. The layer's position moves it to
    // (110, 60), and half a pixel comes off both x and y on the way to the device.
    const render::SVertex2D& corner = render.draws[0].vertices[2];
    EXPECT_FLOAT_EQ(corner.x, 110 - 0.5f);
    EXPECT_FLOAT_EQ(corner.y, 60 - 0.5f);
    // The layer's depth of -1 does not reach the vertex.
    EXPECT_EQ(corner.z, 0.0f);
    EXPECT_EQ(corner.w, 1.0f);
    EXPECT_EQ(corner.u, 1.0f);
    EXPECT_EQ(corner.v, 1.0f);
    EXPECT_EQ(corner.diffuse, render::PackColor({1.0f, 0.5f, 0.25f, 0.5f}));
    // The tint amount is cut to a byte, 0.5 * 255 = 127.5 giving 127, and sits in the second byte;
    // the lowest byte holds the rest, 128. The untinted b below has 0 and 255 by the same rule.
    EXPECT_EQ(corner.specular, 127u * 256 + (255 - 127));
    EXPECT_EQ(render.draws[0].shader, render.GetTintShader()->GetImpl());
    EXPECT_EQ(render.draws[0].blend, uint32_t(render::BLEND_ALPHA));
    EXPECT_EQ(render.draws[1].vertices[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(render.draws[1].vertices[0].specular, 0x000000FFu);
    EXPECT_EQ(render.draws[1].shader, render.GetTexturedShader()->GetImpl());
    EXPECT_EQ(render.draws[1].blend, uint32_t(render::BLEND_ADDITIVE));
    EXPECT_NE(render.draws[0].texture, render.draws[1].texture);
    // Each piece's own indices, moved to where its vertices landed in the frame's cache.
    const uint16_t expected[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    const uint16_t* recorded = RecordedIndices();
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(recorded[i], expected[i]) << i;
    EXPECT_NE(render.log.Joined().find("DrawIndexed(3,2,0,2,0,4)"), std::string::npos) << render.log.Joined();
}

TEST_F(MeshDraws, AFailingDrawPutsTheGraphicsStateBack)
{
    layer::MeshLWLayer a(cards->FindMesh("A"));
    a.SetPosition(5, 5);
    a.SetColor(0.2f, 0.4f, 0.6f);
    a.SetTint(true, 0.75f);
    auto* vertices = dynamic_cast<render::test::FakeVertexBuffer*>(
        render.GetVertexCache<render::SVertex2D>()->GetPrimary()->GetImpl());
    ASSERT_NE(vertices, nullptr);
    // Makes the draw fail after the layer has already put its own transform, colour and tint into
    // the Graphics.
    vertices->failMap = true;
    Frame(
        [&](render::Graphics& g)
        {
            const math::Transform3D outer;
            // The Graphics holds a pointer to the transform, so the check below compares
            // addresses: an equal matrix elsewhere would not do. Tint and colour differ from the
            // layer's, so a value left behind would show.
            g.worldTransform = &outer;
            g.tint = 0.125f;
            g.SetColor(0.9f, 0.8f, 0.7f, 0.6f);
            EXPECT_NE(a.DrawSelf(&g), CV_OK) << "the cache cannot be mapped";
            EXPECT_EQ(g.worldTransform, &outer);
            EXPECT_EQ(g.tint, 0.125f);
            EXPECT_EQ(g.GetShaderMode(), render::SHADER_MODE_MULTIPLY);
            EXPECT_EQ(g.GetColor().r, 0.9f);
            EXPECT_EQ(g.GetColor().a, 0.6f);
        });
    vertices->failMap = false;
    // The failed draw must not reach the device, not even in part, when the frame ends.
    EXPECT_TRUE(render.draws.empty());
}

} // namespace
} // namespace animation::test
