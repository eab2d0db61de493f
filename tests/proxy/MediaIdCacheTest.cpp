/*
 * Exercises a cache of 8-byte media ids: add files an id under a page and a resource URL, lookup
 * returns the ids whose resources are held, and findById turns an id back into a local record. The
 * Holders object decides what counts as held, and the tests change its URL sets between calls.
 * findById needs an earlier lookup, because the lookup is what records where a resource was found.
 * The last test adds a MemoryStore, whose evictions take ids out of the same cache.
 */
#include "proxy/media/MediaIdCache.h"
#include "proxy/media/MemoryStore.h"
#include "proxy/stream/MediaInfo.h"
#include "tests/proxy/ProxyTestBytes.h"
#include <QSet>
#include <gtest/gtest.h>

using namespace Proxy;
using proxytest::bytes;

namespace {

class Holders : public IResourceHolders {
public:
    bool inMemory(const QString& url) const override { return memory.contains(url); }
    bool onDisk(const QString& url) const override { return disk.contains(url); }
    QSet<QString> memory, disk;
};

// The first byte is zero, so an id handled as a C string would come out empty.
const QByteArray kId1 = bytes({0, 1, 2, 3, 4, 5, 6, 7});
const QByteArray kId2 = QByteArray("ABCDEFGH");
const QByteArray kId3 = QByteArray("ijklmnop");

TEST(MediaIdCache, IdTexts)
{
    EXPECT_EQ(MediaIdCache::hexId(kId1), QStringLiteral("0001020304050607"));
    EXPECT_EQ(MediaIdCache::hexId(bytes({0xAB, 0xCD, 0xEF, 0, 0, 0, 0, 0x0F})), QStringLiteral("ABCDEF000000000F"));
    // Seven bytes are one short of an id: hexId gives empty text, and add files nothing.
    EXPECT_EQ(MediaIdCache::hexId(kId1.left(7)), QString());
    MediaIdCache cache;
    cache.add("http://p.test/", "http://p.test/a.png", 1, kId1.left(7));
    EXPECT_EQ(cache.entryCount(), 0u);
}

TEST(MediaIdCache, ALookupOffersWhatTheCachesStillHoldAndTurnsIdsIntoLocalAnswers)
{
    Holders holders;
    MediaIdCache cache;
    cache.setHolders(&holders);
    cache.add("http://p.test/", "http://p.test/a.png", 1, kId1);
    cache.add("http://p.test/", "http://p.test/b.css", 1, kId2);
    cache.add("http://p.test/", "http://p.test/c.js", 1, kId3);
    holders.memory = {"http://p.test/a.png", "http://p.test/b.css"};
    holders.disk = {"http://p.test/c.js"};

    // Before any lookup nothing is known to be held.
    EXPECT_EQ(cache.findById(kId1), nullptr);
    const QByteArray ids = cache.lookup("HTTP://P.TEST/", QString());
    // Three ids of 8 bytes are joined without separators. They are compared as a set, so their
    // order is left open.
    ASSERT_EQ(ids.size(), 24);
    const QSet<QByteArray> offered = {ids.mid(0, 8), ids.mid(8, 8), ids.mid(16, 8)};
    EXPECT_EQ(offered, (QSet<QByteArray> {kId1, kId2, kId3}));

    const auto fromMemory = cache.findById(kId1);
    ASSERT_NE(fromMemory, nullptr);
    // Type 13 answers from memory and 14 from disk, as the lookup found them.
    EXPECT_EQ(fromMemory->type(), 13);
    EXPECT_EQ(fromMemory->key(), QStringLiteral("http://p.test/a.png"));
    EXPECT_EQ(cache.findById(kId3)->type(), 14);

    // What left the caches is not offered; the old state stays until a lookup.
    holders.memory.clear();
    EXPECT_EQ(cache.findById(kId1)->type(), 13);
    EXPECT_EQ(cache.lookup("http://p.test/", QString()), kId3);
    EXPECT_EQ(cache.findById(kId1)->type(), 13);
    // A resource's own lookup and its referrer's.
    holders.memory = {"http://p.test/a.png"};
    EXPECT_EQ(cache.lookup("http://p.test/A.png", QString()), kId1);
    // Nothing is filed under the first address, so the id is found through the referrer.
    EXPECT_EQ(cache.lookup("http://other.test/x", "http://p.test/a.png"), kId1);

    cache.setHolders(nullptr);
    EXPECT_TRUE(cache.lookup("http://p.test/", QString()).isEmpty());
}

TEST(MediaIdCache, ASharedIdMovesToTheSecondResourceAndSurvivesTheFirstOnesRemoval)
{
    Holders holders;
    MediaIdCache cache;
    cache.setHolders(&holders);
    cache.add("http://p.test/", "http://p.test/one.png", 2, kId1);
    cache.add("http://p.test/", "http://p.test/two.png", 2, kId1);
    EXPECT_EQ(cache.entryCount(), 1u);
    holders.memory = {"http://p.test/two.png"};
    // Filed under both URLs, answering for the second.
    EXPECT_EQ(cache.lookup("http://p.test/one.png", QString()), kId1);
    EXPECT_EQ(cache.lookup("http://p.test/two.png", QString()), kId1);

    // This takes away the first URL's link; the shared entry goes when its last URL does.
    cache.removeURL("http://p.test/one.png");
    EXPECT_EQ(cache.entryCount(), 1u);
    EXPECT_TRUE(cache.lookup("http://p.test/one.png", QString()).isEmpty());
    // The entry is still whole for the URL that keeps it (a freed one would
    // be read here).
    EXPECT_EQ(cache.lookup("http://p.test/two.png", QString()), kId1);
    EXPECT_EQ(cache.findById(kId1)->key(), QStringLiteral("http://p.test/two.png"));

    cache.removeURL("http://p.test/two.png");
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_EQ(cache.findById(kId1), nullptr);
}

TEST(MediaIdCache, TheMemoryStoreEvictsTheLeastRecentlyUsedAndForgetsTheirIds)
{
    Holders holders;
    MediaIdCache cache;
    cache.setHolders(&holders);
    // The limit is 20 bytes of bodies. The store takes the cache so that an eviction can remove
    // the evicted URL's id.
    MemoryStore store(20, cache);
    auto record = [](const char* body) {
        auto r = std::make_shared<MediaInfo>(1, int(qstrlen(body)), nullptr, QString());
        r->takeBody(body, int(qstrlen(body)));
        return r;
    };
    cache.add("http://p.test/", "http://p.test/a", 1, kId1);
    cache.add("http://p.test/", "http://p.test/b", 1, kId2);
    store.put("http://p.test/a", record("0123456789"));
    store.put("http://p.test/b", record("0123456789"));
    EXPECT_NE(store.find("http://p.test/a"), nullptr); // a is now the most recent
    // 10 + 10 + 5 makes 25 bytes, over the limit of 20; dropping b leaves 15. c was given no id,
    // so the one entry left is a's.
    store.put("http://p.test/c", record("01234"));
    EXPECT_TRUE(store.contains("http://p.test/a"));
    EXPECT_FALSE(store.contains("http://p.test/b"));
    EXPECT_EQ(store.bytes(), 15);
    EXPECT_EQ(cache.entryCount(), 1u);
    // An incomplete record is not kept.
    auto open = std::make_shared<MediaInfo>(1, 4, nullptr, QString());
    store.put("http://p.test/d", open);
    EXPECT_FALSE(store.contains("http://p.test/d"));
}

} // namespace
