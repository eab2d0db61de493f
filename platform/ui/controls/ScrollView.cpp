/*
 * Scrolls by moving the view's own bounds origin, so every offset change ends in applyOffset,
 * which tells the subclass hook and then the delegate. The pan sets offsets directly while a
 * finger is down, and endDragging then picks a motion for the release. That motion, like an
 * animated offset or zoom, is run by one repeating timer through stepMotion until finishMotion
 * ends it. m_purpose names the running motion and decides which delegate call closes it, so it
 * must change together with the timer and m_motion.
 */
#include "platform/ui/controls/ScrollView.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double FrameInterval = 1.0 / 60.0;
constexpr double AnimationDuration = 0.3;
// Points per second, compared strictly: a release at exactly 250 still snaps to the nearest page.
constexpr double PagingFlickSpeed = 250.0;
constexpr double IndicatorFlashTime = 0.75;

double now() { return platform::Clock::monotonic(); }

} // namespace

// The base class handles the touches first, and the count is read afterwards. While another finger
// is still down the recogniser stays possible.
void ScrollViewPagingSwipeGestureRecognizer::touchesEnded(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesEnded(touches, event);
    if (numberOfTouches() == 0 && state() == GestureState::Possible)
        setState(GestureState::Failed);
}

// Unlike touchesEnded, this does not look at the touch count: one cancelled touch is enough to
// fail.
void ScrollViewPagingSwipeGestureRecognizer::touchesCancelled(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesCancelled(touches, event);
    if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    setClipsToBounds(true);
    setMultipleTouchEnabled(true);
    m_pan = std::make_shared<ScrollViewPanGestureRecognizer>([this](GestureRecognizer& r) {
        handlePan(static_cast<PanGestureRecognizer&>(r));
    });
    m_pinch = std::make_shared<ScrollViewPinchGestureRecognizer>([this](GestureRecognizer& r) {
        handlePinch(static_cast<PinchGestureRecognizer&>(r));
    });
    m_pan->maximumNumberOfTouches = 2;
    // Content touches wait briefly for the pan, and a pan that starts cancels them.
    m_pan->setDelaysTouchesBegan(true);
    addGestureRecognizer(m_pan);
    addGestureRecognizer(m_pinch);
}

// Both timer callbacks capture this, so neither may outlive the view.
ScrollView::~ScrollView()
{
    stopTimer();
    if (m_flashTimer)
        platform::RunLoop::main().cancelTimer(m_flashTimer);
}

bool ScrollView::delaysContentTouches() const { return m_pan->delaysTouchesBegan(); }
void ScrollView::setDelaysContentTouches(bool on) { m_pan->setDelaysTouchesBegan(on); }
bool ScrollView::canCancelContentTouches() const { return m_pan->cancelsTouchesInView(); }
void ScrollView::setCanCancelContentTouches(bool on) { m_pan->setCancelsTouchesInView(on); }

void ScrollView::setPagingEnabled(bool on)
{
    // Without this return, turning paging on twice would add a second recogniser and lose the
    // pointer needed to remove the first.
    if (m_pagingEnabled == on)
        return;
    m_pagingEnabled = on;
    if (on) {
        m_pagingSwipe = std::make_shared<ScrollViewPagingSwipeGestureRecognizer>();
        addGestureRecognizer(m_pagingSwipe);
    } else if (m_pagingSwipe) {
        removeGestureRecognizer(m_pagingSwipe.get());
        m_pagingSwipe.reset();
    }
}

// Only the pan is switched off. Pinching and offsets set from code still move the content.
void ScrollView::setScrollEnabled(bool on)
{
    m_scrollEnabled = on;
    m_pan->setEnabled(on);
}

void ScrollView::setContentSize(Size size)
{
    m_contentSize = Size(std::max(0.0, size.width()), std::max(0.0, size.height()));
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    m_contentInset = inset;
}

