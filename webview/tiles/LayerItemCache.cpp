/*
 * Passes layer requests straight to CALayerItem, keeping nothing to release.
 */
#include "webview/tiles/LayerItemCache.h"

ui::RefPtr<CALayerItem> LayerItemCache::layerWithSrcRect(const ui::Rect& gridRect, float scale)
{
    return CALayerItem::layerWithSrcRect(gridRect, scale);
}

void releaseTileCaches()
{
}
