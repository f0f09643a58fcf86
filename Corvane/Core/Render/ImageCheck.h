#pragma once

#include <cstddef>
#include <cstdint>

namespace render
{

enum class EImageFileType
{
    Unknown,
    Bmp,
    Dds,
    Gif,
    Jpg,
    Png,
    Tga,
};

// DevIL 1.7.8 hangs on truncated PNG chunks, reads out of bounds on DDS, GIF and BMP headers that
// declare more than the file holds, and allocates whatever size a TGA or JPEG header declares. These
// checks walk the headers and chunk structure first and refuse what DevIL could not read safely.
bool IsImageFileSound(EImageFileType type, const uint8_t* data, size_t size);
// Why such a file is refused, in a few words; null when it is sound.
const char* FindImageFileFault(EImageFileType type, const uint8_t* data, size_t size);

// The largest side and pixel count a texture may have.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t(8192) * 8192;

} // namespace render
