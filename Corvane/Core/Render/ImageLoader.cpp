/*
 * Turns image bytes into 32-bit pixels with alpha in the top byte, plus an optional hit mask of
 * one bit per pixel. ImageLoader::Load picks a decoder, which then works in two steps: its own
 * Load, then CopyPixels into the caller's memory. The DevIL decoder reads and decodes the whole
 * file in Load and swaps the channels while copying. The raw one only notes the size in Load and
 * reads its rows in CopyPixels, so the stream must live until then. DevIL's state is global: the
 * first DevIL load starts it and the ImageLoader destructor shuts it down.
 */
#include "Corvane/Core/Render/ImageLoader.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/ImageCheck.h"

#include <IL/il.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One entry gives both the type DevIL decodes as and the type the soundness check walks, so the
// two cannot disagree about a file.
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
    // ".pngx" matches ".png", while ".jpeg" does not match ".jpg" because the fourth characters
    // differ. A shorter string such as ".pn" fails at its terminator.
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

// DevIL reads memory one byte at a time; through these callbacks it reads a file held in memory
// with memcpy, as fread would. Only one load runs at a time: DevIL's state is global.
struct MemoryFile
{
    const uint8_t* data;
    size_t size;
    // Stays between 0 and size: the reads stop at the end and SeekTo refuses anything outside, so
    // size - at in ReadItems cannot wrap.
    size_t at;
};

MemoryFile* AsFile(ILHANDLE handle)
{
    return static_cast<MemoryFile*>(handle);
}

ILHANDLE ILAPIENTRY OpenNothing(ILconst_string)
{
    return nullptr;
}

void ILAPIENTRY CloseNothing(ILHANDLE) {}

ILboolean ILAPIENTRY AtEnd(ILHANDLE handle)
{
    return AsFile(handle)->at >= AsFile(handle)->size;
}

ILint ILAPIENTRY ReadByte(ILHANDLE handle)
{
    MemoryFile* f = AsFile(handle);
    return f->at < f->size ? ILint(f->data[f->at++]) : IL_EOF;
}

// Whole items, as fread counts them.
ILint ILAPIENTRY ReadItems(void* buffer, ILuint size, ILuint count, ILHANDLE handle)
{
    MemoryFile* f = AsFile(handle);
    if (size == 0)
        return 0;
    // A partial item is left unread: with 18 bytes remaining, a request for ten items of 4 bytes
    // copies four items, moves 16 bytes on and returns 4.
    const size_t items = std::min<size_t>(count, (f->size - f->at) / size);
    if (items == 0)
        return 0;
    std::memcpy(buffer, f->data + f->at, items * size);
    f->at += items * size;
    return ILint(items);
}

ILint ILAPIENTRY SeekTo(ILHANDLE handle, ILint offset, ILint origin)
{
    MemoryFile* f = AsFile(handle);
    // Any origin other than set or current counts from the end, so offset -10 there lands ten
    // bytes before it. A target equal to size is allowed; a refused seek leaves the position
    // alone.
    const int64_t base = origin == IL_SEEK_SET ? 0 : origin == IL_SEEK_CUR ? int64_t(f->at) : int64_t(f->size);
    const int64_t to = base + offset;
    if (to < 0 || to > int64_t(f->size))
        return -1;
    f->at = size_t(to);
    return 0;
}

ILint ILAPIENTRY Tell(ILHANDLE handle)
{
    return ILint(AsFile(handle)->at);
}

ILboolean LoadFromMemory(ILenum type, const uint8_t* data, size_t size)
{
    // The handle DevIL gets is this local, valid only until ilLoadF returns. ilResetRead then
    // takes the callbacks out again, whether or not the load succeeded.
    MemoryFile file{data, size, 0};
    ilSetRead(OpenNothing, CloseNothing, AtEnd, ReadByte, ReadItems, SeekTo, Tell);
    const ILboolean loaded = ilLoadF(type, &file);
    ilResetRead();
    return loaded;
}

// The hit mask's bits in pixel order, written a byte at a time.
class MaskWriter
{
public:
    explicit MaskWriter(uint8_t* bytes) : m_bytes(bytes) {}
    // Stores what is left of an incomplete byte. With three bits pending, bits 0 to 2 are replaced
    // and bits 3 to 7 stay as they were.
    ~MaskWriter()
    {
        // The last byte keeps its bits beyond the ones written.
        if (m_used)
            m_bytes[m_byte] = uint8_t((m_bytes[m_byte] & (0xFFu << m_used)) | m_bits);
    }
    // The low count (at most 8) bits, first pixel lowest.
    void Put(uint32_t bits, uint32_t count)
    {
        // At most seven bits wait between calls, so eight more always fit. With three waiting, Put
        // of eight stores one byte and keeps three. Bits above count must be zero, or they would
        // spill into the following pixels.
        m_bits |= bits << m_used;
        m_used += count;
        if (m_used >= 8)
        {
            m_bytes[m_byte++] = uint8_t(m_bits);
            m_bits >>= 8;
            m_used -= 8;
        }
    }

private:
    uint8_t* m_bytes;
    size_t m_byte = 0;
    uint32_t m_bits = 0;
    uint32_t m_used = 0;
};


