// Music: the switch with its one-second fade-out, play lists, missing and damaged files, and the
// file procedures of the music stream.

#include "SoundTestSupport.h"

#include "Corvane/Core/Base/StringConv.h"

#include <optional>

using namespace sound_test;

namespace
{

// Plays the music switch through a table: each MusicCase lists steps, which one parameterised test
// carries out in order before it compares stream, names, volume, traced starts and the tone heard.
// MusicSwitch writes the tracks again before each case, so a case can change files freely. The
// outcomes hang on time, as tracks of 3 and 12 seconds are set against a fade of one second.
// Single tests after the table cover log lines, traces, stale events and the seek procedure.
const std::string A = "music/a.ogg";    // 440 Hz, 3 s
const std::string B = "music/b.ogg";    // 660 Hz, 3 s
const std::string C = "music/c.ogg";    // 880 Hz, 3 s
const std::string L = "music/long.ogg"; // 550 Hz, 12 s
const std::string Missing = "music/missing.ogg";
const std::string Wav = "music/tone.wav"; // a sample format, which no stream decodes
const std::string Garbage = "music/garbage.ogg";
const std::string Cut = "music/cut.ogg"; // the long track cut in half
const std::vector<double> kTones = {440, 660, 880, 550};

struct Step
{
    enum Kind
    {
        Play,   // PlayMusic(names[0])
        List,   // SetMusicList(names)
        Mix,    // seconds of output, updating every frame
        Volume, // SetMusicVolume(value)
        Write,  // names[0] appears on disk as the 440 Hz track
    } kind;
    std::vector<std::string> names;
    double value = 0;
};

Step PlayS(const std::string& n) { return {Step::Play, {n}}; }
Step ListS(std::vector<std::string> n) { return {Step::List, std::move(n)}; }
Step MixS(double s) { return {Step::Mix, {}, s}; }
Step VolumeS(double v) { return {Step::Volume, {}, v}; }
Step WriteS(const std::string& n) { return {Step::Write, {n}}; }

struct MusicCase
{
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // and no duplicates.
    const char* name;
    std::vector<Step> steps;
    // Tells whether a stream handle remains, not whether it sounds: a track that has ended keeps
    // its stream, so true can go with a heard value of 0.
    bool stream;
    std::string current;
    // Empty means not checked, which differs from holding an empty name.
    std::optional<std::string> next;
    std::optional<float> volume;
    double heard; // the tone sounding at the end, 0 for silence
    std::vector<std::string> played; // the "music play" trace
};

const MusicCase kCases[] = {
    {"EmptyNameStopsAtOnce", {PlayS(L), MixS(0.5), PlayS("")}, false, "", {}, {}, 0, {L}},
    {"EmptyNameCutsAFadeAndDropsItsTrack", {PlayS(L), MixS(0.5), PlayS(A), MixS(0.3), PlayS(""), MixS(1.5)},
     false, "", {}, {}, 0, {L}},
    {"SameTrackPlayingDoesNothing", {PlayS(L), MixS(0.5), PlayS(L), MixS(0.2)}, true, L, {}, 1.0f, 550, {L}},
    {"SameTrackEndedRestarts", {PlayS(A), MixS(3.5), PlayS(A), MixS(0.2)}, true, A, {}, 1.0f, 440, {A, A}},
    {"FadeOutThenTheNextTrack", {PlayS(L), MixS(0.5), PlayS(A), MixS(1.2)}, true, A, {}, 1.0f, 440, {L, A}},
    {"MidFadeTheFadingTrackIsStillCurrent", {PlayS(L), MixS(0.5), PlayS(A), MixS(0.5)}, true, L, A, 0.5f, 550, {L}},
    {"AskingForTheFadingTrackKeepsTheSwitch", {PlayS(L), MixS(0.5), PlayS(A), MixS(0.3), PlayS(L), MixS(1.0)},
     true, A, {}, 1.0f, 440, {L, A}},
    {"ThirdNameSlidesOnFromTheVolumeReached", {PlayS(L), MixS(0.5), PlayS(A), MixS(0.5), PlayS(B), MixS(0.5)},
     true, L, B, 0.25f, 550, {L}},
    {"ThirdNameReplacesThePendingOneAndSwitchesOnce",
     {PlayS(L), MixS(0.5), PlayS(A), MixS(0.5), PlayS(B), MixS(1.2)}, true, B, {}, 1.0f, 660, {L, B}},
    {"PlayListOfThreeRepeats", {ListS({A, B, C}), MixS(3.3), MixS(3.0), MixS(3.0)}, true, A, B, 1.0f, 440,
     {A, B, C, A}},
    {"PlayListOfOneRepeatsIt", {ListS({A}), MixS(3.3)}, true, A, A, 1.0f, 440, {A, A}},
    {"PlayListWhoseFirstEntryPlaysLeavesIt", {PlayS(A), MixS(1.0), ListS({A, B}), MixS(1.0)}, true, A, B, 1.0f, 440,
     {A}},
    {"PlayListWhoseFirstEntryPlaysGoesOnAfterIt", {PlayS(A), MixS(1.0), ListS({A, B}), MixS(2.3)}, true, B, A,
     1.0f, 660, {A, B}},
    {"PlayMusicForgetsTheList", {ListS({A, B}), MixS(0.5), PlayS(C), MixS(1.1), MixS(3.0)}, true, C, {}, {}, 0,
     {A, C}},
    {"MissingFileLeavesNoNameSoItIsTriedAgain", {PlayS(Missing), WriteS(Missing), PlayS(Missing), MixS(0.2)}, true,
     Missing, {}, 1.0f, 440, {Missing}},
    {"MissingFileAfterATrackThatEndedGivesSilence", {PlayS(A), MixS(3.5), PlayS(Missing)}, false, "", {}, {}, 0,
     {A}},
    {"FadeOutIntoAMissingFileGivesSilence", {PlayS(L), MixS(0.5), PlayS(Missing), MixS(1.2)}, false, "", {}, {}, 0,
     {L}},
    {"UndecodableFileLeavesNoStreamAndNoName", {PlayS(L), MixS(0.2), PlayS(Wav), MixS(1.2)}, false, "", {}, {},
     0, {L}},
    {"UndecodableFileIsTriedAgain", {PlayS(Wav), PlayS(Wav)}, false, "", {}, {}, 0, {}},
    {"TruncatedTrackPlaysWhatIsThereThenEnds", {PlayS(Cut), MixS(1.0)}, true, Cut, {}, 1.0f, 550, {Cut}},
    {"TruncatedTrackEndsWhereItBreaks", {PlayS(Cut), MixS(7.5)}, true, Cut, {}, {}, 0, {Cut}},
    {"GarbageFileLeavesNoStreamAndNoName", {PlayS(Garbage)}, false, "", {}, {}, 0, {}},
    {"VolumeAppliesToTheTrack", {VolumeS(0.3), PlayS(A), MixS(0.2), VolumeS(0.6)}, true, A, {}, 0.6f, 440, {A}},
    {"VolumeDuringAFadeWaitsForTheNextTrack", {PlayS(L), MixS(0.5), PlayS(A), MixS(0.3), VolumeS(0.5), MixS(1.0)},
     true, A, {}, 0.5f, 440, {L, A}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const MusicCase& c, std::ostream* os)
{
    *os << c.name;
}

class MusicSwitch : public SoundTest, public ::testing::WithParamInterface<MusicCase>
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        TempTree::Write(A, Tone440());
        TempTree::Write(B, Tone660());
        TempTree::Write(C, Tone880());
        TempTree::Write(L, Tone550());
        TempTree::Write(Wav, ToneWav(440, 1.0));
        // Half the bytes of the 12 s track run out before the 7.5 s that
        // TruncatedTrackEndsWhereItBreaks mixes.
        TempTree::Write(Cut, Str(bass_test::CutAtHalf(bass_test::ReadFixture("long550.ogg"))));
        TempTree::Write(Garbage, Str(bass_test::RandomBytes(4000, 5)));
    }
};

