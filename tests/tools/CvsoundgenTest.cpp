// The sound tool: what it writes decodes to the asked length, channels and rate, and a tone has
// its frequency.
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The shell splits args at spaces, so paths passed here must contain none. A child killed by a
// signal is reported as a code above 128 or as -1, which matches none of the expected 0, 1 and 2.
int RunTool(const std::string& args)
{
    const std::string command = std::string(CVSOUNDGEN) + " " + args + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Sound
{
    int channels = 0;
    long rate = 0;
    // Interleaved.
    std::vector<float> samples;
    // A sound that failed to decode has zero channels and counts as zero frames instead of
    // dividing by zero. 22050 samples in 2 channels are 11025 frames.
    long Frames() const { return channels ? long(samples.size()) / channels : 0; }
};

// On a failed open the result stays at zero channels, so the caller's expectations fail rather
// than the decoding.
Sound DecodeOgg(const fs::path& path)
{
    Sound s;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        return s;
    const vorbis_info* info = ov_info(&vf, -1);
    s.channels = info->channels;
    s.rate = info->rate;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        // Returns frames per channel, 0 at the end and a negative value on an error; both end the
        // loop, so a damaged stream shows up as a wrong frame count. The pcm arrays belong to the
        // decoder and last until the next call, hence the immediate copy.
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < s.channels; ++c)
                s.samples.push_back(pcm[c][i]);
    }
    ov_clear(&vf);
    return s;
}

// Little-endian, read from the highest byte down: 44 AC in hex becomes 0xAC44, which is 44100. The
// caller must have checked that b reaches at + bytes.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + size_t(i)];
    return v;
}

// The canonical 44-byte PCM header this tool writes.
Sound ReadWav(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Sound s;
    // The size test must come first, as the later ones index into the header. The two length
    // fields must match the real file size, so a header written before the data and left unpatched
    // is caught.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || Le(b, 20, 2) != 1 || Le(b, 34, 2) != 16 ||
        std::string(b.begin() + 36, b.begin() + 40) != "data" || Le(b, 4, 4) != b.size() - 8 ||
        Le(b, 40, 4) != b.size() - 44)
        return s;
    s.channels = int(Le(b, 22, 2));
    s.rate = long(Le(b, 24, 4));
    // The cast to int16_t restores the sign: 0x8000 becomes -32768 and then -1.0.
    for (size_t at = 44; at + 1 < b.size(); at += 2)
        s.samples.push_back(float(int16_t(Le(b, at, 2))) / 32768.0f);
    return s;
}

// From the first to the last rising zero crossing of channel 0.
double Frequency(const Sound& s)
{
    long first = -1, last = -1, crossings = 0;
    for (long i = 1; i < s.Frames(); ++i)
    {
        if (s.samples[size_t((i - 1) * s.channels)] < 0 && s.samples[size_t(i * s.channels)] >= 0)
        {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods: 11 crossings spread over 1000 frames at 44100 give 10 *
    // 44100 / 1000 = 441 Hz. Measuring over the whole span keeps the rounding of crossings to
    // whole frames small.
    return crossings > 1 ? double(crossings - 1) * double(s.rate) / double(last - first) : 0;
}

double Peak(const Sound& s)
{
    double peak = 0;
    for (float v : s.samples)
        peak = std::max(peak, double(std::fabs(v)));
    return peak;
}

class Cvsoundgen : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / "cvsoundgen";
        fs::create_directories(m_dir);
    }
    fs::path m_dir;
};

