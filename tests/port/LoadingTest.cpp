/*
 * Drives a browser window's loading code from end to end against a local HTTP peer. An address,
 * form post or block of content goes in through the window's loading object on the engine thread;
 * the result is then read from the peer's request log, from the engine's frame, or from the
 * records the shell side's wrapper received. Window and frame state is read inside onEngine, while
 * wrapper records are compared outside it, after loadAndWait, waitOnMain or settle. Tests with
 * several phases clear the wrapper between them, because its records pile up. Several tests swap
 * process-wide objects such as the clock or the store links and must put them back for the next
 * test.
 */
#include "engine/page/FrameRecord.h"
#include "tests/port/PortTestSupport.h"

#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/network/NetworkReplyVq.h"
#include "engine/network/PageResourceStore.h"
#include "net/cache/IconManager.h"
#include "net/ext/ExtTransactionQueue.h"
#include "net/ext/IExtRequestHost.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "port/appstore/AppStoreURLHandler.h"
#include "port/loader/FrameLoaderClientVq.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"

#include <QNetworkReply>
#include <QTcpServer>
#include <QWebElement>
#include <gtest/gtest.h>

namespace {

using namespace porttest;

// The code and the address each occur twice, so a fill that replaced just the first occurrence
// would leave "#_" behind, which the refused connection test looks for. The address also sits
// inside a single-quoted href, so an unescaped apostrophe in it would end the attribute.
const char kErrorTemplate[] = "<html><head><title>Error</title></head><body>"
                              "<p id='code'>#_ERROR_CODE_#</p><p id='url'>#_FAILING_URL_#</p>"
                              "<p id='desc'>#_LOCALIZED_DESCRIPTION_#</p><p id='domain'>#_DOMAIN_#</p>"
                              "<a href='#_FAILING_URL_#'>#_ERROR_CODE_#</a></body></html>";

// The local page store as the own page features will serve it.
class FixturePages : public ILocalPageSource {
public:
    // Matches the whole address exactly, in lower case, and ignores the other two arguments. An
    // address it doesn't know yields an empty array.
    QByteArray page(const QString&, const QString& address, bool) override
    {
        if (address == QLatin1String("ext:lp:lp_error"))
            return QByteArray(kErrorTemplate);
        // The word "navi" is the only text of this page, so pageText() trimmed must equal it when
        // the store served the load.
        if (address == QLatin1String("ext:lp:lp_navi"))
            return QByteArray("<html xmlns='http://www.w3.org/1999/xhtml'><body><p id='navi'>navi</p></body></html>");
        return QByteArray();
    }
};

using testsupport::PeerRequest;

// Gives each test its own peer process, page source and window. When a fatal assertion stops
// SetUp, the test body is skipped but TearDown still runs, so TearDown relies on neither the peer
// nor the window.
class LoadingTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_TRUE(peer.start(log.path() + "/peer.log", {}, { "--with", "loader_behaviours" })) << peer.error();
        // The queue is given the address of a fixture member, so TearDown has to take it back
        // before the fixture is destroyed. It is set before the window opens, so no load of that
        // window can run without it.
        onEngine([this] { ExtTransactionQueue::instance().setLocalPages(&pages); });
        window = open();
    }
    void TearDown() override
    {
        // Done ahead of the base class's TearDown, while onEngine can still run work on the engine
        // thread.
        onEngine([] { ExtTransactionQueue::instance().setLocalPages(nullptr); });
        PortTest::TearDown();
        // The clock is static state. A test that ended with the test clock on would otherwise hand
        // its stopped time to the next test.
        if (platform::Clock::isTestClock())
            platform::Clock::useRealClock();
    }

    QString at(const std::string& path) const { return QString::fromStdString(peer.url(path)); }

    // Runs start on the engine thread and serves it until the page's load ends.
    bool loadAndWait(const std::function<void()>& start) { return PortTest::loadAndWait(window, start); }

    // Parses the peer's lines afresh on each call, in the order the peer gives them, so back() is
    // the latest request. Nothing here clears them, which is why tests compare a count taken
    // before a step with one taken after it.
    std::vector<PeerRequest> requests() const
    {
        std::vector<PeerRequest> out;
        for (const std::string& line : peer.requests())
            out.push_back(PeerRequest::fromLine(line));
        return out;
    }
    // The path is compared with its query, so "/bytes?n=30" and "/bytes?n=40" are counted apart.
    int requestsFor(const QString& path) const
    {
        int n = 0;
        for (const PeerRequest& r : requests())
            n += r.path == path;
        return n;
    }
    // Keeps the order of arrival. In the records the tests check, kind 1 is the start, 2 is
    // receiving and 3 is the finish, so front() and back() are the two ends of a load.
    std::vector<Received> progress() const
    {
        std::vector<Received> out;
        for (const Received& r : wrapper.received())
            if (r.id == wcmd::Progress)
                out.push_back(r);
        return out;
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Received& r : wrapper.received())
            if (r.id == wcmd::TitleAndAddress)
                out << r.text;
        return out;
    }
    // The local is filled through a reference and returned right away, which works because
    // onEngine comes back only after the lambda has run.
    QString pageText()
    {
        QString text;
        onEngine([&] { text = window->page()->mainFrame()->toPlainText(); });
        return text;
    }

    // Declared before the peer, so it is destroyed after it: members go in reverse order, and the
    // directory must outlast the process that writes its log there.
    testsupport::TempDir log;
    testsupport::HttpPeer peer;
    FixturePages pages;
    CWebView* window = nullptr;
};

