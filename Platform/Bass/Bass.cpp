// The audio layer's state, its mixer, the SDL output, the stream feeder and the BASS_* entry points.
//
// Index of this file
//   [SECTION] Handles
//   [SECTION] State
//   [SECTION] Syncs and their dispatch
//   [SECTION] Mixing
//   [SECTION] Stream feeding
//   [SECTION] Device and lifetime
//   [SECTION] Entry points

#include "Platform/Bass/bass.h"
#include "Platform/Bass/BassTest.h"
#include "Platform/Bass/Decode.h"
#include "Platform/Foundation/SimulatedTime.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bass
{
namespace
{

// [SECTION] Handles

// kind (4 bits) | generation (10 bits) | slot (18 bits); a kind is never 0, so no handle is 0.
enum Kind : DWORD
{
    kSampleKind = 1,
    kChannelKind = 2,
    kStreamKind = 3,
    kSyncKind = 4,
};

constexpr DWORD kSlotBits = 18;
constexpr DWORD kSlotMask = (1u << kSlotBits) - 1;
constexpr DWORD kGenerationMask = 0x3ff;

DWORD KindOf(DWORD handle)
{
    return handle >> 28;
}

// Objects behind handles, each knowing its own (T::handle). Freed slots are reused oldest first and
// only once kReuseAfter of them wait, so even a single channel handed out again and again comes back
// to the same handle only after about a million others.
template <class T> class Pool
{
public:
    static constexpr size_t kReuseAfter = 1024;

    DWORD Add(DWORD kind, std::unique_ptr<T> object)
    {
        DWORD slot;
        if (!m_free.empty() && (m_free.size() > kReuseAfter || m_entries.size() > kSlotMask))
        {
            slot = m_free.front();
            m_free.pop_front();
        }
        else
        {
            if (m_entries.size() > kSlotMask)
                return 0;
            slot = DWORD(m_entries.size());
            m_entries.emplace_back();
        }
        Entry& e = m_entries[slot];
        e.kind = kind;
        e.object = std::move(object);
        e.object->handle = kind << 28 | (e.generation & kGenerationMask) << kSlotBits | slot;
        return e.object->handle;
    }

    T* Get(DWORD handle) const
    {
        const DWORD slot = handle & kSlotMask;
        if (handle == 0 || slot >= m_entries.size())
            return nullptr;
        const Entry& e = m_entries[slot];
        if (!e.object || e.kind != KindOf(handle) ||
            (e.generation & kGenerationMask) != ((handle >> kSlotBits) & kGenerationMask))
            return nullptr;
        return e.object.get();
    }

    // Invalidates the handle; the object goes to the caller.
    std::unique_ptr<T> Take(DWORD handle)
    {
        if (!Get(handle))
            return nullptr;
        Entry& e = m_entries[handle & kSlotMask];
        ++e.generation;
        m_free.push_back(handle & kSlotMask);
        return std::move(e.object);
    }

    template <class F> void ForEach(F&& f) const
    {
        for (const Entry& e : m_entries)
            if (e.object)
                f(*e.object);
    }

    void Clear(std::vector<std::unique_ptr<T>>& out)
    {
        for (Entry& e : m_entries)
            if (e.object)
                out.push_back(std::move(e.object));
        m_entries.clear();
        m_free.clear();
    }

private:
    struct Entry
    {
        DWORD kind = 0;
        DWORD generation = 1;
        std::unique_ptr<T> object;
    };
    std::vector<Entry> m_entries;
    std::deque<DWORD> m_free;
};

// [SECTION] State

enum class Play
{
    Stopped,
    Playing,
    Paused,
};

struct Attribute
{
    float value;
    bool sliding = false;
    float from = 0;
    float to = 0;
    float step = 0;     // per frame
    uint32_t total = 0; // frames; 0 finishes at the first frame mixed
    uint32_t done = 0;

    float At(uint32_t frame) const { return frame >= total ? to : from + step * float(frame); }
};

struct Sample
{
    DWORD handle = 0;
    std::vector<float> frames; // interleaved stereo
    uint32_t frameCount = 0;
    DWORD max = 0;
    std::vector<DWORD> channels;
};

constexpr uint32_t kRingFrames = kRate; // one second ahead of the mixer
constexpr int kFeedChunk = 2048;

struct Ring
{
    std::vector<float> data = std::vector<float>(size_t(kRingFrames) * 2);
    uint32_t read = 0;
    uint32_t count = 0;

    uint32_t Space() const { return kRingFrames - count; }
    void Push(const float* in, uint32_t n)
    {
        const uint32_t at = (read + count) % kRingFrames;
        const uint32_t first = std::min(n, kRingFrames - at);
        std::copy(in, in + size_t(first) * 2, data.begin() + ptrdiff_t(at) * 2);
        std::copy(in + size_t(first) * 2, in + size_t(n) * 2, data.begin());
        count += n;
    }
    // Where the next frames go: contiguous free frames from there.
    float* Free(uint32_t& frames)
    {
        const uint32_t at = (read + count) % kRingFrames;
        frames = std::min(Space(), kRingFrames - at);
        return data.data() + size_t(at) * 2;
    }
    void Clear() { read = count = 0; }
};

struct StreamData
{
    std::unique_ptr<OggStream> decoder;
    Ring ring;
    bool decodeEnded = false;
    bool seekPending = false;
    bool busy = false; // the decoder is in use outside the lock
    bool stalled = false;
    uint32_t fillEpoch = 0; // bumped by a restart, so a chunk decoded before it is dropped
};

struct Channel
{
    DWORD handle = 0;
    Sample* sample = nullptr;
    std::unique_ptr<StreamData> stream;
    Play state = Play::Stopped;
    bool atEnd = false;
    uint64_t position = 0; // frames played since the start
    Attribute volume{1.0f};
    Attribute pan{0.0f};
    std::vector<DWORD> syncs;
    uint32_t stopEpoch = 0; // bumped by a stop, so events from before it are dropped
    // Sample channels: stopped by BASS_ChannelStop and not played since, so the sample may hand the
    // slot out again; idleSince orders stopped and ended channels by when they went quiet.
    bool released = false;
    uint64_t idleSince = 0;
};

struct Sync
{
    DWORD handle = 0;
    DWORD channel = 0;
    DWORD type = 0;
    SYNCPROC* proc = nullptr;
    void* user = nullptr;
};

struct Event
{
    uint32_t offset; // frame within the mixed block
    DWORD sync;
    DWORD channel;
    DWORD sample; // the channel's sample, 0 for a stream
    DWORD data;
    uint32_t stopEpoch;
    SYNCPROC* proc;
    void* user;
};

struct State
{
    std::mutex mutex;
    std::condition_variable idle; // a sync procedure or a stream's decoding finished
    std::condition_variable feederWake;

    bool initialised = false;
    bool pull = false;
    bool paused = false;

    Pool<Sample> samples;
    Pool<Channel> channels; // sample channels and streams
    Pool<Sync> syncs;

    // The sync procedure running now, so stop and free calls can wait for it.
    DWORD runningChannel = 0;
    DWORD runningSample = 0;
    std::thread::id runningThread;

    uint64_t idleClock = 0;
    // Scripted runs on simulated time: the frames the script's clock has asked for so far.
    uint64_t clockFrames = 0;

    std::vector<float> accumulator;
    std::vector<Event> deviceEvents;

    SDL_AudioDeviceID device = 0;
    std::thread feeder;
    bool feederStop = false;
};

// Never destroyed: engine singletons may still call in while static destructors run.
State& St()
{
    static State* state = new State;
    return *state;
}

using Lock = std::unique_lock<std::mutex>;

Channel* ChannelOf(State& s, DWORD handle)
{
    const DWORD kind = KindOf(handle);
    if (!s.initialised || (kind != kChannelKind && kind != kStreamKind))
        return nullptr;
    return s.channels.Get(handle);
}

// Runs f(state, channel, lock) under the lock on a live sample channel or stream; `failed` otherwise.
template <class R, class F> R OnChannel(DWORD handle, R failed, F&& f)
{
    State& s = St();
    Lock lock(s.mutex);
    Channel* c = ChannelOf(s, handle);
    return c ? f(s, *c, lock) : failed;
}

bool OnDispatchThread(const State& s)
{
    return s.runningThread == std::this_thread::get_id();
}

// [SECTION] Syncs and their dispatch

void Happened(const Channel& c, DWORD type, DWORD data, uint32_t offset, std::vector<Event>& events)
{
    const State& s = St();
    for (DWORD h : c.syncs)
    {
        const Sync* sync = s.syncs.Get(h);
        if (sync && sync->type == type)
            events.push_back(Event{offset, h, c.handle, c.sample ? c.sample->handle : 0, data, c.stopEpoch,
                                   sync->proc, sync->user});
    }
}

// Calls the procedures outside the lock, each only while its sync and channel are still what they were
// when the event happened.
void Dispatch(std::vector<Event>& events)
{
    if (events.empty())
        return;
    State& s = St();
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.offset < b.offset; });
    for (const Event& e : events)
    {
        {
            Lock lock(s.mutex);
            const Channel* c = s.channels.Get(e.channel);
            if (!s.initialised || !s.syncs.Get(e.sync) || !c || c->stopEpoch != e.stopEpoch)
                continue;
            s.runningChannel = e.channel;
            s.runningSample = e.sample;
            s.runningThread = std::this_thread::get_id();
        }
        e.proc(e.sync, e.channel, e.data, e.user);
        {
            Lock lock(s.mutex);
            s.runningChannel = s.runningSample = 0;
            s.runningThread = std::thread::id();
        }
        s.idle.notify_all();
    }
    events.clear();
}

