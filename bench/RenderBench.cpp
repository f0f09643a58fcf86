// A frame of 2,000 textured 32 x 32 quads over 20 textures: in runs of 100 quads per texture
// (batched), and with every quad switching texture. The engine's renderer (record, replay, draw
// on Mesa) beside SDL2's own SDL_Renderer (SDL_RenderCopy, OpenGL driver) drawing the same quads.
// Counters: draw calls per frame, and the time relative to SDL_Renderer's for the same case.

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/OSX/MacGLView.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Corvane/Core/Render/Shader.h"
#include "Platform/OpenGL/OpenGL.h"
// Host-memory buffers of the recording test back end.
#include "Support/FakeRender.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

app::Application* app::CreateApplication()
{
    return nullptr;
}

namespace
{

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kQuads = 2000, kTextures = 20, kQuadSize = 32;

bool gOffscreen = []
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return true;
}();

int TextureOf(int quad, bool batched)
{
    return batched ? quad / (kQuads / kTextures) : quad % kTextures;
}

float QuadX(int quad)
{
    return float((quad * 7) % (kWidth - kQuadSize));
}

float QuadY(int quad)
{
    return float((quad * 13) % (kHeight - kQuadSize));
}

std::vector<uint8_t> Pixels(int seed)
{
    std::vector<uint8_t> p(kQuadSize * kQuadSize * 4);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(i * 31 + seed * 17);
    return p;
}

// Average wall time per frame of each SDL_Renderer case, for the ratio counter.
double gSdlFrameSeconds[2] = {0, 0};

class BenchImageData : public render::ImageData
{
public:
    explicit BenchImageData(std::vector<uint8_t> pixels) : m_pixels(std::move(pixels))
    {
        m_width = m_height = kQuadSize;
    }
    CVResultEnum Load(base::Stream*, const std::wstring&) override { return CV_OK; }
    CVResultEnum CopyPixels(uint32_t, uint32_t, uint8_t* destination, base::BitArray*, uint32_t*) override
    {
        std::memcpy(destination, m_pixels.data(), m_pixels.size());
        return CV_OK;
    }

private:
    std::vector<uint8_t> m_pixels;
};

class CountingRender : public render::RenderOSX
{
public:
    int drawCalls = 0;

protected:
    CVResultEnum DoDrawPrimitive(uint32_t type, uint32_t first, uint32_t count) override
    {
        ++drawCalls;
        return RenderOSX::DoDrawPrimitive(type, first, count);
    }
};

void EngineFrames(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    app::WindowOSX window(nullptr, false, false, false);
    window.Create(0, 0, kWidth, kHeight, false, L"bench");
    auto render = std::make_unique<CountingRender>();
    render::tagRenderSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    if (render->Init(&window, settings) != CV_OK)
    {
        state.SkipWithError("no OpenGL renderer");
        return;
    }
    const int off = 0;
    render->GetView()->openGLContext()->setValues(&off, NSOpenGLCPSwapInterval);
    std::vector<std::unique_ptr<render::TextureOSX>> textures;
    for (int t = 0; t < kTextures; ++t)
    {
        textures.push_back(std::make_unique<render::TextureOSX>(render.get()));
        BenchImageData data(Pixels(t));
        textures.back()->CreateFromImageData(&data);
    }
    render::ShaderTextured* shader = render->GetTexturedShader();
    render::tagRenderState renderState;
    renderState.blendMode = render::BLEND_ALPHA;
    const float clear[4] = {0, 0, 0, 1};
    auto* cache = render->GetVertexCache<render::SVertex2D>();
    int drawCalls = 0;
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        render->drawCalls = 0;
        render->BeginScene();
        render->Clear(render::CLEAR_COLOR, clear, 1, 0);
        for (int q = 0; q < kQuads; ++q)
        {
            render::SVertex2D* v = nullptr;
            render::BufferDrawInfo<render::VertexBuffer<render::SVertex2D>> info;
            cache->GetNextPointerOnePiece(6, &v, &info);
            const float x = QuadX(q), y = QuadY(q), s = kQuadSize;
            const float xs[6] = {x, x + s, x, x + s, x + s, x};
            const float ys[6] = {y, y, y + s, y, y + s, y + s};
            for (int i = 0; i < 6; ++i)
                v[i] = {xs[i], ys[i], 0, 1, 0xffffffffu, 0, (xs[i] - x) / s, (ys[i] - y) / s};
            shader->SetProjection(&render->GetProjection());
            shader->SetTexture(textures[size_t(TextureOf(q, batched))].get());
            renderState.shader = shader->GetImpl();
            renderState.vertexBuffer = info.holder->GetImpl();
            render->ApplyState(&renderState, true);
            render->DrawPrimitive(render::PRIMITIVE_TRIANGLE_LIST, info.first, 2);
        }
        render->EndScene();
        render->ExecuteCommandBuffer();
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drawCalls = render->drawCalls;
    }
    state.counters["draw_calls"] = drawCalls;
    const double sdl = gSdlFrameSeconds[batched ? 1 : 0];
    if (sdl > 0 && state.iterations() > 0)
        state.counters["time_vs_SDL_Renderer"] = seconds / double(state.iterations()) / sdl;
    textures.clear();
    render.reset();
}

