/*
 * Drives the queue that writes cache bodies to disk, and the calls that read bodies and index
 * files. A write is queued first and reaches the disk when the write timer fires, so a test either
 * calls writeTimerFired itself for one exact step or lets the run loop fire what is due. Chunked
 * bodies grow in a .part file and take their final name at the end. Failures after queueing arrive
 * at an observer, not in the return value of queueWrite.
 */
#include "foundation/thread/CoreThreadContext.h"
#include "net/cache/DiskCacheRW.h"
#include "net/cache/IFileObserver.h"
#include "foundation/files/VqFileUtil.h"
#include "tests/net/cache/CacheTestSupport.h"

#include <QStringList>

using namespace cachetest;

namespace {
// Keeps the failed addresses in order of arrival, so a test can check for exactly one report as
// well as for none.
struct FailureLog : IFileObserver {
    QStringList urls;
    void fileWriteFailed(const QString& url) override { urls.append(url); }
};

// A repeating alphabet makes a lost or swapped chunk visible. The period of 26 doesn't divide the
// chunk size of 10240, so the second chunk starts at w and not at a.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

class DiskCacheRWTest : public CacheTest {
protected:
    QString path(const char* name) const { return cachesRoot() + QLatin1String(name); }
    void SetUp() override
    {
        // The base class sets the data root, so it has to run before cachesRoot() is used. The
        // folder must then be made by hand, as a write into a missing one fails.
        CacheTest::SetUp();
        createDirectory(cachesRoot());
    }
    DiskCacheRW rw;
    FailureLog log;
};
} // namespace

TEST_F(DiskCacheRWTest, ChunkedBodyIsWrittenOneChunkPerFiringAndAppearsWhole)
{
    // 25000 bytes take three firings: 10240, another 10240, and the last 4520 together with the
    // change of name.
    const QString body = path("page");
    const QByteArray data = pattern(25000);
    ASSERT_TRUE(rw.queueWrite(QStringLiteral("http://a.com/"), body, data, &log, true));
    // Each call is one firing of the write timer (the run loop would fire the
    // re-armed zero-delay timer again within the same turn of a frozen clock).
    const int expected[] = {10240, 20480};
    for (int written : expected) {
        rw.writeTimerFired(nullptr);
        EXPECT_EQ(readBytes(body + QLatin1String(".part")).size(), written);
        EXPECT_FALSE(exists(body)) << "a partial body is never visible under its name";
    }
    rw.writeTimerFired(nullptr);
    EXPECT_EQ(readBytes(body), data);
    EXPECT_FALSE(exists(body + QLatin1String(".part")));
    EXPECT_EQ(rw.queuedWrites(), 0u);
    EXPECT_TRUE(log.urls.isEmpty());
}

TEST_F(DiskCacheRWTest, OneStepForUnchunkedAndForExactlyOneChunk)
{
    // The unchunked body is over twice the chunk size and still goes out in one step. The second
    // is chunked but exactly one chunk long, so it must finish at once and not wait for an empty
    // second step.
    ASSERT_TRUE(rw.queueWrite(QStringLiteral("u1"), path("one"), pattern(25000), nullptr, false));
    ASSERT_TRUE(rw.queueWrite(QStringLiteral("u2"), path("two"), pattern(10240), nullptr, true));
    rw.writeTimerFired(nullptr);
    EXPECT_EQ(readBytes(path("one")).size(), 25000);
    rw.writeTimerFired(nullptr);
    EXPECT_EQ(readBytes(path("two")).size(), 10240);
    EXPECT_EQ(rw.queuedWrites(), 0u);
}

