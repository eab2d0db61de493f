/*
 * Drives ext: loads from start to end on the engine thread, with a fake in place of the shell and
 * of the local page source. ExtLoad starts a ResourceHandle for a frame, the transaction queue
 * either serves a local page or hands the address to FakeHost, and the test plays the shell by
 * passing the recorded id to complete(). Client writes each callback down as text, so a test
 * compares the whole sequence of events. Loads progress in engine turns, which the tests run
 * through serveTurns or serveUntil, and the timeout follows the test clock.
 */
#include "foundation/settings/CSettingManager.h"
#include "foundation/files/AppFolders.h"
#include "net/cookie/CookieStore.h"
#include "net/ext/ExtTransaction.h"
#include "net/ext/ExtTransactionQueue.h"
#include "net/ext/IExtRequestHost.h"
#include "net/transaction/DataLoadHandler.h"
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/ResourceHandle.h"
#include "platform/core/Clock.h"
#include "tests/net/cookie/CookieTestSupport.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include <QDir>
#include <QUrl>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The shell side: hand-overs are recorded as window command 41 would carry them.
struct HandOver {
    // In these tests 1 goes with an unknown address and 2 with a command or a download.
    int kind;
    QString frameAddress, address;
    int id;
};

// One object plays both roles, and the fixture registers it with the queue once as host and once
// as page source.
class FakeHost : public IExtRequestHost, public ILocalPageSource {
public:
    // Reads back the object name that ExtLoad::start gave the frame. Without a frame the address
    // is a null string.
    QString frameAddress(QObject* frame) override { return frame ? frame->objectName() : QString(); }
    bool requestExtContent(QObject*, int kind, const QString& frameAddress, const QString& address, int id) override
    {
        // Returning true accepts the request without answering it. The load then waits until the
        // test calls complete() with the recorded id, or until it times out.
        handOvers.push_back({ kind, frameAddress, address, id });
        return true;
    }
    QByteArray page(const QString&, const QString& address, bool raw) override
    {
        EXPECT_FALSE(raw);
        // An address that was not inserted yields an empty array.
        return pages.value(address);
    }
    std::vector<HandOver> handOvers;
    QHash<QString, QByteArray> pages;
};

// Every callback leaves a line in events, so a surplus or misplaced call breaks a list comparison.
// ended is set by finish as well as by failure, which lets serveUntil stop for either outcome.
class Client : public ResourceHandleClient {
public:
    void willSendRequest(ResourceHandle*, ResourceRequest& r, const ResourceResponse& response) override
    {
        // The event is recorded before the hook runs, so it remains in the list even when the hook
        // cancels the load.
        events << QStringLiteral("redirect %1 %2").arg(r.urlText()).arg(response.httpStatusCode());
        if (onRedirect)
            onRedirect();
    }
    void didReceiveResponse(ResourceHandle*, const ResourceResponse& r) override
    {
        // An empty encoding leaves two spaces in a row, as in "image/png  200".
        events << QStringLiteral("response %1 %2 %3 %4").arg(r.url().toString(), r.mimeType(), r.textEncodingName()).arg(r.httpStatusCode());
    }
    void didReceiveData(ResourceHandle*, const char* bytes, int length, int) override
    {
        data.append(bytes, length);
        events << QStringLiteral("data %1").arg(length);
    }
    void didFinishLoading(ResourceHandle*, double) override
    {
        events << QStringLiteral("finish");
        ended = true;
    }
    void didReceiveDataLength(ResourceHandle*, int length) override { events << QStringLiteral("length %1").arg(length); }
    void didFail(ResourceHandle*, const ResourceError& e) override
    {
        // "fail null" marks a failure whose error object is null, and "fail" one that carries an
        // actual error.
        events << (e.isNull() ? QStringLiteral("fail null") : QStringLiteral("fail"));
        ended = true;
    }
    QStringList events;
    QByteArray data;
    bool ended = false;
    std::function<void()> onRedirect;
};

