// Keyframe evaluation and a mesh scene's frame. The channel benchmark evaluates the ten channels of
// an object with 8 TCB keys each at 1,000 times, beside the same keys interpolated linearly; the
// scene benchmark runs Update and DrawTree of a 50-object mesh scene recorded into the command
// buffer (dropped without replay), beside the same 50 mesh layers drawn by a plain tree walk
// without animation or depth sort. Targets: under 60 ns per channel evaluation; the scene under
// 0.1 ms per frame on one core.

#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Animation/MeshLWLayer.h"
#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include "Support/FakeRender.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int kKeys = 8, kTimes = 1000, kObjects = 50;

// The scene file's bytes, as the writer in tools/demo makes them.
struct Bytes
{
    std::string s;
    void Word(uint32_t w) { s.append(reinterpret_cast<const char*>(&w), 4); }
    void Float(float f) { s.append(reinterpret_cast<const char*>(&f), 4); }
    void String(const std::string& t)
    {
        Word(uint32_t(t.size()));
        s += t;
    }
    // An envelope of n TCB keys over 0..4 s with values v(i).
    template <class Value> void Envelope(int n, Value v)
    {
        Word(uint32_t(n));
        Word(1);
        Word(1);
        for (int i = 0; i < n; ++i)
        {
            animation::Envelope::tagEnvKey k;
            k.value = v(i);
            k.time = 4.0f * float(i) / float(n > 1 ? n - 1 : 1);
            k.shape = animation::Envelope::SHAPE_TCB;
            s.append(reinterpret_cast<const char*>(&k), sizeof k);
        }
    }
};

std::string SceneBytes(int objects)
{
    Bytes b;
    b.String("bench");
    b.Float(0);
    b.Float(4);
    b.Word(uint32_t(objects));
    for (int o = 0; o < objects; ++o)
    {
        b.String("o" + std::to_string(o));
        b.String("null");
        b.String("null");
        for (int w = 0; w < 4; ++w)
            b.Word(0);
        for (uint32_t c = 0; c < animation::CHANNEL_COUNT; ++c)
        {
            const bool scale = c >= animation::CHANNEL_SCALE_X && c <= animation::CHANNEL_SCALE_Z;
            b.Envelope(kKeys, [&](int i) {
                if (scale)
                    return 1.0f + 0.01f * float(i);
                if (c == animation::CHANNEL_DISSOLVE)
                    return 0.0f;
                if (c == animation::CHANNEL_POSITION_Z)
                    return -1.0f - float((o * 7 + i * 3) % 11);
                return float((o * 13 + i * 17) % 97) + (c < 3 ? 100.0f : 0.0f) * 0.01f;
            });
        }
    }
    return b.s;
}

// One object of 10 channels with 8 TCB keys each.
struct OneObject
{
    OneObject()
    {
        base::MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
        data.Read(&stream);
    }
    std::string bytes = SceneBytes(1);
    animation::AnimData data;
};

void ChannelEvaluate(benchmark::State& state)
{
    OneObject one;
    const animation::AnimObjectData* object = one.data.GetObject(0);
    for (auto _ : state)
        for (int t = 0; t < kTimes; ++t)
            for (const animation::Envelope& e : object->channels)
                benchmark::DoNotOptimize(e.Evaluate(4.0f * float(t) / kTimes));
    state.SetItemsProcessed(state.iterations() * kTimes * animation::CHANNEL_COUNT);
}

// The peer: the same keys, linear spans found by the same linear search.
void ChannelLinearPeer(benchmark::State& state)
{
    OneObject one;
    const animation::AnimObjectData* object = one.data.GetObject(0);
    for (auto _ : state)
        for (int t = 0; t < kTimes; ++t)
            for (const animation::Envelope& e : object->channels)
            {
                const float x = 4.0f * float(t) / kTimes;
                const auto& k = e.keys;
                size_t i = 0;
                while (i + 2 < k.size() && k[i + 1].time < x)
                    ++i;
                const float u = (x - k[i].time) / (k[i + 1].time - k[i].time);
                benchmark::DoNotOptimize(k[i].value + u * (k[i + 1].value - k[i].value));
            }
    state.SetItemsProcessed(state.iterations() * kTimes * animation::CHANNEL_COUNT);
}

// 50 objects, each with a 16 x 16 quad of one shared picture.
struct MeshScene
{
    MeshScene()
    {
        render.InitDefault();
        auto* texture = new render::test::FakeTexture(&render);
        image.SetTexture(texture);
        static const render::SVertex2D quad[4] = {{0, 0, 0, 1, ~0u, ~0u, 0, 0},
                                                  {16, 0, 0, 1, ~0u, ~0u, 1, 0},
                                                  {16, 16, 0, 1, ~0u, ~0u, 1, 1},
                                                  {0, 16, 0, 1, ~0u, ~0u, 0, 1}};
        static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.mesh.vertexCount = 4;
        mesh.mesh.vertices = const_cast<render::SVertex2D*>(quad);
        mesh.mesh.indexCount = 6;
        mesh.mesh.indices = const_cast<uint16_t*>(indices);
        mesh.texture = &image;

        bytes = SceneBytes(kObjects);
        base::MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
        data.Read(&stream);
        for (uint32_t i = 0; i < data.GetObjectCount(); ++i)
            data.GetObject(i)->mesh = &mesh;
        handle.SetUnowned(&data);
        scene.SetAnimData(handle);
        scene.SetPlaying(true);

        for (int i = 0; i < kObjects; ++i)
        {
            peers.push_back(new layer::MeshLWLayer(&mesh));
            peers.back()->SetPosition(float(i * 10), float(i * 5), -1);
            peerRoot.AddChild(peers.back());
        }
    }
    ~MeshScene()
    {
        for (layer::Layer* l : peers)
            delete l;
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
    lightwave::MeshLW mesh;
    std::string bytes;
    animation::AnimData data;
    resource::ResPtr<animation::AnimData> handle;
    layer::SceneLWLayer scene;
    layer::Layer peerRoot;
    std::vector<layer::MeshLWLayer*> peers;
};

void SceneFrame(benchmark::State& state)
{
    MeshScene s;
    for (auto _ : state)
    {
        // Wraps within the scene's 4 s so that every frame poses a new time.
        if (s.scene.GetTime() > 4.0f)
            s.scene.SetTime(0);
        s.scene.Update(1.0f / 60.0f);
        s.Frame([&](render::Graphics& g) { benchmark::DoNotOptimize(s.scene.DrawTree(&g)); });
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void SceneStaticTreePeer(benchmark::State& state)
{
    MeshScene s;
    for (auto _ : state)
        s.Frame([&](render::Graphics& g) { benchmark::DoNotOptimize(s.peerRoot.DrawTree(&g)); });
    state.SetItemsProcessed(state.iterations() * kObjects);
}

} // namespace

BENCHMARK(ChannelEvaluate);
BENCHMARK(ChannelLinearPeer);
BENCHMARK(SceneFrame);
BENCHMARK(SceneStaticTreePeer);
