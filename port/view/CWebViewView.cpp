// The engine window's frame view, painting, zoom, scrolling and input.
#include "port/dialogs/LeavingPage.h"
#include "port/glue/ScreenGlue.h"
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

// Connects an engine page to its window and carries zoom, scrolling, repaints, touches and keys
// between the two. The methods share m_viewState, above all fixedScale (0 means the page set none,
// so m_zoom applies), touchPhase and the frame view pointers. A press is offered to the selection,
// then to the page's touch listeners, and only then sent as a mouse event. Drawing work goes to
// m_pictureImage, which may be null, and news for the shell leaves as posted commands.
// attachViewState must have run for the main page before anything scrolls or renders, since it
// creates the scroller those paths stop.
WindowViewState::WindowViewState() = default;
WindowViewState::~WindowViewState() = default;

namespace {

// Lets the JSON writer do the quoting and escaping: the text goes into a one-element array, and
// the outer brackets are cut off. For a"b the array prints as ["a\"b"] and the result is "a\"b",
// quotes included, so callers must not add their own.
QString jsString(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// The tag name is lowered before comparing because HTML documents report it in upper case.
// zoomToBlock uses this to reject a hit that found nothing smaller than the page itself.
bool isRootElement(const QWebElement& e)
{
    const QString tag = e.tagName().toLower();
    return tag == QLatin1String("body") || tag == QLatin1String("html");
}

} // namespace

// ---- Page attachment ----

void CWebView::attachViewState(WebPageVq& page, bool companion)
{
    WindowViewState& v = *m_viewState;
    auto* view = new FrameViewState(*this, page, companion);
    (companion ? v.companionFrameView : v.frameView) = view;
    // A companion page gets a frame view and nothing else. The chrome client, scroller, timers and
    // script parts below belong to the main page, and running on would replace the window's own.
    if (companion)
        return;
    v.chrome = new ChromeClientVq(*this, page);
    FullScreenRequests::attach(page);
    v.scroller = std::make_unique<WebViewScroller>();
    PageScriptInjector& scripts = *page.scripts();
    // Scripts get adapters made per document, never the window's own objects.
    scripts.setFrameBridgeFactory(ScriptViewBridge::bridgeName(), [this](QWebFrame*) -> QObject* {
        return new ScriptViewBridge(*this, nullptr);
    }, PageScriptInjector::Scope::MainFrame);
    scripts.setScriptPart(QStringLiteral("port.scroll"), ScriptViewBridge::scriptPart(), PageScriptInjector::Scope::MainFrame);
    v.timers = new TimerDeferral(page.mainFrame(), &page);
    // The factory closure below can be called after the deferral is gone, so it holds a QPointer,
    // which then reads as null instead of dangling.
    QPointer<TimerDeferral> deferral(v.timers);
    QWebFrame* mainFrame = page.mainFrame();
    scripts.setFrameBridgeFactory(TimerDeferral::bridgeName(), [this, deferral, mainFrame](QWebFrame* frame) -> QObject* {
        // The main frame shares the window's one deferral, while a child frame gets its own. The
        // child is told !m_active, the same condition that defers the main frame's timers at the
        // end of this method, so a frame added to an inactive window starts out in step with it.
        return new TimerDeferralBridge(frame == mainFrame ? deferral.data() : TimerDeferral::forChildFrame(frame, !m_active));
    });
    scripts.setScriptPart(QStringLiteral("port.timers"), TimerDeferral::scriptPart());
    // The watch reports whether the page listens for touches. That answer ends up in
    // needsTouchEvents, without which dispatchTouchEvent sends nothing.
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
    // Only a new document in the main frame resets the deferral. Child frames install scripts too,
    // and resetting for them would disturb the state of a main document that is still running.
    QObject::connect(&scripts, &PageScriptInjector::frameScriptsInstalled, timers, [timers, main](QWebFrame* frame) {
        if (frame == main)
            timers->reset();
    });
    // The page's own viewport request, once its head has been read.
    QObject::connect(main, &QWebFrame::initialLayoutCompleted, view, [this, main] {
        const ViewportMeta meta = ViewportMeta::fromFrame(main);
        // A page that names no scales leaves the zeros set by clearViewportScales at commit, so
        // the window's own zoom stays in charge.
        if (meta.hasScales())
            setViewportScales(meta.effectiveMinimum(), meta.effectiveMaximum(), meta.initialScale);
    });
    // A shown document (laid out, loaded) tells the shell its address and
    // counts the visit. Not at the first layout itself: a response that
    // turns into a download is laid out too, and the shell's questions then
    // cross the download's own round trip.
    QObject::connect(main, &QWebFrame::loadFinished, view, [this](bool ok) {
        if (ok)
            notifyViewState(1);
    });
    if (!m_active)
        timers->deferTimers();
}

// The stored pointer is handed out only while m_page is set, because nothing here clears it when
// the page goes. Callers should use this accessor rather than the field, and must expect null.
FrameViewState* CWebView::frameView() const
{
    return m_page ? m_viewState->frameView : nullptr;
}

FrameViewState* CWebView::companionFrameView() const
{
    return m_companion ? m_viewState->companionFrameView : nullptr;
}

bool CWebView::isThumbnailMode() const
{
    FrameViewState* view = frameView();
    return view && view->isThumbnailMode();
}

bool CWebView::isPlainDocument() const
{
    if (!m_page)
        return true;
    // Image and plug-in documents: one element showing the document's own address.
    QWebFrame* main = m_page->mainFrame();
    const QWebElement body = main->findFirstElement(QStringLiteral("body"));
    if (body.isNull())
        return true;
    const QWebElement only = body.firstChild();
    if (only.isNull() || !only.nextSibling().isNull())
        return true;
    const QString tag = only.tagName().toLower();
    if (tag != QLatin1String("img") && tag != QLatin1String("embed"))
        return true;
    // The src may be relative, so it is resolved against the base address before the comparison.
    return main->baseUrl().resolved(QUrl(only.attribute(QStringLiteral("src")))) != main->url();
}

// ---- Geometry and zoom ----

void CWebView::setViewRect(const QRect& rect)
{
    // Until the page is created each call goes through, even with an unchanged rectangle, so that
    // the picture image learns its first size. Afterwards a page and a real change are required,
    // because the work below ends a running gesture and lays the picture out again.
    if (!m_pictureImage)
        return;
    if (m_pageCreated) {
        if (!m_page || rect == m_viewRect)
            return;
        m_viewState->inTouchGesture = false;
        m_pictureImage->stopFlushTimer();
    }
    // The image is told while m_viewRect still holds the old rectangle; the assignment must stay
    // after this call.
    m_pictureImage->viewRectWillChange(rect);
    m_viewRect = rect;
    const WindowViewState& v = *m_viewState;
    // A scale fixed by the page wins over the window's zoom, here as in resetScaleForNewPage and
    // zoomFromFrameView.
    m_pictureImage->setScale(rect.size(), v.fixedScale != 0 ? v.fixedScale : m_zoom, false, false);
    if (m_pageCreated)
        m_pictureImage->relayoutForViewRect(rect);
}

// Takes the zoom as given, without looking at fixedScale. Only the size of the frame is used, and
// both frame views get it, so the companion keeps the same layout size as the main one.
void CWebView::setFrameAndZoom(const QRect& frame, float zoom)
{
    if (m_pictureImage)
        m_pictureImage->setScale(m_viewRect.size(), zoom, true, false);
    m_zoom = zoom;
    if (FrameViewState* view = frameView())
        view->geometry().setLayoutSize(frame.size());
    if (FrameViewState* view = companionFrameView())
        view->geometry().setLayoutSize(frame.size());
}

// True means the zoom was accepted. False comes back without a page, when the page has fixed its
// scale, or for a plain document in thumbnail mode. out is written only when there is a picture
// image to zoom, so callers should give it a value beforehand.
bool CWebView::setZoom(float zoom, bool flag, const QPoint& anchor, QPoint* out)
{
    if (!m_page)
        return false;
    // Stored before the refusals below, so a zoom asked for under a fixed scale is not lost: it
    // applies once fixedScale is back to 0.
    m_zoom = zoom;
    if (m_viewState->fixedScale != 0 || (isThumbnailMode() && isPlainDocument()))
        return false;
    if (!m_pictureImage)
        return true;
    m_pictureImage->setScale(m_viewRect.size(), zoom, true, false);
    m_pictureImage->zoom(zoom, flag, false, anchor);
    if (out)
        *out = anchor;
    return true;
}

bool CWebView::zoomIn()
{
    if (m_zoom < 2.0f)
        return setZoom(float(double(m_zoom) + 0.1));
    return false;
}

bool CWebView::zoomOut()
{
    if (m_zoom > 0.5f)
        return setZoom(float(double(m_zoom) - 0.1));
    return false;
}

// Goes back to DefaultZoomMultiplier, whereas a new page starts from ZoomMultiplier in
// resetScaleForNewPage. Without settings both fall back to 1.0.
bool CWebView::resetZoom()
{
    auto snapshot = m_settings ? m_settings->snapshot() : nullptr;
    return setZoom(snapshot ? snapshot->values.page.DefaultZoomMultiplier : 1.0f);
}

bool CWebView::zoomStep(int step)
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

// Does nothing for documents without a host, such as local files, or for a lone image or plug-in
// document. The zoom is held between 0.5 and 6, so a request for 8 is stored as 6.
void CWebView::rememberZoomForHost(float zoom)
{
    if (!m_page || !m_settings || !isPlainDocument())
        return;
    const QString host = m_page->mainFrame()->url().host();
    if (host.isEmpty())
        return;
    zoom = std::clamp(zoom, 0.5f, 6.0f);
    float known = 0;
    // Has to be asked before the new value is stored, since afterwards the host would be known.
    // The tip therefore shows only for a host that had no zoom yet.
    if (!m_settings->hostZoom(host, known))
        postTip(1);
    m_settings->setHostZoom(host, zoom);
}

void CWebView::setZoomingFlag(bool thumbnail)
{
    if (FrameViewState* view = frameView())
        view->setThumbnailModeFlag(thumbnail);
}

// Scales arrive in page units and are stored multiplied by the core scale k. A limit that was not
// given is stored as 0. The shell learns of the change through the posted command, not from a
// return value.
void CWebView::setViewportScales(float minimum, float maximum, float initial)
{
    const float k = CoreThreadContext::instance().scale();
    WindowViewState& v = *m_viewState;
    v.minimumScale = minimum > 0 ? k * std::max(minimum, initial) : 0;
    v.maximumScale = maximum > 0 ? k * std::min(maximum, initial) : 0;
    float zoom = 0;
    // A zoom remembered for the host replaces the page's initial scale, after the limits have been
    // worked out from the page's own value. It is already in window units, so dividing by k
    // cancels the multiplication below: with k 2 and a stored zoom of 3, initial becomes 1.5 and
    // fixedScale 3.
    if (m_page && m_settings && k > 0 && m_settings->hostZoom(m_page->mainFrame()->url().host(), zoom))
        initial = zoom / k;
    v.fixedScale = k * initial;
    postCommand(wcmd::ViewportScalesChanged, nullptr);
}

void CWebView::clearViewportScales()
{
    m_viewState->fixedScale = m_viewState->minimumScale = m_viewState->maximumScale = 0;
}

// With useGivenScale the picture takes the scale but m_zoom stays as it was; otherwise m_zoom is
// read afresh from the settings, even if a fixed scale then hides it.
void CWebView::resetScaleForNewPage(bool useGivenScale, bool resizeViews, float scale)
{
    if (m_pictureImage) {
        if (useGivenScale) {
            m_pictureImage->setScale(m_viewRect.size(), scale, true, true);
        } else {
            auto snapshot = m_settings ? m_settings->snapshot() : nullptr;
            m_zoom = snapshot ? snapshot->values.page.ZoomMultiplier : 1.0f;
            const float fixed = m_viewState->fixedScale;
            m_pictureImage->setScale(m_viewRect.size(), fixed != 0 ? fixed : m_zoom, true, true);
        }
    }
    if (resizeViews) {
        // Must follow the setScale calls above, because visibleContentRect divides by the picture
        // image's current scale.
        const QSize visible = visibleContentRect().size();
        if (FrameViewState* view = frameView())
            view->geometry().setLayoutSize(visible);
        if (FrameViewState* view = companionFrameView())
            view->geometry().setLayoutSize(visible);
    }
}

// Applies a scale to the picture without storing it in m_zoom, so the next change of the view
// rectangle goes back to the fixed scale or the window's zoom.
void CWebView::zoomFromFrameView(const FrameViewZoom& how, const QPoint& anchor, float scale)
{
    if (!m_pictureImage)
        return;
    const float fixed = m_viewState->fixedScale;
    const float s = how.useGivenScale ? scale : (fixed != 0 ? fixed : m_zoom);
    m_pictureImage->setScale(m_viewRect.size(), s, true, false);
    m_pictureImage->zoom(s, how.preview, how.reflow, anchor);
}

// The size is the part of the contents that fits in the view at the current scale, rounded up so
// that a partly shown row or column counts: a view 1081 wide at scale 2.5 gives 432.4, hence 433.
// The top left corner is the view's own, not the scroll position.
QRect CWebView::visibleContentRect() const
{
    if (!m_pictureImage)
        return m_viewRect;
    const float s = m_pictureImage->scale() > 0 ? m_pictureImage->scale() : 1.0f;
    if (s == 1.0f)
        return m_viewRect;
    return QRect(m_viewRect.topLeft(), QSize(int(std::ceil(m_viewRect.width() / s)), int(std::ceil(m_viewRect.height() / s))));
}

CWebView::ContentsSizeAndOffset CWebView::contentsSizeAndOffset() const
{
    ContentsSizeAndOffset out;
    if (!m_page)
        return out;
    const QSize size = m_page->mainFrame()->contentsSize();
    const QPoint scroll = m_pictureOwner->scrollPosition();
    return { size.width(), size.height(), scroll.x(), scroll.y() };
}

void CWebView::passToCompanionFrameView(int)
{
    // The companion's own frame-view mode has no counterpart in the binding.
}

void CWebView::updateFrameViewRects()
{
    // The frame views keep their visible rectangles only for the engine's
    // own scrolling, which the whole-contents viewport never uses.
}

// ---- Painting and repaints ----

void CWebView::paint(QPainter& painter, const QRect& rect)
{
    if (!m_page || rect.isEmpty())
        return;
    m_page->mainFrame()->render(&painter, QRegion(rect));
    // Handles, locator and magnifier lie over the page.
    if (m_selection)
        m_selection->paint(painter, rect);
}

// True means the request was taken up, even if there is no picture image to invalidate. A missing
// page, an inactive window or a missing one-pixel context gives false and leaves the touch state
// alone.
bool CWebView::renderPicture(const QRect& rect, bool)
{
    if (!m_page || !m_active)
        return false;
    if (!CoreThreadContext::instance().onePixelContext())
        return false;
    // A move still in progress (phase 1) is closed as if released before the picture is refreshed,
    // and the scroller is stopped so that it does not shift the contents meanwhile.
    if (m_viewState->touchPhase == 1) {
        m_viewState->touchPhase = 2;
        m_viewState->inTouchGesture = false;
    }
    m_viewState->scroller->stop();
    if (m_pictureImage)
        m_pictureImage->invalidateViewRect(rect, false);
    return true;
}

void CWebView::invalidateRect(const QRect& rect, const RepaintOptions& options)
{
    if (!m_page)
        return;
    // Without a picture image (no shell factory) nothing collects repaints.
    if (m_pictureImage)
        m_pictureImage->invalidate(rect, true, options.immediate);
}

void CWebView::scrollRect(int dx, int dy, const QRect& scrolled, const QRect& clip)
{
    if (!m_page || !m_active)
        return;
    // The cell belongs to the receiver once the command is posted. If the post is refused nobody
    // else holds it, so it is deleted here; the other posts with a cell keep the same rule.
    auto* cell = new PointCell { m_pictureOwner->scrollPosition() };
    if (!postCommand(wcmd::Scrolled, cell))
        delete cell;
    if (!(isThumbnailMode() && isPlainDocument()) && m_pictureImage)
        m_pictureImage->scrollContents(QPoint(dx, dy), scrolled, clip);
}

void CWebView::contentsSizeChanged(QWebFrame* frame, const QSize& size)
{
    if (!m_page || frame != m_page->mainFrame())
        return;
    // Tall means at least one and a half view heights, in whole numbers: for a view 801 high the
    // bound is 2403 / 2 = 1201, so contents of 1200 do not count and 1201 do.
    m_viewState->tallContent = size.height() >= m_viewRect.height() * 3 / 2;
}

void CWebView::didCommitNewPage()
{
    // The last page's scales must go before the new page is laid out, since its own viewport
    // request comes only with its first layout. Cleared later, they would wipe out that request.
    clearViewportScales();
    // An inactive window skips the repaint, the state notice and the animation, but the commit
    // command below is posted either way.
    if (m_active) {
        invalidateRect(QRect(QPoint(0, 0), visibleContentRect().size()));
        notifyViewState(12);
        if (IPageWaitingAnimation* animation = waitingAnimer())
            animation->startAnimation();
    }
    postCommand(wcmd::CommittedNewPage, nullptr);
}

// Not a general text channel. The values "1" and "2" are dropped, "mobile_history" posts 1, and
// all other text, the empty string included, posts 0.
void CWebView::setStatusText(const QString& text)
{
    if (text == QLatin1String("1") || text == QLatin1String("2"))
        return;
    postCommand(wcmd::StatusText, payloadValue(text == QLatin1String("mobile_history") ? 1 : 0));
}

// ---- Scrolling ----

void CWebView::setScrollPosition(const QPoint& position)
{
    // Keeps the position between 0 and the contents size less the visible size: with contents 1000
    // high and 800 visible, 350 becomes 200. Contents smaller than the view give a maximum of 0,
    // never a negative one, which std::clamp could not take.
    if (!m_page)
        return;
    const QSize contents = m_page->mainFrame()->contentsSize();
    const QSize visible = visibleContentRect().size();
    const QPoint max(std::max(0, contents.width() - visible.width()), std::max(0, contents.height() - visible.height()));
    const QPoint clamped(std::clamp(position.x(), 0, max.x()), std::clamp(position.y(), 0, max.y()));
    const bool moved = clamped != m_pictureOwner->scrollPosition();
    m_pictureOwner->scrollTo(clamped);
    // A script event is needed because the picture owner does the scrolling, not the engine's
    // frame. It is sent only after a real move, and at once, so the page's handlers run before
    // this method returns.
    if (moved)
        m_page->mainFrame()->evaluateJavaScript(QStringLiteral(
            "(function () { var e = document.createEvent('UIEvents'); e.initEvent('scroll', true, false); document.dispatchEvent(e); })();"));
}

// Clamps as setScrollPosition does, but an unchanged position ends the call before anything is
// posted. The shell also gets a Scrolled command with the clamped position, and the page's event
// is queued instead of sent at once.
void CWebView::scriptScrollTo(const QPoint& position)
{
    if (!m_page)
        return;
    const QPoint before = m_pictureOwner->scrollPosition();
    const QSize contents = m_page->mainFrame()->contentsSize();
    const QSize visible = visibleContentRect().size();
    const QPoint max(std::max(0, contents.width() - visible.width()), std::max(0, contents.height() - visible.height()));
    const QPoint clamped(std::clamp(position.x(), 0, max.x()), std::clamp(position.y(), 0, max.y()));
    if (clamped == before)
        return;
    m_pictureOwner->scrollTo(clamped);
    auto* cell = new PointCell { clamped };
    if (!postCommand(wcmd::Scrolled, cell))
        delete cell;
    // The page hears of it after the script that moved it, as from any scroll.
    QPointer<WebPageVq> page(m_page.get());
    // The queued call can come due after the page has been destroyed, hence the page as context
    // object and the check of the guarded pointer.
    QMetaObject::invokeMethod(m_page.get(), [page] {
        if (page)
            page->mainFrame()->evaluateJavaScript(QStringLiteral(
                "(function () { var e = document.createEvent('UIEvents'); e.initEvent('scroll', true, false); document.dispatchEvent(e); })();"));
    }, Qt::QueuedConnection);
}

void CWebView::scrollToPoint(const QPoint& viewDelta)
{
    if (!m_page)
        return;
    // A running scroll animation is stopped first, or it would go on from its own position and
    // undo this move.
    m_viewState->scroller->stop();
    const float s = m_pictureImage && m_pictureImage->scale() > 0 ? m_pictureImage->scale() : 1.0f;
    // The distance comes in view units and is divided by the scale to get contents units: 30 at
    // scale 2 scrolls by 15. Halves are rounded away from zero, so 5 at scale 2 scrolls by 3.
    const QPoint delta(int(std::lround(viewDelta.x() / s)), int(std::lround(viewDelta.y() / s)));
    setScrollPosition(m_pictureOwner->scrollPosition() + delta);
}

// The move to the top, with the loss of focus and the state notice, happens only for a plain
// document when toTop is set. The back and forward state is posted in either case, as long as
// there is a frame view.
void CWebView::resetViewPosition(bool toTop)
{
    if (!frameView())
        return;
    m_viewState->scroller->stop();
    m_viewState->inTouchGesture = false;
    if (isPlainDocument() && toTop) {
        clearFocus();
        setScrollPosition(QPoint(0, 0));
        notifyViewState(12);
    }
    postBackForwardChanged(0);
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
    // Text fields must keep the focus so that typing can go on. An input without a type attribute
    // is a text field and gives false here, since the empty type matches none of the names below.
    if (tag != QLatin1String("input"))
        return false;
    const QString type = e.attribute(QStringLiteral("type")).toLower();
    return type == QLatin1String("submit") || type == QLatin1String("reset") || type == QLatin1String("button")
        || type == QLatin1String("image") || type == QLatin1String("checkbox") || type == QLatin1String("radio");
}

// Builds the button state Qt expects: a move names no button as its cause but has the left one
// held, so the page sees a drag, and a release has none held any more. The accepted flag is
// cleared first, so the result tells whether the page took the event.
bool sendMouse(QWebPage& page, QEvent::Type type, const QPoint& at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(at), button, held, Qt::NoModifier);
    event.setAccepted(false);
    page.event(&event);
    return event.isAccepted();
}

} // namespace

