// libFuzzer target for the platform layer's image API: the input is a picture file, read through a
// memory stream the way the library reads downloaded pictures (the header query, then the pixels
// converted to RGBA), with every query on what comes back.
#include "tidelink/kd/KDImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

KDFile* Stream(const uint8_t* data, size_t size)
{
    void* copy = size ? kdMalloc(size) : nullptr;
    if (copy)
        std::memcpy(copy, data, size);
    return new kd::KDMemoryStream(copy, static_cast<KDuint32>(size));
}

// Reads every byte the image reports, so a size that lies shows under the sanitizer.
void Touch(KDImageATX* image)
{
    static const KDint kAttributes[] = {KD_IMAGE_WIDTH_ATX,  KD_IMAGE_HEIGHT_ATX,   KD_IMAGE_FORMAT_ATX,
                                        KD_IMAGE_STRIDE_ATX, KD_IMAGE_BITSPERPIXEL_ATX, KD_IMAGE_LEVELS_ATX,
                                        KD_IMAGE_DATASIZE_ATX, KD_IMAGE_ALPHA_ATX};
    // Unsigned: the sizes an input states may add up past the int range.
    KDuint sum = 0;
    for (KDint attribute : kAttributes)
        sum += static_cast<KDuint>(kdGetImageLevelIntATX(image, attribute, 1));
    const KDint levels = kdGetImageIntATX(image, KD_IMAGE_LEVELS_ATX);
    sum += static_cast<KDuint>(kdGetImageLevelIntATX(image, KD_IMAGE_BUFFEROFFSET_ATX, levels));
    const auto* pixels = static_cast<const uint8_t*>(kdGetImagePointerATX(image, KD_IMAGE_POINTER_BUFFER_ATX));
    const KDint size = kdGetImageIntATX(image, KD_IMAGE_DATASIZE_ATX);
    if (pixels)
        for (KDint i = 0; i < size; ++i)
            sum += pixels[i];
    volatile KDuint sink = sum;
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KDFile* file = Stream(data, size);
    if (KDImageATX* info = kdGetImageInfoFromStreamATX(file))
    {
        Touch(info);
        kdFreeImageATX(info);
    }
    kdFseek(file, 0, KD_SEEK_SET);
    if (KDImageATX* image = kdGetImageFromStreamATX(file, 0, 0))
    {
        Touch(image);
        if (KDImageATX* rgba = kdConvertImageATX(image, KD_IMAGE_FORMAT_RGBA8888_ATX))
        {
            Touch(rgba);
            kdFreeImageATX(rgba);
        }
    }
    kdFclose(file);
    return 0;
}
