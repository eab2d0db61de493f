// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "webview/tiles/TiledPageLayer.h"

#include "platform/core/IdleGiveBack.h"
#include "platform/ui/Screen.h"
#include "platform/ui/controls/ScrollView.h"
#include "webview/tiles/LiveTiledLayers.h"
#include "webview/tiles/PageTileCache.h"

#include <cmath>

using ui::Rect;
using ui::RefPtr;
using ui::Size;

namespace {

// Keys shared by performAfter and cancelPerforms, so that a pending rebuild or a pending sweep can
// be withdrawn without touching the other.
const char* const kResetSelector = "resetLayerContents:";
const char* const kSweepSelector = "removeAllBackgroundLayers";

Rect scaled(const Rect& r, double k) { return Rect(r.x() * k, r.y() * k, r.width() * k, r.height() * k); }
Rect divided(const Rect& r, double k) { return Rect(r.x() / k, r.y() / k, r.width() / k, r.height() / k); }

// Overlap with positive area.
bool meets(const Rect& a, const Rect& b)
{
    // The comparisons are strict, so rectangles that merely share an edge do not meet: spans
    // 0..128 and 128..256 fail at 128 < 128.
    return a.width() > 0 && a.height() > 0 && b.width() > 0 && b.height() > 0 && a.x() < b.x() + b.width()
        && b.x() < a.x() + a.width() && a.y() < b.y() + b.height() && b.y() < a.y() + a.height();
}

Rect intersection(const Rect& a, const Rect& b)
{
    if (!meets(a, b))
        return Rect();
    const double left = std::max(a.x(), b.x());
    const double top = std::max(a.y(), b.y());
    return Rect(left, top, std::min(a.x() + a.width(), b.x() + b.width()) - left,
                std::min(a.y() + a.height(), b.y() + b.height()) - top);
}

} // namespace

// start() hands the thread a counted reference to the layer, so it runs here, once a RefPtr
// already holds the layer, and not in the constructor.
RefPtr<TiledPageLayer> TiledPageLayer::create()
{
    RefPtr<TiledPageLayer> layer(new TiledPageLayer);
    layer->start();
    return layer;
}

TiledPageLayer::TiledPageLayer()
{
    const Rect screen = ui::Screen::mainScreen().bounds();
    m_rectScreenInView = screen;
    m_rectScreenInVirtual = screen;
    m_rectScreenInCanvas = divided(screen, m_scale);
    m_rectVirtualBounds = m_rectScreenInVirtual;
    LiveTiledLayers::add(this);
}

// Leaves the list of live layers before anything is torn down, so a walk over that list does not
// find a half-dismantled layer.
TiledPageLayer::~TiledPageLayer()
{
    LiveTiledLayers::remove(this);
    cleanUp();
    platform::RunLoop::main().cancelTimer(m_zoomTimer);
}

// Ends the layer's work without waiting for the render thread, since abort() does not block. The
// painter is detached first: a drawLayer call that loads the pointer after that clears its clip
// instead of painting. The thread object itself goes later, in onThreadEnd.
void TiledPageLayer::close()
{
    m_contentDrawDelegate = nullptr;
    m_requestExit = true;
    // A delayed invalidation or zoom after the close would build tiles that
    // hold the closed layer (and it them) for ever.
    platform::RunLoop::main().cancelPerforms(this);
    platform::RunLoop::main().cancelTimer(m_zoomTimer);
    m_zoomTimer = 0;
    m_zoomScrollView = nullptr;
    cleanUp();
    m_blockPool->close();
}

// A pass may still be running when the tiles go, because abort() lets it finish. That is why the
// removals below take m_lockSafeLayer.
void TiledPageLayer::cleanUp()
{
    abort();
    removeAllPageTiles();
    removeAllBackgroundLayers();
}

