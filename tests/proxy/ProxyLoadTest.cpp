/*
 * Loads pages and single resources through a scripted proxy and checks both ends: the events a
 * client sees, and the requests that the proxy and the origin logged. A test calls script to
 * choose how the proxy answers, starts a load with loadPage or loadHandle, and then compares
 * client.events, proxyRequests and originRequestsFor. Engine objects are reached inside onEngine,
 * where serveEngineUntil keeps the engine running until a condition holds. Request logs add up
 * over a test, so tests with several loads note the count before the part they check.
 */
#include "engine/page/FrameRecord.h"
#include "net/cookie/CookieStore.h"
#include "proxy/job/ProxyResponser.h"
#include "proxy/job/ReplyStore.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "platform/core/Clock.h"
#include "proxy/job/VqproxyJob.h"
#include "proxy/link/ConnectionSet.h"
#include "proxy/block/ProxyParamBlock.h"
#include "tests/proxy/ProxyTestSupport.h"
#include "port/window/WindowLoading.h"

namespace {

using namespace proxytest;

const char kPage[] = "/proxy/site/page.html";

QString pathOf(const QString& url)
{
    return QUrl(url).path();
}

TEST_F(ProxyTest, APageWithFiveResourcesShowsThroughATwoLinkPair)
{
    script(R"({"codec": "lzma", "pieces": 700})");
    ASSERT_TRUE(loadPage(at(kPage)));
    EXPECT_EQ(title(), QStringLiteral("Five parts 3"));
    bool proxied = false;
    onEngine([&] {
        // A frame may have no current record, so the pointer is checked first. The answer is
        // copied into a local to be compared outside the engine.
        const FrameRecord* record = FrameRecords::instance().current(window->page()->mainFrame());
        proxied = record && record->cameThroughProxy;
    });
    EXPECT_TRUE(proxied);
    const QImage shot = render();
    EXPECT_EQ(shot.pixel(50, 50), qRgb(0, 0, 255));   // #box from the style sheet
    EXPECT_EQ(shot.pixel(700, 20), qRgb(0, 255, 0)); // the body's background
    EXPECT_EQ(shot.pixel(20, 120), qRgb(255, 0, 0)); // the first picture

    const auto requests = proxyRequests();
    std::vector<ProxyRequest> page;
    for (const ProxyRequest& r : requests) {
        EXPECT_EQ(r.entry.value("vqid").toString(), ProxyParamBlock::defaults().sn());
        EXPECT_TRUE(r.entry.value("error").isNull());
        if (r.text("0xa5") == at(kPage))
            page.push_back(r);
    }
    // A page load sends its request on two links. Both name the same URL and the same 0xb2 value,
    // which is what ties the pair together.
    ASSERT_EQ(page.size(), 2u);
    EXPECT_FALSE(page[0].text("0xb2").isEmpty());
    EXPECT_EQ(page[0].text("0xb2"), page[1].text("0xb2"));
    EXPECT_FALSE(page[1].has("0x61"));
    // The document's request is the main resource (bit 17 clear), the others not.
    EXPECT_EQ(page[0].number("0x41") & (1 << 17), 0);
    // A GET carries an empty body and no form character set (only the
    // defaults block's empty text).
    EXPECT_EQ(page[0].text("0x60"), QString(""));
    EXPECT_EQ(page[0].text("0xa6"), QString(""));
    // The engine's own Accept-Language goes on; no second one is added.
    EXPECT_EQ(page[0].text("0xac").count(QLatin1String("Accept-Language: ")), 1);
}

// The page's byte count is what came over the wire from the proxy (LZMA,
// much less than the page decodes to), every answer's bytes once.
TEST_F(ProxyTest, ThePageCountsTheBytesTheProxySent)
{
    script(R"({"codec": "lzma", "pieces": 700})");
    ASSERT_TRUE(loadPage(at(kPage)));
    int received = 0;
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        // The second link may still be ending after the page finished.
        EXPECT_TRUE(serveEngineUntil([&] {
            // The job may not exist for the frame; the wait then goes on, and a timeout fails the
            // test instead of reading through null.
            VqproxyJob* job = VqproxyJob::existingForFrame(frame);
            return job && job->connections().size() == 0;
        }));
        // The count is read once the links are gone. Read earlier, it could miss bytes that the
        // second link was still bringing.
        received = window->loading().receivedBytes();
    });
    qint64 sent = 0;
    for (const ProxyRequest& r : proxyRequests())
        sent += qint64(r.entry.value("answerBytes").toDouble());
    // Without this check, two zero counts would pass as equal.
    EXPECT_GT(sent, 0);
    EXPECT_EQ(received, sent);
}

