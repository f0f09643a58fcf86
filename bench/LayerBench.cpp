// The layer tree's draw walk and hit test over 2,000 pictures, beside the same pictures drawn by a
// flat loop with transforms computed beforehand. Frames are recorded into the command buffer and
// dropped without replay, so both sides pay the same for recording and nothing for a device.
// Targets: the tree walk at most 1.5 x the flat loop; a hit test that prunes by boxes under 20 us.
// On a shared machine compare them with --benchmark_enable_random_interleaving=true.

#include "Corvane/Core/Layer/HitTest.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include "OpaquePixels.h"
#include "Support/FakeRender.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int kParents = 20, kChildren = 100, kPictureW = 16, kPictureH = 12;

struct Answer : layer::HitTestListener
{
};

// 20 parents on a 5 x 4 grid, each with 100 pictures on a 10 x 10 grid; every layer moved once.
struct Scene
{
    Scene()
    {
        render.maskTextures = true;
        render.InitDefault();
        auto* texture = new render::test::MaskTexture(&render);
        OpaquePixels pixels(kPictureW, kPictureH);
        texture->CreateFromImageData(&pixels);
        image.SetTexture(texture);
        for (int p = 0; p < kParents; ++p)
        {
            parents[p].SetPosition(float(p % 5) * 200 + 4, float(p / 5) * 180 + 4, 0);
            root.AddChild(&parents[p]);
            for (int c = 0; c < kChildren; ++c)
            {
                layer::ImageLayer& l = children[p * kChildren + c];
                l.SetImage(&image, false);
                l.SetPosition(float(c % 10) * 18 + 1, float(c / 10) * 15 + 1, 0);
                l.SetHitTestListener(&listener);
                parents[p].AddChild(&l);
            }
        }
        // The flat loop's transforms: what the tree builds, computed once.
        root.RefreshTransforms(true);
        for (const layer::ImageLayer& l : children)
            transforms.push_back(l.GetWorldTransform());
    }
    ~Scene()
    {
        for (layer::Layer& p : parents)
            p.RemoveAllChildren(false, false);
        root.RemoveAllChildren(false, false);
    }
    template <class Draw> void Frame(Draw draw)
    {
        render.BeginScene();
        {
            render::Graphics g(&render);
            draw(g);
        }
        render.EndScene();
        render.GetCommandBuffer().Seek(0, base::SEEK_FROM_BEGIN);
    }

    render::test::FakeRender render;
    render::Image image;
    Answer listener;
    layer::Layer root;
    layer::Layer parents[kParents];
    std::vector<layer::ImageLayer> children = std::vector<layer::ImageLayer>(kParents * kChildren);
    std::vector<math::Transform3D> transforms;
};

void LayerTreeDraw(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.Frame([&](render::Graphics& g) { benchmark::DoNotOptimize(scene.root.DrawTree(&g)); });
    state.SetItemsProcessed(state.iterations() * kParents * kChildren);
}

void LayerFlatDraw(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.Frame(
            [&](render::Graphics& g)
            {
                for (const math::Transform3D& t : scene.transforms)
                {
                    // What each picture layer does around its draw, without the walk.
                    g.worldTransform = &t;
                    g.SetColor(1, 1, 1, 1);
                    g.SetBlendMode(render::BLEND_ALPHA);
                    g.DrawImage(&scene.image);
                }
                g.worldTransform = nullptr;
            });
    state.SetItemsProcessed(state.iterations() * kParents * kChildren);
}

void LayerHitTest(benchmark::State& state)
{
    Scene scene;
    // Inside picture 55 of parent 12.
    const float x = 2 * 200 + 4 + 5 * 18 + 1 + 8, y = 2 * 180 + 4 + 5 * 15 + 1 + 6;
    bool handled = false;
    for (auto _ : state)
    {
        layer::HitTestTree(&scene.root, x, y, layer::OnMouseDown{}, handled);
        benchmark::DoNotOptimize(handled);
    }
    if (!handled)
        state.SkipWithError("the point missed");
}

BENCHMARK(LayerFlatDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayerTreeDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayerHitTest)->Unit(benchmark::kMicrosecond);

} // namespace
