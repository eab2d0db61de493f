/*
 * Drives a disk cache of media copies through its public calls, with a fake clock, a temporary
 * data root and a made-up free-space figure in place of the real ones. A copy is announced with
 * addEntry, filled by writeData and closed by finishEntry, in that order; checkEntry then answers
 * 0 for no usable copy, 1 for a finished one and 2 for one still being written. The remaining
 * tests cover lifetimes, the running total, eviction against a limit of 20 MiB, and the index file
 * through which a new cache object finds the copies of the previous one.
 */
#include "foundation/files/AppFolders.h"
#include "net/ext/PluginDataCache.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The wall time at which each test starts. Expiry times in the index build on it: a two-day copy
// made at once gets 1700000000 + 172800 = 1700172800.
constexpr double kNow = 1700000000.0;
constexpr int64_t kMiB = 1048576;

ResourceRequest req(const char* url)
{
    return ResourceRequest(QUrl(QString::fromLatin1(url)));
}

// The expected length is what addEntry reserves room for; -1 stands for a length the server did
// not give.
ResourceResponse resp(int64_t expected)
{
    ResourceResponse r(QUrl("http://media.example.com/"));
    r.setExpectedContentLength(expected);
    return r;
}

class PluginDataCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock and the data root must be in place before the cache is built, because it reads
        // its index from that root and compares the expiry times there with the current time.
        platform::Clock::useTestClock(1000.0, kNow);
        setDataRoot(QString::fromStdString(m_root.path()));
        makeCache();
    }
    void TearDown() override
    {
        // The cache goes first, while its folder and the test clock are still the ones it worked
        // with.
        m_cache.reset();
        setDataRoot(QString());
        platform::Clock::useRealClock();
    }
    // A new cache over the same folder, as at the next start.
    void makeCache()
    {
        // Destroying the old cache before building the new one keeps two objects from ever sharing
        // the folder.
        m_cache.reset();
        m_cache = std::make_unique<PluginDataCache>();
        // 100 GiB, far above what the low-space rules react to, so only the tests that lower it
        // meet them. The figure belongs to the object and has to be set again for each new cache.
        m_cache->setFreeSpace(int64_t(100) * 1024 * kMiB);
    }
    // A complete copy of n bytes.
    void copy(const char* url, int64_t n, const QString& expireTime = QString())
    {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on
        // without the copy.
        ASSERT_TRUE(m_cache->addEntry(req(url), resp(n), 1, expireTime)) << url;
        // Pieces are at most 256 KiB, so 3 MiB goes in as 12 writes, while a copy of 3 bytes is a
        // single piece of 3. The min in the loop trims the last write when n is not a multiple of
        // the piece.
        const QByteArray piece(int(std::min<int64_t>(n, 256 * 1024)), 'd');
        for (int64_t left = n; left > 0; left -= piece.size())
            ASSERT_GT(m_cache->writeData(req(url), piece.constData(), std::min<int64_t>(left, piece.size())), 0);
        m_cache->finishEntry(req(url), true);
    }
    static QByteArray readFile(const QString& path)
    {
        // A missing file and an empty one both give an empty array; where the difference matters,
        // QFile::exists has to be used.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testsupport::TempDir m_root;
    std::unique_ptr<PluginDataCache> m_cache;
};

TEST_F(PluginDataCacheTest, LifetimeFromExpireTime)
{
    // The expire time is a number of days: 3 is taken as it is, 30 is cut to 7, text that is no
    // number or is empty gives 7, and 0 or less refuses the copy.
    const struct {
        const char* expireTime;
        bool added;
        double days;
    } cases[] = {
        { "3", true, 3 }, { "30", true, 7 }, { "x", true, 7 }, { "", true, 7 }, { "0", false, 0 }, { "-2", false, 0 },
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case has its own address, so a copy left by an earlier case cannot answer for it.
        const QString url = QStringLiteral("http://media.example.com/m%1.swf").arg(i++);
        const ResourceRequest r(url);
        ASSERT_EQ(m_cache->addEntry(r, resp(10), 1, QString::fromLatin1(c.expireTime)), c.added) << c.expireTime;
        if (!c.added)
            continue;
        m_cache->writeData(r, "0123456789", 10);
        m_cache->finishEntry(r, true);
        // Alive just before the lifetime ends (counted from the last use), gone after.
        platform::Clock::advance(c.days * 86400 - 1);
        EXPECT_EQ(m_cache->checkEntry(r), 1) << c.expireTime;
        // Only a renewal by the previous check keeps the copy alive here: for 3 days, the two
        // steps add up to 518,398 s, well past the 259,200 s counted from its making.
        platform::Clock::advance(c.days * 86400 - 1);
        EXPECT_EQ(m_cache->checkEntry(r), 1) << c.expireTime;
        platform::Clock::advance(c.days * 86400 + 1);
        EXPECT_EQ(m_cache->checkEntry(r), 0) << c.expireTime;
    }
}

