/*
 * Ties two engine commands to the functions that clear caches. Each handler skips a cache that has
 * no instance yet and still returns 1.
 */
#include "net/cache/CacheEngineCommands.h"

#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "net/cache/DiskCacheManager.h"
#include "net/cache/IconManager.h"

#include <atomic>

namespace {

constexpr uint32_t kClearCachesCommand = ecmd::ClearCaches;
constexpr uint32_t kClearIconsCommand = ecmd::ClearIcons;

// Atomic, so that installing the function and running the command may happen on different threads;
// null until one is installed.
std::atomic<void (*)()> g_engineCacheEmptier { nullptr };

int runClearCaches(EngineCommand&)
{
    if (DiskCacheManager* manager = DiskCacheManager::existingInstance())
        manager->clear();
    if (void (*emptier)() = g_engineCacheEmptier.load())
        emptier();
    return 1;
}

int runClearIcons(EngineCommand&)
{
    if (IconManager* icons = IconManager::existingInstance())
        icons->clear(true);
    return 1;
}

// The table is given the addresses of these entries, so they have static storage and last as long
// as the program.
const EngineCommandEntry clearCachesEntry {"clearCaches", false, false, runClearCaches };
const EngineCommandEntry clearIconsEntry {"clearIcons", false, false, runClearIcons };

} // namespace

void registerCacheEngineCommands()
{
    EngineCommandTable::registerType(kClearCachesCommand, &clearCachesEntry);
    EngineCommandTable::registerType(kClearIconsCommand, &clearIconsEntry);
}

void setEngineCacheEmptier(void (*emptier)())
{
    g_engineCacheEmptier.store(emptier);
}
