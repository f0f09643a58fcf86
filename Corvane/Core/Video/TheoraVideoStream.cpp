/*
 * Pulls Theora packets out of an Ogg byte stream, decodes them and converts the planar result to
 * 32-bit pixels. Data moves in steps: ReadBlock feeds the sync layer, pages go from there to
 * m_theora, and packets from there to the decoder, which leaves its planes in m_picture. Open must
 * succeed before frames can be decoded, and the conversions read whatever picture the last decode
 * left. Close returns all codec records to zero, which the other methods take as "no picture".
 */
#include "Corvane/Core/Video/TheoraVideoStream.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/ImageCheck.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace video
{
namespace
{

constexpr uint32_t kBlockSize = 8192;

// The codec pads the picture to whole 16-pixel blocks; a wider margin only costs memory and time.
constexpr uint32_t kMaxCodedMargin = 16;

// A coded frame the decoder can be given: no larger than a texture, and no larger than the padding
// of its picture. A tiny file could otherwise make the decoder allocate and fill gigabytes.
bool CodedFrameFits(const theora_info& info)
{
    // The margin leaves room for the padding: a 1920 x 1080 picture is coded as 1920 x 1088, and
    // 1088 is within 1080 + 16.
    return info.width <= render::kMaxImageSide && info.height <= render::kMaxImageSide &&
           info.width <= info.frame_width + kMaxCodedMargin && info.height <= info.frame_height + kMaxCodedMargin;
}

// T[i] = (c x (i - 128) + 32768) / 65536 rounded toward minus infinity; all fit 16 bits.
struct ChromaTables
{
    std::array<int16_t, 256> crToRed, crToGreen, cbToGreen, cbToBlue;

    static constexpr std::array<int16_t, 256> Make(int32_t c)
    {
        // The factor c is scaled by 65536, and 32768 adds one half before the shift. For c =
        // 113443, entry 128 is 0, entry 255 is 14440029 >> 16 = 220 and entry 0 is -14487936 >> 16
        // = -222. The products stay well inside 32 bits.
        std::array<int16_t, 256> t{};
        for (int32_t i = 0; i < 256; ++i)
            t[size_t(i)] = int16_t((c * i - (128 * c - 32768)) >> 16);
        return t;
    }
};

// Filled by position, so the order must match the members: Cr to red, Cr to green, Cb to green, Cb
// to blue.
constexpr ChromaTables kTables = {ChromaTables::Make(113443), ChromaTables::Make(45744),
                                  ChromaTables::Make(22020), ChromaTables::Make(113508)};

inline uint32_t Clamp255(int32_t v)
{
    return uint32_t(std::min(std::max(v, 0), 255));
}

inline uint32_t Pixel(int32_t y, int32_t red, int32_t green, int32_t blue)
{
    // Green is subtracted because its table terms are stored with a positive factor. The sums may
    // leave the byte range, as with luma 100 and a red term of 220, so each channel is clamped
    // before it is shifted into place.
    return 0xFF000000u | Clamp255(y + red) << 16 | Clamp255(y - green) << 8 | Clamp255(y + blue);
}

// The chroma terms of a run of chroma samples, looked up once and shared by the pixels (and, for
// 4:2:0, the two rows) that the samples cover.
constexpr int kRunSamples = 256;
// Fill must run before ConvertRun reads the arrays, and its count may not exceed kRunSamples. The
// fixed size lets a run live on the stack whatever the picture width.
struct ChromaRun
{
    alignas(16) int16_t red[kRunSamples];
    alignas(16) int16_t green[kRunSamples];
    alignas(16) int16_t blue[kRunSamples];

    void Fill(const uint8_t* cb, const uint8_t* cr, int count)
    {
        for (int c = 0; c < count; ++c)
        {
            red[c] = kTables.crToRed[cr[c]];
            // Both parts of the green term are summed here, so that a pixel needs one subtraction;
            // the sum still fits 16 bits.
            green[c] = int16_t(kTables.crToGreen[cr[c]] + kTables.cbToGreen[cb[c]]);
            blue[c] = kTables.cbToBlue[cb[c]];
        }
    }
};

// Pixels of one row over a filled run; each chroma sample covers 1 << XShift pixels.
template <int XShift> void ConvertRun(const uint8_t* luma, const ChromaRun& run, uint32_t* out, int count)
{
    int x = 0;
#if defined(__SSE2__)
    // Eight pixels at a time; the saturating pack is the clamp to 0..255.
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi8(char(0xFF));
    for (; x + 8 <= count; x += 8)
    {
        // Loads exactly eight luma bytes, so nothing past count is read, and widens them to 16
        // bits to leave room for negative and large sums.
        const __m128i y =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + x)), zero);
        __m128i red, green, blue;
        if constexpr (XShift == 1)
        {
            red = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run.red + x / 2));
            green = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run.green + x / 2));
            blue = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(run.blue + x / 2));
            // Interleaving a register with itself doubles each sample: a b c d becomes a a b b c c
            // d d, one chroma value for two neighbouring pixels.
            red = _mm_unpacklo_epi16(red, red);
            green = _mm_unpacklo_epi16(green, green);
            blue = _mm_unpacklo_epi16(blue, blue);
        }
        else
        {
            red = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.red + x));
            green = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.green + x));
            blue = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.blue + x));
        }
        const __m128i r = _mm_packus_epi16(_mm_add_epi16(y, red), zero);
        const __m128i g = _mm_packus_epi16(_mm_sub_epi16(y, green), zero);
        const __m128i b = _mm_packus_epi16(_mm_add_epi16(y, blue), zero);
        // Two interleaving steps build the pixels: first the byte pairs B G and R A, then B G R A,
        // which is 0xFFRRGGBB in little-endian memory.
        const __m128i bg = _mm_unpacklo_epi8(b, g), ra = _mm_unpacklo_epi8(r, opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(bg, ra));
    }
