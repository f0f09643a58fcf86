// The score client against a loopback score service: request addresses, reply records, states.
#include "TidelinkFolders.h"

#include "tidelink/Scores.h"
#include "tidelink/TideLink.h"

#include "Support/LoopbackHttp.h"

namespace
{

using namespace tidelink;

// A record as "first/short/second/long".
std::string Text(const TScore* score)
{
    // A missing record gets text of its own, so a comparison with an expected record fails with a
    // readable message.
    if (!score)
        return "(null)";
    return std::to_string(score->first) + "/" + score->shortText + "/" + std::to_string(score->second) + "/" +
           score->longText;
}

// Walks the indices below GetCount(), so a list without records gives an empty vector.
std::vector<std::string> Records(IScoreList* list)
{
    std::vector<std::string> records;
    for (KDuint32 i = 0; i < list->GetCount(); ++i)
        records.push_back(Text(list->GetAt(i)));
    return records;
}

// Lets std::unique_ptr give a request back through Release() instead of delete. The call operator
// is a template, so one deleter serves both IScoreList and IScoreUpload.
struct SRelease
{
    template <class T> void operator()(T* request) const { request->Release(); }
};

class ScoresTest : public TidelinkFolders
{
protected:
    void SetUp() override
    {
        TidelinkFolders::SetUp();
        // The context starts without a score address; a test that needs one sets it just before
        // its requests.
        unsetenv("TIDELINK_SCORE_URL");
        ASSERT_TRUE(StartContext("com.example.game"));
        // The space and the ampersand are there for the address checks, where they must arrive as
        // "Vell%20moor" and "a%26b".
        m_board = CreateLeaderBoard("Vell moor", "a&b");
        ASSERT_NE(m_board, nullptr);
    }

    void TearDown() override
    {
        // The board is still null when an assertion in SetUp() ended it early. It is released
        // before the base class takes the folders and the context down.
        if (m_board)
            m_board->Release();
        unsetenv("TIDELINK_SCORE_URL");
        TidelinkFolders::TearDown();
    }

    // Waits for the requests queued so far.
    static void Finish() { Drain(*Context().worker); }

    // The paths with queries the server was asked, in order.
    static std::vector<std::string> Asked(const LoopbackHttp& server)
    {
        std::vector<std::string> paths;
        const std::string key = "\"path\": \"";
        for (const std::string& line : server.requests())
        {
            // Moves to the first character after the opening quote and takes everything up to the
            // next quote, so "path": "/s/x.php?a=1" yields /s/x.php?a=1. Every logged line has to
            // contain the key.
            const auto at = line.find(key) + key.size();
            paths.push_back(line.substr(at, line.find('"', at) - at));
        }
        return paths;
    }

