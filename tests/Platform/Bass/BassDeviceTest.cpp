// The layer on SDL's dummy output: its mixing thread, the stream feeder, and calls from the main
// thread while both run.

#include "BassFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace bass_test;
using namespace std::chrono_literals;

namespace
{

// Polls from the calling thread, so the condition may use only what is fit to read while the other
// threads run, such as atomics and calls into the layer. It is tested before the deadline is
// looked at, so one that already holds returns at once, even with a limit of zero. A timeout
// returns false instead of failing, which leaves the check to the caller.
template <class F> bool WaitFor(F&& done, std::chrono::milliseconds limit = 5000ms)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Unlike the pull-mode fixture, this one opens a device, so sound advances by itself in real time.
// Test bodies therefore wait for a result instead of rendering a number of frames.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before BASS_Init, because SDL reads the variable when its audio starts. The
        // last argument overwrites a driver name that an earlier test left in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    }
    void TearDown() override { bass::Reset(); }
};

// A file that can't be opened gives an empty result, which the caller then notices as zero played
// frames.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Atomic because the procedure runs on the mixing thread while the test thread reads the count.
struct AtomicCounter
{
    std::atomic<int> calls{0};
    static void Proc(HSYNC, DWORD, DWORD, void* user) { ++static_cast<AtomicCounter*>(user)->calls; }
};

} // namespace

TEST(BassDevice, WithoutADeviceInitFailsAndEveryCallIsInert)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    // rfind with position 0 matches at the very start or not at all, so this requires the log to
    // begin with the prefix.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("bass: ", 0), 0u);
    EXPECT_FALSE(BASS_SetConfig(34, 4));
    EXPECT_FALSE(BASS_Start());
    EXPECT_FALSE(BASS_Pause());
    EXPECT_EQ(Load(ConstantWav(100, 0.5f, 0.5f)), 0u);
    ProcFile file{Stereo44k()};
    EXPECT_EQ(file.Create(), 0u);
    EXPECT_EQ(BASS_ChannelIsActive(0x20040001), BASS_ACTIVE_STOPPED);
    // Starts at a value the call would not produce, so the zero below proves that a failing read
    // still writes its output.
    float v = 3;
    EXPECT_FALSE(BASS_ChannelGetAttribute(0x20040001, BASS_ATTRIB_VOL, &v));
    EXPECT_EQ(v, 0.0f);
    // Only the default device at 44100 Hz is offered.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver works now, so these two refusals come from the arguments: first another device
    // number, then another rate.
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_FALSE(BASS_Init(-1, 48000, 0, nullptr, nullptr));
    bass::Reset();
}

// SDL's disk output records what the mixer gives the device: the sample's frames exactly, else silence.
TEST(BassDevice, TheDiskOutputRecordsTheMix)
{
    // The clock count keeps runs that share a temporary directory from writing to the same file.
    const std::string path = testing::TempDir() + "bass-disk-output-" +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                             ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    const HSAMPLE s = Load(ConstantWav(4410, 0.25f, -0.5f));
    const HCHANNEL ch = BASS_SampleGetChannel(s, 1);
    AtomicCounter ends;
    BASS_ChannelSetSync(ch, BASS_SYNC_END, 0, AtomicCounter::Proc, &ends);
    BASS_ChannelPlay(ch, 1);
    // The end sync serves as the signal that the sample has been mixed. Closing the device before
    // it came could cut the recording short.
    EXPECT_TRUE(WaitFor([&] { return ends.calls == 1; }));
    bass::Reset(); // closes the device and its file
    const Bytes raw = ReadFile(path);
    // The recording is raw float samples with left and right interleaved. The division drops a
    // trailing part of a float, should there be one.
    std::vector<float> out(raw.size() / sizeof(float));
    std::memcpy(out.data(), raw.data(), out.size() * sizeof(float));
    int played = 0, other = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
    {
        // Exact comparison works because 0.25 and -0.5 have exact binary forms. A frame counts as
        // played only if both sides match, so swapped sides, a ramp or a changed level would land
        // in the other count, while silence lands in neither.
        if (out[i] == 0.25f && out[i + 1] == -0.5f)
            ++played;
        else if (out[i] != 0.0f || out[i + 1] != 0.0f)
            ++other;
    }
    // 4410 frames are 0.1 s at 44100 Hz. A lost or repeated block would change this number even if
    // its levels were right.
    EXPECT_EQ(played, 4410);
    EXPECT_EQ(other, 0);
    std::remove(path.c_str());
}

