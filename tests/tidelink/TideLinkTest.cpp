// Starting and stopping the library through its entry points: options, the disk-space warning, the
// device identifier, the start-up events, and the activity calls.
#include "TidelinkFolders.h"

#include "tidelink/EventLog.h"
#include "tidelink/Scores.h"
#include "tidelink/TideLink.h"
#include "tidelink/UpdateService.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDWindow.h"

#include "Support/LoopbackHttp.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{

using namespace tidelink;

// Counts the life-cycle calls and keeps the events in the order they came. It is a member of the
// fixture, so its counts carry on across several starts within one test.
struct SRecorder final : IContextListener
{
    std::vector<std::string> events; // name, and the first argument after a "|"
    int firstRuns = 0;
    int resumes = 0;
    int suspends = 0;
    int shutdowns = 0;
    const char* GetName() override { return "recorder"; }
    void OnFirstRun() override { ++firstRuns; }
    void OnResume() override { ++resumes; }
    void OnSuspend() override { ++suspends; }
    void OnShutdown() override { ++shutdowns; }
    void OnEvent(const char* name, const TEventArg* args, int count) override
    {
        // Takes the second element of the first argument, its value, so a resume is stored as
        // "active|true". An event without arguments is stored as its bare name.
        events.push_back(count > 0 ? std::string(name) + "|" + args[0][1] : std::string(name));
    }
    int Count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
};

struct SBox
{
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

// Global because the alert hook is a plain function pointer and has no object to record into.
std::vector<SBox> g_boxes;

std::string Chars(const KDString* text)
{
    KDsize length = 0;
    const KDchar* chars = kdStringChars(text, &length);
    // Copies by length, not up to a zero byte; a string without characters becomes an empty one.
    return chars ? std::string(chars, length) : std::string();
}
// One tebibyte, far above the warning limit, so tests that are not about disk space see no box.
KDint64 g_freeSpace = KDint64(1) << 40;

// Stands in for the alert and returns at once, so a start that warns does not wait for somebody to
// press a button.
KDint RecordBox(const KDString* title, const KDString* message, const KDString* const* buttons, KDint count)
{
    SBox box{Chars(title), Chars(message), {}};
    for (KDint i = 0; i < count; ++i)
        box.buttons.push_back(Chars(buttons[i]));
    g_boxes.push_back(box);
    return 0;
}

KDint64 AnswerFreeSpace(const KDchar*)
{
    return g_freeSpace;
}

class TideLinkTest : public TidelinkFolders
{
protected:
    void SetUp() override
    {
        TidelinkFolders::SetUp();
        // Kept so that TearDown() can put the alert back. Both hooks must be in place before a
        // test starts the library, because the disk-space check runs during the start.
        m_alert = kd::g_runAlert;
        kd::g_runAlert = RecordBox;
        g_queryFreeSpace = AnswerFreeSpace;
        g_freeSpace = KDint64(1) << 40;
        g_boxes.clear();
    }

    void TearDown() override
    {
        // A test may end early on a failed assertion with the library still running. It is stopped
        // while the recorder and the hooks are still in place, and only then are these taken away.
        if (IsInitialized())
            Shutdown();
        RemoveContextListener(&recorder);
        kd::g_runAlert = m_alert;
        g_queryFreeSpace = kdGetFree;
        for (const char* name : {"TIDELINK_OPTION_TEST", "KD_LOCALE"})
            unsetenv(name);
        TidelinkFolders::TearDown();
    }

    // Starts the library with the recorder listening from the very first event.
    bool Start(std::vector<const char*> options = {})
    {
        // Has to come before Initialize(), or the start-up events would be missed. It is repeated
        // for each start because Shutdown() empties the list of listeners.
        AddContextListener(&recorder);
        // The options are passed without a count, so the null at the end is what marks where they
        // stop.
        options.push_back(nullptr);
        return Initialize("com.example.game", options.data());
    }

