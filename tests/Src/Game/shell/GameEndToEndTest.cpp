// The real program under a virtual X display: scripted input through the stand-in's test hook,
// and real X input through xdotool.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct GameRun
{
    std::vector<std::string> lines;
    // When each line was read, in seconds of the steady clock.
    std::vector<double> readAt;
    int exitCode = -1;
    std::string text;
};

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A private 1920 x 1080 virtual display for the command.
std::string Xvfb()
{
    return std::string("sh ") + CORVANE_E2E_DIR + "/with_xvfb.sh";
}

// The caller's XDG folders are dropped so that with_xvfb.sh gives the game private ones: a test run
// never touches a developer's real player data. The sanitizer's own tracking of thread-local blocks
// of libraries loaded at run time (the GL driver's) can hand the leak checker a bogus range, which
// crashes it at exit: the game's runs go without that tracking.
std::string Environment()
{
    return std::string("env -u XDG_DATA_HOME -u XDG_CACHE_HOME ASAN_OPTIONS=intercept_tls_get_addr=0 "
                       "LSAN_OPTIONS=suppressions=") +
           CORVANE_E2E_DIR + "/lsan.supp SDL_AUDIODRIVER=dummy ";
}

GameRun Execute(const std::string& command)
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

GameRun RunScripted(const std::string& script, const std::string& environment = "")
{
    return Execute(Environment() + environment + "CORVANE_TRACE_INPUT=1 CORVANE_APPKIT_SCRIPT='" + script +
                   "' " + Xvfb() + " " + CORVANE_GAME_EXE);
}

// Lines that start with the prefix (and end with the suffix).
std::vector<std::string> Matching(const GameRun& run, const std::string& prefix,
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

long Index(const GameRun& run, const std::string& line)
{
    auto it = std::find(run.lines.begin(), run.lines.end(), line);
    return it == run.lines.end() ? -1 : static_cast<long>(it - run.lines.begin());
}

std::string Field(const std::string& report, const std::string& name)
{
    const size_t start = report.find(" " + name + "=");
    if (start == std::string::npos)
        return {};
    const size_t value = start + name.size() + 2;
    return report.substr(value, report.find(' ', value) - value);
}

TEST(GameEndToEnd, ScriptedSessionRunsUpdatesTakesInputSwitchesScreenModeAndQuits)
{
    const GameRun run =
        RunScripted("1.005 report; 2.005 report; 2.1 click 100 10; 2.2 type hi; 2.3 wheel 1.25;"
                    "2.5 report; 3 key ctrl+f; 3.5 report; 4 key ctrl+f; 4.5 report; 5 key ctrl+q");
    SCOPED_TRACE(run.text);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Matching(run, "Data path: /", "/Corvane.app/Contents/Resources/").size(), 1u);

    const auto reports = Matching(run, "appkit: t=");
    ASSERT_EQ(reports.size(), 5u);
    // Sixty updates in each simulated second.
    EXPECT_EQ(std::stoi(Field(reports[1], "updates")) - std::stoi(Field(reports[0], "updates")), 60);
    EXPECT_EQ(Field(reports[0], "windows"), "1");
    // A window of the wide logical screen, centred on the 1920 x 1080 screen.
    EXPECT_EQ(Field(reports[0], "content"), "1366x768");
    EXPECT_EQ(Field(reports[0], "frame"), "277,156,1366,768");
    EXPECT_EQ(Field(reports[2], "fullscreen"), "0");
    EXPECT_EQ(Field(reports[3], "fullscreen"), "1");
    EXPECT_EQ(Field(reports[3], "frame"), "0,0,1920,1080");
    EXPECT_EQ(Field(reports[4], "fullscreen"), "0");
    EXPECT_EQ(Field(reports[4], "frame"), "277,156,1366,768");

    // The click in logical units: the logical screen starts 171 pixels into the wide window.
    // Typing gives down, character, up per key; the shortcut keys never reach the game.
    const long down = Index(run, "MouseDown(-71 : 10, left)");
    EXPECT_GE(down, 0);
    EXPECT_GT(Index(run, "MouseUp(-71 : 10, left)"), down);
    EXPECT_EQ(Matching(run, "Key").size(), 6u);
    const long h = Index(run, "KeyChar('h')");
    const long i = Index(run, "KeyChar('i')");
    ASSERT_GT(h, 0);
    ASSERT_GT(i, h);
    EXPECT_EQ(run.lines[h - 2], "KeyDown('')");
    EXPECT_EQ(run.lines[h + 2], "KeyUp('')");
    EXPECT_EQ(run.lines[i - 2], "KeyDown('')");
    EXPECT_GE(Index(run, "MouseWheel(0 : 0, 125 units)"), 0);
    EXPECT_EQ(Matching(run, "SwitchWindowMode(false)").size(), 1u);
    EXPECT_EQ(Matching(run, "SwitchWindowMode(true)").size(), 1u);
    // Where the logical screen lies: at start-up and after each switch.
    EXPECT_EQ(Matching(run, "Screen layout: ").size(), 3u);
    EXPECT_EQ(Matching(run, "Screen layout: content 1366x768 picture 171,0,1024,768").size(), 2u);
    // Full screen the picture goes through the target, 1365 logical columns onto 1920 pixels.
    EXPECT_EQ(Matching(run, "Screen layout: content 1920x1080 picture 240,0,1440,1080").size(), 1u);

    // At exit the game (with its window) goes before the main log, whose footer ends the output.
    const long destroyed = Index(run, "appkit: window destroyed");
    const long terminated = Index(run, "log terminated");
    EXPECT_GT(destroyed, Index(run, reports[4]));
    EXPECT_GT(terminated, destroyed);
    EXPECT_EQ(run.text.find("Sanitizer"), std::string::npos);
}

