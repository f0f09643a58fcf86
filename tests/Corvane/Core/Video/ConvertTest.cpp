#include "Corvane/Core/Video/TheoraVideoStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Planes of a picture with room for a stride wider than the picture.
struct Picture
{
    std::vector<uint8_t> y, u, v;
    yuv_buffer buffer{};

    Picture(int width, int height, int chromaWidth, int chromaHeight)
        : y(size_t(width + 3) * size_t(height), 0), u(size_t(chromaWidth + 1) * size_t(chromaHeight), 128),
          v(u.size(), 128)
    {
        buffer.y_width = width;
        buffer.y_height = height;
        buffer.y_stride = width + 3;
        buffer.uv_width = chromaWidth;
        buffer.uv_height = chromaHeight;
        buffer.uv_stride = chromaWidth + 1;
        buffer.y = y.data();
        buffer.u = u.data();
        buffer.v = v.data();
    }
    uint8_t& Y(int x, int r) { return y[size_t(r * buffer.y_stride + x)]; }
    uint8_t& Cb(int x, int r) { return u[size_t(r * buffer.uv_stride + x)]; }
    uint8_t& Cr(int x, int r) { return v[size_t(r * buffer.uv_stride + x)]; }
};

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return 0xFF000000u | r << 16 | g << 8 | b;
}

TEST(ConvertYCbCr, PixelValues)
{
    struct Case
    {
        uint8_t y, cb, cr;
        uint32_t expected;
    };
    const Case cases[] = {
        {128, 128, 128, Rgb(128, 128, 128)}, // neutral chroma leaves luma unchanged
        {0, 128, 128, Rgb(0, 0, 0)},         // no offset of 16 on luma
        {255, 128, 128, Rgb(255, 255, 255)}, // and no 255/219 stretch
        {255, 128, 255, Rgb(255, 166, 255)}, // red clamps at 255 instead of wrapping
        {0, 128, 0, Rgb(0, 89, 0)},          // and at 0
        {100, 255, 128, Rgb(100, 57, 255)},  {100, 0, 128, Rgb(100, 143, 0)},
        {100, 128, 200, Rgb(225, 50, 100)}, // 1.7310, not BT.601's 1.402 (which gives 201)
        {50, 60, 70, Rgb(0, 113, 0)},        {235, 16, 240, Rgb(255, 195, 41)},
        {16, 240, 16, Rgb(0, 56, 210)},
    };
    for (const Case& c : cases)
    {
        Picture p(2, 2, 1, 1);
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < 2; ++x)
                p.Y(x, r) = c.y;
        p.Cb(0, 0) = c.cb;
        p.Cr(0, 0) = c.cr;
        uint32_t out[4] = {};
        video::ConvertYCbCrToBGRA(p.buffer, OC_PF_420, 8, out, 2, 2);
        for (uint32_t pixel : out)
            EXPECT_EQ(pixel, c.expected) << "Y " << int(c.y) << " Cb " << int(c.cb) << " Cr " << int(c.cr);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(out);
        EXPECT_EQ(bytes[0], c.expected & 0xFF) << "blue comes first in memory";
        EXPECT_EQ(bytes[3], 255);
    }
}

// Each chroma sample is marked by its own Cr; the red channel shows which sample a pixel took.
TEST(ConvertYCbCr, ChromaResolutionFollowsThePixelFormat)
{
    struct Case
    {
        theora_pixelformat format;
        int chromaWidth, chromaHeight;
        int xShift, yShift;
    };
    const Case cases[] = {
        {OC_PF_420, 3, 2, 1, 1},
        {OC_PF_422, 3, 4, 1, 0},
        {OC_PF_444, 6, 4, 0, 0},
    };
    for (const Case& c : cases)
    {
        Picture p(6, 4, c.chromaWidth, c.chromaHeight);
        for (int r = 0; r < c.chromaHeight; ++r)
            for (int x = 0; x < c.chromaWidth; ++x)
                p.Cr(x, r) = uint8_t(128 + 4 * (r * c.chromaWidth + x));
        std::vector<uint32_t> out(24);
        video::ConvertYCbCrToBGRA(p.buffer, c.format, 24, out.data(), 6, 4);
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 6; ++x)
            {
                const int sample = (r >> c.yShift) * c.chromaWidth + (x >> c.xShift);
                const uint32_t red = (out[size_t(r * 6 + x)] >> 16) & 0xFF;
                const uint32_t expectedRed = uint32_t((113443 * 4 * sample + 32768) >> 16);
                EXPECT_EQ(red, expectedRed) << "format " << int(c.format) << " at " << x << "," << r;
            }
    }
}

TEST(ConvertYCbCr, PitchAndClipping)
{
    Picture p(6, 4, 3, 2);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 6; ++x)
            p.Y(x, r) = uint8_t(10 * r + x);

    // A pitch of 7 pixels and 2 bytes over: rows start 7 pixels apart, the padding stays.
    std::vector<uint32_t> padded(7 * 4, 0xDEADBEEF);
    video::ConvertYCbCrToBGRA(p.buffer, OC_PF_420, 7 * 4 + 2, padded.data(), 100, 100);
    for (int r = 0; r < 4; ++r)
    {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(padded[size_t(r * 7 + x)], Rgb(10 * r + x, 10 * r + x, 10 * r + x));
        EXPECT_EQ(padded[size_t(r * 7 + 6)], 0xDEADBEEF);
    }

    // A target smaller than the picture gets its top-left corner and nothing beyond.
    std::vector<uint32_t> small(3 * 2 + 1, 0xDEADBEEF);
    video::ConvertYCbCrToBGRA(p.buffer, OC_PF_420, 3 * 4, small.data(), 3, 2);
    EXPECT_EQ(small[0], Rgb(0, 0, 0));
    EXPECT_EQ(small[5], Rgb(12, 12, 12));
    EXPECT_EQ(small[6], 0xDEADBEEF);

    // An odd width: the last pixel takes the chroma sample it shares with nobody.
    Picture odd(5, 2, 3, 1);
    odd.Cr(2, 0) = 200;
    std::vector<uint32_t> row(10);
    video::ConvertYCbCrToBGRA(odd.buffer, OC_PF_420, 5 * 4, row.data(), 5, 2);
    EXPECT_EQ((row[4] >> 16) & 0xFF, 125u);
    EXPECT_EQ((row[3] >> 16) & 0xFF, 0u);

    // No picture, no target or a pitch below one pixel: nothing is written.
    yuv_buffer empty{};
    uint32_t untouched = 7;
    video::ConvertYCbCrToBGRA(empty, OC_PF_420, 4, &untouched, 1, 1);
    video::ConvertYCbCrToBGRA(p.buffer, OC_PF_420, 3, &untouched, 1, 1);
    EXPECT_EQ(untouched, 7u);
}

} // namespace