// DevIL converts a colour-index image by looking each index up in its palette unchecked: a GIF
// whose background index or pixels lie past its colour table would read past the palette.
bool IndicesInsidePalette()
{
    if (ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX)
        return true;
    const ILint colours = ilGetInteger(IL_PALETTE_NUM_COLS);
    const ILubyte* indices = ilGetData();
    const ILint count = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
    // The scan below reads one byte per index, so any other index size is refused rather than
    // misread.
    if (ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) != 1 || !indices || count < 0)
        return false;
    // With 16 colours, index 15 passes and 16 refuses the image; with an empty palette the first
    // index already does.
    for (ILint i = 0; i < count; ++i)
        if (indices[i] >= colours)
            return false;
    return true;
}

constexpr uint8_t kDevilVisibleAlpha = 50;

// RGBA pixels to BGRA, and their alpha test into the mask. Eight pixels at a time where SSE2 is
// there: the swap and the test are then a few instructions per pixel.
void CopyRowSwappingRedAndBlue(const uint8_t* src, uint8_t* dst, uint32_t width, MaskWriter* mask)
{
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u)), redBlue = _mm_set1_epi32(0x00FF00FF);
    const __m128i visible = _mm_set1_epi8(char(kDevilVisibleAlpha));
    for (; x + 8 <= width; x += 8)
    {
        uint32_t bits = 0;
        for (uint32_t half = 0; half < 2; ++half)
        {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * (x + 4 * half)));
            const __m128i rb = _mm_and_si128(p, redBlue);
            // Green and alpha stay in place while red and blue trade 16-bit halves: 0x80112233
            // becomes 0x80332211.
            const __m128i swapped = _mm_or_si128(_mm_and_si128(p, greenAlpha),
                                                 _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * (x + 4 * half)), swapped);
            // Bytes at or above the threshold equal their maximum with it; the alpha bytes are 3, 7, 11, 15.
            const uint32_t atLeast = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(p, visible), p)));
            // Shifts of 3, 6, 9 and 12 bring the four alpha results down to bits 0 to 3. The
            // second half goes to bits 4 to 7, so the lowest bit is the leftmost pixel.
            bits |= ((atLeast >> 3 & 1) | (atLeast >> 6 & 2) | (atLeast >> 9 & 4) | (atLeast >> 12 & 8)) << 4 * half;
        }
        if (mask)
            mask->Put(bits, 8);
    }
