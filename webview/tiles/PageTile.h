#pragma once
#include "platform/ui/Layer.h"
#include "webview/tiles/SyncLock.h"
#include "webview/tiles/TileBlock.h"
#include "webview/tiles/TileBufferSlot.h"
#include "webview/tiles/TileContext.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class PackedTilePicture;
class PageTile;

// Draws a tile's page content (the tiled layer, for its tiles).
class LayerDrawDelegate {
public:
    virtual ~LayerDrawDelegate() = default;
    virtual void drawLayer(PageTile& tile, ui::GraphicsContext& context) = 0;
    // True when a draw paints every pixel of its clip opaquely (the bitmap
    // of a whole-tile draw then needs no clearing first).
    virtual bool paintsWholeClip() const { return false; }
    // Right after a draw, on the drawing thread: the engine's number of the
    // page paint it made (0: none known; WebContentDrawDelegate).
    virtual uint64_t lastPaintStamp() const { return 0; }
};

// A tile's new picture on its way to the main thread.
struct TilePicture {
    ui::RefPtr<PageTile> layer;
    ui::RefPtr<ui::Image> image;
    // The page paint that drew it (0: none known) and the part it drew
    // (canvas space, on whole pixels); the rest is the older picture's.
    uint64_t paintStamp = 0;
    ui::Rect drawnClip;
};

// The smallest rectangle on whole units of `scale` that holds `rect`.
ui::Rect roundOutAtScale(const ui::Rect& rect, double scale);

// One tile of a tiled page layer: a sublayer showing one bitmap of a part of
// the page. It keeps the part of itself that is out of date, draws it into a
// fresh bitmap through its draw delegate and puts the picture in place on the
// main thread. Created on the main thread, drawn on the render thread.
class PageTile : public ui::Layer {
public:
    enum State { Dirty = 0, DirtySync = 1, Drawing = 2, Clean = 4 };

    // A new tile over the grid rectangle at the grid scale; all of it is dirty.
    static ui::RefPtr<PageTile> layerWithSrcRect(const ui::Rect& gridRect, float scale);
    PageTile(const ui::Rect& gridRect, float scale);
    ~PageTile() override;
    // Re-targets a reused tile.
    void reinitWithSrcRect(const ui::Rect& gridRect, float scale);
    void cleanUp() { }

    int row() const { return m_nRow; }
    int col() const { return m_nCol; }
    void setRow(int row) { m_nRow = row; }
    void setCol(int col) { m_nCol = col; }
    float scale() const { return m_scale; }
    int state() const { return m_state.load(std::memory_order_acquire); }
    ui::Rect rcInView() const { return m_rcInView; }
    ui::Rect rcInCanvas() const { return m_rcInCanvas; }
    ui::Rect rcNeedRedrawInCanvas();
    bool disableAnimation() const { return m_disableAnimation; }
    void setDisableAnimation(bool disable) { m_disableAnimation = disable; }
    double lastCacheTime() const { return m_lastCacheTime; }
    void setLastCacheTime(double time) { m_lastCacheTime = time; }

    // The tiled layer, kept alive by `keep` while set.
    LayerDrawDelegate* drawDelegate();
    void setDrawDelegate(LayerDrawDelegate* delegate, ui::RefPtr<platform::RefCounted> keep);

    // Main thread: marks the part of `rect` (canvas space) on this tile dirty.
    void addRedrawRect(const ui::Rect& rect, bool useSync);
    // Main thread: the same for engine repaint notices raised before the end
    // of that page paint, unless every pixel a draw of the part would paint
    // is in the shown picture's drawn part and that paint or a later one drew it.
    void addRedrawRectUnlessShown(const ui::Rect& rect, uint64_t raisedBeforePaint);
    // Main thread: the pending part becomes the part of `rect` on this tile.
    void addRedrawRectAndClearOldRect(const ui::Rect& rect);
    // Render thread: the pending rectangle, zeroed; the state stays.
    ui::Rect getAndResetInvalidateRect();
    // The pending rectangle, zeroed; the state becomes Drawing.
    ui::Rect getSafeNeedRedrawRectForDrawing();

    // Batch draw: a context ready for the page painter (canvas coordinates,
    // clipped to the pending part unless the whole tile is drawn).
    std::unique_ptr<TileContext> prepareContext(const ui::Rect& rect);
    // Batch draw in two steps, for a batch laid out in one block: the clip of
    // the draw (the tile is Drawing from here on), then a context over the
    // tile's window of the block.
    struct BlockWindow {
        std::shared_ptr<TileBlock> block;
        QImage whole; // the block as one image (TileBlock::whole)
        QRect pixels; // in the block
    };
    ui::Rect beginBatchDraw(const ui::Rect& rect);
    // Without a window the bitmap is the tile's own, as `prepareContext` makes it.
    std::unique_ptr<TileContext> prepareClipContext(const ui::Rect& clip, const BlockWindow* window);
    // Ends a batch draw; with `makeImage` answers the picture drawn.
    ui::RefPtr<ui::Image> endPrepareContext(std::unique_ptr<TileContext> context, bool makeImage);