TEST_F(ProxyTest, PushedResourcesNeedNoRequestOfTheirOwn)
{
    // The proxy sends the page's resources along with the page and announces them, so the engine
    // can wait for them instead of asking.
    script(R"({"codec": "deflate", "announce": true})");
    ASSERT_TRUE(loadPage(at(kPage)));
    EXPECT_EQ(title(), QStringLiteral("Five parts 3"));
    EXPECT_EQ(render().pixel(50, 50), qRgb(0, 0, 255));
    // The two links of the page, nothing else went to the proxy.
    EXPECT_EQ(proxyRequests().size(), 2u);
    EXPECT_EQ(originRequestsFor(QStringLiteral("/proxy/site/style.css")), 1);
}

TEST_F(ProxyTest, HttpsAndRunsWithoutTheSettingsScreenGoDirect)
{
    // Both start with the opposite of the expected answer, so the test fails if the calls are not
    // made.
    bool https = true, http = false;
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        // The handles are only asked about and never started, so they need no client and no
        // connection is opened.
        ResourceHandle secure(ResourceRequest(QUrl("https://127.0.0.1:1/x")), nullptr);
        ResourceHandle plain(ResourceRequest(QUrl(at("/x"))), nullptr);
        https = IProxyRoute::current()->takesLoad(secure, frame);
        http = IProxyRoute::current()->takesLoad(plain, frame);
    });
    EXPECT_FALSE(https);
    EXPECT_TRUE(http);
}

class ProxyBuiltInModeTest : public ProxyTest {
protected:
    // Returning false keeps the fixture from setting the proxy mode, so the test runs with the
    // built-in value.
    bool setProxyMode() const override { return false; }
};

TEST_F(ProxyBuiltInModeTest, TheBuiltInModeSendsNothingToTheProxy)
{
    // The test means something only while the built-in mode is 1, so this is checked before the
    // load.
    ASSERT_EQ(CSettingManager::instance()->snapshot()->values.advance.VQProxyMode, 1);
    ASSERT_TRUE(loadPage(at(kPage)));
    EXPECT_EQ(title(), QStringLiteral("Five parts 3"));
    EXPECT_TRUE(proxyRequests().empty());
    // The page came straight from the origin, and was asked for once.
    EXPECT_EQ(originRequestsFor(QString::fromLatin1(kPage)), 1);
}

TEST_F(ProxyTest, ABodyReachesTheClientInPiecesOfAtMost4096Bytes)
{
    RecordingClient client;
    loadHandle(client, at("/proxy/site/nine.txt"));
    QStringList data;
    for (const QString& e : client.events) {
        if (e.startsWith(QLatin1String("data")) || e == QLatin1String("finish"))
            data << e;
    }
    // 9000 bytes are handed on as 4096 + 4096 + 808.
    EXPECT_EQ(data, (QStringList {"data 4096", "data 4096", "data 808", "finish"}));
    EXPECT_EQ(client.data.size(), 9000);
    EXPECT_TRUE(client.events.first().startsWith(QLatin1String("response 200 text/plain utf-8"))) << client.events.first().toStdString();
    // A resource does not get this header; a main load does, as the test of reply headers shows.
    EXPECT_TRUE(client.response.httpHeaderField("ReceivedFromVqProxy").isEmpty());
    ASSERT_EQ(proxyRequests().size(), 1u);
    // Bit 17 is set because this load is not the main resource.
    EXPECT_NE(proxyRequests()[0].number("0x41") & (1 << 17), 0);
    // A request without one gets the default language.
    EXPECT_TRUE(proxyRequests()[0].text("0xac").endsWith(QLatin1String("Accept-Language: zh-cn\r\n")));
}

