/*
 * Runs the cache manager against made-up file system figures, so that its limits don't depend on
 * the machine's disk. The usual order is mode, then indexes, then prune, which turns the figures
 * into capacities; stores come after that and lookups after the clock has moved. Two kinds of
 * lookup are told apart throughout: pageFileUrl answers with fresh entries, while
 * subResourceFileUrl answers with a stale one as well. Both look in the page cache and the
 * sub-resource cache. The last case repeats its lookups with a second manager that has nothing but
 * the files on disk.
 */
#include "net/cache/CacheFileName.h"
#include "net/cache/DiskCacheManager.h"
#include "net/cache/PageDiskCache.h"
#include "net/cache/SubResDiskCache.h"
#include "tests/net/cache/CacheTestSupport.h"

using namespace cachetest;

namespace {
constexpr uint64_t MiB = 1024 * 1024;

// The figures are captured by value, so the returned query stays valid inside the manager after
// this call ends. With ok false it reports failure and leaves info untouched, which has to give a
// capacity of 0.
DiskCacheManager::FileSystemQuery figures(uint64_t total, uint64_t free, int kind = 0, bool ok = true)
{
    return [=](FileSystemInfo& info) {
        if (!ok)
            return false;
        info.kind = kind;
        info.totalBytes = total;
        info.freeBytes = free;
        return true;
    };
}

CachedPageLoad page(const QString& url, const char* cacheControl)
{
    CachedPageLoad load;
    load.url = url;
    load.data = QByteArray(100, 'p');
    // Differs from the encoding used in resource(), so an answer from encodingForUrl shows which
    // entry it came from.
    load.encoding = QStringLiteral("GBK");
    load.mimeType = QStringLiteral("text/html");
    ResourceResponse response{QUrl(url)};
    response.setHttpHeaderField(QStringLiteral("Cache-Control"), QString::fromLatin1(cacheControl));
    load.response = response;
    return load;
}

CachedResourceLoad resource(const QString& url, const char* cacheControl)
{
    CachedResourceLoad load;
    load.url = url;
    // No MIME type is set on this load, so the text/css that mimeTypeForUrl later reports has to
    // come from this type.
    load.type = CachedResourceType::StyleSheet;
    load.data = QByteArray("body{}");
    load.encoding = QStringLiteral("ISO-8859-1");
    ResourceResponse response{QUrl(url)};
    response.setHttpHeaderField(QStringLiteral("Cache-Control"), QString::fromLatin1(cacheControl));
    load.response = response;
    return load;
}

using DiskCacheManagerTest = CacheTest;
} // namespace

TEST_F(DiskCacheManagerTest, CapacityFromTheFileSystemFigures)
{
    // The rows fit a size step chosen by kind and total, held down to four fifths of the free
    // space. A kind 0 volume of 300 MiB with 200 MiB free gets its step of 40 MiB, as 160 MiB
    // would be available. With 20 MiB free on 16 GiB the free space decides, giving 16 MiB. An
    // unknown kind, a failed query or no free space gives 0. The float arithmetic in the second
    // row is spelled out because its rounding is part of the expected value.
    const struct {
        uint64_t total;
        uint64_t free;
        int kind;
        bool ok;
        uint32_t capacity;
    } cases[] = {
        {1024 * MiB, 500 * MiB, 0, true, 62914560},
        {16384 * MiB, 20 * MiB, 0, true, uint32_t(int64_t(float(20 * MiB) * 0.8f))},
        {16384 * MiB, 0, 0, true, 0},
        {256 * MiB, 200 * MiB, 0, true, 30 * MiB},
        {300 * MiB, 200 * MiB, 0, true, 40 * MiB},
        {512 * MiB, 200 * MiB, 0, true, 60 * MiB},
        {30 * MiB, 20 * MiB, 1, true, 5 * MiB},
        {50 * MiB, 20 * MiB, 1, true, 8 * MiB},
        {80 * MiB, 20 * MiB, 1, true, 10 * MiB},
        {81 * MiB, 40 * MiB, 1, true, 15 * MiB},
        {81 * MiB, 40 * MiB, 5, true, 0},
        {1024 * MiB, 500 * MiB, 0, false, 0},
    };
    for (const auto& c : cases) {
        DiskCacheManager manager(figures(c.total, c.free, c.kind, c.ok));
        EXPECT_EQ(manager.computeCapacity(), c.capacity) << c.total << " " << c.free << " " << c.kind;
    }
    // 16 GiB with 20 MiB free: within a few bytes of 16 MiB.
    EXPECT_NEAR(double(cases[1].capacity), 16.0 * MiB, 16);

    DiskCacheManager manager(figures(1024 * MiB, 500 * MiB));
    // computeCapacity above only returns a number; prune is what puts it in force. The 60 MiB are
    // split four to one: 48 MiB for sub-resources and 12 MiB for pages.
    manager.prune(true);
    EXPECT_EQ(manager.capacity(), 62914560u);
    EXPECT_EQ(manager.subResourceCache().capacity(), 50331648u);
    EXPECT_EQ(manager.pageCache().capacity(), 12582912u);
}

