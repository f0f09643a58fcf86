#include "Corvane/Core/Math/Matrix3.h"

#include <algorithm>
#include <cmath>

namespace math
{

namespace
{
// Householder reflection I + k v v^T with v[0] = 1 for the vector x of n entries; false when x is
// zero (the identity).
bool Householder(const float* x, int n, float* v, float& k)
{
    float squares = 0.0f;
    for (int i = 0; i < n; ++i)
        squares += x[i] * x[i];
    const float length = Sqrt(squares);
    if (length <= 0.0f)
        return false;
    const float inv = 1.0f / (x[0] + (x[0] > 0.0f ? length : -length));
    v[0] = 1.0f;
    float vv = 1.0f;
    for (int i = 1; i < n; ++i)
    {
        v[i] = x[i] * inv;
        vv += v[i] * v[i];
    }
    k = -2.0f / vv;
    return true;
}

// The plane rotation that removes q against p; applied as (x, y) -> (c x - s y, s x + c y).
struct Givens
{
    float c, s;

    Givens(float p, float q)
    {
        const float r = InvSqrt(p * p + q * q);
        c = -p * r;
        s = q * r;
    }
};

// (x, y) -> (c x - s y, s x + c y) on columns a and b, or on rows a and b.
void MapColumns(Matrix3& m, int a, int b, float c, float s)
{
    for (int r = 0; r < 3; ++r)
    {
        const float x = m(r, a), y = m(r, b);
        m(r, a) = c * x - s * y;
        m(r, b) = s * x + c * y;
    }
}

void MapRows(Matrix3& m, int a, int b, float c, float s)
{
    for (int col = 0; col < 3; ++col)
    {
        const float x = m(a, col), y = m(b, col);
        m(a, col) = c * x - s * y;
        m(b, col) = s * x + c * y;
    }
}

void RotateColumns(Matrix3& m, int a, int b, const Givens& g)
{
    MapColumns(m, a, b, g.c, g.s);
}

void RotateRows(Matrix3& m, int a, int b, const Givens& g)
{
    MapRows(m, a, b, g.c, g.s);
}

// Diagonalises the upper bidiagonal 2x2 block [a b; 0 d] of B starting at diagonal index k in closed
// form, folding the rotations into columns k, k+1 of L and rows k, k+1 of R, and writes its two
// singular values (signed) to s[k], s[k+1]. The left rotation's tangent t solves
// t^2 - ((a^2 + b^2 - d^2) / (b d)) t - 1 = 0, so that it diagonalises B B^T.
void DiagonalizeBlock(const Matrix3& bidiagonal, int k, Matrix3& l, Matrix3& r, Point3& s)
{
    const float a = bidiagonal(k, k), b = bidiagonal(k, k + 1), d = bidiagonal(k + 1, k + 1);
    float t = (b * b + a * a - d * d) / (d * b);
    t = (t + Sqrt(t * t + 4.0f)) * 0.5f;
    const float c = InvSqrt(t * t + 1.0f), sn = c * t;
    MapColumns(l, k, k + 1, c, sn);
    const float t2 = (b - t * d) / a;
    const float c2 = InvSqrt(t2 * t2 + 1.0f), s2 = -t2 * c2;
    MapRows(r, k, k + 1, c2, s2);
    s[k] = c * c2 * a - (b * c - d * sn) * s2;
    s[k + 1] = (c * d + sn * b) * c2 + s2 * sn * a;
}

// A real root of x^3 + c2 x^2 + c1 x + c0 by Newton's method, from 1 unless the polynomial is
// negative there or the caller asks to start above every root (which then finds the largest one).
float CubicRoot(float c0, float c1, float c2, bool startAboveAllRoots)
{
    if (c2 * c2 - 3.0f * c1 <= EPSILON)
        return c2 * -0.33333334f;
    float x = 1.0f;
    if (startAboveAllRoots || c0 + c1 + c2 + 1.0f < 0.0f)
        x = std::max({Abs(c0), Abs(c1) + 1.0f, Abs(c2) + 1.0f});
    for (int i = 0; i < 16; ++i)
    {
        const float p = ((x + c2) * x + c1) * x + c0;
        if (Abs(p) <= EPSILON)
            break;
        x -= p / ((3.0f * x + 2.0f * c2) * x + c1);
    }
    return x;
}

float Dot(const Point3& a, const Point3& b)
{
    return Point3::Dot(a, b);
}

void SetColumn(Matrix3& m, int c, const Point3& v)
{
    m.m[c] = v.x;
    m.m[c + 3] = v.y;
    m.m[c + 6] = v.z;
}

void OrthonormalizeColumns(const Matrix3& in, Matrix3& out)
{
    Point3 c0 = in.GetColumn(0), c1 = in.GetColumn(1), c2 = in.GetColumn(2);
    c0 *= InvSqrt(Dot(c0, c0));
    c1 -= c0 * Dot(c0, c1);
    c1 *= InvSqrt(Dot(c1, c1));
    const float d1 = Dot(c1, c2), d0 = Dot(c0, c2);
    c2 -= c1 * d1 + c0 * d0;
    c2 *= InvSqrt(Dot(c2, c2));
    SetColumn(out, 0, c0);
    SetColumn(out, 1, c1);
    SetColumn(out, 2, c2);
}
// Whether L diag(S) R gives a back within what the 2% stopping test leaves unresolved.
bool Recomposes(const Matrix3& a, const Matrix3& l, const Point3& s, const Matrix3& r)
{
    Matrix3 back;
    back.SingularValueComposition(l, s, r);
    const float tolerance = 0.05f * (Abs(s.x) + Abs(s.y) + Abs(s.z)) + 1e-6f;
    for (int i = 0; i < 9; ++i)
    {
        if (!(Abs(back.m[i] - a.m[i]) <= tolerance))
            return false;
    }
    return true;
}

// The decomposition through the eigenvectors of M^T M, for matrices whose zero singular values make
// the shifted steps divide by zero: M v_j = S_j L_j, with L completed to an orthonormal basis where
// S_j vanishes.
void SingularValuesFromEigenvectors(const Matrix3& a, Matrix3& l, Point3& s, Matrix3& r)
{
    float values[3];
    Point3 v[3];
    a.TransposeTimes(a).EigenDecomposition(values, v);
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int i, int j) { return values[i] > values[j]; });

