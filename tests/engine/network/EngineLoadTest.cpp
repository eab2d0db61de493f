/*
 * Loads pages and single replies through the engine's network manager and checks what comes out:
 * rendered pixels, page text, reply errors and raw bytes. Tests write their files into temporary
 * directories first, start a local HTTP server if the page has to arrive over http, and do the
 * engine work inside onEngineThread. Whole pages go through a PageRun, which gathers errors,
 * content types and requested addresses while the load runs. Reply tests take the manager straight
 * from a WebPageVq and drive the event loop themselves with serveUntil and serveTurns.
 */
#include "foundation/files/AppFolders.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// Keeps two directories apart: m_root becomes the data root, m_pages holds the pages and is also
// what the HTTP server serves. TearDown clears the data root before the members are destroyed, so
// it never names a directory whose owner is gone.
class EngineLoad : public ::testing::Test {
protected:
    void SetUp() override { setDataRoot(QString::fromStdString(m_root.path())); }
    void TearDown() override { setDataRoot(QString()); }
    // The server gets m_pages as its directory, so a file written at pagePath("page.html") is
    // reached over http as /page.html.
    QString pagePath(const char* name) const { return QString::fromStdString(m_pages.file(name)); }
    testsupport::TempDir m_root;
    testsupport::TempDir m_pages;
};

// Two 20x20 blocks stacked without margin or inline gaps: the first covers rows 0 to 19, the
// second rows 20 to 39. The tests therefore sample (10,10) for the first picture and (10,30) for
// the second, and a change of size or layout here moves those points.
const char* const kImagesPage =
    "<html><body style='margin:0;background:#fff'>"
    "<img style='display:block' width=20 height=20 src='%1'>"
    "<img style='display:block' width=20 height=20 src='%2'>"
    "</body></html>";

TEST_F(EngineLoad, FilePageShowsDataAndLocalImages)
{
    // An address local:img/blue.png is looked up below productDataDirectory(), so the file has to
    // be written there and not beside the page.
    writeFile(productDataDirectory() + "img/blue.png", pngOf(Qt::blue));
    const QString dataImage = "data:image/png;base64," + QString::fromLatin1(pngOf(Qt::red).toBase64());
    writeFile(pagePath("page.html"), QString::fromLatin1(kImagesPage).arg(dataImage, "local:img/blue.png").toLatin1());
    transtest::onEngineThread([&] {
        PageRun run;
        // load() tells whether the load came to an end, ok whether it ended well; a failed page
        // can still give true here. An ASSERT inside the lambda leaves only the lambda, not the
        // test function.
        ASSERT_TRUE(run.load(QUrl::fromLocalFile(pagePath("page.html"))));
        EXPECT_TRUE(run.ok);
        const QImage image = run.render();
        EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(10, 30)), QColor(Qt::blue));
        // The page and the local image came through our manager; the data image did not.
        EXPECT_EQ(run.requested.size(), 2);
    });
}

TEST_F(EngineLoad, HttpPageCannotLoadLocalOrFileImages)
{
    // Both pictures exist on disk, so when they do not show, the cause is the refusal and not a
    // missing file.
    writeFile(productDataDirectory() + "img/blue.png", pngOf(Qt::blue));
    writeFile(pagePath("green.png"), pngOf(Qt::green));
    writeFile(pagePath("page.html"), QString::fromLatin1(kImagesPage)
                                         .arg("local:img/blue.png", QUrl::fromLocalFile(pagePath("green.png")).toString())
                                         .toLatin1());
    testsupport::HttpPeer server;
    ASSERT_TRUE(server.start(m_pages.file("log.json"), m_pages.path())) << server.error();
    transtest::onEngineThread([&] {
        PageRun run;
        ASSERT_TRUE(run.load(QUrl(QString::fromStdString(server.url("/page.html")))));
        ASSERT_TRUE(run.ok);
        const QImage image = run.render();
        // Only the absence of the picture's colour is checked, since what the engine draws in
        // place of a refused picture is not part of the rule.
        EXPECT_NE(QColor(image.pixel(10, 10)), QColor(Qt::blue));
        EXPECT_NE(QColor(image.pixel(10, 30)), QColor(Qt::green));
        // The engine refuses them before asking the manager.
        EXPECT_EQ(run.requested.size(), 1) << run.requested.join(' ').toStdString();
    });
}

