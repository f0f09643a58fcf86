/*
 * Runs an in-process HTTP server from a JSON route table and fetches from it over a plain socket,
 * so the raw reply can be checked. The test asks for a known and an unknown route, reads the
 * request log, then stops the server and tries its old port.
 */
#include "Support/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

namespace
{

std::string Get(int port, const std::string& path)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    // A refused connection leaves the reply empty, which the check after stop() relies on.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        // "Connection: close" asks the server to hang up after replying, which ends the recv loop.
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        send(fd, request.data(), request.size(), 0);
        char buffer[4096];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

TEST(LoopbackHttp, ServesItsRoutesAndLogsEveryRequest)
{
    LoopbackHttp server(R"({"/a": {"body": "hello", "headers": {"X-Route": "a"}}})");
    ASSERT_TRUE(server.running());
    const std::string reply = Get(server.port(), "/a?x=1");
    // rfind from position 0 can match at index 0 alone, so this tests a prefix.
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("X-Route: a"), std::string::npos);
    EXPECT_EQ(reply.substr(reply.size() - 5), "hello");
    EXPECT_EQ(Get(server.port(), "/b").rfind("HTTP/1.1 404", 0), 0u);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find(R"("path": "/a?x=1")"), std::string::npos) << requests[0];
    EXPECT_EQ(server.url("/a"), "http://127.0.0.1:" + std::to_string(server.port()) + "/a");

    const int port = server.port();
    server.stop();
    EXPECT_EQ(Get(port, "/a"), "") << "nothing listens once it stopped";
}

} // namespace
