// libFuzzer target for the library's readers of what the service sends. The first byte picks the
// reader: 0 a downloaded key=value file, 1 the JSON scanner (and the date parser on each value),
// 2 the date parser alone, 3 a site list.
#include "FuzzStream.h"

#include "tidelink/Config.h"
#include "tidelink/Json.h"
#include "tidelink/SiteList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{

void ConfigFile(const uint8_t* data, size_t size)
{
    if (KDFile* stream = FuzzStream(data, size))
    {
        tidelink::ConfigMap map;
        tidelink::ReadConfigStream(stream, map, "de_DE", tidelink::EConfigSource::Downloaded);
        kdFclose(stream);
    }
}

void SiteList(const uint8_t* data, size_t size)
{
    if (KDFile* stream = FuzzStream(data, size))
    {
        tidelink::CSiteList list("cache/tidelink.new/", false);
        if (list.Read(stream, "tidelink", "fuzz", 200))
            list.Revision();
        kdFclose(stream);
    }
}

void Json(const uint8_t* data, size_t size)
{
    tidelink::ConfigMap map;
    if (!tidelink::ParseJsonObject(reinterpret_cast<const char*>(data), size, map))
        return;
    for (const auto& [key, value] : map)
        tidelink::ParseDate(value.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 4;
    ++data;
    --size;
    if (kind == 0)
        ConfigFile(data, size);
    else if (kind == 1)
        Json(data, size);
    else if (kind == 2)
        tidelink::ParseDate(std::string(reinterpret_cast<const char*>(data), size).c_str());
    else
        SiteList(data, size);
    return 0;
}
