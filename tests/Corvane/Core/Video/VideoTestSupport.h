#pragma once

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Texture.h"

#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace video::test
{

inline std::string FixturePath(const std::string& name)
{
    return std::string(CORVANE_VIDEO_FIXTURES_DIR) + "/" + name + ".ogv";
}

inline std::wstring Wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline base::Stream* MemoryOf(const std::string& bytes)
{
    return new base::MemoryStream(bytes.data(), uint32_t(bytes.size()));
}

// The file with one field of the Theora identification header (on the first page) replaced, its
// page checksum made right again so that only the header parser sees the change.
inline std::string WithIdHeaderField(std::string bytes, size_t offset, uint32_t bigEndianValue)
{
    ogg_page page;
    const size_t headerLength = 27 + uint8_t(bytes[26]);
    page.header = reinterpret_cast<unsigned char*>(bytes.data());
    page.header_len = long(headerLength);
    page.body = reinterpret_cast<unsigned char*>(bytes.data() + headerLength);
    page.body_len = long(uint8_t(bytes[27]));
    for (int i = 0; i < 4; ++i)
        page.body[offset + size_t(i)] = uint8_t(bigEndianValue >> (24 - 8 * i));
    ogg_page_checksum_set(&page);
    return bytes;
}

// Every page that starts at or after the offset gets bytes of its body flipped; with fixChecksums
// the pages stay valid Ogg, so that the damage reaches the decoder.
inline std::string WithDamagedPages(std::string bytes, size_t from, bool fixChecksums)
{
    for (size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;)
    {
        const size_t segments = uint8_t(bytes[at + 26]);
        if (at + 27 + segments > bytes.size())
            break;
        size_t bodyLength = 0;
        for (size_t i = 0; i < segments; ++i)
            bodyLength += uint8_t(bytes[at + 27 + i]);
        const size_t body = at + 27 + segments;
        if (body + bodyLength > bytes.size())
            break;
        if (at >= from)
        {
            for (size_t i = bodyLength / 4; i < bodyLength; i += 9)
                bytes[body + i] = char(bytes[body + i] ^ 0x5A);
            if (fixChecksums)
            {
                ogg_page page;
                page.header = reinterpret_cast<unsigned char*>(bytes.data() + at);
                page.header_len = long(27 + segments);
                page.body = reinterpret_cast<unsigned char*>(bytes.data() + body);
                page.body_len = long(bodyLength);
                ogg_page_checksum_set(&page);
            }
        }
        at = body + bodyLength;
    }
    return bytes;
}

// Offsets of fields in the identification header: the coded frame's width and height in 16-pixel
// blocks (16 bits each), the picture width (24 bits, then the picture height's first byte), and the
// frame rate numerator.
constexpr size_t kCodedBlocksOffset = 10;
constexpr size_t kPictureWidthOffset = 14;
constexpr size_t kFpsNumeratorOffset = 22;
constexpr size_t kFpsDenominatorOffset = 26;

// A dynamic texture in host memory: counts uploads, can be lockable with a wider pitch, can fail.
class FakeVideoTexture : public render::Texture
{
public:
    FakeVideoTexture(int width, int height, bool lockable = false, int pitchPixels = 0)
        : Texture(nullptr), lockable(lockable), pitchPixels(pitchPixels ? pitchPixels : width),
          pixels(size_t(this->pitchPixels) * size_t(height), kUnwritten)
    {
        m_width = width;
        m_height = height;
    }

    CVResultEnum CreateFromImageData(render::ImageData*) override { return CV_FAIL; }
    CVResultEnum CreateRenderTarget(int32_t, int32_t) override { return CV_FAIL; }
    CVResultEnum CreateDynamic(int32_t, int32_t) override { return CV_OK; }
    bool IsPointVisible(int32_t, int32_t) override { return true; }
    CVResultEnum Restore() override { return CV_OK; }
    CVResultEnum Invalidate() override { return CV_OK; }
    bool IsDynamicTextureLockable() override { return lockable; }
    CVResultEnum Lock(int32_t*, int32_t* pitch, void** out) override
    {
        if (failLock)
            return CV_FAIL;
        *pitch = pitchPixels * 4;
        *out = pixels.data();
        ++locks;
        return CV_OK;
    }
    CVResultEnum UnLock() override
    {
        ++unlocks;
        return failUnlock ? CV_FAIL : CV_OK;
    }
    CVResultEnum Update(const void* source) override
    {
        if (failUpdate)
            return CV_FAIL;
        std::memcpy(pixels.data(), source, pixels.size() * 4);
        ++updates;
        return CV_OK;
    }

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(pitchPixels) + size_t(x)]; }
    // The frame of a "steps" video on display: frame k is grey 16 + 16k.
    int ShownStep() const
    {
        const int grey = int((At(m_width / 2, m_height / 2) >> 8) & 0xFF);
        return (grey - 16 + 8) / 16;
    }

    static constexpr uint32_t kUnwritten = 0x12345678;
    bool lockable;
    int pitchPixels;
    std::vector<uint32_t> pixels;
    bool failLock = false, failUnlock = false, failUpdate = false;
    int locks = 0, unlocks = 0, updates = 0;
};

// A dynamic image over a fake texture that it owns.
struct FakeImage
{
    explicit FakeImage(int width, int height, bool lockable = false, int pitchPixels = 0)
        : texture(new FakeVideoTexture(width, height, lockable, pitchPixels)), image(texture)
    {
    }
    FakeVideoTexture* texture;
    render::DynamicImage image;
};

// Collects what reaches the main log while it lives.
class LogLines : public base::LogOutput
{
public:
    LogLines()
    {
        static const bool registered = []
        {
            base::MainLog::Get()->AddPlainTextLog(new Forward);
            return true;
        }();
        (void)registered;
        current = this;
    }
    ~LogLines() override { current = nullptr; }
    void Write(const std::wstring& text) override { lines.push_back(text); }

    std::vector<std::wstring> lines;

private:
    class Forward : public base::LogOutput
    {
    public:
        void Write(const std::wstring& text) override
        {
            if (current)
                current->Write(text);
        }
    };
    static inline LogLines* current = nullptr;
};

} // namespace video::test
