#include "app/SnapshotReadiness.h"

#include "browser/pages/PageManager.h"
#include "platform/ui/Layer.h"

bool pageReadyForSnapshot()
{
    PageManager* pages = PageManager::current();
    IWebViewAgent* active = pages ? pages->currentPage() : nullptr;
    if (!active || !active->webProperty())
        return false;
    const int state = active->webProperty()->state();
    return (state == 2 || state == 3) && active->renderedSinceLoadStart() && !ui::Layer::animationsRunning();
}
