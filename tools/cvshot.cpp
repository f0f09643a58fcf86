// Draws pictures at their positions into an off-screen target and writes it as a PNG file:
//
//     cvshot <output.png> <width> <height> <image>[@x,y] ...
//     cvshot <output.png> --layers <file.psd>
//     cvshot <output.png> --fx <effect.ptc> <emitter> <frames> [<width> <height>]
//     cvshot <output.png> --text <font> <text> [<width> <height>]
//     cvshot <output.png> --scene <file.scn> <seconds> [<width> <height> [<x> <y>]]
//
// Each image is loaded the way the game loads textures (by name, with the texture extensions
// tried in order) and drawn with the game's drawing front end, so the file shows what the game
// would show; the first picture may be an opaque background for the others. The second form draws
// every pixel layer of a layered image file at its rectangle, with its opacity, over opaque black, on
// a target of the file's size (blend modes other than normal are not applied). The third form starts
// the effect file's emitter at the centre of an opaque black target (1024 x 768 unless given), runs it
// for that many 60 Hz frames and draws it; the atlases are looked up beside the effect file. The
// fourth form draws the text in white with the bitmap font (its name with or without ".fnt") at the
// top-left corner of an opaque black target (256 x 64 unless given). The fifth form loads an animated
// scene with its mesh libraries, poses it at that time and draws it with its origin at (x, y) over
// opaque black (1024 x 768 unless given). "data.dat/" paths are read from the pack "data.dat.dat" of
// the current folder when it exists, as the game reads them.
// Runs without a display (SDL's offscreen driver unless SDL_VIDEODRIVER says
// otherwise). Whatever the engine logs, such as why it refused a file, goes to the standard error.

#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/Psd.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/ImageLoader.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Platform/OpenGL/OpenGL.h"
#include "Platform/OpenGL/PngWrite.h"
#include "tools/StderrLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

app::Application* app::CreateApplication()
{
    return nullptr;
}