TEST_F(DiskCacheManagerTest, NoFreeSpaceRefusesEveryStore)
{
    DiskCacheManager manager(figures(1024 * MiB, 0));
    manager.setMode(2);
    manager.prune(true);
    EXPECT_FALSE(manager.storePage(page(QStringLiteral("http://www.shop.com/"), "max-age=60")));
    // The result tells the outcomes apart: 1 is a refusal for lack of room, as here, 2 is a stored
    // resource and 0 means the cache is off.
    EXPECT_EQ(manager.storeResource(resource(QStringLiteral("http://www.shop.com/a.css"), "max-age=60")), 1);
}

TEST_F(DiskCacheManagerTest, LookupsBySchemeFreshnessAndMode)
{
    DiskCacheManager manager(figures(1024 * MiB, 500 * MiB));
    manager.setMode(2);
    manager.loadIndexes();
    manager.prune(true);
    const QString fresh = QStringLiteral("http://www.shop.com/fresh");
    const QString stale = QStringLiteral("http://www.shop.com/stale");
    const QString css = QStringLiteral("http://img.shop.com/a.css");
    ASSERT_TRUE(manager.storePage(page(fresh, "max-age=600")));
    ASSERT_TRUE(manager.storePage(page(stale, "max-age=0")));
    ASSERT_EQ(manager.storeResource(resource(css, "max-age=600")), 2);
    // Puts the clock one second past the expiry of the max-age=0 page, while the max-age=600
    // entries keep 599 seconds. It also fires the timers that came due.
    advance(1);

    const QString freshFile = QStringLiteral("file://") + PageDiskCache::pagePath(fresh);
    EXPECT_EQ(manager.pageFileUrl(fresh), freshFile);
    // The fresh lookup reaches sub-resources too, despite its name.
    EXPECT_EQ(manager.pageFileUrl(css), QStringLiteral("file://") + SubResDiskCache::bodyPath(css));
    EXPECT_TRUE(manager.pageFileUrl(stale).isNull());
    // The presence lookup ignores expiry and also finds pages, so the page just refused as stale
    // is served here.
    EXPECT_EQ(manager.subResourceFileUrl(stale), QStringLiteral("file://") + PageDiskCache::pagePath(stale));
    // The scheme is compared as written: the same address in capitals finds nothing, though the
    // entry is fresh.
    EXPECT_TRUE(manager.pageFileUrl(QStringLiteral("HTTP://www.shop.com/fresh")).isNull());
    EXPECT_TRUE(manager.pageFileUrl(QStringLiteral("http://www.shop.com/none")).isNull());
    EXPECT_TRUE(manager.subResourceFileUrl(QString()).isNull());

    EXPECT_EQ(manager.encodingForUrl(fresh), QStringLiteral("GBK"));
    EXPECT_EQ(manager.encodingForUrl(css), QStringLiteral("ISO-8859-1"));
    EXPECT_TRUE(manager.encodingForUrl(QStringLiteral("http://www.shop.com/none")).isNull());
    EXPECT_EQ(manager.mimeTypeForUrl(css), QStringLiteral("text/css"));
    EXPECT_EQ(manager.loadResource(css), QByteArray("body{}"));
    EXPECT_TRUE(manager.hasFreshEntry(fresh));
    EXPECT_FALSE(manager.hasFreshEntry(stale));

    // A stale sub-resource survives the fresh lookup, so the presence lookup
    // after it still serves the copy.
    const QString oldCss = QStringLiteral("http://img.shop.com/old.css");
    ASSERT_EQ(manager.storeResource(resource(oldCss, "max-age=0")), 2);
    // The clock has not moved since the store, so now equals the expiry time, and that already
    // counts as stale.
    EXPECT_TRUE(manager.pageFileUrl(oldCss).isNull());
    EXPECT_EQ(manager.subResourceFileUrl(oldCss), QStringLiteral("file://") + SubResDiskCache::bodyPath(oldCss));

    // https is never served from here, though the proxy's question is answered.
    const QString secure = QStringLiteral("https://www.shop.com/s.css");
    ASSERT_EQ(manager.storeResource(resource(secure, "max-age=600")), 2);
    EXPECT_TRUE(manager.pageFileUrl(secure).isNull());
    EXPECT_TRUE(manager.subResourceFileUrl(secure).isNull());
    // The entry exists and is fresh, so the two nulls above come from the scheme alone.
    EXPECT_TRUE(manager.hasFreshEntry(secure));

    // Off: nothing answers, and nothing is lost.
    manager.setMode(0);
    EXPECT_TRUE(manager.pageFileUrl(fresh).isNull());
    EXPECT_FALSE(manager.hasFreshEntry(fresh));
    EXPECT_FALSE(manager.storePage(page(QStringLiteral("http://www.shop.com/off"), "max-age=60")));
    EXPECT_EQ(manager.storeResource(resource(QStringLiteral("http://www.shop.com/off.css"), "max-age=60")), 0);
    manager.setMode(2);
    // Turning the mode back on is enough, with no reload of the indexes, because mode 0 hides
    // entries without dropping them.
    EXPECT_EQ(manager.pageFileUrl(fresh), freshFile);

    manager.clear();
    // Asked through the presence lookup, since a null from the fresh one could also mean that the
    // entry was merely stale.
    EXPECT_TRUE(manager.subResourceFileUrl(fresh).isNull());
    EXPECT_TRUE(manager.subResourceFileUrl(css).isNull());
}

