/*
 * Plain value types for points, sizes and rectangles, with functions that build and compare them.
 */
#pragma once

// Cocoa geometry: doubles, origin at the bottom-left, y growing upwards.
using CGFloat = double;

struct NSPoint
{
    CGFloat x = 0;
    CGFloat y = 0;
};

struct NSSize
{
    CGFloat width = 0;
    CGFloat height = 0;
};

struct NSRect
{
    NSPoint origin;
    NSSize size;
};

inline NSPoint NSMakePoint(CGFloat x, CGFloat y)
{
    return {x, y};
}

inline NSSize NSMakeSize(CGFloat w, CGFloat h)
{
    return {w, h};
}

inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    return {{x, y}, {w, h}};
}

// Exact, with no tolerance: 0.1 + 0.2 does not equal 0.3, and a point with a NaN coordinate is
// unequal even to itself.
inline bool operator==(const NSPoint& a, const NSPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

inline bool operator==(const NSSize& a, const NSSize& b)
{
    return a.width == b.width && a.height == b.height;
}

inline bool operator==(const NSRect& a, const NSRect& b)
{
    return a.origin == b.origin && a.size == b.size;
}