TEST_F(EngineLoad, RedirectKeepsTheDocumentAddressRight)
{
    writeFile(pagePath("sub/landing.html"), "<p>landed</p>");
    testsupport::HttpPeer server;
    ASSERT_TRUE(server.start(m_pages.file("log.json"), m_pages.path())) << server.error();
    transtest::onEngineThread([&] {
        PageRun run;
        // The url parameter decodes to /sub/landing.html and the code parameter asks for a 302.
        // The main frame has to end up with the target's path, otherwise relative addresses in the
        // landed page would resolve against the wrong directory.
        ASSERT_TRUE(run.load(QUrl(QString::fromStdString(server.url("/to?url=%2Fsub%2Flanding.html&code=302")))));
        EXPECT_TRUE(run.ok);
        EXPECT_EQ(run.text().trimmed(), QStringLiteral("landed"));
        EXPECT_EQ(run.page->mainFrame()->url().path(), QStringLiteral("/sub/landing.html"));
        // One request for the redirecting address and one for its target: both hops pass through
        // the manager.
        EXPECT_EQ(run.requested.size(), 2);
    });
}

TEST_F(EngineLoad, SynchronousScriptRequestIsAnsweredBeforeTheScriptGoesOn)
{
    writeFile(pagePath("data.txt"), "payload");
    // The false passed to open() makes the request synchronous, so the script reads status and
    // responseText right after send(). Had send() returned before the answer, status would still
    // be 0 and the page would show "0" instead of "200 payload".
    writeFile(pagePath("xhr.html"),
        "<script>var x = new XMLHttpRequest(); x.open('GET', '/data.txt', false); x.send();"
        "document.write('<p>' + x.status + ' ' + x.responseText + '</p>');</script>");
    testsupport::HttpPeer server;
    ASSERT_TRUE(server.start(m_pages.file("log.json"), m_pages.path())) << server.error();
    transtest::onEngineThread([&] {
        PageRun run;
        ASSERT_TRUE(run.load(QUrl(QString::fromStdString(server.url("/xhr.html")))));
        EXPECT_EQ(run.text().trimmed(), QStringLiteral("200 payload"));
    });
}

// Every failure form, against the real engine: the reply's error and what shows.
TEST_F(EngineLoad, FailureFormsAndWhatTheEngineShows)
{
    // Only this file is written; both "gone" rows depend on their files staying absent.
    writeFile(pagePath("fine.html"), "<p>fine</p>");
    const struct {
        QString url;
        QNetworkReply::NetworkError error;
        // Kept apart from the error because the two can disagree: the missing .html row carries
        // ContentNotFoundError and still loads well, as a page with an error text takes its place,
        // while the missing .swf row fails and shows nothing.
        bool loadOk;
        QString text; // the page's text; empty for no page
    } rows[] = {
        { QUrl::fromLocalFile(pagePath("fine.html")).toString(), QNetworkReply::NoError, true, "fine" },
        { "foo:bar", QNetworkReply::ProtocolUnknownError, false, "" },
        { "local:../escape.html", QNetworkReply::ProtocolUnknownError, false, "" },
        { QUrl::fromLocalFile(pagePath("gone.swf")).toString(), QNetworkReply::ContentNotFoundError, false, "" },
        { QUrl::fromLocalFile(pagePath("gone.html")).toString(), QNetworkReply::ContentNotFoundError, true,
            QString::fromUtf8("加载文件错误\n文件不存在") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url.toStdString());
        transtest::onEngineThread([&] {
            // A fresh run for each row keeps the errors of one address out of the next row's
            // count.
            PageRun run;
            ASSERT_TRUE(run.load(QUrl(row.url)));
            // The list holds an entry for the good load too, with NoError, so one entry means one
            // finished reply and not one failure.
            ASSERT_EQ(run.errors.size(), 1);
            EXPECT_EQ(run.errors[0], row.error);
            EXPECT_EQ(run.ok, row.loadOk);
            EXPECT_EQ(run.text().trimmed(), row.text);
        });
    }
}

