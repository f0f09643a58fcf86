// Samples and their sounds: the names tried, volumes and slides, one-shot sounds, missing and
// damaged files, and the event queue that carries the audio layer's reports to the main thread.

#include "SoundTestSupport.h"

#include <memory>

using namespace sound_test;

namespace
{

using Sounds = SoundTest;

// Records what the listener was told, in order.
struct Recorder : SoundListener
{
    // The pointers are compared and not followed, so an entry stays usable after its sound is
    // deleted.
    std::vector<std::pair<std::string, Sound*>> calls;
    void OnSoundEndPlay(Sound* s) override { calls.emplace_back("end", s); }
    void OnSoundEndFade(Sound* s) override { calls.emplace_back("fade", s); }
};

TEST_F(Sounds, TheBareNameThenOggThenWavIsTried)
{
    // Which of the files exist, and the tone that plays for the bare name "sfx/x".
    struct Row
    {
        bool bare, ogg, wav;
        double heard;
    };
    // The three files differ in tone, 300 Hz for the bare name, 990 Hz for ogg and 500 Hz for wav,
    // so the tone heard tells which one was taken.
    const Row rows[] = {
        {true, true, true, 300},
        {false, true, true, 990},
        {false, false, true, 500},
        {true, false, true, 300},
    };
    for (const Row& r : rows)
    {
        std::filesystem::remove_all("sfx");
        if (r.bare)
            TempTree::Write("sfx/x", ToneWav(300, 0.5));
        if (r.ogg)
            TempTree::Write("sfx/x.ogg", Chirp990());
        if (r.wav)
            TempTree::Write("sfx/x.wav", ToneWav(500, 0.5));
        // The sound goes at the end of the row and lets its sample go with it; a loaded sample
        // still held under this name would be shared and the new files not looked at.
        std::unique_ptr<Sound> sound(system->CreateSound("sfx/x"));
        sound->Play();
        output.clear();
        Run(0.2);
        EXPECT_EQ(ToneHeard(output, {300, 500, 990}), r.heard) << r.bare << r.ogg << r.wav;
    }
}

TEST_F(Sounds, OneSampleIsSharedByName)
{
    TempTree::Write("sfx/x.wav", ToneWav(500, 0.5));
    std::unique_ptr<Sound> a(system->CreateSound("sfx/x"));
    std::unique_ptr<Sound> b(system->CreateSound("sfx/x"));
    // One sample serves both sounds, but the channels differ, so volume and pan can be set for one
    // alone.
    EXPECT_EQ(a->GetSample().Get(), b->GetSample().Get());
    EXPECT_NE(a->GetChannel(), b->GetChannel());
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceSound>(), 1u);
}

TEST_F(Sounds, VolumeAtOnceOrSlid)
{
    TempTree::Write("sfx/long.wav", ToneWav(500, 3.0));
    struct Row
    {
        float fade;
        double after;  // seconds mixed after the call
        float volume;  // expected then
    };
    // A fade of zero or below sets the volume at once. Otherwise it falls in a straight line from
    // 1: with a fade of 0.25 s, 0.2 s leave 1 - 0.2 / 0.25 = 0.2.
    const Row rows[] = {
        {0.0f, 0.0, 0.0f},
        {-1.0f, 0.0, 0.0f},
        {1.0f, 0.0, 1.0f},
        {1.0f, 0.5, 0.5f},
        {1.0f, 1.0, 0.0f},
        {0.25f, 0.2, 0.2f},
    };
    for (const Row& r : rows)
    {
        std::unique_ptr<Sound> sound(system->CreateSound("sfx/long"));
        sound->Play();
        sound->SetVolume(0.0f, r.fade);
        Run(r.after);
        EXPECT_NEAR(sound->GetVolume(), r.volume, 0.02f) << "fade " << r.fade << " after " << r.after;
    }
}

TEST_F(Sounds, ASlideOfOneSecondEndsAtExactly1000Milliseconds)
{
    TempTree::Write("sfx/long.wav", ToneWav(500, 3.0));
    std::unique_ptr<Sound> sound(system->CreateSound("sfx/long"));
    Recorder recorder;
    sound->SetListener(&recorder);
    sound->Play();
    sound->SetVolume(0.0f, 1.0f);
    // At 44100 frames a second this is one frame short of the slide's end, with two floats per
    // stereo frame.
    std::vector<float> out(2 * 44099);
    bass::Mix(out.data(), 44099);
    system->Update();
    EXPECT_GT(sound->GetVolume(), 0.0f);
    EXPECT_TRUE(recorder.calls.empty());
    bass::Mix(out.data(), 1);
    EXPECT_EQ(sound->GetVolume(), 0.0f);
    // The volume is 0 straight after the mix, but the listener hears of it through the queue,
    // which Update empties.
    system->Update();
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<std::string, Sound*>>{{"fade", sound.get()}}));
}

