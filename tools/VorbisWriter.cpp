/*
 * Encodes float samples with libvorbis and stores the resulting pages in an Ogg file. Packets
 * first collect in a stream's ogg state: FirstHeader and OtherHeaders flush theirs to the file,
 * while WriteUntil only queues, so the caller has to call Drain afterwards. FirstHeader comes
 * before OtherHeaders, and both before the samples. A failed page write is only remembered, and
 * Commit turns it into the final result.
 */
#include "tools/VorbisWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tools
{

OggFile::OggFile(const std::string& path) : m_path(path), m_temp(path + ".part")
{
    m_file = std::fopen(m_temp.c_str(), "wb");
    if (!m_file)
        std::fprintf(stderr, "cannot create '%s': %s\n", m_temp.c_str(), std::strerror(errno));
}

OggFile::~OggFile()
{
    if (m_file)
    {
        std::fclose(m_file);
        std::remove(m_temp.c_str());
    }
}

void OggFile::Page(const ogg_page& page)
{
    if (!m_file || m_failed)
        return;
    if (std::fwrite(page.header, 1, size_t(page.header_len), m_file) != size_t(page.header_len) ||
        std::fwrite(page.body, 1, size_t(page.body_len), m_file) != size_t(page.body_len))
        m_failed = true;
}

void OggFile::Drain(ogg_stream_state& stream, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page))
        Page(page);
}

bool OggFile::Commit()
{
    if (!m_file)
        return false;
    // fflush hands the stdio buffer to the system and fsync puts it on disk, so the rename below
    // never gives the final name to data still in flight.
    bool ok = !m_failed && std::fflush(m_file) == 0 && ::fsync(fileno(m_file)) == 0;
    // fclose stands first so that it runs even when ok is already false. Clearing m_file then
    // keeps the destructor from closing it again.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    ok = ok && std::rename(m_temp.c_str(), m_path.c_str()) == 0;
    if (!ok)
    {
        std::fprintf(stderr, "cannot write '%s'\n", m_path.c_str());
        std::remove(m_temp.c_str());
    }
    return ok;
}

VorbisStream::VorbisStream(int serial, int channels, long rate, float quality)
{
    vorbis_info_init(&m_info);
    m_ready = vorbis_encode_init_vbr(&m_info, channels, rate, quality) == 0;
    vorbis_comment_init(&m_comment);
    if (m_ready)
    {
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
    }
    ogg_stream_init(&m_stream, serial);
}

VorbisStream::~VorbisStream()
{
    ogg_stream_clear(&m_stream);
    if (m_ready)
    {
        // Cleared in reverse order of set-up; the info goes last because the encoder state refers
        // to it.
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
    }
    vorbis_comment_clear(&m_comment);
    vorbis_info_clear(&m_info);
}

void VorbisStream::FirstHeader(OggFile& out)
{
    ogg_packet id, comment, code;
    vorbis_analysis_headerout(&m_dsp, &m_comment, &id, &comment, &code);
    ogg_stream_packetin(&m_stream, &id);
    out.Drain(m_stream, true);
    ogg_stream_packetin(&m_stream, &comment);
    ogg_stream_packetin(&m_stream, &code);
}

void VorbisStream::OtherHeaders(OggFile& out)
{
    out.Drain(m_stream, true);
}

void VorbisStream::WriteUntil(long until, const SampleFill& fill, bool last)
{
    // The encoder takes blocks of moderate size.
    while (m_samples < until)
    {
        // From 0 to 10000 the rounds take 4096, 4096 and 1808 samples.
        const long count = std::min(until - m_samples, 4096L);
        float** buffer = vorbis_analysis_buffer(&m_dsp, int(count));
        fill(buffer, m_samples, count);
        vorbis_analysis_wrote(&m_dsp, int(count));
        m_samples += count;
    }
    // A count of zero tells the encoder that the stream ends, so the loop below also gets the
    // remaining blocks.
    if (last)
        vorbis_analysis_wrote(&m_dsp, 0);
    ogg_packet packet;
    while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1)
    {
        vorbis_analysis(&m_block, nullptr);
        vorbis_bitrate_addblock(&m_block);
        while (vorbis_bitrate_flushpacket(&m_dsp, &packet))
            ogg_stream_packetin(&m_stream, &packet);
    }
}

} // namespace tools