// With content 1000 high, a view 400 high and insets of 20 above and 10 below, y runs from -20 to
// 610. Content smaller than the view would put the maximum below the minimum; the max() folds the
// range to the single point -inset, which also keeps std::clamp's rule that low must not exceed
// high.
Rect ScrollView::offsetLimits() const
{
    const Size view = bounds().size();
    const double minX = -m_contentInset.left;
    const double minY = -m_contentInset.top;
    const double maxX = std::max(minX, m_contentSize.width() + m_contentInset.right - view.width());
    const double maxY = std::max(minY, m_contentSize.height() + m_contentInset.bottom - view.height());
    return Rect(Point(minX, minY), Point(maxX, maxY));
}

Point ScrollView::clampedOffset(Point offset) const
{
    const Rect limits = offsetLimits();
    return {std::clamp(offset.x(), limits.left(), limits.right()),
            std::clamp(offset.y(), limits.top(), limits.bottom())};
}

// With limits 0 to 600, a wanted offset of 640 gives 620 and -50 gives -25. An axis with no room
// to scroll stays put unless its always-bounce flag is set.
Point ScrollView::rubberBanded(Point offset) const
{
    const Point inside = clampedOffset(offset);
    if (!m_bounces)
        return inside;
    const Rect limits = offsetLimits();
    const bool canX = limits.width() > 0 || m_alwaysBounceHorizontal;
    const bool canY = limits.height() > 0 || m_alwaysBounceVertical;
    // Past an edge the content follows the finger at half speed.
    return {canX ? inside.x() + (offset.x() - inside.x()) * 0.5 : inside.x(),
            canY ? inside.y() + (offset.y() - inside.y()) * 0.5 : inside.y()};
}

// Takes the offset as given, without clamping, because bouncing needs values past the limits;
// callers clamp where they want it. An unchanged offset returns early, so the delegate hears
// nothing for it.
void ScrollView::applyOffset(Point offset)
{
    Rect b = bounds();
    if (b.topLeft() == offset)
        return;
    b.moveTopLeft(offset);
    setBounds(b);
    didChangeContentOffset();
    if (m_delegate)
        m_delegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    if (!animated) {
        // A scroll animation left running would pull the offset back onto its own path at the next
        // tick. Finishing it first also tells the delegate that it ended before the new offset is
        // set.
        if (m_purpose == MotionPurpose::ScrollAnimation)
            finishMotion();
        applyOffset(offset);
        return;
    }
    stopTimer();
    // Starts from the offset as it stands now, so replacing a running animation causes no jump.
    m_motion.startAnimation(now(), contentOffset(), offset, AnimationDuration);
    startMotion(ScrollMotion::Kind::Animation);
    m_purpose = MotionPurpose::ScrollAnimation;
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    const Rect visible = bounds();
    Point offset = visible.topLeft();
    // The far edges are handled before the near ones, so a rectangle larger than the view ends up
    // showing its left and top. With 0 to 300 visible and a rectangle from 200 to 600, this step
    // gives 300 and the next brings it back to 200.
    if (rect.right() > visible.right())
        offset.rx() += rect.right() - visible.right();
    if (rect.left() < offset.x())
        offset.setX(rect.left());
    if (rect.bottom() > visible.bottom())
        offset.ry() += rect.bottom() - visible.bottom();
    if (rect.top() < offset.y())
        offset.setY(rect.top());
    setContentOffset(clampedOffset(offset), animated);
}

// The top is minus the top inset, not zero, and the horizontal offset is kept. True means the
// request was accepted, even if the content is already at the top.
bool ScrollView::scrollToTop()
{
    if (!m_scrollsToTop || (m_delegate && !m_delegate->scrollViewShouldScrollToTop(*this)))
        return false;
    setContentOffset(Point(contentOffset().x(), -m_contentInset.top), true);
    return true;
}

