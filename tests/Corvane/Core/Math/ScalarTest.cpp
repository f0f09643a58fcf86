/*
 * Checks the scalar helpers: clamped inverse trigonometry, polynomial approximations, seeded
 * random numbers, stepping towards a target and fixed-point arithmetic. Most tests walk a table of
 * inputs and expected results, often in both float and double. The random functions share a stored
 * seed reached through GetRandomSeed; a non-zero seed argument replaces it and 0 advances it by
 * one. Tests that depend on that state therefore set it themselves first, which keeps them
 * independent of the order in which they run.
 */
#include "Corvane/Core/Math/Scalar.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

const float kPiF = 3.1415927f;
const double kPiD = 3.141592653589793;

// Inputs beyond 1 or -1 give the result at the nearer end instead of NaN. NaN itself is handled
// like -1, so a bad input yields pi or -pi/2 and does not spread further.
TEST(Scalar, ClampedInverseTrigonometry)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, acos, asin;
    } cases[] = {
        {1.0f, 0.0f, kPiF / 2},   {5.0f, 0.0f, kPiF / 2}, {-1.0f, kPiF, -kPiF / 2},
        {-3.0f, kPiF, -kPiF / 2}, {nan, kPiF, -kPiF / 2}, {0.5f, std::acos(0.5f), std::asin(0.5f)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(math::ACos(c.x), c.acos) << c.x;
        EXPECT_EQ(math::ASin(c.x), c.asin) << c.x;
    }
    EXPECT_EQ(math::ACos(-2.0), kPiD);
    EXPECT_EQ(math::ASin(2.0), kPiD / 2);
    EXPECT_EQ(math::ASin(std::nan("")), -kPiD / 2);
}

// Runs the double and float versions of each approximation against the standard function, only on
// the interval it is meant for. The lambdas pick the double overload, since the standard names are
// overloaded. The Low variants accept errors up to 1.5e-3 where the High ones must stay within
// 1e-6.
TEST(Scalar, ApproximationsStayCloseOnTheirIntervals)
{
    struct Case
    {
        const char* name;
        double (*approx)(double);
        float (*approxF)(float);
        double (*exact)(double);
        double lo, hi, tolerance;
    } cases[] = {
        {"SinLow", math::FastSinLow<double>, math::FastSinLow<float>, [](double x) { return std::sin(x); }, 0,
         kPiD / 2, 2e-4},
        {"SinHigh", math::FastSinHigh<double>, math::FastSinHigh<float>, [](double x) { return std::sin(x); },
         0, kPiD / 2, 1e-6},
        {"CosLow", math::FastCosLow<double>, math::FastCosLow<float>, [](double x) { return std::cos(x); }, 0,
         kPiD / 2, 1.5e-3},
        {"CosHigh", math::FastCosHigh<double>, math::FastCosHigh<float>, [](double x) { return std::cos(x); },
         0, kPiD / 2, 1e-6},
        {"TanLow", math::FastTanLow<double>, math::FastTanLow<float>, [](double x) { return std::tan(x); }, 0,
         kPiD / 4, 1e-3},
        {"TanHigh", math::FastTanHigh<double>, math::FastTanHigh<float>, [](double x) { return std::tan(x); },
         0, kPiD / 4, 1e-6},
        {"ASin", math::FastASin<double>, math::FastASin<float>, [](double x) { return std::asin(x); }, 0, 1,
         1e-4},
        {"ACos", math::FastACos<double>, math::FastACos<float>, [](double x) { return std::acos(x); }, 0, 1,
         1e-4},
        {"ATanLow", math::FastATanLow<double>, math::FastATanLow<float>,
         [](double x) { return std::atan(x); }, -1, 1, 1e-4},
        {"ATanHigh", math::FastATanHigh<double>, math::FastATanHigh<float>,
         [](double x) { return std::atan(x); }, -1, 1, 1e-6},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i <= 64; ++i)
        {
            // 65 evenly spaced samples including both ends, where polynomial errors are often
            // largest; i = 32 is the midpoint.
            const double x = c.lo + (c.hi - c.lo) * i / 64;
            EXPECT_NEAR(c.approx(x), c.exact(x), c.tolerance) << c.name << " at " << x;
            // The extra 1e-6 allows for float rounding, including that of the argument.
            EXPECT_NEAR(c.approxF(float(x)), c.exact(x), c.tolerance + 1e-6) << c.name << " at " << x;
        }
    }
}

TEST(Scalar, FastCosHighRoundsItsSecondCoefficientInSinglePrecision)
{
    // -0.4999999963 becomes -0.5 in float, so the float result is not the double one rounded.
    const double x = 1.0;
    // At x = 1 the powers drop out and the result is the sum of the coefficients. The nesting is
    // kept because each float addition rounds and the comparison is exact.
    const float expected =
        1.0f +
        1.0f * (-0.5f + 1.0f * (0.0416666418f + 1.0f * (-0.0013888397f + 1.0f * (2.47609e-5f - 2.605e-7f))));
    EXPECT_EQ(math::FastCosHigh(float(x)), expected);
}

