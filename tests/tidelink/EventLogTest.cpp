/*
 * Follows an event from LogEvent to the service. An event is printed, written as a stamped line to
 * the log, split into name and arguments and, on the owner thread, handed to the listeners; a
 * report later moves the log into a backlog file and posts it from the context's worker. The tests
 * run a loopback server with prepared answers and compare the requests it saw with the files left
 * on disk. The service address has to be in the environment before the context starts, and the
 * worker has to be drained before results are read. A delivered report removes both files and
 * stores the token from the answer, while a failed one keeps the backlog for the next attempt.
 */
#include "TidelinkFolders.h"

#include "tidelink/EventLog.h"

#include "Support/LoopbackHttp.h"

#include <thread>

namespace
{

using namespace tidelink;

// Turns each event into one string, such as "overlay_tap|0=button|1=a, b", so that a test can
// compare a whole sequence at once.
struct SRecorder final : IContextListener
{
    std::vector<std::string> seen;
    const char* GetName() override { return "recorder"; }
    void OnEvent(const char* name, const TEventArg* args, int count) override
    {
        std::string line = name;
        for (int i = 0; i < count; ++i)
            line += std::string("|") + args[i][0] + "=" + args[i][1];
        // Listeners may walk the arguments up to a null key instead of using the count, so the
        // closing entry is part of the contract.
        EXPECT_EQ(args[count][0], nullptr) << "the entry after the last argument ends the list";
        seen.push_back(line);
    }
};

class EventLogTest : public TidelinkFolders
{
protected:
    void TearDown() override
    {
        // The recorder is a member of this fixture, so it must leave the listener list before it
        // is destroyed. The call is made for tests that never added it, too.
        RemoveContextListener(&m_recorder);
        TidelinkFolders::TearDown();
    }

    // The service at the server's "/v1/", the context started over it.
    void StartOver(const LoopbackHttp& server)
    {
        // The address is set first because the context takes it when it starts.
        setenv("TIDELINK_SERVICE_URL", server.url("/v1/").c_str(), 1);
        ASSERT_TRUE(StartContext("com.example.game"));
    }

    void Report()
    {
        // The upload runs on the worker thread. Draining it here means that the request has been
        // made and its outcome dealt with when Report returns.
        QueueReport();
        Drain(*Context().worker);
    }

    // The bodies of the report requests the server saw.
    static std::vector<std::string> Posted(const LoopbackHttp& server, std::vector<std::string>* paths = nullptr)
    {
        // The server hands out each request as one line of JSON text, which is searched for fixed
        // pieces instead of being parsed. The body is looked up from the end, as it is the last
        // field.
        const std::string pathKey = "\"method\": \"POST\", \"path\": \"";
        const std::string bodyKey = "\"body\": \"";
        std::vector<std::string> bodies;
        for (const std::string& line : server.requests())
        {
            const auto path = line.find(pathKey);
            const auto body = line.rfind(bodyKey);
            // Requests that are not posts, or that show no body, are passed over, so bodies and
            // paths stay in step.
            if (path == std::string::npos || body == std::string::npos)
                continue;
            const auto from = path + pathKey.size();
            if (paths)
                paths->push_back(line.substr(from, line.find('"', from) - from));
            std::string text;
            // The loop stops two characters before the end, leaving out the quote and brace that
            // close the line. Of the escapes it turns "\n" into a line feed and otherwise keeps
            // the character after the backslash, which covers quotes and backslashes.
            for (size_t i = body + bodyKey.size(); i + 2 < line.size(); ++i)
            {
                if (line[i] == '\\')
                    text += line[++i] == 'n' ? '\n' : line[i];
                else
                    text += line[i];
            }
            bodies.push_back(text);
        }
        return bodies;
    }

    // The events of a log file, each line's time stamp checked.
    static std::vector<std::string> Events(const std::string& log)
    {
        std::vector<std::string> events;
        // In the form each # stands for a digit and the other characters for themselves.
        const std::string stamp = "[####-##-## ##:##:## GMT] ";
        for (size_t at = 0; at < log.size();)
        {
            const auto end = log.find('\n', at);
            // The last line may lack a line feed; then npos is passed on as the length and takes
            // the rest.
            const std::string line = log.substr(at, end == std::string::npos ? end : end - at);
            EXPECT_TRUE(HasForm(line.substr(0, stamp.size()), stamp)) << line;
            // A line without room for a stamp is kept whole, so it shows in the comparison;
            // cutting a shorter one would throw.
            events.push_back(line.size() > stamp.size() ? line.substr(stamp.size()) : line);
            at = end == std::string::npos ? log.size() : end + 1;
        }
        return events;
    }

