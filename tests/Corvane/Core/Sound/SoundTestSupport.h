#pragma once

// The sound system over the audio layer's pull mode: a fresh layer, sound system and temp folder
// per test, time advanced by mixing a frame's worth of output and then updating, and the tones of
// the output measured by their frequency.

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Platform/Bass/BassFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace sound_test
{

using bass_test::Bytes;

constexpr int kRate = 44100;
constexpr int kFrameStep = kRate / 60; // one game frame of output

inline std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The generated Ogg tones (tests/Corvane/Core/Sound/CMakeLists.txt).
inline std::string Tone440() { return Str(bass_test::ReadFixture("a440.ogg")); }   // 3 s
inline std::string Tone660() { return Str(bass_test::ReadFixture("b660.ogg")); }   // 3 s
inline std::string Tone880() { return Str(bass_test::ReadFixture("c880.ogg")); }   // 3 s
inline std::string Tone550() { return Str(bass_test::ReadFixture("long550.ogg")); } // 12 s
inline std::string Chirp990() { return Str(bass_test::ReadFixture("chirp990.ogg")); } // 0.5 s

// A mono 16-bit WAV sine of the given frequency at 0.25.
inline std::string ToneWav(double hz, double seconds)
{
    return Str(bass_test::MakeWav(bass_test::WavFormat::S16, 1, kRate, int(seconds * kRate),
                                  [=](int f, int) { return float(0.25 * std::sin(f * hz * 6.283185307 / kRate)); }));
}

// The amplitude of a frequency in the left channel of stereo output (Goertzel), from frame 'from'.
inline double ToneLevel(const std::vector<float>& stereo, size_t from, size_t frames, double hz)
{
    const double w = 6.283185307179586 * hz / kRate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + frames && i * 2 < stereo.size(); ++i)
    {
        const double s0 = stereo[i * 2] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(frames);
}

// Which of the given tones sounds (level above 0.02) in the last 'frames' of the output; 0 for none.
inline double ToneHeard(const std::vector<float>& stereo, const std::vector<double>& tones, size_t frames = 2205)
{
    const size_t total = stereo.size() / 2;
    const size_t from = total > frames ? total - frames : 0;
    double best = 0, bestLevel = 0.02;
    for (double hz : tones)
    {
        const double level = ToneLevel(stereo, from, total - from, hz);
        if (level > bestLevel)
        {
            best = hz;
            bestLevel = level;
        }
    }
    return best;
}

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("CORVANE_TRACE_SOUND", "1", 1);
        ASSERT_TRUE(bass::InitPull());
        system = SoundSystem::Instance();
    }
    void TearDown() override
    {
        delete AmbientSoundSystem::InstancePtr();
        delete SoundSystem::InstancePtr();
        // Every sample went with the last sound that held it.
        EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceSound>(), 0u);
        bass::Reset();
    }

    // Mixes the output in game frames, each followed by the sound system's update (or the ambient
    // system's, which runs it first, when one exists); the output is appended to 'output'.
    void Run(double seconds)
    {
        const int steps = int(std::lround(seconds * 60));
        std::vector<float> block(size_t(kFrameStep) * 2);
        for (int i = 0; i < steps; ++i)
        {
            bass::Mix(block.data(), kFrameStep);
            output.insert(output.end(), block.begin(), block.end());
            if (AmbientSoundSystem* ambient = AmbientSoundSystem::InstancePtr())
                ambient->Update(1.0f / 60);
            else
                system->Update();
        }
    }

    // The trace lines of the main log that start with the prefix, without it and the line feed.
    std::vector<std::string> Traces(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::wstring& e : log.entries)
        {
            std::string line = base::WStringToString(e, base::STRING_MODE_UTF8);
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(prefix.size()));
        }
        return out;
    }
    int CountLogLines(const std::string& part) const
    {
        int n = 0;
        for (const std::wstring& e : log.entries)
            n += base::WStringToString(e, base::STRING_MODE_UTF8).find(part) != std::string::npos;
        return n;
    }

    static float Volume(uint32_t channel) { return bass_test::Volume(channel); }

    TempTree tree;
    LogCapture log;
    SoundSystem* system = nullptr;
    std::vector<float> output;
};

} // namespace sound_test
