/*
 * Tests a disk cache of whole web pages that keeps one body file per page and one binary index.
 * store() enters a page in the list at once and queues its body with DiskCacheRW, so the body file
 * is complete only after the write timer has run. saveIndex() writes the records, and load() reads
 * them back and matches them against the body files present. Several tests write the index by
 * hand, which pins its format independently of the code that saves it. The others cover the byte
 * budget, refusals, freshness, failed writes and clearing.
 */
#include "foundation/files/VqFileUtil.h"
#include "net/cache/CacheFileName.h"
#include "net/cache/DiskCacheRW.h"
#include "net/cache/HttpFreshness.h"
#include "net/cache/PageDiskCache.h"
#include "tests/net/cache/CacheTestSupport.h"

#include <QDir>

using namespace cachetest;

namespace {

CachedPageLoad page(const QString& url, int size, const char* cacheControl = nullptr)
{
    CachedPageLoad load;
    load.url = url;
    load.data = QByteArray(size, 'p');
    load.encoding = QStringLiteral("UTF-8");
    load.mimeType = QStringLiteral("text/html");
    // Without a header the load carries no response at all, which the cache treats as never
    // expiring.
    if (cacheControl) {
        ResourceResponse response{QUrl(url)};
        response.setHttpHeaderField(QStringLiteral("Cache-Control"), QString::fromLatin1(cacheControl));
        load.response = response;
    }
    return load;
}

// The record of the index table, written out field by field.
QByteArray pageRecord(const char* url, uint32_t dataSize, const char* encoding, double expiry, uint8_t noCache, const char* mime)
{
    // The 33 bytes are the fixed part: two record lengths, three string lengths and the data size
    // at 4 bytes each make 24, then 8 for the expiry and 1 for the flag. The length thus covers
    // the whole record, itself included, and stands at both ends so that a reader can check one
    // against the other.
    const uint32_t length = uint32_t(strlen(url) + strlen(encoding) + strlen(mime) + 33);
    return le32(length) + lstr(url) + le32(dataSize) + lstr(encoding) + le64(expiry) + QByteArray(1, char(noCache))
        + lstr(mime) + le32(length);
}

class PageDiskCacheTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        rw = std::make_unique<DiskCacheRW>();
        // The cache keeps using the writer it is given here, so the writer is created first and
        // destroyed last.
        cache = std::make_unique<PageDiskCache>(rw.get());
    }
    void TearDown() override
    {
        cache.reset();
        rw.reset();
        CacheTest::TearDown();
    }
    QString indexPath() const { return pageMetaDataDirectory() + QStringLiteral("pageMetaData.dat"); }
    // Destroying the old cache can save its index, so a test that wrote its own index file must
    // reset the cache before writing, not leave it to this call.
    void reopen()
    {
        cache.reset();
        cache = std::make_unique<PageDiskCache>(rw.get());
        cache->setCapacity(1 << 20);
        cache->load();
    }
    std::unique_ptr<DiskCacheRW> rw;
    std::unique_ptr<PageDiskCache> cache;
};

const QString kA = QStringLiteral("http://a.shop.com/1");
const QString kB = QStringLiteral("http://b.shop.com/22");

} // namespace

TEST_F(PageDiskCacheTest, IndexOfTwoEntriesIsByteExact)
{
    cache->setCapacity(1 << 20);
    ASSERT_TRUE(cache->store(page(kA, 5)));
    ASSERT_TRUE(cache->store(page(kB, 7, "max-age=600")));
    fire();
    EXPECT_EQ(readBytes(PageDiskCache::pagePath(kA)), QByteArray(5, 'p'));
    ASSERT_TRUE(cache->saveIndex(QStringLiteral("pageMetaData.dat")));

    // Least recent first; the first page had no response: never stale.
    const QByteArray expected = pageRecord("http://a.shop.com/1", 5, "UTF-8", neverExpires(), 0, "text/html")
        + pageRecord("http://b.shop.com/22", 7, "UTF-8", now() + 600, 0, "text/html");
    EXPECT_EQ(readBytes(indexPath()).toHex(), expected.toHex());
    // The budget counts the index record as well as the body: 19 + 5 + 9 + 33 = 66 for the first
    // URL, one more for the longer second one, 145 bytes in total.
    EXPECT_EQ(cache->used(), uint32_t(66 + 5 + 67 + 7));

    reopen();
    ASSERT_EQ(cache->count(), 2u);
    EXPECT_EQ(cache->entries().front().url, kB) << "the most recent ends at the head";
    EXPECT_EQ(cache->encodingFor(kA), QStringLiteral("UTF-8"));
    EXPECT_EQ(cache->mimeTypeFor(kB), QStringLiteral("text/html"));
}