TEST(Random, HashValues)
{
    struct Case
    {
        uint32_t seed, hash;
    } cases[] = {
        {0, 0x09449553u},  {1, 0x20b1b623u},           {2, 0x71cabd6fu},           {77, 0xa80bad02u},
        {78, 0x14159aabu}, {0xFFFFFFFFu, 0xc467c93fu}, {0x00BC602Fu, 0x00000000u}, {123456789, 0x0dc7c62du},
    };
    // Points at the live seed, so writing through it changes what later calls with seed 0 return.
    uint32_t* stored = math::GetRandomSeed();
    *stored = 555;
    for (const Case& c : cases)
        EXPECT_EQ(math::RandomHash(c.seed), c.hash) << c.seed;
    EXPECT_EQ(*stored, 555u) << "the hash alone must not touch the stored seed";
}

// Follows the stored seed through a series of calls. Seed 0 means stored + 1, which is hashed and
// kept; another seed is hashed as given and kept. After 77, a call with 0 must therefore use the
// hash of 78.
TEST(Random, SeedWalk)
{
    uint32_t* stored = math::GetRandomSeed();
    *stored = 0; // as at process start
    // The float version multiplies by a rounded 1/2^32, while the double version divides by 2^32 -
    // 1, so the two do not give the same value for one hash.
    EXPECT_EQ(math::Random(0u), math::RandomHash(1) * 2.3283064e-10f);
    EXPECT_EQ(*stored, 1u);
    math::Random<double>(0);
    EXPECT_EQ(*stored, 2u);

    math::Random(77u);
    EXPECT_EQ(*stored, 77u);
    EXPECT_EQ(math::RandomSigned<double>(0), math::RandomHash(78) * 2.0 / 4294967295.0 - 1.0);
    EXPECT_EQ(*stored, 78u);

    math::Random(0.0f, 10.0f, 0xFFFFFFFFu);
    EXPECT_EQ(*stored, 0xFFFFFFFFu);
    // Wrapping: stored + 1 is 0, which is used and stored as it is.
    EXPECT_EQ(math::Random<double>(0), math::RandomHash(0) / 4294967295.0);
    EXPECT_EQ(*stored, 0u);
}

TEST(Random, RangesAndBounds)
{
    // Seed 0x00BC602F hashes to 0: the lower bounds exactly.
    EXPECT_EQ(math::Random(0x00BC602Fu), 0.0f);
    EXPECT_EQ(math::Random<double>(0x00BC602Fu), 0.0);
    EXPECT_EQ(math::RandomSigned(0x00BC602Fu), -1.0f);
    EXPECT_EQ(math::Random(2.0f, 5.0f, 0x00BC602Fu), 2.0f);
    EXPECT_EQ(math::Random(-3.0, 3.0, 0x00BC602Fu), -3.0);

    // Seed 26244664 hashes to 0xFFFFFFA2, within 128 of 2^32: single precision reaches 1 itself.
    ASSERT_EQ(math::RandomHash(26244664u), 0xFFFFFFA2u);
    // Floats just below 2^32 are 256 apart, so a hash 94 short of it rounds up to 2^32 and scales
    // to exactly 1. The float ranges include their upper end: an index computed as Random() * n
    // can equal n. In double the hash stays distinct and the result remains below 1.
    EXPECT_EQ(math::Random(26244664u), 1.0f);
    EXPECT_EQ(math::RandomSigned(26244664u), 1.0f);
    EXPECT_EQ(math::Random(2.0f, 5.0f, 26244664u), 5.0f);
    EXPECT_LT(math::Random<double>(26244664u), 1.0);

    // Starts at 1 because 0 would advance the stored seed instead of naming one.
    for (uint32_t seed = 1; seed < 2000; ++seed)
    {
        const float u = math::Random(seed);
        const double s = math::RandomSigned<double>(seed);
        const float r = math::Random(-4.0f, 6.0f, seed);
        EXPECT_TRUE(u >= 0.0f && u <= 1.0f) << seed;
        EXPECT_TRUE(s >= -1.0 && s <= 1.0) << seed;
        EXPECT_TRUE(r >= -4.0f && r <= 6.0f) << seed;
    }
}

// The step is a positive size and the direction comes from the target, so 5 moves down to 4 on its
// way to 2. True is returned only when the step exceeds the remaining distance: from 0 to 1, a
// step of 1 lands on the target but returns false, and the next call returns true.
TEST(Stepping, Approach)
{
    struct Case
    {
        float value, step, target;
        float after;
        bool reached;
    } cases[] = {
        {0, 1, 1, 1, false}, // exactly the remaining distance: lands, reports next time
        {1, 1, 1, 1, true},  // already there
        {0, 2, 1, 1, true},  // overshoot clamps
        {5, 1, 2, 4, false}, // moves down
        {-5, 1.5f, 2, -3.5f, false},
    };
    for (const Case& c : cases)
    {
        float v = c.value;
        EXPECT_EQ(math::Approach(v, c.step, c.target), c.reached) << c.value << " " << c.step;
        EXPECT_EQ(v, c.after) << c.value << " " << c.step;
    }
    double d = 0;
    EXPECT_FALSE(math::Approach(d, 1.0, 1.0));
    EXPECT_TRUE(math::Approach(d, 1.0, 1.0));
}

