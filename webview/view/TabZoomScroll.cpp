#include "webview/view/TabZoomScroll.h"

#include "webview/view/TabInput.h"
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

TabZoomScroll::TabZoomScroll(VqWebView& tab)
    : m_tab(tab)
{
}

VqWebScrollView* TabZoomScroll::scrollView() const { return m_tab.scrollView(); }
VqWebContentView* TabZoomScroll::contentView() const { return m_tab.contentView(); }
WebViewWrapper* TabZoomScroll::wrapper() const { return m_tab.wrapper(); }
VqWebViewWebCoreCaller* TabZoomScroll::caller() const { return m_tab.webCoreCaller(); }

double TabZoomScroll::getCurrentScale() const
{
    return scrollView()->zoomScale();
}

ui::Point TabZoomScroll::coreToViewPoint(ui::Point point) const
{
    const double z = scrollView()->zoomScale();
    return ui::Point(point.x() * z, point.y() * z);
}

ui::Point TabZoomScroll::viewToCorePoint(ui::Point point) const
{
    const double z = scrollView()->zoomScale();
    return ui::Point(point.x() / z, point.y() / z);
}

ui::Rect TabZoomScroll::visibleRect() const
{
    return contentView()->convertRectFromView(scrollView()->bounds(), scrollView());
}

void TabZoomScroll::setScrollPosition(ui::Point viewPoint)
{
    const ui::Point core = viewToCorePoint(viewPoint);
    m_toldOffset = QPoint(int(std::trunc(core.x())), int(std::trunc(core.y())));
    caller()->performSetScrollPosition(*m_toldOffset);
}

void TabZoomScroll::setWebViewFrame()
{
    VqWebViewZoomParam param;
    param.scale = float(scrollView()->zoomScale());
    param.frameRect = visibleRect();
    caller()->performSetWebViewFrame(param);
    contentView()->resetTileSize(*scrollView());
    contentView()->scrollViewDidEndZooming(*scrollView(), scrollView()->zoomScale());
}

void TabZoomScroll::zoomView()
{
    const QRectF visible = visibleRect();
    const ui::Point offset = viewToCorePoint(scrollView()->contentOffset());
    const double dw = std::trunc(visible.width() - m_lastCoreFrameRect.width());
    const double dh = std::trunc(visible.height() - m_lastCoreFrameRect.height());
    if (!(std::fabs(dw) <= kFrameHysteresis && std::fabs(dh) <= kFrameHysteresis))
        m_lastCoreFrameRect = visible;
    VqWebViewZoomParam param;
    param.scale = float(scrollView()->zoomScale());
    param.frameRect = m_lastCoreFrameRect;
    param.offset = QPoint(int(std::trunc(offset.x())), int(std::trunc(offset.y())));
    m_toldOffset = param.offset;
    param.thumbnail = scrollView()->zoomScale() == scrollView()->minimumZoomScale();
    caller()->performZoomView(param);
    contentView()->resetTileSize(*scrollView());
    contentView()->scrollViewDidEndZooming(*scrollView(), scrollView()->zoomScale());
}

// Sets the content view's bounds (engine units), recentres it and gives the
// scroll view its zoomed size.
void TabZoomScroll::setContentGeometry(double width, double height)
{
    contentView()->setContentBounds(ui::Rect(0, 0, width, height));
    const ui::Rect frame = contentView()->frame();
    contentView()->setCenter(ui::Point(frame.width() / 2, frame.height() / 2));
    scrollView()->setContentSize(contentView()->frame().size());
}

void TabZoomScroll::clearContents()
{
    // A new page: where the engine puts it is news, whatever was told before.
    m_toldOffset.reset();
    contentView()->clearScene();
    if (scrollView()->zoomScale() < 1.0)
        scrollView()->setZoomScale(1.0);
    contentView()->setContentBounds(scrollView()->bounds().translated(-scrollView()->bounds().topLeft()));
    const ui::Rect frame = contentView()->frame();
    contentView()->setCenter(ui::Point(frame.width() / 2, frame.height() / 2));
    scrollView()->setContentOffset(ui::Point(0, 0));
    scrollView()->setContentSize(contentView()->frame().size());
    scrollView()->setMinimumZoomScale(1.0);
    scrollView()->setZoomScale(1.0);
    contentView()->resetTileSize(*scrollView());
    // From a zoomed page whose top was shown the offset does not move, so no
    // scroll tells the tiles of the new zoom: they would keep tiling at the old.
    contentView()->scrollViewDidEndZooming(*scrollView(), scrollView()->zoomScale());
}

