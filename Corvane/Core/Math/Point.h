#pragma once

#include "Corvane/Core/Math/Scalar.h"

namespace math
{

// Tolerance of point equality, identity tests and singular inverses across the library.
inline constexpr float EPSILON = 2e-4f;

template <typename T> struct Point2
{
    T x{};
    T y{};

    constexpr Point2() = default;
    constexpr Point2(T x_, T y_) : x(x_), y(y_) {}
};

struct Point3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Point3() = default;
    constexpr explicit Point3(float s) : x(s), y(s), z(s) {}
    constexpr Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Point3& operator+=(const Point3& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        return *this;
    }
    Point3& operator-=(const Point3& q)
    {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        return *this;
    }
    Point3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Dividing by exactly zero leaves the point as it is.
    Point3& operator/=(float s)
    {
        if (s != 0.0f)
            *this *= 1.0f / s;
        return *this;
    }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    static float Dot(const Point3& p, const Point3& q) { return p.z * q.z + (p.x * q.x + p.y * q.y); }
    static Point3 Cross(const Point3& p, const Point3& q)
    {
        return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    }
    static float Distance(const Point3& p, const Point3& q);
    static float DistanceSquared(const Point3& p, const Point3& q);

    float LengthSquared() const { return Dot(*this, *this); }
    float Length() const { return Sqrt(LengthSquared()); }
    // A zero vector stays zero.
    Point3& Normalize();

    // For unit vectors.
    float AngleTo(const Point3& q) const;

    void RotateXY(float a);
    void RotateXZ(float a);
    void RotateYZ(float a);

    // Angle about y in (0, 2pi]: +x gives 2pi, +z gives pi/2.
    float GetHeading() const;
    // +y gives -pi/2, -y gives +pi/2, a zero vector 0.
    float GetPitch() const;
    // Rounds half up per component (toward zero after adding 0.5).
    void Round();

    bool operator==(const Point3& q) const
    {
        return Abs(x - q.x) <= EPSILON && Abs(y - q.y) <= EPSILON && Abs(z - q.z) <= EPSILON;
    }
    bool operator!=(const Point3& q) const { return !(*this == q); }
};

inline Point3 operator+(Point3 p, const Point3& q)
{
    return p += q;
}
inline Point3 operator-(Point3 p, const Point3& q)
{
    return p -= q;
}
inline Point3 operator*(const Point3& p, const Point3& q)
{
    return {p.x * q.x, p.y * q.y, p.z * q.z};
}
inline Point3 operator*(Point3 p, float s)
{
    return p *= s;
}
inline Point3 operator*(float s, Point3 p)
{
    return p *= s;
}
// Unguarded, unlike operator/=.
inline Point3 operator/(const Point3& p, float s)
{
    return {p.x / s, p.y / s, p.z / s};
}
inline Point3 operator-(const Point3& p)
{
    return {-p.x, -p.y, -p.z};
}

struct Point4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Point4() = default;
    constexpr Point4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// The segment test of AABB takes direction as the whole segment; ray transforms normalise it.
struct Ray
{
    Point3 origin;
    Point3 direction;
};

} // namespace math
