// The 4x4 matrix: arithmetic, transforms, inverses, projections.
//
// Index of this file
//   [SECTION] Comparison and arithmetic
//   [SECTION] Translation and scale
//   [SECTION] Rotation                                            Euler angles
//   [SECTION] Rotation between directions, pivots and billboards
//   [SECTION] Transforming points, boxes and rays
//   [SECTION] Inverses
//   [SECTION] Projection, view and viewport
//   [SECTION] Texture and 2D transforms

#include "Corvane/Core/Math/Matrix4.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace math
{

// [SECTION] Comparison and arithmetic

Matrix4& Matrix4::Set(const Matrix4& b)
{
    std::memcpy(m, b.m, sizeof(m));
    return *this;
}

Matrix4& Matrix4::SetIdentity()
{
    return Set(IDENTITY);
}

Matrix4& Matrix4::Fill(float v)
{
    for (float& e : m)
        e = v;
    return *this;
}

bool Matrix4::operator==(const Matrix4& b) const
{
    for (int i = 0; i < 16; ++i)
    {
        if (m[i] != b.m[i])
            return false;
    }
    return true;
}

// The range test is negated as a whole so that a NaN on either side counts as a difference.
bool Matrix4::Equals(const Matrix4& b, float tolerance) const
{
    for (int i = 0; i < 16; ++i)
    {
        if (!(b.m[i] >= m[i] - tolerance && b.m[i] <= m[i] + tolerance))
            return false;
    }
    return true;
}

bool Matrix4::IsIdentity() const
{
    for (int i = 0; i < 16; ++i)
    {
        const float e = m[i];
        // Indices 0, 5, 10 and 15, the multiples of 5, are the diagonal, which must lie near 1;
        // the others must lie near 0.
        const bool ok = (i % 5 == 0) ? (e + EPSILON >= 1.0f && e - EPSILON <= 1.0f) : Abs(e) <= EPSILON;
        if (!ok)
            return false;
    }
    return true;
}

// Compares bits, so a -0 off the diagonal fails here although operator== would accept it.
bool Matrix4::IsExactIdentity() const
{
    return std::memcmp(m, IDENTITY.m, sizeof(m)) == 0;
}

// Tests all six row pairs over four components, without looking at row lengths. The translation
// row takes part: with an identity rotation and translation (3, 0, 0), rows 0 and 3 have dot
// product 3, so the answer is false.
bool Matrix4::HasOrthogonalRows() const
{
    for (int a = 0; a < 4; ++a)
    {
        for (int b = a + 1; b < 4; ++b)
        {
            float dot = 0.0f;
            for (int k = 0; k < 4; ++k)
                dot += m[4 * a + k] * m[4 * b + k];
            if (Abs(dot) > EPSILON)
                return false;
        }
    }
    return true;
}

Matrix4 Matrix4::operator+(const Matrix4& b) const
{
    Matrix4 r(*this);
    return r += b;
}

Matrix4& Matrix4::operator+=(const Matrix4& b)
{
    for (int i = 0; i < 16; ++i)
        m[i] += b.m[i];
    return *this;
}

Matrix4 Matrix4::operator-(const Matrix4& b) const
{
    Matrix4 r(*this);
    return r -= b;
}

Matrix4& Matrix4::operator-=(const Matrix4& b)
{
    for (int i = 0; i < 16; ++i)
        m[i] -= b.m[i];
    return *this;
}

Matrix4 Matrix4::operator*(float s) const
{
    Matrix4 r(*this);
    return r *= s;
}

Matrix4& Matrix4::operator*=(float s)
{
    for (float& e : m)
        e *= s;
    return *this;
}

// Points are row vectors in this class, with the translation in m[12] to m[14], so A * B applies A
// first and then B.
Matrix4 Matrix4::operator*(const Matrix4& b) const
{
    Matrix4 r(false);
    for (int row = 0; row < 4; ++row)
    {
        for (int c = 0; c < 4; ++c)
        {
            r.m[4 * row + c] = m[4 * row] * b.m[c] + m[4 * row + 1] * b.m[4 + c] +
                               m[4 * row + 2] * b.m[8 + c] + m[4 * row + 3] * b.m[12 + c];
        }
    }
    return r;
}

// The product is complete in a temporary before it is copied, so b may be this matrix.
Matrix4& Matrix4::operator*=(const Matrix4& b)
{
    return Set(*this * b);
}

// An operand within EPSILON of the identity is skipped, and the result is then an exact copy of
// the other one; the small deviation is dropped, not multiplied in.
Matrix4& Matrix4::Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b)
{
    if (a.IsIdentity())
        return out.Set(b);
    if (b.IsIdentity())
        return out.Set(a);
    return out.Set(a * b);
}

