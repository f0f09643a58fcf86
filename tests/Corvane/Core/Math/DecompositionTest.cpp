/*
 * Checks the 3x3 matrix decompositions mainly by putting the factors back together and comparing
 * with the input, and by testing that the factors meant to be orthonormal are so. Bidiagonalize
 * and GolubKahanStep are tested first, then the singular value decomposition, with separate inputs
 * for its closed forms, singular matrices and an unconverged run. The result of that decomposition
 * later serves as the reference for SpectralNorm. Random inputs come from generators with fixed
 * seeds, and tolerances widen where a method stops iterating early.
 */
#include "Corvane/Core/Math/Matrix3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{

using math::Matrix3;
using math::Point3;

// The tolerance is absolute per element, so callers scale it themselves when the matrices can be
// large.
void ExpectNear(const Matrix3& a, const Matrix3& b, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Tests that the transpose times the matrix is the identity. A reflection passes too; where a pure
// rotation is required, the determinant has to be checked as well.
void ExpectOrthonormal(const Matrix3& q, float tolerance)
{
    ExpectNear(q.TransposeTimes(q), Matrix3::IDENTITY, tolerance);
}

// Elements lie between -3 and 3. The generator is passed by reference, so each call moves it on
// and successive matrices differ.
Matrix3 RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    Matrix3 m;
    for (float& e : m.m)
        e = u(rng);
    return m;
}

// Elements are stored row by row, so these four are everything except the diagonal (0, 4, 8) and
// the superdiagonal (1, 5). The comparison is with exact zero: tiny remainders of rounding don't
// pass.
bool IsUpperBidiagonal(const Matrix3& b)
{
    return b.m[2] == 0.0f && b.m[3] == 0.0f && b.m[6] == 0.0f && b.m[7] == 0.0f;
}

TEST(Decomposition, BidiagonalizeKeepsTheProduct)
{
    std::mt19937 rng(11);
    // Besides random input, these include a matrix with a zero first column, where there is no
    // length to divide by, and one that is already diagonal.
    const Matrix3 cases[] = {RandomMatrix(rng), RandomMatrix(rng), Matrix3(0, 1, 2, 0, 3, 4, 0, 5, 6),
                             Matrix3(1, 0, 0, 0, 2, 0, 0, 0, 3), Matrix3(2, 0, 0, 1, 0, 0, 1, 1, 1)};
    for (const Matrix3& a : cases)
    {
        // The matrix is reduced in place, so it starts as a copy. The right factor comes back
        // ready to multiply, without a transpose: a = l * b * r.
        Matrix3 b = a, l, r;
        Matrix3::Bidiagonalize(b, l, r);
        EXPECT_TRUE(IsUpperBidiagonal(b));
        ExpectOrthonormal(l, 1e-5f);
        ExpectOrthonormal(r, 1e-5f);
        ExpectNear(l * b * r, a, 1e-4f);
    }
}

// Each step changes all three matrices, and their product must remain the input however many steps
// are run. The final check allows the superdiagonal to stay equal, but not to grow beyond
// rounding.
TEST(Decomposition, GolubKahanStepKeepsTheProductAndShrinksTheSuperdiagonal)
{
    std::mt19937 rng(12);
    for (int n = 0; n < 50; ++n)
    {
        const Matrix3 a = RandomMatrix(rng);
        Matrix3 b = a, l, r;
        Matrix3::Bidiagonalize(b, l, r);
        // Taken after the reduction and before the first step, as the steps overwrite these two
        // elements.
        const float before = std::fabs(b.m[1]) + std::fabs(b.m[5]);
        for (int step = 0; step < 8; ++step)
            Matrix3::GolubKahanStep(b, l, r);
        ExpectNear(l * b * r, a, 1e-4f);
        EXPECT_NEAR(b.m[2], 0.0f, 1e-4f);
        EXPECT_NEAR(b.m[3], 0.0f, 1e-4f);
        EXPECT_NEAR(b.m[7], 0.0f, 1e-4f);
        EXPECT_LE(std::fabs(b.m[1]) + std::fabs(b.m[5]), before + 1e-4f);
    }
}

TEST(Decomposition, SingularValuesOfADiagonalMatrix)
{
    const Matrix3 a(3, 0, 0, 0, -2, 0, 0, 0, 1);
    Matrix3 l, r;
    Point3 s;
    a.SingularValueDecomposition(l, s, r);
    // Singular values are never negative, so the sign of the -2 has to move into one of the
    // orthonormal factors; the recomposition below shows that it isn't lost.
    EXPECT_EQ(s, Point3(3, 2, 1));
    Matrix3 back;
    back.SingularValueComposition(l, s, r);
    ExpectNear(back, a, 1e-6f);
}

