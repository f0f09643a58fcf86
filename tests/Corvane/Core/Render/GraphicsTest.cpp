/*
 * Checks 2D drawing from a caller's Graphics calls down to the vertices, draws and device calls
 * that a fake render records. A draw call hands back a wrapper that does its work when it is
 * destroyed, so the tests keep the Graphics and its draws in an inner block and look at the
 * results after that block closes. Within a frame, draws are recorded first and reach the log when
 * the scene is ended and the command buffer executed. The wrapper tests need no render: a small
 * payload reports how often it was drawn and where its vertex ended up.
 */
#include "Corvane/Core/Render/Graphics.h"

#include "Corvane/Core/Base/Log.h"
#include "Support/FakeRender.h"
#include "Corvane/Core/Render/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace render::test
{
namespace
{

// The colour word holds alpha in the top byte, then blue, green, and red in the lowest. A channel
// is scaled by 255 and cut to a whole number, so 0.5 gives 127.5 and is stored as 0x7F. Scaling
// without a clamp would spill over the byte: 1.2 gives 306, whose low byte is 50, and -0.5 gives
// -127, whose low byte is 129.
TEST(GraphicsPacking, ColourAndTintWords)
{
    // NaN compares false with both ends of a range, so a clamp built on comparisons can let it
    // through. The channel has to come out as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        math::Color colour;
        uint32_t word;
    };
    const Case colours[] = {
        {{1, 0.5f, 0, 1}, 0xFF007FFFu},  {{1.2f, 0, 0, 1}, 0xFF0000FFu}, // clamped, not wrapped to 50
        {{-0.5f, 0, 0, 1}, 0xFF000000u},                                 // clamped, not 129
        {{nan, 0, 0, 0}, 0x00000000u},   {{0, 0, 0, 0.5f}, 0x7F000000u},
    };
    for (const Case& c : colours)
        EXPECT_EQ(PackColor(c.colour), c.word) << std::hex << c.word;
    // The two low bytes of a tint word add up to 255: the second is the tint scaled and cut, the
    // lowest is the rest. A tint of 0.5 gives 0x7F (127) above 0x80 (128).
    EXPECT_EQ(PackTint(0), 0x000000FFu);
    EXPECT_EQ(PackTint(1), 0x0000FF00u);
    EXPECT_EQ(PackTint(0.5f), 0x00007F80u);
}

TEST(DrawCustom, PrimitiveCounts)
{
    struct Case
    {
        uint32_t type, n, count;
    };
    // With n vertices a line list gives n / 2 primitives, a line strip n - 1, a triangle list n /
    // 3, and a triangle strip or fan n - 2. Leftover vertices are dropped, as with 7 in a triangle
    // list. The strip of 0 and the fan of 1 must give 0, since the counts are unsigned and a plain
    // subtraction would wrap to about four billion.
    const Case cases[] = {
        {PRIMITIVE_LINE_LIST, 10, 5},    {PRIMITIVE_LINE_STRIP, 10, 9},   {PRIMITIVE_TRIANGLE_FAN, 10, 8},
        {PRIMITIVE_TRIANGLE_LIST, 6, 2}, {PRIMITIVE_TRIANGLE_LIST, 7, 2}, {PRIMITIVE_TRIANGLE_STRIP, 4, 2},
        {PRIMITIVE_POINT_LIST, 3, 3},    {PRIMITIVE_LINE_STRIP, 0, 0},    {PRIMITIVE_TRIANGLE_FAN, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawCustomParam::PrimitiveCount(c.type, c.n), c.count) << c.type << " " << c.n;
}

// A payload that records its draws and the vertex the wrapper hands back.
struct Probe
{
    // Pointers, so that whichever copy of the payload ends up drawing, the count and the position
    // land in the test's own variables.
    int* draws;
    float* x;
    float* y;
    // Called by the wrapper with itself as the argument. Sending one vertex through the wrapper's
    // TransformVerts and storing the result shows the combined effect of the whole chain.
    CVResultEnum Draw(DrawParam* wrapper)
    {
        ++*draws;
        SVertex2D v{*x, *y, 0, 1, 0, 0, 0, 0};
        wrapper->TransformVerts(&v, GetVertexTypeInfo<SVertex2D>(), 1);
        *x = v.x;
        *y = v.y;
        return CV_OK;
    }
};

TEST(DrawWrappers, EachChainDrawsOnceThroughItsTransform)
{
    // There is no initialised render in this test, so it registers the vertex types itself before
    // a Probe asks for the type info of SVertex2D.
    RegisterVertexTypes();
    struct Case
    {
        const char* what;
        float x, y;
        void (*draw)(const Probe&);
        float wantX, wantY;
    };
    // Steps take effect in the order they are chained. Scaling 10 by 2 and then moving by -170
    // gives -150, while moving 10 by 5 and then scaling by 2 gives 30; with the order reversed the
    // second would be 25. Half a turn about (10, 10) takes (20, 10) to (0, 10).
    const Case cases[] = {
        {"untransformed", 10, 20, [](const Probe& p) { DrawUntransformedParam<Probe>{p}; }, 10, 20},
        {"translated", 10, 20, [](const Probe& p) { DrawUntransformedParam<Probe>(p).Translate2D(5, -5); },
         15, 15},
        {"scaled then moved", 10, 0,
         [](const Probe& p) { DrawUntransformedParam<Probe>(p).Scale2D(2).Translate(-170, 0); }, -150, 0},
        {"moved then scaled", 10, 0,
         [](const Probe& p) { DrawUntransformedParam<Probe>(p).Translate2D(5, 0).Scale2D(2); }, 30, 0},
        {"scaled by a point", 10, 10,
         [](const Probe& p) { DrawUntransformedParam<Probe>(p).Scale2D(math::Point2<float>(2, 3)); }, 20, 30},
        {"rotated about a pivot", 20, 10,
         [](const Probe& p) {
             // The second argument is the pivot, a point that the rotation leaves in place.
             DrawUntransformedParam<Probe>(p).Rotate2D(3.14159265f, {10, 10});
         },
         0, 10},
        {"tiny translation skipped", 10, 10,
         [](const Probe& p) { DrawUntransformedParam<Probe>(p).Scale2D(1).Translate(1e-4f, 0); }, 10, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int draws = 0;
        float x = c.x, y = c.y;
        c.draw(Probe{&draws, &x, &y});
        // A chain creates several wrappers and each is destroyed at the end of the statement, yet
        // just one of them may still hold the draw by then.
        EXPECT_EQ(draws, 1);
        EXPECT_NEAR(x, c.wantX, 1e-3);
        EXPECT_NEAR(y, c.wantY, 1e-3);
    }
}

// A pending draw has one holder at a time. Copying hands it over just as moving does, so that
// passing wrappers around by value can neither repeat a draw nor lose it.
TEST(DrawWrappers, CopiesAndMovesTakeThePendingDraw)
{
    int draws = 0;
    float x = 0, y = 0;
    {
        DrawUntransformedParam<Probe> a(Probe{&draws, &x, &y});
        DrawUntransformedParam<Probe> b(a);
        // Copying changes its source: a gives up the draw to b, although it was not moved from.
        EXPECT_FALSE(a.IsArmed());
        EXPECT_TRUE(b.IsArmed());
        DrawUntransformedParam<Probe> c(std::move(b));
        // Looking at b after the move is deliberate, as the wrapper's disarmed state is part of
        // what is tested.
        EXPECT_FALSE(b.IsArmed());
    }
    // Three wrappers have been destroyed by now, and c alone still held the draw.
    EXPECT_EQ(draws, 1);
}

TEST(DrawWrappers, TranslationLeavesTwoComponentPositionsAlone)
{
    // A hand-made layout of two floats, 8 bytes to a vertex. TransformVerts has to go by the type
    // info it is given, and a two-component position is passed over; a translation by (5, 5) would
    // otherwise turn (1, 2) into (6, 7).
    tagVertexTypeInfo flat;
    flat.stride = 8;
    flat.position.elementCount = 2;
    float v[2] = {1, 2};
    int draws = 0;
    float x = 0, y = 0;
    DrawTranslate2DParam<Probe> t(Probe{&draws, &x, &y}, 5, 5, false);
    t.TransformVerts(v, flat, 1);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 2);
}

// The image draws a new fake texture of the given size, which it owns.
FakeTexture* SetFakePicture(FakeRender& render, Image& image, int width, int height)
{
    auto* texture = new FakeTexture(&render);
    texture->CreateDynamic(width, height);
    image.SetTexture(texture);
    // Callers may keep the pointer to change the texture between draws, but must not delete it.
    return texture;
}

class GraphicsFake : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running on a render that was not set up.
    void SetUp() override { ASSERT_EQ(render.InitDefault(), CV_OK); }

    // The first n vertices of the 2D vertex cache's first buffer.
    const SVertex2D* Written2D()
    {
        // Takes the first vertex buffer whose type id is that of SVertex2D and reads from the
        // start of its memory. A test therefore finds its own picture at index 0 only when that
        // picture was the first 2D draw written there. The result is null when there is no such
        // buffer.
        for (Buffer* b : render.GetBuffers())
            if (auto* v = dynamic_cast<FakeVertexBuffer*>(b); v && v->GetVertexTypeId() == SVertex2D::kTypeId)
                return reinterpret_cast<const SVertex2D*>(v->memory.data());
        return nullptr;
    }
    // Ends the frame and executes what was recorded, so it needs an open scene and leaves none
    // open. Loops over cases rely on this to be able to begin the next frame.
    std::string Replay()
    {
        // Clearing first limits the returned text to the calls made by ending and executing the
        // frame. The list in render.draws is not cleared here, so tests that count draws do that
        // themselves.
        render.log.calls.clear();
        EXPECT_EQ(render.EndScene(), CV_OK);
        EXPECT_EQ(render.ExecuteCommandBuffer(), CV_OK);
        return render.log.Joined();
    }

    // As a fixture member it outlives the Graphics, images and textures that a test body builds on
    // its address.
    FakeRender render;
};

TEST_F(GraphicsFake, DefaultsAndStateSetters)
{
    Graphics g(&render);
    EXPECT_EQ(g.GetState().blendMode, uint32_t(BLEND_ALPHA));
    EXPECT_TRUE(g.IsStateDirty());
    EXPECT_EQ(g.GetShaderMode(), SHADER_MODE_MULTIPLY);
    EXPECT_EQ(g.GetTexturedShader(), render.GetTexturedShader());
    EXPECT_EQ(g.GetGeomShader(), render.GetGeomShader());
    EXPECT_EQ(g.GetColor().a, 1.0f);
    EXPECT_FALSE(g.OwnsScene());

    EXPECT_EQ(g.SetShaderMode(SHADER_MODE_MULTIPLY), CV_OK);
    // An unknown mode is not an error: the call still returns CV_OK and the mode set before stays
    // in force.
    EXPECT_EQ(g.SetShaderMode(3), CV_OK);
    EXPECT_EQ(g.GetShaderMode(), SHADER_MODE_MULTIPLY) << "an unknown mode changes nothing";
    EXPECT_EQ(g.SetShaderMode(SHADER_MODE_TINT), CV_OK);
    EXPECT_EQ(g.GetTexturedShader(), render.GetTintShader());
    // A null shader selects the custom mode, but the textured shader falls back to the render's
    // own, so drawing still has a program. The mode alone does not tell which shader is used.
    EXPECT_EQ(g.SetShader(nullptr), CV_OK);
    EXPECT_EQ(g.GetShaderMode(), SHADER_MODE_CUSTOM);
    EXPECT_EQ(g.GetTexturedShader(), render.GetTexturedShader());
    EXPECT_EQ(g.SetShaderMode(SHADER_MODE_MULTIPLY), CV_OK);
    EXPECT_EQ(g.GetShaderMode(), SHADER_MODE_MULTIPLY);

    g.SetClipRect(1, 2, 3, 4);
    // Resetting turns the scissor test off and leaves the numbers in place, so code that reads the
    // state must look at scissorEnabled before it uses scissorRect.
    g.ResetClipRect();
    EXPECT_FALSE(g.GetState().scissorEnabled);
    EXPECT_EQ(g.GetState().scissorRect[2], 3.0f) << "the rectangle stays";
    g.SetClipRect(5, 6, 7, 8);
    EXPECT_TRUE(g.GetState().scissorEnabled);
    EXPECT_EQ(g.GetState().scissorRect[0], 5.0f);
}

TEST_F(GraphicsFake, VertexOffsetAndWorldTransform)
{
    SVertex2D v{10, 20, 5, 1, 0, 0, 0, 0};
    const tagVertexTypeInfo& type = GetVertexTypeInfo<SVertex2D>();
    Graphics g(&render);
    // Without a world transform TransformVerts leaves the vertex as it is. OffsetVerts then takes
    // half a pixel from x and y, 10 to 9.5 and 20 to 19.5, and sets z to 0 whatever it was.
    ASSERT_EQ(g.TransformVerts(&v, type, 1), CV_OK);
    ASSERT_EQ(Graphics::OffsetVerts(&v, type, 1), CV_OK);
    EXPECT_EQ(v.x, 9.5f);
    EXPECT_EQ(v.y, 19.5f);
    EXPECT_EQ(v.z, 0.0f);

    math::Transform3D world;
    world.Translate(100, 0, 0);
    world.Scale(2, 2, 1);
    // A bare pointer to a local matrix, which stays the caller's. The steps apply in the order
    // they were added: (1 + 100) * 2 gives 202, and y becomes 1 * 2. The results are whole
    // numbers, so the half-pixel shift belongs to OffsetVerts and not to this call.
    g.worldTransform = &world;
    SVertex2D w{1, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_EQ(g.TransformVerts(&w, type, 1), CV_OK);
    EXPECT_FLOAT_EQ(w.x, 202);
    EXPECT_FLOAT_EQ(w.y, 2);
}

TEST_F(GraphicsFake, ImageQuadAlignmentFlipsAndOneIndexedDraw)
{
    auto* texture = new FakeTexture(&render);
    texture->CreateDynamic(100, 50);
    Image image;
    image.SetTexture(texture);
    struct Case
    {
        int alignX, alignY;
        bool flipX;
        float left, top, right, bottom; // before the half-pixel offset
    };
    // Alignment says which part of the 100 x 50 picture sits on the origin. On x, 0 is the left
    // edge, 1 the right edge and 2 the centre; on y, 0 is the top, 1 the bottom and 2 the centre.
    // Centred on both axes, the picture spans -50 to 50 and -25 to 25.
    const Case cases[] = {
        {2, 2, false, -50, -25, 50, 25},
        {1, 0, false, -100, 0, 0, 50},
        {0, 1, true, 0, -50, 100, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            // Holding the wrapper in a variable delays the draw, so the payload can still be
            // changed through the arrow. d is destroyed before g, and the quad is written at that
            // point with the final settings.
            auto d = g.DrawImage(&image);
            d->alignX = c.alignX;
            d->alignY = c.alignY;
            d->flipX = c.flipX;
        }
        const SVertex2D* v = Written2D();
        ASSERT_NE(v, nullptr);
        // The corners run from the top left through the top right to the bottom right. Half a
        // pixel is added back because the stored positions have already been offset.
        EXPECT_FLOAT_EQ(v[0].x + 0.5f, c.left);
        EXPECT_FLOAT_EQ(v[0].y + 0.5f, c.top);
        EXPECT_FLOAT_EQ(v[2].x + 0.5f, c.right);
        EXPECT_FLOAT_EQ(v[2].y + 0.5f, c.bottom);
        // A flip swaps the texture coordinates and leaves the corners where they are, so it does
        // not disturb the alignment.
        EXPECT_EQ(v[0].u, c.flipX ? 1.0f : 0.0f);
        EXPECT_EQ(v[1].u, c.flipX ? 0.0f : 1.0f);
        EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
        // The specular word carries the tint, and 0x000000FF is what PackTint gives for 0.
        EXPECT_EQ(v[0].specular, 0x000000FFu);
        EXPECT_NE(Replay().find("DrawIndexed(3,2,0,2,0,4)"), std::string::npos);
    }
}

// The device is spared what cannot change a pixel: blending for a picture without a transparent
// pixel at full opacity, filtering where texels land 1:1 on pixels. The caller's modes stay.
TEST_F(GraphicsFake, OpaquePicturesSkipBlendingAndPicturesOnWholePixelsSkipFiltering)
{
    enum Place
    {
        AT,      // translated by (x, y)
        SCALED,  // and scaled by 2
        ROTATED, // and turned by 0.3
        FLIPPED, // and mirrored
    };
    struct Case
    {
        const char* name;
        bool opaque;
        float alpha;
        int blend;
        Place place;
        float x, y;
        uint32_t wantBlend;
        uint8_t wantSampling;
    };
    // Blending and filtering are decided separately. Blending is dropped only where an opaque
    // texture, full alpha and the alpha mode come together; additive blending stays because it
    // changes the pixels below even for an opaque picture. Filtering is dropped for whole-pixel
    // positions at original size without rotation, and a mirrored picture still qualifies.
    const Case cases[] = {
        {"opaque on whole pixels", true, 1, BLEND_ALPHA, AT, 10, 20, BLEND_NONE, SAMPLING_EXACT},
        {"with transparent pixels", false, 1, BLEND_ALPHA, AT, 10, 20, BLEND_ALPHA, SAMPLING_EXACT},
        {"faded", true, 0.5f, BLEND_ALPHA, AT, 10, 20, BLEND_ALPHA, SAMPLING_EXACT},
        {"added", true, 1, BLEND_ADDITIVE, AT, 10, 20, BLEND_ADDITIVE, SAMPLING_EXACT},
        {"half a pixel over", true, 1, BLEND_ALPHA, AT, 10.5f, 20, BLEND_NONE, SAMPLING_FILTERED},
        {"scaled", true, 1, BLEND_ALPHA, SCALED, 10, 20, BLEND_NONE, SAMPLING_FILTERED},
        {"rotated", true, 1, BLEND_ALPHA, ROTATED, 10, 20, BLEND_NONE, SAMPLING_FILTERED},
        {"mirrored", false, 1, BLEND_ALPHA, FLIPPED, 10, 20, BLEND_ALPHA, SAMPLING_EXACT},
    };
    Image image;
    FakeTexture* texture = SetFakePicture(render, image, 64, 32);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        texture->SetOpaque(c.opaque);
        render.draws.clear();
        ASSERT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            g.SetColor(1, 1, 1, c.alpha);
            g.SetBlendMode(c.blend);
            if (c.place == SCALED)
                g.DrawImage(&image).Translate2D(c.x, c.y).Scale2D(2);
            else if (c.place == ROTATED)
                g.DrawImage(&image).Translate2D(c.x, c.y).Rotate2D(0.3f);
            else
            {
                auto d = g.DrawImage(&image).Translate2D(c.x, c.y);
                d->flipX = c.place == FLIPPED;
            }
            // The picture has been drawn by now, as its wrapper is gone in all three branches. The
            // cheaper modes must have been used for that draw alone and not be left in the
            // caller's state.
            EXPECT_EQ(g.GetState().blendMode, uint32_t(c.blend));
            EXPECT_EQ(g.GetState().sampling, SAMPLING_FILTERED);
            // A shape after the picture draws with the caller's blend mode again.
            g.FillRect(0, 0, 4, 4);
        }
        Replay();
        ASSERT_EQ(render.draws.size(), 1u) << "the picture (the shape has no 2D vertices)";
        EXPECT_EQ(render.draws[0].blend, c.wantBlend);
        EXPECT_EQ(render.draws[0].sampling, c.wantSampling);
    }
}

