/*
 * Drives real engine pages through followed links, mouse clicks, form posts and reloads, then
 * checks what reached the fake wrapper, the cookie and visited-link stores and the frame itself.
 * Engine objects are mostly touched inside onEngine, and settle or serveEngineUntil lets pending
 * work finish before results are read. Many tests go through follow, which loads markup under a
 * chosen base address, empties the wrapper's record and clicks by script, so counts read
 * afterwards belong to that click. Settings, visited links, the app center and memory thresholds
 * are shared by the process, so tests set or clear them before use.
 */
#include "hooks/PageHooksVq.h"
#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/network/NetworkReplyVq.h"
#include "engine/network/RequestRoles.h"
#include "engine/page/FrameRecord.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include "engine/page/IPageHooks.h"
#include "engine/page/VisitedLinks.h"
#include "foundation/device/MemoryPressure.h"
#include "foundation/languages/LanguageImpl.h"
#include "hooks/EngineHooks.h"
#include "hooks/IAppCenter.h"
#include "hooks/LinkDispatcher.h"
#include "net/cookie/CookieStore.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"
#include "tests/hooks/HooksTestSupport.h"
#include "tests/port/PortTestSupport.h"
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QWebElement>
#include <QWebSettings>

// Followed links on the real engine with a fake wrapper: shell commands,
// app additions, download cookies, unwrapped loads, visited links.
namespace {

using namespace porttest;

// The mutex guards seen, because the wrapper's watcher appends to it while the test body empties
// it through take().
struct ShellRequests {
    std::mutex mutex;
    std::vector<ShellRequestRecord> seen;
    // The callback captures this, so the object has to outlive every delivery the wrapper makes to
    // it.
    void watch(FakeWrapper& wrapper)
    {
        wrapper.watch([this](ShellCommand& record) {
            // The type is tested before the cast below, since only a shell request's payload is
            // read as a ShellRequestRecord.
            if (record.type != wcmd::ShellRequest)
                return;
            std::lock_guard<std::mutex> lock(mutex);
            // Stored as a copy, so the test can read it after the sender's payload is gone.
            seen.push_back(*static_cast<ShellRequestRecord*>(record.payload));
        });
    }
    std::vector<ShellRequestRecord> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Hands out the collected records and leaves an empty list under the same lock, so no
        // request is returned twice or lost between the two steps.
        return std::exchange(seen, {});
    }
};

// Fake app center whose count is set by the test and is independent of added, so a full center
// needs no hundred real additions.
struct Apps : IAppCenter {
    int count = 0;
    QStringList added;
    int applicationCount() const override { return count; }
    bool addApp(const QString& id, const QString& address, const QString& name) override
    {
        // The three fields are joined into one string so that a single comparison checks id,
        // address and name together.
        added << id + '|' + address + '|' + name;
        return true;
    }
};

class LinkDispatcherTest : public PortTest {
protected:
    // The base fixture comes first because wrapper belongs to it. The hooks are installed before
    // any test calls open(), so they are in place when its pages load.
    void SetUp() override
    {
        PortTest::SetUp();
        hookstest::useBundleSettings();
        onEngine([] { installEngineHooks(); });
        requests.watch(wrapper);
    }
    void TearDown() override
    {
        // The base fixture is taken down while the settings manager still exists. Destroying the
        // manager afterwards keeps one test's changed settings out of the next.
        PortTest::TearDown();
        CSettingManager::destroyInstance();
    }
    // Markup loaded the way the engine window loads its own pages.
    bool loadOwn(CWebView* window, const QString& html, const QUrl& base)
    {
        // The mark has to be set before load() starts and for the same base, so that it is already
        // there when the engine handles this navigation.
        onEngine([&] { RequestRoles::instance().markOwnLoad(window->page()->mainFrame(), base); });
        return load(window, html, base);
    }
    // Follows a link of a page at `base` with a script's click().
    void follow(CWebView* window, const QString& href, const char* base)
    {
        // The href is pasted between single quotes, so it must not contain one itself. The base
        // serves as the page's address, which is what the rows of the tests vary.
        ASSERT_TRUE(loadOwn(window, "<a id=l href='" + href + "'>link</a>", QUrl(QLatin1String(base))));
        // Cleared between load and click, so messages caused by loading the page are not counted
        // as results of the link.
        wrapper.clear();
        onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('l').click()")); });
        // The condition is never true, so the engine is served until the limit of 50 runs out.
        // Many rows expect nothing to happen, which leaves no event to wait for.
        onEngine([] { serveEngineUntil([] { return false; }, 50); });
        settle();
    }
    ShellRequests requests;
};

