#include "app/SnapshotReadiness.h"

#include "browser/pages/PageManager.h"
#include "platform/ui/Layer.h"
#include "webview/tiles/TileFadeIn.h"

bool pageReadyForSnapshot()
{
    PageManager* pages = PageManager::current();
    IWebViewAgent* active = pages ? pages->currentPage() : nullptr;
    if (!active || !active->webProperty())
        return false;
    const int state = active->webProperty()->state();
    if ((state != 2 && state != 3) || !active->renderedSinceLoadStart())
        return false;
    // The tiles' fade-ins end where they would after their 0.3 s: the picture
    // is the same, without waiting for it.
    settleTileFadeIns();
    return !ui::Layer::animationsRunning();
}
