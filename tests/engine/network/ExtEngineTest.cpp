/*
 * Loads ext: addresses in real pages while a Shell object plays the other side of the transaction
 * queue, both as local page store and as request host. An address found in the store is answered
 * from it; an unknown one is handed over with an id, and the load stays open until an answer with
 * that id is dispatched or the time runs out. Tests therefore wait for the hand-over first, answer
 * with its id, and then wait for the page to finish. The fixture connects the Shell to the shared
 * queue before each test and disconnects it afterwards, on the engine thread.
 */
#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/page/FrameRecord.h"
#include "engine/page/WebPageVq.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "net/ext/ExtEngineCommands.h"
#include "net/ext/ExtTransactionQueue.h"
#include "net/ext/IExtRequestHost.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include <QBuffer>
#include <QImage>
#include <QNetworkReply>
#include <QWebFrame>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One recorded call of requestExtContent. The id is what ties a later answer to the waiting
// request, so tests pass it back unchanged.
struct HandOver {
    int kind;
    QString frameAddress, address;
    int id;
};

// The shell and the local page store as the engine side sees them: window
// command 41 is recorded here, the answer goes back as engine command 65.
class Shell : public IExtRequestHost, public ILocalPageSource {
public:
    QString frameAddress(QObject* frame) override
    {
        // The cast gives null for an object that is no QWebFrame, and the address is then empty.
        auto* webFrame = qobject_cast<QWebFrame*>(frame);
        return webFrame ? webFrame->url().toString() : QString();
    }
    bool requestExtContent(QObject* frame, int kind, const QString& frameAddress, const QString& address, int id) override
    {
        EXPECT_NE(qobject_cast<QWebFrame*>(frame), nullptr);
        handOvers.push_back({ kind, frameAddress, address, id });
        // True accepts the hand-over. The content comes later through answer(), and until then the
        // page keeps loading.
        return true;
    }
    // An address not in the map gives an empty array, and the request then moves on to
    // requestExtContent.
    QByteArray page(const QString&, const QString& address, bool) override { return pages.value(address); }

    static void answer(const QByteArray& data, const QString& location, int code, int id)
    {
        // Dispatched straight, not sent: no Command wrapper deletes the record.
        EngineCommand command;
        command.type = kExtAnswerCommand;
        command.payload = Payload::of(ExtAnswerPayload { data, location, code, id });
        // The command lives on this stack frame, so its handler has to be done with it when
        // dispatch() returns. Callers are already on the engine thread.
        EngineCommandQueue::instance().dispatch(&command);
    }

    std::vector<HandOver> handOvers;
    QHash<QString, QByteArray> pages;
};

QByteArray png()
{
    // The size of 4 is what the image test reads back as naturalWidth; change both together.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A page with a record of its loads. Both lists get one entry for each finished request,
// subresources included, so comparing them with a one-element list also proves that no other
// request finished.
struct Page {
    WebPageVq page;
    bool finished = false;
    QStringList contentTypes;
    QList<int> statuses;

    Page()
    {
        // The success flag is dropped: finished means only that the load ended, which the 404 test
        // relies on.
        QObject::connect(&page, &QWebPage::loadFinished, [this](bool) { finished = true; });
        QObject::connect(page.networkManager(), &QNetworkAccessManager::finished, [this](QNetworkReply* reply) {
            contentTypes << reply->header(QNetworkRequest::ContentTypeHeader).toString();
            statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        });
    }
    void load(const QString& url)
    {
        // Cleared before the load starts; otherwise waitLoaded() would return at once on the
        // result of an earlier load.
        finished = false;
        page.mainFrame()->load(QUrl(url));
    }
    bool waitLoaded() { return transtest::serveUntil([this] { return finished; }); }
};

class ExtEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The answer command needs its handler before any test dispatches one.
        registerExtEngineCommands();
        transtest::onEngineThread([this] {
            ExtTransactionQueue::instance().setHost(&m_shell);
            ExtTransactionQueue::instance().setLocalPages(&m_shell);
        });
    }
    void TearDown() override
    {
        transtest::onEngineThread([] {
            // Pending work runs out while the Shell is still connected. Only then are the pointers
            // cleared, which has to happen before m_shell is destroyed, as the queue outlives the
            // fixture.
            transtest::serveTurns();
            ExtTransactionQueue::instance().setHost(nullptr);
            ExtTransactionQueue::instance().setLocalPages(nullptr);
        });
        // Done after every test, so an ASSERT that leaves the timeout test early cannot leave the
        // test clock on for later ones.
        platform::Clock::useRealClock();
    }
    Shell m_shell;
};