// One ext load through the resource handle and data load handler, from a
// frame showing frameAddress (no frame when frameAddress is null), set in a
// frame showing parentAddress when that is given. Frames show their document
// as the engine's frames do, in their "url" property.
struct ExtLoad {
    Client client;
    QObject parent;
    // Declared after parent so that it is destroyed first and detaches itself. In the other order
    // the parent's destructor would try to delete this member as its child.
    QObject frame;
    // Last, so that the handle goes away while the client and the frames it was given still exist.
    std::unique_ptr<ResourceHandle> handle;

    // A null frameAddress and an empty one differ: null means no frame at all, while "" makes a
    // frame that shows nothing yet.
    void start(const QString& address, const QString& frameAddress = QStringLiteral("ext:lp:lp_navi"),
        const QString& parentAddress = QString())
    {
        frame.setObjectName(frameAddress);
        frame.setProperty("url", QVariant(QUrl(frameAddress)));
        // "opener:" is a notation of this helper, not an address. Its seven characters are cut
        // off, and the rest becomes the frame's "openerUrl" with no parent set, so the frame stays
        // a top frame.
        if (parentAddress.startsWith(QLatin1String("opener:"))) {
            frame.setProperty("openerUrl", QVariant(QUrl(parentAddress.mid(7))));
        } else if (!parentAddress.isNull()) {
            parent.setProperty("url", QVariant(QUrl(parentAddress)));
            frame.setParent(&parent);
        }
        auto context = FrameNetworkingContextVq::create(frameAddress.isNull() ? nullptr : &frame, QStringLiteral("UA"), QString());
        handle = std::make_unique<ResourceHandle>(ResourceRequest(QUrl(address)), &client);
        // A failed assertion leaves only this function, and the calling test continues with its
        // next line.
        ASSERT_TRUE(handle->start(context.get()));
    }
    // Usable only after start(), which creates the handle. The cast gives null when the load was
    // not taken by an ExtTransaction.
    ExtTransaction* transaction() const { return dynamic_cast<ExtTransaction*>(handle->dataLoadHandler()->transaction()); }
};

class ExtTransactionTest : public cookietest::CookieFixture {
protected:
    void SetUp() override
    {
        // The base comes first, so the data root and test clock are in place before the queue gets
        // its host.
        CookieFixture::SetUp();
        engine([this] {
            ExtTransactionQueue::instance().setHost(&m_host);
            ExtTransactionQueue::instance().setLocalPages(&m_host);
        });
    }
    void TearDown() override
    {
        engine([] {
            // The host is withdrawn before the remaining turns are served, so work still queued
            // runs now, while the fixture exists, and finds no host to call. The base teardown
            // follows last, the reverse of SetUp.
            ExtTransactionQueue::instance().setHost(nullptr);
            ExtTransactionQueue::instance().setLocalPages(nullptr);
            transtest::serveTurns();
        });
        CookieFixture::TearDown();
    }
    FakeHost m_host;
};

TEST_F(ExtTransactionTest, LocalImagesAndPagesComeFromTheStore)
{
    engine([this] {
        // The length is given because these are raw bytes, not text: 4 here matches "data 4"
        // below.
        m_host.pages.insert(QStringLiteral("ext:localimg:x"), QByteArray("\x89PNG", 4));
        m_host.pages.insert(QStringLiteral("ext:lp:home"), QByteArray("<p>home</p>"));
        ExtLoad image, page;
        image.start(QStringLiteral("ext:localimg:x"));
        page.start(QStringLiteral("ext:lp:home"));
        // start() reports nothing by itself. The events arrive in later turns, so a caller is not
        // called back from inside start().
        EXPECT_TRUE(image.client.events.isEmpty());
        ASSERT_TRUE(transtest::serveUntil([&] { return image.client.ended && page.client.ended; }));
        EXPECT_EQ(image.client.events, (QStringList { "response ext:localimg:x image/png  200", "data 4", "finish" }));
        EXPECT_EQ(page.client.events, (QStringList { "response ext:lp:home text/html UTF-8 200", "data 11", "finish" }));
        EXPECT_TRUE(m_host.handOvers.empty());
    });
}

