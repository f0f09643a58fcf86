#pragma once

// The sound fixtures of the audio-layer tests and benchmarks: the Ogg files generated at build time
// (cmake/SoundFixtures.cmake), WAV files written here, and their damaged variants.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace bass_test
{

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(CORVANE_SOUND_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The generated Ogg files: a 440 Hz sine at 0.25 on the left (or only) channel, 0.125 on the right.
inline Bytes Mono22k()
{
    return ReadFixture("mono22k.ogg");
} // 1 s, 22050 Hz, mono
inline Bytes Stereo44k()
{
    return ReadFixture("stereo44k.ogg");
} // 1 s, 44100 Hz, stereo
inline Bytes Long6s()
{
    return ReadFixture("long6s.ogg");
} // 6 s, 44100 Hz, stereo

enum class WavFormat
{
    U8,
    S16,
    S32,
    F32,
};

// A WAV file of the given format whose sample (frame, channel) is value(frame, channel) in [-1, 1].
inline Bytes MakeWav(WavFormat format, int channels, int rate, int frames,
                     const std::function<float(int, int)>& value)
{
    const int bytes = format == WavFormat::U8 ? 1 : format == WavFormat::S16 ? 2 : 4;
    const uint32_t dataSize = uint32_t(frames) * uint32_t(channels) * uint32_t(bytes);
    Bytes out;
    auto put = [&](uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    put(36 + dataSize, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(format == WavFormat::F32 ? 3 : 1, 2);
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * channels * bytes), 4);
    put(uint32_t(channels * bytes), 2);
    put(uint32_t(bytes * 8), 2);
    tag("data");
    put(dataSize, 4);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const float v = std::clamp(value(f, c), -1.0f, 1.0f);
            switch (format)
            {
            case WavFormat::U8:
                put(uint32_t(std::lround(v * 127.0f) + 128), 1);
                break;
            case WavFormat::S16:
                put(uint32_t(int32_t(std::lround(v * 32767.0f))), 2);
                break;
            case WavFormat::S32:
                put(uint32_t(int32_t(std::llround(double(v) * 2147483647.0))), 4);
                break;
            case WavFormat::F32:
            {
                uint32_t u;
                std::memcpy(&u, &v, 4);
                put(u, 4);
                break;
            }
            }
        }
    return out;
}

// A 44100 Hz float stereo WAV holding a constant level on both sides: the mix then shows the gains.
inline Bytes ConstantWav(int frames, float left, float right)
{
    return MakeWav(WavFormat::F32, 2, 44100, frames, [=](int, int c) { return c == 0 ? left : right; });
}

// The Ogg file cut where the first audio page starts, so only the headers are left.
inline Bytes CutAfterHeaders(const Bytes& ogg)
{
    for (size_t at = 0; at + 14 <= ogg.size(); ++at)
    {
        if (std::memcmp(ogg.data() + at, "OggS", 4) != 0)
            continue;
        int64_t granule = 0;
        std::memcpy(&granule, ogg.data() + at + 6, 8);
        if (granule > 0)
            return Bytes(ogg.begin(), ogg.begin() + long(at));
    }
    return ogg;
}

inline Bytes CutAtHalf(const Bytes& data)
{
    return Bytes(data.begin(), data.begin() + long(data.size() / 2));
}

// A WAV whose data chunk claims more bytes than follow.
inline Bytes LyingSizeWav(int frames)
{
    Bytes wav = MakeWav(WavFormat::S16, 1, 44100, frames, [](int, int) { return 0.5f; });
    const uint32_t lie = uint32_t(frames) * 2 * 4;
    std::memcpy(wav.data() + 40, &lie, 4);
    return wav;
}

// The file with `count` random bytes overwritten at or after `from`.
inline Bytes Corrupt(Bytes data, size_t from, int count, uint32_t seed)
{
    std::mt19937 gen(seed);
    for (int i = 0; i < count && from < data.size(); ++i)
        data[from + gen() % (data.size() - from)] = uint8_t(gen());
    return data;
}

inline Bytes RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (uint8_t& b : out)
        b = uint8_t(gen());
    return out;
}

} // namespace bass_test
