/*
 * Runs pages of the app's own web engine end to end. A loopback HTTP peer serves small files from
 * a temporary folder, the page manager opens them, and the tests compare the page record, the
 * recorded history, the logged messages and the peer's request log. Loads move on only while a
 * test pumps, so every check of a result follows a wait for a state, an address or a page count.
 * State 2 is what the tests take as a finished load.
 */
#include "tests/webview/view/TabViewTestSupport.h"

#include "tests/browser/pages/PageTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerProcess.h"
#include "tests/webview/WebviewTestSupport.h"

#include "browser/agents/PageControllers.h"
#include "browser/agents/VqWebViewAgent.h"
#include "browser/data/IHistoryRecorder.h"

#include <QDir>
#include <functional>
#include <QWebFrame>

using namespace pagetest;

namespace {

// Keeps the visits in the order they are reported, for the tests to read back.
class HistoryLog : public IHistoryRecorder {
public:
    void addHistory(const HistoryVisit& visit) override { visits.push_back(visit); }
    std::vector<HistoryVisit> visits;
};

// Own-engine pages loading from a loopback peer.
class OwnEnginePeer : public PageFixture<tabtest::TabViewTest> {
protected:
    void SetUp() override
    {
        PageFixture<tabtest::TabViewTest>::SetUp();
        // The recorder is set by address and is a member of this fixture, so TearDown() must unset
        // it while it is still alive.
        IHistoryRecorder::setStandard(&history);
        for (const char* name : { "a", "b", "c" }) {
            // The title tells the pages apart, and the link with the id "blank" is what the
            // new-page test clicks.
            const QString html = QStringLiteral("<html><head><title>Page %1</title></head><body>"
                                                "<a id='blank' target='_blank' href='/c.html'>new</a></body></html>").arg(QLatin1String(name));
            ASSERT_TRUE(testsupport::writeBytes(QString::fromStdString(pagesDir.file(std::string(name) + ".html")), html.toUtf8()));
        }
        ASSERT_TRUE(server.start(pagesDir.file("log.json"), pagesDir.path())) << server.error();
        // Sent to the PageManager alone, so no other controller gets the launch from here.
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")), QStringLiteral("PageManager"));
    }
    void TearDown() override
    {
        IHistoryRecorder::setStandard(nullptr);
        PageFixture<tabtest::TabViewTest>::TearDown();
    }
    // Registers the real page agents, so pages load through the engine. The casts to
    // VqWebViewAgent in the tests rely on this.
    void installAgentMaker() override
    {
        WebViewWrapperPool::instance(3);
        registerPageAgents();
    }
    QString url(const char* path) const { return QString::fromStdString(server.url(path)); }
    // Pumps until the page is in the given state; false when the limit of 20 runs out first. A
    // page already in that state passes at once, so after a second load on the same page the state
    // alone may not prove that the new load is done.
    bool waitForState(IWebViewAgent* agent, int state)
    {
        // Time moves while the engine works: timers of the load run as they would.
        return webviewtest::pumpUntil([&] {
            settle();
            platform::Clock::advance(0.05);
            return agent->webProperty()->state() == state;
        }, 20);
    }
    // Counts the log lines holding this exact path. The closing quote belongs to the search text,
    // so "/a.html" does not also count a longer path such as "/a.html2".
    int requestsFor(const std::string& path) const
    {
        int n = 0;
        for (const std::string& line : server.requests()) {
            if (line.find("\"path\": \"" + path + "\"") != std::string::npos)
                ++n;
        }
        return n;
    }
    // Members are destroyed in reverse order, so the peer goes before the folder it serves.
    testsupport::TempDir pagesDir;
    testsupport::HttpPeer server;
    HistoryLog history;
};

TEST_F(OwnEnginePeer, ALoadReportsStateTitleAndHistory)
{
    IWebViewAgent* page = pages().addNewPageWithUrl(url("/a.html"), -1, false, 0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitForState(page, 2)) << page->webProperty()->state() << " " << page->webProperty()->progress() << " " << page->webProperty()->title().toStdString() << " req " << requestsFor("/a.html");
    EXPECT_EQ(page->webProperty()->title(), QStringLiteral("Page a"));
    EXPECT_EQ(page->webProperty()->progress(), 1.0f);
    EXPECT_FALSE(logOf("Toolbar:Toolbar.updateStatus").isEmpty());
    EXPECT_FALSE(logOf("Addressbar:Addressbar.updateProgress").isEmpty());
    EXPECT_EQ(logOf("Stats:Stats.FunState").size(), 1);
    ASSERT_EQ(history.visits.size(), 1u);
    // A quick page's title comes while the engine is asked about its history:
    // the item still gets it, not the loading text.
    EXPECT_EQ(history.visits[0].title, QStringLiteral("Page a"));
    // One request in all: asking the engine about its history must not fetch the page again.
    EXPECT_EQ(requestsFor("/a.html"), 1);
}

// A shown page (laid out and loaded) counts its visit for the statistics, once.
TEST_F(OwnEnginePeer, AShownPageCountsOneVisit)
{
    // The recorder is shared, so calls left from earlier work must go first.
    WebViewShellServices::recorder().clear();
    IWebViewAgent* page = pages().addNewPageWithUrl(url("/a.html"), -1, false, 0);
    ASSERT_TRUE(waitForState(page, 2));
    page->loadUrl(url("/b.html"), QString());
    ASSERT_TRUE(waitForState(page, 2));
    QStringList visits;
    for (const QString& call : WebViewShellServices::recorder().calls()) {
        // The address is the second word of a "visited" call. Comparing the whole list catches a
        // missing, a doubled and a misplaced visit alike.
        if (call.startsWith(QLatin1String("visited ")))
            visits << call.section(QLatin1Char(' '), 1, 1);
    }
    EXPECT_EQ(visits, (QStringList { url("/a.html"), url("/b.html") }));
}

// Whatever moved the page (a typed address, a link, a form, a redirect, a
// script), the page record names the page shown, with that page's title,
// and so does the history record of the finished load.
TEST_F(OwnEnginePeer, EveryKindOfLoadNamesTheShownPage)
{
    const QString form = QStringLiteral("<html><head><title>Form</title></head><body>"
                                        "<a id='link' href='/b.html'>b</a>"
                                        "<form id='f' action='/c.html'><input name='q' value='x'></form></body></html>");
    ASSERT_TRUE(testsupport::writeBytes(QString::fromStdString(pagesDir.file("form.html")), form.toUtf8()));
    IWebViewAgent* page = pages().addNewPageWithUrl(url("/form.html"), -1, false, 0);
    ASSERT_TRUE(waitForState(page, 2));
    CWebView* window = static_cast<VqWebViewAgent*>(page)->vqWebView()->coreWebView();
    auto script = [&](const char* code) {
        porttest::onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QString::fromLatin1(code)); });
    };
    // The peer answers this address with a 302 to /a.html. The page record must name that target,
    // not the /to address that was asked for.
    const QString redirect = url("/to?code=302&url=") + url("/a.html");
    // The order matters, since each step starts from the page the last one left. The link and the
    // form exist only in form.html: "link" leaves it for b.html, and "typed" brings it back so
    // that "form" has something to submit. The form's field q with the value x makes the expected
    // "/c.html?q=x".
    const struct {
        const char* how;
        std::function<void()> move;
        QString url;
        QString title;
    } loads[] = {
        { "link", [&] { script("document.getElementById('link').click();"); }, url("/b.html"), QStringLiteral("Page b") },
        { "typed", [&] { pages().openUrl(url("/form.html")); }, url("/form.html"), QStringLiteral("Form") },
        { "form", [&] { script("document.getElementById('f').submit();"); }, url("/c.html?q=x"), QStringLiteral("Page c") },
        { "redirect", [&] { pages().openUrl(redirect); }, url("/a.html"), QStringLiteral("Page a") },
        { "script", [&] { script("location.href = '/b.html';"); }, url("/b.html"), QStringLiteral("Page b") },
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.how);
        history.visits.clear();
        load.move();
        // The state may still be 2 from the load before, so the address has to match as well.
        ASSERT_TRUE(webviewtest::pumpUntil([&] {
            settle();
            platform::Clock::advance(0.05);
            return page->webProperty()->state() == 2 && page->webProperty()->url() == load.url;
        }, 20)) << page->webProperty()->url().toStdString();
        EXPECT_EQ(page->webProperty()->title(), load.title);
        ASSERT_FALSE(history.visits.empty());
        // Only the newest visit is compared, so a step may record more than one.
        EXPECT_EQ(history.visits.back().url, load.url);
        EXPECT_EQ(history.visits.back().title, load.title);
    }
}