// Waits until no sync procedure of the channel (or of any channel of the sample) runs; a procedure that
// calls in about its own channel does not wait for itself.
void WaitForCallbacks(State& s, Lock& lock, DWORD channel, DWORD sample)
{
    s.idle.wait(lock,
                [&]
                {
                    if (s.runningChannel == 0 || OnDispatchThread(s))
                        return true;
                    return s.runningChannel != channel && (sample == 0 || s.runningSample != sample);
                });
}

void DropSyncs(State& s, Channel& c)
{
    for (DWORD h : c.syncs)
        s.syncs.Take(h);
    c.syncs.clear();
}

// [SECTION] Mixing

float LeftGain(float pan)
{
    return std::min(1.0f, 1.0f - pan);
}

float RightGain(float pan)
{
    return std::min(1.0f, 1.0f + pan);
}

// Adds n frames of source audio into the accumulator; `first` is the frame of the segment they start
// at, which places them on the running slides. No slide ends inside a segment, so the gains are
// straight lines over it.
void AddFrames(const Channel& c, const float* src, float* acc, uint32_t n, uint32_t first)
{
    const Attribute& v = c.volume;
    const Attribute& p = c.pan;
    if (!v.sliding && !p.sliding)
    {
        const float left = v.value * LeftGain(p.value);
        const float right = v.value * RightGain(p.value);
        for (uint32_t i = 0; i < n * 2; i += 2)
        {
            acc[i] += src[i] * left;
            acc[i + 1] += src[i + 1] * right;
        }
        return;
    }
    const float v0 = v.sliding ? v.from + v.step * float(v.done + first) : v.value;
    const float dv = v.sliding ? v.step : 0.0f;
    if (!p.sliding)
    {
        const float left = LeftGain(p.value);
        const float right = RightGain(p.value);
        for (uint32_t i = 0; i < n; ++i)
        {
            const float vol = v0 + dv * float(i);
            acc[i * 2] += src[i * 2] * vol * left;
            acc[i * 2 + 1] += src[i * 2 + 1] * vol * right;
        }
        return;
    }
    const float p0 = p.from + p.step * float(p.done + first);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float vol = v0 + dv * float(i);
        const float pn = p0 + p.step * float(i);
        acc[i * 2] += src[i * 2] * vol * LeftGain(pn);
        acc[i * 2 + 1] += src[i * 2 + 1] * vol * RightGain(pn);
    }
}