TEST_F(EngineLoad, MissingFilePageIsDeclaredGb2312)
{
    transtest::onEngineThread([&] {
        PageRun run;
        ASSERT_TRUE(run.load(QUrl::fromLocalFile(pagePath("none.html"))));
        ASSERT_EQ(run.contentTypes.size(), 1);
        // The page made up for a missing file contains Chinese text, and the engine decodes it by
        // this declared charset. Bytes and declaration have to change together or the text turns
        // to garbage.
        EXPECT_EQ(run.contentTypes[0], QStringLiteral("text/html; charset=gb2312"));
    });
}

// Counts every signal of one reply.
struct SignalCount {
    int count = 0;
    // The lambdas keep this, and no context object ends the connections early, so the counter must
    // stay in place for as long as the reply can signal. Signals sent before construction are not
    // counted.
    explicit SignalCount(QNetworkReply* reply)
    {
        // One lambda without parameters serves all five signals, as Qt lets a slot take fewer
        // arguments than its signal sends.
        auto bump = [this] { ++count; };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, bump);
        QObject::connect(reply, &QIODevice::readyRead, bump);
        QObject::connect(reply, &QNetworkReply::downloadProgress, bump);
        QObject::connect(reply, &QNetworkReply::finished, bump);
        QObject::connect(reply, &QNetworkReply::errorOccurred, bump);
    }
};

