// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "webview/tiles/TiledPageLayer.h"

#include "port/RectRegion.h"
#include "webview/tiles/TickCount.h"

using ui::Rect;

namespace {

const char* const kDelayInvalidateSelector = "delayInvalidate:";

// Half-open test: rectangles that only share an edge do not meet, and an empty one meets nothing.
// With a spanning x 0 to 256 and b starting at 256, 256 < 256 fails.
bool meets(const Rect& a, const Rect& b)
{
    return a.width() > 0 && a.height() > 0 && b.width() > 0 && b.height() > 0 && a.x() < b.x() + b.width()
        && b.x() < a.x() + a.width() && a.y() < b.y() + b.height() && b.y() < a.y() + a.height();
}

} // namespace

void TiledPageLayer::setNeedsDisplayWaitScreen(bool wait)
{
    // Any delayed run still queued is dropped first: this call either does its work now or queues
    // a new one, so at most one is ever waiting.
    platform::RunLoop::main().cancelPerforms(this, kDelayInvalidateSelector);
    if (wait) {
        // Held across both steps, so a holder of the same lock never sees the screen invalidated
        // but its tiles not yet checked.
        SyncLock::Holder hold(m_lockSyncRefresh);
        invalidateScreenAndRemoveOtherLayer();
        checkPageTilesAndCreate(rectScreenInVirtual());
    } else {
        const uint32_t now = tickCountMs();
        // Unsigned subtraction: a last time of 0xFFFFFFF0 and a now of 0x10 give 32 ms.
        const uint32_t elapsed = now - m_lastInvalidateTime; // right across the wrap too
        // The first one always runs: the clock may still read below 300.
        if (m_invalidatedOnce && elapsed < 300) {
            // Only the rest of the 300 ms is waited: 100 ms elapsed leaves 0.2 s.
            const double delay = 0.3 - double(elapsed) / 1000.0;
            platform::RunLoop::main().performAfter(this, kDelayInvalidateSelector, delay,
                                                   [keep = protect()] { keep->delayInvalidate(); });
            return;
        }
        m_lastInvalidateTime = now;
        m_invalidatedOnce = true;
        invalidateScreenAndRemoveOtherLayer();
        checkPageTilesAndCreate(rectScreenInVirtual());
    }
    resume_thread_ifneed();
}

void TiledPageLayer::setNeedsDisplayInRegionWaitScreen(const RectRegion& region, bool wait)
{
    if (wait) {
        SyncLock::Holder hold(m_lockSyncRefresh);
        invalidateRegion(region);
    } else {
        invalidateRegion(region);
    }
    resume_thread_ifneed();
}

void TiledPageLayer::invalidateRegion(const RectRegion& region)
{
    for (int i = 0; i < region.count(); ++i)
        invalidateRect(Rect(region.rectAt(i)), region.raisedBeforePaint());
}

void TiledPageLayer::invalidateRect(const Rect& rect, uint64_t raisedBeforePaint)
{
    // Tiles are looked up in scaled coordinates, but each tile is handed the unscaled rect. At
    // m_scale 2, a rect of 10,20 30x40 selects the tiles under 20,40 60x80.
    const Rect grid(rect.x() * m_scale, rect.y() * m_scale, rect.width() * m_scale, rect.height() * m_scale);
    const ui::Size tile = tileSize();
    const TileRange range = tileRange(grid, ui::Size(int(tile.width()), int(tile.height())));
    for (int row = range.rowFirst; row <= range.rowLast; ++row)
        for (int col = range.colFirst; col <= range.colLast; ++col)
            if (PageTile* item = getPageTile(row, col))
                item->addRedrawRectUnlessShown(rect, raisedBeforePaint);
}

void TiledPageLayer::invalidateScreenAndRemoveOtherLayer()
{
    const Rect inView = rectScreenInView();
    const Rect inCanvas = rectScreenInCanvas();
    for (auto& [row, cols] : m_pageTilesList) {
        for (auto& [col, item] : cols) {
            if (item && meets(item->rcInView(), inView)) {
                item->addRedrawRect(inCanvas, false);
                continue;
            }
            // compactOnePicture walks this map under the same lock, so it takes its reference
            // before the slot is emptied or finds null. The slot is nulled rather than erased,
            // which keeps both loops' iterators valid.
            SyncLock::Holder hold(m_lockSafeLayer);
            removePageTile(item);
            item = nullptr;
        }
    }
}
