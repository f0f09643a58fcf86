#pragma once

#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Stream.h"

#include <cstdint>
#include <string>

namespace render
{

class Render;

enum EImageDataType : uint32_t
{
    IMAGE_DATA_BGRA = 0,
    IMAGE_DATA_DXT1 = 1,
    IMAGE_DATA_DXT3 = 2,
    IMAGE_DATA_DXT5 = 3,
};

// A decoded image that a texture is filled from; the decoders derive from it.
class ImageData
{
public:
    virtual ~ImageData() = default;
    virtual CVResultEnum Load(base::Stream* stream, const std::wstring& extension) = 0;
    // Writes the pixels top row first, one row every pitch bytes, and sets the mask bit of every
    // visible pixel; compressed types store the size of their data.
    virtual CVResultEnum CopyPixels(uint32_t pitch, uint32_t reserved, uint8_t* destination,
                                    base::BitArray* hitMask, uint32_t* compressedSize) = 0;
    virtual uint32_t GetMinBufferSize() { return uint32_t(m_width) * uint32_t(m_height) * 4; }

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetBytesPerPixel() const { return m_bytesPerPixel; }
    uint32_t GetType() const { return m_type; }

protected:
    int32_t m_unused0 = 1;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bytesPerPixel = 0;
    int32_t m_unused1 = 1;
    std::string m_unused2;
    int32_t m_unused3 = 0;
    uint32_t m_type = IMAGE_DATA_BGRA;
};

// Pixels on the graphics device. Registered with its renderer for its whole life.
class Texture
{
public:
    explicit Texture(Render* render);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    virtual CVResultEnum CreateFromImageData(ImageData* data) = 0;
    virtual CVResultEnum CreateRenderTarget(int32_t width, int32_t height) = 0;
    virtual CVResultEnum CreateDynamic(int32_t width, int32_t height) = 0;
    virtual bool IsPointVisible(int32_t x, int32_t y) = 0;
    virtual CVResultEnum Restore() = 0;
    virtual CVResultEnum Invalidate() = 0;
    virtual bool IsDynamicTextureLockable() = 0;
    virtual CVResultEnum Lock(int32_t* reserved, int32_t* pitch, void** pixels) = 0;
    virtual CVResultEnum UnLock() = 0;
    // Replaces every pixel of a dynamic texture: width x height pixels, bytes B, G, R, A.
    virtual CVResultEnum Update(const void* pixels) = 0;

    Render* GetRender() const { return m_render; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // Every pixel fully opaque: such a picture draws the same with blending off.
    bool IsOpaque() const { return m_opaque; }

protected:
    Render* m_render;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_opaque = false;
};

} // namespace render