namespace
{

struct Placed
{
    std::wstring name;
    float x = 0, y = 0;
};

bool ParsePlaced(const char* arg, Placed& out)
{
    std::string text = arg;
    const size_t at = text.rfind('@');
    if (at != std::string::npos)
    {
        if (std::sscanf(text.c_str() + at + 1, "%f,%f", &out.x, &out.y) != 2)
            return false;
        text.resize(at);
    }
    out.name = base::StringToWString(text, 1);
    return !out.name.empty();
}

int Fail(const char* what)
{
    std::fprintf(stderr, "cvshot: %s\n", what);
    return 1;
}

// A layer's pixels as the texture resources take them from a decoded layered image: in-memory
// 32-bit words through the raw decoder.
std::unique_ptr<render::Image> LayerImage(render::Render* render, const psd::LayerRecord& layer)
{
    if (layer.width <= 0 || layer.height <= 0 ||
        layer.pixels.Size() < size_t(layer.width) * size_t(layer.height))
        return nullptr;
    base::ImageInfo info;
    info.inMemory = true;
    info.width = layer.width;
    info.height = layer.height;
    base::MemoryStream stream(layer.pixels.Data(), uint32_t(size_t(layer.width) * size_t(layer.height) * 4));
    std::unique_ptr<render::ImageData> data(render::ImageLoader::Instance()->Load(&stream, L"", &info));
    render::Texture* texture = nullptr;
    if (!data || render->CreateTexture(&texture) != CV_OK)
        return nullptr;
    auto image = std::make_unique<render::Image>();
    image->SetTexture(texture);
    if (texture->CreateFromImageData(data.get()) != CV_OK)
        return nullptr;
    image->SetTexture(texture); // now with the texture's size
    return image;
}

// The fx form's arguments after "--fx".
struct Effect
{
    std::string file, emitter;
    long frames = 0;
    int width = 1024, height = 768;
};

bool ParseEffect(int argc, char** argv, Effect& out)
{
    if (argc != 6 && argc != 8)
        return false;
    char* end = nullptr;
    out.file = argv[3];
    out.emitter = argv[4];
    out.frames = std::strtol(argv[5], &end, 10);
    if (end == argv[5] || *end || out.frames < 0 || out.frames > 1000000)
        return false;
    if (argc == 8)
    {
        out.width = std::atoi(argv[6]);
        out.height = std::atoi(argv[7]);
    }
    return true;
}

// Loads the effect file with its atlases and runs the emitter; null (with a message) when it is not there.
std::unique_ptr<render::ParticleEmitter> RunEffect(render::Render* render, const Effect& effect)
{
    render::ParticleSystem* particles = render::ParticleSystem::Instance();
    const size_t slash = effect.file.rfind('/');
    particles->directory = slash == std::string::npos ? std::string() : effect.file.substr(0, slash + 1);
    particles->Load(slash == std::string::npos ? effect.file : effect.file.substr(slash + 1), render);
    std::unique_ptr<render::ParticleEmitter> emitter(particles->CreateEmitter(effect.emitter));
    if (!emitter)
    {
        std::fprintf(stderr, "cvshot: no emitter '%s' in '%s'\n", effect.emitter.c_str(),
                     effect.file.c_str());
        return nullptr;
    }
    emitter->SetPosition({float(effect.width) / 2, float(effect.height) / 2}, 0);
    emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
    for (long i = 0; i < effect.frames; ++i)
        emitter->Update(1.0 / 60.0);
    return emitter;
}

// The scene form's arguments after "--scene".
struct Scene
{
    std::wstring file;
    float seconds = 0;
    int width = 1024, height = 768;
    float x = 0, y = 0;
};

bool ParseScene(int argc, char** argv, Scene& out)
{
    if (argc != 5 && argc != 7 && argc != 9)
        return false;
    out.file = base::StringToWString(argv[3], base::STRING_MODE_UTF8);
    char* end = nullptr;
    out.seconds = std::strtof(argv[4], &end);
    if (end == argv[4] || *end)
        return false;
    if (argc >= 7)
    {
        out.width = std::atoi(argv[5]);
        out.height = std::atoi(argv[6]);
    }
    if (argc == 9)
    {
        out.x = float(std::atof(argv[7]));
        out.y = float(std::atof(argv[8]));
    }
    return true;
}

// "data.dat/" paths from the pack of the current folder when it exists, as the game reads them.
void MountPack()
{
    file::FileManager* files = file::FileManager::Instance();
    if (files->IsFileExist(L"data.dat.dat"))
        files->archives[L"data.dat/"] = L"data.dat.dat";
}

// The scene loaded with its libraries; an empty handle (with a message) when it does not load.
resource::ResPtr<animation::AnimData> LoadScene(render::Render* render, const Scene& scene)
{
    resource::ResPtr<animation::AnimData> data = resource::ResourceManager::Instance()->Get<animation::AnimData>(scene.file);
    if (data.Get())
        data->SetRender(render);
    if (!data.Get() || data->Load() != CV_OK)
    {
        std::fprintf(stderr, "cvshot: cannot load the scene '%s'\n",
                     base::WStringToString(scene.file, base::STRING_MODE_UTF8).c_str());
        return {};
    }
    return data;
}

// The text form's arguments after "--text".
struct Text
{
    std::wstring font, text;
    int width = 256, height = 64;
};

bool ParseText(int argc, char** argv, Text& out)
{
    if (argc != 5 && argc != 7)
        return false;
    std::string font = argv[3];
    if (font.ends_with(".fnt"))
        font.resize(font.size() - 4);
    out.font = base::StringToWString(font, base::STRING_MODE_UTF8);
    out.text = base::StringToWString(argv[4], base::STRING_MODE_UTF8);
    if (argc == 7)
    {
        out.width = std::atoi(argv[5]);
        out.height = std::atoi(argv[6]);
    }
    return !out.font.empty();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return Fail("usage: cvshot <output.png> <width> <height> <image>[@x,y] ... | <output.png> --layers "
                    "<file.psd> | <output.png> --fx <effect.ptc> <emitter> <frames> [<width> <height>] | "
                    "<output.png> --text <font> <text> [<width> <height>] | <output.png> --scene <file.scn> "
                    "<seconds> [<width> <height> [<x> <y>]]");
    base::MainLog::Instance()->AddPlainTextLog(new StderrLog("cvshot"));
    psd::Context* layered = nullptr;
    const bool layersMode = std::strcmp(argv[2], "--layers") == 0;
    if (layersMode && argc != 4)
        return Fail("the layered form is --layers <file.psd>");
    if (layersMode)
    {
        const int status = psd::Load(&layered, argv[3]);
        if (status != psd::STATUS_OK || !layered)
        {
            std::fprintf(stderr, "cvshot: cannot read the layered image file '%s': status %d, %s\n", argv[3],
                         status, psd::StatusText(status));
            return 1;
        }
    }
    std::unique_ptr<psd::Context, int (*)(psd::Context*)> ownedLayers(layered, psd::Free);
    const bool fxMode = std::strcmp(argv[2], "--fx") == 0;
    Effect effect;
    if (fxMode && !ParseEffect(argc, argv, effect))
        return Fail("the effect form is --fx <effect.ptc> <emitter> <frames> [<width> <height>]");
    const bool textMode = std::strcmp(argv[2], "--text") == 0;
    Text text;
    if (textMode && !ParseText(argc, argv, text))
        return Fail("the text form is --text <font> <text> [<width> <height>]");
    const bool sceneMode = std::strcmp(argv[2], "--scene") == 0;
    Scene scene;
    if (sceneMode && !ParseScene(argc, argv, scene))
        return Fail("the scene form is --scene <file.scn> <seconds> [<width> <height> [<x> <y>]]");
    const bool opaque = layersMode || fxMode || textMode || sceneMode;
    const int width = layersMode ? layered->header.width
                      : fxMode   ? effect.width
                      : textMode ? text.width
                      : sceneMode ? scene.width
                                 : std::atoi(argv[2]);
    const int height = layersMode ? layered->header.height
                       : fxMode   ? effect.height
                       : textMode ? text.height
                       : sceneMode ? scene.height
                                  : std::atoi(argv[3]);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return Fail("width and height must be 1 to 8192");
    std::vector<Placed> placed;
    for (int i = opaque ? argc : 4; i < argc; ++i)
    {
        Placed p;
        if (!ParsePlaced(argv[i], p))
            return Fail("an image is written as name or name@x,y");
        placed.push_back(p);
    }

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto window = std::make_unique<app::WindowOSX>(nullptr, false, false, false);
    if (window->Create(0, 0, 64, 64, false, L"cvshot") != CV_OK)
        return Fail("no OpenGL window");
    auto render = std::make_unique<render::RenderOSX>();
    render::tagRenderSettings settings;
    settings.width = 64;
    settings.height = 64;
    if (render->Init(window.get(), settings) != CV_OK)
        return Fail("no OpenGL renderer");

    render::RenderTarget* target = nullptr;
    if (render->CreateRenderTarget(width, height, &target, true) != CV_OK)
        return Fail("no off-screen target of that size");
    std::unique_ptr<render::RenderTarget> ownedTarget(target);
    MountPack();
    std::unique_ptr<render::ParticleEmitter> emitter = fxMode ? RunEffect(render.get(), effect) : nullptr;
    if (fxMode && !emitter)
    {
        render::ParticleSystem::Instance()->ReleaseAtlases();
        return 1;
    }
    resource::ResPtr<render::BMFont> font;
    if (textMode)
    {
        font = resource::ResourceManager::Instance()->Get<render::BMFont>(text.font);
        if (font.Get())
            font->SetRender(render.get());
        if (!font.Get() || font->Load() != CV_OK)
        {
            std::fprintf(stderr, "cvshot: cannot load the font '%s.fnt'\n",
                         base::WStringToString(text.font, base::STRING_MODE_UTF8).c_str());
            return 1;
        }
    }
    resource::ResPtr<animation::AnimData> sceneData;
    std::unique_ptr<layer::SceneLWLayer> sceneLayer;
    if (sceneMode)
    {
        sceneData = LoadScene(render.get(), scene);
        if (!sceneData.Get())
            return 1;
        sceneLayer = std::make_unique<layer::SceneLWLayer>();
        sceneLayer->SetPosition(scene.x, scene.y);
        sceneLayer->SetAnimData(sceneData);
        sceneLayer->SetTime(scene.seconds);
    }
    int status = 0;
    {
        // The graphics began the scene outside a frame: its end replays the drawing.
        std::vector<std::pair<std::unique_ptr<render::Image>, const Placed*>> images;
        for (const Placed& p : placed)
        {
            render::Image* image = nullptr;
            if (render->CreateImage(p.name, nullptr, &image) != CV_OK)
            {
                std::fprintf(stderr, "cvshot: cannot load '%s'\n", base::WStringToString(p.name, 1).c_str());
                status = 1;
                continue;
            }
            images.emplace_back(image, &p);
        }
        std::vector<std::unique_ptr<render::Image>> layers; // alive until the scene is replayed
        render::Graphics g(target);
        const float clear[4] = {0, 0, 0, opaque ? 1.0f : 0.0f};
        g.Clear(render::CLEAR_COLOR, clear, 1, 0);
        if (font.Get())
        {
            g.font = font.Get();
            g.DrawText(text.text);
        }
        for (const auto& [image, p] : images)
            g.DrawImage(image.get()).Translate2D(p->x, p->y);
        if (emitter)
            g.DrawParticles(emitter.get());
        if (sceneLayer && sceneLayer->DrawTree(&g) != CV_OK)
        {
            std::fprintf(stderr, "cvshot: the scene does not draw\n");
            status = 1;
        }
        for (size_t i = 0; layersMode && i < layered->layers.Size(); ++i)
        {
            const psd::LayerRecord& layer = layered->layers[i];
            std::unique_ptr<render::Image> image = LayerImage(render.get(), layer);
            if (!image)
                continue;
            g.SetColor(1, 1, 1, float(layer.opacity) / 255.0f);
            g.DrawImage(image.get()).Translate2D(float(layer.left), float(layer.top));
            layers.push_back(std::move(image));
        }
    }
    // The scene has been replayed: the particles' atlases, the font and the mesh scene can go.
    emitter.reset();
    sceneLayer.reset();
    sceneData = resource::ResPtr<animation::AnimData>();
    font = resource::ResPtr<render::BMFont>();
    render::ParticleSystem::Instance()->ReleaseAtlases();

    // The target's rows run bottom-up in the device with its own projection: row 0 is the top.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER,
                      static_cast<render::TextureOSX*>(target->GetTexture())->GetFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!png::WritePng(argv[1], width, height, rgba))
        return Fail("cannot write the output file");
    ownedTarget.reset();
    render.reset();
    window.reset();
    return status;
}
