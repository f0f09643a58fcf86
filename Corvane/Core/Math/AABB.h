#pragma once

#include "Corvane/Core/Math/Point.h"

#include <cfloat>

namespace math
{

// Axis-aligned box. A box that grows by merging starts empty: min at +FLT_MAX, max at -FLT_MAX.
struct AABB
{
    Point3 min;
    Point3 max;

    constexpr AABB() = default;
    constexpr AABB(const Point3& min_, const Point3& max_) : min(min_), max(max_) {}

    static const AABB INFINITE;

    static constexpr AABB Empty() { return {Point3(FLT_MAX), Point3(-FLT_MAX)}; }
    bool IsEmpty() const { return max == Point3(-FLT_MAX) && min == Point3(FLT_MAX); }

    void Merge(const AABB& box);
    void Merge(const Point3& point);

    // Per axis, how far the point lies outside the box (0 inside).
    Point3 GetOutsideDistance(const Point3& point) const;
    // Whether the segment origin .. origin + direction meets the box; touching counts.
    bool IntersectsSegment(const Ray& ray) const;
    // Corners 0-3 run round the min-y face, 4-7 round the max-y face; other indices give (0, 0, 0).
    Point3 GetCorner(int i) const;
};

inline constexpr AABB AABB::INFINITE{Point3(-FLT_MAX), Point3(FLT_MAX)};

} // namespace math
