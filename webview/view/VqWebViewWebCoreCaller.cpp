/*
 * Each perform method copies its arguments into a closure and queues it for the engine thread,
 * where the matching InCore method applies them to the window's view. The closure holds a shared
 * pointer to this object, so the object outlives the call even if its owner lets go. Every InCore
 * method first asks liveWindow and gives up on null.
 */
#include "webview/view/VqWebViewWebCoreCaller.h"

#include "foundation/thread/WebCoreWorkerThread.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"

#include <cmath>

namespace {

// Keeps the size alone, with fractions cut off: a 980.7 by 1300.2 rectangle at any origin becomes
// 0, 0, 980, 1300.
QRect frameOf(const QRectF& rect)
{
    return QRect(0, 0, int(std::trunc(rect.width())), int(std::trunc(rect.height())));
}

void onEngineLater(std::function<void()> call)
{
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread(std::move(call));
}

} // namespace

void VqWebViewWebCoreCaller::performSetWebViewFrame(const VqWebViewZoomParam& param)
{
    onEngineLater([self = shared_from_this(), param] { self->setWebViewFrameInCore(param); });
}

void VqWebViewWebCoreCaller::performZoomView(const VqWebViewZoomParam& param)
{
    onEngineLater([self = shared_from_this(), param] { self->zoomViewInCore(param); });
}

void VqWebViewWebCoreCaller::performSetScrollPosition(QPoint point)
{
    onEngineLater([self = shared_from_this(), point] { self->setScrollPositionInCore(point); });
}

CWebView* VqWebViewWebCoreCaller::liveWindow() const
{
    // Loaded once, so the pointer tested is the pointer returned even if the main thread clears it
    // in between.
    CWebView* window = m_window.load();
    return CWebView::isLive(window) ? window : nullptr;
}

void VqWebViewWebCoreCaller::setWebViewFrameInCore(const VqWebViewZoomParam& param)
{
    if (CWebView* window = liveWindow())
        window->view().setFrameAndZoom(frameOf(param.frameRect), param.scale);
}

void VqWebViewWebCoreCaller::zoomViewInCore(const VqWebViewZoomParam& param)
{
    CWebView* window = liveWindow();
    if (!window)
        return;
    window->view().setFrameAndZoom(frameOf(param.frameRect), param.scale);
    // The scroll event runs page script, which may close the window.
    window->view().setScrollPosition(param.offset);
    if (!CWebView::isLive(window))
        return;
    window->view().setZoomingFlag(param.thumbnail);
    // A thumbnail's scale is not remembered for the host.
    if (!param.thumbnail)
        window->view().rememberZoomForHost(param.scale);
}

void VqWebViewWebCoreCaller::setScrollPositionInCore(QPoint point)
{
    if (CWebView* window = liveWindow())
        window->view().setScrollPosition(point);
}
