/*
 * Checks a bounded cache of file lookups keyed by path. Records leave in the order they were
 * inserted, lookups do not change that order, and an answer stays as first found until its record
 * is dropped. Most tests use made-up paths with a preset answer, while one uses real files to show
 * that later changes on disk go unnoticed.
 */
#include "foundation/files/IOCache.h"
#include "tests/foundation/files/FileTestSupport.h"

#include <gtest/gtest.h>

using filetest::q;
using filetest::writeBytes;

namespace {

QString pathNo(int i) { return QStringLiteral("/p/%1").arg(i); }

TEST(IOCache, The201stPathEvictsTheFirstEvenWhenJustLookedUp)
{
    IOCache cache(200);
    for (int i = 0; i < 200; ++i)
        cache.insert(pathNo(i), new CachedFileIO(pathNo(i), true));
    // Looking up the oldest record does not renew it: path 0 is still the one evicted by the next
    // insert.
    ASSERT_NE(cache.find(pathNo(0)), nullptr);
    cache.insert(pathNo(200), new CachedFileIO(pathNo(200), true));
    EXPECT_EQ(cache.count(), 200);
    EXPECT_FALSE(cache.contains(pathNo(0)));
    EXPECT_TRUE(cache.contains(pathNo(1)));
    EXPECT_TRUE(cache.contains(pathNo(200)));
}

TEST(IOCache, ReinsertingMakesTheRecordNewest)
{
    IOCache cache(2);
    cache.insert(pathNo(1), new CachedFileIO(pathNo(1), true));
    cache.insert(pathNo(2), new CachedFileIO(pathNo(2), true));
    // Replaces the record and moves it to the newest place, leaving path 2 as the oldest. The
    // insert of path 3 then evicts 2 and not 1.
    cache.insert(pathNo(1), new CachedFileIO(pathNo(1), false));
    EXPECT_EQ(cache.count(), 2);
    cache.insert(pathNo(3), new CachedFileIO(pathNo(3), true));
    EXPECT_TRUE(cache.contains(pathNo(1)));
    EXPECT_FALSE(cache.contains(pathNo(2)));
    CachedIOResource* same = cache.find(pathNo(1));
    // Inserting the record that is already stored must not destroy it as a replaced one, or the
    // pointer just put in would dangle.
    cache.insert(pathNo(1), same);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.find(pathNo(1)), same);
}

TEST(IOCache, AnswersAreNeverRefreshed)
{
    testsupport::TempDir dir;
    IOCache cache(200);
    const QString later = q(dir.file("later"));
    const QString gone = q(dir.file("gone"));
    writeBytes(dir.file("gone"), "x");
    EXPECT_FALSE(cache.fileFor(later));
    EXPECT_TRUE(cache.fileFor(gone));
    writeBytes(dir.file("later"), "x");
    std::remove(dir.file("gone").c_str());
    EXPECT_FALSE(cache.fileFor(later)) << "created afterwards, still missing";
    EXPECT_TRUE(cache.fileFor(gone)) << "removed afterwards, still present";
    // Disabling empties the cache, so after enabling it again both files are looked up afresh and
    // the answers swap.
    cache.setDisabled(true);
    EXPECT_EQ(cache.count(), 0);
    cache.setDisabled(false);
    EXPECT_FALSE(cache.isDisabled());
    EXPECT_TRUE(cache.fileFor(later));
    EXPECT_FALSE(cache.fileFor(gone));
}

TEST(IOCache, RemoveAndCapacity)
{
    IOCache cache(10);
    for (int i = 0; i < 5; ++i)
        cache.insert(pathNo(i), new CachedFileIO(pathNo(i), true));
    cache.remove(pathNo(99));
    EXPECT_EQ(cache.count(), 5);
    cache.remove(pathNo(4));
    EXPECT_EQ(cache.count(), 4);
    // Paths 0 to 3 are left here, and shrinking to two drops the oldest, 0 and 1.
    cache.setCapacity(2);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_TRUE(cache.contains(pathNo(2)));
    EXPECT_TRUE(cache.contains(pathNo(3)));
    cache.setDisabled(false);
    EXPECT_EQ(cache.count(), 2) << "enabling changes nothing else";
    EXPECT_EQ(&CoreIOCache::instance(), &CoreIOCache::instance());
}

} // namespace
