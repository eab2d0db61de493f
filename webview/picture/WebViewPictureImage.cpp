/*
 * Collects the rectangles an engine window must paint again and carries out its zooms.
 * Invalidations gather in the dirty region, in view coordinates, until a zero-delay timer or an
 * immediate request runs flush(), which shifts the region by the scroll position and posts it to
 * the window. A preview zoom only hands the window a ratio and an offset, while a reflow zoom lays
 * the page out again and scrolls back to the point zoomed at. Both measure from the base scale,
 * which a preview leaves alone and a reflow replaces. The window's repaint-scroll flag holds back
 * posting while a zoom is half done.
 */
#include "webview/picture/WebViewPictureImage.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/OnePixelContext.h"

#include <QPainter>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>
#include <cmath>
#include <cstdlib>

namespace {

// Rounds outward so that no part of the view is lost: 1001 wide at scale 2 is 500.5, which gives
// 501. The scale must be above 0.
QRect enclosingDivided(int width, int height, float scale)
{
    const QRectF r(0, 0, double(width) / scale, double(height) / scale);
    return r.toAlignedRect();
}

// The element's box in main-document coordinates, or its parent's while it has none.
QRect anchorBox(QWebElement element)
{
    QRect box = element.geometry();
    // Climbs at most to the root element, so the box can still be empty and callers must guard
    // their divisions.
    while (box.isEmpty() && !element.parent().isNull()) {
        element = element.parent();
        box = element.geometry();
    }
    // Each subframe adds its place in its parent less its own scroll. The main frame has no parent
    // and ends the loop, so its scroll is not taken off and the result stays in contents
    // coordinates.
    for (QWebFrame* frame = element.webFrame(); frame && frame->parentFrame(); frame = frame->parentFrame())
        box.translate(frame->geometry().topLeft() - frame->scrollPosition());
    return box;
}

bool isTag(const QWebElement& element, const char* tag)
{
    return element.tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

// Whether a reflow zoom lines the block's left edge up with the view.
bool alignsLeft(QWebElement block, const QRect& box, int visibleWidth)
{
    if (block.isNull())
        return true;
    // An image still loading may change its box when it arrives, so it is no edge to line up with.
    if (isTag(block, "img") && !block.evaluateJavaScript(QStringLiteral("this.complete")).toBool())
        return false;
    if (isTag(block, "html") || isTag(block, "object") || isTag(block, "embed"))
        return false;
    // A block more than twice as wide as the view is refused only when its background does not
    // repeat.
    if (box.width() > 2 * visibleWidth) {
        const QString repeat = block.styleProperty(QStringLiteral("background-repeat"), QWebElement::ComputedStyle);
        if (repeat == QLatin1String("no-repeat"))
            return false;
    }
    const QString position = block.styleProperty(QStringLiteral("position"), QWebElement::ComputedStyle);
    return position != QLatin1String("absolute") && position != QLatin1String("fixed");
}

} // namespace

WebViewPictureImage::WebViewPictureImage(IPictureImageOwner* window)
    : m_window(window)
    , m_flushTimer(std::make_unique<Timer<WebViewPictureImage>>(this, &WebViewPictureImage::flushTimerFired))
{
}

WebViewPictureImage::~WebViewPictureImage()
{
    releaseContext();
    m_flushTimer->stop();
}

// With a 100 by 100 area and a delta of (0, -10), rows 0 to 89 are kept and the strip of rows 90
// to 99 is exposed. No flush is started here; the region waits for the next one.
void WebViewPictureImage::scrollContents(const QPoint& delta, const QRect& scrollRect, const QRect& clipRect)
{
    const QRect shown = RectRegion::intersection(scrollRect, clipRect);
    const int dx = delta.x(), dy = delta.y();
    const QRect kept(shown.x() + std::max(dx, 0), shown.y() + std::max(dy, 0), shown.width() - std::abs(dx),
                     shown.height() - std::abs(dy));
    RectRegion exposed(shown);
    exposed.subtract(kept);
    // Older dirty rectangles move along with the pixels they describe. The exposed strip is
    // already in the new position, so it joins only after the move.
    m_dirty.translate(dx, dy);
    m_dirty.unite(exposed);
}

void WebViewPictureImage::invalidate(const QRect& rect, Flush when)
{
    invalidateNotice(rect, when, RectRegion::kUnknownPaint);
}

void WebViewPictureImage::invalidateNotice(const QRect& rect, Flush when, uint64_t raisedBeforePaint)
{
    m_dirty.addRaisedBeforePaint(rect, raisedBeforePaint);
    // The timer is stopped first, so the same pass does not flush a second time.
    if (when == Flush::Now) {
        m_flushTimer->stop();
        flush(true);
        return;
    }
    // One flush per run-loop pass, however many invalidations come before it.
    if (!m_flushTimer->isActive())
        m_flushTimer->startOneShot(0);
}

// Borrows the holder's image without owning it, which is why releaseContext() only forgets the
// pointer. False means there is no window, holder or image to draw on.
bool WebViewPictureImage::ensureContext()
{
    if (!m_context) {
        OnePixelContext* holder = m_window ? m_window->drawingContextHolder() : nullptr;
        if (!holder || !holder->context())
            return false;
        m_context = holder->context();
    }
    return true;
}

bool WebViewPictureImage::releaseContext()
{
    m_context = nullptr;
    return true;
}

void WebViewPictureImage::clearDirty()
{
    m_dirty.clear();
    m_second.clear();
}

void WebViewPictureImage::invalidateViewRect(const QRect& rect, bool coverTest)
{
    QRect converted = rect;
    if (m_scale != 1.0f && m_scale > 0) {
        // Rounds each value to the nearest: at scale 1.5, 100 becomes 67.
        const auto round = [&](int v) { return int(std::lround(double(v) / m_scale)); };
        converted = QRect(round(rect.x()), round(rect.y()), round(rect.width()), round(rect.height()));
    }
    // With coverTest set, an empty dirty region also counts as covered, because the loop then
    // finds nothing to refuse.
    bool covers = coverTest;
    for (int i = 0; covers && i < m_dirty.count(); ++i)
        covers = RectRegion::holds(converted, m_dirty.rectAt(i));
    if (covers && m_window) {
        // With this flag off, flush() stops before it posts, so the rectangle is only added to the
        // region and goes out with a later flush.
        m_window->setRepaintScrollFlag(false);
        invalidate(converted, Flush::Now);
        m_window->setRepaintScrollFlag(true);
        return;
    }
    invalidate(converted, Flush::Now);
}

void WebViewPictureImage::flushIfPending()
{
    // Without a running timer nothing is flushed, even if rectangles were kept from an earlier
    // flush that could not post.
    if (!m_flushTimer->isActive())
        return;
    flush(false);
    m_flushTimer->stop();
}

void WebViewPictureImage::flush(bool)
{
    // With nobody to receive the region it is dropped. The later exits keep it instead: an
    // inactive window and a cleared repaint-scroll flag both leave the rectangles for another
    // flush.
    if (!m_window || !m_window->hasHandler()) {
        clearDirty();
        return;
    }
    if (!m_window->isActive())
        return; // kept for a later flush
    if (IPageWaitingAnimation* animation = m_window->waitingAnimer(); animation && animation->isAnimating()) {
        clearBackground();
        if (m_context) {
            QPainter painter(m_context);
            animation->draw(painter);
        }
    }
    if (!m_window->secondPictureFlag() || !m_window->repaintScrollFlag())
        return;
    const QPoint scroll = m_window->frameScrollPosition();
    // The rectangles are relative to the view, and adding the scroll position makes them contents
    // coordinates. The region must be cleared after posting, or the next flush would shift it
    // twice.
    m_dirty.translate(scroll.x(), scroll.y());
    m_window->postInvalidate(m_dirty);
    m_dirty.clear();
}

void WebViewPictureImage::clearBackground()
{
    if (!ensureContext())
        return;
    const auto [width, height] = CoreThreadContext::instance().screenSize();
    // This painter ends with the method, which lets flush() open its own on the same image; an
    // image takes one painter at a time.
    QPainter painter(m_context);
    const QColor colour = m_window && m_window->nightTheme() ? QColor::fromRgba(0xFF0B0C10u) : QColor(Qt::white);
    painter.fillRect(QRect(0, 0, width, height), colour);
}

bool WebViewPictureImage::resetPreview()
{
    m_previewX = m_previewY = 0;
    if (m_window)
        m_window->setPreview(1.0f, 0, 0);
    return true;
}

void WebViewPictureImage::viewRectWillChange(const QRect& rect)
{
    if (!m_window)
        return;
    const QRect current = m_window->viewRect();
    // Only growth goes on from here, and one direction is enough: 800 by 600 to 700 by 650 counts
    // because of the height.
    if (rect.width() <= current.width() && rect.height() <= current.height())
        return;
    OnePixelContext* holder = m_window->drawingContextHolder();
    const auto [width, height] = CoreThreadContext::instance().screenSize();
    if (!holder || width == 0 || height == 0)
        return;
    if (holder->isSameSize(width, height))
        releaseContext(); // made again on next use
}

void WebViewPictureImage::relayoutForViewRect(const QRect& rect)
{
    if (!m_window || !m_window->page())
        return;
    // Before the first scale the view is taken at 1.
    const QRect layout = enclosingDivided(rect.width(), rect.height(), m_scale > 0 ? m_scale : 1.0f);
    // All four conditions are needed for the thumbnail layout; a contents or frame width of 600
    // still takes the ordinary resize.
    if (m_window->thumbnailMode() && m_window->widthLocked() && m_window->contentsSize().width() >= 601
        && m_window->frameSize().width() >= 601) {
        m_window->relayoutThumbnail();
    } else {
        // The flag tells the window that the frame change between these two calls is a resize made
        // from here.
        m_window->setResizingFlag(true);
        m_window->setFrameRect(layout);
        m_window->setResizingFlag(false);
    }
    clearBackground();
    // The rectangle starts at 0,0 and not at the scroll position, because flush() adds the scroll
    // itself.
    invalidate(QRect(QPoint(0, 0), m_window->visibleContentsRect().size()), Flush::Now);
    if (m_window->companionPage())
        m_window->setCompanionFrameRect(layout);
}

// A locked width leaves every scale and size as it was unless the options override it. The scale
// divides the view size, so it must be above 0.
void WebViewPictureImage::setScale(const QSize& viewSize, float scale, const ScaleOptions& options)
{
    if (!options.evenWhenWidthLocked && m_window && m_window->widthLocked())
        return;
    m_scale = scale;
    if (options.alsoBaseScale)
        m_baseScale = scale;
    // Adding 0.5 before the cut rounds to the nearest: a height of 1000 at scale 1.5 is 666.67 and
    // becomes 667.
    m_logicalHeight = int(double(float(viewSize.height()) / scale) + 0.5);
    m_logicalWidth = int(double(float(viewSize.width()) / scale) + 0.5);
}

// Returns the shift to add to the position. With contents 1000 and a view of 800, position -30
// gives 30 and ends at 0, while 300 gives -100 and ends at 200, the last place that fits. With
// contents 600 the view is wider, so position 10 gives -110 and ends at -100, with 100 spare on
// either side.
int WebViewPictureImage::keepInside(int position, int contents, int scaledView)
{
    const int room = contents - scaledView - position;
    if (position < 0)
        return contents - scaledView >= 0 ? -position : (room - position) / 2;
    if (room >= 0)
        return 0;
    return contents - scaledView >= 0 ? room : (room - position) / 2;
}

// Animates half the distance, limited to a fifth of the view, and skips moves whose half is under
// a twentieth. At width 1000 from 0, target 300 jumps to 150 and glides on; target 900 jumps to
// 700, as 450 is cut to 200; target 80 goes directly, as 40 is below 50. Only x is animated, since
// the jump already has the target's y.
WebViewPictureImage::ScrollStep WebViewPictureImage::reflowScrollStep(int start, const QPoint& target, int visibleWidth, bool widthLocked)
{
    ScrollStep step;
    if (widthLocked)
        return step;
    const int most = int(visibleWidth * 0.2);
    const int least = int(visibleWidth * 0.05);
    int d = int((target.x() - start) * 0.5);
    if (d == 0 || std::abs(d) < least)
        return step;
    if (std::abs(d) > most)
        d = d > 0 ? most : -most;
    // In a view under 5 wide the limit is 0 and cuts d to 0, so nothing is left to animate.
    step.animate = d != 0;
    step.jump = QPoint(target.x() - d, target.y());
    return step;
}

bool WebViewPictureImage::zoom(float scale, bool preview, bool reflow, const QPoint& point)
{
    // The one guard for both kinds of zoom: they use the window and page unchecked, and the scale
    // is divided by, at once in a preview or later as the base scale.
    if (!m_window || !m_window->page() || scale <= 0)
        return false;
    return preview ? previewZoom(scale, point) : reflowZoom(scale, reflow, point);
}

bool WebViewPictureImage::previewZoom(float s, const QPoint& point)
{
    const QRect view = m_window->viewRect();
    const double W = view.width(), H = view.height();
    const QRect visible(QPoint(0, 0), m_window->visibleContentsRect().size());
    const float b = m_baseScale;
    const double fx = W != 0 ? point.x() / W : 0;
    const double fy = H != 0 ? point.y() / H : 0;
    // Keeps the contents under the point in place. In a view 1000 wide, going from base 1 to 2 at
    // x 500 gives 0.5 * (1000 - 500) = 250, so the smaller visible part begins 250 further right.
    int dx = int(fx * (W / b - W / s));
    int dy = int(fy * (H / b - H / s));
    const float ratio = b / s;
    // Zooming out shows more than the frame did, so the view may pass the contents' edges and is
    // pushed back or centred on each axis.
    if (b > s) {
        const QSize contents = m_window->contentsSize();
        const QSize frame = m_window->frameSize();
        const QPoint scroll = m_window->scrollPosition();
        dx += keepInside(scroll.x() + dx, contents.width(), int(lroundf(frame.width() * ratio)));
        dy += keepInside(scroll.y() + dy, contents.height(), int(lroundf(frame.height() * ratio)));
    }
    // The base scale is not touched, so the next preview is again measured from the last layout
    // and not from this one.
    m_previewX = dx;
    m_previewY = dy;
    m_window->setPreview(ratio, dx, dy);
    clearBackground();
    invalidate(visible, Flush::Now);
    return true;
}

bool WebViewPictureImage::reflowZoom(float s, bool reflow, const QPoint& point)
{
    QWebFrame* frame = m_window->page()->mainFrame();
    const QRect visible(QPoint(0, 0), m_window->visibleContentsRect().size());
    const float b = m_baseScale;
    const bool keptRepaintScroll = m_window->repaintScrollFlag();
    const bool keptResizing = m_window->resizingFlag();
    // A point of exactly (0, 0) counts as no point: the page is then laid out without looking for
    // an anchor or scrolling to one.
    const bool anchored = !point.isNull();

    QPoint c;
    int leftLimit = 0;
    QWebElement node;
    bool movedUp = false;
    double fx = 0, fy = 0;
    if (anchored) {
        const QPoint scroll = m_window->scrollPosition();
        c = QPoint(scroll.x() + int(point.x() / b), scroll.y() + int(point.y() / b));
        // The scroll x that would centre the point in the old view, not below 0: a point at 700 in
        // a view 400 wide gives 500.
        leftLimit = std::max(0, c.x() - visible.width() / 2);
        node = frame->hitTestContent(c).element();
        if (node.isNull())
            node = frame->documentElement();
        // Image map parts are replaced by an ancestor, and movedUp then keeps the view from lining
        // up with that ancestor's left edge.
        while (!node.isNull() && (isTag(node, "area") || isTag(node, "map"))) {
            node = node.parent();
            movedUp = true;
        }
        if (!node.isNull()) {
            const QRect box = anchorBox(node);
            // The point is remembered as a fraction of the element's box, because the layout may
            // change both its place and its size.
            fx = box.width() > 0 ? double(c.x() - box.x()) / box.width() : 0;
            fy = box.height() > 0 ? double(c.y() - box.y()) / box.height() : 0;
        }
        // Held until the scrolling is over, so that no flush posts the positions in between. Both
        // flags get their earlier values back at the end.
        m_window->setResizingFlag(true);
        m_window->setRepaintScrollFlag(false);
    }

    m_previewX = m_previewY = 0;
    m_baseScale = s;
    m_window->setPreview(1.0f, 0, 0);
    const bool widthLock = m_window->widthLocked();

    m_window->setFrameRect(visible);
    if (m_window->companionPage())
        m_window->setCompanionFrameRect(visible);
    m_window->layout(reflow);

    if (anchored) {
        const QRect now = m_window->visibleContentsRect();
        const int VW = now.width(), VH = now.height();
        QPoint target = c;
        if (!node.isNull()) {
            // Measured again, since the layout has moved the element. With the box at 200, 400
            // wide, fraction 0.25 and a view 400 wide, the scroll x becomes 200 + 100 - 200 = 100.
            QRect box = anchorBox(node);
            m_window->scrollTo(QPoint(int(box.x() + box.width() * fx - VW / 2.0), int(box.y() + box.height() * fy - VH / 2.0)));
            // Read back from the window, so the target is the position it really took.
            target = m_window->scrollPosition();
            QWebElement block = node;
            // Climbs from a small piece, such as a word, to a block at least half the view wide
            // and 20 high, whose left edge is worth lining up with.
            while (!block.parent().isNull() && (box.width() < VW / 2 || box.height() < 20)) {
                block = block.parent();
                box = anchorBox(block);
            }
            if (!movedUp && alignsLeft(block, box, VW))
                target.setX(box.x() - 6);
        }
        int start = m_window->scrollPosition().x();
        // When the current position and the old centred one lie on opposite sides of the target,
        // the glide starts from the old side. With start 500, target 400 and limit 300 in a view
        // 400 wide, it jumps to 350 and moves right.
        if ((start - target.x() > 0 && leftLimit - target.x() < 0) || (start - target.x() < 0 && leftLimit - target.x() > 0))
            start = leftLimit;
        const ScrollStep step = reflowScrollStep(start, target, VW, widthLock);
        if (step.animate) {
            m_window->scrollTo(step.jump);
            m_window->animateScroll(step.jump, target);
        } else {
            m_window->scrollTo(target);
        }
        // Restored before the last invalidation, which otherwise could not post the finished view.
        m_window->setRepaintScrollFlag(keptRepaintScroll);
        m_window->setResizingFlag(keptResizing);
    }
    invalidate(visible, Flush::Now);
    return true;
}
