/*
 * Checks the 3x3 and 4x4 matrix types against hand-worked numbers, definitions and each other. The
 * two follow opposite conventions: Matrix3 transforms column points (m * p), while Matrix4 treats
 * points as rows, keeps its translation in elements 12 to 14 and applies the left factor of a
 * product first. Results built from small integers are compared exactly; those that pass through
 * trigonometry or inversion usually get an absolute tolerance. Several cases fill a matrix with an
 * odd value first, which shows the elements a builder leaves alone. Each test creates its own
 * matrices and generators, so order does not matter.
 */
#include "Corvane/Core/Math/Matrix3.h"
#include "Corvane/Core/Math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

using math::AABB;
using math::Matrix3;
using math::Matrix4;
using math::Point3;
using math::Point4;
using math::Ray;

const float kPi = 3.1415927f;

// The tolerance is absolute and applies to each component, so callers with larger coordinates or
// more accumulated rounding pass a wider one.
void ExpectNear(const Point3& p, const Point3& q, float tolerance = 1e-5f)
{
    EXPECT_NEAR(p.x, q.x, tolerance);
    EXPECT_NEAR(p.y, q.y, tolerance);
    EXPECT_NEAR(p.z, q.z, tolerance);
}

// Uses non-fatal checks per element, so one run reports every wrong index instead of stopping at
// the first.
void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Takes sixteen draws from the caller's generator, so successive calls give different matrices and
// a fixed seed repeats them. The standard leaves the distribution's algorithm to the library, so
// values may differ between platforms and tests must not depend on particular ones.
Matrix4 RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    Matrix4 m(false);
    for (float& e : m.m)
        e = u(rng);
    return m;
}

TEST(Matrix3, ConstructionAndComparison)
{
    const Matrix3 zero(false);
    for (float e : zero.m)
        EXPECT_EQ(e, 0.0f);
    EXPECT_EQ(Matrix3(true), Matrix3::IDENTITY);
    Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(a, Matrix3(Point3(1, 2, 3), Point3(4, 5, 6), Point3(7, 8, 9)));
    // Storage is row by row: row 1, column 2 is element 5 (6), and the z of column 1 is element 7
    // (8).
    EXPECT_EQ(a.GetRow(1)[2], 6.0f);
    EXPECT_EQ(a.GetColumn(1).z, 8.0f);
    Matrix3 b = a;
    b.m[8] = 9.5f;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a.Transpose().m[1], 4.0f);
    // The rows are evenly spaced, so the determinant cancels: 1*(45-48) - 2*(36-42) + 3*(32-35) =
    // -3 + 12 - 9 = 0. Small integers keep it exact in float.
    EXPECT_EQ(a.Determinant(), 0.0f);
    EXPECT_EQ(Matrix3(2, 0, 0, 0, 3, 0, 1, 1, 4).Determinant(), 24.0f);
    EXPECT_EQ(a.SetIdentity(), Matrix3::IDENTITY);
}

// Small integer entries make every sum exact, so the shortcuts can be held to strict equality with
// the long forms. In a * v each row is dotted with v: 1+4+0 = 5, -1+6+6 = 11, 4+0+3 = 7. Putting v
// on the left uses the columns instead.
TEST(Matrix3, ProductsAgreeWithTheirDefinitions)
{
    const Matrix3 a(1, 2, 0, -1, 3, 2, 4, 0, 1), b(0, 1, 5, 2, -2, 1, 3, 1, 1);
    EXPECT_EQ(a.TransposeTimes(b), a.Transpose() * b);
    EXPECT_EQ(a.TimesTranspose(b), a * b.Transpose());
    const Point3 v(1, 2, 3);
    EXPECT_EQ(a * v, Point3(5, 11, 7));
    EXPECT_EQ(v * a, a.Transpose() * v);
    EXPECT_EQ((a + b) - b, a);
    EXPECT_EQ(-a + a, Matrix3(false));
    EXPECT_EQ(2.0f * a, a + a);
}

