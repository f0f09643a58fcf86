/*
 * Decodes a JPEG thumbnail out of a PSD stream into 32-bit pixels by pushing it through libjpeg in
 * small chunks. DecodeJpegThumbnail reads a chunk and hands it to JpegFeed, which arms the error
 * jump; FeedChunk buffers the bytes and calls Decode until it finishes, fails or needs more input.
 * All progress lives in one heap-allocated JpegLoader, so decoding resumes where the last chunk
 * ran out. JpegLoaderInit must succeed before the first feed, and JpegLoaderFree releases whatever
 * was set up by then.
 */
#include "Corvane/Core/Psd/PsdThumbnail.h"

#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

namespace psd
{

namespace
{

constexpr size_t CHUNK_SIZE = 4096;
constexpr size_t SOURCE_BUFFER_SIZE = 32768;

// pub has to stay the first member: libjpeg knows only a pointer to it, and JpegErrorExit casts
// that pointer back to reach jump.
struct JpegError
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Bytes are pushed in chunk by chunk; libjpeg suspends whenever the buffered ones run out.
struct JpegSource
{
    // First member for the same reason as in JpegError: the callbacks cast cinfo->src back to
    // JpegSource.
    jpeg_source_mgr pub;
    // Bytes libjpeg wants skipped that had not arrived yet; FeedChunk takes them off the following
    // chunks.
    size_t skipPending;
    JOCTET buffer[SOURCE_BUFFER_SIZE];
};

// Created with value initialisation, which zeroes all of it. Decode and JpegLoaderFree rely on
// that: the flags start false, and image and source start null.
struct JpegLoader
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    JpegSource* source;
    bool created;
    bool started;
    bool headerRead;
    bool sourceInitialised;
    bool inOutputPass;
    bool finalPassDone;
    int lastOutputScan;
    uint8_t* image;
    uint32_t width;
    uint32_t height;
    int channels;
    size_t stride;
    uint32_t writeRow;
    uint32_t rowsReached; // rows any pass has written; the others stay 0
};

// libjpeg requires that error_exit does not return, so control jumps to the setjmp armed last, in
// JpegLoaderInit or JpegFeed. The frames jumped over run no destructors, so code called from there
// must not hold objects that need one.
void JpegErrorExit(j_common_ptr cinfo)
{
    // The decoder writes no messages; the failure shows as -401.
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegSilent(j_common_ptr) {}

void JpegInitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<JpegSource*>(cinfo->src)->skipPending = 0;
}

// Returning FALSE tells libjpeg to suspend: the call in progress reports that it lacks data and
// can be repeated once FeedChunk has added bytes.
boolean JpegFillInputBuffer(j_decompress_ptr)
{
    return FALSE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    // Only buffered bytes can be dropped now. With 300 in the buffer and n = 1000, 300 go at once
    // and 700 are added to skipPending.
    const size_t dropped = std::min<size_t>(size_t(n), src->pub.bytes_in_buffer);
    src->pub.next_input_byte += dropped;
    src->pub.bytes_in_buffer -= dropped;
    src->skipPending += size_t(n) - dropped;
}

void JpegTermSource(j_decompress_ptr) {}

// Accepts a loader at any stage of its setup, including null. created guards the libjpeg part,
// because there is nothing to destroy until jpeg_create_decompress has returned.
void JpegLoaderFree(JpegLoader* loader)
{
    if (!loader)
        return;
    std::free(loader->image);
    if (loader->created)
        jpeg_destroy_decompress(&loader->cinfo);
    delete loader->source;
    delete loader;
}

// Turns the rows just read into 3 or 4 bytes per pixel in place.
bool ConvertRows(JpegLoader& l, uint8_t* first, JDIMENSION count)
{
    const uint32_t w = l.width;
    for (JDIMENSION r = 0; r < count; ++r)
    {
        uint8_t* row = first + size_t(r) * l.stride;
        switch (l.cinfo.out_color_space)
        {
        case JCS_CMYK:
            for (uint32_t x = 0; x < w; ++x)
            {
                uint8_t* p = row + 4 * size_t(x);
                const int c = p[0], m = p[1], y = p[2], k = p[3];
                // With an Adobe marker the four samples are taken as stored inverted, so 255 means
                // no ink: k = 255 and c = 128 give red 128. Without it 0 means no ink, and both
                // factors are inverted first.
                if (l.cinfo.saw_Adobe_marker)
                {
                    p[0] = uint8_t(k * c / 255);
                    p[1] = uint8_t(k * m / 255);
                    p[2] = uint8_t(k * y / 255);
                }
                else
                {
                    p[0] = uint8_t((255 - k) * (255 - c) / 255);
                    p[1] = uint8_t((255 - k) * (255 - m) / 255);
                    p[2] = uint8_t((255 - k) * (255 - y) / 255);
                }
                // The fourth byte held black and becomes alpha, so the pixel is opaque.
                p[3] = 255;
            }
            break;
        case JCS_RGB:
            break;
        case JCS_GRAYSCALE:
            // Runs from right to left because the row widens in place: the grey samples fill the
            // first w bytes, and pixel x goes to bytes 3x to 3x + 2. For w = 3, pixel 2 fills
            // bytes 6 to 8 before pixel 1 fills 3 to 5; going forwards would overwrite samples not
            // yet read.
            for (uint32_t x = w; x-- > 0;)
                row[3 * size_t(x)] = row[3 * size_t(x) + 1] = row[3 * size_t(x) + 2] = row[x];
            break;
        default:
            return false;
        }
    }
    return true;
}

enum EStep
{
    STEP_PROGRESS,
    STEP_SUSPENDED,
    STEP_COMPLETE,
    STEP_FAILED,
};

// One step of decoding on what is buffered.
EStep Decode(JpegLoader& l)
{
    jpeg_decompress_struct& cinfo = l.cinfo;
    if (!l.headerRead)
    {
        const int r = jpeg_read_header(&cinfo, TRUE);
        l.sourceInitialised = true;
        if (r == JPEG_SUSPENDED)
            return STEP_SUSPENDED;
        l.headerRead = true;
        // Tested before anything is allocated from the header's size, and multiplied in 64 bits so
        // that the product cannot wrap.
        if (int64_t(cinfo.image_width) * cinfo.image_height > MAX_THUMBNAIL_PIXELS)
            return STEP_FAILED;
        return STEP_PROGRESS;
    }
    if (!l.started)
    {
        // Buffered-image mode allows one output pass per scan, so a progressive JPEG that breaks
        // off still leaves the picture of its earlier scans.
        cinfo.buffered_image = TRUE;
        const boolean done = jpeg_start_decompress(&cinfo);
        cinfo.do_fancy_upsampling = FALSE;
        cinfo.do_block_smoothing = FALSE;
        const bool supported = (cinfo.out_color_space == JCS_RGB && cinfo.output_components == 3) ||
                               (cinfo.out_color_space == JCS_CMYK && cinfo.output_components == 4) ||
                               (cinfo.out_color_space == JCS_GRAYSCALE && cinfo.output_components == 1);
        if (!supported)
            return STEP_FAILED;
        if (!l.image)
        {
            l.width = cinfo.output_width;
            l.height = cinfo.output_height;
            // Grey images also get 3 bytes per pixel: libjpeg writes one byte per pixel, and
            // ConvertRows needs the room to widen the row.
            l.channels = cinfo.output_components == 4 ? 4 : 3;
            l.stride = size_t(l.width) * size_t(l.channels);
            // Zero-filled: rows a truncated JPEG never reaches stay 0.
            l.image = static_cast<uint8_t*>(std::calloc(std::max<size_t>(1, l.stride * l.height), 1));
            if (!l.image)
                return STEP_FAILED;
        }
        if (!done)
            return STEP_SUSPENDED;
        l.started = true;
        return STEP_PROGRESS;
    }
    for (;;)
    {
        if (l.finalPassDone)
            return STEP_COMPLETE;
        if (!l.inOutputPass)
        {
            if (!jpeg_start_output(&cinfo, cinfo.input_scan_number))
                return STEP_SUSPENDED;
            l.inOutputPass = true;
            l.lastOutputScan = cinfo.input_scan_number;
            l.writeRow = 0;
        }
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW rows[16];
            // Asks for as many rows as libjpeg prefers to deliver at once, limited by the rows
            // array and by what is left of the picture.
            const JDIMENSION want = std::min<JDIMENSION>({JDIMENSION(std::max(1, cinfo.rec_outbuf_height)),
                                                          16, cinfo.output_height - cinfo.output_scanline});
            uint8_t* first = l.image + size_t(l.writeRow) * l.stride;
            for (JDIMENSION i = 0; i < want; ++i)
                rows[i] = first + size_t(i) * l.stride;
            const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, want);
            // inOutputPass and writeRow keep their values, so the next call goes on with this same
            // row.
            if (got == 0)
                return STEP_SUSPENDED;
            if (!ConvertRows(l, first, got))
                return STEP_FAILED;
            l.writeRow += got;
            // writeRow goes back to 0 with each pass, so the furthest row is kept apart; a later
            // pass that stops early must not lower it.
            l.rowsReached = std::max(l.rowsReached, l.writeRow);
        }
        if (!jpeg_finish_output(&cinfo))
            return STEP_SUSPENDED;
        l.inOutputPass = false;
        // A pass over the last scan, once all input is in, leaves the finished picture.
        if (jpeg_input_complete(&cinfo) && l.lastOutputScan == cinfo.input_scan_number)
            l.finalPassDone = true;
    }
}