TEST_F(DiskCacheRWTest, BusyFlagWordHoldsWritesBackInStepsOfAFractionOfASecond)
{
    // While this flag is set, a firing writes nothing and arms the timer again for 0.15 s. Each
    // round of the loop goes 0.1 s in, with 0.05 s left, then reaches the next firing.
    CoreThreadContext::instance().setFlags(CoreThreadContext::PageCommandPendingFlag);
    ASSERT_TRUE(rw.queueWrite(QStringLiteral("u"), path("held"), pattern(100), nullptr, false));
    fire();
    EXPECT_FALSE(exists(path("held")));
    EXPECT_NEAR(rw.nextWriteDelay(), 0.15, 1e-9);
    for (int i = 0; i < 3; ++i) {
        advance(0.1);
        EXPECT_NEAR(rw.nextWriteDelay(), 0.05, 1e-9);
        advance(0.05);
        EXPECT_FALSE(exists(path("held"))) << "refired after 0.15 s, still busy";
        EXPECT_NEAR(rw.nextWriteDelay(), 0.15, 1e-9);
    }
    // Clearing the flag also keeps it from holding back writes in later tests, as the context is
    // not part of the fixture.
    CoreThreadContext::instance().clearFlags(CoreThreadContext::PageCommandPendingFlag);
    advance(0.15);
    EXPECT_EQ(readBytes(path("held")).size(), 100);
}

TEST_F(DiskCacheRWTest, FileGoneBetweenChunksDropsTheRequestAndTellsTheObserver)
{
    const QString body = path("page");
    ASSERT_TRUE(rw.queueWrite(QStringLiteral("http://a.com/"), body, pattern(25000), &log, true));
    rw.writeTimerFired(nullptr);
    ASSERT_TRUE(exists(body + QLatin1String(".part")));
    // The first 10240 bytes are gone, so carrying on would produce a body without its start. The
    // request has to end with one report and no file under the final name.
    removeFile(body + QLatin1String(".part"));
    fire();
    EXPECT_EQ(log.urls, QStringList {QStringLiteral("http://a.com/")});
    EXPECT_EQ(rw.queuedWrites(), 0u);
    EXPECT_FALSE(exists(body));
}

TEST_F(DiskCacheRWTest, UnwritableBodyTellsTheObserver)
{
    // Queueing succeeds although the folder doesn't exist; the path is first tried when the timer
    // fires.
    ASSERT_TRUE(rw.queueWrite(QStringLiteral("u"), path("missing-folder/body"), pattern(10), &log, false));
    fire();
    EXPECT_EQ(log.urls, QStringList {QStringLiteral("u")});
}

TEST_F(DiskCacheRWTest, RefusesEmptyPathOrData)
{
    // These are turned away at the call, so nothing is queued and the caller learns it from the
    // result.
    EXPECT_FALSE(rw.queueWrite(QStringLiteral("u"), QString(), pattern(10), nullptr, false));
    EXPECT_FALSE(rw.queueWrite(QStringLiteral("u"), path("x"), QByteArray(), nullptr, false));
    EXPECT_EQ(rw.queuedWrites(), 0u);
}

TEST_F(DiskCacheRWTest, ReadAllAndIndexFiles)
{
    const QByteArray data = pattern(5000); // more than one read buffer
    writeBytes(path("body"), data);
    EXPECT_EQ(rw.readAll(path("body")), data);
    EXPECT_TRUE(rw.readAll(path("absent")).isEmpty());

    char buffer[16];
    // Opening an absent index for reading succeeds, and the absence shows up as -1 from the first
    // read. Callers therefore have to check the read. Mode 0 reads, 1 writes, and 2 is refused.
    EXPECT_TRUE(rw.openIndex(path("absent"), 0));
    EXPECT_EQ(rw.readIndex(buffer, 16), -1);
    rw.closeIndex();
    EXPECT_FALSE(rw.openIndex(path("x"), 2));

    writeBytes(path("index"), "old");
    EXPECT_TRUE(rw.openIndex(path("index"), 1));
    EXPECT_EQ(rw.writeIndex("new", 3), 3);
    EXPECT_EQ(readBytes(path("index")), QByteArray("old")) << "replaced only when closed";
    EXPECT_TRUE(rw.closeIndex());
    EXPECT_EQ(readBytes(path("index")), QByteArray("new"));
}
