#pragma once
#include "port/window/IPictureImageOwner.h"

class CWebView;

// The engine window as its picture image and waiting animation see it. The
// window state comes from the window; the frame-view state (flags, the
// shell's scroll position, the preview transform) is kept here until the
// frame view takes it over. Engine thread only.
class PictureImageOwnerVq : public IPictureImageOwner {
public:
    explicit PictureImageOwnerVq(CWebView& window)
        : m_window(window)
    {
    }

    bool hasHandler() const override;
    bool isActive() const override;
    bool postInvalidate(RectRegion region) override;
    void notifyViewState(int type) override;
    IPageWaitingAnimation* waitingAnimer() override;
    bool secondPictureFlag() const override;
    bool repaintScrollFlag() const override;
    void setRepaintScrollFlag(bool on) override;
    bool nightTheme() const override;
    OnePixelContext* drawingContextHolder() const override;
    QRect viewRect() const override;
    QRect visibleContentsRect() const override;
    QWebPage* page() const override;
    QWebPage* companionPage() const override;
    QPoint frameScrollPosition() const override;
    QPoint scrollPosition() const override { return m_scrollPosition; }
    // Kept within the contents, as a frame view keeps its own: from the
    // origin to the contents less the visible rectangle.
    void scrollTo(const QPoint& position) override { m_scrollPosition = withinContents(position); }
    void animateScroll(const QPoint&, const QPoint& to) override { m_scrollPosition = withinContents(to); }
    QSize contentsSize() const override;
    QSize frameSize() const override;
    bool widthLocked() const override { return m_widthLocked; }
    bool thumbnailMode() const override;
    bool resizingFlag() const override { return m_resizing; }
    void setResizingFlag(bool on) override { m_resizing = on; }
    void setFrameRect(const QRect& rect) override;
    void setCompanionFrameRect(const QRect& rect) override;
    void relayoutThumbnail() override { }
    void layout(bool) override { }
    void setPreview(float factor, int x, int y) override;

    float previewFactor() const { return m_previewFactor; }
    QPoint previewOffset() const { return m_previewOffset; }

private:
    QPoint withinContents(const QPoint& position) const;

    CWebView& m_window;
    QPoint m_scrollPosition;
    bool m_widthLocked = false;
    bool m_resizing = false;
    float m_previewFactor = 1.0f;
    QPoint m_previewOffset;
};
