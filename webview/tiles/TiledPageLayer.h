#pragma once
#include "platform/core/RunLoop.h"
#include "port/RectRegion.h"
#include "platform/ui/Layer.h"
#include "webview/tiles/PageTile.h"
#include "webview/tiles/SyncLock.h"
#include "webview/tiles/TileBlock.h"
#include "webview/tiles/TilePicturePacker.h"
#include "webview/tiles/TileRenderThread.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TiledPageLayer;

namespace ui {
class ScrollView;
}

// The page painter (the content view's draw helper): paints the page into
// each context within its clip's bounding box, in canvas coordinates (each
// context's transformation already maps canvas space onto the tile's pixels),
// before it returns. Called on the render thread.
class WebContentDrawDelegate {
public:
    virtual ~WebContentDrawDelegate() = default;
    virtual void drawLayer(TiledPageLayer& layer, ui::GraphicsContext& context) = 0;
    // One call paints a whole batch; also called with no contexts.
    virtual void drawLayerInContextArray(TiledPageLayer& layer, const std::vector<ui::GraphicsContext*>& contexts) = 0;
    // True when it paints every pixel of each clip opaquely (the page's
    // background included, and outside the page): whole-tile bitmaps then
    // skip their clearing.
    virtual bool paintsWholeClip() const { return false; }
    // Right after a draw, on the thread that drew: the engine's number of the
    // first page paint the draw made (0: none known). A tile that takes the
    // picture shows every change of the repaint notices raised before that
    // paint's end (RectRegion::raisedBeforePaint).
    virtual uint64_t lastPaintStamp() const { return 0; }
    // Main thread, once the layer has idled: lets go of what the painter
    // keeps for its next batch, on the thread that paints.
    virtual void dropKeptScratch() { }
};

// Told on the main thread when a batch of tiles was put in place.
class RenderNotifyDelegate {
public:
    virtual ~RenderNotifyDelegate() = default;
    virtual void didEndSyncRefresh(TiledPageLayer&) { }
    virtual void didEndWholeScreenRender(TiledPageLayer&) { }
};

// Numbers of tile columns or rows on each side of the visible range.
struct PredrawCount {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Inclusive range of tile rows and columns.
struct TileRange {
    int rowFirst = 0, rowLast = -1, colFirst = 0, colLast = -1;
};

// The layer that shows one page as a grid of tiles (PageTile sublayers)
// around the visible area, repainted by its own render thread through the
// page painter and put in place on the main thread.
//
// Spaces: view space (the scroll view's zoomed coordinates), canvas space
// (page coordinates at zoom 1, the engine's) and grid space (canvas space
// times the grid scale `scale()`), in which the tiles lie.
//
// Main thread, except what the render loop calls (marked "render thread").
class TiledPageLayer : public ui::Layer, public LayerDrawDelegate, public TileRenderThreadDelegate {
public:
    // A new layer with its render thread started.
    static ui::RefPtr<TiledPageLayer> create();
    ~TiledPageLayer() override;

    // Lifecycle and thread control.
    void close();
    void cleanUp();
    void start();
    void stop();
    void abort();
    void pause();
    void resume();
    void resume_thread_ifneed() { resume(); }
    bool isFinished() const;
    bool isSuspend() const;
    bool isPause() const;
    bool hasThread() const { return bool(m_thread); }
    void onThreadStart(TileRenderThread&) override { }
    void onThreadEnd(TileRenderThread& thread) override;

