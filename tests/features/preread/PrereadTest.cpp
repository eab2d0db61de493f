/*
 * Loads numbered articles from a local HTTP peer and checks that the next page is read into the
 * window's hidden page, then shown when its link is followed. The fixture wires both sides: page,
 * link and manager state are read through onEngine, while request counts come from the peer's log
 * and the shell's messages from the wrapper. The tests first load a page, then serve the engine
 * until the hidden read reaches a given point, and only then click, stop or go forward. Tests of
 * the waiting time freeze the clock after that point and advance it by hand.
 */
#include "features/preread/PrereadManager.h"

#include "hooks/EngineHooks.h"
#include "hooks/rendering/PageRenderingHooks.h"
#include "platform/core/Clock.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"

#include "engine/network/NetworkAccessManagerVq.h"

#include <QNetworkReply>
#include <QPointer>
#include <QWebElement>
#include <gtest/gtest.h>

namespace {

using namespace porttest;
using testsupport::PeerRequest;

// Colour of the next link while its page is still being read; kGreen replaces it once the page is
// loaded. Both are compared with computed styles as whole strings, so they keep the engine's rgb()
// form, blanks included.
const QString kOrange = QStringLiteral("rgb(255, 123, 0)");
const QString kGreen = QStringLiteral("rgb(0, 183, 4)");

// A tab's engine window over the article peer, with the engine hooks and the
// read-ahead feature installed as the browser's start installs them.
class PrereadTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_TRUE(peer.start(log.path() + "/peer.log", {}, { "--with", "article_behaviours" })) << peer.error();
        onEngine([] {
            installEngineHooks();
            PageRenderingHooks::install();
            PrereadManager::install();
        });
        // The hooks and the feature are installed before the window is made, so they are in place
        // for its first load.
        window = open();
        onEngine([&] {
            window->page()->settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
            // With 1, article pages are read ahead and desktop ones are not;
            // OptionsChooseMobileOrOtherPages goes through the other values.
            manager()->setOptions(1);
        });
    }
    void TearDown() override
    {
        PortTest::TearDown();
        // The clock is shared by the whole process. A test that ends on the test clock, by a
        // failed assertion or because it never switches back, would leave time frozen for the next
        // one.
        if (platform::Clock::isTestClock())
            platform::Clock::useRealClock();
    }

    QString at(const std::string& path) const { return QString::fromStdString(peer.url(path)); }
    PrereadManager* manager() const { return PrereadManager::of(*window->page()); }

    bool loadAndWait(const std::function<void()>& start) { return PortTest::loadAndWait(window, start); }
    // Serves the engine until the hidden page has read the next page.
    bool waitForPreread()
    {
        // Stays false if serving ends before the page is loaded, so callers must check the result.
        bool ok = false;
        onEngine([&] { ok = serveEngineUntil([&] { return manager()->isLoaded(); }); });
        settle();
        return ok;
    }
    int requestsFor(const QString& path) const
    {
        int n = 0;
        // Each comparison adds 0 or 1, so the sum is the number of logged requests with exactly
        // this path, from the shown and the hidden page together.
        for (const std::string& line : peer.requests())
            n += PeerRequest::fromLine(line).path == path;
        return n;
    }
    QString linkColour(const QString& id)
    {
        QString colour;
        onEngine([&] {
            colour = window->page()->mainFrame()->findFirstElement(QStringLiteral("#") + id)
                         .styleProperty(QStringLiteral("color"), QWebElement::ComputedStyle);
        });
        return colour;
    }
    QString text(const QString& selector = QStringLiteral("#text"))
    {
        QString out;
        onEngine([&] { out = window->page()->mainFrame()->findFirstElement(selector).toPlainText(); });
        return out;
    }
    void click(const QString& id)
    {
        onEngine([&] {
            window->page()->mainFrame()->findFirstElement(QStringLiteral("#") + id).evaluateJavaScript(QStringLiteral("this.click()"));
        });
    }

    // The page's next reply for the path, once made (its headers mean the
    // peer has logged the request).
    QPointer<QNetworkReply>& watchReply(WebPageVq* page, const char* path)
    {
        // Each slot is allocated on its own because the vector may move its elements when a second
        // watch is added, while the returned reference and the connected lambda still point to the
        // first slot.
        m_watched.push_back(std::make_unique<QPointer<QNetworkReply>>());
        QPointer<QNetworkReply>* slot = m_watched.back().get();
        const QUrl wanted(at(path));
        onEngine([&] {
            QObject::connect(page->networkManager(), &NetworkAccessManagerVq::replyStarting, page, [slot, wanted](QNetworkReply* reply) {
                // The first matching reply keeps the slot while it lives. When it is deleted the
                // QPointer becomes null, and a later reply for the same address may take its
                // place.
                if (reply->url() == wanted && !*slot)
                    *slot = reply;
            });
        });
        return *slot;
    }
    static bool answered(const QPointer<QNetworkReply>& reply)
    {
        // The status code is valid once the response headers are in, even if the body is still on
        // its way. A slot without a reply counts as not answered.
        return reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    }

    std::vector<std::unique_ptr<QPointer<QNetworkReply>>> m_watched;
    // Declared before the peer and so destroyed after it: the peer's log file lies in this
    // directory.
    testsupport::TempDir log;
    testsupport::HttpPeer peer;
    CWebView* window = nullptr;
};

