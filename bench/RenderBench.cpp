// A frame of 2,000 textured 32 x 32 quads over 20 textures: in runs of 100 quads per texture
// (batched), and with every quad switching texture. The engine's renderer (record, replay, draw
// on Mesa) beside SDL2's own SDL_Renderer (SDL_RenderCopy, OpenGL driver) drawing the same quads.
// Counters: draw calls per frame, and the time relative to SDL_Renderer's for the same case.
// Target: the engine at most 0.9 x SDL_Renderer's time in both cases.
//
// A scene of 200 pictures of 96 x 96 at integer positions on a 1024 x 768 screen, each over its
// own texture of 40, drawn through render::Graphics (the path of the game's layers) beside
// SDL_Renderer drawing the same pictures: the projection that puts texels on pixels costs nothing.
//
// Mesa's software rasteriser keeps worker threads whose state a previous case leaves behind; the
// unbatched case alone, in its own process, is
//   corvane_bench --benchmark_filter='(SdlRendererFrames|EngineFrames)/batched:0'
// and costs several times what it costs inside the full run, for both renderers alike.

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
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

// Times the same quads and pictures drawn by the engine's renderer and by SDL_Renderer, and also
// the engine's recording and replay into a device that does nothing. SdlFrames stores its average
// frame time in a slot of gSdlFrameSeconds, and TimeEngineFrames divides by the same slot, so an
// SDL case has to run before its engine counterpart for a ratio to appear. Both sides take
// positions, texture choice and pixels from the same helpers, and both end a frame with glFinish.
// CreateApplication returns null because the cases make their own windows and renderers.
app::Application* app::CreateApplication()
{
    return nullptr;
}

namespace
{

constexpr int kWidth = 1024, kHeight = 768;
// kQuads has to be a multiple of kTextures. With 2010 quads the run length would still be 100, and
// quad 2009 would ask for texture 20, one past the last.
constexpr int kQuads = 2000, kTextures = 20, kQuadSize = 32;
// Each texture serves five pictures, and neighbouring pictures never share one.
constexpr int kPictures = 200, kPictureTextures = 40, kPictureSize = 96;

// The initialiser runs before main, so the variable is set before SDL picks a video driver. The 0
// keeps a value already in the environment, which lets a caller choose another driver.
bool gOffscreen = []
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return true;
}();

int TextureOf(int quad, bool batched)
{
    // Quad 250 takes texture 250 / 100 = 2 when batched and 250 % 20 = 10 when not. Batched quads
    // thus come in runs of 100, while unbatched ones change texture every time.
    return batched ? quad / (kQuads / kTextures) : quad % kTextures;
}

float QuadX(int quad)
{
    // The remainder keeps the whole quad on screen: x is at most 991, so its right edge is at most
    // 1023. Quad 200 gets 1400 % 992 = 408.
    return float((quad * 7) % (kWidth - kQuadSize));
}

float QuadY(int quad)
{
    // The same for the height: quad 200 gets 2600 % 736 = 392. The values are whole numbers, so
    // the SDL side can cast them to int without loss.
    return float((quad * 13) % (kHeight - kQuadSize));
}

// Integer positions spread over the screen.
int PictureX(int picture)
{
    // Picture 10 gets 970 % 928 = 42; the largest x is 927, so 96 more still fit on the screen.
    return (picture * 97) % (kWidth - kPictureSize);
}

int PictureY(int picture)
{
    // Picture 12 gets 732 % 672 = 60.
    return (picture * 61) % (kHeight - kPictureSize);
}

// A repeatable pattern of four bytes per pixel, different for each seed. The fourth byte varies
// like the others, so the textures are not uniformly opaque and blending has an effect.
std::vector<uint8_t> Pixels(int seed, int size = kQuadSize)
{
    std::vector<uint8_t> p(size_t(size) * size_t(size) * 4);
    // The cast keeps the low eight bits: byte 10 of seed 1 is 310 + 17 = 327, stored as 71.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(i * 31 + seed * 17);
    return p;
}