TEST_P(MusicSwitch, Table)
{
    const MusicCase& c = GetParam();
    for (const Step& s : c.steps)
    {
        switch (s.kind)
        {
        case Step::Play:
            system->PlayMusic(s.names[0]);
            break;
        case Step::List:
            system->SetMusicList(s.names);
            break;
        case Step::Mix:
            Run(s.value);
            break;
        case Step::Volume:
            system->SetMusicVolume(float(s.value));
            break;
        case Step::Write:
            TempTree::Write(s.names[0], Tone440());
            break;
        }
    }
    EXPECT_EQ(system->GetMusicStream() != 0, c.stream);
    EXPECT_EQ(system->GetCurrentMusic(), c.current);
    if (c.next)
    {
        EXPECT_EQ(system->GetNextMusic(), *c.next);
    }
    if (c.volume)
    {
        EXPECT_NEAR(Volume(system->GetMusicStream()), *c.volume, 0.02f);
    }
    EXPECT_EQ(Traces("music play "), c.played);
    // Comes after the volume check, since 0.05 s more of a fade would lower the volume by more
    // than the 0.02 allowed there.
    Run(0.05);
    EXPECT_EQ(ToneHeard(output, kTones), c.heard);
}

INSTANTIATE_TEST_SUITE_P(Music, MusicSwitch, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Music = SoundTest;

TEST_F(Music, MissingAndUndecodableFilesLogOneLineEach)
{
    TempTree::Write(Wav, ToneWav(440, 1.0));
    // With nothing playing there is no fade to wait for, so both failures happen inside the calls
    // and no Run is needed.
    system->PlayMusic(Missing);
    system->PlayMusic(Wav);
    EXPECT_EQ(CountLogLines("music not found: " + Missing), 1);
    EXPECT_EQ(CountLogLines("music cannot be decoded: " + Wav), 1);
    EXPECT_FALSE(system->IsMusicPlaying());
}

TEST_F(Music, TheStopAndTheVolumesAreTraced)
{
    TempTree::Write(A, Tone440());
    system->PlayMusic(A);
    system->SetMusicVolume(0.5f);
    system->SetSoundVolume(0.25f);
    system->PlayMusic("");
    // Traces matches from the start of a line and returns the rest, so "music " does not pick up
    // the line "volume music 0.5".
    EXPECT_EQ(Traces("music "), (std::vector<std::string>{"play " + A, "stop"}));
    EXPECT_EQ(Traces("volume "), (std::vector<std::string>{"music 0.5", "sound 0.25"}));
}

TEST_F(Music, IsMusicPlayingUntilTheTrackEnds)
{
    TempTree::Write(A, Tone440());
    EXPECT_FALSE(system->IsMusicPlaying());
    system->PlayMusic(A);
    Run(1.0);
    EXPECT_TRUE(system->IsMusicPlaying());
    Run(2.5);
    EXPECT_FALSE(system->IsMusicPlaying());
    // The name stays after the end, so it does not prove that the track plays; asking for it again
    // must start it, as SameTrackEndedRestarts checks.
    EXPECT_EQ(system->GetCurrentMusic(), A);
}

TEST_F(Music, AStaleSwitchEventIsDropped)
{
    TempTree::Write(L, Tone550());
    system->PlayMusic(L);
    const uint32_t stream = system->GetMusicStream();
    // A switch event carries the stream it was raised for. Neither the handle plus one nor 0
    // matches the current stream, so Update takes both events out of the queue and switches
    // nothing.
    system->QueueEvent({TSoundEvent::Kind::MusicSwitch, nullptr, stream + 1});
    system->QueueEvent({TSoundEvent::Kind::MusicSwitch, nullptr, 0});
    system->Update();
    EXPECT_EQ(system->GetMusicStream(), stream);
    EXPECT_EQ(system->GetCurrentMusic(), L);
    EXPECT_EQ(system->GetQueuedEventCount(), 0u);
}

// The seek procedure answers whether the file landed where it was asked to.
TEST(MusicFileSeek, TrueWhenTheFileLandsOnTheOffset)
{
    struct Row
    {
        uint64_t offset;
        bool landed;
    };
    // Offset 100 is the end, one past the last byte, and counts as landed; 101 lies beyond the 100
    // bytes, so the memory stream cannot land there.
    const Row rows[] = {{0, true}, {50, true}, {100, true}, {101, false}, {150, false}};
    TempTree tree;
    TempTree::Write("f.bin", std::string(100, 'x'));
    for (const Row& r : rows)
    {
        base::MemoryStream memory(std::string(100, 'x').data(), 100);
        EXPECT_EQ(sound::detail::SeekMusicFile(r.offset, &memory), r.landed) << "memory, offset " << r.offset;
        // A disk file may be positioned past its end, so only offsets inside it are asked there.
        if (r.offset > 100)
            continue;
        std::unique_ptr<base::Stream> disk(file::FileManager::Instance()->Open(L"f.bin"));
        ASSERT_TRUE(disk);
        EXPECT_EQ(sound::detail::SeekMusicFile(r.offset, disk.get()), r.landed) << "disk, offset " << r.offset;
    }
}

} // namespace