TEST(Matrix3, Inverse)
{
    const Matrix3 a(2, 0, 1, 1, 3, 0, 0, 1, 4);
    Matrix3 inv(false);
    ASSERT_TRUE(a.Inverse(inv, 0.0f));
    const Matrix3 product = a * inv;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(product.m[i], Matrix3::IDENTITY.m[i], 1e-6f);
    EXPECT_EQ(a.Inverse(), inv);

    // A singular matrix fails and leaves the adjugate.
    const Matrix3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    Matrix3 out(false);
    EXPECT_FALSE(singular.Inverse(out, 0.0f));
    EXPECT_EQ(out, Matrix3(-2, 1, 0, -2, 1, 0, 2, -1, 0));
    // A small but regular determinant fails only against a larger epsilon.
    const Matrix3 small(0.01f, 0, 0, 0, 0.01f, 0, 0, 0, 1);
    EXPECT_FALSE(small.Inverse(out));
    EXPECT_TRUE(small.Inverse(out, 1e-5f));
}

TEST(Matrix3, StepsActAfterWhatIsThere)
{
    // Scale first, then rotate a quarter turn, then translate: (1, 0) -> (2, 0) -> (0, -2) -> (10, -2).
    Matrix3 m(true);
    m.Scale(2, 3).Rotate(kPi / 2).Translate(10, 0);
    // The third component is 1 so that the translation takes effect. A positive angle turns +x
    // towards -y here, the opposite of Matrix4::Rotate about z.
    const Point3 p = m * Point3(1, 0, 1);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, -2.0f, 1e-5f);
    Matrix3 d(true), r(true);
    d.RotateDeg(90);
    // The comparison is exact, so the degree conversion is spelled out in float; a different order
    // of multiplying and dividing could round to another angle.
    r.Rotate(90 * 3.1415927f / 180);
    EXPECT_EQ(d, r);
}

TEST(Matrix3, AxisAngle)
{
    // The identity has no axis of its own, so a fixed (1, 0, 0) is expected. Starting the angle at
    // -1 proves that it gets written.
    Point3 axis;
    float angle = -1;
    Matrix3::IDENTITY.ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Point3(1, 0, 0));

    // The last axis has length 1 after the division, since 1 + 4 + 4 = 9.
    const Point3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, Point3(1, 2, 2) / 3.0f};
    for (const Point3& a : axes)
    {
        // The turns stay strictly between 0 and pi, where axis and angle are unique. A larger turn
        // equals a smaller one about the negated axis, so it could not be compared this way.
        for (float turn : {0.3f, 1.7f, 3.0f})
        {
            Matrix3 m;
            m.FromAxisAngle(a, turn);
            m.ToAxisAngle(axis, angle);
            EXPECT_NEAR(angle, turn, 1e-3f) << a.x << a.y << a.z;
            ExpectNear(axis, a, 1e-3f);
        }
    }
    // At a half turn the matrix is symmetric, so differences of opposite elements are all zero and
    // give no axis. The diagonal still does: each entry is 2*n*n - 1, so (-1, 1, -1) means the y
    // axis.
    Matrix3 halfY(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    halfY.ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, kPi);
    EXPECT_EQ(axis, Point3(0, 1, 0));
}

// The result runs from the identity to a^T * b, not from a to b. Here the turns differ by 1.0, so
// the halfway value is a turn of 0.5. Multiplying a by the result gives the interpolated
// orientation.
TEST(Matrix3, SlerpGivesTheRelativeRotation)
{
    Matrix3 a, b;
    a.FromAxisAngle({0, 0, 1}, 0.4f);
    b.FromAxisAngle({0, 0, 1}, 1.4f);
    const Matrix3 start = Matrix3::Slerp(0, a, b);
    const Matrix3 end = Matrix3::Slerp(1, a, b);
    const Matrix3 relative = a.TransposeTimes(b);
    Matrix3 half;
    half.FromAxisAngle({0, 0, 1}, 0.5f);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(start.m[i], Matrix3::IDENTITY.m[i], 1e-6f);
        EXPECT_NEAR(end.m[i], relative.m[i], 1e-5f);
        EXPECT_NEAR(Matrix3::Slerp(0.5f, a, b).m[i], half.m[i], 1e-5f);
    }
}