TEST(Decomposition, SingularValueDecompositionOfEachClosedFormBlock)
{
    // Already bidiagonal with one zero superdiagonal element, so the first test takes the closed
    // form of the other 2x2 block: the upper one for the first matrix, the lower one for the second.
    const Matrix3 cases[] = {Matrix3(2, 1, 0, 0, 1, 0, 0, 0, 3), Matrix3(3, 0, 0, 0, 2, 1, 0, 0, 1),
                             Matrix3(1, 4, 0, 0, 2, 0, 0, 0, 0.5f), Matrix3(-5, 0, 0, 0, 1, -3, 0, 0, 2)};
    for (const Matrix3& a : cases)
    {
        Matrix3 l, r, back;
        Point3 s;
        a.SingularValueDecomposition(l, s, r);
        back.SingularValueComposition(l, s, r);
        ExpectNear(back, a, 1e-5f);
        ExpectOrthonormal(l, 1e-5f);
        ExpectOrthonormal(r, 1e-5f);
        // Orthonormal factors have determinant 1 or -1, so only the sign can differ. For the last
        // matrix, -5 x 1 x 2 = -10 and the values must multiply to 10.
        EXPECT_NEAR(s.x * s.y * s.z, std::fabs(a.Determinant()), 1e-4f);
    }
}

TEST(Decomposition, SingularValueDecompositionRecomposes)
{
    std::mt19937 rng(2024);
    for (int n = 0; n < 300; ++n)
    {
        const Matrix3 a = RandomMatrix(rng);
        Matrix3 l, r;
        Point3 s;
        a.SingularValueDecomposition(l, s, r);
        EXPECT_GE(s.x, 0.0f);
        EXPECT_GE(s.y, 0.0f);
        EXPECT_GE(s.z, 0.0f);
        ExpectOrthonormal(l, 1e-4f);
        ExpectOrthonormal(r, 1e-4f);
        Matrix3 back;
        back.SingularValueComposition(l, s, r);
        // Superdiagonal elements below 2% of their neighbours count as converged.
        ExpectNear(back, a, 0.03f * (s.x + s.y + s.z));
        // The product of the singular values is |det|.
        EXPECT_NEAR(s.x * s.y * s.z, std::fabs(a.Determinant()), 1e-2f * (1 + std::fabs(a.Determinant())));
    }
}

TEST(Decomposition, SingularMatricesDecompose)
{
    // Zeros on the bidiagonal's diagonal would make the shifted steps divide by zero.
    const Matrix3 cases[] = {
        Matrix3(false),
        Matrix3(1, 0, 0, 0, 1, 1, 0, 0, 0),
        Matrix3(0, 1, 0, 0, 1, 0, 0, 0, 2),
        Matrix3(0, 0, 2, 2, 1, 0, 0, 0, 0),
        Matrix3(1, 0, 1, 2, 1, 2, -2, 1, -2),
        Matrix3(0, -2, -2, 1, -2, -1, -1, -1, -2),
        Matrix3(-1, 1, -1, 0, 2, 2, 0, 2, 2),
        Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9),
        Matrix3(1, 2, 3, 2, 4, 6, 3, 6, 9), // rank 1
    };
    for (const Matrix3& a : cases)
    {
        Matrix3 l, r, back;
        Point3 s;
        a.SingularValueDecomposition(l, s, r);
        // Written as comparisons that NaN fails, so a division by zero inside the decomposition
        // shows up here.
        EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.z >= 0) << s.x << " " << s.y << " " << s.z;
        // A singular matrix has at least one zero singular value. The minimum is taken because the
        // test doesn't depend on which of the three it is.
        EXPECT_NEAR(std::min({s.x, s.y, s.z}), 0.0f, 1e-3f);
        ExpectOrthonormal(l, 1e-4f);
        ExpectOrthonormal(r, 1e-4f);
        back.SingularValueComposition(l, s, r);
        // The small constant is for the zero matrix, whose singular values sum to zero and would
        // leave no tolerance at all.
        ExpectNear(back, a, 0.03f * (s.x + s.y + s.z) + 1e-5f);
    }
}