#endif
    // Finishes the pixels that do not fill a group of eight, or the whole row without SSE2. A
    // width of 13 leaves five, whose mask bits wait in the writer for the next row, since mask
    // rows are not padded to bytes.
    for (; x < width; ++x)
    {
        uint32_t p;
        std::memcpy(&p, src + 4 * x, 4);
        const uint32_t swapped = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
        std::memcpy(dst + 4 * x, &swapped, 4);
        if (mask)
            mask->Put(src[4 * x + 3] >= kDevilVisibleAlpha, 1);
    }
}
// Alpha is the top byte, so one comparison of the whole word tests it whatever the colours:
// 0x0A000000 is visible, 0x09FFFFFF is not.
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
    // The pixels lie inside DevIL's image and end with it.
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
    // The DevIL calls that follow act on the bound image, so this comes before loading and
    // querying.
    ilBindImage(m_imageId);

    // The check and the decoder both get the count really read, so a stream that delivers less
    // than its size is judged by the bytes that came.
    std::vector<uint8_t> file(stream->GetSize());
    const uint32_t got = file.empty() ? 0 : stream->Read(file.data(), uint32_t(file.size()));

    const ExtensionType* type = FindType(m_extension.c_str());
    CVResultEnum result = CV_FAIL;
    const char* unsound = FindImageFileFault(type ? type->type : EImageFileType::Unknown, file.data(), got);
    ILenum devilError = IL_NO_ERROR;
    // ilGetError removes the error it returns, so the code is kept here for the fault message.
    auto devilOk = [&devilError]
    {
        devilError = ilGetError();
        return devilError == IL_NO_ERROR;
    };
    // Starts true so that a failure before the palette test is not reported as a palette fault.
    bool indicesInside = true;
    // The order matters: the header check runs before DevIL sees a byte, and the palette test
    // before ilConvertImage uses the indices.
    if (!unsound && LoadFromMemory(type ? type->devil : IL_TYPE_UNKNOWN, file.data(), got) && devilOk() &&
        (indicesInside = IndicesInsidePalette()) && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) && devilOk())
    {
        m_width = ilGetInteger(IL_IMAGE_WIDTH);
        m_height = ilGetInteger(IL_IMAGE_HEIGHT);
        m_bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
        m_flipRows = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
        // Not a copy: the image must stay undeleted until CopyPixels has read it.
        m_pixels = ilGetData();
        result = devilOk() ? CV_OK : CV_FAIL;
    }
    else if (!unsound && devilError == IL_NO_ERROR)
        devilOk(); // the call that answered false left its error
    // Anything DevIL could not turn into RGBA bytes is not an image: report it as a size of 0.
    if (result != CV_OK || !m_pixels || m_width <= 0 || m_height <= 0 || m_bytesPerPixel < 3)
    {
        // Empties DevIL's error queue; an error left there would be taken for a failure of the
        // next image.
        while (ilGetError() != IL_NO_ERROR)
        {
        }
        char devil[64];
        std::snprintf(devil, sizeof(devil), "DevIL cannot decode it (DevIL error 0x%04X)", unsigned(devilError));
        // The earliest failed step names the fault. The last text is for a load without errors
        // that still gave no usable size or pixels.
        m_fault = unsound         ? unsound
                  : !indicesInside ? "a colour index lies past the palette"
                  : result != CV_OK ? devil
                                    : "DevIL gives no RGBA pixels for it";
        FreeImage();
        m_width = m_height = m_bytesPerPixel = 0;
        return CV_FAIL;
    }
    return CV_OK;
}

// Works once per Load, since it frees the image at the end; a further call fails. The pitch is in
// bytes and must hold at least four per pixel of width.
CVResultEnum ImageDataDevil::CopyPixels(uint32_t pitch, uint32_t, uint8_t* destination,
                                        base::BitArray* hitMask, uint32_t*)
{
    if (!m_pixels || !destination)
        return CV_FAIL;
    const uint32_t width = uint32_t(m_width);
    const uint32_t height = uint32_t(m_height);
    const uint32_t bpp = uint32_t(m_bytesPerPixel);
    std::optional<MaskWriter> mask;
    // A mask with too few bits is left untouched, and the pixels are still copied.
    if (hitMask && hitMask->GetCount() >= width * height)
        mask.emplace(hitMask->GetBytes());
    for (uint32_t y = 0; y < height; ++y)
    {
        // The output starts with the top row. For a bottom-up image of height 4, row 0 comes from
        // source row 3. Source rows are packed without padding; destination rows are pitch bytes
        // apart.
        const uint8_t* src = m_pixels + size_t(m_flipRows ? height - 1 - y : y) * width * bpp;
        uint8_t* dst = destination + size_t(y) * pitch;
        if (bpp == 4)
        {
            CopyRowSwappingRedAndBlue(src, dst, width, mask ? &*mask : nullptr);
            continue;
        }
        // Without a four-byte pixel there is no alpha to take: the pixels become opaque and all
        // their mask bits are set.
        for (uint32_t x = 0; x < width; ++x, src += bpp, dst += 4)
        {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
        for (uint32_t x = 0; mask && x < width; ++x)
            mask->Put(1, 1);
    }
    // Destroying the writer stores its leftover bits: 5 by 5 pixels fill three bytes and leave one
    // bit.
    mask.reset();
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

// Reads each row straight into the destination from the stream's current position, then tests the
// alpha there. No channel swap is needed, as the words already have the wanted order.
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
        // For a row of 16 bytes with 10 read, two pixels stand, bytes 8 and 9 are cleared and the
        // call fails. Later rows are not touched.
        if (got < rowBytes)
        {
            // The stream ended inside this row: only whole pixels count as written.
            std::memset(dst + whole * 4, 0, got - whole * 4);
            return CV_FAIL;
        }
    }
    return CV_OK;
}

// Delete decoders that still hold an image before this runs, since their destructors call
// ilDeleteImages.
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
    // On failure the decoder is destroyed on return; refuse takes the fault text by value, so the
    // caller's copy outlives it.
    return data->Load(stream, extension) == CV_OK ? data.release() : refuse(data->GetFault());
}

} // namespace render
