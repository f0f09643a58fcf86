#pragma once

#include "tidelink/PageInterface.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A graphics device that draws nothing and records every call: the texture sizes and pixels it
// was given, the releases, and each draw with its rectangles and colour.
class RecordingDevice : public tidelink::IGraphicsDevice
{
public:
    struct SDraw
    {
        void* texture;
        KDint32 x, y, srcX, srcY, width, height;
        KDuint32 colour;
        bool operator==(const SDraw&) const = default;
    };
    struct STexture
    {
        KDint32 width, height;
        std::vector<KDuint8> pixels;
    };

    tidelink::TViewport viewport{0, 0, 1024, 768};
    std::vector<STexture> created; // texture n is created[n - 1]
    std::vector<void*> released;
    std::vector<SDraw> draws;
    bool refuseTextures = false;

    explicit RecordingDevice(bool anySize = false) { flags = anySize ? kAnyTextureSize : 0; }
    ~RecordingDevice() = default;

    tidelink::TViewport GetViewport() override { return viewport; }
    void* CreateTexture(KDint32 width, KDint32 height, const void* pixels) override
    {
        const auto* bytes = static_cast<const KDuint8*>(pixels);
        created.push_back({width, height, std::vector<KDuint8>(bytes, bytes + size_t(width) * size_t(height) * 4)});
        return refuseTextures ? nullptr : Handle(created.size());
    }
    void ReleaseTexture(void* texture) override { released.push_back(texture); }
    void Draw(void* texture, KDint32 x, KDint32 y, KDint32 srcX, KDint32 srcY, KDint32 width, KDint32 height,
              KDuint32 colour) override
    {
        draws.push_back({texture, x, y, srcX, srcY, width, height, colour});
    }

    static void* Handle(size_t n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(n)); }
    // The texture's RGBA pixel at (x, y).
    KDuint32 Pixel(void* texture, KDint32 x, KDint32 y) const
    {
        const STexture& t = created.at(reinterpret_cast<uintptr_t>(texture) - 1);
        KDuint32 value = 0;
        std::memcpy(&value, t.pixels.data() + (size_t(y) * size_t(t.width) + size_t(x)) * 4, 4);
        return value;
    }
};
