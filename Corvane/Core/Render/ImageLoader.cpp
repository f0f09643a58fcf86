#include "Corvane/Core/Render/ImageLoader.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/ImageCheck.h"

#include <IL/il.h>

#include <cstdio>
#include <cstring>
#include <memory>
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
    m_fault.clear();
    if (!stream)
    {
        m_fault = "no data";
        return CV_FAIL;
    }

    ILuint id = 0;
    ilGenImages(1, &id);
    m_imageId = id;
    ilBindImage(m_imageId);

    std::vector<uint8_t> file(stream->GetSize());
    const uint32_t got = file.empty() ? 0 : stream->Read(file.data(), uint32_t(file.size()));

    const ExtensionType* type = FindType(m_extension.c_str());
    CVResultEnum result = CV_FAIL;
    const char* unsound = FindImageFileFault(type ? type->type : EImageFileType::Unknown, file.data(), got);
    ILenum devilError = IL_NO_ERROR;
    auto devilOk = [&devilError]
    {
        devilError = ilGetError();
        return devilError == IL_NO_ERROR;
    };
    if (!unsound && ilLoadL(type ? type->devil : IL_TYPE_UNKNOWN, file.data(), got) && devilOk() &&
        ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) && devilOk())
    {
        m_width = ilGetInteger(IL_IMAGE_WIDTH);
        m_height = ilGetInteger(IL_IMAGE_HEIGHT);
        m_bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
        m_flipRows = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
        m_pixels = ilGetData();
        result = devilOk() ? CV_OK : CV_FAIL;
    }
    else if (!unsound && devilError == IL_NO_ERROR)
        devilOk(); // the call that answered false left its error
    // Anything DevIL could not turn into RGBA bytes is not an image: report it as a size of 0.
    if (result != CV_OK || !m_pixels || m_width <= 0 || m_height <= 0 || m_bytesPerPixel < 3)
    {
        while (ilGetError() != IL_NO_ERROR)
        {
        }
        char devil[64];
        std::snprintf(devil, sizeof(devil), "DevIL cannot decode it (DevIL error 0x%04X)", unsigned(devilError));
        m_fault = unsound ? unsound : result != CV_OK ? devil : "DevIL gives no RGBA pixels for it";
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

ImageData* ImageLoader::Load(base::Stream* stream, const wchar_t* extension, const base::ImageInfo* info,
                             std::string* fault)
{
    auto refuse = [fault](std::string why) -> ImageData*
    {
        if (fault)
            *fault = std::move(why);
        return nullptr;
    };
    if (!extension)
        return refuse("no file extension");
    if (info && info->inMemory)
    {
        auto data = std::make_unique<ImageDataRaw>(*info);
        return data->Load(stream, extension) == CV_OK ? data.release() : refuse("no pixels");
    }
    if (!IsDevilExtension(extension))
        return refuse("no decoder for the extension '" + base::WStringToString(extension, base::STRING_MODE_UTF8) +
                      "'");
    auto data = std::make_unique<ImageDataDevil>();
    return data->Load(stream, extension) == CV_OK ? data.release() : refuse(data->GetFault());
}

} // namespace render
