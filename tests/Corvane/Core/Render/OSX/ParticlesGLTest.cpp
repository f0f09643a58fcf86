#include "GLFixture.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Particles.h"

#include <functional>

namespace render::test
{
namespace
{

// One particle each, 32 x 32 over the star frame of the atlas (opaque white at its centre), still
// for a long life: a green one drawn with alpha blending at (64, 64) and a red additive one at (160, 64).
const char* kEffect = R"(<effects version="1">
  <atlas file="fx_atlas.png" width="64" height="64"/>
  <emitter name="green" x="64" y="64" duration="100000">
    <particles blend="normal" max="1" life="100000"><burst count="1"/><frame x="0" y="0" w="32" h="32"/>
      <size t="0" v="32"/><color t="0" argb="FF00FF00"/></particles>
  </emitter>
  <emitter name="red" x="160" y="64" duration="100000">
    <particles blend="add" max="1" life="100000"><burst count="1"/><frame x="0" y="0" w="32" h="32"/>
      <size t="0" v="32"/><color t="0" argb="FFFF0000"/></particles>
  </emitter>
</effects>)";

const float kBlue[4] = {0, 0, 1, 1};

// A single test: the atlas images belong to this test's renderer, and the runtime numbers atlases
// for the life of the process.
TEST_F(GLRender, ParticlesDrawWithTheirBlendModeAndTheGraphicsColour)
{
    ParticleSystem* particles = ParticleSystem::Instance();
    particles->directory = std::string(PARTICLE_FIXTURE_DIR) + "/";
    particles->LoadFromMemory(kEffect, render.get());
    ASSERT_EQ(particles->GetAtlases().size(), 1u);
    ASSERT_NE(particles->GetAtlases()[0], nullptr);
    std::unique_ptr<ParticleEmitter> green(particles->CreateEmitter("green")),
        red(particles->CreateEmitter("red"));
    ASSERT_TRUE(green && red);
    for (ParticleEmitter* e : {green.get(), red.get()})
    {
        e->SetState(1);
        e->Update(1.0 / 60.0);
    }

    auto frame = [&](const std::function<void(Graphics&)>& draw)
    {
        BeginFrame(kBlue);
        {
            Graphics g(render.get());
            draw(g);
        }
        EndFrame();
    };

    frame(
        [&](Graphics& g)
        {
            g.DrawParticles(green.get());
            g.DrawParticles(red.get());
        });
    EXPECT_TRUE(Near(Pixel(64, 64), {0, 255, 0, 255})) << "alpha blending covers the clear colour";
    EXPECT_TRUE(Near(Pixel(160, 64), {255, 0, 255, 255})) << "additive blending adds to it";
    EXPECT_TRUE(Near(Pixel(64, 86), {0, 0, 255, 255})) << "nothing beyond the quad";

    frame(
        [&](Graphics& g)
        {
            g.SetColor(1, 1, 1, 0.5f);
            g.DrawParticles(green.get()).Translate2D(0, 64);
            g.SetColor(1, 1, 1, 1);
            g.DrawImage(particles->GetAtlases()[0].get()).Translate2D(180, 120);
        });
    EXPECT_TRUE(Near(Pixel(64, 64), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(Pixel(64, 128), {0, 128, 127, 255}, 3)) << "half the green over the blue";
    // The generated atlas: an opaque star centre, transparent corners around it.
    EXPECT_TRUE(Near(Pixel(180 + 16, 120 + 16), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(Pixel(180 + 2, 120 + 2), {0, 0, 255, 255}));

    particles->ReleaseAtlases();
}

} // namespace
} // namespace render::test
