/*
 * Records frames through the renderer's scene, state and draw calls, replays them on a fake
 * device, and compares the opcodes in the stream and the device calls in the log with what is
 * expected. ApplyState only takes a request; the following draw records the differences from the
 * state recorded before, so an unusable state fails at the draw. List draws that continue one
 * another under an unchanged state become one command. Begin and Finish bracket most frames, and
 * Finish must run before the log or the opcodes are examined.
 */
#include "Support/FakeRender.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace render::test
{
namespace
{

// The new size is 1.5 times the old one if that exceeds the request, otherwise the request plus
// 1024.
TEST(CommandBufferGrowth, GrowsByHalfOrToTheRequestAndNeverShrinks)
{
    struct Case
    {
        uint32_t size, request, expected;
    } cases[] = {
        {0, 4, 1028},       // 1.5 * 0 is not above the request
        {1000, 1200, 1500}, // 1.5 * size wins
        {1000, 1500, 2524}, // equal is not greater: request + 1024
        {1000, 900, 1000},  // never shrinks
    };
    for (const Case& c : cases)
    {
        CommandBuffer fresh;
        // The base class sets the starting size exactly. The buffer's own SetSize would apply the
        // growth rule here too and turn 1000 into 2024.
        fresh.base::MemoryStream::SetSize(c.size, true);
        fresh.SetSize(c.request, true);
        EXPECT_EQ(fresh.GetSize(), c.expected) << c.size << " " << c.request;
    }
}

// The loop writes 20000 bytes, and growth on the way has to carry the earlier values over. The
// seek is needed because reading continues from the current position.
TEST(CommandBufferGrowth, WritesKeepTheContents)
{
    CommandBuffer b;
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_TRUE(b.Put(i));
    b.Seek(0, base::SEEK_FROM_BEGIN);
    for (uint32_t i = 0; i < 5000; ++i)
    {
        uint32_t v = 0;
        ASSERT_TRUE(b.Get(v));
        ASSERT_EQ(v, i);
    }
}

// Two bytes cannot fill a uint32_t, so Get returns false and leaves both the value and the
// position alone. The same bytes can then still be read as a uint16_t.
TEST(CommandBufferGrowth, ShortOperandReadFailsAndConsumesNothing)
{
    CommandBuffer b;
    b.base::MemoryStream::SetSize(2, false);
    uint32_t v = 7;
    EXPECT_FALSE(b.Get(v));
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(b.GetPosition(), 0u);
    uint16_t h = 0;
    EXPECT_TRUE(b.Get(h));
    EXPECT_EQ(b.GetPosition(), 2u);
}

class Recording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The init comes first because the shaders and caches used below are made by it.
        ASSERT_EQ(render.InitDefault(), CV_OK);
        state.shader = render.GetTexturedShader()->GetImpl();
        state.vertexBuffer = render.GetVertexCache<SVertex2D>()->GetPrimary()->GetImpl();
        state.targetInfo.target = nullptr;
        // Set once for the fixture, so the textured program's variable records contain
        // Uniform(Proj) even in tests that set no variable.
        render.GetTexturedShader()->SetProjection(&render.GetProjection());
    }

    // The clear directly follows the scene start, so the opcode lists of frames opened here begin
    // with 1,0.
    void Begin()
    {
        ASSERT_EQ(render.BeginScene(), CV_OK);
        ASSERT_EQ(render.Clear(CLEAR_COLOR, black, 1, 0), CV_OK);
    }

    // Ends, presents and replays the frame, then lists its opcodes. The log is emptied just before
    // the replay, so it holds nothing from recording or from an earlier frame. The closing 18
    // comes from ExecuteCommandBuffer: a stream with nothing recorded lists as 18 alone.
    std::string Finish()
    {
        EXPECT_EQ(render.EndScene(), CV_OK);
        EXPECT_EQ(render.Present(), CV_OK);
        render.log.calls.clear();
        EXPECT_EQ(render.ExecuteCommandBuffer(), CV_OK);
        return OpcodeList(render.GetCommandBuffer());
    }

    // Draws from the caller's state record, forced so that every call takes the record again.
    void Draw(uint32_t type, uint32_t first, uint32_t count)
    {
        ASSERT_EQ(render.ApplyState(&state, true), CV_OK);
        ASSERT_EQ(render.DrawPrimitive(type, first, count), CV_OK);
    }

    // The fake device logs such a draw as type, index size in bytes, first index, primitive count,
    // lowest vertex and vertex count.
    void DrawIndexed(uint32_t first, uint32_t count, uint32_t minIndex, uint32_t vertexCount)
    {
        ASSERT_EQ(render.ApplyState(&state, true), CV_OK);
        ASSERT_EQ(render.DrawIndexedPrimitive(PRIMITIVE_TRIANGLE_LIST, first, count, minIndex, vertexCount),
                  CV_OK);
    }

    // The prefix also matches DrawIndexed, so both kinds of draw are returned, in replay order.
    std::vector<std::string> Draws() const
    {
        std::vector<std::string> out;
        for (const auto& c : render.log.calls)
            if (c.rfind("Draw", 0) == 0)
                out.push_back(c);
        return out;
    }

    FakeRender render;
    tagRenderState state;
    const float black[4] = {0, 0, 0, 1};
};

