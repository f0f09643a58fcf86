#pragma once

// Easing curves and tweens of the page animations.

#include "tidelink/kd/kd.h"

namespace tidelink
{

enum ETweenType
{
    kEaseLinear = 0,
    kEaseInOut = 1,  // (1 - cos(pi t)) / 2
    kEaseOut = 2,    // 1 - (t - 1)^2
    kEaseIn = 3      // t^2
};

struct STween
{
    KDint32 type = kEaseInOut;
    KDint32 duration = 0; // milliseconds
    float from = 0.0f;
    float to = 1.0f;
    float progress = 1.0f; // 0 .. 1
};

float Ease(KDint32 type, float t);
// The inverse of the in-out curve, for y in 0 .. 1.
float InverseEaseInOut(float y);

// One step of elapsed milliseconds (at most 20 count, so a stall never jumps to the end); writes
// the eased value and answers whether it still moves.
bool StepTween(STween& tween, float& value, KDint64 elapsed);

} // namespace tidelink
