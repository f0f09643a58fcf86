// Ogg Vorbis through libvorbisfile, WAV through SDL, both converted to 44100 Hz stereo float.

#include "Platform/Bass/Decode.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace bass
{

// Formatted text past 511 characters is cut by vsnprintf. The newline is added here, so callers
// pass none.
void Log(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "bass: %s\n", line);
}

// [SECTION] Converter

Converter::Converter(uint16_t sdlFormat, int channels, int rate)
    : m_channels(channels), m_rate(rate),
      m_frameBytes(int(SDL_AUDIO_BITSIZE(sdlFormat) / 8) * std::max(channels, 1)),
      m_direct(sdlFormat == AUDIO_F32SYS && rate == kRate && (channels == 1 || channels == 2))
{
    // A source that is already native float at 44100 Hz, mono or stereo, needs no SDL stream and
    // goes through m_pending instead. With zero channels or rate neither path is set up, and Put
    // returns false.
    if (!m_direct && channels > 0 && rate > 0)
    {
        // SDL takes the channel count as a Uint8, so it is capped at 255; without the cap 256
        // would wrap to 0.
        m_stream = SDL_NewAudioStream(SDL_AudioFormat(sdlFormat), Uint8(std::min(channels, 255)), rate,
                                      AUDIO_F32SYS, 2, kRate);
        if (!m_stream)
            Log("cannot convert %d channels at %d Hz: %s", channels, rate, SDL_GetError());
    }
}

Converter::~Converter()
{
    if (m_stream)
        SDL_FreeAudioStream(m_stream);
}

// count is in frames, not bytes or floats. The frames are counted in m_sourceFrames because Flush
// later works out the output length from that total.
bool Converter::Put(const void* frames, int count)
{
    if (count <= 0)
        return true;
    m_sourceFrames += uint64_t(count);
    if (m_stream)
        return SDL_AudioStreamPut(m_stream, frames, count * m_frameBytes) == 0;
    if (!m_direct)
        return false;
    // Once everything pending has been read the buffer restarts at index 0. clear keeps the
    // capacity, so a reader that drains it between puts does not make it grow.
    if (m_pendingRead == m_pending.size())
    {
        m_pending.clear();
        m_pendingRead = 0;
    }
    const float* in = static_cast<const float*>(frames);
    if (m_channels == 2)
        m_pending.insert(m_pending.end(), in, in + size_t(count) * 2);
    else
    {
        const size_t at = m_pending.size();
        m_pending.resize(at + size_t(count) * 2);
        for (int i = 0; i < count; ++i)
            m_pending[at + size_t(i) * 2] = m_pending[at + size_t(i) * 2 + 1] = in[i];
    }
    return true;
}

// Takes one float array per channel, as libvorbisfile delivers them. The indirect path hands
// floats to Put, so the converter must have been built with AUDIO_F32SYS.
bool Converter::PutPlanar(const float* const* planes, int count)
{
    if (count <= 0)
        return true;
    if (m_direct)
    {
        // Straight into the pending output, mono to both sides.
        if (m_pendingRead == m_pending.size())
        {
            m_pending.clear();
            m_pendingRead = 0;
        }
        const size_t at = m_pending.size();
        m_pending.resize(at + size_t(count) * 2);
        float* out = m_pending.data() + at;
        const float* left = planes[0];
        const float* right = planes[m_channels == 2 ? 1 : 0];
        for (int i = 0; i < count; ++i)
        {
            out[size_t(i) * 2] = left[i];
            out[size_t(i) * 2 + 1] = right[i];
        }
        // Counted here because this path bypasses Put; the interleaving path below must not count,
        // since Put does it.
        m_sourceFrames += uint64_t(count);
        return true;
    }
    m_interleaved.resize(size_t(count) * size_t(m_channels));
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < m_channels; ++c)
            m_interleaved[size_t(i) * size_t(m_channels) + size_t(c)] = planes[c][i];
    return Put(m_interleaved.data(), count);
}

