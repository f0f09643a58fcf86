// The sound system on SDL's dummy output: ends reported from the mixing thread wait in the queue
// and are carried out on the main thread at the next update, in order.

#include "SoundTestSupport.h"

#include <chrono>
#include <memory>
#include <thread>

using namespace sound_test;
using namespace std::chrono_literals;

namespace
{

// Tests here run against a device thread that mixes in real time, so they wait for ends instead of
// mixing forward. Sounds a test creates are its locals and are gone before TearDown counts the
// samples.
class SoundDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SDL reads this when audio starts, so it must be set before Instance() opens the device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        system = SoundSystem::Instance(); // opens the device itself
    }
    void TearDown() override
    {
        delete SoundSystem::InstancePtr();
        EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceSound>(), 0u);
        bass::Reset();
    }

    template <class F> static bool WaitFor(F&& done)
    {
        // The deadline turns an end that never comes into a failed test instead of a hang.
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    TempTree tree;
    SoundSystem* system = nullptr;
};

struct Recorder : SoundListener
{
    std::vector<Sound*> ends;
    std::vector<std::thread::id> threads;
    void OnSoundEndPlay(Sound* s) override
    {
        ends.push_back(s);
        threads.push_back(std::this_thread::get_id());
    }
    void OnSoundEndFade(Sound*) override {}
};

TEST_F(SoundDevice, EndsFromTheMixingThreadAreCarriedOutAtTheNextUpdateInOrder)
{
    TempTree::Write("sfx/a.wav", ToneWav(500, 0.03));
    TempTree::Write("sfx/b.wav", ToneWav(500, 0.09));
    TempTree::Write("sfx/c.wav", ToneWav(500, 0.15));
    // Declared before the sounds, so it is destroyed after them and their listener pointer stays
    // valid.
    Recorder recorder;
    std::unique_ptr<Sound> c(system->CreateSound("sfx/c")), a(system->CreateSound("sfx/a")),
        b(system->CreateSound("sfx/b"));
    // Started longest first: the ends come at about 0.03, 0.09 and 0.15 s, so a, b, c can only be
    // the order of ending, not of starting.
    for (Sound* s : {c.get(), b.get(), a.get()})
    {
        s->SetListener(&recorder);
        s->Play();
    }
    // The condition does not call Update, so three events pile up while the listener has still
    // heard nothing.
    ASSERT_TRUE(WaitFor([&] { return system->GetQueuedEventCount() == 3; }));
    EXPECT_TRUE(recorder.ends.empty());
    system->Update();
    EXPECT_EQ(recorder.ends, (std::vector<Sound*>{a.get(), b.get(), c.get()}));
    for (const std::thread::id& id : recorder.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(SoundDevice, OneShotsAndAPlayListAdvanceWhileTheDevicePlays)
{
    TempTree::Write("sfx/a.wav", ToneWav(500, 0.05));
    TempTree::Write("music/a.ogg", Chirp990());
    for (int i = 0; i < 20; ++i)
        system->PlaySound("sfx/a", 1.0f);
    system->SetMusicList({"music/a.ogg"});
    const uint32_t first = system->GetMusicStream();
    ASSERT_NE(first, 0u);
    // The half-second track ends and starts again; the one-shots go.
    EXPECT_TRUE(WaitFor([&]
    {
        // Updating inside the condition is what carries out the queued ends; the restart shows as
        // a new stream, since the one-entry list keeps the same name.
        system->Update();
        return system->GetOneShotCount() == 0 && system->GetMusicStream() != first;
    }));
    EXPECT_EQ(system->GetCurrentMusic(), "music/a.ogg");
}

TEST_F(SoundDevice, SoundsDeletedWhileTheMixerReportsThemLeaveNothingBehind)
{
    TempTree::Write("sfx/a.wav", ToneWav(500, 0.01));
    Recorder recorder;
    for (int round = 0; round < 50; ++round)
    {
        std::vector<std::unique_ptr<Sound>> sounds;
        for (int i = 0; i < 8; ++i)
        {
            sounds.emplace_back(system->CreateSound("sfx/a"));
            sounds.back()->SetListener(&recorder);
            sounds.back()->Play();
        }
        // Waits of 0 to 14 ms around a 10 ms sound make the deletion fall before, near and after
        // the end is reported.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 15));
        sounds.clear();
        // No update has run, so deleting a sound must itself remove its queued event, which would
        // otherwise name a freed sound.
        EXPECT_EQ(system->GetQueuedEventCount(), 0u);
    }
    system->Update();
    EXPECT_TRUE(recorder.ends.empty());
}

} // namespace