// A picture drawn in white through the multiplying program goes through the program for the
// texture alone. Other programs and colours, a faded-out white among them, stay.
TEST(GraphicsPrograms, WhitePicturesTakeThePlainProgram)
{
    enum Program
    {
        TEXTURED,
        PLAIN,
        TINT,
        CUSTOM,
    };
    struct Case
    {
        const char* name;
        float r, alpha;
        int blend;
        int32_t mode; // SHADER_MODE_CUSTOM: a program of the caller's
        Program want;
    };
    // Only red varies, which is enough to make a picture coloured. Alpha counts as part of the
    // colour: white at 0.5 or at 0 still needs the multiplication, whatever the blend mode.
    const Case cases[] = {
        {"white", 1, 1, BLEND_ALPHA, SHADER_MODE_MULTIPLY, PLAIN},
        {"white, added", 1, 1, BLEND_ADDITIVE, SHADER_MODE_MULTIPLY, PLAIN},
        {"coloured", 0.5f, 1, BLEND_ALPHA, SHADER_MODE_MULTIPLY, TEXTURED},
        {"half faded", 1, 0.5f, BLEND_ALPHA, SHADER_MODE_MULTIPLY, TEXTURED},
        {"white, tinted", 1, 1, BLEND_ALPHA, SHADER_MODE_TINT, TINT},
        {"white, own program", 1, 1, BLEND_ALPHA, SHADER_MODE_CUSTOM, CUSTOM},
        {"faded out", 1, 0, BLEND_ALPHA, SHADER_MODE_MULTIPLY, TEXTURED},
        {"faded out, added", 1, 0, BLEND_ADDITIVE, SHADER_MODE_MULTIPLY, TEXTURED},
        {"faded out, tinted", 1, 0, BLEND_ALPHA, SHADER_MODE_TINT, TINT},
        {"faded out without blending", 1, 0, BLEND_NONE, SHADER_MODE_MULTIPLY, TEXTURED},
        {"faded out, own program", 1, 0, BLEND_ALPHA, SHADER_MODE_CUSTOM, CUSTOM},
    };
    // Not the shared fixture, because plainProgram has to be set before InitDefault runs, and the
    // fixture initialises its render in SetUp.
    FakeRender render;
    render.plainProgram = true;
    ASSERT_EQ(render.InitDefault(), CV_OK);
    // If both getters gave the same program, the table could not tell PLAIN from TEXTURED.
    ASSERT_NE(render.GetPlainShader(), render.GetTexturedShader());
    ShaderImpl* ownImpl = nullptr;
    ASSERT_EQ(render.CreateShaderImpl("v", "p", &ownImpl), CV_OK);
    ShaderTextured ownShader(ownImpl, &render);
    ASSERT_EQ(ownShader.BindVariables(), CV_OK);
    ShaderTextured* ownProgram = &ownShader;
    Image image;
    SetFakePicture(render, image, 64, 32);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        render.draws.clear();
        ASSERT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            // The caller's program goes in through SetShader, which also switches the mode to
            // custom, so SetShaderMode is not called in that case.
            if (c.mode == SHADER_MODE_CUSTOM)
                g.SetShader(ownProgram);
            else
                g.SetShaderMode(c.mode);
            g.SetColor(c.r, 1, 1, c.alpha);
            g.SetBlendMode(c.blend);
            g.DrawImage(&image).Translate2D(10, 20);
        }
        EXPECT_EQ(render.EndScene(), CV_OK);
        EXPECT_EQ(render.ExecuteCommandBuffer(), CV_OK);
        ASSERT_EQ(render.draws.size(), 1u);
        // Recorded draws name the shader implementation, so the expected program is compared
        // through GetImpl.
        const ShaderTextured* want = c.want == TEXTURED ? render.GetTexturedShader()
                                     : c.want == PLAIN  ? render.GetPlainShader()
                                     : c.want == TINT   ? render.GetTintShader()
                                                        : ownProgram;
        EXPECT_EQ(render.draws[0].shader, want->GetImpl());
    }
}