TEST_F(PluginDataCacheTest, ASecondStreamWaitsForTheCopyThenUsesIt)
{
    // The two addresses differ only in query and fragment, and the cache treats them as one copy:
    // everything written through the first is found through the second.
    const ResourceRequest first = req("http://media.example.com/movie.swf?a=1");
    const ResourceRequest second = req("http://media.example.com/movie.swf?a=2#x");
    ASSERT_TRUE(m_cache->addEntry(first, resp(6), 1, QStringLiteral("3")));
    m_cache->setResponseUrl(first, QStringLiteral("http://cdn.example.com/movie.swf"));
    EXPECT_EQ(m_cache->checkEntry(second), 2);
    ASSERT_EQ(m_cache->writeData(first, "abc", 3), 3);
    EXPECT_EQ(m_cache->checkEntry(second), 2);
    ASSERT_EQ(m_cache->writeData(first, "def", 3), 3);
    m_cache->finishEntry(first, true);
    EXPECT_EQ(m_cache->checkEntry(second), 1);
    // Files are named by number, not after the address, so the first copy in a fresh folder is
    // "1".
    EXPECT_EQ(m_cache->fileUrl(second), QUrl(QStringLiteral("file://") + flashDirectory() + QStringLiteral("1")));
    EXPECT_EQ(readFile(m_cache->filePath(second)), QByteArray("abcdef"));
    EXPECT_EQ(m_cache->responseUrl(second), QStringLiteral("http://cdn.example.com/movie.swf"));
    // Local addresses stay outside the cache: they are neither found nor accepted.
    EXPECT_EQ(m_cache->checkEntry(req("file:///tmp/movie.swf")), 0);
    EXPECT_FALSE(m_cache->addEntry(req("file:///tmp/movie.swf"), resp(1), 1, QString()));
}

TEST_F(PluginDataCacheTest, TotalFollowsWhatWasWritten)
{
    const ResourceRequest r = req("http://media.example.com/a.flv");
    ASSERT_TRUE(m_cache->addEntry(r, resp(1000), 1, QString()));
    // The announced 1000 bytes count from the start, so that room is held for them; finishing
    // replaces them with the 5 that really came.
    EXPECT_EQ(m_cache->total(), 1000);
    m_cache->writeData(r, "12345", 5);
    m_cache->finishEntry(r, true);
    EXPECT_EQ(m_cache->total(), 5);
    // An unknown length counts as nothing until the copy completes.
    const ResourceRequest u = req("http://media.example.com/u.flv");
    ASSERT_TRUE(m_cache->addEntry(u, resp(-1), 1, QString()));
    EXPECT_EQ(m_cache->total(), 5);
    m_cache->writeData(u, "123", 3);
    m_cache->finishEntry(u, true);
    EXPECT_EQ(m_cache->total(), 8);
}

TEST_F(PluginDataCacheTest, ACopyWithoutDataIsDroppedAtItsFirstCheck)
{
    const ResourceRequest r = req("http://media.example.com/empty.swf");
    ASSERT_TRUE(m_cache->addEntry(r, resp(100), 1, QString()));
    m_cache->finishEntry(r, true);
    // Finishing gives back the 100 reserved bytes although the stream reported success, and the
    // copy never reaches the index.
    EXPECT_EQ(m_cache->total(), 0);
    EXPECT_EQ(readFile(PluginDataCache::indexPath()), QByteArray());
    EXPECT_EQ(m_cache->checkEntry(r), 0);
    EXPECT_EQ(m_cache->entryCount(), 0);
}

