#pragma once

// Decoding to the mixer's format: interleaved stereo float at 44100 Hz.

#include "Platform/Bass/bass.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct _SDL_AudioStream;

namespace bass
{

constexpr int kRate = 44100;
// A decoded sample of 5 minutes takes about 100 MB; longer ones are refused.
constexpr uint64_t kMaxSampleFrames = uint64_t(300) * kRate;

// One "bass: ..." line on the error output.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Converts interleaved frames of an SDL sample format, any rate and channel count, to the mixer's.
class Converter
{
public:
    Converter(uint16_t sdlFormat, int channels, int rate);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsValid() const { return m_direct || m_stream; }
    int Channels() const { return m_channels; }
    int Rate() const { return m_rate; }
    // Source frames in; false when the converter refuses them.
    bool Put(const void* frames, int count);
    // Float source frames as one array per channel (as the Vorbis decoder gives them).
    bool PutPlanar(const float* const* planes, int count);
    // The end of the input: what the resampler holds back becomes available.
    void Flush();
    // Up to count output frames; the number given.
    int Get(float* out, int count);
    void Clear();

private:
    int m_channels;
    int m_rate;
    int m_frameBytes;
    bool m_direct; // float at 44100 Hz, mono or stereo: copied (mono to both sides) without SDL
    _SDL_AudioStream* m_stream = nullptr;
    std::vector<float> m_pending;     // direct mode: converted frames not yet taken
    size_t m_pendingRead = 0;         // in floats
    std::vector<float> m_interleaved; // SDL mode: planar input made interleaved
    uint64_t m_sourceFrames = 0;      // put since the start or the last Clear
    uint64_t m_given = 0;             // output frames taken
    uint64_t m_limit = UINT64_MAX;    // after Flush: the output length the source frames make
};

// Decodes a whole Ogg Vorbis ("OggS") or WAV ("RIFF....WAVE") file from memory. Damaged data keeps the
// frames decoded before a hard error. False, with a log line, when nothing is usable or the sample is
// longer than kMaxSampleFrames.
bool DecodeSample(const uint8_t* data, size_t size, std::vector<float>& out);

// An Ogg Vorbis stream read front to back through the user's file procedures: no read goes past the
// length the length procedure gives, and the only seek is to 0, by Rewind. One thread at a time.
class OggStream
{
public:
    // Reads the headers; null (with a log line) when the file is not Ogg Vorbis.
    static std::unique_ptr<OggStream> Open(const BASS_FILEPROCS& procs, void* user);
    ~OggStream();

    // Up to count output frames; fewer only at the end of the file or after a hard error.
    int Read(float* out, int count);
    // Back to the first frame (the headers are read again); false when the file cannot seek to 0.
    bool Rewind();
    // The user's close procedure is called by the destructor unless it is dropped here.
    void DropClose();

    struct Impl;

private:
    explicit OggStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace bass
