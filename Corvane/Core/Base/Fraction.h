#pragma once

#include <utility>

namespace base
{

// (a / g, b / g) for the greatest common divisor g of a and b (Euclid, unsigned).
std::pair<unsigned, unsigned> ReduceFraction(unsigned a, unsigned b);

} // namespace base