TEST_F(ExtEngineTest, LocalImagesAreServedAsPng)
{
    transtest::onEngineThread([this] {
        m_shell.pages.insert(QStringLiteral("ext:localimg:x"), png());
        Page p;
        // The HTML is handed in directly and makes no request of its own, so the picture's content
        // type is the only entry expected.
        p.page.mainFrame()->setHtml(QStringLiteral("<img id=i src='ext:localimg:x'>"), QUrl(QStringLiteral("ext:lp:home")));
        ASSERT_TRUE(p.waitLoaded());
        EXPECT_EQ(p.contentTypes, QStringList { "image/png" });
        EXPECT_EQ(p.page.mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('i').naturalWidth")).toInt(), 4);
        EXPECT_TRUE(m_shell.handOvers.empty());
    });
}

TEST_F(ExtEngineTest, OnlyPagesTheStoreServesAreMarkedLocal)
{
    transtest::onEngineThread([this] {
        m_shell.pages.insert(QStringLiteral("ext:lp:home"), QByteArray("<p>home</p>"));
        Page stored;
        stored.load(QStringLiteral("ext:lp:home"));
        ASSERT_TRUE(stored.waitLoaded());
        // The mark follows where the content came from, not the scheme: the second page below also
        // has an ext: address, but the shell answered it and it stays unmarked.
        const FrameRecord* record = FrameRecords::instance().current(stored.page.mainFrame());
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->has(FrameRecord::LocalPage));

        Page answered;
        answered.load(QStringLiteral("ext:unknown:other"));
        // The id exists only once the request was handed over, so answering has to wait for this.
        ASSERT_TRUE(transtest::serveUntil([this] { return !m_shell.handOvers.empty(); }));
        Shell::answer(QByteArray("<p>shell</p>"), QString(), 200, m_shell.handOvers.front().id);
        ASSERT_TRUE(answered.waitLoaded());
        record = FrameRecords::instance().current(answered.page.mainFrame());
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->has(FrameRecord::LocalPage));
    });
}

TEST_F(ExtEngineTest, UnknownAddressesGoToTheShellAndItsAnswerRenders)
{
    transtest::onEngineThread([this] {
        Page p;
        p.load(QStringLiteral("ext:unknown:page"));
        ASSERT_TRUE(transtest::serveUntil([this] { return !m_shell.handOvers.empty(); }));
        const HandOver h = m_shell.handOvers.front();
        EXPECT_EQ(h.kind, 1);
        EXPECT_EQ(h.address, QStringLiteral("ext:unknown:page"));
        // These turns give the load a chance to end too early; it must still be open before the
        // answer is sent.
        transtest::serveTurns();
        EXPECT_FALSE(p.finished);
        Shell::answer(QByteArray("<html><body>shell answer</body></html>"), QString(), 200, h.id);
        ASSERT_TRUE(p.waitLoaded());
        EXPECT_EQ(p.page.mainFrame()->toPlainText().trimmed(), QStringLiteral("shell answer"));
    });
}

TEST_F(ExtEngineTest, ARedirectAnswerServesTheSavedContentForItsLocation)
{
    transtest::onEngineThread([this] {
        Page p;
        p.load(QStringLiteral("ext:unknown:moved"));
        ASSERT_TRUE(transtest::serveUntil([this] { return !m_shell.handOvers.empty(); }));
        // The answer carries content as well as a location and a 302. The content is used at once,
        // with status 200, and the location is not requested.
        Shell::answer(QByteArray("<html><body>saved content</body></html>"), QStringLiteral("http://127.0.0.1:9/saved"), 302,
            m_shell.handOvers.front().id);
        ASSERT_TRUE(p.waitLoaded());
        // The engine follows redirects of http loads only: the content shows
        // under the ext address.
        EXPECT_EQ(p.statuses, QList<int> { 200 });
        EXPECT_EQ(p.page.mainFrame()->toPlainText().trimmed(), QStringLiteral("saved content"));
    });
}

TEST_F(ExtEngineTest, NoAnswerGivesAnEmpty404AfterTenSeconds)
{
    // Switched before the load begins, so the whole waiting time is measured on the clock that the
    // test moves.
    platform::Clock::useTestClock();
    transtest::onEngineThread([this] {
        Page p;
        p.load(QStringLiteral("ext:unknown:silent"));
        ASSERT_TRUE(transtest::serveUntil([this] { return !m_shell.handOvers.empty(); }));
        // 9.9 seconds must leave the load open, and the further 0.1 reaches the limit of ten,
        // which pins the timeout from both sides.
        platform::Clock::advance(9.9);
        transtest::serveTurns();
        EXPECT_FALSE(p.finished);
        platform::Clock::advance(0.1);
        ASSERT_TRUE(p.waitLoaded());
        EXPECT_EQ(p.statuses, QList<int> { 404 });
        EXPECT_TRUE(p.page.mainFrame()->toPlainText().trimmed().isEmpty());
        // The late answer changes nothing.
        Shell::answer(QByteArray("<p>late</p>"), QString(), 200, m_shell.handOvers.front().id);
        // By now the request with this id has ended; the turns let any effect of the answer reach
        // the page before its text is checked again.
        transtest::serveTurns();
        EXPECT_TRUE(p.page.mainFrame()->toPlainText().trimmed().isEmpty());
    });
}

} // namespace