TEST_F(LoadingTest, FormPostWithoutSchemeReachesThePeerWithBodyAndType)
{
    const QString address = at("/echo").mid(7); // "127.0.0.1:<port>/echo"
    // %E4 stands for one byte that is not valid UTF-8 by itself, so a body that was decoded and
    // encoded again on the way would no longer match.
    ASSERT_TRUE(loadAndWait([&] { window->loading().submitFormPost({ address, QByteArray("a=1&b=%E4") }); }));
    const std::vector<PeerRequest> seen = requests();
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().method, QStringLiteral("POST"));
    EXPECT_EQ(seen.back().path, QStringLiteral("/echo"));
    EXPECT_EQ(seen.back().body, QByteArray("a=1&b=%E4"));
    EXPECT_EQ(seen.back().header("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
}

TEST_F(LoadingTest, ExtWrapperIsTranslatedAndItsPrefixTravelsBesideTheLoad)
{
    QString prefix;
    QString loaded;
    onEngine([&] {
        QObject::connect(window->page()->networkManager(), &QNetworkAccessManager::finished, [&](QNetworkReply* reply) {
            // Replies of another class are passed over, so they can't overwrite the two strings.
            // The prefix is read from the reply's handle because it is not part of the address or
            // the headers.
            if (auto* ours = qobject_cast<NetworkReplyVq*>(reply)) {
                prefix = ours->handle().extPrefix();
                loaded = reply->url().toString();
            }
        });
    });
    const QString wrapped = QStringLiteral("EXT:E:") + at("/bytes?n=20").mid(7);
    ASSERT_TRUE(loadAndWait([&] { EXPECT_TRUE(window->loading().loadURL(wrapped)); }));
    EXPECT_EQ(prefix, QStringLiteral("ext:e:"));
    EXPECT_EQ(loaded, at("/bytes?n=20"));
    for (const PeerRequest& r : requests())
        EXPECT_TRUE(r.header("Ext-Prefix").isEmpty()); // never a header on the wire
}

TEST_F(LoadingTest, TypedAddressesAndRefusedCommands)
{
    // A local page is served by the store under its own address.
    ASSERT_TRUE(loadAndWait([&] { EXPECT_TRUE(window->loading().loadURL(QStringLiteral("ext:lp:lp_navi"))); }));
    EXPECT_EQ(pageText().trimmed(), QStringLiteral("navi"));
    onEngine([&] {
        // A command the shell may not start by itself loads nothing.
        EXPECT_FALSE(window->loading().loadURL(QStringLiteral("ext:refresh")));
        // The refusal must also leave the frame where it was, which the false return value alone
        // would not show.
        EXPECT_EQ(window->page()->mainFrame()->url().toString(), QStringLiteral("ext:lp:lp_navi"));
    });
    ASSERT_TRUE(loadAndWait([&] { EXPECT_TRUE(window->loading().loadURL(at("/bytes?n=30").mid(7))); })); // no scheme
    EXPECT_EQ(requestsFor(QStringLiteral("/bytes?n=30")), 1);
}

TEST_F(LoadingTest, WndPageIsAnEmptyDocumentWithoutRequest)
{
    // Counted first, so that the comparison at the end proves the load asked the peer for nothing.
    const size_t before = requests().size();
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadWndPage(QStringLiteral("x")); }));
    onEngine([&] {
        // The key "x" becomes the frame address "wnd:x", while currentURL() gives it back without
        // the prefix.
        EXPECT_EQ(window->page()->mainFrame()->url().toString(), QStringLiteral("wnd:x"));
        EXPECT_TRUE(window->page()->mainFrame()->documentElement().findFirst(QStringLiteral("body")).toInnerXml().isEmpty());
        EXPECT_EQ(window->currentURL(), QStringLiteral("x"));
    });
    EXPECT_EQ(requests().size(), before);
}

