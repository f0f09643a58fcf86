/*
 * Builds and compares class tags, placing each child's number in the byte for its level.
 */
#include "Corvane/Core/Widget/TypeId.h"

namespace widget
{

TypeId TypeId::MakeChild() const
{
    ++m_childCount;
    TypeId child;
    child.m_depth = m_depth + 1;
    const uint32_t n = m_childCount;
    if (child.m_depth == 1)
        child.m_bits = n;
    else if (child.m_depth <= 4)
        child.m_bits = m_bits | (n << (8 * (child.m_depth - 1)));
    return child;
}

bool TypeId::IsKindOf(const TypeId& other) const
{
    if (m_depth < other.m_depth || other.m_depth > 4)
        return false;
    if (other.m_depth == 0)
        return true;
    // Depth 2 gives the mask 0xFFFF. Depth 4 is separate because shifting a 32-bit value by 32 is
    // undefined.
    const uint32_t mask = other.m_depth == 4 ? 0xFFFFFFFFu : (1u << (8 * other.m_depth)) - 1;
    return (m_bits & mask) == (other.m_bits & mask);
}

} // namespace widget