    ILeaderBoard* m_board = nullptr;
};

// Quotes a text for the server's route table. Only line feeds and carriage returns are escaped, so
// a text holding a quote or a backslash must not be passed in.
std::string Json(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out + "\"";
}

TEST_F(ScoresTest, RepliesBecomeRecordsOfFourLines)
{
    // One character apart, on both sides of the limit for the short text: 128 characters leave the
    // field empty while the rest of the record survives, and 127 are kept whole.
    const std::string longShort(128, 's');
    const std::string fitShort(127, 's');
    // Holds 1,001 records, one more than a list keeps. Record i reads i, n, ten times i, m, so the
    // last one kept, at index 999, is "999/n/9990/m".
    std::string many;
    for (int i = 0; i < 1001; ++i)
        many += std::to_string(i) + "\nn\n" + std::to_string(i * 10) + "\nm\n";
    // A record counts only once its fourth line has ended with a line feed, so an unfinished tail
    // is dropped and the records before it stay. In the last row "abc" reads as 0, and 99999999999
    // stops at 4294967295, the largest 32-bit value.
    const struct
    {
        const char* name;
        std::string reply;
        std::vector<std::string> records;
    } rows[] = {
        {"two", "1\nAnn\n500\nx\n2\nBob\n300\ny\n", {"1/Ann/500/x", "2/Bob/300/y"}},
        {"no final line feed", "1\nAnn\n500\nx\n2\nBob\n300\ny", {"1/Ann/500/x"}},
        {"carriage returns", "1\r\nAnn\r\n500\r\nx\r\n2\r\nBob\r\n300\r\ny\r\n", {"1/Ann/500/x", "2/Bob/300/y"}},
        {"short text too long", "1\n" + longShort + "\n500\nx\n", {"1//500/x"}},
        {"short text fits", "1\n" + fitShort + "\n500\nx\n", {"1/" + fitShort + "/500/x"}},
        {"long text too long", "1\nAnn\n500\n" + std::string(256, 'l') + "\n", {"1/Ann/500/"}},
        {"a line past the reader's buffer", "1\nAnn\n500\n" + std::string(2000, 'l') + "\n2\nBob\n300\ny\n",
         {"1/Ann/500/", "2/Bob/300/y"}},
        {"a part of a record", "1\nAnn\n", {}},
        {"numbers as written", "abc\nA\n99999999999\nB\n", {"0/A/4294967295/B"}},
    };
    // Each row is served under its own number, so row 3 is answered at /3/get_scores_top.php and
    // one server does for the whole table.
    std::string routes = "{";
    for (size_t i = 0; i < std::size(rows); ++i)
        routes += (i ? "," : "") + Json("/" + std::to_string(i) + "/get_scores_top.php") +
                  ": {\"body\": " + Json(rows[i].reply) + "}";
    routes += ", \"/many/get_scores_top.php\": {\"body\": " + Json(many) + "}}";
    LoopbackHttp server(routes);
    ASSERT_TRUE(server.running());

    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        setenv("TIDELINK_SCORE_URL", server.url("/" + std::to_string(i) + "/").c_str(), 1);
        std::unique_ptr<IScoreList, SRelease> list(m_board->GetTopScores(0, 2));
        ASSERT_NE(list, nullptr);
        // The reply arrives on the worker, so state and records are read only after its queue has
        // drained.
        Finish();
        ASSERT_EQ(list->GetState(), CFetchJob::kDone);
        EXPECT_EQ(Records(list.get()), rows[i].records);
        // An index equal to the count must give null; callers may probe one past the end.
        EXPECT_EQ(list->GetAt(list->GetCount()), nullptr);
    }

    setenv("TIDELINK_SCORE_URL", server.url("/many/").c_str(), 1);
    ::testing::internal::CaptureStderr();
    // Asks for more than the limit, so the cut at 1,000 comes from the reader and not from the
    // requested count.
    std::unique_ptr<IScoreList, SRelease> list(m_board->GetTopScores(0, 5000));
    Finish();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("score list cut at 1000 records"), std::string::npos);
    ASSERT_EQ(list->GetCount(), 1000u) << "the reply held 1,001";
    EXPECT_EQ(Text(list->GetAt(999)), "999/n/9990/m");
    EXPECT_EQ(list->GetAt(1000), nullptr);
}

