/*
 * Forwards calls from the web view shell to the statistics service, the menu host, the window
 * chrome and the navigation model. Each target is looked up at the time of the call, so nothing is
 * held here.
 */
#include "app/StatsShellServices.h"
#include "browser/root/AppChrome.h"
#include "browserdata/mynavi/MyNaviAgent.h"
#include "services/stats/StatsService.h"
#include "webview/view/IWebViewMenuHost.h"

void StatsShellServices::addVisitedUrl(const QString& url, bool documentFlag, bool readAhead)
{
    StatsService::instance()->addVisitedUrl(url, documentFlag, readAhead);
}

void StatsShellServices::setPluginCrashMarker(bool set)
{
    StatsService::instance()->setCrashFlag(StatsService::PluginMarker, set);
}

void StatsShellServices::dismissContextMenu()
{
    WebViewMenuHost::get().dismissContextMenu();
}

ui::Size StatsShellServices::freelyCopyMenuSize()
{
    return WebViewMenuHost::get().freelyCopyMenuSize();
}

void StatsShellServices::bringBrightnessViewToFront()
{
    AppChrome::bringBrightnessViewToFront();
}

int StatsShellServices::lastSelectedNaviSlot()
{
    // Held in a local, so the test and the read below use the same snapshot.
    const std::optional<NaviSnapshot> snapshot = MyNaviAgent::snapshot();
    // Without a snapshot the answer is -1, which keeps slot 0 distinct from "none".
    return snapshot ? snapshot->lastClickedSlot : -1;
}