bool FeedChunk(JpegLoader& l, const uint8_t* chunk, size_t n)
{
    JpegSource& src = *l.source;
    size_t lastSignature[4] = {SIZE_MAX, 0, 0, 0};
    int unchanged = 0;
    for (;;)
    {
        // Bytes libjpeg asked to skip are dropped from the chunk before they are buffered.
        const size_t skip = std::min(src.skipPending, n);
        src.skipPending -= skip;
        chunk += skip;
        n -= skip;
        if (n > 0)
        {
            // Moves the unread bytes to the front to make room behind them. The two ranges can
            // overlap, which memcpy does not allow.
            std::memmove(src.buffer, src.pub.next_input_byte, src.pub.bytes_in_buffer);
            const size_t take = std::min(n, SOURCE_BUFFER_SIZE - src.pub.bytes_in_buffer);
            std::memcpy(src.buffer + src.pub.bytes_in_buffer, chunk, take);
            src.pub.next_input_byte = src.buffer;
            src.pub.bytes_in_buffer += take;
            chunk += take;
            n -= take;
        }
        switch (Decode(l))
        {
        case STEP_COMPLETE:
            return true;
        case STEP_FAILED:
            return false;
        default:
            break;
        }
        // Stop when a few passes neither took bytes nor moved libjpeg on: it waits for more data.
        const size_t signature[4] = {
            src.pub.bytes_in_buffer, n,
            size_t(l.headerRead) | size_t(l.started) << 1 | size_t(l.inOutputPass) << 2,
            size_t(l.cinfo.output_scanline) | size_t(l.cinfo.input_scan_number) << 32};
        if (std::equal(signature, signature + 4, lastSignature))
        {
            // The fourth pass in a row with the same state ends the loop. If the chunk is used up,
            // this is the normal wait for the next one.
            if (++unchanged > 2)
                return n == 0; // stuck with bytes the full buffer cannot take: broken data
        }
        else
            unchanged = 0;
        std::copy(signature, signature + 4, lastSignature);
    }
}

