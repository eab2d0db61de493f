#include "tests/webview/view/TabViewTestSupport.h"

#include "tests/browser/pages/PageTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerProcess.h"
#include "tests/webview/WebviewTestSupport.h"

#include "browser/agents/PageControllers.h"
#include "browser/agents/SystemWebViewAgent.h"
#include "browser/agents/VqWebViewAgent.h"
#include "browser/tabbar/PageTabBarViewController.h"
#include "browser/data/IHistoryRecorder.h"
#include "foundation/languages/LanguageImpl.h"
#include "net/cookie/CookieCache.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/WindowAdditions.h"

#include <QDir>

using namespace pagetest;

namespace {

class HistoryLog : public IHistoryRecorder {
public:
    void addHistory(const HistoryVisit& visit) override { visits.push_back(visit); }
    std::vector<HistoryVisit> visits;
};

const char* const kIndex =
    "<html><head><title>Index</title></head><body style='margin:0'>"
    "<a id='next' href='/next.html' style='display:block;width:300px;height:100px'>next</a>"
    "<a id='zip' href='/file.zip' style='display:block;width:300px;height:100px'>zip</a>"
    "<p style='height:3000px'>tall</p></body></html>";

// Pages of the second engine from a loopback peer, in the page manager.
class SystemPages : public PageFixture<tabtest::TabViewTest> {
protected:
    void SetUp() override
    {
        PageFixture<tabtest::TabViewTest>::SetUp();
        setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        IHistoryRecorder::setStandard(&history);
        QDir().mkpath(QString::fromStdString(pagesDir.path()));
        ASSERT_TRUE(testsupport::writeBytes(QString::fromStdString(pagesDir.file("index.html")), kIndex));
        ASSERT_TRUE(testsupport::writeBytes(QString::fromStdString(pagesDir.file("next.html")), "<html><head><title>Next</title></head><body>n</body></html>"));
        ASSERT_TRUE(testsupport::writeBytes(QString::fromStdString(pagesDir.file("file.zip")), "PK"));
        ASSERT_TRUE(server.start(pagesDir.file("log.json"), pagesDir.path())) << server.error();
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")), QStringLiteral("PageManager"));
    }
    void TearDown() override
    {
        IHistoryRecorder::setStandard(nullptr);
        PageFixture<tabtest::TabViewTest>::TearDown();
        setBundlePath(QString());
    }
    void installAgentMaker() override
    {
        WebViewWrapperPool::instance(2);
        registerPageAgents();
    }
    QString url(const char* path) const { return QString::fromStdString(server.url(path)); }
    SystemWebViewAgent* systemPage()
    {
        return dynamic_cast<SystemWebViewAgent*>(pages().currentPage());
    }
    bool waitForState(IWebViewAgent* agent, int state)
    {
        return webviewtest::pumpUntil([&] { return agent->webProperty()->state() == state; }, 20);
    }
    int requestsFor(const std::string& path) const
    {
        int n = 0;
        for (const std::string& line : server.requests()) {
            if (line.find("\"path\": \"" + path + "\"") != std::string::npos)
                ++n;
        }
        return n;
    }
    // Opens the system web view's start page after an own-engine page.
    SystemWebViewAgent* openSystemPage()
    {
        pages().openHomePage();
        settle();
        command(QStringLiteral("PageManager.openUrl"), { { QStringLiteral("url"), QStringLiteral("ext:v:UIWebView") } });
        SystemWebViewAgent* page = systemPage();
        if (page && !waitForState(page, 2))
            ADD_FAILURE() << "state " << page->webProperty()->state() << " progress " << page->webProperty()->progress() << " url " << page->webProperty()->url().toStdString();
        return page;
    }
    testsupport::TempDir pagesDir;
    testsupport::HttpPeer server;
    HistoryLog history;
};

TEST_F(SystemPages, StartPageThenAPeerPage)
{
    SystemWebViewAgent* page = openSystemPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(pages().pageCount(), 2);
    EXPECT_EQ(pages().currentPageIndex(), 1);
    EXPECT_EQ(pages().getPage(0)->viewType(), 1);
    EXPECT_TRUE(dynamic_cast<VqWebViewAgent*>(pages().getPage(0)));
    EXPECT_EQ(page->viewType(), 0);
    EXPECT_TRUE(page->webProperty()->isHomePage());
    EXPECT_TRUE(PageManager::isHomePageUrl(page->webProperty()->url()));
    EXPECT_TRUE(history.visits.empty());

    log.clear();
    page->loadUrl(url("/index.html"));
    ASSERT_TRUE(waitForState(page, 2));
    WebProperty* p = page->webProperty();
    EXPECT_EQ(p->title(), QStringLiteral("Index"));
    EXPECT_EQ(p->url(), url("/index.html"));
    EXPECT_TRUE(p->canGoBack());
    EXPECT_EQ(p->progress(), 1.0f);
    EXPECT_FALSE(p->isHomePage());
    ASSERT_EQ(history.visits.size(), 1u);
    EXPECT_EQ(history.visits[0].url, url("/index.html"));
    EXPECT_FALSE(logOf("Addressbar:Addressbar.updateProgress").isEmpty());
    // The page was drawn into the view's picture.
    EXPECT_TRUE(webviewtest::pumpUntil([&] { return !page->systemWebView()->picture().isNull(); }, 10));

    // A link followed in place (setting 0), then back.
    page->systemWebView()->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.getElementById('next').click();"));
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return p->title() == QLatin1String("Next") && p->state() == 2; }, 20));
    EXPECT_EQ(requestsFor("/next.html"), 1);
    page->goBack();
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return p->url() == url("/index.html") && p->state() == 2; }, 20));
}