void Converter::Flush()
{
    // m_limit doubles as the "already flushed" mark, so a second call does nothing until Clear
    // resets it. The direct path holds nothing back and needs no flush.
    if (!m_stream || m_limit != UINT64_MAX)
        return;
    // SDL's resampler keeps the last few hundred frames back even through a flush: silence pushes them
    // out, and the output is cut to the length the source makes.
    std::vector<uint8_t> silence(size_t(4096) * size_t(m_frameBytes), 0);
    SDL_AudioStreamPut(m_stream, silence.data(), int(silence.size()));
    SDL_AudioStreamFlush(m_stream);
    // Output length rounded to the nearest frame: 1000 frames at 48000 Hz are exactly 918.75, and
    // (44100000 + 24000) / 48000 gives 919.
    m_limit = (m_sourceFrames * kRate + uint64_t(m_rate) / 2) / uint64_t(m_rate);
}

// Returns the frames written, which may be fewer than asked, or 0 when nothing is ready. Until
// Flush sets m_limit it is UINT64_MAX and does not restrict the count; afterwards it cuts off the
// padding silence.
int Converter::Get(float* out, int count)
{
    count = int(std::min<uint64_t>(uint64_t(std::max(count, 0)), m_limit - m_given));
    if (count <= 0)
        return 0;
    if (m_stream)
    {
        const int bytes = SDL_AudioStreamGet(m_stream, out, count * int(sizeof(float)) * 2);
        const int n = bytes > 0 ? bytes / int(sizeof(float) * 2) : 0;
        m_given += uint64_t(n);
        return n;
    }
    // m_pendingRead and the vector size count floats, so the difference is halved to get stereo
    // frames.
    const size_t have = (m_pending.size() - m_pendingRead) / 2;
    const size_t n = std::min(have, size_t(count));
    if (n == 0)
        return 0;
    std::memcpy(out, m_pending.data() + m_pendingRead, n * 2 * sizeof(float));
    m_pendingRead += n * 2;
    return int(n);
}

// Drops buffered audio but keeps the SDL stream and format, so the same converter can take a new
// source. Restoring m_limit lets Flush work again.
void Converter::Clear()
{
    if (m_stream)
        SDL_AudioStreamClear(m_stream);
    m_pending.clear();
    m_pendingRead = 0;
    m_sourceFrames = m_given = 0;
    m_limit = UINT64_MAX;
}

// [SECTION] Vorbis decoding shared by samples and streams

namespace
{

const char* VorbisError(int code)
{
    switch (code)
    {
    case OV_EREAD:
        return "read error";
    case OV_ENOTVORBIS:
        return "not Vorbis data";
    case OV_EVERSION:
        return "unsupported Vorbis version";
    case OV_EBADHEADER:
        return "bad Vorbis header";
    case OV_EFAULT:
        return "decoder fault";
    case OV_EBADLINK:
        return "corrupt data";
    case OV_EINVAL:
        return "invalid data";
    case OV_ENOSEEK:
        return "not seekable";
    default:
        return "not Ogg Vorbis";
    }
}

// Pulls audio on demand: Read drains the converter and, when it runs short, DecodeSome feeds it
// another block from libvorbisfile. The source pointer given to Open is kept by the decoder and
// must outlive this object.
class VorbisReader
{
public:
    ~VorbisReader()
    {
        if (m_open)
            ov_clear(&m_file);
    }

