/*
 * Runs one emitter's particles from birth to vertex data. A pool sized once at construction is cut
 * into one slice per particle type, and each slice keeps its live particles packed at the front in
 * birth order. Update splits elapsed time into sub-steps; Step ages and moves what is alive, then
 * walks the timeline through EmitTimeline, EmitSpan, Emit and Spawn. For drawing, BuildGroups
 * joins neighbouring types that share atlas and blending, and Quads turns a run of one type into
 * corners. Births draw from one random stream, so the order of draws is part of the result.
 */
#include "Platform/Magic/Emitter.h"

#include <algorithm>
#include <cmath>

namespace magic
{
namespace
{

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
// A single update call is cut into at most this many sub-steps, however long the time given.
constexpr int kMaxSubSteps = 256;
// Longer updates are taken as this long: the effect is in a steady state long before.
constexpr double kMaxUpdate = 3600.0 * 1000.0;

// Sine and cosine of an angle in degrees, good to about 1e-6. Our own polynomial rather than libm's:
// it is quicker for the many particles drawn each frame, and gives the same bits on every system.
inline float RoundToEven(float x)
{
    // Adding and taking away 1.5 * 2^23 rounds as nearbyint does in the default rounding mode,
    // without a library call, for every |x| below 2^22.
    constexpr float kShift = 12582912.0f;
    // The sum lands between 2^23 and 2^24, where floats are whole numbers, so the addition itself
    // rounds: 2.5 becomes 12582914 and then 2. A compiler allowed to reorder float arithmetic
    // would cancel the shift and lose the rounding.
    return std::fabs(x) < 4194304.0f ? (x + kShift) - kShift : std::nearbyint(x);
}

inline void SinCosDeg(float degrees, float& sine, float& cosine)
{
    // Splits the angle into quarter turns and a small remainder. 150 degrees gives quarter 2 and
    // remainder -30, and case 2 then negates both results to give 0.5 and -0.866.
    const float quarter = RoundToEven(degrees * (1.0f / 90.0f));
    const float x = (degrees - quarter * 90.0f) * kDegToRad; // [-pi/4, pi/4]
    const float x2 = x * x;
    const float sx = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f))));
    const float cx =
        1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f))));
    // Masking with 3 also folds negative turns correctly: -1 becomes 3, so -90 degrees gives sine
    // -1.
    switch (static_cast<int64_t>(quarter) & 3)
    {
    case 0:
        sine = sx;
        cosine = cx;
        break;
    case 1:
        sine = cx;
        cosine = -sx;
        break;
    case 2:
        sine = -sx;
        cosine = -cx;
        break;
    default:
        sine = -cx;
        cosine = sx;
        break;
    }
}

} // namespace

// The first draw from state zero leaves just the increment, the seed is added to that, and the
// second draw mixes it in. Both outputs are thrown away.
void Random::Seed(uint64_t seed)
{
    m_state = 0;
    Next();
    m_state += seed;
    Next();
}