// Average wall time per frame of each SDL_Renderer case (unbatched, batched, pictures), for the
// ratio counter.
double gSdlFrameSeconds[3] = {0, 0, 0};

// Hands pixels from memory to the engine's texture creation, with no file behind them.
class BenchImageData : public render::ImageData
{
public:
    // The picture is square, and pixels has to hold size * size * 4 bytes, since the copy below
    // goes by the vector's length and not by the width and height.
    explicit BenchImageData(std::vector<uint8_t> pixels, int size = kQuadSize) : m_pixels(std::move(pixels))
    {
        m_width = m_height = size;
    }
    CVResultEnum Load(base::Stream*, const std::wstring&) override { return CV_OK; }
    // Copies the whole block and ignores the other arguments, so the destination needs room for
    // all of it: 4096 bytes at size 32, 36864 at size 96.
    CVResultEnum CopyPixels(uint32_t, uint32_t, uint8_t* destination, base::BitArray*, uint32_t*) override
    {
        std::memcpy(destination, m_pixels.data(), m_pixels.size());
        return CV_OK;
    }

private:
    std::vector<uint8_t> m_pixels;
};

// Counts the draws that reach the device during replay, not those recorded, so quads merged into
// one call show up as a lower number.
class CountingRender : public render::RenderOSX
{
public:
    // TimeEngineFrames sets this to zero at the start of each frame.
    int drawCalls = 0;

protected:
    CVResultEnum DoDrawPrimitive(uint32_t type, uint32_t first, uint32_t count) override
    {
        ++drawCalls;
        return RenderOSX::DoDrawPrimitive(type, first, count);
    }
    // Indexed draws add to the same counter, so the figure doesn't depend on which kind the replay
    // uses.
    CVResultEnum DoDrawIndexedPrimitive(uint32_t type, uint32_t size, uint32_t first, uint32_t count,
                                        uint32_t minIndex, uint32_t vertexCount) override
    {
        ++drawCalls;
        return RenderOSX::DoDrawIndexedPrimitive(type, size, first, count, minIndex, vertexCount);
    }
};

// The window comes back through the reference even when the renderer can't be made, so the caller
// has to destroy it in that case as well.
SDL_Renderer* MakeSdlRenderer(SDL_Window*& window)
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // SDL reads the driver and batching hints when the renderer is created, and the scale quality
    // when a texture is created, so they are all set before either exists.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // The engine samples its textures linearly: compare like with like.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    return window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
}

// The engine's renderer on a window of the screen size, presenting without waiting for the display.
std::unique_ptr<CountingRender> MakeEngineRenderer(app::WindowOSX& window)
{
    window.Create(0, 0, kWidth, kHeight, false, L"bench");
    auto render = std::make_unique<CountingRender>();
    render::tagRenderSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    if (render->Init(&window, settings) != CV_OK)
        return nullptr;
    // An interval of 0 turns off waiting for the display's refresh, which would otherwise round
    // frame times up. It goes through the view's context, so it follows a successful Init.
    const int off = 0;
    render->GetView()->openGLContext()->setValues(&off, NSOpenGLCPSwapInterval);
    return render;
}

// Textures of SDL_Renderer with the bench pixels, blending like the engine's.
std::vector<SDL_Texture*> MakeSdlTextures(SDL_Renderer* renderer, int count, int size)
{
    std::vector<SDL_Texture*> textures;
    for (int t = 0; t < count; ++t)
    {
        SDL_Texture* tex =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, size);
        const std::vector<uint8_t> p = Pixels(t, size);
        // The last argument is the length of a row in bytes: 128 for a texture 32 wide.
        SDL_UpdateTexture(tex, nullptr, p.data(), size * 4);
        // Matches the alpha blending that EngineFrames asks for in its render state.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        textures.push_back(tex);
    }
    return textures;
}

