#include "webview/view/VqWebViewWebCoreCaller.h"

#include "foundation/thread/WebCoreWorkerThread.h"
#include "webview/view/WebViewWrapper.h"

#include <cmath>

namespace {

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

void VqWebViewWebCoreCaller::setWebViewFrameInCore(const VqWebViewZoomParam& param)
{
    if (WebViewWrapper* wrapper = m_webView.load())
        wrapper->setFrameInCore(frameOf(param.frameRect), param.scale);
}

void VqWebViewWebCoreCaller::zoomViewInCore(const VqWebViewZoomParam& param)
{
    if (WebViewWrapper* wrapper = m_webView.load())
        wrapper->zoomInCore(frameOf(param.frameRect), param.scale, param.offset, param.thumbnail);
}

void VqWebViewWebCoreCaller::setScrollPositionInCore(QPoint point)
{
    if (WebViewWrapper* wrapper = m_webView.load())
        wrapper->setScrollPositionInCore(point);
}
