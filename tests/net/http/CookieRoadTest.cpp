#include "foundation/settings/CSettingManager.h"
#include "net/http/HttpHooks.h"
#include "net/http/NetworkAdapterVq.h"
#include "net/http/UrlConnection.h"
#include "platform/core/RunLoop.h"
#include "tests/net/cookie/CookieTestSupport.h"
#include "tests/net/http/HttpTestSupport.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

// Cookies over both HTTP roads against the peer: what a response sets is in
// the cookie store and goes out again with the next request.
using namespace httptest;

namespace {

// The cookies of a Cookie field, in a stable order.
QStringList cookiesOf(const QStringList& fields)
{
    QStringList cookies;
    for (const QString& field : fields)
        cookies << field.split(QStringLiteral("; "), Qt::SkipEmptyParts);
    cookies.sort();
    return cookies;
}

QStringList storedFor(const QUrl& url)
{
    QString text;
    transtest::onEngineThread([&] { CookieStore::instance().cookieHeaderForUrl(url, text); });
    return cookiesOf({ text });
}

class CookieRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.running());
        setDataRoot(QString::fromStdString(m_root.path()));
        transtest::onEngineThread([] { cookietest::forgetEverything(); });
    }
    void TearDown() override
    {
        transtest::onEngineThread([] { cookietest::forgetEverything(); });
        setDataRoot(QString());
    }
    testsupport::TempDir m_root;
    Peer peer;
};

} // namespace

TEST_F(CookieRoad, EngineRoadStoresEveryCookieAndSendsThemBack)
{
    const struct {
        const char* path;
        QStringList cookies; // the expired one is gone
    } rows[] = {
        { "/cookies", { "a=1", "c=3", "expires_at=soon" } },
        // Every field the connection hands over is one cookie, commas and
        // all; this one's "expires" does not read as a date, so it is refused.
        { "/cookies/joined", {} },
        { "/setcookie?c=foo%3Dbar%2C%20baz%3Dqux", { "foo=bar, baz=qux" } },
        // A server's CR would spoil every later Cookie field of the host.
        { "/setcookie?c=bad%3Da%0Db&c=good%3D1", { "good=1" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        transtest::onEngineThread([] { CookieStore::instance().clearAll(); });
        EngineLoad setting(requestFor(peer, row.path));
        ASSERT_EQ(setting.observer.events.last(), QStringLiteral("finish"));
        EngineLoad next(requestFor(peer, "/echo"));
        EXPECT_EQ(cookiesOf(next.echo().header(QStringLiteral("Cookie"))), row.cookies);
    }
}

// One response cannot flood a host with cookies: its newest 180 stay. The
// head is read off the wire by our own reader in one pass: 10,000 and
// 20,000 fields once held the engine thread for 46 s and 192 s inside Qt's
// reply, which re-parsed every cookie so far at each field.
TEST_F(CookieRoad, AFloodOfFieldsLeavesTheNewestOneHundredEighty)
{
    for (int fields : { 2000, 10000, 20000 }) {
        SCOPED_TRACE(fields);
        transtest::onEngineThread([] { CookieStore::instance().clearAll(); });
        EngineLoad flood(requestFor(peer, "/manycookies?n=" + std::to_string(fields)));
        ASSERT_EQ(flood.observer.events.last(), QStringLiteral("finish"));
        EngineLoad next(requestFor(peer, "/echo"));
        const QStringList sent = next.echo().header(QStringLiteral("Cookie")).value(0).split(QStringLiteral("; "));
        EXPECT_EQ(sent.size(), 180);
        const QString newest = QStringLiteral("c%1=%1").arg(fields - 1);
        EXPECT_TRUE(sent.contains(newest));
        EXPECT_FALSE(sent.contains(QStringLiteral("c0=0")));
    }
}

// A head of a great many fields, as the connection hands it over, costs its
// length on the engine thread: the engine's response gets each name once with
// its values joined in order, and every cookie is stored once. Two million
// fields take about a second here; joined again at every field they take
// many minutes, past the guard. (The whole road, wire included, is measured
// by bench_set_cookie_flood.)
TEST_F(CookieRoad, AHugeHeadIsJoinedOnceForTheEngine)
{
    constexpr int floods = 2000000, cookies = 2000;
    const QByteArray floodName("X-Flood"), floodValue("f"), cookieName("Set-Cookie");
    VqNet::UrlResponse head;
    head.url = peerUrl(peer, "/flood");
    head.statusCode = 200;
    head.headers.reserve(floods + cookies + 2);
    head.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    QByteArray joinedCookies, joinedFloods;
    for (int i = 0; i < floods; ++i) {
        head.headers.append(qMakePair(floodName, floodValue));
        joinedFloods += i ? ", f" : "f";
        if (i % (floods / cookies))
            continue;
        const QByteArray cookie = "c" + QByteArray::number(i) + "=" + QByteArray::number(i);
        // Names match in any case; the first spelling stays.
        head.headers.append(qMakePair(i == floods / 2 ? QByteArray("set-cookie") : cookieName, cookie));
        joinedCookies += (i ? ", " : "") + cookie;
    }
    head.headers.append(qMakePair(QByteArray("X-Last"), QByteArray("1")));

    transtest::RecordingObserver observer;
    std::promise<void> heard;
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([&] {
        auto* transaction = new VqNet::HttpTransaction(requestFor(peer, "/flood"), &observer);
        // The connection's side of the transaction (a private base: only a
        // C-style cast reaches it from here), without Qt's reply under it.
        auto* client = (VqNet::IUrlConnectionClient*)transaction;
        client->didReceiveResponse(nullptr, head);
        transaction->release();
        heard.set_value();
    });
    if (heard.get_future().wait_for(std::chrono::seconds(240)) != std::future_status::ready) {
        // The engine thread is still inside the head and cannot be stopped.
        std::fprintf(stderr, "FAILED: a head of %d fields kept the engine thread over 240 s\n", floods + cookies);
        std::_Exit(1);
    }
    transtest::onEngineThread([] { transtest::serveTurns(); });
    const auto& fields = observer.response.httpHeaderFields();
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0].first, QStringLiteral("Content-Type"));
    EXPECT_EQ(fields[1].first, QStringLiteral("X-Flood"));
    EXPECT_TRUE(fields[1].second == QString::fromLatin1(joinedFloods));
    EXPECT_EQ(fields[2].first, QStringLiteral("Set-Cookie"));
    EXPECT_TRUE(fields[2].second == QString::fromLatin1(joinedCookies));
    EXPECT_EQ(fields[3], qMakePair(QStringLiteral("X-Last"), QStringLiteral("1")));
    const QStringList stored = storedFor(peerUrl(peer, "/echo"));
    EXPECT_EQ(stored.size(), 180);
    EXPECT_TRUE(stored.contains(QStringLiteral("c1999000=1999000")));
}

