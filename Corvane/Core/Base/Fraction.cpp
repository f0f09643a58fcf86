/*
 * Reduces a ratio: for 12 and 18 the remainders 12, 6, 0 leave 6, giving 2 and 3.
 */
#include "Corvane/Core/Base/Fraction.h"

namespace base
{

std::pair<unsigned, unsigned> ReduceFraction(unsigned a, unsigned b)
{
    unsigned x = a, y = b;
    while (y != 0)
    {
        const unsigned t = x % y;
        x = y;
        y = t;
    }
    if (x == 0) // both zero
        return {a, b};
    return {a / x, b / x};
}

} // namespace base
