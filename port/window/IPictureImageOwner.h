#pragma once
#include "port/RectRegion.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class IPageWaitingAnimation;
class OnePixelContext;
class QWebPage;
class RectRegion;

// The engine window as its picture image and waiting animation see it: the
// window state and frame-view operations they read and drive. The engine
// window's PictureImageOwnerVq implements it. Engine thread only.
class IPictureImageOwner {
public:
    virtual ~IPictureImageOwner() = default;

    // The tab's wrapper is still there.
    virtual bool hasHandler() const = 0;
    virtual bool isActive() const = 0;
    // Window command 2 with a copy of the region (the window's postInvalidate).
    // True when posted.
    virtual bool postInvalidate(RectRegion region) = 0;
    // Window command of a view state (6 posts 69).
    virtual void notifyViewState(int type) = 0;
    // The waiting animation, made on first use.
    virtual IPageWaitingAnimation* waitingAnimer() = 0;
    // Picture flags: while the second flag is 0 a flush posts nothing, and
    // while the repaint-scroll flag is 0 neither.
    virtual bool secondPictureFlag() const = 0;
    virtual bool repaintScrollFlag() const = 0;
    virtual void setRepaintScrollFlag(bool on) = 0;
    virtual bool nightTheme() const = 0;
    // The window's drawing-context holder (the core context's one-pixel context), or null.
    virtual OnePixelContext* drawingContextHolder() const = 0;

    // View geometry, in view units.
    virtual QRect viewRect() const = 0;
    // The view size in contents units, rounded up, at the origin.
    virtual QRect visibleContentsRect() const = 0;

    // The page (null before the window made it) and its companion (may be null).
    virtual QWebPage* page() const = 0;
    virtual QWebPage* companionPage() const = 0;

    // The frame view. The engine frame never scrolls under the whole-contents
    // viewport: its own scroll position is what a flush translates by.
    virtual QPoint frameScrollPosition() const = 0;
    // The page's scroll position as the shell shows it, and moving it
    // within the contents, as a frame view does (the animated form ends at
    // `to`).
    virtual QPoint scrollPosition() const = 0;
    virtual void scrollTo(const QPoint& position) = 0;
    virtual void animateScroll(const QPoint& from, const QPoint& to) = 0;
    virtual QSize contentsSize() const = 0;
    virtual QSize frameSize() const = 0;
    virtual bool widthLocked() const = 0;
    virtual bool thumbnailMode() const = 0;
    virtual bool resizingFlag() const = 0;
    virtual void setResizingFlag(bool on) = 0;
    // Lays the page out for a frame rectangle (contents units).
    virtual void setFrameRect(const QRect& rect) = 0;
    virtual void setCompanionFrameRect(const QRect& rect) = 0;
    // The thumbnail-mode relayout of the frame view.
    virtual void relayoutThumbnail() = 0;
    // Lays the document out now; `full` marks the whole tree with its preferred widths.
    virtual void layout(bool full) = 0;
    // The page's preview transform, applied when painting.
    virtual void setPreview(float factor, int x, int y) = 0;
};