TEST_F(LinkDispatcherTest, ShellCommandsLeaveOnlyFromTrustedPages)
{
    CWebView* window = open();
    const struct {
        const char* href;
        const char* base;
        bool handedOff;
    } rows[] = {
        { "EXT:SMS/1", "ext:lp:lp_navi", true },
        { "EXT:SMS/1", "http://www.brisenda.net/", true },
        { "EXT:SMS/1", "http://evilbrisenda.net/", false },
        { "ext:settings/zoom", "http://www.example.org/", false },
        { "mailto:a@b.c", "http://www.example.org/", true },
        { "tel:123", "http://www.example.org/", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.href) + " from " + row.base);
        // Drops whatever earlier rows left behind, so the size checked below belongs to this row.
        requests.take();
        follow(window, QLatin1String(row.href), row.base);
        const auto seen = requests.take();
        // Asserted rather than expected, because seen[0] is read next and must exist.
        ASSERT_EQ(seen.size(), row.handedOff ? 1u : 0u);
        if (row.handedOff) {
            EXPECT_EQ(seen[0].kind, 3);
            // Compared in lower case, since the row fixes the command's text but not the case in
            // which it arrives.
            EXPECT_EQ(seen[0].command.toLower(), QString::fromLatin1(row.href).toLower());
            EXPECT_EQ(seen[0].url, QLatin1String(row.base));
        }
    }
}

// The command carries id, address and name separated by bars, and the name arrives
// percent-decoded: My%20App is added as "My App". A command without the name field adds nothing,
// and neither does a complete one once the center reports 100 applications.
TEST_F(LinkDispatcherTest, AppAdditionsAndAFullAppCenter)
{
    Apps apps;
    // The global pointer refers to a local object, so it is set back to null at the end of the
    // test.
    IAppCenter::setAppCenter(&apps);
    CWebView* window = open();
    follow(window, QStringLiteral("ext:app_dl_id:7|http://a.example/x|My%20App"), "ext:lp:lp_navi");
    EXPECT_EQ(apps.added, QStringList { "7|http://a.example/x|My App" });
    EXPECT_EQ(wrapper.count(wcmd::AppItemEvent), 1);
    // The name field is missing here, so the list stays at one entry.
    follow(window, QStringLiteral("ext:app_dl_id:7|http://a.example/x"), "ext:lp:lp_navi");
    EXPECT_EQ(apps.added.size(), 1);
    apps.count = 100;
    follow(window, QStringLiteral("ext:app_dl_id:8|http://a.example/y|Y"), "ext:lp:lp_navi");
    EXPECT_EQ(apps.added.size(), 1);
    // follow() cleared the wrapper before this last click, so the one tip comes from the refused
    // addition.
    ASSERT_EQ(wrapper.count(wcmd::Tip), 1);
    // The record may hold other messages besides the tip, so the tip is picked out by id before
    // its value is compared.
    for (const Received& r : wrapper.received()) {
        if (r.id == wcmd::Tip)
            EXPECT_EQ(r.value, 5);
    }
    IAppCenter::setAppCenter(nullptr);
}

TEST_F(LinkDispatcherTest, DownloadCommandsStoreTheirCookieOnlyForThePagesOwnHost)
{
    CWebView* window = open();
    const struct {
        const char* field1;
        const char* base;
        bool stored;
    } rows[] = {
        { "http://dl.www.brisenda.net/f", "http://www.brisenda.net/", true },
        { "http://other.example/f", "http://www.brisenda.net/", false },
        { "http://other.example/f", "ext:lp:lp_navi", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field1);
        requests.take();
        // The pointer difference is the row index, giving c0=v, c1=v and c2=v. The last two rows
        // share a host, so distinct names keep one row's cookie from being taken for another's.
        const QString cookie = QStringLiteral("c%1=v").arg(&row - rows);
        // The two-argument arg() fills both places in one pass, so a percent sign inside the
        // address would not be read as a place marker.
        follow(window, QStringLiteral("ext:vq_dw:%1|name|%2|x").arg(QLatin1String(row.field1), cookie), row.base);
        const auto seen = requests.take();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, 2);
        QString stored;
        onEngine([&] { CookieStore::instance().cookieHeaderForUrl(QUrl(QLatin1String(row.field1)), stored); });
        // Only the first two characters, such as c1, are searched for, so the cookie's name
        // decides and not its value.
        EXPECT_EQ(stored.contains(cookie.left(2)), row.stored) << stored.toStdString();
    }
}

