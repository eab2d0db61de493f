#include "engine/network/NetworkAccessManagerVq.h"
#include "foundation/languages/LanguageImpl.h"
#include "hooks/EngineHooks.h"
#include "net/cookie/CookieStore.h"
#include "net/ext/ExtTransactionQueue.h"
#include "net/ext/IExtRequestHost.h"
#include "port/window/CWebView.h"
#include "tests/hooks/HooksTestSupport.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QNetworkReply>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <mutex>

// Roads around the browser's defences, tried by hostile pages from the
// loopback peer in a real engine window with the engine hooks: what the
// page's tabs end up showing, which cookies exist afterwards, and what
// reaches the shell.
namespace {

using namespace porttest;

// The shell's side of "ext:" requests: records them, answers none.
class RecordingHost : public IExtRequestHost {
public:
    QString frameAddress(QObject* frame) override
    {
        auto* webFrame = qobject_cast<QWebFrame*>(frame);
        return webFrame ? QString::fromLatin1(webFrame->url().toEncoded()) : QString();
    }
    bool requestExtContent(QObject*, int, const QString&, const QString& address, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_addresses << address;
        return true;
    }
    QStringList addresses()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_addresses;
    }

private:
    std::mutex m_mutex;
    QStringList m_addresses;
};

class PageAttacks : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        hookstest::useBundleSettings();
        settings->init(); // the window's own: its command table too
        onEngine([this] {
            installEngineHooks();
            ExtTransactionQueue::instance().setHost(&host);
        });
        // A local page the attacker knows the path of (an accepted download).
        write(local, "secret.html", "<p>top secret</p>");
        secret = QUrl::fromLocalFile(QString::fromStdString(local.file("secret.html"))).toString();
        ASSERT_TRUE(peer.start(pages.file("log.json"), pages.path())) << peer.error();
        window = open();
    }
    void TearDown() override
    {
        onEngine([] { ExtTransactionQueue::instance().setHost(nullptr); });
        PortTest::TearDown();
        CSettingManager::destroyInstance();
    }

    static void write(const testsupport::TempDir& dir, const char* name, const QString& text)
    {
        QFile file(QString::fromStdString(dir.file(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QString at(const char* path) const { return QString::fromStdString(peer.url(path)); }
    // Serves a page from the peer into the window and lets it run for a
    // moment (its own loads, timers and new windows included).
    void attack(const char* name, const QString& markup)
    {
        write(pages, name, markup);
        onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(QUrl(at("/") + QLatin1String(name)));
            serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        settle();
    }
    // Serves the engine thread a while: what the page set off has happened.
    static void letItRun(const std::function<bool()>& done)
    {
        onEngine([&] { serveEngineUntil(done, 3000); });
        settle();
    }
    static QString textOf(CWebView* w)
    {
        QString text;
        onEngine([&] { text = w->page()->mainFrame()->toPlainText() + QLatin1Char(' ') + w->page()->mainFrame()->url().toString(); });
        return text;
    }

    testsupport::TempDir pages, local;
    testsupport::HttpPeer peer;
    RecordingHost host;
    QString secret;
    CWebView* window = nullptr;
};

TEST_F(PageAttacks, AJumpLinkIsJudgedAsThePagesOwnLink)
{
    const QString jump = CSettingManager::existingInstance()->bundleValue(QStringLiteral("Port"), QStringLiteral("JumpServicePrefix"));
    ASSERT_FALSE(jump.isEmpty());
    write(pages, "landing.html", QStringLiteral("<p>landed</p>"));
    const struct {
        QString target;
        const char* shows;
    } rows[] = {
        { secret, "hostile" },              // a local file: the page could not link it itself
        { at("/landing.html"), "landed" },  // the web: the jump goes on as before
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target.toStdString());
        attack("jump.html", QStringLiteral("<p>hostile</p><a id=l href='%1%2'>go</a>"
                                           "<script>document.getElementById('l').click()</script>")
                                .arg(jump, QString::fromLatin1(QUrl::toPercentEncoding(row.target))));
        letItRun([&] { return window->page()->mainFrame()->toPlainText().contains(QLatin1String("landed")); });
        const QString shown = textOf(window);
        EXPECT_TRUE(shown.contains(QLatin1String(row.shows))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String("secret"))) << shown.toStdString();
    }
}

// A blank window a web page opened is that page's: neither a form aimed at
// it nor its cookie and command roads have the powers of an internal page.
TEST_F(PageAttacks, ABlankWindowHasItsOpenersPowers)
{
    FakeWrapper other;
    CWebView* made = nullptr;
    wrapper.answer(wcmd::NewWindow, [&](ShellCommand& record) {
        made = open(&other);
        static_cast<NewWindowRequest*>(record.payload)->result = made;
    });
    const QString victim = QStringLiteral("http://victim.example.org/");
    attack("blank.html", QStringLiteral(
        "<form id=read target=w action='ext:a:%1'></form>"
        "<form id=cookie target=w method=post action='ext:vq_dw:%2|x|sid=planted|y'></form>"
        "<form id=quit target=w action='ext:quit'></form>"
        "<script>window.open('', 'w');"
        "document.getElementById('read').submit();</script>").arg(secret, victim));
    ASSERT_NE(made, nullptr);
    letItRun([&] { return textOf(made).contains(QLatin1String("secret")); });
    EXPECT_FALSE(textOf(made).contains(QLatin1String("secret"))) << textOf(made).toStdString();

    for (const char* form : { "cookie", "quit" }) {
        onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('%1').submit()").arg(QLatin1String(form))); });
        letItRun([&] { return host.addresses().size() > 0; });
    }
    QString cookies;
    onEngine([&] { CookieStore::instance().cookieHeaderForUrl(QUrl(victim), cookies); });
    EXPECT_FALSE(cookies.contains(QLatin1String("planted"))) << cookies.toStdString();
    EXPECT_TRUE(host.addresses().filter(QStringLiteral("quit"), Qt::CaseInsensitive).isEmpty())
        << host.addresses().join(QLatin1Char(' ')).toStdString();
    close(made);
}

// A form adds "?" and its fields to a command: the command is still refused
// to a web page, whatever follows its name.
TEST_F(PageAttacks, ACommandWithAQueryIsStillTheCommand)
{
    QStringList asked;
    onEngine([&] {
        QObject::connect(static_cast<WebPageVq*>(window->page())->networkManager(), &QNetworkAccessManager::finished,
            [&](QNetworkReply* reply) { asked << reply->url().toString(); });
    });
    for (const char* action : { "ext:quit", "EXT:Quit#x", "ext:quit/x" }) {
        SCOPED_TRACE(action);
        attack("form.html", QStringLiteral("<p>hostile</p><form action='%1'><input name=x value=1></form>"
                                           "<script>document.forms[0].submit()</script>").arg(QLatin1String(action)));
        letItRun([&] { return !textOf(window).contains(QLatin1String("hostile")); });
        EXPECT_TRUE(textOf(window).contains(QLatin1String("hostile"))) << "the page stays: nothing was asked for";
    }
    EXPECT_TRUE(host.addresses().isEmpty()) << host.addresses().join(QLatin1Char(' ')).toStdString();
    onEngine([&] { EXPECT_TRUE(asked.filter(QStringLiteral("quit"), Qt::CaseInsensitive).isEmpty()) << asked.join(' ').toStdString(); });
}

} // namespace