    // Zip archives in the application folder, each holding one file "<name>.txt".
    void WriteArchives(std::initializer_list<const char*> names)
    {
        // Builds the description that the fixture script reads. The list starts as "[", so a size
        // above one means an entry is already there and a comma is due. For extra.zip the entry
        // holds one file, extra.zip.txt, with the text "in extra.zip".
        std::string list = "[";
        for (const char* name : names)
            list += std::string(list.size() > 1 ? "," : "") + R"({"kind": "zip", "name": ")" + name +
                    R"(", "entries": [[")" + name + R"(.txt", "in )" + name + R"("]]})";
        list += "]";
        WriteFile(root() + "/list.json", list);
        const std::string command = "python3 " CORVANE_SOURCE_DIR "/tests/Support/archive_fixtures.py " + appPath() +
                                    " " + root() + "/list.json";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string Uuid() const
    {
        const std::string settings = Slurp(DataFile("tidelink.cfg"));
        const auto at = settings.find("uuid=");
        // Skips the five characters of "uuid=" and takes the rest of the line. Without a line feed
        // the length becomes huge and substr() stops at the end of the text. A missing key gives
        // an empty string.
        return at == std::string::npos ? std::string() : settings.substr(at + 5, settings.find('\n', at) - at - 5);
    }

    // The report bodies the server was posted, by count.
    static int Reports(const LoopbackHttp& server)
    {
        // Adds each comparison as 0 or 1. Only posts to the report address count, so other
        // requests to the same server do not disturb the number.
        int count = 0;
        for (const std::string& line : server.requests())
            count += line.find("\"POST\", \"path\": \"/v1/service/report.php") != std::string::npos;
        return count;
    }

    SRecorder recorder;

private:
    KDint (*m_alert)(const KDString*, const KDString*, const KDString* const*, KDint) = nullptr;
};

// ---- Initialize

TEST_F(TideLinkTest, OptionsGoToTheEnvironmentOrAreMountedAsArchives)
{
    // The second archive is named like a setting on purpose, to show that an equals sign alone
    // does not make an option a variable.
    WriteArchives({"extra.zip", "A-B=1"});
    // KD_LOCALE=de_DE sets a variable, but A-B=1 is mounted, since a name with a hyphen is not
    // taken for one. Only the first equals sign splits, so TIDELINK_OPTION_TEST=x=y has the value
    // "x=y". An option with nothing before the sign does neither.
    struct Row
    {
        std::vector<const char*> options;
        std::vector<std::string> mounted;
        const char* variable; // set by the options, or null
        const char* value;
    } const rows[] = {
        {{"KD_LOCALE=de_DE", "extra.zip"}, {"extra.zip"}, "KD_LOCALE", "de_DE"},
        {{"A-B=1"}, {"A-B=1"}, nullptr, nullptr},
        {{"TIDELINK_OPTION_TEST=x=y", "A-B=1", "extra.zip"}, {"A-B=1", "extra.zip"}, "TIDELINK_OPTION_TEST", "x=y"},
        {{"=x"}, {}, nullptr, nullptr},
        {{}, {}, nullptr, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.options.empty() ? "(none)" : row.options[0]);
        // Drops the locale remembered from an earlier row or test before the next start.
        kd::ForgetLocale();
        ASSERT_TRUE(Start(row.options));
        std::vector<std::string> mounted;
        for (KDMount* mount : Context().mounts)
            mounted.push_back(mount->root);
        // The order is compared too: archives are mounted as the options list them, with the
        // variables left out.
        EXPECT_EQ(mounted, row.mounted);
        for (const std::string& name : row.mounted)
            EXPECT_EQ(ReadAll((name + ".txt").c_str()), "in " + name);
        if (row.variable)
        {
            EXPECT_STREQ(kdGetenv(row.variable), row.value);
        }
        EXPECT_EQ(kdGetenv("A-B"), nullptr);
        Shutdown();
        EXPECT_TRUE(Context().mounts.empty());
        // Shutdown() has just run, so the layer is started again by hand for the read that
        // follows.
        kdInitialize();
        EXPECT_EQ(ReadAll("extra.zip.txt"), "(none)") << "unmounted with the library";
    }
    kd::ForgetLocale();
    unsetenv("KD_LOCALE");
}

