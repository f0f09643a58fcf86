#pragma once

// Helpers of the audio-layer tests: loading, rendering in pull mode, syncs, file procedures.

#include "SoundFixtures.h"

#include "Platform/Bass/BassTest.h"
#include "Platform/Bass/bass.h"

#include <gtest/gtest.h>

namespace bass_test
{

// Loads from a copy that is overwritten right after, as the engine frees its buffer.
inline HSAMPLE Load(const Bytes& data, DWORD max = 65535)
{
    Bytes copy = data;
    const HSAMPLE s = BASS_SampleLoad(1, copy.data(), 0, DWORD(copy.size()), max, 0);
    std::fill(copy.begin(), copy.end(), uint8_t(0xAB));
    return s;
}

inline std::vector<float> Render(int frames)
{
    std::vector<float> out(size_t(frames) * 2);
    bass::Mix(out.data(), frames);
    return out;
}

inline float Volume(DWORD channel)
{
    float v = -1;
    BASS_ChannelGetAttribute(channel, BASS_ATTRIB_VOL, &v);
    return v;
}

// Counts the calls of a sync procedure and the frame they came at.
struct SyncCounter
{
    int calls = 0;
    DWORD lastData = 0;
    static void Proc(HSYNC, DWORD, DWORD data, void* user)
    {
        auto* self = static_cast<SyncCounter*>(user);
        ++self->calls;
        self->lastData = data;
    }
};

// Every test in pull mode starts from a fresh layer.
class PullTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bass::InitPull()); }
    void TearDown() override { bass::Reset(); }
};

// A file in memory behind the four file procedures, recording what they were asked.
struct ProcFile
{
    ProcFile() = default;
    explicit ProcFile(Bytes bytes) : data(std::move(bytes)) {}

    Bytes data;
    uint64_t position = 0;
    std::vector<uint64_t> seeks;
    uint64_t furthestRead = 0;
    int closes = 0;
    bool failSeeks = false;

    static void Close(void* user) { ++static_cast<ProcFile*>(user)->closes; }
    static QWORD Length(void* user) { return static_cast<ProcFile*>(user)->data.size(); }
    static DWORD Read(void* buffer, DWORD length, void* user)
    {
        auto& f = *static_cast<ProcFile*>(user);
        const uint64_t n =
            std::min<uint64_t>(length, f.data.size() - std::min<uint64_t>(f.position, f.data.size()));
        std::memcpy(buffer, f.data.data() + f.position, n);
        f.position += n;
        f.furthestRead = std::max(f.furthestRead, f.position);
        return DWORD(n);
    }
    static BOOL Seek(QWORD offset, void* user)
    {
        auto& f = *static_cast<ProcFile*>(user);
        f.seeks.push_back(offset);
        if (f.failSeeks || offset > f.data.size())
            return 0;
        f.position = offset;
        return 1;
    }
    static constexpr BASS_FILEPROCS kProcs = {Close, Length, Read, Seek};

    HSTREAM Create() { return BASS_StreamCreateFileUser(1, 0, &kProcs, this); }
};

} // namespace bass_test
