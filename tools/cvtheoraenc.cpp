// Writes test videos from generated frames: Ogg Theora, optionally with a Vorbis audio stream, or
// Vorbis alone.
//
//   cvtheoraenc <out.ogv> [--size WxH] [--frames N] [--fps NUM/DEN] [--format 420|422|444]
//               [--pattern steps|grey|halves|motion|seconds|dusk] [--quality 0-63] [--audio] [--audio-only]
//               [--audio-rate HZ] [--audio-channels N]
//
// The audio is a 440 Hz sine at amplitude 0.25 on the first channel; channel c carries it at
// 0.25 / (c + 1), so the sides of a stereo file differ.
//
// Patterns (planes in the coded frame, picture region centred):
//   steps   frame k is flat grey with Y = 16 + 16k (mod 256), so a frame is known by its luma
//   grey    Y = Cb = Cr = 128 everywhere
//   halves  Y = Cb = 128; Cr = 200 in the top half of the picture, 60 in the bottom half
//   motion  a scrolling gradient with moving boxes, for speed measurements
//   seconds one flat colour per second of the video: red, green, blue, yellow, magenta, cyan, again
//   dusk    the same six colours a second, dark (Y 30, chroma 16 off grey), so that light text reads on them
#include "tools/VorbisWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct Options
{
    std::string out;
    int width = 64;
    int height = 48;
    int frames = 12;
    unsigned fpsNum = 25;
    unsigned fpsDen = 1;
    int format = 420;
    std::string pattern = "steps";
    int quality = 63;
    bool audio = false;
    bool audioOnly = false;
    int audioRate = 44100;
    int audioChannels = 1;
};