#endif
    // Finishes the last pixels of a run, fewer than eight after the SSE2 loop, or does the whole
    // run without SSE2. Both paths must give the same result.
    for (; x < count; ++x)
    {
        const int c = x >> XShift;
        out[x] = Pixel(luma[x], run.red[c], run.green[c], run.blue[c]);
    }
}

// One chroma row and the one or two luma rows it covers.
template <int XShift>
void ConvertRows(const uint8_t* const luma[2], uint32_t* const out[2], int rows, const uint8_t* cb,
                 const uint8_t* cr, int width)
{
    // 512 pixels when chroma is halved, otherwise 256. Each run therefore starts on a whole chroma
    // sample, and c0 below is exact.
    constexpr int kRunPixels = kRunSamples << XShift;
    ChromaRun run;
    for (int x0 = 0; x0 < width; x0 += kRunPixels)
    {
        const int count = std::min(kRunPixels, width - x0);
        const int c0 = x0 >> XShift;
        // Rounded up so that an odd last pixel has its sample: with halved chroma and width 513,
        // the second run has one pixel and (1 + 1) >> 1 = 1 sample.
        run.Fill(cb + c0, cr + c0, (count + (1 << XShift) - 1) >> XShift);
        for (int i = 0; i < rows; ++i)
            ConvertRun<XShift>(luma[i] + x0, run, out[i] + x0, count);
    }
}

int HorizontalShift(theora_pixelformat format)
{
    return format == OC_PF_444 ? 0 : 1;
}

int VerticalShift(theora_pixelformat format)
{
    // Only 4:2:0 halves the chroma rows among the named formats; a value outside them is handled
    // like 4:2:0.
    return format == OC_PF_422 || format == OC_PF_444 ? 0 : 1;
}

} // namespace

void ConvertYCbCrToBGRA(const yuv_buffer& picture, theora_pixelformat format, int pitch, uint32_t* pixels,
                        int width, int height)
{
    if (!picture.y || !picture.u || !picture.v || !pixels || pitch < 4)
        return;
    const ptrdiff_t rowPixels = pitch / 4;
    // The width is limited by the caller, the picture and the row pitch together, so a row never
    // spills into the next. A negative width or height simply makes the loops run zero times.
    const int w = std::min({width, picture.y_width, int(rowPixels)});
    const int h = std::min(height, picture.y_height);
    const int xShift = HorizontalShift(format), yShift = VerticalShift(format);
    for (int r = 0; r < h; r += 1 << yShift)
    {
        const int rows = std::min(1 << yShift, h - r);
        // With an odd height the last step has rows = 1, and both entries then point to the same
        // row. For h = 5 in 4:2:0, the step at r = 4 converts row 4 with chroma row 2.
        const uint8_t* luma[2] = {picture.y + ptrdiff_t(r) * picture.y_stride,
                                  picture.y + ptrdiff_t(r + rows - 1) * picture.y_stride};
        uint32_t* out[2] = {pixels + r * rowPixels, pixels + (r + rows - 1) * rowPixels};
        const ptrdiff_t chromaRow = ptrdiff_t(r >> yShift) * picture.uv_stride;
        if (xShift)
            ConvertRows<1>(luma, out, rows, picture.u + chromaRow, picture.v + chromaRow, w);
        else
            ConvertRows<0>(luma, out, rows, picture.u + chromaRow, picture.v + chromaRow, w);
    }
}

