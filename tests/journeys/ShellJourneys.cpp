#include "tests/journeys/Journey.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <set>
#include <QUrl>

#include "foundation/languages/LanguageImpl.h"
#include "foundation/files/VqFileUtil.h"
#include "net/codec/ProtocolKeys.h"
#include "net/codec/XorScrambler.h"
#include "services/proto/ResourceMessages.h"
#include "platform/core/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/TextField.h"
#include "browserdata/agents/HistoryAgent.h"
#include "browserdata/agents/BookmarkEntry.h"
#include "browser/tabbar/TabView.h"

namespace {

using journey::Journey;

// The start-up's splash gives up on unanswered servers after twenty polls of
// 0.3 s; a start that does not wait for them shows the bars before that. The
// harness moves the clock at real pace, so only the give-up point is a fair
// bound on a busy machine.
constexpr double kServerPatience = 6.0;

// A start on a data root prepared by the journey.
class PreparedStart : public Journey {
protected:
    bool startsItself() const override { return false; }
    // Test-clock seconds from launch until the browser's bars are up.
    double timedStart()
    {
        const double before = platform::Clock::now();
        start();
        return platform::Clock::now() - before;
    }
    // The first file of that name anywhere under the data root.
    QString findData(const QString& name) const
    {
        QDirIterator it(dataPath(QString()), { name }, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
};

// No server the start-up asks can be reached (their hosts do not resolve
// here): a new data root starts from the user data the bundle ships.
TEST_F(PreparedStart, ANewDataRootReachesThePageWithoutWaitingForServers)
{
    const double took = timedStart();
    EXPECT_LT(took, kServerPatience) << "seconds on the test clock";
    EXPECT_FALSE(findData(QStringLiteral("usbaseinfo.ini")).isEmpty());
}

// A data root an earlier run left behind: its start does not ask first either.
TEST_F(PreparedStart, AUsedDataRootReachesThePageWithoutWaitingForServers)
{
    ASSERT_TRUE(QDir().mkpath(dataPath(QStringLiteral("Documents"))));
    ASSERT_TRUE(copyFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda"), dataPath(QStringLiteral("Documents/Brisenda"))));
    QFile started(dataPath(QStringLiteral("Documents/StartedFlagFile")));
    ASSERT_TRUE(started.open(QIODevice::WriteOnly));
    started.close();
    presetUserDefault(QStringLiteral("hasLaunched"), true);
    const double took = timedStart();
    EXPECT_LT(took, kServerPatience) << "seconds on the test clock";
}

int distinctColours(const QImage& image, const QRect& rect)
{
    std::set<QRgb> seen;
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
        for (int x = rect.left(); x <= rect.right(); x += 2)
            seen.insert(image.pixel(x, y) & 0xffffff);
    return int(seen.size());
}

// The first start shows the guide: each page a drawn picture with its words;
// swiping leads through it and the start button out of it.
TEST_F(PreparedStart, TheGuideExplainsItselfAndLeadsOut)
{
    presetUserDefault(QStringLiteral("NewUserGuideHasShown"), false);
    start();
    const QString pages[] = { LanguageImpl::localizedString(QStringLiteral("GuideSwitchPages")),
                              LanguageImpl::localizedString(QStringLiteral("GuideOpenClosePages")),
                              LanguageImpl::localizedString(QStringLiteral("GuideStart")) };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(pages[i].isEmpty());
        ASSERT_TRUE(waitForText(pages[i])) << visibleTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(waitFor([&] { return distinctColours(picture().image, QRect(0, 150, 768, 700)) >= 64; }));
        if (i < 2)
            drag(ui::Point(700, 500), ui::Point(100, 500), 0.3);
        pass(0.5);
    }
    const std::optional<QRect> start = textBox(LanguageImpl::localizedString(QStringLiteral("GuideStartButton")));
    ASSERT_TRUE(start);
    // The round button sits right above its word.
    tap(ui::Point(start->center().x(), start->top() - 40));
    ASSERT_TRUE(waitFor([&] { return !textBox(pages[2]); }));
    EXPECT_TRUE(waitFor([&] { return addressFieldView() != nullptr; }));
}

// "+" beside the address opens the add-to chooser; its bookmark row leads to
// the bookmark form, whose Save writes the page into the bookmark file.
TEST_F(PreparedStart, AddToBookmarksThePageShown)
{
    start();
    openAddress(url("/journeys/titled.html"));
    ASSERT_TRUE(waitForColour(qRgb(0x30, 0x50, 0xc0), 5000));
    ui::View* plus = findView([&](ui::View& v) {
        return dynamic_cast<ui::Button*>(&v) && windowRect(v).contains(QPoint(224, 65));
    });
    ASSERT_TRUE(plus);
    pass(1.0);
    tap(windowRect(*plus));
    const QString row = LanguageImpl::localizedString(QStringLiteral("AddBookmark"));
    std::optional<QRect> box = waitForText(row);
    ASSERT_TRUE(box) << visibleTexts().join(QLatin1Char('|')).toStdString();
    pass(0.5);
    tap(*box);
    ASSERT_TRUE(waitForText(LanguageImpl::localizedString(QStringLiteral("Save")))) << visibleTexts().join(QLatin1Char('|')).toStdString();
    pass(0.5);
    // Composing the picture lays the bar out; the box is read after it.
    picture();
    box = textBox(LanguageImpl::localizedString(QStringLiteral("Save")));
    ASSERT_TRUE(box);
    tap(*box);
    ASSERT_TRUE(waitFor([&] {
        const QString file = findData(QStringLiteral("bookmarks.ini"));
        QFile f(file);
        return !file.isEmpty() && f.open(QIODevice::ReadOnly) && f.readAll().contains(url("/journeys/titled.html").toUtf8());
    }));
}

// A search-engine list of one engine, a page of the peer, stored as the user
// data keeps it (scrambled with the bundle's key).
class SearchStart : public PreparedStart {
protected:
    void SetUp() override
    {
        PreparedStart::SetUp();
        ASSERT_TRUE(QDir().mkpath(dataPath(QStringLiteral("Documents"))));
        ASSERT_TRUE(copyFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda"), dataPath(QStringLiteral("Documents/Brisenda"))));
        ASSERT_TRUE(ProtocolKeys::loadFromFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini")));
        SearchSite site;
        LinkItem* engine = site.items.add();
        engine->lkname.assign("Echo");
        engine->lkurl.assign(url(QStringLiteral("/journeys/titled.html?q=%s")).toStdString());
        engine->lkdata.assign(std::string("\x89PNG"));
        QByteArray plain, scrambled;
        ASSERT_TRUE(site.serializeToBytes(plain));
        ASSERT_TRUE(XorScrambler::encode(plain.constData(), plain.size(), scrambled));
        QFile file(dataPath(QStringLiteral("Documents/Brisenda/usdata3/sl_start_search")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(scrambled);
    }
};

// A word typed into the search field opens the engine's address with the word.
TEST_F(SearchStart, ASearchLoadsTheEnginesAddressWithTheWord)
{
    start();
    tap(ui::Point(650, 78));
    pass(0.5);
    type(QStringLiteral("tiles and caps"));
    key(ui::Key::Return);
    const std::optional<testsupport::PeerRequest> request = waitForRequest(QStringLiteral("/journeys/titled.html"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->path, QStringLiteral("/journeys/titled.html?q=tiles%20and%20caps"));
    EXPECT_TRUE(waitForColour(qRgb(0x30, 0x50, 0xc0), 5000));
}

// Home shows the browser's own home page in place of the page shown.
// Off while nothing of the shell answers the engine's question for the start
// page ("ext:lp:lp_navi"): since the shell's ext host is registered the load
// waits for an answer that never comes, and the page stays empty.
TEST_F(PreparedStart, DISABLED_HomeShowsTheHomePage)
{
    start();
    openAddress(url("/journeys/titled.html"));
    ASSERT_TRUE(waitForColour(qRgb(0x30, 0x50, 0xc0), 5000));
    pass(1.0);
    tap(ui::Point(130, 77));
    ASSERT_TRUE(waitForText(QStringLiteral("Home"))) << visibleTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(waitForColour(qRgb(0xf4, 0xf2, 0xef), 5000));
}

// The saved session's visit file that names the address, read whole.
QString sessionEntry(const QString& root, const QString& address)
{
    QDirIterator it(root, { QStringLiteral("*.link") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            if (text.startsWith(address + QStringLiteral("\r\n")))
                return text;
        }
    }
    return QString();
}

// Typed, followed, submitted, redirected, moved by its script: after each
// load the address bar, the tab, the history and the saved session name the
// page that is shown, with its own title.
TEST_F(PreparedStart, EveryKindOfLoadNamesTheShownPage)
{
    start();
    const QString roads = url("/journeys/roads.html");
    const QString titled = url("/journeys/titled.html");
    // Over a shown address: the field's clear button first, as a user does.
    auto typeAddress = [&](const QString& address) {
        tap(addressField());
        pass(0.5);
        auto* field = static_cast<ui::TextField*>(addressFieldView());
        const QRect at = windowRect(*field);
        const ui::Rect clear = field->clearButtonRectForBounds(field->bounds());
        tap(ui::Point(at.x() + clear.x() + clear.width() / 2, at.y() + clear.y() + clear.height() / 2));
        type(address);
        key(ui::Key::Return);
    };
    const struct {
        const char* how;
        std::function<void()> move;
        QString url;
        QString title;
    } loads[] = {
        { "typed", [&] { openAddress(roads); }, roads, QStringLiteral("Roads") },
        { "link", [&] { tap(ui::Point(384, 300)); }, titled + QStringLiteral("?link"), QStringLiteral("Titled page") },
        { "typed again", [&] { typeAddress(roads); }, roads, QStringLiteral("Roads") },
        { "form", [&] { tap(ui::Point(384, 560)); }, titled + QStringLiteral("?form=1"), QStringLiteral("Titled page") },
        { "redirect", [&] { typeAddress(url("/to?code=302&url=") + titled + QStringLiteral("?redirect")); },
          titled + QStringLiteral("?redirect"), QStringLiteral("Titled page") },
        { "script", [&] { typeAddress(url("/journeys/moves-itself.html")); }, titled + QStringLiteral("?script"), QStringLiteral("Titled page") },
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.how);
        pass(1.0);
        load.move();
        ASSERT_TRUE(waitForRequest(QUrl(load.url).path() + (QUrl(load.url).hasQuery() ? QStringLiteral("?") + QUrl(load.url).query() : QString())));
        auto* field = static_cast<ui::TextField*>(addressFieldView());
        ASSERT_TRUE(field);
        // A finished load shows the address without its scheme.
        EXPECT_TRUE(waitFor([&] { return field->text() == QString(load.url).remove(QStringLiteral("http://")); })) << field->text().toStdString();
        EXPECT_TRUE(waitForText(load.title)) << visibleTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(waitFor([&] {
            const std::optional<HistoryItemList> items = HistoryAgent::standardHistoryAgent()->generalItems();
            if (!items)
                return false;
            platform::RefPtr<HistoryEntry> item = HistoryAgent::findItemWithUrl(load.url, *items);
            return item && item->title() == load.title;
        }));
        EXPECT_TRUE(waitFor([&] { return sessionEntry(dataPath(QString()), load.url).section(QStringLiteral("\r\n"), 1, 1) == load.title; }))
            << sessionEntry(dataPath(QString()), load.url).toStdString();
    }
}

// The tab bar's "+" opens a new tab in front with the start page; the first
// time, the new-page tip lies over it until its close button is pressed.
// Off for the reason Home is: the start page's question goes unanswered.
TEST_F(PreparedStart, DISABLED_ANewTabShowsTheHomePage)
{
    start();
    openAddress(url("/journeys/titled.html"));
    ASSERT_TRUE(waitForColour(qRgb(0x30, 0x50, 0xc0), 5000));
    pass(1.0);
    ui::View* strip = findView([](ui::View& v) { return dynamic_cast<TabView*>(&v) != nullptr; });
    ASSERT_TRUE(strip);
    tap(windowRect(*static_cast<TabView*>(strip)->addButton()));
    ASSERT_TRUE(waitForText(LanguageImpl::localizedString(QStringLiteral("NewPageTip")))) << visibleTexts().join(QLatin1Char('|')).toStdString();
    pass(0.5);
    ui::View* close = findView([&](ui::View& v) { return dynamic_cast<ui::Button*>(&v) && windowRect(v).contains(QPoint(703, 80)); });
    ASSERT_TRUE(close);
    tap(windowRect(*close));
    EXPECT_TRUE(waitForColour(qRgb(0xf4, 0xf2, 0xef), 5000));
    EXPECT_FALSE(textBox(LanguageImpl::localizedString(QStringLiteral("NewPageTip"))));
    // Both tabs stay in the strip: the page shown before and the new one.
    EXPECT_TRUE(textBox(QStringLiteral("Titled page")));
    EXPECT_TRUE(textBox(QStringLiteral("Home")));
}

} // namespace
