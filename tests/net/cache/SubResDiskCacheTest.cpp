/*
 * Tests a disk cache of scripts, style sheets and images, grouped by the site label of their host.
 * Each site has a body folder and a binary metadata file, and one text index lists the sites with
 * their bytes and entry counts. After load() only the index is known; a site's metadata is read
 * when one of its URLs is first asked for. store() counts an entry at once, while its body is
 * written by a later firing and the metadata and index follow after kSaveDelay. When the budget is
 * passed, whole sites are removed to make room.
 */
#include "foundation/files/VqFileUtil.h"
#include "net/cache/CacheFileName.h"
#include "net/cache/DiskCacheRW.h"
#include "net/cache/HttpFreshness.h"
#include "net/cache/SubResDiskCache.h"
#include "tests/net/cache/CacheTestSupport.h"

#include <QDir>

using namespace cachetest;

namespace {

CachedResourceLoad resource(const QString& url, int size, const char* cacheControl = nullptr,
    CachedResourceType type = CachedResourceType::Script)
{
    CachedResourceLoad load;
    load.url = url;
    load.type = type;
    load.data = QByteArray(size, 'r');
    // Images have no text encoding, so their records hold an empty string and are 5 bytes shorter.
    load.encoding = type == CachedResourceType::Image ? QString() : QStringLiteral("UTF-8");
    if (cacheControl) {
        ResourceResponse response{QUrl(url)};
        response.setHttpHeaderField(QStringLiteral("Cache-Control"), QString::fromLatin1(cacheControl));
        load.response = response;
    }
    return load;
}

QByteArray siteRecord(const char* url, uint32_t size, const char* encoding, double expiry, uint8_t noCache, uint32_t type)
{
    // The 33 fixed bytes are the two record lengths, two string lengths, the size and the type at
    // 4 bytes each, then 8 for the expiry and 1 for the flag. Unlike a page record it holds a type
    // number and no MIME string.
    const uint32_t length = uint32_t(strlen(url) + strlen(encoding) + 33);
    return le32(length) + lstr(url) + le32(size) + lstr(encoding) + le64(expiry) + QByteArray(1, char(noCache))
        + le32(type) + le32(length);
}

QString metaPath(const char* site)
{
    return subResourceMetaDataDirectory() + QLatin1String(site) + QStringLiteral(".dat");
}

QString indexPath()
{
    return subResourceMetaDataDirectory() + QStringLiteral("index.idx");
}

class SubResDiskCacheTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        rw = std::make_unique<DiskCacheRW>();
        cache = std::make_unique<SubResDiskCache>(rw.get());
    }
    void TearDown() override
    {
        // The cache goes before the writer it was given, as it may still use it while shutting
        // down.
        cache.reset();
        rw.reset();
        CacheTest::TearDown();
    }
    // A fresh cache over what is on disk now (the old one is gone first, so
    // it saves nothing over the files a test wrote).
    void reopen(uint32_t capacity = 1 << 20)
    {
        cache.reset();
        cache = std::make_unique<SubResDiskCache>(rw.get());
        cache->load();
        cache->setCapacity(capacity);
    }
    std::unique_ptr<DiskCacheRW> rw;
    std::unique_ptr<SubResDiskCache> cache;
};

} // namespace