TEST_F(ExtTransactionTest, UnknownAddressesWaitForTheShellsAnswer)
{
    engine([this] {
        ExtLoad load;
        load.start(QStringLiteral("ext:unknown:thing"));
        ASSERT_TRUE(transtest::serveUntil([&] { return !m_host.handOvers.empty(); }));
        const HandOver h = m_host.handOvers.front();
        EXPECT_EQ(h.kind, 1);
        EXPECT_EQ(h.frameAddress, QStringLiteral("ext:lp:lp_navi"));
        EXPECT_EQ(h.address, QStringLiteral("ext:unknown:thing"));
        EXPECT_EQ(h.id, load.transaction()->id());
        // Further turns without an answer must leave the load as it is, still Waiting and with no
        // events.
        transtest::serveTurns();
        EXPECT_TRUE(load.client.events.isEmpty());
        EXPECT_EQ(load.transaction()->state(), ExtTransaction::Waiting);

        // complete() delivers before it returns, which is why the events are compared without
        // serving a turn. The 13 is the byte length of "<b>answer</b>".
        ExtTransactionQueue::instance().complete(QByteArray("<b>answer</b>"), QString(), 200, h.id);
        EXPECT_EQ(load.client.events, (QStringList { "response ext:unknown:thing text/html UTF-8 200", "data 13", "finish" }));
        // A second answer finds the transaction done.
        ExtTransactionQueue::instance().complete(QByteArray("again"), QString(), 200, h.id);
        EXPECT_EQ(load.client.events.size(), 3);
    });
}

TEST_F(ExtTransactionTest, NoAnswerFailsAfterTenSecondsOfTheTestClock)
{
    engine([this] {
        ExtLoad load;
        load.start(QStringLiteral("ext:unknown:slow"));
        ASSERT_TRUE(transtest::serveUntil([&] { return !m_host.handOvers.empty(); }));
        // 9.5 seconds must not end the wait, and the next 0.5 brings it to exactly 10.
        platform::Clock::advance(9.5);
        transtest::serveTurns();
        EXPECT_TRUE(load.client.events.isEmpty());
        platform::Clock::advance(0.5);
        ASSERT_TRUE(transtest::serveUntil([&] { return load.client.ended; }));
        // A timeout still sends a response, here with status 404, and an empty data event before
        // the failure.
        EXPECT_EQ(load.client.events, (QStringList { "response ext:unknown:slow text/html gb2312 404", "data 0", "fail null" }));
        EXPECT_EQ(load.transaction()->state(), ExtTransaction::Failed);
        // The late answer changes nothing.
        ExtTransactionQueue::instance().complete(QByteArray("late"), QString(), 200, m_host.handOvers.front().id);
        EXPECT_EQ(load.client.events.size(), 3);
    });
}

TEST_F(ExtTransactionTest, AnswersWithoutDataOrForCancelledTransactions)
{
    engine([this] {
        ExtLoad empty, cancelled;
        empty.start(QStringLiteral("ext:unknown:a"));
        cancelled.start(QStringLiteral("ext:unknown:b"));
        ASSERT_TRUE(transtest::serveUntil([&] { return m_host.handOvers.size() == 2; }));
        // Index 0 belongs to the load started first. A status of 200 does not help an answer
        // without data: it ends as a failure.
        ExtTransactionQueue::instance().complete(QByteArray(), QString(), 200, m_host.handOvers[0].id);
        EXPECT_EQ(empty.client.events.last(), QStringLiteral("fail null"));
        // Cancelling tells the client nothing, and the answer that follows for its id must stay
        // silent too. The call after that uses an id not taken from any hand-over and must be
        // ignored.
        cancelled.handle->cancel();
        ExtTransactionQueue::instance().complete(QByteArray("x"), QString(), 200, m_host.handOvers[1].id);
        ExtTransactionQueue::instance().complete(QByteArray("x"), QString(), 200, 987654);
        transtest::serveTurns();
        EXPECT_TRUE(cancelled.client.events.isEmpty());
    });
}

