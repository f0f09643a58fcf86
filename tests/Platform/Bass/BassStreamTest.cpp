// Streams through the file procedures, in pull mode.

#include "BassFixtures.h"

#include "Corvane/Core/Base/Stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bass_test;

namespace
{

// Plays Ogg Vorbis data through streams that fetch their bytes with the caller's file procedures,
// and checks frames, states and end syncs. In most tests a ProcFile holds the bytes, notes the
// seeks and closes it gets and can be told to refuse seeking. The stream made from it takes the
// same play, pause, stop and attribute calls as a sample's channel, and Render pulls the decoded
// frames. Results are compared with a sample loaded from the same bytes, with an earlier pass of
// the same stream or with the known length, and damaged files must still come to an end.
class StreamTest : public PullTest
{
};

// Plays until the channel stops; the frames played and the output.
std::vector<float> PlayOut(DWORD channel, int limit)
{
    std::vector<float> all;
    // One frame at a time, because a larger block would count the silence after the end as played.
    // limit is in frames, two floats each, and keeps a stream that never stops from looping
    // forever.
    while (BASS_ChannelIsActive(channel) != BASS_ACTIVE_STOPPED && int(all.size() / 2) < limit)
    {
        const std::vector<float> out = Render(1);
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

// Renders all but the last 2000 expected frames in one go and counts the rest singly: for 44100
// that is 42100 + 2000. A stream that ended too early gives 42100, which still fails the
// comparison. expected must be above 2000.
int PlayedFrames(DWORD channel, int expected)
{
    Render(expected - 2000);
    return expected - 2000 + int(PlayOut(channel, 1000000).size() / 2);
}

} // namespace

TEST_F(StreamTest, AStreamPlaysWhatTheSampleOfTheFileHolds)
{
    const Bytes ogg = Stereo44k();
    ProcFile file{ogg};
    const HSTREAM stream = file.Create();
    ASSERT_NE(stream, 0u);
    const HSAMPLE sample = Load(ogg);
    const HCHANNEL ch = BASS_SampleGetChannel(sample, 1);

    ASSERT_TRUE(BASS_ChannelPlay(stream, 1));
    const std::vector<float> fromStream = Render(20000);
    // Both are rendered from their first frame and alone; a stream left running would be mixed
    // into the sample's output.
    BASS_ChannelStop(stream);
    BASS_ChannelPlay(ch, 1);
    const std::vector<float> fromSample = Render(20000);
    // Exact equality of floats: both ways of decoding have to give the same values, not just
    // similar ones.
    EXPECT_EQ(fromStream, fromSample);

    // Attributes apply to streams as to channels.
    BASS_ChannelStop(ch);
    BASS_ChannelPlay(stream, 1);
    BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, 0.5f);
    const std::vector<float> halved = Render(20000);
    for (size_t i = 0; i < halved.size(); ++i)
        ASSERT_FLOAT_EQ(halved[i], fromSample[i] * 0.5f);
}

TEST_F(StreamTest, TheProceduresSeeOnlyAbsoluteSeeksAndReadsInsideTheFile)
{
    for (const Bytes& data : {Long6s(), CutAtHalf(Long6s())})
    {
        // Its Read notes any request that reaches past the end, then leaves the reading to
        // ProcFile. The length asked for counts, not the length returned: at position 90 of 100
        // bytes, a request for 20 is an overreach. Once set, the flag stays set.
        struct Strict : ProcFile
        {
            bool overreach = false;
            static DWORD Read(void* buffer, DWORD length, void* user)
            {
                auto& f = *static_cast<Strict*>(user);
                f.overreach = f.overreach || f.position + length > f.data.size();
                return ProcFile::Read(buffer, length, user);
            }
        } file;
        file.data = data;
        const BASS_FILEPROCS procs = {ProcFile::Close, ProcFile::Length, Strict::Read, ProcFile::Seek};
        const HSTREAM stream = BASS_StreamCreateFileUser(1, 0, &procs, &file);
        ASSERT_NE(stream, 0u);
        SyncCounter ends;
        BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, SyncCounter::Proc, &ends);
        BASS_ChannelPlay(stream, 1);
        // One second more than the file holds, so the whole one ends too and not just the cut one.
        Render(7 * 44100);
        EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(ends.calls, 1);
        // Playing again after the end makes the stream go back in the file, so the seeks of a
        // restart are checked as well.
        BASS_ChannelPlay(stream, 1);
        Render(10000);
        EXPECT_FALSE(file.overreach);
        // Offsets are unsigned, so a negative one would show up as a huge value; the end itself is
        // allowed.
        for (uint64_t at : file.seeks)
            EXPECT_LE(at, file.data.size());
        // Neither the end nor the restart closes the file, only freeing the stream does.
        EXPECT_EQ(file.closes, 0);
        EXPECT_TRUE(BASS_StreamFree(stream));
        EXPECT_EQ(file.closes, 1);
        EXPECT_FALSE(BASS_StreamFree(stream));
    }
}

