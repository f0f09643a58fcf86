/*
 * Checks the renderer's core on FakeRender: projections, settings taken at Init, the rules by
 * which ApplyState and SetTarget accept values, the reset at BeginScene, default shaders, render
 * targets and the release of resources. State is seen in two records: the requested one, which
 * changes as soon as a state is accepted, and the applied one. Each test creates its own renderer,
 * so nothing carries over except the static failure switch of FakeTexture, which its test sets
 * back.
 */
#include "Corvane/Core/Render/Image.h"
#include "Support/FakeRender.h"

#include <cmath>
#include <gtest/gtest.h>

namespace render::test
{
namespace
{

TEST(RenderCore, OrthoProjection)
{
    math::Matrix4 m;
    MakeOrthoProjection(1024, 768, false, m);
    // Maps pixels to the range -1 to 1, with the translation in elements 12 to 14. For the screen,
    // y runs downwards: y = 0 gives 1 and y = 768 gives -768 * 2 / 768 + 1 = -1.
    const float screen[16] = {2.0f / 1024, 0, 0, 0, 0, -2.0f / 768, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m[i], screen[i]) << i;
    MakeOrthoProjection(256, 128, true, m);
    // Flipped, y runs the other way: 0 gives -1 and 128 gives 1. Both the scale and the
    // translation of y change sign.
    const float flipped[16] = {2.0f / 256, 0, 0, 0, 0, 2.0f / 128, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m[i], flipped[i]) << i;
}

TEST(RenderCore, InitTakesProjectionAndLogicalMapping)
{
    FakeRender own;
    tagRenderSettings settings;
    settings.width = 800;
    settings.height = 600;
    settings.logicalXScale = 0.5f;
    settings.logicalYOffset = 3;
    ASSERT_EQ(own.Init(nullptr, settings), CV_OK);
    EXPECT_FLOAT_EQ(own.GetProjection().m[0], 2.0f / 800);
    EXPECT_FLOAT_EQ(own.GetProjection().m[5], -2.0f / 600);
    EXPECT_EQ(own.GetRequestedState().targetInfo.xScale, 0.5f);
    EXPECT_EQ(own.GetRequestedState().targetInfo.yOffset, 3.0f);
    EXPECT_EQ(own.GetAppliedState().targetInfo.xScale, 0.5f);

    FakeRender given;
    // Makes Init take the projection from the settings instead of building one from width and
    // height; the 42 is a value that no computed projection here would have.
    settings.ownProjection = false;
    settings.projection.m[0] = 42;
    ASSERT_EQ(given.Init(nullptr, settings), CV_OK);
    EXPECT_EQ(given.GetProjection().m[0], 42);
}

TEST(RenderCore, StateRecordResetValue)
{
    // The scales and auxValue start at 1, not 0, so clearing the record's bytes would not give the
    // same state.
    const tagRenderState s;
    EXPECT_EQ(s.targetInfo.target, nullptr);
    EXPECT_EQ(s.targetInfo.xScale, 1);
    EXPECT_EQ(s.targetInfo.yScale, 1);
    EXPECT_EQ(s.blendMode, 0u);
    EXPECT_FALSE(s.scissorEnabled);
    EXPECT_FALSE(s.auxEnabled);
    EXPECT_EQ(s.auxValue, 1);
}

// A new renderer for each test, so the requested state starts from its reset values.
class ApplyStateTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(render.InitDefault(), CV_OK); }
    FakeRender render;
};

TEST_F(ApplyStateTest, SameRecordReturnsAtOnceUnlessForced)
{
    tagRenderState s;
    s.blendMode = BLEND_ALPHA;
    ASSERT_EQ(render.ApplyState(&s, false), CV_OK);
    EXPECT_EQ(render.GetRequestedState().blendMode, 1u);
    // Changes the record that was applied last. ApplyState recognises the object and does not
    // compare its contents, so the new mode goes unnoticed until the call is forced. Code that
    // reuses a record has to force it.
    s.blendMode = BLEND_ADDITIVE;
    ASSERT_EQ(render.ApplyState(&s, false), CV_OK);
    EXPECT_EQ(render.GetRequestedState().blendMode, 1u);
    ASSERT_EQ(render.ApplyState(&s, true), CV_OK);
    EXPECT_EQ(render.GetRequestedState().blendMode, 2u);
}