// Does nothing while a thread object exists, even an aborted one; a new thread can start once
// stop() or onThreadEnd has emptied m_thread.
void TiledPageLayer::start()
{
    if (!m_thread)
        m_thread = std::make_unique<TileRenderThread>(this, RefPtr<platform::RefCounted>(this), 0.0);
}

void TiledPageLayer::stop()
{
    // The wait serves the main loop, where the thread's end notice may come
    // due: let go of the thread first, so the notice cannot delete it under
    // the wait (it only ends the layer's own current thread).
    if (std::unique_ptr<TileRenderThread> thread = std::move(m_thread))
        thread->stop();
}
void TiledPageLayer::abort() { if (m_thread) m_thread->abort(); }
void TiledPageLayer::pause() { if (m_thread) m_thread->pause(); }
void TiledPageLayer::resume() { if (m_thread) m_thread->resume(); }
// A layer without a thread counts as finished, but as neither suspended nor paused.
bool TiledPageLayer::isFinished() const { return !m_thread || m_thread->isFinished(); }
bool TiledPageLayer::isSuspend() const { return m_thread && m_thread->isSuspend(); }
bool TiledPageLayer::isPause() const { return m_thread && m_thread->isPause(); }

// A notice from a thread that stop() has already moved out of m_thread does not match and is
// ignored; stop() destroys that thread itself.
void TiledPageLayer::onThreadEnd(TileRenderThread& thread)
{
    if (&thread != m_thread.get())
        return;
    // Drops the thread's reference to the layer, which breaks the cycle of the layer owning the
    // thread and the thread keeping the layer.
    thread.setRunDelegate(nullptr, nullptr);
    m_thread.reset(); // waits for the few steps left of the body
}

// All four rectangles change under one lock, so they describe the same scroll position. A render
// thread calling two of the single getters in turn takes the lock twice and can get rectangles
// from two different scrolls.
void TiledPageLayer::setScreenRects(const Rect& inView, const Rect& inCanvas, const Rect& inVirtual, const Rect& virtualBounds)
{
    SyncLock::Holder hold(m_lockScreenRect);
    m_rectScreenInView = inView;
    m_rectScreenInCanvas = inCanvas;
    m_rectScreenInVirtual = inVirtual;
    m_rectVirtualBounds = virtualBounds;
}

// The base class takes the frame first because bounds() is read back afterwards. With bounds of
// 800 x 600 and a scale of 2, the grid covers 1600 x 1200.
void TiledPageLayer::setFrame(const Rect& frame)
{
    ui::Layer::setFrame(frame);
    SyncLock::Holder hold(m_lockScreenRect);
    m_rectVirtualBounds = scaled(bounds(), m_scale);
}

void TiledPageLayer::setBounds(const Rect& rect)
{
    ui::Layer::setBounds(rect);
    SyncLock::Holder hold(m_lockScreenRect);
    m_rectVirtualBounds = scaled(bounds(), m_scale);
}

Rect TiledPageLayer::rectVirtualBounds()
{
    SyncLock::Holder hold(m_lockScreenRect);
    return m_rectVirtualBounds;
}

Rect TiledPageLayer::rectScreenInView()
{
    SyncLock::Holder hold(m_lockScreenRect);
    return m_rectScreenInView;
}

Rect TiledPageLayer::rectScreenInCanvas()
{
    SyncLock::Holder hold(m_lockScreenRect);
    return m_rectScreenInCanvas;
}

Rect TiledPageLayer::rectScreenInVirtual()
{
    SyncLock::Holder hold(m_lockScreenRect);
    return m_rectScreenInVirtual;
}

