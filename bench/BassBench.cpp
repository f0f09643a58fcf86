// The audio layer in pull mode, beside its peers in the same run:
//   - one second of output from 32 playing sample channels with volume, pan and a running slide,
//     beside the same 32 channels summed with SDL_MixAudioFormat (volume only); target: at least as fast;
//   - streaming the 6 s Ogg through the layer beside plain ov_read_float of the file; target: within 1.15x;
//   - a state or attribute query; target: under 100 ns.
#include "Platform/Bass/BassTest.h"
#include "Platform/Bass/SoundFixtures.h"
#include "Platform/Bass/bass.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <vector>

#ifdef CORVANE_SOUND_FIXTURES_DIR
namespace
{

constexpr int kVoices = 32;
constexpr int kSecond = 44100;
constexpr int kBlock = 1024; // what the device asks for per callback

// Interleaved stereo, two floats per frame. The same seed gives the same samples, so both mixing
// benchmarks sum identical noise. The low amplitude keeps the sum of 32 voices mostly well inside
// full scale: its standard deviation is about 0.16.
std::vector<float> Noise(int frames, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-0.05f, 0.05f);
    std::vector<float> out(size_t(frames) * 2);
    for (float& v : out)
        v = d(gen);
    return out;
}

bass_test::Bytes NoiseWav(int frames, uint32_t seed)
{
    const std::vector<float> n = Noise(frames, seed);
    // The callback picks a sample out of the interleaved noise: frame 3, channel 1 is n[7].
    return bass_test::MakeWav(bass_test::WavFormat::F32, 2, kSecond, frames,
                              [&](int f, int c) { return n[size_t(f) * 2 + size_t(c)]; });
}

void BM_BassMix32Voices(benchmark::State& state)
{
    bass::InitPull();
    std::vector<HCHANNEL> voices;
    for (int i = 0; i < kVoices; ++i)
    {
        // These bytes live for one pass of the loop only, so the channels depend on the sample
        // keeping its own data.
        const bass_test::Bytes wav = NoiseWav(2 * kSecond, uint32_t(i));
        const HSAMPLE s = BASS_SampleLoad(1, wav.data(), 0, DWORD(wav.size()), 4, 0);
        voices.push_back(BASS_SampleGetChannel(s, 1));
    }
    std::vector<float> out(size_t(kBlock) * 2);
    for (auto _ : state)
    {
        // Each iteration restarts the voices and puts the volume back to 0.8, since the previous
        // slide has lowered it. Pan runs from -1 for voice 0 through 0 for voice 16 to 0.9375 for
        // voice 31. The slide lasts 2000 ms, longer than the second mixed below, so it is still
        // running in every block.
        for (int i = 0; i < kVoices; ++i)
        {
            BASS_ChannelPlay(voices[size_t(i)], 1);
            BASS_ChannelSetAttribute(voices[size_t(i)], BASS_ATTRIB_VOL, 0.8f);
            BASS_ChannelSetAttribute(voices[size_t(i)], BASS_ATTRIB_PAN, float(i) / kVoices * 2 - 1);
            BASS_ChannelSlideAttribute(voices[size_t(i)], BASS_ATTRIB_VOL, 0.1f, 2000);
        }
        // Whole blocks only: 44 of them, 45056 frames, a little over a second. The voices hold
        // 88200 frames, so none ends during the pass.
        for (int at = 0; at < kSecond; at += kBlock)
        {
            bass::Mix(out.data(), kBlock);
            benchmark::DoNotOptimize(out.data());
        }
    }
    bass::Reset();
}
BENCHMARK(BM_BassMix32Voices)->Unit(benchmark::kMillisecond);

