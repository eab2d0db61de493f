#pragma once
#include "foundation/startup/StartupStep.h"

// What the engine start needs from the folders above foundation: the screen
// as the services measure it, the engine commands of every folder, and the
// steps whose classes live higher up (mobile information, the web view
// wrapper pool, the statistics service, the favicon store and the tile
// caches at shutdown).
class IWebCoreShellSteps {
public:
    struct ScreenPixels {
        int width = 0;  // the application frame in pixels
        int height = 0;
        float scale = 1.0f;
    };

    virtual ~IWebCoreShellSteps() = default;
    virtual ScreenPixels screen() = 0;
    // Fills the engine command table; runs before the engine thread starts.
    virtual void registerEngineCommands() = 0;
    virtual void createMobileInformation() = 0;
    virtual void createWebViewWrapperPool() = 0;
    virtual void startStatisticsService() = 0;
    virtual void destroyWebViewWrapperPool() { }
    virtual void destroyFaviconStore() = 0;
    virtual void releaseTileCaches() = 0;
    // Told after each step of the launch.
    virtual void stepDone(StartupStep step) { }
};
