#pragma once

#include "tidelink/kd/KDFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The bytes as a stream of the layer, as a downloaded file would be; null when out of memory.
inline KDFile* FuzzStream(const uint8_t* data, size_t size)
{
    void* copy = kdMalloc(size ? size : 1);
    if (!copy)
        return nullptr;
    if (size)
        std::memcpy(copy, data, size);
    return new kd::KDMemoryStream(copy, static_cast<KDuint32>(size));
}
