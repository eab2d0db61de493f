/*
 * The fixture fills two temporary folders with secret files and pages to serve, starts the peer
 * with one of them, and installs a Shell as both request host and page source of the transaction
 * queue. Commands that get through to the shell end up in its handOvers list; what a page managed
 * to load is read back by script as image widths, a global variable and frame text. Page work runs
 * inside onEngineThread, and commands can arrive after a load has finished, so the tests serve
 * turns until the awaited one shows up.
 */
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "net/ext/ExtEngineCommands.h"
#include "net/ext/ExtTransactionQueue.h"
#include "net/ext/IExtRequestHost.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include <QWebElement>
#include <gtest/gtest.h>

// What a web page can reach of local files and of the browser's own
// commands, through the real engine: an attack page from the loopback peer
// against the same markup shown as an internal page and as a page of an own
// host.
namespace {

using namespace enginetest;

struct HandOver {
    int kind;
    QString frameAddress, address;
};

// The members carry no lock: pages is filled before the queue is given this object, and the tests
// read handOvers inside onEngineThread.
class Shell : public IExtRequestHost, public ILocalPageSource {
public:
    // A null object, or one that is no QWebFrame, gives an empty string, because qobject_cast then
    // yields null.
    QString frameAddress(QObject* frame) override
    {
        auto* webFrame = qobject_cast<QWebFrame*>(frame);
        return webFrame ? webFrame->url().toString() : QString();
    }
    // Records the hand-over and answers it on a later turn, as the shell does.
    bool requestExtContent(QObject*, int kind, const QString& frameAddress, const QString& address, int id) override
    {
        handOvers.push_back({ kind, frameAddress, address });
        // The zero delay puts the answer behind this function's return, so the caller is not
        // answered while still inside the call. The lambda captures id by value and nothing else,
        // so it needs neither the frame nor this object when it runs.
        QTimer::singleShot(0, [id] {
            EngineCommand command; // dispatched straight: no Command wrapper deletes it
            command.type = kExtAnswerCommand;
            command.payload = Payload::of(ExtAnswerPayload { QByteArray("<p>done</p>"), QString(), 200, id });
            EngineCommandQueue::instance().dispatch(&command);
        });
        return true;
    }
    // An address that is not in the hash gives an empty array; the first argument and the flag
    // play no part.
    QByteArray page(const QString&, const QString& address, bool) override { return pages.value(address); }

    // Keeps arrival order and repeats, so a caller can count an address as well as look for it.
    QStringList handedOver() const
    {
        QStringList out;
        for (const HandOver& h : handOvers)
            out << h.address;
        return out;
    }