TEST_F(PageDiskCacheTest, CutLastRecordKeepsTheEarlierOnesAndRewritesTheIndex)
{
    // The body files have to exist, because load() drops records without one and the count would
    // then say nothing about the cut.
    createDirectory(pageResourceDirectory());
    writeBytes(PageDiskCache::pagePath(kA), "aaaaa");
    writeBytes(PageDiskCache::pagePath(kB), "bbbbbbb");
    const QByteArray whole = pageRecord("http://a.shop.com/1", 5, "", neverExpires(), 0, "text/html")
        + pageRecord("http://b.shop.com/22", 7, "", neverExpires(), 0, "");
    const QByteArray cut = pageRecord("http://c.shop.com/", 3, "", neverExpires(), 0, "").left(20);
    writeBytes(indexPath(), whole + cut);

    cache->load();
    EXPECT_EQ(cache->count(), 2u);
    // Dropping the incomplete tail makes the list differ from the file, so a save is scheduled;
    // after kSaveDelay the file holds just the two whole records.
    EXPECT_TRUE(cache->dirty());
    advance(PageDiskCache::kSaveDelay);
    EXPECT_EQ(readBytes(indexPath()).toHex(), whole.toHex());
}

TEST_F(PageDiskCacheTest, EveryCutOfTheIndexKeepsTheWholeRecordsBeforeIt)
{
    const QByteArray first = pageRecord("http://a.shop.com/1", 5, "", neverExpires(), 0, "");
    const QByteArray second = pageRecord("http://b.shop.com/22", 7, "", neverExpires(), 0, "");
    const QByteArray whole = first + second;
    // Each round writes everything anew: the previous cache may have saved its index, and its load
    // deleted the bodies that no surviving record named.
    for (int cut = 0; cut <= whole.size(); ++cut) {
        cache.reset();
        createDirectory(pageResourceDirectory());
        writeBytes(PageDiskCache::pagePath(kA), "aaaaa");
        writeBytes(PageDiskCache::pagePath(kB), "bbbbbbb");
        writeBytes(indexPath(), whole.left(cut));
        reopen();
        // The records are 52 and 53 bytes long. Cuts 0 to 51 leave no whole record, 52 to 104
        // leave the first, and only 105, the full file, leaves both.
        const size_t expected = cut < first.size() ? 0 : cut < whole.size() ? 1 : 2;
        EXPECT_EQ(cache->count(), expected) << "cut at " << cut;
    }
}

TEST_F(PageDiskCacheTest, DamagedRecordsEndTheReading)
{
    const QByteArray good = pageRecord("http://a.shop.com/1", 5, "", neverExpires(), 0, "");
    QByteArray badTail = pageRecord("http://b.shop.com/22", 7, "", neverExpires(), 0, "");
    // This is the highest byte of the little-endian length, so the tail no longer repeats the 53
    // at the start of the record.
    badTail[badTail.size() - 1] = 1; // trailing length differs
    QByteArray longString = pageRecord("http://b.shop.com/22", 7, "", neverExpires(), 0, "");
    // Byte 4 follows the record length and is the lowest byte of the URL length, which becomes 255
    // in a record of 53 bytes.
    longString[4] = char(0xFF); // url length beyond the record
    for (const QByteArray& damaged : {badTail, longString}) {
        cache.reset(); // it would save its own index over the one written here
        createDirectory(pageResourceDirectory());
        writeBytes(PageDiskCache::pagePath(kA), "aaaaa");
        writeBytes(PageDiskCache::pagePath(kB), "bbbbbbb");
        writeBytes(indexPath(), good + damaged + good);
        reopen();
        EXPECT_EQ(cache->count(), 1u);
        EXPECT_TRUE(cache->contains(kA));
        EXPECT_TRUE(cache->dirty());
    }
}

