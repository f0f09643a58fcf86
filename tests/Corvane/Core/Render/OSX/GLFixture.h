/*
 * Gives tests a real renderer on a window, together with helpers that draw quads and read the
 * resulting pixels back. SetUp creates the window first and then the renderer on it; a test
 * brackets its draws with BeginFrame and EndFrame and then compares Pixel results through Near.
 * Quad takes vertices from the renderer's cache, records shader and buffers in the shared state
 * member, applies that state and only then draws. MakeTexture feeds bytes from memory to the
 * texture code through TestImageData, so a test needs no image file.
 */
#pragma once

// A real OpenGL renderer on a hidden SDL window (SDL's offscreen driver when no display is set).

#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/OSX/MacGLView.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Corvane/Core/Render/Shader.h"
#include "Platform/OpenGL/OpenGL.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace render::test
{

using RGBA = std::array<int, 4>;

// Pixels given as B, G, R, A bytes, top row first; visible where alpha > 0.
class TestImageData : public ImageData
{
public:
    // The byte count is not compared with w * h here. CopyPixels limits its rows by it for BGRA
    // and passes the bytes through whole for other types.
    TestImageData(int32_t w, int32_t h, std::vector<uint8_t> bytes, uint32_t type = IMAGE_DATA_BGRA)
        : m_bytes(std::move(bytes))
    {
        m_width = w;
        m_height = h;
        m_bytesPerPixel = 4;
        m_type = type;
    }
    // The constructor already holds the pixels, so there is nothing to read and loading succeeds.
    CVResultEnum Load(base::Stream*, const std::wstring&) override { return CV_OK; }
    CVResultEnum CopyPixels(uint32_t pitch, uint32_t, uint8_t* destination, base::BitArray* mask,
                            uint32_t* compressedSize) override
    {
        // Data of another type goes over as one block: pitch and mask are ignored, and
        // compressedSize tells the caller how many bytes were written. The destination must have
        // room for all of them.
        if (m_type != IMAGE_DATA_BGRA)
        {
            std::memcpy(destination, m_bytes.data(), m_bytes.size());
            *compressedSize = uint32_t(m_bytes.size());
            return CV_OK;
        }
        // Rows are limited to those the bytes really hold: width 4 and height 8 with 40 bytes give
        // 40 / 16 = 2 rows. A width of 0 gives no rows and avoids the division by zero.
        const size_t rows = m_width ? std::min<size_t>(m_height, m_bytes.size() / (size_t(m_width) * 4)) : 0;
        for (size_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < m_width; ++x)
            {
                const uint8_t* p = &m_bytes[(y * m_width + x) * 4];
                // The source is tightly packed, while destination rows start pitch bytes apart and
                // may have padding after the pixels.
                std::memcpy(destination + y * pitch + x * 4, p, 4);
                // The mask has one bit per pixel and knows no pitch: at width 4, pixel (1, 2) is
                // bit 9. BGRA data therefore needs a mask that is not null.
                mask->SetBit(p[3] > 0, uint32_t(x + y * m_width));
            }
        return CV_OK;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Red lands in the lowest byte, so Packed(255, 0, 0, 255) is 0xFF0000FF. Arguments must lie in 0
// to 255, or they spill into the neighbouring channels.
inline uint32_t Packed(int r, int g, int b, int a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

class GLRender : public ::testing::Test
{
protected:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 192;

    // The final 0 keeps a driver that the environment already names. This runs before the first
    // SetUp of the suite, and so before a window exists.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    void SetUp() override
    {
        window = std::make_unique<app::WindowOSX>(nullptr, false, false, false);
        // A failed assertion here leaves SetUp early with render still null; the test body is then
        // skipped, while TearDown still runs and copes with null pointers.
        ASSERT_EQ(window->Create(0, 0, width, height, false, L"test"), CV_OK);
        ASSERT_NE(window->GetMacWindow(), nullptr);
        render = std::make_unique<RenderOSX>();
        tagRenderSettings settings;
        settings.width = uint32_t(width);
        settings.height = uint32_t(height);
        ASSERT_EQ(render->Init(window.get(), settings), CV_OK);
        // Null means the screen, and ProjectionFor chooses the projection by this field. A test
        // that draws into a texture must set it before calling Quad.
        state.targetInfo.target = nullptr;
    }

    void TearDown() override
    {
        render.reset(); // its GL objects go while the context lives
        window.reset();
    }

    void BeginFrame(const float clear[4])
    {
        // A fatal assertion leaves only this helper, so the calling test is marked as failed but
        // goes on.
        ASSERT_EQ(render->BeginScene(), CV_OK);
        ASSERT_EQ(render->Clear(CLEAR_COLOR, clear, 1, 0), CV_OK);
    }

    void EndFrame()
    {
        ASSERT_EQ(render->EndScene(), CV_OK);
        ASSERT_EQ(render->ExecuteCommandBuffer(), CV_OK);
        // Checked after the command buffer has been executed, so that GL errors raised while it
        // runs also count against this frame.
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // A quad of two triangles from the vertex cache of V; make(x, y, u, v) builds one vertex. The
    // vertices get the front end's pixel-centre offset, as every drawer's do.
    template <typename V, typename Make>
    void Quad(float x, float y, float w, float h, Shader* shader, Make make)
    {
        V* v = nullptr;
        BufferDrawInfo<VertexBuffer<V>> info;
        ASSERT_EQ(render->GetVertexCache<V>()->GetNextPointerOnePiece(6, &v, &info), CV_OK);
        // Corners run (0,0), (1,0), (0,1) and then (1,0), (1,1), (0,1), so both triangles wind the
        // same way and share a diagonal. For a quad at (10, 20) of size 32 x 16, vertex 4 is (42,
        // 36).
        const float us[6] = {0, 1, 0, 1, 1, 0};
        const float vs[6] = {0, 0, 1, 0, 1, 1};
        for (int i = 0; i < 6; ++i)
            v[i] = make(x + us[i] * w, y + vs[i] * h, us[i], vs[i]);
        // The offset changes the positions in place, so it has to follow the loop that writes
        // them.
        Graphics::OffsetVerts(v, GetVertexTypeInfo<V>(), 6);
        shader->SetProjection(ProjectionFor(state.targetInfo.target));
        state.shader = shader->GetImpl();
        state.vertexBuffer = info.holder->GetImpl();
        // Without indices the draw reads six consecutive vertices from info.first, which is why
        // they were requested in one piece.
        state.indexBuffer = nullptr;
        ASSERT_EQ(render->ApplyState(&state, true), CV_OK);
        ASSERT_EQ(render->DrawPrimitive(PRIMITIVE_TRIANGLE_LIST, info.first, 2), CV_OK);
    }

    void Quad2D(float x, float y, float w, float h, uint32_t color, ShaderTextured* shader, Texture* texture,
                uint32_t specular = 0)
    {
        // The texture has to be set before Quad, which applies the shader and draws at once.
        shader->SetTexture(texture);
        Quad<SVertex2D>(x, y, w, h, shader,
                        [&](float px, float py, float u, float v)
                        { return SVertex2D{px, py, 0, 1, color, specular, u, v}; });
    }

    void QuadGeom(float x, float y, float w, float h, uint32_t color)
    {
        Quad<SVertexGeom>(x, y, w, h, render->GetGeomShader(),
                          [&](float px, float py, float, float) {
                              // The texture coordinates from Quad are dropped; this vertex is
                              // built from position and colour alone.
                              return SVertexGeom{px, py, 0, color};
                          });
    }

    const math::Matrix4* ProjectionFor(Texture* target)
    {
        if (!target)
            return &render->GetProjection();
        // The result lives in a member, so the returned pointer stays valid after the call, but
        // the next call with a target overwrites the matrix behind it.
        MakeOrthoProjection(float(target->GetWidth()), float(target->GetHeight()), true, targetProjection);
        return &targetProjection;
    }

    // The screen pixel at (x, y) counted from the top-left corner.
    RGBA Pixel(int x, int y)
    {
        uint8_t p[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // GL counts rows from the bottom: at height 192, y = 10 reads row 181.
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    // The screen's pixels in rows from the top, as R, G, B, A bytes.
    std::vector<uint8_t> ScreenPixels()
    {
        std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Rows must follow each other without padding, since the flip below takes them to be width
        // * 4 bytes apart.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint8_t> flipped(rows.size());
        const size_t pitch = size_t(width) * 4;
        // Reverses the row order: at height 192, output row 0 comes from row 191 of the read.
        for (int y = 0; y < height; ++y)
            std::memcpy(&flipped[size_t(y) * pitch], &rows[size_t(height - 1 - y) * pitch], pitch);
        return flipped;
    }

    std::unique_ptr<TextureOSX> MakeTexture(int32_t w, int32_t h, std::vector<uint8_t> bgra,
                                            uint32_t type = IMAGE_DATA_BGRA)
    {
        auto texture = std::make_unique<TextureOSX>(render.get());
        TestImageData data(w, h, std::move(bgra), type);
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded and the texture is returned all the same.
        EXPECT_EQ(texture->CreateFromImageData(&data), CV_OK);
        return texture;
    }

    // The window's size; a fixture may choose another before SetUp.
    int width = kWidth;
    int height = kHeight;
    // Declared before render, so that even plain member destruction, which runs in reverse order,
    // destroys the renderer first.
    std::unique_ptr<app::WindowOSX> window;
    std::unique_ptr<RenderOSX> render;
    // Kept from one Quad to the next: fields that Quad does not set hold whatever the test last
    // put there.
    tagRenderState state;
    math::Matrix4 targetProjection;
};

// Channels within a small tolerance: blending and filtering round. A wanted -1 matches anything.
inline ::testing::AssertionResult Near(const RGBA& got, const RGBA& want, int tolerance = 2)
{
    // With a tolerance of 2, a wanted 128 accepts 126 to 130. The first channel outside ends the
    // check, but the message shows all four.
    for (int i = 0; i < 4; ++i)
        if (want[i] >= 0 && std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << "," << got[1] << "," << got[2] << "," << got[3] << ") want ("
                   << want[0] << "," << want[1] << "," << want[2] << "," << want[3] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace render::test
