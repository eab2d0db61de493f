/*
 * Drives an HTTP server running as a separate process through real loopback sockets. One case
 * starts it on a fixture folder, sends three raw requests, and compares the replies and then the
 * request log; the other starts a script that cannot come up and reads the error text. The log is
 * read while the peer still runs, and stopping comes last.
 */
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One raw HTTP/1.1 exchange over loopback; the peer closes on "Connection: close".
std::string exchange(int port, const std::string& request)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // An empty reply also stands for a refused connection, which the check after stop() relies
        // on.
        return {};
    }
    ::send(fd, request.data(), request.size(), 0);
    std::string reply;
    char buffer[4096];
    // recv gives 0 once the peer closes, so a request that leaves the connection open would keep
    // this loop waiting.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, size_t(n));
    ::close(fd);
    return reply;
}

} // namespace

TEST(HttpPeer, ServesFixturesAndLogsEveryRequestAsJson)
{
    testsupport::TempDir dir;
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(dir.file("requests.jsonl"), testsupport::fixturePath("httpd"))) << peer.error();
    ASSERT_GT(peer.port(), 0);
    EXPECT_EQ(peer.url("/a"), "http://127.0.0.1:" + std::to_string(peer.port()) + "/a");

    std::string got = exchange(peer.port(), "GET /hello.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got;
    // The length is 29 characters of text plus the newline.
    EXPECT_NE(got.find("Content-Length: 30\r\n"), std::string::npos) << got;
    EXPECT_NE(got.find("\r\n\r\nhello from the fixture folder\n"), std::string::npos);

    got = exchange(peer.port(), "POST /form HTTP/1.1\r\nHost: x\r\nX-Probe: 1\r\nContent-Length: 5\r\nConnection: close\r\n\r\na=\xff&b");
    EXPECT_EQ(got.rfind("HTTP/1.1 405", 0), 0u) << got;
    got = exchange(peer.port(), "GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(got.rfind("HTTP/1.1 404", 0), 0u) << got;

    std::vector<std::string> log = peer.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("\"method\": \"GET\", \"path\": \"/hello.txt\""), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("[\"X-Probe\", \"1\"]"), std::string::npos) << log[1];
    EXPECT_NE(log[1].find("\"body\": \"a=\\u00ff&b\""), std::string::npos) << log[1];

    peer.stop();
    EXPECT_FALSE(peer.running());
    EXPECT_TRUE(exchange(peer.port(), "GET / HTTP/1.1\r\n\r\n").empty());
}

TEST(HttpPeer, MissingScriptIsAClearError)
{
    testsupport::PeerProcess peer;
    EXPECT_FALSE(peer.start("no-such-peer.py"));
    EXPECT_NE(peer.error().find("printed no port"), std::string::npos);
}
