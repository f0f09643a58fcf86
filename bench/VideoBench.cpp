// Decoding and converting a 1024 x 768, 30 fps, 10-second Theora video frame by frame, beside
// `ffmpeg -i f.ogv -f null -` (one thread) and libtheora's own theora_dump_video on the same file.
// Targets: at least 300 frames per second, and no slower than theora_dump_video plus the conversion.
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Video/TheoraVideoStream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef CVTHEORAENC_TOOL
namespace
{

// These repeat the numbers spelled out in the encoder command below: 1024x768 and 300 frames, 10 s
// at 30 fps. Change them together, since the row stride, the frame count check and every rate are
// computed from these constants.
constexpr int kWidth = 1024, kHeight = 768, kFrames = 300;

// One encoded video shared by all the cases: the engine decodes it from bytes in memory, while the
// peer programs read the same file through path.
struct VideoFixture
{
    std::string root, path, bytes;
    // One 32-bit BGRA pixel per element, 1024 * 768 * 4 = 3,145,728 bytes, overwritten by each
    // conversion.
    std::vector<uint32_t> pixels;

    VideoFixture() : pixels(size_t(kWidth) * kHeight)
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        path = root + "/bench.ogv";
        const std::string command = std::string(CVTHEORAENC_TOOL) + " '" + path +
                                    "' --size 1024x768 --fps 30/1 --frames 300 --pattern motion --quality 40";
        if (std::system(command.c_str()) != 0)
            std::abort();
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~VideoFixture()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Encodes on the first call only. The cases call this before their timed loop, so the encoder's
// run is never measured.
VideoFixture& Fixture()
{
    static VideoFixture fixture;
    return fixture;
}

// Every frame of the file, each converted into the frame buffer when convert is set.
int PlayAll(VideoFixture& f, bool convert)
{
    // A new stream on every call, so opening the video is part of the measured time, as it is for
    // the peer programs.
    video::TheoraVideoStream stream;
    if (stream.Open(new base::MemoryStream(f.bytes.data(), uint32_t(f.bytes.size()))) != CV_OK)
        std::abort();
    for (bool finished = false;;)
    {
        if (stream.DecodeNextFrame(finished) != CV_OK)
            std::abort();
        // Tested before the conversion, so the call that reports the end converts nothing.
        if (finished)
            break;
        if (convert)
            stream.ConvertToBGRA(kWidth * 4, f.pixels.data());
    }
    return stream.GetDecodedFrameCount();
}

// The conversion alone, applied to one decoded picture as many times as the video has frames.
void ConvertOnly(VideoFixture& f, video::TheoraVideoStream& stream)
{
    // kFrames conversions make one call comparable with a whole PlayAll, without any decoding in
    // between.
    for (int i = 0; i < kFrames; ++i)
    {
        stream.ConvertToBGRA(kWidth * 4, f.pixels.data());
        // Makes the compiler treat the pixels as read, so that writes the next pass overwrites
        // can't be dropped.
        benchmark::ClobberMemory();
    }
}

bool HasTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0;
}

double Seconds(const std::chrono::steady_clock::time_point& from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double RunTool(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    // The time includes starting the shell and the program, not just its decoding.
    if (std::system(command.c_str()) != 0)
        std::abort();
    return Seconds(start);
}

std::string FfmpegCommand(const VideoFixture& f)
{
    // The null muxer throws the decoded frames away, so no pixel conversion or disk write is asked
    // for.
    return "ffmpeg -v error -threads 1 -i '" + f.path + "' -f null -";
}

std::string DumpCommand(const VideoFixture& f)
{
    return "theora_dump_video '" + f.path + "' > /dev/null 2>&1";
}

void SetFrameRate(benchmark::State& state)
{
    // An iteration stands for the whole video. With 5 iterations in 2 s, the rate is 5 * 300 / 2 =
    // 750 frames per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

void BM_VideoDecodeAndConvert(benchmark::State& state)
{
    VideoFixture& f = Fixture();
    for (auto _ : state)
        if (PlayAll(f, true) != kFrames)
            state.SkipWithError("wrong frame count");
    SetFrameRate(state);
    // Printed beside the measured rate for the reader; a slower run does not fail.
    state.counters["target_fps"] = 300;
}

void BM_VideoDecodeOnly(benchmark::State& state)
{
    VideoFixture& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayAll(f, false));
    SetFrameRate(state);
}

void BM_VideoConvertOnly(benchmark::State& state)
{
    VideoFixture& f = Fixture();
    video::TheoraVideoStream stream;
    bool finished = false;
    // One frame has to be decoded before there is a picture to convert. This happens ahead of the
    // loop, so only the conversion is timed.
    if (stream.Open(new base::MemoryStream(f.bytes.data(), uint32_t(f.bytes.size()))) != CV_OK ||
        stream.DecodeNextFrame(finished) != CV_OK)
        std::abort();
    for (auto _ : state)
        ConvertOnly(f, stream);
    SetFrameRate(state);
}

// One run of a peer program over the whole file per iteration.
void BM_VideoPeer(benchmark::State& state, const char* tool, std::string (*command)(const VideoFixture&))
{
    VideoFixture& f = Fixture();
    // Checked first because RunTool aborts the whole run when its command fails, while a missing
    // program should only skip this case.
    if (!HasTool(tool))
        return state.SkipWithError((std::string(tool) + " is not installed").c_str());
    for (auto _ : state)
        state.SetIterationTime(RunTool(command(f)));
    SetFrameRate(state);
}

// All of them in every iteration, so that the ratios come from the same moments of the machine.
// Ratios above 1 mean the engine is faster.
void BM_VideoRatios(benchmark::State& state)
{
    VideoFixture& f = Fixture();
    if (!HasTool("ffmpeg") || !HasTool("theora_dump_video"))
        return state.SkipWithError("ffmpeg or theora_dump_video is not installed");
    // Holds one decoded picture for ConvertOnly throughout the loop; PlayAll opens streams of its
    // own.
    video::TheoraVideoStream still;
    bool finished = false;
    if (still.Open(new base::MemoryStream(f.bytes.data(), uint32_t(f.bytes.size()))) != CV_OK ||
        still.DecodeNextFrame(finished) != CV_OK)
        std::abort();
    // Seconds summed over all iterations, so each ratio compares totals instead of averaging the
    // ratios of single runs.
    double engine = 0, convert = 0, ffmpeg = 0, dump = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlayAll(f, true));
        const double one = Seconds(start);
        engine += one;
        start = std::chrono::steady_clock::now();
        ConvertOnly(f, still);
        convert += Seconds(start);
        ffmpeg += RunTool(FfmpegCommand(f));
        dump += RunTool(DumpCommand(f));
        // Only the engine's share is reported, so frames_per_second describes PlayAll although the
        // iteration also ran the other three.
        state.SetIterationTime(one);
    }
    SetFrameRate(state);
    state.counters["speed_vs_ffmpeg_null"] = ffmpeg / engine;
    // The dump does no BGRA conversion, so the engine's own conversion time is added to even out
    // the work. With dump 0.6 s, convert 0.2 s and engine 0.5 s the ratio is 0.8 / 0.5 = 1.6.
    state.counters["speed_vs_dump_plus_convert"] = (dump + convert) / engine;
    state.counters["target_vs_dump_plus_convert"] = 1.0;
}

} // namespace

BENCHMARK(BM_VideoDecodeAndConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoConvertOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VideoPeer, ffmpeg_null, "ffmpeg", FfmpegCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_VideoPeer, theora_dump_video, "theora_dump_video", DumpCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_VideoRatios)->Unit(benchmark::kMillisecond)->UseManualTime();
#endif
