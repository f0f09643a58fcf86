/*
 * Pins the numeric behaviour of Point3, AABB, Ray and Color on small values worked by hand.
 * Point3's own == has a tolerance, so results that must match exactly go through ExpectExact,
 * while results of trigonometry are compared with == or EXPECT_NEAR. The box tests build on the
 * points: boxes grow by merging, give corners and distances, and are tested against segments.
 * Division by zero, the empty box, corner numbers out of range and blend factors outside 0 to 1
 * each have a defined result here that callers can rely on.
 */
#include "Corvane/Core/Math/AABB.h"
#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Math/Point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace
{

using math::AABB;
using math::Color;
using math::Point3;
using math::Ray;

const float kPi = 3.1415927f;

void ExpectExact(const Point3& p, const Point3& q)
{
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.z, q.z);
}

// The tolerance lies between 0.0001, which passes, and 0.001, which does not. One component
// outside it is enough to make the points differ.
TEST(Point3, EqualityUsesTheLibraryTolerance)
{
    struct Case
    {
        Point3 a, b;
        bool equal;
    } cases[] = {
        {{1, 2, 3}, {1.0001f, 2, 3}, true},
        {{1, 2, 3}, {1.001f, 2, 3}, false},
        {{1, 2, 3}, {1, 2, 2.999f}, false},
        {{0, 0, 0}, {-0.0001f, 0.0001f, 0}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a == c.b, c.equal) << c.b.x << " " << c.b.z;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.b.x << " " << c.b.z;
    }
}

// The two divisions differ on purpose of the caller's choice: /= by zero leaves the point as it
// was, while / follows float arithmetic, so 1, -2 and 0 become plus infinity, minus infinity and
// NaN.
TEST(Point3, DivisionAndNormalisationByZero)
{
    Point3 p(1, -2, 0);
    p /= 0.0f;
    ExpectExact(p, {1, -2, 0});

    const Point3 q = p / 0.0f;
    EXPECT_TRUE(std::isinf(q.x) && q.x > 0);
    EXPECT_TRUE(std::isinf(q.y) && q.y < 0);
    EXPECT_TRUE(std::isnan(q.z));

    // A zero vector has no direction, and Normalize leaves it at zero instead of filling it with
    // NaN.
    Point3 zero(0.0f);
    zero.Normalize();
    ExpectExact(zero, {0, 0, 0});

    Point3 v(3, 0, 4);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.Length(), 1.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    p = {2, 4, 8};
    p /= 2.0f;
    ExpectExact(p, {1, 2, 4});
}

TEST(Point3, Arithmetic)
{
    const Point3 p(1, 2, 3), q(4, -5, 6);
    ExpectExact(p + q, {5, -3, 9});
    ExpectExact(p - q, {-3, 7, -3});
    ExpectExact(p * q, {4, -10, 18});
    ExpectExact(2.0f * p, {2, 4, 6});
    ExpectExact(-p, {-1, -2, -3});
    EXPECT_EQ(Point3::Dot(p, q), 12.0f);
    ExpectExact(Point3::Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    // x = 2 * 6 - 3 * -5 = 27, y = 3 * 4 - 1 * 6 = 6, z = 1 * -5 - 2 * 4 = -13. Swapping the
    // operands would flip all three signs.
    ExpectExact(Point3::Cross(p, q), {27, 6, -13});
    EXPECT_EQ(Point3::DistanceSquared(p, q), 9.0f + 49.0f + 9.0f);
    EXPECT_FLOAT_EQ(Point3::Distance({0, 0, 0}, {0, 3, 4}), 5.0f);
    Point3 r = p;
    r[1] = 7;
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r.y, 7.0f);
    EXPECT_EQ(r[2], 3.0f);
}