// Plays n frames of the channel at acc (frame offset `at` in the block); events go to `events`.
void RenderChannel(Channel& c, float* acc, uint32_t n, uint32_t at, std::vector<Event>& events)
{
    if (c.sample)
    {
        const Sample& sample = *c.sample;
        const uint64_t left = sample.frameCount - std::min<uint64_t>(c.position, sample.frameCount);
        const uint32_t take = uint32_t(std::min<uint64_t>(left, n));
        AddFrames(c, sample.frames.data() + c.position * 2, acc, take, 0);
        c.position += take;
        if (c.position >= sample.frameCount)
        {
            c.state = Play::Stopped;
            c.atEnd = true;
            c.idleSince = ++St().idleClock;
            Happened(c, BASS_SYNC_END, 0, at + take, events);
        }
        return;
    }
    StreamData& st = *c.stream;
    uint32_t done = 0;
    while (done < n && st.ring.count > 0)
    {
        const uint32_t run = std::min({n - done, st.ring.count, kRingFrames - st.ring.read});
        AddFrames(c, st.ring.data.data() + size_t(st.ring.read) * 2, acc + size_t(done) * 2, run, done);
        st.ring.read = (st.ring.read + run) % kRingFrames;
        st.ring.count -= run;
        c.position += run;
        done += run;
    }
    if (st.ring.count == 0 && st.decodeEnded && !st.seekPending)
    {
        c.state = Play::Stopped;
        c.atEnd = true;
        st.stalled = false;
        Happened(c, BASS_SYNC_END, 0, at + done, events);
    }
    else
        st.stalled = done < n;
}