TEST(Matrix4, IdentityTests)
{
    EXPECT_TRUE(Matrix4().IsExactIdentity());
    EXPECT_TRUE(Matrix4(true).IsExactIdentity());

    // The tolerance of IsIdentity lies between these values: an error of 0.0001 passes and 0.001
    // fails.
    Matrix4 near;
    near.m[0] = 1.0001f;
    near.m[6] = 0.0001f;
    EXPECT_TRUE(near.IsIdentity());
    EXPECT_FALSE(near.IsExactIdentity());
    near.m[6] = 0.001f;
    EXPECT_FALSE(near.IsIdentity());

    Matrix4 negativeZero;
    // Negative zero equals zero as a float but has a different sign bit. The exact test tells them
    // apart, so it is stricter than operator==.
    negativeZero.m[7] = -0.0f;
    EXPECT_TRUE(negativeZero.IsIdentity());
    EXPECT_FALSE(negativeZero.IsExactIdentity());
    EXPECT_TRUE(negativeZero == Matrix4()); // -0 == +0 as floats

    Matrix4 other;
    other.m[13] = 2;
    EXPECT_FALSE(other == Matrix4());
    EXPECT_TRUE(other != Matrix4());
    // The bound is inclusive: a difference of exactly 2 passes with tolerance 2.
    EXPECT_TRUE(other.Equals(Matrix4(), 2.0f));
    EXPECT_FALSE(other.Equals(Matrix4(), 1.9f));
    EXPECT_EQ(Matrix4().Fill(3).m[9], 3.0f);
}

// Multiply returns the other factor unchanged when one is close enough to the identity, whichever
// side it is on, while operator* computes the full product. Tiny rotations accumulated through
// Multiply are therefore dropped rather than added up.
TEST(Matrix4, MultiplySkipsNearIdentities)
{
    std::mt19937 rng(7);
    const Matrix4 b = RandomMatrix(rng);
    Matrix4 a;
    a.m[1] = 1e-4f; // within tolerance of the identity
    Matrix4 out(false);
    Matrix4::Multiply(out, a, b);
    EXPECT_EQ(out, b);
    // The plain product adds 1e-4 times row 1 of b to row 0, which is well above float rounding,
    // so the results must differ.
    EXPECT_NE(a * b, b);
    Matrix4::Multiply(out, b, a);
    EXPECT_EQ(out, b);
    const Matrix4 c = RandomMatrix(rng);
    Matrix4::Multiply(out, b, c);
    EXPECT_EQ(out, b * c);
    // The product applies the left matrix first.
    Matrix4 t, s;
    t.SetTranslation({1, 0, 0});
    s.SetScale({2, 2, 2});
    // Left to right: (0,0,0) -> (1,0,0) -> (2,0,0). With the factors swapped, scaling leaves the
    // origin in place and the result is (1,0,0).
    EXPECT_EQ((t * s).TransformedPoint({0, 0, 0}), Point3(2, 0, 0));
    EXPECT_EQ((s * t).TransformedPoint({0, 0, 0}), Point3(1, 0, 0));
}

// Multiplies each inverse back from both sides, and requires the in-place Invert to match
// GetInverse exactly. The fixed seed makes a failing matrix come up again on the next run.
TEST(Matrix4, InverseOfRandomMatrices)
{
    std::mt19937 rng(1234);
    int inverted = 0;
    for (int n = 0; n < 500; ++n)
    {
        Matrix4 m = RandomMatrix(rng);
        for (int i = 0; i < 4; ++i)
            m.m[5 * i] += 3.0f; // diagonally dominant, so well conditioned
        Matrix4 inv(false);
        ASSERT_TRUE(m.GetInverse(inv));
        ExpectNear(m * inv, Matrix4(), 1e-4f);
        ExpectNear(inv * m, Matrix4(), 1e-4f);
        Matrix4 copy = m;
        ASSERT_TRUE(copy.Invert());
        EXPECT_EQ(copy, inv);
        ++inverted;
    }
    EXPECT_EQ(inverted, 500);
}

// A failed inversion leaves the destination untouched, unlike Matrix3::Inverse, which leaves the
// adjugate there. Invert has the same guarantee for the matrix itself.
TEST(Matrix4, SingularInverseFailsAndLeavesTheOutput)
{
    Matrix4 m;
    m.SetScale({1e-4f, 1, 1}); // determinant 1e-4
    Matrix4 out;
    out.Fill(7);
    EXPECT_FALSE(m.GetInverse(out));
    for (float e : out.m)
        EXPECT_EQ(e, 7.0f);
    const Matrix4 before = m;
    EXPECT_FALSE(m.Invert());
    EXPECT_EQ(m, before);
}

