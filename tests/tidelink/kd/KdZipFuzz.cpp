// libFuzzer target for the zip driver's reader: the input is an archive, read through a memory
// stream as the driver reads its archive file. Every entry is looked up, located and extracted.
#include "tidelink/kd/Archive.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* copy = static_cast<KDuint8*>(kdMalloc(size ? size : 1));
    std::memcpy(copy, data, size);
    kd::KDMemoryStream archive(copy, static_cast<KDuint32>(size));
    for (bool apk : {false, true})
    {
        kd::ZipArchive zip;
        if (!zip.Open(&archive, "fuzz", apk))
            continue;
        zip.LowerBound("res/");
        for (const kd::ZipEntry& entry : zip.Entries())
        {
            if (zip.Find(entry.name.c_str()) == nullptr)
                __builtin_trap();
            zip.DataOffset(entry);
            kdFree(zip.Extract(entry));
        }
    }
    archive.Close();
    return 0;
}
