/*
 * Tests the OpenGL back end from its tables and shaders up to finished pixels. A drawing test
 * usually makes its textures, calls BeginFrame, changes the fixture's state, draws quads, calls
 * EndFrame and then reads single pixels. The state keeps its values from one draw to the next, so
 * a test that changes the target, scissor or blending has to set it again for later draws.
 * Failures that are reported in words are checked through MainLogText, which collects the log of
 * the whole process and is therefore cleared before the step under test.
 */
#include "GLFixture.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/BufferOSX.h"
#include "Corvane/Core/Render/OSX/ShaderImplOSX.h"

#include <climits>
#include <limits>

namespace render::test
{
namespace
{

const float kBlack[4] = {0, 0, 0, 1};

// Appends to a string it does not own, so the string must outlive this output.
class CaptureLog : public base::LogOutput
{
public:
    explicit CaptureLog(std::wstring* out) : m_out(out) {}
    void Write(const std::wstring& text) override { *m_out += text; }

private:
    std::wstring* m_out;
};

// Everything written to the main log by this test process.
std::wstring& MainLogText()
{
    // The text is static because the registered output keeps its address. Registration happens on
    // the first call, so a test must call this before the step whose messages it wants; the
    // clear() at the start of the tests does that too.
    static std::wstring text;
    // The comma expression gives the call a value, so that it can initialise a static and run
    // once. A second registration would write each message twice.
    static const bool registered = (base::MainLog::Get()->AddPlainTextLog(new CaptureLog(&text)), true);
    (void)registered;
    return text;
}

// Lists take a fixed number of elements per primitive, strips and fans share them: 10 lines need
// 20 as a list and 11 as a strip, 10 triangles need 30 as a list and 12 as a strip or fan.
// PRIMITIVE_NONE and the unknown type 99 count as a triangle list.
TEST(GLPrimitiveTable, ModesAndElementCounts)
{
    struct Case
    {
        uint32_t type;
        GLenum mode;
        uint32_t elements; // for 10 primitives
    } cases[] = {
        {PRIMITIVE_POINT_LIST, GL_POINTS, 10},
        {PRIMITIVE_LINE_LIST, GL_LINES, 20},
        {PRIMITIVE_LINE_STRIP, GL_LINE_STRIP, 11},
        {PRIMITIVE_TRIANGLE_LIST, GL_TRIANGLES, 30},
        {PRIMITIVE_TRIANGLE_STRIP, GL_TRIANGLE_STRIP, 12},
        {PRIMITIVE_TRIANGLE_FAN, GL_TRIANGLE_FAN, 12},
        {PRIMITIVE_NONE, GL_TRIANGLES, 30},
        {99, GL_TRIANGLES, 30},
    };
    for (const Case& c : cases)
    {
        const GLPrimitive p = ToGLPrimitive(c.type, 10);
        EXPECT_EQ(p.mode, c.mode) << c.type;
        EXPECT_EQ(p.elements, c.elements) << c.type;
    }
}

TEST_F(GLRender, BuiltinProgramsCompileAndLink)
{
    // The casts give the entries one common type, which the braced list of a range loop needs.
    for (Shader* s :
         {static_cast<Shader*>(render->GetGeomShader()), static_cast<Shader*>(render->GetTexturedShader()),
          static_cast<Shader*>(render->GetTintShader()), static_cast<Shader*>(render->GetPlainShader())})
    {
        ASSERT_NE(s, nullptr);
        // OpenGL never gives a program the name 0, so 0 would mean that none was created.
        EXPECT_NE(static_cast<ShaderImplOSX*>(s->GetImpl())->GetGLName(), 0u);
        EXPECT_NE(s->GetProjectionVariable(), nullptr);
    }
    EXPECT_NE(render->GetTexturedShader()->GetTextureVariable(), nullptr);
    EXPECT_NE(render->GetTintShader()->GetTextureVariable(), nullptr);
    EXPECT_NE(render->GetPlainShader(), render->GetTexturedShader());
    EXPECT_NE(render->GetPlainShader()->GetTextureVariable(), nullptr);
}

TEST_F(GLRender, ClearToAColour)
{
    // 0.5 is 127.5 in bytes and has no exact value, so the colour is compared with Near. The two
    // opposite corners show that the clear reaches the whole screen.
    const float color[4] = {1, 0.5f, 0, 1};
    BeginFrame(color);
    EndFrame();
    EXPECT_TRUE(Near(Pixel(0, 0), {255, 128, 0, 255}));
    EXPECT_TRUE(Near(Pixel(kWidth - 1, kHeight - 1), {255, 128, 0, 255}));
}

// A 2 x 2 image: red, green on the top row; blue, white below (bytes B, G, R, A).
std::vector<uint8_t> FourColours()
{
    return {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
}

TEST_F(GLRender, TexturedQuadFromABgraImage)
{
    auto texture = MakeTexture(2, 2, FourColours());
    BeginFrame(kBlack);
    // The two texels of a row are stretched to 32 pixels each, with their centres at 16 and 48.
    // Filtering mixes colours between the centres, so the samples are taken close to the corners.
    Quad2D(0, 0, 64, 64, Packed(255, 255, 255, 255), render->GetTexturedShader(), texture.get());
    EndFrame();
    EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(60, 4), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(4, 60), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(60, 60), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(70, 70), {0, 0, 0, 255}));
}

TEST_F(GLRender, VertexColourMultipliesTheTexture)
{
    // A white texel leaves the vertex colour as it is, so the pixel must equal it: 255 x 128 / 255
    // is 128.
    auto texture = MakeTexture(1, 1, {255, 255, 255, 255});
    BeginFrame(kBlack);
    Quad2D(0, 0, 16, 16, Packed(255, 128, 0, 255), render->GetTexturedShader(), texture.get());
    EndFrame();
    EXPECT_TRUE(Near(Pixel(8, 8), {255, 128, 0, 255}));
}

TEST_F(GLRender, TintProgramWeighsTextureAndVertexColour)
{
    // The red texel and the blue vertex colour have no channel in common, so the pixel tells which
    // of the two was weighed in.
    auto texture = MakeTexture(1, 1, {0, 0, 255, 255}); // red texel
    BeginFrame(kBlack);
    // Secondary red = weight of the vertex colour, green = weight of the texture.
    Quad2D(0, 0, 16, 16, Packed(0, 0, 255, 255), render->GetTintShader(), texture.get(),
           Packed(255, 0, 0, 0));
    Quad2D(16, 0, 16, 16, Packed(0, 0, 255, 255), render->GetTintShader(), texture.get(),
           Packed(0, 255, 0, 0));
    EndFrame();
    EXPECT_TRUE(Near(Pixel(8, 8), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(24, 8), {255, 0, 0, 255}));
}

TEST_F(GLRender, IndexedQuadDrawsThroughTheElementBuffer)
{
    auto texture = MakeTexture(1, 1, {0, 255, 0, 255});
    SVertex2D* v = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> vinfo;
    unsigned short* idx = nullptr;
    BufferDrawInfo<IndexBuffer<unsigned short>> iinfo;
    BeginFrame(kBlack);
    // Both calls reserve one unbroken run in a cache that other draws use as well. vinfo.first and
    // iinfo.first say where the runs begin, and the holders say in which buffer.
    ASSERT_EQ(render->GetVertexCache<SVertex2D>()->GetNextPointerOnePiece(4, &v, &vinfo), CV_OK);
    ASSERT_EQ(render->GetIndexCache16()->GetNextPointerOnePiece(6, &idx, &iinfo), CV_OK);
    const uint32_t white = Packed(255, 255, 255, 255);
    // The corners go round from the top left. The last two values are the texture coordinates,
    // which take the same round from (0, 0) to (0, 1).
    v[0] = {10, 10, 0, 1, white, 0, 0, 0};
    v[1] = {40, 10, 0, 1, white, 0, 1, 0};
    v[2] = {40, 40, 0, 1, white, 0, 1, 1};
    v[3] = {10, 40, 0, 1, white, 0, 0, 1};
    const unsigned short quad[6] = {0, 1, 2, 0, 2, 3};
    // Indices count from the start of the buffer, not of this quad. If vinfo.first were 8, the two
    // triangles would be 8, 9, 10 and 8, 10, 11. The sum has to fit into 16 bits.
    for (int i = 0; i < 6; ++i)
        idx[i] = uint16_t(vinfo.first + quad[i]);
    ShaderTextured* shader = render->GetTexturedShader();
    shader->SetProjection(&render->GetProjection());
    shader->SetTexture(texture.get());
    // The state must name the shader and both buffers before ApplyState, because the draw call
    // below is given positions and counts but no buffers.
    state.shader = shader->GetImpl();
    state.vertexBuffer = vinfo.holder->GetImpl();
    state.indexBuffer = iinfo.holder->GetImpl();
    ASSERT_EQ(render->ApplyState(&state, true), CV_OK);
    // The third argument counts primitives, not indices: 2 triangles use the 6 indices written
    // above. The last two arguments give the range of vertices they refer to.
    ASSERT_EQ(render->DrawIndexedPrimitive(PRIMITIVE_TRIANGLE_LIST, iinfo.first, 2, vinfo.first, 4), CV_OK);
    EndFrame();
    EXPECT_TRUE(Near(Pixel(25, 25), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(5, 5), {0, 0, 0, 255}));
}

TEST_F(GLRender, RenderTargetDrawnToTheScreen)
{
    RenderTarget* target = nullptr;
    ASSERT_EQ(render->CreateRenderTarget(32, 32, &target, true), CV_OK);
    std::unique_ptr<RenderTarget> owner(target);
    const float red[4] = {1, 0, 0, 1};
    BeginFrame(kBlack);
    // Clear has no target argument and works on the current one, so the new target has to be
    // applied first. Otherwise red would cover the screen.
    state.targetInfo.target = target->GetTexture();
    ASSERT_EQ(render->ApplyState(&state, true), CV_OK);
    ASSERT_EQ(render->Clear(CLEAR_COLOR, red, 1, 0), CV_OK);
    // Green in the target's top-left quarter.
    QuadGeom(0, 0, 16, 16, Packed(0, 255, 0, 255));
    // Null stands for the screen. The switch must come before the target is used as a texture,
    // since OpenGL leaves sampling from the texture being drawn into undefined.
    state.targetInfo.target = nullptr;
    // The 32 x 32 target is shown at twice its size, so its green quarter covers 32 x 32 pixels on
    // the screen. The red samples at the top right and bottom left would catch a picture turned
    // upside down.
    Quad2D(0, 0, 64, 64, Packed(255, 255, 255, 255), render->GetTexturedShader(), target->GetTexture());
    EndFrame();
    EXPECT_TRUE(Near(Pixel(8, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(56, 8), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(8, 56), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(100, 100), {0, 0, 0, 255}));
}

TEST_F(GLRender, ResizeAfterDrawingIntoARenderTargetKeepsItsPicture)
{
    RenderTarget* target = nullptr;
    ASSERT_EQ(render->CreateRenderTarget(32, 32, &target, true), CV_OK);
    std::unique_ptr<RenderTarget> owner(target);
    // A scene of its own that ends in the target, as a graphics over it outside the frame records.
    const float red[4] = {1, 0, 0, 1};
    // The scene is begun directly because BeginFrame would bring a clear of its own. It ends with
    // the target still current, which is the situation the resize has to cope with.
    ASSERT_EQ(render->BeginScene(), CV_OK);
    state.targetInfo.target = target->GetTexture();
    ASSERT_EQ(render->ApplyState(&state, true), CV_OK);
    ASSERT_EQ(render->Clear(CLEAR_COLOR, red, 1, 0), CV_OK);
    EndFrame();
    // The window changes size before the next frame: the view clears itself, not the target.
    render->GetView()->reshape();
    // The state still names the target from the scene above. Without this the quad would draw the
    // target into itself.
    state.targetInfo.target = nullptr;
    BeginFrame(kBlack);
    Quad2D(0, 0, 64, 64, Packed(255, 255, 255, 255), render->GetTexturedShader(), target->GetTexture());
    EndFrame();
    EXPECT_TRUE(Near(Pixel(8, 8), {255, 0, 0, 255}));
}

TEST_F(GLRender, RenderTargetMadeDuringRecordingDoesNotCaptureScreenDraws)
{
    const float green[4] = {0, 1, 0, 1};
    // The green clear is recorded before the target is made but has to reach the screen when the
    // frame ends, although another framebuffer was bound in between.
    BeginFrame(green);
    RenderTarget* target = nullptr;
    ASSERT_EQ(render->CreateRenderTarget(16, 16, &target, true), CV_OK); // binds its framebuffer
    std::unique_ptr<RenderTarget> owner(target);
    EndFrame();
    EXPECT_TRUE(Near(Pixel(100, 100), {0, 255, 0, 255}));
}

TEST_F(GLRender, ScissorClipsDrawsIncludingAtTheBottomEdge)
{
    BeginFrame(kBlack);
    // The rectangle is left, top, width and height, with the top counted from the upper edge of
    // the screen. Both quads cover the whole screen, so the scissor alone decides which pixels
    // they reach.
    state.scissorEnabled = true;
    const float topLeft[4] = {0, 0, 100, 50};
    std::copy(topLeft, topLeft + 4, state.scissorRect);
    QuadGeom(0, 0, kWidth, kHeight, Packed(255, 255, 255, 255));
    // Reaches 20 rows below the screen: only the 10 visible rows are drawn.
    const float bottom[4] = {150, kHeight - 10, 20, 30};
    std::copy(bottom, bottom + 4, state.scissorRect);
    QuadGeom(0, 0, kWidth, kHeight, Packed(255, 0, 0, 255));
    EndFrame();
    // The samples lie in pairs on either side of a border: (50, 25) and (50, 60) around the first
    // rectangle's lower edge at 50, and the last two around the second one's upper edge at kHeight
    // - 10.
    EXPECT_TRUE(Near(Pixel(50, 25), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(50, 60), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(110, 25), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(160, kHeight - 5), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(160, kHeight - 15), {0, 0, 0, 255}));
}

TEST_F(GLRender, LogicalToPixelRect)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        bool target;
        // The offset is added before scaling: with scale 2 and offset 5 a left edge at 0 becomes
        // (0 + 5) x 2 = 10, and a size of 10 becomes 20.
        float scale, offset;
        float rect[4];
        // For the screen the y value is the distance from the bottom, as OpenGL counts. A top of 0
        // and a height of 50 give kHeight - 50. A rectangle from kHeight - 10 that is 30 high
        // loses the 20 rows below the screen and becomes y 0, height 10.
        int32_t want[4];
        CVResultEnum result = CV_OK;
    } cases[] = {
        {false, 1, 0, {0, 0, 100, 50}, {0, kHeight - 50, 100, 50}},
        {false, 2, 5, {0, 0, 10, 10}, {10, kHeight - 10 - 20, 20, 20}},
        {false, 1, 0, {0, kHeight - 10, 20, 30}, {0, 0, 20, 10}},        // clipped at the bottom
        {false, 1, 0, {0, kHeight + 40, 20, 30}, {0, 0, 20, 0}},         // wholly below
        {true, 1, 0, {10, 20, 30, 40}, {10, 20, 30, 40}},                // targets are not turned
        {true, 1, 0, {nan, 20, nan, 40}, {0, 20, 0, 40}},                // NaN counts as 0
        {true, 1, 0, {1e20f, 0, 3e9f, 5}, {INT32_MAX, 0, INT32_MAX, 5}}, // saturates
        {true, 1, 0, {10, 20, -30, 40}, {7, 7, 7, 7}, CV_FAIL}, // a negative size is refused, out kept
    };
    // Neither texture is given any storage; they serve here only as two different targets for
    // SetTarget.
    auto texture = std::make_unique<TextureOSX>(render.get());
    auto other = std::make_unique<TextureOSX>(render.get());
    MainLogText().clear();
    for (const Case& c : cases)
    {
        // The target info is taken only with a change of target: pass through another first.
        tagRenderTargetInfo detour;
        detour.target = other.get();
        ASSERT_EQ(render->SetTarget(detour), CV_OK);
        tagRenderTargetInfo info;
        info.target = c.target ? texture.get() : nullptr;
        info.xScale = info.yScale = c.scale;
        info.xOffset = info.yOffset = c.offset;
        ASSERT_EQ(render->SetTarget(info), CV_OK);
        // The 7s are a marker. They must still be there when a rectangle is refused, which shows
        // that nothing was written before the size was checked.
        int32_t out[4] = {7, 7, 7, 7};
        ASSERT_EQ(render->LogicalToPixelRect(c.rect, out), c.result);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.want[i]) << c.rect[0] << "," << c.rect[1] << " element " << i;
    }
    EXPECT_NE(MainLogText().find(L"A clip rectangle of negative size (-30 x 40 pixels) was refused."),
              std::wstring::npos);
}

