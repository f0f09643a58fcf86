// The mixer in pull mode: sums, gains, channel states, slides and syncs.

#include "BassFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace bass_test;

namespace
{

// Pulls the mixer's output by hand and compares it with values worked out in advance. Most tests
// load a short synthetic sample that is constant or encodes its frame number, start a channel on
// it, call Render for a chosen number of frames, then check the interleaved left and right floats,
// the channel's state and volume, or the number of sync calls. Time passes only as frames are
// rendered, 44100 to the second, so a slide of 10 ms is exactly 441 frames. A channel started in a
// test goes on adding to later renders until it ends or is stopped, so tests that measure several
// setups in turn stop each one first.
class MixTest : public PullTest
{
};

// Takes a new channel of the sample on each call, so two calls on one sample give two voices that
// sum. A failed start is only recorded, because gtest's ASSERT macros cannot be used in a function
// that returns a value.
HCHANNEL Playing(HSAMPLE s)
{
    const HCHANNEL ch = BASS_SampleGetChannel(s, 1);
    EXPECT_TRUE(BASS_ChannelPlay(ch, 1));
    return ch;
}

// Frame f holds (f + 1) / 1024 on both sides, so one output frame tells the position.
constexpr int kRampFrames = 1000;
// The + 1 keeps frame 0 apart from silence: it gives 1/1024, not 0. Division by a power of two is
// exact in float, so tests may compare with EXPECT_EQ, and the last frame, 1000/1024, stays below
// the output clamp.
float Ramp(int frame)
{
    return float(frame + 1) / 1024.0f;
}

} // namespace

TEST_F(MixTest, ChannelsSumWithTheirGainsAndOnlyTheOutputIsClamped)
{
    const HSAMPLE plus = Load(ConstantWav(2000, 0.8f, 0.8f));
    const HSAMPLE minus = Load(ConstantWav(2000, -0.8f, -0.8f));
    const HSAMPLE quarter = Load(ConstantWav(2000, 0.25f, 0.25f));

    const HCHANNEL a = Playing(quarter);
    const HCHANNEL b = Playing(quarter);
    std::vector<float> out = Render(10);
    EXPECT_FLOAT_EQ(out[0], 0.5f); // two channels sum
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    BASS_ChannelSetAttribute(b, BASS_ATTRIB_VOL, 0.5f);
    out = Render(10);
    EXPECT_FLOAT_EQ(out[0], 0.375f); // volume 0.5 halves
    // Both must stop here, or their 0.25 and 0.125 would be added to the sums below.
    BASS_ChannelStop(a);
    BASS_ChannelStop(b);

    // +0.8 +0.8 -0.8: the sum 0.8 is kept, since nothing is clamped before the output.
    const HCHANNEL p1 = Playing(plus);
    const HCHANNEL p2 = Playing(plus);
    const HCHANNEL m = Playing(minus);
    // Clamping after each channel would give 0.8 + 0.8 = 1.0, then 1.0 - 0.8 = 0.2, so 0.8 here
    // proves the clamp comes last.
    out = Render(10);
    EXPECT_FLOAT_EQ(out[0], 0.8f);
    BASS_ChannelStop(m);
    out = Render(10);
    EXPECT_FLOAT_EQ(out[0], 1.0f); // 1.6 clamped at the output
    BASS_ChannelStop(p1);
    BASS_ChannelStop(p2);
    const HCHANNEL m1 = Playing(minus);
    const HCHANNEL m2 = Playing(minus);
    out = Render(10);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    BASS_ChannelStop(m1);
    BASS_ChannelStop(m2);
}

