#pragma once
#include "webview/tiles/PageTile.h"

// Where the tiled layer takes its tiles. Nothing is pooled: every tile and
// every drawing context is made fresh, so there is no cache to release.
class PageTileCache {
public:
    // Always a new tile, all of it dirty.
    static ui::RefPtr<PageTile> layerWithSrcRect(const ui::Rect& gridRect, float scale);
};

// Drops the shared tile and context caches; with none present (always here)
// it does nothing. Main thread.
void releaseTileCaches();