// The two traces pair up as 1 Begin, 0 Clear, 2 End and 3 Present, while 18 ends the stream
// without a device call. The alpha of 1 in black is logged as 255.
TEST_F(Recording, ClearOnlyFrame)
{
    Begin();
    EXPECT_EQ(Finish(), "1,0,2,3,18");
    EXPECT_EQ(render.log.Joined(), "Begin Clear(1,0,0,0,255) End Present");
}

// A clear acts on the bound target, so opcode 4 has to stand before 0. Begin() is not used here
// because it would clear before the target is set.
TEST_F(Recording, RenderTargetClearRecordsTheTargetFirst)
{
    Texture* target = nullptr;
    ASSERT_EQ(render.CreateTexture(&target), CV_OK);
    ASSERT_EQ(render.BeginScene(), CV_OK);
    tagRenderTargetInfo info;
    info.target = target;
    ASSERT_EQ(render.SetTarget(info), CV_OK);
    ASSERT_EQ(render.Clear(CLEAR_COLOR, black, 1, 0), CV_OK);
    EXPECT_EQ(Finish(), "1,4,0,2,3,18");
    EXPECT_EQ(render.log.Joined(), "Begin Target Clear(1,0,0,0,255) End Present");
    delete target;
}

TEST_F(Recording, ContinuingListDrawsMerge)
{
    // A list draw continues when its first vertex equals the earlier first plus count times
    // vertices per primitive: 0 + 2 * 3 = 6 for triangles, 0 + 3 * 2 = 6 for lines, 5 + 3 = 8 for
    // points. Strips and fans stay apart even when their vertices adjoin, since joining them would
    // add triangles between the two: strips of 4 and 4 vertices give 2 + 2 triangles, one strip of
    // 8 gives 6.
    struct Case
    {
        const char* name;
        uint32_t type, first1, count1, first2, count2;
        std::vector<std::string> draws;
    } cases[] = {
        {"triangles continue", PRIMITIVE_TRIANGLE_LIST, 0, 2, 6, 2, {"Draw(3,0,4)"}},
        {"triangles with a gap", PRIMITIVE_TRIANGLE_LIST, 0, 2, 7, 2, {"Draw(3,0,2)", "Draw(3,7,2)"}},
        {"lines continue", PRIMITIVE_LINE_LIST, 0, 3, 6, 1, {"Draw(1,0,4)"}},
        {"points continue", PRIMITIVE_POINT_LIST, 5, 3, 8, 2, {"Draw(0,5,5)"}},
        {"strips never merge", PRIMITIVE_TRIANGLE_STRIP, 0, 2, 4, 2, {"Draw(4,0,2)", "Draw(4,4,2)"}},
        {"fans never merge", PRIMITIVE_TRIANGLE_FAN, 0, 1, 3, 1, {"Draw(5,0,1)", "Draw(5,3,1)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Begin();
        Draw(c.type, c.first1, c.count1);
        Draw(c.type, c.first2, c.count2);
        Finish();
        EXPECT_EQ(Draws(), c.draws);
    }
}

// Vertex 6 continues the first draw, so the blend mode is all that keeps the two apart.
TEST_F(Recording, StateChangeBetweenDrawsEndsTheMerge)
{
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    state.blendMode = BLEND_ALPHA;
    Draw(PRIMITIVE_TRIANGLE_LIST, 6, 2);
    Finish();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"Draw(3,0,2)", "Draw(3,6,2)"}));
}

