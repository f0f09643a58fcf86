#pragma once

// Runs of the real program under a virtual X display, and what they printed.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e
{

struct GameRun
{
    std::vector<std::string> lines;
    // When each line was read, in seconds of the steady clock.
    std::vector<double> readAt;
    int exitCode = -1;
    std::string text;
};

inline double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A private 1920 x 1080 virtual display for the command.
inline std::string Xvfb()
{
    return std::string("sh ") + CORVANE_E2E_DIR + "/with_xvfb.sh";
}

// The caller's XDG folders are dropped so that with_xvfb.sh gives the game private ones: a test run
// never touches a developer's real player data. The sanitizer's own tracking of thread-local blocks
// of libraries loaded at run time (the GL driver's) can hand the leak checker a bogus range, which
// crashes it at exit: the game's runs go without that tracking. The library's web pages are
// recorded, not shown, as in the playthrough: a real web view is no part of what these runs check.
inline std::string Environment()
{
    return std::string("env -u XDG_DATA_HOME -u XDG_CACHE_HOME ASAN_OPTIONS=intercept_tls_get_addr=0 "
                       "LSAN_OPTIONS=suppressions=") +
           CORVANE_E2E_DIR + "/lsan.supp SDL_AUDIODRIVER=dummy CORVANE_WEBVIEW=headless ";
}

inline GameRun Execute(const std::string& command)
{
    GameRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    std::string line;
    while (fgets(buffer, sizeof(buffer), pipe))
    {
        run.text += buffer;
        line += buffer;
        if (line.ends_with('\n'))
        {
            line.pop_back();
            run.lines.push_back(line);
            run.readAt.push_back(Now());
            line.clear();
        }
    }
    if (!line.empty())
    {
        run.lines.push_back(line);
        run.readAt.push_back(Now());
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline GameRun RunScripted(const std::string& script, const std::string& environment = "")
{
    return Execute(Environment() + environment + "CORVANE_TRACE_INPUT=1 CORVANE_APPKIT_SCRIPT='" + script +
                   "' " + Xvfb() + " " + CORVANE_GAME_EXE);
}

// Lines that start with the prefix (and end with the suffix).
inline std::vector<std::string> Matching(const GameRun& run, const std::string& prefix,
                                  const std::string& suffix = "")
{
    std::vector<std::string> found;
    for (const auto& line : run.lines)
    {
        if (line.starts_with(prefix) && line.ends_with(suffix))
            found.push_back(line);
    }
    return found;
}

inline long Index(const GameRun& run, const std::string& line)
{
    auto it = std::find(run.lines.begin(), run.lines.end(), line);
    return it == run.lines.end() ? -1 : static_cast<long>(it - run.lines.begin());
}

inline std::string Field(const std::string& report, const std::string& name)
{
    const size_t start = report.find(" " + name + "=");
    if (start == std::string::npos)
        return {};
    const size_t value = start + name.size() + 2;
    return report.substr(value, report.find(' ', value) - value);
}

// Each line with the count of frames before it ("N|line", from the marks of CORVANE_APPKIT_FRAMES=1),
// blank lines left out; every occurrence of `folder` reads "DIR", so runs with folders of their own compare.
inline std::vector<std::string> Framed(const GameRun& run, const std::string& folder = "")
{
    std::vector<std::string> out;
    std::string frame = "0";
    for (std::string line : run.lines)
    {
        if (line.starts_with("appkit: frame "))
        {
            frame = line.substr(14);
            continue;
        }
        if (line.empty())
            continue;
        for (size_t at; !folder.empty() && (at = line.find(folder)) != std::string::npos;)
            line.replace(at, folder.size(), "DIR");
        out.push_back(frame + "|" + line);
    }
    return out;
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace e2e