void SdlRendererFrames(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // The engine samples its textures linearly: compare like with like.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer)
    {
        state.SkipWithError("no SDL_Renderer");
        if (window)
            SDL_DestroyWindow(window);
        return;
    }
    std::vector<SDL_Texture*> textures;
    for (int t = 0; t < kTextures; ++t)
    {
        SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             kQuadSize, kQuadSize);
        const std::vector<uint8_t> p = Pixels(t);
        SDL_UpdateTexture(tex, nullptr, p.data(), kQuadSize * 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        textures.push_back(tex);
    }
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int q = 0; q < kQuads; ++q)
        {
            const SDL_Rect dst{int(QuadX(q)), int(QuadY(q)), kQuadSize, kQuadSize};
            SDL_RenderCopy(renderer, textures[size_t(TextureOf(q, batched))], nullptr, &dst);
        }
        SDL_RenderFlush(renderer);
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (state.iterations() > 0)
        gSdlFrameSeconds[batched ? 1 : 0] = seconds / double(state.iterations());
    for (SDL_Texture* t : textures)
        SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

// Recording and replay alone, into a device that does nothing: the renderer's own cost per frame.
class NullDevice : public render::Render
{
public:
    NullDevice()
    {
        m_resetStateOnBeginScene = m_rebindAllOnTargetChange = m_rebindScissorOnTargetChange = true;
    }
    ~NullDevice() override { ReleaseResources(); }
    CVResultEnum PrepareSwitchScreenMode() override { return CV_OK; }
    CVResultEnum SwitchScreenMode(const render::tagRenderSettings&) override { return CV_OK; }
    CVResultEnum CreateTexture(render::Texture**) override { return CV_FAIL; }
    CVResultEnum CreateShaderImpl(const std::string&, const std::string&, render::ShaderImpl** out) override
    {
        *out = new Program(this);
        return CV_OK;
    }
    CVResultEnum CreateDefaultGeomShader(render::ShaderImpl** out) override
    {
        return CreateShaderImpl({}, {}, out);
    }
    CVResultEnum CreateDefaultTexturedShader(render::ShaderImpl** out) override
    {
        return CreateShaderImpl({}, {}, out);
    }
    CVResultEnum CreateDefaultTintShader(render::ShaderImpl** out) override
    {
        return CreateShaderImpl({}, {}, out);
    }
    CVResultEnum CreateVertexBufferImpl(const render::tagVertexTypeInfo& info, uint32_t count, bool,
                                        render::VertexBufferImpl** out) override
    {
        auto* b = new render::test::FakeVertexBuffer(this);
        b->Create(info, count, true);
        *out = b;
        return CV_OK;
    }
    CVResultEnum CreateIndexBufferImpl(uint32_t size, uint32_t count, bool,
                                       render::IndexBufferImpl** out) override
    {
        auto* b = new render::test::FakeIndexBuffer(this);
        b->Create(size, count, true);
        *out = b;
        return CV_OK;
    }

protected:
    bool DoIsReady() override { return true; }
    CVResultEnum DoClear(uint32_t, const float*, float, uint32_t) override { return CV_OK; }
    CVResultEnum DoBeginScene() override { return CV_OK; }
    CVResultEnum DoEndScene() override { return CV_OK; }
    CVResultEnum DoPresent() override { return CV_OK; }
    CVResultEnum DoSetRenderTarget(render::Texture*) override { return CV_OK; }
    CVResultEnum DoSetShader(render::ShaderImpl*) override { return CV_OK; }
    CVResultEnum DoSetVertexDeclaration(uint32_t) override { return CV_OK; }
    CVResultEnum DoSetVertexBuffer(render::VertexBufferImpl*) override { return CV_OK; }
    CVResultEnum DoSetIndexBuffer(render::IndexBufferImpl*) override { return CV_OK; }
    CVResultEnum DoSetBlendMode(uint32_t) override { return CV_OK; }
    CVResultEnum DoEnableScissor(bool) override { return CV_OK; }
    CVResultEnum DoSetScissorRect(int32_t, int32_t, int32_t, int32_t) override { return CV_OK; }
    CVResultEnum DoSetAuxState(bool, uint8_t) override { return CV_OK; }
    CVResultEnum DoDrawPrimitive(uint32_t, uint32_t, uint32_t) override { return CV_OK; }
    CVResultEnum DoDrawIndexedPrimitive(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        return CV_OK;
    }
    CVResultEnum LogicalToPixelRect(const float*, int32_t out[4]) override
    {
        out[0] = out[1] = out[2] = out[3] = 0;
        return CV_OK;
    }

private:
    struct Uniform : render::ShaderScalarVariableImpl
    {
        CVResultEnum SetFloat(float) override { return CV_OK; }
        CVResultEnum SetVector2(const float*) override { return CV_OK; }
        CVResultEnum SetVector3(const float*) override { return CV_OK; }
        CVResultEnum SetVector4(const float*) override { return CV_OK; }
        CVResultEnum SetMatrix4(const math::Matrix4*) override { return CV_OK; }
    };
    struct Sampler : render::ShaderTextureVariableImpl
    {
        CVResultEnum Apply(render::Texture*) override { return CV_OK; }
    };
    struct Program : render::ShaderImpl
    {
        using ShaderImpl::ShaderImpl;
        render::ShaderScalarVariableImpl* CreateScalarVariableImpl(const std::string&,
                                                                   render::EShaderType) override
        {
            return new Uniform;
        }
        render::ShaderTextureVariableImpl* CreateTextureVariableImpl(const std::string&) override
        {
            return new Sampler;
        }
    };
};