void TiledPageLayer::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    const Rect visible(scrollView.contentOffset(), scrollView.bounds().size());
    const double zoom = scrollView.zoomScale();
    if (std::fabs(zoom - m_scale) > 0.01) {
        // Each callback of a pinch restarts the wait.
        platform::RunLoop::main().cancelTimer(m_zoomTimer);
        m_zoomScrollView = RefPtr<ui::ScrollView>(&scrollView);
        m_zoomTimerScale = zoom;
        // Fires half a second after the last callback that found a differing zoom. The closure
        // holds the layer until then, and the zoom is read afresh from the scroll view when it
        // runs.
        m_zoomTimer = platform::RunLoop::main().addOneShot(0.5, [keep = protect()] { keep->onZoomTimer(); });
    }
    const Rect inCanvas = divided(visible, zoom);
    const Rect bounds = scaled(divided(Rect(ui::Point(0, 0), scrollView.contentSize()), zoom), m_scale);
    setScreenRects(visible, inCanvas, scaled(inCanvas, m_scale), bounds);
    // Scrolling does not fill an empty layer: without tiles, the rectangles are recorded and
    // nothing more happens.
    if (layerCount() > 0) {
        checkPageTilesAndCreate(rectScreenInVirtual());
        resume_thread_ifneed();
    }
}

void TiledPageLayer::onZoomTimer()
{
    // Moving the reference out means the scroll view is held no longer than this call.
    RefPtr<ui::ScrollView> scrollView = std::move(m_zoomScrollView);
    m_zoomTimer = 0;
    if (scrollView)
        post_zoomScale(*scrollView);
}

// The gesture is over, so the pending wait is dropped and the grid is rebuilt at once.
void TiledPageLayer::scrollViewDidEndZooming(ui::ScrollView& scrollView, double scale)
{
    platform::RunLoop::main().cancelTimer(m_zoomTimer);
    m_zoomTimer = 0;
    m_zoomScrollView = nullptr;
    m_zoomTimerScale = scale; // carried; the scroll view's own value decides
    post_zoomScale(scrollView);
}

// Rebuilds the grid at the scroll view's present zoom. Visible tiles of the old scale move to the
// background map and stay in place as sublayers while their replacements are drawn.
void TiledPageLayer::post_zoomScale(ui::ScrollView& scrollView)
{
    const double zoom = scrollView.zoomScale();
    const double d = zoom - double(m_scale);
    // A tolerance is needed because m_scale is a float and the zoom a double: 1.1 stored as a
    // float differs by about 0.00000002, and an exact comparison would rebuild the grid on every
    // call.
    if (d > -0.0001 && d < 0.0001)
        return;
    platform::RunLoop::main().cancelPerforms(this, kResetSelector);
    // Must be set before any tile is created, since createPageTile passes this scale on.
    m_scale = float(zoom);
    const Rect view(scrollView.contentOffset().x() - bounds().x(), scrollView.contentOffset().y() - bounds().y(),
                    scrollView.bounds().width(), scrollView.bounds().height());
    const Rect virtualBounds = scaled(divided(Rect(ui::Point(0, 0), scrollView.contentSize()), zoom), m_scale);
    // The grid scale now equals the zoom, so view space and grid space coincide and the same
    // rectangle serves for both.
    setScreenRects(view, divided(view, zoom), view, virtualBounds);
    if (layerCount() > 0) {
        removeOutofScreenPageTilesAndScreenToBackground();
        checkPageTilesAndCreate(rectScreenInVirtual());
        resume_thread_ifneed();
    }
}

Size TiledPageLayer::tileSize()
{
    SyncLock::Holder hold(m_dataFastLock);
    return m_tileSize;
}

// Existing tiles keep their old size until the delayed rebuild; an unchanged size triggers none.
void TiledPageLayer::setTileSize(Size size)
{
    {
        SyncLock::Holder hold(m_dataFastLock);
        if (size == m_tileSize)
            return;
        m_tileSize = size;
    }
    post_resetLayerContents();
}

// Each request restarts the 0.2 s wait, so a burst of changes ends in a single rebuild.
void TiledPageLayer::post_resetLayerContents()
{
    platform::RunLoop::main().cancelPerforms(this, kResetSelector);
    platform::RunLoop::main().performAfter(this, kResetSelector, 0.2, [keep = protect()] { keep->resetLayerContents(); });
}

