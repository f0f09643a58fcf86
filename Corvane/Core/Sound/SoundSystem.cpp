/*
 * Plays sample-based sounds and one streamed music track through BASS. BASS reports ends and
 * finished slides on its own threads, where the procedures only append an event to a queue guarded
 * by a mutex; Update later takes the events out on the main thread and hands them to CarryOut.
 * From there a sound's listener is told, or SwitchMusic moves on to the next track. All other
 * state is used without a lock and so belongs to the main thread, and Update has to be called
 * regularly, or finished one-shots pile up and music never gets past its fade.
 */
#include "Corvane/Core/Sound/SoundSystem.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Platform/Bass/bass.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace sound
{

// Only the variable's presence counts, not its value, and it is looked up at each call.
bool IsTracing()
{
    return std::getenv("CORVANE_TRACE_SOUND") != nullptr;
}

namespace detail
{

bool SeekMusicFile(uint64_t offset, base::Stream* file)
{
    const uint32_t target = uint32_t(offset);
    return file->Seek(int32_t(target), base::SEEK_FROM_BEGIN) == target;
}

} // namespace detail

} // namespace sound

namespace
{

std::wstring Wide(const std::string& name)
{
    return base::StringToWString(name, base::STRING_MODE_UTF8);
}

// The four file procedures of the music stream; user is the engine stream of the music file.
void MusicFileClose(void*)
{
    // The sound system destroys the file stream itself once the music stream is freed.
}

QWORD MusicFileLength(void* user)
{
    return static_cast<base::Stream*>(user)->GetSize();
}

DWORD MusicFileRead(void* buffer, DWORD length, void* user)
{
    return static_cast<base::Stream*>(user)->Read(buffer, length);
}

BOOL MusicFileSeek(QWORD offset, void* user)
{
    return sound::detail::SeekMusicFile(offset, static_cast<base::Stream*>(user)) ? 1 : 0;
}

constexpr BASS_FILEPROCS kMusicFileProcs = {MusicFileClose, MusicFileLength, MusicFileRead, MusicFileSeek};

// Runs on a BASS thread, so it copies just the sound pointer and leaves the listener to be looked
// up in CarryOut on the main thread. Without a sound system the event is dropped.
void QueueSoundEvent(TSoundEvent::Kind kind, void* user)
{
    auto* record = static_cast<Sound::SyncUserRecord*>(user);
    if (SoundSystem* system = SoundSystem::InstancePtr())
        system->QueueEvent({kind, record->sound, 0});
}

} // namespace

// [SECTION] SoundCallbacks

void SoundCallbacks::SoundEndPlay(uint32_t, uint32_t, uint32_t, void* user)
{
    QueueSoundEvent(TSoundEvent::Kind::SoundEnded, user);
}

void SoundCallbacks::SoundEndFade(uint32_t, uint32_t, uint32_t, void* user)
{
    QueueSoundEvent(TSoundEvent::Kind::SoundFadeEnded, user);
}

// [SECTION] Sound

Sound::Sound(resource::ResPtr<resource::ResourceSound> sample) : m_sample(std::move(sample))
{
    // The 1 asks BASS for a new channel instead of reusing one, so two sounds on the same sample
    // do not cut each other off. A sample handle of 0 yields channel 0.
    if (m_sample)
        m_channel = BASS_SampleGetChannel(m_sample->GetSample(), 1);
}

Sound::~Sound()
{
    BASS_ChannelStop(m_channel);
    m_record.listener = nullptr;
    // After this no sync procedure of the channel runs, so the queue holds all there will be.
    RemoveSyncs();
    // Queued events hold a plain pointer to this sound; any left behind would make CarryOut use a
    // deleted object.
    if (SoundSystem* system = SoundSystem::InstancePtr())
        system->DropEventsOf(this);
}

void Sound::RemoveSyncs()
{
    if (m_endSync)
        BASS_ChannelRemoveSync(m_channel, m_endSync);
    if (m_slideSync)
        BASS_ChannelRemoveSync(m_channel, m_slideSync);
    // Zeroed so that a second call, such as the destructor's after SetListener(nullptr), removes
    // nothing twice.
    m_endSync = m_slideSync = 0;
}

