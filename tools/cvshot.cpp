// Screenshots of engine output without the game, drawn offscreen (SDL's offscreen driver unless a
// display driver is chosen) and saved as PNG.
//
//   cvshot fx <effect.ptc> <emitter> <frames> <out.png> [<width> <height>]
//
// Loads the effect file, starts the emitter at the centre of a black screen, runs it for the given
// number of 60 Hz frames and saves the last frame. The atlases are looked up beside the effect file.

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/Particles.h"
#include "Platform/OpenGL/OpenGL.h"

#include <IL/il.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The tool draws without an application object.
app::Application* app::CreateApplication()
{
    return nullptr;
}

namespace
{

int Usage()
{
    std::fprintf(stderr, "usage: cvshot fx <effect.ptc> <emitter> <frames> <out.png> [<width> <height>]\n");
    return 2;
}

bool ParseCount(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= low && out <= high;
}

// The screen's pixels, top row first, as RGBA.
bool SavePng(int width, int height, const std::string& path)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[size_t(y) * row], &pixels[size_t(height - 1 - y) * row], row);

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool ok =
        ilTexImage(ILuint(width), ILuint(height), 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, flipped.data()) == IL_TRUE;
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    ilEnable(IL_FILE_OVERWRITE);
    ok = ok && ilSave(IL_PNG, path.c_str()) == IL_TRUE;
    ilDeleteImages(1, &image);
    return ok;
}

int ShootEffect(int argc, char** argv)
{
    long frames = 0, width = 1024, height = 768;
    if ((argc != 6 && argc != 8) || !ParseCount(argv[4], 0, 1000000, frames) ||
        (argc == 8 && (!ParseCount(argv[6], 1, 8192, width) || !ParseCount(argv[7], 1, 8192, height))))
        return Usage();
    const std::string effect = argv[2], emitterName = argv[3], out = argv[5];

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    app::WindowOSX window(nullptr, false, false, false);
    render::RenderOSX renderer;
    render::tagRenderSettings settings;
    settings.width = uint32_t(width);
    settings.height = uint32_t(height);
    if (window.Create(0, 0, int(width), int(height), false, L"cvshot") != CV_OK ||
        renderer.Init(&window, settings) != CV_OK)
    {
        std::fprintf(stderr, "cvshot: no OpenGL context\n");
        return 1;
    }
    ilInit();

    render::ParticleSystem* particles = render::ParticleSystem::Instance();
    const size_t slash = effect.rfind('/');
    particles->directory = slash == std::string::npos ? std::string() : effect.substr(0, slash + 1);
    particles->Load(slash == std::string::npos ? effect : effect.substr(slash + 1), &renderer);
    std::unique_ptr<render::ParticleEmitter> emitter(particles->CreateEmitter(emitterName));
    if (!emitter)
    {
        std::fprintf(stderr, "cvshot: no emitter '%s' in '%s'\n", emitterName.c_str(), effect.c_str());
        particles->ReleaseAtlases();
        return 1;
    }
    emitter->SetPosition({float(width) / 2, float(height) / 2}, 0);
    emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
    for (long i = 0; i < frames; ++i)
        emitter->Update(1.0 / 60.0);

    const float black[4] = {0, 0, 0, 1};
    int32_t drawn = 0;
    renderer.BeginScene();
    renderer.Clear(render::CLEAR_COLOR, black, 1, 0);
    {
        render::Graphics g(&renderer);
        g.DrawParticles(emitter.get())->countOut = &drawn;
    }
    renderer.EndScene();
    const bool ok = renderer.ExecuteCommandBuffer() == CV_OK && SavePng(int(width), int(height), out);
    emitter.reset();
    particles->ReleaseAtlases();
    if (!ok)
    {
        std::fprintf(stderr, "cvshot: cannot draw or save '%s'\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d particles after %ld frames\n", out.c_str(), int(drawn), frames);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "fx") == 0)
        return ShootEffect(argc, argv);
    return Usage();
}
