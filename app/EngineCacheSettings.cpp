#include "app/EngineCacheSettings.h"

#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/cache/CacheEngineCommands.h"
#include "net/cache/DiskCacheFeed.h"

#include <QWebSettings>

void EngineCacheSettings::applyAtEngineStart()
{
    setEngineCacheEmptier([] { QWebSettings::clearMemoryCaches(); });
    // The engine thread reads the settings only through the published snapshot.
    const CSettingManager* settings = CSettingManager::existingInstance();
    const int mode = settings ? settings->snapshot()->values.advance.DiskCacheMode : AdvanceSettings().DiskCacheMode;
    // Mode, indexes once, and the capacity from the free space.
    applyDiskCacheMode(mode);
}

EngineCacheSettings::EngineCacheSettings()
{
    if (CSettingManager* settings = CSettingManager::existingInstance())
        settings->addListener(AdvanceGroup, this);
}

EngineCacheSettings::~EngineCacheSettings()
{
    // At shutdown the manager is gone before the launch services.
    if (CSettingManager* settings = CSettingManager::existingInstance())
        settings->removeListener(AdvanceGroup, this);
}

void EngineCacheSettings::settingsChanged()
{
    WebCoreWorkerThread* engine = EngineCommandQueue::engineThread();
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!engine || !settings)
        return;
    const int mode = settings->values().advance.DiskCacheMode;
    engine->performOnThread([mode] { applyDiskCacheMode(mode); });
}