// Multiplies a by the upper 3x3 of b as if the rest of b were the identity. Row 3 goes through the
// product too, so a's translation is turned or scaled by b, while b's own translation is ignored.
// The local result lets a or b be this matrix, which Rotate relies on.
Matrix4& Matrix4::SetProduct3x3(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r(false);
    for (int row = 0; row < 4; ++row)
    {
        for (int c = 0; c < 3; ++c)
            r.m[4 * row + c] =
                a.m[4 * row] * b.m[c] + a.m[4 * row + 1] * b.m[4 + c] + a.m[4 * row + 2] * b.m[8 + c];
        r.m[4 * row + 3] = a.m[4 * row + 3];
    }
    return Set(r);
}

// Blends each element on its own, so halfway between two rotations the rows are generally no
// longer of unit length.
Matrix4 Matrix4::Lerp(const Matrix4& a, const Matrix4& b, float t)
{
    Matrix4 r(false);
    for (int i = 0; i < 16; ++i)
        r.m[i] = a.m[i] + (b.m[i] - a.m[i]) * t;
    return r;
}

Matrix4 Matrix4::GetTransposed() const
{
    Matrix4 r(false);
    // Element i at row i / 4, column i % 4 reads its mirror: i = 6 (row 1, column 2) takes m[9]
    // (row 2, column 1).
    for (int i = 0; i < 16; ++i)
        r.m[i] = m[(i % 4) * 4 + i / 4];
    return r;
}

// Returns this matrix, not the transposed one. GetTransposed works on a copy, so out may be this
// matrix.
const Matrix4& Matrix4::TransposeTo(Matrix4& out) const
{
    out.Set(GetTransposed());
    return *this;
}

// [SECTION] Translation and scale

Matrix4& Matrix4::SetTranslation(const Point3& p)
{
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
    return *this;
}

Matrix4& Matrix4::SetNegatedTranslation(const Point3& p)
{
    return SetTranslation(-p);
}

// Adds p to the translation row without passing it through the rotation or scale, so the shift
// happens after them, along the target space's axes.
Matrix4& Matrix4::Translate(const Point3& p)
{
    return SetTranslation(GetTranslation() + p);
}

// Replaces the diagonal only. Off-diagonal elements stay, so the result is a plain scale only if
// they were zero before; use Scale to add a scale to an existing transform.
Matrix4& Matrix4::SetScale(const Point3& s)
{
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
    return *this;
}

// Multiplies columns 0 to 2, the same as a product with a diagonal matrix on the right. Row 3 is
// included, so a translation of (10, 0, 0) scaled by 2 becomes (20, 0, 0).
Matrix4& Matrix4::Scale(const Point3& s)
{
    for (int row = 0; row < 4; ++row)
    {
        m[4 * row] *= s.x;
        m[4 * row + 1] *= s.y;
        m[4 * row + 2] *= s.z;
    }
    return *this;
}