void TiledPageLayer::resetLayerContents()
{
    // This test has to come before the next call, which empties the tile map and brings the count
    // to zero.
    if (layerCount() == 0)
        return;
    removeOutofScreenPageTilesAndScreenToBackground();
    checkPageTilesAndCreate(rectScreenInVirtual());
    resume_thread_ifneed();
}

// The margin on each side is half the view, rounded to the nearest whole tile. For a view of 800 x
// 600 and tiles of 128: 3.125 gives 3 columns, 2.34 gives 2 rows, and the result is 2 * (6 + 4) =
// 20. Both outputs are equal, so tiles are kept exactly as far out as they are created.
int TiledPageLayer::calcPredrawLayerCount(PredrawCount& predraw, PredrawCount& reserve)
{
    const Rect view = rectScreenInView();
    const int w = int(view.width());
    const int h = int(view.height());
    const Size tile = tileSize();
    const int cols = int(double(w) * 0.5 / tile.width() + 0.5);
    const int rows = int(double(h) * 0.5 / tile.height() + 0.5);
    predraw = reserve = PredrawCount { cols, rows, cols, rows };
    return 2 * (2 * cols + 2 * rows);
}

// Coordinate 300 with side 128 gives index 2. Negative coordinates take the second branch, so -1
// gives -1 and does not share tile 0. A side below 1 yields 0 rather than a division by zero.
int TiledPageLayer::tileIndex(double coordinate, double tileSide)
{
    const int v = int(coordinate);
    const int s = int(tileSide);
    if (s <= 0)
        return 0;
    return v >= 0 ? v / s : -((-v) / s) - 1;
}

// The 1 subtracted at the far edge makes the range inclusive: y 0 with height 256 ends at 255 /
// 128 = row 1, not row 2. An empty rectangle at the origin gives last = -1, a range that holds
// nothing.
TileRange TiledPageLayer::tileRange(const Rect& r, Size tile)
{
    TileRange range;
    range.rowFirst = tileIndex(r.y(), tile.height());
    range.rowLast = tileIndex(r.y() + r.height() - 1, tile.height());
    range.colFirst = tileIndex(r.x(), tile.width());
    range.colLast = tileIndex(r.x() + r.width() - 1, tile.width());
    return range;
}

Rect TiledPageLayer::gridRectOf(int row, int col)
{
    const Size tile = tileSize();
    // The cast cuts the origin to a whole grid unit; width and height are left as they are.
    return Rect(double(int64_t(tile.width() * col)), double(int64_t(tile.height() * row)), tile.width(), tile.height());
}

void TiledPageLayer::checkPageTilesAndCreate(const Rect& gridRect)
{
    const Rect bounds = rectVirtualBounds();
    const Rect visible = intersection(bounds, gridRect);
    // Nothing of the page in view: there is no range to keep or fill.
    if (visible.isEmpty())
        return;
    const Size tile = tileSize();
    const TileRange range = tileRange(visible, tile);
    PredrawCount predraw, reserve;
    calcPredrawLayerCount(predraw, reserve);

    for (auto& [row, cols] : m_pageTilesList) {
        for (auto& [col, item] : cols) {
            if (!item)
                continue;
            if (row < range.rowFirst - reserve.top || row > range.rowLast + reserve.bottom
                || col < range.colFirst - reserve.left || col > range.colLast + reserve.right) {
                SyncLock::Holder hold(m_lockSafeLayer);
                removePageTile(item);
                // The slot is set to null, not erased, which keeps the loops' iterators valid.
                // Code that walks the map must therefore expect null entries.
                item = nullptr;
            }
        }
    }

    // The last row and column that still contain part of the page; a page 1000 high with 128 tiles
    // ends at row 999 / 128 = 7. Together with the lower limit of 0 this keeps the margin from
    // growing tiles outside the page.
    const int lastRow = tileIndex(bounds.y() + bounds.height() - 1, tile.height());
    const int lastCol = tileIndex(bounds.x() + bounds.width() - 1, tile.width());
    const int rowFrom = std::max(0, range.rowFirst - predraw.top);
    const int colFrom = std::max(0, range.colFirst - predraw.left);
    const int rowTo = std::min(range.rowLast + predraw.bottom, lastRow);
    const int colTo = std::min(range.colLast + predraw.right, lastCol);
    // The widest margin left after clamping to the page: visible rows 0..4 with a margin of 2
    // leave 0 above and up to 2 below.
    m_nPredrawRound = std::max({ range.rowFirst - rowFrom, rowTo - range.rowLast, range.colFirst - colFrom, colTo - range.colLast });
    for (int row = rowFrom; row <= rowTo; ++row)
        for (int col = colFrom; col <= colTo; ++col)
            tryAddNewPageTile(row, col);
}