TEST_F(LinkDispatcherTest, WrappedAndJumpAddressesLoadUnwrapped)
{
    for (const char* address : { "ext:a:ext:es:x:http://h/p", "EXT:A:http://h/p", "ext:zz:http://h/p" }) {
        const auto out = LinkDispatcher::unwrap(QLatin1String(address), settings.get());
        SCOPED_TRACE(address);
        if (QLatin1String(address).startsWith(QLatin1String("ext:zz")))
            EXPECT_TRUE(out.prefix.isEmpty());
        else
            EXPECT_EQ(out.address, QLatin1String("http://h/p"));
    }
    // The prefix keeps both nested wrappers in their original order, so prefix and address
    // together give back the whole input.
    EXPECT_EQ(LinkDispatcher::unwrap(QStringLiteral("ext:a:ext:es:x:http://h/p"), settings.get()).prefix, QLatin1String("ext:a:ext:es:x:"));
}

TEST_F(LinkDispatcherTest, ARealClickIsRecordedWithItsMark)
{
    CWebView* window = open();
    VisitedLinks& links = VisitedLinks::instance();
    // The visited links are one store for the process, so entries from earlier tests would satisfy
    // the checks below.
    onEngine([&] { links.clear(); });
    // With no margin and a block 40px high, the first link covers the point (5, 5) that the mouse
    // events use. Both links are fragments, so following them keeps the document loaded.
    ASSERT_TRUE(load(window, "<body style='margin:0'><a id=a href='#one' style='display:block;height:40px'>a</a>"
                             "<a id=b href='#two'>b</a></body>", QUrl(QStringLiteral("http://test.invalid/p"))));
    onEngine([&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // Press and release at the same point make the engine produce a click that comes from
        // input, unlike the script's click() on the second link.
        window->page()->event(&press);
        window->page()->event(&release);
        window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('b').click()"));
    });
    onEngine([&] {
        EXPECT_TRUE(links.historyContains(QStringLiteral("http://test.invalid/p#one")));
        EXPECT_TRUE(links.historyContains(QStringLiteral("http://test.invalid/p#one.click")));
        EXPECT_TRUE(links.historyContains(QStringLiteral("http://test.invalid/p#two")));
        // Both links count as visited, but only the mouse click adds the extra entry ending in
        // .click; this is what tells the two apart.
        EXPECT_FALSE(links.historyContains(QStringLiteral("http://test.invalid/p#two.click")));
        EXPECT_TRUE(links.containsUnder(QStringLiteral("http://test.invalid/p"), QStringLiteral("http://test.invalid/p#one")));
    });
}