// For a pure rotation plus translation the inverse is the transposed rotation with a matching
// translation, so the short route must agree with the general one. The input needs orthonormal
// rows; a scaled matrix would not satisfy that identity.
TEST(Matrix4, RigidInverse)
{
    Matrix4 m;
    m.SetRotation({0.3f, -1.1f, 2.0f});
    m.SetTranslation({4, -5, 6});
    Matrix4 inv(false), general(false);
    EXPECT_TRUE(m.GetRigidInverse(inv));
    ASSERT_TRUE(m.GetInverse(general));
    ExpectNear(inv, general, 1e-5f);
    EXPECT_EQ(inv.m[3], 0.0f);
    EXPECT_EQ(inv.m[15], 1.0f);
}

TEST(Matrix4, EulerBuildersMatchTheElementaryRotations)
{
    // Three different non-zero angles, so a swapped order or a wrong sign changes the product.
    const Point3 angles(0.4f, -0.9f, 1.3f);
    // These are written for row points: (1, 0, 0) times rz gives (cos, sin, 0).
    auto rx = [](float a) {
        return Matrix4(1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0,
                       1);
    };
    auto ry = [](float a) {
        return Matrix4(std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, 0, 0, 0,
                       1);
    };
    auto rz = [](float a) {
        return Matrix4(std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0,
                       1);
    };

    Matrix4 zxy, xyz, inverse, inverseXyz;
    zxy.SetRotation(angles);
    xyz.SetRotationXYZ(angles);
    inverse.SetInverseRotation(angles);
    inverseXyz.SetInverseRotationXYZ(angles);
    // With the left factor acting first, SetRotation turns about z, then x, then y, and
    // SetRotationXYZ about x, then y, then z. A rotation's inverse is its transpose, which the
    // next two checks use.
    ExpectNear(zxy, rz(angles.z) * rx(angles.x) * ry(angles.y));
    ExpectNear(xyz, rx(angles.x) * ry(angles.y) * rz(angles.z));
    ExpectNear(inverse, zxy.GetTransposed());
    ExpectNear(inverseXyz, xyz.GetTransposed());

    // Only the rotation part is written.
    Matrix4 kept;
    kept.Fill(9);
    kept.SetRotationXYZ(angles);
    for (int i : {3, 7, 11, 12, 13, 14, 15})
        EXPECT_EQ(kept.m[i], 9.0f) << i;

    Matrix4 deg, rad;
    deg.SetRotationDeg({30, 60, 90});
    rad.SetRotation(Point3(30, 60, 90) * 0.017453292f);
    EXPECT_EQ(deg, rad);
}

TEST(Matrix4, RotateActsAfterTheTranslation)
{
    Matrix4 m;
    m.SetTranslation({1, 0, 0});
    // Rotate multiplies on the right, so it also turns the translation already stored.
    // SetRotationXYZ, by contrast, writes the 3x3 part and keeps the translation.
    m.Rotate({0, 0, kPi / 2});
    // (0,0,0) -> (1,0,0) -> turned about z by Rz: (1,0,0) -> (0,1,0)
    ExpectNear(m.TransformedPoint({0, 0, 0}), {0, 1, 0});
    Matrix4 n;
    n.SetTranslation({1, 0, 0});
    n.RotateXYZDeg({0, 0, 90});
    ExpectNear(n.TransformedPoint({0, 0, 0}), {0, 1, 0});
}