// Null means the slot was already taken, not that creation failed. createPageTile takes
// m_dataFastLock through gridRectOf while m_lockSafeLayer is held here, so taking the two locks in
// the opposite order elsewhere could deadlock.
RefPtr<PageTile> TiledPageLayer::tryAddNewPageTile(int row, int col)
{
    SyncLock::Holder hold(m_lockSafeLayer);
    PageTile*& entry = m_pageTilesList[row][col];
    if (entry)
        return nullptr;
    RefPtr<PageTile> tile = createPageTile(row, col);
    addSublayer(tile);
    // The map stores a bare pointer; the sublayer list holds the counted reference, so a slot must
    // be cleared or moved when its tile leaves that list.
    entry = tile.get();
    return tile;
}

RefPtr<PageTile> TiledPageLayer::createPageTile(int row, int col)
{
    RefPtr<PageTile> tile = PageTileCache::layerWithSrcRect(gridRectOf(row, col), m_scale);
    // The tile now keeps the layer alive while the layer keeps the tile as a sublayer.
    // removePageTile breaks this cycle by clearing the delegate.
    tile->setDrawDelegate(this, RefPtr<platform::RefCounted>(this));
    tile->setRow(row);
    tile->setCol(col);
    return tile;
}

// Uses find rather than the index operator, so a look-up adds no empty slots. A missing slot and a
// null one both give null.
PageTile* TiledPageLayer::getPageTile(int row, int col) const
{
    auto r = m_pageTilesList.find(row);
    if (r == m_pageTilesList.end())
        return nullptr;
    auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : c->second;
}

PageTile* TiledPageLayer::getBackgroundPageTile(int row, int col) const
{
    auto r = m_pageTilesListInBackground.find(row);
    if (r == m_pageTilesListInBackground.end())
        return nullptr;
    auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : c->second;
}

// Does not touch the maps: the caller must clear or overwrite the slot that held the tile, as the
// pointer may dangle once this returns.
void TiledPageLayer::removePageTile(PageTile* item)
{
    if (!item)
        return;
    RefPtr<PageTile> tile(item); // the sublayer reference may be the last
    tile->setDisableAnimation(true);
    tile->setDrawDelegate(nullptr, nullptr);
    tile->cleanUp();
    tile->removeFromSuperlayer();
}

// Changes just the map a tile belongs to; it remains a sublayer and goes on showing its picture.
// An older background tile in the same slot is removed first, or its pointer would be lost while
// it stayed a sublayer. The caller holds m_lockSafeLayer.
void TiledPageLayer::removePageTileToBackground(int row, int col)
{
    PageTile* tile = getPageTile(row, col);
    if (!tile)
        return;
    PageTile*& background = m_pageTilesListInBackground[row][col];
    if (background)
        removePageTile(background);
    background = tile;
    m_pageTilesList[row][col] = nullptr;
}

