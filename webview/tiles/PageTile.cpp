// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "webview/tiles/PageTile.h"

#include "port/RectRegion.h"
#include "webview/tiles/PackedTilePicture.h"
#include "webview/tiles/TileFadeIn.h"

#include "foundation/device/DeviceHelpers.h"
#include "platform/core/ThreadChecks.h"
#include "platform/core/ThreadUtil.h"
#include "platform/ui/Screen.h"

#include <QRegion>

#include <cmath>
#include <cstring>
#include <set>

using ui::Rect;

namespace {

bool hasArea(const Rect& r) { return r.width() > 0 && r.height() > 0; }

bool paintsWholeClipOf(LayerDrawDelegate* delegate) { return delegate && delegate->paintsWholeClip(); }

// Process-wide, so that equal serials name one picture of one tile.
uint64_t nextPictureSerial()
{
    // The first serial is 1, which leaves 0 free to mean that no picture is known.
    static std::atomic<uint64_t> last { 0 };
    return ++last;
}

Rect divided(const Rect& r, double k) { return Rect(r.x() / k, r.y() / k, r.width() / k, r.height() / k); }

Rect intersection(const Rect& a, const Rect& b)
{
    const double left = std::max(a.left(), b.left());
    const double top = std::max(a.top(), b.top());
    const double right = std::min(a.x() + a.width(), b.x() + b.width());
    const double bottom = std::min(a.y() + a.height(), b.y() + b.height());
    // Rectangles that merely touch share no area and give an empty one.
    if (right <= left || bottom <= top)
        return Rect();
    return Rect(left, top, right - left, bottom - top);
}

} // namespace

Rect roundOutAtScale(const Rect& r, double k)
{
    // A hair of tolerance: a tile edge divided and multiplied back by a
    // fractional scale must not grow by a whole pixel.
    constexpr double eps = 1e-6;
    // At scale 2, a rectangle from 10.3 to 15.3 covers 20.6 to 30.6, is widened to 20 and 31, and
    // comes back as 10 to 15.5.
    const double x0 = std::floor(r.x() * k + eps);
    const double y0 = std::floor(r.y() * k + eps);
    const double x1 = std::ceil((r.x() + r.width()) * k - eps);
    const double y1 = std::ceil((r.y() + r.height()) * k - eps);
    return Rect(x0 / k, y0 / k, (x1 - x0) / k, (y1 - y0) / k);
}

namespace {

// Tiles whose first picture is fading in; main thread only.
std::set<PageTile*>& fadingTiles()
{
    static std::set<PageTile*> tiles;
    return tiles;
}

} // namespace

void settleTileFadeIns()
{
    assert(platform::isMainThread());
    // Works on a copy, because the fade's didStop and the tile's destructor both erase from the
    // set, which would upset a loop over the set itself.
    const std::set<PageTile*> tiles = fadingTiles();
    for (PageTile* tile : tiles) {
        // A tile already out of the tree lives only through its fade's timer.
        ui::RefPtr<PageTile> keep(tile);
        tile->removeAnimation(QStringLiteral("contents"));
    }
}

ui::RefPtr<PageTile> PageTile::layerWithSrcRect(const Rect& gridRect, float scale)
{
    return ui::RefPtr<PageTile>(new PageTile(gridRect, scale));
}

PageTile::PageTile(const Rect& gridRect, float scale)
    : m_buffers(std::make_shared<TileBufferSlot>())
{
    setOpaque(true);
    reinitWithSrcRect(gridRect, scale);
}

PageTile::~PageTile()
{
    fadingTiles().erase(this);
    setDrawDelegate(nullptr, nullptr);
    m_buffers->close();
}

// Makes the tile ready for a new place or scale: all of it is dirty, no earlier paint counts as
// shown, and the next picture fades in again. The canvas rectangle is the grid rectangle over the
// scale, so 512 at scale 2 is 256; the scale must not be 0.
void PageTile::reinitWithSrcRect(const Rect& gridRect, float scale)
{
    m_scale = scale;
    m_rcInView = gridRect;
    m_rcInCanvas = divided(gridRect, scale);
    {
        // The rectangle, the paint number and the state are changed under one lock, so a drawing
        // thread cannot see one without the others.
        SyncLock::Holder hold(m_lock);
        m_rcNeedRedrawInCanvas = m_rcInCanvas;
        m_pendingRaisedBefore = RectRegion::kUnknownPaint;
        setState(Dirty);
    }
    m_disableAnimation = false;
    m_shownPaint = ShownPaint();
    setTransform(ui::AffineTransform());
    setFrame(m_rcInCanvas);
}