// Restoring: the peer sees only the active page until another one is shown.
TEST_F(OwnEnginePeer, RestoredPagesLoadWhenShown)
{
    ui::UserDefaults::standard().setBool(true, QStringLiteral("hasLaunched"));
    ui::UserDefaults::standard().setBool(true, QStringLiteral("StartupOpenPage"));
    QDir().mkpath(tmp(QStringLiteral("LastPages")));
    const char* names[] = { "a", "b", "c" };
    for (int i = 0; i < 3; ++i) {
        // A saved page is five lines parted by CRLF: address, title, position, active flag and 0.
        // For i = 1 the file 5.link holds b.html's address, "Page b", 1, 1, 0, which makes b the
        // active page. The files are numbered 4 to 6, yet the restored pages sit at 0 to 2.
        const QString bytes = QStringLiteral("%1\r\nPage %2\r\n%3\r\n%4\r\n0").arg(url((std::string("/") + names[i] + ".html").c_str()), QLatin1String(names[i])).arg(i).arg(i == 1 ? 1 : 0);
        ASSERT_TRUE(testsupport::writeBytes(tmp(QStringLiteral("LastPages/%1.link").arg(i + 4)), bytes.toUtf8()));
    }
    ASSERT_TRUE(pages().restoreLastPages());
    ASSERT_TRUE(waitForState(pages().getPage(1), 2));
    EXPECT_EQ(requestsFor("/b.html"), 1);
    EXPECT_EQ(requestsFor("/a.html"), 0);
    EXPECT_EQ(requestsFor("/c.html"), 0);
    // Page a has not been requested, so its title can only come from the saved file.
    EXPECT_EQ(pages().getPageProperty(0)->title(), QStringLiteral("Page a"));
    pages().setActivePage(2, false);
    ASSERT_TRUE(waitForState(pages().getPage(2), 2));
    EXPECT_EQ(requestsFor("/c.html"), 1);
    EXPECT_EQ(requestsFor("/a.html"), 0);
}

// A "_blank" link opens an own-engine page right after the active one.
TEST_F(OwnEnginePeer, TargetBlankOpensAPageAfterTheActiveOne)
{
    IWebViewAgent* first = pages().addNewPageWithUrl(url("/a.html"), -1, false, 0);
    ASSERT_TRUE(waitForState(first, 2));
    // Opened in the background, so a stays active with b behind it. The new page must land between
    // them, at index 1, and not at the end.
    pages().addNewPageWithUrl(url("/b.html"), -1, true, 0);
    auto* own = static_cast<VqWebViewAgent*>(first);
    CWebView* window = own->vqWebView()->coreWebView();
    porttest::onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('blank').click();")); });
    // The click is only answered while the engine is pumped, so the test waits for the count to go
    // from 2 to 3.
    ASSERT_TRUE(webviewtest::pumpUntil([&] { settle(); return pages().pageCount() == 3; }, 20));
    EXPECT_EQ(pages().getPage(1)->viewType(), 1);
    ASSERT_TRUE(waitForState(pages().getPage(1), 2));
    EXPECT_EQ(pages().getPageProperty(1)->url(), url("/c.html"));
}

} // namespace