Point3 Matrix4::GetScale() const
{
    // These are the off-diagonal elements of the upper 3x3. When all are near zero the diagonal is
    // returned with its signs, so a mirrored axis reads as -2, for instance; the row lengths used
    // otherwise cannot be negative.
    const int offDiagonal[6] = {1, 2, 4, 6, 8, 9};
    bool diagonal = true;
    for (int i : offDiagonal)
        diagonal = diagonal && Abs(m[i]) <= EPSILON;
    if (diagonal)
        return {m[0], m[5], m[10]};
    return {Point3(m[0], m[1], m[2]).Length(), Point3(m[4], m[5], m[6]).Length(),
            Point3(m[8], m[9], m[10]).Length()};
}

// [SECTION] Rotation

namespace
{
// Sines and cosines of the three angles in double, so that the products below are rounded to float
// once, when they are stored.
struct Trig
{
    double cx, sx, cy, sy, cz, sz;

    explicit Trig(const Point3& a)
        : cx(Cos(double(a.x))), sx(Sin(double(a.x))), cy(Cos(double(a.y))), sy(Sin(double(a.y))),
          cz(Cos(double(a.z))), sz(Sin(double(a.z)))
    {
    }
};

// Rotation parts as m0, m1, m2, m4, m5, m6, m8, m9, m10.
void EulerZXY(const Point3& angles, double r[9])
{
    // The row-vector product Rz * Rx * Ry: a point turns about z first, then x, then y. With only
    // z = 90 degrees, r[0] = 0 and r[1] = 1, so (1, 0, 0) goes to (0, 1, 0).
    const Trig t(angles);
    r[0] = t.sy * t.sx * t.sz + t.cy * t.cz;
    r[1] = t.cx * t.sz;
    r[2] = t.sx * t.sz * t.cy - t.sy * t.cz;
    r[3] = t.sy * t.sx * t.cz - t.cy * t.sz;
    r[4] = t.cx * t.cz;
    r[5] = t.sz * t.sy + t.sx * t.cz * t.cy;
    r[6] = t.sy * t.cx;
    r[7] = -t.sx;
    r[8] = t.cx * t.cy;
}

void EulerXYZ(const Point3& angles, double r[9])
{
    // The row-vector product Rx * Ry * Rz: x first, then y, then z. r[2] depends on the y angle
    // alone, which is where GetRotationXYZDeg starts when it reads the angles back.
    const Trig t(angles);
    r[0] = t.cy * t.cz;
    r[1] = t.cy * t.sz;
    r[2] = -t.sy;
    r[3] = t.sx * t.sy * t.cz - t.cx * t.sz;
    r[4] = t.sx * t.sy * t.sz + t.cx * t.cz;
    r[5] = t.sx * t.cy;
    r[6] = t.cx * t.sy * t.cz + t.sx * t.sz;
    r[7] = t.cx * t.sy * t.sz - t.sx * t.cz;
    r[8] = t.cx * t.cy;
}
} // namespace

// Touches the upper 3x3 only; the translation row and the last column keep what they held, so
// callers can replace the rotation of a placed matrix.
void Matrix4::SetRotationPart(const double r[9])
{
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
            m[4 * row + c] = static_cast<float>(r[3 * row + c]);
    }
}

// The transpose of a rotation is its inverse, so this stores the opposite turn. The translation is
// left as it is, not inverted.
void Matrix4::SetRotationPartTransposed(const double r[9])
{
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
            m[4 * row + c] = static_cast<float>(r[3 * c + row]);
    }
}

Matrix4& Matrix4::SetRotation(const Point3& angles)
{
    double r[9];
    EulerZXY(angles, r);
    SetRotationPart(r);
    return *this;
}

Matrix4& Matrix4::SetRotationXYZ(const Point3& angles)
{
    double r[9];
    EulerXYZ(angles, r);
    SetRotationPart(r);
    return *this;
}

// Undoes SetRotation for the same angles. Negating the angles would not do, because the order of
// the axes must be reversed too.
Matrix4& Matrix4::SetInverseRotation(const Point3& angles)
{
    double r[9];
    EulerZXY(angles, r);
    SetRotationPartTransposed(r);
    return *this;
}

