// One frame of a close-up full of flip-books: 200 looping animation layers of 8 frames and 20
// multi-animations (an idle item and a waving one of 4 frames each), each layer updated and drawn
// at its box as the field's draw pass does, beside a field of the same 220 layers as plain picture
// layers. Frames are recorded into the command buffer and dropped without replay, so both sides pay
// the same for recording and nothing for a device. Target: the flip-books at most 1.3 x the
// pictures.
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/quest/Layer/QstAnimLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/Layer/QstMultiAnimLayer.h"

#include "OpaquePixels.h"
#include "Support/FakeRender.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kAnims = 200, kAnimFrames = 8, kMultis = 20, kItemFrames = 4, kPictureW = 16, kPictureH = 12;

// Hands every layer a picture of its own, as the scene's picture set does.
class Pictures : public Sexy::QstLayerDataListener
{
public:
    explicit Pictures(render::Render* render) : m_render(render) {}
    std::wstring DoGetLayerOwnerDesc() override { return L"bench.normal"; }
    bool DoLayerRegActionData(Sexy::QstActionData*) override { return false; }
    render::Image* DoLayerTakeTexture(const std::wstring&) override
    {
        auto* texture = new render::test::MaskTexture(m_render);
        OpaquePixels pixels(kPictureW, kPictureH);
        texture->CreateFromImageData(&pixels);
        auto* image = new render::Image;
        image->SetTexture(texture);
        return image;
    }

private:
    render::Render* m_render;
};

// A close-up's layers on a grid, loaded and shown, updated and drawn once per frame.
struct Field
{
    Field()
    {
        render.maskTextures = true;
        render.InitDefault();
    }
    void Place(Sexy::QstLayer* layer)
    {
        const size_t i = layers.size();
        layer->m_x = float(i % 20) * 50 + 4;
        layer->m_y = float(i / 20) * 60 + 4;
        layers.emplace_back(layer);
    }
    void Frame(float dt)
    {
        render.BeginScene();
        {
            render::Graphics g(&render);
            for (const auto& layer : layers)
            {
                layer->DoUpdate(dt);
                if (layer->m_alpha <= 0.0f)
                    continue;
                math::Transform2D t;
                t.Translate(layer->m_x + layer->m_data->m_width / 2, layer->m_y + layer->m_data->m_height / 2);
                layer->DoDraw(&g, t, nullptr);
            }
        }
        render.EndScene();
        render.GetCommandBuffer().Seek(0, base::SEEK_FROM_BEGIN);
    }

    render::test::FakeRender render;
    Pictures pictures{&render};
    std::vector<std::unique_ptr<Sexy::QstLayer>> layers;
};

template <class Frames> void AddFrames(Frames& frames, const std::wstring& prefix, int count)
{
    for (int f = 0; f < count; ++f)
    {
        typename Frames::value_type frame;
        frame.name = prefix + std::to_wstring(f);
        frame.x = float(f % 2) * 2;
        frame.y = float(f % 3);
        frames.push_back(frame);
    }
}

void QuestFlipBookField(benchmark::State& state)
{
    Field field;
    for (int a = 0; a < kAnims; ++a)
    {
        auto* data = new Sexy::QstAnimLayerData(&field.pictures, 0);
        data->m_mask = L"anim" + std::to_wstring(a) + L"/";
        AddFrames(data->m_frames, data->m_mask, kAnimFrames);
        data->m_isLoop = true;
        data->m_isLoaded = true;
        data->DoLoadResources();
        auto* layer = new Sexy::QstAnimLayer(nullptr, data);
        layer->DoShow();
        field.Place(layer);
    }
    for (int m = 0; m < kMultis; ++m)
    {
        auto* data = new Sexy::QstMultiAnimLayerData(&field.pictures, 0);
        data->m_time1 = 0.5f;
        for (int i = 0; i < 2; ++i)
        {
            Sexy::QstMultiAnimItem item;
            item.mask = L"multi" + std::to_wstring(m) + L"/" + std::to_wstring(i) + L"/";
            AddFrames(item.frames, item.mask, kItemFrames);
            item.loop = i == 0;
            data->m_items.push_back(item);
        }
        data->m_isLoaded = true;
        data->DoLoadResources();
        auto* layer = new Sexy::QstMultiAnimLayer(nullptr, data);
        layer->DoShow();
        field.Place(layer);
    }
    for (auto _ : state)
        field.Frame(1 / 60.0f);
    state.SetItemsProcessed(state.iterations() * (kAnims + kMultis));
}

void QuestPictureField(benchmark::State& state)
{
    Field field;
    for (int i = 0; i < kAnims + kMultis; ++i)
    {
        auto* data = new Sexy::QstImageLayerData(&field.pictures, 0);
        data->m_layerName = L"picture" + std::to_wstring(i);
        data->m_isLoaded = true;
        data->DoLoadResources();
        field.Place(new Sexy::QstImageLayer(nullptr, data));
    }
    for (auto _ : state)
        field.Frame(1 / 60.0f);
    state.SetItemsProcessed(state.iterations() * (kAnims + kMultis));
}

} // namespace

BENCHMARK(QuestPictureField);
BENCHMARK(QuestFlipBookField);