    // Geometry and tile set.
    void setFrame(const ui::Rect& frame);
    void setBounds(const ui::Rect& bounds);
    void scrollViewDidScroll(ui::ScrollView& scrollView);
    void scrollViewDidEndZooming(ui::ScrollView& scrollView, double scale);
    void onZoomTimer();
    void post_zoomScale(ui::ScrollView& scrollView);
    bool hasZoomTimer() const { return m_zoomTimer != 0; }
    void setTileSize(ui::Size size);
    ui::Size tileSize();
    void post_resetLayerContents();
    void resetLayerContents();
    int calcPredrawLayerCount(PredrawCount& predraw, PredrawCount& reserve);
    void checkPageTilesAndCreate(const ui::Rect& gridRect);
    ui::RefPtr<PageTile> tryAddNewPageTile(int row, int col);
    ui::RefPtr<PageTile> createPageTile(int row, int col);
    // No lock: the main thread's own look-up (and the render thread's under m_lockSafeLayer).
    PageTile* getPageTile(int row, int col) const;
    void removePageTile(PageTile* tile);
    void removePageTileToBackground(int row, int col);
    void removeOutofScreenPageTiles();
    int removeOutofScreenPageTilesAndScreenToBackground();
    void removeAllBackgroundLayers();
    void post_removeAllBackgroundLayers();
    // The idle layer frees the memory its tiles keep for their next draws.
    void dropKeptBuffers();
    void removeAllPageTiles();
    void clearScene();
    // A hidden tab's tiles keep their pictures packed (the render thread
    // packs them); unparking puts them back, as they were, before it shows.
    void parkTilePictures();
    void unparkTilePictures();
    int layerCount() const;
    int backgroundLayerCount() const;
    // Main thread: every tile over the visible area shows a picture and has
    // nothing marked left to draw; false when no tile lies there.
    bool screenDrawn();
    PageTile* getBackgroundPageTile(int row, int col) const;
    // Render thread: any on-screen tile in state 0 or 1.
    bool haveLayerNeedRepaint();
    int allowRedundancy();

    // Grid arithmetic.
    static int tileIndex(double coordinate, double tileSide);
    static TileRange tileRange(const ui::Rect& rect, ui::Size tileSize);
    ui::Rect gridRectOf(int row, int col);

    // Tile drawing role (the tiles' draw delegate).
    void drawLayer(PageTile& tile, ui::GraphicsContext& context) override;
    uint64_t lastPaintStamp() const override
    {
        WebContentDrawDelegate* painter = m_contentDrawDelegate.load();
        return painter ? painter->lastPaintStamp() : 0;
    }
    bool paintsWholeClip() const override
    {
        WebContentDrawDelegate* painter = m_contentDrawDelegate.load();
        return painter && painter->paintsWholeClip();
    }
    static double fadeDuration() { return 0.3; }

    // Properties.
    float scale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }
    ui::Rect rectVirtualBounds();
    ui::Rect rectScreenInView();
    ui::Rect rectScreenInCanvas();
    ui::Rect rectScreenInVirtual();
    int predrawRound() const { return m_nPredrawRound.load(); }
    WebContentDrawDelegate* contentDrawDelegate() const { return m_contentDrawDelegate.load(); }
    void setContentDrawDelegate(WebContentDrawDelegate* delegate) { m_contentDrawDelegate.store(delegate); }
    RenderNotifyDelegate* renderDelegate() const { return m_renderDelegate; }
    void setRenderDelegate(RenderNotifyDelegate* delegate) { m_renderDelegate = delegate; }
    unsigned levelsOfDetail() const { return m_levelsOfDetail; }
    void setLevelsOfDetail(unsigned levels) { m_levelsOfDetail = levels; }
    unsigned levelsOfDetailBias() const { return m_levelsOfDetailBias; }
    void setLevelsOfDetailBias(unsigned bias) { m_levelsOfDetailBias = bias; }
    bool requestExit() const { return m_requestExit.load(); }