    // May be called again on an open reader to start over from the source's current position; the
    // old decoder state is released first.
    bool Open(void* source, const ov_callbacks& callbacks, const char* what)
    {
        if (m_open)
            ov_clear(&m_file);
        m_open = m_decodeDone = m_flushed = false;
        m_holes = 0;
        const int result = ov_open_callbacks(source, &m_file, nullptr, 0, callbacks);
        if (result < 0)
        {
            Log("%s refused: %s", what, VorbisError(result));
            return false;
        }
        // Set before the format checks, so that a file refused below is still released by the
        // destructor or the next Open. After a failed ov_open_callbacks it stays false and
        // ov_clear is not called.
        m_open = true;
        const vorbis_info* info = ov_info(&m_file, -1);
        if (!info || info->channels < 1 || info->rate < 1)
        {
            Log("%s refused: no audio format", what);
            return false;
        }
        // A fresh converter also discards frames left over from an earlier Open. ov_read_float
        // yields floats, hence the fixed source format.
        m_converter = std::make_unique<Converter>(AUDIO_F32SYS, info->channels, int(info->rate));
        return m_converter->IsValid();
    }

    // Source frames in the whole file, -1 when unknown.
    int64_t SourceFrames() { return ov_pcm_total(&m_file, -1); }
    // Valid only after Open has created the converter.
    int Rate() const { return m_converter->Rate(); }

    // Returns fewer than count frames only when the data has ended, and callers use a short read
    // as the end mark.
    int Read(float* out, int count)
    {
        int got = 0;
        while (got < count)
        {
            got += m_converter->Get(out + size_t(got) * 2, count - got);
            if (got == count)
                break;
            if (m_decodeDone)
            {
                if (m_flushed)
                    break;
                // The flush releases the resampler's tail, so the loop goes round once more to
                // collect it; only then does m_flushed end it.
                m_converter->Flush();
                m_flushed = true;
                continue;
            }
            DecodeSome();
        }
        return got;
    }

private:
    void DecodeSome()
    {
        float** pcm = nullptr;
        int link = 0;
        // Decodes at most 1024 frames per channel. pcm points into the decoder's own memory, so
        // the samples are copied out before the next call.
        const long n = ov_read_float(&m_file, &pcm, 1024, &link);
        // OV_HOLE is itself negative, so it must be tested before the general error check, which
        // would end the stream.
        if (n == OV_HOLE)
        {
            // A gap in the data: skip it, but never loop on a file made only of gaps.
            if (++m_holes > 10000)
                m_decodeDone = true;
            return;
        }
        if (n < 0)
        {
            Log("Ogg Vorbis data broken mid-way (%s); it ends there", VorbisError(int(n)));
            m_decodeDone = true;
            return;
        }
        if (n == 0)
        {
            m_decodeDone = true;
            return;
        }
        // An Ogg file may chain several logical streams, each with its own format, and link tells
        // which one this block came from. The converter is fixed to the first format, so a
        // differing block is dropped and decoding stops.
        const vorbis_info* info = ov_info(&m_file, link);
        const int channels = m_converter->Channels();
        if (!info || info->channels != channels || info->rate != m_converter->Rate())
        {
            Log("Ogg Vorbis format changes mid-file; it ends there");
            m_decodeDone = true;
            return;
        }
        if (!m_converter->PutPlanar(pcm, int(n)))
            m_decodeDone = true;
    }

    OggVorbis_File m_file{};
    bool m_open = false;
    std::unique_ptr<Converter> m_converter;
    bool m_decodeDone = false;
    bool m_flushed = false;
    int m_holes = 0;
};

// [SECTION] Memory files

struct MemoryFile
{
    // Borrowed, not owned: the caller's buffer must stay alive while a reader uses it.
    const uint8_t* data;
    size_t size;
    // Never goes past size; both the read and the seek keep it so, and the remaining-bytes
    // subtraction relies on that.
    size_t position = 0;
};

// Follows fread: the result counts whole items, and 0 means the end. With items of 4 bytes and 10
// left, 2 items are copied and the position moves by 8.
size_t MemoryRead(void* buffer, size_t size, size_t count, void* source)
{
    MemoryFile& f = *static_cast<MemoryFile*>(source);
    if (size == 0)
        return 0;
    const size_t n = std::min(count, (f.size - f.position) / size);
    std::memcpy(buffer, f.data + f.position, n * size);
    f.position += n * size;
    return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile& f = *static_cast<MemoryFile*>(source);
    const int64_t base = whence == SEEK_CUR ? int64_t(f.position) : whence == SEEK_END ? int64_t(f.size) : 0;
    const int64_t to = base + offset;
    // Seeking to exactly the end is allowed, as libvorbisfile does so to find the file's length. A
    // refused seek leaves the position unchanged.
    if (to < 0 || to > int64_t(f.size))
        return -1;
    f.position = size_t(to);
    return 0;
}

long MemoryTell(void* source)
{
    return long(static_cast<MemoryFile*>(source)->position);
}

// No close callback, because the memory belongs to the caller. Seek and tell are given so that the
// total length can be found before decoding.
constexpr ov_callbacks kMemoryCallbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};