void Sound::SetListener(SoundListener* listener)
{
    RemoveSyncs();
    // The record is filled before the syncs are set, since BASS may call with its address from
    // another thread as soon as they exist. The old syncs went first, so a changed listener is not
    // told twice.
    m_record.listener = listener;
    m_record.sound = this;
    if (!listener)
        return;
    m_endSync = BASS_ChannelSetSync(m_channel, BASS_SYNC_END, 0, SoundCallbacks::SoundEndPlay, &m_record);
    m_slideSync =
        BASS_ChannelSetSync(m_channel, BASS_SYNC_SLIDE_MIXTIME, 0, SoundCallbacks::SoundEndFade, &m_record);
}

void Sound::SetVolume(float volume, float fadeSeconds)
{
    if (fadeSeconds > 0)
        BASS_ChannelSlideAttribute(m_channel, BASS_ATTRIB_VOL, volume, DWORD(fadeSeconds * 1000.0f));
    else
        BASS_ChannelSetAttribute(m_channel, BASS_ATTRIB_VOL, volume);
}

float Sound::GetVolume() const
{
    // This start value is the answer when BASS knows no such channel.
    float volume = 0;
    BASS_ChannelGetAttribute(m_channel, BASS_ATTRIB_VOL, &volume);
    return volume;
}

void Sound::SetPan(float pan)
{
    BASS_ChannelSetAttribute(m_channel, BASS_ATTRIB_PAN, pan);
}

void Sound::Play(bool restart)
{
    if (sound::IsTracing())
        CV_LOG(L"sound play %s", m_sample ? m_sample->GetName() : std::wstring());
    BASS_ChannelPlay(m_channel, restart ? 1 : 0);
}

void Sound::Pause()
{
    BASS_ChannelPause(m_channel);
}

bool Sound::IsPlaying() const
{
    return BASS_ChannelIsActive(m_channel) == BASS_ACTIVE_PLAYING;
}

// [SECTION] SoundSystem

SoundSystem::SoundSystem()
{
    // Without a device every later call fails quietly and the game runs silent.
    BASS_Init(-1, 44100, 0, nullptr, nullptr);
    BASS_SetConfig(34, 4);
}

SoundSystem::~SoundSystem()
{
    // The stream goes while m_musicFile still exists, because its file procedures read from that
    // object.
    if (m_musicStream)
        StopMusicStream();
    // Taken out first: a sound's end, told while it goes, must not find the list being emptied.
    std::vector<std::unique_ptr<Sound>> oneShots;
    oneShots.swap(m_oneShots);
    oneShots.clear();
    // Locked only now: deleting a sound can take this same mutex through DropEventsOf, and
    // std::mutex must not be locked twice by one thread.
    std::lock_guard lock(m_queueMutex);
    m_queue.clear();
}

std::vector<base::SingletoneBase*> SoundSystem::GetDependedList()
{
    return {resource::ResourceManager::Instance()};
}

// Reached from CarryOut for sounds that have this system as their listener. The sound is deleted
// on return, which also takes its remaining events out of the queue, so the caller must not touch
// the pointer afterwards.
void SoundSystem::OnSoundEndPlay(Sound* sound)
{
    const auto it = std::find_if(m_oneShots.begin(), m_oneShots.end(),
                                 [sound](const std::unique_ptr<Sound>& s) { return s.get() == sound; });
    if (it == m_oneShots.end())
        return;
    // Out of the list before it goes.
    const std::unique_ptr<Sound> gone = std::move(*it);
    m_oneShots.erase(it);
}

// PlaySound starts no slide on its sounds, so there is nothing to do here.
void SoundSystem::OnSoundEndFade(Sound*) {}

void SoundSystem::Start()
{
    BASS_Start();
}

void SoundSystem::Pause()
{
    BASS_Pause();
}

// Returns an object even when the sample is missing or cannot be loaded; that sound is then
// silent, and callers need no null check.
Sound* SoundSystem::CreateSound(const std::string& name)
{
    resource::ResPtr<resource::ResourceSound> sample =
        resource::ResourceManager::Instance()->Get<resource::ResourceSound>(Wide(name));
    if (sample && !sample->IsLoaded())
        sample->Load();
    return new Sound(std::move(sample));
}

void SoundSystem::PlaySound(const std::string& name, float factor)
{
    Sound* sound = CreateSound(name);
    BASS_ChannelSetAttribute(sound->GetChannel(), BASS_ATTRIB_VOL, m_soundVolume * factor);
    // The listener is set before the start so that the end of a very short sound is not missed.
    // Its event cannot be carried out before the sound is in m_oneShots, as Update runs on this
    // same thread.
    sound->SetListener(this);
    sound->Play();
    m_oneShots.emplace_back(sound);
}

