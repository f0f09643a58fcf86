// Samples from memory: formats, lengths, sides, and damaged or unknown data.

#include "BassFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace bass_test;

namespace
{

// Plays a new channel of the sample and counts the frames until it stops.
int PlayedLength(HSAMPLE sample, int atLeast)
{
    // Returns the length in frames, or -1 if the channel stopped too early. It relies on a channel
    // reporting stopped as soon as its last frame is mixed.
    const HCHANNEL ch = BASS_SampleGetChannel(sample, 1);
    EXPECT_TRUE(BASS_ChannelPlay(ch, 1));
    // Renders up to 64 frames short of the expected end in one go and then steps frame by frame,
    // which is exact without being slow. For 3000 frames that is one call of 2936 and 64 single
    // ones; lengths up to 64 are stepped from the start.
    const int ahead = std::max(atLeast - 64, 0);
    if (ahead)
        Render(ahead);
    if (BASS_ChannelIsActive(ch) == BASS_ACTIVE_STOPPED)
        return -1; // shorter than expected
    int frames = ahead;
    // The upper bound ends the loop if the channel never stops; the caller then sees a length far
    // too large.
    while (BASS_ChannelIsActive(ch) == BASS_ACTIVE_PLAYING && frames < atLeast + 100000)
    {
        Render(1);
        ++frames;
    }
    return frames;
}

struct Peaks
{
    float left = 0;
    float right = 0;
    // Largest gap between left and right within one frame, which equal peaks alone would not
    // reveal.
    float maxSideDifference = 0;
};

// Peaks are absolute values, so negative half-waves count too. If the sample ends before the given
// number of frames, the silence after it changes nothing.
Peaks Measure(HSAMPLE sample, int frames)
{
    const HCHANNEL ch = BASS_SampleGetChannel(sample, 1);
    BASS_ChannelPlay(ch, 1);
    const std::vector<float> out = Render(frames);
    Peaks p;
    for (int i = 0; i < frames; ++i)
    {
        p.left = std::max(p.left, std::fabs(out[size_t(i) * 2]));
        p.right = std::max(p.right, std::fabs(out[size_t(i) * 2 + 1]));
        p.maxSideDifference =
            std::max(p.maxSideDifference, std::fabs(out[size_t(i) * 2] - out[size_t(i) * 2 + 1]));
    }
    // A longer sample would otherwise go on sounding and be mixed into the next measurement.
    BASS_ChannelStop(ch);
    return p;
}

class LoadTest : public PullTest
{
};

} // namespace

