// Writes test sounds: a sine tone, a chord of tones or noise, as Ogg Vorbis or 16-bit PCM WAV
// (chosen by the file's extension).
//
//   cvsoundgen <out.ogg|out.wav> [--tone HZ | --chord HZ,... | --noise] [--seconds S]
//              [--channels 1|2] [--rate R] [--gain G] [--right-gain G]
//
// Defaults: a 440 Hz tone for 1 second, mono, 44100 Hz, gain 0.25. A chord's tones share the gain
// equally; noise is white noise from a fixed seed, so every run writes the same bytes. Every channel
// carries the same signal, the right one of two at --right-gain instead when given (to tell the
// sides apart); 10 ms fades at both ends keep a looped sound from clicking.
#include "tools/VorbisWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

struct Options
{
    std::string out;
    bool wav = false;
    std::vector<double> tones{440.0};
    bool noise = false;
    double seconds = 1.0;
    int channels = 1;
    long rate = 44100;
    double gain = 0.25;
    double rightGain = -1; // -1: the gain
};

[[noreturn]] void Usage(const std::string& message)
{
    std::fprintf(stderr, "cvsoundgen: %s\n", message.c_str());
    std::fprintf(stderr, "usage: cvsoundgen <out.ogg|out.wav> [--tone HZ | --chord HZ,... | --noise] "
                         "[--seconds S] [--channels 1|2] [--rate R] [--gain G] [--right-gain G]\n");
    std::exit(2);
}

// The whole text as a finite number, or a usage error naming the option.
double Number(const std::string& option, const char* text)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end || !std::isfinite(v))
        Usage("bad value for " + option + ": '" + text + "'");
    return v;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

Options Parse(int argc, char** argv)
{
    Options o;
    int sources = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        auto value = [&]() -> const char*
        {
            if (i + 1 >= argc)
                Usage("missing value after " + a);
            return argv[++i];
        };
        if (a == "--tone")
        {
            o.tones = {Number(a, value())};
            ++sources;
        }
        else if (a == "--chord")
        {
            o.tones.clear();
            std::string list = value();
            size_t start = 0;
            while (start <= list.size())
            {
                const size_t comma = std::min(list.find(',', start), list.size());
                o.tones.push_back(Number(a, list.substr(start, comma - start).c_str()));
                start = comma + 1;
            }
            ++sources;
        }
        else if (a == "--noise")
        {
            o.noise = true;
            ++sources;
        }
        else if (a == "--seconds")
            o.seconds = Number(a, value());
        else if (a == "--channels")
            o.channels = int(Number(a, value()));
        else if (a == "--rate")
            o.rate = long(Number(a, value()));
        else if (a == "--gain")
            o.gain = Number(a, value());
        else if (a == "--right-gain")
        {
            o.rightGain = Number(a, value());
            if (o.rightGain < 0 || o.rightGain > 1)
                Usage("gain must lie in [0, 1]");
        }
        else if (!a.empty() && a[0] != '-' && o.out.empty())
            o.out = a;
        else
            Usage("unknown argument " + a);
    }
    if (o.out.empty())
        Usage("no output file");
    o.wav = EndsWith(o.out, ".wav");
    if (!o.wav && !EndsWith(o.out, ".ogg"))
        Usage("the output must end in .ogg or .wav");
    if (sources > 1)
        Usage("give one of --tone, --chord and --noise");
    for (double hz : o.tones)
        if (hz <= 0 || hz >= o.rate / 2.0)
            Usage("tones must lie between 0 and half the rate");
    if (o.seconds <= 0 || o.seconds > 3600)
        Usage("seconds must lie in (0, 3600]");
    if (o.channels != 1 && o.channels != 2)
        Usage("channels must be 1 or 2");
    if (o.rate < 8000 || o.rate > 192000)
        Usage("rate must lie in [8000, 192000]");
    if (o.gain < 0 || o.gain > 1)
        Usage("gain must lie in [0, 1]");
    if (o.rightGain >= 0 && o.channels != 2)
        Usage("--right-gain needs 2 channels");
    return o;
}

