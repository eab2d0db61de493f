#pragma once
#include "foundation/thread/Timer.h"
#include "port/RectRegion.h"
#include "port/window/IPictureImageOwner.h"
#include "port/window/WebViewImage.h"

#include <QImage>
#include <memory>

class QWebElement;

// How an engine window's page is pictured in its tab, and what must be
// painted again: the painting and base scales, the zoom preview, and the
// dirty region, posted to the shell as one repaint region (window command 2)
// per run-loop pass of the engine thread. Engine thread only.
class WebViewPictureImage : public WebViewImage {
public:
    explicit WebViewPictureImage(IPictureImageOwner* window);
    ~WebViewPictureImage() override;

    void scrollContents(const QPoint& delta, const QRect& scrollRect, const QRect& clipRect) override;
    void invalidate(const QRect& rect, Flush when) override;
    void invalidateNotice(const QRect& rect, Flush when, uint64_t raisedBeforePaint) override;
    bool ensureContext() override;
    bool releaseContext() override;
    void clearDirty() override;
    void addMarked(const QRect& rect) override { m_marked.add(rect); }
    void removeMarked(const QRect& rect) override { m_marked.subtract(rect); }
    void clearMarked() override { m_marked.clear(); }
    RectRegion markedRegion() const override { return m_marked; }
    void invalidateViewRect(const QRect& rect, bool coverTest) override;
    void stopFlushTimer() override { m_flushTimer->stop(); }
    void flushIfPending() override;
    bool isFlushPending() const override { return m_flushTimer->isActive(); }
    void flush(bool immediate) override;
    void clearBackground() override;
    bool isReady() const override { return true; }
    bool zoom(float scale, bool preview, bool reflow, const QPoint& point) override;
    bool resetPreview() override;
    void viewRectWillChange(const QRect& rect) override;
    void relayoutForViewRect(const QRect& rect) override;
    void setScale(const QSize& viewSize, float scale, const ScaleOptions& options) override;
    float scale() const override { return m_scale; }

    float baseScale() const { return m_baseScale; }
    QSize logicalSize() const { return QSize(m_logicalWidth, m_logicalHeight); }
    QPoint previewOffset() const { return QPoint(m_previewX, m_previewY); }
    const RectRegion& dirtyRegion() const { return m_dirty; }
    bool hasContext() const { return m_context != nullptr; }

    // The last step of a reflow zoom: from the scroll x `start`, jump to
    // `jump` and animate to the target, or (animate false) scroll there directly.
    struct ScrollStep {
        bool animate = false;
        QPoint jump;
    };
    static ScrollStep reflowScrollStep(int start, const QPoint& target, int visibleWidth, bool widthLocked);
    // The shift that keeps a zoomed-out view inside the contents along one
    // axis (centring contents narrower than the view).
    static int keepInside(int position, int contents, int scaledView);

private:
    void flushTimerFired(Timer<WebViewPictureImage>*) { flush(false); }
    bool previewZoom(float scale, const QPoint& point);
    bool reflowZoom(float scale, bool reflow, const QPoint& point);

    IPictureImageOwner* m_window;
    int m_logicalWidth = 0;
    int m_logicalHeight = 0;
    float m_scale = 0;
    // The drawing target on the one-pixel context; a painter is opened per
    // draw, since every window shares that one bitmap.
    QImage* m_context = nullptr;
    std::unique_ptr<Timer<WebViewPictureImage>> m_flushTimer;
    RectRegion m_dirty;
    RectRegion m_second;
    RectRegion m_marked;
    float m_baseScale = 1.0f;
    int m_previewX = 0;
    int m_previewY = 0;
};
