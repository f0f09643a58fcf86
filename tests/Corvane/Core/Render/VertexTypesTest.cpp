/*
 * Checks the descriptions of the vertex structures, and the moving of vertices in place with the
 * help of such a description. RegisterVertexTypes fills tables that belong to Render as a class,
 * where the id of a layout is also its index. The tables outlast a single test, and registering
 * again must not add to them, so the tests that read them directly call it themselves.
 * TransformVertices gets raw vertices together with a description, so an offset or stride that
 * does not fit the structure would change the wrong bytes.
 */
#include "Corvane/Core/Render/Render.h"
#include "Platform/OpenGL/OpenGL.h"

#include <gtest/gtest.h>

namespace render
{
namespace
{

TEST(VertexTypes, RegistryHoldsTheThreeLayoutsById)
{
    RegisterVertexTypes();
    RegisterVertexTypes(); // a second call registers nothing new
    const auto& infos = Render::GetVertexTypeInfoVec();
    // Asserted before the loop because the ids are used as indices into both tables.
    ASSERT_EQ(infos.size(), 3u);
    ASSERT_EQ(Render::GetBufferDoubleCacheCreatorCont().size(), 3u);
    for (uint32_t id = 0; id < 3; ++id)
    {
        EXPECT_EQ(infos[id].id, id);
        EXPECT_NE(Render::GetBufferDoubleCacheCreatorCont()[id], nullptr);
    }
    // Compares addresses: the template has to return the registered entry itself and not an equal
    // copy.
    EXPECT_EQ(&GetVertexTypeInfo<SVertexRT>(), &infos[2]);
}

// Expected values for one member of a vertex structure. Offset and size are in bytes, while
// elementCount counts values of elementType: two GL_FLOAT make a size of 8.
struct Component
{
    const char* name;
    uint32_t offset, size, usage, elementCount, elementType;
};

// Expected values for one layout; id picks the registered description to compare with.
struct Layout
{
    uint32_t id, first, added, stride;
    std::vector<Component> components;
    std::vector<std::pair<uint32_t, uint32_t>> texCoordSets; // element count, offset
};

TEST(VertexTypes, DescriptionsMatchTheStructures)
{
    RegisterVertexTypes();
    // Components follow each other without gaps, so each offset is the sum of the sizes before it
    // and the stride is the sum of them all: 16 + 4 + 4 + 8 = 32 for the first layout. A change to
    // a vertex structure has to be repeated here.
    const Layout layouts[] = {
        {0,
         40960,
         10240,
         32,
         {{"pos", 0, 16, 1, 4, GL_FLOAT},
          {"diff", 16, 4, 3, 4, GL_UNSIGNED_BYTE},
          {"spec", 20, 4, 4, 4, GL_UNSIGNED_BYTE},
          {"tutv", 24, 8, 5, 2, GL_FLOAT}},
         {{2, 24}}},
        {1, 5120, 1024, 16, {{"pos", 0, 12, 0, 3, GL_FLOAT}, {"diff", 12, 4, 3, 4, GL_UNSIGNED_BYTE}}, {}},
        {2, 0, 0, 24, {{"pos", 0, 16, 1, 4, GL_FLOAT}, {"tutv", 16, 8, 5, 2, GL_FLOAT}}, {{2, 16}}},
    };
    for (const Layout& want : layouts)
    {
        SCOPED_TRACE(want.id);
        const tagVertexTypeInfo& info = Render::GetVertexTypeInfoVec()[want.id];
        EXPECT_EQ(info.firstCacheSize, want.first);
        EXPECT_EQ(info.addedCacheSize, want.added);
        EXPECT_EQ(info.stride, want.stride);
        // Stops the test on a different length, since the loop indexes both lists.
        ASSERT_EQ(info.components.size(), want.components.size());
        for (size_t i = 0; i < want.components.size(); ++i)
        {
            const tagVertexVarInfo& c = info.components[i];
            EXPECT_EQ(c.name, want.components[i].name);
            EXPECT_EQ(c.offset, want.components[i].offset);
            EXPECT_EQ(c.size, want.components[i].size);
            EXPECT_EQ(c.usage, want.components[i].usage);
            EXPECT_EQ(c.elementCount, want.components[i].elementCount);
            EXPECT_EQ(c.elementType, want.components[i].elementType);
        }
        // The position is also kept outside the component list and must agree with the first
        // component there. Its usage is 1 for the four-float positions and 0 for the three-float
        // one.
        EXPECT_EQ(info.position.name, "pos");
        EXPECT_EQ(info.position.usage, want.components[0].usage);
        ASSERT_EQ(info.texCoordSets.size(), want.texCoordSets.size());
        for (size_t i = 0; i < want.texCoordSets.size(); ++i)
        {
            EXPECT_EQ(info.texCoordSets[i].elementCount, want.texCoordSets[i].first);
            EXPECT_EQ(info.texCoordSets[i].offset, want.texCoordSets[i].second);
        }
    }
}

TEST(VertexTypes, ColourBytesAreRedGreenBlueAlphaInMemory)
{
    SVertex2D v{};
    // Red sits in the lowest byte, which comes first in memory on a little-endian machine.
    v.diffuse = 0x11u | 0x22u << 8 | 0x33u << 16 | 0x44u << 24;
    // The diffuse colour starts at byte 16, after the four floats of the position.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&v) + 16;
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
}

} // namespace
} // namespace render

