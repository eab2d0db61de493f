#pragma once
#include "foundation/thread/Timer.h"
#include "port/view/FirstLayoutHold.h"

#include <QObject>
#include <QRect>

class CWebView;
class HistoryScrollMemory;
class QWebFrame;
class WebPageVq;
class WholeContentsViewport;

// What the port keeps of a page's main frame view: the thumbnail mode (the
// page shown at its overview zoom), the fit-to-width scale and its timer,
// and the page's geometry (layout width, a viewport spanning the contents).
// Driven by the page: a new main-frame document applies the scale for a new
// page; contents size changes go to the window. Engine thread only.
class FrameViewState : public QObject {
    Q_OBJECT
public:
    // The tab's own page starts in thumbnail mode; the companion does not.
    FrameViewState(CWebView& window, WebPageVq& page, bool companion);
    ~FrameViewState() override;

    WholeContentsViewport& geometry() { return *m_geometry; }
    const WholeContentsViewport& geometry() const { return *m_geometry; }
    WebPageVq& page() const { return m_page; }
    // Large local files of the main frame wait for its new document's first
    // layout at the shell's zoom.
    FirstLayoutHold& firstLayoutHold() { return m_firstLayoutHold; }
    // Where the tab's page stood, kept in its history; none for the companion.
    HistoryScrollMemory* historyScroll() const { return m_historyScroll; }

    bool isThumbnailMode() const { return m_thumbnailMode; }
    // Stores the flag without any other effect.
    void setThumbnailModeFlag(bool on) { m_thumbnailMode = on; }
    void setThumbnailMode(bool on, const QRect& rect = QRect());
    bool fitDone() const { return m_fitDone; }
    float fitScale() const { return m_fitScale; }
    bool isFitTimerActive() const { return m_fitTimer.isActive(); }
    // The visible contents: the layout width and the visible height.
    QRect thumbnailVisibleRect() const;

    void applyScaleForNewPage();
    // How a fit zoom applies: a preview of the picture, a recomputed layout,
    // or a recomputed layout centred on the view.
    enum class FitUpdate { Preview, Recompute, RecomputeCentred };
    void updateFitZoom(FitUpdate how);
    void startFitTimer(double seconds);
    void stopFitTimer() { m_fitTimer.stop(); }
    void repaintAll();
    // The main frame lays out at the desktop width unless its document is
    // one that keeps the screen's (see DesktopLayoutWidth).
    void applyDesktopWidth();

private:
    void fitTimerFired(Timer<FrameViewState>*) { updateFitZoom(FitUpdate::RecomputeCentred); }
    bool leadsToPictureImage() const;

    CWebView& m_window;
    WebPageVq& m_page;
    bool m_companion;
    WholeContentsViewport* m_geometry;
    bool m_thumbnailMode;
    bool m_fitDone = false;
    float m_fitScale = 0;
    bool m_provisional = false;
    // The width the page asks to lay out at beyond the screen's (desktop pages); 0 for none.
    int m_desktopWidth = 0;
    Timer<FrameViewState> m_fitTimer;
    FirstLayoutHold m_firstLayoutHold;
    HistoryScrollMemory* m_historyScroll = nullptr;
};
