/*
 * Checks how an envelope turns keys into a value at a time, and how it reads its keys from a byte
 * stream. K and E build curves in one line, and a table pairs such curves with a time and the
 * value expected there. Badly formed curves are then evaluated just to see that they return, and
 * the last test cuts and falsifies a good record to see that reading it fails.
 */
#include "Corvane/Core/Animation/Envelope.h"

#include "AnimTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace animation::test
{
namespace
{

using Key = Envelope::tagEnvKey;

// The value comes before the time: K(10, 1) is the value 10 at time 1. The meaning of p0 to p3
// depends on the shape; for the 2D Bezier cases p0 and p1 are the incoming handle's time and
// value, p2 and p3 the outgoing one's, relative to the key.
Key K(float value, float time, int32_t shape = Envelope::SHAPE_LINEAR, float p0 = 0, float p1 = 0, float p2 = 0,
      float p3 = 0)
{
    Key k;
    k.value = value;
    k.time = time;
    k.shape = shape;
    k.p0 = p0;
    k.p1 = p1;
    k.p2 = p2;
    k.p3 = p3;
    return k;
}

// Behaviour 1 holds the first or last key's value outside the keys, so a case that gives none
// tests the curve between its keys.
Envelope E(std::initializer_list<Key> keys, uint32_t pre = 1, uint32_t post = 1)
{
    Envelope e;
    e.keys = keys;
    e.preBehaviour = pre;
    e.postBehaviour = post;
    return e;
}

// Handles a third of the way along a span from 0 to 1 make the Bezier's time run evenly with its
// parameter, so the curve is the straight line itself and reads 3 at time 0.3.
constexpr float third = 1.0f / 3.0f;

struct Case
{
    const char* what;
    Envelope envelope;
    float time;
    float expected;
    // Wide enough for rounding in the direct formulas; the span tolerance cases and the 2D Bezier
    // cases pass a larger one.
    float tolerance = 1e-5f;
};

TEST(Envelope, EvaluatesAsTheTableSays)
{
    const Envelope ramp = E({K(0, 0), K(10, 1)});
    const auto rampWith = [](uint32_t pre, uint32_t post) { return E({K(0, 0), K(10, 1)}, pre, post); };
    // The shape of the key that ends a span decides how the span is evaluated, which is why the
    // stepped and unknown shapes sit on the second key. Outside the keys the time is folded back
    // into them: with oscillate, 1.25 lies in the first period after the end, which runs
    // backwards, so it reads the ramp at 0.75 and gives 7.5; with offset repeat, 1.5 reads 5 and
    // adds the rise of 10 for one period. Hermite with zero tangents at 0.25 is 3 * 0.0625 - 2 *
    // 0.015625 = 0.15625 of the way, or 1.5625.
    const Case cases[] = {
        {"no keys", E({}), 3.0f, 0.0f},
        {"one key, before", E({K(5, 1)}), -3.0f, 5.0f},
        {"one key, after", E({K(5, 1)}), 7.0f, 5.0f},
        {"linear middle", ramp, 0.5f, 5.0f},
        {"post constant", rampWith(1, 1), 2.0f, 10.0f},
        {"post reset", rampWith(1, 0), 2.0f, 0.0f},
        {"post repeat", rampWith(1, 2), 2.0f, 0.0f},
        {"post repeat, part way", rampWith(1, 2), 2.25f, 2.5f},
        {"post offset repeat", rampWith(1, 4), 1.5f, 15.0f},
        {"post linear", rampWith(1, 5), 2.0f, 20.0f},
        {"post oscillate, odd period", rampWith(1, 3), 1.25f, 7.5f},
        {"post oscillate, even period", rampWith(1, 3), 2.25f, 2.5f},
        {"post of another value extrapolates the last span", rampWith(1, 9), 1.5f, 15.0f},
        {"pre reset", rampWith(0, 1), -1.0f, 0.0f},
        {"pre constant", E({K(3, 0), K(10, 1)}, 1, 1), -1.0f, 3.0f},
        {"pre repeat", rampWith(2, 1), -0.25f, 7.5f},
        {"pre offset repeat", rampWith(4, 1), -0.5f, -5.0f},
        {"pre linear", rampWith(5, 1), -1.0f, -10.0f},
        {"exactly on a key", E({K(0, 0), K(10, 1), K(1000, 2)}), 1.0f, 10.0f},
        // Past a key by less than the tolerance the earlier span still holds: 10.001, not 10.099.
        {"within the span tolerance", E({K(0, 0), K(10, 1), K(1000, 2)}), 1.0001f, 10.001f, 2e-4f},
        {"past the span tolerance", E({K(0, 0), K(10, 1), K(1000, 2)}), 1.0003f, 10.297f, 2e-4f},
        {"stepped holds", E({K(0, 0), K(10, 1, Envelope::SHAPE_STEPPED)}), 0.999f, 0.0f},
        {"stepped reaches the key at its time", E({K(0, 0), K(10, 1, Envelope::SHAPE_STEPPED)}), 1.0f, 10.0f},
        {"unknown shape gives the offset", E({K(4, 0), K(10, 1, 17)}), 0.5f, 0.0f},
        {"Hermite with zero tangents, middle", E({K(0, 0, 1), K(10, 1, 1)}), 0.5f, 5.0f},
        {"Hermite with zero tangents, quarter", E({K(0, 0, 1), K(10, 1, 1)}), 0.25f, 1.5625f},
        {"TCB 0/0/0 on a line, first span", E({K(0, 0, 0), K(10, 1, 0), K(20, 2, 0)}), 0.3f, 3.0f},
        {"TCB 0/0/0 on a line, second span", E({K(0, 0, 0), K(10, 1, 0), K(20, 2, 0)}), 1.5f, 15.0f},
        {"2D Bezier with handles on the line",
         E({K(0, 0, 5, 0, 0, third, 10 * third), K(10, 1, 5, -third, -10 * third)}), 0.3f, 3.0f, 2e-3f},
        // An outgoing handle time of 0 multiplies by 100000: out = 0.001 * 1 * 100000 = 100, and the
        // Hermite midpoint is 5 + 0.125 * 100.
        {"2D Bezier handle time 0", E({K(0, 0, 5, 0, 0, 0, 0.001f), K(10, 1, 1)}), 0.5f, 17.5f, 1e-3f},
        // Two keys at one time: the later key holds, and nothing divides by zero.
        {"equal times, at the time", E({K(0, 0), K(10, 0), K(20, 1)}), 0.0f, 10.0f},
        {"equal times, just after", E({K(0, 0), K(10, 0), K(20, 1)}), 0.0001f, 10.0f},
        {"equal times, later span", E({K(0, 0), K(10, 0), K(20, 1)}), 0.5f, 15.0f},
        {"equal last times, linear post", E({K(0, 0), K(10, 1), K(20, 1)}, 1, 5), 2.0f, 20.0f},
        {"equal first times, linear pre", E({K(5, 0), K(10, 0), K(20, 1)}, 5, 1), -1.0f, 5.0f},
        {"all keys at one time, repeat", E({K(5, 1), K(7, 1)}, 2, 2), 3.0f, 7.0f},
        // Keys out of order: the next key shares the span's start time, so its tangent factor is 1.
        {"TCB neighbour at the span's start time", E({K(0, 0, 0), K(10, 1, 0), K(20, 0, 0)}, 1, 9), 0.5f, 3.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float v = c.envelope.Evaluate(c.time);
        EXPECT_FALSE(std::isnan(v));
        EXPECT_NEAR(v, c.expected, c.tolerance);
    }
}

TEST(Envelope, BadlyFormedCurvesStillReturn)
{
    // Handles that fold the time curve back, times too large for 0.0001 to resolve, and NaN.
    const Envelope folded = E({K(0, 0, 5, 0, 0, 5, 1), K(10, 1, 5, -5, 1)});
    const Envelope huge = E({K(0, 1e30f, 5, 0, 0, 1e29f, 1), K(10, 3e30f, 5, -1e29f, 1)});
    for (float t : {0.1f, 0.5f, 0.9f})
        EXPECT_FALSE(std::isnan(folded.Evaluate(t))) << t;
    EXPECT_FALSE(std::isnan(huge.Evaluate(2e30f)));
    // 0 to 5 are the behaviours the table above uses and 6 is a value outside them. The results
    // are dropped because what counts is that a time without a usable period still returns.
    for (uint32_t behaviour = 0; behaviour <= 6; ++behaviour)
    {
        const Envelope e = E({K(0, 0), K(10, 1)}, behaviour, behaviour);
        (void)e.Evaluate(std::nanf(""));
        (void)e.Evaluate(INFINITY);
        (void)e.Evaluate(-INFINITY);
    }
}

std::string Word(uint32_t w)
{
    return std::string(reinterpret_cast<const char*>(&w), 4);
}

TEST(Envelope, ReadsRecordsAndRefusesCountsTheStreamCannotHold)
{
    // The reserved words get values of their own, so the comparison of whole keys below also
    // notices if reading drops them.
    Key key = K(2.5f, 0.5f, Envelope::SHAPE_TCB, 0.1f, 0.2f, 0.3f, 0.4f);
    key.reserved[0] = 7;
    key.reserved[1] = 9;
    const std::string keyBytes(reinterpret_cast<const char*>(&key), sizeof key);
    // The record is the key count, the behaviour before, the behaviour after, then the keys: 12 +
    // 2 * 36 = 84 bytes.
    const std::string good = Word(2) + Word(3) + Word(4) + keyBytes + keyBytes;

    base::MemoryStream s = StreamOf(good);
    Envelope e;
    ASSERT_EQ(e.Read(&s), CV_OK);
    EXPECT_EQ(e.preBehaviour, 3u);
    EXPECT_EQ(e.postBehaviour, 4u);
    ASSERT_EQ(e.keys.size(), 2u);
    EXPECT_EQ(std::memcmp(&e.keys[1], &key, sizeof key), 0) << "36 bytes kept as they are";

    // Every cut fails, the keys included; a count past the stream fails before the keys are sized.
    for (size_t n = 0; n < good.size(); ++n)
    {
        // The longest cut is 83 bytes, one short of the whole record, so even the last byte of the
        // last key is required.
        base::MemoryStream cut = StreamOf(good.substr(0, n));
        Envelope c;
        EXPECT_EQ(c.Read(&cut), CV_FAIL) << n << " bytes";
    }
    // 3 is one more key than the bytes hold. The other two counts times 36 do not fit in 32 bits,
    // so the size check has to hold for them as well.
    for (uint32_t count : {3u, 0x10000000u, 0xFFFFFFFFu})
    {
        base::MemoryStream huge = StreamOf(Word(count) + good.substr(4));
        Envelope h;
        EXPECT_EQ(h.Read(&huge), CV_FAIL) << count;
        EXPECT_TRUE(h.keys.empty());
    }
}

} // namespace
} // namespace animation::test
