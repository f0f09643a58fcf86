#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace base
{

// A float to int32 that never reaches an undefined conversion: values outside the range saturate
// and NaN gives 0.
inline int32_t SaturateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace base
