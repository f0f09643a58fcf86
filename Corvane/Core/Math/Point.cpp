/*
 * Computes Point3 distances and angles and changes points in place, with the three plane rotations
 * sharing one helper that works on two components by reference.
 */
#include "Corvane/Core/Math/Point.h"

namespace math
{

float Point3::Distance(const Point3& p, const Point3& q)
{
    return (p - q).Length();
}

float Point3::DistanceSquared(const Point3& p, const Point3& q)
{
    return (p - q).LengthSquared();
}

Point3& Point3::Normalize()
{
    const float length = Length();
    if (length != 0.0f)
        *this *= 1.0f / length;
    return *this;
}

float Point3::AngleTo(const Point3& q) const
{
    const float d = Dot(*this, q);
    if (d >= 1.0f)
        return 0.0f;
    if (d <= -1.0f)
        return PI<float>;
    return ACos(d);
}

namespace
{
// Turns (a, b) by angle in their plane.
void RotatePair(float& a, float& b, float angle)
{
    const float c = Cos(angle);
    const float s = Sin(angle);
    // The second line still needs the old a after the first has overwritten it.
    const float a0 = a;
    a = a0 * c - b * s;
    b = a0 * s + b * c;
}
} // namespace

void Point3::RotateXY(float a)
{
    RotatePair(x, y, a);
}

void Point3::RotateXZ(float a)
{
    RotatePair(x, z, a);
}

void Point3::RotateYZ(float a)
{
    RotatePair(y, z, a);
}

float Point3::GetHeading() const
{
    const float h = ATan2(z, x);
    // atan2 gives -pi to pi, so zero and negative angles gain a full turn: -z goes from -pi/2 to
    // 3pi/2.
    return h > 0.0f ? h : h + TWO_PI<float>;
}

float Point3::GetPitch() const
{
    const float length = Length();
    if (length == 0.0f)
        return 0.0f;
    // acos runs from 0 at +y to pi at -y, so a level vector gives 0.
    return ACos(y / length) - HALF_PI<float>;
}

void Point3::Round()
{
    x = std::trunc(x + 0.5f);
    y = std::trunc(y + 0.5f);
    z = std::trunc(z + 0.5f);
}

} // namespace math