TEST_F(LinkDispatcherTest, WithScriptsOffEveryLinkClickCounts)
{
    CWebView* window = open();
    VisitedLinks& links = VisitedLinks::instance();
    onEngine([&] { links.clear(); });
    // Changed and settled before the load, so the page is already laid out and clicked with
    // scripts off.
    settings->setValue(settingId("EnableJavaScript"), QStringLiteral("0"));
    settle();
    ASSERT_TRUE(load(window, "<body style='margin:0'><a id=a href='#one' style='display:block;height:40px'>a</a></body>",
        QUrl(QStringLiteral("http://test.invalid/q"))));
    onEngine([&] {
        // Checks the precondition: with scripts still on, this would only repeat the case of the
        // real click above.
        ASSERT_FALSE(window->page()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        window->page()->event(&press);
        window->page()->event(&release);
        EXPECT_TRUE(links.historyContains(QStringLiteral("http://test.invalid/q#one.click")));
    });
}

// The title is the probe, since it becomes "ran" only if the page's script was executed.
TEST_F(LinkDispatcherTest, InternalPagesRunScriptWhenTheUserTurnedScriptsOff)
{
    CWebView* window = open();
    settings->setValue(settingId("EnableJavaScript"), QStringLiteral("0"));
    settle();
    const struct {
        const char* base;
        bool runs;
    } rows[] = { { "ext:lp:lp_navi", true }, { "http://test.invalid/", false } };
    for (const auto& row : rows) {
        // Both rows are loaded as own loads, so the differing result comes from the address and
        // not from the mark.
        ASSERT_TRUE(loadOwn(window, "<script>document.title = 'ran'</script>", QUrl(QLatin1String(row.base))));
        QString title;
        onEngine([&] { title = window->page()->mainFrame()->title(); });
        EXPECT_EQ(title == QLatin1String("ran"), row.runs) << row.base;
    }
}

// Runs in three stages on one window: a wrapped link, a jump link, then a return to a window page.
// Each stage waits for the frame's address before the next begins, because the last one relies on
// the history built before it.
TEST_F(LinkDispatcherTest, WrappedJumpAndWindowPagesLoadWhatTheyName)
{
    testsupport::TempDir logs;
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(logs.file("requests.jsonl"), std::string(BRISENDA_SOURCE_DIR) + "/tests/fixtures/hooks", { "--with", "hooks_behaviours" }));
    CWebView* window = open();
    const QString wrappedTarget = QString::fromStdString(peer.url("/hk/page?body=p&name=wrapped"));
    QString prefix;
    onEngine([&] {
        QObject::connect(static_cast<WebPageVq*>(window->page())->networkManager(), &QNetworkAccessManager::finished,
            [&](QNetworkReply* reply) {
                // The finished signal fires for every reply of the page, so the prefix is taken
                // only from the one whose address is the unwrapped target.
                if (auto* ours = qobject_cast<NetworkReplyVq*>(reply); ours && reply->url().toString() == wrappedTarget)
                    prefix = ours->handle().extPrefix();
            });
    });
    // Returns the frame's address whether or not the wait succeeded, so a failed comparison shows
    // where the frame really stands.
    auto waitFor = [&](const QString& address) {
        QString now;
        onEngine([&] {
            serveEngineUntil([&] { return window->page()->mainFrame()->url().toString() == address; }, 5000);
            now = window->page()->mainFrame()->url().toString();
        });
        return now;
    };
    follow(window, QStringLiteral("ext:a:ext:es:x:") + wrappedTarget, "ext:lp:lp_navi");
    EXPECT_EQ(waitFor(wrappedTarget), wrappedTarget);
    EXPECT_EQ(prefix, QLatin1String("ext:a:ext:es:x:"));

    const QString jumpTarget = QString::fromStdString(peer.url("/hk/page?body=j&name=jump"));
    const QString jump = CSettingManager::existingInstance()->bundleValue(QStringLiteral("Port"), QStringLiteral("JumpServicePrefix"));
    // With an empty prefix the link would not be a jump link at all, and the stage would test
    // something else.
    ASSERT_FALSE(jump.isEmpty());
    // The target has its own ? and &, so it is percent-encoded to travel as a single value; &
    // becomes %26, for example.
    follow(window, jump + QString::fromLatin1(QUrl::toPercentEncoding(jumpTarget)), "http://www.example.org/");
    EXPECT_EQ(waitFor(jumpTarget), jumpTarget);

    // Back to a window page: the shell hears its name and the direction.
    onEngine([&] { window->loading().loadWndPage(QStringLiteral("ZudUzeruv#1")); });
    waitFor(QStringLiteral("wnd:ZudUzeruv#1"));
    // Loads a page after the window page, so that goBack() has an entry to return to.
    onEngine([&] { window->page()->mainFrame()->load(QUrl(jumpTarget)); });
    waitFor(jumpTarget);
    settle();
    std::vector<WndTargetRecord> seen;
    // Watching starts only now, so the window page's first load is not recorded and the entries
    // come from going back.
    wrapper.watch([&](ShellCommand& record) {
        if (record.type == wcmd::WndPage)
            seen.push_back(*static_cast<WndTargetRecord*>(record.payload));
    });
    onEngine([&] { window->loading().goBack(); });
    waitFor(QStringLiteral("wnd:ZudUzeruv#1"));
    settle();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().name, QLatin1String("ZudUzeruv#1"));
    // Minus one is the direction for going back.
    EXPECT_EQ(seen.back().value, -1);
    QStringList paths;
    // Splits the log line at its quotes. In {"a":"b","c":"d"} piece 7 is d, the second value, so
    // this relies on the path being the second field and the first value being a string.
    for (const std::string& line : peer.requests())
        paths << QString::fromStdString(line).section(QLatin1Char('"'), 7, 7);
    EXPECT_TRUE(paths.contains(QLatin1String("/hk/page?body=p&name=wrapped"))) << paths.join(' ').toStdString();
}

