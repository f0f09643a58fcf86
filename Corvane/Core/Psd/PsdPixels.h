#pragma once

// Planar pixel data to 32-bit ARGB: plane sizes, run-length rows, and the conversion of the planes
// of one picture by colour mode and depth.

#include "Corvane/Core/Psd/Psd.h"

#include <cstddef>
#include <cstdint>

namespace psd
{

// Bytes of one plane of w x h samples at a depth; 0 for an empty or negative size.
size_t PlaneBytes(int32_t width, int32_t height, int depth);

// Colour planes a colour mode combines (ids 0, 1, ...); the transparency plane comes on top.
int ModeColorPlanes(int32_t mode);

// The planes of one picture by role; a missing plane reads as 0.
struct PlaneSet
{
    const uint8_t* color[4] = {};   // ids 0 to 3
    const uint8_t* alpha = nullptr; // id -1
};

struct PixelFormat
{
    int32_t mode = MODE_RGB;
    int depth = 8;
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* colorTable = nullptr; // indexed: entries below colorCount are used
    int32_t colorCount = 0;
    int32_t transparentIndex = -1; // -1: none
};

// Fills width x height words; combinations of mode and depth it does not know give transparent
// pixels (0).
void ConvertPlanes(const PixelFormat& format, const PlaneSet& planes, uint32_t* out);

// Run-length rows: rows big-endian 16-bit byte counts at counts, the packed rows from data on.
// Output continues from row to row into destination. False when a row reaches past dataEnd or its
// output past destinationLength; data is left after the last row read.
bool DecodeRleRows(const uint8_t* counts, int64_t rows, const uint8_t*& data, const uint8_t* dataEnd,
                   uint8_t* destination, size_t destinationLength);

// One plane stored with compression 0 to 3 (rows x rowLength samples for the row counts and the
// prediction). Raw data shorter than the plane leaves the rest as it was.
int DecodePlane(int compression, const uint8_t* source, size_t sourceLength, uint8_t* plane,
                size_t planeBytes, int32_t rows, int32_t rowLength, int depth);

} // namespace psd