TEST_F(ProxyTest, AStoredWholeRecordArrivesInOneCall)
{
    // The page's answer also brings the style sheet, which is stored before anyone asks for it.
    script(R"({"push": true})");
    RecordingClient page;
    loadHandle(page, at(kPage));
    RecordingClient style;
    loadHandle(style, at("/proxy/site/style.css"));
    EXPECT_EQ(style.events.filter(QStringLiteral("data")), QStringList {"data 100"});
    // The one request is the page's. The style sheet came from the store, whole, so its 100 bytes
    // were not split.
    EXPECT_EQ(proxyRequests().size(), 1u);
}

TEST_F(ProxyTest, ReplyHeadersMakeTheResponse)
{
    // With origin false the proxy answers from these records alone. The Content-Type names a
    // character set but no type, and the response comes out as text/html with gb2312.
    script(R"({"origin": false, "records": [{"type": 1, "items": [
        [1, "HTTP/1.1 200 OK\r\nContent-Type: charset=gb2312\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2; Path=/\r\n"],
        [2, "<p>x</p>"], [3, "{url}"]]}]})");
    RecordingClient main;
    loadHandle(main, at("/"), true);
    EXPECT_EQ(main.events.value(0), QStringLiteral("response 200 text/html gb2312"));
    // The response keeps the last Set-Cookie line, while the cookie store below has to receive
    // both.
    EXPECT_EQ(main.response.httpHeaderField("Set-Cookie"), QStringLiteral("b=2; Path=/"));
    EXPECT_EQ(main.response.httpHeaderField("ReceivedFromVqProxy"), QStringLiteral("true"));
    QString cookies;
    onEngine([&] { CookieStore::instance().cookieHeaderForUrl(QUrl(at("/")), cookies); });
    EXPECT_TRUE(cookies.contains(QLatin1String("a=1"))) << cookies.toStdString();
    EXPECT_TRUE(cookies.contains(QLatin1String("b=2"))) << cookies.toStdString();
}

TEST_F(ProxyTest, ARelativeRedirectIsHandedToTheEngineResolved)
{
    RecordingClient client;
    client.dropRedirects = true;
    // The wait ends at the first event, the redirect itself, and not at the end of the load.
    loadHandle(client, at("/redirect?left=1&code=302&mode=relpath"), true, nullptr, [&] { return !client.events.isEmpty(); });
    ASSERT_FALSE(client.events.isEmpty());
    // The target was sent as a path and arrives as a full URL, with left counted down from 1 to 0.
    EXPECT_EQ(client.events.first().toStdString(), (QStringLiteral("redirect 302 ") + at("/redirect?left=0&code=302&mode=relpath&hops=1")).toStdString());
}

TEST_F(ProxyTest, TheNinthRedirectOfAChainFails)
{
    // The engine follows each hop as a new load of the frame.
    bool finished = false, ok = true;
    onEngine([&] {
        auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool success) {
            finished = true;
            ok = success;
        });
        window->page()->mainFrame()->load(QUrl(at("/redirect?left=9&code=302&mode=rel")));
        serveEngineUntil([&] { return finished; });
        // The connected lambda refers to locals of this test, so it must not stay connected after
        // they are gone.
        QObject::disconnect(connection);
    });
    EXPECT_FALSE(ok);
    int hops = 0, last = 0;
    for (const ProxyRequest& r : proxyRequests()) {
        // Each hop may be asked for on two links; leaving out link 2 counts a hop once.
        hops += r.text("0xa5").contains(QLatin1String("/redirect?")) && r.entry.value("link").toInt() != 2;
        last += r.text("0xa5").contains(QLatin1String("left=0"));
    }
    // Hops 1 to 8 are followed; the ninth is not.
    EXPECT_EQ(hops, 9);
    // The requests run from left=9 down to left=1, which makes nine. left=0 would be the target of
    // the ninth redirect and is not asked for.
    EXPECT_EQ(last, 0);
}