TEST_F(LoadTest, FormatsDecodeToTheirLengthAt44100)
{
    auto half = [](int, int) { return 0.5f; };
    struct Case
    {
        const char* name;
        Bytes data;
        // The length after conversion: 11025 frames at 22050 Hz last 0.5 s and become 22050, and
        // 4800 at 48000 Hz last 0.1 s and become 4410.
        int frames; // at 44100 Hz
        // One frame is allowed where the rate is converted, since the length may round either way.
        int tolerance;
    };
    const Case cases[] = {
        {"mono Ogg 22050 Hz", Mono22k(), 44100, 1},
        {"stereo Ogg 44100 Hz", Stereo44k(), 44100, 0},
        {"6 s Ogg", Long6s(), 6 * 44100, 0},
        {"8-bit WAV 22050 Hz", MakeWav(WavFormat::U8, 1, 22050, 11025, half), 22050, 1},
        {"16-bit WAV", MakeWav(WavFormat::S16, 2, 44100, 3000, half), 3000, 0},
        {"32-bit WAV", MakeWav(WavFormat::S32, 1, 44100, 3000, half), 3000, 0},
        {"float WAV 48000 Hz", MakeWav(WavFormat::F32, 2, 48000, 4800, half), 4410, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Catches a fixture that yielded no data, which would otherwise look like a decoder fault.
        ASSERT_FALSE(c.data.empty());
        const HSAMPLE s = Load(c.data);
        ASSERT_NE(s, 0u);
        // The lower bound passed in includes the tolerance, so a sample that is one frame short
        // but allowed is not reported as -1.
        EXPECT_NEAR(PlayedLength(s, c.frames - c.tolerance), c.frames, c.tolerance);
        EXPECT_TRUE(BASS_SampleFree(s));
    }
}

TEST_F(LoadTest, MonoPlaysOnBothSidesAndStereoKeepsItsSides)
{
    const HSAMPLE mono = Load(Mono22k());
    const Peaks m = Measure(mono, 22050);
    // The margin of 0.02 leaves room for what the lossy codec does to the level.
    EXPECT_NEAR(m.left, 0.25f, 0.02f);
    EXPECT_LT(m.maxSideDifference, 1e-6f);

    const HSAMPLE stereo = Load(Stereo44k());
    const Peaks st = Measure(stereo, 22050);
    // The sides have different levels so that mistakes show: swapped sides would exchange the
    // peaks, and averaged ones would put both near 0.19, outside either margin.
    EXPECT_NEAR(st.left, 0.25f, 0.02f);
    EXPECT_NEAR(st.right, 0.125f, 0.02f);

    // PCM levels survive the conversion: 0.5 in every integer width stays 0.5.
    for (WavFormat f : {WavFormat::U8, WavFormat::S16, WavFormat::S32, WavFormat::F32})
    {
        const HSAMPLE s = Load(MakeWav(f, 1, 44100, 1000, [](int, int) { return 0.5f; }));
        const Peaks p = Measure(s, 500);
        // 1/128 is one step of 8-bit sound, the coarsest format in the list.
        EXPECT_NEAR(p.left, 0.5f, 1.0f / 128);
        EXPECT_NEAR(p.right, 0.5f, 1.0f / 128);
    }
}

TEST_F(LoadTest, DamagedDataKeepsWhatDecodesOrIsRefusedWithOneLine)
{
    const Bytes ogg = Long6s();
    struct Case
    {
        const char* name;
        Bytes data;
        // Zero also selects the checks: such a row expects no sample and one line of log, the
        // others a playable length.
        int minFrames; // 0: refused
        int maxFrames;
    };
    const Case cases[] = {
        {"Ogg cut after the headers", CutAfterHeaders(ogg), 0, 0},
        {"Ogg cut at half", CutAtHalf(ogg), 44100, 5 * 44100},
        {"WAV whose size field lies", LyingSizeWav(2000), 2000, 2000},
        {"random bytes", RandomBytes(5000, 7), 0, 0},
        {"random bytes behind OggS",
         []
         {
             Bytes b = RandomBytes(5000, 8);
             // The right signature gets the data past a check of its first bytes, so the refusal
             // has to come from the decoding behind it.
             std::memcpy(b.data(), "OggS", 4);
             return b;
         }(),
         0, 0},
        {"random bytes behind a WAV header",
         []
         {
             Bytes b = RandomBytes(5000, 9);
             // RIFF stands at offset 0 and WAVE at 8; the size field between them stays random.
             std::memcpy(b.data(), "RIFF", 4);
             std::memcpy(b.data() + 8, "WAVE", 4);
             return b;
         }(),
         0, 0},
        {"WAV cut in its header",
         []
         {
             Bytes b = LyingSizeWav(10);
             // 30 bytes end inside the header, as a plain PCM WAV has 44 bytes before its first
             // sample.
             b.resize(30);
             return b;
         }(),
         0, 0},
        {"RIFF that is not WAVE",
         []
         {
             Bytes b = LyingSizeWav(10);
             std::memcpy(b.data() + 8, "AVI ", 4);
             return b;
         }(),
         0, 0},
        {"one byte", Bytes{0x4f}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Captured anew for each row, so that the line count below covers a single load.
        testing::internal::CaptureStderr();
        const HSAMPLE s = Load(c.data);
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.minFrames == 0)
        {
            EXPECT_EQ(s, 0u);
            EXPECT_EQ(log.rfind("bass: ", 0), 0u) << log;
            // Exactly one newline: a refusal must neither stay silent nor log again at every layer
            // it passes through.
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            continue;
        }
        ASSERT_NE(s, 0u) << log;
        const int frames = PlayedLength(s, c.minFrames);
        // Also fails on the -1 that PlayedLength returns for a channel that stopped too soon.
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
    }
    // An empty buffer and a null one.
    EXPECT_EQ(BASS_SampleLoad(1, "", 0, 0, 1, 0), 0u);
    EXPECT_EQ(BASS_SampleLoad(1, nullptr, 0, 0, 1, 0), 0u);
}

TEST_F(LoadTest, ArgumentsOutsideTheOfferedOnesAreRefused)
{
    const Bytes wav = LyingSizeWav(100);
    EXPECT_EQ(BASS_SampleLoad(0, wav.data(), 0, DWORD(wav.size()), 1, 0), 0u); // a file name
    EXPECT_EQ(BASS_SampleLoad(1, wav.data(), 0, DWORD(wav.size()), 0, 0), 0u); // no channels
    // One more than 65535, the limit that Load passes by default.
    EXPECT_EQ(BASS_SampleLoad(1, wav.data(), 0, DWORD(wav.size()), 65536, 0), 0u);
    EXPECT_EQ(BASS_SampleLoad(1, wav.data(), 0, DWORD(wav.size()), 1, 4), 0u); // a flag
    // The offset moves the start of the file within the buffer.
    Bytes shifted(16, 0);
    // Sixteen zero bytes come first, so reading from the start of the buffer would find no
    // signature. The length passed is that of the file alone, not of the whole buffer.
    shifted.insert(shifted.end(), wav.begin(), wav.end());
    EXPECT_NE(BASS_SampleLoad(1, shifted.data(), 16, DWORD(wav.size()), 1, 0), 0u);
}

TEST_F(LoadTest, ASampleLongerThanFiveMinutesIsRefused)
{
    // Small in the file (8 kHz, 8-bit), 5 minutes and a bit once decoded.
    const int frames = 8000 * 301;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(MakeWav(WavFormat::U8, 1, 8000, frames, [](int, int) { return 0.0f; })), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bass: "), std::string::npos);
    // Together the two loads bracket the limit: 301 s is refused and 299 s accepted, which at
    // 44100 Hz is 13,274,100 and 13,185,900 frames around 13,230,000.
    EXPECT_NE(Load(MakeWav(WavFormat::U8, 1, 8000, 8000 * 299, [](int, int) { return 0.0f; })), 0u);
}

TEST_F(LoadTest, ASampleHandsOutAtMostItsChannels)
{
    const HSAMPLE s = Load(ConstantWav(100, 0.5f, 0.5f), 2);
    const HCHANNEL a = BASS_SampleGetChannel(s, 1);
    const HCHANNEL b = BASS_SampleGetChannel(s, 1);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Neither channel has been played, so neither may be taken back and the third request gets
    // nothing.
    EXPECT_EQ(BASS_SampleGetChannel(s, 1), 0u);
    // A new channel: stopped at position 0, volume 1, pan 0.
    float pan = 5;
    EXPECT_EQ(BASS_ChannelIsActive(a), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Volume(a), 1.0f);
    // The variable held 5 before, so the 0 below must have been written by this call.
    EXPECT_TRUE(BASS_ChannelGetAttribute(a, BASS_ATTRIB_PAN, &pan));
    EXPECT_EQ(pan, 0.0f);
}

// A sample replayed far more often than its limit: stopped channels, and at the limit ended ones, are
// handed out again under new handles, while the old handles turn inert and their syncs go with them.
TEST_F(LoadTest, ReplayingReusesStoppedAndEndedChannels)
{
    enum How
    {
        StopIt,
        PlayToEnd,
    };
    for (How how : {StopIt, PlayToEnd})
    {
        SCOPED_TRACE(how == StopIt ? "stopped" : "ended");
        const HSAMPLE s = Load(ConstantWav(100, 0.5f, 0.5f), 2);
        // Counted after the load and compared as a difference, so channels that exist for other
        // reasons don't matter.
        const int before = bass::ChannelCount();
        SyncCounter counter;
        std::vector<HCHANNEL> handed;
        for (int i = 0; i < 10; ++i)
        {
            const HCHANNEL ch = BASS_SampleGetChannel(s, 1);
            ASSERT_NE(ch, 0u) << "play " << i;
            // A reused channel must come under a handle not seen before, or an old holder could
            // reach it.
            EXPECT_EQ(std::count(handed.begin(), handed.end(), ch), 0);
            handed.push_back(ch);
            // The next line leaves 0.5 behind in every round, so a reused channel that kept its
            // old settings would fail here.
            EXPECT_EQ(Volume(ch), 1.0f);
            BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL, 0.5f);
            BASS_ChannelSetSync(ch, BASS_SYNC_END, 0, SyncCounter::Proc, &counter);
            ASSERT_TRUE(BASS_ChannelPlay(ch, 1));
            if (how == StopIt)
            {
                // Ten of the 100 frames, so the stop comes well before the end and no end sync is
                // due.
                Render(10);
                BASS_ChannelStop(ch);
            }
            // Twice the sample's length: a channel still playing ends here, while a stopped one
            // must stay silent.
            Render(200);
            EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_STOPPED);
        }
        EXPECT_EQ(counter.calls, how == StopIt ? 0 : 10);
        EXPECT_LE(bass::ChannelCount() - before, 2);
        // The old holders' handles reach nothing, neither the channels handed out since nor their syncs.
        int live = 0;
        for (HCHANNEL h : handed)
        {
            float v = 0;
            // Success of this read is the test for a live handle; the dead ones must refuse to
            // play as well.
            if (BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &v))
                ++live;
            else
                EXPECT_FALSE(BASS_ChannelPlay(h, 1));
        }
        // A stopped channel is reused at the very next request, so one channel serves the ten
        // plays and only the last handle lives. Ended ones are reused only once both channels
        // exist, so the handles of the last two plays still work.
        EXPECT_EQ(live, how == StopIt ? 1 : 2);
        Render(200);
        EXPECT_EQ(counter.calls, how == StopIt ? 0 : 10);
        BASS_SampleFree(s);
    }
}

