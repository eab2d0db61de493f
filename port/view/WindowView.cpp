// The engine window's frame view, painting, zoom, scrolling and input.
#include "port/dialogs/LeavingPage.h"
#include "port/window/WindowEventSender.h"
#include "port/pagefeatures/IReaderMode.h"
#include "port/glue/ScreenGlue.h"
#include "port/view/WindowView.h"
#include "port/window/CWebView.h"
#include "port/contextmenu/WindowContextMenu.h"
#include "port/util/ActiveElement.h"
#include "port/editor/EditorKeyBindings.h"

#include "engine/page/PageScriptInjector.h"
#include "engine/page/ViewportMeta.h"
#include "engine/page/WebPageVq.h"
#include "engine/page/WholeContentsViewport.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/CoreThreadContext.h"
#include "port/view/ChromeClientVq.h"
#include "port/view/FrameViewState.h"
#include "port/view/ScriptViewBridge.h"
#include "port/view/FullScreenRequests.h"
#include "port/view/TimerDeferral.h"
#include "port/view/TouchListenerWatch.h"
#include "port/view/WebViewScroller.h"
#include "port/view/WindowViewState.h"
#include "port/selection/SelectionUtils.h"
#include "port/selection/TouchSelection.h"
#include "port/window/PictureImageOwnerVq.h"
#include "port/window/WebViewImage.h"
#include "port/window/WindowCommands.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWebElement>
#include <QWebFrame>
#include <algorithm>
#include <cmath>

// Both are defined here, where WebViewScroller is a complete type, which deleting the scroller
// that attach() stores in the state requires.
WindowViewState::WindowViewState() = default;
WindowViewState::~WindowViewState() = default;

