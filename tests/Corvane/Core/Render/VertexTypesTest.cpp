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
    ASSERT_EQ(infos.size(), 3u);
    ASSERT_EQ(Render::GetBufferDoubleCacheCreatorCont().size(), 3u);
    for (uint32_t id = 0; id < 3; ++id)
    {
        EXPECT_EQ(infos[id].id, id);
        EXPECT_NE(Render::GetBufferDoubleCacheCreatorCont()[id], nullptr);
    }
    EXPECT_EQ(&GetVertexTypeInfo<SVertexRT>(), &infos[2]);
}

struct Component
{
    const char* name;
    uint32_t offset, size, usage, elementCount, elementType;
};

struct Layout
{
    uint32_t id, first, added, stride;
    std::vector<Component> components;
    std::vector<std::pair<uint32_t, uint32_t>> texCoordSets; // element count, offset
};

TEST(VertexTypes, DescriptionsMatchTheStructures)
{
    RegisterVertexTypes();
    const Layout layouts[] = {
        {0, 40960, 10240, 32,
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
    v.diffuse = 0x11u | 0x22u << 8 | 0x33u << 16 | 0x44u << 24;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&v) + 16;
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
}

} // namespace
} // namespace render
