/*
 * Runs requests through the kd file calls against a loopback server that answers from a JSON route
 * table. Most tests go through Fetch, which opens a URL, sets a header and writes a body if given,
 * reads to the end and returns body, error and status. The request goes out late, so headers and
 * body must be set before the first read or header query, and a failed connection shows as a read
 * error rather than a failed open.
 */
#include "KdFolders.h"

#include "Platform/CFNetwork/CFNetwork.h"
#include "Support/LoopbackHttp.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace
{

class KdHttpTest : public KdFolders
{
protected:
    // The limits and the certificate authority are set through free functions, not held by the
    // fixture, so without this reset they would carry over into the next test.
    void TearDown() override
    {
        CFNetworkSetLimitsForTesting(CFNetworkLimits());
        CFNetworkSetCertificateAuthorityForTesting("");
        KdFolders::TearDown();
    }

    // An error of -1 means that the open failed; otherwise it is what kdFerror gave after the last
    // read. A status of 0 means that none could be read.
    struct Reply
    {
        std::string body;
        KDint error = 0;
        KDint status = 0;
    };

    // Opens, optionally writes, reads to the end, and closes.
    static Reply Fetch(const std::string& url, const char* mode = "r", const std::string& body = "",
                       const char* header = nullptr)
    {
        Reply reply;
        KDFile* file = kdFopen(url.c_str(), mode);
        if (!file)
        {
            reply.error = -1;
            return reply;
        }
        if (header)
        {
            EXPECT_EQ(kdFileSetHeader(file, "X-Test", header, std::strlen(header)), 0);
        }
        if (!body.empty())
        {
            EXPECT_EQ(kdFwrite(body.data(), 1, body.size(), file), body.size());
        }
        char buffer[1024];
        // A read of 0 bytes ends the loop both at the end of the body and on failure, so kdFerror
        // has to tell the two apart afterwards.
        for (KDsize n; (n = kdFread(buffer, 1, sizeof buffer, file)) > 0;)
            reply.body.append(buffer, n);
        reply.error = kdFerror(file);
        char status[4];
        // The value 1 in place of a header name asks for the status, which comes as four raw bytes
        // and not as text, hence the memcpy.
        if (kdFileGetHeader(file, reinterpret_cast<const KDchar*>(1), status, sizeof status) == 4)
            std::memcpy(&reply.status, status, 4);
        kdFclose(file);
        return reply;
    }
};

const char* const kRoutes = R"({
    "/ok": {"body": "hello", "headers": {"X-Answer": "42"}},
    "/missing": {"status": 404, "body": "not for you"},
    "/move": {"redirect": "/ok"},
    "/elsewhere": {"redirect": "ftp://127.0.0.1/x"},
    "/echo": {"echo": true},
    "/cut": {"body": "0123456789", "truncate": 4},
    "/stall": {"stall": true},
    "/huge": {"oversize_mib": 33}
})";

TEST_F(KdHttpTest, RequestsAndTheirAnswers)
{
    LoopbackHttp server(kRoutes);
    ASSERT_TRUE(server.running());
    struct Row
    {
        const char* path;
        std::string body;
        KDint error;
        KDint status;
    };
    // After a followed redirect the status is that of the final answer, 200 for /move; a redirect
    // that is refused keeps its own, 302 for /elsewhere.
    const Row rows[] = {
        {"/ok", "hello", 0, 200},
        {"/missing", "", KD_ENOENT, 404}, // the body of a failure is not readable
        {"/move", "hello", 0, 200},
        {"/elsewhere", "", KD_EIO, 302},  // only http and https are followed
        {"/cut", "", KD_EIO, 200},        // never a part of a body as success
        {"/not-routed", "", KD_ENOENT, 404},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        const Reply reply = Fetch(server.url(row.path));
        EXPECT_EQ(reply.body, row.body);
        EXPECT_EQ(reply.error, row.error);
        EXPECT_EQ(reply.status, row.status);
    }
}

TEST_F(KdHttpTest, ConnectionRefusedIsAnIoError)
{
    int port = 0;
    {
        // The server dies at the end of this block, which leaves a port number that was just in
        // use and has no listener. The error is KD_EIO, not Fetch's -1, because the open itself
        // succeeds.
        LoopbackHttp server(kRoutes);
        port = server.port();
    }
    const Reply reply = Fetch("http://127.0.0.1:" + std::to_string(port) + "/ok");
    EXPECT_EQ(reply.error, KD_EIO);
    EXPECT_EQ(reply.body, "");
}