TEST_F(TideLinkTest, TheLocaleOptionReachesTheStartEvent)
{
    kd::ForgetLocale();
    ASSERT_TRUE(Start({"KD_LOCALE=de_DE"}));
    Drain(*Context().worker); // the start's report has moved the log on
    // The older part of the log is put first, so the joined text reads in the order it was written
    // and the search works whichever file holds the line.
    const std::string log = Slurp(DataFile("tidelink.log.0")) + Slurp(DataFile("tidelink.log"));
    // The start and the end of the entry are searched separately, because the text between
    // identifier and locale is not fixed here.
    EXPECT_NE(log.find("ini('com.example.game', '" + Uuid() + "', '"), std::string::npos) << log;
    EXPECT_NE(log.find("', 'de_DE')\n"), std::string::npos) << log;
    Shutdown();
    kd::ForgetLocale();
}

TEST_F(TideLinkTest, AnArchiveThatDoesNotMountLeavesTheLibraryStoppedAndRefusingEveryCall)
{
    WriteArchives({"extra.zip"});
    ::testing::internal::CaptureStderr();
    // The good archive comes first, so it is already mounted when the second one fails and has to
    // be undone.
    EXPECT_FALSE(Start({"extra.zip", "missing.zip"}));
    const std::string startLog = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(startLog.find("[tidelink] error: can't mount missing.zip"), std::string::npos) << startLog;
    EXPECT_FALSE(IsInitialized());
    EXPECT_TRUE(Context().mounts.empty()) << "what was mounted went again";
    EXPECT_EQ(Context().worker, nullptr);
    EXPECT_EQ(Context().mainSite, nullptr);

    ::testing::internal::CaptureStderr();
    Resume();
    Suspend();
    // Each call has its own way to say no: -3, -1, 0 or null. Callers depend on these values, so
    // they are checked one by one.
    EXPECT_EQ(TellAFriend(), -3);
    EXPECT_EQ(SignUp(), -1);
    EXPECT_EQ(GetReleaseDate("com.example.game"), 0);
    EXPECT_EQ(CreateLeaderBoard("game", "lobby"), nullptr);
    EXPECT_EQ(CreateUpdateService("site", ""), nullptr);
    Shutdown();
    const std::string log = ::testing::internal::GetCapturedStderr();
    size_t refused = 0;
    // Stepping one character past each match makes the next search find a new one instead of the
    // same again.
    for (size_t at = 0; (at = log.find("uninitialized context in ", at)) != std::string::npos; ++at)
        ++refused;
    // One line for each of the eight calls above: Resume, Suspend, TellAFriend, SignUp,
    // GetReleaseDate, the two factories and Shutdown.
    EXPECT_EQ(refused, 8u) << log;
    // The recorder was listening before the start, so an empty list shows that the failed start
    // announced nothing either.
    EXPECT_EQ(recorder.events, std::vector<std::string>{});
    kdInitialize();
    EXPECT_EQ(ReadAll("extra.zip.txt"), "(none)");

    // A later start with archives that mount works as a first one would.
    EXPECT_TRUE(Start({"extra.zip"}));
    EXPECT_EQ(ReadAll("extra.zip.txt"), "in extra.zip");
}

TEST_F(TideLinkTest, LowDiskSpaceWarnsBelowTenMebibytesAndTheStartGoesOn)
{
    // Ten mebibytes are 10 * 1024 * 1024 = 10485760 bytes. Exactly that much gives no warning, one
    // byte less does, and so does a negative answer.
    const struct
    {
        KDint64 free;
        bool warned;
    } rows[] = {{10485760, false}, {10485759, true}, {0, true}, {-1, true}, {KDint64(1) << 40, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.free);
        g_freeSpace = row.free;
        g_boxes.clear();
        ASSERT_TRUE(Start());
        ASSERT_EQ(g_boxes.size(), row.warned ? 1u : 0u);
        if (row.warned)
        {
            EXPECT_EQ(g_boxes[0].title, "Warning");
            EXPECT_EQ(g_boxes[0].message, "You're running low on disk space");
            EXPECT_EQ(g_boxes[0].buttons, std::vector<std::string>{"OK"});
        }
        // The warning only informs: the library is active after every row, warned or not.
        EXPECT_TRUE(Context().active);
        Shutdown();
    }
}

