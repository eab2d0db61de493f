#pragma once
#include <QPoint>
#include <QRectF>
#include <atomic>
#include <memory>

class WebViewWrapper;

// The message of a geometry change from the main thread to the engine thread.
struct VqWebViewZoomParam {
    float scale = 1;
    QRectF frameRect;  // the visible rectangle, content coordinates
    QPoint offset;     // the scroll position, engine units
    bool thumbnail = false;
};

// Runs the tab's geometry changes on the engine thread, queued without
// waiting and in order with its commands. Does nothing once the wrapper is gone.
class VqWebViewWebCoreCaller : public std::enable_shared_from_this<VqWebViewWebCoreCaller> {
public:
    explicit VqWebViewWebCoreCaller(WebViewWrapper* wrapper) : m_webView(wrapper) { }
    void wrapperDestoryed() { m_webView.store(nullptr); }

    // Main thread: queue the call on the engine thread.
    void performSetWebViewFrame(const VqWebViewZoomParam& param);
    void performZoomView(const VqWebViewZoomParam& param);
    void performSetScrollPosition(QPoint point);

    // Engine thread.
    void setWebViewFrameInCore(const VqWebViewZoomParam& param);
    void zoomViewInCore(const VqWebViewZoomParam& param);
    void setScrollPositionInCore(QPoint point);

private:
    std::atomic<WebViewWrapper*> m_webView;
};