TheoraVideoStream::TheoraVideoStream()
{
    ZeroCodecState();
}

void TheoraVideoStream::ZeroCodecState()
{
    // These are plain C records without constructors. Zeroed, they also serve as answers: a null
    // m_picture.y means no picture, and m_info gives a size of 0 x 0.
    std::memset(&m_theora, 0, sizeof(m_theora));
    std::memset(&m_sync, 0, sizeof(m_sync));
    std::memset(&m_page, 0, sizeof(m_page));
    std::memset(&m_packet, 0, sizeof(m_packet));
    std::memset(&m_comment, 0, sizeof(m_comment));
    std::memset(&m_info, 0, sizeof(m_info));
    std::memset(&m_decoder, 0, sizeof(m_decoder));
    std::memset(&m_picture, 0, sizeof(m_picture));
    m_decoderReady = false;
}

TheoraVideoStream::~TheoraVideoStream()
{
    Close();
}

void TheoraVideoStream::Close()
{
    // The source pointer doubles as the mark that the codec records were initialised, so a second
    // Close does nothing.
    if (!m_source)
        return;
    ogg_stream_clear(&m_theora);
    // A stream that failed in its headers has no decoder to clear.
    if (m_decoderReady)
        theora_clear(&m_decoder);
    theora_comment_clear(&m_comment);
    theora_info_clear(&m_info);
    ogg_sync_clear(&m_sync);
    // Must follow the clear calls, which need the old pointers. It also drops m_picture, whose
    // planes point into memory the decoder has just freed.
    ZeroCodecState();
    delete m_source;
    m_source = nullptr;
}

CVResultEnum TheoraVideoStream::Open(base::Stream* source)
{
    if (!source)
        return CV_FAIL;
    // Runs before m_source is replaced, since it deletes whatever m_source points to. A null
    // source has already returned, leaving a stream that was open untouched.
    Close();
    m_source = source;
    ogg_sync_init(&m_sync);
    theora_comment_init(&m_comment);
    theora_info_init(&m_info);
    return ReadHeaders();
}

bool TheoraVideoStream::ReadBlock()
{
    if (!m_source)
        return false;
    char* buffer = ogg_sync_buffer(&m_sync, kBlockSize);
    if (!buffer)
        return false;
    const uint32_t count = m_source->Read(buffer, kBlockSize);
    // Tells the sync layer how much of the requested room was really filled. A short read still
    // counts as data; only zero bytes mean the end.
    ogg_sync_wrote(&m_sync, long(std::min(count, kBlockSize)));
    return count > 0;
}

bool TheoraVideoStream::DrainPages()
{
    bool any = false;
    // A negative answer means bytes were skipped to find the next page: keep looking.
    for (int got; (got = ogg_sync_pageout(&m_sync, &m_page)) != 0;)
        if (got > 0)
        {
            // The page only points into the sync buffer, so its content must be handed over before
            // the next page or block is fetched.
            ogg_stream_pagein(&m_theora, &m_page); // pages of other streams are refused
            any = true;
        }
    return any;
}

