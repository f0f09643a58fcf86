// The platform layer's picture decoding beside its peers in one run: a 1024 x 768 4:2:0 baseline
// JPEG through kdGetImageATX against libjpeg-turbo on the same file (target: within 4x, no SIMD
// here), the library's header query plus decode pair as its own row, and a 1024 x 1024 RGBA PNG
// through the image API against zlib's uncompress of the same image data (target: 1.5x).

#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDImage.h"

#include "Platform/OpenGL/PngWrite.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using Bytes = std::vector<uint8_t>;

// Picture() and the PNG encoder take their sizes from these constants, and SetPixelRate is given
// the same ones, so the reported rates hold only while files and constants agree. With 2x2
// sampling a JPEG block group covers 16 x 16 pixels; 1024 x 768 is exactly 64 x 48 of them, so no
// padded edge is decoded.
constexpr int kJpegWidth = 1024;
constexpr int kJpegHeight = 768;
constexpr int kPngSide = 1024;

// Smooth ramps, hard edges and a little noise, like a photograph with drawn parts.
Bytes Picture(int width, int height, int channels)
{
    // The cast comes first so that the whole product is computed in size_t rather than int.
    Bytes out(size_t(width) * height * channels);
    // A fixed seed gives the same bytes in each run, which keeps compressed sizes and timings
    // comparable.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                // A linear congruential step; unsigned overflow wraps by definition, so the
                // sequence is the same on each platform.
                noise = noise * 1103515245u + 12345u;
                // Each channel gets its own slope: at x = 100, y = 40 channel 0 is 100 / 5 + 120 /
                // 4 = 50. For channel 3 the y term is zero, so alpha ramps along x alone. The mask
                // makes a ramp fall from 255 back to 0, which is one source of the hard edges.
                int v = (x * (c + 1) / 5 + y * (3 - c) / 4) & 0xFF;
                // Cells of 37 x 29 pixels, inverted along every fifth diagonal. The odd sizes keep
                // the edges off the JPEG block grid.
                if (((x / 37) + (y / 29)) % 5 == 0)
                    v = 255 - v;
                // Bits 16 to 18 of the noise give 0 to 7, so the offset is -3 to 4. Without the
                // clamp below, 255 + 4 would wrap to 3 in the byte.
                v += int((noise >> 16) & 7) - 3;
                out[(size_t(y) * width + x) * channels + c] = uint8_t(std::clamp(v, 0, 255));
            }
    return out;
}

// A stream over bytes it does not own, so that no iteration copies the file.
class BorrowedStream : public kd::KDMemoryStream
{
public:
    // The base class takes a mutable pointer, hence the cast. The vector must outlive the stream
    // and must not be resized meanwhile, since the stream holds a bare pointer into it.
    explicit BorrowedStream(const Bytes& data)
        : KDMemoryStream(const_cast<uint8_t*>(data.data()), static_cast<KDuint32>(data.size()))
    {
    }
    // Nothing to release here: the bytes stay with the caller's vector and serve the next
    // iteration.
    KDint Close() override { return 0; }
};

// The inputs shared by all benchmarks. The JPEG needs the external cjpeg tool; if that fails, jpeg
// stays empty and the JPEG benchmarks skip with an error, while the PNG ones still run.
struct Files
{
    std::string dir;
    std::string jpegPath;
    Bytes jpeg;
    Bytes png;
    Bytes idat; // the PNG's zlib stream
    size_t inflatedSize = 0;

