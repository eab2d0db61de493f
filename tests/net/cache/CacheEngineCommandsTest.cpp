/*
 * Runs the registered engine commands through their table, as a caller knowing just the type
 * number would, and checks what each one empties. One page and one icon are stored first, so that
 * clearing the caches can be told apart from clearing the icons.
 */
#include "foundation/thread/EngineCommandTable.h"
#include "net/cache/CacheEngineCommands.h"
#include "net/cache/DiskCacheManager.h"
#include "net/cache/IconManager.h"
#include "net/cache/PageDiskCache.h"
#include "tests/net/cache/CacheTestSupport.h"

#include <QDir>

using namespace cachetest;

namespace {
int emptied = 0;
void countEmptying() { ++emptied; }

int run(uint32_t type)
{
    EngineCommand command;
    command.type = type;
    const EngineCommandEntry* entry = EngineCommandTable::entry(type);
    // An unregistered type gives -1, which fails the caller's comparison with 1 instead of
    // dereferencing null.
    return entry ? entry->run(command) : -1;
}

using CacheEngineCommandsTest = CacheTest;
} // namespace

TEST_F(CacheEngineCommandsTest, ClearCachesAndClearIcons)
{
    registerCacheEngineCommands();
    setEngineCacheEmptier(countEmptying);

    DiskCacheManager& caches = DiskCacheManager::instance();
    caches.setMode(2);
    caches.prune(false, 1 << 20);
    CachedPageLoad page;
    page.url = QStringLiteral("http://www.shop.com/");
    page.data = "<html></html>";
    ASSERT_TRUE(caches.storePage(page));
    IconManager& icons = IconManager::instance();
    ASSERT_TRUE(icons.setIcon(page.url, QStringLiteral("http://www.shop.com/favicon.ico"), "icon", true));

    EXPECT_EQ(run(27), 1);
    EXPECT_FALSE(caches.pageCache().contains(page.url));
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(icons.count(), 1u) << "icons are their own command";

    EXPECT_EQ(run(29), 1);
    EXPECT_EQ(icons.count(), 0u);
    EXPECT_TRUE(QDir(faviconDirectory()).isEmpty());

    // The callback, mode and icon manager are shared state that would otherwise outlast this test.
    setEngineCacheEmptier(nullptr);
    caches.setMode(0);
    IconManager::destroyInstance();
}
