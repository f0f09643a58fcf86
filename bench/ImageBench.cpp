// Pictures on screen: texture loads through the resource manager against plain DevIL uploads, and a
// 1024 x 768 scene of 200 image layers from 10 textures through the drawing front end against the
// same quads written straight into the renderer's caches.

#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Render/Shader.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Platform/OpenGL/OpenGL.h"

#include <IL/il.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Times texture loading and frame drawing, each against a hand-written peer, on one shared Scene
// that holds the window, the renderer and the picture files. The load passes go through every file
// and end with glFinish, so that the device's work is counted. The frame benchmarks hand a draw
// callback to RunFrames, which records a frame, replays it and reports the recording time and draw
// calls. Scene is built on the first GetScene call, which has to come before any direct OpenGL
// call.
constexpr int kImages = 50;
constexpr int kLayers = 200;
constexpr int kTextures = 10;

// Counts the device draw calls of the replay.
class CountingRender : public render::RenderOSX
{
public:
    // RunFrames sets this to zero just before each replay, so it holds the count of one frame.
    int drawCalls = 0;

protected:
    CVResultEnum DoDrawIndexedPrimitive(uint32_t type, uint32_t size, uint32_t first, uint32_t count,
                                        uint32_t minIndex, uint32_t vertexCount) override
    {
        ++drawCalls;
        return RenderOSX::DoDrawIndexedPrimitive(type, size, first, count, minIndex, vertexCount);
    }
};

// An empty names list marks missing pictures: the load benchmarks then skip, while the frame
// benchmarks still run, since they need only the window and the renderer.
struct Scene
{
    std::unique_ptr<app::WindowOSX> window;
    std::unique_ptr<CountingRender> render;
    fs::path dir;
    std::vector<std::wstring> names;