void ReleaseSdl(SDL_Renderer* renderer, SDL_Window* window, const std::vector<SDL_Texture*>& textures)
{
    // Textures go first, because destroying an SDL renderer also frees its textures and would
    // leave these pointers dangling. The window outlives the renderer that draws on it.
    for (SDL_Texture* t : textures)
        SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

// Times engine frames: record() records a frame's drawing between BeginScene and EndScene, and the
// replay with the device's work counts too. Reports draw calls and the ratio to the SDL slot.
template <class Record>
void TimeEngineFrames(benchmark::State& state, CountingRender& render, int slot, Record record)
{
    int drawCalls = 0;
    // Summed apart from the benchmark library's own clock, because the ratio needs the time here,
    // inside the function.
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Reset each frame, so the reported count is that of the last frame and not a total over
        // all iterations.
        render.drawCalls = 0;
        render.BeginScene();
        record();
        render.EndScene();
        // The recorded commands are replayed here, after EndScene; this is where drawCalls grows.
        render.ExecuteCommandBuffer();
        // Waits until OpenGL has finished the frame. Without it the clock could stop while drawing
        // was still queued, and the cost would spill into the next frame.
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drawCalls = render.drawCalls;
    }
    state.counters["draw_calls"] = drawCalls;
    // An empty slot means that the SDL case didn't run, for instance because of a filter; the
    // counter is then left out instead of dividing by zero. With 10 ms stored and 8 ms measured
    // here, it reads 0.8.
    if (gSdlFrameSeconds[slot] > 0 && state.iterations() > 0)
        state.counters["time_vs_SDL_Renderer"] =
            seconds / double(state.iterations()) / gSdlFrameSeconds[slot];
}

void EngineFrames(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    app::WindowOSX window(nullptr, false, false, false);
    std::unique_ptr<CountingRender> render = MakeEngineRenderer(window);
    if (!render)
    {
        state.SkipWithError("no OpenGL renderer");
        return;
    }
    std::vector<std::unique_ptr<render::TextureOSX>> textures;
    for (int t = 0; t < kTextures; ++t)
    {
        textures.push_back(std::make_unique<render::TextureOSX>(render.get()));
        // The pixel holder lives only for this round of the loop, until the texture has been
        // created from it.
        BenchImageData data(Pixels(t));
        textures.back()->CreateFromImageData(&data);
    }
    render::ShaderTextured* shader = render->GetTexturedShader();
    render::tagRenderState renderState;
    renderState.blendMode = render::BLEND_ALPHA;
    const float clear[4] = {0, 0, 0, 1};
    auto* cache = render->GetVertexCache<render::SVertex2D>();
    TimeEngineFrames(state, *render, batched ? 1 : 0,
                     [&]
                     {
                         render->Clear(render::CLEAR_COLOR, clear, 1, 0);
                         for (int q = 0; q < kQuads; ++q)
                         {
                             // Six vertices are requested in one piece, so the quad's two
                             // triangles are contiguous. The cache returns where to write them in
                             // v, and which buffer and first vertex to draw from in info.
                             render::SVertex2D* v = nullptr;
                             render::BufferDrawInfo<render::VertexBuffer<render::SVertex2D>> info;
                             cache->GetNextPointerOnePiece(6, &v, &info);
                             const float x = QuadX(q), y = QuadY(q), s = kQuadSize;
                             // The corners run top left, top right, bottom left, then top right,
                             // bottom right, bottom left: two triangles sharing a diagonal.
                             const float xs[6] = {x, x + s, x, x + s, x + s, x};
                             const float ys[6] = {y, y, y + s, y, y + s, y + s};
                             // Subtracting the corner and dividing by the size gives texture
                             // coordinates from 0 to 1, so the texture covers the quad exactly.
                             for (int i = 0; i < 6; ++i)
                                 v[i] = {xs[i],           ys[i],          0, 1, 0xffffffffu, 0,
                                         (xs[i] - x) / s, (ys[i] - y) / s};
                             shader->SetProjection(&render->GetProjection());
                             // Projection, texture and vertex buffer are all set before
                             // ApplyState, and ApplyState before the draw, so that each quad is
                             // recorded with its own state.
                             shader->SetTexture(textures[size_t(TextureOf(q, batched))].get());
                             renderState.shader = shader->GetImpl();
                             // Taken from info for each quad, since the cache decides which buffer
                             // holds the vertices.
                             renderState.vertexBuffer = info.holder->GetImpl();
                             render->ApplyState(&renderState, true);
                             // The count is in triangles, not vertices: 2 stands for the six
                             // written above.
                             render->DrawPrimitive(render::PRIMITIVE_TRIANGLE_LIST, info.first, 2);
                         }
                     });
    // The textures were made with this renderer, so they are released while it still exists; the
    // window, a local declared earlier, goes last.
    textures.clear();
    render.reset();
}

