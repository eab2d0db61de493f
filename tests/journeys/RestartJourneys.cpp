#include "tests/journeys/Journey.h"

#include <QFile>
#include <QUrl>

#include "browser/tabbar/TabView.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Button.h"
#include "platform/ui/controls/TextField.h"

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

// A start with a file's address: the question comes, the user says No, and
// the tab shows the start page in place of the file. The next start restores
// that, and neither asks nor fetches the file again.
TEST_F(Restart, AFileAsTheFirstLoadIsNotRestored)
{
    const QString path = QStringLiteral("/dl/file/tool.bin?size=1000&disposition=attachment%3B%20filename%3Dtool.bin");
    auto fetches = [&] {
        int count = 0;
        for (const testsupport::PeerRequest& r : requests())
            count += r.path.startsWith(QStringLiteral("/dl/file/tool.bin"));
        return count;
    };
    if (!inQuittingChild()) {
        expectTheChildQuits(1);
        EXPECT_EQ(fetches(), 1);
        expectTheChildQuits(2);
        EXPECT_EQ(fetches(), 1);
        return;
    }
    start(childRun() == 1 ? url(path) : QString());
    const QString no = LanguageImpl::localizedString(QStringLiteral("No"));
    if (childRun() == 1) {
        std::optional<QRect> answer = waitForText(no);
        ASSERT_TRUE(answer) << visibleTexts().join(QLatin1Char('|')).toStdString();
        tap(*answer);
        EXPECT_TRUE(waitForText(LanguageImpl::localizedString(QStringLiteral("Homepage"))))
            << visibleTexts().join(QLatin1Char('|')).toStdString();
        // The start page's own address, which the field leaves empty.
        auto* field = dynamic_cast<ui::TextField*>(addressFieldView());
        ASSERT_TRUE(field);
        EXPECT_TRUE(waitFor([&] { return field->text().isEmpty(); })) << field->text().toStdString();
    } else {
        pass(3.0);
        EXPECT_FALSE(textBox(no)) << visibleTexts().join(QLatin1Char('|')).toStdString();
    }
    const QString shown = visibleTexts().join(QLatin1Char('|'));
    EXPECT_FALSE(shown.contains(QStringLiteral("tool.bin"))) << shown.toStdString();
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

// The new-tab tip closed by its button stays closed at the next start,
// whether the browser was quit at once after or killed by the system.
class NewTabTipThenRestart : public Restart {
protected:
    bool presetsTheTipSeen() const override { return false; }
};

TEST_F(NewTabTipThenRestart, TheTipClosedStaysClosed)
{
    // Odd runs close the tip, the even run after each opens a tab again.
    if (!inQuittingChild()) {
        {
            SCOPED_TRACE("quit at once");
            expectTheChildQuits(1);
            expectTheChildQuits(2);
        }
        presetUserDefault(QStringLiteral("NewCreateWindowTipHasShown"), false);
        {
            SCOPED_TRACE("killed");
            expectTheChildIsKilled(3);
            expectTheChildQuits(4);
        }
        return;
    }
    start();
    ASSERT_TRUE(waitFor([&] { return addressFieldView() != nullptr; }));
    pass(1.0);
    ui::View* strip = findView([](ui::View& v) { return dynamic_cast<TabView*>(&v) != nullptr; });
    ASSERT_TRUE(strip);
    // Each tab in the strip shows the start page's title; the restart restores the earlier runs' tabs.
    auto tabs = [&] { return visibleTexts().count(QStringLiteral("Home")); };
    const int before = tabs();
    tap(windowRect(*static_cast<TabView*>(strip)->addButton()));
    const QString tip = LanguageImpl::localizedString(QStringLiteral("NewPageTip"));
    if (childRun() % 2 == 1) {
        ASSERT_TRUE(waitForText(tip)) << visibleTexts().join(QLatin1Char('|')).toStdString();
        pass(0.5);
        ui::View* close = findView([&](ui::View& v) { return dynamic_cast<ui::Button*>(&v) && windowRect(v).contains(QPoint(703, 80)); });
        ASSERT_TRUE(close);
        tap(windowRect(*close));
        ASSERT_TRUE(waitFor([&] { return !textBox(tip); }));
        if (childRun() == 1)
            quit();
        awaitTheKill();
    }
    EXPECT_TRUE(waitFor([&] { return tabs() == before + 1; }))
        << visibleTexts().join(QLatin1Char('|')).toStdString();
    pass(2.0);
    EXPECT_FALSE(textBox(tip)) << visibleTexts().join(QLatin1Char('|')).toStdString();
    quit();
}

} // namespace