Matrix4& Matrix4::SetInverseRotationXYZ(const Point3& angles)
{
    double r[9];
    EulerXYZ(angles, r);
    SetRotationPartTransposed(r);
    return *this;
}

// Adds the turn after the existing transform, about the origin, so the translation moves as well.
// Only the upper 3x3 of r is read by SetProduct3x3, so its other elements do not matter here.
Matrix4& Matrix4::Rotate(const Point3& angles)
{
    Matrix4 r;
    r.SetRotation(angles);
    return SetProduct3x3(*this, r);
}

Matrix4& Matrix4::RotateXYZ(const Point3& angles)
{
    Matrix4 r;
    r.SetRotationXYZ(angles);
    return SetProduct3x3(*this, r);
}

Point3 Matrix4::GetRotationXYZDeg() const
{
    // Slightly below 180/pi; kept so that stored angles read back as they always have.
    const double toDegrees = 57.29577791868204;
    const Point3 scale = GetScale();
    // Dividing each row by its scale leaves the pure rotation that EulerXYZ would build.
    const double ix = Inv(scale.x), iy = Inv(scale.y), iz = Inv(scale.z);

    // m[2] over the x scale is -sin(y), so d is the negated y angle, and c is cos(y).
    const double d = ASin(m[2] * ix);
    const double c = Cos(-d);
    double x, z;
    // Near y = ±90 degrees the x and z turns act about the same line and m[0], m[1], m[6] and
    // m[10] approach zero. x is then fixed at 0 and z, read from m[4] and m[5], carries the
    // combined turn.
    const bool gimbalLock = Abs(c) <= 0.0002;
    if (gimbalLock)
    {
        x = 0.0;
        z = ATan2(-m[4] * iy, m[5] * iy);
    }
    else
    {
        // cos(y) is a common factor of both arguments of each ATan2; dividing by it leaves the
        // sine and cosine of x and of z.
        const double l = 1.0 / c;
        x = ATan2(iy * m[6] * l, iz * m[10] * l);
        z = ATan2(m[1] * l * ix, m[0] * l * ix);
    }
    double xDeg = x * toDegrees, yDeg = -d * toDegrees, zDeg = z * toDegrees;
    // Negative angles move up by a full turn: -30 reads as 330. Since y comes from an arcsine, it
    // reads as 0 to 90 or 270 to 360.
    if (zDeg < 0.0)
        zDeg += 360.0;
    if (yDeg < 0.0)
        yDeg += 360.0;
    if (!gimbalLock && xDeg < 0.0)
        xDeg += 360.0;
    return {float(xDeg), float(yDeg), float(zDeg)};
}

// [SECTION] Rotation between directions, pivots and billboards

namespace
{
// The rotation part turning by angle (cosine c) about unit axis n, with b = n sin(angle) as the
// cross-product term.
void SetAxisRotation(float* m, const Point3& n, const Point3& b, float c)
{
    // For row vectors the signs of b here turn against the right-handed sense about n. Callers
    // therefore pass the cross product as target x source, which makes the matrix carry source to
    // target.
    const Point3 k = n * (1.0f - c);
    m[0] = k.x * n.x + c;
    m[5] = k.y * n.y + c;
    m[10] = k.z * n.z + c;
    m[1] = n.y * k.x - b.z;
    m[4] = n.y * k.x + b.z;
    m[2] = n.x * k.z + b.y;
    m[8] = n.x * k.z - b.y;
    m[6] = n.z * k.y - b.x;
    m[9] = n.z * k.y + b.x;
    // Clears the last column but not row 3; the callers fill in the translation and m[15]
    // afterwards.
    m[3] = m[7] = m[11] = 0.0f;
}
} // namespace