TEST_F(MixTest, PanIsBalanceAndAttributesAreKeptInRange)
{
    const HSAMPLE s = Load(ConstantWav(4000, 0.5f, 0.5f));
    const HCHANNEL ch = Playing(s);
    // left and right are the expected output for an input of 0.5; volumeRead and panRead are what
    // the getters return once the set values have been limited.
    struct Case
    {
        float volume, pan, left, right, volumeRead, panRead;
    };
    // Pan lowers only the side it moves away from and never raises the other. With pan -0.5 the
    // left stays 0.5 and the right is 0.5 * (1 - 0.5) = 0.25; volume 0.5 with pan 1 gives 0 on the
    // left and 0.5 * 0.5 = 0.25 on the right.
    const Case cases[] = {
        {1.0f, -1.0f, 0.5f, 0.0f, 1.0f, -1.0f}, // pan -1 silences the right
        {1.0f, -0.5f, 0.5f, 0.25f, 1.0f, -0.5f}, {1.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f},
        {1.0f, 0.5f, 0.25f, 0.5f, 1.0f, 0.5f},   {0.5f, 1.0f, 0.0f, 0.25f, 0.5f, 1.0f},
        {2.0f, -3.0f, 0.5f, 0.0f, 1.0f, -1.0f}, // beyond the ranges: limited
        {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        EXPECT_TRUE(BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL, c.volume));
        EXPECT_TRUE(BASS_ChannelSetAttribute(ch, BASS_ATTRIB_PAN, c.pan));
        const std::vector<float> out = Render(4);
        // Indices 6 and 7 are the left and right of frame 3, the last of the four.
        EXPECT_FLOAT_EQ(out[6], c.left);
        EXPECT_FLOAT_EQ(out[7], c.right);
        // -9 lies outside both ranges, so a getter that succeeds without writing is noticed.
        float v = -9, p = -9;
        EXPECT_TRUE(BASS_ChannelGetAttribute(ch, BASS_ATTRIB_VOL, &v));
        EXPECT_TRUE(BASS_ChannelGetAttribute(ch, BASS_ATTRIB_PAN, &p));
        EXPECT_EQ(v, c.volumeRead);
        EXPECT_EQ(p, c.panRead);
    }
    // Other attributes and NaN are refused.
    EXPECT_FALSE(BASS_ChannelSetAttribute(ch, 1, 0.5f));
    // A NaN has no nearest value in the range, so unlike 2.0 or -3.0 it is refused, not limited.
    EXPECT_FALSE(BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL, std::nanf("")));
    EXPECT_FALSE(BASS_ChannelSlideAttribute(ch, 1, 0.5f, 10));
}