void CWebView::needTouchEvents(bool listening)
{
    WindowViewState& v = *m_viewState;
    // A repeated report changes nothing. Only a real switch clears touchMoveConsumed, so that an
    // answer from before the switch is not taken for a current one.
    if (v.needsTouchEvents == listening)
        return;
    v.needsTouchEvents = listening;
    v.touchMoveConsumed = false;
}

// Turns the shell's event codes into a Qt touch event with a single point. The result is true only
// if the page consumed it; without a page, without listeners or for an unknown code it is false,
// and callers then go on with mouse events.
bool CWebView::dispatchTouchEvent(int type, const QPoint& point)
{
    if (!m_page || !m_viewState->needsTouchEvents)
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
    QTouchEvent::TouchPoint touch(0);
    touch.setState(state);
    touch.setPos(QPointF(point));
    touch.setScenePos(QPointF(point));
    touch.setScreenPos(QPointF(point));
    QTouchEvent event(eventType, nullptr, Qt::NoModifier, state, { touch });
    const bool consumed = m_page->event(&event);
    // Only moves record their outcome; a press or release leaves the last move's answer standing.
    if (eventType == QEvent::TouchUpdate)
        m_viewState->touchMoveConsumed = consumed;
    return consumed;
}

namespace {

// Looks at the main document alone. With the focus inside a child frame the active element is the
// frame element, and the answer is false.
bool isEditableFocus(QWebPage& page)
{
    return page.mainFrame()->evaluateJavaScript(QStringLiteral(
        "(function (e) { return !!e && (e.tagName === 'INPUT' || e.tagName === 'TEXTAREA'); })(document.activeElement)")).toBool();
}

} // namespace