void ScrollView::flashScrollIndicators()
{
    m_indicatorsVisible = true;
    setNeedsDisplay();
    auto& loop = platform::RunLoop::main();
    // A repeated call replaces the pending timer, so the indicators stay for the full time after
    // the latest call.
    if (m_flashTimer)
        loop.cancelTimer(m_flashTimer);
    m_flashTimer = loop.addOneShot(IndicatorFlashTime, [this] {
        // The one-shot timer is spent, so its id is dropped before anything could try to cancel
        // it.
        m_flashTimer = 0;
        // During a drag or deceleration the indicators stay; the end of that movement hides them.
        if (!m_dragging && !m_decelerating)
            m_indicatorsVisible = false;
        setNeedsDisplay();
    });
}

// ---- dragging

void ScrollView::handlePan(PanGestureRecognizer& pan)
{
    switch (pan.state()) {
    case GestureState::Began: {
        // A zoom on its way (a double tap's) lands first, reported as ended:
        // the drag must not leave it half done and unreported.
        if (m_purpose == MotionPurpose::ZoomAnimation)
            stepMotion(std::max(m_motion.endTime(), m_scaleMotion.endTime()));
        // A finger on moving content stops it where it is.
        if (m_purpose == MotionPurpose::Deceleration || m_purpose == MotionPurpose::ScrollAnimation) {
            stopTimer();
            m_purpose = MotionPurpose::None;
            m_decelerating = false;
        }
        m_tracking = m_dragging = true;
        m_indicatorsVisible = true;
        m_lock = Lock::None;
        // Each change is worked out from this fixed start plus the whole translation, so the
        // halving past an edge does not build up from event to event. It is read after the zoom
        // above has landed, since that moves the offset. endDragging also needs it to find the
        // page the drag began on.
        m_dragStartOffset = contentOffset();
        if (m_delegate)
            m_delegate->scrollViewWillBeginDragging(*this);
        [[fallthrough]];
    }
    case GestureState::Changed: {
        // Window coordinates: our own bounds move under the finger.
        Point t = pan.translationInView(nullptr);
        if (m_directionalLock) {
            // The first movement decides the axis for the rest of the drag, and a tie such as (3,
            // 3) goes to vertical.
            if (m_lock == Lock::None && (std::fabs(t.x()) > 0 || std::fabs(t.y()) > 0))
                m_lock = std::fabs(t.x()) > std::fabs(t.y()) ? Lock::Horizontal : Lock::Vertical;
            if (m_lock == Lock::Horizontal)
                t.setY(0);
            else if (m_lock == Lock::Vertical)
                t.setX(0);
        }
        // The translation is subtracted because a finger moving right by 30 lowers the offset by
        // 30.
        applyOffset(rubberBanded(m_dragStartOffset - t));
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        // Negated for the same reason as the translation, which turns finger speed into offset
        // speed. A cancelled pan counts as released at rest, so paging goes to the nearest page.
        Point v = pan.state() == GestureState::Ended ? -pan.velocityInView(nullptr) : Point();
        if (m_lock == Lock::Horizontal)
            v.setY(0);
        else if (m_lock == Lock::Vertical)
            v.setX(0);
        endDragging(v);
        break;
    }
    default:
        break;
    }
}

