/*
 * Keeps three things in step: the scroll view's zoom limits and offset, the content view's bounds
 * in engine units, and the engine's idea of what is visible. Changes coming from the engine enter
 * through onContentSizeChanged, updateZoomScale and didScroll; changes by the user enter through
 * the scroll view callbacks. Both kinds settle the geometry on the main thread first, and where
 * the engine must know, zoomView, setWebViewFrame or setScrollPosition sends it the result. On the
 * home page the zoom is tied to the fitting scale.
 */
#include "webview/view/VqWebView.h"

#include "foundation/thread/CoreThreadContext.h"
#include "webview/gestures/VqWebViewGestureRecognizer.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"
#include "webview/view/VqWebViewWebCoreCaller.h"
#include "webview/view/WebViewWrapper.h"

#include <algorithm>
#include <cmath>

// Zoom and scroll: the content view's bounds follow the engine's content
// size; the engine learns the visible rectangle, the zoom and the scroll
// position after every change, through calls queued without waiting.

namespace {

constexpr double kMaximumZoom = 6.0;
constexpr double kFrameHysteresis = 10;

void setScrolling(bool on)
{
    CoreThreadContext::instance().setScrollingFlag(on);
}

} // namespace

double VqWebView::getCurrentScale() const
{
    return m_webScrollView->zoomScale();
}

ui::Point VqWebView::coreToViewPoint(ui::Point point) const
{
    const double z = m_webScrollView->zoomScale();
    return ui::Point(point.x() * z, point.y() * z);
}

// The inverse of coreToViewPoint: at zoom 2 the view point (300, 500) is the engine point (150,
// 250).
ui::Point VqWebView::viewToCorePoint(ui::Point point) const
{
    const double z = m_webScrollView->zoomScale();
    return ui::Point(point.x() / z, point.y() / z);
}

ui::Rect VqWebView::visibleRect() const
{
    return m_webContentView->convertRectFromView(m_webScrollView->bounds(), m_webScrollView.get());
}

// Takes a point in zoomed view units and sends whole engine units, cut towards zero: y 501 at zoom
// 2 is 250.5 and goes out as 250.
void VqWebView::setScrollPosition(ui::Point viewPoint)
{
    const ui::Point core = viewToCorePoint(viewPoint);
    m_webCoreCaller->performSetScrollPosition(QPoint(int(std::trunc(core.x())), int(std::trunc(core.y()))));
}

void VqWebView::setWebViewFrame()
{
    // Offset and thumbnail keep their defaults, because setWebViewFrameInCore reads just the
    // rectangle and the scale.
    VqWebViewZoomParam param;
    param.scale = float(m_webScrollView->zoomScale());
    param.frameRect = visibleRect();
    m_webCoreCaller->performSetWebViewFrame(param);
    m_webContentView->resetTileSize(*m_webScrollView);
    m_webContentView->scrollViewDidEndZooming(*m_webScrollView, m_webScrollView->zoomScale());
}

void VqWebView::zoomView()
{
    const QRectF visible = visibleRect();
    const ui::Point offset = viewToCorePoint(m_webScrollView->contentOffset());
    const double dw = std::trunc(visible.width() - m_lastCoreFrameRect.width());
    const double dh = std::trunc(visible.height() - m_lastCoreFrameRect.height());
    // Small changes of size keep the rectangle sent last time. With 1024 by 650 stored, a width of
    // 1034.9 differs by 10 after truncation and is ignored, while 1035 differs by 11 and replaces
    // it. One side over the limit is enough.
    if (!(std::fabs(dw) <= kFrameHysteresis && std::fabs(dh) <= kFrameHysteresis))
        m_lastCoreFrameRect = visible;
    VqWebViewZoomParam param;
    param.scale = float(m_webScrollView->zoomScale());
    param.frameRect = m_lastCoreFrameRect;
    param.offset = QPoint(int(std::trunc(offset.x())), int(std::trunc(offset.y())));
    // A view zoomed out to its minimum counts as a thumbnail; the engine side then does not
    // remember the scale.
    param.thumbnail = m_webScrollView->zoomScale() == m_webScrollView->minimumZoomScale();
    m_webCoreCaller->performZoomView(param);
    m_webContentView->resetTileSize(*m_webScrollView);
    m_webContentView->scrollViewDidEndZooming(*m_webScrollView, m_webScrollView->zoomScale());
}

// Sets the content view's bounds (engine units), recentres it and gives the
// scroll view its zoomed size.
void VqWebView::setContentGeometry(double width, double height)
{
    m_webContentView->setContentBounds(ui::Rect(0, 0, width, height));
    // The frame is read after the bounds are set, since both the centre and the scroll view's
    // content size come from the new zoomed frame.
    const ui::Rect frame = m_webContentView->frame();
    m_webContentView->setCenter(ui::Point(frame.width() / 2, frame.height() / 2));
    m_webScrollView->setContentSize(m_webContentView->frame().size());
}