void CWebView::handleTouchEvent(const EngineEventRecord& record)
{
    if (!m_page)
        return;
    WindowViewState& v = *m_viewState;
    // Touch points come in contents units: the tab's content view is laid out
    // in them and its zoom is the scroll view's, so the shell's own
    // conversion of the window point is the only one.
    const QPoint view(record.position.x, record.position.y);
    switch (record.type) {
    case EngineEventRecord::TouchDown: {
        if (view == QPoint(-1, -1)) {
            // The keyboard was hidden: the focused field lets go.
            m_page->mainFrame()->evaluateJavaScript(QStringLiteral("if (document.activeElement) document.activeElement.blur();"));
            return;
        }
        const QPoint p = view;
        // Recorded before any of the returns below, because the release measures its distance from
        // this point whoever took the press.
        v.touchDown = p;
        if (m_selection && m_selection->touch().handleSelectionPressEvent(p))
            return;
        if (dispatchTouchEvent(1, p))
            return;
        sendMouse(*m_page, QEvent::MouseButtonPress, p);
        setFocusedFrameMousePosition(true, p);
        return;
    }
    case EngineEventRecord::TouchUp: {
        QPoint p = view;
        // A press the selection took has to end there as well. The page never saw a mouse press
        // for it, so it gets no release either.
        if (m_selection && m_selection->touch().pressTaken()) {
            m_selection->touch().handleSelectionReleaseEvent(p);
            v.touchPhase = 2;
            v.inTouchGesture = false;
            return;
        }
        const QPoint d = p - v.touchDown;
        // A finger that moved less than 16 units counts as a tap, and the release is put back on
        // the press point so that it hits the same element. A move of (10, 12) gives 244 and snaps
        // back; (16, 0) gives 256 and does not.
        if (d.x() * d.x() + d.y() * d.y() < 256)
            p = v.touchDown;
        const QWebElement focused = activeElement(m_page->currentFrame() ? m_page->currentFrame() : m_page->mainFrame());
        // The blur waits 100 ms and then checks that the same element still has the focus, so a
        // focus moved by the page's click handler in the meantime is left alone.
        if (!focused.isNull() && blursAfterTap(focused))
            m_page->mainFrame()->evaluateJavaScript(QStringLiteral(
                "(function (e) { if (e) setTimeout(function () { if (document.activeElement === e) e.blur(); }, 100); })(document.activeElement);"));
        const bool handled = sendMouse(*m_page, QEvent::MouseButtonRelease, p);
        // A tap that put the caret into a field with text shows the locator.
        if (m_selection || isEditableFocus(*m_page))
            if (SelectionUtils* selection = selectionUtils())
                selection->focusTextField();
        v.touchPhase = 2;
        v.inTouchGesture = false;
        // The page's touch listeners get the end of the touch only when the mouse release was not
        // accepted.
        if (!handled && dispatchTouchEvent(2, p))
            v.touchPhase = 2;
        return;
    }
    case EngineEventRecord::Move: {
        const QPoint p = view;
        if (m_selection && m_selection->touch().handleSelectionMoveEvent(p))
            return;
        // Phase 1 marks a move in progress; renderPicture turns it into 2 when it has to
        // interrupt.
        v.touchPhase = 1;
        sendMouse(*m_page, QEvent::MouseMove, p);
        return;
    }
    case EngineEventRecord::LongPress: {
        const QPoint p = view;
        v.inTouchGesture = true;
        // Without this flag the record is a finger on the move, handled below the block: it is
        // offered to the page's touch listeners first (phase 3 if consumed) and otherwise passed
        // on as a mouse move.
        if (record.flags & EngineEventRecord::LongPressFlag) {
            v.touchPhase = 0;
            m_page->mainFrame()->evaluateJavaScript(QStringLiteral("window.getSelection && window.getSelection().removeAllRanges();"));
            const QWebHitTestResult hit = m_page->mainFrame()->hitTestContent(p);
            if (hit.isNull())
                return;
            // The link is preferred over the element inside it, so pressing an image within a link
            // focuses the link.
            QWebElement focusable = hit.linkElement().isNull() ? hit.element() : hit.linkElement();
            if (!focusable.isNull())
                focusable.setFocus();
            // The engine's context menu for what lies under the finger (window command 38).
            if (!hit.linkUrl().isEmpty() || !hit.imageUrl().isEmpty() || isLocalPage())
                m_contextMenu->openContextMenu(p);
            // A long press on plain text starts free copy with the word under the finger.
            else if (!hit.isContentEditable() && !hit.enclosingBlockElement().toPlainText().trimmed().isEmpty())
                if (SelectionUtils* selection = selectionUtils())
                    selection->selectAtPoint(p);
            return;
        }
        if (dispatchTouchEvent(32, p)) {
            v.touchPhase = 3;
            return;
        }
        v.touchPhase = 1;
        sendMouse(*m_page, QEvent::MouseMove, p);
        return;
    }
    case EngineEventRecord::DoubleTap:
        // The flag is up only while zoomToBlock runs, so code reached from there can tell a double
        // tap from other zooms. It has to be lowered again on the way out.
        v.doubleTap = true;
        zoomToBlock(view);
        v.doubleTap = false;
        return;
    default:
        return;
    }
}