// Stricter than checkPageTilesAndCreate: no margin is kept, and nothing is created in exchange.
void TiledPageLayer::removeOutofScreenPageTiles()
{
    const Rect screen = rectScreenInView();
    for (auto& [row, cols] : m_pageTilesList) {
        for (auto& [col, item] : cols) {
            if (item && !meets(item->rcInView(), screen)) {
                SyncLock::Holder hold(m_lockSafeLayer);
                removePageTile(item);
                item = nullptr;
            }
        }
    }
}

// Empties the on-screen map, so layerCount() is 0 afterwards; callers test the count beforehand
// and refill with checkPageTilesAndCreate. Returns how many tiles went to the background.
int TiledPageLayer::removeOutofScreenPageTilesAndScreenToBackground()
{
    // A sweep already due would take away the tiles moved below before their replacements are
    // drawn.
    platform::RunLoop::main().cancelPerforms(this, kSweepSelector);
    // Canvas space does not depend on the grid scale, so tiles made at the old scale can be
    // compared with the screen after a zoom.
    const Rect screen = rectScreenInCanvas();
    int moved = 0;
    for (auto& [row, cols] : m_pageTilesList) {
        for (auto& [col, item] : cols) {
            SyncLock::Holder hold(m_lockSafeLayer);
            if (!item)
                continue;
            if (meets(item->rcInCanvas(), screen)) {
                removePageTileToBackground(row, col);
                ++moved;
            } else {
                removePageTile(item);
            }
            item = nullptr;
        }
    }
    return moved;
}

// The lock is taken for each tile rather than for the whole walk, which gives the render thread a
// chance to get in between.
void TiledPageLayer::removeAllBackgroundLayers()
{
    if (backgroundLayerCount() == 0)
        return;
    for (auto& [row, cols] : m_pageTilesListInBackground) {
        for (auto& [col, item] : cols) {
            SyncLock::Holder hold(m_lockSafeLayer);
            removePageTile(item);
            item = nullptr;
        }
    }
    m_pageTilesListInBackground.clear();
}

void TiledPageLayer::post_removeAllBackgroundLayers()
{
    // One sweep pending per layer, 2 s after the thread last went idle: a
    // new request each pass would pile up timers.
    platform::RunLoop::main().cancelPerforms(this, kSweepSelector);
    platform::RunLoop::main().performAfter(this, kSweepSelector, 2.0, [keep = protect()] {
        keep->removeAllBackgroundLayers();
        keep->dropKeptBuffers();
        // Read when the sweep runs, since the painter may have been detached during the two
        // seconds.
        if (WebContentDrawDelegate* painter = keep->contentDrawDelegate())
            painter->dropKeptScratch();
        // What the layers and the pass before them freed stays with the
        // allocator unless handed back; so do the tables the loader read.
        platform::giveBackMemoryWhenQuiet();
    });
}

// Covers the on-screen map alone; in the delayed sweep the background tiles have been removed just
// before.
void TiledPageLayer::dropKeptBuffers()
{
    for (auto& [row, cols] : m_pageTilesList)
        for (auto& [col, item] : cols)
            if (item)
                item->dropKeptBuffer();
    m_blockPool->drop();
}

void TiledPageLayer::removeAllPageTiles()
{
    for (auto& [row, cols] : m_pageTilesList) {
        for (auto& [col, item] : cols) {
            SyncLock::Holder hold(m_lockSafeLayer);
            removePageTile(item);
            item = nullptr;
        }
    }
    // Clearing frees the map's nodes, which a look-up on the render thread could be walking. Until
    // then such a look-up finds null slots, not freed tiles.
    SyncLock::Holder hold(m_lockSafeLayer);
    m_pageTilesList.clear();
}

// Collects counted references because the packing happens later on the render thread, when a tile
// may already have left the maps. The thread is woken only if there is something to pack.
void TiledPageLayer::parkTilePictures()
{
    std::vector<RefPtr<PageTile>> tiles;
    for (const TileMap* map : { &m_pageTilesList, &m_pageTilesListInBackground })
        for (const auto& [row, cols] : *map)
            for (const auto& [col, item] : cols)
                if (item)
                    tiles.emplace_back(item);
    m_picturePacker.park(tiles);
    if (!tiles.empty())
        resume();
}