// Ctrl+Q ends the program at once: nothing waits between the key and the end of the game's own
// teardown, which the log's footer closes. What follows is the process's exit, whose time under the
// sanitizer (unmapping its shadow memory) swings with the machine's load: it is only guarded against
// a hang. What the run took is printed.
TEST(GameEndToEnd, AQuitEndsTheProgramAtOnce)
{
    const GameRun run = Execute(Environment() + "CORVANE_APPKIT_SCRIPT='3 report; 3 key ctrl+q' " + Xvfb() +
                                " sh -c '\"$0\"; echo \"game ended $?\"' " + CORVANE_GAME_EXE);
    SCOPED_TRACE(run.text);
    const auto reports = Matching(run, "appkit: t=3.000 ");
    ASSERT_EQ(reports.size(), 1u);
    const long step = Index(run, reports[0]);
    const long terminated = Index(run, "log terminated");
    const long ended = Index(run, "game ended 0");
    ASSERT_GE(step, 0);
    ASSERT_GT(terminated, step);
    ASSERT_GT(ended, terminated);
    const double toLogEnd = run.readAt[size_t(terminated)] - run.readAt[size_t(step)];
    const double toExit = run.readAt[size_t(ended)] - run.readAt[size_t(step)];
    std::printf("quit: the log ends %.3f s and the process %.3f s after the Ctrl+Q step\n", toLogEnd, toExit);
    RecordProperty("quit_to_log_end_ms", int(toLogEnd * 1000));
    RecordProperty("quit_to_exit_ms", int(toExit * 1000));
    EXPECT_LT(toLogEnd, 1.0);
    EXPECT_LT(toExit, 15.0);
}

// Paced by the real clock, simulated time does not run ahead of it and keeps its sixty updates a second.
TEST(GameEndToEnd, APacedScriptTakesAtLeastItsRealTime)
{
    const auto start = std::chrono::steady_clock::now();
    const GameRun run = RunScripted("0.5 report; 2.5 report; 3 key ctrl+q", "CORVANE_APPKIT_PACE=real ");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SCOPED_TRACE(run.text);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_GE(took, 3.0);
    const auto reports = Matching(run, "appkit: t=");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(std::stoi(Field(reports[1], "updates")) - std::stoi(Field(reports[0], "updates")), 120);
}

TEST(GameEndToEnd, ShotsWriteTheNextFrameOrReportFailure)
{
    const std::string dir = testing::TempDir();
    const std::string written = dir + "corvane_shot.png";
    std::remove(written.c_str());
    // One into a missing folder; one replaced by the next before any frame came.
    const GameRun run = RunScripted("1 shot " + dir + "no/such/folder/a.png; 1.5 shot " + dir +
                                    "corvane_replaced.png; 1.5 shot " + written + "; 2 key ctrl+q");
    SCOPED_TRACE(run.text);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_GE(Index(run, "appkit: shot " + dir + "no/such/folder/a.png failed"), 0);
    EXPECT_GE(Index(run, "appkit: shot " + dir + "corvane_replaced.png failed"), 0);
    EXPECT_GE(Index(run, "appkit: shot " + written + " 1366x768"), 0);
    std::ifstream png(written, std::ios::binary);
    char signature[8] = {};
    png.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(GameEndToEnd, ClosingTheWindowEndsTheProgram)
{
    const GameRun run = RunScripted("0.5 close; 0.6 report; 30 report");
    SCOPED_TRACE(run.text);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Matching(run, "appkit: t=").empty());
    EXPECT_GE(Index(run, "log terminated"), 0);
}

TEST(GameEndToEnd, RealXInputReachesTheGame)
{
    const std::string out = std::string(testing::TempDir()) + "corvane_xdotool.txt";
    const GameRun session = Execute(Environment() + "CORVANE_TRACE_INPUT=1 " + Xvfb() + " sh " +
                                    CORVANE_E2E_DIR + "/xdotool_session.sh " + CORVANE_GAME_EXE + " " + out);
    SCOPED_TRACE(session.text);
    EXPECT_EQ(Matching(session, "exit=").size(), 1u);
    EXPECT_GE(Index(session, "exit=0"), 0);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    GameRun game;
    game.text = text.str();
    std::istringstream lines(game.text);
    for (std::string line; std::getline(lines, line);)
        game.lines.push_back(line);
    SCOPED_TRACE(game.text);
    EXPECT_GE(Index(game, "MouseDown(29 : 30, left)"), 0);
    const long h = Index(game, "KeyChar('h')");
    EXPECT_GT(h, 0);
    EXPECT_GT(Index(game, "KeyChar('i')"), h);
    EXPECT_GE(Index(game, "log terminated"), 0);
}

} // namespace