namespace {

// Makes a JavaScript string literal by letting JSON do the quoting: the text goes into an array of
// one, is written compactly and loses the two brackets. The text a"b is first written as ["a\"b"]
// and comes back as "a\"b", quotes included.
QString jsString(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

bool isRootElement(const QWebElement& e)
{
    const QString tag = e.tagName().toLower();
    return tag == QLatin1String("body") || tag == QLatin1String("html");
}

} // namespace

// ---- Page attachment ----

void WindowView::attach(WebPageVq& page, bool companion)
{
    WindowViewState& v = m_window.viewState();
    auto* view = new FrameViewState(m_window, page, companion);
    (companion ? v.companionFrameView : v.frameView) = view;
    // A companion page gets its frame view and nothing more from here: the chrome client,
    // scroller, timers and script parts below belong to the main page.
    if (companion)
        return;
    v.chrome = new ChromeClientVq(m_window, page);
    FullScreenRequests::attach(page);
    v.scroller = std::make_unique<WebViewScroller>();
    PageScriptInjector& scripts = *page.scripts();
    // Scripts get adapters made per document, never the window's own objects.
    scripts.setFrameBridgeFactory(ScriptViewBridge::bridgeName(), [this](QWebFrame*) -> QObject* {
        return new ScriptViewBridge(m_window, nullptr);
    }, PageScriptInjector::Scope::MainFrame);
    scripts.setScriptPart(QStringLiteral("port.scroll"), ScriptViewBridge::scriptPart(), PageScriptInjector::Scope::MainFrame);
    v.timers = new TimerDeferral(page.mainFrame(), &page);
    // If the deferral is deleted first, the guard reads null; a bridge over null reports not
    // deferred and drops its calls.
    QPointer<TimerDeferral> deferral(v.timers);
    QWebFrame* mainFrame = page.mainFrame();
    scripts.setFrameBridgeFactory(TimerDeferral::bridgeName(), [this, deferral, mainFrame](QWebFrame* frame) -> QObject* {
        // Timer ids are counted per window object, so two frames can both have a timer 1. A
        // deferral of its own for each child frame keeps their ids apart.
        return new TimerDeferralBridge(frame == mainFrame ? deferral.data() : TimerDeferral::forChildFrame(frame, !m_window.isActive()));
    });
    scripts.setScriptPart(QStringLiteral("port.timers"), TimerDeferral::scriptPart());
    // Has the page as parent, so the watch goes with it; the factory below tests the guard before
    // use.
    QPointer<TouchListenerWatch> touch(new TouchListenerWatch([this](bool listening) { needTouchEvents(listening); }, &page));
    scripts.setFrameBridgeFactory(TouchListenerWatch::bridgeName(), [touch](QWebFrame* frame) -> QObject* {
        return touch ? touch->bridgeFor(frame) : nullptr;
    });
    scripts.setScriptPart(QStringLiteral("port.touch"), TouchListenerWatch::scriptPart());
    scripts.setScriptPart(QStringLiteral("port.leaving"), leavingpage::scriptPart());
    scripts.setScriptPart(QStringLiteral("port.screen"), ScreenGlue::scriptPart());
    scripts.setScriptPart(QStringLiteral("port.vendor"),
        QStringLiteral("Object.defineProperty(navigator, 'vendor', { get: function () { return 'MARLO'; }, configurable: true });"));
    QWebFrame* main = page.mainFrame();
    TimerDeferral* timers = v.timers;
    QObject::connect(&scripts, &PageScriptInjector::frameScriptsInstalled, timers, [timers, main](QWebFrame* frame) {
        // Entries are kept by timer id, and the new document may hand out the same ids again, so
        // the old ones must go before its timers are postponed. Child frames are reset in
        // forChildFrame instead.
        if (frame == main)
            timers->reset();
    });
    // The page's own viewport request, once its head has been read.
    QObject::connect(main, &QWebFrame::initialLayoutCompleted, view, [this, main] {
        const ViewportMeta meta = ViewportMeta::fromFrame(main);
        // A document that names no scales leaves the zeros set by didCommitNewPage in place, and
        // the shell's zoom decides.
        if (meta.hasScales())
            setViewportScales(meta.effectiveMinimum(), meta.effectiveMaximum(), meta.initialScale);
    });
    // A shown document (laid out, loaded) tells the shell its address and
    // counts the visit. Not at the first layout itself: a response that
    // turns into a download is laid out too, and the shell's questions then
    // cross the download's own round trip.
    QObject::connect(main, &QWebFrame::loadFinished, view, [this](bool ok) {
        if (!ok)
            return;
        // The anchor comes first, so the page already stands at its place when the shell is told.
        // A failed load does neither.
        showAnchor();
        m_window.notifyViewState(1);
    });
    // A page attached to an inactive window starts out postponed; its child frames get the same
    // from the factory above.
    if (!m_window.isActive())
        timers->deferTimers();
}

bool WindowView::isThumbnailMode() const
{
    FrameViewState* view = m_window.frameView();
    return view && view->isThumbnailMode();
}

// False only for a document that is nothing but an image or plug-in. A body whose single element
// is an img with the page's own address as src gives false; a second element, another tag or
// another address gives true, as does a missing page or body.
bool WindowView::isPlainDocument() const
{
    if (!m_window.page())
        return true;
    // Image and plug-in documents: one element showing the document's own address.
    QWebFrame* main = m_window.page()->mainFrame();
    const QWebElement body = main->findFirstElement(QStringLiteral("body"));
    if (body.isNull())
        return true;
    const QWebElement only = body.firstChild();
    if (only.isNull() || !only.nextSibling().isNull())
        return true;
    const QString tag = only.tagName().toLower();
    if (tag != QLatin1String("img") && tag != QLatin1String("embed"))
        return true;
    // Resolved against the base address first, so a relative src is compared as the full address
    // it stands for.
    return main->baseUrl().resolved(QUrl(only.attribute(QStringLiteral("src")))) != main->url();
}

// ---- Geometry and zoom ----

void WindowView::setViewRect(const QRect& rect)
{
    if (!m_window.pictureImage())
        return;
    // Before the page is created even an equal rectangle is stored, and nothing is laid out.
    // Afterwards an equal one is ignored, and a new one ends the touch gesture.
    if (m_window.isPageCreated()) {
        if (!m_window.page() || rect == m_window.viewRect())
            return;
        m_window.viewState().inTouchGesture = false;
        m_window.pictureImage()->stopFlushTimer();
    }
    // The picture is told while the window still holds the old rectangle. Then the rectangle and
    // the scale are set, and the relayout comes last because it needs both.
    m_window.pictureImage()->viewRectWillChange(rect);
    m_window.storeViewRect(rect);
    const WindowViewState& v = m_window.viewState();
    // A fixed scale from the page's viewport request goes before the shell's zoom; 0 means there
    // is none.
    m_window.pictureImage()->setScale(rect.size(), v.fixedScale != 0 ? v.fixedScale : m_zoom, {});
    if (m_window.isPageCreated())
        m_window.pictureImage()->relayoutForViewRect(rect);
}

void WindowView::setFrameAndZoom(const QRect& frame, float zoom)
{
    // The shell lays the page out at this zoom and shows it so: that is the
    // scale a later zoom's anchor is read at, or a fit that keeps the scale
    // would move the page by the difference.
    if (m_window.pictureImage())
        m_window.pictureImage()->setScale(m_window.viewRect().size(), zoom, { .evenWhenWidthLocked = true, .alsoBaseScale = true });
    m_zoom = zoom;
    if (FrameViewState* view = m_window.frameView()) {
        view->geometry().setLayoutSize(frame.size());
        view->firstLayoutHold().zoomed();
    }
    if (FrameViewState* view = m_window.companionFrameView())
        view->geometry().setLayoutSize(frame.size());
}

bool WindowView::setZoom(float zoom, bool flag, const QPoint& anchor, QPoint* out)
{
    if (!m_window.page())
        return false;
    // Stored before the checks, so the wish survives a refusal. With a fixed scale, or in the
    // thumbnail of an ordinary page, the call returns false, yet setViewRect and zoomFromFrameView
    // use this value once fixedScale is 0.
    m_zoom = zoom;
    if (m_window.viewState().fixedScale != 0 || (isThumbnailMode() && isPlainDocument()))
        return false;
    if (!m_window.pictureImage())
        return true;
    m_window.pictureImage()->setScale(m_window.viewRect().size(), zoom, { .evenWhenWidthLocked = true });
    m_window.pictureImage()->zoom(zoom, flag, false, anchor);
    // Written only when the picture was zoomed. The earlier returns, even the true one without a
    // picture image, leave it untouched.
    if (out)
        *out = anchor;
    return true;
}

bool WindowView::zoomIn()
{
    // The limit is tested before the step, not after it: from 1.95 a step still goes to 2.05, and
    // the next call returns false. zoomOut does the same at 0.5.
    if (m_zoom < 2.0f)
        return setZoom(float(double(m_zoom) + 0.1));
    return false;
}

bool WindowView::zoomOut()
{
    if (m_zoom > 0.5f)
        return setZoom(float(double(m_zoom) - 0.1));
    return false;
}

bool WindowView::resetZoom()
{
    auto snapshot = m_window.settings() ? m_window.settings()->snapshot() : nullptr;
    // This reads DefaultZoomMultiplier, while resetScaleForNewPage reads ZoomMultiplier; the two
    // are separate settings. Without settings both fall back to 1.
    return setZoom(snapshot ? snapshot->values.page.DefaultZoomMultiplier : 1.0f);
}

bool WindowView::zoomStep(int step)
{
    switch (step) {
    case 1:
        return zoomIn();
    case 2:
        return zoomOut();
    case 0:
        return resetZoom();
    default:
        return false;
    }
}

void WindowView::rememberZoomForHost(float zoom)
{
    if (!m_window.page() || !m_window.settings() || !isPlainDocument())
        return;
    const QString host = m_window.page()->mainFrame()->url().host();
    // Addresses without a host, such as local files, have nothing to file the zoom under.
    if (host.isEmpty())
        return;
    zoom = std::clamp(zoom, 0.5f, 6.0f);
    float known = 0;
    // Asked before the new value is stored, as the tip is meant for a host that has no zoom yet.
    // After setHostZoom the question would find one.
    if (!m_window.settings()->hostZoom(host, known))
        m_window.postTip(1);
    m_window.settings()->setHostZoom(host, zoom);
}

void WindowView::setZoomingFlag(bool thumbnail)
{
    if (FrameViewState* view = m_window.frameView())
        view->setThumbnailModeFlag(thumbnail);
}

void WindowView::setViewportScales(float minimum, float maximum, float initial)
{
    const float k = CoreThreadContext::instance().scale();
    WindowViewState& v = m_window.viewState();
    v.minimumScale = minimum > 0 ? k * std::max(minimum, initial) : 0;
    v.maximumScale = maximum > 0 ? k * std::min(maximum, initial) : 0;
    float zoom = 0;
    // A zoom remembered for the host replaces the page's initial scale. It already contains k, so
    // it is divided by k here and multiplied again below: a zoom of 1.5 with k at 2 becomes 0.75
    // and ends as a fixedScale of 1.5. The test of k also keeps the division from meeting 0.
    if (m_window.page() && m_window.settings() && k > 0 && m_window.settings()->hostZoom(m_window.page()->mainFrame()->url().host(), zoom))
        initial = zoom / k;
    v.fixedScale = k * initial;
    m_window.events().viewportScalesChanged();
}

// 0 stands for none in all three. With fixedScale at 0, setZoom reaches the picture again and
// m_zoom decides the scale.
void WindowView::clearViewportScales()
{
    m_window.viewState().fixedScale = m_window.viewState().minimumScale = m_window.viewState().maximumScale = 0;
}

void WindowView::resetScaleForNewPage(bool useGivenScale, bool resizeViews, float scale)
{
    if (m_window.pictureImage()) {
        // A given scale goes to the picture and leaves m_zoom as it was. Otherwise m_zoom starts
        // over from the settings, though a fixed scale still goes before it on the picture.
        if (useGivenScale) {
            m_window.pictureImage()->setScale(m_window.viewRect().size(), scale, { .evenWhenWidthLocked = true, .alsoBaseScale = true });
        } else {
            auto snapshot = m_window.settings() ? m_window.settings()->snapshot() : nullptr;
            m_zoom = snapshot ? snapshot->values.page.ZoomMultiplier : 1.0f;
            const float fixed = m_window.viewState().fixedScale;
            m_window.pictureImage()->setScale(m_window.viewRect().size(), fixed != 0 ? fixed : m_zoom, { .evenWhenWidthLocked = true, .alsoBaseScale = true });
        }
    }
    if (resizeViews) {
        // Taken after setScale, because visibleContentRect divides by the picture's scale; read
        // earlier, it would give the views the former page's size.
        const QSize visible = visibleContentRect().size();
        if (FrameViewState* view = m_window.frameView())
            view->geometry().setLayoutSize(visible);
        if (FrameViewState* view = m_window.companionFrameView())
            view->geometry().setLayoutSize(visible);
    }
}

void WindowView::zoomFromFrameView(const FrameViewZoom& how, const QPoint& anchor, float scale)
{
    if (!m_window.pictureImage())
        return;
    const float fixed = m_window.viewState().fixedScale;
    // The caller's scale goes first, then the page's fixed one, then the shell's zoom. m_zoom
    // itself is not changed, so a fit or preview at a given scale does not become the zoom that
    // later steps start from.
    const float s = how.useGivenScale ? scale : (fixed != 0 ? fixed : m_zoom);
    m_window.pictureImage()->setScale(m_window.viewRect().size(), s, { .evenWhenWidthLocked = true });
    m_window.pictureImage()->zoom(s, how.preview, how.reflow, anchor);
}

QRect WindowView::visibleContentRect() const
{
    if (!m_window.pictureImage())
        return m_window.viewRect();
    // A scale that is not yet set counts as 1, which also keeps the divisions below from meeting
    // 0.
    const float s = m_window.pictureImage()->scale() > 0 ? m_window.pictureImage()->scale() : 1.0f;
    if (s == 1.0f)
        return m_window.viewRect();
    // The size is turned into contents units and rounded up so that a partly visible last row
    // counts: 1080 x 1701 at scale 2 gives 540 x 851. The corner stays as the view rectangle has
    // it.
    return QRect(m_window.viewRect().topLeft(), QSize(int(std::ceil(m_window.viewRect().width() / s)), int(std::ceil(m_window.viewRect().height() / s))));
}

WindowView::ContentsSizeAndOffset WindowView::contentsSizeAndOffset() const
{
    ContentsSizeAndOffset out;
    if (!m_window.page())
        return out;
    const QSize size = m_window.page()->mainFrame()->contentsSize();
    // The position comes from the picture's owner, not from the frame: the frame's viewport spans
    // the whole contents, so the frame itself is not scrolled.
    const QPoint scroll = m_window.pictureOwner().scrollPosition();
    return { size.width(), size.height(), scroll.x(), scroll.y() };
}

void WindowView::passToCompanionFrameView(int)
{
    // The companion's own frame-view mode has no counterpart in the binding.
}

void WindowView::updateFrameViewRects()
{
    // The frame views keep their visible rectangles only for the engine's
    // own scrolling, which the whole-contents viewport never uses.
}

// ---- Painting and repaints ----

uint64_t WindowView::paint(QPainter& painter, const QRect& rect)
{
    if (!m_window.page() || rect.isEmpty())
        return 0;
    const uint64_t number = m_paints.paintBegins();
    m_window.page()->mainFrame()->render(&painter, QRegion(rect));
    // Ended before the overlays are drawn, so the numbered paint covers the page's own rendering
    // and not the handles on top of it.
    m_paints.paintEnded(number);
    // Handles, locator and magnifier lie over the page.
    if (m_window.selectionUtils(false))
        m_window.selectionUtils(false)->paint(painter, rect);
    return number;
}

bool WindowView::renderPicture(const QRect& rect, bool)
{
    if (!m_window.page() || !m_window.isActive())
        return false;
    if (!CoreThreadContext::instance().onePixelContext())
        return false;
    // A drag still in progress is closed the way a TouchUp closes it, with phase 2 and the gesture
    // flag cleared.
    if (m_window.viewState().touchPhase == 1) {
        m_window.viewState().touchPhase = 2;
        m_window.viewState().inTouchGesture = false;
    }
    m_window.viewState().scroller->stop();
    if (m_window.pictureImage())
        m_window.pictureImage()->invalidateViewRect(rect, false);
    return true;
}

void WindowView::invalidateRect(const QRect& rect, const RepaintOptions& options)
{
    if (!m_window.page())
        return;
    // Without a picture image (no shell factory) nothing collects repaints.
    const WebViewImage::Flush when = options.immediate ? WebViewImage::Flush::Now : WebViewImage::Flush::NextTurn;
    if (WebViewImage* image = m_window.pictureImage(); image && options.raisedBeforePaint)
        image->invalidateNotice(rect, when, options.raisedBeforePaint);
    else if (image)
        image->invalidate(rect, when);
}

void WindowView::scrollRect(int dx, int dy, const QRect& scrolled, const QRect& clip)
{
    if (!m_window.page() || !m_window.isActive())
        return;
    m_window.events().scrolled(PointCell { m_window.pictureOwner().scrollPosition() });
    // In the thumbnail of an ordinary page the picture is not shifted, although the scrolled event
    // above has gone out.
    if (!(isThumbnailMode() && isPlainDocument()) && m_window.pictureImage())
        m_window.pictureImage()->scrollContents(QPoint(dx, dy), scrolled, clip);
}

void WindowView::contentsSizeChanged(QWebFrame* frame, const QSize& size)
{
    if (!m_window.page() || frame != m_window.page()->mainFrame())
        return;
    // Tall means at least one and a half view heights. Multiplying first keeps the half in integer
    // arithmetic: a height of 1701 gives 2551, while 3 / 2 worked out alone would be 1.
    m_window.viewState().tallContent = size.height() >= m_window.viewRect().height() * 3 / 2;
    m_sizeNotice.contentsResized();
}

void WindowView::didCommitNewPage()
{
    // Has to come before the new document's first layout, which sets its own scales. Otherwise a
    // document that names none would keep the fixed scale of the page before it.
    clearViewportScales();
    // An inactive window skips the repaint, the notice and the animation; the commit event below
    // goes out either way.
    if (m_window.isActive()) {
        invalidateRect(QRect(QPoint(0, 0), visibleContentRect().size()));
        m_window.notifyViewState(12);
        if (IPageWaitingAnimation* animation = m_window.waitingAnimer())
            animation->startAnimation();
    }
    m_window.events().committedNewPage();
}

void WindowView::setStatusText(const QString& text)
{
    if (text == QLatin1String("1") || text == QLatin1String("2"))
        return;
    // The text itself goes no further; the event carries 1 for this one word and 0 for other
    // texts.
    m_window.events().statusText(text == QLatin1String("mobile_history") ? 1 : 0);
}

// ---- Scrolling ----

void WindowView::setScrollPosition(const QPoint& position)
{
    if (!m_window.page())
        return;
    const QPoint before = m_window.pictureOwner().scrollPosition();
    m_window.pictureOwner().scrollTo(position);
    // Judged by reading the position back rather than from the request, so a scroll beyond the end
    // of the page that changes nothing tells neither the reader nor the page.
    const bool moved = m_window.pictureOwner().scrollPosition() != before;
    if (IReaderMode* reader = moved ? IReaderMode::reader() : nullptr)
        reader->viewScrolled(m_window);
    // The frame does not scroll itself, so the page would not hear of the move; the event is made
    // by hand, bubbling and not cancelable.
    if (moved)
        m_window.page()->mainFrame()->evaluateJavaScript(QStringLiteral(
            "(function () { var e = document.createEvent('UIEvents'); e.initEvent('scroll', true, false); document.dispatchEvent(e); })();"));
}

void WindowView::scriptScrollTo(const QPoint& position)
{
    if (!m_window.page())
        return;
    // Differs from setScrollPosition in two ways: the shell is told through the scrolled event,
    // since it did not ask for this move, and the page's own event is queued instead of sent at
    // once.
    const QPoint before = m_window.pictureOwner().scrollPosition();
    m_window.pictureOwner().scrollTo(position);
    const QPoint clamped = m_window.pictureOwner().scrollPosition();
    if (clamped == before)
        return;
    if (IReaderMode* reader = IReaderMode::reader())
        reader->viewScrolled(m_window);
    m_window.events().scrolled(PointCell { clamped });
    // The page hears of it after the script that moved it, as from any scroll.
    QPointer<WebPageVq> page(m_window.page());
    // The call runs from the event loop, by which time the page may have been deleted; the guard
    // covers that.
    QMetaObject::invokeMethod(m_window.page(), [page] {
        if (page)
            page->mainFrame()->evaluateJavaScript(QStringLiteral(
                "(function () { var e = document.createEvent('UIEvents'); e.initEvent('scroll', true, false); document.dispatchEvent(e); })();"));
    }, Qt::QueuedConnection);
}

namespace {

// A CSS string holding the text as it stands.
QString cssString(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            // The space ends the hexadecimal escape. Without it a following hexadecimal digit
            // would be read as part of the number: a tab and the letter a must become \9 a, as \9a
            // names another character.
            out += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        } else {
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

void WindowView::showAnchor()
{
    if (!m_window.page())
        return;
    // The engine scrolls to the anchor itself, but its viewport spans the
    // page, so only the shell's position can show it; scripts off too.
    QWebFrame* main = m_window.page()->mainFrame();
    // Decoded, because the id and name attributes hold plain text while the address may hold
    // percent escapes.
    const QString name = main->url().fragment(QUrl::FullyDecoded);
    if (name.isEmpty())
        return;
    // An id goes before a name. The fragment can hold any character, so it is quoted for the
    // selector; a bare quote or bracket would break it.
    QWebElement target = main->findFirstElement(QStringLiteral("[id=%1]").arg(cssString(name)));
    if (target.isNull())
        target = main->findFirstElement(QStringLiteral("[name=%1]").arg(cssString(name)));
    if (!target.isNull())
        scriptScrollTo(target.geometry().topLeft());
}

void WindowView::scrollToPoint(const QPoint& viewDelta)
{
    if (!m_window.page())
        return;
    m_window.viewState().scroller->stop();
    const float s = m_window.pictureImage() && m_window.pictureImage()->scale() > 0 ? m_window.pictureImage()->scale() : 1.0f;
    // View units become contents units: at scale 2 a delta of 15 is 7.5 and rounds to 8, and -15
    // gives -8, so both directions move equally far.
    const QPoint delta(int(std::lround(viewDelta.x() / s)), int(std::lround(viewDelta.y() / s)));
    setScrollPosition(m_window.pictureOwner().scrollPosition() + delta);
}

void WindowView::resetViewPosition(bool toTop)
{
    if (!m_window.frameView())
        return;
    m_window.viewState().scroller->stop();
    m_window.viewState().inTouchGesture = false;
    // An image or plug-in document, or a call without toTop, keeps its place and focus; the back
    // and forward notice is posted in either case.
    if (isPlainDocument() && toTop) {
        clearFocus();
        setScrollPosition(QPoint(0, 0));
        m_window.notifyViewState(12);
    }
    m_window.postBackForwardChanged(0);
    updateFrameViewRects();
}

// ---- Input ----

namespace {


// Focused elements that lose the focus shortly after a tap.
bool blursAfterTap(const QWebElement& e)
{
    const QString tag = e.tagName().toLower();
    if (tag == QLatin1String("a") || tag == QLatin1String("area") || tag == QLatin1String("img") || tag == QLatin1String("button"))
        return true;
    if (tag != QLatin1String("input"))
        return false;
    // An input without a type attribute gives an empty string here and is not in the list, so like
    // other text fields it keeps the focus and the caret.
    const QString type = e.attribute(QStringLiteral("type")).toLower();
    return type == QLatin1String("submit") || type == QLatin1String("reset") || type == QLatin1String("button")
        || type == QLatin1String("image") || type == QLatin1String("checkbox") || type == QLatin1String("radio");
}

bool sendMouse(QWebPage& page, QEvent::Type type, const QPoint& at)
{
    // Qt wants the button that caused the event apart from those held after it. A move is caused
    // by none while the left one stays down, which makes it a drag; a release is caused by the
    // left one and leaves none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(at), button, held, Qt::NoModifier);
    // Qt events start out accepted, so without this the result would be true even when the page
    // ignored the event.
    event.setAccepted(false);
    page.event(&event);
    return event.isAccepted();
}

} // namespace

void WindowView::needTouchEvents(bool listening)
{
    WindowViewState& v = m_window.viewState();
    if (v.needsTouchEvents == listening)
        return;
    v.needsTouchEvents = listening;
    // The last answer came from listeners that are gone or from before there were any, so it must
    // not be applied to the new ones.
    v.touchMoveConsumed = false;
}

bool WindowView::dispatchTouchEvent(int type, const QPoint& point)
{
    // Without listeners the answer is false, and handleTouchEvent goes on with the plain mouse
    // event.
    if (!m_window.page() || !m_window.viewState().needsTouchEvents)
        return false;
    QEvent::Type eventType;
    Qt::TouchPointState state;
    switch (type) {
    case 1:
    case 2048:
        eventType = QEvent::TouchBegin;
        state = Qt::TouchPointPressed;
        break;
    case 2:
    case 4096:
        eventType = QEvent::TouchEnd;
        state = Qt::TouchPointReleased;
        break;
    case 32:
    case 8096:
        eventType = QEvent::TouchUpdate;
        state = Qt::TouchPointMoved;
        break;
    case 39:
        eventType = QEvent::TouchCancel;
        state = Qt::TouchPointReleased;
        break;
    default:
        return false;
    }
    // One finger with the fixed id 0, so the engine sees press, moves and release as the same
    // touch.
    QTouchEvent::TouchPoint touch(0);
    touch.setState(state);
    touch.setPos(QPointF(point));
    touch.setScenePos(QPointF(point));
    touch.setScreenPos(QPointF(point));
    QTouchEvent event(eventType, nullptr, Qt::NoModifier, state, { touch });
    const bool consumed = m_window.page()->event(&event);
    // Remembered for moves alone; a press or release leaves the last move's answer standing.
    if (eventType == QEvent::TouchUpdate)
        m_window.viewState().touchMoveConsumed = consumed;
    return consumed;
}

namespace {

bool isEditableFocus(QWebPage& page)
{
    return page.mainFrame()->evaluateJavaScript(QStringLiteral(
        "(function (e) { return !!e && (e.tagName === 'INPUT' || e.tagName === 'TEXTAREA'); })(document.activeElement)")).toBool();
}

} // namespace

void WindowView::handleTouchEvent(const EngineEventRecord& record)
{
    if (!m_window.page())
        return;
    WindowViewState& v = m_window.viewState();
    // Touch points come in contents units: the tab's content view is laid out
    // in them and its zoom is the scroll view's, so the shell's own
    // conversion of the window point is the only one.
    const QPoint view(record.position.x, record.position.y);
    switch (record.type) {
    case EngineEventRecord::TouchDown: {
        // This point is a marker and not a place on the page, so it returns before touchDown is
        // overwritten.
        if (view == QPoint(-1, -1)) {
            // The keyboard was hidden: the focused field lets go.
            m_window.page()->mainFrame()->evaluateJavaScript(QStringLiteral("if (document.activeElement) document.activeElement.blur();"));
            return;
        }
        const QPoint p = view;
        v.touchDown = p;
        // The selection handles lie over the page and are asked first; a press they take reaches
        // neither touch listeners nor mouse handling.
        if (m_window.selectionUtils(false) && m_window.selectionUtils(false)->touch().handleSelectionPressEvent(p))
            return;
        // A page whose touch listener consumed the press gets no mouse press for it.
        if (dispatchTouchEvent(1, p))
            return;
        sendMouse(*m_window.page(), QEvent::MouseButtonPress, p);
        m_window.setFocusedFrameMousePosition(true, p);
        return;
    }
    case EngineEventRecord::TouchUp: {
        QPoint p = view;
        // The handles took the press, so they get the release too. The page saw no press and must
        // not see a lone release.
        if (m_window.selectionUtils(false) && m_window.selectionUtils(false)->touch().pressTaken()) {
            m_window.selectionUtils(false)->touch().handleSelectionReleaseEvent(p);
            v.touchPhase = 2;
            v.inTouchGesture = false;
            return;
        }
        const QPoint d = p - v.touchDown;
        // Compares squared distances, 256 being 16 squared: a slip of (10, 12) gives 244 and
        // counts as a tap, (16, 0) gives 256 and does not. Releasing at the press point lets both
        // events hit the same element, which a click needs.
        if (d.x() * d.x() + d.y() * d.y() < 256)
            p = v.touchDown;
        // Looked up before the release goes out, because the click it causes may move the focus.
        // The script keeps this element and blurs it 100 ms later only if it is still the focused
        // one.
        const QWebElement focused = activeElement(m_window.page()->currentFrame() ? m_window.page()->currentFrame() : m_window.page()->mainFrame());
        if (!focused.isNull() && blursAfterTap(focused))
            m_window.page()->mainFrame()->evaluateJavaScript(QStringLiteral(
                "(function (e) { if (e) setTimeout(function () { if (document.activeElement === e) e.blur(); }, 100); })(document.activeElement);"));
        const bool handled = sendMouse(*m_window.page(), QEvent::MouseButtonRelease, p);
        if (IReaderMode* reader = IReaderMode::reader())
            reader->tapped(m_window, p);
        // A tap that put the caret into a field with text shows the locator.
        if (m_window.selectionUtils(false) || isEditableFocus(*m_window.page()))
            if (SelectionUtils* selection = m_window.selectionUtils())
                selection->focusTextField();
        v.touchPhase = 2;
        v.inTouchGesture = false;
        if (!handled && dispatchTouchEvent(2, p))
            v.touchPhase = 2;
        return;
    }
    // Sends a mouse move only; touch listeners get their moves from the LongPress case without the
    // flag.
    case EngineEventRecord::Move: {
        const QPoint p = view;
        if (m_window.selectionUtils(false) && m_window.selectionUtils(false)->touch().handleSelectionMoveEvent(p))
            return;
        v.touchPhase = 1;
        sendMouse(*m_window.page(), QEvent::MouseMove, p);
        return;
    }
    case EngineEventRecord::LongPress: {
        const QPoint p = view;
        v.inTouchGesture = true;
        // With the flag this is a real long press and ends in focus, menu or selection; without it
        // the record is one step of a drag.
        if (record.flags & EngineEventRecord::LongPressFlag) {
            v.touchPhase = 0;
            m_window.page()->mainFrame()->evaluateJavaScript(QStringLiteral("window.getSelection && window.getSelection().removeAllRanges();"));
            const QWebHitTestResult hit = m_window.page()->mainFrame()->hitTestContent(p);
            if (hit.isNull())
                return;
            // The link goes before the element inside it, so a press on an image within a link
            // focuses the link.
            QWebElement focusable = hit.linkElement().isNull() ? hit.element() : hit.linkElement();
            if (!focusable.isNull())
                focusable.setFocus();
            // The engine's context menu for what lies under the finger (window command 38).
            if (!hit.linkUrl().isEmpty() || !hit.imageUrl().isEmpty() || m_window.isLocalPage())
                m_window.contextMenu().openContextMenu(p);
            // A long press on plain text starts free copy with the word under the finger.
            else if (!hit.isContentEditable() && !hit.enclosingBlockElement().toPlainText().trimmed().isEmpty())
                if (SelectionUtils* selection = m_window.selectionUtils())
                    selection->selectAtPoint(p);
            return;
        }
        if (dispatchTouchEvent(32, p)) {
            // Phase 3 marks a move that the page's listeners consumed; no mouse move follows it.
            v.touchPhase = 3;
            return;
        }
        v.touchPhase = 1;
        sendMouse(*m_window.page(), QEvent::MouseMove, p);
        return;
    }
    case EngineEventRecord::DoubleTap:
        // Set just for the length of the call, so that whatever zoomToBlock sets off directly can
        // tell a double tap from other zooms.
        v.doubleTap = true;
        zoomToBlock(view);
        v.doubleTap = false;
        return;
    default:
        return;
    }
}

void WindowView::handleKeyEvent(const EngineKeyEvent& record)
{
    // Kept before the checks, so even a record that is then ignored becomes the last key.
    m_window.viewState().lastKey = record;
    if (!m_window.page() || (record.type != EngineKeyEvent::KeyDown && record.type != EngineKeyEvent::KeyUp))
        return;
    int key;
    QString text;
    switch (record.keyCode) {
    case 8:
        key = Qt::Key_Backspace;
        break;
    case 9:
        key = Qt::Key_Tab;
        text = QStringLiteral("\t");
        break;
    case 13:
        key = Qt::Key_Return;
        text = QStringLiteral("\r");
        break;
    case 27:
        key = Qt::Key_Escape;
        break;
    case 127:
        key = Qt::Key_Delete;
        break;
    default:
        // Other codes are taken as Unicode characters, so anything outside 1 to 0x10FFFF is
        // ignored.
        if (record.keyCode <= 0 || record.keyCode > 0x10FFFF)
            return;
        text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&record.keyCode), 1);
        // Qt numbers its letter keys by the capital letter: a is 97, its capital 65, which is
        // Qt::Key_A. The text keeps the case as typed.
        key = text.toUpper().at(0).unicode();
        break;
    }
    EditorKey editorKey;
    // The editor gets Tab and Return as keys without text, while the Qt event further down still
    // carries their characters.
    editorKey.text = key == Qt::Key_Tab || key == Qt::Key_Return ? QString() : text;
    editorKey.virtualKey = editorKey.nativeKey = record.keyCode == 127 ? 46 : record.keyCode;
    editorKey.release = record.type != EngineKeyEvent::KeyDown;
    // The editor's bindings come first; a key they take is not sent to the page again as a Qt
    // event.
    if (EditorKeyBindings::apply(*m_window.page(), editorKey))
        return;
    QKeyEvent event(record.type == EngineKeyEvent::KeyDown ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, text);
    m_window.page()->event(&event);
}

void WindowView::zoomToBlock(const QPoint& p)
{
    if (!m_window.page())
        return;
    QWebFrame* main = m_window.page()->mainFrame();
    const QWebHitTestResult hit = main->hitTestContent(p);
    QWebElement block = hit.enclosingBlockElement();
    if (block.isNull() || isRootElement(block)) {
        // Without a block of its own: the document's first block.
        block = QWebElement();
        // Takes the first child of the body that is neither inline nor hidden; if there is none,
        // the double tap does nothing.
        for (QWebElement e = main->findFirstElement(QStringLiteral("body")).firstChild(); !e.isNull(); e = e.nextSibling()) {
            const QString display = e.styleProperty(QStringLiteral("display"), QWebElement::ComputedStyle);
            if (display != QLatin1String("inline") && display != QLatin1String("none")) {
                block = e;
                break;
            }
        }
        if (block.isNull())
            return;
    }
    QRect box = block.geometry();
    // A block can have no area of its own, for example when all its contents float. The nearest
    // ancestor with a width and height then stands in for it.
    for (QWebElement e = block.parent(); (box.width() < 1 || box.height() < 1) && !e.isNull(); e = e.parent())
        box = e.geometry();

    const double W = m_window.viewRect().width(), H = m_window.viewRect().height();
    // The block gets 12 units of room on its left and right, hence 24 more in width.
    double x = box.x() - 12, y = box.y(), width = box.width() + 24, height = box.height();
    if (width <= 0 || W <= 0)
        return;
    // How far the block could be enlarged to fill the view's width. Enlargement stops at 1.5. With
    // a view of 1080 x 1800, a width of 200 gives 5.4 and becomes 720 x 1200 around the finger;
    // 400 gives 2.7 and becomes 720 wide from the block's own corner; 900 gives 1.2 and stays;
    // 1200 gives 0.9 and becomes the view's size around the finger.
    const double r = W / width;
    if (r > 4) {
        width = W / 1.5;
        height = H / 1.5;
        x = p.x() - W / 3;
        y = p.y() - H / 3;
    } else if (r > 1.5) {
        width = W / 1.5;
    } else if (r < 1) {
        width = W;
        height = H;
        x = p.x() - W / 2;
        y = p.y() - H / 2;
    }
    // A block taller than the view is cut to what fits at the chosen width, centred on the finger.
    // With the same view and a block of 900 x 3000 the scale is 1.2, so the height becomes 1500
    // and y lies 750 above the finger.
    if (H < height) {
        y = p.y() - H / (2 * W / width);
        height = H / (W / width);
    }
    const QRect wanted { int(x), int(y), int(width), int(height) };
    const QRect contents(QPoint(0, 0), main->contentsSize());
    // Cutting at the page's edge may narrow the rectangle, and a narrower one would mean a larger
    // zoom, so the wanted width is restored. On the right, contents 1000 wide and a wanted 400 put
    // the left edge at 999 + 1 - 400 = 600, as QRect::right() is the last column inside.
    QRect result = wanted.intersected(contents);
    if (result.x() == 0)
        result.setWidth(wanted.width());
    else if (result.right() == contents.right())
        result.setLeft(contents.right() + 1 - wanted.width());
    m_window.events().zoomToRect(RectCell { result });
}

void WindowView::computeInputRect(bool compute, int code)
{
    if (compute && m_window.page()) {
        QWebFrame* frame = m_window.page()->currentFrame() ? m_window.page()->currentFrame() : m_window.page()->mainFrame();
        // The focused field's box, its padding and border (contents units).
        const QVariantList box = frame->evaluateJavaScript(QStringLiteral(R"JS((function () {
  var e = document.activeElement;
  if (!e || e === document.body) return [];
  var tag = e.tagName.toLowerCase();
  var field = tag === 'textarea' || (tag === 'input' && !/^(button|submit|reset|image|checkbox|radio|hidden|file)$/i.test(e.type));
  if (!field && !e.isContentEditable) return [];
  var r = e.getBoundingClientRect(), s = getComputedStyle(e), n = function (v) { return parseFloat(v) || 0; };
  return [r.left, r.top, r.width, r.height,
    n(s.paddingLeft) + n(s.borderLeftWidth), n(s.paddingTop) + n(s.borderTopWidth),
    n(s.paddingRight) + n(s.borderRightWidth), n(s.paddingBottom) + n(s.borderBottomWidth)];
})())JS")).toList();
        WindowViewState& v = m_window.viewState();
        v.caretRect = m_window.page()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QRectF field;
        double left = 0, top = 0, right = 0, bottom = 0;
        // The script returns eight numbers for a text field and an empty list otherwise. Then the
        // caret's rectangle stands in, with no padding or border to take off.
        if (box.size() == 8) {
            field = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
            left = box[4].toDouble(), top = box[5].toDouble(), right = box[6].toDouble(), bottom = box[7].toDouble();
        } else {
            field = QRectF(v.caretRect);
        }
        // In contents units, as the touches come: the tab scales them by its zoom.
        v.inputPoint = QPoint(int(field.x()), int(field.y()));
        // The inner box is where the text lies: a field at (10, 20) of 200 x 40 with 5 units on
        // each side gives (15, 25) and 190 x 30. inputPoint above keeps the outer corner.
        const QRectF inner(field.x() + left, field.y() + top, field.width() - left - right, field.height() - top - bottom);
        v.inputRect = QRect(int(inner.x()), int(inner.y()), int(inner.width()), int(inner.height()));
    }
    // Sent even when nothing was measured, so whoever asked with 100 gets its event without a page
    // too.
    if (code == 100)
        m_window.events().checkInputRect(0);
}

