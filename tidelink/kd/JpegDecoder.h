#pragma once

// A compact baseline JPEG decoder for the image API's jpg codec: 8-bit Huffman-coded baseline
// frames, one grey or three Y, Cb, Cr components with power-of-two sampling, restart intervals
// and one interleaved scan, decoded from a whole file in memory. Pixels come out as R, G, B (or
// grey) bytes, rows top to bottom. Progressive, extended, arithmetic and 12-bit files are refused.
//
// A failure inside the scan keeps what was decoded: the missing blocks stay mid grey (128) and an
// image is still produced. The error code lives in the decoder, so decoders on several threads do
// not disturb each other.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kd
{

class JpegDecoder
{
public:
    enum Error
    {
        kOk = 0,
        kNoContext = 1,
        kNotDecoded = 2,
        kNoMemory = 5, // also: a size over the decoder's limits
        kNotJpeg = 6,
        kUnsupported = 7,
        kSyntax = 8,
        kPlaneTooSmall = 9,
        kScanDone = 10,
    };

    static constexpr uint32_t kMaxSide = 16384;
    static constexpr uint64_t kMaxPixelBytes = uint64_t(256) << 20;

    JpegDecoder();
    ~JpegDecoder();

    // Decodes the file; the error code. After a failure before the scan nothing is decoded.
    int Decode(const uint8_t* data, size_t size);

    int GetError() const { return m_error; }
    // The header and scan were reached.
    bool IsDecoded() const { return m_decoded; }
    int GetWidth() const { return m_decoded ? m_width : 0; }
    int GetHeight() const { return m_decoded ? m_height : 0; }
    bool IsColor() const { return m_components == 3; }
    size_t GetImageSize() const { return size_t(m_width) * m_height * m_components; }
    // Fills destination (GetImageSize() bytes) and returns it; with null, converts once into the
    // decoder's own image and returns that. Null before decoding or when the conversion fails.
    const uint8_t* GetImage(uint8_t* destination);

private:
    struct Component
    {
        int width = 0;
        int height = 0;
        int stride = 0;
        std::vector<uint8_t> pixels;
        int id = 0;
        int ssx = 0;
        int ssy = 0;
        int qtable = 0;
        int actable = 0;
        int dctable = 0;
        int dcpred = 0;
    };
    struct Code
    {
        uint8_t bits;
        uint8_t symbol;
    };

    bool Fail(int error);
    bool Skip(size_t count);
    bool SegmentLength();
    int Get16(const uint8_t* p) const { return (p[0] << 8) | p[1]; }
    bool Frame();
    bool HuffmanTables();
    bool QuantisationTables();
    bool RestartInterval();
    bool Scan();
    bool ScanHeader();

    int ShowBits(int bits);
    void SkipBits(int bits);
    int GetBits(int bits);
    void ByteAlign() { m_bufBits &= 0xF8; }
    int GetVlc(const Code* table, uint8_t* symbol);
    bool DecodeBlock(Component& c, uint8_t* out);
    // The shifts that enlarge the plane to the image; error 9 for a plane with no pixels.
    bool Shifts(const Component& c, int* sx, int* sy);
    bool Convert(uint8_t* out);

    const uint8_t* m_pos = nullptr;
    size_t m_size = 0;
    size_t m_length = 0;
    bool m_decoded = false;
    int m_error = kOk;
    int m_width = 0;
    int m_height = 0;
    int m_mbWidth = 0;
    int m_mbHeight = 0;
    int m_mbSizeX = 0;
    int m_mbSizeY = 0;
    int m_components = 0;
    Component m_comp[3];
    unsigned m_qtUsed = 0;
    unsigned m_qtAvailable = 0;
    uint8_t m_qtab[4][64] = {};
    std::vector<Code> m_vlc; // four tables of 65536 entries
    uint32_t m_buf = 0;
    int m_bufBits = 0;
    int64_t m_block[64] = {};
    int m_restartInterval = 0;
    std::vector<uint8_t> m_image;
};

} // namespace kd
