#pragma once
#include <QPoint>
#include <QRectF>
#include <atomic>
#include <memory>

class CWebView;

// The message of a geometry change from the main thread to the engine thread.
struct VqWebViewZoomParam {
    float scale = 1;
    QRectF frameRect;  // the visible rectangle, content coordinates
    QPoint offset;     // the scroll position, engine units
    bool thumbnail = false;
};

// Runs the tab's geometry changes on the engine thread, queued without
// waiting and in order with its commands. Does nothing once the wrapper is gone.
// The engine side reaches the wrapper's window, never the wrapper: the main
// thread deletes the wrapper at any time, while the window is deleted on the
// engine thread by a command queued after these calls.
class VqWebViewWebCoreCaller : public std::enable_shared_from_this<VqWebViewWebCoreCaller> {
public:
    explicit VqWebViewWebCoreCaller(CWebView* window) : m_window(window) { }
    void wrapperDestoryed() { m_window.store(nullptr); }

    // Main thread: queue the call on the engine thread.
    void performSetWebViewFrame(const VqWebViewZoomParam& param);
    void performZoomView(const VqWebViewZoomParam& param);
    void performSetScrollPosition(QPoint point);

    // Engine thread.
    void setWebViewFrameInCore(const VqWebViewZoomParam& param);
    void zoomViewInCore(const VqWebViewZoomParam& param);
    void setScrollPositionInCore(QPoint point);

private:
    // The window while it is live; engine thread.
    CWebView* liveWindow() const;

    std::atomic<CWebView*> m_window;
};
