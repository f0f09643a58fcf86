#pragma once

// The object descriptors of the newer layer blocks: a name, a class id, a count of items, and per
// item a key, a four-character type and a value. Walkers stop at the end of the block being read
// (a value type they cannot size ends the walk there), so they never run into the next block.

#include "Corvane/Core/Psd/Psd.h"

#include <cstdint>

namespace psd
{

// A key or an id: a 32-bit length and that many bytes (kept up to 255), or a four-character code.
struct DescriptorKey
{
    uint32_t code = 0; // 0 for a string key
    char text[256] = {};
};

DescriptorKey ReadDescriptorKey(Context& ctx);
void SkipDescriptorName(Context& ctx);
void SkipDescriptorId(Context& ctx);
// Skips one value of the given type; an unknown type ends the walk at the block's end.
void SkipDescriptorValue(Context& ctx, uint32_t type, int depth = 0);
void SkipDescriptor(Context& ctx, int depth = 0);
// True while the current block still has bytes (the walkers' loop condition).
bool DescriptorHasMore(const Context& ctx);
// A big-endian 32-bit value (counts, types).
int32_t ReadDescriptorCount(Context& ctx);

// A "UntF" value: the unit code and the integer part of the double.
int32_t ReadUnitDouble(Context& ctx, uint32_t* unit = nullptr);
int32_t DoubleToInt(double v);

struct GradientColorStopDesc
{
    uint32_t color = 0;
    int32_t colorType = 0; // 0 foreground, 1 background, 2 user
    int32_t location = 0;
    int32_t midpoint = 0;
};

struct GradientTransparencyStopDesc
{
    int32_t opacity = 0;
    int32_t location = 0;
    int32_t midpoint = 0;
};

struct Gradient
{
    Array<uint8_t> name; // UTF-16 code units as stored
    int32_t smoothness = 0;
    Array<GradientColorStopDesc> colorStops;
    Array<GradientTransparencyStopDesc> transparencyStops;
};

struct Pattern
{
    char identifier[257] = {}; // low byte of each code unit
    Array<uint8_t> name;       // UTF-16 code units as stored
};

// The colour object of a descriptor (an RGB colour with red, green, blue doubles) as ARGB.
uint32_t ReadDescriptorColor(Context& ctx);

// Walks an object's items after its header, handing each key and type to fn, which reads the value
// and returns true, or returns false to have it skipped by its type.
template <typename Fn> void WalkItems(Context& ctx, Fn fn)
{
    const uint32_t count = uint32_t(ReadDescriptorCount(ctx));
    for (uint32_t i = 0; i < count && DescriptorHasMore(ctx); ++i)
    {
        const DescriptorKey key = ReadDescriptorKey(ctx);
        const uint32_t type = uint32_t(ReadDescriptorCount(ctx));
        if (!fn(key, type))
            SkipDescriptorValue(ctx, type);
    }
}

// The same from the object's name and class id on.
template <typename Fn> void WalkObject(Context& ctx, Fn fn)
{
    SkipDescriptorName(ctx);
    SkipDescriptorId(ctx);
    WalkItems(ctx, fn);
}

// The object after an "Objc" type: name, class id, items.
int ReadGradient(Context& ctx, Gradient& out);
int ReadPattern(Context& ctx, Pattern& out);
// An enumeration value: "Rdl " 1, "Angl" 2, "Rflc" 3, "Dmnd" 4, anything else 0 (linear).
int32_t ReadGradientType(Context& ctx);

} // namespace psd
