/*
 * Holds a four-channel float colour with blending and multiplication. The products are not clamped
 * and treat alpha like the other channels.
 */
#pragma once

namespace math
{

// RGBA with 1.0 full intensity and full opacity.
struct Color
{
    // The defaults give a fully transparent black, unlike BLACK, which is opaque.
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    static const Color WHITE;
    static const Color BLACK;

    // t is clamped to [0, 1]; NaN passes through.
    static Color Lerp(const Color& from, const Color& to, float t)
    {
        if (t < 0.0f)
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
        // With t 0.25, a channel going from 0.2 to 0.6 gives 0.15 + 0.15 = 0.3.
        const float u = 1.0f - t;
        return {from.r * u + to.r * t, from.g * u + to.g * t, from.b * u + to.b * t, from.a * u + to.a * t};
    }
};

inline constexpr Color Color::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::BLACK{0.0f, 0.0f, 0.0f, 1.0f};

inline Color operator*(const Color& p, const Color& q)
{
    return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a};
}

inline Color operator*(const Color& c, float s)
{
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}

} // namespace math
