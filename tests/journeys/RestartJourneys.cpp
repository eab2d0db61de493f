#include "tests/journeys/Journey.h"

#include <QFile>
#include <QUrl>

#include "foundation/languages/LanguageImpl.h"

namespace {

using journey::Journey;

constexpr QRgb kPageBlue = qRgb(0x30, 0x50, 0xc0);
// tests/fixtures/journeys/icon.png, one colour.
constexpr QRgb kIconColour = qRgb(0xff, 0x00, 0xc8);
// The tab bar under the status bar, where a tab shows its page's icon.
const QRect kTabBar(0, 20, 768, 38);

// Each run is a start of the browser in a process of its own, ended by the
// user; all runs share the data root and the peer, which the test's own
// process judges after them.
class Restart : public Journey {
protected:
    bool startsItself() const override { return false; }
};

// A page shown once is counted for its host in the statistics file, which
// the end of the run leaves behind.
TEST_F(Restart, AVisitReachesTheStatisticsFile)
{
    if (!inQuittingChild()) {
        expectTheChildQuits(1);
        const QString file = findData(QStringLiteral("statsdata.dat"));
        ASSERT_FALSE(file.isEmpty());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("[StatsDataBegin]\r\n")) << bytes.toStdString();
        // One line per host, without the port: "url=" host ";cnt=" visits.
        const QByteArray host = QUrl(url(QStringLiteral("/"))).host().toUtf8();
        EXPECT_TRUE(bytes.contains("\r\nurl=" + host + ";cnt=1\r\n")) << bytes.toStdString();
        EXPECT_TRUE(bytes.endsWith("[StatsDataEnd]\r\n")) << bytes.toStdString();
        return;
    }
    start();
    openAddress(url("/journeys/titled.html"));
    ASSERT_TRUE(waitForColour(kPageBlue, 5000));
    pass(1.0);
    quit();
}

// The first run shows a page with an icon, and the icon's copy is kept; the
// second run restores the tab and draws the icon from that copy.
TEST_F(Restart, AFaviconsFirstCopyOutlivesARestart)
{
    const QString key = QUrl(url(QStringLiteral("/"))).authority();
    QFile fixture(QStringLiteral(BRISENDA_SOURCE_DIR "/tests/fixtures/journeys/icon.png"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray icon = fixture.readAll();
    if (!inQuittingChild()) {
        expectTheChildQuits(1);
        const QString copy = findData(key + QStringLiteral(".png"));
        ASSERT_FALSE(copy.isEmpty()) << "no copy named after " << key.toStdString();
        QFile first(copy);
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), icon);
        first.close();
        expectTheChildQuits(2);
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), icon);
        return;
    }
    start();
    if (childRun() == 1) {
        openAddress(url("/journeys/icon.html"));
        ASSERT_TRUE(waitForColour(kPageBlue, 5000));
        EXPECT_TRUE(waitForColour(kIconColour, 100, kTabBar)) << "the tab's icon";
        EXPECT_TRUE(waitFor([&] { return !findData(key + QStringLiteral(".png")).isEmpty(); }));
    } else {
        EXPECT_TRUE(waitForColour(kIconColour, 100, kTabBar)) << "the restored tab's icon";
    }
    pass(1.0);
    quit();
}

// A first start whose user goes through the guide and out of it; then the
// system kills the browser (no clean exit). The next start shows no guide.
class GuideThenKill : public Restart {
protected:
    bool presetsTheGuideSeen() const override { return false; }
};

TEST_F(GuideThenKill, TheGuidePassedStaysPassed)
{
    if (!inQuittingChild()) {
        expectTheChildIsKilled(1);
        expectTheChildQuits(2);
        return;
    }
    start();
    // The language files are read by the start.
    const QString pages[] = { LanguageImpl::localizedString(QStringLiteral("GuideSwitchPages")),
                              LanguageImpl::localizedString(QStringLiteral("GuideOpenClosePages")),
                              LanguageImpl::localizedString(QStringLiteral("GuideStart")) };
    const QString& first = pages[0];
    const QString& last = pages[2];
    if (childRun() == 1) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(waitForText(pages[i])) << visibleTexts().join(QLatin1Char('|')).toStdString();
            if (i < 2)
                drag(ui::Point(700, 500), ui::Point(100, 500), 0.3);
            pass(0.5);
        }
        const std::optional<QRect> out = textBox(LanguageImpl::localizedString(QStringLiteral("GuideStartButton")));
        ASSERT_TRUE(out);
        tap(ui::Point(out->center().x(), out->top() - 40));
        ASSERT_TRUE(waitFor([&] { return !textBox(last) && addressFieldView(); }));
        // The page opened after the guide stands, and then the kill comes.
        openAddress(url("/journeys/titled.html"));
        ASSERT_TRUE(waitForColour(kPageBlue, 5000));
        awaitTheKill();
    }
    ASSERT_TRUE(waitFor([&] { return addressFieldView() != nullptr; }));
    pass(2.0);
    EXPECT_FALSE(textBox(first)) << visibleTexts().join(QLatin1Char('|')).toStdString();
    quit();
}

} // namespace