// Brings the tab back to an empty page: content as large as the scroll view, offset 0, zoom and
// minimum zoom 1.
void VqWebView::clearContents()
{
    m_webContentView->clearScene();
    if (m_webScrollView->zoomScale() < 1.0)
        m_webScrollView->setZoomScale(1.0);
    // Moving the bounds by their own negated corner keeps the size and puts the origin at 0, 0,
    // whatever the scroll offset was.
    m_webContentView->setContentBounds(m_webScrollView->bounds().translated(-m_webScrollView->bounds().topLeft()));
    const ui::Rect frame = m_webContentView->frame();
    m_webContentView->setCenter(ui::Point(frame.width() / 2, frame.height() / 2));
    m_webScrollView->setContentOffset(ui::Point(0, 0));
    m_webScrollView->setContentSize(m_webContentView->frame().size());
    m_webScrollView->setMinimumZoomScale(1.0);
    m_webScrollView->setZoomScale(1.0);
    m_webContentView->resetTileSize(*m_webScrollView);
}

// Fits the content view to a new engine content size; offset is in engine units. Example for a
// thumbnail in a 768 by 940 view at zoom 1 with content 980 by 600: the height first grows to 940,
// the fitting scale is 768 / 980 = 0.784, and as 0.784 * 940 is under 940 the height grows again
// to about 1199, so the page fills the view at that scale.
void VqWebView::onContentSizeChanged(ui::Size size, ui::Point offset)
{
    double w = size.width();
    double h = size.height();
    // One zero side is enough to clear the page.
    if (w == 0 || h == 0) {
        clearContents();
        return;
    }
    // Both sides must be under 50 for the size to be ignored; 40 by 600 is still taken.
    if (w < 50 && h < 50)
        return;
    const double W = m_webScrollView->bounds().width();
    const double H = m_webScrollView->bounds().height();
    const double z = m_webScrollView->zoomScale();
    if (z * w < W)
        w = W / z;
    if (z * h < H)
        h = H / z;
    const bool thumbnail = m_webView->isThumbnailMode();
    // In thumbnail mode a width within 10 units of the present one keeps the present one, so the
    // fitting scale does not jitter.
    if (thumbnail && std::fabs(w - m_webContentView->bounds().width()) < 10)
        w = m_webContentView->bounds().width();
    double f = W / w;
    if (thumbnail && f * h < H)
        h = H / f;
    setContentGeometry(w, h);
    // The minimum zoom taken from f is never below 0.5: content 3000 wide in a 768 view fits at
    // 0.256 but gets 0.5.
    f = std::max(f, 0.5);
    // On a new page outside thumbnail mode the minimum may go down but not up.
    if (thumbnail || f < m_webScrollView->minimumZoomScale() || !m_isNewPage)
        m_webScrollView->setMinimumZoomScale(f);
    const bool local = m_webView->isInHomePage();
    m_webScrollView->setMaximumZoomScale(local ? f : kMaximumZoom);
    if ((thumbnail || local) && m_webScrollView->zoomScale() != f) {
        m_webScrollView->setZoomScale(f);
        zoomView();
    }
    m_webContentView->resetTileSize(*m_webScrollView);
    // Comes last, because didScroll converts with the zoom and clamps against the content size
    // settled above.
    didScroll(offset);
}

// Applies a zoom chosen by the engine. The home page turns any request into 1.0, and a new page
// that is not the home page ignores it.
void VqWebView::updateZoomScale(double s)
{
    const bool local = m_webView->isInHomePage();
    if (local)
        s = 1.0;
    else if (m_isNewPage)
        return;
    const double z = m_webScrollView->zoomScale();
    if (z == s)
        return;
    // Zooming out could leave the content smaller than the view, so it is enlarged first: 980
    // units at 0.5 cover 490 of 768 points, and the width becomes 768 / 0.5 = 1536.
    if (s < z) {
        const double W = m_webScrollView->bounds().width();
        const double H = m_webScrollView->bounds().height();
        double cw = m_webContentView->bounds().width();
        double ch = m_webContentView->bounds().height();
        if (W > s * cw)
            cw = W / s;
        if (H > s * ch)
            ch = H / s;
        setContentGeometry(cw, ch);
    }
    // The limits move before the zoom is set, so that s lies within them. On the home page both
    // limits equal s, which fixes the zoom.
    if (local) {
        m_webScrollView->setMinimumZoomScale(s);
        m_webScrollView->setMaximumZoomScale(s);
    } else if (s < m_webScrollView->minimumZoomScale()) {
        m_webScrollView->setMinimumZoomScale(s);
    }
    m_webScrollView->setZoomScale(s);
    setWebViewFrame();
}

