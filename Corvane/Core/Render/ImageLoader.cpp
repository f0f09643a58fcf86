#include "Corvane/Core/Render/ImageLoader.h"

#include "Corvane/Core/Render/ImageCheck.h"

#include <IL/il.h>

#include <cstring>
#include <vector>

namespace render
{
namespace
{

struct ExtensionType
{
    const wchar_t* extension;
    ILenum devil;
    EImageFileType type;
};

constexpr ExtensionType kDevilTypes[] = {
    {L".bmp", IL_BMP, EImageFileType::Bmp}, {L".dds", IL_DDS, EImageFileType::Dds},
    {L".gif", IL_GIF, EImageFileType::Gif}, {L".jpg", IL_JPG, EImageFileType::Jpg},
    {L".png", IL_PNG, EImageFileType::Png}, {L".tga", IL_TGA, EImageFileType::Tga},
};

// The type of an extension; only its first four characters count.
const ExtensionType* FindType(const wchar_t* extension)
{
    if (!extension)
        return nullptr;
    for (const ExtensionType& e : kDevilTypes)
        if (std::wcsncmp(extension, e.extension, 4) == 0)
            return &e;
    return nullptr;
}

// DevIL keeps global state; it is set up once for the process and torn down with the loader.
bool g_devilReady = false;

void EnsureDevil()
{
    if (!g_devilReady)
    {
        ilInit();
        g_devilReady = true;
    }
}

// DevIL converts a colour-index image by looking each index up in its palette unchecked: a GIF
// whose background index or pixels lie past its colour table would read past the palette.
bool IndicesInsidePalette()
{
    if (ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX)
        return true;
    const ILint colours = ilGetInteger(IL_PALETTE_NUM_COLS);
    const ILubyte* indices = ilGetData();
    const ILint count = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
    if (ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) != 1 || !indices || count < 0)
        return false;
    for (ILint i = 0; i < count; ++i)
        if (indices[i] >= colours)
            return false;
    return true;
}

constexpr uint8_t kDevilVisibleAlpha = 50;
constexpr uint32_t kRawInvisibleMax = 0x09FFFFFF;

} // namespace

ImageDataDevil::~ImageDataDevil()
{
    FreeImage();
}

void ImageDataDevil::FreeImage()
{
    if (m_imageId != 0)
    {
        ilDeleteImages(1, &m_imageId);
        m_imageId = 0;
    }
    m_pixels = nullptr;
}

CVResultEnum ImageDataDevil::Load(base::Stream* stream, const std::wstring& extension)
{
    EnsureDevil();
    FreeImage();
    m_stream = stream;
    m_extension = extension;
    if (!stream)
        return CV_FAIL;

    ILuint id = 0;
    ilGenImages(1, &id);
    m_imageId = id;
    ilBindImage(m_imageId);

    std::vector<uint8_t> file(stream->GetSize());
    const uint32_t got = file.empty() ? 0 : stream->Read(file.data(), uint32_t(file.size()));

    const ExtensionType* type = FindType(m_extension.c_str());
    CVResultEnum result = CV_FAIL;
    if (IsImageFileSound(type ? type->type : EImageFileType::Unknown, file.data(), got) &&
        ilLoadL(type ? type->devil : IL_TYPE_UNKNOWN, file.data(), got) && ilGetError() == IL_NO_ERROR &&
        IndicesInsidePalette() && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) && ilGetError() == IL_NO_ERROR)
    {
        m_width = ilGetInteger(IL_IMAGE_WIDTH);
        m_height = ilGetInteger(IL_IMAGE_HEIGHT);
        m_bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
        m_flipRows = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
        m_pixels = ilGetData();
        result = ilGetError() == IL_NO_ERROR ? CV_OK : CV_FAIL;
    }
    // Anything DevIL could not turn into RGBA bytes is not an image: report it as a size of 0.
    if (result != CV_OK || !m_pixels || m_width <= 0 || m_height <= 0 || m_bytesPerPixel < 3)
    {
        while (ilGetError() != IL_NO_ERROR)
        {
        }
        FreeImage();
        m_width = m_height = m_bytesPerPixel = 0;
        return CV_FAIL;
    }
    return CV_OK;
}

CVResultEnum ImageDataDevil::CopyPixels(uint32_t pitch, uint32_t, uint8_t* destination,
                                        base::BitArray* hitMask, uint32_t*)
{
    if (!m_pixels || !destination)
        return CV_FAIL;
    const uint32_t width = uint32_t(m_width);
    const uint32_t height = uint32_t(m_height);
    const uint32_t bpp = uint32_t(m_bytesPerPixel);
    const bool hasAlpha = bpp == 4;
    const bool maskFits = hitMask && hitMask->GetCount() >= width * height;
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* src = m_pixels + size_t(m_flipRows ? height - 1 - y : y) * width * bpp;
        uint8_t* dst = destination + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x, src += bpp, dst += 4)
        {
            const uint8_t a = hasAlpha ? src[3] : 255;
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = a;
            if (maskFits)
                hitMask->SetBit(a >= kDevilVisibleAlpha, x + y * width);
        }
    }
    FreeImage();
    return CV_OK;
}

CVResultEnum ImageDataRaw::Load(base::Stream* stream, const std::wstring&)
{
    m_stream = stream;
    m_width = m_info.width;
    m_height = m_info.height;
    m_bytesPerPixel = 4;
    return CV_OK;
}

CVResultEnum ImageDataRaw::CopyPixels(uint32_t pitch, uint32_t, uint8_t* destination, base::BitArray* hitMask,
                                      uint32_t*)
{
    if (!m_stream || !destination || m_width < 0 || m_height < 0)
        return CV_FAIL;
    const uint32_t width = uint32_t(m_width);
    const uint32_t height = uint32_t(m_height);
    const uint32_t rowBytes = width * 4;
    const bool maskFits = hitMask && hitMask->GetCount() >= width * height;
    for (uint32_t y = 0; y < height; ++y)
    {
        uint8_t* dst = destination + size_t(y) * pitch;
        const uint32_t got = m_stream->Read(dst, rowBytes);
        const uint32_t whole = got / 4;
        for (uint32_t x = 0; x < whole && maskFits; ++x)
        {
            uint32_t p;
            std::memcpy(&p, dst + x * 4, 4);
            hitMask->SetBit(p > kRawInvisibleMax, x + y * width);
        }
        if (got < rowBytes)
        {
            // The stream ended inside this row: only whole pixels count as written.
            std::memset(dst + whole * 4, 0, got - whole * 4);
            return CV_FAIL;
        }
    }
    return CV_OK;
}

ImageLoader::~ImageLoader()
{
    if (g_devilReady)
    {
        ilShutDown();
        g_devilReady = false;
    }
}

bool ImageLoader::IsDevilExtension(const wchar_t* extension)
{
    return FindType(extension) != nullptr;
}

ImageData* ImageLoader::Load(base::Stream* stream, const wchar_t* extension, const base::ImageInfo* info)
{
    if (!extension)
        return nullptr;
    ImageData* data = nullptr;
    if (info && info->inMemory)
        data = new ImageDataRaw(*info);
    else if (IsDevilExtension(extension))
        data = new ImageDataDevil;
    else
        return nullptr;
    if (data->Load(stream, extension) != CV_OK)
    {
        delete data;
        return nullptr;
    }
    return data;
}

} // namespace render
