// libFuzzer target for the ".bar" (7z) driver's reader: the input is an archive, read through a
// memory stream as the driver reads its archive file. Every entry is extracted.
#include "tidelink/kd/Archive.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* copy = static_cast<KDuint8*>(kdMalloc(size ? size : 1));
    std::memcpy(copy, data, size);
    kd::KDMemoryStream archive(copy, static_cast<KDuint32>(size));
    kd::SevenZipArchive bar;
    bar.IgnoreHeaderCrcs();
    if (bar.Open(&archive, "fuzz"))
    {
        for (const kd::SevenZipEntry& entry : bar.Entries())
            kdFree(bar.Extract(entry));
    }
    archive.Close();
    return 0;
}
