// libFuzzer target: the input is an Ogg Theora file; it is opened and a few frames are decoded and
// converted as the player converts them. Before that every whole Ogg page gets its checksum fixed,
// so that mutations reach the Theora decoder instead of stopping at the Ogg layer; a crashing
// input therefore replays as it is.
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Video/TheoraVideoStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

uint32_t OggCrc(const uint8_t* data, size_t size)
{
    static const auto table = []
    {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

// Page layout: "OggS", version, flags, granule (8), serial (4), sequence (4), checksum (4),
// segment count, the segment table, the body.
void FixPageChecksums(std::vector<uint8_t>& bytes)
{
    constexpr size_t kHeader = 27;
    size_t at = 0;
    while (at + kHeader <= bytes.size())
    {
        uint8_t* page = bytes.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0 || at + kHeader + page[26] > bytes.size())
        {
            ++at;
            continue;
        }
        size_t length = kHeader + page[26];
        for (int s = 0; s < page[26]; ++s)
            length += page[kHeader + s];
        if (at + length > bytes.size())
        {
            ++at;
            continue;
        }
        std::memset(page + 22, 0, 4);
        const uint32_t crc = OggCrc(page, length);
        for (int i = 0; i < 4; ++i)
            page[22 + i] = uint8_t(crc >> (8 * i));
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    FixPageChecksums(bytes);
    video::TheoraVideoStream stream;
    if (stream.Open(new base::MemoryStream(bytes.data(), uint32_t(bytes.size()))) != CV_OK)
        return 0;
    const int width = stream.GetWidth(), height = stream.GetHeight();
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int frame = 0; frame < 4; ++frame)
    {
        bool finished = false;
        stream.DecodeNextFrame(finished);
        if (finished)
            break;
        stream.ConvertToBGRA(width * 4, pixels.data(), width, height);
        // A narrower target with a pitch that is no whole number of pixels.
        stream.ConvertToBGRA((width / 2) * 4 + 3, pixels.data(), width / 2, height / 2);
    }
    return 0;
}
