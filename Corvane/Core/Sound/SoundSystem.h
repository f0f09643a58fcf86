#pragma once

// Sound effects and music through the audio layer (Platform/Bass). Names are narrow UTF-8 paths of
// the file system, used as given. Everything here runs on the main thread; the audio layer's sync
// procedures only queue events, which SoundSystem::Update carries out.
//
// Tracing: with CORVANE_TRACE_SOUND set, the main log gets one line per sound played ("sound play
// <name>"), per music switch ("music play <name>", "music stop"), per ambient theme started or stopped
// ("ambient start <theme>", "ambient stop <theme>") and per volume change ("volume music|ambient|sound
// <v>").

#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Core/Sound/ResourceSound.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Sound;

// Told about the end of a sound's channel and the end of a volume slide on it, on the main thread.
class SoundListener
{
public:
    virtual void OnSoundEndPlay(Sound* sound) = 0;
    virtual void OnSoundEndFade(Sound* sound) = 0;

protected:
    ~SoundListener() = default;
};

// The sync procedures handed to the audio layer; user is a sound's SyncUserRecord. They run on the
// layer's threads and only queue an event.
struct SoundCallbacks
{
    static void SoundEndPlay(uint32_t sync, uint32_t channel, uint32_t data, void* user);
    static void SoundEndFade(uint32_t sync, uint32_t channel, uint32_t data, void* user);
};

// An audio event waiting for the main thread.
struct TSoundEvent
{
    enum class Kind
    {
        SoundEnded,
        SoundFadeEnded,
        MusicSwitch,
    };
    Kind kind = Kind::SoundEnded;
    Sound* sound = nullptr;   // the sound events
    uint32_t musicStream = 0; // the music switch: the stream the sync was set on
};

// One playback channel of a shared sample. Made by SoundSystem::CreateSound and owned by the caller;
// deleting it stops it, and no event of it is carried out afterwards. A sound whose sample is
// missing has channel 0 and does nothing.
class Sound
{
public:
    explicit Sound(resource::ResPtr<resource::ResourceSound> sample);
    virtual ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Ends and slide ends are reported to the listener (not owned); null removes the reports.
    void SetListener(SoundListener* listener);
    // Fade seconds > 0 slides linearly from the volume reached; otherwise the volume is set at once.
    void SetVolume(float volume, float fadeSeconds);
    // The volume reached so far; 0 for a sound without a channel.
    float GetVolume() const;
    // -1 left .. +1 right.
    void SetPan(float pan);
    // restart true plays from the beginning; false resumes a paused sound where it stands.
    void Play(bool restart = true);
    void Pause();
    // True only while playing: stopped, stalled and paused sounds are not.
    bool IsPlaying() const;

    uint32_t GetChannel() const { return m_channel; }
    const resource::ResPtr<resource::ResourceSound>& GetSample() const { return m_sample; }

    // What the sync procedures receive; its address is fixed while the syncs exist.
    struct SyncUserRecord
    {
        SoundListener* listener = nullptr;
        Sound* sound = nullptr;
    };
    SoundListener* GetListener() const { return m_record.listener; }

private:
    void RemoveSyncs();

    resource::ResPtr<resource::ResourceSound> m_sample;
    uint32_t m_channel = 0;
    SyncUserRecord m_record;
    uint32_t m_endSync = 0;
    uint32_t m_slideSync = 0;
};

// The sound system: device start-up, global pause, the sound and music volumes, one music track
// with a one-second fade-out before the next and an optional repeating play list, and one-shot
// sounds. Destroyed before the resource manager.
// The game, its sound table and its screens call it on the main thread; the audio layer's threads
// only queue events.
class SoundSystem : public base::Singletone<SoundSystem>, public SoundListener
{
public:
    static constexpr float kMusicFadeSeconds = 1.0f;

    SoundSystem();
    ~SoundSystem() override;

    std::vector<base::SingletoneBase*> GetDependedList() override;

    void OnSoundEndPlay(Sound* sound) override;
    void OnSoundEndFade(Sound* sound) override;

    // Resume and pause all output.
    void Start();
    void Pause();

    // A new sound on the named sample, owned by the caller (see ResourceSound for the names tried).
    Sound* CreateSound(const std::string& name);
    // Fire and forget at sound volume x factor; the sound is deleted at its end.
    void PlaySound(const std::string& name, float factor);

    // Sets every one-shot sound's channel to the new volume.
    void SetSoundVolume(float volume);
    float GetSoundVolume() const { return m_soundVolume; }
    void SetMusicVolume(float volume);
    float GetMusicVolume() const { return m_musicVolume; }

    // Plays the list in turn and starts again with its first entry; an empty list leaves the music.
    void SetMusicList(const std::vector<std::string>& names);
    // Forgets the play list and switches to the track; the empty name stops the music at once.
    void PlayMusic(const std::string& name);
    bool IsMusicPlaying() const;

    // Carries out the queued audio events in the order they came.
    void Update();

    // For tests and diagnostics.
    const std::string& GetCurrentMusic() const { return m_currentMusic; }
    const std::string& GetNextMusic() const { return m_nextMusic; }
    uint32_t GetMusicStream() const { return m_musicStream; }
    size_t GetOneShotCount() const { return m_oneShots.size(); }
    size_t GetQueuedEventCount();

    // The queue side, for the sync procedures and for sounds going away.
    void QueueEvent(const TSoundEvent& event);
    void DropEventsOf(const Sound* sound);

private:
    static void MusicSyncProc(uint32_t sync, uint32_t channel, uint32_t data, void* user);

    void DoPlayMusic(const std::string& name);
    void SwitchMusic();
    void StopMusicStream();
    void CarryOut(const TSoundEvent& event);

    std::vector<std::string> m_playList;
    std::string m_currentMusic;
    std::string m_nextMusic;
    uint32_t m_musicStream = 0;
    uint32_t m_musicEndSync = 0;
    std::unique_ptr<base::Stream> m_musicFile;
    // A fade-out runs: volume changes wait for the next track, since setting the stream's volume
    // would end the slide and with it the switch.
    bool m_musicFading = false;
    // The stop inside a switch is not a stop the trace reports.
    bool m_switching = false;
    float m_musicVolume = 1.0f;
    float m_soundVolume = 1.0f;
    std::vector<std::unique_ptr<Sound>> m_oneShots;

    std::mutex m_queueMutex;
    std::deque<TSoundEvent> m_queue;
};

namespace sound
{
// True while CORVANE_TRACE_SOUND is set.
bool IsTracing();

namespace detail
{
// The music stream's seek procedure: true when the file lands on the asked offset.
bool SeekMusicFile(uint64_t offset, base::Stream* file);
} // namespace detail
} // namespace sound