TEST_F(ProxyTest, ADownloadOfferBecomesAnAttachmentAndADirectRecordSendsTheHostDirect)
{
    script(R"({"origin": false, "records": [{"type": 8, "items": [[1, "{page}"], [2, "{url}"], [3, "file.bin"], [4, "application/zip"]]}]})");
    RecordingClient main;
    // An offered download need not finish, so the wait stops at the first event. The response is
    // then the single event the client has seen.
    loadHandle(main, at("/proxy/site/file.bin"), true, nullptr, [&] { return !main.events.isEmpty(); });
    EXPECT_EQ(main.response.httpHeaderField("Content-Disposition"), QStringLiteral("attachment; filename=file.bin"));
    EXPECT_EQ(main.response.suggestedFilename(), QStringLiteral("file.bin"));
    EXPECT_EQ(main.events.size(), 1);

    RecordingClient sub;
    loadHandle(sub, at("/proxy/site/file.bin"));
    // The same offer for a load that is not the main resource ends as a failure, since there is no
    // page to turn into a download.
    EXPECT_EQ(sub.events.last(), QStringLiteral("fail 404 download"));

    script(R"({"origin": false, "records": [{"type": 9, "items": [[1, "{url}"], [2, "direct"]]}]})");
    RecordingClient direct;
    loadHandle(direct, at("/proxy/site/nine.txt"));
    // After the direct record the same load goes on without the proxy, and the client still gets
    // the whole body.
    EXPECT_EQ(direct.data.size(), 9000);
    bool isDirect = false;
    // The mark is kept by host name without the port.
    onEngine([&] { isDirect = ProxyState::shared().isDirectHost(QStringLiteral("127.0.0.1")); });
    EXPECT_TRUE(isDirect);
    // The scripted proxy did not fetch from the origin, so this one request is the direct load's
    // own.
    EXPECT_EQ(originRequestsFor(QStringLiteral("/proxy/site/nine.txt")), 1);
}

TEST_F(ProxyTest, FailuresEndTheLoad)
{
    // A case has the proxy's script, whether to load the page as main resource, and the last event
    // expected. The two-link failure can show only on a main load, because other loads use one
    // link.
    struct Case {
        const char* script;
        bool main;
        QString expected;
    } cases[] = {
        {R"({"cut": 100})", false, QStringLiteral("fail -1 connect to web-server fail or timeout.")},
        {R"({"twolink": "neither"})", true, QStringLiteral("fail 1 two link not found main resource.")},
        {R"({"status": 404})", false, QStringLiteral("fail -1 connect to web-server fail or timeout.")},
        {R"({"status": 500})", false, QStringLiteral("fail -1 connect to web-server fail or timeout.")},
    };
    for (const Case& c : cases) {
        script(c.script);
        RecordingClient client;
        loadHandle(client, at(c.main ? "/proxy/site/page.html" : "/proxy/site/nine.txt"), c.main);
        EXPECT_EQ(client.events.last(), c.expected) << c.script;
    }
    // Neither status answer was sent again.
    int plain = 0;
    for (const ProxyRequest& r : proxyRequests())
        plain += r.entry.value("status").toInt() >= 404;
    // One answer with 404 and one with 500 make two; a repeated request would raise the count.
    EXPECT_EQ(plain, 2);
}