// Returns true when the sample is too long; exactly kMaxSampleFrames still passes.
bool Refuse(uint64_t frames, const char* what)
{
    if (frames <= kMaxSampleFrames)
        return false;
    Log("%s refused: %.1f s decoded is longer than the %d s a sample may hold", what, double(frames) / kRate,
        int(kMaxSampleFrames / kRate));
    return true;
}

bool DecodeOgg(const uint8_t* data, size_t size, std::vector<float>& out)
{
    // Declared before the reader, so it is destroyed after it.
    MemoryFile file{data, size};
    VorbisReader reader;
    if (!reader.Open(&file, kMemoryCallbacks, "Ogg sample"))
        return false;
    const int64_t source = reader.SourceFrames();
    if (source > 0)
    {
        // Checking the announced length first rejects an overlong file before any of it is
        // decoded; 22050 source frames at 22050 Hz give 44100.
        const uint64_t frames = uint64_t(source) * kRate / uint64_t(reader.Rate());
        if (Refuse(frames, "Ogg sample"))
            return false;
        out.reserve(size_t(frames + 64) * 2);
    }
    constexpr int kChunk = 4096;
    for (;;)
    {
        const size_t at = out.size();
        // Grows by a full chunk, lets Read write into it, then trims to what actually arrived.
        out.resize(at + kChunk * 2);
        const int n = reader.Read(out.data() + at, kChunk);
        out.resize(at + size_t(n) * 2);
        if (n < kChunk)
            break;
        // Checked again on the real count, because the announced length may be unknown.
        if (Refuse(out.size() / 2, "Ogg sample"))
            return false;
    }
    if (out.empty())
    {
        Log("Ogg sample refused: no audio could be decoded");
        return false;
    }
    return true;
}

bool DecodeWav(const uint8_t* data, size_t size, std::vector<float>& out)
{
    // SDL_RWFromConstMem takes the size as an int.
    if (size > 0x7fffffff)
    {
        Log("WAV sample refused: larger than 2 GB");
        return false;
    }
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The argument 1 makes SDL free the RWops whether or not loading succeeds. On success the
    // buffer is ours, so every path below runs on to SDL_FreeWAV instead of returning early.
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data, int(size)), 1, &spec, &buffer, &length))
    {
        Log("WAV sample refused: %s", SDL_GetError());
        return false;
    }
    const int frameBytes = int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    // Integer division drops an incomplete last frame: 10 bytes of 4-byte frames count as 2.
    const uint32_t sourceFrames = frameBytes > 0 ? length / uint32_t(frameBytes) : 0;
    bool ok = false;
    if (sourceFrames == 0 || spec.freq <= 0)
        Log("WAV sample refused: no audio data");
    else if (!Refuse(uint64_t(sourceFrames) * kRate / uint64_t(spec.freq), "WAV sample"))
    {
        Converter converter(spec.format, spec.channels, spec.freq);
        if (converter.IsValid() && converter.Put(buffer, int(sourceFrames)))
        {
            converter.Flush();
            // The 64 spare frames leave room for Flush rounding up where this division rounds
            // down. Get reports the true count and the vector is then trimmed to it.
            out.resize((uint64_t(sourceFrames) * kRate / uint64_t(spec.freq) + 64) * 2);
            const int n = converter.Get(out.data(), int(out.size() / 2));
            out.resize(size_t(n) * 2);
            ok = n > 0;
        }
        if (!ok)
            Log("WAV sample refused: its format cannot be converted");
    }
    SDL_FreeWAV(buffer);
    return ok;
}

} // namespace