TEST_F(StreamTest, TheEndStopsOnceAndPlayingAgainRestartsWithTheSameFrames)
{
    ProcFile file{Long6s()};
    const HSTREAM stream = file.Create();
    SyncCounter ends;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, SyncCounter::Proc, &ends);
    ASSERT_TRUE(BASS_ChannelPlay(stream, 1));
    const std::vector<float> first = Render(5000);
    // Moves on to frame 15000, so the restart has to go back and not merely begin.
    Render(10000);
    BASS_ChannelPlay(stream, 1);
    EXPECT_EQ(Render(5000), first);

    BASS_ChannelPlay(stream, 1);
    EXPECT_EQ(PlayedFrames(stream, 6 * 44100), 6 * 44100);
    // Restarting in mid-file, as done twice above, doesn't count as an end.
    EXPECT_EQ(ends.calls, 1);
    Render(50000);
    EXPECT_EQ(ends.calls, 1);
    // After the end, playing (even without restart) starts again from the first frame.
    BASS_ChannelPlay(stream, 0);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(Render(5000), first);

    // Pause and stop hold the position; play without restart goes on.
    BASS_ChannelPlay(stream, 1);
    Render(2000);
    BASS_ChannelPause(stream);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    Render(1000);
    BASS_ChannelPlay(stream, 0);
    std::vector<float> resumed = Render(3000);
    // 2000 frames were played before the pause and the 1000 rendered during it don't count, so
    // playing goes on at frame 2000, which is float 4000 of first. The 6000 resumed floats reach
    // exactly to its end.
    EXPECT_TRUE(std::equal(resumed.begin(), resumed.end(), first.begin() + 4000));
}

TEST_F(StreamTest, ABrokenFileEndsWhereItBreaks)
{
    ProcFile file{CutAtHalf(Long6s())};
    const HSTREAM stream = file.Create();
    ASSERT_NE(stream, 0u);
    SyncCounter ends;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, SyncCounter::Proc, &ends);
    BASS_ChannelPlay(stream, 1);
    const int frames = int(PlayOut(stream, 8 * 44100).size() / 2);
    // Half of the bytes need not be half of the time, so only wide bounds around three seconds are
    // checked.
    EXPECT_GT(frames, 44100);
    EXPECT_LT(frames, 5 * 44100);
    Render(10000);
    EXPECT_EQ(ends.calls, 1);

    // Only the headers: the stream opens and ends at once.
    ProcFile headers{CutAfterHeaders(Long6s())};
    const HSTREAM empty = headers.Create();
    ASSERT_NE(empty, 0u);
    BASS_ChannelSetSync(empty, BASS_SYNC_END, 0, SyncCounter::Proc, &ends);
    BASS_ChannelPlay(empty, 1);
    Render(100);
    EXPECT_EQ(BASS_ChannelIsActive(empty), BASS_ACTIVE_STOPPED);
    // Both streams count into ends: one end each.
    EXPECT_EQ(ends.calls, 2);
}

// Damaged pages in the audio (failed checksums, broken packets) are skipped or end the file early;
// neither the sample nor the stream of such a file crashes, hangs or grows past the whole file.
TEST_F(StreamTest, CorruptAudioPagesAreSkippedOrEndTheFile)
{
    const Bytes ogg = Long6s();
    // The length of the part with only the headers is the offset where the audio begins.
    const size_t audioStart = CutAfterHeaders(ogg).size();
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        // Every third seed lets the damage start at byte 0, so the headers may be hit too; the
        // others spare them. The amount grows with the seed, from 4 to 37.
        const Bytes bad = Corrupt(ogg, seed % 3 == 0 ? 0 : audioStart, 1 + int(seed) * 3, seed);
        // Messages about the damage are expected and thrown away. Either load may fail, so each
        // handle is tested before use.
        testing::internal::CaptureStderr();
        const HSAMPLE s = Load(bad);
        ProcFile file(bad);
        const HSTREAM stream = file.Create();
        testing::internal::GetCapturedStderr();
        if (s)
        {
            const HCHANNEL ch = BASS_SampleGetChannel(s, 1);
            BASS_ChannelPlay(ch, 1);
            Render(7 * 44100);
            EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_STOPPED);
            BASS_SampleFree(s);
        }
        if (stream)
        {
            BASS_ChannelPlay(stream, 1);
            // The limit lies a second above the six of the whole file, so a stream that grew too
            // long fails here and isn't cut off unnoticed.
            EXPECT_LE(PlayOut(stream, 7 * 44100).size() / 2, size_t(6 * 44100));
            EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
            BASS_StreamFree(stream);
        }
    }
}