    Point3 basis[3];
    for (int n = 0; n < 3; ++n)
    {
        const int j = order[n];
        const Point3 u = a * v[j];
        Point3 w = u;
        for (int k = 0; k < n; ++k)
            w -= basis[k] * Point3::Dot(basis[k], w);
        const float tiny = 1e-6f * (1.0f + Sqrt(std::max(values[order[0]], 0.0f)));
        if (w.Length() <= tiny)
        {
            if (n == 2)
            {
                w = Point3::Cross(basis[0], basis[1]);
            }
            else
            {
                // The axis least along the vector found so far (any axis for the first).
                const Point3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
                Point3 best = axes[0];
                for (const Point3& e : axes)
                {
                    if (n == 1 && Abs(Point3::Dot(e, basis[0])) < Abs(Point3::Dot(best, basis[0])))
                        best = e;
                }
                w = n == 1 ? best - basis[0] * Point3::Dot(basis[0], best) : best;
            }
        }
        w.Normalize();
        basis[n] = w;
        SetColumn(l, n, w);
        s[n] = Point3::Dot(u, w);
        for (int c = 0; c < 3; ++c)
            r.m[3 * n + c] = v[j][c];
    }
}

} // namespace

void Matrix3::Bidiagonalize(Matrix3& a, Matrix3& l, Matrix3& r)
{
    float v[3], k;

    // Column 0 below the diagonal.
    const float col0[3] = {a.m[0], a.m[3], a.m[6]};
    const bool reflected0 = Householder(col0, 3, v, k);
    if (reflected0)
    {
        for (int c = 0; c < 3; ++c)
        {
            const float t = k * (v[0] * a.m[c] + v[1] * a.m[3 + c] + v[2] * a.m[6 + c]);
            a.m[c] += t * v[0];
            if (c > 0)
            {
                a.m[3 + c] += t * v[1];
                a.m[6 + c] += t * v[2];
            }
        }
        a.m[3] = a.m[6] = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                l.m[3 * i + j] = (i == j ? 1.0f : 0.0f) + k * v[i] * v[j];
        }
    }
    else
    {
        l = IDENTITY;
    }

    // Row 0 right of the diagonal.
    const float row0[2] = {a.m[1], a.m[2]};
    if (Householder(row0, 2, v, k))
    {
        for (int row = 0; row < 3; ++row)
        {
            const float t = k * (v[0] * a.m[3 * row + 1] + v[1] * a.m[3 * row + 2]);
            a.m[3 * row + 1] += t * v[0];
            a.m[3 * row + 2] += t * v[1];
        }
        a.m[2] = 0.0f;
        r = Matrix3(1, 0, 0, 0, 1 + k * v[0] * v[0], k * v[0] * v[1], 0, k * v[1] * v[0],
                    1 + k * v[1] * v[1]);
    }
    else
    {
        r = IDENTITY;
    }

    // Column 1 below the diagonal.
    const float col1[2] = {a.m[4], a.m[7]};
    if (!Householder(col1, 2, v, k))
        return;
    for (int c = 1; c < 3; ++c)
    {
        const float t = k * (v[0] * a.m[3 + c] + v[1] * a.m[6 + c]);
        a.m[3 + c] += t * v[0];
        a.m[6 + c] += t * v[1];
    }
    a.m[7] = 0.0f;
    const float h00 = 1 + k * v[0] * v[0], h01 = k * v[0] * v[1], h11 = 1 + k * v[1] * v[1];
    if (!reflected0)
    {
        l = Matrix3(1, 0, 0, 0, h00, h01, 0, h01, h11);
        return;
    }
    for (int row = 0; row < 3; ++row)
    {
        const float x = l.m[3 * row + 1], y = l.m[3 * row + 2];
        l.m[3 * row + 1] = x * h00 + y * h01;
        l.m[3 * row + 2] = x * h01 + y * h11;
    }
}