// Angles come back in the range from 0 up to 360, so -10 returns as 350 and -90 as 270. At a
// middle angle of 90 or -90 only a combination of the x and z turns is determined, so those cases
// use x = 0. The scale of 2.5 must be divided out before the angles are read.
TEST(Matrix4, EulerRoundTrips)
{
    struct Case
    {
        Point3 in, out;
    } cases[] = {
        {{10, 20, 30}, {10, 20, 30}},     {{-10, 20, 30}, {350, 20, 30}},   {{0, -90, 30}, {0, 270, 30}},
        {{0, 90, 30}, {0, 90, 30}},       {{45, -30, -60}, {45, 330, 300}}, {{0, 0, 0}, {0, 0, 0}},
        {{170, 10, 100}, {170, 10, 100}},
    };
    for (const Case& c : cases)
    {
        for (float scale : {1.0f, 2.5f})
        {
            Matrix4 m;
            m.SetRotationXYZDeg(c.in);
            m.Scale(Point3(scale));
            ExpectNear(m.GetRotationXYZDeg(), c.out, 2e-3f);
        }
    }
}

TEST(Matrix4, ScaleAndTranslation)
{
    Matrix4 m;
    m.SetTranslation({1, 2, 3});
    // Scale multiplies the columns, so every row is affected, including the translation: (1*2,
    // 2*3, 3*4).
    m.Scale({2, 3, 4});
    EXPECT_EQ(m.GetTranslation(), Point3(2, 6, 12)); // the translation row is scaled too
    EXPECT_EQ(m.GetScale(), Point3(2, 3, 4));
    m.Translate({1, 1, 1});
    EXPECT_EQ(m.GetTranslation(), Point3(3, 7, 13));
    m.SetNegatedTranslation({1, 2, 3});
    EXPECT_EQ(m.GetTranslation(), Point3(-1, -2, -3));

    Matrix4 mirror;
    mirror.SetScale({-2, 1, 1});
    EXPECT_EQ(mirror.GetScale(), Point3(-2, 1, 1)); // sign kept on a diagonal matrix
    Matrix4 turned;
    turned.SetRotation({0, 0, 0.5f});
    turned.Scale({-2, 1, 3});
    // GetScale measures row lengths. After the turn, row 0 is (-2 cos, sin, 0), so the factor -2
    // mixes with the 1 and its sign is lost. The values match the factors passed to Scale only
    // when the axes do not mix.
    ExpectNear(turned.GetScale(), {std::hypot(2 * std::cos(0.5f), std::sin(0.5f)),
                                   std::hypot(2 * std::sin(0.5f), std::cos(0.5f)), 3});
}

TEST(Matrix4, FromToAndPivot)
{
    struct Case
    {
        Point3 from, to;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, 3}, {1, 1, 0}},
        {{1, 2, 3}, {-2, 0.5f, 1}},
        {{0, 1, 0}, {0, 5, 0}},
    };
    for (const Case& c : cases)
    {
        Matrix4 m;
        m.SetRotationFromTo(c.from, c.to);
        // A rotation keeps lengths, so the inputs, some of them not unit vectors, are normalized
        // before comparing directions.
        Point3 f = c.from, t = c.to;
        f.Normalize();
        t.Normalize();
        Point3 r;
        m.RotateVector(f, r);
        ExpectNear(r, t);
        EXPECT_TRUE(m.HasOrthogonalRows());
    }
    Matrix4 same;
    same.SetRotationFromTo({0, 2, 0}, {0, 1, 0});
    EXPECT_TRUE(same.IsIdentity());
    Matrix4 opposite;
    // Exactly opposite directions give a negated 3x3 identity. Its determinant is -1, so this case
    // mirrors through the origin instead of turning.
    opposite.SetRotationFromTo({0, 0, 1}, {0, 0, -1});
    ExpectNear(opposite, Matrix4(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));

    Matrix4 pivot;
    pivot.SetRotation({0, 0, kPi / 2});
    // The rotation must be in place first, because the translation is derived from it. The second
    // argument is subtracted: (1,1,0) turns to (-1,1,0), so a translation of (1.5,0,0) brings the
    // pivot to (0.5,1,0).
    pivot.SetPivot({1, 1, 0}, {0.5f, 0, 0});
    ExpectNear(pivot.TransformedPoint({1, 1, 0}), {0.5f, 1, 0}); // the pivot stays, then the offset
    ExpectNear(pivot.TransformedPoint({2, 1, 0}), {0.5f, 2, 0});
}

