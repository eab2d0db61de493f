#include "webview/view/VqWebContentViewDrawHelper.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "webview/tiles/TileBatchPainter.h"
#include "webview/view/VqWebView.h"

#include <cmath>

namespace {

void setPaintingFlag()
{
    CoreThreadContext::instance().setFlags(CoreThreadContext::PaintingFlag);
}

void clearPaintingFlag()
{
    CoreThreadContext::instance().clearFlags(CoreThreadContext::PaintingFlag);
}

// The paint of the calling render thread's last draw.
thread_local uint64_t t_lastPaint = 0;

} // namespace

void VqWebContentViewDrawHelper::setVqWebView(VqWebView* view)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_vqWebView = view;
}

QRectF VqWebContentViewDrawHelper::wholeUnits(const QRectF& clip)
{
    const double x0 = std::floor(clip.x());
    const double y0 = std::floor(clip.y());
    return QRectF(x0, y0, std::ceil(clip.x() + clip.width()) - x0, std::ceil(clip.y() + clip.height()) - y0);
}

// The paint waits for the engine on the layer's render thread; once the layer
// is asked to end (a closed tab, the exit) it stops waiting for an engine
// held by a script, so whoever ends the thread is not held either.
uint64_t VqWebContentViewDrawHelper::lastPaintStamp() const
{
    return t_lastPaint;
}

void VqWebContentViewDrawHelper::dropKeptScratch()
{
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([] { TileBatchPainter::dropScratch(); });
}

void VqWebContentViewDrawHelper::drawLayer(TiledPageLayer& layer, ui::GraphicsContext& context)
{
    const QRectF rect = wholeUnits(context.clipBoundingBox());
    setPaintingFlag();
    uint64_t paint = 0;
    if (!WebCoreWorkerThread::globalWebCoreThread()->performSyncUnless([&] { paint = draw(context, rect); },
                                                                        [&layer] { return layer.requestExit(); }, ReentryThreadCmd::Kind::TilePaint))
        clearPaintingFlag();
    t_lastPaint = paint;
}

void VqWebContentViewDrawHelper::drawLayerInContextArray(TiledPageLayer& layer, const std::vector<ui::GraphicsContext*>& contexts)
{
    // A batch with nothing to paint paints nothing on the engine thread
    // either: crossing would only wait for the engine, and the painting flag
    // ends the engine's delivery turn for nothing.
    if (contexts.empty() || !contexts.front()) {
        t_lastPaint = 0;
        return;
    }
    setPaintingFlag();
    uint64_t paint = 0;
    if (!WebCoreWorkerThread::globalWebCoreThread()->performSyncUnless([&] { paint = drawWithMultiContexts(contexts); },
                                                                        [&layer] { return layer.requestExit(); }, ReentryThreadCmd::Kind::TilePaint))
        clearPaintingFlag();
    t_lastPaint = paint;
}

uint64_t VqWebContentViewDrawHelper::draw(ui::GraphicsContext& context, const QRectF& rect)
{
    uint64_t paint = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_vqWebView)
            paint = m_vqWebView->paint(context.painter(), rect);
    }
    clearPaintingFlag();
    return paint;
}

uint64_t VqWebContentViewDrawHelper::drawWithMultiContexts(const std::vector<ui::GraphicsContext*>& contexts)
{
    // A batch painted context by context makes several paints: the first
    // counts for all, and one that painted nothing for none.
    uint64_t first = 0;
    bool unpainted = false;
    std::vector<ui::GraphicsContext*> batch;
    for (ui::GraphicsContext* context : contexts) {
        if (!context)
            break;
        batch.push_back(context);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_vqWebView && !batch.empty()) {
            VqWebView* view = m_vqWebView;
            // One page paint for the batch, through a scratch image.
            TileBatchPainter::paint(batch, [&](QPainter& painter, const QRect& clip) {
                const uint64_t paint = view->paint(painter, wholeUnits(clip));
                unpainted = unpainted || paint == 0;
                if (!first)
                    first = paint;
            }, true);
        }
    }
    clearPaintingFlag();
    return unpainted ? 0 : first;
}
