#pragma once

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Render/Texture.h"

#include <cstdint>
#include <string>

namespace render
{

// Image files decoded by DevIL from memory: RGBA delivered as BGRA, hit mask from alpha >= 50.
class ImageDataDevil : public ImageData
{
public:
    ImageDataDevil() = default;
    ~ImageDataDevil() override;

    CVResultEnum Load(base::Stream* stream, const std::wstring& extension) override;
    CVResultEnum CopyPixels(uint32_t pitch, uint32_t reserved, uint8_t* destination, base::BitArray* hitMask,
                            uint32_t* compressedSize) override;
    // Why the last Load failed; empty after a success.
    const std::string& GetFault() const { return m_fault; }

private:
    void FreeImage();

    base::Stream* m_stream = nullptr;
    std::wstring m_extension;
    std::string m_fault;
    bool m_flipRows = false;
    const uint8_t* m_pixels = nullptr;
    uint32_t m_imageId = 0;
};

// Pixels a decoded layered image holds in memory: 32-bit words (A in the top byte), copied as they
// are; hit mask from alpha >= 10.
class ImageDataRaw : public ImageData
{
public:
    explicit ImageDataRaw(const base::ImageInfo& info) : m_info(info) {}

    CVResultEnum Load(base::Stream* stream, const std::wstring& extension) override;
    CVResultEnum CopyPixels(uint32_t pitch, uint32_t reserved, uint8_t* destination, base::BitArray* hitMask,
                            uint32_t* compressedSize) override;

private:
    base::ImageInfo m_info;
    base::Stream* m_stream = nullptr;
    int32_t m_unused = 0;
};

// Picks and runs the decoder for a texture's pixels.
// Only the renderer's texture loading calls it, on the main thread.
class ImageLoader : public base::Singletone<ImageLoader>
{
public:
    ImageLoader() = default;
    ~ImageLoader() override;

    // A decoder (owned by the caller) that has loaded the stream, or null: no extension, no decoder
    // for the extension, or a decode that failed; then fault (when given) says which. In-memory
    // layers take the raw decoder whatever the extension.
    ImageData* Load(base::Stream* stream, const wchar_t* extension, const base::ImageInfo* info,
                    std::string* fault = nullptr);

    // The decoder chosen for an extension: '.' and bmp, dds, gif, jpg, png or tga, compared
    // case-sensitively on the first four characters only.
    static bool IsDevilExtension(const wchar_t* extension);
};

} // namespace render