void Advance(Attribute& a, uint32_t n, const Channel& c, DWORD attrib, uint32_t endOffset,
             std::vector<Event>& events)
{
    if (!a.sliding)
        return;
    a.done += n;
    if (a.done >= a.total)
    {
        a.value = a.to;
        a.sliding = false;
        Happened(c, BASS_SYNC_SLIDE_MIXTIME, attrib, endOffset, events);
    }
    else
        a.value = a.At(a.done);
}

// Slides run whatever the channel's state; only a paused output holds them.
void MixChannel(Channel& c, float* acc, uint32_t frames, std::vector<Event>& events)
{
    uint32_t i = 0;
    while (i < frames)
    {
        uint32_t segment = frames - i;
        for (const Attribute* a : {&c.volume, &c.pan})
            if (a->sliding)
                segment = std::min(segment, std::max<uint32_t>(a->total - std::min(a->done, a->total), 1));
        if (c.state == Play::Playing)
            RenderChannel(c, acc + size_t(i) * 2, segment, i, events);
        Advance(c.volume, segment, c, BASS_ATTRIB_VOL, i + segment - 1, events);
        Advance(c.pan, segment, c, BASS_ATTRIB_PAN, i + segment - 1, events);
        i += segment;
    }
}

void MixLocked(State& s, float* out, uint32_t frames, std::vector<Event>& events)
{
    if (!s.initialised || s.paused)
    {
        std::fill(out, out + size_t(frames) * 2, 0.0f);
        return;
    }
    s.accumulator.assign(size_t(frames) * 2, 0.0f);
    s.channels.ForEach([&](Channel& c) { MixChannel(c, s.accumulator.data(), frames, events); });
    for (size_t i = 0; i < size_t(frames) * 2; ++i)
        out[i] = std::clamp(s.accumulator[i], -1.0f, 1.0f);
}

// [SECTION] Stream feeding

void Restart(State& s, Channel& c)
{
    // A stream that has not played a frame yet already holds its start.
    const bool atStart = c.position == 0 && !c.atEnd;
    c.position = 0;
    c.atEnd = false;
    if (c.stream && !atStart)
    {
        StreamData& st = *c.stream;
        st.ring.Clear();
        ++st.fillEpoch;
        st.seekPending = true;
        st.decodeEnded = false;
        st.stalled = false;
        s.feederWake.notify_one();
    }
}

bool NeedsData(const StreamData& st)
{
    return !st.busy && (st.seekPending || (!st.decodeEnded && st.ring.Space() >= kFeedChunk));
}

// Decodes one chunk of a stream that wants data, outside the lock, straight into the free part of its
// ring (the mixer reads only the filled part); false when no stream wants any.
bool FeedOne(State& s, Lock& lock)
{
    Channel* target = nullptr;
    s.channels.ForEach(
        [&](Channel& c)
        {
            if (!target && c.stream && NeedsData(*c.stream))
                target = &c;
        });
    if (!target)
        return false;
    StreamData& st = *target->stream;
    st.busy = true;
    const uint32_t epoch = st.fillEpoch;
    const bool rewind = st.seekPending;
    st.seekPending = false;
    uint32_t room = 0;
    float* dest = st.ring.Free(room);
    const int want = int(std::min<uint32_t>(room, kFeedChunk));
    lock.unlock();

    bool ended = false;
    int got = 0;
    if (rewind && !st.decoder->Rewind())
    {
        Log("stream cannot seek back to its start; it stays at its end");
        ended = true;
    }
    else
    {
        got = st.decoder->Read(dest, want);
        ended = got < want;
    }

    lock.lock();
    st.busy = false;
    // After a restart the ring was emptied and the frames are dropped.
    if (epoch == st.fillEpoch)
    {
        st.ring.count += uint32_t(got);
        st.decodeEnded = ended;
    }
    s.idle.notify_all();
    return true;
}

