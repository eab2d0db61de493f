/*
 * Hands each tile request straight to PageTile and keeps no state.
 */
#include "webview/tiles/PageTileCache.h"

ui::RefPtr<PageTile> PageTileCache::layerWithSrcRect(const ui::Rect& gridRect, float scale)
{
    return PageTile::layerWithSrcRect(gridRect, scale);
}

void releaseTileCaches()
{
}