TEST_F(TideLinkTest, TheFirstStartWritesADeviceIdentifierThatLaterStartsKeep)
{
    ASSERT_TRUE(Start());
    const std::string uuid = Uuid();
    EXPECT_TRUE(HasForm(uuid, kUuidForm)) << uuid;
    EXPECT_STREQ(Context().ids[kIdDevice], uuid.c_str()) << "no platform identifier on this machine";
    EXPECT_EQ(recorder.firstRuns, 1);
    Shutdown();
    EXPECT_EQ(recorder.shutdowns, 1);

    ASSERT_TRUE(Start());
    EXPECT_EQ(Uuid(), uuid);
    // The recorder is the same for both starts, so a count still at 1 means that OnFirstRun() was
    // not called again.
    EXPECT_EQ(recorder.firstRuns, 1) << "a second start is no first run";
    Shutdown();

    // A broken settings file loses its identifier only: a new one is written.
    WriteFile(DataFile("tidelink.cfg"), std::string("\x01\x02uuid\n", 7));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(HasForm(Uuid(), kUuidForm));
    EXPECT_NE(Uuid(), uuid);
}

TEST_F(TideLinkTest, StartEventsComeInOrderAndTheLibraryEndsActive)
{
    ASSERT_TRUE(Start());
    std::vector<std::string> names;
    for (const std::string& event : recorder.events)
    {
        // Reduces events to their names and merges equal neighbours, so "rev|a" followed by
        // "rev|b" gives a single "rev". The test fixes the order of the stages and not how many
        // events each one sends.
        const std::string name = event.substr(0, event.find('|'));
        if (names.empty() || names.back() != name)
            names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ini", "iam", "rev", "active"}));
    EXPECT_EQ(recorder.events.front(), "ini|com.example.game");
    EXPECT_EQ(recorder.events[1], "iam|0x33000");
    EXPECT_EQ(recorder.events.back(), "active|true");
    EXPECT_EQ(recorder.resumes, 1);
    EXPECT_TRUE(Context().active);
    EXPECT_NE(Context().mainSite, nullptr);
    // The start's report may move the log to another file, so the worker has to finish before both
    // files are read.
    Drain(*Context().worker);
    const std::string log = Slurp(DataFile("tidelink.log.0")) + Slurp(DataFile("tidelink.log"));
    EXPECT_NE(log.find("iam(0x33000, '(May 30 2013 15:48:36) KD v"), std::string::npos) << log;

    // A second start while started is refused and changes nothing.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Initialize("other", nullptr));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("already initialized"), std::string::npos);
    // The game identifier would read "other" if the refused start had stored its arguments before
    // checking.
    EXPECT_STREQ(Context().ids[kIdGame], "com.example.game");
}

// ---- Life cycle

TEST_F(TideLinkTest, ResumeAndSuspendOnlyActWhenTheyChangeTheState)
{
    LoopbackHttp server(R"({"/v1/service/report.php": {"json": {"token": "t-1"}}})");
    ASSERT_TRUE(server.running());
    setenv("TIDELINK_SERVICE_URL", server.url("/v1/").c_str(), 1);
    ASSERT_TRUE(Start());
    // The start has already made the library active, so this call must add neither an event nor a
    // callback.
    Resume();
    EXPECT_EQ(recorder.Count("active|true"), 1);
    EXPECT_EQ(recorder.resumes, 1);
    // Lets the start's own report arrive first; otherwise it could be counted as the report of the
    // suspension.
    Drain(*Context().worker);
    const int reports = Reports(server);

    Suspend();
    // The second call finds the library suspended already and must send no event, callback or
    // report.
    Suspend();
    Drain(*Context().worker);
    EXPECT_EQ(Reports(server), reports + 1) << "a report for the one suspension";
    EXPECT_EQ(recorder.Count("active|false"), 1);
    EXPECT_EQ(recorder.suspends, 1);
    EXPECT_FALSE(Context().active);
    EXPECT_GT(Context().suspendTime, 0);

    Resume();
    EXPECT_EQ(recorder.Count("active|true"), 2);
    EXPECT_EQ(recorder.resumes, 2);
    Shutdown();
    // One comes from the suspension above and one from Shutdown(), which ran while the library was
    // active again.
    EXPECT_EQ(recorder.Count("active|false"), 2) << "a stop while active says so";
    EXPECT_FALSE(IsInitialized());
    EXPECT_FALSE(Context().active);
    EXPECT_TRUE(Context().listeners.empty());
}

TEST_F(TideLinkTest, ShutdownDoesNotWaitForAStalledReportUpload)
{
    LoopbackHttp::Options options;
    // Longer than the 30 seconds allowed for the report to arrive and the 10 allowed for the stop,
    // so the server cannot end the stall by itself within either of them.
    options.lifetimeSeconds = 60;
    LoopbackHttp server(R"({"/v1/service/report.php": {"stall": true}})", options);
    ASSERT_TRUE(server.running());
    setenv("TIDELINK_SERVICE_URL", server.url("/v1/").c_str(), 1);
    ASSERT_TRUE(Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Reports(server) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Without a report under way the stop would have nothing to interrupt, and the time measured
    // below would prove nothing.
    ASSERT_EQ(Reports(server), 1) << "the start's report is on its way";

    const auto start = std::chrono::steady_clock::now();
    Shutdown();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The stalled reply would last as long as the server: only a stop that ends the transfer
    // returns before it.
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_FALSE(IsInitialized());
    EXPECT_EQ(Context().worker, nullptr);
}

TEST_F(TideLinkTest, TheNullDeviceAnswersTheScreenAndADummyTexture)
{
    NullGraphicsDevice device;
    KDint width = 0;
    KDint height = 0;
    kdQueryAttribi(KD_ATTRIB_SCREEN_WIDTH, &width);
    kdQueryAttribi(KD_ATTRIB_SCREEN_HEIGHT, &height);
    EXPECT_EQ(device.GetViewport(), (TViewport{0, 0, width, height}));
    // A fixed marker that is not null, so code testing for a failed texture goes on. It points at
    // nothing and must not be dereferenced. Null pixels are accepted here.
    EXPECT_EQ(device.CreateTexture(4, 4, nullptr), reinterpret_cast<void*>(0xDEADBEEF));
    EXPECT_EQ(device.flags & IGraphicsDevice::kAnyTextureSize, 0);
}

TEST_F(TideLinkTest, FactoriesRefuseMissingArguments)
{
    // The library has to be running; otherwise the factories would refuse for the missing context
    // and the arguments would not be tested.
    ASSERT_TRUE(Start());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CreateLeaderBoard(nullptr, "lobby"), nullptr);
    EXPECT_EQ(CreateLeaderBoard("game", nullptr), nullptr);
    EXPECT_EQ(CreateUpdateService(nullptr, ""), nullptr);
    EXPECT_EQ(CreateUpdateService("site", nullptr), nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = 0; (at = log.find("[tidelink] error: invalid parameter\n", at)) != std::string::npos; ++at)
        ++lines;
    // Four refused calls give four lines, so each missing argument is reported exactly once.
    EXPECT_EQ(lines, 4u) << log;

    ILeaderBoard* board = CreateLeaderBoard("game", "lobby");
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->GetLobby(), "lobby");
    // Zero means that no reference is left: the caller held the only one, and the object must not
    // be used afterwards.
    EXPECT_EQ(board->Release(), 0u);
    IUpdateService* service = CreateUpdateService("site", "");
    ASSERT_NE(service, nullptr);
    // The site name "site" becomes a folder below the cache, with a slash at the end.
    EXPECT_EQ(std::string(service->GetSitePath()), "cache/site/");
    EXPECT_EQ(service->Release(), 0u);
}

} // namespace