void FeederLoop()
{
    State& s = St();
    Lock lock(s.mutex);
    while (!s.feederStop)
    {
        // Every change that makes a stream want data wakes the feeder (a mix, a new stream, a
        // restart, the stop): an idle game does not poll here. The timeout is only a safety net.
        if (!FeedOne(s, lock))
            s.feederWake.wait_for(lock, std::chrono::milliseconds(250));
    }
}

// [SECTION] Device and lifetime

void SDLCALL DeviceCallback(void*, Uint8* bytes, int length)
{
    State& s = St();
    const uint32_t frames = uint32_t(length) / (sizeof(float) * 2);
    std::vector<Event> events;
    {
        Lock lock(s.mutex);
        events.swap(s.deviceEvents);
        MixLocked(s, reinterpret_cast<float*>(bytes), frames, events);
    }
    s.feederWake.notify_one();
    Dispatch(events);
    Lock lock(s.mutex);
    s.deviceEvents.swap(events); // keeps the capacity for the next callback
}

// Closes the device and stops the feeder; must be called without the lock.
void StopThreads(State& s)
{
    {
        Lock lock(s.mutex);
        s.feederStop = true;
    }
    s.feederWake.notify_all();
    if (s.feeder.joinable())
        s.feeder.join();
    s.feederStop = false;
    if (s.device)
    {
        SDL_CloseAudioDevice(s.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.device = 0;
    }
}

// At exit everything is freed as by Reset; calls that come later (from singletons destroyed after
// this) find the layer uninitialised and do nothing.
struct ExitCloser
{
    ~ExitCloser() { Reset(); }
};

void StartExitCloser()
{
    static ExitCloser closer;
}

uint64_t FramesAt(double seconds)
{
    return uint64_t(std::llround(seconds * kRate));
}

// On simulated time the output goes nowhere: the mixer renders, on the main thread, exactly the frames
// the script's clock has passed, so what plays, fades and ends follows the script and not the device.
void FollowSimulatedTime(double now)
{
    State& s = St();
    uint64_t frames;
    {
        Lock lock(s.mutex);
        if (!s.initialised || !s.pull || s.device)
            return;
        const uint64_t until = FramesAt(now);
        frames = until > s.clockFrames ? until - s.clockFrames : 0;
        s.clockFrames = until;
    }
    thread_local std::vector<float> scratch;
    while (frames > 0)
    {
        const int n = int(std::min<uint64_t>(frames, 4096));
        scratch.resize(size_t(n) * 2);
        Mix(scratch.data(), n);
        frames -= uint64_t(n);
    }
}

} // namespace

// [SECTION] Entry points

bool InitPull()
{
    State& s = St();
    Lock lock(s.mutex);
    if (s.initialised)
        return false;
    s.initialised = s.pull = true;
    s.paused = false;
    return true;
}

void Mix(float* stereo, int frames)
{
    State& s = St();
    thread_local std::vector<Event> events;
    constexpr int kBlock = 4096;
    for (int at = 0; at < frames; at += kBlock)
    {
        const int n = std::min(kBlock, frames - at);
        {
            Lock lock(s.mutex);
            if (!s.pull)
            {
                std::fill(stereo + size_t(at) * 2, stereo + size_t(at + n) * 2, 0.0f);
                continue;
            }
            if (s.initialised && !s.paused)
                while (FeedOne(s, lock))
                {
                }
            MixLocked(s, stereo + size_t(at) * 2, uint32_t(n), events);
        }
        Dispatch(events);
    }
}

int ChannelCount()
{
    State& s = St();
    Lock lock(s.mutex);
    int count = 0;
    s.channels.ForEach([&](const Channel&) { ++count; });
    return count;
}