TEST_F(SystemPages, LinkPoliciesDownloadsAndCookies)
{
    SystemWebViewAgent* page = openSystemPage();
    ASSERT_TRUE(page);
    page->loadUrl(url("/index.html"));
    ASSERT_TRUE(waitForState(page, 2));

    // A ".zip" link is a download, not a load.
    messages.clear();
    page->systemWebView()->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.getElementById('zip').click();"));
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return lastMessage(QStringLiteral("Download.download")) != nullptr; }, 10));
    MessagePtr download = lastMessage(QStringLiteral("Download.download"));
    EXPECT_EQ(download->get<QString>(QStringLiteral("url")), url("/file.zip"));
    EXPECT_EQ(download->get<QString>(QStringLiteral("mimeType")), QStringLiteral("application/zip"));
    EXPECT_EQ(download->get<long long>(QStringLiteral("length")), 0);
    EXPECT_FALSE(download->has(QStringLiteral("isPost")));
    EXPECT_EQ(requestsFor("/file.zip"), 0);

    // Setting 1: a background page right after this one.
    ui::UserDefaults::standard().setInteger(1, QStringLiteral("LinkOpenPolicy"));
    page->systemWebView()->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.getElementById('next').click();"));
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return pages().pageCount() == 3; }, 10));
    EXPECT_EQ(pages().currentPage(), page);
    EXPECT_EQ(pages().getPageProperty(2)->url(), url("/next.html"));
    EXPECT_TRUE(pages().getPage(2)->webView()->isHidden());
    EXPECT_EQ(page->webProperty()->url(), url("/index.html"));
    // The new page is of the engine now chosen.
    EXPECT_EQ(pages().getPage(2)->viewType(), 0);

    // The stock network manager keeps its cookies to itself.
    ui::UserDefaults::standard().setInteger(0, QStringLiteral("LinkOpenPolicy"));
    page->loadUrl(url("/setcookie?c=sys%3D1"));
    ASSERT_TRUE(waitForState(page, 2));
    EXPECT_EQ(page->systemWebView()->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.cookie")), QStringLiteral("sys=1"));
    bool ours = false;
    porttest::onEngine([&] { ours = CookieCache::exists() && !CookieCache::instance().domains().isEmpty(); });
    EXPECT_FALSE(ours);
}

