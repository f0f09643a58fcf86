// The real program under a virtual X display: scripted input through the stand-in's test hook,
// and real X input through xdotool.
#include "GameRun.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace e2e;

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
    // The leak checker's scan at exit takes longer than the whole quit; other runs check for leaks.
    const GameRun run = Execute(Environment() + "ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=0 "
                                "CORVANE_APPKIT_SCRIPT='3 report; 3 key ctrl+q' " + Xvfb() +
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

// A session played through the real X server is written down as a script as it happens
// (CORVANE_APPKIT_RECORD); replayed, the script gives the same input, and what the game logs of it,
// in the same frames.
TEST(GameEndToEnd, ARecordedSessionReplaysInTheSameFrames)
{
    const std::string out = std::string(testing::TempDir()) + "corvane_recorded.txt";
    const std::string script = std::string(testing::TempDir()) + "corvane_recorded.script";
    std::remove(script.c_str());
    const GameRun session =
        Execute(Environment() + "CORVANE_TRACE_INPUT=1 CORVANE_APPKIT_FRAMES=1 CORVANE_APPKIT_RECORD=" + script +
                " " + Xvfb() + " sh " + CORVANE_E2E_DIR + "/xdotool_session.sh " + CORVANE_GAME_EXE + " " + out);
    SCOPED_TRACE(session.text);
    ASSERT_GE(Index(session, "exit=0"), 0);
    GameRun recorded;
    recorded.text = FileBytes(out);
    std::istringstream lines(recorded.text);
    for (std::string line; std::getline(lines, line);)
        recorded.lines.push_back(line);
    SCOPED_TRACE(recorded.text);
    const std::string steps = FileBytes(script);
    SCOPED_TRACE(steps);
    EXPECT_NE(steps.find(" press ctrl+#20;"), std::string::npos);

    const GameRun replay = Execute(Environment() + "CORVANE_TRACE_INPUT=1 CORVANE_APPKIT_FRAMES=1 CORVANE_APPKIT_SCRIPT=@" +
                                   script + " " + Xvfb() + " " + CORVANE_GAME_EXE);
    SCOPED_TRACE(replay.text);
    EXPECT_EQ(replay.exitCode, 0);
    // The input the game took, each in its frame.
    auto input = [](const GameRun& run)
    {
        std::vector<std::string> taken;
        for (const std::string& line : Framed(run))
        {
            const std::string text = line.substr(line.find('|') + 1);
            if (text.starts_with("Mouse") || text.starts_with("Key"))
                taken.push_back(line);
        }
        return taken;
    };
    const auto want = input(recorded);
    EXPECT_TRUE(std::any_of(want.begin(), want.end(),
                            [](const std::string& l) { return l.ends_with("|MouseDown(29 : 30, left)"); }));
    EXPECT_TRUE(std::any_of(want.begin(), want.end(),
                            [](const std::string& l) { return l.ends_with("|KeyChar('i')"); }));
    EXPECT_EQ(input(replay), want);
    EXPECT_GE(Index(replay, "log terminated"), 0);
}

} // namespace

namespace
{

namespace fs = std::filesystem;
using namespace e2e;

// A copy of the game's bundle whose data pack is made again from the demo's tree after the change,
// for runs on damaged data. The executable is a hard link, so the copy finds its own Resources.
std::string BundleWithDamagedData(const std::string& name, const std::function<void(const fs::path&)>& damage)
{
    const fs::path root = fs::path(testing::TempDir()) / ("corvane_bundle_" + name);
    fs::remove_all(root);
    const fs::path exe = root / "Contents" / "MacOS" / "Corvane";
    fs::create_directories(exe.parent_path());
    std::error_code linked;
    fs::create_hard_link(CORVANE_GAME_EXE, exe, linked);
    if (linked)
        fs::copy_file(CORVANE_GAME_EXE, exe);
    const fs::path resources = root / "Contents" / "Resources";
    fs::copy(CORVANE_DEMO_RESOURCES, resources, fs::copy_options::recursive);
    const fs::path tree = root / "pack";
    fs::copy(fs::path(CORVANE_DEMO_DIR) / "tree" / "data.dat", tree, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(tree))
        if (entry.path().extension() == ".psd")
            fs::remove(entry.path());
    damage(tree);
    const std::string pack = std::string(CORVANE_CVPACK) + " " + tree.string() + " " +
                             (resources / "data.dat.dat").string() + " > /dev/null";
    EXPECT_EQ(std::system(pack.c_str()), 0);
    return exe.string();
}

GameRun RunBundle(const std::string& exe, const std::string& script, const std::string& environment = "")
{
    return Execute(Environment() + environment + "CORVANE_APPKIT_SCRIPT='" + script + "' " + Xvfb() + " " + exe);
}

} // namespace

// Every start-up step the game cannot go on from ends it the same way: one line, status 1.
TEST(GameEndToEnd, ADamagedMenuFontEndsTheStartAsAMissingCursorDoes)
{
    const struct
    {
        const char* what;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"menu font cut short", [](const fs::path& tree) { fs::resize_file(tree / "fonts" / "Arial36.fnt", 2000); }},
        {"cursor picture missing",
         [](const fs::path& tree) {
             for (const auto& entry : fs::directory_iterator(tree / "images"))
                 if (entry.path().filename().string().starts_with("cursor_arrow"))
                     fs::remove(entry.path());
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GameRun run = RunBundle(BundleWithDamagedData("startup", c.damage), "20 report; 30 quit");
        SCOPED_TRACE(run.text);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(Matching(run, "Start-up failed (code 1), quitting").size(), 1u);
        EXPECT_TRUE(Matching(run, "appkit: t=20").empty()) << "the game did not run on";
    }
}

// Two copies of the game on one player folder: the second ends at once and touches nothing; the
// first plays on and saves.
TEST(GameEndToEnd, ASecondCopyOnOnePlayerFolderEnds)
{
    const fs::path data = fs::path(testing::TempDir()) / "corvane_two_copies";
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string first = (data / "first.log").string();
    // The first copy runs on the real clock, long enough that a second copy started on a busy machine
    // still finds it there.
    const std::string command = Environment() + "XDG_DATA_HOME=" + data.string() +
                                " CORVANE_APPKIT_PACE=real CORVANE_APPKIT_SCRIPT='0.5 report; 40 quit' " + Xvfb() + " " +
                                CORVANE_GAME_EXE + " > " + first + " 2>&1";
    FILE* running = popen(command.c_str(), "r");
    ASSERT_NE(running, nullptr);
    // Waits for the first copy's own report line, never for a time.
    bool up = false;
    for (int i = 0; i < 600 && !up; ++i)
    {
        std::ifstream log(first);
        std::stringstream text;
        text << log.rdbuf();
        up = text.str().find("appkit: t=0.5") != std::string::npos;
        if (!up)
            usleep(50000);
    }
    ASSERT_TRUE(up) << "the first copy did not start";
    const fs::path store = data / "Hollin" / "VM" / "profiles.xml";
    const bool storeBefore = fs::exists(store);
    const GameRun second = Execute(Environment() + "XDG_DATA_HOME=" + data.string() +
                                   " CORVANE_APPKIT_SCRIPT='2 quit' " + Xvfb() + " " + CORVANE_GAME_EXE);
    SCOPED_TRACE(second.text);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(Matching(second, "The game is already running on this player data").size(), 1u);
    EXPECT_EQ(fs::exists(store), storeBefore) << "the second copy wrote nothing";
    const int status = pclose(running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(store)) << "the first copy saved at its end";
}