TEST_F(ProxyTest, SilenceTimesALoadOutAfter128Seconds)
{
    // Nothing at all, or a record that stops after its first bytes.
    for (const char* stall : {R"({"stall": true})", R"({"stall": true, "pieces": 90})"}) {
        const bool firstBytes = QByteArray(stall).contains("pieces");
        script(stall);
        // The test clock is set before the load starts, so the times the load notes are on the
        // clock that is moved later.
        platform::Clock::useTestClock();
        RecordingClient client;
        onEngine([&] {
            QWebFrame* frame = window->page()->mainFrame();
            auto context = FrameNetworkingContextVq::create(frame, "UA", "");
            // The second script runs after the first one has logged requests, so the wait counts
            // from here.
            const size_t before = proxyRequests().size();
            // The handle lives inside this lambda, so the whole wait for the timeout has to happen
            // here too.
            ResourceHandle handle(ResourceRequest(QUrl(at("/proxy/site/nine.txt"))), &client);
            ASSERT_TRUE(handle.start(context.get()));
            // The proxy has the request and goes quiet.
            ASSERT_TRUE(serveEngineUntil([&] { return proxyRequests().size() == before + 1; }));
            if (firstBytes) {
                // The record's first bytes are in: the quiet starts now.
                VqproxyJob* job = VqproxyJob::existingForFrame(frame);
                ASSERT_TRUE(serveEngineUntil([&] {
                    // The loader and its responser may not be there yet; polling goes on until a
                    // record has begun to arrive.
                    VqproxyDataLoader* loader = job->loader(handle.proxyLoaderId());
                    return loader && loader->responser && loader->responser->holdsRecord();
                }));
            }
            // Pending work is served before the clock moves, so that it is not counted as
            // happening after the quiet.
            transtest::serveTurns();
            // One second short of the limit, the load must still be open.
            platform::Clock::advance(127);
            transtest::serveTurns();
            EXPECT_FALSE(client.ended) << stall;
            // The next sweeps (every 3 s) find it over its time.
            for (int sweeps = 0; sweeps < 4 && !client.ended; ++sweeps) {
                // The first step reaches 130 seconds, past the limit of 128. Up to four steps are
                // allowed because a sweep need not fall on the first one.
                platform::Clock::advance(3);
                serveEngineUntil([&] { return client.ended; }, 500);
            }
            EXPECT_TRUE(client.ended) << stall;
        });
        // An ASSERT that fails above leaves only the lambda, so the real clock is restored for
        // later tests in that case too.
        platform::Clock::useRealClock();
        EXPECT_EQ(client.events.filter(QStringLiteral("fail")), QStringList {"fail -1 connect to web-server fail or timeout."}) << stall;
    }
}

TEST_F(ProxyTest, AStoppedPageLetsGoOfItsProxyConnections)
{
    script(R"({"stall": true})");
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        frame->load(QUrl(at(kPage)));
        // The page must have reached the proxy first, or there would be no open connection to let
        // go of.
        ASSERT_TRUE(serveEngineUntil([&] { return !proxyRequests().empty(); }));
        VqproxyJob* job = VqproxyJob::existingForFrame(frame);
        ASSERT_NE(job, nullptr);
        ASSERT_GT(job->connections().size(), 0u);
        // The user stops the page: the proxy's silent answer is not waited for.
        window->loading().stopLoading();
        // No turns are served in between: stopping has to close the connections before it returns.
        EXPECT_EQ(job->connections().size(), 0u);
    });
}

TEST_F(ProxyTest, AUrlNamedTwiceForSecondConnectionsIsFetchedOnce)
{
    // The type 12 record names the style sheet twice as something to fetch on a second connection.
    script(R"({"rules": [{"match": "nine.txt", "records": [{"type": 12, "items": [[1, "{origin}/proxy/site/style.css"], [1, "{origin}/proxy/site/style.css"]]}]}]})");
    RecordingClient client;
    loadHandle(client, at("/proxy/site/nine.txt"), false, [&](ResourceHandle&) {
        VqproxyJob* job = VqproxyJob::existingForFrame(window->page()->mainFrame());
        ASSERT_NE(job, nullptr);
        // The client's own load can end before the extra fetch does, so the wait also covers the
        // job's connections. Otherwise the count below could be taken too early.
        EXPECT_TRUE(serveEngineUntil([&] { return client.ended && job->connections().size() == 0; }, 5000))
            << client.events.join(" | ").toStdString() << " connections " << job->connections().size();
    });
    EXPECT_EQ(client.data.size(), 9000);
    int seconds = 0;
    // A second connection names its URL in 0xb1, and the comparison adds 1 for each such request.
    for (const ProxyRequest& r : proxyRequests())
        seconds += r.text("0xb1") == at("/proxy/site/style.css");
    EXPECT_EQ(seconds, 1);
}

TEST_F(ProxyTest, AProxyAskingTwiceForARestartGetsOne)
{
    // Two type 15 records in one answer each ask for the load to be sent again.
    script(R"({"records": [{"type": 15, "items": [[1, {"int": 2}]]}, {"type": 15, "items": [[1, {"int": 2}]]}]})");
    RecordingClient client;
    loadHandle(client, at("/proxy/site/nine.txt"));
    EXPECT_EQ(client.data.size(), 9000);
    EXPECT_EQ(client.events.filter(QStringLiteral("response")).size(), 1);
    // The first request and one restart make two. The client notices nothing of it: it has one
    // response and the body once.
    EXPECT_EQ(proxyRequests().size(), 2u);
}

