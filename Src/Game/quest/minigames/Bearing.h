#pragma once

namespace Sexy
{

// The clockwise angle from straight up of (x, y) seen from (centreX, centreY), in [0, 2π), on a
// screen whose y axis points down. A point on the centre itself has bearing 0.
float Bearing(float centreX, float centreY, float x, float y);

} // namespace Sexy