    SRecorder m_recorder;
};

// The second field checks that the token is picked out by its name and that other fields do no
// harm.
const char* const kTokenRoute = R"({"/v1/service/report.php": {"json": {"token": "t-1", "other": 1}}})";

TEST_F(EventLogTest, EventsSplitIntoANameAndArguments)
{
    // Outside quotes, commas and blanks both separate and empty parts vanish, so "x(a b,,c)" gives
    // a, b and c. Inside quotes they belong to the argument, but an empty quoted one is dropped as
    // well. The last parenthesis closes the list, which keeps "a(b)c" together, and text without a
    // proper pair is all name.
    struct Row
    {
        const char* event;
        const char* split;
    } const rows[] = {
        {"overlay_tap('button','a, b')\n", "overlay_tap|0=button|1=a, b"},
        {"active(true)\n", "active|0=true"},
        {"x(a b,,c)", "x|0=a|1=b|2=c"},
        {"ui()\n", "ui"},
        {"f('', x)", "f|0=x"},
        {"f( ' x y')", "f|0=x y"},
        {"f(it's)", "f|0=its"},
        {"plain\n", "plain"},
        {"g(a(b)c)", "g|0=a(b)c"},
        {"n(0,1,2,3,4,5,6,7,8,9,10,11)", "n|0=0|1=1|2=2|3=3|4=4|5=5|6=6|7=7|8=8|9=9"},
        {")odd(", ")odd("},
    };
    for (const Row& row : rows)
    {
        char storage[2048];
        const char* name = nullptr;
        // Ten arguments at most and the closing null entry. The row with twelve values shows the
        // limit: 10 and 11 are dropped.
        TEventArg args[11];
        const int count = SplitEvent(row.event, storage, sizeof storage, name, args);
        std::string line = name;
        for (int i = 0; i < count; ++i)
            line += std::string("|") + args[i][0] + "=" + args[i][1];
        EXPECT_EQ(line, row.split) << row.event;
        EXPECT_EQ(args[count][0], nullptr) << row.event;
    }
}

TEST_F(EventLogTest, EachEventIsOneStampedLineAndReachesThePagesOnTheOwnerThread)
{
    ASSERT_TRUE(StartContext("com.example.game"));
    // The recorder joins after the start; the fixture takes it off the list again.
    AddContextListener(&m_recorder);
    ::testing::internal::CaptureStderr();
    LogEvent("active(%s)\n", "true");
    LogEvent("overlay_tap('%s','%s')\n", "button", "a, b");
    // The line feed within the argument becomes a blank. Left in, it would put a second line into
    // the log that looks like an event of its own.
    LogEvent("sys('%s')\n", "http://x/\nforged line");
    // Joined at once, so that this event is printed within the capture and comes last in the file.
    std::thread([] { LogEvent("rev(%u)\n", 7u); }).join();
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(m_recorder.seen, (std::vector<std::string>{"active|0=true", "overlay_tap|0=button|1=a, b",
                                                         "sys|0=http://x/ forged line"}))
        << "an event of another thread is not handed to the pages";
    EXPECT_NE(printed.find("[tidelink] rev(7)\n"), std::string::npos);
    // Four lines stand in the file against three in the recorder: the event of the other thread is
    // logged like the rest and just not handed on.
    EXPECT_EQ(Events(Slurp(DataFile("tidelink.log"))),
              (std::vector<std::string>{"active(true)", "overlay_tap('button','a, b')", "sys('http://x/ forged line')",
                                        "rev(7)"}));
    EXPECT_EQ(Slurp(DataFile("tidelink.log")).back(), '\n');

    // Before the start: printed, not written.
    StopContext();
    // The old log is removed so that a write by the stopped context would show as a new file.
    std::filesystem::remove(DataFile("tidelink.log"));
    ::testing::internal::CaptureStderr();
    LogEvent("taf()\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tidelink] taf()\n");
    EXPECT_FALSE(Exists(DataFile("tidelink.log")));
}

TEST_F(EventLogTest, ADeliveredReportTakesBothFilesAndKeepsTheToken)
{
    LoopbackHttp server(kTokenRoute);
    ASSERT_TRUE(server.running());
    setenv("KD_UDID_LEGACY", "old id", 1);
    StartOver(server);
    // Made by the start, as the test gives no identifier; it is needed to build the expected path.
    const std::string udid = Context().ids[kIdDevice];
    // No report is queued by the test here: the exclamation mark makes LogEvent do that, and
    // draining the worker is enough.
    LogEvent("!crash(%d)\n", 1);
    Drain(*Context().worker);

    std::vector<std::string> paths;
    const std::vector<std::string> bodies = Posted(server, &paths);
    ASSERT_EQ(bodies.size(), 1u) << "an event starting with ! reports at once";
    EXPECT_NE(bodies[0].find("] !crash(1)\n"), std::string::npos) << bodies[0];
    // No token has been received yet, so its parameter is sent empty. The legacy identifier comes
    // last, its blank encoded as %20.
    EXPECT_EQ(paths[0], "/v1/service/report.php?game=com.example.game&udid=" + udid + "&token=&ldid=old%20id");
    EXPECT_FALSE(Exists(DataFile("tidelink.log")));
    EXPECT_FALSE(Exists(DataFile("tidelink.log.0")));
    EXPECT_NE(Slurp(DataFile("tidelink.cfg")).find("token=t-1\n"), std::string::npos);

    LogEvent("active(false)\n");
    EXPECT_TRUE(Exists(DataFile("tidelink.log"))) << "the next event opens a fresh log";
    Report();
    // Posted appends to the list it is given and goes through all requests since the server
    // started, hence the clearing, the count of two and the index 1.
    paths.clear();
    ASSERT_EQ(Posted(server, &paths).size(), 2u);
    EXPECT_NE(paths[1].find("&token=t-1&"), std::string::npos) << "the kept token goes with the next report";
}

TEST_F(EventLogTest, TheTokenIsSentEncoded)
{
    LoopbackHttp server(kTokenRoute);
    ASSERT_TRUE(server.running());
    // The file stands before the start, so both values are taken from it. The slash is sent as
    // %2F, the ampersand as %26 and the blank as %20; unencoded, the ampersand would end the token
    // and begin another parameter. Without a legacy identifier the ldid parameter is left out.
    WriteFile(DataFile("tidelink.cfg"), "token=a&b c\nuuid=dev/1\n");
    StartOver(server);
    LogEvent("active(true)\n");
    Report();
    std::vector<std::string> paths;
    Posted(server, &paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "/v1/service/report.php?game=com.example.game&udid=dev%2F1&token=a%26b%20c");
}

TEST_F(EventLogTest, UndeliveredReportsKeepTheBacklogForTheNextOne)
{
    // Three ways for a report to fail. The first answer does carry a token, but with status 500 it
    // must not be stored.
    struct Failure
    {
        const char* name;
        const char* route;
    } const failures[] = {
        {"server error", R"({"/v1/service/report.php": {"status": 500, "json": {"token": "no"}}})"},
        {"not JSON", R"({"/v1/service/report.php": {"body": "<html>busy</html>"}})"},
        {"no route", R"({})"},
    };
    for (const Failure& failure : failures)
    {
        SCOPED_TRACE(failure.name);
        // Each round begins with the same token, since the successful report at the end of the
        // previous one replaced it.
        WriteFile(DataFile("tidelink.cfg"), "token=old\n");
        {
            LoopbackHttp down(failure.route);
            ASSERT_TRUE(down.running());
            StartOver(down);
            LogEvent("first(%s)\n", failure.name);
            Report();
            EXPECT_EQ(Posted(down).size(), 1u);
            // The context stops while its server is still there; the closing brace then ends the
            // server.
            StopContext();
        }
        // The log had already been moved to the backlog file for sending, so after the failure the
        // events are there and no current log is left.
        EXPECT_FALSE(Exists(DataFile("tidelink.log")));
        EXPECT_NE(Slurp(DataFile("tidelink.log.0")).find("first("), std::string::npos);
        EXPECT_NE(Slurp(DataFile("tidelink.cfg")).find("token=old\n"), std::string::npos);

        LoopbackHttp up(kTokenRoute);
        ASSERT_TRUE(up.running());
        StartOver(up);
        LogEvent("second()\n");
        Report();
        const std::vector<std::string> bodies = Posted(up);
        ASSERT_EQ(bodies.size(), 1u);
        const std::vector<std::string> events = Events(bodies[0]);
        ASSERT_EQ(events.size(), 2u) << bodies[0];
        // Finding the text at position 0 means that the event starts with it. The older event has
        // to come first, as the backlog is sent ahead of the new log.
        EXPECT_EQ(events[0].rfind("first(", 0), 0u) << "both rotations in one body";
        EXPECT_EQ(events[1], "second()");
        EXPECT_FALSE(Exists(DataFile("tidelink.log.0")));
        StopContext();
    }
}

TEST_F(EventLogTest, AStalledUploadEndsWithTheStopAndKeepsTheBacklog)
{
    // The server takes the request and then holds back the answer, which leaves the upload
    // waiting.
    LoopbackHttp server(R"({"/v1/service/report.php": {"stall": true}})");
    ASSERT_TRUE(server.running());
    StartOver(server);
    LogEvent("!stuck()\n");
    // Waits up to 500 times 10 ms, five seconds, for the request to arrive. Stopping sooner might
    // end the worker before an upload is under way, and the test would prove nothing.
    for (int i = 0; i < 500 && server.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto before = std::chrono::steady_clock::now();
    StopContext();
    // The stop has to break off the waiting upload; the limit is wide so that a slow machine does
    // not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
    EXPECT_NE(Slurp(DataFile("tidelink.log.0")).find("!stuck()"), std::string::npos);
}

TEST_F(EventLogTest, WithoutAServiceTheBacklogStaysBoundedAtWholeLines)
{
    std::string backlog;
    // Fills the backlog to at least 3 << 19 = 1572864 bytes, more than may be kept, so the report
    // has to cut it.
    for (int i = 0; backlog.size() < (3u << 19); ++i)
        backlog += "[2013-05-30 12:00:00 GMT] line(" + std::to_string(i) + ")\n";
    WriteFile(DataFile("tidelink.log.0"), backlog);
    ASSERT_TRUE(StartContext("com.example.game"));
    LogEvent("newest()\n");
    ::testing::internal::CaptureStderr();
    Report();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tidelink] report backlog cut"), std::string::npos);

    const std::string kept = Slurp(DataFile("tidelink.log.0"));
    EXPECT_LE(kept.size(), kMaxReportBacklog);
    // The lines are at most 38 bytes long, so cutting at a line's start loses less than one of
    // them below the limit. The margin of 64 covers that and still shows that no more than needed
    // was dropped.
    EXPECT_GT(kept.size(), kMaxReportBacklog - 64);
    EXPECT_EQ(kept.rfind("[2013", 0), 0u) << "it starts at a whole line";
    // The first kept line, with its line feed, must occur in the original text, so it was not cut
    // or changed.
    EXPECT_NE(backlog.find(kept.substr(0, kept.find('\n') + 1)), std::string::npos);
    // The cut takes the oldest lines from the front, and the event just logged stays at the end.
    EXPECT_EQ(Events(kept).back(), "newest()");
    EXPECT_FALSE(Exists(DataFile("tidelink.log")));
    EXPECT_FALSE(Exists(DataFile("tidelink.log.0.tmp")));
}

TEST_F(EventLogTest, ATokenThatWouldReadLocalValuesIsNotKept)
{
    // Settings are read with variables expanded from the environment. Stored as it is, this token
    // would turn into the home folder's path at the next start and be sent out with the next
    // report.
    LoopbackHttp server(R"({"/v1/service/report.php": {"json": {"token": "${HOME}"}}})");
    ASSERT_TRUE(server.running());
    WriteFile(DataFile("tidelink.cfg"), "token=old\n");
    StartOver(server);
    LogEvent("active(true)\n");
    ::testing::internal::CaptureStderr();
    Report();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("report token"), std::string::npos);
    EXPECT_EQ(Slurp(DataFile("tidelink.cfg")).find("HOME"), std::string::npos);
    // Refusing the token does not make the report a failure: the events have arrived, and keeping
    // them would send them twice.
    EXPECT_FALSE(Exists(DataFile("tidelink.log.0"))) << "the report itself was delivered";
}

} // namespace
