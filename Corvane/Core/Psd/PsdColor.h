#pragma once

// The decoder's colour vocabulary: blend-mode keys, the colour table of the colour-mode data, and
// conversions of CMYK, Lab and colour records to 32-bit ARGB.

#include "Corvane/Core/Psd/Psd.h"

#include <cstdint>

namespace psd
{

// A four-character key of a layer or effect record; unknown keys (and "norm") are normal.
EBlendMode BlendModeFromKey(uint32_t key);
// A four-character enumeration value of a descriptor; unknown values are normal.
EBlendMode BlendModeFromDescriptorValue(uint32_t value);
// A 32-bit length, then a name of that many bytes or, for length 0, a four-character value.
EBlendMode ReadDescriptorBlendMode(Context& ctx);

// Inputs are bytes where 255 is full ink (callers invert file samples).
uint32_t CmykToArgb(int c, int m, int y, int k);
uint32_t AcmykToArgb(int a, int c, int m, int y, int k);
// l from 0 to 100, a and b from -128 to 127.
uint32_t LabToArgb(int l, int a, int b);
uint32_t AlabToArgb(int alpha, int l, int a, int b);
// A colour record's space and components; -15 and 0x00FFFFFF for a space it does not know.
int ColorSpaceToArgb(uint32_t& out, int space, int c0, int c1, int c2, int c3);

} // namespace psd