TEST_F(SystemPages, AFailedLoadIsNeitherFinishedNorInHistory)
{
    SystemWebViewAgent* page = openSystemPage();
    ASSERT_TRUE(page);
    history.visits.clear();
    page->loadUrl(QStringLiteral("http://127.0.0.1:1/nothing"));
    ASSERT_TRUE(waitForState(page, 3));
    EXPECT_TRUE(history.visits.empty());
    settle();
    EXPECT_EQ(page->webProperty()->state(), 3);
}

// Closing a page whose load still runs: the engine ends the load while the page
// is being destroyed, and nothing of the page may answer it then.
TEST_F(SystemPages, APageClosedWhileItLoadsGoesAway)
{
    SystemWebViewAgent* page = openSystemPage();
    ASSERT_TRUE(page);
    page->loadUrl(url("/stall"));
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return requestsFor("/stall") == 1; }, 20));
    EXPECT_NE(page->webProperty()->state(), 2);
    pages().closePage(1);
    settle();
    EXPECT_EQ(pages().pageCount(), 1);
    EXPECT_TRUE(dynamic_cast<VqWebViewAgent*>(pages().currentPage()));
}

// The same pages under the real address bar and tab bar.
class SystemPagesWithBars : public SystemPages {
protected:
    void SetUp() override
    {
        realControllers << QStringLiteral("Addressbar") << QStringLiteral("PageTabBar");
        PageTabBarViewController::resetFirstTab();
        SystemPages::SetUp();
        bus->handleMessage(CommandMessage::make(QStringLiteral("Global.launch")));
    }
    void installAgentMaker() override
    {
        SystemPages::installAgentMaker();
        PageTabBarViewController::registerControllerClass();
    }
    AddressbarController& addressbar() { return *static_cast<AddressbarController*>(bus->getController(QStringLiteral("Addressbar")).get()); }
    TabView& strip() { return *static_cast<PageTabBarViewController*>(bus->getController(QStringLiteral("PageTabBar")).get())->tabView(); }
    // The peer's note that a marked slow reply has ended: "true" when it all
    // went out, "false" when the client went away first; empty while it runs.
    std::string slowReplyEnd(const std::string& path) const
    {
        for (const std::string& line : server.requests()) {
            if (line.find("\"sent\": \"" + path + "\"") != std::string::npos)
                return line.find("\"complete\": true") != std::string::npos ? "true" : "false";
        }
        return std::string();
    }
};

// Every engine question of a progress report waits and serves the reports
// behind it: the finish is in before the earlier report's own progress, which
// must not then put back the stop button and a part strip.
TEST_F(SystemPagesWithBars, AFinishedPageShowsRefreshAndNoStrip)
{
    SystemWebViewAgent* page = openSystemPage();
    ASSERT_TRUE(page);
    for (const char* path : { "/index.html", "/next.html", "/index.html" }) {
        SCOPED_TRACE(path);
        page->loadUrl(url(path));
        ASSERT_TRUE(waitForState(page, 2));
        settle();
        advance(0.2); // the strip's last run to the end
        EXPECT_EQ(page->webProperty()->progress(), 1.0f);
        EXPECT_EQ(addressbar().rightButton()->tag(), AddressbarController::Refresh);
        EXPECT_EQ(addressbar().innerProgressView()->frame().width(), 0);
    }
}