CVResultEnum TheoraVideoStream::ReadHeaders()
{
    if (!ReadBlock())
        return CV_FAIL;

    // Beginning-of-stream pages: the first stream whose first packet is a Theora header is ours.
    int headers = 0;
    for (;;)
    {
        const int got = ogg_sync_pageout(&m_sync, &m_page);
        if (got < 0)
            continue;
        if (got == 0)
        {
            if (!ReadBlock())
                return CV_FAIL;
            continue;
        }
        if (!ogg_page_bos(&m_page))
        {
            // Every beginning-of-stream page precedes the data pages, so no Theora stream follows.
            if (headers == 0)
                return CV_FAIL;
            // This page has already left the sync layer and may hold the next headers, so it is
            // passed on here or it would be lost.
            ogg_stream_pagein(&m_theora, &m_page);
            break;
        }
        ogg_stream_state probe;
        std::memset(&probe, 0, sizeof(probe));
        if (ogg_stream_init(&probe, ogg_page_serialno(&m_page)) != 0)
            return CV_FAIL;
        // Each stream is probed in a state of its own, made with the page's serial number, because
        // its codec is unknown until the first packet is parsed. A refused page is folded into the
        // negative packet answer.
        const int packets =
            ogg_stream_pagein(&probe, &m_page) == 0 ? ogg_stream_packetout(&probe, &m_packet) : -1;
        if (packets < 0)
        {
            ogg_stream_clear(&probe);
            return CV_FAIL;
        }
        // Testing headers first keeps the header parser from touching m_info again once a stream
        // has been chosen, so a second Theora stream is ignored.
        if (headers == 0 && packets == 1 && theora_decode_header(&m_info, &m_comment, &m_packet) >= 0)
        {
            m_theora = probe; // the stream state now owns the probe's buffers
            headers = 1;
            // Checked before theora_decode_init, which allocates frames of this size. On refusal
            // m_theora keeps its buffers until Close.
            if (!CodedFrameFits(m_info))
            {
                CV_LOG_ERROR("Video refused: a coded frame of %u x %u around a picture of %u x %u is larger "
                             "than the decoder takes",
                             m_info.width, m_info.height, m_info.frame_width, m_info.frame_height);
                return CV_FAIL;
            }
        }
        else
            ogg_stream_clear(&probe);
    }

    // The comment and setup headers.
    while (headers < 3)
    {
        // Packets are tried before pages and pages before new blocks, because one page can hold
        // several headers and one header can span pages. Unlike in DecodeNextFrame, a gap is fatal
        // here, as all three headers are needed. Frame packets that follow the last header stay
        // queued in m_theora.
        const int packets = ogg_stream_packetout(&m_theora, &m_packet);
        if (packets < 0)
            return CV_FAIL;
        if (packets > 0)
        {
            if (theora_decode_header(&m_info, &m_comment, &m_packet) < 0)
                return CV_FAIL;
            ++headers;
            continue;
        }
        const int got = ogg_sync_pageout(&m_sync, &m_page);
        if (got > 0)
            ogg_stream_pagein(&m_theora, &m_page);
        else if (got == 0 && !ReadBlock())
            return CV_FAIL;
    }

    // A rate of zero frames would make every frame due at once; such headers are broken.
    if (m_info.fps_numerator == 0 || m_info.fps_denominator == 0)
        return CV_FAIL;
    if (theora_decode_init(&m_decoder, &m_info) != 0)
        return CV_FAIL;
    m_decoderReady = true;
    // Seconds per frame is the inverse of the rate: 25/1 gives 0.04, and 30000/1001 gives about
    // 0.0334.
    m_frameDuration =
        float(double(uint32_t(m_info.fps_denominator)) / double(uint32_t(m_info.fps_numerator)));
    return CV_OK;
}

CVResultEnum TheoraVideoStream::DecodeNextFrame(bool& finished)
{
    finished = false;
    if (m_source && !m_decoderReady)
        Close(); // headers never completed: there is nothing to decode
    if (!m_source)
    {
        finished = true;
        return CV_OK;
    }
    // A negative answer marks a gap in the data; the next call gives the packet after it.
    while (ogg_stream_packetout(&m_theora, &m_packet) <= 0)
    {
        // True means some page arrived, perhaps of another stream, so the packet queue is asked
        // again before more data is read.
        if (DrainPages())
            continue;
        if (!ReadBlock())
        {
            // Closing also discards the last picture, so it must be converted before the call that
            // reports the end.
            Close();
            finished = true;
            return CV_OK;
        }
    }
    // A rejected packet leaves the stream open and finished false, so the caller may go on with
    // the next packet.
    if (theora_decode_packetin(&m_decoder, &m_packet) < 0)
        return CV_FAIL;
    if (theora_decode_YUVout(&m_decoder, &m_picture) != 0)
        return CV_FAIL;
    ++m_decodedFrames;
    return CV_OK;
}

void TheoraVideoStream::ConvertToBGRA(int pitch, uint32_t* pixels) const
{
    // Without a picture both sizes are 0 and the planes are null, so the conversion writes
    // nothing.
    ConvertToBGRA(pitch, pixels, m_picture.y_width, m_picture.y_height);
}

void TheoraVideoStream::ConvertToBGRA(int pitch, uint32_t* pixels, int width, int height) const
{
    ConvertYCbCrToBGRA(m_picture, m_info.pixelformat, pitch, pixels, width, height);
}

