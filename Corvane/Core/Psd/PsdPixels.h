#pragma once

// Planar pixel data to 32-bit ARGB, shared by the layers, the composite and the patterns: plane
// sizes, the decoding of one stored plane, and the combination of the planes by colour mode and
// depth.

#include "Corvane/Core/Psd/Psd.h"

#include <cstddef>
#include <cstdint>

namespace psd
{

// Bytes of one plane of w x h samples at a depth; 0 for an empty or reversed size.
size_t PlaneBytes(int32_t width, int32_t height, int depth);

// Colour planes a colour mode combines (ids 0, 1, ...); the transparency plane comes on top.
int ColourPlaneCount(int32_t mode);
// Mode and depth pairs without a conversion; their pixels stay transparent.
bool UnsupportedCombination(int32_t mode, int depth);

// The planes of one picture by role; null for a role no channel has.
struct Planes
{
    const uint8_t* colour[4] = {};
    const uint8_t* alpha = nullptr;
    const uint8_t* zero = nullptr; // a plane of zeros standing in for missing colour planes
    size_t count = 0;

    const uint8_t* Colour(int i) const { return colour[i] ? colour[i] : zero; }
};

struct PixelFormat
{
    int32_t mode = MODE_RGB;
    int depth = 8;
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* colorTable = nullptr; // indexed: entries below colorCount are used
    int64_t colorCount = 0;
    int32_t transparentIndex = -1; // -1: none
};

// The document's format for a picture of width x height (the colour table and indexed resources).
PixelFormat DocumentFormat(const Context& ctx, int32_t width, int32_t height);

// Fills width x height words, for the pairs UnsupportedCombination lets through; every colour
// plane the mode needs must be set or have the zero plane.
void CombinePlanes(const PixelFormat& format, const Planes& planes, uint32_t* out);

struct Geometry
{
    int32_t rows = 0;
    int32_t rowSamples = 0;
    size_t bytes = 0;
};

// Run-length rows: a table of rows big-endian 16-bit byte counts, the packed rows from in on. The
// output runs on from row to row; a plane the rows do not fill is zero at the end. Anything that
// reaches past inEnd or the plane is damage (-5); in is left after the last row.
int DecodeRleRows(const uint8_t* table, int32_t rows, const uint8_t*& in, const uint8_t* inEnd,
                  uint8_t* plane, size_t planeBytes);

// One stored plane with compression 0 to 3 (run-length rows start with their own table).
int DecodeChannel(unsigned compression, const uint8_t* source, size_t sourceLength, uint8_t* plane,
                  const Geometry& g, int depth);

} // namespace psd