TEST_F(KdHttpTest, MethodsBodiesAndHeaders)
{
    LoopbackHttp server(kRoutes);
    ASSERT_TRUE(server.running());
    struct Row
    {
        const char* mode;
        std::string body;
        const char* method;
        const char* sentBody;
    };
    // Besides "r" and "r+", the mode string itself is the request method.
    const Row rows[] = {
        {"r", "", "GET", ""},
        {"r+", "a=1&b=2", "POST", "a=1&b=2"},
        {"r+", "", "POST", ""}, // never written: an empty body
        {"DELETE", "", "DELETE", ""},
        {"PUT", "data", "PUT", "data"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        const Reply reply = Fetch(server.url("/echo"), row.mode, row.body, "from-test");
        EXPECT_EQ(reply.error, 0);
        EXPECT_NE(reply.body.find(std::string("\"method\": \"") + row.method + "\""), std::string::npos) << reply.body;
        EXPECT_NE(reply.body.find(std::string("\"body\": \"") + row.sentBody + "\""), std::string::npos) << reply.body;
        EXPECT_NE(reply.body.find("\"X-Test\": \"from-test\""), std::string::npos) << reply.body;
    }
    EXPECT_EQ(kdFopen(server.url("/echo").c_str(), "BAD METHOD"), nullptr) << "a mode is a method only as a token";

    KDFile* file = kdFopen(server.url("/ok").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char value[16];
    // This query sends the request. It finds the name whatever its case and returns the length
    // without the zero byte: "42" gives 2, so a buffer of 2 is too small and a null buffer just
    // asks for the length.
    EXPECT_EQ(kdFileGetHeader(file, "x-answer", value, sizeof value), 2);
    EXPECT_STREQ(value, "42");
    EXPECT_EQ(kdFileGetHeader(file, "X-Answer", nullptr, 0), 2);
    EXPECT_EQ(kdFileGetHeader(file, "X-Answer", value, 2), -1) << "does not fit with its zero byte";
    EXPECT_EQ(kdFileGetHeader(file, "X-None", value, sizeof value), -1);
    EXPECT_EQ(kdFileSetHeader(file, "X-Late", "1", 1), -1) << "sent already";
    KDStat st{};
    EXPECT_EQ(kdFstat(file, &st), 0);
    EXPECT_EQ(st.st_size, 5);
    kdFclose(file);

    file = kdFopen(server.url("/echo").c_str(), "r");
    // The 16 bytes include the line break, which would end this header and start another one if it
    // were sent.
    EXPECT_EQ(kdFileSetHeader(file, "X-Bad", "a\r\nInjected: yes", 16), -1);
    kdFclose(file);
}

TEST_F(KdHttpTest, UrlBytesAreEscaped)
{
    struct Row
    {
        const char* in;
        const char* out;
    };
    // An existing %41 stays as it is instead of becoming %2541, and reserved characters are kept.
    // Bytes above the ASCII range are escaped one at a time: C3 A9 becomes %C3%A9.
    const Row rows[] = {
        {"http://h/a b", "http://h/a%20b"},
        {"http://h/\"<>\\^{|}`", "http://h/%22%3C%3E%5C%5E%7B%7C%7D%60"},
        {"http://h/%41?q=1&r=2#frag", "http://h/%41?q=1&r=2#frag"},
        {"http://h/\xC3\xA9\x7F\x01", "http://h/%C3%A9%7F%01"},
        {"http://h/a;b,c:d@e!f$g'h(i)j*k+l=m", "http://h/a;b,c:d@e!f$g'h(i)j*k+l=m"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CFURLCreateStringByAddingPercentEscapes(row.in), row.out) << row.in;

    LoopbackHttp server(R"({"/a%20b": {"body": "spaced"}})");
    ASSERT_TRUE(server.running());
    EXPECT_EQ(Fetch(server.url("/a%20b")).body, "spaced");
    EXPECT_EQ(Fetch(server.url("/a b")).body, "spaced");
}

TEST_F(KdHttpTest, StalledServerFailsWithinTheTimeOuts)
{
    LoopbackHttp server(kRoutes);
    ASSERT_TRUE(server.running());
    CFNetworkLimits limits;
    // Must be set before the transfer starts. The bound of 30 seconds below is ten times the total
    // limit, so a slow machine passes and a hang does not.
    limits.lowSpeedSeconds = 1;
    limits.totalSeconds = 3;
    CFNetworkSetLimitsForTesting(limits);
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = Fetch(server.url("/stall"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(reply.error, KD_EIO);
    EXPECT_LT(seconds, 30.0);
}

TEST_F(KdHttpTest, AbortAllEndsAStalledTransfer)
{
    LoopbackHttp server(kRoutes);
    ASSERT_TRUE(server.running());
    std::atomic<bool> done{false};
    // Not atomic: the worker writes it, and this thread reads it after join, which orders the two.
    Reply reply;
    std::thread worker([&] {
        reply = Fetch(server.url("/stall"));
        done = true;
    });
    // The request has reached the server before the abort.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server.requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kdHttpAbortAll();
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(reply.error, KD_EIO);
    EXPECT_EQ(Fetch(server.url("/ok")).body, "hello") << "later transfers run again";
}

TEST_F(KdHttpTest, OversizedBodyFails)
{
    LoopbackHttp server(kRoutes);
    ASSERT_TRUE(server.running());
    // As with /cut, no byte of the body reaches the reader before the failure.
    const Reply reply = Fetch(server.url("/huge"));
    EXPECT_EQ(reply.error, KD_EIO);
    EXPECT_EQ(reply.body, "");
}

TEST_F(KdHttpTest, HttpsVerifiesThePeer)
{
    const std::string cert = root() + "/cert.pem";
    const std::string key = root() + "/key.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    LoopbackHttp::Options options;
    options.certFile = cert;
    options.keyFile = key;
    LoopbackHttp server(kRoutes, options);
    ASSERT_TRUE(server.running());

    EXPECT_EQ(Fetch(server.httpsUrl("/ok")).error, KD_EIO) << "a certificate nobody vouches for";
    // A self-signed certificate is its own issuer, so naming it as the authority is enough for the
    // same request to succeed.
    CFNetworkSetCertificateAuthorityForTesting(cert);
    const Reply trusted = Fetch(server.httpsUrl("/ok"));
    EXPECT_EQ(trusted.error, 0);
    EXPECT_EQ(trusted.body, "hello");
}

} // namespace
