#pragma once

// The sound fixtures of the audio-layer tests: the Ogg files generated at build time
// (cmake/SoundFixtures.cmake), WAV files written here, and their damaged variants.

#include "Platform/Bass/BassTest.h"
#include "Platform/Bass/bass.h"

#include <gtest/gtest.h>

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
inline Bytes Mono22k() { return ReadFixture("mono22k.ogg"); }     // 1 s, 22050 Hz, mono
inline Bytes Stereo44k() { return ReadFixture("stereo44k.ogg"); } // 1 s, 44100 Hz, stereo
inline Bytes Long6s() { return ReadFixture("long6s.ogg"); }       // 6 s, 44100 Hz, stereo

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

inline Bytes RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    Bytes out(n);
    for (uint8_t& b : out)
        b = uint8_t(gen());
    return out;
}

// Loads from a copy that is overwritten right after, as the engine frees its buffer.
inline HSAMPLE Load(const Bytes& data, DWORD max = 65535)
{
    Bytes copy = data;
    const HSAMPLE s = BASS_SampleLoad(1, copy.data(), 0, DWORD(copy.size()), max, 0);
    std::fill(copy.begin(), copy.end(), uint8_t(0xAB));
    return s;
}

inline std::vector<float> Render(int frames)
{
    std::vector<float> out(size_t(frames) * 2);
    bass::Mix(out.data(), frames);
    return out;
}

inline float Volume(DWORD channel)
{
    float v = -1;
    BASS_ChannelGetAttribute(channel, BASS_ATTRIB_VOL, &v);
    return v;
}

// Counts the calls of a sync procedure and the frame they came at.
struct SyncCounter
{
    int calls = 0;
    DWORD lastData = 0;
    static void Proc(HSYNC, DWORD, DWORD data, void* user)
    {
        auto* self = static_cast<SyncCounter*>(user);
        ++self->calls;
        self->lastData = data;
    }
};

// Every test in pull mode starts from a fresh layer.
class PullTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bass::InitPull()); }
    void TearDown() override { bass::Reset(); }
};

// A file in memory behind the four file procedures, recording what they were asked.
struct ProcFile
{
    ProcFile() = default;
    explicit ProcFile(Bytes bytes) : data(std::move(bytes)) {}

    Bytes data;
    uint64_t position = 0;
    std::vector<uint64_t> seeks;
    uint64_t furthestRead = 0;
    int closes = 0;
    bool failSeeks = false;

    static void Close(void* user) { ++static_cast<ProcFile*>(user)->closes; }
    static QWORD Length(void* user) { return static_cast<ProcFile*>(user)->data.size(); }
    static DWORD Read(void* buffer, DWORD length, void* user)
    {
        auto& f = *static_cast<ProcFile*>(user);
        const uint64_t n = std::min<uint64_t>(length, f.data.size() - std::min<uint64_t>(f.position, f.data.size()));
        std::memcpy(buffer, f.data.data() + f.position, n);
        f.position += n;
        f.furthestRead = std::max(f.furthestRead, f.position);
        return DWORD(n);
    }
    static BOOL Seek(QWORD offset, void* user)
    {
        auto& f = *static_cast<ProcFile*>(user);
        f.seeks.push_back(offset);
        if (f.failSeeks || offset > f.data.size())
            return 0;
        f.position = offset;
        return 1;
    }
    static constexpr BASS_FILEPROCS kProcs = {Close, Length, Read, Seek};

    HSTREAM Create() { return BASS_StreamCreateFileUser(1, 0, &kProcs, this); }
};

} // namespace bass_test
