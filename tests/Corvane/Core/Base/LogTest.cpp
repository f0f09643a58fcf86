/*
 * Checks what the log sends to its sinks, piece by piece, and what a whole process prints up to
 * its exit. Most tests register Capture sinks on a local log, make entries and compare the
 * recorded pieces. An entry is written when its object is destroyed, so a temporary is out by the
 * end of its statement. Behaviour at exit can't be seen from inside, so the last tests run a probe
 * program and compare its output and exit status.
 */
#include "Corvane/Core/Base/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Records every piece the log writes.
class Capture : public base::LogOutput
{
public:
    // The vector is borrowed and must outlive the log, which still writes a footer when destroyed.
    // Tests therefore declare their pieces before the log.
    explicit Capture(std::vector<std::wstring>* pieces) : m_pieces(pieces) {}
    void Write(const std::wstring& text) override { m_pieces->push_back(text); }

private:
    std::vector<std::wstring>* m_pieces;
};

using Pieces = std::vector<std::wstring>;

template <class... Args> void Statement(base::Log& log, const wchar_t* format, const Args&... args)
{
    // The entry needs a name here because the fold below applies '%' once per argument, from left
    // to right. It is written when s goes out of scope, even with no arguments.
    base::LogMultiFormat s(log, format, __FILE__, "stamp", nullptr, __LINE__);
    ((s % args), ...);
}

TEST(Log, HeadersAndFooters)
{
    // Declared outside the block so that the footers, written as the log is destroyed, can still
    // be read after it.
    Pieces plain, html;
    {
        base::Log log;
        log.AddPlainTextLog(new Capture(&plain));
        log.AddHTMLLog(new Capture(&html));
        // A null sink is ignored, so the count stays at 1 and index 1 yields null.
        log.AddPlainTextLog(nullptr);
        EXPECT_EQ(log.GetPlainTextLogCount(), 1u);
        EXPECT_EQ(log.GetHTMLLogCount(), 1u);
        EXPECT_EQ(log.GetPlainTextLog(1), nullptr);
        EXPECT_EQ(plain, Pieces({L"log initialized\n"}));
    }
    EXPECT_EQ(plain, Pieces({L"log initialized\n", L"log terminated\n"}));
    ASSERT_EQ(html.size(), 2u);
    // Length, line count and both ends pin the long HTML header without repeating it.
    EXPECT_EQ(html[0].size(), 589u);
    EXPECT_EQ(std::count(html[0].begin(), html[0].end(), L'\n'), 9);
    EXPECT_EQ(html[0].substr(0, 40), L"<html><head><meta http-equiv=Content-Typ");
    EXPECT_EQ(html[0].substr(html[0].size() - 23), L"</style></head>\n<body>\n");
    EXPECT_EQ(html[1], L"</body></html>");
}

TEST(Log, PlainTextEntries)
{
    Pieces pieces;
    base::Log log;
    log.AddPlainTextLog(new Capture(&pieces));
    // Drops the header written on registration, so the list below holds entries only.
    pieces.clear();

    Statement(log, L"no specifications", 1, 2);
    Statement(log, L"%s and %s", L"a");
    Statement(log, L"%s and %s", L"a", L"b", L"c");
    Statement(log, L"100%");
    Statement(log, L"%%");
    Statement(log, L"[%5s]", L'x');
    Statement(log, L"%.3f|%f", 2.5f, 2.5f);
    Statement(log, L"%d %u %x %s", -3, 7u, 255, std::string("caf\xC3\xA9"));
    Statement(log, L"ends in a line feed\n");
    Statement(log, L"%s then %d", L"text");
    EXPECT_EQ(pieces,
              Pieces({L"no specifications", L"a and ", L"a and b", L"100%", L"%", L"[x]", L"2.500|2.500000",
                      L"-3 7 ff caf\u00E9", L"ends in a line feed\n", L"text then "}));
}

TEST(Log, NarrowFormatsAreUtf8)
{
    Pieces pieces;
    base::Log log;
    log.AddPlainTextLog(new Capture(&pieces));
    base::LogMultiFormat(log, "\xC3\xA9 %d", "f", "t", nullptr, 1) % 5;
    base::LogMultiFormat(log, std::string("%s!"), "f", "t", nullptr, 1) % L"w";
    // The header was not cleared here and is piece 0, so entries start at 1.
    EXPECT_EQ(pieces[1], L"\u00E9 5");
    EXPECT_EQ(pieces[2], L"w!");
}

