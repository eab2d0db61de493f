// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "webview/tiles/TiledPageLayer.h"

#include "webview/tiles/TileBatchLayout.h"

#include "foundation/thread/ShellThread.h"

#include <thread>

using ui::Rect;
using ui::RefPtr;

// One pass of the worker, in order of urgency: dirty tiles on the screen, then tiles around it,
// then packing and compacting pictures, and only then a pause. Returning false is how the pass
// reports that exit was requested.
bool TiledPageLayer::svc(TileRenderThread& thread)
{
    const int painted = syncRefreshLayersEx();
    if (m_requestExit)
        return false;
    // Tiles outside the screen get a turn only when the screen had none to paint, so predrawing
    // never delays visible content by more than one step.
    if (painted == 0) {
        Rect inVirtual, inCanvas, virtualBounds;
        getScreenRect(inVirtual, inCanvas, virtualBounds);
        checkPageTilesAndRefresh(inVirtual, false);
    }
    // The test does work as it runs: compactOnePicture is reached only when everything before it
    // found nothing, and its true skips the pause, so the next pass looks for dirty tiles again
    // before compacting another.
    if (!m_requestExit && !haveLayerNeedRepaint() && !m_picturePacker.packOne() && !compactOnePicture()) {
        if (m_passObserver)
            m_passObserver(PassPoint::BeforePause);
        thread.pause();
        // A tile marked between the test and the pause was followed by a
        // resume that found nothing to resume: look again, or it would wait
        // for the next change.
        if (haveLayerNeedRepaint() || m_picturePacker.hasQueued())
            thread.resume();
        platform::RunLoop::main().post([keep = protect()] { keep->post_removeAllBackgroundLayers(); });
    }
    ui::Transaction::commit();
    std::this_thread::sleep_for(std::chrono::microseconds(1));
    return true;
}

void TiledPageLayer::getScreenRect(Rect& inVirtual, Rect& inCanvas, Rect& virtualBounds)
{
    // All three are copied under one lock so that they belong to the same scroll position.
    SyncLock::Holder hold(m_lockScreenRect);
    inVirtual = m_rectScreenInVirtual;
    inCanvas = m_rectScreenInCanvas;
    virtualBounds = m_rectVirtualBounds;
}

RefPtr<PageTile> TiledPageLayer::getSafeRetainLayer(int row, int col)
{
    // The reference is taken while the lock is held; a tile removed from the map right afterwards
    // stays alive for the caller.
    SyncLock::Holder hold(m_lockSafeLayer);
    return RefPtr<PageTile>(getPageTile(row, col));
}

// Paints the dirty tiles of the screen as one batch: collect them, open a context for each, let
// the delegate paint all contexts in one call, close the contexts, then hand the pictures to the
// main thread. The result counts collected tiles, even if no picture came out; svc predraws only
// on 0.
int TiledPageLayer::syncRefreshLayersEx()
{
    const ui::Size tile = getTileSize();
    const TileRange range = tileRange(rectScreenInVirtual(), tile);

    struct Entry {
        RefPtr<PageTile> tile;
        Rect clip;
        std::unique_ptr<TileContext> context;
    };
    std::vector<Entry> batch;
    auto collect = [&](RefPtr<PageTile> item) {
        const Rect pending = item->getAndResetInvalidateRect();
        const Rect clip = item->beginBatchDraw(pending);
        batch.push_back({ std::move(item), clip, nullptr });
        if (m_passObserver)
            m_passObserver(PassPoint::TileCollected);
    };
    // Turns false when exit interrupts the walk. Tiles collected by then are not painted, but they
    // still go through endPrepareContext below, with a null context.
    bool walked = true;
    for (int row = range.rowFirst; row <= range.rowLast && walked; ++row) {
        for (int col = range.colFirst; col <= range.colLast; ++col) {
            if (m_requestExit) {
                walked = false;
                break;
            }
            RefPtr<PageTile> item = getSafeRetainLayer(row, col);
            // DirtySync tiles are painted only here; tryRefreshLayer accepts Dirty alone.
            if (!item || (item->state() != PageTile::Dirty && item->state() != PageTile::DirtySync))
                continue;
            collect(std::move(item));
        }
    }

    uint64_t stamp = 0;
    if (walked && !m_requestExit) {
        // Several tiles share one block laid out as the batch, so the page
        // paints them once where their pictures live.
        std::optional<TileBatchLayout> layout;
        std::shared_ptr<TileBlock> block;
        // A lone tile shares nothing, so it gets no block. The same holds when no layout or no
        // block is available: each window then carries a null block, a null image and an empty
        // rectangle.
        if (batch.size() > 1) {
            std::vector<const PageTile*> tiles;
            std::vector<Rect> clips;
            for (const Entry& entry : batch) {
                tiles.push_back(entry.tile.get());
                clips.push_back(entry.clip);
            }
            layout = TileBatchLayout::of(tiles, clips);
            if (layout)
                block = m_blockPool->take(layout->block, layout->scale);
        }
        const QImage whole = block ? TileBlock::whole(block) : QImage();
        std::vector<ui::GraphicsContext*> contexts;
        for (size_t i = 0; i < batch.size(); ++i) {
            Entry& entry = batch[i];
            const PageTile::BlockWindow window { block, whole, block ? layout->tiles[i] : QRect() };
            entry.context = entry.tile->prepareClipContext(entry.clip, &window);
            // Pushed in batch order. The contexts stay owned by their entries, which must
            // therefore outlive the paint call.
            contexts.push_back(&entry.context->context());
        }
        block.reset();
        // Loaded once, so the null test and both calls use the same delegate even if it is swapped
        // meanwhile. Without one, stamp stays 0.
        if (WebContentDrawDelegate* painter = m_contentDrawDelegate.load()) {
            painter->drawLayerInContextArray(*this, contexts);
            stamp = painter->lastPaintStamp();
        }
    }

    BatchMessage message;
    message.tiledLayer = this;
    for (Entry& entry : batch) {
        // Read again for each tile: an exit raised during painting discards the remaining
        // pictures, yet each tile's batch drawing is still ended.
        const bool keepPicture = !m_requestExit;
        RefPtr<ui::Image> image = entry.tile->endPrepareContext(std::move(entry.context), keepPicture);
        if (keepPicture && image)
            message.pageTiles.push_back({ entry.tile, std::move(image), stamp, entry.tile->lastDrawnClip() });
    }

    if (!m_requestExit && !message.pageTiles.empty()) {
        // Waits for the main thread the re-entrant way.
        ShellThread::instance().performSync([&] { post_applyPageTiles(message); });
    }
    return int(batch.size());
}