TEST_F(Recording, StateUndoneBeforeTheNextDrawRecordsNothingButEndsTheMerge)
{
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    tagRenderState other = state;
    other.blendMode = BLEND_ADDITIVE;
    // This request is replaced before a draw uses it, so its blend mode never reaches the stream.
    // It still ends the merge, although the state of the next draw equals that of the first.
    ASSERT_EQ(render.ApplyState(&other, false), CV_OK);
    Draw(PRIMITIVE_TRIANGLE_LIST, 6, 2);
    Finish();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"Draw(3,0,2)", "Draw(3,6,2)"}));
    for (const auto& c : render.log.calls)
        EXPECT_NE(c, "Blend(2)");
}

// Merging across the clear would move the second draw ahead of it, and the clear would then wipe
// that draw out.
TEST_F(Recording, ClearBetweenContinuingDrawsWritesTheFirstDrawBeforeIt)
{
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    ASSERT_EQ(render.Clear(CLEAR_COLOR, black, 1, 0), CV_OK);
    Draw(PRIMITIVE_TRIANGLE_LIST, 6, 2);
    Finish();
    const auto& calls = render.log.calls;
    const auto first = std::find(calls.begin(), calls.end(), "Draw(3,0,2)");
    ASSERT_NE(first, calls.end());
    // The search starts at the first draw because the frame opens with an identical clear, which a
    // search from the beginning would find instead.
    const auto clear = std::find(first, calls.end(), "Clear(1,0,0,0,255)");
    ASSERT_NE(clear, calls.end());
    EXPECT_NE(std::find(clear, calls.end(), "Draw(3,6,2)"), calls.end());
}

// The draws use vertices 0 to 3, 4 to 7 and 2 alone. The merged one needs lowest vertex 0 and
// count 8, and the third range, lying inside, must not shrink it. Indices continue at 0 + 2 * 3 =
// 6 and 6 + 2 * 3 = 12, and the primitives add up to 5.
TEST_F(Recording, IndexedMergeCoversTheUnionOfVertexRanges)
{
    state.indexBuffer = render.GetIndexCache16()->GetPrimary()->GetImpl();
    Begin();
    DrawIndexed(0, 2, 0, 4);
    DrawIndexed(6, 2, 4, 4);
    DrawIndexed(12, 1, 2, 1);
    Finish();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawIndexed(3,2,0,5,0,8)"}));
}

// The first element of an indexed draw counts indices and that of a plain draw counts vertices, so
// matching numbers do not mean adjoining data.
TEST_F(Recording, IndexedAndPlainDrawsNeverMerge)
{
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    state.indexBuffer = render.GetIndexCache16()->GetPrimary()->GetImpl();
    ASSERT_EQ(render.ApplyState(&state, true), CV_OK);
    ASSERT_EQ(render.DrawIndexedPrimitive(PRIMITIVE_TRIANGLE_LIST, 6, 2, 0, 4), CV_OK);
    // Same state from here on: an unindexed draw continuing the indexed one still does not merge.
    ASSERT_EQ(render.DrawPrimitive(PRIMITIVE_TRIANGLE_LIST, 12, 2), CV_OK);
    Finish();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"Draw(3,0,2)", "DrawIndexed(3,2,6,2,0,4)", "Draw(3,12,2)"}));
}

// The draw call passes no index size. The logged 4 follows from the 32-bit buffer in the state,
// where the 16-bit one gives 2.
TEST_F(Recording, IndexSizeComesFromTheAppliedIndexBuffer)
{
    state.indexBuffer = render.GetIndexCache32()->GetPrimary()->GetImpl();
    Begin();
    DrawIndexed(0, 1, 0, 3);
    Finish();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawIndexed(3,4,0,1,0,3)"}));
}

