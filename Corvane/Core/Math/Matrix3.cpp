/*
 * Implements the 3x3 matrix's arithmetic, its conversions to and from axis and angle, and its 2D
 * transform steps. Elementwise fills a fresh matrix from a function of the flat index, and the
 * sums, products and transposes hand it their formula, so an operand is not overwritten while it
 * is still being read. Slerp chains the rotation code: TransposeTimes gives the relative rotation,
 * ToAxisAngle splits it, and FromAxisAngle rebuilds it with a scaled angle. Translate, Rotate and
 * Scale each build a small matrix and store its product with the current one back into the object.
 */
#include "Corvane/Core/Math/Matrix3.h"

namespace math
{

namespace
{
template <typename F> Matrix3 Elementwise(F f)
{
    Matrix3 r;
    for (int i = 0; i < 9; ++i)
        r.m[i] = f(i);
    return r;
}
} // namespace

// Exact comparison without tolerance: 0 equals -0, and a NaN element makes a matrix unequal even
// to itself.
bool Matrix3::operator==(const Matrix3& b) const
{
    for (int i = 0; i < 9; ++i)
    {
        if (m[i] != b.m[i])
            return false;
    }
    return true;
}

Matrix3 Matrix3::operator+(const Matrix3& b) const
{
    return Elementwise([&](int i) { return m[i] + b.m[i]; });
}

Matrix3 Matrix3::operator-(const Matrix3& b) const
{
    return Elementwise([&](int i) { return m[i] - b.m[i]; });
}

Matrix3 Matrix3::operator-() const
{
    return Elementwise([&](int i) { return -m[i]; });
}

Matrix3 Matrix3::operator*(float s) const
{
    return Elementwise([&](int i) { return m[i] * s; });
}

Matrix3 Matrix3::operator*(const Matrix3& b) const
{
    return Elementwise(
        [&](int i)
        {
            // Flat index to row and column: i = 5 is row 1, column 2, the sum m[3] b[2] + m[4]
            // b[5] + m[5] b[8].
            const int r = i / 3, c = i % 3;
            return m[3 * r] * b.m[c] + m[3 * r + 1] * b.m[c + 3] + m[3 * r + 2] * b.m[c + 6];
        });
}

Point3 Matrix3::operator*(const Point3& v) const
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// Treats v as a row vector, which equals the transpose of a times v as a column.
Point3 operator*(const Point3& v, const Matrix3& a)
{
    return {v.x * a.m[0] + v.y * a.m[3] + v.z * a.m[6], v.x * a.m[1] + v.y * a.m[4] + v.z * a.m[7],
            v.x * a.m[2] + v.y * a.m[5] + v.z * a.m[8]};
}

// A^T B without forming the transpose: stepping by 3 from m[r] walks down column r of this matrix.
Matrix3 Matrix3::TransposeTimes(const Matrix3& b) const
{
    return Elementwise(
        [&](int i)
        {
            const int r = i / 3, c = i % 3;
            return m[r] * b.m[c] + m[r + 3] * b.m[c + 3] + m[r + 6] * b.m[c + 6];
        });
}

Matrix3 Matrix3::TimesTranspose(const Matrix3& b) const
{
    return Elementwise(
        [&](int i)
        {
            const int r = i / 3, c = i % 3;
            return m[3 * r] * b.m[3 * c] + m[3 * r + 1] * b.m[3 * c + 1] + m[3 * r + 2] * b.m[3 * c + 2];
        });
}

Matrix3 Matrix3::Transpose() const
{
    return Elementwise([&](int i) { return m[(i % 3) * 3 + i / 3]; });
}

float Matrix3::Determinant() const
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// The adjugate is finished before out is written, so out may be this matrix.
bool Matrix3::Inverse(Matrix3& out, float epsilon) const
{
    Matrix3 adj(m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]);
    // Expansion along row 0, reusing the cofactors in the adjugate's first column.
    const float det = m[0] * adj.m[0] + m[1] * adj.m[3] + m[2] * adj.m[6];
    out = adj;
    if (epsilon >= Abs(det))
        return false;
    const float inv = 1.0f / det;
    for (float& e : out.m)
        e *= inv;
    return true;
}