TEST_F(SubResDiskCacheTest, HostsOfOneSiteShareFolderMetadataAndIndexLine)
{
    cache->setCapacity(1 << 20);
    const QString a = QStringLiteral("http://a.shop.com/s.js");
    const QString b = QStringLiteral("http://b.shop.com/t.css");
    const QString c = QStringLiteral("http://www.other.co.uk/i.png");
    EXPECT_EQ(cache->store(resource(a, 10)), SubResDiskCache::Queued);
    EXPECT_EQ(cache->store(resource(b, 20, nullptr, CachedResourceType::StyleSheet)), SubResDiskCache::Queued);
    EXPECT_EQ(cache->store(resource(c, 30, nullptr, CachedResourceType::Image)), SubResDiskCache::Queued);
    // The body has not been written yet at this point, so the repeat is recognised from the entry
    // alone.
    EXPECT_EQ(cache->store(resource(a, 10)), SubResDiskCache::AlreadyCached);
    fire();
    EXPECT_EQ(readBytes(subResourceDirectory() + QStringLiteral("shop/") + cacheFileName(a)), QByteArray(10, 'r'));
    EXPECT_EQ(SubResDiskCache::bodyPath(c), subResourceDirectory() + QStringLiteral("co/") + cacheFileName(c));
    EXPECT_EQ(QDir(subResourceDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        (QStringList {QStringLiteral("co"), QStringLiteral("shop")}));

    advance(SubResDiskCache::kSaveDelay);
    // "shop": 22+5+33+10 and 23+5+33+20 bytes; "co": 28+0+33+30.
    EXPECT_EQ(readBytes(indexPath()), QByteArray("co|91|1\nshop|151|2\n"));
    // The last argument of siteRecord is the stored type: 0 for the image here, 1 for the style
    // sheet and 2 for the script below.
    EXPECT_EQ(readBytes(metaPath("co")).toHex(),
        siteRecord("http://www.other.co.uk/i.png", 30, "", neverExpires(), 0, 0).toHex());
    EXPECT_EQ(readBytes(metaPath("shop")).toHex(),
        (siteRecord("http://a.shop.com/s.js", 10, "UTF-8", neverExpires(), 0, 2)
            + siteRecord("http://b.shop.com/t.css", 20, "UTF-8", neverExpires(), 0, 1))
            .toHex());

    // Read back: sites come from the index, entries on first use.
    reopen();
    ASSERT_EQ(cache->sites().size(), 2u);
    EXPECT_FALSE(cache->sites().at(QStringLiteral("shop"))->loaded);
    EXPECT_EQ(cache->encodingFor(b), QStringLiteral("UTF-8"));
    // The metadata holds no MIME type, so after a reload this answer can only come from the stored
    // type.
    EXPECT_EQ(cache->mimeTypeFor(b), QStringLiteral("text/css"));
    EXPECT_EQ(cache->loadBody(a), QByteArray(10, 'r'));
    EXPECT_TRUE(cache->sites().at(QStringLiteral("shop"))->loaded);
    // A null array tells a missing entry from a stored one.
    EXPECT_TRUE(cache->loadBody(QStringLiteral("http://a.shop.com/none.js")).isNull());
}

TEST_F(SubResDiskCacheTest, RestrictedModeRefusesAChunkOrMore)
{
    cache->setCapacity(1 << 20);
    const struct {
        bool restricted;
        int size;
        int result;
    } cases[] = {
        {true, 10239, SubResDiskCache::Queued},
        {true, 10240, SubResDiskCache::NotStored},
        {false, 10239, SubResDiskCache::Queued},
        {false, 10240, SubResDiskCache::Queued},
    };
    int n = 0;
    for (const auto& c : cases) {
        cache->setRestricted(c.restricted);
        // The limit is on the body alone and is exclusive: 10239 bytes pass in restricted mode and
        // 10240 do not. The URLs differ because a repeated one would give AlreadyCached.
        EXPECT_EQ(cache->store(resource(QStringLiteral("http://a.shop.com/%1.js").arg(n++), c.size)), c.result)
            << c.restricted << " " << c.size;
    }
}

TEST_F(SubResDiskCacheTest, WhatIsNeverStored)
{
    cache->setCapacity(1 << 20);
    EXPECT_EQ(cache->store(resource(QStringLiteral("file:///x.js"), 10)), SubResDiskCache::NotStored);
    EXPECT_EQ(cache->store(resource(QStringLiteral("ext:lp:x"), 10)), SubResDiskCache::NotStored);
    // A host of one label has no site label, and without that there is no folder to put the body
    // in.
    EXPECT_EQ(cache->store(resource(QStringLiteral("http://localhost/x.js"), 10)), SubResDiskCache::NotStored);
    EXPECT_EQ(cache->store(resource(QStringLiteral("http://a.shop.com/empty.js"), 0)), SubResDiskCache::NotStored);
    cache->setCapacity(0);
    EXPECT_EQ(cache->store(resource(QStringLiteral("http://a.shop.com/x.js"), 10)), SubResDiskCache::NotStored);
}

TEST_F(SubResDiskCacheTest, NoStoreIsKeptButNeverFreshAndGoesWhenAsked)
{
    cache->setCapacity(1 << 20);
    const QString url = QStringLiteral("http://a.shop.com/x.js");
    ASSERT_EQ(cache->store(resource(url, 10, "no-store")), SubResDiskCache::Queued);
    fire();
    EXPECT_TRUE(cache->contains(url));
    // Asking for freshness has a side effect: an entry marked no-store is dropped together with
    // its body file. contains() is therefore true before this call and false after it.
    EXPECT_FALSE(cache->isFresh(url));
    EXPECT_FALSE(cache->contains(url));
    EXPECT_FALSE(exists(SubResDiskCache::bodyPath(url)));

    ASSERT_EQ(cache->store(resource(url, 10, "max-age=60")), SubResDiskCache::Queued);
    EXPECT_TRUE(cache->isFresh(url));
    // The limit itself already counts as expired: after exactly 60 of 60 seconds the entry is not
    // fresh.
    advance(60);
    EXPECT_FALSE(cache->isFresh(url));
}

TEST_F(SubResDiskCacheTest, PruningWipesUntouchedSitesFirst)
{
    // Two sites from an earlier run whose metadata confirms the index.
    createDirectory(subResourceMetaDataDirectory());
    const char* urlA = "http://www.aaa.com/big.js";   // record 25 + 5 + 33 = 63
    const char* urlB = "http://www.bbb.com/mid.js";
    // The body size is chosen so that it and the 63 byte record add up to the figure in the index
    // line: 59937 + 63 = 60000. No body files are written, as this test is only about the
    // accounting.
    writeBytes(metaPath("aaa"), siteRecord(urlA, 60000 - 63, "UTF-8", neverExpires(), 0, 2));
    writeBytes(metaPath("bbb"), siteRecord(urlB, 30000 - 63, "UTF-8", neverExpires(), 0, 2));
    writeBytes(indexPath(), "aaa|60000|1\nbbb|30000|1\n");
    reopen(200000);
    // One site created this run: 20000 bytes with its record.
    const QString urlC = QStringLiteral("http://www.ccc.com/new.js"); // record 63
    ASSERT_EQ(cache->store(resource(urlC, 20000 - 63)), SubResDiskCache::Queued);
    EXPECT_EQ(cache->totalBytes(), 110000u);

    // 110000 is over the new budget, so sites are removed until the total is down to 85 % of it,
    // 85000. The two sites from the index have not been used in this run and go before ccc.
    // Removing aaa with its 60000 bytes leaves 50000, which is enough, so bbb stays.
    cache->setCapacity(100000);
    EXPECT_EQ(cache->totalBytes(), 50000u);
    EXPECT_FALSE(cache->sites().count(QStringLiteral("aaa")));
    EXPECT_TRUE(cache->sites().count(QStringLiteral("bbb")));
    EXPECT_TRUE(cache->contains(urlC));
    EXPECT_FALSE(exists(metaPath("aaa")));
}

TEST_F(SubResDiskCacheTest, ANewResourceMakesRoomBeforeItIsRefused)
{
    cache->setCapacity(1000);
    // Each record here takes 23 + 5 + 33 = 61 bytes, so the two stored entries count 561 and 361,
    // together 922 of 1000. The third also needs 361 and cannot fit unless an older site goes.
    ASSERT_EQ(cache->store(resource(QStringLiteral("http://www.aaa.com/1.js"), 500)), SubResDiskCache::Queued);
    ASSERT_EQ(cache->store(resource(QStringLiteral("http://www.bbb.com/1.js"), 300)), SubResDiskCache::Queued);
    // 861 + 300 would pass the budget; the usual prune stops at 85 %, and one
    // more site has to go.
    EXPECT_EQ(cache->store(resource(QStringLiteral("http://www.ccc.com/1.js"), 300)), SubResDiskCache::Queued);
    // Only the upper bound is checked, so the test does not depend on which older sites were
    // removed.
    EXPECT_LT(cache->totalBytes(), 1000u);
}

TEST_F(SubResDiskCacheTest, FailedBodyWriteForgetsTheEntry)
{
    cache->setCapacity(1 << 20);
    const QString url = QStringLiteral("http://a.shop.com/x.js");
    ASSERT_EQ(cache->store(resource(url, 10)), SubResDiskCache::Queued);
    // The folder is taken away between queueing and writing, which makes the write fail. The entry
    // has to go then, or the cache would offer a body that does not exist.
    removeDirectory(subResourceDirectory() + QStringLiteral("shop"), true);
    fire();
    EXPECT_FALSE(cache->contains(url));
    // Queued, not AlreadyCached, shows that the entry is gone, and the write that follows needs
    // the site folder to be made again.
    EXPECT_EQ(cache->store(resource(url, 10)), SubResDiskCache::Queued);
    fire();
    EXPECT_TRUE(exists(SubResDiskCache::bodyPath(url)));
}

TEST_F(SubResDiskCacheTest, SitesWithoutMetadataAreDroppedAtFirstUse)
{
    createDirectory(subResourceMetaDataDirectory());
    // The first line names a site with no metadata file. The second has a label with a path in it,
    // which as a folder name would lead out of the cache directory.
    writeBytes(indexPath(), "shop|100|1\n../evil|5|1\n");
    reopen();
    EXPECT_EQ(cache->sites().size(), 1u) << "a label that is no plain name is ignored";
    // This lookup is what tries to read the metadata. The file is missing, so the whole site is
    // dropped and the index has to be saved again.
    EXPECT_FALSE(cache->contains(QStringLiteral("http://a.shop.com/x.js")));
    EXPECT_TRUE(cache->sites().empty());
    EXPECT_TRUE(cache->indexDirty());
}

TEST_F(SubResDiskCacheTest, OrphanSiteFoldersAreMovedAsideAndDeletedOnePerFiring)
{
    QByteArray index;
    // The index names site0 to site6 only. Of the 20 folders made below, site7 to site19 are
    // orphans, which gives the 13 expected in the trash set.
    for (int i = 0; i < 7; ++i)
        index += "site" + QByteArray::number(i) + "|100|1\n";
    createDirectory(subResourceMetaDataDirectory());
    writeBytes(indexPath(), index);
    for (int i = 0; i < 20; ++i)
        createDirectory(subResourceDirectory() + QStringLiteral("site%1/").arg(i));
    cache.reset();
    cache = std::make_unique<SubResDiskCache>(rw.get());
    cache->load();
    EXPECT_EQ(cache->trashSet().size(), 13u);
    // The pattern allows one character after "site", so site10 and above cannot match. site7 to
    // site9 would, and the 7 expected shows that load() has already moved them away from their old
    // names.
    const QStringList kept = QDir(subResourceDirectory()).entryList(QStringList {QStringLiteral("site?")}, QDir::Dirs);
    EXPECT_EQ(kept.size(), 7);
    // A direct call deletes a single folder, which spreads the work over many firings; fire() then
    // runs until the set is empty.
    cache->trashTimerFired(nullptr);
    EXPECT_EQ(cache->trashSet().size(), 12u);
    fire();
    EXPECT_TRUE(cache->trashSet().empty());
    EXPECT_EQ(QDir(subResourceDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 7);
}

TEST_F(SubResDiskCacheTest, ClearLeavesEmptyFoldersAndFindsNothing)
{
    cache->setCapacity(1 << 20);
    const QString url = QStringLiteral("http://a.shop.com/x.js");
    ASSERT_EQ(cache->store(resource(url, 10)), SubResDiskCache::Queued);
    fire();
    // Saves without waiting for kSaveDelay, so that clear() has metadata and an index to remove as
    // well as a body.
    cache->saveAll();
    ASSERT_TRUE(exists(indexPath()));
    cache->clear();
    EXPECT_FALSE(cache->contains(url));
    fire();
    // The deletion is finished only by the firing above. After it the two folders are empty and
    // neither .tmp name is left beside them.
    EXPECT_TRUE(QDir(subResourceDirectory()).isEmpty());
    EXPECT_TRUE(QDir(subResourceMetaDataDirectory()).isEmpty());
    EXPECT_FALSE(exists(cachesRoot() + QStringLiteral("SubRes.tmp")));
    EXPECT_FALSE(exists(cachesRoot() + QStringLiteral("SubResMetaData.tmp")));
}