// A frame whose first draw is an opaque picture over the whole target leaves out its clear's colour.
TEST_F(GraphicsFake, AnOpaquePictureOverTheWholeScreenFirstTakesTheClearsPlace)
{
    struct Case
    {
        const char* name;
        bool opaque;
        int width, height;
        float x, scale;
        bool drawBefore, clip;
        const char* wantClear;
    };
    // The target is 1024 x 768. A 512 x 384 picture scaled by 2 just covers it, and 1100 x 800
    // moved by -10 still spans x from -10 to 1090. Moved by 1, a 1024-wide picture leaves the
    // first column bare, so the colour clear is needed. A clip rectangle keeps the clear even when
    // it spans the whole screen.
    const Case cases[] = {
        {"covering", true, 1024, 768, 0, 1, false, false, "Clear(0,"},
        {"covering when scaled", true, 512, 384, 0, 2, false, false, "Clear(0,"},
        {"larger than the screen", true, 1100, 800, -10, 1, false, false, "Clear(0,"},
        {"one pixel short", true, 1024, 768, 1, 1, false, false, "Clear(1,"},
        {"not opaque", false, 1024, 768, 0, 1, false, false, "Clear(1,"},
        {"after another draw", true, 1024, 768, 0, 1, true, false, "Clear(1,"},
        {"clipped", true, 1024, 768, 0, 1, false, true, "Clear(1,"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* texture = new FakeTexture(&render);
        texture->CreateDynamic(c.width, c.height);
        texture->SetOpaque(c.opaque);
        Image image;
        image.SetTexture(texture);
        ASSERT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            const float black[4] = {0, 0, 0, 1};
            ASSERT_EQ(g.Clear(CLEAR_COLOR, black, 1, 0), CV_OK);
            if (c.drawBefore)
                g.FillRect(0, 0, 4, 4);
            if (c.clip)
                g.SetClipRect(0, 0, 1024, 768);
            g.DrawImage(&image).Translate2D(c.x, 0).Scale2D(c.scale);
        }
        // The clear is issued during the replay and not when Graphics::Clear is called, which is
        // why a picture drawn later can still alter it. The first number in the log is 0 once the
        // colour is left out.
        const std::string log = Replay();
        EXPECT_NE(log.find(c.wantClear), std::string::npos) << log;
    }
}