// Takes one chunk of stored bytes; false when the JPEG cannot be decoded.
bool JpegFeed(JpegLoader& l, const uint8_t* chunk, size_t n)
{
    // Armed anew for each chunk, since a jump buffer is valid only while the function that called
    // setjmp is still running. Nothing changed after setjmp is read on the error path.
    if (setjmp(l.error.jump))
        return false;
    return FeedChunk(l, chunk, n);
}

// Sets up libjpeg; every later libjpeg error lands in JpegFeed's jump buffer.
bool JpegLoaderInit(JpegLoader& l)
{
    // err has to be set before jpeg_create_decompress, which may already report an error through
    // it. src is set after that call, because the call clears the rest of the struct.
    l.cinfo.err = jpeg_std_error(&l.error.pub);
    l.error.pub.error_exit = JpegErrorExit;
    l.error.pub.output_message = JpegSilent;
    l.error.pub.emit_message = [](j_common_ptr, int) {};
    if (setjmp(l.error.jump))
        return false;
    jpeg_create_decompress(&l.cinfo);
    l.created = true;
    l.source = new (std::nothrow) JpegSource();
    if (!l.source)
        return false;
    JpegSource& src = *l.source;
    src.pub.init_source = JpegInitSource;
    src.pub.fill_input_buffer = JpegFillInputBuffer;
    src.pub.skip_input_data = JpegSkipInputData;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = JpegTermSource;
    src.pub.next_input_byte = src.buffer;
    src.pub.bytes_in_buffer = 0;
    l.cinfo.src = &src.pub;
    return true;
}

} // namespace