TEST(Log, NoRegisteredLogWritesNothing)
{
    base::Log log;
    base::LogMultiFormat s(log, L"%d", "f", "t", nullptr, 1);
    s % 1 % base::DIV<wchar_t>(L"error");
    // Nothing to observe but that it does not fail; the main log has no sink either.
    CV_LOG(L"%d", 1);
    // Holds only while nothing has added a sink to the main log. MacrosReachTheMainLog does so for
    // the rest of the process, so this test has to run before it, as definition order ensures.
    EXPECT_TRUE(base::MainLog::Get()->IsEmpty());
}

TEST(Log, Wrappers)
{
    Pieces plain, html;
    base::Log log;
    log.AddHTMLLog(new Capture(&html));
    log.AddPlainTextLog(new Capture(&plain));
    html.clear();
    plain.clear();

    // A wrapper takes up no specification: "%d" still gets the 1, and the plain log shows no trace
    // of the DIV.
    base::LogMultiFormat(log, L"body %d", "f", "t", nullptr, 1) % base::DIV<wchar_t>(L"error") % 1;
    base::LogMultiFormat(log, L"plain", "f", "t", nullptr, 1) % base::DIV<wchar_t>(L"");
    base::LogMultiFormat(log, L"b", "f", "t", nullptr, 1) % base::BR<wchar_t>();
    // The first wrapper given becomes the outermost element.
    base::LogMultiFormat(log, L"n", "f", "t", nullptr, 1) % base::DIV<wchar_t>(L"A") %
        base::DIV<wchar_t>(L"B");
    base::LogMultiFormat(log, L"bare", "f", "t", nullptr, 1);

    EXPECT_EQ(plain, Pieces({L"body 1", L"plain", L"b", L"n", L"bare"}));
    EXPECT_EQ(html, Pieces({L"<div class=\"error\">body 1</div>", L"<div class=\"\">plain</div>",
                            L"<div class=\"block\">b</div>",
                            L"<div class=\"A\"><div class=\"B\">n</div></div>", L"bare"}));
}

TEST(Log, HtmlEntriesAreWrittenBeforePlainOnes)
{
    // Both kinds of sink share one vector to expose the order between them. The plain sink is
    // registered first and still comes last.
    std::vector<std::wstring> order;
    base::Log log;
    log.AddPlainTextLog(new Capture(&order));
    log.AddHTMLLog(new Capture(&order));
    log.AddHTMLLog(new Capture(&order));
    order.clear();
    base::LogMultiFormat(log, L"x", "f", "t", nullptr, 1) % base::DIV<wchar_t>(L"h");
    EXPECT_EQ(order, Pieces({L"<div class=\"h\">x</div>", L"<div class=\"h\">x</div>", L"x"}));
}

TEST(Log, MacrosReachTheMainLog)
{
    // The main log lives until exit and writes its footers then, after the test's own statics may be
    // gone: the captures must outlive it.
    static Pieces& html = *new Pieces;
    static Pieces& plain = *new Pieces;
    base::MainLog::Instance()->AddHTMLLog(new Capture(&html));
    base::MainLog::Instance()->AddPlainTextLog(new Capture(&plain));
    CV_LOG(L"Data path: %s", std::string("/data"));
    CV_LOG_ERROR("failed: %d", 3);
    CV_LOG_BLOCK(L"Trying to Load already loaded resource '%s'.\n", std::wstring(L"tex"));
    // The header is included because these lists are never cleared, so the main log must have had
    // no sink of either kind replaced or entry captured before; each macro then adds one piece.
    EXPECT_EQ(plain, Pieces({L"log initialized\n", L"Data path: /data", L"failed: 3",
                             L"Trying to Load already loaded resource 'tex'.\n"}));
    ASSERT_EQ(html.size(), 4u);
    EXPECT_EQ(html[1], L"<div class=\"\">Data path: /data</div>");
    EXPECT_EQ(html[2], L"<div class=\"error\">failed: 3</div>");
    EXPECT_EQ(html[3], L"<div class=\"block\">Trying to Load already loaded resource 'tex'.\n</div>");
}