Rect PageTile::rcNeedRedrawInCanvas()
{
    SyncLock::Holder hold(m_lock);
    return m_rcNeedRedrawInCanvas;
}

LayerDrawDelegate* PageTile::drawDelegate()
{
    std::lock_guard<std::mutex> lock(m_delegateMutex);
    return m_drawDelegate;
}

void PageTile::setDrawDelegate(LayerDrawDelegate* delegate, ui::RefPtr<platform::RefCounted> keep)
{
    // Receives the former keeper so that its reference is dropped after the mutex is released. Its
    // destructor may run other code, and a call back into drawDelegate() would deadlock under the
    // lock.
    ui::RefPtr<platform::RefCounted> old;
    {
        std::lock_guard<std::mutex> lock(m_delegateMutex);
        m_drawDelegate = delegate;
        old = std::exchange(m_drawDelegateKeep, std::move(keep));
    }
}

void PageTile::addRedrawRect(const Rect& rect, bool useSync)
{
    markDirty(rect, useSync, RectRegion::kUnknownPaint);
}

void PageTile::markDirty(const Rect& rect, bool useSync, uint64_t raisedBeforePaint)
{
    if (!hasArea(rect))
        return;
    SyncLock::Holder hold(m_lock);
    const Rect part = intersection(rect, m_rcInCanvas);
    if (!hasArea(part))
        return;
    // Adds to what is already waiting, and keeps the highest paint number, so a picture must
    // satisfy the latest of the merged notices before it can clear them.
    m_rcNeedRedrawInCanvas = unionRect(part, m_rcNeedRedrawInCanvas);
    m_pendingRaisedBefore = std::max(m_pendingRaisedBefore, raisedBeforePaint);
    // tryDrawContent() takes only Dirty tiles, so a DirtySync tile is left for the
    // prepareContext() way of drawing.
    setState(useSync ? DirtySync : Dirty);
}

// True when the paint is new enough and its clip covers the part once rounded as a draw would
// round it. For a notice raised before paint 7, stamp 7 or 8 will do and 6 will not. The numbers 0
// and unknown are never satisfied.
bool PageTile::drewAfter(const Rect& part, uint64_t raisedBeforePaint, const ShownPaint& paint) const
{
    if (raisedBeforePaint == 0 || raisedBeforePaint == RectRegion::kUnknownPaint || paint.stamp < raisedBeforePaint)
        return false;
    const Rect draw = roundOutAtScale(part, m_scale);
    const Rect& drawn = paint.clip;
    constexpr double eps = 1e-6;
    return draw.x() >= drawn.x() - eps && draw.y() >= drawn.y() - eps && draw.x() + draw.width() <= drawn.x() + drawn.width() + eps
        && draw.y() + draw.height() <= drawn.y() + drawn.height() + eps;
}

void PageTile::addRedrawRectUnlessShown(const Rect& rect, uint64_t raisedBeforePaint)
{
    const Rect part = intersection(rect, m_rcInCanvas);
    // Saves a redraw when the picture on show already includes the change the notice is about.
    if (!hasArea(part) || drewAfter(part, raisedBeforePaint, m_shownPaint))
        return;
    markDirty(rect, false, raisedBeforePaint);
}

void PageTile::addRedrawRectAndClearOldRect(const Rect& rect)
{
    if (!hasArea(rect))
        return;
    SyncLock::Holder hold(m_lock);
    const Rect part = intersection(rect, m_rcInCanvas);
    if (!hasArea(part))
        return;
    // Replaces the waiting rectangle instead of adding to it. The unknown paint number keeps
    // takePicture() from clearing it as already shown.
    m_rcNeedRedrawInCanvas = part;
    m_pendingRaisedBefore = RectRegion::kUnknownPaint;
    // A draw in progress keeps its state; when it ends it finds this rectangle and makes the tile
    // Dirty itself.
    if (state() != Drawing)
        setState(Dirty);
}