bool TiledPageLayer::compactOnePicture()
{
    std::vector<RefPtr<PageTile>> tiles;
    {
        // Only the references are gathered under the lock. The copying below runs without it, so
        // removing tiles on the main thread does not wait for a picture to be copied.
        SyncLock::Holder hold(m_lockSafeLayer);
        for (const auto& [row, cols] : m_pageTilesList)
            for (const auto& [col, item] : cols)
                if (item)
                    tiles.emplace_back(item);
    }
    for (const RefPtr<PageTile>& tile : tiles) {
        RefPtr<ui::Image> shown;
        if (RefPtr<ui::Image> copy = tile->compactedPicture(shown)) {
            // The swap happens on the main thread, and the captured references keep the tile and
            // both pictures alive until then. The picture the copy was made from goes along with
            // it.
            platform::RunLoop::main().post([tile, shown, copy] { tile->replacePicture(shown, copy); });
            return true;
        }
    }
    return false;
}

bool TiledPageLayer::tryRefreshLayer(PageTile* tile)
{
    if (!tile || tile->state() != PageTile::Dirty)
        return false;
    return bool(tile->tryDrawContent(true));
}

bool TiledPageLayer::tryRefreshLayer(int row, int col)
{
    RefPtr<PageTile> tile = getSafeRetainLayer(row, col);
    return tryRefreshLayer(tile.get());
}

// Paints tiles in and around gridRect in small steps. Inside the range it stops at the first
// painted tile; after that it goes outward ring by ring, up to m_nPredrawRound, and returns after
// the first ring that painted anything, with at most four tiles done.
int TiledPageLayer::checkPageTilesAndRefresh(const Rect& gridRect, bool useExclude)
{
    const TileRange r = tileRange(gridRect, getTileSize());
    if (!useExclude) {
        for (int row = r.rowFirst; row <= r.rowLast; ++row)
            for (int col = r.colFirst; col <= r.colLast; ++col)
                if (tryRefreshLayer(row, col))
                    return 1;
    }
    const int rounds = m_nPredrawRound.load();
    for (int d = 1; d <= rounds; ++d) {
        if (m_requestExit)
            return 0;
        // For rows 0 to 1 and columns 0 to 2, ring 1 is row 2 with columns 0 to 3, column 3 with
        // rows 1 to -1, row -1 with columns 2 to -1, and column -1 with rows 0 to 2: 14 tiles,
        // none visited twice.
        int painted = 0;
        // Each side stops at its first painted tile; every corner belongs to one side.
        for (int col = r.colFirst - (d - 1); col <= r.colLast + d; ++col)
            if (tryRefreshLayer(r.rowLast + d, col)) { ++painted; break; }
        for (int row = r.rowLast + (d - 1); row >= r.rowFirst - d; --row)
            if (tryRefreshLayer(row, r.colLast + d)) { ++painted; break; }
        for (int col = r.colLast + (d - 1); col >= r.colFirst - d; --col)
            if (tryRefreshLayer(r.rowFirst - d, col)) { ++painted; break; }
        for (int row = r.rowFirst - (d - 1); row <= r.rowLast + d; ++row)
            if (tryRefreshLayer(row, r.colFirst - d)) { ++painted; break; }
        if (painted)
            return painted;
    }
    return 0;
}

void TiledPageLayer::post_applyPageTiles(const BatchMessage& message)
{
    // Exit may have been requested while the worker was waiting for this call.
    if (m_requestExit || message.tiledLayer != this)
        return;
    const Rect screen = rectScreenInView();
    bool whole = false;
    for (const TilePicture& item : message.pageTiles) {
        item.layer->takePicture(item);
        // A tile a zoom or a reset took off the screen while the batch was
        // painted shows nothing of the screen now (it was drawn at the old
        // scale): its picture makes no whole-screen render.
        if (getPageTile(item.layer->row(), item.layer->col()) != item.layer.get())
            continue;
        const Rect tile = item.layer->rcInView();
        // Counts as whole once a tile in the batch reaches the screen's bottom right corner, give
        // or take 10 units. For a screen of 1024x768 at 0,0 the tile must end beyond x 1014 and y
        // 758.
        if (tile.y() + tile.height() > screen.y() + screen.height() - 10 && tile.x() + tile.width() > screen.x() + screen.width() - 10)
            whole = true;
    }
    if (!m_renderDelegate)
        return;
    if (whole)
        m_renderDelegate->didEndWholeScreenRender(*this);
    else
        m_renderDelegate->didEndSyncRefresh(*this);
}