// Below the limit an ended channel stays with its holder, and at the limit a channel never played or
// paused is never taken: their holders may still play them.
TEST_F(LoadTest, ChannelsStillInUseAreNotHandedOutAgain)
{
    const HSAMPLE s = Load(ConstantWav(100, 0.5f, 0.5f), 3);
    const HCHANNEL ended = BASS_SampleGetChannel(s, 1);
    BASS_ChannelPlay(ended, 1);
    Render(200);
    const HCHANNEL fresh = BASS_SampleGetChannel(s, 1);
    const HCHANNEL paused = BASS_SampleGetChannel(s, 1);
    // Two of the three channels were still unused, so the ended one had to be left alone.
    EXPECT_NE(fresh, ended);
    BASS_ChannelPlay(paused, 1);
    BASS_ChannelPause(paused);
    EXPECT_TRUE(BASS_ChannelPlay(ended, 1)); // replays: still its holder's
    EXPECT_EQ(BASS_ChannelIsActive(ended), BASS_ACTIVE_PLAYING);
    testing::internal::CaptureStderr();
    // The limit of three is reached with one channel playing, one never played and one paused, so
    // none can be taken.
    EXPECT_EQ(BASS_SampleGetChannel(s, 1), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bass: "), std::string::npos);
    EXPECT_EQ(BASS_ChannelIsActive(paused), BASS_ACTIVE_PAUSED);
    EXPECT_EQ(BASS_ChannelIsActive(fresh), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(BASS_ChannelPlay(fresh, 1));
    // A stopped one comes back before the one that ended longest ago.
    Render(200);
    // By now the other two have ended, which makes them candidates too, and this stop adds the one
    // that should be preferred.
    BASS_ChannelStop(paused);
    // The new handle isn't needed: which of the old handles goes dead shows which channel was
    // taken.
    BASS_SampleGetChannel(s, 1);
    EXPECT_FALSE(BASS_ChannelPlay(paused, 1));
    EXPECT_TRUE(BASS_ChannelPlay(ended, 1));
    EXPECT_TRUE(BASS_ChannelPlay(fresh, 1));
}

// Uses no fixture, so nothing has opened the layer when these calls are made.
TEST(BassUninitialised, EveryCallIsInert)
{
    const Bytes wav = ConstantWav(100, 0.5f, 0.5f);
    EXPECT_EQ(BASS_SampleLoad(1, wav.data(), 0, DWORD(wav.size()), 1, 0), 0u);
    EXPECT_FALSE(BASS_Start());
    EXPECT_FALSE(BASS_Pause());
    EXPECT_FALSE(BASS_SetConfig(34, 4));
    ProcFile file{Long6s()};
    EXPECT_EQ(file.Create(), 0u);
    // The refusal must come before the layer starts to move around in the file.
    EXPECT_TRUE(file.seeks.empty());
}
