#pragma once

// TEMPORARY STAND-IN for the maths library (branch maths): only the shapes the renderer needs.
// Replaced by the real Corvane/Core/Math headers once they are merged.

#include <cstring>

namespace math
{

template <typename T> struct Point2
{
    T x{}, y{};
};

struct Point3
{
    float x = 0, y = 0, z = 0;
};

struct Point4
{
    float x = 0, y = 0, z = 0, w = 0;
};

// Row-major, row vectors: translation in elements 12 to 14.
struct Matrix4
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    const float* GetData() const { return m; }
};

} // namespace math