// A page closed while it loads stops at once and says nothing more, and its
// tag is not given to the page opened right after it: the tab bar knows tabs
// by tag, so its reports would land on the new page's tab, and its finish
// would enter the history.
TEST_F(SystemPagesWithBars, AClosedLoadingPageStopsAndLeavesItsTagAlone)
{
    SystemWebViewAgent* page = openSystemPage();
    ASSERT_TRUE(page);
    const std::string slow = "/slow?pieces=4&delay=0.3&mark=1";
    page->loadUrl(url(slow.c_str()));
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return requestsFor(slow) == 1; }, 20));
    const int closedTag = page->webProperty()->tag();
    history.visits.clear();
    pages().closePage(1);
    IWebViewAgent* next = pages().addNewPageWithUrl(url("/next.html"), -1, false, 0);
    ASSERT_TRUE(next);
    EXPECT_NE(next->webProperty()->tag(), closedTag);
    ASSERT_TRUE(waitForState(next, 2));
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return !slowReplyEnd(slow).empty(); }, 20));
    EXPECT_EQ(slowReplyEnd(slow), "false");
    settle();
    ASSERT_EQ(strip().tabItems().size(), 2u);
    EXPECT_EQ(strip().getItem(1)->tag(), next->webProperty()->tag());
    EXPECT_EQ(strip().getItem(1)->label->text(), QStringLiteral("Next"));
    ASSERT_EQ(history.visits.size(), 1u);
    EXPECT_EQ(history.visits[0].url, url("/next.html"));
    // Once its visit file is gone the tag is free again.
    advance(0.6);
    EXPECT_EQ(pages().makeTag(), closedTag);
}

// Tap-and-hold on a link shows the sheet; elsewhere nothing; only the active page answers.
TEST_F(SystemPages, LinkSheet)
{
    SystemWebViewAgent* page = openSystemPage();
    ASSERT_TRUE(page);
    page->loadUrl(url("/index.html"));
    ASSERT_TRUE(waitForState(page, 2));
    const ui::Point origin = page->webView()->convertPointToView(ui::Point(0, 0), nullptr);
    auto hold = [&](double x, double y) {
        QVariantMap where { { QStringLiteral("x"), float(origin.x() + x) }, { QStringLiteral("y"), float(origin.y() + y) } };
        ui::NotificationCenter::defaultCenter().post(QLatin1String(ui::TapAndHoldNotification), where, {}, window.get());
    };
    hold(50, 50);
    ASSERT_TRUE(page->linkSheet());
    EXPECT_TRUE(page->linkSheet()->isVisible());
    const QStringList titles { QString::fromUtf8("取消"), QString::fromUtf8("打开"), QString::fromUtf8("在新标签页中打开"),
                               QString::fromUtf8("后台打开"), QString::fromUtf8("目标另存为..."), QStringLiteral("...") };
    ASSERT_EQ(page->linkSheet()->numberOfButtons(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(page->linkSheet()->buttonTitleAtIndex(i), titles[i]);
    // "Save target as" for an address of no known ending: no mimeType.
    messages.clear();
    page->actionSheetClickedButtonAtIndex(*page->linkSheet(), 4);
    drain();
    MessagePtr download = lastMessage(QStringLiteral("Download.download"));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->get<QString>(QStringLiteral("url")), url("/next.html"));
    EXPECT_FALSE(download->has(QStringLiteral("mimeType")));
    page->linkSheet()->dismissWithClickedButtonIndex(0, false);

    // No link under the point: no sheet shown.
    hold(400, 700);
    ASSERT_TRUE(page->linkSheet());
    EXPECT_FALSE(page->linkSheet()->isVisible());

    // A background page shows nothing.
    platform::RefPtr<ui::ActionSheet> before(page->linkSheet());
    pages().setActivePage(0, false);
    hold(50, 50);
    EXPECT_EQ(page->linkSheet(), before.get());
}

// The start page's two buttons ask nothing of the network.
TEST_F(SystemPages, StartPageHooks)
{
    SystemWebViewAgent* page = openSystemPage();
    ASSERT_TRUE(page);
    page->systemWebView()->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.getElementById('add').click();"));
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return page->hookAlert() != nullptr; }, 10));
    EXPECT_EQ(page->hookAlert()->title(), QStringLiteral("From JavaScript"));
    EXPECT_EQ(page->hookAlert()->message(), QString::fromUtf8("添加我的导航"));
    page->systemWebView()->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.getElementById('edit').click();"));
    ASSERT_TRUE(webviewtest::pumpUntil([&] { return page->hookAlert()->message() == QString::fromUtf8("编辑我的导航"); }, 10));
    EXPECT_TRUE(page->webProperty()->isHomePage());
}

} // namespace
