// libFuzzer target: the input is a particle effect file; it is loaded with its atlases, and every
// emitter it names is copied, played for a few steps and drawn.
#include "Support/FakeRender.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Particles.h"
#include "Platform/Magic/magic.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

render::test::FakeRender& Renderer()
{
    static render::test::FakeRender* render = []
    {
        // Atlas names resolve below the effect folder of the particle fixtures.
        render::ParticleSystem::Instance()->directory =
            CORVANE_BINARY_DIR "/tests/Corvane/Core/Render/particles/data.dat/fx/";
        auto* r = new render::test::FakeRender;
        r->InitDefault();
        return r;
    }();
    return *render;
}

// The emitter names of the file's folder and the folders below it, as the particle system walks them.
void CollectEmitters(int32_t file, const std::string& folder, std::vector<std::string>& names, int depth)
{
    if (depth > 8)
        return;
    Magic_SetCurrentFolder(file, folder.c_str());
    MAGIC_FIND_DATA find{};
    std::vector<std::string> folders;
    for (const char* name = Magic_FindFirst(file, &find, MAGIC_FOLDER | MAGIC_EMITTER); name;
         name = Magic_FindNext(file, &find))
        (find.emitter ? names : folders).push_back(name);
    for (const std::string& sub : folders)
        CollectEmitters(file, sub, names, depth + 1);
    Magic_SetCurrentFolder(file, "..");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    render::test::FakeRender& render = Renderer();
    render::ParticleSystem& particles = *render::ParticleSystem::Instance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t file = Magic_OpenFileInMemory(text.c_str());
    particles.LoadEffectFile(file, &render);
    std::vector<std::string> names;
    if (file > 0)
        CollectEmitters(file, "", names, 0);
    for (const std::string& name : names)
    {
        std::unique_ptr<render::ParticleEmitter> emitter(particles.CreateEmitter(name));
        if (!emitter)
            continue;
        emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
        for (int step = 0; step < 4; ++step)
        {
            emitter->Update(step == 0 ? 0.0 : 0.25);
            render.BeginScene();
            {
                render::Graphics graphics(&render);
                math::AABB local, moved;
                render::ParticleEmitter::RenderInfo info{0, &local, &moved};
                emitter->Render(&graphics, nullptr, &info);
            }
            render.EndScene();
            render.ExecuteCommandBuffer();
            render.log.calls.clear();
        }
    }
    particles.ReleaseAtlases();
    return 0;
}