TEST_F(PrereadTest, AFollowedNextPageShowsTheReadPageWithoutARequest)
{
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/article/1")); }));
    ASSERT_TRUE(waitForPreread());
    onEngine([&] { EXPECT_EQ(manager()->nextUrl(), QUrl(at("/article/2"))); });
    EXPECT_EQ(linkColour(QStringLiteral("next")), kGreen);
    EXPECT_NE(linkColour(QStringLiteral("other")), kGreen);
    EXPECT_EQ(requestsFor(QStringLiteral("/article/2")), 1);
    // Counted after the read-ahead, so the hidden page's own fetches are already in; following the
    // link must add none.
    const int sheets = requestsFor(QStringLiteral("/article/style.css"));
    const int shown = wrapper.count(wcmd::PrereadReady);

    ASSERT_TRUE(loadAndWait([&] { click(QStringLiteral("next")); }));
    EXPECT_EQ(text(), QStringLiteral("page 2"));
    onEngine([&] { EXPECT_EQ(window->page()->mainFrame()->url(), QUrl(at("/article/2"))); });
    EXPECT_EQ(requestsFor(QStringLiteral("/article/2")), 1) << "the shown page was fetched again";
    EXPECT_EQ(requestsFor(QStringLiteral("/article/style.css")), sheets);
    EXPECT_EQ(wrapper.count(wcmd::PrereadReady), shown + 1);

    // The shown page reads its own next page ahead in turn; forward goes there.
    ASSERT_TRUE(waitForPreread());
    onEngine([&] { EXPECT_EQ(manager()->nextUrl(), QUrl(at("/article/3"))); });
    ASSERT_TRUE(loadAndWait([&] { EXPECT_TRUE(window->loading().goForward()); }));
    EXPECT_EQ(text(), QStringLiteral("page 3"));
    EXPECT_EQ(requestsFor(QStringLiteral("/article/3")), 1);
    onEngine([&] { EXPECT_TRUE(window->loading().canGoBack()); });
}

// A lower rank wins: by the label table 下一页 gives 0, 下一章 30 and > 80. Only the chosen link may be
// fetched, so the other three addresses must have no request.
TEST_F(PrereadTest, TheLowestRankAndThenTheLastLinkIsRead)
{
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/pick")); }));
    ASSERT_TRUE(waitForPreread());
    onEngine([&] { EXPECT_EQ(manager()->nextUrl(), QUrl(at("/pick/second"))); });
    EXPECT_EQ(linkColour(QStringLiteral("second")), kGreen);
    for (const char* path : { "/pick/first", "/pick/chapter", "/pick/arrow" })
        EXPECT_EQ(requestsFor(QString::fromLatin1(path)), 0) << path;
}

TEST_F(PrereadTest, OptionsChooseMobileOrOtherPages)
{
    struct Case {
        int options;
        const char* page;
        bool read;
    };
    // Options 1 and 2 each read one kind of page and leave the other, and 0 reads none. The
    // numbers within a kind are two apart: page 1 leads to page 2, so no case opens a page that an
    // earlier one has read ahead.
    const Case cases[] = {
        { 1, "/article/5", true }, { 1, "/desktop/1", false },
        { 2, "/article/7", false }, { 2, "/desktop/3", true },
        { 0, "/article/9", false },
    };
    for (const Case& c : cases) {
        onEngine([&] { manager()->setOptions(c.options); });
        ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at(c.page)); }));
        // A refused page has no event to wait for, so the check is made right after the load: no
        // next address may have been taken.
        if (c.read)
            EXPECT_TRUE(waitForPreread()) << c.options << " " << c.page;
        else
            onEngine([&] { EXPECT_TRUE(manager()->nextUrl().isEmpty()) << c.options << " " << c.page; });
    }
}