TEST_F(ProxyTest, RequestsDescribeTheirBodyCookiesAndForm)
{
    script(R"({"records": [{"type": 15, "items": [[1, {"int": 1}]]}]})");
    onEngine([&] {
        // The cookie is stored before the page loads, so that later requests for the site can
        // carry it.
        CookieStore::instance().setCookieFromHeader(QUrl(at("/")), QStringLiteral("site=1; Path=/"));
    });
    // The page's document: its address is the frame's from here on.
    ASSERT_TRUE(loadPage(at(kPage)));
    // The page's own requests are logged by now; the two requests checked below start at this
    // index.
    const size_t before = proxyRequests().size();

    RecordingClient post;
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        auto context = FrameNetworkingContextVq::create(frame, "UA", "");
        ResourceRequest request(QUrl(at("/echo")));
        request.setHttpMethod(QStringLiteral("POST"));
        request.setHttpBody("a=12345678");
        request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
        ResourceHandle handle(request, &post);
        ASSERT_TRUE(handle.start(context.get()));
        EXPECT_TRUE(serveEngineUntil([&] { return post.ended; }));
    });
    RecordingClient command;
    // The host is written in upper case, and the request is still treated as a "vq.cmd" one.
    loadHandle(command, QStringLiteral("http://VQ.CMD/anything"));

    const auto requests = proxyRequests();
    ASSERT_EQ(requests.size(), before + 2);
    const ProxyRequest& p = requests[before];
    // The proxy asked for the short form on the page's first reply.
    const QJsonArray order = p.entry.value("order").toArray();
    // Compared as a list, so the tags must come in exactly this order, with none added or left
    // out.
    const QList<int> tableB = {0x05, 0x04, 0xA1, 0xD3, 0xD4, 0xD7, 0xA5, 0xD6, 0xA6, 0xA7, 0xAA, 0xAC, 0x60, 0x41, 0x44};
    QList<int> sent;
    for (const QJsonValue& tag : order)
        sent << tag.toInt();
    EXPECT_EQ(sent, tableB);
    EXPECT_EQ(p.number("0x04") & 4, 4);
    // The test set only Content-Type. Content-Length is added from the body, and "a=12345678" has
    // 10 bytes.
    EXPECT_EQ(p.text("0xac"), QStringLiteral("Content-Length: 10\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
    EXPECT_EQ(p.text("0x60"), QStringLiteral("a=12345678"));
    EXPECT_EQ(p.number("0xd6") & 1, 1);
    EXPECT_TRUE(p.text("0xa7").contains(QLatin1String("site=1")));
    // The address sent here is that of the document the frame shows.
    EXPECT_EQ(p.text("0xaa"), at(kPage));
    // The origin had the POST with its body.
    EXPECT_TRUE(post.data.contains("\"POST\"") && post.data.contains("a=12345678")) << post.data.constData();
    // A "vq.cmd" request takes the document's cookies.
    EXPECT_TRUE(requests[before + 1].text("0xa7").contains(QLatin1String("site=1")));
}

TEST_F(ProxyTest, ASecondLinkThatBreaksAfterThePageCameIsSentAgainOnce)
{
    // The proxy drops the second link, while the first one still brings the page.
    script(R"({"link2": {"drop": true}})");
    ASSERT_TRUE(loadPage(at(kPage)));
    EXPECT_EQ(title(), QStringLiteral("Five parts 3"));
    QStringList links;
    QString jobId;
    for (const ProxyRequest& r : proxyRequests()) {
        // Requests for the page's resources are skipped; what counts here is how often the page
        // itself was asked for.
        if (r.text("0xa5") != at(kPage))
            continue;
        links << QString::number(r.entry.value("link").toInt());
        if (jobId.isEmpty())
            jobId = r.text("0xb2");
        // The repeated request keeps the job id of the first, so it still belongs to the same
        // pair.
        EXPECT_EQ(r.text("0xb2"), jobId);
    }
    // Link 1 is sent once. Link 2 is sent, breaks and is sent once more; a further try would add
    // another "2".
    EXPECT_EQ(links, (QStringList {"1", "2", "2"}));
}

TEST_F(ProxyTest, AResetStopsEveryLoadWithoutCallbacksAndEmptiesTheStore)
{
    script(R"({"push": true})");
    RecordingClient page;
    loadHandle(page, at(kPage));
    // The script changes between the loads: the first fills the store, and the second has to stay
    // open for the reset to meet it.
    script(R"({"stall": true})");
    RecordingClient stalled;
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        VqproxyJob* job = VqproxyJob::existingForFrame(frame);
        ASSERT_NE(job, nullptr);
        // This is the precondition for the last check: the pushed style sheet is in the store
        // before the reset.
        EXPECT_EQ(job->replyStore().stateOf(at("/proxy/site/style.css")), 2);
        auto context = FrameNetworkingContextVq::create(frame, "UA", "");
        ResourceHandle handle(ResourceRequest(QUrl(at("/proxy/site/nine.txt"))), &stalled);
        ASSERT_TRUE(handle.start(context.get()));
        // Two requests are the finished page and the stalled text. One open connection shows that
        // only the stalled load is left.
        ASSERT_TRUE(serveEngineUntil([&] { return job->connections().size() == 1 && proxyRequests().size() == 2; }));
        job->reset();
        EXPECT_EQ(job->connections().size(), 0u);
        EXPECT_EQ(job->loaderCount(), 0u);
        EXPECT_TRUE(job->replyStore().isEmpty());
        // Work still queued gets its chance to run while the handle is alive, so a late callback
        // would show up in the client's events.
        transtest::serveTurns();
    });
    EXPECT_TRUE(stalled.events.isEmpty()) << stalled.events.join(" | ").toStdString();
}

