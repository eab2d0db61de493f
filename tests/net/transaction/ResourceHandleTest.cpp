/*
 * Checks what a load started through a handle reports to its client, and how its address and
 * headers are rewritten or refused on the way. Tests that start a load run on the engine thread,
 * give the handle a recording client and then serve the event loop, because the events come in
 * later turns and not from start itself. Tests that depend on settings redirect the data root
 * first, ask for the settings singleton second and undo both at the end, since both are shared by
 * the whole process.
 */
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "net/transaction/DataLoadHandler.h"
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/ResourceHandle.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QFile>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// A handle client that records what reaches it.
class RecordingClient : public ResourceHandleClient {
public:
    void willSendRequest(ResourceHandle*, ResourceRequest&, const ResourceResponse&) override { events << "redirect"; }
    void didReceiveResponse(ResourceHandle*, const ResourceResponse&) override { events << "response"; }
    // The length is part of the text, so three bytes in one piece read "data 3", while the same
    // bytes in two pieces would make two entries and break a comparison of the whole list.
    void didReceiveData(ResourceHandle*, const char*, int length, int) override { events << QStringLiteral("data %1").arg(length); }
    void didFinishLoading(ResourceHandle*, double time) override
    {
        events << QStringLiteral("finish %1").arg(time);
        ended = true;
    }
    void didReceiveDataLength(ResourceHandle*, int length) override { events << QStringLiteral("length %1").arg(length); }
    void didFail(ResourceHandle*, const ResourceError&) override
    {
        events << "fail";
        ended = true;
    }
    QStringList events;
    // Set by a finish and by a failure alone, so tests can wait for the end of a load without
    // knowing which of the two it will be.
    bool ended = false;
};

TEST(ResourceHandle, ForwardsEventsWithFinishTimeZero)
{
    testsupport::TempDir dir;
    QFile f(QString::fromStdString(dir.file("a.txt")));
    f.open(QIODevice::WriteOnly);
    f.write("abc");
    // Closing flushes the three bytes to disk before the load opens the same path.
    f.close();
    // The body captures the locals by reference, so it relies on onEngineThread returning only
    // after the body has run.
    transtest::onEngineThread([&] {
        RecordingClient client;
        QObject frame;
        auto context = FrameNetworkingContextVq::create(&frame, "UA", "");
        ResourceHandle handle(ResourceRequest(QUrl::fromLocalFile(f.fileName())), &client);
        EXPECT_TRUE(handle.start(context.get()));
        EXPECT_EQ(handle.dataLoadHandler()->frame(), &frame);
        // Start has already succeeded here, yet nothing may have reached the client: a caller can
        // finish its own setup before the first event.
        EXPECT_TRUE(client.events.isEmpty());
        EXPECT_TRUE(transtest::serveUntil([&] { return client.ended; }));
        // The whole list is compared, so the order counts too: the response, the length, the
        // bytes, and a finish whose time of 0 prints as "0".
        EXPECT_EQ(client.events, (QStringList { "response", "length 3", "data 3", "finish 0" }));
    });
}

TEST(ResourceHandle, CancelledHandleWithoutClientHearsNothing)
{
    transtest::onEngineThread([&] {
        RecordingClient client;
        ResourceHandle handle(ResourceRequest(QUrl("foo:bar")), &client);
        handle.start(nullptr);
        handle.cancel();
        // The client is detached as well as the load cancelled, and the handle itself stays alive
        // through the wait below.
        handle.clearClient();
        // A load started later ends after the first one's timer has fired.
        RecordingClient later;
        ResourceHandle after(ResourceRequest(QUrl("foo:after")), &later);
        after.start(nullptr);
        EXPECT_TRUE(transtest::serveUntil([&] { return later.ended; }));
        // Without the wait above, an empty list would prove nothing, as events arrive only after
        // start has returned.
        EXPECT_TRUE(client.events.isEmpty());
    });
}

TEST(ResourceHandle, PageCannotSetExtPrefix)
{
    transtest::onEngineThread([&] {
        RecordingClient client;
        ResourceRequest request(QUrl("foo:bar"));
        // Set in lower case and looked up below in mixed case: header names match without regard
        // to case, so spelling is no way around the removal.
        request.setHttpHeaderField("ext-prefix", "ext:app_is_id:");
        ResourceHandle handle(request, &client);
        handle.start(nullptr);
        // Asks the handle's own first request after start, not the local one it was built from.
        EXPECT_FALSE(handle.firstRequest().hasHttpHeaderField("Ext-Prefix"));
        EXPECT_TRUE(transtest::serveUntil([&] { return client.ended; }));
    });
}