void TabZoomScroll::onContentSizeChanged(ui::Size size, ui::Point offset)
{
    const uint64_t notice = ++m_sizeNotices;
    double w = size.width();
    double h = size.height();
    if (w == 0 || h == 0) {
        clearContents();
        return;
    }
    if (w < 50 && h < 50)
        return;
    // The question waits for the engine and serves the main loop meanwhile:
    // a newer notice handled in that wait has applied its size and zoom,
    // which this older one must not undo.
    const WebViewWrapper::ZoomState state = wrapper()->zoomState();
    const bool thumbnail = state.thumbnailMode;
    const bool local = state.onLocalPage;
    if (notice != m_sizeNotices)
        return;
    if (!state.answered) {
        // Not knowing whether the page is fitted or locked is no answer:
        // the whole step is done again, size first, once the engine is free.
        wrapper()->askContentSizeWhenTheEngineIsFree();
        return;
    }
    const double W = scrollView()->bounds().width();
    const double H = scrollView()->bounds().height();
    const double z = scrollView()->zoomScale();
    if (z * w < W)
        w = W / z;
    if (z * h < H)
        h = H / z;
    if (thumbnail && std::fabs(w - contentView()->bounds().width()) < 10)
        w = contentView()->bounds().width();
    double f = W / w;
    if (thumbnail && f * h < H)
        h = H / f;
    setContentGeometry(w, h);
    f = std::max(f, 0.5);
    if (thumbnail || f < scrollView()->minimumZoomScale() || !m_tab.isNewPage())
        scrollView()->setMinimumZoomScale(f);
    scrollView()->setMaximumZoomScale(local ? f : kMaximumZoom);
    const bool zooms = (thumbnail || local) && scrollView()->zoomScale() != f;
    if (zooms)
        scrollView()->setZoomScale(f);
    contentView()->resetTileSize(*scrollView());
    // The engine's offset is the shell's own as last told (where a drag
    // began, before a zoom or a shift of the shell's own) unless the engine
    // moved the page itself (an anchor, a script): only that news moves the
    // view, and before the zoom below tells the engine the view's offset,
    // which would put the engine back where the view stood.
    const QPoint engineOffset(int(std::trunc(offset.x())), int(std::trunc(offset.y())));
    if (engineOffset != m_toldOffset && !scrollView()->isDragging() && !scrollView()->isDecelerating()) {
        didScroll(offset);
        m_toldOffset = engineOffset; // the view follows: both agree on it now
    }
    if (zooms)
        zoomView();
}

void TabZoomScroll::updateZoomScale(double s)
{
    const bool local = wrapper()->isInHomePage();
    if (local)
        s = 1.0;
    else if (m_tab.isNewPage())
        return;
    const double z = scrollView()->zoomScale();
    if (z == s)
        return;
    if (s < z) {
        const double W = scrollView()->bounds().width();
        const double H = scrollView()->bounds().height();
        double cw = contentView()->bounds().width();
        double ch = contentView()->bounds().height();
        if (W > s * cw)
            cw = W / s;
        if (H > s * ch)
            ch = H / s;
        setContentGeometry(cw, ch);
    }
    if (local) {
        scrollView()->setMinimumZoomScale(s);
        scrollView()->setMaximumZoomScale(s);
    } else if (s < scrollView()->minimumZoomScale()) {
        scrollView()->setMinimumZoomScale(s);
    }
    scrollView()->setZoomScale(s);
    setWebViewFrame();
}