    Files()
    {
        // The process id keeps two runs at the same time out of each other's directory, which the
        // destructor deletes whole.
        dir = (std::filesystem::temp_directory_path() / ("kd_image_bench_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        const std::string ppm = dir + "/picture.ppm";
        jpegPath = dir + "/picture.jpg";
        {
            // The enclosing block closes and flushes the PPM before cjpeg opens it.
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << kJpegWidth << " " << kJpegHeight << "\n255\n";
            const Bytes rgb = Picture(kJpegWidth, kJpegHeight, 3);
            out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
        }
        // Sampling 2x2 halves the chroma in both directions, which is 4:2:0. The quotes keep a
        // temporary path with spaces in one argument.
        const std::string command = "cjpeg -baseline -sample 2x2 -quality 85 -outfile '" + jpegPath + "' '" + ppm + "'";
        if (std::system(command.c_str()) == 0)
        {
            std::ifstream in(jpegPath, std::ios::binary);
            jpeg.assign(std::istreambuf_iterator<char>(in), {});
        }
        const Bytes rgba = Picture(kPngSide, kPngSide, 4);
        png = png::EncodePng(rgba.data(), kPngSide, kPngSide, 4);
        // The writer puts the whole stream into one IDAT after the 8-byte signature and the IHDR.
        const size_t at = 8 + 25;
        // IHDR takes 4 length + 4 type + 13 data + 4 checksum = 25 bytes, so the IDAT chunk starts
        // at offset 33. PNG lengths are big-endian.
        const uint32_t length = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
        // Skips the chunk's length and type, so the zlib data starts at offset 41; the checksum
        // after it is left out.
        idat.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        // PNG puts one filter byte before each row: 1024 x (4096 + 1) = 4,195,328 bytes.
        inflatedSize = size_t(kPngSide) * (size_t(kPngSide) * 4 + 1);
    }
    ~Files()
    {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::filesystem::remove_all(dir, ec);
    }
};

Files& GetFiles()
{
    // Built on the first call and destroyed at exit. The benchmarks call this before their timing
    // loop, so encoding the pictures is not measured.
    static Files files;
    return files;
}

struct Layer
{
    Layer()
    {
        // The last argument 0 keeps a driver already set in the environment. The variable has to
        // be there before kdInitialize runs.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        kdInitialize();
    }
    ~Layer() { kdShutdown(); }
};

void EnsureLayer()
{
    // Initializes once however many benchmarks call it; the shutdown follows at process exit.
    static Layer layer;
}

void SetPixelRate(benchmark::State& state, int width, int height)
{
    // kIsRate divides by the elapsed time. One JPEG is 0.786 Mpixel, so 10 ms per iteration reads
    // as about 78.6 Mpixel/s.
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(width) * height * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// ---- JPEG ----

bool DecodeWithLayer(const std::string& path)
{
    // The layer gets a path, so reaching the file counts as part of its time, while the libjpeg
    // peer starts from bytes in memory.
    KDImageATX* image = kdGetImageATX(("native" + path).c_str(), 0, 0);
    if (!image)
        return false;
    benchmark::DoNotOptimize(kdGetImagePointerATX(image, KD_IMAGE_POINTER_BUFFER_ATX));
    kdFreeImageATX(image);
    return true;
}

bool DecodeWithLibjpeg(const Bytes& file, Bytes& out)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager must be in place before jpeg_create_decompress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Reading the header fills in default parameters, so overrides belong after it and before
    // jpeg_start_decompress.
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    // output_width and output_height are valid only after the start call. Callers reuse the
    // vector, so it allocates on the first iteration and keeps its storage afterwards.
    out.resize(size_t(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        // output_scanline advances with each row read, so it gives both the loop's end and the
        // row's place in the buffer.
        JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void BM_KdJpegGetImage(benchmark::State& state)
{
    EnsureLayer();
    Files& files = GetFiles();
    if (files.jpeg.empty())
        return state.SkipWithError("cjpeg failed");
    for (auto _ : state)
        if (!DecodeWithLayer(files.jpegPath))
            return state.SkipWithError("decode failed");
    SetPixelRate(state, kJpegWidth, kJpegHeight);
}

void BM_LibjpegTurboDecode(benchmark::State& state)
{
    Files& files = GetFiles();
    if (files.jpeg.empty())
        return state.SkipWithError("cjpeg failed");
    Bytes out;
    for (auto _ : state)
        if (!DecodeWithLibjpeg(files.jpeg, out))
            return state.SkipWithError("decode failed");
    SetPixelRate(state, kJpegWidth, kJpegHeight);
}

// What the library does for each picture: the header query (a whole decode for a JPEG), the
// stream back to its start, the decode into RGBA.
void BM_KdJpegInfoThenDecode(benchmark::State& state)
{
    EnsureLayer();
    Files& files = GetFiles();
    if (files.jpeg.empty())
        return state.SkipWithError("cjpeg failed");
    const std::string path = "native" + files.jpegPath;
    for (auto _ : state)
    {
        KDFile* file = kdFopen(path.c_str(), "r");
        KDImageATX* info = file ? kdGetImageInfoFromStreamATX(file) : nullptr;
        if (!info)
            return state.SkipWithError("header query failed");
        // The query has consumed part of the stream, and the decode reads from the current
        // position.
        kdFseek(file, 0, KD_SEEK_SET);
        KDImageATX* image = kdGetImageFromStreamATX(file, KD_IMAGE_FORMAT_RGBA8888_ATX, 0);
        if (!image)
            return state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(kdGetImagePointerATX(image, KD_IMAGE_POINTER_BUFFER_ATX));
        kdFreeImageATX(image);
        kdFreeImageATX(info);
        kdFclose(file);
    }
    SetPixelRate(state, kJpegWidth, kJpegHeight);
}

// Both in every iteration, so that the ratio comes from the same moments of the machine; the
// iteration's time is the layer's.
template <typename Own, typename Peer>
void Ratio(benchmark::State& state, Own own, Peer peer, const char* counter, double target)
{
    double ownSeconds = 0, peerSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        if (!own())
            return state.SkipWithError("decode failed");
        const auto t1 = std::chrono::steady_clock::now();
        peer();
        const auto t2 = std::chrono::steady_clock::now();
        ownSeconds += std::chrono::duration<double>(t1 - t0).count();
        peerSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Counts only under UseManualTime, which both ratio benchmarks set when registered.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // A quotient of the totals, not a mean of quotients: 30 ms against 10 ms in all gives 3,
    // within a target of 4.
    state.counters[counter] = peerSeconds > 0 ? ownSeconds / peerSeconds : 0;
    state.counters["target"] = target;
}

void BM_KdJpegOverLibjpegRatio(benchmark::State& state)
{
    EnsureLayer();
    Files& files = GetFiles();
    if (files.jpeg.empty())
        return state.SkipWithError("cjpeg failed");
    Bytes out;
    Ratio(
        state, [&] { return DecodeWithLayer(files.jpegPath); }, [&] { DecodeWithLibjpeg(files.jpeg, out); },
        "layer_over_libjpeg", 4.0);
}

// ---- PNG ----

bool DecodePngWithLayer(const Bytes& png)
{
    auto* stream = new BorrowedStream(png);
    KDImageATX* image = kdGetImageFromStreamATX(stream, 0, 0);
    const bool ok = image != nullptr;
    if (image)
        benchmark::DoNotOptimize(kdGetImagePointerATX(image, KD_IMAGE_POINTER_BUFFER_ATX));
    kdFreeImageATX(image);
    kdFclose(stream);
    return ok;
}

bool Inflate(const Files& files, Bytes& out)
{
    out.resize(files.inflatedSize);
    // uncompress takes the buffer's capacity in size and returns the bytes written there, so the
    // comparison also catches a stream shorter than expected.
    uLongf size = static_cast<uLongf>(out.size());
    return uncompress(out.data(), &size, files.idat.data(), static_cast<uLong>(files.idat.size())) == Z_OK &&
           size == out.size();
}

void BM_KdPngDecode(benchmark::State& state)
{
    EnsureLayer();
    Files& files = GetFiles();
    for (auto _ : state)
        if (!DecodePngWithLayer(files.png))
            return state.SkipWithError("decode failed");
    SetPixelRate(state, kPngSide, kPngSide);
}

void BM_ZlibUncompressIdat(benchmark::State& state)
{
    Files& files = GetFiles();
    Bytes out;
    for (auto _ : state)
        if (!Inflate(files, out))
            return state.SkipWithError("uncompress failed");
    // Counted in picture pixels, not inflated bytes, so that this row compares directly with the
    // layer's decode.
    SetPixelRate(state, kPngSide, kPngSide);
}

void BM_KdPngOverInflateRatio(benchmark::State& state)
{
    EnsureLayer();
    Files& files = GetFiles();
    Bytes out;
    Ratio(
        state, [&] { return DecodePngWithLayer(files.png); }, [&] { Inflate(files, out); }, "layer_over_inflate", 1.5);
}

BENCHMARK(BM_KdJpegGetImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdJpegInfoThenDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdJpegOverLibjpegRatio)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_KdPngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressIdat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KdPngOverInflateRatio)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