int DecodeJpegThumbnail(Thumbnail& out, int64_t length, Context& ctx)
{
    Array<uint8_t> chunk;
    auto* loader = new (std::nothrow) JpegLoader();
    if (!chunk.Allocate(CHUNK_SIZE) || !loader)
    {
        delete loader;
        return STATUS_NO_MEMORY;
    }
    if (!JpegLoaderInit(*loader))
    {
        JpegLoaderFree(loader);
        return STATUS_NO_MEMORY;
    }
    // Goes on to the end of length even when the picture is complete, so on success the reader
    // stands just behind the thumbnail. A read that yields nothing counts as damage.
    while (length > 0)
    {
        const int64_t got = ReadBytes(ctx, chunk.Data(), std::min<int64_t>(length, CHUNK_SIZE));
        if (got <= 0 || !JpegFeed(*loader, chunk.Data(), size_t(got)))
        {
            JpegLoaderFree(loader);
            return STATUS_BAD_THUMBNAIL;
        }
        length -= got;
    }

    JpegLoader& l = *loader;
    // Without an image, as with a length of 0, out stays untouched and the result is still
    // STATUS_OK.
    if (l.image && l.width > 0 && l.height > 0)
    {
        if (!out.pixels.Allocate(size_t(l.width) * l.height))
        {
            JpegLoaderFree(loader);
            return STATUS_NO_MEMORY;
        }
        // Copies only the rows some pass has written. The bytes 10 20 30 (hex) of an RGB pixel
        // become 0xFF102030.
        const size_t count = size_t(l.width) * l.rowsReached;
        const uint8_t* p = l.image;
        for (size_t i = 0; i < count; ++i, p += l.channels)
        {
            const uint32_t alpha = l.channels == 4 ? p[3] : 0xFF;
            out.pixels[i] = alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
        out.pixelWidth = int32_t(l.width);
        out.pixelHeight = int32_t(l.height);
    }
    JpegLoaderFree(loader);
    return STATUS_OK;
}

int SkipRawThumbnail(Thumbnail& out, int64_t length, Context& ctx)
{
    // Pixels and size are cleared together so that they agree, and the reader moves past the bytes
    // to whatever follows them.
    out.pixels.Release();
    out.pixelWidth = out.pixelHeight = 0;
    SkipBytes(ctx, length);
    return STATUS_OK;
}

} // namespace psd