TEST_F(StreamTest, AFileThatCannotSeekPlaysOnceAndCannotRestart)
{
    ProcFile file{Stereo44k()};
    file.failSeeks = true;
    const HSTREAM stream = file.Create();
    ASSERT_NE(stream, 0u);
    BASS_ChannelPlay(stream, 1);
    // Without seeking, the first pass still plays to its full length.
    EXPECT_EQ(PlayedFrames(stream, 44100), 44100);
    // The capture spans both calls, as the failure may be reported by the play or by the render
    // after it.
    testing::internal::CaptureStderr();
    BASS_ChannelPlay(stream, 1);
    Render(100);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bass: "), std::string::npos);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
}

TEST_F(StreamTest, WhatIsNotOggVorbisGivesNoStream)
{
    const Bytes cases[] = {
        {},
        RandomBytes(20000, 3),
        ConstantWav(1000, 0.5f, 0.5f), // a sample format, not a stream format
        []
        {
            // Random bytes behind the right signature pass a look at the first four bytes, so the
            // refusal has to come from reading the page itself.
            Bytes b = RandomBytes(20000, 4);
            std::memcpy(b.data(), "OggS", 4);
            return b;
        }(),
    };
    for (const Bytes& data : cases)
    {
        ProcFile file{data};
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.Create(), 0u);
        // rfind with position 0 asks whether the text starts with the prefix, so each refusal must
        // also be reported.
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("bass: ", 0), 0u);
        for (uint64_t at : file.seeks)
            EXPECT_LE(at, data.size());
    }
    ProcFile file{Long6s()};
    // This file is a good one, so only the arguments can be the reason for the three refusals.
    EXPECT_EQ(BASS_StreamCreateFileUser(0, 0, &ProcFile::kProcs, &file), 0u);
    EXPECT_EQ(BASS_StreamCreateFileUser(1, 0, nullptr, &file), 0u);
    const BASS_FILEPROCS noRead = {ProcFile::Close, ProcFile::Length, nullptr, ProcFile::Seek};
    EXPECT_EQ(BASS_StreamCreateFileUser(1, 0, &noRead, &file), 0u);
}

// The engine hands its own stream to the procedures: length GetSize, read Read, seek from the start.
TEST_F(StreamTest, AnEngineStreamBehindTheProcedures)
{
    const Bytes ogg = Stereo44k();
    base::MemoryStream engineStream(ogg.data(), uint32_t(ogg.size()));
    // The close procedure does nothing, because the stream object is a local of this test and not
    // the layer's to release.
    const BASS_FILEPROCS procs = {
        [](void*) {},
        [](void* user) -> QWORD { return static_cast<base::Stream*>(user)->GetSize(); },
        [](void* buffer, DWORD length, void* user) -> DWORD
        { return static_cast<base::Stream*>(user)->Read(buffer, length); },
        [](QWORD offset, void* user) -> BOOL {
            // Seek returns 0 on success while the procedure must return true, hence the
            // comparison. It takes a signed 32-bit offset, which holds for files below 2 GiB.
            return static_cast<base::Stream*>(user)->Seek(int32_t(uint32_t(offset)), base::SEEK_FROM_BEGIN) ==
                   0;
        },
    };
    const HSTREAM stream = BASS_StreamCreateFileUser(1, 0, &procs, &engineStream);
    ASSERT_NE(stream, 0u);
    BASS_ChannelPlay(stream, 1);
    EXPECT_EQ(PlayedFrames(stream, 44100), 44100);
    BASS_ChannelPlay(stream, 1); // restarting seeks it to 0
    EXPECT_EQ(PlayedFrames(stream, 44100), 44100);
    EXPECT_TRUE(BASS_StreamFree(stream));
}
