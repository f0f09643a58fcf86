/*
 * Shapes the progress of an animation with a curve and advances it step by step; StepTween keeps
 * its position in the tween and writes only the eased result to the caller's value.
 */
#include "tidelink/Tween.h"

#include <algorithm>
#include <cmath>

namespace tidelink
{

float Ease(KDint32 type, float t)
{
    switch (type)
    {
    case kEaseInOut:
        return (1.0f - std::cos(static_cast<float>(M_PI) * t)) / 2.0f;
    case kEaseOut:
        return 1.0f - (t - 1.0f) * (t - 1.0f);
    case kEaseIn:
        return t * t;
    default:
        return t;
    }
}

float InverseEaseInOut(float y)
{
    // acos answers NaN outside -1 to 1, which the clamp rules out.
    return std::acos(1.0f - 2.0f * std::clamp(y, 0.0f, 1.0f)) / static_cast<float>(M_PI);
}

bool StepTween(STween& tween, float& value, KDint64 elapsed)
{
    if (tween.duration <= 0 || tween.to == tween.from)
        return false;
    if (elapsed == 0)
        return tween.progress < 1.0f;
    // With a duration of 400, an elapsed time of 100 counts as 20 and adds 0.05.
    const float step = static_cast<float>(std::min<KDint64>(elapsed, 20)) / static_cast<float>(tween.duration);
    tween.progress = std::min(tween.progress + step, 1.0f);
    const float next = tween.from + (tween.to - tween.from) * Ease(tween.type, tween.progress);
    const bool moved = next != value;
    value = next;
    return moved;
}

} // namespace tidelink