// The game never shuts the layer down: leaving the process while it plays must be clean.
TEST(BassDevice, ExitingWhileItPlaysIsClean)
{
    // In this style the child process runs the test binary anew instead of going on from a bare
    // fork, which matters in a program that has had other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child. The sample lasts 1 s and the stream about 6 s, so both are
    // still sounding when std::exit comes after 100 ms and runs the static destructors. A crash
    // during that would end the child with something other than status 0.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            BASS_Init(-1, 44100, 0, nullptr, nullptr);
            BASS_ChannelPlay(BASS_SampleGetChannel(Load(ConstantWav(44100, 0.1f, 0.1f)), 1), 1);
            static ProcFile file(Long6s());
            BASS_ChannelPlay(file.Create(), 1);
            std::this_thread::sleep_for(100ms);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(DeviceTest, SamplesEndAndSlidesFinishOnTheMixingThread)
{
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr)); // already open
    EXPECT_TRUE(BASS_SetConfig(34, 4));
    const HSAMPLE s = Load(ConstantWav(4410, 0.3f, 0.3f));
    const HCHANNEL ch = BASS_SampleGetChannel(s, 1);
    AtomicCounter ends, slides;
    BASS_ChannelSetSync(ch, BASS_SYNC_END, 0, AtomicCounter::Proc, &ends);
    BASS_ChannelSetSync(ch, BASS_SYNC_SLIDE_MIXTIME, 0, AtomicCounter::Proc, &slides);
    BASS_ChannelPlay(ch, 1);
    // The slide takes 50 ms, about 2205 frames, and the sample lasts 4410, so the slide finishes
    // while the channel is still playing.
    BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_VOL, 0.5f, 50);
    EXPECT_TRUE(WaitFor([&] { return ends.calls == 1 && slides.calls == 1; }));
    // Read without a further wait: once the end sync has been counted, the channel must already
    // report that it stopped.
    EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Volume(ch), 0.5f);
    // Gives the mixer time to call either procedure a second time, which the two checks below
    // would show.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ends.calls, 1);
    EXPECT_EQ(slides.calls, 1);
}

TEST_F(DeviceTest, PausingTheOutputHoldsEverythingUntilItStarts)
{
    const HSAMPLE s = Load(ConstantWav(44100, 0.3f, 0.3f));
    const HCHANNEL ch = BASS_SampleGetChannel(s, 1);
    AtomicCounter slides;
    BASS_ChannelSetSync(ch, BASS_SYNC_SLIDE_MIXTIME, 0, AtomicCounter::Proc, &slides);
    BASS_ChannelPlay(ch, 1);
    BASS_ChannelSlideAttribute(ch, BASS_ATTRIB_VOL, 0.0f, 300);
    ASSERT_TRUE(BASS_Pause());
    // The slide may have got anywhere by now, so the test compares with this reading and not with
    // a fixed volume.
    const float held = Volume(ch);
    // Longer than the 300 ms slide: had mixing gone on, the volume would have reached 0 and the
    // sync would have come.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Volume(ch), held);
    EXPECT_EQ(slides.calls, 0);
    // Pausing the output is not pausing the channel, whose own state stays as it was.
    EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PLAYING);
    ASSERT_TRUE(BASS_Start());
    EXPECT_TRUE(WaitFor([&] { return slides.calls == 1; }));
    EXPECT_EQ(Volume(ch), 0.0f);
}

// A file whose reads can be held, to starve the stream, and which notes any call after the free.
struct GatedFile : ProcFile
{
    // Guards gateClosed and gateAt, which the test thread changes while a read looks at them.
    std::mutex mutex;
    std::condition_variable cv;
    bool gateClosed = false;
    uint64_t gateAt = 0; // reads past this offset wait while the gate is closed
    // Set by the test once BASS_StreamFree has returned, as from then on no procedure may be
    // called.
    std::atomic<bool> freed{false};
    std::atomic<bool> calledAfterFree{false};
    // True while a read is held at the gate, so a test can tell when the feeder is really stuck
    // there.
    std::atomic<bool> waiting{false};