// After the clear come 6 for the program, 8 for the declaration, 9 and 10 for the vertex and index
// buffers, 7 for the variables and 16 for the draw. A null index buffer is bound as well. Blend,
// scissor and aux state are left as the fixture has them and record nothing. The second draw adds
// no opcode, only 2 more triangles.
TEST_F(Recording, FirstDrawOfAFrameBindsEverythingOnce)
{
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    Draw(PRIMITIVE_TRIANGLE_LIST, 6, 2);
    EXPECT_EQ(Finish(), "1,0,6,8,9,10,7,16,2,3,18");
    EXPECT_EQ(render.log.Joined(),
              "Begin Clear(1,0,0,0,255) Shader Decl(0) VB IB(null) Uniform(Proj) Sampler "
              "Draw(3,0,4) End Present");
}

TEST_F(Recording, VariableChangeAloneRecordsOnlyOpcode7)
{
    Texture* t1 = nullptr;
    Texture* t2 = nullptr;
    render.CreateTexture(&t1);
    render.CreateTexture(&t2);
    ShaderTextured* shader = render.GetTexturedShader();
    Begin();
    shader->SetTexture(t1);
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    shader->SetTexture(t1); // same texture: no change
    Draw(PRIMITIVE_TRIANGLE_LIST, 6, 2);
    shader->SetTexture(t2);
    // The new texture brings a second 7 and keeps this draw from merging, although vertex 12
    // continues the 4 triangles before it.
    Draw(PRIMITIVE_TRIANGLE_LIST, 12, 2);
    EXPECT_EQ(Finish(), "1,0,6,8,9,10,7,16,7,16,2,3,18");
    // Once set, the projection is written in every later record of the program.
    EXPECT_EQ(render.log.Joined(),
              "Begin Clear(1,0,0,0,255) Shader Decl(0) VB IB(null) Uniform(Proj) Sampler "
              "Draw(3,0,4) Uniform(Proj) Sampler Draw(3,12,2) End Present");
    // Deleted only after Finish has replayed the frame that uses them.
    delete t1;
    delete t2;
}

// Each switch records 6 and then 7 with the variables, even on returning to a program whose
// variables have not changed since. The geom state is a copy that differs in its shader alone, so
// 8, 9 and 10 are not repeated.
TEST_F(Recording, ProgramSwitchBackRecordsAllVariablesAgain)
{
    tagRenderState geom = state;
    geom.shader = render.GetGeomShader()->GetImpl();
    render.GetGeomShader()->SetProjection(&render.GetProjection());
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    ASSERT_EQ(render.ApplyState(&geom, false), CV_OK);
    ASSERT_EQ(render.DrawPrimitive(PRIMITIVE_TRIANGLE_LIST, 6, 2), CV_OK);
    Draw(PRIMITIVE_TRIANGLE_LIST, 12, 2);
    EXPECT_EQ(Finish(), "1,0,6,8,9,10,7,16,6,7,16,6,7,16,2,3,18");
}

// Opcodes 11 to 14 appear although their values did not change, because the new target makes the
// earlier bindings count for nothing. Opcode 8 is missing, since the vertex type is still the
// same.
TEST_F(Recording, TargetChangeRebindsEveryStateElement)
{
    Texture* target = nullptr;
    render.CreateTexture(&target);
    state.scissorEnabled = false;
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    state.targetInfo.target = target;
    Draw(PRIMITIVE_TRIANGLE_LIST, 6, 2);
    // Target, program with all its variables, buffers, blend, scissor flag and rectangle while off, aux.
    EXPECT_EQ(Finish(), "1,0,6,8,9,10,7,16,4,6,9,10,11,12,13,14,7,16,2,3,18");
    delete target;
}

