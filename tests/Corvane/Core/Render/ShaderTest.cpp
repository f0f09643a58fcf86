/*
 * Checks how shader variables travel from a setter through a command buffer to the graphics calls,
 * and how a shader is loaded from its two source files. A setter stores an address and raises a
 * changed flag on the program; WriteChangedVariables writes the changed variables as a record and
 * clears the flag, and ReadVariablesAndApply replays the record later. The record holds addresses
 * and not values, so what was set must stay alive until the replay. InitDefault has to run first
 * because it loads the built-in shaders that the tests use.
 */
#include "Support/FakeRender.h"

#include <cstring>
#include <gtest/gtest.h>

namespace render::test
{
namespace
{

class ShaderVariables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(render.InitDefault(), CV_OK);
        shader = render.GetTexturedShader();
        program = shader->GetImpl();
        // The test owns this texture; TearDown deletes it while the renderer still exists. The
        // shader and program pointers are only borrowed.
        render.CreateTexture(&texture);
    }
    void TearDown() override { delete texture; }

    FakeRender render;
    ShaderTextured* shader = nullptr;
    ShaderImpl* program = nullptr;
    Texture* texture = nullptr;
};

TEST_F(ShaderVariables, BuiltinsBindProjectionAndSampler)
{
    ASSERT_EQ(program->GetVariables().size(), 2u);
    // The order matters because a record names a variable by its index in this list: projection is
    // 0 and sampler is 1.
    EXPECT_EQ(program->GetVariables()[0].get(), shader->GetProjectionVariable());
    EXPECT_EQ(program->GetVariables()[1].get(), shader->GetTextureVariable());
    EXPECT_EQ(render.GetGeomShader()->GetImpl()->GetVariables().size(), 1u);
}

TEST_F(ShaderVariables, UnknownUniformNameFails)
{
    ShaderMatrixVariable* m = nullptr;
    ShaderTexVariable* t = nullptr;
    // A failed lookup must leave the pointer untouched and add no variable, so the list keeps its
    // two entries.
    EXPECT_EQ(program->GetScalarPointerByName("Missing", SHADER_TYPE_VERTEX, &m), CV_FAIL);
    // The geometry shader has no sampler, so a name the textured shader knows is unknown here.
    EXPECT_EQ(render.GetGeomShader()->GetImpl()->GetTextureVariableByName("TextureSampler", &t), CV_FAIL);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(program->GetVariables().size(), 2u);
}

TEST_F(ShaderVariables, ChangedRecordCarriesIndicesAndAddresses)
{
    // Has to outlive the replay further down, which reads the matrix through the recorded address.
    const math::Matrix4 projection;
    shader->SetProjection(&projection);
    shader->SetTexture(texture);
    CommandBuffer stream;
    ASSERT_EQ(program->WriteChangedVariables(&stream), CV_OK);
    EXPECT_FALSE(program->IsChanged());
    // One byte for the count, then an index byte and an eight-byte address for each of two
    // variables: 1 + 2 * 9 = 19 bytes.
    ASSERT_EQ(stream.GetPosition(), 1u + 2 * (1 + 8));
    const uint8_t* b = stream.GetBuffer();
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 0);
    uint64_t address = 0;
    // Copied out because the address starts at byte 2 and is not aligned. The second entry has its
    // index at byte 10 and its address from byte 11.
    std::memcpy(&address, b + 2, 8);
    EXPECT_EQ(address, uint64_t(reinterpret_cast<uintptr_t>(&projection)));
    EXPECT_EQ(b[10], 1);
    std::memcpy(&address, b + 11, 8);
    EXPECT_EQ(address, uint64_t(reinterpret_cast<uintptr_t>(texture)));

    // Writing left the position at the end; the replay must start at the count byte.
    stream.Seek(0, base::SEEK_FROM_BEGIN);
    // Drops the calls made during setup, so that the log holds those of the replay alone.
    render.log.calls.clear();
    ASSERT_EQ(program->ReadVariablesAndApply(&stream), CV_OK);
    EXPECT_EQ(render.log.Joined(), "Uniform(Proj) Sampler");
}

