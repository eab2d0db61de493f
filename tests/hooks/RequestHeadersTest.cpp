/*
 * Checks which fields RequestHeaders puts on an engine request, depending on the request's role,
 * its scheme and the proxy mode. One test loads a page from the peer and compares two records of
 * the same run: the peer's log of what arrived and the role log of what the rewriters were given.
 * The others call apply or acceptString directly. RequestHeaders is called on the engine thread,
 * and its accept string is kept between calls, so the tests that depend on it reset it first.
 */
#include "foundation/settings/CSettingManager.h"
#include "hooks/RequestHeaders.h"
#include "tests/hooks/HooksTestSupport.h"
#include <QWebSettings>

// The fields every engine request carries, as the peer saw them.
namespace {

using namespace hookstest;

const char kPartAccept[] = "application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5";

class RequestHeadersTest : public HooksPeerTest { };

TEST_F(RequestHeadersTest, OnePageGivesEachRequestItsRoleAndFields)
{
    // Declared outside the engine-thread call because the rows below still read it after the page
    // has been destroyed.
    RoleLog roles;
    transtest::onEngineThread([&] {
        // An accept string built earlier would be kept, mark included, and would not equal
        // kPartAccept.
        RequestHeaders::resetAcceptString();
        Page run;
        // The document itself comes gzip-encoded and must be inflated.
        ASSERT_TRUE(run.load(url("/hk/gzip?file=roles.html")));
        // The page sends requests from its own scripts, so the log is complete only once the title
        // says "done".
        ASSERT_TRUE(transtest::serveUntil([&] { return run.frame()->title() == QLatin1String("done"); }));
        EXPECT_EQ(run.eval("window.js").toInt(), 1);
    });
    // An empty ajax list means that the field must be absent. A value such as "1, x" is one field
    // with a joined value, not two fields.
    const struct {
        const char* path;
        RequestRole role;
        bool partAccept;
        QStringList ajax;
        // A redirect and a synchronous answer never reach the rewriters: the
        // peer's log shows their roles.
        bool rewritten = true;
    } rows[] = {
        { "/hk/gzip?file=roles.html", RequestRole::Document, true, {} },
        { "/hk/moved", RequestRole::Document, true, {}, false },
        { "/hk/page?body=sub", RequestRole::Document, true, {} },
        { "/hk/icon", RequestRole::Other, false, {} },
        { "/hk/page?type=text/css", RequestRole::StyleSheet, false, {} },
        { "/hk/page?type=application/javascript", RequestRole::Other, false, {} },
        { "/hk/page?body=async", RequestRole::Xhr, false, { "1, x" } },
        { "/hk/page?body=sync", RequestRole::Xhr, false, { "1" }, false },
        { "/hk/page?body=html", RequestRole::Xhr, false, { "1" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const QList<Logged> seen = loggedAt(QLatin1String(row.path));
        // Asserted, not just expected, because at(0) below needs an entry. It also catches a
        // request that was sent twice.
        ASSERT_EQ(seen.size(), 1);
        const Logged& l = seen.at(0);
        EXPECT_EQ(l.headerValues("Accept-Encoding"), QStringList { "gzip" });
        EXPECT_EQ(l.headerValues("Connection"), QStringList { "keep-alive" });
        EXPECT_EQ(l.headerValues("Accept-Language"), QStringList { "zh-CN" });
        // contains() on a string list compares whole entries, so rows with false pass with
        // whatever other Accept value was sent.
        EXPECT_EQ(l.headerValues("Accept").contains(QLatin1String(kPartAccept)), row.partAccept);
        EXPECT_EQ(l.headerValues("isAjaxRequest"), row.ajax);
        bool found = false;
        for (auto it = roles.roles.constBegin(); it != roles.roles.constEnd(); ++it) {
            // A prefix match: each logged address that begins with the row's path must have the
            // row's role.
            if (it.key().startsWith(QLatin1String(row.path))) {
                found = true;
                EXPECT_EQ(int(it.value()), int(row.role));
            }
        }
        // Works both ways: the redirect and the synchronous request must be missing from the role
        // log, and the other rows must be in it.
        EXPECT_EQ(found, row.rewritten);
    }
}

// The role is Document and the proxy flag is on, so the empty header list shows that the address
// alone keeps the fields away.
TEST_F(RequestHeadersTest, NonWebAddressesGetNoFields)
{
    transtest::onEngineThread([&] {
        QNetworkRequest request(QUrl(QStringLiteral("file:///tmp/x.html")));
        RequestRoleInfo document;
        document.role = RequestRole::Document;
        RequestHeaders::apply(document, request, true);
        EXPECT_TRUE(request.rawHeaderList().isEmpty());
        QNetworkRequest ext(QUrl(QStringLiteral("ext:lp:lp_navi")));
        RequestHeaders::apply(document, ext, true);
        EXPECT_TRUE(ext.rawHeaderList().isEmpty());
    });
}

TEST_F(RequestHeadersTest, ProxyModeMarksScriptsOnly)
{
    transtest::onEngineThread([&] {
        RequestRoleInfo other;
        const struct {
            const char* url;
            const char* accept;
            bool proxy;
            bool marked;
        } rows[] = {
            { "http://h/a.js", "*/*", true, true },
            { "http://h/a.JS", "*/*", true, true },
            { "http://h/a.js", "*/*", false, false },
            { "http://h/a.png", "*/*", true, false },
            { "http://h/a.js", "text/css,*/*;q=0.1", true, false },
        };
        for (const auto& row : rows) {
            QNetworkRequest request { QUrl(QLatin1String(row.url)) };
            request.setRawHeader("Accept", row.accept);
            RequestHeaders::apply(other, request, row.proxy);
            EXPECT_EQ(request.rawHeader("isAjaxRequest") == "1", row.marked) << row.url << row.proxy;
        }
    });
}

// The string is built on the first acceptString call after a reset and then kept. With the mark
// "mark" set before that call it becomes kPartAccept followed by ",mark/" and the pfid; changing
// the mark to "other" without a reset leaves it as it was.
TEST_F(RequestHeadersTest, AcceptTakesTheMarkSetBeforeTheFirstLoadAndIsNeverRebuilt)
{
    CSettingManager* settings = CSettingManager::instance();
    transtest::onEngineThread([] { RequestHeaders::resetAcceptString(); });
    QString plain, marked, later;
    // The reset after reading drops the unmarked string, so the next call builds a new one and can
    // take the mark.
    transtest::onEngineThread([&] { plain = RequestHeaders::acceptString(); RequestHeaders::resetAcceptString(); });
    settings->updateNetwork([](NetworkSettings& n) { n.acceptMark = QStringLiteral("mark"); });
    transtest::onEngineThread([&] {
        marked = RequestHeaders::acceptString();
    });
    settings->updateNetwork([](NetworkSettings& n) { n.acceptMark = QStringLiteral("other"); });
    transtest::onEngineThread([&] {
        later = RequestHeaders::acceptString();
        // Leaves no marked string behind for tests that expect the plain one.
        RequestHeaders::resetAcceptString();
    });
    // Copied before destroyInstance, after which the settings pointer must not be used.
    const QString pf = settings->snapshot()->identity.pfid;
    CSettingManager::destroyInstance();
    EXPECT_EQ(plain, QLatin1String(kPartAccept));
    EXPECT_EQ(marked, QLatin1String(kPartAccept) + QStringLiteral(",mark/") + pf);
    EXPECT_EQ(later, marked);
}

} // namespace