// Takes the rectangle without touching the state, unlike getSafeNeedRedrawRectForDrawing().
Rect PageTile::getAndResetInvalidateRect()
{
    SyncLock::Holder hold(m_lock);
    m_pendingRaisedBefore = 0;
    return std::exchange(m_rcNeedRedrawInCanvas, Rect());
}

Rect PageTile::getSafeNeedRedrawRectForDrawing()
{
    // Taking the rectangle and entering Drawing are one step. Whatever is marked afterwards
    // gathers in a fresh rectangle, which the end of the draw looks at to choose between Dirty and
    // Clean.
    SyncLock::Holder hold(m_lock);
    setState(Drawing);
    m_pendingRaisedBefore = 0;
    return std::exchange(m_rcNeedRedrawInCanvas, Rect());
}

ui::RefPtr<ui::Image> PageTile::oldPicture()
{
    // Read under the layer's contents mutex: the main thread may replace it meanwhile.
    if (ui::RefPtr<ui::Image> shown = contents())
        return shown;
    std::shared_ptr<const PackedTilePicture> parked;
    {
        std::lock_guard<std::mutex> lock(m_parkedMutex);
        // Only the pointer is copied under the mutex; the slow unpacking runs outside it, and the
        // copy keeps the data alive meanwhile.
        parked = m_parked;
    }
    return parked ? parked->unpack() : nullptr;
}

