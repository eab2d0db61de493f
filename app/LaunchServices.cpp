/*
 * Connects the start-up, shutdown and life-cycle steps to the parts that carry them out.
 * registerEngineCommands() runs ahead of the engine's own start: it registers commands and queues
 * startEngineStores(), which does its work later on the engine thread. createMobileInformation()
 * ties the settings manager, the screen metrics and mobile information together through small
 * adapter objects. The remaining methods mostly forward to a single class, so what matters here is
 * the thread and the order in which they are called.
 */
#include "app/LaunchServices.h"

#include "app/EngineCacheSettings.h"
#include "app/ScreenMetricsOrientation.h"
#include "app/SettingsMobileEnvironment.h"
#include "app/StatsShellServices.h"
#include "browserdata/agents/BrowserShellSeams.h"
#include "browserdata/panels/PanelControllers.h"
#include "downloads/ui/DownloadViewController.h"
#include "browserdata/settings/SettingAgent.h"
#include "engine/page/EngineTranslator.h"
#include "features/elements/ElementHost.h"
#include "features/mynavi/NavigationPage.h"
#include "features/localpages/LocalPageServerData.h"
#include "features/localpages/LocalPageStore.h"
#include "features/PageFeatureSetup.h"
#include "features/PageFeatureTags.h"
#include "engine/style/FormControlStyle.h"
#include "hooks/rendering/PageRenderingHooks.h"

#include "foundation/settings/CSettingManager.h"
#include "hooks/EngineHooks.h"
#include "foundation/settings/SettingsEngineCommands.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "hooks/documents/TextCodecProbe.h"
#include "net/cache/CacheEngineCommands.h"
#include "net/cache/IconManager.h"
#include "net/codec/ProtocolKeys.h"
#include "net/cookie/CookieEngineCommands.h"
#include "net/ext/ExtEngineCommands.h"
#include "net/http/NetworkAdapterVq.h"
#include "port/appstore/AppStoreURLHandler.h"
#include "port/window/PortEngineCommands.h"
#include "webview/picture/WebViewPictureFactory.h"
#include "webview/tiles/PageTileCache.h"
#include "webview/view/VqWebView.h"
#include "webview/view/WebViewWrapperPool.h"
#include "services/mobile/ScreenMetrics.h"
#include "browser/menus/BrowserMenuHost.h"
#include "browser/services/ServiceControllers.h"
#include "browser/guide/ImageBubbleTipsView.h"
#include "app/DocumentSafetyHook.h"
#include "services/stats/StatsAgent.h"
#include "proxy/route/ProxyRoute.h"
#include "features/preread/PrereadManager.h"
#include "features/reader/SmartReader.h"
#include "features/forms/FormAutoFillSave.h"
#include "services/upgrade/UpgradeService.h"
#include "services/usdata/ServerDataCommand.h"

#include <cstdio>

namespace {
// Part of command 0: the engine-side stores whose timers and files belong to
// the engine thread.
void startEngineStores()
{
    // Called for its side effect: the store comes into being on the engine thread, the same one
    // destroyFaviconStore() uses to destroy it.
    IconManager::instance();
    EngineCacheSettings::applyAtEngineStart();
    EngineTranslator::install();
    FormControlStyle::install();
    PageRenderingHooks::install();
    installEngineHooks();
    installProxyRoute();
    LocalPageStore::registerAsLocalPages();
    installPageFeatures();
    LocalPageServerData::install();
    ElementHost::install();
    registerPageFeatureTags();
    NavigationPage::install();
    PrereadManager::install();
    SmartReader::install();
    FormAutoFillSave::install();
    textcodecs::listConvertersOnce();
    textcodecs::runProbeOnce();
}
} // namespace

