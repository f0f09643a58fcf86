// A scripted cold start on an idle machine and beside one busy process per core: it runs alone
// (RUN_SERIAL), so that its load slows no other test against its time limit.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace e2e;

// One plain busy loop per core, for as long as the object lives (two minutes at most, should the
// test die first).
class BusyMachine
{
public:
    BusyMachine()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
        {
            const pid_t pid = fork();
            if (pid == 0)
            {
                alarm(120);
                volatile unsigned long n = 0;
                for (;;)
                    n = n + 1;
            }
            if (pid > 0)
                m_children.push_back(pid);
        }
    }
    ~BusyMachine()
    {
        for (pid_t pid : m_children)
            kill(pid, SIGKILL);
        for (pid_t pid : m_children)
            waitpid(pid, nullptr, 0);
    }
    size_t count() const { return m_children.size(); }

private:
    std::vector<pid_t> m_children;
};

// A scripted run is a function of its script and its files: the cold start (the logos, the intro
// video with its sound, the menu's fade and music) logs the same lines in the same frames and draws
// the same pictures whether the machine is idle or every core is busy with something else.
TEST(GameEndToEnd, AColdStartIsTheSameOnABusyMachine)
{
    const std::vector<double> shots = {0.5, 2.5, 5.0, 9.0, 11.2, 12.0};
    auto play = [&](const std::string& folder)
    {
        std::string script;
        for (size_t i = 0; i < shots.size(); ++i)
            script += std::to_string(shots[i]) + " shot " + folder + "shot" + std::to_string(i) + ".png; ";
        script += "6 report; 12.5 report; 12.6 key ctrl+q";
        return RunScripted(script, "CORVANE_APPKIT_FRAMES=1 CORVANE_TRACE_SOUND=1 CORVANE_TRACE_ACTIONS=1 ");
    };
    const std::string idleDir = std::string(testing::TempDir()) + "corvane_idle_";
    const std::string busyDir = std::string(testing::TempDir()) + "corvane_busy_";
    const GameRun idle = play(idleDir);
    GameRun busy;
    double load = 0;
    {
        BusyMachine machine;
        ASSERT_GT(machine.count(), 0u);
        busy = play(busyDir);
        getloadavg(&load, 1);
    }
    std::printf("load average after the busy run: %.1f\n", load);
    SCOPED_TRACE(idle.text);
    SCOPED_TRACE(busy.text);
    EXPECT_EQ(idle.exitCode, 0);
    EXPECT_EQ(busy.exitCode, 0);
    // The cross-promotion library logs from its worker thread too, and its start names the device's
    // random identifier: its lines only have to be there, in either run.
    const auto withoutLibrary = [](std::vector<std::string> lines) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.ends_with("|[tidelink] active(true)"); }),
                  1);
        std::erase_if(lines, [](const std::string& l) { return l.find("|[tidelink] ") != std::string::npos; });
        return lines;
    };
    const auto idleLines = withoutLibrary(Framed(idle, idleDir));
    const auto busyLines = withoutLibrary(Framed(busy, busyDir));
    // The run went through the whole start: the intro's end brought the menu with its music.
    EXPECT_GE(std::count_if(idleLines.begin(), idleLines.end(),
                            [](const std::string& l) { return l.find("|music play") != std::string::npos; }),
              1);
    EXPECT_EQ(idleLines, busyLines);
    for (size_t i = 0; i < shots.size(); ++i)
    {
        SCOPED_TRACE("shot at " + std::to_string(shots[i]) + " s");
        const std::string a = FileBytes(idleDir + "shot" + std::to_string(i) + ".png");
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == FileBytes(busyDir + "shot" + std::to_string(i) + ".png"));
    }
}

} // namespace