// Sets up the motion before telling the delegate, because whether anything will move is part of
// the message. A paging snap and a spring back from an edge are reported as decelerations too.
void ScrollView::endDragging(Point velocity)
{
    m_tracking = m_dragging = false;
    const Point offset = contentOffset();
    const Rect limits = offsetLimits();
    Point target;
    bool decelerate = true;
    if (m_pagingEnabled) {
        const Size page = bounds().size();
        // A flick counts pages from where the drag began, so it moves at most one page however far
        // the finger went. With pages of 320, a start at 320 and a release at 400, speed 300 gives
        // page 2 at 640, while a slow release rounds 1.25 to page 1 at 320.
        auto snap = [](double offset, double start, double speed, double pageSize, double low, double high) {
            if (pageSize <= 0)
                return std::clamp(offset, low, high);
            double index = std::round(offset / pageSize);
            const double startIndex = std::round(start / pageSize);
            if (speed > PagingFlickSpeed)
                index = startIndex + 1;
            else if (speed < -PagingFlickSpeed)
                index = startIndex - 1;
            // The last page may be a partial one: with a limit of 480, page 2 at 640 stops at 480.
            return std::clamp(index * pageSize, low, high);
        };
        target = {snap(offset.x(), m_dragStartOffset.x(), velocity.x(), page.width(), limits.left(), limits.right()),
                  snap(offset.y(), m_dragStartOffset.y(), velocity.y(), page.height(), limits.top(), limits.bottom())};
        m_motion.startAnimation(now(), offset, target, AnimationDuration);
        decelerate = target != offset;
    } else if (clampedOffset(offset) != offset) {
        // Released past an edge: spring back.
        m_motion.startAnimation(now(), offset, clampedOffset(offset), AnimationDuration);
    } else {
        m_motion.startDeceleration(now(), offset, velocity, limits, m_decelerationRate);
        // A motion whose end time has already been reached means there is nothing to run.
        decelerate = !m_motion.finishedAt(now());
    }
    if (m_delegate)
        m_delegate->scrollViewDidEndDragging(*this, decelerate);
    // No timer will run, so finishMotion will not be called and the indicators are hidden here.
    if (!decelerate) {
        m_motion.stop();
        m_indicatorsVisible = false;
        return;
    }
    // Set before the callback, so a delegate that asks isDecelerating() there gets true.
    m_decelerating = true;
    m_purpose = MotionPurpose::Deceleration;
    if (m_delegate)
        m_delegate->scrollViewWillBeginDecelerating(*this);
    startMotion(m_motion.kind());
}

// ---- motion

void ScrollView::startMotion(ScrollMotion::Kind)
{
    // One timer serves whichever motion is current, as each tick reads the members afresh.
    // Starting another would overwrite the id of the first, which could then no longer be
    // cancelled.
    if (m_timer)
        return;
    m_timer = platform::RunLoop::main().addTimer(FrameInterval, FrameInterval, [this] { tick(); });
}

// Stops only the ticking; m_purpose and m_motion are left for the caller to settle. Zero stands
// for no timer, so repeated calls do no harm.
void ScrollView::stopTimer()
{
    if (m_timer)
        platform::RunLoop::main().cancelTimer(m_timer);
    m_timer = 0;
}

void ScrollView::tick()
{
    stepMotion(now());
}

void ScrollView::stepMotion(double t)
{
    if (m_purpose == MotionPurpose::ZoomAnimation) {
        const double scale = m_scaleMotion.positionAt(t).x();
        View* view = zoomView();
        if (view) {
            m_zoomScale = scale;
            view->setTransform(scaleTransform(scale, scale));
            // A view of 200 by 100 at scale 2 makes the content 400 by 200 with its centre at
            // (200, 100), which keeps its top left at the content origin.
            const Size size = view->bounds().size() * scale;
            view->setCenter(Point(size.width() / 2, size.height() / 2));
            m_contentSize = size;
            if (m_delegate)
                m_delegate->scrollViewDidZoom(*this);
        }
    }
    applyOffset(m_motion.positionAt(t));
    // During a zoom this check covers the scale as well, because both motions share start time and
    // duration.
    if (m_motion.finishedAt(t))
        finishMotion();
}

void ScrollView::finishMotion()
{
    stopTimer();
    // The purpose is copied and the state cleared before any callback, so a delegate can start a
    // new motion from within one without having it wiped afterwards.
    const MotionPurpose purpose = m_purpose;
    m_purpose = MotionPurpose::None;
    m_motion.stop();
    switch (purpose) {
    case MotionPurpose::Deceleration:
        m_decelerating = false;
        m_indicatorsVisible = false;
        if (m_delegate)
            m_delegate->scrollViewDidEndDecelerating(*this);
        break;
    case MotionPurpose::ScrollAnimation:
        if (m_delegate)
            m_delegate->scrollViewDidEndScrollingAnimation(*this);
        break;
    case MotionPurpose::ZoomAnimation:
        m_zoomBouncing = false;
        m_zooming = false;
        if (m_delegate && m_zoomAnimationReportsEnd)
            m_delegate->scrollViewDidEndZooming(*this, zoomView(), m_zoomScale);
        break;
    case MotionPurpose::None:
        break;
    }
}

