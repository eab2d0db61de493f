/*
 * Plays the engine's part towards own-engine pages: each test opens a page through the page
 * manager, calls the delegate methods on its agent directly and checks what comes of it. Results
 * are read from the page's WebProperty, from the messages sent to other controllers, from the
 * engine log and from the recorded history. A page stays in state 1 after opening until the test
 * itself reports the finish. Work may be queued on the way, so tests run settle() or drain()
 * before they read results that depend on it.
 */
#include "tests/webview/view/TabViewTestSupport.h"

#include "tests/browser/pages/PageTestSupport.h"

#include "browser/agents/PageControllers.h"
#include "browser/agents/VqWebViewAgent.h"
#include "browser/data/IHistoryRecorder.h"

using namespace pagetest;

namespace {

// Copies each visit in order of arrival, so an entry can be read after the reporting call has
// returned. Nothing empties the list by itself; a test that checks a later step clears it first.
class HistoryLog : public IHistoryRecorder {
public:
    void addHistory(const HistoryVisit& visit) override { visits.push_back(visit); }
    std::vector<HistoryVisit> visits;
};

// Own-engine pages over real tab views; the engine window's callbacks are
// the delegate calls the tab view makes.
class OwnEnginePages : public PageFixture<tabtest::TabViewTest> {
protected:
    void SetUp() override
    {
        PageFixture<tabtest::TabViewTest>::SetUp();
        IHistoryRecorder::setStandard(&history);
        // The entry for command 11 takes a string; the first test reads the address sent to the
        // engine back from EngineLog.
        recordCommands({ { 11, tabtest::recordingEntry<QString>("load") } });
    }
    // The standard recorder is a plain pointer to a member of this fixture, so it is taken back
    // before that member is destroyed. Doing it ahead of the base class also keeps whatever runs
    // there out of the log.
    void TearDown() override
    {
        IHistoryRecorder::setStandard(nullptr);
        PageFixture<tabtest::TabViewTest>::TearDown();
    }
    void installAgentMaker() override
    {
        WebViewWrapperPool::instance(2);
        registerPageAgents();
    }
    // The cast is unchecked, so use this just for an index known to hold an own-engine page. Where
    // the engine may differ, as for the background page in NewWindows, go through pages() instead.
    VqWebViewAgent* agent(int index) { return static_cast<VqWebViewAgent*>(pages().getPage(index)); }
    // Returns after queued work has run, so the load has been passed on by then. A page that could
    // not be made comes back as null, which callers assert on.
    VqWebViewAgent* open(const QString& url, bool background = false)
    {
        auto* made = static_cast<VqWebViewAgent*>(pages().addNewPageWithUrl(url, -1, background, 0));
        settle();
        return made;
    }
    HistoryLog history;
};

TEST_F(OwnEnginePages, ALoadFromStartToFinish)
{
    VqWebViewAgent* page = open(QStringLiteral("example.test/a"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->viewType(), 1);
    WebProperty* p = page->webProperty();
    EXPECT_EQ(p->url(), QStringLiteral("http://example.test/a"));
    EXPECT_EQ(p->state(), 1);
    EXPECT_EQ(p->title(), QStringLiteral("IsLoading"));
    ASSERT_FALSE(tabtest::EngineLog::instance().sent().empty());
    EXPECT_EQ(tabtest::EngineLog::instance().sent().back().text, QStringLiteral("http://example.test/a"));

    // Emptied here so that the message counts below cover the delegate calls alone and not the
    // opening of the page.
    log.clear();
    page->webViewDidStartLoad(*page->vqWebView());
    EXPECT_EQ(p->state(), 1);
    EXPECT_EQ(p->progress(), 0.0f);
    page->webViewDidLoadingProcessChange(*page->vqWebView(), 0.5f);
    // The title has to come before the finish, because the finish records the visit with the title
    // the page has at that moment.
    page->setTitleAndURL(QStringLiteral("Page A"), QStringLiteral("http://example.test/a"));
    page->webViewDidFinishLoad(*page->vqWebView());
    EXPECT_EQ(p->state(), 2);
    EXPECT_EQ(p->progress(), 1.0f);
    EXPECT_EQ(p->title(), QStringLiteral("Page A"));
    // Three reports for three steps: 0 at the start, 0.5 on the way and 1 at the finish.
    EXPECT_EQ(logOf("Addressbar:Addressbar.updateProgress").size(), 3);
    EXPECT_EQ(logOf("Stats:Stats.FunState").size(), 1);
    EXPECT_FALSE(logOf("Toolbar:Toolbar.updateStatus").isEmpty());
    ASSERT_EQ(history.visits.size(), 1u);
    EXPECT_EQ(history.visits[0].url, QStringLiteral("http://example.test/a"));
    EXPECT_EQ(history.visits[0].title, QStringLiteral("Page A"));
    EXPECT_NE(history.visits[0].tag, 0);

    // An inactive page keeps its progress to itself.
    VqWebViewAgent* other = open(QStringLiteral("http://b.test/"), true);
    log.clear();
    other->webViewDidLoadingProcessChange(*other->vqWebView(), 0.3f);
    // The property takes the new value all the same; just the message to the address bar is held
    // back.
    EXPECT_FLOAT_EQ(other->webProperty()->progress(), 0.3f);
    EXPECT_TRUE(logOf("updateProgress").isEmpty());

    // The start page and the no-trace mode record no history; both count.
    history.visits.clear();
    log.clear();
    page->loadUrl(QStringLiteral("ext:lp:lp_navi"));
    EXPECT_TRUE(p->isHomePage());
    EXPECT_EQ(p->title(), QStringLiteral("Homepage"));
    page->webViewDidFinishLoad(*page->vqWebView());
    ui::UserDefaults::standard().setBool(true, QStringLiteral("NoFootmark"));
    page->loadUrl(QStringLiteral("http://c.test/"));
    page->webViewDidFinishLoad(*page->vqWebView());
    page->addSmartReaderHistoryItem(QStringLiteral("http://c.test/"), QStringLiteral("http://c.test/read"));
    EXPECT_TRUE(history.visits.empty());
    // Two finishes follow the clearing of the log, one for the start page and one under
    // NoFootmark, so the statistics message is sent twice while the history stays empty.
    EXPECT_EQ(logOf("Stats:Stats.FunState").size(), 2);
    ui::UserDefaults::standard().setBool(false, QStringLiteral("NoFootmark"));
    // The same call that was dropped under NoFootmark is now recorded, with classType 1 and the
    // address of the page it was made from as oldUrl.
    page->addSmartReaderHistoryItem(QStringLiteral("http://c.test/"), QStringLiteral("http://c.test/read"));
    ASSERT_EQ(history.visits.size(), 1u);
    EXPECT_EQ(history.visits[0].classType, 1);
    EXPECT_EQ(history.visits[0].oldUrl, QStringLiteral("http://c.test/"));
}

TEST_F(OwnEnginePages, DownloadsAndStoreLinks)
{
    VqWebViewAgent* page = open(QStringLiteral("http://d.test/"));
    messages.clear();
    page->onDownloadStart(QStringLiteral("http://d.test/f.zip"), QStringLiteral("application/zip"), 1234, QString(), false,
                          QStringLiteral("http://d.test/"), QString(), QString());
    page->onDownloadStart(QStringLiteral("http://d.test/form"), QStringLiteral("application/pdf"), -1, QStringLiteral("attachment"), true,
                          QStringLiteral("http://d.test/"), QStringLiteral("a=1"), QStringLiteral("utf-8"));
    page->onDownloadStart(QStringLiteral("itms://store/app/1"), QString(), 0, QString(), false, QString(), QString(), QString());
    drain();
    std::vector<MessagePtr> downloads;
    for (const MessagePtr& m : messages) {
        if (m->command() == QLatin1String("Download.download"))
            downloads.push_back(m);
    }
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0]->get<QString>(QStringLiteral("url")), QStringLiteral("http://d.test/f.zip"));
    EXPECT_EQ(downloads[0]->get<long long>(QStringLiteral("length")), 1234);
    // For a plain download the post fields are left out of the message, not set to false or empty,
    // so a receiver must ask has() before it reads them.
    EXPECT_FALSE(downloads[0]->has(QStringLiteral("isPost")));
    EXPECT_FALSE(downloads[0]->has(QStringLiteral("body")));
    EXPECT_TRUE(downloads[1]->get<bool>(QStringLiteral("isPost")));
    EXPECT_EQ(downloads[1]->get<QString>(QStringLiteral("body")), QStringLiteral("a=1"));
    EXPECT_EQ(downloads[1]->get<QString>(QStringLiteral("contentDisposition")), QStringLiteral("attachment"));
    ASSERT_TRUE(page->appstoreAlert());
    EXPECT_TRUE(page->appstoreAlert()->isVisible());
}