// Heading is measured from +x towards +z, and +x itself reads as a full turn, not as 0. Vertical
// vectors report that same heading. Pitch is negative for a vector pointing up the y axis and does
// not depend on length, as (0, -2, 0) shows.
TEST(Point3, AnglesAndRotations)
{
    struct Case
    {
        Point3 v;
        float heading, pitch;
    } cases[] = {
        {{1, 0, 0}, 2 * kPi, 0},     {{0, 0, 1}, kPi / 2, 0},        {{-1, 0, 0}, kPi, 0},
        {{0, 0, -1}, 1.5f * kPi, 0}, {{0, 1, 0}, 2 * kPi, -kPi / 2}, {{0, -2, 0}, 2 * kPi, kPi / 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.v.GetHeading(), c.heading, 1e-6f) << c.v.x << c.v.y << c.v.z;
        EXPECT_NEAR(c.v.GetPitch(), c.pitch, 1e-6f) << c.v.x << c.v.y << c.v.z;
    }
    EXPECT_EQ(Point3(0.0f).GetPitch(), 0.0f);

    EXPECT_EQ(Point3(1, 0, 0).AngleTo({1, 0, 0}), 0.0f);
    EXPECT_EQ(Point3(1, 0, 0).AngleTo({-1, 0, 0}), kPi);
    EXPECT_NEAR(Point3(1, 0, 0).AngleTo({0, 1, 0}), kPi / 2, 1e-6f);

    // Each method turns the first named axis towards the second and leaves the third coordinate
    // alone. The cosine of the float kPi / 2 is not quite zero, so these checks need the tolerance
    // of ==.
    Point3 p(1, 0, 5);
    p.RotateXY(kPi / 2);
    EXPECT_EQ(p, Point3(0, 1, 5));
    p = {1, 7, 0};
    p.RotateXZ(kPi / 2);
    EXPECT_EQ(p, Point3(0, 7, 1));
    p = {9, 1, 0};
    p.RotateYZ(kPi / 2);
    EXPECT_EQ(p, Point3(9, 0, 1));
}

// Round adds 0.5 and cuts towards zero: -1.5 gives -1.0 and so -1, 2.4 gives 2.9 and so 2, and
// -2.6 gives -2.1 and so -2.
TEST(Point3, RoundHalfUp)
{
    Point3 p(1.5f, -1.5f, 2.4f);
    p.Round();
    ExpectExact(p, {2, -1, 2});
    p = {-0.4f, 0.49f, -2.6f};
    p.Round();
    ExpectExact(p, {0, 0, -2}); // truncation toward zero after adding 0.5
}

// An empty box is the neutral start for Merge: the first point becomes both min and max, and
// merging a box into an empty one yields that box. A box around a single point has no extent but
// is not empty.
TEST(AABB, EmptyBoxGrowsByMerging)
{
    AABB box = AABB::Empty();
    EXPECT_TRUE(box.IsEmpty());
    box.Merge(Point3(1, 2, 3));
    EXPECT_FALSE(box.IsEmpty());
    ExpectExact(box.min, {1, 2, 3});
    ExpectExact(box.max, {1, 2, 3});
    box.Merge(Point3(-1, 5, 0));
    ExpectExact(box.min, {-1, 2, 0});
    ExpectExact(box.max, {1, 5, 3});

    AABB other = AABB::Empty();
    other.Merge(box);
    ExpectExact(other.min, box.min);
    ExpectExact(other.max, box.max);
    other.Merge(AABB({0, 0, -4}, {2, 2, 2}));
    ExpectExact(other.min, {-1, 0, -4});
    ExpectExact(other.max, {2, 5, 3});

    // The limits are the largest finite floats, not infinities.
    EXPECT_EQ(AABB::INFINITE.min.x, -FLT_MAX);
    EXPECT_EQ(AABB::INFINITE.max.z, FLT_MAX);
    EXPECT_FALSE(AABB::INFINITE.IsEmpty());
}