TEST_F(ApplyStateTest, TargetInfoIsTakenOnlyWithANewTarget)
{
    Texture* t = nullptr;
    render.CreateTexture(&t);
    tagRenderState s;
    // Even a forced call leaves the scale alone here: the target information is taken as a whole,
    // and just when the target differs from the requested one.
    s.targetInfo.xScale = 7; // same (null) target: scale not taken
    ASSERT_EQ(render.ApplyState(&s, true), CV_OK);
    EXPECT_EQ(render.GetRequestedState().targetInfo.xScale, 1);
    s.targetInfo.target = t;
    ASSERT_EQ(render.ApplyState(&s, true), CV_OK);
    EXPECT_EQ(render.GetRequestedState().targetInfo.xScale, 7);

    // SetTarget follows the same rule: with t already set, yScale 9 is ignored, and the change to
    // null then brings it in.
    tagRenderTargetInfo info;
    info.target = t;
    info.yScale = 9;
    ASSERT_EQ(render.SetTarget(info), CV_OK);
    EXPECT_EQ(render.GetRequestedState().targetInfo.yScale, 1); // same target
    info.target = nullptr;
    ASSERT_EQ(render.SetTarget(info), CV_OK);
    EXPECT_EQ(render.GetRequestedState().targetInfo.yScale, 9);
    // The caller owns the texture and deletes it after the requested target has gone back to null.
    delete t;
}

TEST_F(ApplyStateTest, DisabledScissorAndAuxValuesAreNotCopied)
{
    // Both values are set while their flags are off, so the requested state keeps 0 and 1. Turning
    // the flags on brings in the same values.
    tagRenderState s;
    s.scissorRect[0] = 5;
    s.auxValue = 9;
    ASSERT_EQ(render.ApplyState(&s, true), CV_OK);
    EXPECT_EQ(render.GetRequestedState().scissorRect[0], 0);
    EXPECT_EQ(render.GetRequestedState().auxValue, 1);
    s.scissorEnabled = true;
    s.auxEnabled = true;
    ASSERT_EQ(render.ApplyState(&s, true), CV_OK);
    EXPECT_EQ(render.GetRequestedState().scissorRect[0], 5);
    EXPECT_EQ(render.GetRequestedState().auxValue, 9);
}

TEST_F(ApplyStateTest, BeginSceneResetsToTheScreen)
{
    tagRenderState s;
    s.shader = render.GetGeomShader()->GetImpl();
    s.vertexBuffer = render.GetVertexCache<SVertexGeom>()->GetPrimary()->GetImpl();
    s.blendMode = BLEND_ALPHA;
    ASSERT_EQ(render.BeginScene(), CV_OK);
    ASSERT_EQ(render.ApplyState(&s, false), CV_OK);
    // A draw is needed here: replaying it applies the shader and clears its changed flag, which
    // gives the check after the next BeginScene something to show.
    ASSERT_EQ(render.DrawPrimitive(PRIMITIVE_TRIANGLE_LIST, 0, 1), CV_OK);
    ASSERT_EQ(render.EndScene(), CV_OK);
    ASSERT_EQ(render.ExecuteCommandBuffer(), CV_OK);
    EXPECT_FALSE(s.shader->IsChanged());
    const int resets = render.resets;
    ASSERT_EQ(render.BeginScene(), CV_OK);
    EXPECT_EQ(render.resets, resets + 1);
    EXPECT_TRUE(s.shader->IsChanged()); // its variables are recorded again
    // Both records are reset: the applied one no longer names the shader, and the requested blend
    // mode is back at 0.
    EXPECT_EQ(render.GetAppliedState().shader, nullptr);
    EXPECT_EQ(render.GetRequestedState().blendMode, 0u);
    // The same record object is taken again after the reset.
    ASSERT_EQ(render.ApplyState(&s, false), CV_OK);
    EXPECT_EQ(render.GetRequestedState().blendMode, 1u);
    ASSERT_EQ(render.EndScene(), CV_OK);
    render.ExecuteCommandBuffer();
}