TEST_F(EngineLoad, ReplyCarriesResponseAndAbortSilencesIt)
{
    QByteArray big(262145 * 2, 'b');
    writeFile(pagePath("big.bin"), big);
    writeFile(pagePath("small.txt"), "small");
    transtest::onEngineThread([&] {
        WebPageVq page;
        QNetworkAccessManager* nam = page.networkManager();

        // Aborted before its timer fired, and aborted after its first piece.
        QNetworkReply* early = nam->get(QNetworkRequest(QUrl::fromLocalFile(pagePath("big.bin"))));
        SignalCount earlyCount(early);
        // No event loop turn has run since get(), so nothing was delivered yet. The count of 0
        // checked below also means that abort() itself sends no finished or errorOccurred; the
        // cancellation shows only in error().
        early->abort();
        QNetworkReply* mid = nam->get(QNetworkRequest(QUrl::fromLocalFile(pagePath("big.bin"))));
        // -1 stands for "no piece seen yet". It limits the abort to the first readyRead and is
        // also what the wait below watches.
        int midBefore = -1;
        SignalCount midCount(mid);
        QObject::connect(mid, &QIODevice::readyRead, [&] {
            if (midBefore < 0) {
                mid->abort();
                // Taken after abort() returns, so the later comparison covers whatever the event
                // loop might still deliver. The readyRead being handled is already in the count,
                // because midCount connected first.
                midBefore = midCount.count;
            }
        });

        // A load started last ends after both of the others' timers have fired.
        QNetworkReply* small = nam->get(QNetworkRequest(QUrl::fromLocalFile(pagePath("small.txt"))));
        bool done = false;
        QObject::connect(small, &QNetworkReply::finished, [&] { done = true; });
        ASSERT_TRUE(transtest::serveUntil([&] { return done && midBefore >= 0; }));
        // Extra turns after the wait give a stray signal from the aborted replies the chance to
        // arrive and be counted.
        transtest::serveTurns();

        EXPECT_EQ(small->error(), QNetworkReply::NoError);
        // A file has no HTTP status of its own; the reply reports 200 for it, so readers can treat
        // file and http loads alike.
        EXPECT_EQ(small->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_EQ(small->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/plain"));
        EXPECT_EQ(small->readAll(), QByteArray("small"));
        EXPECT_EQ(earlyCount.count, 0);
        EXPECT_EQ(midCount.count, midBefore);
        EXPECT_EQ(early->error(), QNetworkReply::OperationCanceledError);
        // Replies from get() belong to the caller, and they go before the page whose manager made
        // them.
        delete early;
        delete mid;
        delete small;
    });
}

// Readers take pieces as they come or leave them for later; whatever they
// take at a time, the bytes come out whole and in order.
TEST_F(EngineLoad, ReplyBytesComeOutWholeHoweverTheReaderTakesThem)
{
    // 525,065 bytes: the extra 777 keeps the length from being a multiple of 262,144 or of the
    // read sizes 1000 and 4096, so a short last piece is always part of the run.
    QByteArray body(262144 * 2 + 777, Qt::Uninitialized);
    // Each byte is 7 more than the one before, with one more added every 251 bytes: 0, 7, 14, and
    // at index 251 the value 1758, cut to its low byte 222. With the first term alone the pattern
    // would repeat every 256 bytes, and swapped blocks of that alignment would go unnoticed.
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 + i / 251);
    writeFile(pagePath("body.bin"), body);
    const struct {
        const char* name;
        qint64 takeEachSignal; // -1: everything available
    } cases[] = { { "none in the signal", 0 }, { "a little at a time", 1000 }, { "all of it", -1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transtest::onEngineThread([&] {
            WebPageVq page;
            QNetworkReply* reply = page.networkManager()->get(QNetworkRequest(QUrl::fromLocalFile(pagePath("body.bin"))));
            QByteArray got;
            bool done = false;
            QObject::connect(reply, &QIODevice::readyRead, [&] {
                const qint64 available = reply->bytesAvailable();
                // read(0) returns nothing, so in the first case all bytes stay in the reply. The
                // next check then holds the reply to its accounting: what remains drops by exactly
                // what was taken.
                const QByteArray piece = reply->read(c.takeEachSignal < 0 ? available : c.takeEachSignal);
                EXPECT_EQ(reply->bytesAvailable(), available - piece.size());
                got += piece;
            });
            QObject::connect(reply, &QNetworkReply::finished, [&] { done = true; });
            ASSERT_TRUE(transtest::serveUntil([&] { return done; }));
            // Unread bytes have to survive finished. In the "none" case the entire body is
            // collected here, in the 1000-byte case whatever the signals left over.
            while (reply->bytesAvailable() > 0)
                got += reply->read(4096);
            EXPECT_EQ(got.size(), body.size());
            EXPECT_TRUE(got == body);
            delete reply;
        });
    }
}

TEST_F(EngineLoad, DeletingTheReplyInsideItsSignalsEndsTheLoadSafely)
{
    writeFile(pagePath("big.bin"), QByteArray(262145 * 2, 'b'));
    writeFile(pagePath("small.txt"), "small");
    transtest::onEngineThread([&] {
        WebPageVq page;
        QNetworkAccessManager* nam = page.networkManager();
        // Gone inside the response, and inside the first piece.
        QNetworkReply* atResponse = nam->get(QNetworkRequest(QUrl::fromLocalFile(pagePath("big.bin"))));
        // The code sending the signal goes on after the handler returns, with the reply already
        // destroyed, so it may not touch the reply's members from then on.
        QObject::connect(atResponse, &QNetworkReply::metaDataChanged, [atResponse] { delete atResponse; });
        QNetworkReply* atData = nam->get(QNetworkRequest(QUrl::fromLocalFile(pagePath("big.bin"))));
        QObject::connect(atData, &QIODevice::readyRead, [atData] { delete atData; });

        // This load acts as the marker: it can finish only if the event loop and the manager still
        // work after the two deletions.
        QNetworkReply* small = nam->get(QNetworkRequest(QUrl::fromLocalFile(pagePath("small.txt"))));
        bool done = false;
        QObject::connect(small, &QNetworkReply::finished, [&] { done = true; });
        ASSERT_TRUE(transtest::serveUntil([&] { return done; }));
        transtest::serveTurns();
        EXPECT_EQ(small->readAll(), QByteArray("small"));
        delete small;
    });
}

TEST_F(EngineLoad, RequestRecordCarriesMethodHeadersAndBody)
{
    QByteArray body("a=1&b=2");
    QBuffer device(&body);
    device.open(QIODevice::ReadOnly);
    QNetworkRequest request(QUrl("http://example.com/form"));
    request.setRawHeader("Referer", "http://example.com/");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The conversion is static and needs no page or engine thread. The checks below show its
    // mapping: the operation gives the method name, the device's content the body, and
    // AlwaysNetwork the policy that ignores the cache.
    const ResourceRequest record = NetworkAccessManagerVq::toResourceRequest(QNetworkAccessManager::PostOperation, request, &device);
    EXPECT_EQ(record.httpMethod(), QStringLiteral("POST"));
    EXPECT_EQ(record.httpBody(), body);
    // Set as "Referer" and looked up as "referer": header names are matched without regard to
    // case.
    EXPECT_EQ(record.httpHeaderField("referer"), QStringLiteral("http://example.com/"));
    EXPECT_EQ(record.cachePolicy(), ResourceRequest::ReloadIgnoringCacheData);
}

} // namespace