TEST_F(LoadingTest, StorePagesAreMarkedLocalAndOtherContentIsNot)
{
    // All three cases end at the same address, ext:lp:lp_navi. Only the way the content came in
    // differs, so the mark has to follow the source of the content and not its address; otherwise
    // any content could pass as a local page by naming a store address.
    struct Case {
        const char* name;
        std::function<bool(CWebView*)> load;
        bool local;
    };
    const Case cases[] = {
        { "typed store address", [](CWebView* w) { return w->loading().loadURL(QStringLiteral("ext:lp:lp_navi")); }, true },
        { "store page by key", [](CWebView* w) { return w->loading().loadLocalPage(QStringLiteral("ext:lp:lp_navi")); }, true },
        { "content under a store address",
            [](CWebView* w) {
                return w->loading().loadData("<p>x</p>", QStringLiteral("text/html"), QString(), QStringLiteral("ext:lp:lp_navi"), QString());
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool started = false;
        // The loader's own result is carried out through a variable, since the start function
        // returns nothing.
        ASSERT_TRUE(loadAndWait([&] { started = c.load(window); }));
        EXPECT_TRUE(started);
        onEngine([&] {
            const FrameRecord* record = FrameRecords::instance().current(window->page()->mainFrame());
            // A fatal assertion inside a lambda leaves only the lambda. That is enough here to
            // keep the next line from using a null record.
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->has(FrameRecord::LocalPage), c.local);
        });
    }
}

TEST_F(LoadingTest, DisplayAddressesDropTheInternalPrefixes)
{
    // The prefixes "wnd:", "ext:a:" and "ext:e:" are dropped whatever their case, and nothing is
    // added to what remains: "EXT:E:b.test" shows as "b.test", without a scheme. An "ext:lp:"
    // address stays whole, as does a plain one.
    const struct {
        const char* address;
        const char* display;
    } rows[] = {
        { "wnd:ZudUzeruvList", "ZudUzeruvList" },
        { "ext:a:http://a.test/", "http://a.test/" },
        { "EXT:E:b.test", "b.test" },
        { "ext:lp:lp_navi", "ext:lp:lp_navi" },
        { "http://plain.test/", "http://plain.test/" },
    };
    for (const auto& row : rows) {
        const QString address = QString::fromUtf8(row.address);
        // The content comes from memory and the address is just attached to it, so the hosts in
        // the table need not exist.
        ASSERT_TRUE(loadAndWait([&] { window->loading().loadData("<p>x</p>", "text/html", "UTF-8", address, address); }));
        onEngine([&] { EXPECT_EQ(window->currentURL(), QString::fromUtf8(row.display)) << row.address; });
    }
}

TEST_F(LoadingTest, PageInformationSizeInKilobytes)
{
    // Asked before any load, the window still answers with true and a size of zero instead of
    // failing.
    WindowLoading::PageInfoRecord empty;
    onEngine([&] { EXPECT_TRUE(window->loading().pageInfo(empty)); });
    EXPECT_EQ(empty.size, QStringLiteral("0.0KB"));
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/bytes?n=1536")); }));
    WindowLoading::PageInfoRecord info;
    onEngine([&] { EXPECT_TRUE(window->loading().pageInfo(info)); });
    // 1536 bytes divided by 1024 is 1.5, shown with one decimal.
    EXPECT_EQ(info.size, QStringLiteral("1.5KB"));
    EXPECT_EQ(info.address, at("/bytes?n=1536"));
    EXPECT_EQ(info.encoding.toUpper(), QStringLiteral("UTF-8"));
}

TEST_F(LoadingTest, ProgressStartsReceivesAndFinishesWithBytes)
{
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/slow-page")); }));
    const std::vector<Received> seen = progress();
    // The shortest valid sequence is a start, one receiving record and a finish. Fatal, because
    // front() and back() below need elements.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().kind, 1);
    EXPECT_EQ(seen.front().bytes, 0);
    int receiving = 0;
    for (const Received& r : seen) {
        if (r.kind != 2)
            continue;
        ++receiving;
        EXPECT_GT(r.bytes, 0); // no receiving record before bytes
        EXPECT_EQ(r.text, QStringLiteral("Receiving Data"));
    }
    EXPECT_GT(receiving, 0);
    EXPECT_EQ(seen.back().kind, 3);
    EXPECT_EQ(seen.back().fraction, 1.0f);
    EXPECT_EQ(seen.back().text, QStringLiteral("Finish Loading"));
    EXPECT_GT(seen.back().bytes, 8000);
    // However many receiving records a load sends, its main response is announced once.
    EXPECT_EQ(wrapper.count(wcmd::MainResponseReceived), 1);
    EXPECT_TRUE(titles().contains(QStringLiteral("slow")));
    EXPECT_GE(wrapper.count(wcmd::CurrentAddress), 1);

    // The companion page reports nothing; the frames of a page are part of
    // its one load.
    wrapper.clear();
    // The companion page is loaded through its own frame and not through the window's loading
    // object, so the wait is built by hand on that page's signal.
    onEngine([&] {
        bool finished = false;
        auto c = QObject::connect(window->companionPage(), &QWebPage::loadFinished, [&](bool) { finished = true; });
        window->companionPage()->mainFrame()->load(QUrl(at("/bytes?n=40")));
        serveEngineUntil([&] { return finished; });
        // The lambda holds a reference to the local flag, so it must be disconnected before the
        // flag goes out of scope.
        QObject::disconnect(c);
    });
    // A check that something did not arrive means little until records still on their way have had
    // time to come in.
    settle();
    EXPECT_TRUE(progress().empty());
    EXPECT_EQ(wrapper.count(wcmd::MainResponseReceived), 0);
    const QString framed = QStringLiteral("<iframe src='%1'></iframe><iframe src='%2'></iframe>").arg(at("/bytes?n=50"), at("/slow-page"));
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadData(framed.toUtf8(), "text/html", "UTF-8", at("/framed"), at("/framed")); }));
    // Three documents load here, the page and its two frames, yet the shell must see one start and
    // one finish.
    int starts = 0, finishes = 0;
    for (const Received& r : progress()) {
        starts += r.kind == 1;
        finishes += r.kind == 3;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(requestsFor(QStringLiteral("/bytes?n=50")), 1);
}

