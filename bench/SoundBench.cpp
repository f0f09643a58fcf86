// The sound system over the audio layer's pull mode, beside its peers in the same run:
//   - one ambient update with 10 active themes of 5 playing sounds each, beside the 100 layer
//     queries (is-active, get-volume) such an update has to make; target: under 20 us;
//   - queueing and draining 100 audio events through SoundSystem::Update, beside the same events
//     pushed and popped one at a time through a locked deque; target: under 10 us.
#include "Corvane/Core/File/TempTree.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Platform/Bass/BassTest.h"
#include "Platform/Bass/SoundFixtures.h"
#include "Platform/Bass/bass.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#ifdef CORVANE_SOUND_FIXTURES_DIR
namespace
{

constexpr int kThemes = 10;
constexpr int kSoundsPerTheme = 5;

// A theme file of kThemes themes of kSoundsPerTheme long sounds that start at once and do not
// start again while measured.
std::string ThemeFile()
{
    std::string xml = "<AmbientSound><AmbientSoundDir>amb/</AmbientSoundDir>";
    for (int t = 0; t < kThemes; ++t)
    {
        xml += "<Theme name=\"t" + std::to_string(t) + "\"><Pause>100000</Pause><Volume>0.2/0.6</Volume>";
        for (int s = 0; s < kSoundsPerTheme; ++s)
            xml += "<Sound><File>long.wav</File></Sound>";
        xml += "</Theme>";
    }
    return xml + "</AmbientSound>";
}

void BM_AmbientUpdate10Themes5Sounds(benchmark::State& state)
{
    TempTree tree;
    const bass_test::Bytes wav = bass_test::ConstantWav(44100, 0.01f, 0.01f);
    TempTree::Write("amb/long.wav", std::string(wav.begin(), wav.end()));
    TempTree::Write("res/ambient.xml", ThemeFile());
    bass::InitPull();
    SoundSystem::Instance();
    AmbientSoundSystem* ambient = AmbientSoundSystem::Instance();
    ambient->Load(L"res/ambient.xml");
    for (int t = 0; t < kThemes; ++t)
        ambient->PlayTheme("t" + std::to_string(t), "k" + std::to_string(t));
    ambient->Update(1.0f / 60);
    size_t playing = 0;
    for (const auto& [key, theme] : ambient->GetActiveThemes())
        for (const auto& s : theme->sounds)
            playing += s->current && s->current->IsPlaying();
    if (playing != size_t(kThemes * kSoundsPerTheme))
        state.SkipWithError("the ambient sounds did not start");
    for (auto _ : state)
        ambient->Update(1.0f / 60);
    delete AmbientSoundSystem::InstancePtr();
    delete SoundSystem::InstancePtr();
    bass::Reset();
}
BENCHMARK(BM_AmbientUpdate10Themes5Sounds);

// Peer: the layer queries alone.
void BM_AmbientPeer100LayerQueries(benchmark::State& state)
{
    bass::InitPull();
    const bass_test::Bytes wav = bass_test::ConstantWav(44100, 0.01f, 0.01f);
    const HSAMPLE sample = BASS_SampleLoad(1, wav.data(), 0, DWORD(wav.size()), 65535, 0);
    std::vector<HCHANNEL> channels;
    for (int i = 0; i < kThemes * kSoundsPerTheme; ++i)
    {
        channels.push_back(BASS_SampleGetChannel(sample, 1));
        BASS_ChannelPlay(channels.back(), 1);
    }
    for (auto _ : state)
        for (HCHANNEL c : channels)
        {
            float v = 0;
            benchmark::DoNotOptimize(BASS_ChannelIsActive(c));
            BASS_ChannelGetAttribute(c, BASS_ATTRIB_VOL, &v);
            benchmark::DoNotOptimize(v);
        }
    bass::Reset();
}
BENCHMARK(BM_AmbientPeer100LayerQueries);

struct Quiet : SoundListener
{
    void OnSoundEndPlay(Sound*) override {}
    void OnSoundEndFade(Sound*) override {}
};

void BM_SoundQueueAndDrain100Events(benchmark::State& state)
{
    TempTree tree;
    const bass_test::Bytes wav = bass_test::ConstantWav(4410, 0.01f, 0.01f);
    TempTree::Write("sfx/a.wav", std::string(wav.begin(), wav.end()));
    bass::InitPull();
    SoundSystem* system = SoundSystem::Instance();
    Quiet quiet;
    Sound* sound = system->CreateSound("sfx/a");
    sound->SetListener(&quiet);
    for (auto _ : state)
    {
        for (int i = 0; i < 100; ++i)
            system->QueueEvent({i % 2 ? TSoundEvent::Kind::SoundEnded : TSoundEvent::Kind::SoundFadeEnded, sound, 0});
        system->Update();
    }
    delete sound;
    delete SoundSystem::InstancePtr();
    bass::Reset();
}
BENCHMARK(BM_SoundQueueAndDrain100Events);

// Peer: the same records through a locked deque, one lock per push and per pop.
void BM_SoundPeerLockedDeque100(benchmark::State& state)
{
    std::mutex mutex;
    std::deque<TSoundEvent> queue;
    for (auto _ : state)
    {
        for (int i = 0; i < 100; ++i)
        {
            std::lock_guard lock(mutex);
            queue.push_back({TSoundEvent::Kind::SoundEnded, nullptr, 0});
        }
        for (;;)
        {
            TSoundEvent e;
            {
                std::lock_guard lock(mutex);
                if (queue.empty())
                    break;
                e = queue.front();
                queue.pop_front();
            }
            benchmark::DoNotOptimize(e);
        }
    }
}
BENCHMARK(BM_SoundPeerLockedDeque100);

} // namespace
#endif