Matrix4& Matrix4::SetRotationFromTo(const Point3& from, const Point3& to)
{
    Point3 f = from, t = to;
    f.Normalize();
    t.Normalize();
    // Taken as t x f to suit SetAxisRotation. From (1, 0, 0) to (0, 1, 0), v is (0, 0, -1), so
    // m[1] = 1 and m[4] = -1, and row 0 is the target direction. The length of v is the sine of
    // the angle, which is why it is kept unnormalized beside the unit axis a.
    const Point3 v = Point3::Cross(t, f);
    Point3 a = v;
    a.Normalize();
    SetAxisRotation(m, a, v, Point3::Dot(f, t));
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return *this;
}

// Chooses the translation so that p lands on p - q: with q zero, p is the fixed point of the
// rotation. It reads the 3x3 part already stored, so the rotation must be set before this call.
Matrix4& Matrix4::SetPivot(const Point3& p, const Point3& q)
{
    m[12] = p.x - q.x - (p.x * m[0] + p.y * m[4] + p.z * m[8]);
    m[13] = p.y - q.y - (p.x * m[1] + p.y * m[5] + p.z * m[9]);
    m[14] = p.z - q.z - (p.x * m[2] + p.y * m[6] + p.z * m[10]);
    m[15] = 1.0f;
    return *this;
}

Matrix4& Matrix4::SetAxisBillboard(const Point3& eye, const Point3& position, const Point3& offset,
                                   const Point3& axis, const Point3& facing)
{
    Point3 n = axis;
    n.Normalize();
    Point3 d = eye - position;
    d.Normalize();
    // r is perpendicular to both the axis and the direction to the eye, so f = r x n is the part
    // of that direction at right angles to the axis, at unit length.
    Point3 r = Point3::Cross(n, d);
    r.Normalize();
    const Point3 f = Point3::Cross(r, n);
    // Turns facing onto f about the axis alone. The dot and cross products serve as cosine and
    // sine, so facing must be of unit length and perpendicular to the axis.
    SetAxisRotation(m, n, Point3::Cross(f, facing), Point3::Dot(facing, f));
    return SetPivot(position, offset);
}

// [SECTION] Transforming points, boxes and rays

void Matrix4::TransformPoint(const Point3& in, Point3& out) const
{
    out = TransformedPoint(in);
}

// Ignores the last column and does not divide by w, so it suits affine matrices; TransformVector4
// computes the w that a projection needs.
Point3 Matrix4::TransformedPoint(const Point3& p) const
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