TEST_F(LoadingTest, StopWhileReceivingFinishesWithFractionZero)
{
    onEngine([&] {
        window->loading().loadURL(at("/stall-page"));
        // The stop has to hit a load that is still open with a known amount received, so this
        // waits for exactly 2000 bytes; the finish record must later repeat that number.
        EXPECT_TRUE(serveEngineUntil([&] { return window->loading().loadState() == 2 && window->loading().receivedBytes() == 2000; }));
    });
    settle();
    onEngine([&] { window->loading().stopLoading(); });
    settle();
    const std::vector<Received> seen = progress();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, 3);
    // A fraction of 0 tells a stopped load from a completed one, whose finish record carries 1.
    EXPECT_EQ(seen.back().fraction, 0.0f);
    EXPECT_EQ(seen.back().bytes, 2000);
    int finishes = 0;
    // Stopping must not report the end twice, once for the stop and once for the load that it
    // ends.
    for (const Received& r : seen)
        finishes += r.kind == 3;
    EXPECT_EQ(finishes, 1);
}

TEST_F(LoadingTest, TitlesAreCutAtNulAndUntitledPagesShowTheirAddress)
{
    // The engine itself makes a script's U+0000 a blank; a title that does
    // carry one is cut there.
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/nul-title")); }));
    EXPECT_TRUE(titles().contains(QStringLiteral("ab cd"))) << titles().join(QLatin1Char('|')).toStdString();
    wrapper.clear();
    onEngine([&] { emit window->page()->mainFrame()->titleChanged(QString::fromUtf16(u"ab\u0000cd", 5)); });
    settle();
    EXPECT_EQ(titles(), QStringList { QStringLiteral("ab") });

    wrapper.clear();
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/a%20b")); }));
    // The untitled page shows its address in decoded form: "/a%20b" was loaded and "/a b" is the
    // title.
    EXPECT_TRUE(titles().contains(at("/a b")));

    wrapper.clear();
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(QStringLiteral("ext:lp:lp_navi")); }));
    // The loop accepts empty titles and also no title record at all.
    for (const QString& title : titles())
        EXPECT_TRUE(title.isEmpty()) << title.toStdString(); // an "ext:" page gets no address as title
}