[[noreturn]] void Usage(const char* message)
{
    std::fprintf(stderr, "cvtheoraenc: %s\n", message);
    std::fprintf(stderr, "usage: cvtheoraenc <out.ogv> [--size WxH] [--frames N] [--fps NUM/DEN] "
                         "[--format 420|422|444] [--pattern steps|grey|halves|motion|seconds|dusk] [--quality Q] "
                         "[--audio] [--audio-only] [--audio-rate HZ] [--audio-channels N]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        auto value = [&]() -> const char*
        {
            if (i + 1 >= argc)
                Usage(("missing value after " + a).c_str());
            return argv[++i];
        };
        if (a == "--size")
        {
            if (std::sscanf(value(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0)
                Usage("bad size");
        }
        else if (a == "--frames")
            o.frames = std::atoi(value());
        else if (a == "--fps")
        {
            if (std::sscanf(value(), "%u/%u", &o.fpsNum, &o.fpsDen) != 2 || !o.fpsNum || !o.fpsDen)
                Usage("bad frame rate");
        }
        else if (a == "--format")
            o.format = std::atoi(value());
        else if (a == "--pattern")
            o.pattern = value();
        else if (a == "--quality")
            o.quality = std::atoi(value());
        else if (a == "--audio")
            o.audio = true;
        else if (a == "--audio-only")
            o.audioOnly = o.audio = true;
        else if (a == "--audio-rate")
            o.audioRate = std::atoi(value());
        else if (a == "--audio-channels")
            o.audioChannels = std::atoi(value());
        else if (!a.empty() && a[0] != '-' && o.out.empty())
            o.out = a;
        else
            Usage(("unknown argument " + a).c_str());
    }
    if (o.out.empty())
        Usage("no output file");
    if (o.format != 420 && o.format != 422 && o.format != 444)
        Usage("format must be 420, 422 or 444");
    if (o.pattern != "steps" && o.pattern != "grey" && o.pattern != "halves" && o.pattern != "motion" &&
        o.pattern != "seconds" && o.pattern != "dusk")
        Usage("unknown pattern");
    if (o.audioRate < 8000 || o.audioRate > 192000 || o.audioChannels < 1 || o.audioChannels > 8)
        Usage("bad audio rate or channel count");
    return o;
}

struct Planes
{
    int xdec, ydec;
    std::vector<unsigned char> y, cb, cr;
    th_ycbcr_buffer buffer;

    Planes(int frameWidth, int frameHeight, int format)
        : xdec(format == 444 ? 0 : 1), ydec(format == 420 ? 1 : 0),
          y(size_t(frameWidth) * size_t(frameHeight)),
          cb(size_t(frameWidth >> xdec) * size_t(frameHeight >> ydec)), cr(cb.size())
    {
        unsigned char* data[3] = {y.data(), cb.data(), cr.data()};
        for (int p = 0; p < 3; ++p)
        {
            buffer[p].width = p ? frameWidth >> xdec : frameWidth;
            buffer[p].height = p ? frameHeight >> ydec : frameHeight;
            buffer[p].stride = buffer[p].width;
            buffer[p].data = data[p];
        }
    }
};

void Fill(Planes& planes, const Options& o, const th_info& info, int k)
{
    std::fill(planes.cb.begin(), planes.cb.end(), 128);
    std::fill(planes.cr.begin(), planes.cr.end(), 128);
    const int fw = int(info.frame_width), fh = int(info.frame_height);
    if (o.pattern == "steps")
        std::fill(planes.y.begin(), planes.y.end(), (unsigned char)(16 + 16 * k));
    else if (o.pattern == "grey")
        std::fill(planes.y.begin(), planes.y.end(), 128);
    else if (o.pattern == "halves")
    {
        std::fill(planes.y.begin(), planes.y.end(), 128);
        const int cw = fw >> planes.xdec, ch = fh >> planes.ydec;
        const int middle = (int(info.pic_y) + int(info.pic_height) / 2) >> planes.ydec;
        for (int r = 0; r < ch; ++r)
            std::memset(&planes.cr[size_t(r) * size_t(cw)], r < middle ? 200 : 60, size_t(cw));
    }
    else if (o.pattern == "seconds" || o.pattern == "dusk")
    {
        // One flat colour a second, so that a picture tells which second of the video it shows; dusk's
        // are the same hues, dark.
        static const unsigned char kBright[][3] = {
            {81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {210, 16, 146}, {106, 202, 222}, {170, 166, 16}};
        static const unsigned char kDark[][3] = {
            {30, 124, 145}, {30, 112, 112}, {30, 145, 124}, {30, 112, 136}, {30, 136, 140}, {30, 136, 112}};
        const long second = long(k) * long(info.fps_denominator) / long(std::max(1u, info.fps_numerator));
        const unsigned char* c = (o.pattern == "dusk" ? kDark : kBright)[size_t(second) % 6];
        std::fill(planes.y.begin(), planes.y.end(), c[0]);
        std::fill(planes.cb.begin(), planes.cb.end(), c[1]);
        std::fill(planes.cr.begin(), planes.cr.end(), c[2]);
    }
    else
    {
        // A scrolling gradient with two moving boxes: smooth areas, sharp edges and real motion.
        for (int r = 0; r < fh; ++r)
            for (int x = 0; x < fw; ++x)
                planes.y[size_t(r) * size_t(fw) + size_t(x)] =
                    (unsigned char)(32 + ((x + 3 * k) / 4 + r / 6) % 192);
        auto box = [&](int bx, int by, int size, unsigned char luma)
        {
            for (int r = std::max(by, 0); r < std::min(by + size, fh); ++r)
                for (int x = std::max(bx, 0); x < std::min(bx + size, fw); ++x)
                    planes.y[size_t(r) * size_t(fw) + size_t(x)] = luma;
        };
        box((5 * k) % fw, fh / 4, fh / 5, 235);
        box(fw - (7 * k) % fw, fh / 2, fh / 4, 20);
        const int cw = fw >> planes.xdec, ch = fh >> planes.ydec;
        for (int r = 0; r < ch; ++r)
            for (int x = 0; x < cw; ++x)
            {
                planes.cb[size_t(r) * size_t(cw) + size_t(x)] =
                    (unsigned char)(64 + (x * 128 / cw + k) % 128);
                planes.cr[size_t(r) * size_t(cw) + size_t(x)] =
                    (unsigned char)(64 + (r * 128 / ch + 2 * k) % 128);
            }
    }
}

// The audio track: a 440 Hz sine at 0.25 on the first channel, quieter on each further one.
void Sine(float** channels, int channelCount, int rate, long first, long count)
{
    for (int c = 0; c < channelCount; ++c)
        for (long i = 0; i < count; ++i)
            channels[c][i] = 0.25f / float(c + 1) * std::sin(float(first + i) * 440.0f * 6.2831853f / float(rate));
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    tools::OggFile out(o.out);
    if (!out.IsOpen())
        return 1;

    th_info info;
    th_info_init(&info);
    info.frame_width = unsigned(o.width + 15) & ~15u;
    info.frame_height = unsigned(o.height + 15) & ~15u;
    info.pic_width = unsigned(o.width);
    info.pic_height = unsigned(o.height);
    info.pic_x = ((info.frame_width - info.pic_width) / 2) & ~1u;
    info.pic_y = ((info.frame_height - info.pic_height) / 2) & ~1u;
    info.fps_numerator = o.fpsNum;
    info.fps_denominator = o.fpsDen;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_ITU_REC_470BG;
    info.pixel_fmt = o.format == 444 ? TH_PF_444 : o.format == 422 ? TH_PF_422 : TH_PF_420;
    info.target_bitrate = 0;
    info.quality = o.quality;

    th_enc_ctx* encoder = nullptr;
    ogg_stream_state video;
    if (!o.audioOnly)
    {
        encoder = th_encode_alloc(&info);
        if (!encoder)
            Usage("theora encoder refused its settings");
        // The fastest encoding: the files are test material.
        int speed = 0;
        if (th_encode_ctl(encoder, TH_ENCCTL_GET_SPLEVEL_MAX, &speed, sizeof(speed)) == 0)
            th_encode_ctl(encoder, TH_ENCCTL_SET_SPLEVEL, &speed, sizeof(speed));
        ogg_stream_init(&video, 1);
    }
    std::unique_ptr<tools::VorbisStream> audio;
    if (o.audio)
    {
        audio = std::make_unique<tools::VorbisStream>(2, o.audioChannels, o.audioRate, 0.1f);
        if (!audio->IsReady())
            Usage("vorbis encoder refused its settings");
    }
    const auto sine = [&o](float** channels, long first, long count) {
        Sine(channels, o.audioChannels, o.audioRate, first, count);
    };

    // Beginning-of-stream pages first (video, then audio), then the remaining headers.
    th_comment comment;
    th_comment_init(&comment);
    char tag[] = "TITLE=corvane test video";
    th_comment_add(&comment, tag);
    ogg_packet packet;
    if (encoder)
    {
        if (th_encode_flushheader(encoder, &comment, &packet) <= 0)
            Usage("no theora header");
        ogg_stream_packetin(&video, &packet);
        out.Drain(video, true);
    }
    if (audio)
        audio->FirstHeader(out);
    if (encoder)
    {
        while (th_encode_flushheader(encoder, &comment, &packet) > 0)
            ogg_stream_packetin(&video, &packet);
        out.Drain(video, true);
    }
    if (audio)
        audio->OtherHeaders(out);
    th_comment_clear(&comment);

    Planes planes(int(info.frame_width), int(info.frame_height), o.format);
    for (int k = 0; k < o.frames; ++k)
    {
        const bool last = k + 1 == o.frames;
        if (encoder)
        {
            Fill(planes, o, info, k);
            if (th_encode_ycbcr_in(encoder, planes.buffer) != 0)
                Usage("theora encoder refused a frame");
            while (th_encode_packetout(encoder, last, &packet) > 0)
                ogg_stream_packetin(&video, &packet);
            out.Drain(video, last);
        }
        if (audio)
        {
            audio->WriteUntil(long(double(k + 1) * o.audioRate * o.fpsDen / o.fpsNum), sine, last);
            out.Drain(audio->Stream(), last);
        }
    }

    audio.reset();
    if (encoder)
    {
        ogg_stream_clear(&video);
        th_encode_free(encoder);
    }
    th_info_clear(&info);
    return out.Commit() ? 0 : 1;
}