TEST_F(LinkDispatcherTest, ScriptLinksTellTheShellAsEveryFollowedLinkDoes)
{
    CWebView* window = open();
    const struct {
        const char* href;
        int pageEvents;
    } rows[] = { { "javascript:void(0)", 1 }, { "JavaScript:void(0)", 1 }, { "#here", 1 } };
    // None of these links loads another document, so the single page event comes from following
    // the link itself. The scheme's case makes no difference.
    for (const auto& row : rows) {
        follow(window, QLatin1String(row.href), "http://test.invalid/page");
        EXPECT_EQ(wrapper.count(wcmd::PageEvent), row.pageEvents) << row.href;
    }
}

// A link is remembered only if the page's address starts as ext:lp in lower case and the footmark
// setting is 0. The first row also shows that the address is kept without its ext:a: wrapper.
TEST_F(LinkDispatcherTest, InternalPageLinksAreRememberedWhileVisitsAreRecorded)
{
    CWebView* window = open();
    const struct {
        const char* footmark; // "IsNoFootmark"
        const char* base;
        const char* href;
        const char* remembered;
    } rows[] = {
        { "0", "ext:lp:lp_navi", "ext:a:http://test.invalid/a", "http://test.invalid/a" },
        { "0", "http://test.invalid/", "http://test.invalid/b", "" },
        { "1", "ext:lp:lp_navi", "http://test.invalid/c", "" },
        { "0", "EXT:LP:LP_NAVI", "http://test.invalid/d", "" }, // exact case
    };
    for (const auto& row : rows) {
        settings->setValue(85, QLatin1String(row.footmark));
        settle();
        // The remembered link stays with the window, so it is emptied before each row; otherwise
        // the first row's value would still be there where nothing is expected.
        onEngine([&] { window->loading().setLastInternalPageLink(QString()); });
        follow(window, QLatin1String(row.href), row.base);
        QString remembered;
        onEngine([&] { remembered = window->loading().lastInternalPageLink(); });
        EXPECT_EQ(remembered, QLatin1String(row.remembered)) << row.footmark << " " << row.base << " " << row.href;
    }
}

// The name is expected only when a web page leads to an http or https address. Fragments, ftp
// links and links from the internal page send no such message.
TEST_F(LinkDispatcherTest, AFollowedWebLinkNamesThePageUntilItsTitleComes)
{
    CWebView* window = open();
    const struct {
        const char* base;
        const char* href;
        bool named;
    } rows[] = {
        { "http://test.invalid/first", "http://test.invalid/next", true },
        { "http://test.invalid/first", "HTTPS://test.invalid/secure", true },
        { "http://test.invalid/first", "#anchor", false },
        { "ext:lp:lp_navi", "http://test.invalid/next", false },
        { "http://test.invalid/first", "ftp://test.invalid/file", false },
    };
    for (const auto& row : rows) {
        follow(window, QLatin1String(row.href), row.base);
        const QString resolved = QUrl(QLatin1String(row.base)).resolved(QUrl(QLatin1String(row.href))).toString();
        bool named = false;
        // One matching message among all received is enough, and case is ignored because a row
        // spells its scheme HTTPS.
        for (const auto& seen : wrapper.received())
            named |= seen.id == wcmd::TitleAndAddress && seen.text.compare(resolved, Qt::CaseInsensitive) == 0;
        EXPECT_EQ(named, row.named) << row.base << " " << row.href;
    }
}

// The navigations the engine asks about after the system's own hooks let them.
struct NavigationLog : IPageHooks {
    // Shared by the test and each log the factory makes, so entries from different pages land in
    // one list that lives as long as any of them.
    std::shared_ptr<std::vector<std::pair<QWebPage::NavigationType, NavigationOrigin>>> seen;
    bool acceptNavigationRequest(QWebFrame*, const QNetworkRequest&, QWebPage::NavigationType type, NavigationOrigin origin) override
    {
        seen->push_back({ type, origin });
        // Accepts everything, so the log observes navigations without changing their outcome.
        return true;
    }
};

