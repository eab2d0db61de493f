#pragma once
#include "app/ILaunchServices.h"
#include "foundation/thread/EngineCommandIds.h"
#include <cstdint>
#include <memory>

class EngineCacheSettings;

// The launch services of the product. Steps whose parts are not in the build
// yet do nothing here; the parts that bring them fill them in.
class LaunchServices : public ILaunchServices {
public:
    LaunchServices();
    ~LaunchServices() override;

    ScreenPixels screen() override;
    // The engine commands of foundation and net (each folder that brings
    // commands of its own adds its registration here), the stores command 0
    // makes on the engine thread (favicons, disk caches), and the listener
    // that keeps the disk caches on their setting.
    void registerEngineCommands() override;
    // Installs the protocol keys from the bundle, gives the settings manager
    // the screen metrics' orientation, then creates mobile information over
    // the manager's client identity.
    void createMobileInformation() override;
    // The pool of prebuilt tab wrappers.
    void createWebViewWrapperPool() override;
    void destroyWebViewWrapperPool() override;
    // Starts the statistics service once and hands it the web view shell's
    // visit statistics.
    void startStatisticsService() override;
    // On the engine thread, where the store's save timer lives.
    void destroyFaviconStore() override;
    void releaseTileCaches() override;

    // The browser's preference defaults, on the first run only.
    void applyFirstLaunchDefaults() override;
    // New bubble tips appear in the root view.
    void setBubbleTipsParent(ui::View* view) override;
    // The tab views' class duties: tiles released, the core context's
    // background flag, and the engine's memory purge (command 112).
    void webViewsDidEnterBackground() override;
    void webViewsWillEnterForeground() override;
    void webViewsDidReceiveMemoryWarning() override;

    static constexpr uint32_t memoryPurgeCommand = ecmd::PurgeMemory;

private:
    std::unique_ptr<EngineCacheSettings> m_cacheSettings;
};