TEST(Log, SourcePositionIsKeptWhole)
{
    Pieces pieces;
    base::BasicLog<base::PlainTextWriter> log(new Capture(&pieces));
    // Long enough to show that the path is not cut to a short fixed length.
    const std::string longPath(300, 'p');
    {
        base::LogFormat<base::PlainTextWriter> entry(&log, L"%d", longPath.c_str(), "Jan 1 2026", nullptr,
                                                     42);
        EXPECT_EQ(entry.GetSourceFile(), longPath);
        EXPECT_EQ(entry.GetTimeStamp(), "Jan 1 2026");
        EXPECT_EQ(entry.GetFunction(), "");
        EXPECT_EQ(entry.GetLine(), 42);
        EXPECT_FALSE(entry.IsFinished());
    }
    // The "%d" never got an argument, so the entry written at the end of the block is empty.
    EXPECT_EQ(pieces.back(), L"");
}

TEST(Log, StreamEntries)
{
    Pieces plain, html;
    base::Log log;
    log.AddHTMLLog(new Capture(&html));
    log.AddPlainTextLog(new Capture(&plain));
    base::LogMultiStream(log, "f", "t", nullptr, 1) << base::BR<wchar_t>() << L"n=" << 42 << L' ' << 2.5f;
    EXPECT_EQ(plain.back(), L"n=42 2.5");
    EXPECT_EQ(html.back(), L"<div class=\"block\">n=42 2.5</div>");
}

TEST(Log, ConsoleStreamSink)
{
    std::ostringstream captured;
    // The old buffer must be put back before captured is destroyed, or std::cout would be left
    // with a dangling pointer.
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    {
        base::LogCOut sink;
        sink.Write(L"caf\u00E9");
        sink.Write(L"!");
    }
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(), "caf\xC3\xA9!");
}

std::string RunProbe(const std::string& args)
{
    std::string out;
    // The command goes through a shell, so args may hold redirections. Only standard output
    // reaches the pipe unless they say otherwise.
    FILE* p = popen((std::string(LOG_EXIT_PROBE) + " " + args).c_str(), "r");
    if (!p)
        return "popen failed";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = pclose(p);
    // This is the raw wait status, not the exit code: an exit with 1 typically shows as 256.
    // Appending it makes the caller's comparison fail with the reason visible.
    if (status != 0)
        out += " exit status " + std::to_string(status);
    return out;
}

// This sink ends each piece with a line feed, so a piece that brings its own leaves an empty line.
// App is created before Late and logs first at exit.
TEST(LogStdout, BytesUpToTheFooterAtExit)
{
    // Singletons destroyed at exit still log before the footer; after it nothing is written.
    EXPECT_EQ(RunProbe("stdout"), "log initialized\n\n"
                                  "Data path: /tmp/d\xC3\xA9\n"
                                  "Input: 5\n\n"
                                  "a and \n"
                                  "~App\n"
                                  "~Late 2\n"
                                  "log terminated\n\n");
}

TEST(LogStdout, NSLogPathWritesLinesToStandardError)
{
    const std::string expected = "log initialized\n"
                                 "Data path: /tmp/d\xC3\xA9\n"
                                 "Input: 5\n"
                                 "a and \n"
                                 "~App\n"
                                 "~Late 2\n"
                                 "log terminated\n";
    // Order matters: standard error is first sent to the pipe, then standard output is discarded.
    // The other way round both would be lost.
    EXPECT_EQ(RunProbe("nslog 2>&1 >/dev/null"), expected);
    EXPECT_EQ(RunProbe("closed 2>&1"), expected) << "a closed standard output falls back";
}

TEST(LogStdout, ClosedReaderDoesNotKillTheProcess)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // The copies on descriptors 1 and 2 survive exec. The originals are closed so the child
        // holds no read end, which would keep its own pipe alive.
        dup2(fds[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        execl(LOG_EXIT_PROBE, LOG_EXIT_PROBE, "flood", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and buffered output inherited
        // from the test process.
        _exit(127);
    }
    close(fds[0]); // the reader goes away before the first line
    close(fds[1]);
    // While the parent held this write end, the read loop below would never see end of file.
    close(errPipe[1]);
    std::string err;
    char buf[256];
    ssize_t n;
    while ((n = read(errPipe[0], buf, sizeof buf)) > 0)
        err.append(buf, static_cast<size_t>(n));
    close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    // The probe prints this after 20000 lines of over 200 characters, far more than a pipe usually
    // buffers. Exact equality also shows that log lines did not move to standard error, as they do
    // when standard output is closed.
    EXPECT_EQ(err, "survived\n");
}

} // namespace