Matrix3 Matrix3::Inverse(float epsilon) const
{
    Matrix3 out(false);
    Inverse(out, epsilon);
    return out;
}

void Matrix3::ToAxisAngle(Point3& axis, float& angle) const
{
    // A rotation's trace is 1 + 2 cos(angle). A quarter turn about z has trace 1, so the angle is
    // PI / 2, and the differences below give (0, 0, 2), normalized to (0, 0, 1).
    angle = ACos((m[0] + m[4] + m[8] - 1.0f) * 0.5f);
    if (angle > 0.0f && angle < PI<float>)
    {
        axis = {m[7] - m[5], m[2] - m[6], m[3] - m[1]};
        axis.Normalize();
    }
    else if (angle > 0.0f)
    {
        // A half turn: the antisymmetric part vanishes, so build the axis from the largest diagonal.
        if (m[0] >= m[4] && m[8] <= m[0])
        {
            // At a half turn m[0] is 2x² - 1, so the root is 2|x|, and m[1] = 2xy yields y.
            // Dividing by the largest component keeps h bounded; its positive sign is free, since
            // both axis directions give the same half turn.
            axis.x = Sqrt(m[0] - m[4] - m[8] + 1.0f) * 0.5f;
            const float h = 0.5f / axis.x;
            axis.y = m[1] * h;
            axis.z = m[2] * h;
        }
        else if (m[0] < m[4] && m[8] <= m[4])
        {
            axis.y = Sqrt(m[4] - m[0] - m[8] + 1.0f) * 0.5f;
            const float h = 0.5f / axis.y;
            axis.x = m[1] * h;
            axis.z = m[5] * h;
        }
        else
        {
            axis.z = Sqrt(m[8] - m[0] - m[4] + 1.0f) * 0.5f;
            const float h = 0.5f / axis.z;
            axis.x = m[2] * h;
            axis.y = m[5] * h;
        }
    }
    else
    {
        axis = {1.0f, 0.0f, 0.0f};
    }
}

void Matrix3::FromAxisAngle(const Point3& axis, float angle)
{
    const float c = Cos(angle), s = Sin(angle), k = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    *this = Matrix3(x * x * k + c, x * y * k - s * z, x * z * k + s * y, x * y * k + s * z, y * y * k + c,
                    y * z * k - s * x, x * z * k - s * y, y * z * k + s * x, z * z * k + c);
}

// The transpose stands in for the inverse of a, so both inputs must be rotations. Multiply a by
// the result to get the blended orientation itself.
Matrix3 Matrix3::Slerp(float t, const Matrix3& a, const Matrix3& b)
{
    const Matrix3 relative = a.TransposeTimes(b);
    Point3 axis;
    float angle;
    relative.ToAxisAngle(axis, angle);
    Matrix3 r;
    r.FromAxisAngle(axis, t * angle);
    return r;
}

Matrix3& Matrix3::Translate(float tx, float ty)
{
    return *this = Matrix3(1, 0, tx, 0, 1, ty, 0, 0, 1) * *this;
}

// Positive angles take (1, 0) towards (0, -1), the opposite sense to FromAxisAngle about +z.
Matrix3& Matrix3::Rotate(float radians)
{
    const float c = Cos(radians), s = Sin(radians);
    return *this = Matrix3(c, s, 0, -s, c, 0, 0, 0, 1) * *this;
}

Matrix3& Matrix3::RotateDeg(float degrees)
{
    return Rotate(degrees * 3.1415927f / 180.0f);
}

// Acts after the existing translation, so m[2] and m[5] are scaled as well.
Matrix3& Matrix3::Scale(float sx, float sy)
{
    return *this = Matrix3(sx, 0, 0, 0, sy, 0, 0, 0, 1) * *this;
}

void Matrix3::MakeTensorProduct(const Point3& u, const Point3& v, Matrix3& out)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out.m[3 * i + j] = u[i] * v[j];
    }
}

} // namespace math
