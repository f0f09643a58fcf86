// libFuzzer target. Inputs starting with "8BPS" go through every load kind; any other input is one
// additional-information block whose first byte picks the reader. Every input must give a status
// and leave nothing behind.
#include "Corvane/Core/Psd/Psd.h"
#include "Corvane/Core/Psd/PsdAdjustments.h"
#include "Corvane/Core/Psd/PsdEffects.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

// The order the seed script numbers the block fixtures by.
constexpr const char BLOCK_KEYS[][5] = {"levl", "curv", "brit", "blnc", "hue2", "selc", "thrs",
                                        "nvrt", "post", "mixr", "grdm", "phfl", "tySh", "SoCo",
                                        "GdFl", "PtFl", "lrFX", "lfx2", "Patt"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 4 && std::memcmp(data, "8BPS", 4) == 0)
    {
        for (int kind = psd::LOAD_ALL; kind <= psd::LOAD_THUMBNAIL; ++kind)
        {
            psd::Context* ctx = nullptr;
            if (psd::LoadFromMemory(&ctx, data, size, psd::ELoadKind(kind)) == 0)
                psd::Free(ctx);
        }
        return 0;
    }
    if (size == 0)
        return 0;
    const auto& key = BLOCK_KEYS[data[0] % (sizeof BLOCK_KEYS / sizeof BLOCK_KEYS[0])];
    psd::Context ctx;
    if (!psd::OpenMemory(ctx, data + 1, size - 1))
        return 0;
    psd::LayerRecord layer;
    const int64_t length = int64_t(size - 1);
    const uint32_t code = psd::FourCC(key);
    if (code == psd::FourCC("Patt"))
    {
        ctx.header.depth = 8;
        psd::ReadPatternBlock(ctx, length);
    }
    else if (const psd::EffectsReader effects = psd::FindEffectsReader(code))
        effects(ctx, layer, length + (length & 1));
    else
        psd::FindAdjustmentReader(code)(ctx, layer, length + (length & 1));
    return 0;
}
