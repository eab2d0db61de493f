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

void VqWebContentViewDrawHelper::drawLayer(CATiledWebLayer&, ui::GraphicsContext& context)
{
    const QRectF rect = wholeUnits(context.clipBoundingBox());
    setPaintingFlag();
    WebCoreWorkerThread::globalWebCoreThread()->performSync([&] { draw(context, rect); });
}

void VqWebContentViewDrawHelper::drawLayerInContextArray(CATiledWebLayer&, const std::vector<ui::GraphicsContext*>& contexts)
{
    setPaintingFlag();
    WebCoreWorkerThread::globalWebCoreThread()->performSync([&] { drawWithMultiContexts(contexts); });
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