// New windows from the engine: an own-engine page after the active one,
// also while the system web view is chosen; none at the limit.
TEST_F(OwnEnginePages, NewWindows)
{
    VqWebViewAgent* first = open(QStringLiteral("http://w.test/"));
    // This page gives the popup something to be placed before. The order becomes w, popup, x, so
    // finding the popup at index 1 tells "after the active page" apart from "at the end".
    open(QStringLiteral("http://x.test/"), true);
    // The stored choice names the other engine. createWindow must still give an own-engine page,
    // and must leave the stored value as it found it.
    ui::UserDefaults::standard().setObject(QStringLiteral("UIWebView"), QStringLiteral("webViewEngine"));
    WebViewWrapperPool::instance(2);
    VqWebView* made = first->createWindow(*first->vqWebView(), 0, QStringLiteral("http://w.test/popup"));
    settle();
    ASSERT_TRUE(made);
    EXPECT_EQ(ui::UserDefaults::standard().stringForKey(QStringLiteral("webViewEngine")), QStringLiteral("UIWebView"));
    ASSERT_EQ(pages().pageCount(), 3);
    // The view handed back to the engine is the new page's own view, not a separate one.
    EXPECT_EQ(agent(1)->vqWebView(), made);
    EXPECT_EQ(agent(1)->viewType(), 1);
    EXPECT_EQ(agent(1)->webProperty()->url(), QStringLiteral("http://w.test/popup"));
    EXPECT_EQ(agent(1)->webProperty()->state(), 1);
    EXPECT_EQ(pages().currentPageIndex(), 1);

    // A request for a background page becomes the page command for after the active page.
    agent(1)->requestOpenInBackground(*made, QStringLiteral("http://bg.test/"));
    drain();
    // The order is now w, popup, bg, x: the new page stands at index 2, right behind the active
    // popup, which stays in front.
    ASSERT_EQ(pages().pageCount(), 4);
    EXPECT_EQ(pages().getPageProperty(2)->url(), QStringLiteral("http://bg.test/"));
    EXPECT_EQ(pages().currentPageIndex(), 1);
    EXPECT_TRUE(pages().getPage(2)->webView()->isHidden());
}