void Matrix4::RotateVector(const Point3& in, Point3& out) const
{
    // The copy lets in and out be the same vector. The translation is left out, but any scale in
    // the matrix still applies.
    const Point3 v = in;
    out = {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
           v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// Multiplies by the transpose, which undoes RotateVector only for a pure rotation. With a uniform
// scale of 2, the round trip returns the vector 4 times as long.
void Matrix4::InverseRotateVector(Point3& v) const
{
    v = {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
         m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

void Matrix4::TransformVector4(Point4& v) const
{
    v = {v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12],
         v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
         v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14],
         v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]};
}

// Carries over just two opposite corners, so the result bounds the whole box only when the matrix
// maps axes onto axes. Turned 45 degrees about z, a square from (-1, -1) to (1, 1) has both
// corners at x = 0; TransformBox handles such turns.
void Matrix4::TransformBoxCorners(const AABB& in, AABB& out) const
{
    const AABB box = in;
    out.min = TransformedPoint(box.min);
    out.max = TransformedPoint(box.max);
    if (out.IsEmpty())
        return;
    for (int i = 0; i < 3; ++i)
    {
        if (out.min[i] > out.max[i])
            std::swap(out.min[i], out.max[i]);
    }
}

void Matrix4::TransformBox(AABB& box) const
{
    AABB r;
    for (int i = 0; i < 3; ++i)
    {
        // Both bounds start at the translation, then each input axis adds its smaller product to
        // lo and its larger to hi, which bounds all eight corners without visiting them. A factor
        // of -2 on a range of 1 to 3 gives -2 and -6, so lo gains -6 and hi gains -2.
        float lo = m[12 + i], hi = m[12 + i];
        for (int k = 0; k < 3; ++k)
        {
            const float a = m[4 * k + i] * box.min[k];
            const float b = m[4 * k + i] * box.max[k];
            if (b > a)
            {
                lo += a;
                hi += b;
            }
            else
            {
                lo += b;
                hi += a;
            }
        }
        r.min[i] = lo;
        r.max[i] = hi;
    }
    // Stored last because each output axis reads the full input box.
    box = r;
}

void Matrix4::TransformRay(const Ray& in, Ray& out) const
{
    // Copied first, so in and out may be the same ray.
    const Ray ray = in;
    TransformPoint(ray.origin, out.origin);
    RotateVector(ray.direction, out.direction);
    // A scale in the matrix would change the direction's length. After this, distances along the
    // ray are measured in the target space, not the source space.
    out.direction.Normalize();
}

// [SECTION] Inverses

bool Matrix4::GetInverse(Matrix4& out) const
{
    const float* a = m;
    // 2x2 minors of rows 0-1 and of rows 2-3.
    const float s0 = a[0] * a[5] - a[1] * a[4];
    const float s1 = a[0] * a[6] - a[2] * a[4];
    const float s2 = a[0] * a[7] - a[3] * a[4];
    const float s3 = a[1] * a[6] - a[2] * a[5];
    const float s4 = a[1] * a[7] - a[3] * a[5];
    const float s5 = a[2] * a[7] - a[3] * a[6];
    const float c5 = a[10] * a[15] - a[11] * a[14];
    const float c4 = a[9] * a[15] - a[11] * a[13];
    const float c3 = a[9] * a[14] - a[10] * a[13];
    const float c2 = a[8] * a[15] - a[11] * a[12];
    const float c1 = a[8] * a[14] - a[10] * a[12];
    const float c0 = a[8] * a[13] - a[9] * a[12];

    // The determinant pairs each minor of the upper two rows with the complementary one of the
    // lower two; the same twelve minors are reused for the elements of the inverse.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The limit is absolute, so a matrix with a small scale can count as singular: a uniform scale
    // of 0.01 has a determinant of only 0.000001. On failure out is untouched, unlike
    // Matrix3::Inverse.
    if (Abs(det) <= EPSILON)
        return false;
    const float k = Inv(det);

    out = Matrix4((a[5] * c5 - a[6] * c4 + a[7] * c3) * k, (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k,
                  (a[13] * s5 - a[14] * s4 + a[15] * s3) * k, (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k,
                  (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k, (a[0] * c5 - a[2] * c2 + a[3] * c1) * k,
                  (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k, (a[8] * s5 - a[10] * s2 + a[11] * s1) * k,
                  (a[4] * c4 - a[5] * c2 + a[7] * c0) * k, (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k,
                  (a[12] * s4 - a[13] * s2 + a[15] * s0) * k, (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k,
                  (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k, (a[0] * c3 - a[1] * c1 + a[2] * c0) * k,
                  (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k, (a[8] * s3 - a[9] * s1 + a[10] * s0) * k);
    return true;
}

// On failure the matrix keeps its value.
bool Matrix4::Invert()
{
    Matrix4 inverse(false);
    if (!GetInverse(inverse))
        return false;
    Set(inverse);
    return true;
}

// Needs an orthonormal 3x3 part, which is not checked; the return value is true for every input.
// The last column is taken to be (0, 0, 0, 1) and is written that way.
bool Matrix4::GetRigidInverse(Matrix4& out) const
{
    const Point3 t = GetTranslation();
    Matrix4 r(false);
    for (int row = 0; row < 3; ++row)
    {
        for (int c = 0; c < 3; ++c)
            r.m[4 * row + c] = m[4 * c + row];
        r.m[4 * row + 3] = 0.0f;
        // The translation must be undone before the rotation, so the new one is -t times the
        // transposed rotation: minus the dot product of t with each original row.
        r.m[12 + row] = -Point3::Dot(t, Point3(m[4 * row], m[4 * row + 1], m[4 * row + 2]));
    }
    r.m[15] = 1.0f;
    out.Set(r);
    return true;
}

// [SECTION] Projection, view and viewport

void Matrix4::SetProjection(float m0, float m5, float m10, float m11, float m14, float m15)
{
    // The values arrive by copy, so a caller may pass the matrix's own old elements, as
    // SetPerspectiveFovRH does, although they are cleared here.
    Fill(0.0f);
    m[0] = m0;
    m[5] = m5;
    m[10] = m10;
    m[11] = m11;
    m[14] = m14;
    m[15] = m15;
}

Matrix4& Matrix4::SetPerspectiveFovRH(float fovY, float aspect, float zn, float zf, int depthMode)
{
    // The cotangent of half the vertical angle: 90 degrees gives 1, and wider angles give less,
    // shrinking the image.
    const double f = 1.0 / std::tan(double(fovY) * 0.5);
    float m10 = m[10], m14 = m[14]; // an unknown depth mode leaves the depth terms alone
    if (depthMode == 0)
    {
        // Maps depth to 0 at the near plane and 1 at the far one. With zn = 1 and zf = 3 both
        // terms are -1.5: z = -1 gives 0, and z = -3 gives 3, which divided by w = 3 is 1.
        m10 = zf / (zn - zf);
        m14 = zn * zf / (zn - zf);
    }
    else if (depthMode == 1)
    {
        // Maps depth to -1 at the near plane and 1 at the far one. With zn = 1 and zf = 3 the
        // terms are -2 and -3: z = -1 gives -1 over w = 1, and z = -3 gives 3 over w = 3.
        m10 = float((double(zn) + zf) / (double(zn) - zf));
        m14 = float(2.0 * zn * zf / (double(zn) - zf));
    }
    SetProjection(float(f / aspect), float(f), m10, -1.0f, m14, 0.0f);
    return *this;
}

Matrix4& Matrix4::SetPerspectiveFovLH(float fovY, float aspect, float zn, float zf)
{
    const double f = 1.0 / std::tan(double(fovY) * 0.5);
    // Here w is +z, so visible points have positive z; depth runs from 0 at zn to 1 at zf.
    SetProjection(float(f / aspect), float(f), zf / (zf - zn), 1.0f, -zn * zf / (zf - zn), 0.0f);
    return *this;
}

// w and h are the size of the view rectangle on the near plane: x = w / 2 at z = -zn becomes zn,
// and dividing by w' = zn gives 1.
Matrix4& Matrix4::SetPerspectiveRH(float w, float h, float zn, float zf)
{
    SetProjection((zn + zn) / w, (zn + zn) / h, zf / (zn - zf), -1.0f, zn * zf / (zn - zf), 0.0f);
    return *this;
}

Matrix4& Matrix4::SetPerspectiveLH(float w, float h, float zn, float zf)
{
    SetProjection((zn + zn) / w, (zn + zn) / h, zf / (zf - zn), 1.0f, zn * zf / (zn - zf), 0.0f);
    return *this;
}

Matrix4& Matrix4::SetOrthoRH(float w, float h, float zn, float zf)
{
    // w stays 1, so there is no perspective divide and depth is linear: z = -zn gives 0 and z =
    // -zf gives 1.
    SetProjection(2.0f / w, 2.0f / h, 1.0f / (zn - zf), 0.0f, zn / (zn - zf), 1.0f);
    return *this;
}

Matrix4& Matrix4::SetOrthoLH(float w, float h, float zn, float zf)
{
    SetProjection(2.0f / w, 2.0f / h, 1.0f / (zf - zn), 0.0f, zn / (zn - zf), 1.0f);
    return *this;
}

namespace
{
// z is the view's z axis, pointing away from the target for RH and towards it for LH. The axes go
// into the columns, so a point's new coordinates are its dot products with them, and the last row
// moves the eye to the origin. up need not be perpendicular to z, but must not be parallel to it,
// or the cross product vanishes.
Matrix4 LookAt(const Point3& eye, Point3 z, const Point3& up)
{
    z.Normalize();
    Point3 x = Point3::Cross(up, z);
    x.Normalize();
    const Point3 y = Point3::Cross(z, x);
    return Matrix4(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Point3::Dot(x, eye),
                   -Point3::Dot(y, eye), -Point3::Dot(z, eye), 1);
}
} // namespace

Matrix4& Matrix4::SetLookAtRH(const Point3& eye, const Point3& at, const Point3& up)
{
    return Set(LookAt(eye, eye - at, up));
}

Matrix4& Matrix4::SetLookAtLH(const Point3& eye, const Point3& at, const Point3& up)
{
    return Set(LookAt(eye, at - eye, up));
}

Matrix4& Matrix4::SetViewport(int x, int y, int width, int height, float zScale)
{
    // Integer sums wrap as 32-bit values rather than overflowing.
    const int sx = static_cast<int>(static_cast<unsigned>(width) + 2u * static_cast<unsigned>(x));
    const int sy = static_cast<int>(static_cast<unsigned>(height) + 2u * static_cast<unsigned>(y));
    Fill(0.0f);
    // Scales clip coordinates of -1 to 1 to pixels, with y flipped by the negative m[5]. For x = 0
    // and width 640 the factor is 319.625 and the centre 319.5, so the range becomes -0.125 to
    // 639.125.
    m[0] = (float(width) - 0.75f) * 0.5f;
    m[5] = (float(height) - 0.75f) * -0.5f;
    m[10] = zScale;
    m[12] = float(sx) * 0.5f - 0.5f;
    m[13] = float(sy) * 0.5f - 0.5f;
    m[15] = 1.0f;
    return *this;
}

// [SECTION] Texture and 2D transforms

Matrix4& Matrix4::SetTextureRotation(float radians)
{
    const float c = Cos(radians), s = Sin(radians);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    // Texture coordinates are row vectors (u, v, 1), so row 2 holds their offset. These two terms
    // keep the centre (0.5, 0.5) in place while the rest turns around it.
    m[8] = (s - c) * 0.5f + 0.5f;
    m[9] = (c + s) * -0.5f + 0.5f;
    return *this;
}

Matrix4& Matrix4::SetTextureScale(float su, float sv)
{
    m[0] = su;
    m[5] = sv;
    m[8] = 0.5f - su * 0.5f;
    m[9] = 0.5f - sv * 0.5f;
    return *this;
}

// Replaces the offset in row 2, including the centring term left by a texture scale or rotation.
Matrix4& Matrix4::SetTextureTranslation(float u, float v)
{
    m[8] = u;
    m[9] = v;
    return *this;
}

Matrix4& Matrix4::SetScale2D(float sx, float sy)
{
    m[0] = sx;
    m[5] = sy;
    return *this;
}

Matrix4& Matrix4::SetColumn2XY(float a, float b)
{
    m[2] = a;
    m[6] = b;
    return *this;
}

Matrix4& Matrix4::Set2DTransform(float angle, const Point2<float>& p, const Point2<float>& q,
                                 const Point2<float>& s)
{
    const float c = Cos(angle), sn = Sin(angle);
    Fill(0.0f);
    // The 2x2 part rotates first and then scales along the target axes: s.x multiplies column 0
    // and s.y column 1. As in the texture functions, the offset sits in row 2, not in row 3.
    m[0] = s.x * c;
    m[1] = s.y * sn;
    m[4] = -sn * s.x;
    m[5] = s.y * c;
    m[8] = s.x * c * p.x - p.y * sn + q.x;
    m[9] = sn * s.y * p.x + c * p.y + q.y;
    m[10] = 1.0f;
    m[15] = 1.0f;
    return *this;
}

} // namespace math