TEST_F(PluginDataCacheTest, AFailedStreamDiscardsItsCopy)
{
    const ResourceRequest r = req("http://media.example.com/broken.swf");
    ASSERT_TRUE(m_cache->addEntry(r, resp(100), 1, QString()));
    m_cache->writeData(r, "xy", 2);
    m_cache->finishEntry(r, false);
    EXPECT_EQ(m_cache->checkEntry(r), 0);
    // The discarded copy is out of reach for lookups but still waits in the pending list, and a
    // late write gets -1 instead of a byte count.
    EXPECT_EQ(m_cache->pendingCount(), 1);
    EXPECT_EQ(m_cache->writeData(r, "z", 1), -1);
}

TEST_F(PluginDataCacheTest, EvictionFreesPendingThenExpiredThenLeastRecentlyUsed)
{
    // 15 MiB held: a 3 MiB copy waiting for deletion, a 4 MiB one that
    // expires, two of 4 MiB.
    copy("http://media.example.com/pending", 3 * kMiB);
    copy("http://media.example.com/expiring", 4 * kMiB, QStringLiteral("1"));
    copy("http://media.example.com/old", 4 * kMiB);
    copy("http://media.example.com/recent", 4 * kMiB);
    const ResourceRequest pending = req("http://media.example.com/pending");
    // Ten seconds past one day ends the life of "expiring" alone; the others have the default of
    // seven days.
    platform::Clock::advance(86400 + 10);
    // These two checks also renew the last use of both copies, which leaves "old" as the least
    // recently used.
    EXPECT_EQ(m_cache->checkEntry(pending), 1);
    EXPECT_EQ(m_cache->checkEntry(req("http://media.example.com/recent")), 1);
    // The expired copy still counts: passing its time alone does not take it out of the total.
    ASSERT_EQ(m_cache->total(), 15 * kMiB);

    // A fresh 8 MiB copy: 6,291,456 bytes must go.
    const ResourceRequest fresh = req("http://media.example.com/fresh");
    // 15 + 8 = 23 MiB would exceed the limit. Dropping "expiring" and "old" frees 8 MiB, enough
    // for the 6 required, so eviction stops there and the total is 15 - 8 + 8 = 15 MiB.
    ASSERT_TRUE(m_cache->addEntry(fresh, resp(8 * kMiB), 1, QString()));
    EXPECT_EQ(m_cache->checkEntry(req("http://media.example.com/expiring")), 0);
    EXPECT_EQ(m_cache->checkEntry(req("http://media.example.com/old")), 0);
    EXPECT_EQ(m_cache->checkEntry(req("http://media.example.com/recent")), 1);
    EXPECT_EQ(m_cache->checkEntry(pending), 1);
    EXPECT_LE(m_cache->total(), m_cache->capacity());
    EXPECT_EQ(m_cache->total(), (3 + 4 + 8) * kMiB);
}

TEST_F(PluginDataCacheTest, EvictionAlwaysFreesEnoughForTheNewData)
{
    copy("http://media.example.com/a", 10 * kMiB);
    // 10 + 16 over 20: more than the usual share of 6 MiB must go.
    ASSERT_TRUE(m_cache->addEntry(req("http://media.example.com/b"), resp(16 * kMiB), 1, QString()));
    EXPECT_LE(m_cache->total(), m_cache->capacity());
    // A copy larger than the whole capacity is refused, since no eviction could make it fit.
    EXPECT_FALSE(m_cache->addEntry(req("http://media.example.com/c"), resp(21 * kMiB), 1, QString()));
}

TEST_F(PluginDataCacheTest, LowDiskSpaceEmptiesTheCacheAndNoSpaceRefuses)
{
    copy("http://media.example.com/a", 100);
    m_cache->setFreeSpace(30 * kMiB);
    ASSERT_TRUE(m_cache->addEntry(req("http://media.example.com/b"), resp(10), 1, QString()));
    EXPECT_EQ(m_cache->checkEntry(req("http://media.example.com/a")), 0);
    // Free space equal to the announced length is not enough: 10 bytes free, 10 wanted, refused.
    m_cache->setFreeSpace(10);
    EXPECT_FALSE(m_cache->addEntry(req("http://media.example.com/c"), resp(10), 1, QString()));
}

