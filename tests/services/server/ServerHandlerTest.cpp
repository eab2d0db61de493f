/*
 * Drives a ServerHandler against the fixture's scripted HTTP peer and checks what its client is
 * told: a response, an error or nothing at all. A test builds a RecordingClient, which owns both
 * the request and the handler, starts an exchange and pumps the main loop until an outcome is
 * recorded as text in events. It then compares that text, the body and the peer's log of requests.
 * A further short pump after the first outcome gives an unwanted second one time to show up. The
 * later tests delete the handler inside its own callbacks or from a task queued behind them.
 */
#include "net/transaction/ResourceError.h"
#include "platform/core/RunLoop.h"
#include "services/server/IServerClient.h"
#include "services/server/ServerHandler.h"
#include "tests/services/ServicesTestSupport.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace servicestest;

namespace {

// Records the outcomes of its handler; may delete the handler inside them.
class RecordingClient : public IServerClient {
public:
    // The request is filled in before the handler is created, so the handler finds it complete
    // whenever it asks its client. The handler gets a plain pointer to this object, which must
    // therefore stay where it is as long as the handler lives.
    RecordingClient(const QString& url, const QByteArray& body = QByteArray())
    {
        m_serverRequest = std::make_unique<ServerRequest>();
        m_serverRequest->url = url;
        m_serverRequest->body = body;
        handler = std::make_unique<ServerHandler>(this);
    }
    // The body goes into the member before the handler may be reset, because b might refer to data
    // that dies with the handler.
    void onResponse(const QByteArray& b) override
    {
        events << QStringLiteral("response");
        body = b;
        if (deleteInCallback)
            handler.reset();
    }
    // Domain and code are joined into one string, so domain "Http Failed" with code -1 is recorded
    // as "error Http Failed -1" and a test can compare the whole list. The error is read before
    // the reset, for the same reason as the body in onResponse().
    void onError(const ResourceError& e) override
    {
        events << QStringLiteral("error %1 %2").arg(e.domain()).arg(e.errorCode());
        if (deleteInCallback)
            handler.reset();
    }
    // False means either that the send was refused or that no outcome came before pumpUntil() gave
    // up. The list is not emptied here, so a second run() waits for a new outcome only if events
    // is still empty.
    bool run()
    {
        if (!handler->sendRequest())
            return false;
        return pumpUntil([this] { return !events.isEmpty(); });
    }
    // Reads the address from the request as it stands now; after a redirect this is the last hop
    // and not the address given to the constructor.
    QString url() const { return serverRequest()->url; }

    // As a member of the derived class it is destroyed before the base class's m_serverRequest, so
    // the handler does not outlive the request. It is public because tests call it directly and
    // one of them puts another handler in its place.
    std::unique_ptr<ServerHandler> handler;
    QStringList events;
    QByteArray body;
    bool deleteInCallback = false;
};

class ServerHandlerTest : public ServicesFixture { };

// A small reply limit in the bundle's defaults.
class ServerHandlerLimitTest : public ServicesFixture {
protected:
    QByteArray extraDefaults() const override { return "[ServerLimits]\nServerReplyMaxBytes=100\n"; }
};

// Builds one scripted answer for the peer. A route maps a path to an array of these; headers is
// itself an array of name and value pairs, as location() builds it.
QJsonObject reply(int status, const QString& body, const QJsonArray& headers = {})
{
    return QJsonObject { { "status", status }, { "body", body }, { "headers", headers } };
}

QJsonArray location(const QString& value)
{
    return QJsonArray { QJsonArray { "Location", value } };
}

} // namespace

TEST_F(ServerHandlerTest, ChunkedBodyArrivesWholeInOneResponse)
{
    RecordingClient client(url("/slow?pieces=4&delay=0.02"), "q");
    ASSERT_TRUE(client.run());
    pumpFor(0.1);
    EXPECT_EQ(client.events, QStringList { "response" });
    EXPECT_EQ(client.body, QByteArray("piece 0\npiece 1\npiece 2\npiece 3\n"));
    EXPECT_FALSE(client.handler->isBusy());
}