    // Draws the tile alone when it is Dirty and its draw lock is free; with
    // `apply` the picture is also posted to the main thread.
    std::optional<TilePicture> tryDrawContent(bool apply);

    // Main thread: puts the picture in place (the first one fades in).
    void applyContent(ui::RefPtr<ui::Image> image);
    // Main thread: applyContent, noting which paint drew which part.
    void takePicture(const TilePicture& picture);
    void post_applyLayer(const TilePicture& picture) { takePicture(picture); }
    // Render thread: the part the last draw painted (canvas space).
    ui::Rect lastDrawnClip() const { return m_drawingClip; }
    void freeDisplay();

    // Main thread: a hidden tile's picture, packed, takes the place of
    // `picture` while that is still the tile's clean picture (false otherwise).
    bool parkPicture(std::shared_ptr<const PackedTilePicture> packed, const ui::RefPtr<ui::Image>& picture);
    // Main thread: the packed picture back in place, as it was.
    void unparkPicture();
    bool isPictureParked();
    // Render thread: when the shown picture is a window of a block whose other
    // windows mostly ended, a copy of it in the tile's own memory, to take
    // its place (`replacePicture`); null otherwise.
    ui::RefPtr<ui::Image> compactedPicture(ui::RefPtr<ui::Image>& picture);
    // Main thread: `copy` takes the place of `picture` while that is still shown.
    void replacePicture(const ui::RefPtr<ui::Image>& picture, ui::RefPtr<ui::Image> copy);
    // Frees the memory kept for the next draw (the tile is idle).
    void dropKeptBuffer() { m_buffers->drop(); }
    // Tests: whether memory is kept for the next draw.
    bool keepsBuffer() const { return m_buffers->holdsBuffer(); }

    static constexpr double fadeDuration = 0.3;

private:
    void setState(int state) { m_state.store(state, std::memory_order_release); }
    // Marks the part dirty for changes raised before the end of that paint.
    void markDirty(const ui::Rect& rect, bool useSync, uint64_t raisedBeforePaint);
    struct ShownPaint;
    // Whether the paint drew every pixel a draw of the part would paint, and
    // began after changes raised before the end of that paint.
    bool drewAfter(const ui::Rect& part, uint64_t raisedBeforePaint, const ShownPaint& paint) const;
    // The bitmap for a draw of `clip` (null: the whole tile), over the memory
    // of an earlier picture when one came back. A partial draw gets the old
    // picture's pixels but for those a covering draw paints again, and of
    // those only the ones the memory does not hold already.
    std::unique_ptr<TileContext> freshContext(const ui::Rect* clip, const BlockWindow* window = nullptr);
    // The clip's pixels in the bitmap: wholly inside it, and touched by it.
    QRect innerPixels(const ui::Rect& clip) const;
    QRect outerPixels(const ui::Rect& clip) const;
    void noteDrawn(const ui::Image& picture);
    // The picture a partial draw starts from: the shown one, or the packed one unpacked.
    ui::RefPtr<ui::Image> oldPicture();
    void beginCanvasDrawing(TileContext& context, const ui::Rect* clip);
    void endDraw();

    ui::Rect m_rcInView;
    ui::Rect m_rcInCanvas;
    ui::Rect m_rcNeedRedrawInCanvas;
    std::atomic<int> m_state { Dirty };
    int m_nRow = 0;
    int m_nCol = 0;
    SyncLock m_lock;
    SyncLock m_lockDrawing;
    float m_scale = 1.0f;
    std::mutex m_delegateMutex;
    LayerDrawDelegate* m_drawDelegate = nullptr;
    ui::RefPtr<platform::RefCounted> m_drawDelegateKeep;
    bool m_disableAnimation = false;
    double m_lastCacheTime = 0;
    std::mutex m_parkedMutex;
    std::shared_ptr<const PackedTilePicture> m_parked;

    // Render thread: the last picture drawn (named by its image's cache key)
    // and the one in progress; `changed` holds every pixel in which it may
    // differ from picture `base`, the one it was drawn over (0: none known).
    struct DrawnPicture {
        qint64 cacheKey = 0;
        uint64_t serial = 0;
        uint64_t base = 0;
        QRect changed;
    };
    // Main thread: the shown picture's paint and drawn part (0: not known).
    struct ShownPaint {
        uint64_t stamp = 0;
        ui::Rect clip;
    };
    ShownPaint m_shownPaint;
    // Under m_lock: the changes behind the pending part were all raised
    // before the end of this paint (RectRegion::raisedBeforePaint).
    uint64_t m_pendingRaisedBefore = 0;
    ui::Rect m_drawingClip; // render thread
    std::shared_ptr<TileBufferSlot> m_buffers;
    DrawnPicture m_drawn;
    DrawnPicture m_drawing;
    // Render thread: the block the last picture drawn (or the one in
    // progress) is a window of.
    std::weak_ptr<TileBlock> m_drawnBlock;
    std::weak_ptr<TileBlock> m_drawingBlock;
};