TEST_F(MixTest, ChannelStatesFollowPlayPauseStopAndTheEnd)
{
    // A mono file: the mixer puts its one side on both outputs, which the Mix steps check with
    // out[1] == out[0].
    const HSAMPLE s =
        Load(MakeWav(WavFormat::F32, 1, 44100, kRampFrames, [](int f, int) { return Ramp(f); }));
    enum Op
    {
        PlayFromStart,
        Resume, // play without restart
        Pause,
        Stop,
        Mix, // renders arg frames; the first shows the position (seen), -1 for silence
    };
    // arg and seen matter only to Mix. active is checked after every step, and result is the
    // expected return value of the play, pause or stop call.
    struct Step
    {
        Op op;
        int arg;
        int seen;
        DWORD active;
        BOOL result = 1;
    };
    struct Sequence
    {
        const char* name;
        std::vector<Step> steps;
    };
    // In the last sequence 999 frames leave one to play, so the channel is still playing; the next
    // single frame shows position 999 and already leaves it stopped, with no further mix needed.
    // Rendering 1010 frames from the start likewise covers all 1000 and ends stopped.
    const Sequence sequences[] = {
        {"play, pause, resume, restart",
         {{Mix, 5, -1, BASS_ACTIVE_STOPPED},
          {PlayFromStart, 0, 0, BASS_ACTIVE_PLAYING},
          {Mix, 10, 0, BASS_ACTIVE_PLAYING},
          {Pause, 0, 0, BASS_ACTIVE_PAUSED},
          {Pause, 0, 0, BASS_ACTIVE_PAUSED, 0}, // not playing
          {Mix, 10, -1, BASS_ACTIVE_PAUSED},
          {Resume, 0, 0, BASS_ACTIVE_PLAYING},
          {Mix, 10, 10, BASS_ACTIVE_PLAYING},
          {Resume, 0, 0, BASS_ACTIVE_PLAYING}, // playing: goes on
          {Mix, 10, 20, BASS_ACTIVE_PLAYING},
          {PlayFromStart, 0, 0, BASS_ACTIVE_PLAYING},
          {Mix, 10, 0, BASS_ACTIVE_PLAYING}}},
        {"stop keeps the position, restart replays",
         {{PlayFromStart, 0, 0, BASS_ACTIVE_PLAYING},
          {Mix, 30, 0, BASS_ACTIVE_PLAYING},
          {Stop, 0, 0, BASS_ACTIVE_STOPPED},
          {Stop, 0, 0, BASS_ACTIVE_STOPPED},
          {Mix, 10, -1, BASS_ACTIVE_STOPPED},
          {Resume, 0, 0, BASS_ACTIVE_PLAYING},
          {Mix, 10, 30, BASS_ACTIVE_PLAYING},
          {Stop, 0, 0, BASS_ACTIVE_STOPPED},
          {PlayFromStart, 0, 0, BASS_ACTIVE_PLAYING},
          {Mix, 10, 0, BASS_ACTIVE_PLAYING}}},
        {"play past the end",
         {{PlayFromStart, 0, 0, BASS_ACTIVE_PLAYING},
          {Mix, kRampFrames - 1, 0, BASS_ACTIVE_PLAYING},
          {Mix, 1, kRampFrames - 1, BASS_ACTIVE_STOPPED},
          {Mix, 10, -1, BASS_ACTIVE_STOPPED},
          {Resume, 0, 0, BASS_ACTIVE_PLAYING}, // after the end, even without restart: from the start
          {Mix, kRampFrames + 10, 0, BASS_ACTIVE_STOPPED},
          {PlayFromStart, 0, 0, BASS_ACTIVE_PLAYING},
          {Mix, 10, 0, BASS_ACTIVE_PLAYING},
          {Pause, 0, 0, BASS_ACTIVE_PAUSED},
          {Stop, 0, 0, BASS_ACTIVE_STOPPED},
          {Pause, 0, 0, BASS_ACTIVE_STOPPED, 0}}},
    };
    for (const Sequence& seq : sequences)
    {
        SCOPED_TRACE(seq.name);
        // The channel is fetched but not started, so the first sequence can check that one never
        // played is stopped and silent.
        const HCHANNEL ch = BASS_SampleGetChannel(s, 1);
        int index = 0;
        for (const Step& step : seq.steps)
        {
            SCOPED_TRACE(testing::Message() << "step " << index++);
            // Mix makes no call that returns a result, so this 1 matches the default in Step.
            BOOL result = 1;
            switch (step.op)
            {
            case PlayFromStart:
                result = BASS_ChannelPlay(ch, 1);
                break;
            case Resume:
                result = BASS_ChannelPlay(ch, 0);
                break;
            case Pause:
                result = BASS_ChannelPause(ch);
                break;
            case Stop:
                result = BASS_ChannelStop(ch);
                break;
            case Mix:
            {
                const std::vector<float> out = Render(step.arg);
                // The position moves only while the channel plays: after 10 frames, a pause and a
                // silent Mix of 10, the resumed channel shows Ramp(10) = 11/1024, not Ramp(20).
                EXPECT_EQ(out[0], step.seen < 0 ? 0.0f : Ramp(step.seen));
                EXPECT_EQ(out[1], out[0]);
                break;
            }
            }
            EXPECT_EQ(result, step.result);
            EXPECT_EQ(BASS_ChannelIsActive(ch), step.active);
        }
        // The first two sequences end with the channel playing, which would sound in the silent
        // steps of the next one.
        BASS_ChannelStop(ch);
    }
}

TEST_F(MixTest, StaleHandlesAndZeroAreInert)
{
    const HSAMPLE s = Load(ConstantWav(1000, 0.5f, 0.5f));
    const HCHANNEL ch = Playing(s);
    SyncCounter counter;
    const HSYNC sync = BASS_ChannelSetSync(ch, BASS_SYNC_END, 0, SyncCounter::Proc, &counter);
    ASSERT_NE(sync, 0u);
    // Freeing the sample also ends its channels and their syncs, though this channel is still
    // playing.
    ASSERT_TRUE(BASS_SampleFree(s));
    const HSAMPLE other = Load(ConstantWav(1000, 0.5f, 0.5f)); // may take the freed slots
    const HCHANNEL fresh = BASS_SampleGetChannel(other, 1);
    // Even if the new channel lands in the old one's place its handle must differ, otherwise a
    // late call on ch would act on an unrelated sound.
    EXPECT_NE(fresh, ch);
    // Besides zero and the freed channel, this passes handles of the wrong kind, a sample and a
    // sync, to the calls that expect a channel.
    for (DWORD h : {DWORD(0), ch, DWORD(s), DWORD(sync), DWORD(0xffffffff)})
    {
        SCOPED_TRACE(h);
        // A nonzero start shows that the failing getter below sets its output to 0 and doesn't
        // leave it alone.
        float v = 7;
        EXPECT_FALSE(BASS_ChannelPlay(h, 1));
        EXPECT_FALSE(BASS_ChannelPause(h));
        EXPECT_FALSE(BASS_ChannelStop(h));
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        EXPECT_FALSE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1));
        EXPECT_FALSE(BASS_ChannelSlideAttribute(h, BASS_ATTRIB_VOL, 1, 10));
        EXPECT_FALSE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &v));
        EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(BASS_ChannelSetSync(h, BASS_SYNC_END, 0, SyncCounter::Proc, &counter), 0u);
        EXPECT_FALSE(BASS_ChannelRemoveSync(h, sync));
        EXPECT_EQ(BASS_SampleGetChannel(h, 1), 0u);
        EXPECT_FALSE(BASS_SampleFree(h));
        EXPECT_FALSE(BASS_StreamFree(h));
    }
    // 2000 frames outlast both samples, so the freed channel would have reached its end and called
    // the sync had it survived. The fresh one being stopped shows that none of the stale play
    // calls reached it.
    Render(2000);
    EXPECT_EQ(counter.calls, 0);
    EXPECT_EQ(BASS_ChannelIsActive(fresh), BASS_ACTIVE_STOPPED);
}