void SoundSystem::SetSoundVolume(float volume)
{
    if (sound::IsTracing())
        CV_LOG(L"volume sound %g", volume);
    m_soundVolume = volume;
    for (const auto& s : m_oneShots)
        BASS_ChannelSetAttribute(s->GetChannel(), BASS_ATTRIB_VOL, volume);
}

void SoundSystem::SetMusicVolume(float volume)
{
    if (sound::IsTracing())
        CV_LOG(L"volume music %g", volume);
    m_musicVolume = volume;
    if (m_musicStream && !m_musicFading)
        BASS_ChannelSetAttribute(m_musicStream, BASS_ATTRIB_VOL, volume);
}

void SoundSystem::SetMusicList(const std::vector<std::string>& names)
{
    m_playList = names;
    if (!m_playList.empty())
        DoPlayMusic(m_playList.front());
}

void SoundSystem::PlayMusic(const std::string& name)
{
    // With no list, DoPlayMusic sets no end sync on a new stream, so the track plays once and
    // nothing follows it.
    m_playList.clear();
    DoPlayMusic(name);
}

bool SoundSystem::IsMusicPlaying() const
{
    // A paused or stalled stream still counts as playing.
    return m_musicStream && BASS_ChannelIsActive(m_musicStream) != BASS_ACTIVE_STOPPED;
}

// Zeroing the handle makes CarryOut ignore switch events of this stream that are still queued.
// m_currentMusic is left for the caller to set.
void SoundSystem::StopMusicStream()
{
    BASS_ChannelStop(m_musicStream);
    BASS_StreamFree(m_musicStream);
    // The file procedures are done with the file once the stream is freed.
    m_musicFile.reset();
    m_musicStream = m_musicEndSync = 0;
    m_musicFading = false;
}

// Ends in one of four ways. The current name again keeps its stream, restarting it if it has
// stopped. Another name while music sounds only begins a fade and notes the name for SwitchMusic.
// The empty name frees the stream at once. Otherwise the new file is opened and started, with an
// end sync if there is a play list.
void SoundSystem::DoPlayMusic(const std::string& name)
{
    const auto nextInList = [&]
    {
        // For a list A, B, C this gives B after A and A after C; a name not in the list also leads
        // to A. The list must not be empty, which both callers check.
        const auto it = std::find(m_playList.begin(), m_playList.end(), name);
        return it == m_playList.end() || it + 1 == m_playList.end() ? m_playList.front() : *(it + 1);
    };

    if (name == m_currentMusic)
    {
        if (m_musicStream && !name.empty())
        {
            if (BASS_ChannelIsActive(m_musicStream) == BASS_ACTIVE_STOPPED)
            {
                if (sound::IsTracing())
                    CV_LOG(L"music play %s", Wide(name));
                BASS_ChannelPlay(m_musicStream, 1);
            }
            // A list that starts with the track already playing goes on from it when it ends.
            if (!m_playList.empty() && !m_musicFading)
            {
                // Only set when there is none, as a second sync would queue a second switch for
                // the same end.
                if (!m_musicEndSync)
                    m_musicEndSync = BASS_ChannelSetSync(m_musicStream, BASS_SYNC_END, 0, MusicSyncProc, nullptr);
                m_nextMusic = nextInList();
            }
        }
        return;
    }

    if (m_musicStream)
    {
        if (BASS_ChannelIsActive(m_musicStream) != BASS_ACTIVE_STOPPED && !name.empty())
        {
            BASS_ChannelSlideAttribute(m_musicStream, BASS_ATTRIB_VOL, 0.0f, DWORD(kMusicFadeSeconds * 1000.0f));
            BASS_ChannelSetSync(m_musicStream, BASS_SYNC_SLIDE_MIXTIME, 0, MusicSyncProc, nullptr);
            // A further request during the fade overwrites this, so the last name wins. Each
            // request adds a sync, but the first switch frees the stream and later events of it no
            // longer match.
            m_nextMusic = name;
            m_musicFading = true;
            return;
        }
        StopMusicStream();
    }

    if (name.empty())
    {
        if (sound::IsTracing() && !m_switching)
            CV_LOG(L"music stop");
        m_currentMusic.clear();
        return;
    }

    // A name that gives no stream leaves none and an empty current name, so asking again retries.
    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->CreateFileInfo(Wide(name)));
    std::unique_ptr<base::Stream> file(info ? info->Open() : nullptr);
    if (!file)
    {
        CV_LOG_ERROR(L"music not found: %s", Wide(name));
        m_currentMusic.clear();
        return;
    }
    // Stored before the stream is created, because BASS calls the file procedures with this
    // pointer from creation until the stream is freed.
    m_musicFile = std::move(file);
    m_musicStream = BASS_StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kMusicFileProcs, m_musicFile.get());
    if (!m_musicStream)
    {
        CV_LOG_ERROR(L"music cannot be decoded: %s", Wide(name));
        m_musicFile.reset();
        m_currentMusic.clear();
        return;
    }
    // The volume before the start, so a muted player hears no burst at full volume.
    BASS_ChannelSetAttribute(m_musicStream, BASS_ATTRIB_VOL, m_musicVolume);
    BASS_ChannelPlay(m_musicStream, 1);

    if (!m_playList.empty())
    {
        m_musicEndSync = BASS_ChannelSetSync(m_musicStream, BASS_SYNC_END, 0, MusicSyncProc, nullptr);
        m_nextMusic = nextInList();
    }
    m_currentMusic = name;
    if (sound::IsTracing())
        CV_LOG(L"music play %s", Wide(name));
}