// Refits the page after a resize or rotation while keeping the zoom relative to its minimum. An
// empty frame, or a call before the content view and wrapper exist, changes the view's own frame
// and nothing more.
void VqWebView::setFrame(const ui::Rect& frame)
{
    ui::View::setFrame(frame);
    if (frame.width() <= 0 || frame.height() <= 0 || !m_webContentView || !m_webView)
        return;
    const double W = bounds().width();
    const double H = bounds().height();
    const bool local = m_webView->isInHomePage();
    double c = m_webContentView->bounds().width();
    if (c < W || local)
        c = W;
    const double f = W / c;
    // The old zoom and minimum are read before the limits below are replaced, as their ratio is
    // needed afterwards.
    const double z = m_webScrollView->zoomScale();
    const double m = m_webScrollView->minimumZoomScale();
    m_webScrollView->setMinimumZoomScale(f);
    m_webScrollView->setMaximumZoomScale(local ? f : kMaximumZoom);
    // Content 1024 wide in a 768 view has minimum 0.75; at zoom 1.5 the ratio is 2. Widening the
    // view to 1024 makes f 1, so the new zoom is 2.
    const double zNew = f * (z / m);
    double ch = m_webContentView->bounds().height();
    if (zNew * ch < H)
        ch = H / zNew;
    const ui::Point before = m_webScrollView->contentOffset();
    setContentGeometry(c, ch);
    m_webScrollView->setZoomScale(zNew);
    // A page that stood at its top left corner is put back there; for another position the engine
    // is told the offset that resulted from the refit.
    if (before != ui::Point(0, 0))
        setScrollPosition(m_webScrollView->contentOffset());
    else
        m_webScrollView->setContentOffset(ui::Point(0, 0));
    m_webView->storeViewFrame(int(W), int(H));
    setWebViewFrame();
}

// Follows a scroll made by the engine, so it does not send the position back. The target is
// clamped to the content: 2000 points of content in a 940 point view allow y from 0 to 1060, and
// content smaller than the view allows just 0.
void VqWebView::didScroll(ui::Point enginePoint)
{
    ui::Point q = coreToViewPoint(enginePoint);
    const ui::Size content = m_webScrollView->contentSize();
    const ui::Size size = m_webScrollView->bounds().size();
    const double x = std::min(std::max(q.x(), 0.0), std::max(content.width() - size.width(), 0.0));
    const double y = std::min(std::max(q.y(), 0.0), std::max(content.height() - size.height(), 0.0));
    m_webScrollView->setContentOffset(ui::Point(x, y));
}

// Works as a toggle: a zoomed page returns to its minimum zoom, and a page at its minimum zooms to
// the given rectangle.
void VqWebView::zoomAndAutoAlignByCore(const ui::Rect& rect)
{
    if (m_webScrollView->zoomScale() != m_webScrollView->minimumZoomScale())
        m_webScrollView->setZoomScale(m_webScrollView->minimumZoomScale(), true);
    else
        m_webScrollView->zoomToRect(rect, true);
}

void VqWebView::pageDown()
{
    const double F = frame().height();
    const double C = m_webScrollView->contentSize().height();
    const ui::Point offset = m_webScrollView->contentOffset();
    // A page step is 97 percent of the frame, so a strip stays in view. With a frame of 1000 and
    // content of 2500, the first step goes to 970 and the second stops at 1500 instead of 1940.
    const double y = std::min(offset.y() + 0.97 * F, C - F);
    m_webScrollView->setContentOffset(ui::Point(offset.x(), y), true);
    // The engine gets the final position at once, computed here instead of read back from the
    // scroll view.
    setScrollPosition(ui::Point(offset.x(), y));
}

void VqWebView::pageUp()
{
    const double F = frame().height();
    const ui::Point offset = m_webScrollView->contentOffset();
    const double y = std::max(offset.y() - 0.97 * F, 0.0);
    m_webScrollView->setContentOffset(ui::Point(offset.x(), y), true);
    setScrollPosition(ui::Point(offset.x(), y));
}

ui::View* VqWebView::viewForZoomingInScrollView(ui::ScrollView&)
{
    return m_webContentView.get();
}

void VqWebView::scrollViewDidScroll(ui::ScrollView& view)
{
    m_webContentView->scrollViewDidScroll(view);
}

// A drag takes over the touch, so both the gesture recognizer and the touch handling are told that
// it was cancelled.
void VqWebView::scrollViewWillBeginDragging(ui::ScrollView&)
{
    setScrolling(true);
    m_gesture->setTouchCancelled(true);
    handleSingleTouch(ui::TouchPhase::Cancelled, ui::Point(0, 0), 0);
}

void VqWebView::scrollViewDidEndDragging(ui::ScrollView& view, bool willDecelerate)
{
    // When the page will glide on, the scrolling flag stays set and scrollViewDidEndDecelerating
    // reports the final position instead.
    if (willDecelerate)
        return;
    setScrolling(false);
    setScrollPosition(view.contentOffset());
}

void VqWebView::scrollViewWillBeginDecelerating(ui::ScrollView&)
{
    setScrolling(true);
}

void VqWebView::scrollViewDidEndDecelerating(ui::ScrollView& view)
{
    setScrolling(false);
    setScrollPosition(view.contentOffset());
}

void VqWebView::scrollViewWillBeginZooming(ui::ScrollView&, ui::View*)
{
    m_webContentView->hideInputFieldForZoom();
}

void VqWebView::scrollViewDidEndZooming(ui::ScrollView&, ui::View*, double)
{
    // The field hidden when the zoom began comes back after zoomView has given the content view
    // its tiles for the final scale.
    zoomView();
    m_webContentView->showInputFieldAfterZoom();
}
