/*
 * Runs loads against a loopback HTTP peer and compares what the peer received and what the client
 * was told with fixed expectations. Loads go in by two roads: EngineLoad takes a ResourceRequest
 * and reports to an observer, ShellLoad takes a CHttpRequest and reports to a listener. Both have
 * run to their end when their constructor returns, so results are read straight after. The
 * recorded events are strings in arrival order, and the /echo path sends back the request as the
 * peer saw it. Settings that outlive a load, such as the timeout, the hop table, the store links
 * and the TLS default, are put back by the test that changes them.
 */
#include "net/transaction/DataLoadHandler.h"
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/ResourceHandle.h"
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "net/http/HttpHooks.h"
#include "net/http/HttpTransaction.h"
#include "net/http/RedirectChains.h"
#include "net/http/UrlConnection.h"
#include "tests/net/http/HttpTestSupport.h"
#include "tests/net/http/TestCertificates.h"
#include "tests/support/TempDir.h"
#include <QFile>
#include <QSslCertificate>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <algorithm>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace httptest;
using VqNet::HttpTransaction;

namespace {

// Googletest builds a new fixture for each test, so each one gets its own peer, with its own port
// and an empty request log.
class HttpTransactionTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp skips the test body, so no test runs against a peer without a
    // port.
    void SetUp() override { ASSERT_TRUE(peer.running()); }
    Peer peer;
};

} // namespace

