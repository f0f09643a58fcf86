// libFuzzer target: the input is a sound file (Ogg Vorbis or WAV), loaded as a sample and opened
// as a stream through the file procedures, each played and mixed for a short while in pull mode.
#include "Platform/Bass/BassTest.h"
#include "Platform/Bass/bass.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

struct Memory
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

void CloseNothing(void*) {}

QWORD Length(void* user)
{
    return static_cast<Memory*>(user)->size;
}

DWORD Read(void* buffer, DWORD length, void* user)
{
    Memory* m = static_cast<Memory*>(user);
    const size_t n = std::min<size_t>(length, m->size - m->at);
    std::memcpy(buffer, m->data + m->at, n);
    m->at += n;
    return DWORD(n);
}

BOOL Seek(QWORD offset, void* user)
{
    Memory* m = static_cast<Memory*>(user);
    if (offset > m->size)
        return 0;
    m->at = size_t(offset);
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bass::InitPull();
    std::vector<float> out(2 * 4096);
    if (const HSAMPLE sample = BASS_SampleLoad(1, data, 0, DWORD(size), 2, 0))
    {
        if (const HCHANNEL channel = BASS_SampleGetChannel(sample, 0))
            BASS_ChannelPlay(channel, 1);
        bass::Mix(out.data(), 4096);
        BASS_SampleFree(sample);
    }
    Memory memory{data, size, 0};
    BASS_FILEPROCS procs{CloseNothing, Length, Read, Seek};
    if (const HSTREAM stream = BASS_StreamCreateFileUser(STREAMFILE_BUFFER, 0, &procs, &memory))
    {
        BASS_ChannelPlay(stream, 1);
        for (int i = 0; i < 4; ++i)
            bass::Mix(out.data(), 4096);
        BASS_StreamFree(stream);
    }
    bass::Reset();
    return 0;
}
