#include "Corvane/Core/Psd/Psd.h"

#include "Corvane/Core/Psd/PsdReader.h"

namespace psd
{

// Layer and mask information. Layer records are not decoded yet: the section is passed over by its
// length so the image data after it is reached at the right place.
int ReadLayerAndMaskInfo(Context& ctx)
{
    const int32_t length = ReadInt(ctx);
    if (length <= 0)
        return STATUS_OK;
    SkipBytes(ctx, length);
    return STATUS_OK;
}

} // namespace psd