TEST_F(LinkDispatcherTest, AWindowPageReloadsThroughTheWindow)
{
    auto shared = std::make_shared<std::vector<std::pair<QWebPage::NavigationType, NavigationOrigin>>>();
    auto& seen = *shared;
    onEngine([&] {
        // Registered before open(), so that the window's page is created with the log attached.
        IPageHooks::addFactory(QStringLiteral("test.log"), [shared](WebPageVq&) {
            auto log = std::make_unique<NavigationLog>();
            log->seen = shared;
            return log;
        });
    });
    CWebView* window = open();
    // Only waits and settles; it does not fail when the address is never reached.
    auto urlIs = [&](const char* address) {
        onEngine([&] { serveEngineUntil([&] { return window->page()->mainFrame()->url().toString() == address; }, 5000); });
        settle();
    };
    onEngine([&] { window->loading().loadWndPage(QStringLiteral("ZudUzeruv#2")); });
    urlIs("wnd:ZudUzeruv#2");
    // Cleared in the same engine call as the reload, so the navigation that first loaded the
    // window page is not counted.
    onEngine([&] { seen.clear(); window->reload(); });
    onEngine([&] { serveEngineUntil([&] { return !seen.empty(); }, 5000); });
    // Waiting again after the first entry gives a second navigation time to show up before the
    // size is checked.
    urlIs("wnd:ZudUzeruv#2");
    // The window's own load; the engine's reload never got past the hooks.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, QWebPage::NavigationTypeOther);
    EXPECT_EQ(seen[0].second, NavigationOrigin::OwnLoad);

    // An ordinary page reloads the engine's way.
    ASSERT_TRUE(load(window, "<p>x</p>", QUrl(QStringLiteral("http://test.invalid/plain"))));
    onEngine([&] { seen.clear(); window->reload(); });
    onEngine([&] { serveEngineUntil([&] { return !seen.empty(); }, 5000); });
    ASSERT_FALSE(seen.empty());
    // The contrast to the window page: here the engine's own reload does reach the log.
    EXPECT_EQ(seen[0].first, QWebPage::NavigationTypeReload);
    onEngine([] { IPageHooks::addFactory(QStringLiteral("test.log"), nullptr); });
}

// A new page is opened only when both conditions hold, an internal navigation page and the post
// method. The address is matched regardless of case, as the second row shows.
TEST_F(LinkDispatcherTest, FormPostsOfTheNavigationPagesOpenANewPage)
{
    CWebView* window = open();
    const struct {
        const char* base;
        const char* method;
        int newWindows;
    } rows[] = {
        { "ext:lp:lp_navi", "post", 1 },
        { "EXT:LP:SL_SIDEBAR_ANDROID", "post", 1 },
        { "ext:lp:lp_navi", "get", 0 },
        { "http://test.invalid/form", "post", 0 },
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(loadOwn(window, QStringLiteral("<form method=%1 action='http://test.invalid/post'><input name=q value=1></form>").arg(row.method),
            QUrl(QLatin1String(row.base))));
        wrapper.clear();
        onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.forms[0].submit()")); });
        // Half of the rows expect no new window, so there is no event to wait for and the full
        // limit is served.
        onEngine([] { serveEngineUntil([] { return false; }, 100); });
        settle();
        EXPECT_EQ(wrapper.count(wcmd::NewWindow), row.newWindows) << row.base << " " << row.method;
        if (row.newWindows) {
            QString now;
            onEngine([&] { now = window->page()->mainFrame()->url().toString(); });
            EXPECT_EQ(now.toLower(), QString::fromLatin1(row.base).toLower()) << "the navigation page stays";
        }
    }
}

