#pragma once

// One playing emitter: its timeline, its random stream and its live particles in one flat pool.

#include "Platform/Magic/EffectFile.h"
#include "Platform/Magic/magic.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace magic
{

// PCG32: small state, good streams, and the same sequence on every platform.
class Random
{
public:
    void Seed(uint64_t seed);
    uint32_t Next();
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); } // [0, 1)
    float Spread(float centre, float variation) { return centre + variation * (2.0f * Unit() - 1.0f); }

private:
    uint64_t m_state = 0;
};

struct Particle
{
    float x, y, vx, vy;
    float age, life, invLife; // ms, 1/ms
    float angle, spin;
    float scale;
    uint32_t frame;
};

// A run of consecutive particle types drawn with the same atlas and blend mode.
struct ParticleGroup
{
    int firstType, lastType;
    int count;
    int atlas;
    bool additive;
};

class Emitter
{
public:
    explicit Emitter(std::shared_ptr<const EmitterDef> def);

    void Restart();
    void ToInterval1(float speed);
    bool Update(double ms);
    void Stop();
    bool InInterval() const { return !m_stopped && !m_finished && m_time >= m_def->interval1; }
    bool IsInterval1() const { return m_def->interval1 > 0.0; }

    void SetInterrupt(bool on) { m_interrupt = on; }
    bool IsInterrupt() const { return m_interrupt; }
    void SetInterpolation(bool on) { m_interpolation = on; }
    bool IsInterpolation() const { return m_interpolation; }
    void SetLoopMode(int mode) { m_loop = mode >= 0 && mode <= 2 ? mode : 0; }
    void SetRandomMode(bool on) { m_randomMode = on; }
    double UpdateTime() const { return m_def->step; }

    MAGIC_POSITION Position() const { return {m_x, m_y}; }
    void SetPositionMode(bool moveParticles) { m_moveParticles = moveParticles; }
    void SetPosition(float x, float y);
    void SetDirection(float degrees) { m_direction = degrees; }

    int LiveCount() const;
    int TypeLiveCount(int type) const { return static_cast<int>(m_types[type].count); }

    // Groups of the current particles; valid until the next change of the particles.
    const std::vector<ParticleGroup>& BuildGroups();
    void Quad(int type, int index, MAGIC_PARTICLE_VERTEXES& out) const { Quads(type, index, 1, &out); }
    // Particles first .. first + n - 1 of a type, in order; the range must be live.
    void Quads(int type, int first, int n, MAGIC_PARTICLE_VERTEXES* out) const;

private:
    struct TypeState
    {
        uint32_t offset; // first slot in the pool
        uint32_t count;
        double carry; // fraction of a particle owed by the emission rate
    };

    void Step(double dt);
    void Emit(int type, uint32_t n);
    void Spawn(int type);
    void EmitTimeline(double dt);
    void EmitSpan(double from, double to, bool bursts, double repeat);

    std::shared_ptr<const EmitterDef> m_def;
    std::vector<Particle> m_pool; // sized to the emitter's capacity once; particles never allocate
    std::vector<TypeState> m_types;
    std::vector<ParticleGroup> m_groups;
    Random m_random;
    double m_time = 0.0;
    float m_x, m_y, m_direction;
    int m_loop;
    bool m_interpolation;
    bool m_randomMode;
    bool m_moveParticles = false;
    bool m_interrupt = false;
    bool m_stopped = false;
    bool m_finished = false;
};

} // namespace magic