TEST_F(OwnEnginePages, NoNewWindowAtTheLimit)
{
    // Fills the manager exactly to the limit. Each open has to succeed, or the refusal below could
    // have another cause than the limit.
    for (int i = 0; i < PageManager::kMaxPages; ++i)
        ASSERT_TRUE(open(QStringLiteral("http://n%1.test/").arg(i), true));
    VqWebViewAgent* page = agent(0);
    // A refused window is a null result and leaves the page count alone, so the caller must test
    // the pointer before using it.
    EXPECT_FALSE(page->createWindow(*page->vqWebView(), 0, QStringLiteral("http://more.test/")));
    EXPECT_EQ(pages().pageCount(), PageManager::kMaxPages);
}

} // namespace

// The start's questions to the engine wait, and the wait serves what the
// window posted meanwhile: a load that finishes there stays finished.
TEST_F(OwnEnginePages, ALoadFinishedDuringItsStartStaysFinished)
{
    VqWebViewAgent* page = open(QStringLiteral("http://example.test/quick"));
    ASSERT_TRUE(page);
    // Queued before the start is reported, so the finish runs inside the start's own wait and the
    // start then carries on with the state already at 2. Writing state 1 or progress 0 after that
    // wait would make the checks below fail.
    platform::RunLoop::main().post([page] { page->webViewDidFinishLoad(*page->vqWebView()); });
    page->webViewDidStartLoad(*page->vqWebView());
    settle();
    EXPECT_EQ(page->webProperty()->state(), 2);
    EXPECT_EQ(page->webProperty()->progress(), 1.0f);
    EXPECT_EQ(history.visits.size(), 1u);
}
