/*
 * Maps a numeric status of the psd code to a short, fixed English phrase. It is one switch over
 * constants and keeps no state, so calls may come in any order and from any thread. Several
 * phrases spell out limits of the reader, such as version 1 only or 1, 8 and 16 bits per channel,
 * so a change in what is read has to be carried over into these texts by hand.
 */
#include "Corvane/Core/Psd/Psd.h"

namespace psd
{

// The result points to a string literal: it is never null, stays valid for the life of the program
// and must not be freed or written to. The parameter is a plain int, so a caller may pass any
// number, including one that matches no status.
const char* StatusText(int status)
{
    switch (status)
    {
    case STATUS_OK:
        return "success";
    case STATUS_NO_OUTPUT:
        return "no place for the result";
    case STATUS_CANNOT_OPEN:
        return "the file cannot be opened";
    case STATUS_FORMAT:
        return "malformed data";
    case STATUS_NO_MEMORY:
        return "out of memory";
    case STATUS_PREMATURE_END:
        return "the data ends early";
    case STATUS_NOT_SUPPORTED:
        return "that part of the file is not read";
    case STATUS_HEADER_FORMAT:
        return "malformed header";
    case STATUS_COLOR_MODE_DATA_FORMAT:
        return "malformed colour mode data";
    case STATUS_RESOURCES_FORMAT:
        return "malformed image resources";
    case STATUS_LAYERS_FORMAT:
        return "malformed layer and mask information";
    case STATUS_IMAGE_DATA_FORMAT:
        return "malformed merged image data";
    case STATUS_UNSUPPORTED_COLOR_SPACE:
        return "unsupported colour space";
    case STATUS_BAD_DEPTH:
        return "unsupported bit depth (1, 8 or 16 bits per channel are read)";
    case STATUS_BAD_COLOR_MODE:
        return "unsupported colour mode";
    case STATUS_BAD_COMPRESSION:
        return "unknown compression";
    case STATUS_BLENDING_RANGES:
        return "malformed layer blending ranges";
    case STATUS_ZIP:
        return "damaged zip-compressed data";
    case STATUS_BAD_SIGNATURE:
        return "not a layered image file (no 8BPS signature)";
    case STATUS_BAD_VERSION:
        return "unsupported file version (only version 1 is read)";
    case STATUS_BAD_RESOURCE_SIGNATURE:
        return "image resource without its 8BIM signature";
    case STATUS_BAD_THUMBNAIL:
        return "damaged thumbnail";
    case STATUS_LAYER_SIGNATURE:
        return "layer block without its signature";
    // Both levels version codes give the same phrase, as the two curves version codes do below.
    // The text therefore cannot be turned back into a code; log the number as well where the
    // difference matters.
    case STATUS_LEVELS_VERSION:
    case STATUS_LEVELS_LVLS_VERSION:
        return "unknown levels adjustment version";
    case STATUS_LEVELS_NO_LVLS:
        return "levels adjustment without its extra block";
    case STATUS_LEVELS_LENGTH:
        return "levels adjustment of the wrong length";
    case STATUS_CURVES_VERSION:
    case STATUS_CURVES_CRV_VERSION:
        return "unknown curves adjustment version";
    case STATUS_CURVES_NO_CRV:
        return "curves adjustment without its extra block";
    case STATUS_HUE_SATURATION_VERSION:
        return "unknown hue/saturation adjustment version";
    case STATUS_SELECTIVE_COLOR_VERSION:
        return "unknown selective colour adjustment version";
    case STATUS_CHANNEL_MIXER_VERSION:
        return "unknown channel mixer adjustment version";
    case STATUS_PHOTO_FILTER_VERSION:
        return "unknown photo filter adjustment version";
    case STATUS_GRADIENT_MAP_VERSION:
        return "unknown gradient map adjustment version";
    case STATUS_SOLID_COLOR_VERSION:
        return "unknown solid colour fill version";
    case STATUS_GRADIENT_FILL_VERSION:
        return "unknown gradient fill version";
    case STATUS_INFO_SIGNATURE:
        return "additional layer information without its signature";
    case STATUS_SECTION_SIGNATURE:
        return "layer section divider without its signature";
    case STATUS_PATTERN_FILL_VERSION:
        return "unknown pattern fill version";
    case STATUS_PATTERN_VERSION:
        return "unknown pattern version";
    // A status added without a case of its own ends up here, so the caller still gets a usable
    // string and not a null pointer.
    default:
        return "unknown status";
    }
}

} // namespace psd
