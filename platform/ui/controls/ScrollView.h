#pragma once
#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/PanGestureRecognizer.h"
#include "platform/ui/controls/PinchGestureRecognizer.h"
#include "platform/ui/controls/ScrollMotion.h"
#include "platform/ui/controls/ScrollViewDelegate.h"

namespace ui {

// The scroll view's own recognisers answer the class names the tablet's
// toolkit gave them, which callers look for.
class ScrollViewPanGestureRecognizer : public PanGestureRecognizer {
public:
    using PanGestureRecognizer::PanGestureRecognizer;
    QString className() const override { return QStringLiteral("UIScrollViewPanGestureRecognizer"); }
};

class ScrollViewPinchGestureRecognizer : public PinchGestureRecognizer {
public:
    using PinchGestureRecognizer::PinchGestureRecognizer;
    QString className() const override { return QStringLiteral("UIScrollViewPinchGestureRecognizer"); }
};

// Present while paging is on; the pan does the paging, this one only lets
// others wait for a paging swipe. It fails when the touches lift.
class ScrollViewPagingSwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    QString className() const override { return QStringLiteral("UIScrollViewPagingSwipeGestureRecognizer"); }
    void touchesEnded(const TouchList& touches, Event& event) override;
    void touchesCancelled(const TouchList& touches, Event& event) override;
};

// A view whose bounds origin is the content offset: dragging, deceleration,
// bouncing, paging, zooming a delegate-chosen view, animated offset changes.
class ScrollView : public View {
public:
    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;

    ScrollViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().topLeft(); }
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset);
    EdgeInsets scrollIndicatorInsets() const { return m_indicatorInsets; }
    void setScrollIndicatorInsets(const EdgeInsets& inset) { m_indicatorInsets = inset; }
    // Scrolls the least distance that shows the rectangle (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);

    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }
    // Zooms so that the rectangle (in the zooming view's coordinates) fills the view.
    void zoomToRect(const Rect& rect, bool animated);

    bool bounces() const { return m_bounces; }
    void setBounces(bool on) { m_bounces = on; }
    bool bouncesZoom() const { return m_bouncesZoom; }
    void setBouncesZoom(bool on) { m_bouncesZoom = on; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceVertical = on; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceHorizontal = on; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool on);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool on);
    bool isDirectionalLockEnabled() const { return m_directionalLock; }
    void setDirectionalLockEnabled(bool on) { m_directionalLock = on; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool on) { m_scrollsToTop = on; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool on) { m_showsHorizontal = on; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool on) { m_showsVertical = on; }
    // Per-millisecond velocity factor (ScrollMotion's normal or fast rate).
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate) { m_decelerationRate = rate; }
    bool delaysContentTouches() const;
    void setDelaysContentTouches(bool on);
    bool canCancelContentTouches() const;
    void setCanCancelContentTouches(bool on);

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isZooming() const { return m_zooming; }
    bool isZoomBouncing() const { return m_zoomBouncing; }
    // Indicators are shown while moving and briefly on request.
    bool indicatorsVisible() const { return m_indicatorsVisible; }
    void flashScrollIndicators();

    // The status-bar tap: scrolls to the top, animated, when allowed.
    bool scrollToTop();

    PanGestureRecognizer* panGestureRecognizer() const { return m_pan.get(); }
    PinchGestureRecognizer* pinchGestureRecognizer() const { return m_pinch.get(); }

protected:
    // After every change of the content offset, before the delegate hears it.
    virtual void didChangeContentOffset() { }

private:
    Rect offsetLimits() const; // allowed offsets as a rectangle (may be empty)
    Point clampedOffset(Point offset) const;
    Point rubberBanded(Point offset) const;
    void applyOffset(Point offset);
    void handlePan(PanGestureRecognizer& pan);
    void handlePinch(PinchGestureRecognizer& pinch);
    void endDragging(Point velocity);
    void startMotion(ScrollMotion::Kind kind);
    void tick();
    // The running motion as it stands at time t; ends it when it is over by then.
    void stepMotion(double t);
    void finishMotion();
    View* zoomView();
    void applyZoom(double scale, Point anchorInZoomView, Point anchorInSelf);
    void startZoomAnimation(double toScale, Point toOffset);
    void stopTimer();

    ScrollViewDelegate* m_delegate = nullptr;
    Size m_contentSize;
    EdgeInsets m_contentInset, m_indicatorInsets;
    double m_zoomScale = 1.0, m_minimumZoomScale = 1.0, m_maximumZoomScale = 1.0;
    bool m_bounces = true, m_bouncesZoom = true;
    bool m_alwaysBounceVertical = false, m_alwaysBounceHorizontal = false;
    bool m_pagingEnabled = false, m_scrollEnabled = true, m_directionalLock = false;
    bool m_scrollsToTop = true, m_showsHorizontal = true, m_showsVertical = true;
    double m_decelerationRate = ScrollMotion::NormalDecelerationRate;

    bool m_tracking = false, m_dragging = false, m_decelerating = false;
    bool m_zooming = false, m_zoomBouncing = false, m_indicatorsVisible = false;
    enum class Lock { None, Horizontal, Vertical } m_lock = Lock::None;
    Point m_dragStartOffset;

    // What the running motion is for, so its end calls the right delegate.
    enum class MotionPurpose { None, Deceleration, ScrollAnimation, ZoomAnimation } m_purpose = MotionPurpose::None;
    ScrollMotion m_motion;
    ScrollMotion m_scaleMotion; // x carries the zoom scale during a zoom animation
    bool m_zoomAnimationReportsEnd = false;
    platform::RunLoop::TimerId m_timer = 0;
    platform::RunLoop::TimerId m_flashTimer = 0;
    double m_pinchStartScale = 1.0;

    std::shared_ptr<ScrollViewPanGestureRecognizer> m_pan;
    std::shared_ptr<ScrollViewPinchGestureRecognizer> m_pinch;
    std::shared_ptr<ScrollViewPagingSwipeGestureRecognizer> m_pagingSwipe;
};

} // namespace ui