TEST_F(PageDiskCacheTest, ReconciliationDeletesOrphanFilesAndDropsFilelessEntries)
{
    createDirectory(pageResourceDirectory());
    writeBytes(PageDiskCache::pagePath(kA), "aaaaa");
    // Neither file belongs to a record: one looks like a finished body, the other like an
    // interrupted write. load() removes both, so leftovers cannot take up space outside the
    // budget.
    writeBytes(pageResourceDirectory() + QStringLiteral("12345"), "orphan");
    writeBytes(pageResourceDirectory() + QStringLiteral("777.part"), "half");
    writeBytes(indexPath(), pageRecord("http://a.shop.com/1", 5, "", neverExpires(), 0, "")
            + pageRecord("http://b.shop.com/22", 7, "", neverExpires(), 0, ""));
    cache->load();
    EXPECT_TRUE(cache->contains(kA));
    EXPECT_FALSE(cache->contains(kB));
    // Only the surviving entry counts: 19 bytes of URL, 33 fixed bytes and 5 of data, with empty
    // encoding and MIME type.
    EXPECT_EQ(cache->used(), uint32_t(19 + 33 + 5));
    EXPECT_EQ(QDir(pageResourceDirectory()).entryList(QDir::Files), QStringList {cacheFileName(kA)});
}

TEST_F(PageDiskCacheTest, StaleRecordsAreNotLoaded)
{
    createDirectory(pageResourceDirectory());
    writeBytes(PageDiskCache::pagePath(kA), "aaaaa");
    writeBytes(indexPath(), pageRecord("http://a.shop.com/1", 5, "", now() - 1, 0, ""));
    cache->load();
    EXPECT_EQ(cache->count(), 0u);
    // The body goes with its record; once the record is skipped, nothing else refers to the file.
    EXPECT_FALSE(exists(PageDiskCache::pagePath(kA)));
}

TEST_F(PageDiskCacheTest, PruningEvictsTheLeastRecentDownToNinetyPercent)
{
    // Each entry accounts for its record (url + "UTF-8" + "text/html" + 33 =
    // 66 bytes here) and its data.
    cache->setCapacity(1000);
    ASSERT_TRUE(cache->store(page(QStringLiteral("http://a.shop.com/1"), 400 - 66)));
    ASSERT_TRUE(cache->store(page(QStringLiteral("http://a.shop.com/2"), 300 - 66)));
    ASSERT_TRUE(cache->store(page(QStringLiteral("http://a.shop.com/3"), 250 - 66)));
    EXPECT_EQ(cache->used(), 950u);
    // Lowering the budget prunes at once. 950 is over 900, so pages go from the least recent end
    // until no more than 810 bytes remain; dropping the first page of 400 gives 550 and ends it.
    cache->setCapacity(900);
    EXPECT_EQ(cache->used(), 550u);
    EXPECT_FALSE(cache->contains(QStringLiteral("http://a.shop.com/1")));

    // A page that does not fit makes room from the least recent end.
    cache->setCapacity(1000);
    ASSERT_TRUE(cache->store(page(QStringLiteral("http://a.shop.com/4"), 400 - 66)));
    EXPECT_EQ(cache->used(), 950u);
    // 950 + 350 = 1300 is too much. Dropping page 2 leaves 650, and 650 + 350 = 1000 still does
    // not pass, so page 3 goes too: 400 + 350 = 750.
    ASSERT_TRUE(cache->store(page(QStringLiteral("http://a.shop.com/5"), 350 - 66)));
    // 650 + 350 reaches the budget too: both older pages go.
    EXPECT_FALSE(cache->contains(QStringLiteral("http://a.shop.com/2")));
    EXPECT_FALSE(cache->contains(QStringLiteral("http://a.shop.com/3")));
    EXPECT_EQ(cache->used(), 750u);

    // Never more than the whole budget, even when empty.
    cache->clear();
    EXPECT_FALSE(cache->store(page(QStringLiteral("http://a.shop.com/6"), 1001)));
}