void Matrix3::GolubKahanStep(Matrix3& b, Matrix3& l, Matrix3& r)
{
    float* m = b.m;
    const float t11 = m[1] * m[1] + m[4] * m[4];
    const float t22 = m[5] * m[5] + m[8] * m[8];
    const float t12 = m[4] * m[5];
    const float d = Sqrt((t11 - t22) * (t11 - t22) + 4.0f * t12 * t12);
    const float root1 = (t11 + t22 + d) * 0.5f;
    const float root2 = (t11 + t22 - d) * 0.5f;
    const float mu = Abs(root2 - t22) < Abs(root1 - t22) ? root2 : root1;

    const Givens g1(m[0] - mu, m[1]);
    RotateColumns(b, 0, 1, g1);
    RotateRows(r, 0, 1, g1);

    const Givens g2(m[0], m[3]);
    RotateRows(b, 0, 1, g2);
    RotateColumns(l, 0, 1, g2);

    const Givens g3(m[1], m[2]);
    RotateColumns(b, 1, 2, g3);
    RotateRows(r, 1, 2, g3);

    const Givens g4(m[4], m[7]);
    RotateRows(b, 1, 2, g4);
    RotateColumns(l, 1, 2, g4);
}

void Matrix3::SingularValueDecomposition(Matrix3& l, Point3& s, Matrix3& r) const
{
    Matrix3 b = *this;
    Bidiagonalize(b, l, r);
    const float* m = b.m;

    bool converged = false;
    for (int step = 0; step < 32 && !converged; ++step)
    {
        const bool small01 = Abs(m[1]) <= 0.02f * (Abs(m[0]) + Abs(m[4]));
        const bool small12 = Abs(m[5]) <= 0.02f * (Abs(m[4]) + Abs(m[8]));
        if (small01 && small12)
        {
            s = {m[0], m[4], m[8]};
            converged = true;
        }
        else if (small01)
        {
            DiagonalizeBlock(b, 1, l, r, s);
            s.x = m[0];
            converged = true;
        }
        else if (small12)
        {
            DiagonalizeBlock(b, 0, l, r, s);
            s.z = m[8];
            converged = true;
        }
        else
        {
            GolubKahanStep(b, l, r);
        }
    }
    // Not converged within the steps: the diagonal is the best estimate there is.
    if (!converged)
        s = {m[0], m[4], m[8]};
    // A zero on the bidiagonal's diagonal (a singular matrix) can make the steps above divide by zero
    // or settle on a wrong split; such a result does not give M back within the convergence tolerance.
    if (!Recomposes(*this, l, s, r))
        SingularValuesFromEigenvectors(*this, l, s, r);

    for (int i = 0; i < 3; ++i)
    {
        if (s[i] < 0.0f)
        {
            s[i] = -s[i];
            for (int c = 0; c < 3; ++c)
                r.m[3 * i + c] = -r.m[3 * i + c];
        }
    }
}

void Matrix3::SingularValueComposition(const Matrix3& l, const Point3& s, const Matrix3& r)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += l(i, k) * s[k] * r(k, j);
            m[3 * i + j] = sum;
        }
    }
}

void Matrix3::Orthonormalize()
{
    OrthonormalizeColumns(*this, *this);
}