TEST_F(ProxyTest, MediaHeldFromAnEarlierLoadIsOfferedByItsIds)
{
    // The proxy gives its records a cache flag and an id, so they can be kept beyond this load and
    // offered later.
    script(R"({"push": true, "cacheflag": 1, "mediaid": true})");
    RecordingClient first;
    loadHandle(first, at(kPage));
    // A later visit of the page: the proxy is told what the memory store holds.
    RecordingClient again;
    // The reset empties the job's reply store. What is offered next therefore comes from the
    // memory store, which outlives it.
    onEngine([&] { VqproxyJob::existingForFrame(window->page()->mainFrame())->reset(); });
    // As a main load this visit uses two links; with the single request of the first load that
    // makes three.
    loadHandle(again, at(kPage), true);
    EXPECT_TRUE(again.events.last() == QLatin1String("finish")) << again.events.join(" | ").toStdString();
    std::vector<ProxyRequest> visits;
    auto collect = [&] {
        // The wait calls this again and again, so the list is built afresh from the log each time.
        visits.clear();
        for (const ProxyRequest& r : proxyRequests()) {
            if (r.text("0xa5") == at(kPage))
                visits.push_back(r);
        }
        return visits.size() >= 3;
    };
    // The page may come on the first link before the peer has logged the
    // second.
    onEngine([&] { serveEngineUntil(collect); });
    // The result of the wait is not looked at; if it ran out, this check reports the number found.
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_FALSE(visits[0].has("0x61"));
    // The page and its five resources, 8 bytes each, on one link of the pair
    // (the first; the proxy tells them apart only by their order).
    QList<int> offered;
    for (size_t i = 1; i < visits.size(); ++i)
        offered << (visits[i].has("0x61") ? visits[i].entry.value("blobLengths").toObject().value("0x61").toInt() : 0);
    // Sorting leaves open which link of the pair carries the ids. 6 ids of 8 bytes give 48, and
    // the other link counts as 0.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (QList<int> {0, 48}));
    // A resource the memory store holds whole never goes to the proxy again.
    const size_t before = proxyRequests().size();
    RecordingClient style;
    loadHandle(style, at("/proxy/site/style.css"));
    EXPECT_EQ(style.events.filter(QStringLiteral("data")), QStringList {"data 100"});
    EXPECT_TRUE(style.events.first().startsWith(QLatin1String("response 200 text/css")));
    // The style sheet was answered from memory, in one piece, and the proxy's log did not grow.
    EXPECT_EQ(proxyRequests().size(), before);
}

} // namespace
