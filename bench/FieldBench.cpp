// A close-up field of 400 picture layers with alpha masks (each picture a ring around a transparent
// middle): one frame of the field (Update, Draw and DrawOnTop) beside the same 400 pictures drawn
// straight through the drawing front end, and the field's pointer move with its nine-point pick.
// Frames are recorded into the command buffer and dropped without replay, so both sides pay the
// same for recording and nothing for a device. Targets: the field's frame at most 1.5 x the
// straight draws; a MouseMove under 20 us, also when it misses every layer (the worst case: all
// nine points are tried on every layer).
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/QstScene.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Support/FakeRender.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int kColumns = 20, kRows = 20, kSize = 32, kHole = 12, kStepX = 50, kStepY = 36;
constexpr float kFrame = 1.0f / 60.0f;

// A ring: opaque but for a square in the middle.
class RingPixels : public render::ImageData
{
public:
    RingPixels()
    {
        m_width = kSize;
        m_height = kSize;
        m_bytesPerPixel = 4;
    }
    CVResultEnum Load(base::Stream*, const std::wstring&) override { return CV_OK; }
    CVResultEnum CopyPixels(uint32_t pitch, uint32_t, uint8_t* out, base::BitArray* mask, uint32_t*) override
    {
        const int lo = (kSize - kHole) / 2, hi = lo + kHole;
        for (int y = 0; y < m_height; ++y)
        {
            std::memset(out + size_t(y) * pitch, 0xFF, size_t(m_width) * 4);
            for (int x = 0; x < m_width; ++x)
                mask->SetBit(!(x >= lo && x < hi && y >= lo && y < hi), uint32_t(x + y * m_width));
        }
        return CV_OK;
    }
};

// The pictures' owner: every layer takes its own picture over a texture of its own.
class Pictures : public Sexy::QstLayerDataListener
{
public:
    explicit Pictures(render::Render* render) : m_render(render) {}
    std::wstring DoGetLayerOwnerDesc() override { return L"bench_"; }
    bool DoLayerRegActionData(Sexy::QstActionData*) override { return false; }
    render::Image* DoLayerTakeTexture(const std::wstring& name) override
    {
        if (name.find(Sexy::QstImageLayerData::kLightSuffix) != std::wstring::npos)
            return nullptr;
        auto* texture = new render::test::MaskTexture(m_render);
        RingPixels pixels;
        texture->CreateFromImageData(&pixels);
        auto* image = new render::Image;
        image->SetTexture(texture);
        return image;
    }

private:
    render::Render* m_render;
};

struct FieldScene
{
    FieldScene() : pictures(&render), scene(L"bench"), field(&scene, nullptr)
    {
        render.maskTextures = true;
        render.InitDefault();
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            auto* data = new Sexy::QstImageLayerData(&pictures, i * 100);
            data->m_layerName = L"main/l" + std::to_wstring(i);
            data->ApplyNameFlags(i == 0 ? L"main/back" : data->m_layerName);
            auto* layer = new Sexy::QstImageLayer(nullptr, data);
            layer->m_x = float(i % kColumns * kStepX);
            layer->m_y = float(i / kColumns * kStepY);
            layer->SetVisible(true, true);
            auto* fieldLayer = new Sexy::QstFieldLayer(layer);
            fieldLayer->SetField(&field);
            field.m_layers.emplace_back(fieldLayer);
        }
        field.LoadResources();
        field.Open(false);
        // The straight side draws the pictures the layers hold, at their places.
        for (const auto& layer : field.m_layers)
        {
            auto* image = static_cast<Sexy::QstImageLayer*>(layer->GetLayer());
            straight.push_back({image->m_imageData->m_texture, image->m_x, image->m_y});
        }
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

    struct Placed
    {
        render::Image* image;
        float x, y;
    };

    render::test::FakeRender render;
    Pictures pictures;
    Sexy::QstScene scene;
    Sexy::QstField field;
    std::vector<Placed> straight;
};

void BM_Field_Frame(benchmark::State& state)
{
    FieldScene s;
    for (auto _ : state)
    {
        s.field.Update(kFrame);
        s.Frame(
            [&](render::Graphics& g)
            {
                s.field.Draw(&g);
                s.field.DrawOnTop(&g);
            });
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

void BM_Field_StraightDraws(benchmark::State& state)
{
    FieldScene s;
    for (auto _ : state)
        s.Frame(
            [&](render::Graphics& g)
            {
                for (const FieldScene::Placed& p : s.straight)
                {
                    g.SetColor(1, 1, 1, 1);
                    render::DrawTranslate2DParam<render::DrawImageParam> draw(
                        render::DrawImageParam(&g, p.image), p.x, p.y);
                }
            });
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

// arg 0: on the ring of the bottom layer (the pick tries every layer above it first); 1: in the
// hole of the bottom layer, which no layer covers: nine points on every layer, then nothing.
void BM_Field_MouseMove(benchmark::State& state)
{
    FieldScene s;
    const int x = state.range(0) == 0 ? 2 : kSize / 2, y = state.range(0) == 0 ? 2 : kSize / 2;
    for (auto _ : state)
        s.field.MouseMove(x, y);
    state.counters["hover"] = s.field.m_hoverLayer ? 1 : 0;
}

BENCHMARK(BM_Field_Frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Field_StraightDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Field_MouseMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