TEST(ResourceHandle, HeaderValuesWithLineBreaksAreRefused)
{
    ResourceRequest request(QUrl("http://example.com/"));
    EXPECT_FALSE(request.setHttpHeaderField("X-A", "a\r\nSet-Cookie: b"));
    EXPECT_FALSE(request.setHttpHeaderField("X-A\n", "a"));
    // Neither refused call may leave a trace. Had the first value been cut at its line break
    // instead, X-A would now exist with the value "a".
    EXPECT_FALSE(request.hasHttpHeaderField("X-A"));
    EXPECT_TRUE(request.setHttpHeaderField("X-A", "a"));
    EXPECT_EQ(request.httpHeaderField("x-a"), QStringLiteral("a"));
}

TEST(FrameNetworkingContext, FollowsItsFrame)
{
    auto frame = std::make_unique<QObject>();
    auto context = FrameNetworkingContextVq::create(frame.get(), "UA/1", "");
    EXPECT_EQ(context->refCount(), 1);
    EXPECT_TRUE(context->isValid());
    EXPECT_TRUE(context->referrer().isEmpty());
    EXPECT_EQ(context->userAgent(), QStringLiteral("UA/1"));
    EXPECT_TRUE(context->blockedError(ResourceRequest(QUrl("http://a/"))).isNull());
    EXPECT_TRUE(context->blockedError(ResourceRequest(QUrl("file:///b"))).isNull());
    // The context outlives its frame here, and must then report itself invalid and return null
    // instead of a dangling pointer.
    frame.reset();
    EXPECT_FALSE(context->isValid());
    EXPECT_EQ(context->frame(), nullptr);
}

} // namespace

namespace {

TEST(ResourceHandle, CommandAndExtAddressesAreRewrittenFromTheSettings)
{
    testsupport::TempDir root;
    setDataRoot(QString::fromStdString(root.path()));
    CSettingManager* settings = CSettingManager::instance();
    ASSERT_NE(settings, nullptr);
    // Stored as "Mail" but asked for as "MAIL" and "mail" below, so command names are matched
    // without case.
    settings->addCommandUrl("Mail", "http://mail.example.com/inbox", "", "");
    const struct {
        const char* url;
        const char* loaded;
    } cases[] = {
        { "http://command/?command=MAIL", "http://mail.example.com/inbox" },
        { "http://command/?command=mail?x=1", "http://mail.example.com/inbox?x=1" },
        { "http://command/?command=unknown?y=2", "?y=2" },
        { "http://command/plain", "http://command/plain" },
        { "ext:a:www.example.com/", "http://www.example.com/" },
        { "ext:app_is_id:http://app.example.com/x|", "http://app.example.com/x" },
    };
    for (const auto& c : cases) {
        transtest::onEngineThread([&] {
            RecordingClient client;
            ResourceHandle handle(ResourceRequest(QUrl(QString::fromLatin1(c.url))), &client);
            handle.start(nullptr);
            EXPECT_EQ(handle.firstRequest().urlText(), QString::fromLatin1(c.loaded)) << c.url;
            // How the load ends does not matter here; waiting for it keeps the client in scope
            // until its last event.
            EXPECT_TRUE(transtest::serveUntil([&] { return client.ended; }));
        });
    }
    // The added command and the temporary root would otherwise carry over into later tests of the
    // same process.
    CSettingManager::destroyInstance();
    setDataRoot(QString());
}

TEST(ResourceHandle, UnconfiguredCommandGoesToTheBundlesPortal)
{
    testsupport::TempDir root;
    setDataRoot(QString::fromStdString(root.path()));
    // QFile::copy does not create folders, so the target folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(settingDirectory()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"),
        settingDirectory() + QStringLiteral("defsetting.ini")));
    // Asked for only after the defaults file is in place, so that the new instance can find it.
    ASSERT_NE(CSettingManager::instance(), nullptr);
    transtest::onEngineThread([&] {
        RecordingClient client;
        ResourceHandle handle(ResourceRequest(QUrl(QStringLiteral("http://command/?command=unknown"))), &client);
        handle.start(nullptr);
        const QUrl portal(handle.firstRequest().urlText());
        EXPECT_EQ(portal.scheme(), QStringLiteral("http"));
        // The suffix begins with a dot, so a host that merely ends in the same letters does not
        // pass.
        EXPECT_TRUE(portal.host().endsWith(QStringLiteral(".brisenda.net"))) << portal.toString().toStdString();
        // Only the address is under test: nothing is fetched.
        handle.cancel();
        handle.clearClient();
        transtest::serveTurns();
    });
    CSettingManager::destroyInstance();
    setDataRoot(QString());
}

} // namespace

