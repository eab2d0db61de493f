#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

class QPainter;
class RectRegion;

// The page picture image of an engine window: how the page is pictured in the
// tab view, and the invalidations not yet reported. The web view shell
// implements it (WebViewImageFactory); the engine window owns it from page
// creation to its destruction. Engine thread only.
class WebViewImage {
public:
    virtual ~WebViewImage() = default;

    virtual void scrollContents(const QPoint& delta, const QRect& scrollRect, const QRect& clipRect) = 0;
    // When the dirty region goes to the tab view: on the next run-loop turn
    // (one report for every invalidation before it) or at once.
    enum class Flush { NextTurn, Now };
    // Adds the rectangle to the dirty region.
    virtual void invalidate(const QRect& rect, Flush when) = 0;
    // The same for an engine repaint notice raised before the end of that
    // page paint (RectRegion::raisedBeforePaint).
    virtual void invalidateNotice(const QRect& rect, Flush when, uint64_t raisedBeforePaint)
    {
        (void)raisedBeforePaint;
        invalidate(rect, when);
    }
    virtual bool ensureContext() = 0;
    virtual bool releaseContext() = 0;
    virtual void clearDirty() = 0;
    virtual void addMarked(const QRect& rect) = 0;
    virtual void removeMarked(const QRect& rect) = 0;
    virtual void clearMarked() = 0;
    virtual RectRegion markedRegion() const = 0;
    virtual void invalidateViewRect(const QRect& rect, bool coverTest) = 0;
    virtual void stopFlushTimer() = 0;
    virtual void flushIfPending() = 0;
    virtual bool isFlushPending() const = 0;
    virtual void flush(bool immediate) = 0;
    virtual void clearBackground() = 0;
    virtual bool isReady() const = 0;
    virtual bool zoom(float scale, bool preview, bool reflow, const QPoint& point) = 0;
    virtual bool resetPreview() = 0;
    virtual void viewRectWillChange(const QRect& rect) = 0;
    virtual void relayoutForViewRect(const QRect& rect) = 0;
    struct ScaleOptions {
        bool evenWhenWidthLocked = false; // else a locked width keeps the scale
        bool alsoBaseScale = false;       // the scale becomes the base scale too
    };
    virtual void setScale(const QSize& viewSize, float scale, const ScaleOptions& options) = 0;
    // The painting scale: view units per contents unit.
    virtual float scale() const = 0;
};

// The page-waiting indicator of an engine window, created lazily by the
// window (WebViewImageFactory). Engine thread only.
class IPageWaitingAnimation {
public:
    virtual ~IPageWaitingAnimation() = default;
    virtual void startAnimation() = 0;
    virtual void stopAnimation(bool animated) = 0;
    virtual bool isAnimating() const = 0;
    virtual void draw(QPainter& context) = 0;
    // Set while a main-frame load is under way: the first invalidation of a
    // non-empty rectangle then stops the animation.
    virtual void setStopOnPaint(bool stop) = 0;
    virtual bool stopOnPaint() const = 0;
};