// Angles under two full turns are left alone, so 3 pi stays as it is, while 5 pi becomes pi and -5
// pi becomes -pi. Callers must not expect a result within one turn. The argument is changed in
// place and returned by reference.
TEST(Stepping, WrapAngle)
{
    struct Case
    {
        double angle, wrapped;
    } cases[] = {
        {3 * kPiD, 3 * kPiD}, {5 * kPiD, kPiD}, {-5 * kPiD, -kPiD}, {-3.9 * kPiD, -3.9 * kPiD}, {0.5, 0.5},
    };
    for (const Case& c : cases)
    {
        double a = c.angle;
        EXPECT_NEAR(math::WrapAngle(a), c.wrapped, 1e-12) << c.angle;
        float f = float(c.angle);
        EXPECT_NEAR(math::WrapAngle(f), float(c.wrapped), 2e-6f) << c.angle;
    }
    double a = 1.0;
    EXPECT_EQ(&math::WrapAngle(a), &a);
}

// The target is first shifted by a full turn if that makes it nearer: from 0.1, the target 2 pi -
// 0.1 becomes -0.1, only 0.2 away. The angle then stops at the shifted value, so on success it
// equals the target only up to a full turn.
TEST(Stepping, ApproachAngleGoesTheShortWay)
{
    struct Case
    {
        float angle, step, target, after;
        bool reached;
    } cases[] = {
        {0.1f, 0.05f, 2 * kPiF - 0.1f, 0.05f, false}, // backwards across zero
        {2 * kPiF - 0.1f, 0.05f, 0.1f, 2 * kPiF - 0.05f, false},
        {0.1f, 1.0f, 2 * kPiF - 0.1f, -0.1f, true}, // reaches the shifted target
        {1.0f, 0.25f, 2.0f, 1.25f, false},
        {1.0f, 0.25f, 1.0f, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        float a = c.angle;
        EXPECT_EQ(math::ApproachAngle(a, c.step, c.target), c.reached) << c.angle << " -> " << c.target;
        EXPECT_NEAR(a, c.after, 1e-6f) << c.angle << " -> " << c.target;
    }
    // The result is wrapped when it ends two turns or more from zero.
    double a = 5 * kPiD;
    EXPECT_FALSE(math::ApproachAngle(a, 0.1, 5 * kPiD + 1));
    EXPECT_NEAR(a, kPiD + 0.1, 1e-12);
}

// Numbers carry 12 fraction bits, so 4096 is 1.0. The product is shifted right by 12 and the
// dividend is scaled up by 4096 first: 4096 / 3 gives 16777216 / 3 = 5592405. Negative products
// round down while negative quotients round towards zero.
TEST(FixedPoint, MulAndDiv)
{
    struct Case
    {
        int32_t a, b, mul, div;
    } cases[] = {
        {65536, 8192, 131072, 32768}, // 16 * 2, 16 / 2
        {12288, 8192, 24576, 6144},   // 3 * 2, 3 / 2
        {-12288, 8192, -24576, -6144},
        {-1, 1, -1, -4096}, // the shift is arithmetic: -1/4096 * 1/4096 floors to -1
        {4096, 3, 3, 5592405},
        {-4096, 3, -3, -5592405}, // division truncates toward zero
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(math::FixedMul(c.a, c.b), c.mul) << c.a << " * " << c.b;
        EXPECT_EQ(math::FixedDiv(c.a, c.b), c.div) << c.a << " / " << c.b;
    }
    // Results are truncated to 32 bits.
    EXPECT_EQ(math::FixedMul(0x7FFFFFFF, 0x7FFFFFFF),
              static_cast<int32_t>((int64_t(0x7FFFFFFF) * 0x7FFFFFFF) >> 12));
}

// In debug builds each division must stop the process with a message naming FixedDiv; the
// statement runs in a child process, so results stays zero here. With NDEBUG the macro simply
// executes the statement, and the stored values can be checked: the limit with the dividend's
// sign, or 0 for 0 / 0.
TEST(FixedPoint, DivisionByZeroSaturates)
{
    [[maybe_unused]] int32_t results[3] = {};
    EXPECT_DEBUG_DEATH(results[0] = math::FixedDiv(4096, 0), "FixedDiv");
    EXPECT_DEBUG_DEATH(results[1] = math::FixedDiv(-4096, 0), "FixedDiv");
    EXPECT_DEBUG_DEATH(results[2] = math::FixedDiv(0, 0), "FixedDiv");
#ifdef NDEBUG
    EXPECT_EQ(results[0], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(results[1], std::numeric_limits<int32_t>::min());
    EXPECT_EQ(results[2], 0);
#endif
}

} // namespace
