#pragma once

#include <cstdint>

namespace widget
{

// A class tag for widget classes, one byte per level of derivation (level 1 in the lowest byte).
// Each parent numbers its children 1, 2, ... in the order they are derived, in an 8-bit counter
// that wraps after 255; ids deeper than four levels have bits 0 and cannot be told apart.
class TypeId
{
public:
    // The root id, Widget's.
    constexpr TypeId() = default;

    // A new child id of this one; counts the child on this id.
    TypeId MakeChild() const;

    bool operator==(const TypeId& other) const { return m_bits == other.m_bits; }
    // Whether this id is other or derives from it; ids below level 4 of other cannot be compared.
    bool IsKindOf(const TypeId& other) const;

    uint32_t GetBits() const { return m_bits; }
    uint32_t GetDepth() const { return m_depth; }
    uint8_t GetChildCount() const { return m_childCount; }

private:
    uint32_t m_bits = 0;
    uint32_t m_depth = 0;
    // Counted from const accessors: class ids live in function-local statics.
    mutable uint8_t m_childCount = 0;
};

} // namespace widget

// Declares a widget class's id, derived from ParentClass's on the first call; ids of sibling
// classes are numbered in the order their accessors are first called.
#define CV_WIDGET_TYPE_ID(ParentClass)                                                                    \
    static const widget::TypeId& GetTypeIdStatic()                                                        \
    {                                                                                                     \
        static const widget::TypeId aTypeId = ParentClass::GetTypeIdStatic().MakeChild();                 \
        return aTypeId;                                                                                   \
    }                                                                                                     \
    const widget::TypeId& GetTypeIdVirtual() const override { return GetTypeIdStatic(); }