TEST_F(Sounds, PausedIsNotPlayingAndResumesWhereItStood)
{
    TempTree::Write("sfx/long.wav", ToneWav(500, 3.0));
    std::unique_ptr<Sound> sound(system->CreateSound("sfx/long"));
    EXPECT_FALSE(sound->IsPlaying());
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
    sound->Pause();
    EXPECT_FALSE(sound->IsPlaying());
    // A paused sound must not move on: if these 2.5 s counted, half a second would be left and the
    // 0.6 s run below would outlast it.
    Run(2.5);
    sound->Play(false);
    EXPECT_TRUE(sound->IsPlaying());
    Run(0.6); // only the paused remainder is left, so it is still playing
    EXPECT_TRUE(sound->IsPlaying());
    sound->Play();
    Run(3.1);
    EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(Sounds, PanIsSet)
{
    TempTree::Write("sfx/long.wav", ToneWav(500, 3.0));
    std::unique_ptr<Sound> sound(system->CreateSound("sfx/long"));
    sound->SetPan(-1.0f);
    sound->Play();
    Run(0.1);
    EXPECT_GT(ToneLevel(output, 0, output.size() / 2, 500), 0.2);
    double right = 0;
    // Output is interleaved, left on even and right on odd indices. Panned fully left, the right
    // side must be exactly 0, not just quiet.
    for (size_t i = 1; i < output.size(); i += 2)
        right = std::max(right, double(std::abs(output[i])));
    EXPECT_EQ(right, 0.0);
}

TEST_F(Sounds, AMissingFileGivesAnInertSoundAndIsTriedAgain)
{
    std::unique_ptr<Sound> sound(system->CreateSound("sfx/none"));
    EXPECT_EQ(sound->GetChannel(), 0u);
    EXPECT_FALSE(sound->GetSample()->IsLoaded());
    // CreateSound returns an object even when there is no file, and these calls on it must have no
    // effect. Play is still traced under the name asked for.
    sound->SetVolume(0.5f, 1.0f);
    sound->SetPan(1.0f);
    sound->Play();
    sound->SetListener(nullptr);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->GetVolume(), 0.0f);
    EXPECT_EQ(CountLogLines("sound not found: sfx/none"), 1);
    EXPECT_EQ(Traces("sound play "), std::vector<std::string>{"sfx/none"});

    // While the first sound keeps the sample unloaded, the next one looks for the file again.
    TempTree::Write("sfx/none.wav", ToneWav(500, 0.5));
    std::unique_ptr<Sound> again(system->CreateSound("sfx/none"));
    EXPECT_NE(again->GetChannel(), 0u);
}

TEST_F(Sounds, DamagedFilesGiveSilentLoadedSounds)
{
    struct Row
    {
        std::string bytes;
        bool refused; // the layer gives no sample; otherwise it keeps what it could read
    };
    const Row rows[] = {
        {Str(bass_test::RandomBytes(3000, 9)), true},
        {std::string(), true},
        {Str(bass_test::LyingSizeWav(100)), false},
        {Str(bass_test::CutAfterHeaders(bass_test::ReadFixture("chirp990.ogg"))), false},
    };
    int index = 0;
    for (const Row& r : rows)
    {
        const std::string name = "sfx/bad" + std::to_string(index++) + ".ogg";
        TempTree::Write(name, r.bytes);
        std::unique_ptr<Sound> sound(system->CreateSound(name));
        // Unlike a missing file, a damaged one counts as loaded even when no sample came of it, so
        // IsLoaded does not promise a nonzero GetSample.
        EXPECT_TRUE(sound->GetSample()->IsLoaded()) << name;
        if (r.refused)
        {
            EXPECT_EQ(sound->GetSample()->GetSample(), 0u) << name;
            EXPECT_EQ(CountLogLines("sound cannot be decoded: " + name), 1) << name;
        }
        sound->Play();
        Run(0.05);
        if (r.refused)
        {
            EXPECT_FALSE(sound->IsPlaying()) << name;
        }
    }
}

TEST_F(Sounds, OneShotSoundsGoAtTheirEnd)
{
    TempTree::Write("sfx/short.wav", ToneWav(500, 0.1));
    system->PlaySound("sfx/short", 1.0f);
    system->PlaySound("sfx/short", 1.0f);
    // Two requests for one name make two one-shots, both alive at 0.05 s of the 0.1 s tone and
    // gone by 0.15 s; with the last of them the shared sample is released.
    EXPECT_EQ(system->GetOneShotCount(), 2u);
    Run(0.05);
    EXPECT_EQ(system->GetOneShotCount(), 2u);
    Run(0.1);
    EXPECT_EQ(system->GetOneShotCount(), 0u);
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceSound>(), 0u);
    EXPECT_EQ(Traces("sound play "), (std::vector<std::string>{"sfx/short", "sfx/short"}));
}