TEST_F(MixTest, SlidesAreLinearPerFrameAndFireOnceAtTheTarget)
{
    struct Case
    {
        float start, target;
        DWORD ms;
        std::vector<int> chunks;
    };
    // The chunks split one slide over several renders, which must not change its course. In the
    // second case 4409 frames stop one short of the target, the next frame reaches it and the last
    // one must not fire the sync again.
    const Case cases[] = {
        {1.0f, 0.0f, 100, {1000, 3000, 410, 100}}, // 4410 frames: the third chunk ends on the target
        {1.0f, 0.0f, 100, {4409, 1, 1}},
        {1.0f, 0.0f, 100, {4411}},
        {0.0f, 1.0f, 10, {100, 341, 7}},   // 441 frames
        {0.2f, 0.8f, 1, {13, 13, 13, 13}}, // round(44.1) = 44 frames
        {0.5f, 0.5f, 10, {440, 2}},        // to the value it has: still a slide with its sync
    };
    // Longer than any case needs (at most 4510 frames), so the channel can't end during a slide.
    const HSAMPLE s = Load(ConstantWav(20000, 0.5f, 0.5f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.target << " in " << c.ms << " ms");
        const HCHANNEL ch = Playing(s);
        BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL, c.start);
        SyncCounter counter;
        BASS_ChannelSetSync(ch, BASS_SYNC_SLIDE_MIXTIME, 0, SyncCounter::Proc, &counter);
        ASSERT_TRUE(BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_VOL, c.target, c.ms));
        const int total = int(std::lround(c.ms * 44.1));
        // The first frame still has the start value, and from frame total on it is the target
        // itself. For 1 to 0 over 4410 frames, frame 1000 has 1 - 1000/4410, about 0.773.
        auto expected = [&](int frame)
        { return frame >= total ? c.target : c.start + (c.target - c.start) / float(total) * float(frame); };
        int mixed = 0;
        for (int chunk : c.chunks)
        {
            const std::vector<float> out = Render(chunk);
            for (int i = 0; i < chunk; ++i)
                ASSERT_NEAR(out[size_t(i) * 2], 0.5f * expected(mixed + i), 1e-6f) << "frame " << mixed + i;
            mixed += chunk;
            // Between renders the volume read is the one the next frame will get, hence
            // expected(mixed) and not expected(mixed - 1).
            EXPECT_NEAR(Volume(ch), expected(mixed), 1e-6f);
            EXPECT_EQ(counter.calls, mixed >= total ? 1 : 0) << "after " << mixed << " frames";
        }
        // Compared exactly: the slide must land on the target, with no rounding left over from its
        // steps.
        EXPECT_EQ(Volume(ch), c.target);
        EXPECT_EQ(counter.lastData, DWORD(BASS_ATTRIB_VOL));
        BASS_ChannelStop(ch);
    }
}