TEST(Decomposition, UnconvergedDecompositionStillDeliversValues)
{
    // 32 shifted steps leave this one short of either stopping test; the values then come from the
    // diagonal reached so far, made non-negative, and L, R stay orthonormal.
    const Matrix3 a(1.19894075f, 2.86121941f, 2.94320202f, 2.69950628f, -1.16942668f, 1.97000122f,
                    1.74999285f, 2.70699024f, -2.87407112f);
    Matrix3 l, r;
    // Starts at -1, which no singular value can be, so values that were never written would be
    // noticed.
    Point3 s(-1.0f);
    a.SingularValueDecomposition(l, s, r);
    EXPECT_NEAR(s.x, 4.66486f, 1e-3f);
    EXPECT_NEAR(s.y, 4.49176f, 1e-3f);
    EXPECT_NEAR(s.z, 2.73128f, 1e-3f);
    ExpectOrthonormal(l, 1e-4f);
    ExpectOrthonormal(r, 1e-4f);
}

TEST(Decomposition, OrthonormalizeAndQDU)
{
    std::mt19937 rng(3);
    for (int n = 0; n < 100; ++n)
    {
        const Matrix3 a = RandomMatrix(rng);
        // Nearly singular matrices are left out, as their columns almost depend on each other and
        // rounding errors would grow past the tolerances.
        if (std::fabs(a.Determinant()) < 0.5f)
            continue;
        Matrix3 o = a;
        o.Orthonormalize();
        ExpectOrthonormal(o, 1e-4f);
        // The first column keeps its direction.
        Point3 c0 = a.GetColumn(0);
        c0.Normalize();
        EXPECT_EQ(o.GetColumn(0), c0);

        Matrix3 q;
        Point3 d, u;
        // Splits the input into a rotation, a diagonal and an upper triangle with ones on its
        // diagonal. As the rotation has determinant 1, a negative determinant of the input must
        // show up in the signs of d.
        a.QDUDecomposition(q, d, u);
        ExpectOrthonormal(q, 1e-4f);
        EXPECT_NEAR(q.Determinant(), 1.0f, 1e-4f);
        // The three values of u fill the triangle row by row: x and y in the first row, z in the
        // second.
        const Matrix3 upper(1, u.x, u.y, 0, 1, u.z, 0, 0, 1);
        const Matrix3 diagonal(d.x, 0, 0, 0, d.y, 0, 0, 0, d.z);
        ExpectNear(q * diagonal * upper, a, 1e-3f);
    }
}