void TiledPageLayer::unparkTilePictures()
{
    // Cancelled first, so that packing still pending does not compete with the restoring below.
    m_picturePacker.cancel();
    for (const TileMap* map : { &m_pageTilesList, &m_pageTilesListInBackground })
        for (const auto& [row, cols] : *map)
            for (const auto& [col, item] : cols)
                if (item)
                    item->unparkPicture();
}

// Unlike cleanUp, this leaves the render thread running, so the layer can be filled again.
void TiledPageLayer::clearScene()
{
    removeAllBackgroundLayers();
    removeAllPageTiles();
}

// Counts filled slots; the maps' own sizes would include the null entries left by removals.
int TiledPageLayer::countTiles(const TileMap& map)
{
    int n = 0;
    for (const auto& [row, cols] : map)
        for (const auto& [col, item] : cols)
            n += item ? 1 : 0;
    return n;
}

int TiledPageLayer::layerCount() const { return countTiles(m_pageTilesList); }

// One visible tile that is not clean or has no contents settles the answer as false. Tiles in the
// predraw margin are not considered.
bool TiledPageLayer::screenDrawn()
{
    const Rect screen = rectScreenInCanvas();
    bool any = false;
    for (const auto& [row, cols] : m_pageTilesList) {
        for (const auto& [col, item] : cols) {
            if (!item || !meets(item->rcInCanvas(), screen))
                continue;
            if (item->state() != PageTile::Clean || !item->contents())
                return false;
            any = true;
        }
    }
    return any;
}

int TiledPageLayer::backgroundLayerCount() const { return countTiles(m_pageTilesListInBackground); }

// Ordered by row, then by column, as the nested maps are sorted.
std::vector<std::pair<int, int>> TiledPageLayer::tilePositions() const
{
    std::vector<std::pair<int, int>> positions;
    for (const auto& [row, cols] : m_pageTilesList)
        for (const auto& [col, item] : cols)
            if (item)
                positions.emplace_back(row, col);
    return positions;
}

// Holds the lock for the whole walk, as the main thread may add or remove tiles meanwhile. Tiles
// in the predraw margin count too, not just the visible ones.
bool TiledPageLayer::haveLayerNeedRepaint()
{
    SyncLock::Holder hold(m_lockSafeLayer);
    for (const auto& [row, cols] : m_pageTilesList)
        for (const auto& [col, item] : cols)
            if (item && (item->state() == PageTile::Dirty || item->state() == PageTile::DirtySync))
                return true;
    return false;
}

// Visible rows plus visible columns plus one: rows 2..6 and columns 0..5 give 4 + 5 + 3 = 12. With
// nothing in view both differences are -1 and the result is 1.
int TiledPageLayer::allowRedundancy()
{
    const TileRange range = tileRange(intersection(rectVirtualBounds(), rectScreenInVirtual()), tileSize());
    return (range.rowLast - range.rowFirst) + (range.colLast - range.colFirst) + 3;
}

void TiledPageLayer::drawLayer(PageTile&, ui::GraphicsContext& context)
{
    // Loaded once into a local, so a close() on the main thread cannot turn the pointer null
    // between the test and the call.
    if (WebContentDrawDelegate* painter = m_contentDrawDelegate.load()) {
        painter->drawLayer(*this, context);
        return;
    }
    const Rect box = context.clipBoundingBox();
    const int x0 = int(std::floor(box.x()));
    const int y0 = int(std::floor(box.y()));
    // Without a painter the clip is cleared, widened outwards to whole units: x 10.4 with width
    // 5.2 clears from 10 to 16.
    context.clearRect(Rect(x0, y0, int(std::ceil(box.x() + box.width()) - x0), int(std::ceil(box.y() + box.height()) - y0)));
}
