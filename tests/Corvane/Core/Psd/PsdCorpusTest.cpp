// Every layered image file made by image editors must load or fail with a status, never crash or
// hang; the header must agree with ImageMagick's identify, used only as a black-box oracle.
#include "PsdTestUtil.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Runs a program without a shell and returns its standard output; empty when it cannot run.
std::string Capture(std::vector<std::string> args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while (spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(fds[0]);
    if (spawned == 0)
        waitpid(pid, nullptr, 0);
    return out;
}

struct Identified
{
    int width = 0, height = 0, depth = 0;
    std::string colorspace;
};

bool Identify(const std::string& path, Identified& out)
{
    std::istringstream in(
        Capture({"identify", "-ping", "-format", "%w %h %z %[colorspace]\n", path + "[0]"}));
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
    const bool haveIdentify = !Capture({"identify", "-version"}).empty();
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