TEST_F(GraphicsFake, NullImagesAndDrawsOutsideAFrameDrawNothing)
{
    {
        Graphics g(&render);
        g.FillRect(0, 0, 10, 10); // no frame: the cache is not locked
        g.DrawImage(nullptr);
    }
    ASSERT_EQ(render.BeginScene(), CV_OK);
    {
        Graphics g(&render);
        // A null image still gives a wrapper that can be chained, so callers need no check of
        // their own before adding transforms.
        g.DrawImage(nullptr).Scale2D(2);
        auto outline = g.DrawPolyline(static_cast<const math::Point2<float>*>(nullptr), 0);
        EXPECT_FALSE(outline.IsArmed());
    }
    // The search text matches both the plain and the indexed draw entries.
    EXPECT_EQ(Replay().find("Draw"), std::string::npos);
}

// The main log keeps its outputs to the end of the process.
std::vector<std::wstring> g_lines;

// Collects into a vector at namespace scope because this object stays with the main log after the
// test that added it has ended; a vector local to the test would be gone by then.
class LogLines : public base::LogOutput
{
public:
    void Write(const std::wstring& text) override { g_lines.push_back(text); }
};

// A shape larger than any vertex buffer is left out with a log line, and the frame goes on.
TEST_F(GraphicsFake, OversizedShapeIsLeftOutAndTheFrameGoesOn)
{
    base::MainLog::Instance()->AddPlainTextLog(new LogLines);
    std::vector<std::wstring>& lines = g_lines;
    std::vector<math::Point2<float>> points(100000, math::Point2<float>(1, 1));
    ASSERT_EQ(render.BeginScene(), CV_OK);
    {
        Graphics g(&render);
        // Drops whatever was logged before the shape was drawn.
        lines.clear();
        // The refusal happens in the call itself, so the wrapper comes back without a pending
        // draw. The rectangle after it uses the same Graphics and must still be drawn.
        EXPECT_FALSE(g.FillPolygon(points.data(), uint32_t(points.size())).IsArmed());
        g.FillRect(0, 0, 5, 5);
    }
    size_t logged = 0;
    for (const std::wstring& line : lines)
        logged += line.find(L"100000 points does not fit") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(logged, 1u);
    const std::string replay = Replay();
    EXPECT_NE(replay.find("DrawIndexed(3,2,0,2,0,4)"), std::string::npos) << replay;
    // Filled polygons are logged as draws of type 5, as the next test shows, so no such entry may
    // appear.
    EXPECT_EQ(replay.find("Draw(5"), std::string::npos) << replay;
}

