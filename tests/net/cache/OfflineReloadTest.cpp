/*
 * Loads pages through the engine against a local HTTP peer and checks what the disk cache and the
 * icon store keep of them. The loads run on the engine thread through onEngineThread, while the
 * peer is started and stopped from the test body. The first test loads a page, waits until its
 * writes are done, stops the peer and loads the same address again from disk. The icon tests count
 * the requests for a linked icon and check how an icon address is chosen.
 */
#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/page/WebPageVq.h"
#include "foundation/files/AppFolders.h"
#include "net/cache/DiskCacheFeed.h"
#include "net/cache/DiskCacheManager.h"
#include "net/cache/FaviconFetch.h"
#include "net/cache/IconManager.h"
#include <QFile>
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QWebFrame>
#include <QWebSettings>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One page load on the engine thread, with the replies its manager gave.
struct PageLoad {
    WebPageVq page;
    // urls, contentTypes and errors grow together, one element per finished reply, so the same
    // index in each belongs to the same reply.
    QStringList urls;
    QStringList contentTypes;
    QList<QNetworkReply::NetworkError> errors;
    // Never set back to false, so one instance serves one load: a second load() would find it
    // already true and not wait.
    bool finished = false;
    bool ok = false;

    PageLoad()
    {
        page.setViewportSize(QSize(120, 80));
        QObject::connect(page.networkManager(), &QNetworkAccessManager::finished, [this](QNetworkReply* reply) {
            urls << reply->url().toString();
            contentTypes << reply->header(QNetworkRequest::ContentTypeHeader).toString();
            errors << reply->error();
        });
        QObject::connect(&page, &QWebPage::loadFinished, [this](bool success) {
            finished = true;
            ok = success;
        });
    }
    bool load(const QUrl& url)
    {
        page.mainFrame()->load(url);
        return transtest::serveUntil([this] { return finished; });
    }
    // Matches by the end of the URL, since the peer's address is only known at run time. The first
    // finished reply wins, and the text returned without a match differs from an empty header.
    QString typeOf(const QString& suffix) const
    {
        for (int i = 0; i < urls.size(); ++i) {
            if (urls[i].endsWith(suffix))
                return contentTypes[i];
        }
        return QStringLiteral("(not requested)");
    }
    QImage render()
    {
        QImage image(page.viewportSize(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels, and two renderings can only be compared if the parts
        // the page leaves unpainted are equal too.
        image.fill(Qt::white);
        QPainter painter(&image);
        page.mainFrame()->render(&painter);
        return image;
    }
};

} // namespace

TEST(OfflineReload, PageWithStyleSheetAndImageIsServedFromDiskOnceThePeerIsGone)
{
    testsupport::TempDir root, logs;
    setDataRoot(QString::fromStdString(root.path()));
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(logs.file("requests.log"), testsupport::fixturePath("cache/offline"))) << peer.error();
    const QUrl address(QString::fromStdString(peer.url("/page.html")));

    QImage online;
    QString onlineText;
    transtest::onEngineThread([&] {
        applyDiskCacheMode(2);
        PageLoad first;
        ASSERT_TRUE(first.load(address));
        ASSERT_TRUE(first.ok);
        online = first.render();
        onlineText = first.page.mainFrame()->toPlainText();
        DiskCacheRW& writer = DiskCacheManager::instance().writer();
        // The page reports its end before the bodies are necessarily on disk. Without this wait
        // the second load could miss entries whose writes are still queued.
        ASSERT_TRUE(transtest::serveUntil([&] { return writer.queuedWrites() == 0; }));
    });
    // These checks give the later comparison its value: two blank pages would also be equal. They
    // stand outside the lambda because a failed ASSERT in there leaves only the lambda, not the
    // test.
    ASSERT_EQ(online.pixelColor(5, 5), QColor(Qt::red)) << "the image";
    ASSERT_EQ(online.pixelColor(60, 5), QColor(Qt::green)) << "the style sheet";
    ASSERT_TRUE(onlineText.contains(QStringLiteral("Grüße aus dem Cache")));
    peer.stop();

    transtest::onEngineThread([&] {
        // Nothing left in the engine's memory: every byte must come from disk.
        QWebSettings::clearMemoryCaches();
        PageLoad second;
        ASSERT_TRUE(second.load(address));
        EXPECT_TRUE(second.ok);
        EXPECT_EQ(second.page.mainFrame()->url(), address);
        EXPECT_EQ(second.page.mainFrame()->toPlainText(), onlineText) << "decoded with the stored charset";
        EXPECT_EQ(second.typeOf(QStringLiteral("/page.html")), QStringLiteral("text/html; charset=utf-8"));
        EXPECT_EQ(second.typeOf(QStringLiteral("/style.css")), QStringLiteral("text/css"));
        EXPECT_EQ(second.typeOf(QStringLiteral("/image.png")), QStringLiteral("image/png"));
        for (QNetworkReply::NetworkError error : second.errors)
            EXPECT_EQ(error, QNetworkReply::NoError);
        EXPECT_EQ(second.render(), online);
    });
    setDataRoot(QString());
}

TEST(PageIcon, LinkedIconIsFetchedOnceAndKeptForTheHost)
{
    testsupport::TempDir root, logs;
    setDataRoot(QString::fromStdString(root.path()));
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(logs.file("requests.log"), testsupport::fixturePath("cache/offline"))) << peer.error();
    const QUrl address(QString::fromStdString(peer.url("/iconpage.html")));
    const QString iconUrl = QString::fromStdString(peer.url("/icon.png"));

    transtest::onEngineThread([&] {
        IconManager& icons = IconManager::instance();
        for (int round = 0; round < 2; ++round) {
            PageLoad load;
            ASSERT_TRUE(load.load(address));
            ASSERT_TRUE(transtest::serveUntil([&] { return icons.count() == 1; }));
            // In the second round count() is 1 from the start, so the wait above ends without
            // proving anything. The extra turns give a repeated icon request time to reach the
            // peer, where the count below would show it.
            transtest::serveTurns();
        }
        QFile stored(icons.iconForUrl(address.toString()));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        QFile fixture(QString::fromStdString(testsupport::fixturePath("cache/offline/icon.png")));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), fixture.readAll());
        // The entry is found by host alone, without the port that the icon address contains.
        EXPECT_EQ(icons.entryForHost(QStringLiteral("127.0.0.1"))->iconUrl, iconUrl);
        IconManager::destroyInstance();
    });
    int iconRequests = 0;
    for (const std::string& line : peer.requests())
        iconRequests += line.find("/icon.png") != std::string::npos;
    EXPECT_EQ(iconRequests, 1) << "the second load finds the icon current";
    setDataRoot(QString());
}

TEST(PageIcon, IconAddressFromTheLinksOrTheSite)
{
    const QString page = QStringLiteral("http://www.shop.com/a/b.html");
    EXPECT_EQ(FaviconFetch::iconUrlFor(page, {}), QStringLiteral("http://www.shop.com/favicon.ico"));
    EXPECT_EQ(FaviconFetch::iconUrlFor(page, {QStringLiteral("i.png")}), QStringLiteral("http://www.shop.com/a/i.png"));
    // A link with an unsuitable scheme is passed over and the next one is tried; it does not lead
    // back to favicon.ico.
    EXPECT_EQ(FaviconFetch::iconUrlFor(page, {QStringLiteral("file:///etc/x"), QStringLiteral("/j.ico")}),
        QStringLiteral("http://www.shop.com/j.ico"));
    EXPECT_TRUE(FaviconFetch::iconUrlFor(QStringLiteral("file:///x.html"), {}).isNull());
}