TEST_F(LoadingTest, IconReadyOnceTheIconIsStored)
{
    // The icon manager is set up on the engine thread before the load and destroyed there at the
    // end, so the other tests are not left with it.
    onEngine([] { IconManager::instance(); });
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/bytes?n=60")); }));
    // The page's load can end before its icon is stored, so loadAndWait is not enough and the
    // record is awaited separately.
    ASSERT_TRUE(waitOnMain([&] { return wrapper.count(wcmd::IconReady) == 1; }));
    QString path;
    // The lookup goes by the address of the page, not by that of the icon.
    onEngine([&] { path = IconManager::instance().iconForUrl(at("/bytes?n=60")); });
    EXPECT_FALSE(path.isEmpty());
    onEngine([] { IconManager::destroyInstance(); });
}

TEST_F(LoadingTest, RefusedConnectionShowsTheErrorTemplateFilled)
{
    // Listening without a port number lets the system pick a free one. Once the probe is closed
    // nothing listens there, so a connection to it is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    // The apostrophes in the query exercise the template's single-quoted href.
    const QString address = QStringLiteral("http://127.0.0.1:%1/gone?q='x'").arg(closed);
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(address); }));
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        EXPECT_EQ(frame->title(), QStringLiteral("Error"));
        // Both occurrences of each placeholder must be gone, including those in the link.
        EXPECT_FALSE(frame->toHtml().contains(QLatin1String("#_")));
        const QString code = frame->findFirstElement(QStringLiteral("#code")).toPlainText();
        EXPECT_FALSE(code.isEmpty());
        EXPECT_NE(code, QStringLiteral("0"));
        // Read back as plain text, the escaped value has to equal the fully encoded address again.
        EXPECT_EQ(frame->findFirstElement(QStringLiteral("#url")).toPlainText(), QUrl(address).toString(QUrl::FullyEncoded));
        // For a failed connection the domain field holds the host of the failing address.
        EXPECT_EQ(frame->findFirstElement(QStringLiteral("#domain")).toPlainText(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(frame->url(), QUrl(address)); // the failing address stays the page's
    });
}

TEST_F(LoadingTest, ErrorPageValuesAreEscapedAndSomeFailuresShowNone)
{
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        QByteArray html;
        ASSERT_TRUE(window->loading().showErrorPage(frame, QStringLiteral("<b>d</b>"), -1004,
            QStringLiteral("http://x.test/<script>document.title='owned'</script>'"), QStringLiteral("a & b"), html));
        EXPECT_FALSE(html.contains("<script>"));
        EXPECT_TRUE(html.contains("&lt;script&gt;"));
        // The apostrophe matters as much as the angle brackets, because the address also lands in
        // a single-quoted attribute.
        EXPECT_TRUE(html.contains("&#39;"));
        bool finished = false;
        // Connected before setContent, so a finish that comes during that call is not missed.
        auto c = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
        frame->setContent(html, QStringLiteral("text/html; charset=utf-8"), QUrl(QStringLiteral("http://x.test/")));
        serveEngineUntil([&] { return finished; });
        QObject::disconnect(c);
        EXPECT_EQ(frame->title(), QStringLiteral("Error")); // the script did not run
        // The parser has undone the escapes, so the user reads the address as it was given while
        // it stays mere text.
        EXPECT_TRUE(frame->findFirstElement(QStringLiteral("#url")).toPlainText().contains(QLatin1String("<script>")));
        EXPECT_EQ(frame->findFirstElement(QStringLiteral("#desc")).toPlainText(), QStringLiteral("a & b"));

        // No description: the code alone.
        ASSERT_TRUE(window->loading().showErrorPage(frame, QString(), -1009, QStringLiteral("http://y.test/"), QString(), html));
        EXPECT_TRUE(html.contains("<p id='code'>-1009</p>"));
        EXPECT_TRUE(html.contains("<p id='desc'></p>"));

        // Code 256, a download's interruption and a cancellation show nothing;
        // neither does the companion page.
        EXPECT_FALSE(window->loading().showErrorPage(frame, QString(), 256, QStringLiteral("http://y.test/"), QString(), html));
        // These two calls go through the loader client, which gets the engine's own error domain
        // and code instead of a ready number.
        FrameLoaderClientVq* loader = window->loaderClient();
        EXPECT_FALSE(loader->errorPage(frame, QWebPage::WebKit, 102, QUrl(QStringLiteral("http://y.test/")), QString(), html));
        EXPECT_FALSE(loader->errorPage(frame, QWebPage::QtNetwork, QNetworkReply::OperationCanceledError,
            QUrl(QStringLiteral("http://y.test/")), QString(), html));
        // The code -1004 produced a page for the main frame above, so this refusal comes from the
        // frame it is asked for.
        EXPECT_FALSE(window->loading().showErrorPage(window->companionPage()->mainFrame(), QString(), -1004,
            QStringLiteral("http://y.test/"), QString(), html));
    });
}

