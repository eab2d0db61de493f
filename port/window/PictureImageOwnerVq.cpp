/*
 * Answers the picture image's questions about its window by asking the window, its main frame or
 * its frame views at the moment of the call. Values that depend on a page or frame view fall back
 * to an empty size or the origin while there is none. Scrolling through this object changes only
 * the position stored here, which withinContents limits using the contents size and the visible
 * size at the current scale.
 */
#include "port/window/PictureImageOwnerVq.h"

#include "engine/page/WebPageVq.h"
#include "foundation/thread/CoreThreadContext.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "engine/page/WholeContentsViewport.h"
#include "port/view/FrameViewState.h"
#include "port/window/WebViewImage.h"

#include <QWebFrame>
#include <algorithm>
#include <cmath>

bool PictureImageOwnerVq::hasHandler() const
{
    // A closed window counts as having no handler, even if one is still set.
    return m_window.hasHandler() && !m_window.isClosed();
}

bool PictureImageOwnerVq::isActive() const
{
    return m_window.isActive();
}

bool PictureImageOwnerVq::postInvalidate(RectRegion region)
{
    return m_window.postInvalidate(std::move(region));
}

void PictureImageOwnerVq::notifyViewState(int type)
{
    m_window.notifyViewState(type);
}

IPageWaitingAnimation* PictureImageOwnerVq::waitingAnimer()
{
    return m_window.waitingAnimer();
}

bool PictureImageOwnerVq::secondPictureFlag() const
{
    return m_window.secondPictureFlag();
}

bool PictureImageOwnerVq::repaintScrollFlag() const
{
    return m_window.repaintScrollFlag();
}

void PictureImageOwnerVq::setRepaintScrollFlag(bool on)
{
    m_window.setRepaintScrollFlag(on);
}

bool PictureImageOwnerVq::nightTheme() const
{
    return m_window.hookSettings().nightTheme;
}

OnePixelContext* PictureImageOwnerVq::drawingContextHolder() const
{
    return CoreThreadContext::instance().onePixelContext();
}

QRect PictureImageOwnerVq::viewRect() const
{
    return m_window.viewRect();
}

QRect PictureImageOwnerVq::visibleContentsRect() const
{
    // Before the image exists, or while its scale is not positive, 1 is used, which also avoids a
    // division by zero.
    const WebViewImage* image = m_window.pictureImage();
    const float scale = (image && image->scale() > 0) ? image->scale() : 1.0f;
    const QSize view = m_window.viewRect().size();
    // Only the size carries information; the origin is always 0,0. Rounding up counts a partly
    // shown unit as visible: a 480x800 view at scale 1.5 gives 320x534, since 800 / 1.5 is 533.3.
    return QRect(0, 0, int(std::ceil(view.width() / scale)), int(std::ceil(view.height() / scale)));
}

QPoint PictureImageOwnerVq::withinContents(const QPoint& position) const
{
    const QSize contents = contentsSize();
    const QSize visible = visibleContentsRect().size();
    // The lower bound of 0 pins contents smaller than the view to the origin and keeps the range
    // valid, since std::clamp requires low not to exceed high. With contents of 1000x3000 and
    // 320x534 visible, max is (680, 2466), so a request for (700, -5) becomes (680, 0).
    const QPoint max(std::max(0, contents.width() - visible.width()), std::max(0, contents.height() - visible.height()));
    return QPoint(std::clamp(position.x(), 0, max.x()), std::clamp(position.y(), 0, max.y()));
}

QWebPage* PictureImageOwnerVq::page() const
{
    return m_window.page();
}

QWebPage* PictureImageOwnerVq::companionPage() const
{
    return m_window.companionPage();
}

QPoint PictureImageOwnerVq::frameScrollPosition() const
{
    // This is the engine frame's own position; scrollPosition() answers the one stored by
    // scrollTo, and the two can differ.
    return m_window.page() ? m_window.page()->mainFrame()->scrollPosition() : QPoint();
}

QSize PictureImageOwnerVq::contentsSize() const
{
    return m_window.page() ? m_window.page()->mainFrame()->contentsSize() : QSize();
}

bool PictureImageOwnerVq::thumbnailMode() const
{
    return m_window.view().isThumbnailMode();
}

// The frame is the page's layout size; its viewport spans the contents.
QSize PictureImageOwnerVq::frameSize() const
{
    FrameViewState* view = m_window.frameView();
    return view ? view->geometry().layoutSize() : QSize();
}

void PictureImageOwnerVq::setFrameRect(const QRect& rect)
{
    // Only the size is used, as the layout size; the rectangle's position is dropped. Without a
    // frame view the call has no effect.
    if (FrameViewState* view = m_window.frameView())
        view->geometry().setLayoutSize(rect.size());
}

void PictureImageOwnerVq::setCompanionFrameRect(const QRect& rect)
{
    if (FrameViewState* view = m_window.companionFrameView())
        view->geometry().setLayoutSize(rect.size());
}

void PictureImageOwnerVq::setPreview(float factor, int x, int y)
{
    // Only records the transform for previewFactor() and previewOffset(); nothing is repainted
    // from here.
    m_previewFactor = factor;
    m_previewOffset = QPoint(x, y);
}