    static GatedFile& Of(void* user) { return *static_cast<GatedFile*>(user); }
    // Keeps an earlier finding: after one late call, further calls leave the flag true.
    void Check() { calledAfterFree = calledAfterFree || freed; }
    // These procedures hide ProcFile's and pass the same pointer on to them, where it is cast
    // straight to ProcFile. That relies on the base lying at the start of the object, so keep it
    // the first base and add no virtual functions here.
    static void Close(void* user)
    {
        Of(user).Check();
        ProcFile::Close(user);
    }
    static QWORD Length(void* user)
    {
        Of(user).Check();
        return ProcFile::Length(user);
    }
    static BOOL Seek(QWORD offset, void* user)
    {
        Of(user).Check();
        return ProcFile::Seek(offset, user);
    }
    static DWORD Read(void* buffer, DWORD length, void* user)
    {
        GatedFile& f = Of(user);
        f.Check();
        {
            std::unique_lock<std::mutex> lock(f.mutex);
            // Compares where the read starts, so one that begins before the gate passes even if it
            // reaches beyond it.
            if (f.position >= f.gateAt)
            {
                f.waiting = f.gateClosed;
                // The condition guards against spurious wake-ups and lets a read through at once
                // when the gate is open. It tests gateClosed alone, so moving the gate further on
                // does not release a read that already waits.
                f.cv.wait(lock, [&] { return !f.gateClosed; });
                f.waiting = false;
            }
        }
        std::this_thread::sleep_for(1ms); // a slow disk, so a free meets a read in progress
        return ProcFile::Read(buffer, length, user);
    }
    // Both values change under one lock, so a read never sees a new state with an old offset.
    // Closing the gate does not stop a read that has already passed it.
    void Gate(bool closed, uint64_t at)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            gateClosed = closed;
            gateAt = at;
        }
        cv.notify_all();
    }
    static constexpr BASS_FILEPROCS kGated = {Close, Length, Read, Seek};
};

TEST_F(DeviceTest, AStreamWhoseReadsBlockStallsThenPlaysOn)
{
    GatedFile file;
    file.data = Long6s();
    file.Gate(true, file.data.size() / 2); // some seconds in, past the headers
    const HSTREAM stream = BASS_StreamCreateFileUser(1, 0, &GatedFile::kGated, &file);
    ASSERT_NE(stream, 0u);
    AtomicCounter ends;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, AtomicCounter::Proc, &ends);
    BASS_ChannelPlay(stream, 1);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    // The longer limit leaves time for the sound before the gate to play out, since the stream
    // stalls only when that is used up.
    EXPECT_TRUE(WaitFor([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STALLED; }, 10000ms));
    file.Gate(false, 0);
    // No second BASS_ChannelPlay is made: the stream has to resume by itself once data arrives.
    EXPECT_TRUE(WaitFor([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING; }));
    EXPECT_EQ(ends.calls, 0);

    // Free while the feeder waits in a read: the free waits for it, and nothing runs afterwards.
    file.Gate(true, 0);
    EXPECT_TRUE(WaitFor([&] { return file.waiting.load(); }));
    // The free below blocks this thread until the held read returns, and that read waits for the
    // gate, so another thread has to open it. The delay gives the free time to start waiting
    // first.
    std::thread opener(
        [&]
        {
            std::this_thread::sleep_for(100ms);
            file.Gate(false, 0);
        });
    EXPECT_TRUE(BASS_StreamFree(stream));
    file.freed = true;
    opener.join();
    // Leaves time for a stray call from the feeder or the mixer to show itself before the checks.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(file.calledAfterFree);
    EXPECT_EQ(file.closes, 1);
    EXPECT_EQ(ends.calls, 0);
}