TEST_F(LinkDispatcherTest, TheLinkPolicyOpensANewPageExceptFromTheErrorPage)
{
    // Set and settled before the window opens, so the policy already applies to its first link.
    settings->setValue(settingId("LinkOpenPolicy"), QStringLiteral("3"));
    settle();
    CWebView* window = open();
    follow(window, QStringLiteral("http://test.invalid/next"), "http://test.invalid/first");
    EXPECT_EQ(wrapper.count(wcmd::NewWindow), 1);
    QString now;
    onEngine([&] { now = window->page()->mainFrame()->url().toString(); });
    EXPECT_EQ(now, QLatin1String("http://test.invalid/first"));

    // follow() is not used here, because the error flag has to be set between the load and the
    // click.
    ASSERT_TRUE(loadOwn(window, "<a id=l href='http://test.invalid/next'>x</a>", QUrl(QStringLiteral("http://test.invalid/failed"))));
    // The flag sits on the record of the current load, so it is set after the page has loaded.
    onEngine([&] { FrameRecords::instance().current(window->page()->mainFrame())->errorPage = true; });
    wrapper.clear();
    onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('l').click()")); });
    settle();
    EXPECT_EQ(wrapper.count(wcmd::NewWindow), 0);
}

TEST_F(LinkDispatcherTest, TheProxysDirectModeEnablesNoScriptOnPagesItDidNotServe)
{
    testsupport::TempDir logs;
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(logs.file("requests.jsonl"), std::string(BRISENDA_SOURCE_DIR) + "/tests/fixtures/hooks", { "--with", "hooks_behaviours" }));
    CWebView* window = open();
    settings->setValue(settingId("EnableJavaScript"), QStringLiteral("0"));
    settle();
    // The query asks the peer to send the vqm-data-mode header with value 0. The body is
    // percent-encoded because its markup holds characters with a meaning in a query.
    const QString address = QString::fromStdString(peer.url("/hk/page?h=vqm-data-mode:0&body=")) + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("<script>document.title='ran'</script><p>x</p>")));
    QString title = QStringLiteral("?");
    onEngine([&] {
        bool finished = false;
        auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
        window->loading().loadURL(address);
        serveEngineUntil([&] { return finished; });
        // The handler refers to a local variable, so it is disconnected before that goes out of
        // scope.
        QObject::disconnect(connection);
        title = window->page()->mainFrame()->title();
        const FrameRecord* record = FrameRecords::instance().current(window->page()->mainFrame());
        ASSERT_TRUE(record);
        // Proves that the header did reach the frame's record, so the script stayed off despite it
        // and not because it was missing.
        EXPECT_EQ(record->dataMode, QLatin1String("0"));
    });
    EXPECT_NE(title, QLatin1String("ran"));
}

// Counts the calls and releases nothing, so the checks depend on no real cache.
struct CountingCacheControl : IEngineCacheControl {
    int decoded = 0, now = 0, pages = 0;
    void pruneDecodedData() override { ++decoded; }
    void pruneNow() override { ++now; }
    void releasePageCache() override { ++pages; }
};

TEST_F(LinkDispatcherTest, LowMemoryReleasesCachesOnNavigationsAndLargeChunks)
{
    CountingCacheControl control;
    IEngineCacheControl* before = MemoryPressure::instance().cacheControl();
    const MemoryThresholds thresholds = MemoryPressure::instance().thresholds();
    MemoryPressure::instance().setCacheControl(&control);
    // With both thresholds at zero, the releases are expected whatever memory the machine has.
    MemoryPressure::instance().setThresholds({ 0, 0 });
    CWebView* window = open();
    ASSERT_TRUE(load(window, "<p>x</p>"));
    const int afterLoad = control.pages;
    // Only a lower bound, as one load may lead to more than one release.
    EXPECT_GE(afterLoad, 1);
    onEngine([&] {
        auto* hooks = static_cast<WebPageVq*>(window->page())->hooksOf<PageHooksVq>();
        ASSERT_NE(hooks, nullptr);
        const int start = control.pages;
        // Tries both sides of the limit: 2047 with true releases nothing, 2048 with false releases
        // nothing, and 2048 with true releases once.
        hooks->receivedData(2047, true);
        EXPECT_EQ(control.pages, start);
        hooks->receivedData(2048, false);
        EXPECT_EQ(control.pages, start);
        hooks->receivedData(2048, true);
        EXPECT_EQ(control.pages, start + 1);
        // Both counters match over the whole test, so each release of the page cache came with a
        // pruning of decoded data.
        EXPECT_EQ(control.decoded, control.pages);
    });
    MemoryPressure::instance().setThresholds(thresholds);
    // The process-wide object holds a pointer to the local control, so the former one is put back
    // before the test returns.
    MemoryPressure::instance().setCacheControl(before);
}

} // namespace
