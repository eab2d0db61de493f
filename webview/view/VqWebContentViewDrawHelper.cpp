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
void VqWebContentViewDrawHelper::drawLayer(TiledPageLayer& layer, ui::GraphicsContext& context)
{
    const QRectF rect = wholeUnits(context.clipBoundingBox());
    setPaintingFlag();
    if (!WebCoreWorkerThread::globalWebCoreThread()->performSyncUnless([&] { draw(context, rect); },
                                                                        [&layer] { return layer.requestExit(); }))
        clearPaintingFlag();
}

void VqWebContentViewDrawHelper::drawLayerInContextArray(TiledPageLayer& layer, const std::vector<ui::GraphicsContext*>& contexts)
{
    setPaintingFlag();
    if (!WebCoreWorkerThread::globalWebCoreThread()->performSyncUnless([&] { drawWithMultiContexts(contexts); },
                                                                        [&layer] { return layer.requestExit(); }))
        clearPaintingFlag();
}

void VqWebContentViewDrawHelper::draw(ui::GraphicsContext& context, const QRectF& rect)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_vqWebView)
            m_vqWebView->paint(context.painter(), rect);
    }
    clearPaintingFlag();
}

void VqWebContentViewDrawHelper::drawWithMultiContexts(const std::vector<ui::GraphicsContext*>& contexts)
{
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
            TileBatchPainter::paint(batch, [view](QPainter& painter, const QRect& clip) {
                view->paint(painter, wholeUnits(clip));
            }, true);
        }
    }
    clearPaintingFlag();
}