TEST_F(LoadingTest, StoppedLoadShowsNoErrorPage)
{
    onEngine([&] {
        window->loading().loadURL(at("/stall"));
        serveEngineUntil([&] { return window->loading().receivedBytes() > 0; });
        window->loading().stopLoading();
        // "Error" is the title of the template, so the title tells whether an error page was put
        // in.
        EXPECT_NE(window->page()->mainFrame()->title(), QStringLiteral("Error"));
    });
}

TEST_F(LoadingTest, ContentPolicyThroughThePeer)
{
    QStringList downloads;
    onEngine([&] {
        // A reply that reaches this handler counts as a download. It is aborted to end the
        // transfer, and deleted later because the engine may still be using it when it calls the
        // handler.
        window->loaderClient()->setUnsupportedContentHandler([&](QNetworkReply* reply) {
            downloads << reply->url().path();
            reply->abort();
            reply->deleteLater();
        });
    });
    // The name is the last part of a /typed/ path, and the flag says whether its reply must go to
    // the handler instead of being shown in the page.
    const struct {
        const char* name;
        bool downloaded;
    } rows[] = {
        { "zip200", true }, { "zip302", false }, { "text-attach", true }, { "png-attach", false },
        { "inline", false }, { "semicolon", false }, { "vqs", true }, { "notype", false },
    };
    for (const auto& row : rows) {
        const QString path = QStringLiteral("/typed/") + QLatin1String(row.name);
        downloads.clear();
        onEngine([&] {
            bool finished = false;
            auto c = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->loading().loadURL(at(path.toStdString()));
            // Either event ends the wait, since a reply handed to the handler need not bring a
            // loadFinished signal.
            serveEngineUntil([&] { return finished || !downloads.isEmpty(); });
            QObject::disconnect(c);
        });
        settle();
        EXPECT_EQ(downloads.contains(path), row.downloaded) << row.name;
        if (!row.downloaded) {
            onEngine([&] {
                const QString shown = window->page()->mainFrame()->url().path();
                // zip302 is redirected, so the frame may end at /bytes instead of the path that
                // was asked for. path() leaves out the query.
                EXPECT_TRUE(shown == path || (path.endsWith(QLatin1String("zip302")) && shown == QLatin1String("/bytes"))) << row.name;
            });
        }
    }
}

TEST_F(LoadingTest, PagesFinishSixtySecondsAfterTheirDocumentUnlessMobile)
{
    for (bool mobile : { false, true }) {
        wrapper.clear();
        onEngine([&] {
            window->setMobilePage(mobile);
            window->loading().loadURL(at("/stall-image"));
            EXPECT_TRUE(serveEngineUntil([&] { return requestsFor(QStringLiteral("/stall")) > 0; }));
            // Only the desktop round can wait for the timer. In the mobile round it must not be
            // pending, which the next check covers.
            if (!mobile)
                EXPECT_TRUE(serveEngineUntil([&] { return window->loaderClient()->isForcedFinishPending(); }));
            EXPECT_EQ(window->loaderClient()->isForcedFinishPending(), !mobile);
            EXPECT_NE(window->loading().loadState(), 3);
        });
        // The test clock takes over from the real reading, so the timer started
        // above keeps its fire time; only the loads before ran on real time.
        platform::Clock::useTestClock(platform::Clock::monotonic(), platform::Clock::now());
        // Half a second past the sixty, so the timer is due without the test having to wait a
        // minute.
        platform::Clock::advance(60.5);
        onEngine([&] {
            if (!mobile)
                EXPECT_TRUE(serveEngineUntil([&] { return window->loading().loadState() == 3; }));
            // The mobile round has no event to wait for, so the queue is served once to let a
            // wrongly started timer show itself.
            QCoreApplication::processEvents();
        });
        settle();
        const std::vector<Received> seen = progress();
        const bool finished = !seen.empty() && seen.back().kind == 3;
        EXPECT_EQ(finished, !mobile) << (mobile ? "mobile" : "desktop");
        // The load is still open in the mobile round and must end before the window is used again.
        // The real clock returns as well, because the next round takes a fresh reading from it.
        onEngine([&] { window->loading().stopLoading(); });
        platform::Clock::useRealClock();
    }
}

