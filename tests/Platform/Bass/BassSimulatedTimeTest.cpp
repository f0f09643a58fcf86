// The layer in a scripted run on simulated time: no device and no threads; the mixer renders on the
// main thread exactly the frames the script's clock passes, so ends and fades come in the frame the
// script's time reaches them, however fast the machine is.

#include "BassFixtures.h"

#include "Platform/Foundation/SimulatedTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace bass_test;

namespace
{

// Before anything asks: this process is a scripted run, and there is no audio driver to open.
const bool kScripted = []
{
    setenv("CORVANE_APPKIT_SCRIPT", "", 1);
    unsetenv("CORVANE_APPKIT_PACE");
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    return true;
}();

struct ThreadSync
{
    int calls = 0;
    std::thread::id thread;
    static void Proc(HSYNC, DWORD, DWORD, void* user)
    {
        auto* self = static_cast<ThreadSync*>(user);
        ++self->calls;
        self->thread = std::this_thread::get_id();
    }
};

class SimulatedTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(foundation::IsSimulatedTime());
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    }
    void TearDown() override { bass::Reset(); }

    // One frame of the program's update step more of simulated time.
    void Frame()
    {
        m_frames += 1;
        foundation::AdvanceSimulatedTime(m_start + m_frames / 60.0);
    }

    double m_start = foundation::SimulatedNow();
    int m_frames = 0;
};

// 0.1 s of sound is six frames of 735 output frames: its end comes in the sixth frame, on the
// thread that moves time on.
TEST_F(SimulatedTimeTest, ASoundEndsInTheFrameItsLengthIsReached)
{
    const HCHANNEL c = BASS_SampleGetChannel(Load(ConstantWav(4410, 0.5f, 0.5f)), 1);
    ThreadSync end;
    ASSERT_NE(BASS_ChannelSetSync(c, BASS_SYNC_END, 0, ThreadSync::Proc, &end), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(c, 1));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(end.calls, 0);
    EXPECT_EQ(BASS_ChannelIsActive(c), DWORD(BASS_ACTIVE_PLAYING));
    Frame();
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.thread, std::this_thread::get_id());
    EXPECT_EQ(BASS_ChannelIsActive(c), DWORD(BASS_ACTIVE_STOPPED));
}

// Time that stands still or goes back renders nothing; a fade of 50 ms ends in frame three.
TEST_F(SimulatedTimeTest, FadesFollowTheClockAndTimeNeverGoesBack)
{
    const HCHANNEL c = BASS_SampleGetChannel(Load(ConstantWav(44100, 0.5f, 0.5f)), 1);
    SyncCounter slid;
    BASS_ChannelSetSync(c, BASS_SYNC_SLIDE_MIXTIME, 0, SyncCounter::Proc, &slid);
    ASSERT_TRUE(BASS_ChannelPlay(c, 1));
    ASSERT_TRUE(BASS_ChannelSlideAttribute(c, BASS_ATTRIB_VOL, 0.0f, 50));
    Frame();
    Frame();
    foundation::AdvanceSimulatedTime(m_start + 1 / 60.0);
    foundation::AdvanceSimulatedTime(m_start + 2 / 60.0);
    EXPECT_EQ(slid.calls, 0);
    EXPECT_GT(Volume(c), 0.0f);
    Frame();
    EXPECT_EQ(slid.calls, 1);
    EXPECT_EQ(Volume(c), 0.0f);
}

// A paused output (the game inactive) holds what plays: no frame of it passes.
TEST_F(SimulatedTimeTest, APausedOutputHoldsTheSound)
{
    const HCHANNEL c = BASS_SampleGetChannel(Load(ConstantWav(735, 0.5f, 0.5f)), 1);
    SyncCounter end;
    BASS_ChannelSetSync(c, BASS_SYNC_END, 0, SyncCounter::Proc, &end);
    ASSERT_TRUE(BASS_ChannelPlay(c, 1));
    ASSERT_TRUE(BASS_Pause());
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(end.calls, 0);
    ASSERT_TRUE(BASS_Start());
    Frame();
    EXPECT_EQ(end.calls, 1);
}

} // namespace