// ---- zooming

View* ScrollView::zoomView()
{
    return m_delegate ? m_delegate->viewForZoomingInScrollView(*this) : nullptr;
}

// The anchor's place on screen is anchorInSelf minus the current offset. Going from scale 1 to 2
// about point 100 at offset 0 gives 100 * 2 - (100 - 0) = 100, so the point, now at 200 in the
// content, still shows at 100.
void ScrollView::applyZoom(double scale, Point anchorInZoomView, Point anchorInSelf)
{
    View* view = zoomView();
    if (!view || scale <= 0)
        return;
    m_zoomScale = scale;
    view->setTransform(scaleTransform(scale, scale));
    const Size size = view->bounds().size() * scale;
    view->setCenter(Point(size.width() / 2, size.height() / 2));
    m_contentSize = size;
    // Keep the anchor point of the zoomed view under the same point of ours.
    const Point offset = anchorInZoomView * scale - (anchorInSelf - contentOffset());
    if (m_delegate)
        m_delegate->scrollViewDidZoom(*this);
    // A pinch may carry the offset past the limits until the fingers lift. Otherwise it is
    // clamped, which relies on m_contentSize already holding the new size.
    applyOffset(m_zooming ? offset : clampedOffset(offset));
}

void ScrollView::setZoomScale(double scale, bool animated)
{
    View* view = zoomView();
    if (!view)
        return;
    // If the maximum is below the minimum, the minimum wins and std::clamp still gets an ordered
    // range.
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    // Zoom about the centre of what is in view.
    const Point centerInSelf = bounds().center();
    const Point centerInZoom = centerInSelf / m_zoomScale;
    if (!animated) {
        applyZoom(scale, centerInZoom, centerInSelf);
        applyOffset(clampedOffset(contentOffset()));
        return;
    }
    // offsetLimits() would use the content size at the present scale, so the range is worked out
    // here for the final one.
    const Size view_size = view->bounds().size() * scale;
    Point target = centerInZoom * scale - Point(bounds().width() / 2, bounds().height() / 2);
    const Rect limits(Point(-m_contentInset.left, -m_contentInset.top),
                      Point(std::max(-m_contentInset.left, view_size.width() + m_contentInset.right - bounds().width()),
                            std::max(-m_contentInset.top, view_size.height() + m_contentInset.bottom - bounds().height())));
    target = {std::clamp(target.x(), limits.left(), limits.right()), std::clamp(target.y(), limits.top(), limits.bottom())};
    m_zoomAnimationReportsEnd = true;
    m_zooming = true;
    if (m_delegate)
        m_delegate->scrollViewWillBeginZooming(*this, view);
    startZoomAnimation(scale, target);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated)
{
    View* view = zoomView();
    if (!view || rect.width() <= 0 || rect.height() <= 0)
        return;
    // The smaller ratio lets the whole rectangle fit: a 100 by 100 rectangle in a 320 by 480 view
    // gives 3.2, not 4.8, before the zoom limits apply.
    double scale = std::min(bounds().width() / rect.width(), bounds().height() / rect.height());
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    const Size size = view->bounds().size() * scale;
    Point target = rect.center() * scale - Point(bounds().width() / 2, bounds().height() / 2);
    const double maxX = std::max(-m_contentInset.left, size.width() + m_contentInset.right - bounds().width());
    const double maxY = std::max(-m_contentInset.top, size.height() + m_contentInset.bottom - bounds().height());
    target = {std::clamp(target.x(), -m_contentInset.left, maxX), std::clamp(target.y(), -m_contentInset.top, maxY)};
    if (!animated) {
        // With these anchors the offset terms cancel and applyZoom aims at the origin; the next
        // line then sets the real target.
        applyZoom(scale, Point(), contentOffset());
        applyOffset(target);
        return;
    }
    m_zoomAnimationReportsEnd = true;
    m_zooming = true;
    if (m_delegate)
        m_delegate->scrollViewWillBeginZooming(*this, view);
    startZoomAnimation(scale, target);
}