TEST_F(LoadingTest, HistoryStepsAndTheReadAheadPage)
{
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/bytes?n=100")); }));
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/bytes?n=200")); }));
    onEngine([&] { EXPECT_TRUE(window->loading().canGoBack()); EXPECT_FALSE(window->loading().canGoForward()); });
    ASSERT_TRUE(loadAndWait([&] { EXPECT_TRUE(window->loading().goBack()); }));
    onEngine([&] { EXPECT_EQ(window->page()->mainFrame()->url(), QUrl(at("/bytes?n=100"))); });
    ASSERT_TRUE(loadAndWait([&] { EXPECT_TRUE(window->loading().goForward()); }));
    onEngine([&] { EXPECT_EQ(window->page()->mainFrame()->url(), QUrl(at("/bytes?n=200"))); });
    std::vector<intptr_t> steps;
    // Records with value 0 are left out. What remains must be 8 for the step back and then 9 for
    // the step forward, in that order.
    for (const Received& r : wrapper.received())
        if (r.id == wcmd::BackForwardChanged && r.value != 0)
            steps.push_back(r.value);
    EXPECT_EQ(steps, (std::vector<intptr_t> { 8, 9 }));
    EXPECT_GE(wrapper.count(wcmd::BeforeBackForward), 2);

    // Counted as a difference, because the steps through history may or may not have asked the
    // peer for this page again.
    const int before = requestsFor(QStringLiteral("/bytes?n=200"));
    ASSERT_TRUE(loadAndWait([&] { window->reload(); }));
    EXPECT_EQ(requestsFor(QStringLiteral("/bytes?n=200")), before + 1);

    // No forward entry: the read-ahead page opens instead.
    onEngine([&] { window->loading().setPrereadPage(at("/bytes?n=300")); });
    // goForward() returns true although canGoForward() has nothing to offer, because the
    // read-ahead page takes the place of the missing entry.
    ASSERT_TRUE(loadAndWait([&] { EXPECT_TRUE(window->loading().goForward()); }));
    onEngine([&] {
        EXPECT_EQ(window->page()->mainFrame()->url(), QUrl(at("/bytes?n=300")));
        EXPECT_TRUE(window->loading().isPrereadPage());
        window->loading().clearHistory();
        EXPECT_FALSE(window->loading().canGoBack());
    });
}

TEST_F(LoadingTest, UnknownSchemesAskTheShellFirst)
{
    QString asked;
    int answer = 0;
    // The answer is read through a reference each time, so changing the variable later changes the
    // reply. The address can be compared right after the call because the question is answered
    // before canHandleRequest() returns.
    wrapper.answer(wcmd::CanHandleAddress, [&](ShellCommand& record) {
        auto* query = static_cast<AddressQuery*>(record.payload);
        asked = query->address;
        query->answer = answer;
    });
    onEngine([&] { EXPECT_FALSE(window->loading().canHandleRequest(QUrl(QStringLiteral("foo:bar")))); });
    EXPECT_EQ(asked, QStringLiteral("foo:bar"));
    answer = 1;
    onEngine([&] {
        EXPECT_TRUE(window->loading().canHandleRequest(QUrl(QStringLiteral("foo:bar"))));
        EXPECT_TRUE(window->loading().canHandleRequest(QUrl(QStringLiteral("HTTPS://x.test/"))));
    });
    // Both calls for foo:bar were asked, so the first refusal was not remembered. "HTTPS" in upper
    // case still counts as a scheme of the engine's own.
    EXPECT_EQ(wrapper.count(wcmd::CanHandleAddress), 2); // the engine's own schemes ask nobody

    // Through the engine: refused, the frame does not even start loading.
    answer = 0;
    wrapper.clear();
    onEngine([&] { window->page()->mainFrame()->load(QUrl(QStringLiteral("foo:baz"))); });
    settle();
    EXPECT_EQ(wrapper.count(wcmd::CanHandleAddress), 1);
    EXPECT_TRUE(progress().empty());
}

TEST_F(LoadingTest, SubResourcesOfTheCurrentDocumentAreKept)
{
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/page/three-images")); }));
    onEngine([&] {
        PageResourceStore& store = window->page()->resources();
        EXPECT_EQ(store.count(), 3);
        EXPECT_EQ(store.find(QUrl(at("/page/three-images"))), nullptr); // the document itself is not a sub-resource
    });
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/bytes?n=10")); }));
    onEngine([&] { EXPECT_EQ(window->page()->resources().count(), 0); }); // reset on commit

    // With a bound of 10, 5 bytes plus 6 make 11, so the first entry is dropped and 6 remain. The
    // third, 11 bytes, exceeds the bound by itself and is refused without pushing out the second.
    // The size counts the bodies, not the types.
    PageResourceStore bounded(10);
    bounded.add(QUrl("a:1"), "x", "12345");
    bounded.add(QUrl("a:2"), "x", "123456");  // the oldest goes
    bounded.add(QUrl("a:3"), "x", "12345678901"); // larger than the bound: not kept
    EXPECT_EQ(bounded.find(QUrl("a:1")), nullptr);
    ASSERT_NE(bounded.find(QUrl("a:2")), nullptr);
    EXPECT_EQ(bounded.size(), 6);
}