void BM_SDLMixAudioFormat32Voices(benchmark::State& state)
{
    std::vector<std::vector<float>> sources;
    for (int i = 0; i < kVoices; ++i)
        sources.push_back(Noise(2 * kSecond, uint32_t(i)));
    std::vector<float> out(size_t(kBlock) * 2);
    const Uint32 blockBytes = Uint32(out.size() * sizeof(float));
    for (auto _ : state)
    {
        for (int at = 0; at < kSecond; at += kBlock)
        {
            // SDL adds each source to what the buffer already holds, so every block must start
            // from silence.
            std::memset(out.data(), 0, blockBytes);
            // Volume 100 of SDL's 128 is about 0.78, near the 0.8 at which the voices of the other
            // benchmark start.
            for (const std::vector<float>& src : sources)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                                   reinterpret_cast<const Uint8*>(src.data() + size_t(at) * 2), AUDIO_F32SYS,
                                   blockBytes, 100);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_SDLMixAudioFormat32Voices)->Unit(benchmark::kMillisecond);

// A read-only file over bytes it does not own, with one read position; the bytes must outlive it.
// Both Ogg benchmarks read through it, so they share the same input cost.
struct MemoryProcs
{
    const bass_test::Bytes* data;
    size_t position = 0;
    static QWORD Length(void* u) { return static_cast<MemoryProcs*>(u)->data->size(); }
    static DWORD Read(void* buffer, DWORD length, void* u)
    {
        auto& m = *static_cast<MemoryProcs*>(u);
        // A read near the end is cut short: with 100 bytes left, a request for 4096 returns 100
        // and the next one returns 0, which tells the decoder that the data is over.
        const size_t n = std::min<size_t>(length, m.data->size() - m.position);
        std::memcpy(buffer, m.data->data() + m.position, n);
        m.position += n;
        return DWORD(n);
    }
    static BOOL Seek(QWORD offset, void* u)
    {
        static_cast<MemoryProcs*>(u)->position = size_t(offset);
        return 1;
    }
};

void BM_BassStream6s(benchmark::State& state)
{
    const bass_test::Bytes ogg = bass_test::Long6s();
    bass::InitPull();
    MemoryProcs file{&ogg};
    // There is no close callback because the file is a local object with nothing to release. It
    // has to stay alive until the reset at the end, as the stream reads from it while mixing.
    const BASS_FILEPROCS procs = {nullptr, MemoryProcs::Length, MemoryProcs::Read, MemoryProcs::Seek};
    const HSTREAM stream = BASS_StreamCreateFileUser(1, 0, &procs, &file);
    std::vector<float> out(size_t(kBlock) * 2);
    for (auto _ : state)
    {
        // The stream is made once, outside the timing, and restarted from the beginning for each
        // iteration.
        BASS_ChannelPlay(stream, 1);
        // In pull mode only Mix moves playback on, so this loop decodes the whole file as fast as
        // it can.
        while (BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED)
        {
            bass::Mix(out.data(), kBlock);
            benchmark::DoNotOptimize(out.data());
        }
    }
    bass::Reset();
}
BENCHMARK(BM_BassStream6s)->Unit(benchmark::kMillisecond);

// Adapts Read to the fread-like callback of vorbisfile, which expects a count of items rather than
// bytes: 14 bytes read with a size of 2 give 7.
size_t OvRead(void* buffer, size_t size, size_t count, void* u)
{
    return MemoryProcs::Read(buffer, DWORD(size * count), u) / size;
}

void BM_OvReadFloat6s(benchmark::State& state)
{
    const bass_test::Bytes ogg = bass_test::Long6s();
    for (auto _ : state)
    {
        // A new file at position 0 for each iteration, so opening and clearing the decoder are
        // part of the time measured here.
        MemoryProcs file{&ogg};
        OggVorbis_File vf;
        // Without a seek callback vorbisfile treats the data as a forward-only stream, which is
        // enough for one pass from start to end.
        if (ov_open_callbacks(&file, &vf, nullptr, 0, ov_callbacks{OvRead, nullptr, nullptr, nullptr}) != 0)
        {
            state.SkipWithError("not Ogg Vorbis");
            return;
        }
        float** pcm;
        int link;
        long frames = 0;
        // Counts frames per channel and stops at 0, the end of the data, or at a negative error
        // code. The samples stay in the decoder's own buffers, one array per channel, with no
        // interleaving or copying.
        for (long n; (n = ov_read_float(&vf, &pcm, 1024, &link)) > 0;)
        {
            frames += n;
            benchmark::DoNotOptimize(pcm);
        }
        benchmark::DoNotOptimize(frames);
        ov_clear(&vf);
    }
}
BENCHMARK(BM_OvReadFloat6s)->Unit(benchmark::kMillisecond);

// Argument 0 times the state query and 1 the attribute query. Nothing is mixed during the loop, so
// the short sound does not play out and the channel stays active throughout.
void BM_BassQuery(benchmark::State& state)
{
    bass::InitPull();
    const bass_test::Bytes wav = bass_test::ConstantWav(1000, 0.1f, 0.1f);
    const HCHANNEL ch = BASS_SampleGetChannel(BASS_SampleLoad(1, wav.data(), 0, DWORD(wav.size()), 1, 0), 1);
    BASS_ChannelPlay(ch, 1);
    const bool attribute = state.range(0) != 0;
    float v;
    for (auto _ : state)
    {
        if (attribute)
            benchmark::DoNotOptimize(BASS_ChannelGetAttribute(ch, BASS_ATTRIB_VOL, &v));
        else
            benchmark::DoNotOptimize(BASS_ChannelIsActive(ch));
    }
    bass::Reset();
}
BENCHMARK(BM_BassQuery)->Arg(0)->Arg(1)->ArgNames({"attribute"});

} // namespace
#endif