void TheoraVideoStream::ConvertToBGRAWithAlpha(const TheoraVideoStream& alpha, uint32_t* pixels) const
{
    if (!HasPicture() || !pixels)
        return;
    const int width = m_picture.y_width, height = m_picture.y_height;
    // Writes the colours with alpha 255; the loop below then replaces only the top byte. The
    // buffer must hold width x height pixels.
    ConvertToBGRA(width * 4, pixels);

    static const std::array<uint32_t, 256> kAlpha = []
    {
        std::array<uint32_t, 256> t{};
        // Luma 20 and below gives 0, 120 gives 110, and 252 or more reaches 255. The matte thus
        // becomes fully clear and fully opaque slightly inside the luma range.
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = Clamp255(int32_t(double(i - 20) * 1.1)) << 24;
        return t;
    }();
    const yuv_buffer& matte = alpha.m_picture;
    // A smaller matte covers only the top-left part; outside it, or without any matte picture,
    // alpha becomes 0.
    const int mw = matte.y ? std::min(width, matte.y_width) : 0;
    const int mh = matte.y ? std::min(height, matte.y_height) : 0;
    for (int r = 0; r < height; ++r)
    {
        uint32_t* out = pixels + ptrdiff_t(r) * width;
        const uint8_t* luma = r < mh ? matte.y + ptrdiff_t(r) * matte.y_stride : nullptr;
        for (int x = 0; x < width; ++x)
            out[x] = (out[x] & 0x00FFFFFFu) | (luma && x < mw ? kAlpha[luma[x]] : 0u);
    }
}

void TheoraVideoStream::CopyPlanes(int pitch, uint32_t* pixels) const
{
    if (!HasPicture() || !pixels || pitch < 4)
        return;
    const ptrdiff_t rowPixels = pitch / 4;
    // Only the width is clipped to the pitch, so the buffer must have a row for every picture row.
    const int width = std::min(m_picture.y_width, int(rowPixels)), height = m_picture.y_height;
    for (int r = 0; r < height; ++r)
    {
        const uint8_t* luma = m_picture.y + ptrdiff_t(r) * m_picture.y_stride;
        uint32_t* out = pixels + r * rowPixels;
        // The plain assignment clears the upper bytes, which lets the chroma pass below OR its
        // values in; the luma pass must therefore come first.
        for (int x = 0; x < width; ++x)
            out[x] = luma[x];
    }
    const int xShift = HorizontalShift(m_info.pixelformat), yShift = VerticalShift(m_info.pixelformat);
    for (int r = 0; r << yShift < height && r < m_picture.uv_height; ++r)
    {
        const uint8_t* cb = m_picture.u + ptrdiff_t(r) * m_picture.uv_stride;
        const uint8_t* cr = m_picture.v + ptrdiff_t(r) * m_picture.uv_stride;
        uint32_t* out = pixels + (r << yShift) * rowPixels;
        // In 4:2:0, sample 3 of chroma row 2 lands in pixel 6 of row 4. The shifted index is
        // tested against the clipped width, so no sample is written outside the row.
        for (int c = 0; c << xShift < width && c < m_picture.uv_width; ++c)
            out[c << xShift] |= uint32_t(cb[c]) << 8 | uint32_t(cr[c]) << 16;
    }
}

void TheoraVideoStream::ReportColorspace() const
{
    // Logging only: the conversion factors are the same for every colour space.
    switch (m_info.colorspace)
    {
    case OC_CS_UNSPECIFIED:
        break;
    case OC_CS_ITU_REC_470M:
        CV_LOG("Encoder specified ITU Rec 470M (NTSC) color.\n");
        break;
    case OC_CS_ITU_REC_470BG:
        CV_LOG("Encoder specified ITU Rec 470BG (PAL) color.\n");
        break;
    default:
        CV_LOG("Warning: encoder specified unknown colorspace.\n");
        break;
    }
}

void TheoraVideoStream::DumpComments() const
{
    CV_LOG("Encoded by %s\n",
           base::StringToWString(m_comment.vendor ? m_comment.vendor : "", base::STRING_MODE_UTF8));
    for (int i = 0; i < m_comment.comments; ++i)
    {
        const char* text = m_comment.user_comments ? m_comment.user_comments[i] : nullptr;
        // Comment texts are counted by the stored length rather than by a terminator, and a
        // negative length is taken as 0.
        const int length = m_comment.comment_lengths ? m_comment.comment_lengths[i] : 0;
        if (text)
            CV_LOG("%s\n", base::StringToWString(std::string(text, size_t(std::max(length, 0))),
                                                 base::STRING_MODE_UTF8));
    }
}

} // namespace video