namespace {

// A rewrite is judged again: a wrapper or command address that turns into a
// target off the web fails unless every document behind the load is one of
// the system's own pages.
TEST(ResourceHandle, RewrittenTargetsOffTheWebAreForInternalPagesOnly)
{
    testsupport::TempDir root;
    setDataRoot(QString::fromStdString(root.path()));
    ASSERT_NE(CSettingManager::instance(), nullptr);
    // Built after the data root is redirected, so it lies below the temporary product data folder.
    // The page is never created: the address alone decides.
    const QString dataFile = QUrl::fromLocalFile(productDataDirectory() + QStringLiteral("page.html")).toString();
    // A null frame means no frame at all, an empty one a frame without an address yet, and an
    // empty parent a top-level frame. One web page in the chain is enough to refuse: "ext:lp:home"
    // alone may load the file, but not inside a web parent. A file page counts as internal below
    // the product data folder, not in /tmp.
    const struct {
        QString url, frame, parent;
        bool refused;
    } cases[] = {
        { "ext:a:file:///etc/passwd", "http://evil.example.org/", "", true },
        { "ext:e:local:secret.png", "https://evil.example.org/", "", true },
        { "ext:wo:c:/etc/passwd", "http://evil.example.org/", "", true },
        { "ext:webkit:data:text/html,x", "http://evil.example.org/", "", true },
        { "ext:a:file:///etc/passwd", "http://www.brisenda.net/", "", true },
        // a new child frame of a web page
        { "ext:a:file:///etc/passwd", "", "http://evil.example.org/", true },
        { "ext:a:file:///etc/passwd", "ext:lp:home", "http://evil.example.org/", true },
        { "ext:a:file:///etc/passwd", "ext:lp:home", "", false },
        { "ext:a:local:secret.png", "local:index.html", "", false },
        { "ext:a:local:secret.png", dataFile, "", false },
        { "ext:a:file:///etc/passwd", "file:///tmp/elsewhere.html", "", true },
        // web targets and untouched addresses are the engine's to judge
        { "ext:a:http://www.example.com/", "http://evil.example.org/", "", false },
        { "file:///etc/passwd", "http://evil.example.org/", "", false },
        // the shell's own loads have no frame
        { "ext:a:file:///etc/passwd", QString(), "", false },
    };
    for (const auto& c : cases) {
        transtest::onEngineThread([&] {
            RecordingClient client;
            QObject parent;
            QObject frame;
            // A plain QObject has no such property, so this adds a dynamic one that stands for the
            // frame's address.
            frame.setProperty("url", QVariant(QUrl(c.frame)));
            if (!c.parent.isEmpty()) {
                parent.setProperty("url", QVariant(QUrl(c.parent)));
                frame.setParent(&parent);
            }
            // Tests for null and not for empty, because the empty address is a case of its own
            // that still needs a frame.
            auto context = FrameNetworkingContextVq::create(c.frame.isNull() ? nullptr : &frame, "UA", "");
            ResourceHandle handle(ResourceRequest(QUrl(c.url)), &client);
            handle.start(context.get());
            // The verdict is known as soon as start returns, before any event is served.
            EXPECT_EQ(handle.isRefused(), c.refused) << qPrintable(c.url) << " from " << qPrintable(c.frame) << " in " << qPrintable(c.parent);
            if (c.refused) {
                EXPECT_TRUE(transtest::serveUntil([&] { return client.ended; }));
                EXPECT_EQ(client.events, QStringList { "fail" }) << "no page, no file";
            }
            handle.cancel();
            handle.clearClient();
            // Lets turns that are already queued run while the client, handle and frames still
            // exist.
            transtest::serveTurns();
            // A QObject deletes the children it still has, so a frame on the stack must leave its
            // parent before the parent goes.
            frame.setParent(nullptr);
        });
    }
    CSettingManager::destroyInstance();
    setDataRoot(QString());
}

} // namespace