TEST_F(HttpTransactionTest, EngineRoadAddsAcceptAndContentLengthByTheHeaderRules)
{
    // An empty wantLength means the field must be absent. The last row expects 7, the byte count
    // of "a=1&b=2".
    const struct {
        const char* method;
        const char* accept;   // given by the engine, or null
        QByteArray body;
        const char* wantAccept;
        QStringList wantLength;
    } cases[] = {
        { "GET", nullptr, {}, "*/*", {} },
        { "GET", "text/html", {}, "text/html", {} },
        { "PoSt", nullptr, {}, "*/*", { "0" } },
        { "POST", nullptr, "a=1&b=2", "*/*", { "7" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        ResourceRequest request = requestFor(peer, "/echo", c.method, c.body);
        // A null leaves the field unset, which is the case where the default has to appear.
        if (c.accept)
            request.setHttpHeaderField(QStringLiteral("Accept"), QString::fromLatin1(c.accept));
        EngineLoad load(request);
        ASSERT_EQ(load.started, 0);
        const Echo echo = load.echo();
        // The mixed-case "PoSt" has to arrive as "POST".
        EXPECT_EQ(echo.method, QString::fromLatin1(c.method).toUpper());
        // Compares the whole list of values, so a field sent twice fails as well as a wrong one.
        EXPECT_EQ(echo.header(QStringLiteral("Accept")), QStringList { QString::fromLatin1(c.wantAccept) });
        EXPECT_EQ(echo.header(QStringLiteral("Content-Length")), c.wantLength);
        EXPECT_EQ(echo.body, c.body);
    }
}

TEST_F(HttpTransactionTest, EngineRoadRefusesAnAddressThatIsOnlyAFragment)
{
    // Neither address names anything to fetch. The start answers -1 and the observer hears
    // nothing, not even a failure.
    for (const char* url : { "", "#part" }) {
        ResourceRequest request { QUrl(QString::fromLatin1(url)) };
        EngineLoad load(request);
        EXPECT_EQ(load.started, -1) << url;
        EXPECT_TRUE(load.observer.events.isEmpty()) << url;
    }
    // With a path in front, the fragment is no obstacle; it is cut off before the request is sent,
    // so the peer sees just /echo.
    EngineLoad withFragment(requestFor(peer, "/echo#part"));
    EXPECT_EQ(withFragment.started, 0);
    EXPECT_EQ(withFragment.echo().path, QStringLiteral("/echo"));
}

// The limit is eight hops, whatever the redirect code and whether Location is absolute, a rooted
// path or relative to the folder. The row with nine hops reports eight redirects and then fails.
TEST_F(HttpTransactionTest, EngineRoadFollowsEightRedirectsAndFailsTheNinth)
{
    const struct {
        int hops;
        const char* mode;
        int code;
        bool fails;
    } cases[] = {
        { 8, "abs", 302, false },
        { 8, "rel", 301, false },
        { 3, "relpath", 303, false },
        { 9, "abs", 302, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hops);
        EngineLoad load(requestFor(peer, "/dir/redirect?left=" + std::to_string(c.hops) + "&mode=" + c.mode + "&code=" + std::to_string(c.code)));
        // The filter is case sensitive and looks anywhere in the string, so the failure text
        // "Redirect Too Many" is not counted as a redirect.
        QStringList redirects = load.observer.events.filter(QStringLiteral("redirect "));
        if (c.fails) {
            EXPECT_EQ(redirects.size(), 8);
            EXPECT_EQ(load.observer.events.last(), QStringLiteral("fail Redirect Too Many"));
            EXPECT_EQ(load.observer.error.errorCode(), -1);
            // The failure is reported once, and line for line it is also the last event: nothing
            // may follow it.
            EXPECT_EQ(load.observer.events.filter(QStringLiteral("fail")).size(), 1);
        } else {
            EXPECT_EQ(redirects.size(), c.hops);
            EXPECT_EQ(load.redirects, c.hops);
            EXPECT_EQ(load.observer.events.last(), QStringLiteral("finish"));
            // The peer counts the hops in the address too, so its own count must agree with the
            // client's events.
            EXPECT_TRUE(load.echo().path.endsWith(QStringLiteral("&hops=%1").arg(c.hops))) << qPrintable(load.echo().path);
        }
    }
}

TEST_F(HttpTransactionTest, RelativeLocationResolvesAgainstTheAddressAfterEarlierRedirects)
{
    // First an absolute hop to /dir/redirect, then "redirect?..." relative to /dir/.
    const std::string target = "/dir/redirect?left=1&mode=relpath";
    // The target has a query of its own. Percent-encoding keeps its "&mode=relpath" inside the url
    // parameter instead of making it a parameter of /to.
    EngineLoad load(requestFor(peer, "/to?url=" + QUrl::toPercentEncoding(QString::fromStdString(target)).toStdString()));
    const QStringList redirects = load.observer.events.filter(QStringLiteral("redirect "));
    ASSERT_EQ(redirects.size(), 2);
    // Resolved against the first address, /to, the relative Location would give /redirect. The
    // /dir/ part shows that the address of the latest hop was the base.
    EXPECT_TRUE(redirects[1].contains(QStringLiteral("/dir/redirect?left=0"))) << qPrintable(redirects[1]);
    EXPECT_EQ(load.echo().path, QStringLiteral("/dir/redirect?left=0&code=302&mode=relpath&hops=1"));
}

// 307 and 308 repeat the POST with its body; 302 and 303 turn it into a GET without one.
TEST_F(HttpTransactionTest, RedirectMethodRules)
{
    const struct {
        int code;
        const char* wantMethod;
        QByteArray wantBody;
    } cases[] = {
        { 307, "POST", "field=value" },
        { 308, "POST", "field=value" },
        { 302, "GET", "" },
        { 303, "GET", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ResourceRequest request = requestFor(peer, "/redirect?left=1&code=" + std::to_string(c.code), "POST", "field=value");
        request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
        EngineLoad load(request);
        const Echo echo = load.echo();
        EXPECT_EQ(echo.method, QString::fromLatin1(c.wantMethod));
        EXPECT_EQ(echo.body, c.wantBody);
        // Content-Type describes the body, so it has to be missing exactly when the body is: both
        // sides are true for 302 and 303, both false for 307 and 308.
        EXPECT_EQ(echo.header(QStringLiteral("Content-Type")).isEmpty(), c.wantBody.isEmpty());
    }
}

// The reader must find the end of a body by chunk sizes, by pieces arriving over time or by the
// closing of the connection, and hand out compressed content already unpacked.
TEST_F(HttpTransactionTest, BodiesArriveWholeWhateverTheirFraming)
{
    // 45 bytes repeated 40 times make 1800 bytes. /close and /gzip are compared with the same
    // text, so the compressed answer must come out equal to the plain one.
    const QByteArray text = QByteArray("The quick brown fox jumps over the lazy dog.\n").repeated(40);
    const struct {
        const char* path;
        QByteArray body;
    } cases[] = {
        { "/chunked", "piece 0\npiece 1\npiece 2\npiece 3\n" },
        { "/slow?pieces=3&delay=0.02", "piece 0\npiece 1\npiece 2\n" },
        { "/close", text },
        { "/gzip", text },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EngineLoad load(requestFor(peer, c.path));
        EXPECT_EQ(load.observer.data, c.body);
        EXPECT_EQ(load.observer.events.first(), QStringLiteral("response text/plain  200"));
        EXPECT_EQ(load.observer.events.last(), QStringLiteral("finish"));
        // Each piece comes as its length, then its data.
        for (int i = 1; i + 1 < load.observer.events.size(); i += 2) {
            // Event 0 is the response and the last one is the finish, so pairs start at 1. With
            // three pieces there are eight events, and the pairs begin at 1, 3 and 5.
            ASSERT_TRUE(load.observer.events[i].startsWith(QLatin1String("length "))) << qPrintable(load.observer.events[i]);
            ASSERT_TRUE(load.observer.events[i + 1].startsWith(QLatin1String("data "))) << qPrintable(load.observer.events[i + 1]);
        }
    }
}

// Separates the two outcomes a client has to tell apart: a broken exchange ends with a failure and
// an error code, an HTTP error status ends with a finish and its body.
TEST_F(HttpTransactionTest, FailuresAndStatusAnswers)
{
    {
        EngineLoad dropped(requestFor(peer, "/drop"));
        EXPECT_TRUE(dropped.observer.events.last().startsWith(QLatin1String("fail"))) << qPrintable(dropped.observer.events.join('|'));
        EXPECT_EQ(dropped.observer.error.errorCode(), VqNet::UrlErrorNetworkConnectionLost);
        // The error's domain is the host alone, without scheme or port.
        EXPECT_EQ(dropped.observer.error.domain(), QStringLiteral("127.0.0.1"));
    }
    {
        // A 401 is an answer with a body, not a failure.
        EngineLoad denied(requestFor(peer, "/auth"));
        EXPECT_EQ(denied.observer.response.httpStatusCode(), 401);
        EXPECT_EQ(denied.observer.data, QByteArray("who are you?\n"));
        EXPECT_EQ(denied.observer.events.last(), QStringLiteral("finish"));
    }
    {
        EngineLoad missing(requestFor(peer, "/status?code=404"));
        EXPECT_EQ(missing.observer.response.httpStatusCode(), 404);
        // The reason phrase comes from the peer's status line and is kept beside the number.
        EXPECT_EQ(missing.observer.response.httpStatusText(), QStringLiteral("not found"));
        EXPECT_EQ(missing.observer.events.last(), QStringLiteral("finish"));
    }
    {
        // Declared outside the inner block because the address has to outlive the peer it was
        // taken from.
        QUrl url;
        {
            Peer gone; // its port is closed once it stops
            url = peerUrl(gone, "/echo");
        }
        EngineLoad refused(ResourceRequest { url });
        // The failure is the one event: without a connection there is no response to report first.
        EXPECT_EQ(refused.observer.events.size(), 1);
        EXPECT_EQ(refused.observer.error.errorCode(), VqNet::UrlErrorCannotConnectToHost);
    }
}

TEST_F(HttpTransactionTest, StalledServerTimesOut)
{
    // The timeout is shared by all connections, so the old value is kept and put back for later
    // tests.
    const int saved = VqNet::UrlConnection::transferTimeout();
    // Set before the load is made, since EngineLoad starts and finishes inside its constructor.
    // The short value keeps the test from waiting for the normal limit.
    VqNet::UrlConnection::setTransferTimeout(300);
    EngineLoad load(requestFor(peer, "/stall"));
    VqNet::UrlConnection::setTransferTimeout(saved);
    EXPECT_EQ(load.observer.error.errorCode(), VqNet::UrlErrorTimedOut);
    // The ten bytes that came before the stall are still delivered; the timeout does not take them
    // back.
    EXPECT_EQ(load.observer.data, QByteArray(10, 'x'));
}

TEST_F(HttpTransactionTest, ReleaseSilencesTheObserverAtOnce)
{
    // Lives outside the engine thread's lambda, so it outlasts the transaction and can be read
    // once that work is done.
    transtest::RecordingObserver observer;
    // The same string makes the request and later picks it out of the peer's log, so both have to
    // name one exchange. Twenty slow pieces leave plenty of data on its way when the release
    // comes.
    const std::string path = "/slow?pieces=20&delay=0.02&mark=1";
    transtest::onEngineThread([&] {
        auto* t = new HttpTransaction(requestFor(peer, path), &observer);
        // Releases from inside the response callback, while the transaction is still calling its
        // observer. Set before start() so that the first response meets it. Nothing here touches t
        // after the release or deletes it.
        observer.onResponse = [&] { t->release(); };
        t->start();
        transtest::serveUntil([&] { return !observer.events.isEmpty(); });
        // Every piece has left the peer (or met a closed connection), and
        // what arrived has been served. The peer's log is no event of this
        // thread: a short tick wakes the loop to look at it.
        QTimer tick;
        tick.start(5);
        // A failed assertion here leaves just the lambda; the comparison of the events below still
        // runs.
        ASSERT_TRUE(transtest::serveUntil([&] { return peerSentAll(peer, path); }));
        tick.stop();
        // Serves what is still queued on this thread, so that a late event would show up before
        // the list is compared.
        transtest::serveTurns();
    });
    EXPECT_EQ(observer.events, QStringList { QStringLiteral("response text/plain  200") });
}

// The shell road knows two methods: POST in any letter case, and GET for everything else tried
// here. PUT therefore goes out as a GET and loses its body.
TEST_F(HttpTransactionTest, ShellRoadSendsPostOrGetAndTheCallersFields)
{
    const struct {
        const char* method;
        const char* wantMethod;
        QByteArray wantBody;
    } cases[] = {
        { "PoSt", "POST", "payload" },
        { "PUT", "GET", "" },
        { "GET", "GET", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        VqNet::CHttpRequest request(QString::fromStdString(peer.url("/echo")));
        request.method = QString::fromLatin1(c.method);
        // The length is passed separately; 7 is the size of "payload". The body is set for GET
        // too, to show that it is left out there.
        request.setBody("payload", 7);
        request.setHeader(QStringLiteral("X-Caller"), QStringLiteral("yes"));
        ShellLoad load(request);
        const Echo echo = Echo::parse(load.listener.data);
        EXPECT_EQ(echo.method, QString::fromLatin1(c.wantMethod));
        EXPECT_EQ(echo.body, c.wantBody);
        EXPECT_EQ(echo.header(QStringLiteral("X-Caller")), QStringList { QStringLiteral("yes") });
        // No cookie may be added on this road when the caller gave none.
        EXPECT_TRUE(echo.header(QStringLiteral("Cookie")).isEmpty());
        // How many pieces a body arrives in depends on the network, so they are taken out before
        // the comparison.
        EXPECT_EQ(withoutPieces(load.listener.events), (QStringList { "response 200", "finished" }));
        EXPECT_EQ(load.listener.response.headerValue(QStringLiteral("content-type")), QStringLiteral("application/json"));
        EXPECT_EQ(load.listener.response.statusText, QStringLiteral("no error"));
        EXPECT_EQ(load.listener.response.expectedContentLength, load.listener.data.size());
        // Here every event carries the transaction's own id, progress and data included.
        for (int32_t t : load.listener.transactions)
            EXPECT_EQ(t, load.id);
    }
}

TEST_F(HttpTransactionTest, ShellRoadFollowsRedirectsUpToTheLimit)
{
    {
        // Redirects that are followed stay hidden from the listener: after eight hops it has seen
        // one response, the final one.
        ShellLoad load(VqNet::CHttpRequest(QString::fromStdString(peer.url("/redirect?left=8&mode=rel"))));
        EXPECT_EQ(withoutPieces(load.listener.events), (QStringList { "response 200", "finished" }));
        EXPECT_TRUE(Echo::parse(load.listener.data).path.endsWith(QStringLiteral("hops=8")));
    }
    {
        ShellLoad load(VqNet::CHttpRequest(QString::fromStdString(peer.url("/redirect?left=9"))));
        // The full list is compared, so no redirect response may reach the listener before the
        // error.
        EXPECT_EQ(load.listener.events, QStringList { "error -1 Redirect Too Many" });
    }
    {
        // Set-Cookie fields reach the shell one value each.
        ShellLoad load(VqNet::CHttpRequest(QString::fromStdString(peer.url("/cookies"))));
        // Set-Cookie values may not be joined or split at commas: the date in the second value has
        // a comma of its own. "expires_at=soon" begins like an attribute but is a cookie and has
        // to stay a value by itself.
        EXPECT_EQ(load.listener.response.findHeader(QStringLiteral("set-cookie")),
            (QStringList { "a=1; Path=/", "b=2; expires=Wed, 09 Jun 2021 10:18:14 GMT; Path=/", "expires_at=soon",
                "c=3; Expires=Thu, 01 Jan 2037 00:00:00 GMT" }));
    }
}

// With handOverRedirects set, a redirect is an ordinary answer: its status, Location and body go
// to the caller and the load ends there.
TEST_F(HttpTransactionTest, ShellRoadHandsRedirectsOverWhenTheRequestAsks)
{
    for (int code : { 301, 302, 303, 307, 308 }) {
        SCOPED_TRACE(code);
        VqNet::CHttpRequest request(QString::fromStdString(peer.url("/redirect?left=1&mode=rel&code=" + std::to_string(code))));
        request.method = QStringLiteral("POST");
        request.setBody("x=1", 3);
        request.handOverRedirects = true;
        ShellLoad load(request);
        EXPECT_EQ(withoutPieces(load.listener.events), (QStringList { QStringLiteral("response %1").arg(code), "finished" }));
        // Location is passed on as the peer wrote it, a rooted path and not resolved to a full
        // address, so the caller has to resolve it.
        EXPECT_EQ(load.listener.response.headerValue(QStringLiteral("location")),
            QStringLiteral("/redirect?left=0&code=%1&mode=rel&hops=1").arg(code));
        EXPECT_EQ(load.listener.data, QByteArray("moved\n"));
    }
    // Nothing was sent to the target.
    const auto requests = peer.requests();
    // "hops=1" occurs in the target's address but not in the address first asked for, so one
    // matching line in the log would mean that a redirect was followed. The check covers the five
    // codes together.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                  [](const std::string& line) { return line.find("hops=1") != std::string::npos; }),
        0);
}

TEST_F(HttpTransactionTest, EngineRoadHandsPageRedirectsToTheEngineWithTheHopCount)
{
    // The engine follows a page load's redirect with a new load of the target;
    // the side table carries the count, so the ninth hop of a chain fails.
    const QUrl target = peerUrl(peer, "/echo");
    // The table is used on the engine thread throughout. The count of 8 is stored for /echo under
    // the null frame, and must not touch a load of a different address.
    transtest::onEngineThread([&] { VqNet::RedirectChains::record(nullptr, target, 8); });
    EngineLoad ninth(requestFor(peer, "/redirect?left=1"));
    EXPECT_EQ(ninth.observer.events.last(), QStringLiteral("finish")); // another address: no count
    // Now the count belongs to the very address that is loaded. Its redirect would be hop 8 + 1 =
    // 9, over the limit, so the load fails without reporting a redirect.
    transtest::onEngineThread([&] { VqNet::RedirectChains::record(nullptr, peerUrl(peer, "/redirect?left=1"), 8); });
    EngineLoad counted(requestFor(peer, "/redirect?left=1"));
    EXPECT_EQ(counted.observer.events, QStringList { "fail Redirect Too Many" });
    // The table outlives the load, so it is emptied before the next test can meet these counts.
    transtest::onEngineThread([] { VqNet::RedirectChains::clear(); });
}

// Hop counts belong to the frame whose load made them: another frame's load
// of the same address starts its own count, and a frame's entries go with
// its load.
TEST_F(HttpTransactionTest, RedirectHopsCountPerFrame)
{
    // Notes redirect, finish and failure, and leaves response and data out, so that the first
    // entry tells what became of the hop.
    struct Client : ResourceHandleClient {
        QStringList events;
        bool ended = false;
        void willSendRequest(ResourceHandle*, ResourceRequest&, const ResourceResponse&) override { events << QStringLiteral("redirect"); }
        void didReceiveResponse(ResourceHandle*, const ResourceResponse&) override { }
        void didReceiveData(ResourceHandle*, const char*, int, int) override { }
        void didReceiveDataLength(ResourceHandle*, int) override { }
        void didFinishLoading(ResourceHandle*, double) override
        {
            events << QStringLiteral("finish");
            ended = true;
        }
        void didFail(ResourceHandle*, const ResourceError& e) override
        {
            events << QStringLiteral("fail ") + e.localizedDescription();
            ended = true;
        }
    };
    const QUrl url = peerUrl(peer, "/redirect?left=1");
    // Loads the address on behalf of one frame and answers the first event, or an empty string
    // when none came. It must run on the engine thread, as it serves that thread's loop itself.
    auto loadIn = [&](QObject* frame) {
        Client client;
        auto context = FrameNetworkingContextVq::create(frame, QStringLiteral("UA"), QString());
        ResourceHandle handle(ResourceRequest(url), &client);
        EXPECT_TRUE(handle.start(context.get()));
        EXPECT_TRUE(transtest::serveUntil([&] { return client.ended || !client.events.isEmpty(); }));
        // The load is stopped and the client detached before the loop is served again, so work
        // still queued runs while handle and client exist but has no client left to call.
        handle.cancel();
        handle.clearClient();
        transtest::serveTurns();
        return client.events.value(0);
    };
    transtest::onEngineThread([&] {
        // Plain objects are enough: a frame matters here as an identity to count under, not for
        // what it can do.
        QObject first, second;
        // With 8 hops stored for the first frame, the second frame's load of the same address
        // begins at zero and is handed its redirect. The first frame's load makes the ninth hop
        // and fails.
        VqNet::RedirectChains::record(&first, url, 8);
        EXPECT_EQ(loadIn(&second), QStringLiteral("redirect")) << "handed to the engine, no failure";
        EXPECT_EQ(loadIn(&first), QStringLiteral("fail Redirect Too Many"));
        // Stored anew and then dropped, so the load that follows has to behave as if the frame had
        // no entry.
        VqNet::RedirectChains::record(&first, url, 8);
        VqNet::RedirectChains::dropFrame(&first);
        EXPECT_EQ(loadIn(&first), QStringLiteral("redirect"));
        // Emptied while both frames still exist, so no count remains under their addresses when
        // they are gone.
        VqNet::RedirectChains::clear();
    });
}

// A challenge is answered once from the address's user and password.
TEST_F(HttpTransactionTest, ChallengesAreAnsweredFromTheAddressOnce)
{
    // The wrong password shows the "once": it is tried, refused, and the 401 is delivered as a
    // finished load instead of being answered again. Without user info there is nothing to answer
    // with.
    const struct {
        const char* userInfo;
        int status;
    } cases[] = {
        { "user:secret", 200 },
        { "user:wrong", 401 },
        { "", 401 },
    };
    for (const auto& c : cases) {
        QUrl url = peerUrl(peer, "/auth");
        url.setUserInfo(QString::fromLatin1(c.userInfo));
        EngineLoad load(ResourceRequest { url });
        EXPECT_EQ(load.observer.response.httpStatusCode(), c.status) << c.userInfo;
        EXPECT_EQ(load.observer.events.last(), QStringLiteral("finish")) << c.userInfo;
    }
    // The shell road has no credentials to give.
    QUrl url = peerUrl(peer, "/auth");
    // The same user info that gave 200 on the engine road; the shell's load has to end with the
    // 401.
    url.setUserInfo(QStringLiteral("user:secret"));
    ShellLoad shell(VqNet::CHttpRequest(url.toString()));
    EXPECT_EQ(shell.listener.response.statusCode, 401);
}

TEST_F(HttpTransactionTest, AppStoreRedirectIsHandedToTheShellAndNotLoaded)
{
    // Claims addresses with the scheme "apps" and notes what it is handed, so nothing outside the
    // test is opened.
    struct Links : VqNet::IAppStoreLinks {
        bool isAppStoreUrl(const QUrl& url) const override { return url.scheme() == QLatin1String("apps"); }
        void handleUrl(const QUrl& url) override { handed << url.toString(); }
        QStringList handed;
    } links;
    // The hook holds a pointer to a local object, which is why it is set back to null before the
    // test ends.
    VqNet::setAppStoreLinks(&links);
    const std::string toStore = "/to?url=apps%3A%2F%2Fstore%2Fitem%2F7";
    {
        // Nothing to go back to: a failure, not a finished load without a response.
        EngineLoad alone(requestFor(peer, toStore));
        EXPECT_EQ(alone.observer.events, QStringList { "fail Opened Outside The Browser" });
    }
    {
        ResourceRequest request = requestFor(peer, toStore);
        // With a Referer the load has somewhere to return to: it goes on with that page and
        // finishes there, instead of failing.
        request.setHttpHeaderField(QStringLiteral("Referer"), QString::fromStdString(peer.url("/echo?back")));
        EngineLoad back(request);
        EXPECT_EQ(back.echo().path, QStringLiteral("/echo?back"));
        EXPECT_EQ(back.observer.events.last(), QStringLiteral("finish"));
    }
    VqNet::setAppStoreLinks(nullptr);
    // One entry from each of the two loads: the address is handed over once per load, with or
    // without a Referer.
    EXPECT_EQ(links.handed, (QStringList { "apps://store/item/7", "apps://store/item/7" }));
}

TEST_F(HttpTransactionTest, CommandAddressInALocationIsResolvedFromTheSettings)
{
    testsupport::TempDir root;
    // The root is moved before the settings are first asked for here, so that they work in the
    // temporary folder and not in the user's data.
    setDataRoot(QString::fromStdString(root.path()));
    CSettingManager* settings = CSettingManager::instance();
    // Stored as "Mail" but asked for as "MAIL" below, so the lookup has to ignore letter case.
    settings->addCommandUrl("Mail", QString::fromStdString(peer.url("/echo?inbox")), "", "");
    EngineLoad load(requestFor(peer, "/to?url=" + QUrl::toPercentEncoding("http://command/?command=MAIL").toStdString()));
    // The settings object goes before the root is set back, so it does not live on under a
    // different root, and the next user gets a new one.
    CSettingManager::destroyInstance();
    setDataRoot(QString());
    EXPECT_EQ(load.echo().path, QStringLiteral("/echo?inbox"));
    // The observer is told the resolved address. The command address itself must not show up as a
    // redirect.
    EXPECT_EQ(load.observer.events.filter(QStringLiteral("redirect ")),
        QStringList { QStringLiteral("redirect ") + QString::fromStdString(peer.url("/echo?inbox")) });
}

namespace {

// Starts a TLS peer with a certificate made for the test. Loads from it succeed just between
// trustTestCa(true) and trustTestCa(false).
class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The certificate files have to exist before the peer starts, as it is given their paths
        // on its command line. That is also why the peer is a pointer, filled in here.
        ASSERT_TRUE(certificates.make(folder.path()));
        peer = std::make_unique<Peer>(std::vector<std::string> { "--tls", certificates.serverCert, certificates.serverKey });
        ASSERT_TRUE(peer->running());
    }
    // Trusts the test CA for this test only, on the engine thread's configuration.
    void trustTestCa(bool trust)
    {
        transtest::onEngineThread([&] {
            if (trust) {
                // Calls come in pairs, true first: false puts back what true saved here.
                saved = QSslConfiguration::defaultConfiguration();
                // Works on a copy of the default, so the test CA is added to the known authorities
                // and does not replace them.
                QSslConfiguration config = saved;
                config.addCaCertificates(QString::fromStdString(certificates.caCert));
                QSslConfiguration::setDefaultConfiguration(config);
            } else {
                QSslConfiguration::setDefaultConfiguration(saved);
            }
            // Open connections keep the configuration they were made with.
            VqNet::UrlConnection::closeIdleConnections();
        });
    }
    // Declared first and so destroyed last: the certificate files stay until the peer that uses
    // them has stopped.
    testsupport::TempDir folder;
    TestCertificates certificates;
    std::unique_ptr<Peer> peer;
    QSslConfiguration saved;
};

} // namespace

TEST_F(HttpsTest, LoadsWithTheTestCaAndFailsWithoutIt)
{
    {
        // Runs before the CA is trusted. The handshake fails, so the failure is the one event and
        // no response precedes it.
        EngineLoad untrusted(requestFor(*peer, "/status?code=200"));
        EXPECT_EQ(untrusted.observer.events.size(), 1);
        EXPECT_EQ(untrusted.observer.error.errorCode(), VqNet::UrlErrorServerCertificateUntrusted);
    }
    trustTestCa(true);
    EngineLoad trusted(requestFor(*peer, "/status?code=200"));
    // Taken back right after the load, before the results are looked at.
    trustTestCa(false);
    EXPECT_EQ(trusted.observer.data, QByteArray("status 200\n"));
    EXPECT_EQ(trusted.observer.events.last(), QStringLiteral("finish"));
}

TEST_F(HttpsTest, RedirectToHttpDropsAnHttpsReferrer)
{
    // A second peer without TLS is the target of both rows, so they differ in the scheme they come
    // from.
    Peer plain;
    ASSERT_TRUE(plain.running());
    const std::string target = "/to?url=" + QUrl::toPercentEncoding(QString::fromStdString(plain.url("/echo"))).toStdString();
    const struct {
        const Peer* from;
        const char* referrer;
        // An empty list means that the field must not arrive. The second row is the control: from
        // http to http the Referer survives, so it is the step down from https that removes it,
        // not the redirect.
        QStringList arrives;
    } rows[] = {
        { peer.get(), "https://127.0.0.1/page", {} },
        { &plain, "http://127.0.0.1/page", { "http://127.0.0.1/page" } },
    };
    trustTestCa(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.referrer);
        ResourceRequest request = requestFor(*row.from, target);
        request.setHttpHeaderField(QStringLiteral("Referer"), QString::fromLatin1(row.referrer));
        EngineLoad load(request);
        EXPECT_EQ(load.echo().header(QStringLiteral("Referer")), row.arrives);
    }
    trustTestCa(false);
}