TEST_F(ExtTransactionTest, ARedirectAnswerServesItsContentOneTurnLater)
{
    engine([this] {
        ExtLoad load;
        load.start(QStringLiteral("ext:unknown:moved"));
        ASSERT_TRUE(transtest::serveUntil([&] { return !m_host.handOvers.empty(); }));
        ExtTransactionQueue::instance().complete(QByteArray("<p>saved</p>"), QStringLiteral("http://www.example.com/there"), 302, m_host.handOvers.front().id);
        // The redirect is reported within complete() and the first request already carries the new
        // address. The content waits for a later turn.
        EXPECT_EQ(load.client.events, (QStringList { "redirect http://www.example.com/there 302" }));
        EXPECT_EQ(load.handle->firstRequest().urlText(), QStringLiteral("http://www.example.com/there"));
        ASSERT_TRUE(transtest::serveUntil([&] { return load.client.ended; }));
        // The response still names the address originally asked for, with status 200 instead of
        // 302.
        EXPECT_EQ(load.client.events.mid(1), (QStringList { "response ext:unknown:moved text/html UTF-8 200", "data 12", "finish" }));
        EXPECT_EQ(load.client.data, QByteArray("<p>saved</p>"));
    });
}

TEST_F(ExtTransactionTest, ARedirectWhoseLoadStopsThereDeliversNothingMore)
{
    engine([this] {
        ExtLoad load;
        load.start(QStringLiteral("ext:unknown:moved"));
        ASSERT_TRUE(transtest::serveUntil([&] { return !m_host.handOvers.empty(); }));
        // The hook drops the client and cancels while complete() is still running, so the
        // transaction has to notice on return that its load has stopped. The saved content is then
        // not delivered, and the state ends as Done, not Failed.
        load.client.onRedirect = [&] {
            load.handle->clearClient();
            load.handle->cancel();
        };
        ExtTransactionQueue::instance().complete(QByteArray("<p>saved</p>"), QStringLiteral("http://www.example.com/there"), 302, m_host.handOvers.front().id);
        transtest::serveTurns();
        EXPECT_EQ(load.client.events, (QStringList { "redirect http://www.example.com/there 302" }));
        EXPECT_EQ(load.transaction()->state(), ExtTransaction::Done);
    });
}

TEST_F(ExtTransactionTest, DownloadHandOversSetTheirCookieOnlyFromInternalPages)
{
    engine([this] {
        // Bars separate the fields: the download's URL, a file name, the cookie text and a last
        // field. The cookie is set for the host of the first field, so the lookups below ask for
        // files.example.com.
        const QString address = QStringLiteral("ext:vq_dw:http://files.example.com/a.zip|a.zip|sid=42; path=/|x");
        ExtLoad fromInternal;
        fromInternal.start(address);
        ASSERT_TRUE(transtest::serveUntil([&] { return !m_host.handOvers.empty(); }));
        EXPECT_EQ(header("http://files.example.com/"), QStringLiteral("sid=42"));
        EXPECT_EQ(m_host.handOvers.front().kind, 2);

        // Empties the store so that the first load's sid=42 cannot hide what the second one does.
        // The remote page's download is still handed over, and only its cookie is dropped.
        CookieStore::instance().clearAll();
        ExtLoad fromRemote;
        fromRemote.start(address, QStringLiteral("http://evil.example.org/"));
        ASSERT_TRUE(transtest::serveUntil([&] { return m_host.handOvers.size() == 2; }));
        EXPECT_EQ(header("http://files.example.com/"), QString());
    });
}