TEST_F(Recording, VertexBufferIsAlwaysFollowedByIndexBuffer)
{
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    state.vertexBuffer = render.GetVertexCache<SVertexGeom>()->GetPrimary()->GetImpl();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    // Only the index buffer changes here, yet the vertex buffer is recorded again in front of it,
    // which makes this the third 9.
    state.indexBuffer = render.GetIndexCache16()->GetPrimary()->GetImpl();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    // The comma operator runs Finish first, so the stream is complete when it is decoded; the
    // string Finish returns is dropped.
    const std::vector<uint32_t> ops = (Finish(), DecodeOpcodes(render.GetCommandBuffer()));
    int nines = 0;
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i] == CMD_SET_VERTEX_BUFFER)
        {
            ++nines;
            ASSERT_LT(i + 1, ops.size());
            EXPECT_EQ(ops[i + 1], uint32_t(CMD_SET_INDEX_BUFFER));
        }
    EXPECT_EQ(nines, 3);
    // A new declaration only when the vertex type changes.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), uint32_t(CMD_SET_VERTEX_DECLARATION)), 2);
}

// Switching the scissor on writes flag and rectangle, changing the rectangle writes just the
// rectangle, and switching it off writes just the flag.
TEST_F(Recording, ScissorRectangleFollowsTheEnableFlag)
{
    Begin();
    state.scissorEnabled = true;
    state.scissorRect[0] = 10;
    state.scissorRect[1] = 20;
    state.scissorRect[2] = 30;
    state.scissorRect[3] = 40;
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    Draw(PRIMITIVE_TRIANGLE_LIST, 6, 2); // unchanged: merges
    state.scissorRect[2] = 50;
    Draw(PRIMITIVE_TRIANGLE_LIST, 12, 2);
    state.scissorEnabled = false;
    state.scissorRect[0] = 99; // ignored while disabled
    Draw(PRIMITIVE_TRIANGLE_LIST, 18, 2);
    Finish();
    std::vector<std::string> scissor;
    for (const auto& c : render.log.calls)
        if (c.rfind("Scissor", 0) == 0 || c.rfind("Rect", 0) == 0)
            scissor.push_back(c);
    EXPECT_EQ(scissor, (std::vector<std::string>{"Scissor(on)", "Rect(10,20,30,40)", "Rect(10,20,50,40)",
                                                 "Scissor(off)"}));
    // The 99 was not even taken into the requested state, which keeps the last rectangle applied
    // while the scissor was on.
    EXPECT_EQ(render.GetRequestedState().scissorRect[0], 10);
}

// The record for the disabled state carries 0, although auxValue still holds 7.
TEST_F(Recording, AuxStateWritesItsValueOnlyWhenEnabled)
{
    Begin();
    state.auxEnabled = true;
    state.auxValue = 7;
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    state.auxEnabled = false;
    Draw(PRIMITIVE_TRIANGLE_LIST, 6, 2);
    Finish();
    std::vector<std::string> aux;
    for (const auto& c : render.log.calls)
        if (c.rfind("Aux", 0) == 0)
            aux.push_back(c);
    EXPECT_EQ(aux, (std::vector<std::string>{"Aux(1,7)", "Aux(0,0)"}));
}

// ApplyState accepts the missing buffer and the draw reports it, so callers have to check the
// result of the draw.
TEST_F(Recording, DrawWithoutAVertexBufferFails)
{
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 1);
    state.vertexBuffer = nullptr; // a buffer change to none: nothing to bind
    ASSERT_EQ(render.ApplyState(&state, true), CV_OK);
    EXPECT_EQ(render.DrawPrimitive(PRIMITIVE_TRIANGLE_LIST, 3, 1), CV_FAIL);
    Finish();
}