namespace render
{
namespace
{

TEST(TransformVertices, ComponentAndMatrixForms)
{
    // Each case builds its transform with a lambda that captures nothing, which is what lets it
    // convert to a plain function pointer.
    struct Case
    {
        const char* name;
        void (*build)(math::Transform3D&);
        math::Point3 in, out;
    } cases[] = {
        {"tiny translation is skipped",
         [](math::Transform3D& t) { t.Translate(0.0001f, 0, 0); },
         {1, 1, 0},
         {1, 1, 0}},
        {"small translation moves",
         [](math::Transform3D& t) { t.Translate(0.001f, 0, 0); },
         {1, 1, 0},
         {1.001f, 1, 0}},
        {"translate, scale, post-translate",
         [](math::Transform3D& t)
         {
             // The steps apply in the order they are called: x = (1 + 10) * 2 + 1 = 23 and y = (1
             // + 0) * 2 + 1 = 3. Another order would give other numbers.
             t.Translate(10, 0, 0);
             t.Scale(2, 2, 1);
             t.Translate(1, 1, 0);
         },
         {1, 1, 0},
         {23, 3, 0}},
        {"rotation goes through the matrix",
         [](math::Transform3D& t) { t.RotateDeg(0, 0, 90); },
         {1, 0, 0},
         {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        math::Transform3D t;
        c.build(t);
        // Two equal vertices, so that the step from one to the next is tested along with the
        // arithmetic.
        SVertex2D v[2] = {};
        for (SVertex2D& x : v)
        {
            x.x = c.in.x;
            x.y = c.in.y;
            x.z = c.in.z;
            // Marker values next to the three floats that may change; a write beyond them would
            // show up here or in u.
            x.w = 7;
            x.u = 0.5f;
        }
        TransformVertices(v, GetVertexTypeInfo<SVertex2D>(), 2, t);
        // Sends the same point through the full matrix, to compare with what TransformVertices
        // did. For the quarter turn both must take (1, 0, 0) to y = 1.
        math::Point3 viaMatrix = c.in;
        t.GetMatrix().TransformPoint(viaMatrix);
        for (const SVertex2D& x : v)
        {
            EXPECT_NEAR(x.x, c.out.x, 1e-4f);
            EXPECT_NEAR(x.y, c.out.y, 1e-4f);
            EXPECT_NEAR(x.z, c.out.z, 1e-4f);
            EXPECT_EQ(x.w, 7); // only the first three floats change
            EXPECT_EQ(x.u, 0.5f);
            EXPECT_NEAR(x.y, viaMatrix.y, 1e-4f);
        }
    }
}

TEST(TransformVertices, GeomPositionsStepByTheirStride)
{
    math::Transform3D t;
    t.Translate(5, 0, 0);
    // The fourth value is the colour, which follows directly after x, y and z. With a stride of 16
    // the third vertex starts at byte 32, so a wrong step would miss its x or damage a colour.
    SVertexGeom v[3] = {{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 3}};
    TransformVertices(v, GetVertexTypeInfo<SVertexGeom>(), 3, t);
    EXPECT_EQ(v[0].x, 5);
    // 2 + 5 = 7, which shows that the last vertex was reached.
    EXPECT_EQ(v[2].x, 7);
    EXPECT_EQ(v[2].diffuse, 3u);
}

} // namespace
} // namespace render