void SoundSystem::SwitchMusic()
{
    // A copy, since DoPlayMusic takes its name by reference and assigns m_nextMusic before it
    // stores that name as the current one.
    const std::string next = m_nextMusic;
    m_switching = true;
    // Frees the old stream and clears the current name first. Otherwise the second call could find
    // a stream still active and begin another fade, or find the same name and return early.
    DoPlayMusic(std::string());
    m_switching = false;
    // Logged here because the call below returns at once when both the next and the current name
    // are empty.
    if (next.empty() && sound::IsTracing())
        CV_LOG(L"music stop");
    DoPlayMusic(next);
}

// Serves both the end of a track and the end of a fade. It runs on a BASS thread and passes the
// stream handle along, so that CarryOut can tell whether that stream is still the current one.
void SoundSystem::MusicSyncProc(uint32_t, uint32_t channel, uint32_t, void*)
{
    if (SoundSystem* system = InstancePtr())
        system->QueueEvent({TSoundEvent::Kind::MusicSwitch, nullptr, channel});
}

void SoundSystem::QueueEvent(const TSoundEvent& event)
{
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back(event);
}

void SoundSystem::DropEventsOf(const Sound* sound)
{
    std::lock_guard lock(m_queueMutex);
    // Music events carry a null sound and so stay in the queue.
    std::erase_if(m_queue, [&](const TSoundEvent& e) { return e.sound == sound; });
}

size_t SoundSystem::GetQueuedEventCount()
{
    std::lock_guard lock(m_queueMutex);
    return m_queue.size();
}

void SoundSystem::Update()
{
    // One event at a time: carrying one out may delete a sound, whose later events then leave the
    // queue with it. Events that arrive meanwhile wait for the next frame.
    size_t budget = GetQueuedEventCount();
    while (budget-- > 0)
    {
        TSoundEvent event;
        {
            std::lock_guard lock(m_queueMutex);
            // The queue can shrink faster than the budget: with three events, if the first deletes
            // a sound that owned the second, the third turn finds nothing left.
            if (m_queue.empty())
                return;
            event = m_queue.front();
            m_queue.pop_front();
        }
        // Called after the lock is released, because it may delete a sound, and the destructor
        // locks the same mutex in DropEventsOf.
        CarryOut(event);
    }
}

void SoundSystem::CarryOut(const TSoundEvent& event)
{
    switch (event.kind)
    {
    case TSoundEvent::Kind::SoundEnded:
        // The listener is read now, not when the event was queued: one removed in between is not
        // told, and a replaced one passes the event to its successor.
        if (SoundListener* listener = event.sound->GetListener())
            listener->OnSoundEndPlay(event.sound);
        break;
    case TSoundEvent::Kind::SoundFadeEnded:
        if (SoundListener* listener = event.sound->GetListener())
            listener->OnSoundEndFade(event.sound);
        break;
    case TSoundEvent::Kind::MusicSwitch:
        // A stream freed or replaced since: its fade or end has been dealt with already.
        if (event.musicStream && event.musicStream == m_musicStream)
            SwitchMusic();
        break;
    }
}