TEST_F(Sounds, OneShotVolumeIsTheSoundVolumeTimesTheFactorUntilTheSoundVolumeChanges)
{
    TempTree::Write("sfx/long.wav", ToneWav(500, 3.0));
    system->SetSoundVolume(0.5f);
    system->PlaySound("sfx/long", 0.4f);
    system->PlaySound("sfx/long", 0.2f);
    Run(0.05);
    // 0.5 * 0.4 and 0.5 * 0.2 give volumes 0.2 and 0.1, and the equal tones add up: at a full
    // level of 0.25 that makes 0.075.
    EXPECT_NEAR(ToneLevel(output, 0, output.size() / 2, 500), 0.25 * (0.2 + 0.1), 0.01);
    // Setting the same value again is not skipped; it overwrites both volumes with 0.5, which
    // makes a level of 0.25.
    system->SetSoundVolume(0.5f);
    output.clear();
    Run(0.05);
    // Every one-shot takes the new value itself; the factors are gone.
    EXPECT_NEAR(ToneLevel(output, 0, output.size() / 2, 500), 0.25 * (0.5 + 0.5), 0.01);
}

TEST_F(Sounds, AListenerThatDeletesTheSoundAtItsEndGetsNoLaterEventOfIt)
{
    // The end comes first and deletes the sound, as the one-shots do; its slide end, queued behind
    // it in the same update, must not reach it.
    struct Deleter : SoundListener
    {
        int fades = 0;
        void OnSoundEndPlay(Sound* s) override { delete s; }
        void OnSoundEndFade(Sound*) override { ++fades; }
    } deleter;
    TempTree::Write("sfx/short.wav", ToneWav(500, 0.05));
    Sound* sound = system->CreateSound("sfx/short");
    sound->SetListener(&deleter);
    sound->Play();
    // The slide outlasts the 0.05 s tone, and 13230 frames are 0.3 s, so the end and then the
    // slide's end are queued in one mix before Update tells the listener. Deleting the sound at
    // the first must take out the second, or it would reach a dead object.
    sound->SetVolume(0.0f, 0.2f);
    std::vector<float> out(2 * 13230);
    bass::Mix(out.data(), 13230);
    EXPECT_EQ(system->GetQueuedEventCount(), 2u);
    system->Update();
    EXPECT_EQ(deleter.fades, 0);
    EXPECT_EQ(system->GetQueuedEventCount(), 0u);
}

TEST_F(Sounds, EventsAreCarriedOutAtTheNextUpdateInOrder)
{
    TempTree::Write("sfx/a.wav", ToneWav(500, 0.05));
    TempTree::Write("sfx/b.wav", ToneWav(500, 0.1));
    Recorder recorder;
    std::unique_ptr<Sound> a(system->CreateSound("sfx/a")), b(system->CreateSound("sfx/b"));
    a->SetListener(&recorder);
    b->SetListener(&recorder);
    // Though b starts first, the expected order follows the times of the events: 0.05 s for the
    // end of a, 0.075 s for the slide of b and 0.1 s for its end. The 0.2 s mix below covers the
    // three.
    b->Play();
    a->Play();
    b->SetVolume(0.5f, 0.075f);
    std::vector<float> out(2 * 8820);
    bass::Mix(out.data(), 8820);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(system->GetQueuedEventCount(), 3u);
    system->Update();
    const std::vector<std::pair<std::string, Sound*>> expected = {{"end", a.get()}, {"fade", b.get()}, {"end", b.get()}};
    EXPECT_EQ(recorder.calls, expected);
}

TEST_F(Sounds, ASoundDeletedWithQueuedEventsGetsNone)
{
    TempTree::Write("sfx/a.wav", ToneWav(500, 0.05));
    Recorder recorder;
    Sound* a = system->CreateSound("sfx/a");
    std::unique_ptr<Sound> kept(system->CreateSound("sfx/a"));
    a->SetListener(&recorder);
    kept->SetListener(&recorder);
    a->Play();
    kept->Play();
    std::vector<float> out(2 * 4410);
    bass::Mix(out.data(), 4410);
    EXPECT_EQ(system->GetQueuedEventCount(), 2u);
    // Deleting the sound takes its event out of the queue at once, which the count shows before
    // Update runs. The event of the other sound stays, although both share one sample.
    delete a;
    EXPECT_EQ(system->GetQueuedEventCount(), 1u);
    system->Update();
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<std::string, Sound*>>{{"end", kept.get()}}));
}

TEST_F(Sounds, ASoundWithoutListenerReportsNothing)
{
    TempTree::Write("sfx/a.wav", ToneWav(500, 0.05));
    Recorder recorder;
    std::unique_ptr<Sound> a(system->CreateSound("sfx/a"));
    a->SetListener(&recorder);
    // Null withdraws the listener before the start, so the end at 0.05 s is neither queued nor
    // reported.
    a->SetListener(nullptr);
    a->Play();
    Run(0.2);
    EXPECT_EQ(system->GetQueuedEventCount(), 0u);
    EXPECT_TRUE(recorder.calls.empty());
}

} // namespace
