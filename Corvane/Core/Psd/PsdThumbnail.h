#pragma once

#include "Corvane/Core/Psd/Psd.h"

#include <cstdint>

namespace psd
{

// Thumbnails larger than this many pixels are not decoded (a preview is small; the limit keeps a
// forged JPEG header from asking for gigabytes).
constexpr int64_t MAX_THUMBNAIL_PIXELS = int64_t(1) << 24;

// Decodes length stored JPEG bytes from the reader into out's pixels: 0, -4 or -401.
int DecodeJpegThumbnail(Thumbnail& out, int64_t length, Context& ctx);
// Skips length stored bytes of a thumbnail that is not JPEG; no pixels.
int SkipRawThumbnail(Thumbnail& out, int64_t length, Context& ctx);

} // namespace psd
