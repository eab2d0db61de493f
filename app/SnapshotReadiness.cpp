#include "app/SnapshotReadiness.h"

#include "browser/agents/VqWebViewAgent.h"
#include "browser/pages/PageManager.h"
#include "platform/ui/Layer.h"
#include "port/RectRegion.h"
#include "webview/tiles/TileFadeIn.h"
#include "webview/view/TabZoomScroll.h"

namespace {

VqWebView* viewOf(IWebViewAgent& agent)
{
    auto* page = dynamic_cast<VqWebViewAgent*>(&agent);
    return page ? page->vqWebView() : nullptr;
}

TiledPageLayer* tiledLayerOf(IWebViewAgent& agent)
{
    VqWebView* view = viewOf(agent);
    return view ? view->tiledLayer() : nullptr;
}

// Asks the page for a render of its whole screen; false when it has nothing
// to render (the render would never come). A layer a new page has cleared
// gets its tiles back from a whole-screen mark, as showing it does.
bool askForWholeScreenRender(IWebViewAgent& agent)
{
    TiledPageLayer* layer = tiledLayerOf(agent);
    if (!layer)
        return false;
    if (layer->tilePositions().empty())
        layer->setNeedsDisplay();
    else
        layer->setNeedsDisplayInRegion(RectRegion(layer->rectScreenInCanvas().toAlignedRect()));
    return !layer->tilePositions().empty();
}

// The page's tiles show the screen at the view's zoom, drawn since the ask:
// the ask marked them all, and a mark keeps a tile dirty until a draw that
// began after it.
bool screenShownAsAsked(IWebViewAgent& agent)
{
    VqWebView* view = viewOf(agent);
    TiledPageLayer* layer = view ? view->tiledLayer() : nullptr;
    if (!layer)
        return true;
    const double zoom = view->zoomScroll().getCurrentScale();
    const double apart = zoom - double(layer->scale());
    return !layer->hasZoomTimer() && apart > -0.0001 && apart < 0.0001 && layer->screenDrawn();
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
    // An ended animation may have moved what the page shows, and a layer
    // cleared since the ask (a new page came) has nothing the ask marked:
    // both ask anew.
    TiledPageLayer* layer = tiledLayerOf(*active);
    if (ended || (layer && layer->tilePositions().empty()))
        m_asked = false;
    if (!m_asked) {
        m_rendersAtAsk = active->wholeScreenRenders();
        m_asked = true;
        return !askForWholeScreenRender(*active);
    }
    return active->wholeScreenRenders() > m_rendersAtAsk && screenShownAsAsked(*active);
}
