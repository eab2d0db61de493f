#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/page/WebPageVq.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/IOCache.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "net/cookie/CookieCache.h"
#include "net/cookie/CookieEngineCommands.h"
#include "net/cookie/CookieRW.h"
#include "net/cookie/CookieStore.h"
#include "net/params/VqPageBusinessManager.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QUrlQuery>
#include <QWebFrame>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>

namespace {

// A fresh store on a fresh data root, as a new process has.
void freshStore()
{
    CookieStore::releaseStore();
    if (CookieCache::exists())
        CookieCache::instance().clear();
    CoreIOCache::instance().setDisabled(true);
    CoreIOCache::instance().setDisabled(false);
}

struct Page {
    WebPageVq page;
    bool finished = false;

    Page()
    {
        QObject::connect(&page, &QWebPage::loadFinished, [this](bool) { finished = true; });
    }
    bool load(const QUrl& url)
    {
        finished = false;
        page.mainFrame()->load(url);
        return transtest::serveUntil([this] { return finished; });
    }
    QString script(const QString& code) { return page.mainFrame()->evaluateJavaScript(code).toString(); }
    // The request headers a page of the peer's /echo shows.
    struct Echo {
        explicit Echo(const QString& text) : o(QJsonDocument::fromJson(text.toUtf8()).object()) { }
        QStringList values(const QString& name) const
        {
            QStringList values;
            for (const auto& h : o.value(QStringLiteral("headers")).toArray()) {
                if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
                    values << h.toArray().at(1).toString();
            }
            return values;
        }
        QJsonObject o;
    };
    // The request headers the peer's /echo saw, by name.
    QStringList echoed(const QString& name) { return Echo(page.mainFrame()->toPlainText()).values(name); }
};

QUrl setCookieUrl(const testsupport::PeerProcess& peer, const QStringList& cookies)
{
    QUrl url(QString::fromStdString(peer.url("/setcookie")));
    QUrlQuery query;
    for (const QString& c : cookies)
        query.addQueryItem(QStringLiteral("c"), QString::fromLatin1(QUrl::toPercentEncoding(c)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

class CookieEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(QString::fromStdString(m_root.path()));
        transtest::onEngineThread([] { freshStore(); });
        ASSERT_TRUE(m_peer.start(m_root.file("log.json"), m_root.path())) << m_peer.error();
    }
    void TearDown() override
    {
        transtest::onEngineThread([] { freshStore(); });
        setDataRoot(QString());
    }
    QUrl peerUrl(const char* path) const { return QUrl(QString::fromStdString(m_peer.url(path))); }

    testsupport::TempDir m_root;
    testsupport::HttpPeer m_peer;
};

TEST_F(CookieEngineTest, PeerCookiesReachRequestsAndScripts)
{
    transtest::onEngineThread([this] {
        Page p;
        ASSERT_TRUE(p.load(setCookieUrl(m_peer, { "keep=1; Max-Age=86400", "session=2", "hidden=3; HttpOnly", "tls=4; Secure" })));
        ASSERT_TRUE(p.load(peerUrl("/echo")));
        EXPECT_EQ(p.echoed(QStringLiteral("Cookie")), QStringList { "keep=1; session=2; hidden=3" });
        // The engine reads document.cookie through the page's jar.
        EXPECT_EQ(p.script(QStringLiteral("document.cookie")), QStringLiteral("keep=1; session=2"));

        // Script assignments reach the store and go out with the next request.
        p.script(QStringLiteral("document.cookie = 'js=5; path=/; max-age=86400'"));
        p.script(QStringLiteral("document.cookie = 'session=; expires=Thu, 01 Jan 1970 00:00:01 GMT'"));
        p.script(QStringLiteral("document.cookie = 'forged=6; HttpOnly'"));
        EXPECT_EQ(p.script(QStringLiteral("document.cookie")), QStringLiteral("keep=1; js=5"));
        ASSERT_TRUE(p.load(peerUrl("/echo")));
        EXPECT_EQ(p.echoed(QStringLiteral("Cookie")), QStringList { "keep=1; hidden=3; js=5" });
    });
}

// The second process of the test below: prints the Cookie text the store
// has for an address on a data root.
BRISENDA_TEST_HELPER(cookieText)
{
    const char* root = std::getenv("BRISENDA_COOKIE_ROOT");
    const char* url = std::getenv("BRISENDA_COOKIE_URL");
    if (!root || !url)
        return 2;
    setDataRoot(QString::fromLocal8Bit(root));
    transtest::onEngineThread([url] {
        QString text;
        CookieStore::instance().cookieHeaderForUrl(QUrl(QString::fromLocal8Bit(url)), text);
        printf("COOKIE[%s]\n", qPrintable(text));
        fflush(stdout);
    });
    return 0;
}

TEST_F(CookieEngineTest, ASecondProcessKeepsOnlyPersistentCookies)
{
    transtest::onEngineThread([this] {
        Page p;
        ASSERT_TRUE(p.load(setCookieUrl(m_peer, { "keep=1; Max-Age=86400", "session=2", "brief=3; max-age=600" })));
        // The main frame's load saved the changed domains on the next turns.
        ASSERT_TRUE(transtest::serveUntil([] { return !CookieStore::instance().rw().savePending(); }));
    });
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRISENDA_COOKIE_ROOT"), QString::fromStdString(m_root.path()));
    env.insert(QStringLiteral("BRISENDA_COOKIE_URL"), peerUrl("/echo").toString());
    second.setProcessEnvironment(env);
    second.start(QStringLiteral("/proc/self/exe"), { QStringLiteral("--helper=cookieText") });
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().contains("COOKIE[keep=1]"));
}

TEST_F(CookieEngineTest, TheClearCommandEmptiesTheFolder)
{
    registerCookieEngineCommands();
    transtest::onEngineThread([this] {
        Page p;
        ASSERT_TRUE(p.load(setCookieUrl(m_peer, { "keep=1; Max-Age=86400" })));
        ASSERT_TRUE(transtest::serveUntil([] { return !CookieStore::instance().rw().savePending(); }));
        ASSERT_FALSE(QDir(cookieDirectory()).isEmpty());
        EngineCommand command; // dispatched straight: no Command wrapper deletes it
        command.type = 26;
        EngineCommandQueue::instance().dispatch(&command);
        EXPECT_TRUE(QDir(cookieDirectory()).exists());
        EXPECT_TRUE(QDir(cookieDirectory()).isEmpty());
        ASSERT_TRUE(p.load(peerUrl("/echo")));
        EXPECT_TRUE(p.echoed(QStringLiteral("Cookie")).isEmpty());
    });
}

// Cookie values are bytes: what a server or a script set goes out as it came,
// and scripts read it as the engine reads the cookies of its own jar. The
// stock engine (its own network manager and jar) shows what that is.
TEST_F(CookieEngineTest, CookieBytesGoOutAsTheyCameAndReadAsTheEngineReadsThem)
{
    // The peer sends its header text as Latin-1: "\xe9" goes out as one byte,
    // "\xc3\xa9" as the two UTF-8 bytes of the same letter.
    const QUrl setting = setCookieUrl(m_peer, { QString::fromLatin1("latin=caf\xe9"), QString::fromLatin1("utf8=caf\xc3\xa9") });
    const QString assignment = QString::fromUtf8("document.cookie = 'js=\xc3\xbc'");
    transtest::onEngineThread([&] {
        Page ours;
        ASSERT_TRUE(ours.load(setting));
        ours.script(assignment);
        const QString ourText = ours.script(QStringLiteral("document.cookie"));
        ASSERT_TRUE(ours.load(peerUrl("/echo")));
        const QStringList ourSent = ours.echoed(QStringLiteral("Cookie"));

        QWebPage stock;
        bool finished = false;
        QObject::connect(&stock, &QWebPage::loadFinished, [&](bool) { finished = true; });
        stock.mainFrame()->load(setting);
        ASSERT_TRUE(transtest::serveUntil([&] { return finished; }));
        stock.mainFrame()->evaluateJavaScript(assignment);
        const QString stockText = stock.mainFrame()->evaluateJavaScript(QStringLiteral("document.cookie")).toString();
        finished = false;
        stock.mainFrame()->load(peerUrl("/echo"));
        ASSERT_TRUE(transtest::serveUntil([&] { return finished; }));
        Page::Echo stockEcho(stock.mainFrame()->toPlainText());

        EXPECT_EQ(ourText, stockText);
        EXPECT_EQ(ourText, QString::fromLatin1("latin=caf\xe9; utf8=caf\xc3\xa9; js=\xfc"));
        // The peer reads header bytes as Latin-1: these are the bytes sent.
        ASSERT_EQ(ourSent.size(), 1);
        EXPECT_EQ(ourSent.first().toLatin1(), QByteArray("latin=caf\xe9; utf8=caf\xc3\xa9; js=\xfc"));
        EXPECT_EQ(ourSent, stockEcho.values(QStringLiteral("Cookie")));
    });
}

// The maker's hosts, reached through the peer acting as an HTTP proxy.
TEST_F(CookieEngineTest, OwnHostsGetTheClientParameters)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(m_peer.port())));
    SystemDevice::instance().setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
    transtest::onEngineThread([] {
        VqPageBusinessManager::destroyInstance();
        Page p;
        ASSERT_TRUE(p.load(QUrl(QStringLiteral("http://m.brisenda.net/echo"))));
        const QString expected = VqPageBusinessManager::instance().vqcparaValue(false);
        EXPECT_EQ(p.echoed(QStringLiteral("Vqcpara")), QStringList { expected });
        EXPECT_EQ(p.echoed(QStringLiteral("Cookie")),
            QStringList { QStringLiteral("vqcpara=") + VqPageBusinessManager::instance().vqcparaValue(true) });
        ASSERT_TRUE(p.load(QUrl(QStringLiteral("http://www.example.com/echo"))));
        EXPECT_TRUE(p.echoed(QStringLiteral("Vqcpara")).isEmpty());
        EXPECT_TRUE(p.echoed(QStringLiteral("Cookie")).isEmpty());
        VqPageBusinessManager::destroyInstance();
    });
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    SystemDevice::instance().setBundlePath(QString());
}

} // namespace
