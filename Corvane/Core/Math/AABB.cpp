/*
 * Grows axis-aligned boxes and answers distance, segment and corner queries on them.
 */
#include "Corvane/Core/Math/AABB.h"

#include <algorithm>

namespace math
{

// An empty box changes nothing here, since its reversed FLT_MAX ends lose each comparison.
void AABB::Merge(const AABB& box)
{
    min = {std::min(min.x, box.min.x), std::min(min.y, box.min.y), std::min(min.z, box.min.z)};
    max = {std::max(max.x, box.max.x), std::max(max.y, box.max.y), std::max(max.z, box.max.z)};
}

void AABB::Merge(const Point3& point)
{
    Merge(AABB(point, point));
}

// For a box 0..10 on each axis, the point (13, -2, 5) gives (3, 2, 0); the distances carry no
// sign.
Point3 AABB::GetOutsideDistance(const Point3& point) const
{
    Point3 d;
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < min[i])
            d[i] = min[i] - point[i];
        else if (point[i] > max[i])
            d[i] = point[i] - max[i];
    }
    return d;
}

// A separating-axis test: the segment misses if its projection and the box's are apart on one of
// the three box axes or the three cross products of those axes with the direction.
bool AABB::IntersectsSegment(const Ray& ray) const
{
    const Point3 mid = ray.origin + ray.direction * 0.5f;
    Point3 d = ray.direction;
    d.Normalize();
    const float h = ray.direction.Length() * 0.5f;

    const Point3 e = (max - min) * 0.5f;
    const Point3 t = (min + e) - mid;

    for (int i = 0; i < 3; ++i)
    {
        if (Abs(t[i]) > Abs(d[i]) * h + e[i])
            return false;
    }
    // On an axis perpendicular to the segment its projection is a single point, so the half length
    // h drops out.
    if (Abs(t.y * d.z - t.z * d.y) > e.y * Abs(d.z) + e.z * Abs(d.y))
        return false;
    if (Abs(t.z * d.x - t.x * d.z) > e.x * Abs(d.z) + e.z * Abs(d.x))
        return false;
    if (Abs(t.x * d.y - t.y * d.x) > e.x * Abs(d.y) + e.y * Abs(d.x))
        return false;
    return true;
}

Point3 AABB::GetCorner(int i) const
{
    switch (i)
    {
    case 0:
        return {min.x, min.y, min.z};
    case 1:
        return {min.x, min.y, max.z};
    case 2:
        return {max.x, min.y, max.z};
    case 3:
        return {max.x, min.y, min.z};
    case 4:
        return {max.x, max.y, max.z};
    case 5:
        return {min.x, max.y, max.z};
    case 6:
        return {min.x, max.y, min.z};
    case 7:
        return {max.x, max.y, min.z};
    default:
        return {};
    }
}

} // namespace math
