#include "Src/Game/quest/minigames/Bearing.h"

#include <cmath>
#include <numbers>

namespace Sexy
{

float Bearing(float centreX, float centreY, float x, float y)
{
    const double dx = double(x) - double(centreX), dy = double(y) - double(centreY);
    const double length = std::sqrt(dx * dx + dy * dy);
    // A pointer can pass over the centre itself; there is no direction to take from it.
    if (length == 0.0)
        return 0.0f;
    constexpr double kPi = std::numbers::pi;
    if (dx >= 0.0)
        return float(dy < 0.0 ? std::asin(dx / length) : std::acos(-dy / length));
    return float(dy < 0.0 ? std::asin(dx / length) + 2.0 * kPi : std::acos(dx / length) + kPi / 2.0);
}

} // namespace Sexy