TEST_F(PageDiskCacheTest, RestrictedModeKeepsOnlySmallMobilePages)
{
    cache->setCapacity(1 << 20);
    const struct {
        bool restricted;
        bool mobile;
        int size;
        bool stored;
    } cases[] = {
        {true, true, 40960, true},
        {true, true, 40961, false},
        {true, false, 100, false},
        {false, false, 40960, true},
        {false, false, 40961, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        cache->setRestricted(c.restricted);
        // Each case needs its own URL, since a page already held is refused whatever its size.
        CachedPageLoad load = page(QStringLiteral("http://m.shop.com/%1").arg(n++), c.size);
        load.mobilePage = c.mobile;
        EXPECT_EQ(cache->store(load), c.stored) << c.restricted << c.mobile << c.size;
    }
}

TEST_F(PageDiskCacheTest, WhatIsNeverStoredOrNeverFresh)
{
    cache->setCapacity(1 << 20);
    EXPECT_FALSE(cache->store(page(QStringLiteral("file:///tmp/x.html"), 10)));
    EXPECT_FALSE(cache->store(page(QStringLiteral("ext:lp:lp_navi"), 10)));
    EXPECT_FALSE(cache->store(page(kA, 0)));
    // no-store does not prevent storing here; it only keeps the entry from ever counting as fresh.
    ASSERT_TRUE(cache->store(page(kA, 10, "no-store")));
    EXPECT_FALSE(cache->store(page(kA, 10))) << "already held";
    EXPECT_TRUE(cache->contains(kA));
    EXPECT_FALSE(cache->isFreshUrl(kA));

    ASSERT_TRUE(cache->store(page(kB, 10, "max-age=600")));
    EXPECT_TRUE(cache->isFreshUrl(kB));
    advance(601);
    EXPECT_FALSE(cache->isFreshUrl(kB));
    // Expiry alone does not remove an entry while the cache is running; the stale check happens
    // again in load().
    EXPECT_TRUE(cache->contains(kB));
}

TEST_F(PageDiskCacheTest, FailedWriteLeavesNoEntry)
{
    cache->setCapacity(1 << 20);
    ASSERT_TRUE(cache->store(page(kA, 20000)));
    // The body is large enough to need more than one firing. The first leaves a .part file, and
    // with that file removed the second cannot go on, so the entry and its bytes are taken back.
    rw->writeTimerFired(nullptr);
    removeFile(PageDiskCache::pagePath(kA) + QStringLiteral(".part"));
    rw->writeTimerFired(nullptr);
    EXPECT_FALSE(cache->contains(kA));
    EXPECT_EQ(cache->used(), 0u);
}

TEST_F(PageDiskCacheTest, ClearRemovesEveryFile)
{
    cache->setCapacity(1 << 20);
    ASSERT_TRUE(cache->store(page(kA, 10)));
    fire();
    ASSERT_TRUE(cache->saveIndex(QStringLiteral("pageMetaData.dat")));
    cache->clear();
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_TRUE(QDir(pageResourceDirectory()).isEmpty());
    EXPECT_FALSE(exists(indexPath()));
    // With nothing held, saving succeeds without creating a file, so a cleared cache does not
    // bring its index back.
    EXPECT_TRUE(cache->saveIndex(QStringLiteral("pageMetaData.dat")));
    EXPECT_FALSE(exists(indexPath()));
}