TEST_F(LoadingTest, TheUsersEncodingBeatsHeaderAndMeta)
{
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/gbk")); }));
    // Without the override the page must come out wrong, or the check after it would prove
    // nothing.
    EXPECT_NE(pageText().trimmed(), QStringLiteral("中文"));
    // Changing the override reloads the page in it.
    ASSERT_TRUE(loadAndWait([&] { window->setEncodingOverride(QStringLiteral("GBK")); }));
    EXPECT_EQ(pageText().trimmed(), QStringLiteral("中文"));
    // The second request shows that the page was fetched again and not just decoded anew.
    EXPECT_EQ(requestsFor(QStringLiteral("/gbk")), 2);
}

// The store links as the running browser has them, keeping each handler so
// the test can answer its question.
class RecordingStoreLinks : public AppStoreLinks {
public:
    RecordingStoreLinks()
        : AppStoreLinks(QStringLiteral("apps.store.example"))
    {
    }
    // Makes a fresh handler for each link and publishes it only after handleURL() has returned.
    void handleUrl(const QUrl& url) override
    {
        auto* made = new AppStoreURLHandler(host());
        made->handleURL(url);
        handler = made;
    }
    // Atomic because the link may be handled on another thread than the one that polls it. The
    // pointer is not owned and must not be used once the alert is answered.
    std::atomic<AppStoreURLHandler*> handler { nullptr };
};

TEST_F(LoadingTest, StoreLinksAskFirstAndOpenOutsideTheBrowser)
{
    RecordingStoreLinks links;
    // Only the address of a local is registered, so it has to be reset to null before the test
    // returns.
    VqNet::setAppStoreLinks(&links);
    QStringList opened;
    auto previous = ui::Application::shared().setUrlOpener([&](const QString& url) {
        opened << url;
        return true;
    });
    auto screen = platform::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
    screen->makeKeyAndVisible();

    // The answer is the index of the button: 1 is "是" (yes) and 0 is "否" (no).
    for (int answer : { 1, 0 }) {
        opened.clear();
        links.handler = nullptr;
        const size_t before = requests().size();
        onEngine([&] {
            // Mixed case on purpose: the host must still match the store's, and the address handed
            // outside has host and path in lower case with the scheme itms-apps.
            window->page()->mainFrame()->load(QUrl(QStringLiteral("HTTP://Apps.Store.Example/app/CN/Name/id1?mt=8")));
        });
        // The handler is tested for null before its alert is asked for, since both appear some
        // time after the load was started.
        ASSERT_TRUE(waitOnMain([&] { return links.handler.load() && links.handler.load()->alert(); }));
        AppStoreURLHandler* handler = links.handler;
        ui::AlertView* alert = handler->alert();
        EXPECT_EQ(alert->message(), QStringLiteral("是否打开AppStore链接？"));
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("否"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("是"));
        // Compared as a difference, so handlers alive for other reasons don't disturb the check.
        const int live = AppStoreURLHandler::liveCount();
        handler->alertViewClickedButtonAtIndex(*alert, answer);
        EXPECT_EQ(AppStoreURLHandler::liveCount(), live - 1); // the handler is done
        if (answer == 1)
            EXPECT_EQ(opened, QStringList { QStringLiteral("itms-apps://apps.store.example/app/cn/name/id1?mt=8") });
        else
            EXPECT_TRUE(opened.isEmpty());
        settle();
        EXPECT_EQ(requests().size(), before); // the engine loaded nothing
        // The window has loaded nothing before, so its address stays empty in both rounds,
        // whatever the answer was.
        onEngine([&] { EXPECT_TRUE(window->page()->mainFrame()->url().isEmpty()); });
    }
    // Work still queued on the main loop is run while the links, the opener and the window exist.
    while (platform::RunLoop::main().serveOnce()) { }
    ui::Application::shared().setUrlOpener(previous);
    VqNet::setAppStoreLinks(nullptr);
}

} // namespace