void Matrix3::QDUDecomposition(Matrix3& q, Point3& d, Point3& u) const
{
    OrthonormalizeColumns(*this, q);
    if (q.Determinant() < 0.0f)
        q = -q;
    const Point3 q0 = q.GetColumn(0), q1 = q.GetColumn(1), q2 = q.GetColumn(2);
    const Point3 c0 = GetColumn(0), c1 = GetColumn(1), c2 = GetColumn(2);
    d = {Dot(q0, c0), Dot(q1, c1), Dot(q2, c2)};
    const float inv0 = 1.0f / d.x;
    u = {Dot(q0, c1) * inv0, Dot(q0, c2) * inv0, Dot(q1, c2) / d.y};
}

float Matrix3::GetMaxCubicRoot(float c0, float c1, float c2)
{
    return CubicRoot(c0, c1, c2, false);
}

float Matrix3::SpectralNorm() const
{
    Matrix3 p = TransposeTimes(*this);
    float largest = 0.0f;
    for (float e : p.m)
        largest = std::max(largest, e);
    if (largest == 0.0f)
        return 0.0f; // the zero matrix
    p = p * (1.0f / largest);
    const float* a = p.m;
    const float c0 = -p.Determinant();
    const float c1 = (a[0] * a[4] - a[1] * a[3]) + (a[0] * a[8] - a[2] * a[6]) + (a[4] * a[8] - a[5] * a[7]);
    const float c2 = -(a[0] + a[4] + a[8]);
    // Newton from 1 can settle on a smaller eigenvalue when two exceed 1, so start above them all.
    return Sqrt(largest * CubicRoot(c0, c1, c2, true));
}

void Matrix3::Tridiagonalize(float diagonal[3], float subdiagonal[3])
{
    const float a = m[0], f = m[8], d = m[4], e = m[5];
    float b = m[1], c = m[2];
    diagonal[0] = a;
    subdiagonal[2] = 0.0f;
    if (Abs(c) >= EPSILON)
    {
        const float length = Sqrt(b * b + c * c);
        const float inv = 1.0f / length;
        b *= inv;
        c *= inv;
        const float q = 2.0f * b * e + (f - d) * c;
        diagonal[1] = d + c * q;
        diagonal[2] = f - c * q;
        subdiagonal[0] = length;
        subdiagonal[1] = e - q * b;
        *this = Matrix3(1, 0, 0, 0, b, c, 0, c, -b);
    }
    else
    {
        diagonal[1] = d;
        diagonal[2] = f;
        subdiagonal[0] = b;
        subdiagonal[1] = e;
        *this = IDENTITY;
    }
}

bool Matrix3::QLAlgorithm(float d[3], float e[3])
{
    for (int i0 = 0; i0 < 3; ++i0)
    {
        int pass = 0;
        for (; pass < 32; ++pass)
        {
            int i2 = i0;
            for (; i2 <= 1; ++i2)
            {
                const float sum = Abs(d[i2]) + Abs(d[i2 + 1]);
                if (Abs(e[i2]) + sum == sum)
                    break;
            }
            if (i2 == i0)
                break;

            float g = (d[i0 + 1] - d[i0]) / (2.0f * e[i0]);
            float r = Sqrt(g * g + 1.0f);
            g = g >= 0.0f ? g + r : g - r;
            g = d[i2] - d[i0] + e[i0] / g;
            float s = 1.0f, c = 1.0f, p = 0.0f;
            for (int i = i2 - 1; i >= i0; --i)
            {
                const float f = s * e[i], b = c * e[i];
                if (Abs(f) >= Abs(g))
                {
                    c = g / f;
                    r = Sqrt(c * c + 1.0f);
                    e[i + 1] = f * r;
                    s = 1.0f / r;
                    c *= s;
                }
                else
                {
                    s = f / g;
                    r = Sqrt(s * s + 1.0f);
                    e[i + 1] = g * r;
                    c = 1.0f / r;
                    s *= c;
                }
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0f * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                MapColumns(*this, i, i + 1, c, s);
            }
            d[i0] -= p;
            e[i0] = g;
            e[i2] = 0.0f;
        }
        if (pass == 32)
            return false;
    }
    return true;
}

CVResultEnum Matrix3::EigenDecomposition(float values[3], Point3 vectors[3]) const
{
    Matrix3 w = *this;
    float subdiagonal[3];
    w.Tridiagonalize(values, subdiagonal);
    const bool converged = w.QLAlgorithm(values, subdiagonal);
    for (int i = 0; i < 3; ++i)
        vectors[i] = w.GetColumn(i);
    if (Dot(vectors[0], Point3::Cross(vectors[1], vectors[2])) < 0.0f)
        vectors[2] = -vectors[2];
    return converged ? CV_OK : CV_FAIL;
}

} // namespace math