void CWebView::handleKeyEvent(const EngineKeyEvent& record)
{
    // The record is kept before any check, so the last key is known even when there is no page or
    // the event is neither a press nor a release.
    m_viewState->lastKey = record;
    if (!m_page || (record.type != EngineKeyEvent::KeyDown && record.type != EngineKeyEvent::KeyUp))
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
        // Other codes are taken as Unicode code points, so anything outside 1 to 0x10FFFF is
        // dropped before the conversion.
        if (record.keyCode <= 0 || record.keyCode > 0x10FFFF)
            return;
        text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&record.keyCode), 1);
        // Qt names letter keys by their capitals: code 97 gives the text "a" and the key 65, which
        // is Qt::Key_A.
        key = text.toUpper().at(0).unicode();
        break;
    }
    EditorKey editorKey;
    // Tab and Return reach the editor bindings as keys without text. The Qt event further down
    // still carries their characters.
    editorKey.text = key == Qt::Key_Tab || key == Qt::Key_Return ? QString() : text;
    editorKey.virtualKey = editorKey.nativeKey = record.keyCode == 127 ? 46 : record.keyCode;
    editorKey.release = record.type != EngineKeyEvent::KeyDown;
    // The editor bindings have first call on the key. If they act on it the page must not see it
    // too, or the edit would happen twice.
    if (EditorKeyBindings::apply(*m_page, editorKey))
        return;
    QKeyEvent event(record.type == EngineKeyEvent::KeyDown ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, text);
    m_page->event(&event);
}

