#include "net/http/CHttpRequest.h"
#include "tests/net/http/HttpTestSupport.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// How a request reaches the server. A POST whose body left after its head
// waits for the server's delayed acknowledgement of the head (40 ms on
// Linux): the head and body must arrive together. Told by a peer that looks
// at its first read of each request; and the next request to the same peer
// comes over the same connection.
using namespace httptest;

namespace {

QJsonObject answerOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

class RequestWire : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.start("first_read_peer.py")) << peer.error(); }
    testsupport::PeerProcess peer;
};

} // namespace

TEST_F(RequestWire, APostsHeadAndBodyArriveInOneRead)
{
    VqNet::UrlConnection::closeIdleConnections();
    const QByteArray body = QByteArray("field=").append(QByteArray(200, 'x'));
    const struct {
        const char* road;
        std::function<QByteArray()> post;
    } roads[] = {
        { "engine", [&] {
             EngineLoad load(requestFor(peer, "/form", "POST", body));
             return load.observer.data;
         } },
        { "shell", [&] {
             VqNet::CHttpRequest request(QString::fromStdString(peer.url("/form")));
             request.method = QStringLiteral("POST");
             request.setBody(body.constData(), int(body.size()));
             ShellLoad load(request);
             return load.listener.data;
         } },
    };
    int onConnection = 0;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const QJsonObject answer = answerOf(road.post());
        ASSERT_FALSE(answer.isEmpty());
        EXPECT_GT(answer.value(QStringLiteral("request_bytes")).toInt(), body.size());
        EXPECT_TRUE(answer.value(QStringLiteral("whole_in_first_read")).toBool())
            << "first read " << answer.value(QStringLiteral("first_read")).toInt() << " of " << answer.value(QStringLiteral("request_bytes")).toInt();
        // The second exchange reuses the first one's connection.
        EXPECT_EQ(answer.value(QStringLiteral("requests_on_connection")).toInt(), ++onConnection);
    }
}
