#include "app/LaunchServices.h"

#include "app/SettingsMobileEnvironment.h"

#include "foundation/settings/SettingsEngineCommands.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "net/cache/CacheEngineCommands.h"
#include "net/codec/ProtocolKeys.h"
#include "net/cookie/CookieEngineCommands.h"
#include "net/ext/ExtEngineCommands.h"
#include "net/http/NetworkAdapterVq.h"
#include "services/mobile/ScreenMetrics.h"

#include <cstdio>

namespace {
void postMemoryPurge()
{
    auto* record = new EngineCommand;
    record->type = LaunchServices::memoryPurgeCommand;
    EngineCommandQueue::instance().post(record);
}
} // namespace

IWebCoreShellSteps::ScreenPixels LaunchServices::screen()
{
    const ScreenMetrics& metrics = ScreenMetrics::instance();
    return { metrics.size().width, metrics.size().height, metrics.scale() };
}

void LaunchServices::registerEngineCommands()
{
    registerSettingsEngineCommands();
    registerCacheEngineCommands();
    registerCookieEngineCommands();
    registerExtEngineCommands();
    NetworkAdapterVq::registerCommands();
}

void LaunchServices::createMobileInformation()
{
    QString error;
    // Without keys every request to the servers fails; the browser still runs.
    if (!ProtocolKeys::loadFromBundle(&error))
        std::fprintf(stderr, "start-up: protocol keys not loaded: %s\n", qPrintable(error));
    // Mobile information keeps its environment to the end of the process.
    static SettingsMobileEnvironment* environment = new SettingsMobileEnvironment;
    MobileInfo::setEnvironment(environment);
    MobileInfo::instance();
}

void LaunchServices::webViewsDidEnterBackground()
{
    CoreThreadContext::instance().setBackground(true);
    postMemoryPurge();
}

void LaunchServices::webViewsWillEnterForeground()
{
    CoreThreadContext::instance().setBackground(false);
}

void LaunchServices::webViewsDidReceiveMemoryWarning()
{
    postMemoryPurge();
}
