#pragma once

// An opaque white picture of the given size with every bit of its hit mask set, for benchmarks
// that draw or hit-test many pictures without reading files.

#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Render/Texture.h"

#include <cstring>

class OpaquePixels : public render::ImageData
{
public:
    OpaquePixels(int width, int height)
    {
        m_width = width;
        m_height = height;
        m_bytesPerPixel = 4;
    }
    CVResultEnum Load(base::Stream*, const std::wstring&) override { return CV_OK; }
    CVResultEnum CopyPixels(uint32_t pitch, uint32_t, uint8_t* out, base::BitArray* mask, uint32_t*) override
    {
        for (int y = 0; y < m_height; ++y)
        {
            std::memset(out + size_t(y) * pitch, 0xFF, size_t(m_width) * 4);
            for (int x = 0; x < m_width; ++x)
                mask->SetBit(true, uint32_t(x + y * m_width));
        }
        return CV_OK;
    }
};
