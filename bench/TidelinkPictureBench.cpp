// A page picture's load beside its peer in one run: CPicture::Load of a 1000 x 750 RGBA PNG cut
// into power-of-two tiles (and as one texture) against the platform layer's decode of the same
// file to RGBA alone, which every load must pay. Target: the tiled load within 1.25x of the
// decode; the tiles cost one copy of the pixels into one reused buffer.

#include "tidelink/Picture.h"
#include "tidelink/kd/KDImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

constexpr int kWidth = 1000;
constexpr int kHeight = 750;

// Takes every texture and forgets it, so that only the library's side is measured.
class DiscardingDevice final : public tidelink::IGraphicsDevice
{
public:
    explicit DiscardingDevice(bool anySize) { flags = anySize ? kAnyTextureSize : 0; }
    tidelink::TViewport GetViewport() override { return {0, 0, 1024, 768}; }
    void* CreateTexture(KDint32, KDint32 height, const void* pixels) override
    {
        benchmark::DoNotOptimize(static_cast<const KDuint8*>(pixels)[height - 1]);
        return this;
    }
    void ReleaseTexture(void*) override {}
    void Draw(void*, KDint32, KDint32, KDint32, KDint32, KDint32, KDint32, KDuint32) override {}
};

// The layer started once, and one PNG of bands and noise written to a folder of the run's own.
struct PictureFile
{
    std::string dir;
    std::string path; // a layer path
    PictureFile()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        kdInitialize();
        char folder[] = "/tmp/tl-picture-bench-XXXXXX";
        dir = mkdtemp(folder) ? folder : "/tmp";
        std::vector<KDuint8> pixels(size_t(kWidth) * kHeight * 4);
        KDuint32 noise = 7;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const size_t pixel = i / 4;
            pixels[i] = KDuint8((pixel % kWidth) / 4 + (pixel / kWidth) / 3 + ((noise >> 24) & 3));
        }
        KDsize length = 0;
        void* png = kdEncodePngATX(pixels.data(), kWidth, kHeight, 4, &length);
        std::ofstream(dir + "/picture.png", std::ios::binary).write(static_cast<const char*>(png), std::streamsize(length));
        kdFreeEncodedPngATX(png);
        path = "native" + dir + "/picture.png";
    }
    ~PictureFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        kdShutdown();
    }
};

const PictureFile& File()
{
    static PictureFile file;
    return file;
}

void Load(benchmark::State& state, bool anySize)
{
    DiscardingDevice device(anySize);
    tidelink::CPicture picture;
    for (auto _ : state)
    {
        picture.Set(&device, File().path.c_str());
        if (!picture.Load())
        {
            state.SkipWithError("the picture did not load");
            return;
        }
    }
    state.counters["tiles"] = double(picture.Tiles().size());
}

void BM_PictureLoadTiles(benchmark::State& state)
{
    Load(state, false);
}

void BM_PictureLoadOneTexture(benchmark::State& state)
{
    Load(state, true);
}

void BM_PictureDecodeOnlyPeer(benchmark::State& state)
{
    for (auto _ : state)
    {
        KDImageATX* image = kdGetImageATX(File().path.c_str(), KD_IMAGE_FORMAT_RGBA8888_ATX, 0);
        if (!image)
        {
            state.SkipWithError("the picture did not decode");
            return;
        }
        benchmark::DoNotOptimize(kdGetImagePointerATX(image, KD_IMAGE_POINTER_BUFFER_ATX));
        kdFreeImageATX(image);
    }
}

BENCHMARK(BM_PictureDecodeOnlyPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLoadTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLoadOneTexture)->Unit(benchmark::kMillisecond);

} // namespace