TEST_F(ExtTransactionTest, CommandsRunOnlyForInternalPagesAndOwnHosts)
{
    // The settings file must be in place before the manager is first asked for. QFile::copy does
    // not overwrite, so this relies on the fixture's fresh data root.
    ASSERT_TRUE(QDir().mkpath(settingDirectory()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"),
        settingDirectory() + QStringLiteral("defsetting.ini")));
    ASSERT_NE(CSettingManager::instance(), nullptr);
    // Own hosts match at a dot: "a.b.brisenda.cn" passes, while "evilbrisenda.net" merely ends in
    // the same letters and "brisenda.net.evil.org" has the name in the wrong place. With a parent,
    // an internal frame is not enough, since the page around it must qualify as well.
    const struct {
        const char* frame;
        const char* parent; // null: a top frame
        bool handedOver;
    } cases[] = {
        { "ext:lp:lp_navi", nullptr, true },
        { "local:home.html", nullptr, true },
        { "http://www.brisenda.net/", nullptr, true },
        { "https://a.b.brisenda.cn/x", nullptr, true },
        { "http://brisenda.com/", nullptr, true },
        { "http://evilbrisenda.net/", nullptr, false },
        { "http://brisenda.net.evil.org/", nullptr, false },
        { "http://evil.example.org/", nullptr, false },
        { "data:text/html,x", nullptr, false },
        // A new child frame shows nothing yet: its parent asks.
        { "", "http://evil.example.org/", false },
        { "", "ext:lp:lp_navi", true },
        // An own page inside a web page's frame does not speak for it.
        { "ext:lp:lp_navi", "http://evil.example.org/", false },
        // A window a web page opened: its empty top frame does not count as
        // the user's own navigation.
        { "", "opener:http://evil.example.org/", false },
        { "", "opener:ext:lp:lp_navi", true },
    };
    for (const auto& c : cases) {
        engine([&] {
            // The host is shared by all rows, so an earlier row's hand-over would otherwise
            // satisfy the wait below.
            m_host.handOvers.clear();
            ExtLoad load;
            load.start(QStringLiteral("EXT:Quit?now=1"), QString::fromLatin1(c.frame),
                c.parent ? QString::fromLatin1(c.parent) : QString());
            if (c.handedOver) {
                // A failed assertion leaves only this lambda, so the remaining rows still run.
                ASSERT_TRUE(transtest::serveUntil([&] { return !m_host.handOvers.empty(); })) << c.frame;
                EXPECT_EQ(m_host.handOvers.front().kind, 2) << "a command whatever its case and query";
                // An empty frame is answered for by its parent or opener. For the row
                // "opener:ext:lp:lp_navi" the address handed over is therefore "ext:lp:lp_navi".
                const QString asker = QString::fromLatin1(*c.frame ? c.frame : c.parent);
                EXPECT_EQ(m_host.handOvers.front().frameAddress, asker.startsWith(QLatin1String("opener:")) ? asker.mid(7) : asker);
            } else {
                // A refused command ends the load with a failure instead of leaving it waiting for
                // an answer.
                ASSERT_TRUE(transtest::serveUntil([&] { return load.client.ended; })) << c.frame;
                EXPECT_EQ(load.client.events.last(), QStringLiteral("fail null")) << c.frame;
                EXPECT_TRUE(m_host.handOvers.empty()) << c.frame << " " << (c.parent ? c.parent : "");
            }
        });
    }
    // Removes the manager built from this test's data root, so that later tests do not inherit it.
    CSettingManager::destroyInstance();
}

TEST_F(ExtTransactionTest, LoadsWithoutFrameFailInsteadOfHanging)
{
    engine([this] {
        ExtLoad load;
        // The null string means no frame. The test clock is not advanced here, so the failure does
        // not depend on the ten-second timeout.
        load.start(QStringLiteral("ext:unknown:noframe"), QString());
        ASSERT_TRUE(transtest::serveUntil([&] { return load.client.ended; }));
        EXPECT_EQ(load.client.events.last(), QStringLiteral("fail null"));
        EXPECT_TRUE(m_host.handOvers.empty());
    });
}

} // namespace
