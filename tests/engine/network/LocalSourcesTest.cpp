/*
 * Checks two ways to step into the engine's loading: hooks that see navigations and requests and
 * may refuse a navigation, and local sources that answer an address without the network. Both are
 * registered statically under a name, so they reach beyond a single page. Registering the same
 * name again replaces the entry, and a null factory or an empty source takes it out. The tests
 * undo their registrations on the engine thread so that none reaches a later test.
 */
#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/page/FrameRecord.h"
#include "engine/page/IPageHooks.h"
#include "engine/page/WebPageVq.h"
#include "tests/engine/network/PageRun.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include <QNetworkRequest>
#include <QWebElement>
#include <QWebFrame>
#include <gtest/gtest.h>

namespace {

// Every navigation and request a hooks object of one maker sees.
struct Seen {
    QStringList navigations;
    QStringList requests;
};

// Writes into a Seen owned by the test, because the factory makes the hooks object and the test
// never holds it. That Seen must outlive the hooks.
class RecordingHooks : public IPageHooks {
public:
    RecordingHooks(Seen& seen, QString refuse) : m_seen(seen), m_refuse(std::move(refuse)) { }
    bool acceptNavigationRequest(QWebFrame*, const QNetworkRequest& request, QWebPage::NavigationType, NavigationOrigin) override
    {
        m_seen.navigations << request.url().toString();
        // An empty m_refuse accepts everything. The test for it is needed, since contains() with
        // an empty string is true for every address and would refuse them all.
        return m_refuse.isEmpty() || !request.url().toString().contains(m_refuse);
    }
    void prepareRequest(const RequestRoleInfo&, QNetworkRequest& request) override { m_seen.requests << request.url().toString(); }

private:
    Seen& m_seen;
    QString m_refuse;
};

class PageHookListTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        transtest::onEngineThread([] {
            // A null factory removes the maker, whose lambda still refers to a Seen local to the
            // finished test.
            IPageHooks::addFactory(QStringLiteral("test-first"), nullptr);
            IPageHooks::addFactory(QStringLiteral("test-second"), nullptr);
        });
    }
    void install(const QString& name, Seen& seen, const QString& refuse)
    {
        // The Seen is captured by reference and the refusal text by copy, so only the Seen has to
        // stay alive.
        IPageHooks::addFactory(name, [&seen, refuse](WebPageVq&) { return std::make_unique<RecordingHooks>(seen, refuse); });
    }
};

TEST_F(PageHookListTest, EveryMakerHooksThePageAndTheFirstRefusalEndsTheQuestion)
{
    transtest::onEngineThread([this] {
        // Declared before the PageRun, so the lists are destroyed after the page and its hooks.
        Seen first, second, replaced;
        install(QStringLiteral("test-first"), replaced, QString());
        // An install that runs again replaces its maker rather than adding one.
        install(QStringLiteral("test-first"), first, QStringLiteral("refused"));
        install(QStringLiteral("test-second"), second, QString());
        enginetest::PageRun run;

        // The address contains "refused", so the first hooks object says no. The second is then
        // not asked, and no request is prepared.
        run.page->mainFrame()->load(QUrl(QStringLiteral("data:text/html,refused")));
        transtest::serveTurns();
        EXPECT_EQ(first.navigations, QStringList { "data:text/html,refused" });
        EXPECT_TRUE(second.navigations.isEmpty());
        EXPECT_TRUE(first.requests.isEmpty());

        // A source by predicate answers the page: no network needed.
        LocalSource page;
        page.matches = [](const QUrl& url) { return url.host() == QLatin1String("local.test"); };
        page.answer = [](const QUrl&, QWebFrame*) { return LocalAnswer { "<p>ok</p>", "text/html" }; };
        NetworkAccessManagerVq::setLocalSource(QStringLiteral("test-page"), page);
        const bool loaded = run.load(QUrl(QStringLiteral("http://local.test/ok")));
        // Removed before the result is asserted, so a failed load cannot leave the source
        // registered.
        NetworkAccessManagerVq::setLocalSource(QStringLiteral("test-page"), LocalSource());
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(run.ok);
        EXPECT_EQ(run.text().trimmed(), QStringLiteral("ok"));
        // Only the second address appears here, which confirms that the refused one never reached
        // this object.
        EXPECT_EQ(second.navigations, QStringList { "http://local.test/ok" });
        EXPECT_EQ(first.requests, QStringList { "http://local.test/ok" });
        EXPECT_EQ(second.requests, first.requests);
        EXPECT_TRUE(replaced.navigations.isEmpty());
        EXPECT_TRUE(replaced.requests.isEmpty());
    });
}

class LocalSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        transtest::onEngineThread([this] {
            LocalSource source;
            source.scheme = QStringLiteral("vqimg");
            // Limits the source to frames marked as local pages; for other frames the answer
            // function is not even called.
            source.localFramesOnly = true;
            // The lambda keeps the fixture's this, so TearDown has to take the source out before
            // the fixture is destroyed.
            source.answer = [this](const QUrl& url, QWebFrame*) {
                asked << url.toString();
                // For vqimg:missing the path is "missing". The default answer returned for it ends
                // the request as ContentNotFoundError. The address is recorded before this choice,
                // so a missing picture still counts as asked.
                if (url.path() == QLatin1String("missing"))
                    return LocalAnswer();
                return LocalAnswer { enginetest::pngOf(Qt::red), "image/png" };
            };
            NetworkAccessManagerVq::setLocalSource(QStringLiteral("test-pictures"), source);
        });
    }
    void TearDown() override
    {
        transtest::onEngineThread([] { NetworkAccessManagerVq::setLocalSource(QStringLiteral("test-pictures"), LocalSource()); });
    }
    QStringList asked;
};

// Gives 0 when the picture did not load and 20 for one made by pngOf. A null frame means the main
// frame.
int naturalWidth(const enginetest::PageRun& run, QWebFrame* frame = nullptr)
{
    QWebFrame* in = frame ? frame : run.page->mainFrame();
    return in->evaluateJavaScript(QStringLiteral("document.getElementById('i').naturalWidth")).toInt();
}

TEST_F(LocalSourceTest, PicturesAreAnsweredOnlyInsideStoreServedPages)
{
    struct Case {
        const char* name;
        const char* base;
        bool markedLocal;
        bool answered;
    };
    const Case cases[] = {
        { "store page", "ext:lp:lp_navi", true, true },
        // The same address set by anyone else is no store page.
        { "unmarked ext page", "ext:lp:lp_navi", false, false },
        { "web page", "http://127.0.0.1:9/", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture and would otherwise carry one case's addresses into the
        // next.
        asked.clear();
        transtest::onEngineThread([&] {
            enginetest::PageRun run;
            if (c.markedLocal)
                FrameRecords::instance().markLocalPage(run.page->mainFrame());
            // One address per case: the engine's memory cache keeps pictures.
            const QString picture = QStringLiteral("vqimg:lp_navi/a/") + QString::fromLatin1(c.name).replace(' ', '_');
            ASSERT_TRUE(run.setHtml(QStringLiteral("<img id=i src='%1'>").arg(picture), QUrl(QString::fromLatin1(c.base))));
            EXPECT_EQ(naturalWidth(run), c.answered ? 20 : 0);
            // An empty list shows that the refusal comes before the source is asked; a width of 0
            // alone could also mean a failed answer.
            EXPECT_EQ(asked, c.answered ? QStringList { picture } : QStringList());
        });
    }
}

TEST_F(LocalSourceTest, AFrameOfAnotherDocumentInsideAStorePageIsRefusedAndMissingPicturesFail)
{
    transtest::onEngineThread([this] {
        enginetest::PageRun run;
        FrameRecords::instance().markLocalPage(run.page->mainFrame());
        // The outer picture is allowed but missing. The inner one sits in a data: document whose
        // frame was not marked, so being inside a store page does not help it.
        ASSERT_TRUE(run.setHtml(QStringLiteral("<img id=i src='vqimg:missing'>"
                                               "<iframe src=\"data:text/html,<img id=i src='vqimg:inner'>\"></iframe>"),
            QUrl(QStringLiteral("ext:lp:lp_navi"))));
        EXPECT_EQ(naturalWidth(run), 0);
        // Asserted because front() on an empty list is undefined.
        ASSERT_EQ(run.page->mainFrame()->childFrames().size(), 1);
        QWebFrame* inner = run.page->mainFrame()->childFrames().front();
        EXPECT_EQ(naturalWidth(run, inner), 0);
        // Both widths are 0, but for different reasons: the outer address reached the source, the
        // inner one did not.
        EXPECT_EQ(asked, QStringList { "vqimg:missing" });
        EXPECT_TRUE(run.errors.contains(QNetworkReply::ContentNotFoundError));
    });
}

} // namespace