LaunchServices::LaunchServices() = default;
LaunchServices::~LaunchServices() = default;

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
    registerServiceEngineCommands();
    NetworkAdapterVq::registerCommands();
    registerPortEngineCommands();
    registerAppStoreLinks();
    WebViewPictureFactory::registerWithPort();
    // Only queued here. Calling the function directly would create the stores and their timers on
    // the wrong thread.
    EngineCommandQueue::addStartStep(startEngineStores);
    DocumentSafetyHook::install();
    // Belongs with the install above: the hooks start checks through URLSafeManager, and this step
    // shuts that manager down with the engine.
    EngineCommandQueue::addShutdownStep(DocumentSafetyHook::shutdownStep);
    registerServiceControllers();
    // The constructor listens to the settings manager that exists at this moment. If there were
    // none yet, later changes of the disk cache mode would not reach the engine.
    m_cacheSettings = std::make_unique<EngineCacheSettings>();
}

void LaunchServices::createMobileInformation()
{
    QString error;
    // Without keys every request to the servers fails; the browser still runs.
    if (!ProtocolKeys::loadFromBundle(&error))
        std::fprintf(stderr, "start-up: protocol keys not loaded: %s\n", qPrintable(error));
    // Both are kept to the end of the process, like mobile information.
    static ScreenMetricsOrientation* orientation = new ScreenMetricsOrientation;
    // The manager gets a plain pointer, so the object must not be deleted while the manager can
    // still use it. Being a function-local static, it is made once even if this method runs again.
    CSettingManager::instance()->setScreenOrientation(orientation);
    static SettingsMobileEnvironment* environment = new SettingsMobileEnvironment;
    // Has to come before MobileInfo::instance(), which creates mobile information over the client
    // identity that this environment reads and writes.
    MobileInfo::setEnvironment(environment);
    MobileInfo::instance();
    // The dispatcher's reply names the upgrade server.
    UpgradeService::connectToDispatcher();
}

void LaunchServices::startStatisticsService()
{
    // Made once and never deleted, since the web view shell keeps calling it for visits, menus and
    // the crash marker.
    static StatsShellServices* services = new StatsShellServices; // registered to the end of the process
    WebViewShellServices::set(services);
    BrowserMenuHost::install();
    StatsAgent::standardStatsAgent().startService();
}

void LaunchServices::destroyFaviconStore()
{
    // Without the engine thread command 0 never ran, so there is no store of its own.
    if (WebCoreWorkerThread* engine = EngineCommandQueue::engineThread())
        // Bounded: an engine held by a page's script keeps its store (the
        // process ends without it).
        engine->performSyncFor([] { IconManager::destroyInstance(); }, 2.0);
}

void LaunchServices::createWebViewWrapperPool()
{
    // The result is dropped because the call is there to create the pool;
    // destroyWebViewWrapperPool() is its counterpart.
    WebViewWrapperPool::instance();
}

void LaunchServices::destroyWebViewWrapperPool()
{
    WebViewWrapperPool::destroyInstance();
}

// Besides the defaults, this registers the panel and download controllers each time it is called.
// The last call needs its leading "::", because the bare name would find this method and recurse
// without end.
void LaunchServices::applyFirstLaunchDefaults()
{
    // The shell's seams first: the pages ask isFirstLaunch through them too.
    installBrowserShellSeams();
    registerPanelControllers();
    DownloadController::registerControllerClass();
    ::applyFirstLaunchDefaults();
}

// The "::" picks the free function of the same name; without it the method would call itself.
void LaunchServices::releaseTileCaches()
{
    ::releaseTileCaches();
}

void LaunchServices::webViewsDidEnterBackground()
{
    // A call on the class, not on one view, as in the two methods below; no tab has to be looked
    // up first.
    VqWebView::didEnterBackground();
}

void LaunchServices::webViewsWillEnterForeground()
{
    VqWebView::willEnterForeground();
}

void LaunchServices::webViewsDidReceiveMemoryWarning()
{
    VqWebView::didReceiveMemoryWarning();
}

// The launch calls this once the root view is built and before the window becomes visible.
void LaunchServices::setBubbleTipsParent(ui::View* view)
{
    ImageBubbleTipsView::setParentView(view);
}