void TabZoomScroll::frameChanged(const ui::Rect& frame)
{
    if (frame.width() <= 0 || frame.height() <= 0 || !contentView() || !wrapper())
        return;
    const double W = m_tab.bounds().width();
    const double H = m_tab.bounds().height();
    const bool local = wrapper()->isInHomePage();
    double c = contentView()->bounds().width();
    if (c < W || local)
        c = W;
    const double f = W / c;
    const double z = scrollView()->zoomScale();
    const double m = scrollView()->minimumZoomScale();
    scrollView()->setMinimumZoomScale(f);
    scrollView()->setMaximumZoomScale(local ? f : kMaximumZoom);
    const double zNew = f * (z / m);
    double ch = contentView()->bounds().height();
    if (zNew * ch < H)
        ch = H / zNew;
    const ui::Point before = scrollView()->contentOffset();
    setContentGeometry(c, ch);
    scrollView()->setZoomScale(zNew);
    if (before != ui::Point(0, 0))
        setScrollPosition(scrollView()->contentOffset());
    else
        scrollView()->setContentOffset(ui::Point(0, 0));
    wrapper()->storeViewFrame(int(W), int(H));
    setWebViewFrame();
}

void TabZoomScroll::didScroll(ui::Point enginePoint)
{
    ui::Point q = coreToViewPoint(enginePoint);
    const ui::Size content = scrollView()->contentSize();
    const ui::Size size = scrollView()->bounds().size();
    const double x = std::min(std::max(q.x(), 0.0), std::max(content.width() - size.width(), 0.0));
    const double y = std::min(std::max(q.y(), 0.0), std::max(content.height() - size.height(), 0.0));
    scrollView()->setContentOffset(ui::Point(x, y));
}

void TabZoomScroll::zoomAndAutoAlignByCore(const ui::Rect& rect)
{
    if (scrollView()->zoomScale() != scrollView()->minimumZoomScale())
        scrollView()->setZoomScale(scrollView()->minimumZoomScale(), true);
    else
        scrollView()->zoomToRect(rect, true);
}

void TabZoomScroll::pageDown()
{
    const double F = m_tab.frame().height();
    const double C = scrollView()->contentSize().height();
    const ui::Point offset = scrollView()->contentOffset();
    const double y = std::min(offset.y() + 0.97 * F, C - F);
    scrollView()->setContentOffset(ui::Point(offset.x(), y), true);
    setScrollPosition(ui::Point(offset.x(), y));
}

void TabZoomScroll::pageUp()
{
    const double F = m_tab.frame().height();
    const ui::Point offset = scrollView()->contentOffset();
    const double y = std::max(offset.y() - 0.97 * F, 0.0);
    scrollView()->setContentOffset(ui::Point(offset.x(), y), true);
    setScrollPosition(ui::Point(offset.x(), y));
}

ui::View* TabZoomScroll::viewForZoomingInScrollView(ui::ScrollView&)
{
    return contentView();
}

void TabZoomScroll::scrollViewDidScroll(ui::ScrollView& view)
{
    contentView()->scrollViewDidScroll(view);
}

void TabZoomScroll::scrollViewWillBeginDragging(ui::ScrollView&)
{
    setScrolling(true);
    m_tab.gesture()->setTouchCancelled(true);
    m_tab.input().handleSingleTouch(ui::TouchPhase::Cancelled, ui::Point(0, 0), 0);
}

void TabZoomScroll::scrollViewDidEndDragging(ui::ScrollView& view, bool willDecelerate)
{
    if (willDecelerate)
        return;
    setScrolling(false);
    setScrollPosition(view.contentOffset());
}

void TabZoomScroll::scrollViewWillBeginDecelerating(ui::ScrollView&)
{
    setScrolling(true);
}

void TabZoomScroll::scrollViewDidEndDecelerating(ui::ScrollView& view)
{
    setScrolling(false);
    setScrollPosition(view.contentOffset());
}

void TabZoomScroll::scrollViewWillBeginZooming(ui::ScrollView&, ui::View*)
{
    contentView()->hideInputFieldForZoom();
}

void TabZoomScroll::scrollViewDidEndZooming(ui::ScrollView&, ui::View*, double)
{
    zoomView();
    contentView()->showInputFieldAfterZoom();
}