// SDL_Renderer frames of `copies` copies, copy i taking the texture textureOf(i) of `count` textures
// of size x size to rectOf(i); the average frame time goes to the ratio slot.
template <class TextureOf, class RectOf>
void SdlFrames(benchmark::State& state, int count, int size, int copies, int slot, TextureOf textureOf,
               RectOf rectOf)
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = MakeSdlRenderer(window);
    if (!renderer)
    {
        state.SkipWithError("no SDL_Renderer");
        // The window may have been made even though the renderer was not.
        if (window)
            SDL_DestroyWindow(window);
        return;
    }
    const std::vector<SDL_Texture*> textures = MakeSdlTextures(renderer, count, size);
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < copies; ++i)
        {
            const SDL_Rect dst = rectOf(i);
            SDL_RenderCopy(renderer, textures[size_t(textureOf(i))], nullptr, &dst);
        }
        // With batching on, SDL holds copies back in its own queue. The flush hands them to
        // OpenGL, and glFinish then waits for them, so the timed span ends where the engine's
        // does.
        SDL_RenderFlush(renderer);
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The library may call a benchmark several times with different iteration counts; each call
    // overwrites the slot, so the last one supplies the figure for the ratio.
    if (state.iterations() > 0)
        gSdlFrameSeconds[slot] = seconds / double(state.iterations());
    ReleaseSdl(renderer, window, textures);
}

void SdlRendererFrames(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    // Slot 1 is for batched and slot 0 for unbatched, the same choice that EngineFrames makes.
    SdlFrames(
        state, kTextures, kQuadSize, kQuads, batched ? 1 : 0, [&](int q) { return TextureOf(q, batched); },
        [](int q) {
            return SDL_Rect{int(QuadX(q)), int(QuadY(q)), kQuadSize, kQuadSize};
        });
}

// Recording and replay alone, into a device that does nothing: the renderer's own cost per frame.
class NullDevice : public render::Render
{
public:
    NullDevice()
    {
        m_resetStateOnBeginScene = m_rebindAllOnTargetChange = m_rebindScissorOnTargetChange = true;
    }
    // Released here and not left to the base destructor, because once this body ends virtual calls
    // no longer reach the overrides of this class.
    ~NullDevice() override { ReleaseResources(); }
    CVResultEnum PrepareSwitchScreenMode() override { return CV_OK; }
    CVResultEnum SwitchScreenMode(const render::tagRenderSettings&) override { return CV_OK; }
    // No textures are made on this device; RecordAndReplayOnly passes bare addresses in their
    // place.
    CVResultEnum CreateTexture(render::Texture**) override { return CV_FAIL; }
    // Ignores both strings and returns a new empty program, which is enough for the renderer to
    // set variables on and bind.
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
    // Vertices are written through the pointer from the vertex cache, so the buffers need real
    // memory even though nothing is drawn from them.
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
    // Reports ready, and the device hooks below report success without doing anything, so the
    // replay takes its normal path and only its own cost remains.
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
        // Filled in because the call reports success, and a caller would otherwise read
        // uninitialised numbers.
        out[0] = out[1] = out[2] = out[3] = 0;
        return CV_OK;
    }