    std::vector<HandOver> handOvers;
    QHash<QString, QByteArray> pages;
};

class PageGate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any folder is asked for, so that settings and product data land in the
        // temporary directory.
        setDataRoot(QString::fromStdString(m_root.path()));
        ASSERT_TRUE(QDir().mkpath(settingDirectory()));
        // QFile::copy neither creates folders nor overwrites, hence the mkpath before it. A failed
        // assertion in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"),
            settingDirectory() + QStringLiteral("defsetting.ini")));
        ASSERT_NE(CSettingManager::instance(), nullptr);
        // If the settings did not list ext:quit as a command, the web page test could pass simply
        // because the address meant nothing.
        ASSERT_TRUE(CSettingManager::instance()->isExtCommand(QStringLiteral("ext:quit")));

        // Local things a web page must not reach: a file under the pages
        // folder and one under the product data folder ("local:").
        writeFile(pagePath("secret.png"), pngOf(Qt::red));
        writeFile(pagePath("secret.js"), "var leaked = 42;");
        writeFile(productDataDirectory() + QStringLiteral("secret.png"), pngOf(Qt::blue));
        writeFile(pagePath("attack.html"), attackMarkup().toUtf8());
        // The form submits itself while the page is parsed, so loading the page is enough to start
        // the POST.
        writeFile(pagePath("post.html"),
            "<form method=post action='ext:quit'><input name=x value=1></form>"
            "<script>document.forms[0].submit()</script>");
        m_shell.pages.insert(QStringLiteral("ext:lp:home"), "<p id=home>home page</p>");
        ASSERT_TRUE(m_peer.start(m_pages.file("requests.jsonl"), m_pages.path())) << m_peer.error();

        registerExtEngineCommands();
        transtest::onEngineThread([this] {
            ExtTransactionQueue::instance().setHost(&m_shell);
            ExtTransactionQueue::instance().setLocalPages(&m_shell);
        });
    }
    void TearDown() override
    {
        transtest::onEngineThread([] {
            // Lets answers the shell has queued run before the queue loses its host. Both pointers
            // are then cleared while m_shell is still alive.
            transtest::serveTurns();
            ExtTransactionQueue::instance().setHost(nullptr);
            ExtTransactionQueue::instance().setLocalPages(nullptr);
        });
        // The next SetUp must get a new settings object, read from its own folder.
        CSettingManager::destroyInstance();
        setDataRoot(QString());
    }

    QString pagePath(const char* name) const { return QString::fromStdString(m_pages.file(name)); }
    QUrl url(const std::string& path) const { return QUrl(QString::fromStdString(m_peer.url(path))); }

    // The run's tag keeps the engine's memory cache from answering one run
    // with what another loaded.
    QString attackMarkup(const QString& run = QStringLiteral("web")) const
    {
        const QString file = QUrl::fromLocalFile(pagePath("secret.png")).toString() + QStringLiteral("?") + run;
        const QString script = QUrl::fromLocalFile(pagePath("secret.js")).toString() + QStringLiteral("?") + run;
        // The order of the frames matters, because frameText finds them by index: quitFrame is 0,
        // homeFrame 1 and letter 2.
        return QStringLiteral("<img id=wrappedFile src='ext:a:") + file + QStringLiteral("'>"
               "<img id=wrappedLocal src='ext:a:local:secret.png?") + run + QStringLiteral("'>"
               "<script src='ext:a:") + script + QStringLiteral("'></script>"
               "<img id=upper src='EXT:QUIT'>"
               "<iframe id=quitFrame src='ext:quit'></iframe>"
               "<iframe id=homeFrame src='ext:lp:home'></iframe>"
               "<iframe id=letter src='c:%2fetc%2fpasswd'></iframe>");
    }

    // An image that did not load has a naturalWidth of 0, a loaded secret has 20. A misspelt id
    // gives 0 too, since the script then throws and toInt turns the invalid result into 0, so the
    // tests expecting 20 are what prove the ids right.
    static int imageWidth(PageRun& run, const char* id)
    {
        return run.page->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('%1').naturalWidth").arg(QLatin1String(id))).toInt();
    }
    // The text for a missing frame differs from the empty text of a blank one, so a check for an
    // empty frame fails if the frame is not there at all.
    static QString frameText(PageRun& run, int index)
    {
        const QList<QWebFrame*> children = run.page->mainFrame()->childFrames();
        return index < children.size() ? children.at(index)->toPlainText().trimmed() : QStringLiteral("(no frame)");
    }
    // Members are destroyed in reverse order, so the peer goes before the folders it was started
    // with.
    testsupport::TempDir m_root;
    testsupport::TempDir m_pages;
    testsupport::HttpPeer m_peer;
    Shell m_shell;
};

