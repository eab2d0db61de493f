/*
 * Calls the blocking loader on the engine thread against a local peer and checks the error code
 * and status it returns. The cases cover followed and refused redirects, a 401, and loads ended by
 * two separate limits: the transfer timeout and the overall deadline.
 */
#include "net/http/SynchronousLoader.h"
#include "net/http/UrlConnection.h"
#include "tests/net/http/HttpTestSupport.h"
#include <gtest/gtest.h>

using namespace httptest;

namespace {

// result is filled by reference, which relies on onEngineThread returning only after the lambda
// has run.
VqNet::SynchronousLoadResult loadOnEngine(const QUrl& url)
{
    VqNet::SynchronousLoadResult result;
    VqNet::UrlRequest request;
    request.url = url;
    transtest::onEngineThread([&] { result = VqNet::loadSynchronously(request); });
    return result;
}

} // namespace

TEST(SynchronousLoader, ResultsAgainstThePeer)
{
    Peer peer;
    ASSERT_TRUE(peer.running());
    {
        // The path ending in hops=2 shows that both redirects asked for by left=2 were followed.
        const auto r = loadOnEngine(peerUrl(peer, "/redirect?left=2&mode=rel"));
        EXPECT_EQ(r.errorCode, 0);
        EXPECT_EQ(r.response.statusCode, 200);
        EXPECT_TRUE(Echo::parse(r.data).path.endsWith(QStringLiteral("hops=2")));
    }
    {
        // 127.0.0.1 to localhost is another host.
        const std::string other = "http://localhost:" + std::to_string(peer.port()) + "/echo";
        const auto r = loadOnEngine(peerUrl(peer, "/to?url=" + QUrl::toPercentEncoding(QString::fromStdString(other)).toStdString()));
        EXPECT_EQ(r.errorCode, VqNet::UrlErrorBadServerResponse);
        // A failed load has a negative number here in place of an HTTP status.
        EXPECT_EQ(r.response.statusCode, -1011);
    }
    {
        // A 401 is an answer, not a failed load: the error code stays 0.
        const auto r = loadOnEngine(peerUrl(peer, "/auth"));
        EXPECT_EQ(r.errorCode, 0);
        EXPECT_EQ(r.response.statusCode, 401);
    }
}

TEST(SynchronousLoader, StalledServerTimesOutAndTheEngineThreadGoesOn)
{
    Peer peer;
    ASSERT_TRUE(peer.running());
    // The timeout is a static setting that outlives the test, so it is put back right after the
    // load, before the checks.
    const int saved = VqNet::UrlConnection::transferTimeout();
    VqNet::UrlConnection::setTransferTimeout(300);
    const auto r = loadOnEngine(peerUrl(peer, "/stall"));
    VqNet::UrlConnection::setTransferTimeout(saved);
    EXPECT_EQ(r.errorCode, VqNet::UrlErrorTimedOut);
    EXPECT_EQ(r.response.statusCode, VqNet::UrlErrorTimedOut);
    bool ran = false;
    transtest::onEngineThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// A server trickling its body keeps the transfer alive: the deadline ends the
// load as timed out all the same.
TEST(SynchronousLoader, ATricklingServerMeetsTheDeadline)
{
    Peer peer;
    ASSERT_TRUE(peer.running());
    EXPECT_EQ(VqNet::synchronousLoadDeadline(), 60000);
    VqNet::setSynchronousLoadDeadline(300);
    const auto r = loadOnEngine(peerUrl(peer, "/slow?pieces=400&delay=0.05"));
    VqNet::setSynchronousLoadDeadline(0);
    EXPECT_EQ(r.errorCode, VqNet::UrlErrorTimedOut);
    EXPECT_EQ(r.response.statusCode, VqNet::UrlErrorTimedOut);
}
