// libFuzzer target: the image checker in front of DevIL. The first byte picks the extension the
// file is loaded under (bmp, dds, gif, jpg, png, tga), the rest is the file; whatever the checker
// lets through is decoded by DevIL and copied out with its hit mask, as a texture load does.
#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Render/ImageLoader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const wchar_t* const kExtensions[] = {L".bmp", L".dds", L".gif", L".jpg", L".png", L".tga"};
    if (size == 0)
        return 0;
    const wchar_t* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
    base::MemoryStream stream(data + 1, uint32_t(size - 1));
    render::ImageDataDevil image;
    if (image.Load(&stream, extension) != CV_OK)
        return 0;
    const uint32_t pixels = uint32_t(image.GetWidth()) * uint32_t(image.GetHeight());
    std::vector<uint8_t> destination(image.GetMinBufferSize());
    base::BitArray mask(pixels);
    image.CopyPixels(uint32_t(image.GetWidth()) * 4, 0, destination.data(), &mask, nullptr);
    return 0;
}
