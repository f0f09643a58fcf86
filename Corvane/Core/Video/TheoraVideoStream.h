#pragma once

#include "Corvane/Core/Base/NoCopy.h"
#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Stream.h"

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <cstdint>

namespace video
{

// Writes a Y'CbCr picture as 32-bit pixels 0xFFRRGGBB (bytes B, G, R, 255 in memory), rows pitch
// bytes apart (rounded down to whole pixels), at most width x height pixels from the top-left corner.
// Chroma is read at the resolution the pixel format names. Luma enters unchanged; the chroma
// factors are 1.7310 (Cr to red), 0.6980 (Cr to green), 0.3360 (Cb to green) and 1.7320 (Cb to blue).
void ConvertYCbCrToBGRA(const yuv_buffer& picture, theora_pixelformat format, int pitch, uint32_t* pixels,
                        int width, int height);

// The decoding state of one Ogg Theora file: Ogg framing, the Theora decoder and the last decoded
// picture. Only the first Theora stream of the file is decoded; other streams are skipped.
class TheoraVideoStream : public base::NoCopy
{
public:
    TheoraVideoStream();
    ~TheoraVideoStream();

    // Takes the source (always, also on failure) and reads the three Theora headers; 1 when the
    // data has no Theora stream, ends before its headers or has a malformed one. A failed stream stays
    // half-open (it keeps the source) until Close.
    CVResultEnum Open(base::Stream* source);
    // Frees the decoder and deletes the source. The frame duration and the decoded count survive.
    void Close();

    // Decodes the next frame. At the end of the data (or on a stream that is not open) the stream
    // closes and finished is set. 1 for a packet the decoder rejects; the packet is consumed.
    CVResultEnum DecodeNextFrame(bool& finished);

    // The last decoded picture, the whole coded frame; see ConvertYCbCrToBGRA. The clipped form
    // writes no more than width x height pixels. Nothing is written before the first frame.
    void ConvertToBGRA(int pitch, uint32_t* pixels) const;
    void ConvertToBGRA(int pitch, uint32_t* pixels, int width, int height) const;
    // As ConvertToBGRA with rows back to back; the alpha byte comes from the other stream's luma:
    // (Y - 20) x 1.1, clamped to 0..255 (0 where the other stream has no picture).
    void ConvertToBGRAWithAlpha(const TheoraVideoStream& alpha, uint32_t* pixels) const;
    // Raw planes for a shader that converts: every pixel holds its luma in the low byte; the top-left
    // pixel of each chroma block holds Cb in its second and Cr in its third byte.
    void CopyPlanes(int pitch, uint32_t* pixels) const;

    // Coded frame size (the decoded planes, not the visible picture region); 0 before a header.
    int GetWidth() const { return int(m_info.width); }
    int GetHeight() const { return int(m_info.height); }
    int GetDecodedFrameCount() const { return m_decodedFrames; }
    float GetFrameDuration() const { return m_frameDuration; }
    bool IsOpen() const { return m_source != nullptr; }

    void ReportColorspace() const;
    void DumpComments() const;

private:
    // The libogg and libtheora records as their init functions expect them, and as Close leaves them.
    void ZeroCodecState();
    CVResultEnum ReadHeaders();
    // One block of up to 8192 bytes into the Ogg sync layer; false at the end of the data.
    bool ReadBlock();
    // Hands every complete page in the sync layer to the Theora stream; false when there was none.
    bool DrainPages();
    bool HasPicture() const { return m_picture.y != nullptr; }

    ogg_stream_state m_theora;
    ogg_sync_state m_sync;
    ogg_page m_page;
    ogg_packet m_packet;
    theora_comment m_comment;
    theora_info m_info;
    theora_state m_decoder;
    yuv_buffer m_picture;
    bool m_decoderReady = false;
    float m_frameDuration = 0;
    int32_t m_decodedFrames = 0;
    base::Stream* m_source = nullptr;
};

} // namespace video
