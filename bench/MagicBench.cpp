// Particle runtime: one 60 Hz frame of 50 emitters with about 200 live particles each (10,000 in all),
// updated and pulled as quads into a vertex array the way the engine's renderer does.
// Target: under 1 ms per frame on one core. The peer is a plain textbook system (a heap object per
// particle, key search per particle per frame) doing the same work, for scale.

#include "ParticleLoad.h"
#include "Platform/Magic/magic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using particle_bench::kEffect;
using particle_bench::kEmitters;
using particle_bench::kFrameMs;
using particle_bench::kParticles;

// The engine's 2D vertex: position, colour, specular, texture coordinates.
struct Vertex
{
    float x, y, z, w;
    uint32_t colour, specular;
    float u, v;
};

void WriteQuad(Vertex* out, const float (&xyuv)[4][4], uint32_t argb)
{
    // Swaps red and blue and leaves alpha and green in place: 0xFF4080C0 becomes 0xFFC08040.
    const uint32_t abgr = (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
    for (int c = 0; c < 4; ++c)
    {
        // Each input row is x, y, u, v of one corner; the corner order is passed on unchanged.
        out[c] = {xyuv[c][0], xyuv[c][1], 0.0f, 1.0f, abgr, 0xFFFFFFFFu, xyuv[c][2], xyuv[c][3]};
    }
}

void BM_MagicFrame(benchmark::State& state)
{
    std::string text = kEffect;
    HM_FILE file = Magic_OpenFileInMemory(text.c_str());
    HM_EMITTER proto = Magic_LoadEmitter(file, "stream");
    std::vector<HM_EMITTER> emitters;
    for (int i = 0; i < kEmitters; ++i)
    {
        HM_EMITTER e = Magic_DuplicateEmitter(proto);
        Magic_SetRandomMode(e, true);
        Magic_EmitterToInterval1(e, 1.0f, nullptr);
        MAGIC_POSITION at{20.0f * i, 300.0f};
        Magic_SetEmitterPosition(e, &at);
        emitters.push_back(e);
    }
    // Four vertices for each particle at the full load, allocated once so that frames measure no
    // allocation.
    std::vector<Vertex> vertices(4 * kEmitters * kParticles);
    int64_t particles = 0;
    for (auto _ : state)
    {
        // Counts vertices, and restarts each frame so that the same array is overwritten.
        size_t n = 0;
        for (HM_EMITTER e : emitters)
        {
            Magic_Update(e, kFrameMs);
            MAGIC_RENDERING list{};
            // An emitter may hand out several lists; one with a count of zero ends the walk.
            for (Magic_CreateFirstRenderedParticlesList(e, &list); list.count > 0;
                 Magic_CreateNextRenderedParticlesList(&list))
            {
                // The second condition stops writing when fewer than four vertices are free, so
                // surplus particles are dropped rather than written past the end.
                for (int i = 0; i < list.count && n + 4 <= vertices.size(); ++i)
                {
                    MAGIC_PARTICLE_VERTEXES q;
                    // The call names neither emitter nor list, so the position is kept inside the
                    // library. Fetch a list's particles before creating the next list.
                    Magic_GetNextParticleVertexes(&q);
                    const float xyuv[4][4] = {{q.vertex[0].x, q.vertex[0].y, q.vertex[0].u, q.vertex[0].v},
                                              {q.vertex[1].x, q.vertex[1].y, q.vertex[1].u, q.vertex[1].v},
                                              {q.vertex[2].x, q.vertex[2].y, q.vertex[2].u, q.vertex[2].v},
                                              {q.vertex[3].x, q.vertex[3].y, q.vertex[3].u, q.vertex[3].v}};
                    WriteQuad(&vertices[n], xyuv, q.color);
                    n += 4;
                }
            }
        }
        // The count from the last frame, reported so that the load can be checked against the
        // peer's.
        particles = static_cast<int64_t>(n / 4);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = static_cast<double>(particles);
    for (HM_EMITTER e : emitters)
    {
        Magic_UnloadEmitter(e);
    }
    Magic_UnloadEmitter(proto);
}
BENCHMARK(BM_MagicFrame)->Unit(benchmark::kMicrosecond);

// The peer: the same stream, written the obvious way.
struct NaiveKey
{
    // The key's place in the particle's life, from 0 to 1. Size curves use v[0] alone; colour
    // curves hold alpha, red, green, blue.
    float t;
    float v[4];
};

struct NaiveParticle
{
    // Age and life are in milliseconds, velocity and spin per second, angle in degrees.
    float x, y, vx, vy, age, life, angle, spin, scale;
    int frame;
};

class NaiveEmitter
{
public:
    NaiveEmitter(float x, float y, unsigned seed) : m_x(x), m_y(y), m_random(seed)
    {
        // Eval needs keys in rising order of t, with at least one.
        m_size = {{0.0f, {4}}, {0.3f, {12}}, {1.0f, {2}}};
        m_colour = {{0.0f, {0, 255, 255, 255}}, {0.2f, {255, 255, 240, 192}}, {1.0f, {0, 255, 128, 64}}};
        // Warm-up: 90 frames at 60 Hz are 1.5 s, longer than the 1 s life, so births and deaths
        // already balance when timing starts.
        for (int i = 0; i < 90; ++i)
        {
            Update(kFrameMs);
        }
    }

    void Update(double ms)
    {
        float s = static_cast<float>(ms) * 0.001f;
        for (size_t i = 0; i < m_particles.size();)
        {
            NaiveParticle& p = *m_particles[i];
            p.age += static_cast<float>(ms);
            if (p.age >= p.life)
            {
                // The erase moves the next particle to index i, so the loop continues without
                // advancing; otherwise that one would miss its update.
                m_particles.erase(m_particles.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Velocity changes before position, so this frame's pull already affects this frame's
            // move.
            p.vy += 60.0f * s;
            p.x += p.vx * s;
            p.y += p.vy * s;
            p.angle += p.spin * s;
            ++i;
        }
        // Carries the fraction of a birth between frames: 200 per second at 60 Hz is 3.33 a frame,
        // so three frames give 10 births rather than 9.
        m_carry += 200.0 * ms * 0.001;
        // The cap also bounds what Render writes, on which the caller's array size relies. At the
        // cap the carry is kept, and a freed slot is filled at once.
        while (m_carry >= 1.0 && m_particles.size() < kParticles)
        {
            m_carry -= 1.0;
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            auto p = std::make_unique<NaiveParticle>();
            float dir = unit(m_random) * 6.2831853f;
            // Speeds run from 50 to 110 units per second around 80.
            float speed = 80.0f + 30.0f * (2.0f * unit(m_random) - 1.0f);
            *p = {m_x,
                  m_y,
                  speed * std::cos(dir),
                  speed * std::sin(dir),
                  0.0f,
                  1000.0f,
                  180.0f * (2.0f * unit(m_random) - 1.0f),
                  90.0f * (2.0f * unit(m_random) - 1.0f),
                  1.0f + 0.2f * (2.0f * unit(m_random) - 1.0f),
                  static_cast<int>(unit(m_random) * 2)};
            m_particles.push_back(std::move(p));
        }
    }

    // Needs room for four vertices per live particle at out, and returns the number of particles,
    // not vertices.
    size_t Render(Vertex* out) const
    {
        for (const auto& pp : m_particles)
        {
            const NaiveParticle& p = *pp;
            float t = p.age / p.life;
            float size = Eval(m_size, t, 0) * p.scale;
            uint32_t argb = 0;
            for (int c = 0; c < 4; ++c)
            {
                // Channel 0 is shifted furthest and ends as alpha, giving ARGB. At t = 0.1,
                // halfway to the second key, alpha is about 127.
                argb = (argb << 8) | static_cast<uint32_t>(std::clamp(Eval(m_colour, t, c), 0.0f, 255.0f));
            }
            float a = p.angle * 0.0174532925f;
            // Half the size along the rotated axes. At angle 0 and size 12 these are 6 and 0, so
            // the corners lie 6 units from the centre in x and y.
            float cs = std::cos(a) * size * 0.5f, sn = std::sin(a) * size * 0.5f;
            // Frame 0 takes u from 0 to 0.5 and frame 1 from 0.5 to 1, both in the upper half of
            // the texture.
            float u0 = p.frame * 0.5f, u1 = u0 + 0.5f;
            const float xyuv[4][4] = {{p.x - cs + sn, p.y - sn - cs, u0, 0.0f},
                                      {p.x + cs + sn, p.y + sn - cs, u1, 0.0f},
                                      {p.x + cs - sn, p.y + sn + cs, u1, 0.5f},
                                      {p.x - cs - sn, p.y - sn + cs, u0, 0.5f}};
            WriteQuad(out, xyuv, argb);
            out += 4;
        }
        return m_particles.size();
    }

private:
    static float Eval(const std::vector<NaiveKey>& keys, float t, int c)
    {
        // Starts at 1 so that a previous key exists. For size at t = 0.15, f is 0.5 between 4 and
        // 12, which gives 8. Past the last key its value holds.
        for (size_t i = 1; i < keys.size(); ++i)
        {
            if (t <= keys[i].t)
            {
                float f = (t - keys[i - 1].t) / (keys[i].t - keys[i - 1].t);
                return keys[i - 1].v[c] + (keys[i].v[c] - keys[i - 1].v[c]) * f;
            }
        }
        return keys.back().v[c];
    }

    float m_x, m_y;
    double m_carry = 0.0;
    std::mt19937 m_random;
    std::vector<NaiveKey> m_size, m_colour;
    std::vector<std::unique_ptr<NaiveParticle>> m_particles;
};

void BM_NaivePeerFrame(benchmark::State& state)
{
    std::vector<NaiveEmitter> emitters;
    for (int i = 0; i < kEmitters; ++i)
    {
        // Each emitter gets its own fixed seed, so they differ from one another but repeat from
        // run to run.
        emitters.emplace_back(20.0f * i, 300.0f, 3u + i);
    }
    std::vector<Vertex> vertices(4 * kEmitters * kParticles);
    int64_t particles = 0;
    for (auto _ : state)
    {
        size_t n = 0;
        for (NaiveEmitter& e : emitters)
        {
            e.Update(kFrameMs);
            // Here n counts particles, hence the factor of 4. Each emitter adds at most
            // kParticles, so the write stays inside the array.
            n += e.Render(&vertices[n * 4]);
        }
        particles = static_cast<int64_t>(n);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = static_cast<double>(particles);
}
BENCHMARK(BM_NaivePeerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