void RecordAndReplayOnly(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    NullDevice device;
    render::tagRenderSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    device.Init(nullptr, settings);
    // Stand-ins for 20 textures: only their addresses are recorded.
    std::vector<std::unique_ptr<char>> textures;
    for (int t = 0; t < kTextures; ++t)
        textures.emplace_back(new char);
    render::ShaderTextured* shader = device.GetTexturedShader();
    render::tagRenderState renderState;
    auto* cache = device.GetVertexCache<render::SVertex2D>();
    for (auto _ : state)
    {
        device.BeginScene();
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(render::CLEAR_COLOR, clear, 1, 0);
        for (int q = 0; q < kQuads; ++q)
        {
            render::SVertex2D* v = nullptr;
            render::BufferDrawInfo<render::VertexBuffer<render::SVertex2D>> info;
            cache->GetNextPointerOnePiece(6, &v, &info);
            for (int i = 0; i < 6; ++i)
                v[i] = {QuadX(q), QuadY(q), 0, 1, 0xffffffffu, 0, 0, 0};
            shader->SetProjection(&device.GetProjection());
            shader->SetTexture(
                reinterpret_cast<render::Texture*>(textures[size_t(TextureOf(q, batched))].get()));
            renderState.shader = shader->GetImpl();
            renderState.vertexBuffer = info.holder->GetImpl();
            device.ApplyState(&renderState, true);
            device.DrawPrimitive(render::PRIMITIVE_TRIANGLE_LIST, info.first, 2);
        }
        device.EndScene();
        device.ExecuteCommandBuffer();
    }
}

// SDL_Renderer first, so that the engine's runs can report their ratio to it.
BENCHMARK(SdlRendererFrames)->ArgName("batched")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineFrames)->ArgName("batched")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordAndReplayOnly)->ArgName("batched")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
