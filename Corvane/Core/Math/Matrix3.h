#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Point.h"

namespace math
{

// 3x3 row-major matrix used with column vectors for 2D: (x, y) maps to
// (m0 x + m1 y + m2, m3 x + m4 y + m5). Translate, Rotate and Scale multiply on the left, so each new
// step acts after what the matrix already holds.
struct Matrix3
{
    float m[9];

    // Elements are left unset.
    Matrix3() = default;
    constexpr Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                      float m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
    }
    constexpr Matrix3(const Point3& row0, const Point3& row1, const Point3& row2)
        : m{row0.x, row0.y, row0.z, row1.x, row1.y, row1.z, row2.x, row2.y, row2.z}
    {
    }
    // All zero, or the identity when the flag is set.
    constexpr explicit Matrix3(bool identity) : m{}
    {
        if (identity)
            m[0] = m[4] = m[8] = 1.0f;
    }

    static const Matrix3 IDENTITY;
    static constexpr Matrix3 Identity() { return Matrix3(true); }

    float* GetRow(int r) { return m + 3 * r; }
    const float* GetRow(int r) const { return m + 3 * r; }
    float* Data() { return m; }
    const float* Data() const { return m; }
    Point3 GetColumn(int c) const { return {m[c], m[c + 3], m[c + 6]}; }
    float& operator()(int r, int c) { return m[3 * r + c]; }
    float operator()(int r, int c) const { return m[3 * r + c]; }

    Matrix3& SetIdentity() { return *this = Identity(); }

    bool operator==(const Matrix3& b) const;
    bool operator!=(const Matrix3& b) const { return !(*this == b); }

    Matrix3 operator+(const Matrix3& b) const;
    Matrix3 operator-(const Matrix3& b) const;
    Matrix3 operator-() const;
    Matrix3 operator*(float s) const;
    Matrix3 operator*(const Matrix3& b) const;
    Point3 operator*(const Point3& v) const;

    Matrix3 TransposeTimes(const Matrix3& b) const;
    Matrix3 TimesTranspose(const Matrix3& b) const;
    Matrix3 Transpose() const;
    float Determinant() const;

    // False when |det| <= epsilon; out then holds the unscaled adjugate.
    bool Inverse(Matrix3& out, float epsilon = EPSILON) const;
    Matrix3 Inverse(float epsilon = EPSILON) const;

    // For rotations in column-vector form; the identity gives angle 0 about (1, 0, 0).
    void ToAxisAngle(Point3& axis, float& angle) const;
    // The rotation by angle about a unit axis.
    void FromAxisAngle(const Point3& axis, float angle);
    // The rotation t of the way from A to B, relative to A: t = 0 gives the identity, t = 1 gives A^T B.
    static Matrix3 Slerp(float t, const Matrix3& a, const Matrix3& b);

    Matrix3& Translate(float tx, float ty);
    Matrix3& Rotate(float radians);
    Matrix3& RotateDeg(float degrees);
    Matrix3& Scale(float sx, float sy);

    // Decompositions.
    static void Bidiagonalize(Matrix3& a, Matrix3& l, Matrix3& r);
    static void GolubKahanStep(Matrix3& b, Matrix3& l, Matrix3& r);
    // M = L diag(S) R with non-negative S.
    void SingularValueDecomposition(Matrix3& l, Point3& s, Matrix3& r) const;
    void SingularValueComposition(const Matrix3& l, const Point3& s, const Matrix3& r);
    // Gram-Schmidt on the columns.
    void Orthonormalize();
    // M = Q diag(D) U, U unit upper triangular given by its elements (0, 1), (0, 2), (1, 2).
    void QDUDecomposition(Matrix3& q, Point3& d, Point3& u) const;
    float SpectralNorm() const;
    static float GetMaxCubicRoot(float c0, float c1, float c2);
    // For symmetric M: M becomes the rotation, the outputs the tridiagonal form.
    void Tridiagonalize(float diagonal[3], float subdiagonal[3]);
    // Implicit QL on a tridiagonal form, accumulating the rotations into M; false when it does not
    // converge.
    bool QLAlgorithm(float diagonal[3], float subdiagonal[3]);
    // Eigenvalues (unsorted) and right-handed unit eigenvectors of symmetric M; fails when the QL
    // iteration does not converge (the outputs then hold its last state).
    CVResultEnum EigenDecomposition(float values[3], Point3 vectors[3]) const;
    static void MakeTensorProduct(const Point3& u, const Point3& v, Matrix3& out);
};

inline constexpr Matrix3 Matrix3::IDENTITY = Matrix3::Identity();

inline Matrix3 operator*(float s, const Matrix3& a)
{
    return a * s;
}

// v M: component c is v . column c.
Point3 operator*(const Point3& v, const Matrix3& a);

} // namespace math