TEST_F(ServerHandlerTest, PostsTheBodyWithTheFourHeadersInOrder)
{
    // The letter p ends the \x02 escape; a hex digit in its place would be drawn into the number.
    // A zero byte cannot be tested this way, since a QByteArray made from a literal stops at the
    // first one.
    const struct {
        QByteArray body;
        bool formEncoded;
        const char* type;
    } cases[] = {
        { "\x01\x02payload", false, "application/octet-stream" },
        { "a=1&b=2", true, "application/x-www-form-urlencoded" },
        { "", false, "application/octet-stream" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The peer keeps its log from case to case; without this the check for exactly one request
        // would fail from the second case on.
        peer.clearLog();
        RecordingClient client(url("/echo"), c.body);
        client.handler->setFormEncoded(c.formEncoded);
        ASSERT_TRUE(client.run());
        EXPECT_EQ(client.events, QStringList { "response" });
        const QList<QJsonObject> logged = loggedRequests(peer);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_EQ(logged[0]["method"].toString(), QStringLiteral("POST"));
        EXPECT_EQ(logged[0]["body"].toString().toLatin1(), c.body);
        // Two views of the same headers: names keeps the order of arrival for the order checks,
        // while ours holds the four full lines and is sorted, so that their place does not matter
        // in the comparison with want.
        QStringList names;
        QStringList ours;
        for (const auto& h : logged[0]["headers"].toArray()) {
            const QString name = h.toArray().at(0).toString();
            const QString value = h.toArray().at(1).toString();
            names << name.toLower();
            if (QStringList { "accept", "content-type", "content-length", "connection" }.contains(name.toLower()))
                ours << name + ": " + value;
        }
        // Qt's HTTP layer writes Content-Length itself, after the caller's fields.
        ours.sort();
        QStringList want {
            "Accept: application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5",
            QStringLiteral("Content-Type: ") + c.type,
            QStringLiteral("Content-Length: %1").arg(c.body.size()),
            "Connection: close" };
        want.sort();
        EXPECT_EQ(ours.join('|').toStdString(), want.join('|').toStdString());
        // indexOf() gives -1 for an absent name, so "less than" alone would accept a lost header.
        // The comparison of ours with want covers that case.
        EXPECT_LT(names.indexOf("accept"), names.indexOf("content-type"));
        EXPECT_LT(names.indexOf("content-type"), names.indexOf("connection"));
        EXPECT_TRUE(names.contains("user-agent"));
    }
}

TEST_F(ServerHandlerTest, StatusesOtherThan200AndRedirectsFail)
{
    // 204 and 206 are successes in HTTP, yet the handler reports them just like 404 and 500.
    for (int code : { 204, 206, 404, 500 }) {
        SCOPED_TRACE(code);
        RecordingClient client(url("/status?code=" + std::to_string(code)));
        ASSERT_TRUE(client.run());
        pumpFor(0.05);
        EXPECT_EQ(client.events, QStringList { "error Http Failed -1" });
        EXPECT_TRUE(client.body.isEmpty());
    }
}

TEST_F(ServerHandlerTest, RelativeRedirectResolvesAgainstTheFirstAddress)
{
    // The first Location is absolute and leads to /other/hop. The second, "next", becomes
    // /base/next because it is resolved against the address first asked for, /base/start; resolved
    // against the hop it would be /other/next, which has no scripted reply.
    ASSERT_TRUE(script(QJsonObject {
        { "/base/start", QJsonArray { reply(302, "moved", location("{base}/other/hop")) } },
        { "/other/hop", QJsonArray { reply(302, "moved", location("next")) } },
        { "/base/next", QJsonArray { reply(200, "the answer") } },
    }));
    RecordingClient client(url("/base/start"), "body");
    ASSERT_TRUE(client.run());
    EXPECT_EQ(client.events, QStringList { "response" });
    EXPECT_EQ(client.body, QByteArray("the answer"));
    EXPECT_EQ(client.url(), url("/base/next"));
    const QList<QJsonObject> logged = loggedRequests(peer);
    ASSERT_EQ(logged.size(), 3);
    // Every hop is posted again with the body.
    for (const QJsonObject& r : logged) {
        EXPECT_EQ(r["method"].toString(), QStringLiteral("POST"));
        EXPECT_EQ(r["body"].toString(), QStringLiteral("body"));
    }
}

TEST_F(ServerHandlerTest, TenRedirectsAreFollowedAndTheEleventhFails)
{
    {
        RecordingClient client(url("/redirect?left=10&mode=rel"));
        ASSERT_TRUE(client.run());
        EXPECT_EQ(client.events, QStringList { "response" });
        EXPECT_TRUE(client.body.contains("hops=10")) << client.body.constData();
        // The count is back at 0 once the exchange has ended, so the ten redirects are an
        // allowance per exchange and not per handler.
        EXPECT_EQ(client.handler->redirectCount(), 0);
    }
    {
        RecordingClient client(url("/redirect?left=11&mode=rel"));
        ASSERT_TRUE(client.run());
        pumpFor(0.05);
        EXPECT_EQ(client.events, QStringList { "error Redirect too many -1" });
    }
}

TEST_F(ServerHandlerTest, RedirectsThatCannotBeFollowed)
{
    ASSERT_TRUE(script(QJsonObject {
        { "/to-ext", QJsonArray { reply(302, "moved", location("ext:lp:lp_navi")) } },
        { "/to-file", QJsonArray { reply(301, "moved", location("file:///etc/passwd")) } },
        // A later hop's 3xx without location is the answer, as on the first hop.
        { "/hop", QJsonArray { reply(302, "moved", location("/bare")) } },
        { "/bare", QJsonArray { reply(302, "bare body") } },
    }));
    // A redirect to a scheme that is not followed ends as a failed status, without the body
    // "moved" reaching the client. A 302 with no Location is different: its body is delivered as a
    // response, whether it is the first reply or comes after a hop.
    const struct {
        const char* path;
        QStringList events;
        QByteArray body;
    } cases[] = {
        { "/to-ext", { "error Http Failed -1" }, {} },
        { "/to-file", { "error Http Failed -1" }, {} },
        { "/hop", { "response" }, "bare body" },
        { "/bare", { "response" }, "bare body" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingClient client(url(c.path));
        ASSERT_TRUE(client.run());
        pumpFor(0.05);
        EXPECT_EQ(client.events, c.events);
        EXPECT_EQ(client.body, c.body);
    }
}

TEST_F(ServerHandlerLimitTest, BodiesOverTheReplyLimitFail)
{
    // The limit is inclusive: 100 bytes pass and 101 fail. A chunked reply announces no length, so
    // the handler can notice the excess only by counting what arrives; that is why both forms are
    // tested.
    ASSERT_TRUE(script(QJsonObject {
        { "/big", QJsonArray { reply(200, QString(101, QLatin1Char('x'))) } },
        { "/fits", QJsonArray { reply(200, QString(100, QLatin1Char('x'))) } },
    }));
    const struct {
        const char* path;
        const char* event;
    } cases[] = {
        { "/big", "error Reply Too Large -1" },                   // announced length
        { "/slow?pieces=13&delay=0", "error Reply Too Large -1" }, // chunked, 104 bytes
        { "/fits", "response" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingClient client(url(c.path));
        ASSERT_TRUE(client.run());
        pumpFor(0.05);
        EXPECT_EQ(client.events, QStringList { c.event });
    }
}

TEST_F(ServerHandlerTest, TransportFailureCarriesItsCodeAndText)
{
    ASSERT_TRUE(script(QJsonObject { { "/drop", QJsonArray { QJsonObject { { "drop", true } } } } }));
    RecordingClient client(url("/drop"));
    ASSERT_TRUE(client.run());
    ASSERT_EQ(client.events.size(), 1);
    // The domain and code come from the transport below the handler, so the test asks only for an
    // error that is not the one used for a bad status.
    EXPECT_TRUE(client.events[0].startsWith(QLatin1String("error "))) << qPrintable(client.events[0]);
    EXPECT_FALSE(client.events[0].contains(QLatin1String("Http Failed")));
}

TEST_F(ServerHandlerTest, SendWhileBusySendsNothingAndCancelSilences)
{
    RecordingClient client(url("/slow?pieces=5&delay=0.05"));
    ASSERT_TRUE(client.handler->sendRequest());
    EXPECT_TRUE(client.handler->isBusy());
    // While busy, sendRequest() returns true although it starts nothing, so true does not mean
    // that a new request left. The log size of 1 further down proves it.
    EXPECT_TRUE(client.handler->sendRequest());
    // Waits until the request has reached the peer, so that cancel() meets an exchange under way
    // and not one still unsent.
    ASSERT_TRUE(pumpUntil([&] { return !loggedRequests(peer).isEmpty(); }));
    client.handler->cancel();
    EXPECT_FALSE(client.handler->isBusy());
    // Five pieces at 0.05 s take about 0.25 s, so within 0.4 s the cancelled reply would have been
    // complete and any outcome recorded.
    pumpFor(0.4);
    EXPECT_TRUE(client.events.isEmpty());
    EXPECT_EQ(loggedRequests(peer).size(), 1);
    // Idle again, it runs the next exchange.
    EXPECT_TRUE(client.run());
    EXPECT_EQ(client.events, QStringList { "response" });
}

TEST_F(ServerHandlerTest, ServerSwitchOffRefusesToSend)
{
    CSettingManager::instance()->updateNetwork([](NetworkSettings& n) { n.serverRequestsEnabled = false; });
    RecordingClient client(url("/echo"));
    EXPECT_FALSE(client.handler->sendRequest());
    EXPECT_FALSE(client.handler->isBusy());
    pumpFor(0.1);
    EXPECT_TRUE(loggedRequests(peer).isEmpty());
}

TEST_F(ServerHandlerLimitTest, ClientMayDeleteTheHandlerInEveryOutcome)
{
    ASSERT_TRUE(script(QJsonObject {
        { "/drop", QJsonArray { QJsonObject { { "drop", true } } } },
        { "/big", QJsonArray { reply(200, QString(200, QLatin1Char('x'))) } },
        { "/to-ext", QJsonArray { reply(302, "moved", location("ext:x")) } },
    }));
    // One path for each way an exchange can end: response, bad status, dropped connection,
    // announced and chunked excess, refused redirect, too many redirects. The small limit of this
    // fixture is needed for the two excess cases.
    for (const char* path : { "/status?code=200", "/status?code=404", "/drop", "/big", "/slow?pieces=13&delay=0", "/to-ext",
             "/redirect?left=11&mode=rel" }) {
        SCOPED_TRACE(path);
        RecordingClient client(url(path));
        client.deleteInCallback = true;
        ASSERT_TRUE(client.run());
        EXPECT_EQ(client.handler, nullptr);
        // Work still queued for the deleted handler would run during this pump, and a second
        // outcome would show in the size check.
        pumpFor(0.05);
        EXPECT_EQ(client.events.size(), 1);
    }
}

namespace {

// Posts a main-loop task that deletes the handler as the exchange ends, the
// way a timer or another delivery can: it must run only after the handler
// is done with itself, never inside a wait of the handler's own.
class DeletingOnEndHandler : public ServerHandler {
public:
    explicit DeletingOnEndHandler(RecordingClient* client)
        : ServerHandler(client), m_client(client)
    {
    }
    // The deletion is queued before the base class does its work. If the handler waited in a
    // nested loop on its way to the client, the task would run there and "gone" would be recorded
    // ahead of the outcome.
    void onFinished(int32_t transaction) override
    {
        postDelete();
        ServerHandler::onFinished(transaction);
    }
    void onError(int32_t transaction, int32_t code, const char* text) override
    {
        postDelete();
        ServerHandler::onError(transaction, code, text);
    }

private:
    void postDelete()
    {
        // The task captures the client and not this, since it destroys the very handler that
        // posted it. The client has to outlive the task, which holds because the test waits for
        // the handler to become null.
        RecordingClient* client = m_client;
        platform::RunLoop::main().post([client] {
            client->events << QStringLiteral("gone");
            client->handler.reset();
        });
    }
    RecordingClient* m_client;
};

} // namespace

TEST_F(ServerHandlerTest, HandlerDeletedByMainLoopWorkAfterTheOutcome)
{
    ASSERT_TRUE(script(QJsonObject { { "/drop", QJsonArray { QJsonObject { { "drop", true } } } } }));
    for (const char* path : { "/status?code=200", "/drop" }) {
        SCOPED_TRACE(path);
        RecordingClient client(url(path));
        client.handler = std::make_unique<DeletingOnEndHandler>(&client);
        ASSERT_TRUE(client.handler->sendRequest());
        // Waits for the deletion and not for the first event as run() does, because the outcome is
        // recorded one task earlier.
        ASSERT_TRUE(pumpUntil([&] { return client.handler == nullptr; }));
        ASSERT_EQ(client.events.size(), 2) << qPrintable(client.events.join(", "));
        EXPECT_NE(client.events[0], QStringLiteral("gone"));
        EXPECT_EQ(client.events[1], QStringLiteral("gone"));
    }
}