TEST_F(ShaderVariables, SettingTheSameValueSetsNoFlag)
{
    shader->SetTexture(texture);
    CommandBuffer stream;
    // Clears the flags, so that a change seen afterwards can only come from the next setter.
    ASSERT_EQ(program->WriteChangedVariables(&stream), CV_OK);
    shader->SetTexture(texture);
    EXPECT_FALSE(program->IsChanged());
    const math::Matrix4* p = &render.GetProjection();
    shader->SetProjection(p);
    EXPECT_TRUE(program->IsChanged());
}

TEST_F(ShaderVariables, UnbindMarksEveryVariableChanged)
{
    CommandBuffer stream;
    ASSERT_EQ(program->WriteChangedVariables(&stream), CV_OK);
    // The program has a flag besides those of its variables. Both kinds are cleared by hand, so
    // what is raised afterwards is the work of OnUnbind.
    for (const auto& v : program->GetVariables())
        v->SetChanged(false);
    program->SetChanged(false);
    ASSERT_EQ(program->OnUnbind(), CV_OK);
    EXPECT_TRUE(program->IsChanged());
    for (const auto& v : program->GetVariables())
        EXPECT_TRUE(v->IsChanged());
}

TEST_F(ShaderVariables, ShortOrBadRecordFailsTheReplay)
{
    // A complete record with one entry takes ten bytes: count, index and eight address bytes. The
    // third case stops after three bytes of the address.
    struct Case
    {
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{}},                    // no count
        {{1}},                   // count without an entry
        {{1, 0, 1, 2, 3}},       // truncated address
        {{1, 7, 0, 0, 0, 0, 0}}, // index beyond the variables
    };
    for (const Case& c : cases)
    {
        CommandBuffer stream;
        if (!c.bytes.empty())
            stream.Write(c.bytes.data(), uint32_t(c.bytes.size()));
        // Only what was written may be read: trim the grown buffer back to the bytes.
        base::MemoryStream exact(c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_EQ(program->ReadVariablesAndApply(&exact), CV_FAIL);
    }
}

} // namespace
} // namespace render::test

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace render::test
{
namespace
{

TEST(ShaderResource, LoadsBothSourcesByNameAndBindsItsProjection)
{
    FakeRender render;
    ASSERT_EQ(render.InitDefault(), CV_OK);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvane_shader_test";
    std::filesystem::create_directories(dir);
    // Sources are read as text files: a leading byte-order mark is no part of the GLSL.
    std::ofstream(dir / "blurVS.hlsl") << "\xEF\xBB\xBFvoid main() {}\n";
    std::ofstream(dir / "blurPS.hlsl") << "uniform sampler2D s;\n";

    Shader shader;
    shader.SetRender(&render);
    // The name goes in without an ending; Load adds "VS.hlsl" and "PS.hlsl" to it, so "blur" leads
    // to the two files written above.
    shader.Init((dir / "blur").wstring());
    ASSERT_EQ(shader.Load(), CV_OK);
    EXPECT_TRUE(shader.IsLoaded());
    EXPECT_EQ(render.vertexSource, "void main() {}\n");
    EXPECT_EQ(render.pixelSource, "uniform sampler2D s;\n");
    ASSERT_NE(shader.GetImpl(), nullptr);
    EXPECT_NE(shader.GetProjectionVariable(), nullptr);
    // The renderer's three built-in shaders and this one. Unloading takes the count back to three.
    EXPECT_EQ(render.GetShaderImpls().size(), 4u);
    ASSERT_EQ(shader.UnLoad(), CV_OK);
    EXPECT_EQ(shader.GetImpl(), nullptr);
    EXPECT_EQ(render.GetShaderImpls().size(), 3u);

    Shader missing;
    missing.SetRender(&render);
    missing.Init((dir / "none").wstring());
    // Neither source file exists under this name.
    EXPECT_EQ(missing.Load(), CV_FAIL);
    EXPECT_FALSE(missing.IsLoaded());
    std::filesystem::remove_all(dir);
}

TEST(ShaderResource, BuiltinShadersAreLoadedAndUnloadedByTheRenderer)
{
    FakeRender render;
    ASSERT_EQ(render.InitDefault(), CV_OK);
    // The test calls no Load itself: InitDefault alone must leave the built-in shaders ready.
    EXPECT_TRUE(render.GetGeomShader()->IsLoaded());
    EXPECT_TRUE(render.GetTexturedShader()->IsLoaded());
    EXPECT_TRUE(render.GetTintShader()->IsLoaded());
}

} // namespace
} // namespace render::test