TEST_F(MixTest, ANewSlideReplacesTheOldFromTheValueReachedAndSettingCancels)
{
    const HSAMPLE s = Load(ConstantWav(100, 0.5f, 0.5f));
    const HCHANNEL ch = BASS_SampleGetChannel(s, 1); // not playing: slides run all the same
    SyncCounter counter;
    BASS_ChannelSetSync(ch, BASS_SYNC_SLIDE_MIXTIME, 0, SyncCounter::Proc, &counter);

    BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_VOL, 0.0f, 1000);
    // Half of the 44100 frames of this slide, so the volume has come from 1 down to 0.5.
    Render(22050);
    EXPECT_NEAR(Volume(ch), 0.5f, 1e-6f);
    BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_VOL, 0.25f, 100); // from 0.5 over 4410 frames
    Render(2205);
    // Halfway through its 4410 frames: (0.5 + 0.25) / 2 = 0.375.
    EXPECT_NEAR(Volume(ch), 0.375f, 1e-6f);
    // Also runs past frame 44100, where the first slide would have ended. Had it survived, the
    // volume would be 0 and the sync would have been called twice.
    Render(30000);
    EXPECT_EQ(Volume(ch), 0.25f);
    EXPECT_EQ(counter.calls, 1);

    // Setting the volume during a slide cancels it without a sync.
    BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_VOL, 1.0f, 100);
    Render(1000);
    BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL, 0.7f);
    // Well past the 4410 frames of the cancelled slide, so a late sync or a jump to 1.0 would
    // show.
    Render(10000);
    EXPECT_EQ(Volume(ch), 0.7f);
    EXPECT_EQ(counter.calls, 1);

    // 0 ms sets at once; its sync comes with the next mix.
    BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_VOL, 0.3f, 0);
    EXPECT_EQ(Volume(ch), 0.3f);
    EXPECT_EQ(counter.calls, 1);
    // Syncs are called from mixing, so even one frame is enough to deliver it.
    Render(1);
    EXPECT_EQ(counter.calls, 2);

    // The pan slides on its own, its sync telling the attribute.
    BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_PAN, -1.0f, 10);
    Render(441);
    float pan = 0;
    BASS_ChannelGetAttribute(ch, BASS_ATTRIB_PAN, &pan);
    EXPECT_EQ(pan, -1.0f);
    EXPECT_EQ(counter.calls, 3);
    EXPECT_EQ(counter.lastData, DWORD(BASS_ATTRIB_PAN));
}

TEST_F(MixTest, APausedOutputMixesNothingAndHoldsSlides)
{
    const HSAMPLE s =
        Load(MakeWav(WavFormat::F32, 1, 44100, kRampFrames, [](int f, int) { return Ramp(f); }));
    const HCHANNEL ch = Playing(s);
    SyncCounter counter;
    BASS_ChannelSetSync(ch, BASS_SYNC_SLIDE_MIXTIME, 0, SyncCounter::Proc, &counter);
    BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_VOL, 0.0f, 10); // 441 frames
    Render(100);
    const float reached = Volume(ch);
    ASSERT_TRUE(BASS_Pause());
    // Longer than the rest of both the slide (341 frames) and the sample (900), so either would
    // have finished had time passed. The ramp has no negative values, so a maximum of 0 means
    // silence.
    std::vector<float> out = Render(1000);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(Volume(ch), reached);
    EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PLAYING); // channel states are unchanged
    EXPECT_EQ(counter.calls, 0);
    ASSERT_TRUE(BASS_Start());
    out = Render(1);
    // The next frame is number 100, with the value 101/1024, at the volume held since the pause,
    // about 1 - 100/441 = 0.773.
    EXPECT_NEAR(out[0], Ramp(100) * reached, 1e-6f); // goes on where it was
    // 100 + 1 + 400 = 501 frames played in all, past the 441 of the slide but short of the
    // sample's end.
    Render(400);
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(MixTest, EndSyncsFireOncePerEndInOrderAndRemovedOnesNever)
{
    const HSAMPLE shortOne = Load(ConstantWav(100, 0.1f, 0.1f));
    const HSAMPLE longOne = Load(ConstantWav(300, 0.1f, 0.1f));
    // Proc has to be static to serve as a plain function pointer, so the log it writes to comes in
    // through user.
    struct Log
    {
        std::vector<DWORD> channels;
        static void Proc(HSYNC, DWORD channel, DWORD, void* user)
        {
            static_cast<Log*>(user)->channels.push_back(channel);
        }
    } log;
    // The longer one is started and given its sync first, so the order of creation differs from
    // the order of the ends.
    const HCHANNEL late = Playing(longOne);
    const HCHANNEL early = Playing(shortOne);
    const HCHANNEL removed = Playing(shortOne);
    BASS_ChannelSetSync(late, BASS_SYNC_END, 0, Log::Proc, &log);
    BASS_ChannelSetSync(early, BASS_SYNC_END, 0, Log::Proc, &log);
    const HSYNC gone = BASS_ChannelSetSync(removed, BASS_SYNC_END, 0, Log::Proc, &log);
    EXPECT_TRUE(BASS_ChannelRemoveSync(removed, gone));
    // A sync handle is good for one removal; after that it is refused on its own channel as well
    // as on another.
    EXPECT_FALSE(BASS_ChannelRemoveSync(removed, gone));
    EXPECT_FALSE(BASS_ChannelRemoveSync(late, gone));

    Render(1000); // both ends in one block: in the order they happened
    EXPECT_EQ(log.channels, (std::vector<DWORD>{early, late}));
    // A channel that has ended stays silent and doesn't report its end again.
    Render(1000);
    EXPECT_EQ(log.channels.size(), 2u);
    // The sync stays on the channel after firing, so a replay reports its end without being set up
    // anew.
    BASS_ChannelPlay(early, 1);
    Render(1000);
    EXPECT_EQ(log.channels, (std::vector<DWORD>{early, late, early}));

    // Only the offered sync types.
    SyncCounter counter;
    EXPECT_EQ(BASS_ChannelSetSync(early, 5, 0, SyncCounter::Proc, &counter), 0u);
    // The same call with a nonzero parameter, then with no procedure: both are refused with handle
    // 0.
    EXPECT_EQ(BASS_ChannelSetSync(early, BASS_SYNC_END, 1, SyncCounter::Proc, &counter), 0u);
    EXPECT_EQ(BASS_ChannelSetSync(early, BASS_SYNC_END, 0, nullptr, &counter), 0u);
}