// Chooses the decoder by the leading bytes; each size check comes before the compare that needs
// those bytes. When false is returned, out may still hold a partial decode.
bool DecodeSample(const uint8_t* data, size_t size, std::vector<float>& out)
{
    out.clear();
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return DecodeOgg(data, size, out);
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return DecodeWav(data, size, out);
    Log("sample refused: %s", size == 0 ? "no data" : "neither Ogg Vorbis nor WAV");
    return false;
}

// [SECTION] Streams over the user's file procedures

// The file is read front to back as an unseekable one: the engine's seek procedures report success
// only for the start of the file, so the only seek asked for is to 0, when a stream restarts.
struct OggStream::Impl
{
    BASS_FILEPROCS procs;
    void* user;
    uint64_t length = 0;
    // Bytes handed to the decoder so far, kept at or below length.
    uint64_t position = 0;
    VorbisReader reader;
};

namespace
{

size_t ProcRead(void* buffer, size_t size, size_t count, void* source)
{
    OggStream::Impl& s = *static_cast<OggStream::Impl*>(source);
    if (size == 0 || s.position >= s.length)
        return 0;
    // Never ask for bytes beyond the length the file reported.
    const uint64_t want = std::min<uint64_t>(uint64_t(size) * count, s.length - s.position);
    // Capped to fit a DWORD, then rounded down to whole items: with size 4, 10 wanted bytes become
    // 8.
    const DWORD asked = DWORD(std::min<uint64_t>(want, 0x7fffffff) / size * size);
    DWORD got = s.procs.read(buffer, asked, s.user);
    // A procedure that reports more than was asked for must not push position beyond the length.
    if (got > asked)
        got = asked;
    s.position += got;
    return got / size;
}

// Without seek and tell callbacks libvorbisfile treats the source as unseekable and only reads
// forward. Closing is left to the OggStream destructor.
constexpr ov_callbacks kProcCallbacks = {ProcRead, nullptr, nullptr, nullptr};

} // namespace

OggStream::OggStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

OggStream::~OggStream()
{
    // Copied out first because the reset destroys them. The decoder goes before the user's file is
    // closed, so it never outlives its source.
    FILECLOSEPROC* close = m_impl->procs.close;
    void* user = m_impl->user;
    m_impl.reset();
    if (close)
        close(user);
}

// When this returns null the close procedure has not been called, so the file is still the
// caller's to close.
std::unique_ptr<OggStream> OggStream::Open(const BASS_FILEPROCS& procs, void* user)
{
    if (!procs.length || !procs.read)
    {
        Log("stream refused: no length or read procedure");
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->procs = procs;
    impl->user = user;
    impl->length = procs.length(user);
    // The decoder keeps this raw pointer. Moving the unique_ptr afterwards is fine, since the Impl
    // itself stays at the same address.
    if (!impl->reader.Open(impl.get(), kProcCallbacks, "stream"))
        return nullptr;
    return std::unique_ptr<OggStream>(new OggStream(std::move(impl)));
}

int OggStream::Read(float* out, int count)
{
    return m_impl->reader.Read(out, count);
}

bool OggStream::Rewind()
{
    Impl& s = *m_impl;
    if (!s.procs.seek || !s.procs.seek(0, s.user))
        return false;
    // Must come before the reopen, which reads the headers through ProcRead at once and would
    // otherwise see the old position. The length from the first open is reused.
    s.position = 0;
    return s.reader.Open(&s, kProcCallbacks, "stream");
}

void OggStream::DropClose()
{
    // The destructor tests this pointer, so the stream can then be destroyed without calling the
    // user's close procedure.
    m_impl->procs.close = nullptr;
}

} // namespace bass