TEST_F(PluginDataCacheTest, TheIndexByItsTable)
{
    copy("http://media.example.com/a.swf", 3, QStringLiteral("2"));
    m_cache->setResponseUrl(req("http://media.example.com/a.swf"), QStringLiteral("http://cdn.example.com/a.swf?k=v"));
    copy("http://media.example.com/b.swf", 5);
    // Compared byte for byte, so key order, item numbering and the empty response_url line are all
    // part of the format. The response address keeps its query.
    EXPECT_EQ(readFile(PluginDataCache::indexPath()),
        QByteArray("[item1]\n"
                   "expire=1700172800\n"
                   "expireinterval=172800\n"
                   "length=3\n"
                   "main=1\n"
                   "name=1\n"
                   "response_url=http://cdn.example.com/a.swf?k=v\n"
                   "url=http://media.example.com/a.swf\n"
                   "[item2]\n"
                   "expire=1700604800\n"
                   "expireinterval=604800\n"
                   "length=5\n"
                   "main=1\n"
                   "name=2\n"
                   "response_url=\n"
                   "url=http://media.example.com/b.swf\n"));
    makeCache();
    EXPECT_EQ(m_cache->entryCount(), 2);
    EXPECT_EQ(m_cache->total(), 8);
    EXPECT_EQ(m_cache->checkEntry(req("http://media.example.com/b.swf")), 1);
}

TEST_F(PluginDataCacheTest, LoadingAHandWrittenIndex)
{
    // Opening creates the files, which the loader requires for an entry. They stay empty although
    // the index says length=4, and entry 1 is accepted all the same.
    QFile(flashDirectory() + QStringLiteral("1")).open(QIODevice::WriteOnly);
    QFile(flashDirectory() + QStringLiteral("3")).open(QIODevice::WriteOnly);
    const QByteArray complete1 = "[item1]\nurl=http://m.example.com/1\nresponse_url=\nexpire=1800000000\nexpireinterval=86400\nname=1\nlength=4\nmain=1\n";
    const QByteArray noMain2 = "[item2]\nurl=http://m.example.com/2\nresponse_url=\nexpire=1800000000\nexpireinterval=86400\nname=2\nlength=4\n";
    const QByteArray complete3 = "[item3]\nurl=http://m.example.com/3\nresponse_url=\nexpire=1800000000\nexpireinterval=86400\nname=3\nlength=4\nmain=1\n";
    QFile index(PluginDataCache::indexPath());
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(complete1 + noMain2 + complete3);
    index.close();
    // The old cache is destroyed here, after the index was written by hand; the test relies on
    // that leaving the file alone.
    makeCache();
    EXPECT_EQ(m_cache->entryCount(), 1);
    EXPECT_EQ(m_cache->checkEntry(req("http://m.example.com/1")), 1);
    // Item 3 is complete and its file exists, yet it is not loaded: reading ends at item 2, which
    // lacks its "main" line.
    EXPECT_EQ(m_cache->checkEntry(req("http://m.example.com/3")), 0);

    // A path in place of a file number, an expired entry and a missing file are dropped.
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[item1]\nurl=http://m.example.com/1\nresponse_url=\nexpire=1800000000\nexpireinterval=86400\nname=../../x\nlength=4\nmain=1\n"
                "[item2]\nurl=http://m.example.com/2\nresponse_url=\nexpire=1600000000\nexpireinterval=86400\nname=1\nlength=4\nmain=1\n"
                "[item3]\nurl=http://m.example.com/3\nresponse_url=\nexpire=1800000000\nexpireinterval=86400\nname=9\nlength=4\nmain=1\n");
    index.close();
    makeCache();
    EXPECT_EQ(m_cache->entryCount(), 0);
    // File 1 was there before loading and was named by the expired item; it is removed from disk
    // along with the entry.
    EXPECT_FALSE(QFile::exists(flashDirectory() + QStringLiteral("1")));
}

TEST_F(PluginDataCacheTest, ClearLeavesEmptyFolders)
{
    copy("http://media.example.com/a", 10);
    copy("http://media.example.com/b", 10);
    m_cache->clear();
    EXPECT_EQ(m_cache->checkEntry(req("http://media.example.com/a")), 0);
    EXPECT_EQ(m_cache->total(), 0);
    EXPECT_FALSE(QFile::exists(PluginDataCache::indexPath()));
    EXPECT_TRUE(QDir(flashDirectory()).exists());
    // The "cache" subfolder must be there again after clearing, but nothing else.
    EXPECT_EQ(QDir(flashDirectory()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList { "cache" });
    EXPECT_TRUE(QDir(flashDirectory() + QStringLiteral("cache")).isEmpty());
}

} // namespace
