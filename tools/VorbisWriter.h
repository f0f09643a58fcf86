#pragma once

// The Ogg Vorbis writing the sound and video tools share: pages into a file that appears only
// when it was written whole, and one Vorbis stream fed with float samples.

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <functional>
#include <string>

namespace tools
{

// Written under a temporary name and renamed into place by Commit; dropped otherwise.
class OggFile
{
public:
    explicit OggFile(const std::string& path);
    ~OggFile();
    OggFile(const OggFile&) = delete;
    OggFile& operator=(const OggFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    void Page(const ogg_page& page);
    // Every page the stream has ready; with flush also the incomplete last one.
    void Drain(ogg_stream_state& stream, bool flush);
    // False when anything could not be written.
    bool Commit();

private:
    std::string m_path;
    std::string m_temp;
    FILE* m_file = nullptr;
    bool m_failed = false;
};

// Fills count samples of every channel, the first being sample number first of the stream.
using SampleFill = std::function<void(float** channels, long first, long count)>;

class VorbisStream
{
public:
    VorbisStream(int serial, int channels, long rate, float quality);
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // False when the encoder refused the settings.
    bool IsReady() const { return m_ready; }
    ogg_stream_state& Stream() { return m_stream; }
    long SamplesWritten() const { return m_samples; }

    // The identification header alone on the first page (beginning of stream)...
    void FirstHeader(OggFile& out);
    // ... and the other two on pages of their own, after every stream's first page.
    void OtherHeaders(OggFile& out);
    // Samples up to the given count of the stream; with last the stream ends there.
    void WriteUntil(long until, const SampleFill& fill, bool last);

private:
    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
    long m_samples = 0;
    bool m_ready = false;
};

} // namespace tools