    Scene()
    {
        // Has to come before the window is created. The last argument, 0, keeps a driver already
        // chosen in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = std::make_unique<app::WindowOSX>(nullptr, false, false, false);
        window->Create(0, 0, 1024, 768, false, L"bench");
        render = std::make_unique<CountingRender>();
        render::tagRenderSettings settings;
        settings.width = 1024;
        settings.height = 768;
        render->Init(window.get(), settings);

        // The process id keeps two runs at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("corvane_imagebench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const fs::path first = dir / "image0.png";
        // The PNG32 prefix makes ImageMagick write an alpha channel, so the files hold four
        // channels.
        const std::string make = "convert -size 512x512 plasma:fractal -seed 7 PNG32:" + first.string();
        if (std::system(make.c_str()) != 0)
            return;
        // The same picture under fifty names: the manager is asked for fifty different resources,
        // while every file costs the same to decode. The first file is the source itself and is
        // only named, not copied.
        for (int i = 0; i < kImages; ++i)
        {
            const fs::path p = dir / ("image" + std::to_string(i) + ".png");
            if (i)
                fs::copy_file(first, p, fs::copy_options::overwrite_existing);
            names.push_back(p.wstring());
        }
    }
    ~Scene()
    {
        // The renderer was given a raw pointer to the window, so it goes first.
        render.reset();
        window.reset();
        fs::remove_all(dir);
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void SetMegapixelRate(benchmark::State& state)
{
    // One iteration is 50 x 512 x 512 pixels, about 13.1 megapixels.
    const double megapixels = double(state.iterations()) * kImages * 512.0 * 512.0 / 1e6;
    // The rate flag divides by the elapsed time and the invert flag turns the result over: 131
    // megapixels in 2 s show as about 0.015 s per megapixel.
    state.counters["s_per_MP"] =
        benchmark::Counter(megapixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One pass over the images through the resource manager; false when a load fails.
bool LoadThroughManager(Scene& scene)
{
    // Keeps every texture alive until the end of the pass, so that all fifty exist at once, as in
    // the peer.
    std::vector<resource::ResPtr<resource::ResourceTexture>> held;
    for (const std::wstring& name : scene.names)
    {
        auto t = resource::ResourceManager::Instance()->Get<resource::ResourceTexture>(name);
        // The renderer has to be known before Load, which makes the device texture.
        t->SetRender(scene.render.get());
        if (t->Load() != CV_OK)
            return false;
        held.push_back(std::move(t));
    }
    // Waits for the uploads, so that their cost falls inside the pass.
    glFinish();
    held.clear(); // the last release unloads
    return true;
}

// The peer: DevIL straight from the file and one upload, no manager, no mask, no swizzle.
void LoadPlainDevil(Scene& scene)
{
    // The comma expression in a static runs ilInit once, on the first call, and not again in later
    // passes.
    static const bool initialised = (ilInit(), true);
    (void)initialised;
    std::vector<GLuint> textures(kImages);
    glGenTextures(kImages, textures.data());
    for (int i = 0; i < kImages; ++i)
    {
        ILuint id = 0;
        ilGenImages(1, &id);
        ilBindImage(id);
        const std::string path = fs::path(scene.names[size_t(i)]).string();
        ilLoadImage(path.c_str());
        // Brings the picture to the layout that glTexImage2D is told to expect below.
        ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
        glBindTexture(GL_TEXTURE_2D, textures[size_t(i)]);
        // Reads size and pixels from the bound DevIL image, so that image may be deleted only
        // afterwards. OpenGL has copied the pixels by the time the call returns.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, ilGetData());
        ilDeleteImages(1, &id);
    }
    glFinish();
    glDeleteTextures(kImages, textures.data());
}

void BM_LoadTexturesThroughManager(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (scene.names.empty())
        return state.SkipWithError("no ImageMagick fixtures");
    for (auto _ : state)
        if (!LoadThroughManager(scene))
            return state.SkipWithError("load failed");
    SetMegapixelRate(state);
}

void BM_LoadTexturesPlainDevil(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (scene.names.empty())
        return state.SkipWithError("no ImageMagick fixtures");
    for (auto _ : state)
        LoadPlainDevil(scene);
    SetMegapixelRate(state);
}

// Both passes in every iteration, so that the ratio comes from the same moments of the machine.
void BM_TextureLoadOverPlainRatio(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (scene.names.empty())
        return state.SkipWithError("no ImageMagick fixtures");
    double managed = 0, plain = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        if (!LoadThroughManager(scene))
            return state.SkipWithError("load failed");
        const auto t1 = std::chrono::steady_clock::now();
        LoadPlainDevil(scene);
        const auto t2 = std::chrono::steady_clock::now();
        managed += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
        // Only the manager's pass counts as the iteration's time; the plain pass shows up in the
        // ratio alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // A ratio of the sums over all iterations, not a mean of ratios: 0.44 s against 0.40 s gives
    // 1.1.
    state.counters["manager_over_plain"] = plain > 0 ? managed / plain : 0;
    // Shown beside the ratio for the reader; nothing here compares the two.
    state.counters["target"] = 1.1;
}

// Feeds ready pixels to a texture without a file. It keeps only a reference, so the vector has to
// outlive it.
struct Pixels64 : render::ImageData
{
    explicit Pixels64(const std::vector<uint8_t>& b) : bytes(b)
    {
        m_width = m_height = 64;
        m_bytesPerPixel = 4;
    }
    CVResultEnum Load(base::Stream*, const std::wstring&) override { return CV_OK; }
    CVResultEnum CopyPixels(uint32_t, uint32_t, uint8_t* d, base::BitArray*, uint32_t*) override
    {
        // Writes the whole block, 64 x 64 x 4 = 16384 bytes, whatever the other arguments say, so
        // d needs room for all of it.
        std::copy(bytes.begin(), bytes.end(), d);
        return CV_OK;
    }
    const std::vector<uint8_t>& bytes;
};

// 10 textures of 64 x 64; layers sorted by texture, so 10 texture runs of 20 layers.
struct Layers
{
    std::vector<std::unique_ptr<render::Image>> images;
    Layers(render::Render* render)
    {
        // Alpha is 200 like the colours, so the layers are translucent and blending has real work
        // to do.
        std::vector<uint8_t> pixels(64 * 64 * 4, 200);
        for (int i = 0; i < kTextures; ++i)
        {
            auto* texture = new render::TextureOSX(render);
            Pixels64 data(pixels);
            texture->CreateFromImageData(&data);
            images.push_back(std::make_unique<render::Image>());
            images.back()->SetTexture(texture);
        }
    }
    // Spreads the layers while keeping them wholly on screen: x is at most 959 and y at most 703,
    // so a 64-pixel layer ends by 1023 and 767. Layer 30 lies at (150, 182).
    static float X(int i) { return float((i * 37) % 960); }
    static float Y(int i) { return float((i * 53) % 704); }
};

// The textures are made once per call, outside the timed loop, and go before the shared renderer
// does. The benchmark's own time covers recording, replay and glFinish; record_ms covers the
// recording alone.
template <class Draw> void RunFrames(benchmark::State& state, Draw draw)
{
    Scene& scene = GetScene();
    Layers layers(scene.render.get());
    const float black[4] = {0, 0, 0, 1};
    double recordSeconds = 0;
    int calls = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        scene.render->BeginScene();
        scene.render->Clear(render::CLEAR_COLOR, black, 1, 0);
        draw(layers);
        scene.render->EndScene();
        recordSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Cleared after the recording, so that only calls made by the replay are counted.
        scene.render->drawCalls = 0;
        scene.render->ExecuteCommandBuffer();
        glFinish();
        calls = scene.render->drawCalls;
    }
    // The count of the last frame. When it equals texture_runs, each run of layers went out as a
    // single draw.
    state.counters["draw_calls"] = calls;
    state.counters["texture_runs"] = kTextures;
    state.counters["record_ms"] = 1e3 * recordSeconds / double(state.iterations());
}

void BM_Scene200LayersThroughGraphics(benchmark::State& state)
{
    render::Render* r = GetScene().render.get();
    RunFrames(state,
              [&](Layers& layers)
              {
                  // Made anew for each frame and destroyed before RunFrames calls EndScene, so
                  // both fall into the recording time.
                  render::Graphics g(r);
                  // The integer division picks the texture: layers 0 to 19 take image 0, 20 to 39
                  // image 1, and 199 takes image 9.
                  for (int i = 0; i < kLayers; ++i)
                      g.DrawImage(layers.images[size_t(i * kTextures / kLayers)].get())
                          .Translate2D(Layers::X(i), Layers::Y(i));
              });
}

// The peer: the same quads written by hand into the caches and recorded straight through the
// renderer, with the state record set once per texture run.
void BM_Scene200LayersStraightIntoTheRenderer(benchmark::State& state)
{
    render::Render* r = GetScene().render.get();
    RunFrames(state,
              [&](Layers& layers)
              {
                  render::tagRenderState st;
                  st.blendMode = render::BLEND_ALPHA;
                  render::ShaderTextured* shader = r->GetTexturedShader();
                  shader->SetProjection(&r->GetProjection());
                  for (int i = 0; i < kLayers; ++i)
                  {
                      render::SVertex2D* v = nullptr;
                      render::BufferDrawInfo<render::VertexBuffer<render::SVertex2D>> vp;
                      uint16_t* idx = nullptr;
                      render::BufferDrawInfo<render::IndexBuffer<unsigned short>> ip;
                      // The four vertices have to lie together in one buffer, because the indices
                      // below count on from vp.first.
                      r->GetVertexCache<render::SVertex2D>()->GetNextPointerOnePiece(4, &v, &vp);
                      r->GetIndexCache16()->GetNextPointerOnePiece(6, &idx, &ip);
                      // Half a pixel off the layer's position: layer 30 covers x from 149.5 to
                      // 213.5.
                      const float x = Layers::X(i) - 0.5f, y = Layers::Y(i) - 0.5f;
                      v[0] = {x, y, 0, 1, 0xFFFFFFFF, 0xFF, 0, 0};
                      v[1] = {x + 64, y, 0, 1, 0xFFFFFFFF, 0xFF, 1, 0};
                      v[2] = {x + 64, y + 64, 0, 1, 0xFFFFFFFF, 0xFF, 1, 1};
                      v[3] = {x, y + 64, 0, 1, 0xFFFFFFFF, 0xFF, 0, 1};
                      const uint16_t f = uint16_t(vp.first);
                      // Two triangles sharing the diagonal from corner 0 to corner 2: with f = 8
                      // they are 8, 9, 10 and 8, 10, 11. Vertex numbers have to fit in 16 bits.
                      const uint16_t q[6] = {f, uint16_t(f + 1), uint16_t(f + 2),
                                             f, uint16_t(f + 2), uint16_t(f + 3)};
                      std::copy(q, q + 6, idx);
                      st.shader = shader->GetImpl();
                      // Taken from the cache's answer for every quad, since the holder belongs to
                      // the piece just handed out.
                      st.vertexBuffer = vp.holder->GetImpl();
                      st.indexBuffer = ip.holder->GetImpl();
                      r->ApplyState(&st, false);
                      shader->SetTexture(layers.images[size_t(i * kTextures / kLayers)].get());
                      r->DrawIndexedPrimitive(render::PRIMITIVE_TRIANGLE_LIST, ip.first, 2, vp.first, 4);
                  }
              });
}

BENCHMARK(BM_LoadTexturesThroughManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTexturesPlainDevil)->Unit(benchmark::kMillisecond);
// Manual time is what makes the library use the value given to SetIterationTime.
BENCHMARK(BM_TextureLoadOverPlainRatio)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Scene200LayersThroughGraphics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scene200LayersStraightIntoTheRenderer)->Unit(benchmark::kMicrosecond);

} // namespace
