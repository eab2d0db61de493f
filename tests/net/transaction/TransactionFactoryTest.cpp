/*
 * Checks which kind of transaction the factory builds for an address, and how local: addresses are
 * confined to the product data folder. Transactions are created on the engine thread with a
 * recording observer and released by the test; most checks look at them unstarted, and the last
 * test runs them to their end. The local: tests redirect the process-wide data root to a temporary
 * folder and reset it afterwards.
 */
#include "foundation/files/AppFolders.h"
#include "net/ext/ExtTransaction.h"
#include "net/http/HttpTransaction.h"
#include "net/transaction/DataTransaction.h"
#include "net/transaction/ErrorTransaction.h"
#include "net/transaction/FileTransaction.h"
#include "net/transaction/LocalAddress.h"
#include "net/transaction/TransactionFactory.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

enum class Kind { Http, File, Data, Ext, Error };

// Error is what remains when no cast matches, not a cast of its own. A null pointer would
// therefore also count as Error, so a test that expects Error has to rule out null first.
Kind kindOf(BaseTransaction* t)
{
    if (dynamic_cast<FileTransaction*>(t))
        return Kind::File;
    if (dynamic_cast<DataTransaction*>(t))
        return Kind::Data;
    if (dynamic_cast<VqNet::HttpTransaction*>(t))
        return Kind::Http;
    if (dynamic_cast<ExtTransaction*>(t))
        return Kind::Ext;
    return Kind::Error;
}

TEST(TransactionFactory, PicksByScheme)
{
    // Schemes match without case but only as a whole: "HTTP" is accepted, "httpsx" and "htt" are
    // not. The "c:" of a drive path leads to a file instead of being taken for an unknown scheme,
    // and an empty address still yields a transaction, an error one.
    const struct {
        const char* url;
        Kind kind;
    } cases[] = {
        { "HTTP://example.com/", Kind::Http },
        { "Https://example.com/", Kind::Http },
        { "httpsx://example.com/", Kind::Error },
        { "htt:x", Kind::Error },
        { "c:/dir/page.html", Kind::File },
        { "", Kind::Error },
        { "local:pages/a.html", Kind::File },
        { "ext:lp:lp_navi", Kind::Ext },
        { "data:,x", Kind::Data },
        { "FILE:///tmp/x", Kind::File },
        { "foo:bar", Kind::Error },
    };
    transtest::onEngineThread([&] {
        transtest::RecordingObserver observer;
        for (const auto& c : cases) {
            BaseTransaction* t = createTransaction(ResourceRequest(QUrl(QString::fromLatin1(c.url))), &observer);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(kindOf(t), c.kind) << c.url;
            EXPECT_EQ(t->observer(), &observer);
            // The caller holds a reference from createTransaction and has to give it up, even for
            // a transaction that was never started.
            t->release();
        }
        transtest::serveTurns();
        EXPECT_TRUE(observer.events.isEmpty()); // never started, never heard
    });
}

TEST(TransactionFactory, EveryCachePolicyOfHttpGoesToTheNetworkWithoutDiskCaches)
{
    // Policy 1 always; 0, 2 and 3 because no disk cache holds a copy yet.
    transtest::onEngineThread([&] {
        for (int policy = 0; policy <= 3; ++policy) {
            transtest::RecordingObserver observer;
            // Built anew in each round, so no policy carries over from the one before.
            ResourceRequest request(QUrl(QStringLiteral("http://example.com/")));
            request.setCachePolicy(policy);
            BaseTransaction* t = createTransaction(request, &observer);
            EXPECT_EQ(kindOf(t), Kind::Http) << policy;
            EXPECT_EQ(t->request().url(), request.url());
            t->release();
        }
        transtest::serveTurns();
    });
}

