#include "Corvane/Core/Psd/Psd.h"

namespace psd
{

// Image data (the composite and the alpha planes) runs to the end of the file and is not decoded
// yet; nothing follows it.
int ReadImageData(Context&)
{
    return STATUS_OK;
}

} // namespace psd
