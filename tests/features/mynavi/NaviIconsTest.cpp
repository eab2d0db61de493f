#include "features/mynavi/MyNaviModel.h"
#include "tests/support/Pictures.h"
#include "features/mynavi/NaviUrls.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

// The navigation icons: cache names, sizes, and what a pass asks for.
namespace {

TEST(NaviIcons, SidesFollowTheShorterScreenSide)
{
    const struct {
        int shorter;
        int side;
    } cases[] = { { 768, 105 }, { 321, 105 }, { 320, 56 }, { 241, 56 }, { 240, 40 } };
    for (const auto& c : cases)
        EXPECT_EQ(NaviIconRequester::iconSize(c.shorter), c.side) << c.shorter;
}

TEST(NaviIcons, CacheNamesHashTheAddressBytesAsSignedBytes)
{
    // Worked by hand: h = (h ^ b) * 16777619 over the UTF-8 bytes, each
    // widened with its sign ("é" is c3 a9: -61, -87).
    const struct {
        const char* url;
        int hash;
    } cases[] = { { "a", 1627429043 }, { "example.org", -2087502914 }, { "\xC3\xA9", 1469554160 } };
    for (const auto& c : cases)
        EXPECT_EQ(NaviUrls::iconHash(QString::fromUtf8(c.url)), c.hash) << c.url;
    testsupport::TempDir dir;
    struct NoClient : INaviIconClient {
        void onIconReceived(const QString&, const QByteArray&) override { }
        void countRequest() override { }
    } client;
    NaviIconRequester requester(client, QString::fromStdString(dir.path()) + QLatin1Char('/'));
    EXPECT_EQ(requester.cachePath(QStringLiteral("example.org")), QString::fromStdString(dir.path()) + QStringLiteral("/-2087502914"));
}

QByteArray png(QRgb colour)
{
    return testsupport::onePng(QColor::fromRgba(colour), 8);
}

TEST(NaviIcons, CachedIconsNeedNoRequestButCountOne)
{
    platform::Clock::useTestClock(1000.0, 1700000000.0);
    transtest::onEngineThread([] {
        testsupport::TempDir dir;
        const QString folder = QString::fromStdString(dir.path()) + QLatin1Char('/');
        {
            QFile config(folder + QStringLiteral("MyNaviConfig"));
            ASSERT_TRUE(config.open(QIODevice::WriteOnly));
            QByteArray text = "1\n4\n1700000000\n1700000000\na.org\nA\n0\n0\nb.org\nB\n0\n0\n";
            for (int i = 2; i < 10; ++i)
                text += "\n\n0\n-1\n";
            config.write(text);
        }
        for (const char* url : { "a.org", "b.org" }) {
            QFile icon(folder + QString::number(NaviUrls::iconHash(QLatin1String(url))));
            ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
            icon.write(png(qRgb(10, 200, 30)));
        }
        MyNaviModel model(folder);
        // Loading asked once: both came from the cache, nothing was sent.
        EXPECT_EQ(model.requestsToday(), 5);
        EXPECT_EQ(model.itemAt(0)->iconState, 1);
        EXPECT_EQ(model.itemAt(1)->icon.pixel(2, 2), qRgb(10, 200, 30));

        // Without a way to the service nothing goes out and nothing counts;
        // the item stays asked for, and is asked again at the next change.
        QStringList sent;
        model.addItem(2, QStringLiteral("c.org"), QStringLiteral("C"), true);
        EXPECT_EQ(model.requestsToday(), 5);
        EXPECT_EQ(model.itemAt(2)->iconState, -1);
        model.icons().setSender([&](const QStringList& urls) { sent = urls; return true; });
        model.recordVisit(QStringLiteral("http://a.org/x"), QString());
        EXPECT_EQ(sent, QStringList { "c.org" });
        EXPECT_EQ(model.requestsToday(), 6);
        // The reply's icon goes to the cache and to the item.
        model.icons().iconsArrived({ { QStringLiteral("C.ORG/"), png(qRgb(1, 2, 3)) }, { QStringLiteral("d.org"), QByteArray() } });
        EXPECT_EQ(model.itemAt(2)->iconState, 1);
        EXPECT_TRUE(QFile::exists(folder + QString::number(NaviUrls::iconHash(QStringLiteral("C.ORG/")))));
        // A picture that does not decode is asked for again.
        model.icons().iconsArrived({ { QStringLiteral("c.org"), QByteArray("not a picture") } });
        EXPECT_EQ(model.itemAt(2)->iconState, -1);
    });
    platform::Clock::useRealClock();
}

} // namespace