    // The render loop (render thread).
    bool svc(TileRenderThread& thread) override;
    int syncRefreshLayersEx();
    int checkPageTilesAndRefresh(const ui::Rect& gridRect, bool useExclude);
    bool tryRefreshLayer(int row, int col);
    bool tryRefreshLayer(PageTile* tile);
    // Render thread, when idle: one on-screen tile whose picture keeps a
    // mostly unused batch block alive gets a copy in its own memory.
    bool compactOnePicture();
    ui::RefPtr<PageTile> getSafeRetainLayer(int row, int col);
    void getScreenRect(ui::Rect& inVirtual, ui::Rect& inCanvas, ui::Rect& virtualBounds);
    ui::Size getTileSize() { return tileSize(); }
    // Main thread: puts a batch's pictures in place.
    struct BatchMessage {
        TiledPageLayer* tiledLayer = nullptr;
        std::vector<TilePicture> pageTiles;
    };
    void post_applyPageTiles(const BatchMessage& message);

    // Invalidation.
    void setNeedsDisplay() { setNeedsDisplayWaitScreen(true); }
    void delayInvalidate() { setNeedsDisplayWaitScreen(true); }
    void setNeedsDisplayWaitScreen(bool wait);
    void setNeedsDisplayInRegion(const RectRegion& region) { setNeedsDisplayInRegionWaitScreen(region, true); }
    void setNeedsDisplayInRegionWaitScreen(const RectRegion& region, bool wait);
    void invalidateRegion(const RectRegion& region);
    // `raisedBeforePaint` as the region's (RectRegion): tiles that paint or a
    // later one drew wholly under the rectangle are left clean.
    void invalidateRect(const ui::Rect& rect, uint64_t raisedBeforePaint = RectRegion::kUnknownPaint);
    void invalidateScreenAndRemoveOtherLayer();
    uint32_t lastInvalidateTime() const { return m_lastInvalidateTime; }

    // Tests: the batch blocks kept for the next batches.
    int keptBlockCount() { return m_blockPool->keptCount(); }

    // Tests: called on the render thread after each tile a batch collects,
    // and when a pass has found nothing left and is about to pause.
    enum class PassPoint { TileCollected, BeforePause };
    void setPassObserverForTesting(std::function<void(PassPoint)> observer) { m_passObserver = std::move(observer); }

    using TileMap = std::map<int, std::map<int, PageTile*>>;
    // Main thread, for tests and the tab view: the (row, column) of every tile on screen.
    std::vector<std::pair<int, int>> tilePositions() const;

private:
    TiledPageLayer();
    static int countTiles(const TileMap& map);
    void setScreenRects(const ui::Rect& inView, const ui::Rect& inCanvas, const ui::Rect& inVirtual, const ui::Rect& virtualBounds);
    ui::RefPtr<TiledPageLayer> protect() { return ui::RefPtr<TiledPageLayer>(this); }

    unsigned m_levelsOfDetail = 0;
    unsigned m_levelsOfDetailBias = 0;
    ui::Size m_tileSize { 128, 128 };
    ui::Rect m_rectScreenInCanvas;
    ui::Rect m_rectScreenInView;
    ui::Rect m_rectScreenInVirtual;
    ui::Rect m_rectVirtualBounds;
    float m_scale = 1.0f;
    std::unique_ptr<TileRenderThread> m_thread;
    TileMap m_pageTilesList;
    TileMap m_pageTilesListInBackground;
    SyncLock m_lockSafeLayer;
    SyncLock m_lockScreenRect;
    SyncLock m_dataFastLock;
    uint32_t m_lastInvalidateTime = 0;
    bool m_invalidatedOnce = false;
    platform::RunLoop::TimerId m_zoomTimer = 0;
    ui::RefPtr<ui::ScrollView> m_zoomScrollView;
    double m_zoomTimerScale = 0;
    std::atomic<int> m_nPredrawRound { 0 };
    SyncLock m_lockSyncRefresh;
    std::atomic<WebContentDrawDelegate*> m_contentDrawDelegate { nullptr };
    std::atomic<bool> m_requestExit { false };
    TilePicturePacker m_picturePacker;
    // Batches of several tiles are painted into one block each.
    std::shared_ptr<TileBlockPool> m_blockPool = std::make_shared<TileBlockPool>();
    RenderNotifyDelegate* m_renderDelegate = nullptr;
    std::function<void(PassPoint)> m_passObserver;
};