TEST(AABB, CornersAndOutsideDistance)
{
    const AABB box({-1, -2, -3}, {1, 2, 3});
    std::set<std::tuple<float, float, float>> corners;
    for (int i = 0; i < 8; ++i)
    {
        const Point3 c = box.GetCorner(i);
        corners.insert({c.x, c.y, c.z});
    }
    // A set keeps equal corners once, so a size of 8 proves that no two corner numbers give the
    // same point.
    EXPECT_EQ(corners.size(), 8u);
    ExpectExact(box.GetCorner(0), box.min);
    ExpectExact(box.GetCorner(4), box.max);
    ExpectExact(box.GetCorner(2), {1, -2, 3});
    ExpectExact(box.GetCorner(5), {-1, 2, 3});
    // Numbers outside 0 to 7 return the zero point, which here lies inside the box and is not a
    // corner.
    ExpectExact(box.GetCorner(8), {0, 0, 0});
    ExpectExact(box.GetCorner(-1), {0, 0, 0});
    // Corners 4-7 lie straight above 2, 1, 0 and 3.
    const int below[4] = {2, 1, 0, 3};
    for (int i = 0; i < 4; ++i)
    {
        const Point3 top = box.GetCorner(4 + i), bottom = box.GetCorner(below[i]);
        EXPECT_EQ(top.x, bottom.x);
        EXPECT_EQ(top.z, bottom.z);
        EXPECT_GT(top.y, bottom.y);
    }

    // The result is the gap to the nearest face on each axis, never negative, and 0 inside or on a
    // face. For (-4, 5, 0) that is -1 - -4 = 3 and 5 - 2 = 3, with z inside.
    ExpectExact(box.GetOutsideDistance({0.5f, -2, 3}), {0, 0, 0});
    ExpectExact(box.GetOutsideDistance({-4, 5, 0}), {3, 3, 0});
    ExpectExact(box.GetOutsideDistance({2, -2.5f, -7}), {1, 0.5f, 4});
}

// The ray is read as a segment from its origin to origin plus direction, so the length of the
// direction matters: from x = -3 with direction 2 it ends at -1, short of the box. Touching a face
// counts as meeting, and a zero direction makes it a point test. In the case past an edge x + z
// stays at 2.5 while the box reaches only 2, although the ranges overlap on each axis.
TEST(AABB, SegmentIntersection)
{
    const AABB box({0, 0, 0}, {1, 1, 1});
    struct Case
    {
        const char* name;
        Ray segment;
        bool meets;
    } cases[] = {
        {"starts inside", {{0.5f, 0.5f, 0.5f}, {5, 0, 0}}, true},
        {"crosses", {{-1, 0.5f, 0.5f}, {3, 0, 0}}, true},
        {"ends before the box", {{-3, 0.5f, 0.5f}, {2, 0, 0}}, false},
        {"starts after the box", {{2, 0.5f, 0.5f}, {2, 0, 0}}, false},
        {"passes beside", {{-1, 2, 0.5f}, {3, 0, 0}}, false},
        {"diagonal through", {{-1, -1, -1}, {3, 3, 3}}, true},
        {"diagonal past an edge", {{-1, 0.5f, 3.5f}, {3, 0, -3}}, false}, // only a cross axis separates
        {"touches a face", {{-1, 0.5f, 0.5f}, {1, 0, 0}}, true},
        {"point inside", {{0.5f, 0.5f, 0.5f}, {0, 0, 0}}, true},
        {"point outside", {{1.5f, 0.5f, 0.5f}, {0, 0, 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.IntersectsSegment(c.segment), c.meets) << c.name;
}

// Factors outside 0 to 1 give the nearer end colour. Halfway, green is (0.5 + 1) / 2 = 0.75, and
// alpha is blended like the other channels.
TEST(Color, LerpClampsAndModulates)
{
    const Color a(0, 0.5f, 1, 1), b(1, 1, 0, 0);
    struct Case
    {
        float t;
        Color expected;
    } cases[] = {
        {2.0f, b}, {-1.0f, a}, {0.0f, a}, {1.0f, b}, {0.5f, {0.5f, 0.75f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        const Color r = Color::Lerp(a, b, c.t);
        EXPECT_FLOAT_EQ(r.r, c.expected.r) << c.t;
        EXPECT_FLOAT_EQ(r.g, c.expected.g) << c.t;
        EXPECT_FLOAT_EQ(r.b, c.expected.b) << c.t;
        EXPECT_FLOAT_EQ(r.a, c.expected.a) << c.t;
    }
    const Color m = Color(0.5f, 1, 0.25f, 1) * Color(0.5f, 0.5f, 1, 0.5f);
    EXPECT_EQ(m.r, 0.25f);
    EXPECT_EQ(m.g, 0.5f);
    EXPECT_EQ(m.b, 0.25f);
    EXPECT_EQ(m.a, 0.5f);
    const Color s = Color::WHITE * 0.5f;
    EXPECT_EQ(s.a, 0.5f); // alpha scales too
    EXPECT_EQ(Color::BLACK.r, 0.0f);
    EXPECT_EQ(Color::BLACK.a, 1.0f);
}

} // namespace
