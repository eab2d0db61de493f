#pragma once
#include "foundation/thread/EngineEvents.h"
#include "port/view/ContentSizeNotice.h"
#include "port/view/PaintStamps.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class CWebView;
class QPainter;
class QWebFrame;
class WebPageVq;

// The engine window's frame view: geometry and zoom, the viewport's scales,
// painting and repaints, scrolling, touches and keys, and the focused
// field's rectangle. Its state lives in the window's view state
// (WindowViewState); the zoom is its own. Engine thread.
class WindowView {
public:
    explicit WindowView(CWebView& window)
        : m_window(window)
        , m_sizeNotice(window)
    {
    }
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;

    // Gives a new page (the tab's, or its companion) its frame view state,
    // chrome client, scroller and script bridges.
    void attach(WebPageVq& page, bool companion);

    // Engine commands.
    void handleKeyEvent(const EngineKeyEvent& record);          // 5
    void handleTouchEvent(const EngineEventRecord& record);     // 6
    void passToCompanionFrameView(int value);                   // 15
    void setViewRect(const QRect& rect);                        // 17
    bool renderPicture(const QRect& rect, bool synchronous);    // 18
    void resetViewPosition(bool toTop);                         // 19
    bool zoomStep(int step);                                    // 21: 1 in, 2 out, 0 default
    // 22. Answers false when the page's scale is fixed or the zoom does not apply.
    bool setZoom(float zoom, bool flag = false, const QPoint& anchor = QPoint(), QPoint* out = nullptr);
    bool zoomIn();
    bool zoomOut();
    bool resetZoom();
    void replaceFocusedText(const QString& text);               // 56
    void clearFocus();                                          // 67
    void reevaluateSelection();                                 // 68
    void updateFrameViewRects();                                // 81
    void scrollToPoint(const QPoint& viewDelta);                // 93
    void focusFirstElement();                                   // 94
    void computeInputRect(bool compute, int code);              // 115
    // Direct calls of the shell (performed on the engine thread).
    void setFrameAndZoom(const QRect& frame, float zoom);
    void rememberZoomForHost(float zoom);
    void setZoomingFlag(bool thumbnail);
    void setScrollPosition(const QPoint& position);
    // Paints a rectangle of the page (contents coordinates) into the painter,
    // whose transform carries the picture scale and the tile's origin.
    // Answers the paint's number (0: nothing painted).
    uint64_t paint(QPainter& painter, const QRect& rect);
    // For an engine repaint notice delivered now (see PaintStamps).
    uint64_t noticeRaisedBefore() const { return m_paints.noticeRaisedBefore(); }
    struct ContentsSizeAndOffset {
        int width = 0;
        int height = 0;
        int scrollX = 0;
        int scrollY = 0;
    };
    ContentsSizeAndOffset contentsSizeAndOffset() const;
    QRect inputRect();
    QRect visibleContentRect() const;
    bool isThumbnailMode() const;
    float zoom() const { return m_zoom; }

    // From the page: chrome client, frame view, viewport.
    // How a repaint is asked for: only `immediate` changes what happens here.
    struct RepaintOptions {
        bool contentChanged = true;
        bool immediate = false;
        bool repaintContentOnly = false;
        // An engine notice: raised before the end of this paint (0: not one).
        uint64_t raisedBeforePaint = 0;
    };
    void invalidateRect(const QRect& rect, const RepaintOptions& options);
    void invalidateRect(const QRect& rect) { invalidateRect(rect, RepaintOptions()); }
    void scrollRect(int dx, int dy, const QRect& scrollRect, const QRect& clipRect);
    void contentsSizeChanged(QWebFrame* frame, const QSize& size);
    void didCommitNewPage();
    void setViewportScales(float minimum, float maximum, float initial);
    void clearViewportScales();
    void resetScaleForNewPage(bool useGivenScale, bool resizeViews, float scale);
    // The frame view's zoom: its own scale or the window's, and the picture
    // image's preview and reflow.
    struct FrameViewZoom {
        bool useGivenScale = false;
        bool preview = false;
        bool reflow = false;
    };
    void zoomFromFrameView(const FrameViewZoom& how, const QPoint& anchor, float scale);
    void setStatusText(const QString& text);
    bool dispatchTouchEvent(int type, const QPoint& point);
    // Whether the page listens to touch events; a change forgets a consumed touch move.
    void needTouchEvents(bool listening);
    // A script moved the page (scrollTo, scrollBy, an in-page anchor).
    void scriptScrollTo(const QPoint& position);
    // A loaded document whose address names an anchor is shown there.
    void showAnchor();

private:
    void zoomToBlock(const QPoint& viewPoint);
    bool isPlainDocument() const;

    CWebView& m_window;
    float m_zoom = 1.0f;
    PaintStamps m_paints;
    ContentSizeNotice m_sizeNotice;
};
