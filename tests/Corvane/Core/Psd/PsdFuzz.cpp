// libFuzzer target: any bytes, through every load kind, must give a status and leave nothing behind.
#include "Corvane/Core/Psd/Psd.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int kind = psd::LOAD_ALL; kind <= psd::LOAD_THUMBNAIL; ++kind)
    {
        psd::Context* ctx = nullptr;
        if (psd::LoadFromMemory(&ctx, data, size, psd::ELoadKind(kind)) == 0)
            psd::Free(ctx);
    }
    return 0;
}