double GainOf(const Options& o, int channel)
{
    return channel == 1 && o.rightGain >= 0 ? o.rightGain : o.gain;
}

// The sound before the channel gains: -1 .. 1.
class Signal
{
public:
    explicit Signal(const Options& o)
        : m_o(o), m_total(std::lround(o.seconds * double(o.rate))), m_fade(std::max(1L, o.rate / 100))
    {
    }

    long Total() const { return m_total; }

    // Samples must be asked for in order: the noise is one stream.
    float At(long i)
    {
        double v = 0;
        if (m_o.noise)
        {
            // xorshift32: the same noise on every run.
            m_state ^= m_state << 13;
            m_state ^= m_state >> 17;
            m_state ^= m_state << 5;
            v = double(m_state) / 2147483648.0 - 1.0;
        }
        else
        {
            for (double hz : m_o.tones)
                v += std::sin(2.0 * M_PI * hz * double(i) / double(m_o.rate));
            v /= double(m_o.tones.size());
        }
        const long edge = std::min(i, m_total - 1 - i);
        const double fade = edge < m_fade ? double(edge) / double(m_fade) : 1.0;
        return float(v * fade);
    }

private:
    const Options& m_o;
    long m_total;
    long m_fade;
    uint32_t m_state = 0x2545F491u;
};

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

int WriteWav(const Options& o, Signal& signal)
{
    const uint32_t frames = uint32_t(signal.Total());
    const uint32_t dataSize = frames * uint32_t(o.channels) * 2;
    std::vector<uint8_t> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    PutLe(file, 36 + dataSize, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(file, 16, 4);
    PutLe(file, 1, 2); // PCM
    PutLe(file, uint32_t(o.channels), 2);
    PutLe(file, uint32_t(o.rate), 4);
    PutLe(file, uint32_t(o.rate) * uint32_t(o.channels) * 2, 4);
    PutLe(file, uint32_t(o.channels) * 2, 2);
    PutLe(file, 16, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    PutLe(file, dataSize, 4);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double v = signal.At(long(i));
        for (int c = 0; c < o.channels; ++c)
        {
            const long pcm = std::lround(v * GainOf(o, c) * 32767.0);
            PutLe(file, uint32_t(int16_t(std::clamp(pcm, -32768L, 32767L))), 2);
        }
    }
    const std::string temp = o.out + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
    {
        std::fprintf(stderr, "cvsoundgen: cannot create '%s'\n", temp.c_str());
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), o.out.c_str()) != 0)
    {
        std::remove(temp.c_str());
        std::fprintf(stderr, "cvsoundgen: cannot write '%s'\n", o.out.c_str());
        return 1;
    }
    return 0;
}

int WriteOgg(const Options& o, Signal& signal)
{
    tools::VorbisStream stream(1, o.channels, o.rate, 0.3f);
    if (!stream.IsReady())
    {
        std::fprintf(stderr, "cvsoundgen: the Vorbis encoder refused %d channels at %ld Hz\n", o.channels, o.rate);
        return 1;
    }
    tools::OggFile out(o.out);
    if (!out.IsOpen())
        return 1;
    stream.FirstHeader(out);
    stream.OtherHeaders(out);
    const tools::SampleFill fill = [&](float** channels, long first, long count)
    {
        for (long i = 0; i < count; ++i)
        {
            const double v = signal.At(first + i);
            for (int c = 0; c < o.channels; ++c)
                channels[c][i] = float(v * GainOf(o, c));
        }
    };
    // A second at a time, so that pages go out as they fill.
    for (long at = 0; at < signal.Total();)
    {
        at = std::min(signal.Total(), at + o.rate);
        const bool last = at == signal.Total();
        stream.WriteUntil(at, fill, last);
        out.Drain(stream.Stream(), last);
    }
    return out.Commit() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    Signal signal(o);
    return o.wav ? WriteWav(o, signal) : WriteOgg(o, signal);
}
