#pragma once

#include "Corvane/Core/Math/AABB.h"
#include "Corvane/Core/Math/Point.h"

namespace math
{

// 4x4 row-major matrix used with row vectors: p' = p M, translation in m12..m14. A B applies A first.
// The upper-left 3x3 block is the rotation part.
struct Matrix4
{
    float m[16];

    Matrix4() { SetIdentity(); }
    // The identity, or elements left unset for a caller that writes them all.
    explicit Matrix4(bool identity)
    {
        if (identity)
            SetIdentity();
    }
    constexpr Matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                      float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }

    static const Matrix4 IDENTITY;

    float* Data() { return m; }
    const float* Data() const { return m; }
    float& operator()(int r, int c) { return m[4 * r + c]; }
    float operator()(int r, int c) const { return m[4 * r + c]; }

    Matrix4& Set(const Matrix4& b);
    Matrix4& SetIdentity();
    Matrix4& Fill(float v);

    bool operator==(const Matrix4& b) const;
    bool operator!=(const Matrix4& b) const { return !(*this == b); }
    bool Equals(const Matrix4& b, float tolerance) const;
    bool IsIdentity() const;
    // Bit-exact: -0.0 off the diagonal does not count.
    bool IsExactIdentity() const;
    bool HasOrthogonalRows() const;

    Matrix4 operator+(const Matrix4& b) const;
    Matrix4& operator+=(const Matrix4& b);
    Matrix4 operator-(const Matrix4& b) const;
    Matrix4& operator-=(const Matrix4& b);
    Matrix4 operator*(float s) const;
    Matrix4& operator*=(float s);
    Matrix4 operator*(const Matrix4& b) const;
    Matrix4& operator*=(const Matrix4& b);

    // out = A B, skipping the product when either side is (nearly) the identity.
    static Matrix4& Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
    // Rows of A times B's rotation part (the translation row of A turned too); column 3 from A.
    Matrix4& SetProduct3x3(const Matrix4& a, const Matrix4& b);
    static Matrix4 Lerp(const Matrix4& a, const Matrix4& b, float t);
    Matrix4 GetTransposed() const;
    const Matrix4& TransposeTo(Matrix4& out) const;

    // Translation, scale, rotation.
    Matrix4& SetTranslation(const Point3& p);
    Matrix4& SetNegatedTranslation(const Point3& p);
    Matrix4& Translate(const Point3& p);
    Point3 GetTranslation() const { return {m[12], m[13], m[14]}; }
    Matrix4& SetScale(const Point3& s);
    Matrix4& Scale(const Point3& s);
    Point3 GetScale() const;

    // Euler angles in radians. The rotation part only is written; SetRotation turns z, then x,
    // then y; the XYZ forms turn x, then y, then z.
    Matrix4& SetRotation(const Point3& angles);
    Matrix4& SetRotationXYZ(const Point3& angles);
    Matrix4& SetInverseRotation(const Point3& angles);
    Matrix4& SetInverseRotationXYZ(const Point3& angles);
    // The rotation acts after what the matrix holds, translation included.
    Matrix4& Rotate(const Point3& angles);
    Matrix4& RotateXYZ(const Point3& angles);
    Matrix4& SetRotationDeg(const Point3& degrees) { return SetRotation(ToRadians(degrees)); }
    Matrix4& SetRotationXYZDeg(const Point3& degrees) { return SetRotationXYZ(ToRadians(degrees)); }
    Matrix4& SetInverseRotationDeg(const Point3& degrees) { return SetInverseRotation(ToRadians(degrees)); }
    Matrix4& SetInverseRotationXYZDeg(const Point3& degrees)
    {
        return SetInverseRotationXYZ(ToRadians(degrees));
    }
    Matrix4& RotateDeg(const Point3& degrees) { return Rotate(ToRadians(degrees)); }
    Matrix4& RotateXYZDeg(const Point3& degrees) { return RotateXYZ(ToRadians(degrees)); }
    // Euler angles in [0, 360) degrees of a (scaled) SetRotationXYZ matrix.
    Point3 GetRotationXYZDeg() const;

