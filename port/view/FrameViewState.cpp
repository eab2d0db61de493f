#include "port/view/FrameViewState.h"

#include "engine/page/WebPageVq.h"
#include "engine/page/WholeContentsViewport.h"
#include "port/view/DesktopLayoutWidth.h"
#include "port/view/HistoryScrollMemory.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "port/window/PictureImageOwnerVq.h"

#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

FrameViewState::FrameViewState(CWebView& window, WebPageVq& page, bool companion)
    : QObject(&page)
    , m_window(window)
    , m_page(page)
    , m_companion(companion)
    , m_geometry(new WholeContentsViewport(page))
    , m_thumbnailMode(!companion)
    , m_fitTimer(this, &FrameViewState::fitTimerFired)
{
    FirstLayoutHold::registerWaits();
    if (!companion)
        m_historyScroll = new HistoryScrollMemory(window, page);
    QWebFrame* main = page.mainFrame();
    // A new document always shows a provisional load before its address;
    // a move inside the document shows only the address.
    connect(main, &QWebFrame::provisionalLoad, this, [this] { m_provisional = true; });
    connect(main, &QWebFrame::urlChanged, this, [this] {
        if (!m_provisional) {
            // A move inside the document. With scripts on, the page's own
            // listener shows the anchor (a history push does not scroll);
            // without scripts it can only be a move to an anchor.
            if (!m_companion && !m_page.settings()->testAttribute(QWebSettings::JavascriptEnabled))
                m_window.view().showAnchor();
            return;
        }
        m_provisional = false;
        if (!m_companion)
            m_firstLayoutHold.committed();
        applyDesktopWidth();
        if (!m_companion) {
            // A new document's view starts at its origin, wherever the last
            // one stood.
            m_window.pictureOwner().scrollTo(QPoint(0, 0));
            m_window.view().didCommitNewPage();
            applyScaleForNewPage();
        }
    });
    // Held deliveries of a large local file wait for this first layout.
    connect(main, &QWebFrame::initialLayoutCompleted, this, [this] { m_firstLayoutHold.laidOut(); });
    // A frameset or an image document shows itself once it is parsed.
    connect(main, &QWebFrame::initialLayoutCompleted, this, &FrameViewState::applyDesktopWidth);
    connect(main, &QWebFrame::loadFinished, this, &FrameViewState::applyDesktopWidth);
    connect(main, &QWebFrame::contentsSizeChanged, this, [this](const QSize& size) {
        if (!m_companion)
            m_window.view().contentsSizeChanged(m_page.mainFrame(), size);
    });
}

FrameViewState::~FrameViewState()
{
    m_fitTimer.stop();
}

void FrameViewState::setThumbnailMode(bool on, const QRect&)
{
    if (m_thumbnailMode == on)
        return;
    QWebFrame* main = m_page.mainFrame();
    const QWebElement document = main->documentElement();
    if (document.isNull() || document.findFirst(QStringLiteral("body")).isNull()) {
        m_thumbnailMode = on;
        if (!on)
            m_fitDone = false;
        return;
    }
    m_thumbnailMode = on;
    repaintAll();
}

void FrameViewState::applyDesktopWidth()
{
    QWebFrame* main = m_page.mainFrame();
    DesktopLayoutInputs in;
    in.width = 0; // the minimum alone; the viewport takes the larger
    in.mobilePage = m_window.isMobilePage();
    in.imageDocument = isImageDocument(*main);
    in.frameset = isFramesetDocument(*main);
    in.mainAddress = main->url().toString();
    in.pageZoom = main->zoomFactor();
    m_desktopWidth = desktopLayoutWidth(in);
    m_geometry->setMinimumLayoutWidth(m_desktopWidth);
}

QRect FrameViewState::thumbnailVisibleRect() const
{
    // What the view shows across is the width the page lays out at: a
    // desktop page's minimum counts even before the shell's scale has made
    // the layout size that wide.
    return QRect(0, 0, m_geometry->effectiveLayoutWidth(), m_geometry->layoutSize().height());
}

bool FrameViewState::leadsToPictureImage() const
{
    return !m_companion && m_window.pictureImage();
}

void FrameViewState::applyScaleForNewPage()
{
    if (!leadsToPictureImage())
        return;
    // The last page's fitted scale suits a page that lays out wider than the
    // screen too; kept for one that does not (the start page after a desktop
    // page), it would lay that page out at the last page's width.
    if (m_desktopWidth <= m_window.viewRect().width())
        m_fitDone = false;
    m_window.view().resetScaleForNewPage(m_thumbnailMode && m_fitDone, true, m_fitScale);
    if (m_thumbnailMode && !m_fitDone)
        startFitTimer(0.5);
}

void FrameViewState::updateFitZoom(FitUpdate how)
{
    const bool recompute = how != FitUpdate::Preview;
    const bool centre = how == FitUpdate::RecomputeCentred;
    m_fitTimer.stop();
    if (!leadsToPictureImage())
        return;
    if (m_thumbnailMode) {
        const int visibleWidth = thumbnailVisibleRect().width();
        if (m_page.mainFrame()->contentsSize().width() <= 0 || visibleWidth <= 0)
            return;
        m_fitDone = true;
        m_fitScale = float(m_window.viewRect().width()) / float(visibleWidth);
        const QSize view = m_window.viewRect().size();
        if (recompute && centre)
            m_window.view().zoomFromFrameView({ .useGivenScale = true, .reflow = true }, QPoint(view.width() / 2, view.height() / 2), m_fitScale);
        else if (recompute)
            m_window.view().zoomFromFrameView({ .useGivenScale = true }, QPoint(), m_fitScale);
        else
            m_window.view().zoomFromFrameView({ .useGivenScale = true, .preview = true }, QPoint(), m_fitScale);
        return;
    }
    if (!recompute)
        m_window.view().zoomFromFrameView({ .preview = true }, QPoint(), m_fitScale);
    else
        m_window.view().zoomFromFrameView({ .reflow = centre }, QPoint(), m_fitScale);
}

void FrameViewState::startFitTimer(double seconds)
{
    m_fitTimer.stop();
    m_fitTimer.startOneShot(seconds);
}

void FrameViewState::repaintAll()
{
    const QSize size = m_page.viewportSize();
    m_window.view().invalidateRect(QRect(QPoint(0, 0), size));
}