TEST(Matrix4, AxisBillboardFacesTheEye)
{
    Matrix4 m;
    const Point3 position(5, 0, 0), eye(5, 10, 10), axis(0, 2, 0), facing(0, 0, 1);
    // The part of eye - position along the axis is ignored: (0,10,10) becomes (0,0,10), which is
    // already the facing direction, so no turn is needed. The axis has length 2 and need not be
    // normalized by the caller.
    m.SetAxisBillboard(eye, position, {0, 0, 0}, axis, facing);
    Point3 turned;
    m.RotateVector(facing, turned);
    ExpectNear(turned, {0, 0, 1}); // the eye lies straight along +z across the axis
    const Point3 sideEye(15, 3, 0);
    // Now the offset is (10,3,0), flattened to (10,0,0), which takes a quarter turn about y. The
    // position itself must stay put.
    m.SetAxisBillboard(sideEye, position, {0, 0, 0}, axis, facing);
    m.RotateVector(facing, turned);
    ExpectNear(turned, {1, 0, 0});
    ExpectNear(m.TransformedPoint(position), position);
}

TEST(Matrix4, PointsVectorsAndRays)
{
    Matrix4 m;
    m.SetRotation({0, 0, kPi / 2});
    m.SetTranslation({10, 0, 0});
    Point3 p(1, 0, 0);
    m.TransformPoint(p);
    ExpectNear(p, {10, 1, 0});
    Point3 v(1, 0, 0);
    m.RotateVector(v);
    ExpectNear(v, {0, 1, 0});
    m.InverseRotateVector(v);
    ExpectNear(v, {1, 0, 0});
    Point3 q(1, 1, 1);
    m.AddTranslationTo(q);
    EXPECT_EQ(q, Point3(11, 1, 1));
    m.SubtractTranslationFrom(q);
    EXPECT_EQ(q, Point3(1, 1, 1));

    Point4 h(1, 0, 0, 0); // w = 0: a direction, no translation
    m.TransformVector4(h);
    EXPECT_NEAR(h.x, 0, 1e-6f);
    EXPECT_NEAR(h.y, 1, 1e-6f);
    EXPECT_EQ(h.w, 0.0f);

    // The origin moves as a point and the direction only turns. The direction is also normalized,
    // from length 3 to 1, so distances along the old ray no longer apply.
    Ray ray{{0, 0, 0}, {3, 0, 0}};
    m.TransformRay(ray);
    ExpectNear(ray.origin, {10, 0, 0});
    ExpectNear(ray.direction, {0, 1, 0});
}