TEST_F(PrereadTest, AFollowedLinkWaitsForItsPageAndThenLoadsItNormally)
{
    // Both watches are set before the load, since a reply is announced only as it starts. The
    // hidden and the shown page have separate slots, which tells whose request for the same
    // address was made.
    QPointer<QNetworkReply>& hidden = watchReply(window->companionPage(), "/hold/2");
    QPointer<QNetworkReply>& followed = watchReply(window->page(), "/hold/2");
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/hold/1")); }));
    onEngine([&] { EXPECT_TRUE(serveEngineUntil([&] { return answered(hidden); })); });
    EXPECT_EQ(requestsFor(QStringLiteral("/hold/2")), 1);
    EXPECT_EQ(linkColour(QStringLiteral("next")), kOrange);

    // Starts from the present real time, so nothing jumps. From here the wait can run out only
    // through advance, however slow the machine is.
    platform::Clock::useTestClock(platform::Clock::monotonic(), platform::Clock::now());
    click(QStringLiteral("next"));
    settle();
    onEngine([&] {
        EXPECT_TRUE(manager()->isRequested());
        EXPECT_EQ(window->page()->mainFrame()->url(), QUrl(at("/hold/1")));
    });
    bool waitShown = false;
    for (const Received& r : wrapper.received())
        waitShown = waitShown || (r.id == wcmd::Progress && r.kind == 5);
    EXPECT_TRUE(waitShown);

    // Half a second before the limit the link must still be waiting, with one request made. The
    // next step of 1.0 ends half a second past the limit, and the wait is given up.
    platform::Clock::advance(PrereadManager::kWaitSeconds - 0.5);
    settle();
    EXPECT_EQ(requestsFor(QStringLiteral("/hold/2")), 1);
    platform::Clock::advance(1.0);
    onEngine([&] { EXPECT_TRUE(serveEngineUntil([&] { return !manager()->isRequested(); })); });
    // The load runs on the network stack's own timers.
    platform::Clock::useRealClock();
    onEngine([&] {
        EXPECT_TRUE(serveEngineUntil([&] { return answered(followed); }));
    });
    // One request came from the hidden page and one from the shown page, which now loads the link
    // itself.
    EXPECT_EQ(requestsFor(QStringLiteral("/hold/2")), 2) << "given up, the link loads as followed";
    onEngine([&] {
        EXPECT_TRUE(manager()->nextUrl().isEmpty());
        window->loading().stopLoading();
    });
}

} // namespace

// The user stops while a followed link waits for its page: the wait ends,
// the hidden load stops, and the link is not loaded afterwards.
TEST_F(PrereadTest, AStopWhileAFollowedLinkWaitsEndsTheWait)
{
    QPointer<QNetworkReply>& hidden = watchReply(window->companionPage(), "/hold/2");
    QPointer<QNetworkReply>& followed = watchReply(window->page(), "/hold/2");
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/hold/1")); }));
    onEngine([&] { EXPECT_TRUE(serveEngineUntil([&] { return answered(hidden); })); });

    platform::Clock::useTestClock(platform::Clock::monotonic(), platform::Clock::now());
    click(QStringLiteral("next"));
    settle();
    onEngine([&] {
        // A failed assertion here leaves only the lambda, not the test. The checks after
        // stopLoading run without serving the engine again, so the wait must end within that call.
        ASSERT_TRUE(manager()->isRequested());
        window->loading().stopLoading();
        EXPECT_FALSE(manager()->isRequested());
        EXPECT_TRUE(manager()->nextUrl().isEmpty());
    });
    // Goes a full second past the limit, where a wait still pending would give up and load the
    // link.
    platform::Clock::advance(PrereadManager::kWaitSeconds + 1.0);
    settle();
    onEngine([&] {
        // An empty slot could also mean a reply already deleted, so the request count below
        // confirms it: still 1, the hidden page's own.
        EXPECT_FALSE(followed);
        EXPECT_EQ(window->page()->mainFrame()->url(), QUrl(at("/hold/1")));
    });
    EXPECT_EQ(requestsFor(QStringLiteral("/hold/2")), 1);
}