TEST(RenderCore, DefaultShadersAreNonOwningHandles)
{
    FakeRender render;
    ASSERT_EQ(render.InitDefault(), CV_OK);
    // One handle is used for all three shaders. Releasing it, or giving it another shader, must
    // not unload the one it held, since the renderer keeps ownership.
    resource::ResPtr<Shader> handle;
    ASSERT_EQ(render.GetDefaultTexturedShader(handle), CV_OK);
    EXPECT_EQ(handle.Get(), render.GetTexturedShader());
    ASSERT_EQ(render.GetDefaultGeomShader(handle), CV_OK);
    EXPECT_EQ(handle.Get(), render.GetGeomShader());
    handle.Release();
    EXPECT_TRUE(render.GetGeomShader()->IsLoaded());
    ASSERT_EQ(render.GetDefaultTintShader(handle), CV_OK);
    EXPECT_EQ(handle.Get(), render.GetTintShader());
    // Still the three shaders from InitDefault: asking for a handle creates no further one.
    EXPECT_EQ(render.GetShaderImpls().size(), 3u);
}

TEST(RenderCore, RenderTargetCreation)
{
    FakeRender render;
    ASSERT_EQ(render.InitDefault(), CV_OK);
    RenderTarget* target = nullptr;
    ASSERT_EQ(render.CreateRenderTarget(64, 32, &target, true), CV_OK);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetWidth(), 64);
    EXPECT_EQ(target->GetHeight(), 32);
    // With the last argument true, the target gets the flipped projection for its own size: y
    // scale 2 / 32 and translation -1.
    EXPECT_FLOAT_EQ(target->GetProjection().m[5], 2.0f / 32);
    EXPECT_FLOAT_EQ(target->GetProjection().m[13], -1.0f);
    // The target's texture is entered in the renderer's list, and deleting the target takes it out
    // again.
    EXPECT_EQ(render.GetTextures().size(), 1u);
    delete target;
    EXPECT_TRUE(render.GetTextures().empty());

    RenderTarget* plain = nullptr;
    ASSERT_EQ(render.CreateRenderTarget(8, 8, &plain, false), CV_OK);
    EXPECT_EQ(plain->GetProjection().m[5], 1.0f); // identity
    delete plain;

    // A static switch that affects every FakeTexture, so it is turned off right after the call,
    // before the remaining checks.
    FakeTexture::failTarget = true;
    RenderTarget* failed = nullptr;
    EXPECT_EQ(render.CreateRenderTarget(8, 8, &failed, true), CV_FAIL);
    FakeTexture::failTarget = false;
    // On failure, the output pointer stays null and the texture begun for the target is gone from
    // the list, so the caller has nothing to clean up.
    EXPECT_EQ(failed, nullptr);
    EXPECT_TRUE(render.GetTextures().empty());
}

TEST(RenderCore, ReleaseResourcesEmptiesTheRegistries)
{
    auto render = std::make_unique<FakeRender>();
    ASSERT_EQ(render->InitDefault(), CV_OK);
    // Confirms that InitDefault created buffers; without any, the destruction below would have
    // nothing to release and prove little.
    EXPECT_FALSE(render->GetBuffers().empty());
    // The destructor releases everything while the renderer still exists; ASan checks the rest.
    render.reset();
}

} // namespace
} // namespace render::test