void Reset()
{
    State& s = St();
    {
        Lock lock(s.mutex);
        s.initialised = false;
    }
    StopThreads(s);
    std::vector<std::unique_ptr<Channel>> channels;
    std::vector<std::unique_ptr<Sample>> samples;
    std::vector<std::unique_ptr<Sync>> syncs;
    {
        Lock lock(s.mutex);
        // A sync procedure or a decode still running on another thread finishes first.
        s.idle.wait(lock,
                    [&]
                    {
                        bool busy = s.runningChannel != 0 && !OnDispatchThread(s);
                        s.channels.ForEach([&](const Channel& c)
                                           { busy = busy || (c.stream && c.stream->busy); });
                        return !busy;
                    });
        s.channels.Clear(channels);
        s.samples.Clear(samples);
        s.syncs.Clear(syncs);
        s.pull = s.paused = false;
    }
    // The owners of streams left open may have gone: their close procedures are not called.
    for (const auto& c : channels)
        if (c->stream)
            c->stream->decoder->DropClose();
    channels.clear();
}

} // namespace bass

using namespace bass;

extern "C"
{

    BOOL BASS_Init(int device, DWORD freq, DWORD flags, void*, const void*)
    {
        State& s = St();
        if (device != -1 || freq != DWORD(kRate) || flags != 0)
        {
            Log("init refused: only the default device at 44100 Hz without flags is offered");
            return 0;
        }
        {
            Lock lock(s.mutex);
            if (s.initialised)
                return 0;
            if (foundation::IsSimulatedTime())
            {
                static const bool following = []
                {
                    foundation::OnSimulatedTime(FollowSimulatedTime);
                    return true;
                }();
                (void)following;
                s.initialised = s.pull = true;
                s.paused = false;
                s.clockFrames = FramesAt(foundation::SimulatedNow());
                StartExitCloser();
                return 1;
            }
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            Log("no audio: %s", SDL_GetError());
            return 0;
        }
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = DeviceCallback;
        SDL_AudioSpec have{};
        // SDL converts to whatever the device takes (s16 on many), so the mixer always sees float.
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0)
        {
            Log("no audio device: %s", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return 0;
        }
        StartExitCloser();
        {
            Lock lock(s.mutex);
            s.device = id;
            s.initialised = true;
            s.pull = s.paused = false;
        }
        s.feeder = std::thread(FeederLoop);
        SDL_PauseAudioDevice(id, 0);
        return 1;
    }

    BOOL BASS_SetConfig(DWORD option, DWORD)
    {
        State& s = St();
        Lock lock(s.mutex);
        return s.initialised && option == 34;
    }

    namespace
    {

    BOOL SetOutputPaused(bool paused)
    {
        State& s = St();
        SDL_AudioDeviceID device;
        {
            Lock lock(s.mutex);
            if (!s.initialised)
                return 0;
            s.paused = paused;
            device = s.device;
        }
        // Outside the lock: SDL waits for a running callback, which takes the lock.
        if (device)
            SDL_PauseAudioDevice(device, paused ? 1 : 0);
        return 1;
    }

    } // namespace

    BOOL BASS_Start(void)
    {
        return SetOutputPaused(false);
    }

    BOOL BASS_Pause(void)
    {
        return SetOutputPaused(true);
    }

    HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags)
    {
        State& s = St();
        {
            Lock lock(s.mutex);
            if (!s.initialised)
                return 0;
        }
        if (!mem || !file || max < 1 || max > 65535 || flags != 0)
        {
            Log("sample refused: only memory files, 1 to 65535 channels and no flags are offered");
            return 0;
        }
        auto sample = std::make_unique<Sample>();
        if (!DecodeSample(static_cast<const uint8_t*>(file) + offset, length, sample->frames))
            return 0;
        sample->frameCount = uint32_t(sample->frames.size() / 2);
        sample->max = max;
        Lock lock(s.mutex);
        if (!s.initialised)
            return 0;
        const HSAMPLE h = s.samples.Add(kSampleKind, std::move(sample));
        if (!h)
            Log("sample refused: too many samples");
        return h;
    }

    BOOL BASS_SampleFree(HSAMPLE handle)
    {
        State& s = St();
        std::unique_ptr<Sample> sample;
        std::vector<std::unique_ptr<Channel>> channels;
        Lock lock(s.mutex);
        if (!s.initialised || KindOf(handle) != kSampleKind || !(sample = s.samples.Take(handle)))
            return 0;
        for (DWORD h : sample->channels)
            if (Channel* c = s.channels.Get(h))
            {
                DropSyncs(s, *c);
                channels.push_back(s.channels.Take(h));
            }
        WaitForCallbacks(s, lock, 0, handle);
        return 1;
    }

    namespace
    {

    Sample* LiveSample(State& s, HSAMPLE handle)
    {
        return s.initialised && KindOf(handle) == kSampleKind ? s.samples.Get(handle) : nullptr;
    }

    // The channel the sample hands out again: the one stopped longest ago, or, when all its channels
    // are out, the one that ended longest ago. A channel never played or playing, paused or ended below
    // the limit stays with its holder. 0 when there is none.
    DWORD ReusableChannel(State& s, const Sample& sample)
    {
        const Channel* stopped = nullptr;
        const Channel* ended = nullptr;
        for (DWORD h : sample.channels)
        {
            const Channel* c = s.channels.Get(h);
            if (!c || c->state != Play::Stopped)
                continue;
            if (c->released && (!stopped || c->idleSince < stopped->idleSince))
                stopped = c;
            else if (!c->released && c->atEnd && (!ended || c->idleSince < ended->idleSince))
                ended = c;
        }
        if (stopped)
            return stopped->handle;
        return ended && sample.channels.size() >= sample.max ? ended->handle : 0;
    }

    } // namespace

    HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL)
    {
        State& s = St();
        std::unique_ptr<Channel> reused;
        Lock lock(s.mutex);
        Sample* sample = LiveSample(s, handle);
        if (!sample)
            return 0;
        if (const DWORD old = ReusableChannel(s, *sample))
        {
            // The old handle turns inert like a freed one: whoever still holds it cannot reach the
            // channel handed out now.
            reused = s.channels.Take(old);
            DropSyncs(s, *reused);
            std::erase(sample->channels, old);
            WaitForCallbacks(s, lock, old, 0);
            if (!(sample = LiveSample(s, handle)))
                return 0;
        }
        else if (sample->channels.size() >= sample->max)
        {
            Log("sample has handed out all its %u channels", unsigned(sample->max));
            return 0;
        }
        auto channel = std::make_unique<Channel>();
        channel->sample = sample;
        const HCHANNEL h = s.channels.Add(kChannelKind, std::move(channel));
        if (h)
            sample->channels.push_back(h);
        return h;
    }

    BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
    {
        return OnChannel(handle, BOOL(0),
                         [&](State& s, Channel& c, Lock&)
                         {
                             if (restart || c.atEnd)
                                 Restart(s, c);
                             c.state = Play::Playing;
                             c.released = false;
                             return BOOL(1);
                         });
    }

    BOOL BASS_ChannelPause(DWORD handle)
    {
        return OnChannel(handle, BOOL(0),
                         [](State&, Channel& c, Lock&)
                         {
                             if (c.state != Play::Playing)
                                 return BOOL(0);
                             c.state = Play::Paused;
                             return BOOL(1);
                         });
    }

    BOOL BASS_ChannelStop(DWORD handle)
    {
        return OnChannel(handle, BOOL(0),
                         [&](State& s, Channel& c, Lock& lock)
                         {
                             c.state = Play::Stopped;
                             ++c.stopEpoch;
                             if (c.stream)
                                 c.stream->stalled = false;
                             else if (!c.released)
                             {
                                 c.released = true;
                                 c.idleSince = ++s.idleClock;
                             }
                             WaitForCallbacks(s, lock, handle, 0);
                             return BOOL(1);
                         });
    }

    DWORD BASS_ChannelIsActive(DWORD handle)
    {
        return OnChannel(handle, DWORD(BASS_ACTIVE_STOPPED),
                         [](State&, Channel& c, Lock&)
                         {
                             switch (c.state)
                             {
                             case Play::Playing:
                                 return DWORD(c.stream && c.stream->stalled ? BASS_ACTIVE_STALLED
                                                                            : BASS_ACTIVE_PLAYING);
                             case Play::Paused:
                                 return DWORD(BASS_ACTIVE_PAUSED);
                             default:
                                 return DWORD(BASS_ACTIVE_STOPPED);
                             }
                         });
    }

    namespace
    {

    Attribute* AttributeOf(Channel& c, DWORD attrib)
    {
        return attrib == BASS_ATTRIB_VOL ? &c.volume : attrib == BASS_ATTRIB_PAN ? &c.pan : nullptr;
    }

    float Limit(DWORD attrib, float value)
    {
        return attrib == BASS_ATTRIB_VOL ? std::clamp(value, 0.0f, 1.0f) : std::clamp(value, -1.0f, 1.0f);
    }

    } // namespace

    BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value)
    {
        return OnChannel(handle, BOOL(0),
                         [&](State&, Channel& c, Lock&)
                         {
                             Attribute* a = AttributeOf(c, attrib);
                             if (!a || std::isnan(value))
                                 return BOOL(0);
                             a->value = Limit(attrib, value);
                             a->sliding = false;
                             return BOOL(1);
                         });
    }

    BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time)
    {
        return OnChannel(handle, BOOL(0),
                         [&](State&, Channel& c, Lock&)
                         {
                             Attribute* a = AttributeOf(c, attrib);
                             if (!a || std::isnan(value))
                                 return BOOL(0);
                             a->from = a->value;
                             a->to = Limit(attrib, value);
                             a->total = uint32_t(std::lround(double(time) * kRate / 1000.0));
                             a->done = 0;
                             a->step = a->total ? (a->to - a->from) / float(a->total) : 0.0f;
                             a->sliding = true;
                             if (a->total == 0)
                                 a->value = a->from =
                                     a->to; // at once; the sync comes with the next frame mixed
                             return BOOL(1);
                         });
    }

    BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value)
    {
        const BOOL found = OnChannel(handle, BOOL(0),
                                     [&](State&, Channel& c, Lock&)
                                     {
                                         const Attribute* a = AttributeOf(c, attrib);
                                         if (a && value)
                                             *value = a->value;
                                         return BOOL(a != nullptr);
                                     });
        if (!found && value)
            *value = 0;
        return found;
    }

    HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user)
    {
        if (!proc || param != 0 || (type != BASS_SYNC_END && type != BASS_SYNC_SLIDE_MIXTIME))
            return 0;
        return OnChannel(handle, HSYNC(0),
                         [&](State& s, Channel& c, Lock&)
                         {
                             const HSYNC h = s.syncs.Add(
                                 kSyncKind, std::make_unique<Sync>(Sync{0, handle, type, proc, user}));
                             if (h)
                                 c.syncs.push_back(h);
                             return h;
                         });
    }

    BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
    {
        return OnChannel(handle, BOOL(0),
                         [&](State& s, Channel& c, Lock& lock)
                         {
                             const Sync* found = KindOf(sync) == kSyncKind ? s.syncs.Get(sync) : nullptr;
                             if (!found || found->channel != handle)
                                 return BOOL(0);
                             s.syncs.Take(sync);
                             c.syncs.erase(std::remove(c.syncs.begin(), c.syncs.end(), sync), c.syncs.end());
                             WaitForCallbacks(s, lock, handle, 0);
                             return BOOL(1);
                         });
    }

    HSTREAM BASS_StreamCreateFileUser(DWORD system, DWORD flags, const BASS_FILEPROCS* procs, void* user)
    {
        State& s = St();
        {
            Lock lock(s.mutex);
            if (!s.initialised)
                return 0;
        }
        if (system != STREAMFILE_BUFFER || flags != 0 || !procs)
        {
            Log("stream refused: only the buffered file system without flags is offered");
            return 0;
        }
        auto stream = std::make_unique<StreamData>();
        stream->decoder = OggStream::Open(*procs, user);
        if (!stream->decoder)
            return 0;
        // The first chunk now, so playing starts without waiting for the feeder.
        std::vector<float> first(size_t(kFeedChunk) * 2);
        const int got = stream->decoder->Read(first.data(), kFeedChunk);
        stream->ring.Push(first.data(), uint32_t(got));
        stream->decodeEnded = got < kFeedChunk;

        auto channel = std::make_unique<Channel>();
        channel->stream = std::move(stream);
        Lock lock(s.mutex);
        if (!s.initialised)
        {
            lock.unlock();
            return 0; // the channel and its decoder go here, calling the close procedure
        }
        const HSTREAM h = s.channels.Add(kStreamKind, std::move(channel));
        s.feederWake.notify_one();
        return h;
    }

    BOOL BASS_StreamFree(HSTREAM handle)
    {
        State& s = St();
        std::unique_ptr<Channel> channel;
        {
            Lock lock(s.mutex);
            if (!s.initialised || KindOf(handle) != kStreamKind || !(channel = s.channels.Take(handle)))
                return 0;
            DropSyncs(s, *channel);
            StreamData* st = channel->stream.get();
            WaitForCallbacks(s, lock, handle, 0);
            s.idle.wait(lock, [&] { return !st->busy; });
        }
        // The decoder and the user's close procedure go outside the lock.
        channel.reset();
        return 1;
    }

} // extern "C"