    // from M = to, for the directions of both.
    Matrix4& SetRotationFromTo(const Point3& from, const Point3& to);
    // Keeps the rotation part; points turn about pivot and are then moved by -offset.
    Matrix4& SetPivot(const Point3& pivot, const Point3& offset);
    // A turn about axis bringing facing toward eye, about position, then moved by -offset.
    Matrix4& SetAxisBillboard(const Point3& eye, const Point3& position, const Point3& offset,
                              const Point3& axis, const Point3& facing);

    // Points, vectors, boxes and rays.
    void TransformPoint(Point3& p) const { TransformPoint(p, p); }
    void TransformPoint(const Point3& in, Point3& out) const;
    Point3 TransformedPoint(const Point3& p) const;
    void RotateVector(Point3& v) const { RotateVector(v, v); }
    void RotateVector(const Point3& in, Point3& out) const;
    // Multiplies by the rotation part from the left: the inverse turn for a pure rotation.
    void InverseRotateVector(Point3& v) const;
    void AddTranslationTo(Point3& p) const { p += GetTranslation(); }
    void SubtractTranslationFrom(Point3& p) const { p -= GetTranslation(); }
    void TransformVector4(Point4& v) const;
    // Transforms min and max as points and re-sorts them per axis; an empty box stays empty.
    void TransformBoxCorners(AABB& box) const { TransformBoxCorners(box, box); }
    void TransformBoxCorners(const AABB& in, AABB& out) const;
    // The exact bounding box of the transformed box.
    void TransformBox(AABB& box) const;
    void TransformRay(Ray& ray) const { TransformRay(ray, ray); }
    void TransformRay(const Ray& in, Ray& out) const;

    // False, with out untouched, when |det| <= 2e-4.
    bool GetInverse(Matrix4& out) const;
    bool Invert();
    // For rotation plus translation only.
    bool GetRigidInverse(Matrix4& out) const;

    // Projection, view and viewport builders set all sixteen elements.
    // depthMode 0 maps depth to 0..1, 1 to -1..1.
    Matrix4& SetPerspectiveFovRH(float fovY, float aspect, float zNear, float zFar, int depthMode);
    Matrix4& SetPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
    Matrix4& SetPerspectiveRH(float width, float height, float zNear, float zFar);
    Matrix4& SetPerspectiveLH(float width, float height, float zNear, float zFar);
    Matrix4& SetOrthoRH(float width, float height, float zNear, float zFar);
    Matrix4& SetOrthoLH(float width, float height, float zNear, float zFar);
    Matrix4& SetLookAtRH(const Point3& eye, const Point3& at, const Point3& up);
    Matrix4& SetLookAtLH(const Point3& eye, const Point3& at, const Point3& up);
    // Maps -1..1 to pixel centres of the rectangle, y pointing down.
    Matrix4& SetViewport(int x, int y, int width, int height, float zScale);

    // Texture-coordinate builders: (u, v) as the row (u, v, 1, .), translation in m8, m9. Each writes
    // only its own elements.
    Matrix4& SetTextureRotation(float radians);
    Matrix4& SetTextureScale(float su, float sv);
    Matrix4& SetTextureTranslation(float u, float v);
    Matrix4& SetScale2D(float sx, float sy);
    Matrix4& SetColumn2XY(float a, float b);
    Matrix4& Set2DTransform(float angle, const Point2<float>& p, const Point2<float>& q,
                            const Point2<float>& s);

private:
    static Point3 ToRadians(const Point3& degrees) { return degrees * DEG_TO_RAD; }
    void SetRotationPart(const double r[9]);
    void SetRotationPartTransposed(const double r[9]);
    void SetProjection(float m0, float m5, float m10, float m11, float m14, float m15);
};

inline constexpr Matrix4 Matrix4::IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline Matrix4 operator*(float s, const Matrix4& a)
{
    return a * s;
}

} // namespace math