void ScrollView::startZoomAnimation(double toScale, Point toOffset)
{
    stopTimer();
    // One start time for both motions keeps scale and offset in step, so the anchor does not drift
    // between them.
    const double t = now();
    m_scaleMotion.startAnimation(t, Point(m_zoomScale, 0), Point(toScale, 0), AnimationDuration);
    m_motion.startAnimation(t, contentOffset(), toOffset, AnimationDuration);
    m_purpose = MotionPurpose::ZoomAnimation;
    startMotion(ScrollMotion::Kind::Animation);
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch)
{
    View* view = zoomView();
    // The default limits are both 1, so pinching stays off until a wider range is set.
    if (!view || m_minimumZoomScale >= m_maximumZoomScale) {
        if (pinch.state() == GestureState::Began)
            pinch.setState(GestureState::Failed);
        return;
    }
    const Point anchorInSelf = pinch.locationInView(this);
    // Taken afresh for each event while m_zoomScale is still the old scale, so each step zooms
    // about where the fingers are now. A location of 300 at scale 1.5 is 200 in the zoomed view.
    const Point anchorInZoom = anchorInSelf / m_zoomScale;
    switch (pinch.state()) {
    case GestureState::Began:
        if (m_purpose != MotionPurpose::None) {
            stopTimer();
            m_purpose = MotionPurpose::None;
            m_decelerating = false;
        }
        m_zooming = true;
        m_pinchStartScale = m_zoomScale;
        if (m_delegate)
            m_delegate->scrollViewWillBeginZooming(*this, view);
        [[fallthrough]];
    case GestureState::Changed: {
        // Always based on the scale at the start of the pinch, so damping is not applied to an
        // already damped value. With a maximum of 2, a raw scale of 4 becomes 2 * 2^0.3, about
        // 2.46.
        double scale = m_pinchStartScale * pinch.scale();
        if (!m_bouncesZoom) {
            scale = std::clamp(scale, m_minimumZoomScale, m_maximumZoomScale);
        } else if (scale > m_maximumZoomScale) {
            // Past a limit the zoom follows the fingers only partly.
            scale = m_maximumZoomScale * std::pow(scale / m_maximumZoomScale, 0.3);
        } else if (scale < m_minimumZoomScale) {
            scale = m_minimumZoomScale * std::pow(scale / m_minimumZoomScale, 0.3);
        }
        applyZoom(scale, anchorInZoom, anchorInSelf);
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        // The check at the top guarantees minimum below maximum here, as std::clamp needs.
        const double clamped = std::clamp(m_zoomScale, m_minimumZoomScale, m_maximumZoomScale);
        if (clamped != m_zoomScale) {
            // Spring back to the limit, then report the end at that scale.
            m_zoomBouncing = true;
            const Size size = view->bounds().size() * clamped;
            Point target = anchorInZoom * clamped - (anchorInSelf - contentOffset());
            const double maxX = std::max(-m_contentInset.left, size.width() + m_contentInset.right - bounds().width());
            const double maxY = std::max(-m_contentInset.top, size.height() + m_contentInset.bottom - bounds().height());
            target = {std::clamp(target.x(), -m_contentInset.left, maxX), std::clamp(target.y(), -m_contentInset.top, maxY)};
            m_zoomAnimationReportsEnd = true;
            startZoomAnimation(clamped, target);
            // m_zooming stays true through the spring back; finishMotion clears it and reports the
            // end.
            return;
        }
        m_zooming = false;
        if (m_delegate)
            m_delegate->scrollViewDidEndZooming(*this, view, m_zoomScale);
        // The pinch may have left the offset outside the limits, so it is brought back at once,
        // without animation.
        applyOffset(clampedOffset(contentOffset()));
        break;
    }
    default:
        break;
    }
}

} // namespace ui