uint32_t Random::Next()
{
    uint64_t old = m_state;
    // The 64-bit product is meant to wrap. The output below is made from the old state, not this
    // one.
    m_state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // Rotates right by rot. The mask keeps the left shift in range when rot is 0, where a shift by
    // 32 would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

Emitter::Emitter(std::shared_ptr<const EmitterDef> def)
    : m_def(std::move(def)), m_x(m_def->x), m_y(m_def->y), m_direction(m_def->direction), m_loop(m_def->loop),
      m_interpolation(m_def->interpolation), m_randomMode(m_def->random)
{
    // Capacity has to cover the sum of the types' max values, since the slices are laid end to
    // end: max 100 and 50 give offsets 0 and 100.
    m_pool.resize(m_def->capacity);
    uint32_t offset = 0;
    for (const ParticleType& type : m_def->types)
    {
        m_types.push_back({offset, 0, 0.0});
        offset += type.max;
    }
    m_groups.reserve(m_types.size());
    // Needed for random mode, where Restart leaves the stream alone so that each run continues it
    // and differs from the last.
    m_random.Seed(m_def->seed);
    Restart();
}

void Emitter::Restart()
{
    for (TypeState& t : m_types)
    {
        t.count = 0;
        t.carry = 0.0;
    }
    m_time = 0.0;
    m_stopped = false;
    m_finished = false;
    if (!m_randomMode)
    {
        m_random.Seed(m_def->seed);
    }
}

void Emitter::ToInterval1(float speed)
{
    Restart();
    // Written as a negation so that NaN is caught along with zero and negative speeds.
    if (!(speed > 0.0f) || !std::isfinite(speed))
    {
        speed = 1.0f;
    }
    // The lower bound keeps a tiny speed from needing more than about 4096 steps. With step 10,
    // speed 2 and interval1 50, the steps are 20, 20 and 10.
    double step = std::max(m_def->step * speed, m_def->interval1 / 4096.0);
    while (!m_finished && m_time < m_def->interval1)
    {
        Step(std::min(step, m_def->interval1 - m_time));
    }
}

bool Emitter::Update(double ms)
{
    if (m_stopped || m_finished)
    {
        return false;
    }
    if (!(ms > 0.0)) // also NaN
    {
        return true;
    }
    ms = std::min(ms, kMaxUpdate);
    // Rounding up keeps each sub-step within the definition's step until the cap applies: 40 ms at
    // step 16 becomes three of 13.3 ms, while 10000 ms becomes 256 of about 39 ms.
    int steps = static_cast<int>(std::min(std::ceil(ms / m_def->step), static_cast<double>(kMaxSubSteps)));
    double dt = ms / std::max(steps, 1);
    for (int i = 0; i < steps && !m_finished; ++i)
    {
        Step(dt);
    }
    return !m_finished;
}

// Drops the particles at once, whereas an emitter that finishes by itself waits for the last one
// to die.
void Emitter::Stop()
{
    for (TypeState& t : m_types)
    {
        t.count = 0;
    }
    m_stopped = true;
}

void Emitter::SetPosition(float x, float y)
{
    // Without this flag, live particles stay where they are and just later births use the new
    // position.
    if (m_moveParticles)
    {
        float dx = x - m_x;
        float dy = y - m_y;
        for (const TypeState& t : m_types)
        {
            for (uint32_t i = 0; i < t.count; ++i)
            {
                m_pool[t.offset + i].x += dx;
                m_pool[t.offset + i].y += dy;
            }
        }
    }
    m_x = x;
    m_y = y;
}

int Emitter::LiveCount() const
{
    int n = 0;
    for (const TypeState& t : m_types)
    {
        n += static_cast<int>(t.count);
    }
    return n;
}

// Existing particles move before new ones are born, so a newborn keeps age 0 and its birth
// position until the next step.
void Emitter::Step(double dt)
{
    const float ms = static_cast<float>(dt);
    const float s = ms * 0.001f;
    for (size_t ti = 0; ti < m_types.size(); ++ti)
    {
        const ParticleType& type = m_def->types[ti];
        TypeState& t = m_types[ti];
        Particle* p = m_pool.data() + t.offset;
        const float gx = type.gravityX * s;
        const float gy = type.gravityY * s;
        // Compact in place, keeping birth order so that drawing order stays stable.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < t.count; ++i)
        {
            // Copied out first because survivors are written back to the same slice. kept cannot
            // pass i, so no unread particle is overwritten.
            Particle q = p[i];
            q.age += ms;
            if (q.age >= q.life)
            {
                continue;
            }
            q.vx += gx;
            q.vy += gy;
            q.x += q.vx * s;
            q.y += q.vy * s;
            q.angle += q.spin * s;
            p[kept++] = q;
        }
        t.count = kept;
    }
    if (!m_interrupt)
    {
        EmitTimeline(dt);
    }
    else
    {
        m_time = std::min(m_time + dt, m_def->duration);
    }
    // Reaching the end of the timeline is not enough to finish: the remaining particles must die
    // first.
    bool emitting = !m_interrupt && (m_loop != MAGIC_NOLOOP || m_time < m_def->duration);
    if (!emitting && LiveCount() == 0)
    {
        m_finished = true;
    }
}

void Emitter::EmitTimeline(double dt)
{
    const double duration = m_def->duration;
    const double cycle = duration - m_def->interval1;
    double remaining = dt;
    while (remaining > 0.0)
    {
        if (m_time >= duration)
        {
            if (m_loop == MAGIC_FOREVER)
            {
                // Past the end, rates go on without bursts and m_time stays at duration, so the
                // range serves just for its length.
                EmitSpan(duration, duration + remaining, false, 1.0);
            }
            if (m_loop != MAGIC_LOOP)
            {
                return;
            }
            m_time = m_def->interval1;
            // Whole loops within one step are all born now: emit them at once rather than loop by loop.
            if (remaining >= cycle)
            {
                // With interval1 200, duration 1000 and 2000 ms remaining, the cycle is 800: two
                // whole loops are emitted here and 400 ms go on from interval1.
                double rest = std::fmod(remaining, cycle);
                EmitSpan(m_def->interval1, duration, true, std::round((remaining - rest) / cycle));
                remaining = rest;
                continue;
            }
        }
        double span = std::min(remaining, duration - m_time);
        // A span cut off by the end of the timeline lands on duration exactly. A rounded sum could
        // fall just short and miss the end test above.
        double end = span == remaining ? m_time + span : duration;
        EmitSpan(m_time, end, true, 1.0);
        m_time = end;
        remaining -= span;
    }
}

void Emitter::EmitSpan(double from, double to, bool bursts, double repeat)
{
    for (size_t ti = 0; ti < m_types.size(); ++ti)
    {
        const ParticleType& type = m_def->types[ti];
        TypeState& t = m_types[ti];
        if (bursts)
        {
            const uint32_t times = static_cast<uint32_t>(std::min(repeat, static_cast<double>(type.max)));
            for (const Burst& b : type.bursts)
            {
                // The range is half open, so a burst on the border of two spans fires once, in the
                // later one.
                if (b.at >= from && b.at < to)
                {
                    Emit(static_cast<int>(ti), b.count * times);
                }
            }
        }
        if (type.rate > 0.0f)
        {
            // The fraction is carried between steps, or low rates would give nothing: 30 per
            // second over 10 ms adds 0.3, so the fourth step gives birth to one and keeps 0.2.
            t.carry += type.rate * (to - from) * repeat * 0.001;
            double whole = std::floor(t.carry);
            t.carry -= whole;
            Emit(static_cast<int>(ti), static_cast<uint32_t>(std::min(whole, 1.0e6)));
        }
    }
}

void Emitter::Emit(int type, uint32_t n)
{
    const TypeState& t = m_types[type];
    // count stays at or below max, so the unsigned subtraction cannot wrap. Births beyond the free
    // room are dropped, not postponed.
    n = std::min(n, m_def->types[type].max - t.count);
    for (uint32_t i = 0; i < n; ++i)
    {
        Spawn(type);
    }
}

// The caller must have checked for room in the slice. Reordering the draws below would change what
// a given seed produces.
void Emitter::Spawn(int ti)
{
    const ParticleType& type = m_def->types[ti];
    TypeState& t = m_types[ti];
    Particle& p = m_pool[t.offset + t.count++];
    // Always the same number of draws per particle, so that one stream gives one result.
    const float r = type.radius * std::sqrt(m_random.Unit());
    const float around = m_random.Unit() * 360.0f;
    // The spread is a full width centred on the direction: with Unit running from 0 to 1,
    // direction 90 and spread 40 give 70 to 110.
    const float dir = m_direction + type.direction + type.spread * (m_random.Unit() - 0.5f);
    const float speed = m_random.Spread(type.speed, type.speedVar);
    float s, c;
    SinCosDeg(around, s, c);
    p.x = m_x + r * c;
    p.y = m_y + r * s;
    SinCosDeg(dir, s, c);
    p.vx = speed * c;
    p.vy = speed * s;
    p.age = 0.0f;
    // At least 1 ms, so that the reciprocal below stays finite.
    p.life = std::max(1.0f, m_random.Spread(type.life, type.lifeVar));
    p.invLife = 1.0f / p.life;
    p.angle = m_random.Spread(type.angle, type.angleVar);
    p.spin = m_random.Spread(type.spin, type.spinVar);
    p.scale = std::max(0.0f, m_random.Spread(1.0f, type.sizeVar));
    // Drawn for animated types too, which ignore it, to keep the number of draws equal. The frame
    // list must not be empty.
    p.frame = m_random.Next() % static_cast<uint32_t>(type.frames.size());
}

const std::vector<ParticleGroup>& Emitter::BuildGroups()
{
    m_groups.clear();
    if (m_stopped)
    {
        return m_groups;
    }
    for (size_t ti = 0; ti < m_types.size(); ++ti)
    {
        int n = static_cast<int>(m_types[ti].count);
        if (n == 0)
        {
            continue;
        }
        const ParticleType& type = m_def->types[ti];
        int atlas = m_def->atlasBase + type.atlas;
        // Joining just with the previous group preserves the drawing order. Types without
        // particles are skipped but can lie inside a group's range: counts 5, 0 and 7 with equal
        // atlas and blending give types 0 to 2 and count 12.
        if (!m_groups.empty() && m_groups.back().atlas == atlas && m_groups.back().additive == type.additive)
        {
            m_groups.back().lastType = static_cast<int>(ti);
            m_groups.back().count += n;
            continue;
        }
        m_groups.push_back({static_cast<int>(ti), static_cast<int>(ti), n, atlas, type.additive});
    }
    return m_groups;
}

// The run from first must stay within the type's live count, and out needs room for n elements.
void Emitter::Quads(int ti, int first, int n, MAGIC_PARTICLE_VERTEXES* out) const
{
    // What stays the same over a type's particles is read once for the run.
    const ParticleType& type = m_def->types[ti];
    const Particle* p = m_pool.data() + m_types[ti].offset + first;
    const Frame* frames = type.frames.data();
    const size_t frameCount = type.frames.size();
    const float framesF = static_cast<float>(frameCount);
    const bool animate = type.animate;
    const float* sizes = type.size.data();
    const uint32_t* colours = type.color.data();
    for (int k = 0; k < n; ++k, ++p, ++out)
    {
        // Multiplying by a rounded reciprocal can slightly exceed 1 near death, and the clamp
        // keeps the curve index within the last sample.
        const float life = std::min(p->age * p->invLife, 1.0f);
        const int i = static_cast<int>(life * kCurveSegments + 0.5f);
        // With 4 frames, life 0.3 shows frame 1. At life 1 the product is 4, hence the limit to
        // the last frame.
        const size_t fi = animate ? std::min(static_cast<size_t>(life * framesF), frameCount - 1) : p->frame;
        const Frame& frame = frames[fi];

        const float size = sizes[i] * p->scale;
        const float hw = size * frame.halfW;
        const float hh = size * frame.halfH;
        float c = 1.0f;
        float s = 0.0f;
        if (p->angle != 0.0f) // unturned particles are common and skip the trigonometry
        {
            SinCosDeg(p->angle, s, c);
        }
        // Corners (-hw,-hh), (hw,-hh), (hw,hh), (-hw,hh) rotated about the particle's centre.
        const float cx = hw * c, sx = hw * s, cy = hh * c, sy = hh * s;
        const float x = p->x, y = p->y;
        out->vertex[0] = {x - cx + sy, y - sx - cy, frame.u0, frame.v0};
        out->vertex[1] = {x + cx + sy, y + sx - cy, frame.u1, frame.v0};
        out->vertex[2] = {x + cx - sy, y + sx + cy, frame.u1, frame.v1};
        out->vertex[3] = {x - cx - sy, y - sx + cy, frame.u0, frame.v1};
        out->color = colours[i];
    }
}

} // namespace magic