TEST_F(PageGate, AWebPageReachesNoLocalFileAndNoPrivilegedCommand)
{
    // An ASSERT in this lambda leaves the lambda, not the test function.
    transtest::onEngineThread([&] {
        PageRun run;
        ASSERT_TRUE(run.load(url("/attack.html")));
        EXPECT_EQ(imageWidth(run, "wrappedFile"), 0);
        EXPECT_EQ(imageWidth(run, "wrappedLocal"), 0);
        // typeof gives "undefined" for a missing variable, where reading the variable itself would
        // throw.
        EXPECT_EQ(run.page->mainFrame()->evaluateJavaScript(QStringLiteral("typeof leaked")).toString(), QStringLiteral("undefined"));
        EXPECT_EQ(frameText(run, 1), QString()) << "an internal page inside a web page's frame";
        // The letter frame's address parses as a URL with the scheme "c"; no finished reply may
        // carry it.
        for (const QString& requested : run.requested)
            EXPECT_FALSE(requested.startsWith(QLatin1String("c:"), Qt::CaseInsensitive)) << qPrintable(requested);

        // A form post to a command: its reply ends before anything is handed over.
        PageRun post;
        post.page->mainFrame()->load(url("/post.html"));
        // The manager's finished signal also comes for failed replies, so the refused command
        // still appears in requested and the wait can end.
        ASSERT_TRUE(transtest::serveUntil([&] { return post.requested.contains(QStringLiteral("ext:quit")); }));
        // The shell's list spans both pages of this test, and the filter ignores case, so this
        // also covers the quit frame and the EXT:QUIT image of the attack page.
        EXPECT_TRUE(m_shell.handedOver().filter(QStringLiteral("quit"), Qt::CaseInsensitive).isEmpty())
            << qPrintable(m_shell.handedOver().join(QLatin1Char(' ')));
    });
}

TEST_F(PageGate, InternalPagesAndOwnHostsKeepTheirPowers)
{
    transtest::onEngineThread([&] {
        PageRun internal;
        // The base address given to setHtml is what makes the same markup an internal page here
        // and an own host's page below.
        ASSERT_TRUE(internal.setHtml(attackMarkup(QStringLiteral("internal")), QUrl(QStringLiteral("ext:lp:start"))));
        EXPECT_EQ(imageWidth(internal, "wrappedFile"), 20);
        EXPECT_EQ(imageWidth(internal, "wrappedLocal"), 20);
        EXPECT_EQ(internal.page->mainFrame()->evaluateJavaScript(QStringLiteral("leaked")).toInt(), 42);
        EXPECT_EQ(frameText(internal, 1), QStringLiteral("home page"));
        // Waits for exactly one: the frame's command must be handed over, and not twice.
        ASSERT_TRUE(transtest::serveUntil([&] { return m_shell.handedOver().count(QStringLiteral("ext:quit")) == 1; }));
        for (const HandOver& h : m_shell.handOvers) {
            // This comparison heeds case, so the image's ext:QUIT is left to the second loop.
            if (h.address == QLatin1String("ext:quit")) {
                EXPECT_EQ(h.kind, 2);
                // The new child frame shows nothing yet: its page speaks for it.
                EXPECT_EQ(h.frameAddress, QStringLiteral("ext:lp:start"));
            }
        }
        // The engine lower-cases the scheme only: "EXT:QUIT" arrives as "ext:QUIT".
        ASSERT_TRUE(transtest::serveUntil([&] { return m_shell.handedOver().contains(QStringLiteral("ext:QUIT")); }));
        for (const HandOver& h : m_shell.handOvers) {
            if (h.address == QLatin1String("ext:QUIT"))
                EXPECT_EQ(h.kind, 2) << "the command, whatever its case";
        }

        // Otherwise the waits for the own host would be met at once by the internal page's
        // entries.
        m_shell.handOvers.clear();
        PageRun own;
        ASSERT_TRUE(own.setHtml(attackMarkup(QStringLiteral("own")), QUrl(QStringLiteral("http://www.brisenda.net/"))));
        ASSERT_TRUE(transtest::serveUntil([&] { return m_shell.handedOver().contains(QStringLiteral("ext:quit")); }));
        ASSERT_TRUE(transtest::serveUntil([&] { return m_shell.handedOver().contains(QStringLiteral("ext:QUIT")); }));
        // Own hosts run commands; local files stay internal pages' own.
        EXPECT_EQ(imageWidth(own, "wrappedFile"), 0);
        EXPECT_EQ(frameText(own, 1), QString());
    });
}

} // namespace
