// Every layered image file made by image editors must load or fail with a status, never crash or
// hang; the header must agree with ImageMagick's identify, used only as a black-box oracle.
#include "PsdProcess.h"
#include "PsdTestUtil.h"
#include "Support/NeedsTool.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CORVANE_FIXTURES_DIR "/psd", error))
        if (entry.path().extension() == ".psd")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

struct Outcome
{
    bool finished = false; // false: crashed or ran past its time
    int status[5] = {};
    psd::Header header;
};

// Loads one file with every kind in a child process with an alarm, so a crash or a hang is
// reported for that file instead of taking the whole test down.
Outcome LoadInChild(const std::string& path)
{
    Outcome outcome;
    int fds[2];
    if (pipe(fds) != 0)
        return outcome;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        alarm(60);
        Outcome result;
        result.finished = true;
        for (int kind = psd::LOAD_ALL; kind <= psd::LOAD_THUMBNAIL; ++kind)
        {
            psd::Context* ctx = nullptr;
            result.status[kind] = psd::LoadByKind(&ctx, path.c_str(), psd::ELoadKind(kind));
            if (ctx && kind == psd::LOAD_HEADER)
                result.header = ctx->header;
            psd::Free(ctx);
        }
        const ssize_t written = write(fds[1], &result, sizeof result);
        _exit(written == ssize_t(sizeof result) ? 0 : 1);
    }
    close(fds[1]);
    Outcome received;
    const bool got = pid > 0 && read(fds[0], &received, sizeof received) == ssize_t(sizeof received);
    close(fds[0]);
    int wstatus = 0;
    if (pid > 0)
        waitpid(pid, &wstatus, 0);
    if (got && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0)
        outcome = received;
    return outcome;
}

struct Identified
{
    int width = 0, height = 0, depth = 0;
    std::string colorspace;
};

bool Identify(const std::string& path, Identified& out)
{
    std::istringstream in(
        psdtest::Run({"identify", "-ping", "-format", "%w %h %z %[colorspace]\n", path + "[0]"}));
    return bool(in >> out.width >> out.height >> out.depth >> out.colorspace);
}

std::string ColorspaceOfMode(int mode)
{
    switch (mode)
    {
    case psd::MODE_BITMAP:
    case psd::MODE_GRAYSCALE:
    case psd::MODE_DUOTONE:
        return "Gray";
    case psd::MODE_CMYK:
        return "CMYK";
    case psd::MODE_LAB:
        return "LAB";
    default:
        return "sRGB";
    }
}

TEST(PsdCorpus, EveryFileLoadsOrFailsCleanly)
{
    const auto files = CorpusFiles();
    ASSERT_GE(files.size(), 100u) << "the real files are expected in " CORVANE_FIXTURES_DIR "/psd";
    const bool haveIdentify = !psdtest::Run({"identify", "-version"}).empty();
    int compared = 0;
    for (const std::string& path : files)
    {
        const std::string name = std::filesystem::path(path).filename().string();
        const Outcome o = LoadInChild(path);
        ASSERT_TRUE(o.finished) << name << " crashed or hung";

        Identified id;
        const bool identified = haveIdentify && Identify(path, id);
        if (identified && id.depth == 32)
        {
            // 32-bit files are refused by their depth, in every kind.
            for (int status : o.status)
                EXPECT_EQ(status, psd::STATUS_BAD_DEPTH) << name;
            continue;
        }
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(o.status[kind], 0) << name << " kind " << kind;
        if (!identified)
            continue; // identify cannot read every file (for instance indexed ones)
        EXPECT_EQ(o.header.width, id.width) << name;
        EXPECT_EQ(o.header.height, id.height) << name;
        EXPECT_EQ(int(o.header.depth), id.depth) << name;
        if (o.header.mode != psd::MODE_MULTICHANNEL) // identify reports multichannel files as sRGB
        {
            EXPECT_EQ(ColorspaceOfMode(o.header.mode), id.colorspace) << name;
        }
        ++compared;
    }
    if (haveIdentify)
    {
        EXPECT_GE(compared, 100);
    }
}

} // namespace

namespace
{

int ChannelDifference(uint32_t a, uint32_t b, uint32_t mask)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        if (mask >> shift & 0xFF)
            worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return worst;
}

// Composites (the image data) against ImageMagick's first image of each file. Where ImageMagick
// reports a pixel transparent it gives its colour unmatted, so only opaque pixels compare colour.
// A channel the file names as an alpha channel is not the composite's transparency but its first
// alpha plane, which is compared with ImageMagick's alpha instead.
TEST(PsdCorpus, CompositesMatchImageMagick)
{
    CORVANE_NEEDS_TOOL(!psdtest::Run({"convert", "-version"}).empty(), "ImageMagick");
    // Files where ImageMagick's first image is not the stored composite, and why.
    const std::map<std::string, const char*> differ = {
        {"adjustment-fillers.psd", "ImageMagick draws the layers over the composite"},
        {"layer-name-emoji.psd", "ImageMagick draws the layers over the composite"},
        {"third-party-psds_cactus_top.psd",
         "a fourth channel no resource names is transparency; ImageMagick keeps "
         "it opaque"},
        {"cmyk-spot.psd", "the extra channels are spot colours; ImageMagick's alpha is opaque"},
        {"blend-modes_gray-blend-modes.psd",
         "ImageMagick clears the alpha of white pixels the alpha plane keeps"},
    };
    int compared = 0;
    for (const std::string& path : CorpusFiles())
    {
        const std::string name = std::filesystem::path(path).filename().string();
        if (differ.count(name))
            continue;
        psdtest::Loaded l;
        psdtest::LoadInto(l, path, psd::LOAD_MERGED);
        if (l.status != 0 || l.ctx->composite.Empty())
            continue;
        const psd::Context& ctx = *l.ctx;
        const psd::Header& h = ctx.header;
        // Without real merged data ImageMagick builds its picture from the layers; indexed files
        // it cannot read; 16-bit multichannel has no conversion (transparent by design).
        if ((ctx.resources.hasVersionInfo && !ctx.resources.hasRealMergedData) ||
            h.mode == psd::MODE_INDEXED || (h.mode == psd::MODE_MULTICHANNEL && h.depth == 16))
            continue;
        const std::string rgba = psdtest::Run({"convert", path + "[0]", "-depth", "8", "rgba:-"});
        const size_t pixels = size_t(h.width) * size_t(h.height);
        ASSERT_EQ(rgba.size(), pixels * 4) << name;
        const bool alphaPlane = ctx.colorChannelCount < int(h.channels) && !ctx.alphaChannels.Empty() &&
                                !ctx.alphaChannels[0].pixels.Empty();
        const int tolerance = h.mode == psd::MODE_CMYK ? 2 : 1; // CMYK formulas differ; 16 bits round
        int worstColor = 0, worstAlpha = 0;
        for (size_t i = 0; i < pixels; ++i)
        {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.data()) + 4 * i;
            const uint32_t expected =
                uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            const uint32_t ours = ctx.composite[i];
            if (p[3] == 255)
                worstColor = std::max(worstColor, ChannelDifference(ours, expected, 0xFFFFFF));
            const int alpha = alphaPlane ? ctx.alphaChannels[0].pixels[i] : int(ours >> 24);
            worstAlpha = std::max(worstAlpha, std::abs(alpha - int(p[3])));
        }
        EXPECT_LE(worstColor, tolerance) << name;
        EXPECT_LE(worstAlpha, 2) << name; // gray alpha rounds by 2 in places
        ++compared;
    }
    EXPECT_GE(compared, 90);
}

} // namespace