// The main thread works the layer hard while the device mixes: every sync's user record is deleted
// right after its removal or its channel's free, so a late callback shows up under ASan.
TEST_F(DeviceTest, CallsFromTheMainThreadWhileTheMixerRuns)
{
    // Static because a local struct's procedure can't use the automatic variables of the function
    // around it.
    static std::atomic<int> allCalls{0};
    struct Record
    {
        std::atomic<int> calls{0};
        static void Proc(HSYNC, DWORD, DWORD, void* user)
        {
            ++static_cast<Record*>(user)->calls;
            ++allCalls;
        }
    };
    struct Voice
    {
        HCHANNEL channel = 0;
        HSYNC end = 0, slide = 0;
        // Held by pointer so that the address given to the syncs stays valid when the vector moves
        // its voices.
        std::unique_ptr<Record> record;
    };
    // A fixed seed repeats the series of random numbers, though thread timing and the number of
    // rounds still vary from run to run.
    std::mt19937 rng(42);
    std::vector<HSAMPLE> samples;
    std::vector<Voice> voices;
    // files and streams run in parallel: the same index means the same stream, so both must grow
    // and shrink together.
    std::vector<std::unique_ptr<GatedFile>> files;
    std::vector<HSTREAM> streams;
    // 300 frames last about 7 ms, so channels keep ending while the main thread is busy with them.
    const Bytes shortWav = ConstantWav(300, 0.01f, 0.01f);
    const Bytes ogg = Stereo44k();

    // The order matters: erasing the voice deletes its record, so both syncs must be gone by then.
    auto dropVoice = [&](size_t i)
    {
        Voice& v = voices[i];
        BASS_ChannelStop(v.channel);
        BASS_ChannelRemoveSync(v.channel, v.end);
        BASS_ChannelRemoveSync(v.channel, v.slide);
        voices.erase(voices.begin() + long(i));
    };
    const auto until = std::chrono::steady_clock::now() + 3s;
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until)
    {
        ++rounds;
        switch (rng() % 8)
        {
        case 0:
            if (samples.size() < 6)
                samples.push_back(Load(shortWav));
            break;
        case 1:
            if (!samples.empty())
            {
                // Its channels and their syncs go with it; then their records.
                const size_t at = rng() % samples.size();
                BASS_SampleFree(samples[at]);
                samples.erase(samples.begin() + long(at));
                // Runs backwards so that erasing doesn't shift the entries still to be visited. A
                // channel that merely ended also reports stopped, so setting the pan tells the two
                // apart: it fails for a handle that went with the sample and succeeds for one
                // still alive.
                for (size_t i = voices.size(); i-- > 0;)
                    if (BASS_ChannelIsActive(voices[i].channel) == BASS_ACTIVE_STOPPED &&
                        !BASS_ChannelSetAttribute(voices[i].channel, BASS_ATTRIB_PAN, 0))
                        voices.erase(voices.begin() + long(i));
            }
            break;
        case 2:
        case 3:
            if (!samples.empty())
            {
                Voice v;
                v.channel = BASS_SampleGetChannel(samples[rng() % samples.size()], 1);
                v.record = std::make_unique<Record>();
                v.end = BASS_ChannelSetSync(v.channel, BASS_SYNC_END, 0, Record::Proc, v.record.get());
                v.slide =
                    BASS_ChannelSetSync(v.channel, BASS_SYNC_SLIDE_MIXTIME, 0, Record::Proc, v.record.get());
                BASS_ChannelPlay(v.channel, 1);
                // Targets run from 0 to 0.99 over 0 to 19 ms, so slides of no length at all are
                // tried as well.
                BASS_ChannelSlideAttribute(v.channel, BASS_ATTRIB_VOL, float(rng() % 100) / 100.0f,
                                           rng() % 20);
                BASS_ChannelSetAttribute(v.channel, BASS_ATTRIB_PAN, float(rng() % 200) / 100.0f - 1.0f);
                voices.push_back(std::move(v));
            }
            break;
        case 4:
            if (!voices.empty())
                dropVoice(rng() % voices.size());
            break;
        case 5:
            if (streams.size() < 3)
            {
                // The gate stays open here, so its reads are merely slow, which makes it likely
                // that a free meets one.
                auto f = std::make_unique<GatedFile>();
                f->data = ogg;
                const HSTREAM h = BASS_StreamCreateFileUser(1, 0, &GatedFile::kGated, f.get());
                BASS_ChannelPlay(h, 1);
                BASS_ChannelSlideAttribute(h, BASS_ATTRIB_VOL, 0.0f, 30);
                streams.push_back(h);
                files.push_back(std::move(f));
            }
            break;
        case 6:
            if (!streams.empty())
            {
                const size_t at = rng() % streams.size();
                BASS_ChannelStop(streams[at]);
                BASS_StreamFree(streams[at]);
                files[at]->freed = true;
                EXPECT_FALSE(files[at]->calledAfterFree);
                streams.erase(streams.begin() + long(at));
                files.erase(files.begin() + long(at)); // deleted: a late read would be a use after free
            }
            break;
        case 7:
            // The results don't matter: these reads are there to run against the mixing thread's
            // writes.
            for (const Voice& v : voices)
            {
                BASS_ChannelIsActive(v.channel);
                Volume(v.channel);
            }
            if (rng() % 50 == 0)
            {
                BASS_Pause();
                BASS_Start();
            }
            break;
        }
        // Breaks the bursts of calls with short gaps in which the other threads can get on.
        if (rounds % 16 == 0)
            std::this_thread::sleep_for(1ms);
    }
    // The fixture's reset comes after this function's locals are destroyed, so voices, streams and
    // samples must be released here, while their records and files still exist.
    while (!voices.empty())
        dropVoice(voices.size() - 1);
    for (HSTREAM h : streams)
        BASS_StreamFree(h);
    for (HSAMPLE s : samples)
        BASS_SampleFree(s);
    // Guards against a run that passes because it hardly did anything.
    EXPECT_GT(rounds, 100);
    EXPECT_GT(allCalls.load(), 0); // the procedures did run meanwhile
}
