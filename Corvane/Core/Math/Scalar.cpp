/*
 * Hashes seeds into 32-bit random values, remembers the last seed used in one static, and divides
 * 20.12 fixed-point numbers.
 */
#include "Corvane/Core/Math/Scalar.h"

#include <cassert>
#include <limits>

namespace math
{

namespace
{
uint32_t g_randomSeed = 0;

uint32_t RotateLeft(uint32_t v, int bits)
{
    return (v << bits) | (v >> (32 - bits));
}
} // namespace

uint32_t RandomHash(uint32_t seed)
{
    const uint32_t a = seed ^ 0x00BC602Fu;
    uint32_t b = a * 0x9E3779B9u;
    b ^= RotateLeft(b, 6);
    const uint32_t c = b * 0x9E3779B9u;
    return c + ((c << 5) ^ (c >> 12));
}

uint32_t* GetRandomSeed()
{
    return &g_randomSeed;
}

namespace detail
{
uint32_t UseSeed(uint32_t seed)
{
    // After seed 41, a call with 0 uses 42; a stored 0xFFFFFFFF wraps to 0.
    if (seed == 0)
        seed = g_randomSeed + 1;
    g_randomSeed = seed;
    return seed;
}
} // namespace detail

int32_t FixedDiv(int32_t a, int32_t b)
{
    if (b == 0)
    {
        assert(!"FixedDiv by zero");
        if (a == 0)
            return 0;
        return a > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    }
    // The product needs 64 bits; 1.0 / 2.0 is 4096 * 4096 / 8192 = 2048, or 0.5.
    return static_cast<int32_t>((static_cast<int64_t>(a) * 4096) / b);
}

} // namespace math
