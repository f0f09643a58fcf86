// libFuzzer target for the platform layer's readers of downloaded data. The first byte picks the
// reader: 0 the PNG reader, 1 the JPEG decoder (header, scan and conversion), 2 the formatted
// input over the text (the date format the library reads, and one of every conversion kind).
#include "tidelink/kd/JpegDecoder.h"
#include "tidelink/kd/KDFormat.h"
#include "tidelink/kd/PngReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

void Png(const uint8_t* data, size_t size)
{
    kd::PngMemorySource source{data, size};
    kd::PngReader reader;
    if (reader.Open(kd::PngMemorySource::Read, &source) != 0)
        return;
    const uint64_t bytes = uint64_t(reader.Stride()) * reader.Height();
    if (bytes > (uint64_t(64) << 20))
    {
        uint8_t unused;
        reader.Decode(&unused); // must refuse before writing
        return;
    }
    std::vector<uint8_t> out(bytes);
    reader.Decode(out.data());
}

void Jpeg(const uint8_t* data, size_t size)
{
    kd::JpegDecoder decoder;
    decoder.Decode(data, size);
    if (decoder.IsDecoded())
        decoder.GetImage(nullptr);
}

void Text(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    unsigned v[6];
    kdSscanfKHR(text.c_str(), "%u/%u/%u %u:%u:%u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    int i = 0;
    double d = 0;
    char word[16];
    char set[16];
    char c[4];
    void* p = nullptr;
    int n = 0;
    kdSscanfKHR(text.c_str(), "%i %lf %15s %15[^:[:digit:]] %4c %p %#x%n", &i, &d, word, set, c, &p, &i, &n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3)
    {
    case 0: Png(data + 1, size - 1); break;
    case 1: Jpeg(data + 1, size - 1); break;
    default: Text(data + 1, size - 1); break;
    }
    return 0;
}