// A redirected shell-road load keeps each response's cookies under the
// address that answered ("localhost" first, then 127.0.0.1).
TEST_F(CookieRoad, ShellRoadStoresARedirectedResponsesCookiesUnderItsOwnAddress)
{
    NetworkAdapterVq::registerCommands();
    NetworkAdapterVq& adapter = NetworkAdapterVq::instance();
    const QUrl target = peerUrl(peer, "/setcookie?c=s%3D1");
    QUrl first = peerUrl(peer, "/to");
    first.setHost(QStringLiteral("localhost"));
    first.setQuery(QStringLiteral("url=") + QString::fromLatin1(QUrl::toPercentEncoding(target.toString())));
    RecordingListener listener;
    VqNet::CHttpRequest request(first.toString());
    const int32_t id = adapter.startTransaction(&request, &listener, 1, false);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return listener.ended; }, 20));
    adapter.cancelTransaction(id);
    EXPECT_EQ(storedFor(target), QStringList { "s=1" });
}

TEST_F(CookieRoad, ShellRoadStoresCookiesBeforeTheResponseAndSendsThemWithTheDefaults)
{
    CSettingManager* settings = CSettingManager::instance();
    NetworkAdapterVq::registerCommands();
    NetworkAdapterVq& adapter = NetworkAdapterVq::instance();
    const QUrl url = peerUrl(peer, "/cookies");

    struct StoreProbe : RecordingListener {
        QUrl url;
        QStringList storedAtResponse;
        void onResponse(int32_t t, const VqNet::CHttpResponse* r) override
        {
            storedAtResponse = storedFor(url);
            RecordingListener::onResponse(t, r);
        }
    } probe;
    probe.url = url;
    VqNet::CHttpRequest setting(url.toString());
    const int32_t id = adapter.startTransaction(&setting, &probe, 1, false);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return probe.ended; }, 20));
    adapter.cancelTransaction(id);
    EXPECT_EQ(probe.storedAtResponse, (QStringList { "a=1", "c=3", "expires_at=soon" }));

    // With the defaults the caller's own record gets the fields too.
    RecordingListener listener;
    VqNet::CHttpRequest request(QString::fromStdString(peer.url("/echo")));
    const int32_t second = adapter.startTransaction(&request, &listener, 1, true);
    ASSERT_GT(second, 0);
    EXPECT_EQ(request.header(QStringLiteral("User-Agent")), settings->userAgent());
    EXPECT_FALSE(settings->userAgent().isEmpty());
    EXPECT_EQ(cookiesOf({ request.header(QStringLiteral("cookie")) }), probe.storedAtResponse);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return listener.ended; }, 20));
    adapter.cancelTransaction(second);
    const Echo echo = Echo::parse(listener.data);
    EXPECT_EQ(echo.header(QStringLiteral("User-Agent")), QStringList { settings->userAgent() });
    EXPECT_EQ(cookiesOf(echo.header(QStringLiteral("Cookie"))), probe.storedAtResponse);
    CSettingManager::destroyInstance();
}

// Cookie bytes go out as the site set them on both roads, UTF-8 or not.
TEST_F(CookieRoad, BothRoadsSendTheStoredBytes)
{
    const QByteArray cookies("latin=caf\xe9; utf8=caf\xc3\xa9");
    transtest::onEngineThread([&] {
        for (const QByteArray& cookie : cookies.split(';'))
            VqNet::setCookieFromHeader(cookie.trimmed(), peerUrl(peer, "/"));
    });
    EngineLoad engine(requestFor(peer, "/echo"));
    EXPECT_EQ(engine.echo().header(QStringLiteral("Cookie")).value(0).toLatin1(), cookies);

    NetworkAdapterVq::registerCommands();
    RecordingListener listener;
    VqNet::CHttpRequest request(QString::fromStdString(peer.url("/echo")));
    const int32_t id = NetworkAdapterVq::instance().startTransaction(&request, &listener, 1, true);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return listener.ended; }, 20));
    NetworkAdapterVq::instance().cancelTransaction(id);
    EXPECT_EQ(Echo::parse(listener.data).header(QStringLiteral("Cookie")).value(0).toLatin1(), cookies);
}