TEST_F(GraphicsFake, GeometryPrimitives)
{
    const math::Point2<float> p[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case
    {
        const char* what;
        std::function<void(Graphics&)> draw;
        const char* recorded;
    };
    // The last number of a Draw entry is the primitive count. Closing the outline of 4 points
    // takes a fifth vertex back at the start, giving 5 - 1 = 4 lines, and a fan over 4 points
    // gives 4 - 2 = 2 triangles. The filled rectangle is indexed: 4 vertices shared by 2
    // triangles.
    const Case cases[] = {
        {"line", [](Graphics& g) { g.DrawLine(math::Point2<float>(0, 0), math::Point2<float>(5, 5)); },
         "Draw(1,0,1)"},
        {"rect outline", [](Graphics& g) { g.DrawRect(0, 0, 5, 5); }, "Draw(2,0,4)"},
        {"closed polyline of 4 points", [&](Graphics& g) { g.DrawPolyline(p, 4); }, "Draw(2,0,4)"},
        {"polygon fan", [&](Graphics& g) { g.FillPolygon(p, 4); }, "Draw(5,0,2)"},
        {"filled rect", [](Graphics& g) { g.FillRect(0, 0, 5, 5); }, "DrawIndexed(3,2,0,2,0,4)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(render.BeginScene(), CV_OK);
        {
            Graphics g(&render);
            c.draw(g);
        }
        EXPECT_NE(Replay().find(c.recorded), std::string::npos) << render.log.Joined();
    }
}

TEST_F(GraphicsFake, TargetGraphicsBracketsItsOwnSceneOnlyOutsideAFrame)
{
    RenderTarget* target = nullptr;
    ASSERT_EQ(render.CreateRenderTarget(16, 16, &target, true), CV_OK);
    // The test owns the target and must keep it longer than any Graphics made for it.
    std::unique_ptr<RenderTarget> owned(target);
    {
        // With no frame open, a Graphics for a target begins a scene of its own and ends it when
        // destroyed.
        Graphics g(target);
        EXPECT_TRUE(g.OwnsScene());
        EXPECT_TRUE(render.IsInScene());
        {
            // Ownership of the scene is not copied. If it were, the copy would end the scene while
            // g was still drawing.
            Graphics copy(g);
            EXPECT_FALSE(copy.OwnsScene());
        }
        EXPECT_TRUE(render.IsInScene()) << "destroying the copy does not end the scene";
        EXPECT_EQ(g.GetProjection(), &target->GetProjection());
        // Leaves just the calls made by the destructor of g in the log.
        render.log.calls.clear();
    }
    EXPECT_FALSE(render.IsInScene());
    EXPECT_EQ(render.log.Joined().find("Present"), std::string::npos) << "no present for a target";
    EXPECT_NE(render.log.Joined().find("End"), std::string::npos);

    ASSERT_EQ(render.BeginScene(), CV_OK);
    {
        Graphics g(target);
        EXPECT_FALSE(g.OwnsScene()) << "inside a frame the frame's scene is used";
    }
    // The Graphics made inside the frame did not begin the scene, so destroying it leaves the
    // scene open for the frame to finish.
    EXPECT_TRUE(render.IsInScene());
    Replay();
}

} // namespace
} // namespace render::test