// Picks the block under the point, works out which part of the contents to show and posts that
// rectangle; the zooming itself is left to the receiver. Nothing is posted when no usable block is
// found.
void CWebView::zoomToBlock(const QPoint& p)
{
    if (!m_page)
        return;
    QWebFrame* main = m_page->mainFrame();
    const QWebHitTestResult hit = main->hitTestContent(p);
    QWebElement block = hit.enclosingBlockElement();
    if (block.isNull() || isRootElement(block)) {
        // Without a block of its own: the document's first block.
        block = QWebElement();
        // Only direct children of the body are tried, and by computed style, so an element made
        // inline or hidden by a style sheet is passed over.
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
    // A block can have no area, for example when it holds only floated content. The search climbs
    // to the nearest ancestor that has both a width and a height.
    for (QWebElement e = block.parent(); (box.width() < 1 || box.height() < 1) && !e.isNull(); e = e.parent())
        box = e.geometry();

    const double W = m_viewRect.width(), H = m_viewRect.height();
    double x = box.x() - 12, y = box.y(), width = box.width() + 24, height = box.height();
    if (width <= 0 || W <= 0)
        return;
    // r tells how often the block, with 12 units of margin on each side, fits into the view width.
    // For a view 1200 by 1800: a width of 240 (r 5) gives an 800 by 1200 area centred on the
    // point; 600 (r 2) is widened to 800; 1000 (r 1.2) stays as it is; 2400 (r 0.5) gives a
    // view-sized area centred on the point.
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
    // A block higher than the view is cut to what the view shows once the width fits, centred on
    // the point. With a view 1200 by 1800 and an area 800 by 3000 the zoom is 1.5, so the height
    // becomes 1200 and y starts 600 above the point.
    if (H < height) {
        y = p.y() - H / (2 * W / width);
        height = H / (W / width);
    }
    const QRect wanted { int(x), int(y), int(width), int(height) };
    const QRect contents(QPoint(0, 0), main->contentsSize());
    QRect result = wanted.intersected(contents);
    // Cutting at the contents' edge would narrow the area and raise the zoom, so the lost width is
    // added back on the other side. With contents 1000 wide, x -100 and width 500 become 0 to 499,
    // and x 700 and width 500 become 500 to 999.
    if (result.x() == 0)
        result.setWidth(wanted.width());
    else if (result.right() == contents.right())
        result.setLeft(contents.right() + 1 - wanted.width());
    auto* cell = new RectCell { result };
    if (!postCommand(wcmd::ZoomToRect, cell))
        delete cell;
}

// Measures the focused field when compute is set and leaves the results in the view state and
// m_inputRect. Independently of that, code 100 asks the shell to check the input rectangle, so a
// call can post without measuring or measure without posting.
void CWebView::computeInputRect(bool compute, int code)
{
    if (compute && m_page) {
        QWebFrame* frame = m_page->currentFrame() ? m_page->currentFrame() : m_page->mainFrame();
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
        WindowViewState& v = *m_viewState;
        v.caretRect = m_page->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QRectF field;
        double left = 0, top = 0, right = 0, bottom = 0;
        // The script returns eight numbers for a text field or editable element and an empty list
        // for anything else. In the second case the caret's rectangle stands in for the field,
        // with no padding or border.
        if (box.size() == 8) {
            field = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
            left = box[4].toDouble(), top = box[5].toDouble(), right = box[6].toDouble(), bottom = box[7].toDouble();
        } else {
            field = QRectF(v.caretRect);
        }
        // In contents units, as the touches come: the tab scales them by its zoom.
        v.inputPoint = QPoint(int(field.x()), int(field.y()));
        // inputPoint is the corner of the whole field, inputRect the area inside padding and
        // border. A field at (10, 20), 200 by 40, with 5 on each side gives the point (10, 20) and
        // the rectangle (15, 25), 190 by 30.
        const QRectF inner(field.x() + left, field.y() + top, field.width() - left - right, field.height() - top - bottom);
        v.inputRect = QRect(int(inner.x()), int(inner.y()), int(inner.width()), int(inner.height()));
        m_inputRect = v.inputRect;
    }
    if (code == 100)
        postCommand(wcmd::CheckInputRect, nullptr);
}

QRect CWebView::inputRect()
{
    // Any code other than 100 would do: the field is measured and no command goes out.
    computeInputRect(true, 10000);
    return m_viewState->inputRect;
}

void CWebView::replaceFocusedText(const QString& text)
{
    if (!m_page)
        return;
    CoreThreadContext::instance().setScrollingFlag(false);
    QWebFrame* frame = m_page->currentFrame() ? m_page->currentFrame() : m_page->mainFrame();
    // Setting value from a script fires no events, so input and change are sent by hand for the
    // page's handlers to notice. An element without a value property is left alone. jsString
    // supplies the quotes around the text, and a %1 inside the text is not replaced again.
    frame->evaluateJavaScript(QStringLiteral(R"JS((function (text) {
  var e = document.activeElement;
  if (!e || !('value' in e)) return;
  e.value = text;
  var input = document.createEvent('HTMLEvents'); input.initEvent('input', true, false); e.dispatchEvent(input);
  var change = document.createEvent('HTMLEvents'); change.initEvent('change', true, false); e.dispatchEvent(change);
})(%1);)JS").arg(jsString(text)));
}

void CWebView::clearFocus()
{
    if (!m_page)
        return;
    // Free copy ends with the focus (window command 51 tells the tab).
    if (m_selection && m_selection->selectionMode())
        m_selection->setSelectionMode(false);
    m_page->mainFrame()->evaluateJavaScript(QStringLiteral(
        "if (window.getSelection) window.getSelection().removeAllRanges();"
        "if (document.activeElement) document.activeElement.blur();"));
}

void CWebView::reevaluateSelection()
{
    // In free copy the handles and the copy menu follow the selection as it is now.
    if (m_selection && m_selection->selectionMode())
        m_selection->selectRangeAndShowMenu();
}

// The step is taken from the current focus, so the first element is reached only when nothing is
// focused yet.
void CWebView::focusFirstElement()
{
    if (m_page)
        m_page->focusNextPrevChild(true);
}