QRect WindowView::inputRect()
{
    // A code other than 100 measures without raising the event. Without a page the last stored
    // rectangle is returned.
    computeInputRect(true, 10000);
    return m_window.viewState().inputRect;
}

void WindowView::replaceFocusedText(const QString& text)
{
    if (!m_window.page())
        return;
    // While this flag is set, dropsInput discards keys and touches, so those that follow the new
    // text would be lost.
    CoreThreadContext::instance().setScrollingFlag(false);
    QWebFrame* frame = m_window.page()->currentFrame() ? m_window.page()->currentFrame() : m_window.page()->mainFrame();
    // Setting the value from a script raises no events, so input and change are sent by hand, in
    // the order typing would give. jsString supplies the quotes, so the text can hold quotes and
    // line breaks.
    frame->evaluateJavaScript(QStringLiteral(R"JS((function (text) {
  var e = document.activeElement;
  if (!e || !('value' in e)) return;
  e.value = text;
  var input = document.createEvent('HTMLEvents'); input.initEvent('input', true, false); e.dispatchEvent(input);
  var change = document.createEvent('HTMLEvents'); change.initEvent('change', true, false); e.dispatchEvent(change);
})(%1);)JS").arg(jsString(text)));
}

void WindowView::clearFocus()
{
    if (!m_window.page())
        return;
    // Free copy ends with the focus (window command 51 tells the tab).
    if (m_window.selectionUtils(false) && m_window.selectionUtils(false)->selectionMode())
        m_window.selectionUtils(false)->setSelectionMode(false);
    m_window.page()->mainFrame()->evaluateJavaScript(QStringLiteral(
        "if (window.getSelection) window.getSelection().removeAllRanges();"
        "if (document.activeElement) document.activeElement.blur();"));
}

void WindowView::reevaluateSelection()
{
    // In free copy the handles and the copy menu follow the selection as it is now.
    if (m_window.selectionUtils(false) && m_window.selectionUtils(false)->selectionMode())
        m_window.selectionUtils(false)->selectRangeAndShowMenu();
}

void WindowView::focusFirstElement()
{
    // Works like the Tab key: it moves on from the present focus and reaches the first element
    // when nothing is focused.
    if (m_window.page())
        m_window.page()->focusNextPrevChild(true);
}