private:
    // Accepts each value and drops it, so setting a shader variable costs no more than the virtual
    // call.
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
        // A new object for each request, whatever the name, so lookups by name succeed without a
        // compiled shader.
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
    // The chars are allocated one by one and stay alive together, so the 20 addresses differ and
    // switching between them looks like a change of texture. They must never be read as textures.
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
            // All six vertices sit on the quad's corner with zero texture coordinates. Nothing is
            // rasterised, so the shape doesn't matter; only the writing and recording are
            // measured.
            for (int i = 0; i < 6; ++i)
                v[i] = {QuadX(q), QuadY(q), 0, 1, 0xffffffffu, 0, 0, 0};
            shader->SetProjection(&device.GetProjection());
            // The cast works only because Sampler::Apply ignores its argument, and so no one on
            // this device looks behind the address.
            shader->SetTexture(
                reinterpret_cast<render::Texture*>(textures[size_t(TextureOf(q, batched))].get()));
            renderState.shader = shader->GetImpl();
            renderState.vertexBuffer = info.holder->GetImpl();
            device.ApplyState(&renderState, true);
            device.DrawPrimitive(render::PRIMITIVE_TRIANGLE_LIST, info.first, 2);
        }
        device.EndScene();
        // Replay is timed with recording, as in TimeEngineFrames, but with no glFinish, because
        // this device has no OpenGL work to wait for.
        device.ExecuteCommandBuffer();
    }
}

void SdlPictureFrames(benchmark::State& state)
{
    // Slot 2 belongs to the picture cases. Picture 41 takes texture 41 % 40 = 1, so each picture
    // changes texture from the one before and long runs can't form.
    SdlFrames(
        state, kPictureTextures, kPictureSize, kPictures, 2, [](int i) { return i % kPictureTextures; },
        [](int i) {
            return SDL_Rect{PictureX(i), PictureY(i), kPictureSize, kPictureSize};
        });
}

void EnginePictureFrames(benchmark::State& state)
{
    app::WindowOSX window(nullptr, false, false, false);
    std::unique_ptr<CountingRender> render = MakeEngineRenderer(window);
    if (!render)
    {
        state.SkipWithError("no OpenGL renderer");
        return;
    }
    std::vector<std::unique_ptr<render::Image>> images;
    for (int t = 0; t < kPictureTextures; ++t)
    {
        auto* texture = new render::TextureOSX(render.get());
        // The size is given twice, once for the pattern and once for the holder, and both have to
        // agree; the holder's default of 32 would not fit these 96 by 96 pixels.
        BenchImageData data(Pixels(t, kPictureSize), kPictureSize);
        texture->CreateFromImageData(&data);
        images.push_back(std::make_unique<render::Image>());
        images.back()->SetTexture(texture);
    }
    const float clear[4] = {0, 0, 0, 1};
    TimeEngineFrames(state, *render, 2,
                     [&]
                     {
                         // Lives only inside the recording function, so it is destroyed before
                         // TimeEngineFrames calls EndScene.
                         render::Graphics g(render.get());
                         g.Clear(render::CLEAR_COLOR, clear, 1, 0);
                         // The same texture choice and positions as SdlPictureFrames, so the two
                         // cases differ only in the renderer.
                         for (int i = 0; i < kPictures; ++i)
                             g.DrawImage(images[size_t(i % kPictureTextures)].get())
                                 .Translate2D(float(PictureX(i)), float(PictureY(i)));
                     });
    // The images hold textures made with this renderer, so they go before it.
    images.clear();
    render.reset();
}

// SDL_Renderer first, so that the engine's runs can report their ratio to it.
BENCHMARK(SdlRendererFrames)->ArgName("batched")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
// Takes the same arguments as the SDL case, so that both of its slots are filled by the time these
// runs read them.
BENCHMARK(EngineFrames)->ArgName("batched")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
// Has no SDL peer and reports no ratio; it shows how much of an engine frame is spent outside the
// device.
BENCHMARK(RecordAndReplayOnly)->ArgName("batched")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(SdlPictureFrames)->Unit(benchmark::kMillisecond);
// Registered after SdlPictureFrames, which fills slot 2; run alone, this case reports draw calls
// without a ratio.
BENCHMARK(EnginePictureFrames)->Unit(benchmark::kMillisecond);

} // namespace