TEST(TransactionFactory, IdsAreDistinctCounters)
{
    transtest::onEngineThread([&] {
        transtest::RecordingObserver observer;
        BaseTransaction* a = createTransaction(ResourceRequest(QUrl("foo:a")), &observer);
        BaseTransaction* b = createTransaction(ResourceRequest(QUrl("foo:b")), &observer);
        // Only the sign is checked, as transactions made earlier in the same process may have
        // moved the counter on.
        EXPECT_GT(a->id(), 0);
        // Holds only while nothing else creates a transaction between the two calls. Addresses
        // with an unknown scheme use up ids like the others.
        EXPECT_EQ(b->id(), a->id() + 1);
        a->release();
        b->release();
        transtest::serveTurns();
    });
}

TEST(LocalAddress, StaysBelowTheProductDataFolder)
{
    testsupport::TempDir root;
    setDataRoot(QString::fromStdString(root.path()));
    // cleanPath removes the trailing slash, so a case's path, which starts with one, can be
    // appended directly.
    const QString base = QDir::cleanPath(productDataDirectory());
    // Dots are resolved before the limit is checked: "img/../b.png" stays inside as "/b.png",
    // while "img/../../x" climbs one level too far. Percent-encoded dots count as dots, the query
    // and fragment are cut off, and "/etc/passwd" is taken as a path below the folder, not from
    // the system's root.
    const struct {
        const char* url;
        const char* path; // below the folder; null when refused
    } cases[] = {
        { "local:img/a.png", "/img/a.png" },
        { "local:img/../b.png?x#y", "/b.png" },
        { "local:../x", nullptr },
        { "local:%2e%2e/x", nullptr },
        { "local:img/../../x", nullptr },
        { "local:/etc/passwd", "/etc/passwd" },
        { "local:..", nullptr },
    };
    for (const auto& c : cases) {
        // A refusal shows as an empty address, not as an error value.
        const QUrl url = localAddressToFileUrl(QString::fromLatin1(c.url));
        if (!c.path)
            EXPECT_TRUE(url.isEmpty()) << c.url;
        else
            EXPECT_EQ(url.toLocalFile(), base + QString::fromLatin1(c.path)) << c.url;
    }
    setDataRoot(QString());
}

TEST(LocalAddress, RefusedAddressFailsAndGoodOneIsServed)
{
    testsupport::TempDir root;
    setDataRoot(QString::fromStdString(root.path()));
    // Opening a file for writing does not create its folder.
    QDir().mkpath(productDataDirectory());
    QFile f(productDataDirectory() + "note.txt");
    f.open(QIODevice::WriteOnly);
    f.write("local");
    f.close();
    // Outside the folder, but inside the data root: must not be reachable.
    QFile outside(dataRoot() + "secret.txt");
    outside.open(QIODevice::WriteOnly);
    outside.write("secret");
    outside.close();

    // A refused address still gives a transaction, which then reports a single failure and no
    // bytes. The empty data also marks that case for the header check below.
    const struct {
        const char* url;
        QStringList events;
        QByteArray data;
    } cases[] = {
        { "local:note.txt", { "response text/plain  200", "length 5", "data 5 5", "finish" }, "local" },
        { "local:../secret.txt", { "fail null" }, "" },
    };
    for (const auto& c : cases) {
        transtest::onEngineThread([&] {
            transtest::RecordingObserver observer;
            ResourceRequest request(QUrl(QString::fromLatin1(c.url)));
            // A method and a header that mean nothing to a file load, set to see whether they leak
            // into the request that replaces this one.
            request.setHttpMethod("POST");
            request.setHttpHeaderField("X-Test", "1");
            BaseTransaction* t = createTransaction(request, &observer);
            // The file request carries nothing of the one it replaces.
            if (!c.data.isEmpty())
                EXPECT_FALSE(t->request().hasHttpHeaderField("X-Test")) << c.url;
            t->start();
            EXPECT_TRUE(transtest::serveUntil([&] { return observer.ended; }));
            // Released before the comparisons, which need only what the observer has recorded.
            t->release();
            EXPECT_EQ(observer.events, c.events) << c.url;
            EXPECT_EQ(observer.data, c.data) << c.url;
        });
    }
    setDataRoot(QString());
}

} // namespace