TEST(Matrix4, BoxTransforms)
{
    Matrix4 m;
    m.SetRotation({0, 0, kPi / 4});
    const float r2 = std::sqrt(2.0f);

    // The turned square has its corners on the axes at distance sqrt(2), so the enclosing box
    // grows from 1 to sqrt(2) each way.
    AABB box({-1, -1, 0}, {1, 1, 0});
    m.TransformBox(box);
    ExpectNear(box.min, {-r2, -r2, 0});
    ExpectNear(box.max, {r2, r2, 0});

    // Only min and max are transformed here: (1,1) turns to (0, sqrt(2)), leaving a box with no
    // width in x. This variant does not enclose the shape under rotation and suits matrices that
    // just scale and translate along the axes.
    AABB corners({-1, -1, 0}, {1, 1, 0});
    m.TransformBoxCorners(corners);
    ExpectNear(corners.min, {0, -r2, 0});
    ExpectNear(corners.max, {0, r2, 0});

    AABB empty = AABB::Empty();
    Matrix4().TransformBoxCorners(empty);
    EXPECT_TRUE(empty.IsEmpty());

    // Mirroring swaps min and max back into order.
    Matrix4 mirror;
    mirror.SetScale({-1, 1, 1});
    AABB out;
    mirror.TransformBoxCorners(AABB({1, 2, 3}, {4, 5, 6}), out);
    EXPECT_EQ(out.min, Point3(-4, 2, 3));
    EXPECT_EQ(out.max, Point3(-1, 5, 6));

    // The exact box contains every transformed corner.
    Matrix4 any;
    any.SetRotationXYZ({0.3f, 0.8f, -1.2f});
    any.Scale({1, -2, 0.5f});
    // The translation is set last because Scale would have multiplied it.
    any.SetTranslation({3, 4, 5});
    const AABB source({-1, 0, 2}, {2, 3, 4});
    AABB exact = source;
    any.TransformBox(exact);
    // Builds the reference box by brute force from all eight corners, starting from inverted
    // limits so that the first corner replaces both.
    Point3 lo(FLT_MAX), hi(-FLT_MAX);
    for (int i = 0; i < 8; ++i)
    {
        const Point3 c = any.TransformedPoint(source.GetCorner(i));
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    ExpectNear(exact.min, lo, 1e-4f);
    ExpectNear(exact.max, hi, 1e-4f);
}

TEST(Matrix4, ProductAndLerpHelpers)
{
    Matrix4 a;
    a.SetRotation({0.2f, 0.4f, 0.6f});
    a.SetTranslation({1, 2, 3});
    a.m[3] = 5; // column 3 is kept from A
    Matrix4 b;
    b.SetRotation({-0.5f, 0.1f, 1});
    b.SetTranslation({7, 7, 7}); // ignored
    Matrix4 r;
    // Only the rotation of b takes part: the translation of a is turned by it, as in a full
    // product, and column 3 is copied from a.
    r.SetProduct3x3(a, b);
    EXPECT_EQ(r.m[3], 5.0f);
    Point3 expected;
    b.RotateVector(a.GetTranslation(), expected);
    ExpectNear(r.GetTranslation(), expected);

    // 2 + 0.25 * (4 - 2) = 2.5.
    const Matrix4 l = Matrix4::Lerp(Matrix4().Fill(2), Matrix4().Fill(4), 0.25f);
    EXPECT_EQ(l.m[10], 2.5f);
    Matrix4 t(false);
    a.TransposeTo(t);
    EXPECT_EQ(t.m[12], 5.0f);
    EXPECT_EQ(t.m[3], 1.0f);
}

TEST(Matrix4, ProjectionEntries)
{
    struct Case
    {
        const char* name;
        Matrix4 m;
        float m0, m5, m10, m11, m14, m15;
    };
    // With these planes zf - zn is 100, so the depth terms are short decimals. Mode 0 gives
    // zf/(zn-zf) = -1.01 and maps depth to 0..1; mode 1 gives (zf+zn)/(zn-zf) = -1.02 and maps it
    // to -1..1. A fov of 90 degrees gives cot(45) = 1 in element 5, which is divided by the aspect
    // for element 0.
    const float zn = 1, zf = 101;
    Matrix4 fovRH0, fovRH1, fovLH, rh, lh, orthoRH, orthoLH;
    fovRH0.SetPerspectiveFovRH(kPi / 2, 1, zn, zf, 0);
    fovRH1.SetPerspectiveFovRH(kPi / 2, 2, zn, zf, 1);
    fovLH.SetPerspectiveFovLH(kPi / 2, 1, zn, zf);
    rh.SetPerspectiveRH(4, 2, zn, zf);
    lh.SetPerspectiveLH(4, 2, zn, zf);
    orthoRH.SetOrthoRH(1024, 768, zn, zf);
    orthoLH.SetOrthoLH(1024, 768, zn, zf);
    const Case cases[] = {
        {"FovRH 0", fovRH0, 1, 1, -1.01f, -1, -1.01f, 0},
        {"FovRH 1", fovRH1, 0.5f, 1, -1.02f, -1, -2.02f, 0},
        {"FovLH", fovLH, 1, 1, 1.01f, 1, -1.01f, 0},
        {"RH", rh, 0.5f, 1, -1.01f, -1, -1.01f, 0},
        {"LH", lh, 0.5f, 1, 1.01f, 1, -1.01f, 0},
        {"OrthoRH", orthoRH, 2.0f / 1024, 2.0f / 768, -0.01f, 0, -0.01f, 1},
        {"OrthoLH", orthoLH, 2.0f / 1024, 2.0f / 768, 0.01f, 0, -0.01f, 1},
    };
    for (const Case& c : cases)
    {
        const float expected[16] = {c.m0, 0, 0, 0, 0, c.m5, 0, 0, 0, 0, c.m10, c.m11, 0, 0, c.m14, c.m15};
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(c.m.m[i], expected[i], 1e-5f) << c.name << " element " << i;
    }

    // An unrecognized depth mode still writes the other entries but leaves elements 10 and 14 as
    // they were, so a caller must pass 0 or 1.
    Matrix4 unknown;
    unknown.Fill(3);
    unknown.SetPerspectiveFovRH(kPi / 2, 1, zn, zf, 2);
    EXPECT_EQ(unknown.m[10], 3.0f);
    EXPECT_EQ(unknown.m[14], 3.0f);
    EXPECT_EQ(unknown.m[1], 0.0f);
    EXPECT_EQ(unknown.m[11], -1.0f);
}

TEST(Matrix4, ViewAndViewport)
{
    Matrix4 lh, rh;
    const Point3 eye(1, 2, 3), at(1, 2, 10), up(0, 1, 0);
    lh.SetLookAtLH(eye, at, up);
    rh.SetLookAtRH(eye, at, up);
    // The target is 7 units ahead; the left-handed view looks along +z and the right-handed one
    // along -z.
    ExpectNear(lh.TransformedPoint(at), {0, 0, 7});
    ExpectNear(rh.TransformedPoint(at), {0, 0, -7});
    ExpectNear(lh.TransformedPoint(eye), {0, 0, 0});
    ExpectNear(lh.TransformedPoint({2, 2, 3}), {1, 0, 0}); // +x stays right in the left-handed view
    EXPECT_FALSE(lh.HasOrthogonalRows());                  // the translation row is not orthogonal
    Matrix4 rotation = lh;
    rotation.SetTranslation({0, 0, 0});
    EXPECT_TRUE(rotation.HasOrthogonalRows());

    Matrix4 vp;
    vp.Fill(5);
    // The y factor is negative, so up in clip space is a smaller row: y = 1 lands at 319.5 -
    // 299.625 = 19.875. On x, 1 lands at 409.5 + 399.625 = 809.125. The expected values are exact
    // in binary, which allows strict equality.
    vp.SetViewport(10, 20, 800, 600, 0.5f);
    const float expected[16] = {399.625f, 0, 0, 0, 0, -299.625f, 0, 0, 0, 0, 0.5f, 0, 409.5f, 319.5f, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(vp.m[i], expected[i]) << i;
}

TEST(Matrix4, TextureBuilders)
{
    Matrix4 m;
    m.Fill(9);
    // Texture coordinates act as rows (u, v, 1), so the offset sits in elements 8 and 9 and not in
    // the usual translation row.
    m.SetTextureRotation(kPi / 2);
    // A quarter turn about the texture centre maps (0, 0) to (1, 0).
    EXPECT_NEAR(0 * m.m[0] + 0 * m.m[4] + m.m[8], 1.0f, 1e-6f);
    EXPECT_NEAR(0 * m.m[1] + 0 * m.m[5] + m.m[9], 0.0f, 1e-6f);
    EXPECT_NEAR(0.5f * m.m[0] + 0.5f * m.m[4] + m.m[8], 0.5f, 1e-6f);
    EXPECT_EQ(m.m[2], 9.0f);
    EXPECT_EQ(m.m[10], 9.0f);

    // Keeping the centre fixed needs offsets of 0.5 - 0.5*2 = -0.5 and 0.5 - 0.5*4 = -1.5.
    m.SetTextureScale(2, 4);
    EXPECT_EQ(0.5f * m.m[0] + m.m[8], 0.5f); // the centre stays
    EXPECT_EQ(0.5f * m.m[5] + m.m[9], 0.5f);
    m.SetTextureTranslation(0.25f, 0.75f);
    EXPECT_EQ(m.m[8], 0.25f);
    EXPECT_EQ(m.m[9], 0.75f);
    m.SetScale2D(3, 5);
    m.SetColumn2XY(6, 7);
    EXPECT_EQ(m.m[0], 3.0f);
    EXPECT_EQ(m.m[5], 5.0f);
    EXPECT_EQ(m.m[2], 6.0f);
    EXPECT_EQ(m.m[6], 7.0f);

    Matrix4 t;
    t.Fill(9);
    // This builder replaces all sixteen elements, so none of the nines may survive.
    t.Set2DTransform(0, {1, 2}, {10, 20}, {2, 3});
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 12, 22, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t.m[i], expected[i]) << i;
}

} // namespace