// A draw whose state cannot be recorded leaves only whole commands behind: the draw after it
// replays as itself, and the failed state is recorded by nobody.
TEST_F(Recording, FailedStateLeavesTheStreamInStep)
{
    struct Case
    {
        const char* name;
        // Works on a copy of the fixture's state, so the next good draw can use the original
        // unchanged.
        std::function<void(tagRenderState&)> spoil;
    };
    const Case cases[] = {
        {"scissor rectangle that cannot be converted",
         [&](tagRenderState& s)
         {
             s.scissorEnabled = true;
             s.scissorRect[2] = 5;
             render.failPixelRect = CV_FAIL;
         }},
        {"program change without a vertex buffer",
         [&](tagRenderState& s)
         {
             s.shader = render.GetGeomShader()->GetImpl();
             s.vertexBuffer = nullptr;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Begin();
        Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
        tagRenderState spoilt = state;
        c.spoil(spoilt);
        ASSERT_EQ(render.ApplyState(&spoilt, true), CV_OK);
        EXPECT_EQ(render.DrawPrimitive(PRIMITIVE_TRIANGLE_LIST, 6, 2), CV_FAIL);
        // Reset at once, so that the failure stays confined to the one draw.
        render.failPixelRect = CV_OK;
        Draw(PRIMITIVE_TRIANGLE_LIST, 12, 2);
        Finish();
        // No Scissor, Rect or second Shader call shows up, so nothing of the failed state was left
        // in the stream. The good draw also binds nothing again, because its state equals the one
        // recorded before the failure.
        EXPECT_EQ(render.log.Joined(),
                  "Begin Clear(1,0,0,0,255) Shader Decl(0) VB IB(null) Uniform(Proj) Sampler "
                  "Draw(3,0,2) Draw(3,12,2) End Present");
    }
}

// BeginScene locks the caches and EndScene unlocks them, so an unpaired call fails on the cache
// locks. The two differ in what they leave behind: a second BeginScene has already written its
// opcode, a second EndScene writes none.
TEST_F(Recording, SceneBracketErrors)
{
    ASSERT_EQ(render.BeginScene(), CV_OK);
    EXPECT_EQ(render.BeginScene(), CV_FAIL); // caches already locked, after recording opcode 1
    ASSERT_EQ(render.EndScene(), CV_OK);
    EXPECT_EQ(render.ExecuteCommandBuffer(), CV_OK);
    EXPECT_EQ(OpcodeList(render.GetCommandBuffer()), "1,1,2,18");

    EXPECT_EQ(render.EndScene(), CV_FAIL); // fails at the first cache, records nothing
    EXPECT_EQ(render.ExecuteCommandBuffer(), CV_OK);
    EXPECT_EQ(OpcodeList(render.GetCommandBuffer()), "18");
}

// IsReady does more than answer: when it returns false it also rewinds the stream, and a later
// true does not bring the frame back.
TEST_F(Recording, NotReadyDropsTheRecordedFrame)
{
    Begin();
    render.ready = false;
    EXPECT_FALSE(render.IsReady());
    render.ready = true;
    EXPECT_TRUE(render.IsReady());
    EXPECT_EQ(render.GetCommandBuffer().GetPosition(), 0u);
}

TEST_F(Recording, ReplayErrorRewindsForTheNextFrame)
{
    Begin();
    Draw(PRIMITIVE_TRIANGLE_LIST, 0, 2);
    ASSERT_EQ(render.EndScene(), CV_OK);
    // Set after recording, so the draw is recorded normally and the error comes out of
    // ExecuteCommandBuffer.
    render.failDraw = CV_FAIL;
    EXPECT_EQ(render.ExecuteCommandBuffer(), CV_FAIL);
    EXPECT_EQ(render.GetCommandBuffer().GetPosition(), 0u);
    render.failDraw = CV_OK;
    Begin();
    // Nothing of the failed frame is left in front of or behind the new one.
    EXPECT_EQ(Finish(), "1,0,2,3,18");
}

// The stream is written by hand, without the renderer's calls. An opcode with no handler is passed
// over as a single word, so replay stays in step here only because 15 and 99 have no operands
// after them.
TEST_F(Recording, UnassignedOpcodesAreSkipped)
{
    CommandBuffer& s = render.GetCommandBuffer();
    ASSERT_TRUE(s.Put(uint32_t(15)));
    ASSERT_TRUE(s.Put(uint32_t(CMD_BEGIN_SCENE)));
    ASSERT_TRUE(s.Put(uint32_t(99)));
    ASSERT_TRUE(s.Put(uint32_t(CMD_PRESENT)));
    EXPECT_EQ(render.ExecuteCommandBuffer(), CV_OK);
    EXPECT_EQ(render.log.Joined(), "Begin Present");
}

} // namespace
} // namespace render::test