TEST_F(ScoresTest, RequestsAskTheScoreServiceWithEncodedValues)
{
    // In a raw string the \n stays a backslash and an n; it becomes a line feed only when the
    // server decodes the JSON.
    LoopbackHttp server(R"({"/s/upload_score.php": {"body": "3\nAnn\n120\nnew best\n"},
                            "/s/get_scores.php": {"body": "1\nAnn\n500\nx\n"},
                            "/s/get_scores_top.php": {"body": ""}})");
    ASSERT_TRUE(server.running());
    setenv("TIDELINK_SCORE_URL", server.url("/s/").c_str(), 1);

    // The four requests are queued in the order in which the server must see them. A null mail
    // address or meta text still sends its parameter, with an empty value.
    std::unique_ptr<IScoreUpload, SRelease> upload(m_board->UploadScore(120, "Ann & Bo", nullptr, "lvl=3"));
    std::unique_ptr<IScoreUpload, SRelease> mailed(m_board->UploadScore(7, "Bo", "bo@x.y", nullptr));
    std::unique_ptr<IScoreList, SRelease> mine(m_board->GetScores("Ann"));
    std::unique_ptr<IScoreList, SRelease> empty(m_board->GetTopScores(10, 20));
    ASSERT_TRUE(upload && mailed && mine && empty);
    Finish();

    EXPECT_EQ(Asked(server),
              (std::vector<std::string>{
                  "/s/upload_score.php?game=Vell%20moor&lobby=a%26b&name=Ann%20%26%20Bo&score=120&email=&meta=lvl%3D3",
                  "/s/upload_score.php?game=Vell%20moor&lobby=a%26b&name=Bo&score=7&email=bo%40x.y&meta=",
                  "/s/get_scores.php?game=Vell%20moor&lobby=a%26b&name=Ann",
                  "/s/get_scores_top.php?game=Vell%20moor&lobby=a%26b&from=10&count=20"}));
    EXPECT_EQ(upload->GetState(), CFetchJob::kDone);
    EXPECT_EQ(Text(upload->GetResult()), "3/Ann/120/new best");
    EXPECT_EQ(Records(mine.get()), std::vector<std::string>{"1/Ann/500/x"});
    // An empty reply counts as a failure, whereas a reply with an incomplete record, as in the
    // table of the test above, is done with no records.
    EXPECT_EQ(empty->GetState(), CFetchJob::kFailed) << "an empty reply";
    EXPECT_EQ(empty->GetCount(), 0u);

    // A missing name is refused with a null pointer instead of a failed request object, so callers
    // have to check for null before using the result.
    EXPECT_EQ(m_board->UploadScore(1, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(m_board->GetScores(nullptr), nullptr);
    EXPECT_EQ(Asked(server).size(), 4u) << "nothing started without a name";
}

TEST_F(ScoresTest, FailedUploadsHaveNoResult)
{
    LoopbackHttp server(R"({"/s/upload_score.php": {"body": ""}, "/cut/upload_score.php": {"body": "3\nAnn\n120\nx"}})");
    ASSERT_TRUE(server.running());
    const struct
    {
        std::string base;
        int state;
    } rows[] = {
        {server.url("/s/"), CFetchJob::kFailed},           // empty reply
        {server.url("/missing/"), CFetchJob::kFailed},     // 404
        {server.url("/cut/"), CFetchJob::kDone},           // a record without its final line feed
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.base);
        setenv("TIDELINK_SCORE_URL", row.base.c_str(), 1);
        std::unique_ptr<IScoreUpload, SRelease> upload(m_board->UploadScore(120, "Ann", nullptr, nullptr));
        Finish();
        // State and result are separate answers: the cut reply was received, so the upload is
        // done, yet it holds no complete record and the result is null. Callers must test the
        // result even after kDone.
        EXPECT_EQ(upload->GetState(), row.state);
        EXPECT_EQ(upload->GetResult(), nullptr);
    }
}

TEST_F(ScoresTest, WithoutAnAcceptedScoreServiceEveryRequestFailsAtOnce)
{
    for (const char* address : {"", "http://scores.example/", "ftp://scores.example/"})
    {
        SCOPED_TRACE(address);
        setenv("TIDELINK_SCORE_URL", address, 1);
        ::testing::internal::CaptureStderr();
        std::unique_ptr<IScoreList, SRelease> list(m_board->GetTopScores(0, 10));
        std::unique_ptr<IScoreUpload, SRelease> upload(m_board->UploadScore(1, "Ann", nullptr, nullptr));
        const std::string log = ::testing::internal::GetCapturedStderr();
        // Finish() is deliberately not called before this: the request must already be failed when
        // the call returns.
        EXPECT_EQ(list->GetState(), CFetchJob::kFailed) << "before the worker saw anything";
        EXPECT_EQ(upload->GetState(), CFetchJob::kFailed);
        // Both sides are booleans: the message must appear for the two addresses with a refused
        // scheme and must be absent for the empty one, which fails without a word.
        EXPECT_EQ(log.find("[tidelink] error: score address refused (https only)") != std::string::npos,
                  address[0] != '\0')
            << log;
    }
    unsetenv("TIDELINK_SCORE_URL");
    std::unique_ptr<IScoreList, SRelease> list(m_board->GetScores("Ann"));
    EXPECT_EQ(list->GetState(), CFetchJob::kFailed) << "this installation has no score service";
}

TEST_F(ScoresTest, ReleasingARequestTakesItOffTheWorker)
{
    LoopbackHttp server(R"({"/s/get_scores.php": {"body": "1\nAnn\n500\nx\n", "slow": 0.05}})");
    ASSERT_TRUE(server.running());
    setenv("TIDELINK_SCORE_URL", server.url("/s/").c_str(), 1);
    // The slow reply keeps the worker busy with the first request, so that the second is normally
    // still waiting when it is released.
    IScoreList* first = m_board->GetScores("Ann");
    IScoreList* second = m_board->GetScores("Bo");
    second->Release(); // still queued behind the first
    first->Release();  // running: waited for
    Finish();
    // At most one, because the first request may or may not have reached the server before its
    // release, while the second must not be sent. Draining the worker first gives a stray request
    // the time to show up.
    EXPECT_LE(server.requests().size(), 1u);
}

} // namespace