// What the sound system does from its procedures: stop and free channels, also the one reporting.
TEST_F(MixTest, SyncProceduresMayCallInAndAStoppedChannelReportsNothingMore)
{
    const HSAMPLE s = Load(ConstantWav(100, 0.1f, 0.1f));
    const HSAMPLE later = Load(ConstantWav(200, 0.1f, 0.1f));
    struct Context
    {
        HCHANNEL first, second;
        int firstCalls = 0, secondCalls = 0;
    } ctx;
    // Both ends, at frames 100 and 200, fall into the single render below, so the second is still
    // to be reported when the first procedure runs.
    ctx.first = Playing(s);
    ctx.second = Playing(later);
    // A lambda without captures converts to the C function pointer, so all state goes through ctx.
    BASS_ChannelSetSync(
        ctx.first, BASS_SYNC_END, 0,
        [](HSYNC sync, DWORD channel, DWORD, void* user)
        {
            auto& c = *static_cast<Context*>(user);
            ++c.firstCalls;
            EXPECT_TRUE(BASS_ChannelStop(c.second)); // its end in the same block must not be reported
            // Removed while it is running, then the channel starts again: the next 1000 frames
            // pass its end once more, and firstCalls must stay at 1.
            EXPECT_TRUE(BASS_ChannelRemoveSync(channel, sync));
            EXPECT_TRUE(BASS_ChannelPlay(channel, 1));
        },
        &ctx);
    BASS_ChannelSetSync(
        ctx.second, BASS_SYNC_END, 0,
        [](HSYNC, DWORD, DWORD, void* user) { ++static_cast<Context*>(user)->secondCalls; }, &ctx);
    Render(1000);
    EXPECT_EQ(ctx.firstCalls, 1);
    EXPECT_EQ(ctx.secondCalls, 0);
    Render(1000);
    EXPECT_EQ(ctx.firstCalls, 1);

    // A procedure freeing its own sample.
    HSAMPLE own = Load(ConstantWav(50, 0.1f, 0.1f));
    const HCHANNEL ch = Playing(own);
    BASS_ChannelSetSync(
        ch, BASS_SYNC_END, 0,
        [](HSYNC, DWORD, DWORD, void* user) { EXPECT_TRUE(BASS_SampleFree(*static_cast<HSAMPLE*>(user))); },
        &own);
    Render(100);
    // False because the procedure has already freed it.
    EXPECT_FALSE(BASS_SampleFree(own));
}
