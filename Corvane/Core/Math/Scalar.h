#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace math
{

// Every scalar operation exists for both precisions; the precision of the value argument decides.
template <typename T>
concept Real = std::same_as<T, float> || std::same_as<T, double>;

template <Real T> inline constexpr T PI = T(3.141592653589793);
template <Real T> inline constexpr T TWO_PI = T(6.283185307179586);
template <Real T> inline constexpr T HALF_PI = T(1.5707963267948966);

// Degrees to radians in single precision, as the Deg forms of the matrices use it.
inline constexpr float DEG_TO_RAD = 0.017453292f;

template <Real T> T Abs(T x)
{
    return std::fabs(x);
}
template <Real T> T Sqrt(T x)
{
    return std::sqrt(x);
}
template <Real T> T InvSqrt(T x)
{
    return T(1) / std::sqrt(x);
}
template <Real T> T Inv(T x)
{
    return T(1) / x;
}
template <Real T> T Ceil(T x)
{
    return std::ceil(x);
}
template <Real T> T Floor(T x)
{
    return std::floor(x);
}
template <Real T> T Sin(T x)
{
    return std::sin(x);
}
template <Real T> T Cos(T x)
{
    return std::cos(x);
}
template <Real T> T ATan(T x)
{
    return std::atan(x);
}
template <Real T> T ATan2(T y, std::type_identity_t<T> x)
{
    return std::atan2(y, x);
}
template <Real T> T Exp(T x)
{
    return std::exp(x);
}
template <Real T> T Log(T x)
{
    return std::log(x);
}
template <Real T> T Log10(T x)
{
    return std::log10(x);
}
template <Real T> T Log2(T x)
{
    return std::log2(x);
}
template <Real T> T Pow(T base, std::type_identity_t<T> exponent)
{
    return std::pow(base, exponent);
}

// Clamped so that values pushed just past +-1 by rounding still give an angle; NaN takes the low end.
template <Real T> T ACos(T x)
{
    if (x > T(-1))
    {
        if (x < T(1))
            return std::acos(x);
        return T(0);
    }
    return PI<T>;
}

template <Real T> T ASin(T x)
{
    if (x > T(-1))
    {
        if (x < T(1))
            return std::asin(x);
        return HALF_PI<T>;
    }
    return -HALF_PI<T>;
}

// Polynomial approximations without range reduction: keep sin/cos arguments in [0, pi/2], tan in
// [0, pi/4], asin/acos in [0, 1] and atan in [-1, 1].
template <Real T> T FastSinLow(T x)
{
    const T x2 = x * x;
    return x * (T(1) + x2 * (T(-0.16605) + T(0.00761) * x2));
}

template <Real T> T FastSinHigh(T x)
{
    const T x2 = x * x;
    return x * (T(1) + x2 * (T(-0.1666666664) +
                             x2 * (T(0.0083333315) +
                                   x2 * (T(-0.000198409) + x2 * (T(2.7526e-6) - T(2.39e-8) * x2)))));
}

template <Real T> T FastCosLow(T x)
{
    const T x2 = x * x;
    return T(1) + x2 * (T(-0.4967) + T(0.03705) * x2);
}

template <Real T> T FastCosHigh(T x)
{
    const T x2 = x * x;
    return T(1) +
           x2 * (T(-0.4999999963) +
                 x2 * (T(0.0416666418) + x2 * (T(-0.0013888397) + x2 * (T(2.47609e-5) - T(2.605e-7) * x2))));
}

template <Real T> T FastTanLow(T x)
{
    const T x2 = x * x;
    return x * (T(1) + x2 * (T(0.31755) + T(0.2033) * x2));
}

template <Real T> T FastTanHigh(T x)
{
    const T x2 = x * x;
    return x * (T(1) +
                x2 * (T(0.3333314036) +
                      x2 * (T(0.1333923995) +
                            x2 * (T(0.0533740603) +
                                  x2 * (T(0.0245650893) + x2 * (T(0.002900525) + T(0.0095168091) * x2))))));
}

template <Real T> T FastACos(T x)
{
    return Sqrt(T(1) - x) * (T(1.5707288) + x * (T(-0.2121144) + x * (T(0.074261) - T(0.0187293) * x)));
}

template <Real T> T FastASin(T x)
{
    return HALF_PI<T> - FastACos(x);
}

template <Real T> T FastATanLow(T x)
{
    const T x2 = x * x;
    return x * (T(0.999866) +
                x2 * (T(-0.3302995) + x2 * (T(0.180141) + x2 * (T(-0.085133) + T(0.0208351) * x2))));
}

template <Real T> T FastATanHigh(T x)
{
    const T x2 = x * x;
    return x *
           (T(1) + x2 * (T(-0.3333314528) +
                         x2 * (T(0.1999355085) +
                               x2 * (T(-0.1420889944) +
                                     x2 * (T(0.1065626393) +
                                           x2 * (T(-0.07528964) +
                                                 x2 * (T(0.0429096138) +
                                                       x2 * (T(-0.0161657367) + T(0.0028662257) * x2))))))));
}

// Seeded hash random numbers. A seed of 0 continues from the stored seed (stored + 1); the seed
// used is stored. The stored seed is shared and unguarded: main thread only.
uint32_t RandomHash(uint32_t seed);
uint32_t* GetRandomSeed();

namespace detail
{
uint32_t UseSeed(uint32_t seed);
}

// A value in [0, 1]; the upper bound itself can come out.
template <Real T = float> T Random(uint32_t seed = 0)
{
    const uint32_t r = RandomHash(detail::UseSeed(seed));
    if constexpr (std::same_as<T, float>)
        return static_cast<float>(static_cast<double>(r)) * 2.3283064e-10f;
    else
        return r / 4294967295.0;
}

// A value in [-1, 1].
template <Real T = float> T RandomSigned(uint32_t seed = 0)
{
    const uint32_t r = RandomHash(detail::UseSeed(seed));
    if constexpr (std::same_as<T, float>)
        return static_cast<float>(r) * 2.0f * 2.3283064e-10f - 1.0f;
    else
        return r * 2.0 / 4294967295.0 - 1.0;
}

// A value between min and max (both included).
template <Real T> T Random(T min, std::type_identity_t<T> max, uint32_t seed = 0)
{
    const uint32_t r = RandomHash(detail::UseSeed(seed));
    if constexpr (std::same_as<T, float>)
        return (max - min) * static_cast<float>(r) * 2.3283064e-10f + min;
    else
        return (max - min) * r / 4294967295.0 + min;
}

// Moves value toward target by step. True once the target is reached; a step that exactly covers
// the remaining distance lands on the target but reports it only on the next call.
template <Real T> bool Approach(T& value, std::type_identity_t<T> step, std::type_identity_t<T> target)
{
    if (value == target)
        return true;
    if (step > Abs(value - target))
    {
        value = target;
        return true;
    }
    if (value > target)
        value -= step;
    else
        value += step;
    return false;
}

// Removes whole turns from angles at least two turns away from zero; smaller ones stay as they are.
template <Real T> T& WrapAngle(T& angle)
{
    const T turns = std::trunc(angle / TWO_PI<T>);
    if (turns < T(-1) || turns > T(1))
        angle = angle + turns * -TWO_PI<T>;
    return angle;
}

// Approach for angles, going the shorter way round.
template <Real T> bool ApproachAngle(T& angle, std::type_identity_t<T> step, std::type_identity_t<T> target)
{
    if (angle == target)
        return true;
    if (Abs(angle - target) > PI<T>)
    {
        if (angle > target)
            target += TWO_PI<T>;
        else
            target -= TWO_PI<T>;
    }
    bool reached;
    if (angle == target)
        reached = true;
    else if (step > Abs(angle - target))
    {
        angle = target;
        reached = true;
    }
    else
    {
        if (angle > target)
            angle -= step;
        else
            angle += step;
        reached = false;
    }
    WrapAngle(angle);
    return reached;
}

// 20.12 fixed point: 1.0 is 4096.
inline int32_t FixedMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 12);
}

// A zero divisor saturates toward the sign of a (0 stays 0) instead of trapping.
int32_t FixedDiv(int32_t a, int32_t b);

} // namespace math