TEST_F(Cvsoundgen, SoundsDecodeToTheAskedLengthChannelsRateAndTone)
{
    struct Case
    {
        const char* file;
        const char* args;
        long frames;
        int channels;
        long rate;
        double tone;        // 0: not a single tone
        double right = 1.0; // the right side's level against the left's
    };
    // Frames are seconds times rate, as in 0.75 * 32000 = 24000. In sides.ogg a right gain of
    // 0.125 is expected at half the left level, which fits a gain of 0.25 when none is given.
    const Case cases[] = {
        {"default.ogg", "", 44100, 1, 44100, 440},
        {"tone.ogg", "--tone 1000 --seconds 0.5 --channels 2 --rate 22050", 11025, 2, 22050, 1000},
        {"low.ogg", "--tone 110 --seconds 2 --rate 48000 --gain 0.8", 96000, 1, 48000, 110},
        {"chord.ogg", "--chord 261.63,329.63,392 --seconds 1.5 --channels 2", 66150, 2, 44100, 0},
        {"noise.ogg", "--noise --seconds 0.25 --rate 8000", 2000, 1, 8000, 0},
        {"tone.wav", "--tone 880 --seconds 0.75 --channels 2 --rate 32000", 24000, 2, 32000, 880},
        {"noise.wav", "--noise --seconds 0.1", 4410, 1, 44100, 0},
        {"sides.ogg", "--tone 440 --channels 2 --right-gain 0.125", 44100, 2, 44100, 440, 0.5},
        {"sides.wav", "--noise --seconds 0.2 --channels 2 --gain 0.5 --right-gain 0", 8820, 2, 44100, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const fs::path out = m_dir / c.file;
        ASSERT_EQ(RunTool(out.string() + " " + c.args), 0);
        const Sound s = out.extension() == ".wav" ? ReadWav(out) : DecodeOgg(out);
        EXPECT_EQ(s.channels, c.channels);
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(s.Frames(), c.frames);
        EXPECT_GT(Peak(s), 0.05);
        EXPECT_LE(Peak(s), 1.0);
        if (c.tone > 0)
        {
            EXPECT_NEAR(Frequency(s), c.tone, c.tone * 0.01);
        }
        if (c.channels == 2)
        {
            // Compares a sample of frames across the sides; the 0.02 leaves room for the loss of
            // Vorbis coding.
            for (long i = 0; i < s.Frames(); i += 97)
                EXPECT_NEAR(s.samples[size_t(2 * i)] * c.right, s.samples[size_t(2 * i + 1)], 0.02);
        }
        EXPECT_FALSE(fs::exists(out.string() + ".part"));
    }
}

TEST_F(Cvsoundgen, EveryRunWritesTheSameBytes)
{
    for (const char* args : {"--noise --seconds 0.3", "--chord 300,450 --channels 2 --seconds 0.3"})
    {
        SCOPED_TRACE(args);
        const fs::path a = m_dir / "a.ogg", b = m_dir / "b.ogg";
        ASSERT_EQ(RunTool(a.string() + " " + args), 0);
        ASSERT_EQ(RunTool(b.string() + " " + args), 0);
        std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
        const std::string da{std::istreambuf_iterator<char>(fa), {}}, db{std::istreambuf_iterator<char>(fb), {}};
        // Two unreadable files would compare as equal empty strings, so emptiness is ruled out
        // first.
        EXPECT_FALSE(da.empty());
        EXPECT_EQ(da, db);
    }
}

TEST_F(Cvsoundgen, BadArgumentsWriteNothing)
{
    const fs::path out = m_dir / "bad.ogg";
    const char* const cases[] = {
        "--tone 0", "--tone 30000", "--tone abc", "--chord 300,,400", "--seconds 0", "--seconds -1",
        "--channels 3", "--rate 100", "--gain 2", "--tone 300 --noise", "--volume 1", "--seconds",
        "--right-gain 0.5", "--channels 2 --right-gain 1.5",
    };
    for (const char* args : cases)
    {
        SCOPED_TRACE(args);
        // Exit code 2 stands for refused arguments, while the missing folders below give 1.
        EXPECT_EQ(RunTool(out.string() + " " + args), 2);
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(RunTool((m_dir / "bad.mp3").string()), 2);
    EXPECT_EQ(RunTool((m_dir / "no/folder/x.ogg").string()), 1);
    EXPECT_EQ(RunTool((m_dir / "no/folder/x.wav").string()), 1);
}

} // namespace