TEST_F(GLRender, AlphaAndAdditiveBlending)
{
    const float blue[4] = {0, 0, 1, 1};
    BeginFrame(blue);
    state.blendMode = BLEND_ALPHA;
    // Half covered red over blue gives 255 x 128 / 255 = 128 red and leaves 255 x 127 / 255 = 127
    // of the blue.
    QuadGeom(0, 0, 32, 32, Packed(255, 0, 0, 128));
    // Adding leaves the blue at 255 and puts 128 red on top. This quad has to come right before
    // the one with the unknown mode, which is expected to give the same colour.
    state.blendMode = BLEND_ADDITIVE;
    QuadGeom(32, 0, 32, 32, Packed(255, 0, 0, 128));
    state.blendMode = 7; // unknown: blending stays as it was (additive)
    QuadGeom(64, 0, 32, 32, Packed(255, 0, 0, 128));
    // Without blending the source is written as it is, so the red is a full 255 in spite of its
    // alpha of 128.
    state.blendMode = BLEND_NONE;
    QuadGeom(96, 0, 32, 32, Packed(255, 0, 0, 128));
    EndFrame();
    EXPECT_TRUE(Near(Pixel(16, 16), {128, 0, 127, 255}));
    EXPECT_TRUE(Near(Pixel(48, 16), {128, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(80, 16), {128, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(112, 16), {255, 0, 0, -1})); // the screen may have no alpha channel
}

TEST_F(GLRender, DynamicTextureUpdate)
{
    Texture* raw = nullptr;
    ASSERT_EQ(render->CreateTexture(&raw), CV_OK);
    std::unique_ptr<Texture> texture(raw);
    ASSERT_EQ(texture->CreateDynamic(2, 1), CV_OK);
    // The bytes are B, G, R, A: the first picture is blue twice, the second green and then red. No
    // colour occurs in both, so a picture left over from the first round would be noticed.
    const uint8_t first[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    const uint8_t second[8] = {0, 255, 0, 255, 0, 0, 255, 255};
    // The same texture is updated and drawn twice, so the second update happens after the texture
    // has been used in a frame.
    for (const uint8_t* pixels : {first, second})
    {
        ASSERT_EQ(texture->Update(pixels), CV_OK);
        BeginFrame(kBlack);
        Quad2D(0, 0, 64, 32, Packed(255, 255, 255, 255), render->GetTexturedShader(), texture.get());
        EndFrame();
    }
    EXPECT_TRUE(Near(Pixel(4, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(Pixel(60, 16), {255, 0, 0, 255}));

    // A texture made from image data is not dynamic, so it must refuse both Update and Lock.
    auto image = MakeTexture(1, 1, {1, 2, 3, 4});
    EXPECT_EQ(image->Update(first), CV_FAIL);
    EXPECT_FALSE(image->IsDynamicTextureLockable());
    EXPECT_EQ(image->Lock(nullptr, nullptr, nullptr), CV_FAIL);
}

TEST_F(GLRender, Dxt1Upload)
{
    // One 4 x 4 block: colour 0 pure red (RGB565), every index 0.
    std::vector<uint8_t> block = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    auto texture = MakeTexture(4, 4, block, IMAGE_DATA_DXT1);
    BeginFrame(kBlack);
    Quad2D(0, 0, 16, 16, Packed(255, 255, 255, 255), render->GetTexturedShader(), texture.get());
    EndFrame();
    EXPECT_TRUE(Near(Pixel(8, 8), {255, 0, 0, 255}));
}

TEST_F(GLRender, HitMaskFromImageData)
{
    // 2 x 2: only the top-right pixel is transparent.
    auto texture = MakeTexture(2, 2, {9, 9, 9, 255, 9, 9, 9, 0, 9, 9, 9, 1, 9, 9, 9, 255});
    struct Case
    {
        int32_t x, y;
        bool visible;
    } cases[] = {{0, 0, true},  {1, 0, false}, {0, 1, true},   {1, 1, true},
                 {2, 0, false}, {0, 2, false}, {-1, 0, false}, {0, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(texture->IsPointVisible(c.x, c.y), c.visible) << c.x << "," << c.y;

    // A picture of size 0 has no point to ask for, and a dynamic texture has had no image data to
    // take a mask from. Both answer false instead of failing.
    auto empty = MakeTexture(0, 0, {});
    EXPECT_EQ(empty->GetWidth(), 0);
    EXPECT_FALSE(empty->IsPointVisible(0, 0));
    Texture* raw = nullptr;
    render->CreateTexture(&raw);
    std::unique_ptr<Texture> dynamic(raw);
    dynamic->CreateDynamic(4, 4);
    EXPECT_FALSE(dynamic->IsPointVisible(1, 1));
    EXPECT_EQ(texture->Restore(), CV_OK);
}

TEST_F(GLRender, ShortImageDataUploadsZeroesNotGarbage)
{
    // Claims 2 x 2 but holds one row: the second row must come out transparent black.
    auto texture = MakeTexture(2, 2, {0, 0, 255, 255, 0, 0, 255, 255});
    const float blue[4] = {0, 0, 1, 1};
    BeginFrame(blue);
    // Blending makes the missing row visible to the test: with alpha 0 it leaves the blue
    // background, while stray bytes with some alpha would change it.
    state.blendMode = BLEND_ALPHA;
    Quad2D(0, 0, 64, 64, Packed(255, 255, 255, 255), render->GetTexturedShader(), texture.get());
    EndFrame();
    EXPECT_TRUE(Near(Pixel(4, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(4, 60), {0, 0, 255, 255}));
}

TEST_F(GLRender, BrokenShaderFailsWithItsInfoLog)
{
    ShaderImpl* program = nullptr;
    // The count is taken before both failures and compared at the end, so that a failed program
    // left in the list would be found.
    const size_t programs = render->GetShaderImpls().size();
    MainLogText().clear();
    const CVResultEnum r = render->CreateShaderImpl("void main() { gl_Position = undefinedThing; }",
                                                    gOSXPixelShaderGeomText, &program);
    EXPECT_EQ(r, CV_FAIL);
    EXPECT_EQ(program, nullptr);
    // This is a reference to the live text, not a copy. It must be searched before the next
    // clear().
    const std::wstring& log = MainLogText();
    EXPECT_NE(log.find(L"Vertex shader failed to compile: "), std::wstring::npos);
    EXPECT_NE(log.find(L"undefinedThing"), std::wstring::npos);

    // A pixel source that compiles but does not link with the vertex stage.
    MainLogText().clear();
    // The vertex stage does not write missingVarying, so the pixel stage has no input for it. The
    // fault shows only when the two are put together.
    EXPECT_EQ(render->CreateShaderImpl(gOSXVertexShaderGeomText,
                                       "varying vec3 missingVarying;\nvoid main() { gl_FragColor = "
                                       "vec4(missingVarying, 1.0); }\n",
                                       &program),
              CV_FAIL);
    EXPECT_NE(MainLogText().find(L"failed to"), std::wstring::npos);
    EXPECT_EQ(render->GetShaderImpls().size(), programs); // the failed program was deleted
}

#ifndef NDEBUG
TEST_F(GLRender, DebugBuildsLogGLErrorsOfTheFrame)
{
    MainLogText().clear();
    BeginFrame(kBlack);
    glEnable(0xFFFF); // an invalid capability: GL_INVALID_ENUM
    // OpenGL keeps an error flag until it is read, so the error raised while recording is still
    // there when the frame ends.
    EndFrame();
    EXPECT_NE(MainLogText().find(L"OpenGL error 0x500 during the frame"), std::wstring::npos)
        << MainLogText().size();
}
#endif

TEST_F(GLRender, SeveralFramesReuseTheCaches)
{
    auto texture = MakeTexture(1, 1, {255, 0, 0, 255});
    for (int frame = 0; frame < 3; ++frame)
    {
        BeginFrame(kBlack);
        for (int i = 0; i < 8; ++i)
            Quad2D(float(i * 8), 0, 8, 8, Packed(255, 255, 255, 255), render->GetTexturedShader(),
                   texture.get());
        EndFrame();
        ASSERT_EQ(render->Present(), CV_OK);
    }
    // An empty overflow list means that the 24 quads of the three frames fitted into the primary
    // buffer, with no extra buffers added.
    EXPECT_TRUE(render->GetVertexCache<SVertex2D>()->GetOverflow().empty());
}

// Opacity is read from every pixel's alpha as the picture is uploaded.
TEST_F(GLRender, TexturesKnowWhetherEveryPixelIsOpaque)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> bgra;
        bool opaque;
    } cases[] = {
        {"every alpha full", {1, 2, 3, 255, 4, 5, 6, 255}, true},
        {"one alpha short of full", {1, 2, 3, 255, 4, 5, 6, 254}, false},
        {"transparent", {0, 0, 0, 0, 4, 5, 6, 255}, false},
        {"rows the decoder did not fill", {1, 2, 3, 255}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeTexture(2, 1, c.bgra)->IsOpaque(), c.opaque) << c.name;
    // A render target has no uploaded pixels to judge by, so it must not claim to be opaque.
    TextureOSX target(render.get());
    ASSERT_EQ(target.CreateRenderTarget(4, 4), CV_OK);
    EXPECT_FALSE(target.IsOpaque());
}

// Each frame writes the next storage of the streaming buffers; the draws of every frame read the
// vertices written for it, also once the ring has come round.
TEST_F(GLRender, FramesStreamThroughARingOfVertexStorages)
{
    auto texture = MakeTexture(1, 1, {255, 255, 255, 255});
    // The buffer object stays the same for the whole test; what changes from frame to frame is the
    // storage behind it, and so the name it returns.
    const auto* vertices = static_cast<const VertexBufferImplOSX*>(
        render->GetVertexCache<SVertex2D>()->GetPrimary()->GetImpl());
    ASSERT_EQ(vertices->GetRing().GetStorageCount(), BufferRingOSX::kDynamicStorages);
    std::vector<uint32_t> names;
    const RGBA colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255},
                            {0, 255, 255, 255}};
    for (const RGBA& c : colours)
    {
        BeginFrame(kBlack);
        // A different place each frame: a draw that read an older storage shows the old place.
        const float x = float(names.size() * 10);
        Quad2D(x, 0, 8, 8, Packed(c[0], c[1], c[2], 255), render->GetTexturedShader(), texture.get());
        EndFrame();
        names.push_back(vertices->GetGLName());
        EXPECT_TRUE(Near(Pixel(int(x) + 4, 4), c)) << "frame " << names.size();
        if (names.size() > 1)
        {
            // x - 6 is the middle of the previous frame's quad. In the second frame x is 10, and
            // pixel 4 lies in the old quad from 0 to 8.
            EXPECT_TRUE(Near(Pixel(int(x) - 6, 4), {0, 0, 0, 255})) << "frame " << names.size();
        }
    }
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_NE(names[i], names[i - 1]);
    // After kDynamicStorages frames the first storage is in use again. The index has to stay below
    // the number of colours above, so a larger ring needs more colours.
    EXPECT_EQ(names[BufferRingOSX::kDynamicStorages], names[0]);
}

// A buffer filled once keeps the one storage its draws read.
TEST_F(GLRender, StaticBuffersHaveOneStorage)
{
    VertexBufferImpl* impl = nullptr;
    // The false asks for a buffer that is not dynamic, so its ring holds one storage.
    ASSERT_EQ(render->CreateVertexBufferImpl(GetVertexTypeInfo<SVertex2D>(), 16, false, &impl), CV_OK);
    std::unique_ptr<VertexBufferImpl> owned(impl);
    auto* buffer = static_cast<VertexBufferImplOSX*>(impl);
    EXPECT_EQ(buffer->GetRing().GetStorageCount(), 1u);
    const uint32_t name = buffer->GetGLName();
    // Locking twice would move a ring of several storages on. Here the name has to stay, or draws
    // would read a storage that was not filled.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(buffer->Lock(), CV_OK);
        ASSERT_EQ(buffer->UnLock(), CV_OK);
    }
    EXPECT_EQ(buffer->GetGLName(), name);
    const auto* quadIndices = static_cast<const IndexBufferImplOSX*>(render->GetQuadIndexBuffer());
    EXPECT_NE(quadIndices->GetGLName(), 0u);
}

} // namespace
} // namespace render::test