QRect PageTile::innerPixels(const Rect& clip) const
{
    // The whole pixels inside the clip: a fractional edge keeps its old pixel under the blend.
    constexpr double eps = 1e-6;
    const double k = TileContext::pixelsPerPoint() * double(m_scale);
    // With one pixel per unit, a clip from 0.4 to 10.6 gives pixels 1 to 9, since 0 and 10 are
    // only partly covered. Positions count from the tile's corner.
    const int x0 = int(std::ceil((clip.x() - m_rcInCanvas.x()) * k - eps));
    const int y0 = int(std::ceil((clip.y() - m_rcInCanvas.y()) * k - eps));
    const int x1 = int(std::floor((clip.x() + clip.width() - m_rcInCanvas.x()) * k + eps));
    const int y1 = int(std::floor((clip.y() + clip.height() - m_rcInCanvas.y()) * k + eps));
    if (x1 <= x0 || y1 <= y0)
        return QRect();
    // QRect's corner points are inclusive, hence the -1.
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// Every pixel the clip touches, even in part: a clip from 0.4 to 10.6 gives 0 to 10. This is the
// safe bound for what a draw may have changed, where innerPixels() is the one for what it surely
// repaints.
QRect PageTile::outerPixels(const Rect& clip) const
{
    constexpr double eps = 1e-6;
    const double k = TileContext::pixelsPerPoint() * double(m_scale);
    const int x0 = int(std::floor((clip.x() - m_rcInCanvas.x()) * k + eps));
    const int y0 = int(std::floor((clip.y() - m_rcInCanvas.y()) * k + eps));
    const int x1 = int(std::ceil((clip.x() + clip.width() - m_rcInCanvas.x()) * k - eps));
    const int y1 = int(std::ceil((clip.y() + clip.height() - m_rcInCanvas.y()) * k - eps));
    if (x1 <= x0 || y1 <= y0)
        return QRect();
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// Prepares the memory for one draw, from a block's window or the tile's own buffers, and fills in
// what the draw will not paint. A null clip means the whole tile. The record in m_drawing lets the
// next draw work out how little it has to copy.
std::unique_ptr<TileContext> PageTile::freshContext(const Rect* clip, const BlockWindow* window)
{
    const QSize size = TileContext::pixelSize(m_rcInView.width(), m_rcInView.height());
    const QRect whole(QPoint(0, 0), size);
    const bool covering = paintsWholeClipOf(drawDelegate());
    // Starts as a picture over no known base that differs everywhere; the partial case below
    // narrows this, and noteDrawn() adds the cache key.
    m_drawing = DrawnPicture { 0, nextPictureSerial(), 0, whole };
    // The memory drawn into, and the picture it holds already (0: none known).
    QImage image;
    uint64_t heldSerial = 0;
    if (window) {
        // Asked before window() is given the new serial, while the block can still tell which
        // picture these pixels hold.
        heldSerial = window->block->heldSerial(window->pixels);
        image = TileBlock::window(window->block, window->pixels, m_drawing.serial);
        m_drawingBlock = window->block;
    } else {
        std::optional<TileBufferSlot::Buffer> reused = m_buffers->take(size);
        heldSerial = reused ? reused->serial : 0;
        image = m_buffers->makeImage(size, m_drawing.serial, reused);
        m_drawingBlock.reset();
    }
    auto context = image.isNull() ? std::make_unique<TileContext>(m_rcInView.width(), m_rcInView.height(), false)
                                  : std::make_unique<TileContext>(std::move(image));
    if (window && !context->pixels().isNull() && context->pixels().size() == window->pixels.size())
        context->context().setWindowOf({ window->whole, window->pixels.topLeft() });
    else
        m_drawingBlock.reset();
    const ui::RefPtr<ui::Image> old = clip ? oldPicture() : nullptr;
    // The context's painter begins only when pixels are drawn here.
    QPainter* begun = nullptr;
    auto painter = [&]() -> QPainter& {
        if (!begun) {
            begun = &context->painter();
            begun->save();
            begun->resetTransform();
            // Source mode overwrites instead of blending, so a transparent fill really clears
            // reused memory and copied pixels hide what was there.
            begun->setCompositionMode(QPainter::CompositionMode_Source);
        }
        return *begun;
    };
    // Reached when the whole tile is drawn, or when no old picture of the right size exists to
    // copy pixel for pixel.
    if (!clip || !old || old->qimage().size() != size) {
        // A covering whole-tile draw paints every pixel; else start transparent.
        if (clip || !covering)
            painter().fillRect(whole, Qt::transparent);
        // An old picture of another size is stretched over the tile, so the area outside the clip
        // is not left blank.
        if (clip && old)
            painter().drawImage(QRectF(whole), old->qimage());
    } else {
        const QImage& pixels = old->qimage();
        // An equal cache key means the old picture is the last one drawn here, so its serial and
        // changed area can be relied on.
        const bool oldIsDrawn = pixels.cacheKey() == m_drawn.cacheKey;
        m_drawing.base = oldIsDrawn ? m_drawn.serial : 0;
        m_drawing.changed = outerPixels(*clip);
        // Normally all old pixels are copied, as a draw that may leave gaps needs them beneath. A
        // covering draw saves most of that. Say the memory holds picture 5, and picture 6 was
        // drawn over 5 in one strip: picture 7 then needs only that strip from 6, less the pixels
        // it paints itself.
        QRegion copy(whole);
        if (covering) {
            // Pixels a covering draw paints again need not be copied first.
            copy -= innerPixels(*clip);
            // Memory holding the picture the old one was drawn over differs
            // from it only where that draw painted.
            if (heldSerial != 0 && oldIsDrawn && heldSerial == m_drawn.base)
                copy &= m_drawn.changed;
        }
        for (const QRect& part : copy)
            painter().drawImage(part.topLeft(), pixels, part);
    }
    // Undone before the caller sets its own transform, so the delegate does not draw in Source
    // mode.
    if (begun)
        begun->restore();
    return context;
}

// Called only once an image is made, because its cache key exists only then. A draw that ends
// without one leaves the record of the previous picture in force.
void PageTile::noteDrawn(const ui::Image& picture)
{
    m_drawn = m_drawing;
    m_drawnBlock = m_drawingBlock;
    m_drawn.cacheKey = picture.qimage().cacheKey();
}

void PageTile::beginCanvasDrawing(TileContext& context, const Rect* clip)
{
    ui::GraphicsContext& gc = context.context();
    gc.saveGState();
    // Scaling comes before the shift, so that canvas coordinates land on the tile: with the tile
    // at 256 and scale 2, canvas x 300 is drawn at 88. The clip is given in canvas coordinates and
    // must follow both. The caller restores the saved state.
    gc.scaleCTM(m_scale, m_scale);
    gc.translateCTM(-m_rcInCanvas.x(), -m_rcInCanvas.y());
    if (clip)
        gc.clipToRect(*clip);
}

// Draws a Dirty tile on the render thread, and answers nothing if another draw holds the tile or
// there is nothing to do. With apply set, the picture is also posted to the main thread.
std::optional<TilePicture> PageTile::tryDrawContent(bool apply)
{
    // On the main thread this would hold the draw lock while it waits for the engine.
    platform::assertRenderThread();
    if (platform::isMainThread())
        return std::nullopt;
    if (!drawDelegate())
        return std::nullopt;
    if (!m_lockDrawing.tryLock())
        return std::nullopt;
    // Looked at only under the draw lock, as the draw that held it before may have made the tile
    // clean.
    if (state() != Dirty) {
        m_lockDrawing.unlock();
        return std::nullopt;
    }
    std::optional<TilePicture> answer;
    const Rect pending = getSafeNeedRedrawRectForDrawing();
    if (hasArea(pending)) {
        const Rect clip = roundOutAtScale(pending, m_scale);
        // A clip equal to the tile is passed as null, which spares looking up and copying the old
        // picture.
        std::unique_ptr<TileContext> context = freshContext(clip != m_rcInCanvas ? &clip : nullptr);
        beginCanvasDrawing(*context, &clip);
        m_drawingClip = clip;
        uint64_t stamp = 0;
        // Fetched again, because the delegate may have been removed since the first check. The
        // stamp then stays 0, which no notice accepts as a newer paint.
        if (LayerDrawDelegate* delegate = drawDelegate()) {
            delegate->drawLayer(*this, context->context());
            stamp = delegate->lastPaintStamp();
        }
        context->context().restoreGState();
        answer = TilePicture { ui::RefPtr<PageTile>(this), context->finish(context->screenScale() * m_scale), stamp, clip };
        noteDrawn(*answer->image);
    }
    {
        SyncLock::Holder hold(m_lock);
        // Anything marked during the draw is in the rectangle by now and makes the tile Dirty
        // again instead of Clean.
        setState(hasArea(m_rcNeedRedrawInCanvas) ? Dirty : Clean);
        // The posted copy holds a reference to the tile, which keeps it alive until the main
        // thread has applied the picture.
        if (answer && apply)
            platform::RunLoop::main().post([picture = *answer] { picture.layer->post_applyLayer(picture); });
    }
    m_lockDrawing.unlock();
    return answer;
}

// First half of a draw whose painting the caller does. The tile is in Drawing from here, so
// endPrepareContext() must follow to settle its state.
std::unique_ptr<TileContext> PageTile::prepareContext(const Rect& rect)
{
    return prepareClipContext(beginBatchDraw(rect), nullptr);
}

Rect PageTile::beginBatchDraw(const Rect& rect)
{
    const Rect pending = getSafeNeedRedrawRectForDrawing();
    // The waiting rectangle is joined to the requested one, since taking it has cleared it and
    // nothing else would draw it.
    return roundOutAtScale(unionRect(intersection(rect, m_rcInCanvas), pending), m_scale);
}

std::unique_ptr<TileContext> PageTile::prepareClipContext(const Rect& clip, const BlockWindow* window)
{
    const bool partial = clip != m_rcInCanvas;
    m_drawingClip = partial ? clip : m_rcInCanvas;
    std::unique_ptr<TileContext> context = freshContext(partial ? &clip : nullptr, window && window->block ? window : nullptr);
    beginCanvasDrawing(*context, partial ? &clip : nullptr);
    return context;
}

// A null context is allowed and only settles the state. Without makeImage the drawing is thrown
// away.
ui::RefPtr<ui::Image> PageTile::endPrepareContext(std::unique_ptr<TileContext> context, bool makeImage)
{
    ui::RefPtr<ui::Image> image;
    if (context) {
        context->context().restoreGState();
        if (makeImage) {
            image = context->finish(context->screenScale() * m_scale);
            noteDrawn(*image);
        }
        context.reset();
    }
    SyncLock::Holder hold(m_lock);
    setState(hasArea(m_rcNeedRedrawInCanvas) ? Dirty : Clean);
    return image;
}

// Copies the shown picture out of a block that reports itself sparse, so that the tile no longer
// needs the block. The original goes into the picture argument for replacePicture() to compare
// with; null means there is nothing to move.
ui::RefPtr<ui::Image> PageTile::compactedPicture(ui::RefPtr<ui::Image>& picture)
{
    const std::shared_ptr<TileBlock> block = m_drawnBlock.lock();
    if (!block || !block->isSparse())
        return nullptr;
    const ui::RefPtr<ui::Image> shown = contents();
    // The tile shows another picture than the one last drawn, so the remembered block says nothing
    // about it and is forgotten.
    if (!shown || shown->qimage().cacheKey() != m_drawn.cacheKey) {
        m_drawnBlock.reset();
        return nullptr;
    }
    const QImage& pixels = shown->qimage();
    std::optional<TileBufferSlot::Buffer> reused = m_buffers->take(pixels.size());
    // Keeps the serial of the picture copied, as the pixels are the same.
    QImage copy = m_buffers->makeImage(pixels.size(), m_drawn.serial, reused);
    if (copy.isNull())
        return nullptr;
    // Row by row, since the rows of a block's window lie as far apart as the block is wide.
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(copy.scanLine(y), pixels.constScanLine(y), size_t(pixels.width()) * 4);
    ui::RefPtr<ui::Image> compacted = ui::Image::imageWithQImage(copy, shown->scale());
    // The copy is the same picture: later draws over it know its pixels.
    m_drawn.cacheKey = compacted->qimage().cacheKey();
    m_drawnBlock.reset();
    picture = shown;
    return compacted;
}

void PageTile::replacePicture(const ui::RefPtr<ui::Image>& picture, ui::RefPtr<ui::Image> copy)
{
    // If a newer picture has arrived since the copy was made, it stays and the copy is dropped.
    if (contents().get() == picture.get())
        setContents(std::move(copy));
}

void PageTile::applyContent(ui::RefPtr<ui::Image> image)
{
    // The first picture fades in; later ones replace it at once.
    if (!m_disableAnimation) {
        ui::LayerAnimation fade = ui::LayerAnimation::opacity(0, 1, fadeDuration);
        fade.didStop = [this](bool) { fadingTiles().erase(this); };
        // The same key is used by settleTileFadeIns() to end the fade early.
        addAnimation(fade, QStringLiteral("contents"));
        fadingTiles().insert(this);
    }
    setContents(std::move(image));
    // After the new picture is in place: a partial draw always finds one.
    {
        std::lock_guard<std::mutex> lock(m_parkedMutex);
        m_parked.reset();
    }
    m_disableAnimation = true;
}

void PageTile::takePicture(const TilePicture& picture)
{
    applyContent(picture.image);
    m_shownPaint = ShownPaint { picture.paintStamp, picture.drawnClip };
    // Notices that came before their paint's picture marked the tile for
    // what the picture already shows: no draw is waiting for them.
    SyncLock::Holder hold(m_lock);
    // If a notice raised before paint 8 marked the tile and the picture of paint 8 covers that
    // area, the tile becomes Clean without another draw. A tile in Drawing or DirtySync is left
    // alone.
    if (state() == Dirty && drewAfter(m_rcNeedRedrawInCanvas, m_pendingRaisedBefore, m_shownPaint)) {
        m_rcNeedRedrawInCanvas = Rect();
        m_pendingRaisedBefore = 0;
        setState(Clean);
    }
}

void PageTile::freeDisplay()
{
    // With nothing on show, no later notice may be skipped as already shown. The tile's state is
    // not changed here.
    m_shownPaint = ShownPaint();
    {
        std::lock_guard<std::mutex> lock(m_parkedMutex);
        m_parked.reset();
    }
    setContents(nullptr);
}

bool PageTile::parkPicture(std::shared_ptr<const PackedTilePicture> packed, const ui::RefPtr<ui::Image>& picture)
{
    // The tile may have changed while the picture was being packed, so the packed copy is accepted
    // only for a clean tile still showing that picture.
    if (!packed || state() != Clean || contents().get() != picture.get())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_parkedMutex);
        m_parked = std::move(packed);
    }
    // The packed picture stands in for a partial draw from here on.
    setContents(nullptr);
    return true;
}

void PageTile::unparkPicture()
{
    std::shared_ptr<const PackedTilePicture> parked;
    {
        std::lock_guard<std::mutex> lock(m_parkedMutex);
        parked = m_parked;
    }
    if (!parked)
        return;
    // A picture that arrived in the meantime is newer than the parked one and is kept.
    if (!contents())
        setContents(parked->unpack());
    std::lock_guard<std::mutex> lock(m_parkedMutex);
    // Unpacking ran without the mutex, so only the copy seen at the start is dropped, not one
    // parked since.
    if (m_parked == parked)
        m_parked.reset();
}

bool PageTile::isPictureParked()
{
    std::lock_guard<std::mutex> lock(m_parkedMutex);
    return bool(m_parked);
}