TEST(Decomposition, MaxCubicRoot)
{
    struct Case
    {
        const char* name;
        // The coefficients describe x^3 + c2 x^2 + c1 x + c0, so roots 2, 3 and 5 give -10, 31 and
        // -30. The result isn't always the greatest root: with roots 0.5, 4 and 10 the value at 1
        // is 13.5, positive, and 0.5 is expected. Where c2^2 - 3 c1 is 0, the expected result is
        // -c2 / 3.
        float c0, c1, c2, root;
    } cases[] = {
        {"roots 2, 3, 5 (starts at 32)", -30, 31, -10, 5},
        {"roots 1, 2, 3 (starts on a root)", -6, 11, -6, 1},
        {"triple root (no iteration)", -8, 12, -6, 2},
        {"c2^2 - 3 c1 small", 0, 3, 3, -1},
        {"roots 0.5, 4, 10 (positive at 1: the nearest root)", -20, 47, -14.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Matrix3::GetMaxCubicRoot(c.c0, c.c1, c.c2), c.root, 1e-4f) << c.name;
}

// The spectral norm is the largest singular value, so signs don't matter and -7 counts as 7. It is
// the root of the largest eigenvalue of M^T M: for the golden ratio case that is about 2.618,
// whose root is 1.618.
TEST(Decomposition, SpectralNorm)
{
    struct Case
    {
        Matrix3 m;
        float norm;
    } cases[] = {
        {Matrix3::IDENTITY, 1},
        {Matrix3(2, 0, 0, 0, 1, 0, 0, 0, 1), 2},
        {Matrix3(1, 0, 0, 0, -7, 0, 0, 0, 3), 7},
        {Matrix3(false), 0},
        {Matrix3(1, 1, 0, 0, 1, 0, 0, 0, 0), 1.6180340f}, // golden ratio
        // Two eigenvalues of the normalised M^T M above 1: Newton from 1 would find the smaller.
        {Matrix3(1, 0.9f, 0, 0.9f, 1, 0, 0, 0, 1), 1.9f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.m.SpectralNorm(), c.norm, 1e-3f) << c.norm; // Newton stops at |p| <= 2e-4

    std::mt19937 rng(8);
    for (int n = 0; n < 50; ++n)
    {
        const Matrix3 a = RandomMatrix(rng);
        Matrix3 l, r;
        Point3 s;
        a.SingularValueDecomposition(l, s, r);
        // The maximum is searched for, so the order of the singular values plays no part. The
        // tolerance is wide because both methods stop short of full precision.
        EXPECT_NEAR(a.SpectralNorm(), std::max({s.x, s.y, s.z}), 1e-2f);
    }
}

TEST(Decomposition, Tridiagonalize)
{
    // The corner element of 1e-5 is small enough to count as zero, so the matrix passes for
    // tridiagonal already: the factor is the identity and d and e are read straight from it. e has
    // two real entries, and the third is set to 0.
    Matrix3 small(1, 2, 1e-5f, 2, 3, 4, 1e-5f, 4, 5);
    float d[3], e[3];
    small.Tridiagonalize(d, e);
    EXPECT_EQ(small, Matrix3::IDENTITY);
    EXPECT_EQ(d[0], 1.0f);
    EXPECT_EQ(d[1], 3.0f);
    EXPECT_EQ(d[2], 5.0f);
    EXPECT_EQ(e[0], 2.0f);
    EXPECT_EQ(e[1], 4.0f);
    EXPECT_EQ(e[2], 0.0f);

    const Matrix3 a(4, 1, 2, 1, 3, 0.5f, 2, 0.5f, 1);
    Matrix3 q = a;
    // Overwrites the matrix with the orthonormal factor, hence the copy. The corner of 2 is large
    // enough to need a real reduction this time.
    q.Tridiagonalize(d, e);
    const Matrix3 t(d[0], e[0], 0, e[0], d[1], e[1], 0, e[1], d[2]);
    ExpectNear(q * t * q.Transpose(), a, 1e-5f);
}

TEST(Decomposition, EigenDecomposition)
{
    float values[3];
    Point3 vectors[3];
    EXPECT_EQ(Matrix3(1, 0, 0, 0, 2, 0, 0, 0, 3).EigenDecomposition(values, vectors), CV_OK);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], 3.0f);
    EXPECT_EQ(vectors[0], Point3(1, 0, 0));
    EXPECT_EQ(vectors[1], Point3(0, 1, 0));
    EXPECT_EQ(vectors[2], Point3(0, 0, 1));

    const float nan = std::nanf("");
    // NaN input must be reported as a failure, so callers have to look at the result before they
    // use the values or vectors.
    EXPECT_EQ(Matrix3(1, nan, 0, nan, 2, 0, 0, 0, 3).EigenDecomposition(values, vectors), CV_FAIL);

    std::mt19937 rng(17);
    for (int n = 0; n < 200; ++n)
    {
        const Matrix3 r = RandomMatrix(rng);
        // Adding the transpose makes the input symmetric, which gives it real eigenvalues and
        // perpendicular eigenvectors.
        const Matrix3 a = r + r.Transpose(); // symmetric
        ASSERT_EQ(a.EigenDecomposition(values, vectors), CV_OK);
        // An eigenvector is as valid with its sign flipped, so the handedness isn't given by the
        // mathematics; the method has to establish it.
        EXPECT_GT(Point3::Dot(vectors[0], Point3::Cross(vectors[1], vectors[2])), 0.0f); // right-handed
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(vectors[i].Length(), 1.0f, 1e-4f);
            // Tests the definition directly, A v = value * v, which also proves that each value
            // sits at the same index as its vector.
            const Point3 av = a * vectors[i];
            const Point3 lv = vectors[i] * values[i];
            EXPECT_NEAR(av.x, lv.x, 2e-3f);
            EXPECT_NEAR(av.y, lv.y, 2e-3f);
            EXPECT_NEAR(av.z, lv.z, 2e-3f);
        }
    }
}

TEST(Decomposition, TensorProduct)
{
    Matrix3 out;
    // The first vector picks the row and the second the column: row two is 2 x (4, 5, 6) = (8, 10,
    // 12). Swapping the arguments would give the transpose.
    Matrix3::MakeTensorProduct({1, 2, 3}, {4, 5, 6}, out);
    EXPECT_EQ(out, Matrix3(4, 5, 6, 8, 10, 12, 12, 15, 18));
}

} // namespace
