#include "app/SnapshotReadiness.h"

#include "browser/agents/VqWebViewAgent.h"
#include "browser/pages/PageManager.h"
#include "platform/ui/Layer.h"
#include "port/RectRegion.h"
#include "webview/tiles/TileFadeIn.h"

namespace {

// Asks the page for a render of its whole screen; false when it has no
// tiles to render (the render would never come).
bool askForWholeScreenRender(IWebViewAgent& agent)
{
    auto* page = dynamic_cast<VqWebViewAgent*>(&agent);
    TiledPageLayer* layer = page ? page->vqWebView()->tiledLayer() : nullptr;
    if (!layer || layer->tilePositions().empty())
        return false;
    layer->setNeedsDisplayInRegion(RectRegion(layer->rectScreenInCanvas().toAlignedRect()));
    return true;
}

} // namespace

bool SnapshotReadiness::ready()
{
    PageManager* pages = PageManager::current();
    IWebViewAgent* active = pages ? pages->currentPage() : nullptr;
    const int state = active && active->webProperty() ? active->webProperty()->state() : 0;
    if ((state != 2 && state != 3) || !active->renderedSinceLoadStart()) {
        m_asked = false;
        return false;
    }
    if (active != m_agent)
        m_asked = false;
    m_agent = active;
    // The tiles' fade-ins and every other animation (the first tab's slide,
    // the new tab's) end where they would after their time.
    settleTileFadeIns();
    const bool ended = ui::Layer::finishAllAnimations() > 0;
    if (ui::Layer::animationsRunning())
        return false;
    if (m_asked && !ended && active->wholeScreenRenders() > m_rendersAtAsk)
        return true;
    m_rendersAtAsk = active->wholeScreenRenders();
    m_asked = true;
    return !askForWholeScreenRender(*active);
}