// Addresses whose hashes meet share one file name ("SubRes/bank/" holds both
// of the sub-resources below). Whatever a lookup hands out for an address is
// that address's body, after a restart too; a miss goes to the network.
TEST_F(DiskCacheManagerTest, AddressesSharingAFileNameNeverGetEachOthersBody)
{
    // One pair for each cache, as pages and sub-resources are stored by different calls and each
    // has to notice a shared name by itself.
    const struct {
        const char* first;
        const char* second;
        bool page;
    } pairs[] = {
        { "http://a.example.com/p376863.html", "http://b.example.org/q554.html", true },
        { "http://bank.com/app.js?v=978", "http://bank.evil/x8685.js", false },
    };
    // Follows a lookup through to the bytes in the file, because the path is the same for both
    // addresses and can't show whose body it holds. A miss becomes a null array, which differs
    // from any body stored here.
    auto served = [](DiskCacheManager& manager, const QString& url) {
        const QString file = manager.subResourceFileUrl(url);
        return file.isEmpty() ? QByteArray() : readBytes(QUrl(file).toLocalFile());
    };
    for (const auto& p : pairs) {
        const QString first = QString::fromLatin1(p.first);
        const QString second = QString::fromLatin1(p.second);
        // Without a real collision the checks below would pass and prove nothing, so a change to
        // the file naming has to stop the test here.
        ASSERT_EQ(cacheFileName(first), cacheFileName(second));
        {
            // The inner scope ends this manager before the next one opens the same folder, so the
            // second sees only what reached the disk.
            DiskCacheManager manager(figures(1024 * MiB, 500 * MiB));
            manager.setMode(2);
            manager.loadIndexes();
            manager.prune(true);
            for (const QString& url : { first, second }) {
                if (p.page) {
                    CachedPageLoad load = page(url, "max-age=600");
                    // Each body is its own address, so the bytes read back name their owner.
                    load.data = url.toUtf8();
                    ASSERT_TRUE(manager.storePage(load));
                } else {
                    CachedResourceLoad load = resource(url, "max-age=600");
                    load.data = url.toUtf8();
                    ASSERT_EQ(manager.storeResource(load), 2);
                }
                // Lets the timers run between the two stores, so the second address takes over a
                // name that the first has already been given.
                advance(1);
            }
            EXPECT_EQ(served(manager, second), second.toUtf8());
            // The later store owns the file. The first address must miss in the presence lookup
            // too, as being served stale would still hand out the other's body.
            EXPECT_TRUE(served(manager, first).isNull()) << p.first;
            EXPECT_TRUE(manager.pageFileUrl(first).isNull()) << p.first;
            if (!p.page) {
                EXPECT_EQ(manager.loadResource(second), second.toUtf8());
                EXPECT_TRUE(manager.loadResource(first).isNull());
            }
        }
        // What the indexes say on disk matches the files.
        DiskCacheManager reopened(figures(1024 * MiB, 500 * MiB));
        reopened.setMode(2);
        reopened.loadIndexes();
        EXPECT_EQ(served(reopened, second), second.toUtf8()) << p.second;
        EXPECT_TRUE(served(reopened, first).isNull()) << p.first;
        // Empties the folders, so the next pair starts without entries from this one.
        reopened.clear();
    }
}
