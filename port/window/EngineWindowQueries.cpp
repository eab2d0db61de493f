/*
 * Answers questions about a window by running a lambda on the engine thread while the main thread
 * waits, for at most kQuestionTimeout (2 seconds). Each lambda checks that the window is live
 * before using it and fills a result that already holds its defaults, so a closed window or a wait
 * given up returns those defaults. Plain state reads go through askState and may write to the
 * caller's locals. inputRect and acceptsText go through askRunningScript and write to shared
 * storage instead.
 */
#include "port/window/EngineWindowProxy.h"

#include "engine/page/WebPageVq.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/ThreadChecks.h"
#include "port/view/WindowView.h"
#include "port/view/WindowViewState.h"
#include "port/window/CWebView.h"

#include <QWebFrame>
#include <QWebHistory>
#include <functional>
#include <memory>

namespace {

// Reads engine state only (runs no page script). False when the engine did
// not answer in time: the call never ran.
bool askState(const std::function<void()>& call)
{
    platform::assertMainThread();
    // The callers capture their locals by reference, which holds only because a call given up here
    // is never run later. A lambda that runs page script does not belong here.
    return WebCoreWorkerThread::globalWebCoreThread()->performSyncFor(call, EngineWindowProxy::kQuestionTimeout, ReentryThreadCmd::Kind::StateQuestion);
}

// The call may still run after the wait was given up: it keeps what it
// writes alive itself.
void askRunningScript(const std::function<void()>& call)
{
    platform::assertMainThread();
    // Nothing is returned about a wait that was given up, so the caller then sees the value its
    // result started with.
    WebCoreWorkerThread::globalWebCoreThread()->performSyncWithin(call, EngineWindowProxy::kQuestionTimeout);
}

} // namespace

// The order of the tests matters: isLive comes before any use of the pointer, and page() may still
// be null before the history is asked for. A failed test ends as false.
bool EngineWindowProxy::canGoBack() const
{
    bool answer = false;
    askState([&] { answer = CWebView::isLive(m_window) && m_window->page() && m_window->page()->history()->canGoBack(); });
    return answer;
}

bool EngineWindowProxy::canGoForward() const
{
    bool answer = false;
    askState([&] { answer = CWebView::isLive(m_window) && m_window->page() && m_window->page()->history()->canGoForward(); });
    return answer;
}

// Reads three answers in one trip. Asked one by one with the engine held, they could block the
// main thread for 3 × 2 = 6 seconds, and the state could change between them.
EngineWindowProxy::NavigationState EngineWindowProxy::navigationState() const
{
    NavigationState state;
    askState([&] {
        if (!CWebView::isLive(m_window))
            return;
        if (m_window->page()) {
            state.canGoBack = m_window->page()->history()->canGoBack();
            state.canGoForward = m_window->page()->history()->canGoForward();
        }
        // Outside the page test, because this flag is the window's own and can be read without a
        // page.
        state.inSmartReader = m_window->isInSmartReader();
    });
    return state;
}

EngineWindowProxy::ZoomState EngineWindowProxy::zoomState() const
{
    ZoomState state;
    // Only a wait that ran out leaves answered false. A closed window still counts as answered,
    // with both flags false.
    state.answered = askState([&] {
        if (!CWebView::isLive(m_window))
            return;
        state.thumbnailMode = m_window->page() && m_window->view().isThumbnailMode();
        state.onLocalPage = m_window->currentURL().startsWith(QLatin1String("ext:lp:lp_"), Qt::CaseSensitive);
    });
    return state;
}

bool EngineWindowProxy::isInSmartReader() const
{
    bool answer = false;
    askState([&] { answer = CWebView::isLive(m_window) && m_window->isInSmartReader(); });
    return answer;
}

bool EngineWindowProxy::isOnLocalPage() const
{
    bool answer = false;
    askState([&] {
        // A case-sensitive prefix test: "ext:lp:lp_a" matches, "EXT:lp:lp_a" does not. zoomState
        // makes the same test, so the two must change together.
        answer = CWebView::isLive(m_window) && m_window->currentURL().startsWith(QLatin1String("ext:lp:lp_"), Qt::CaseSensitive);
    });
    return answer;
}

QPoint EngineWindowProxy::inputOrigin() const
{
    QPoint point;
    askState([&] {
        if (CWebView::isLive(m_window))
            point = m_window->viewState().inputPoint;
    });
    return point;
}

bool EngineWindowProxy::isThumbnailMode() const
{
    bool answer = false;
    askState([&] { answer = CWebView::isLive(m_window) && m_window->page() && m_window->view().isThumbnailMode(); });
    return answer;
}

QRect EngineWindowProxy::viewRect() const
{
    QRect rect;
    askState([&] {
        if (CWebView::isLive(m_window))
            rect = m_window->viewRect();
    });
    return rect;
}

EngineWindowProxy::ContentGeometry EngineWindowProxy::contentsSizeAndOffset() const
{
    ContentGeometry geometry;
    // A window that is gone or has no page gives answered true with a size of 0 × 0; a timeout
    // gives the same zeros with answered false.
    geometry.answered = askState([&] {
        if (!CWebView::isLive(m_window) || !m_window->page())
            return;
        const WindowView::ContentsSizeAndOffset size = m_window->view().contentsSizeAndOffset();
        geometry.width = size.width;
        geometry.height = size.height;
        geometry.x = size.scrollX;
        geometry.y = size.scrollY;
    });
    return geometry;
}

float EngineWindowProxy::viewportZoom() const
{
    float zoom = 0;
    askState([&] {
        if (!CWebView::isLive(m_window))
            return;
        // A fixed scale of 0 means none is set. With 1.5 here the result is 1.5 whatever the zoom;
        // with 0 and a zoom of 0.8 it is 0.8. A result of 0 can mean that there was no answer, so
        // check it before dividing.
        zoom = m_window->viewState().fixedScale;
        if (zoom == 0)
            zoom = m_window->view().zoom();
    });
    return zoom;
}

EngineWindowProxy::VisitState EngineWindowProxy::visitState() const
{
    VisitState state;
    askState([&] {
        if (!CWebView::isLive(m_window))
            return;
        // Set before the address, so that a caller can tell a live window with an empty address
        // from a question that got no answer.
        state.hasWindow = true;
        state.address = m_window->currentURL();
        // The load's document and plug-in samples are not kept by the window
        // yet: no page here counts as a document of its own or holds plug-ins.
    });
    return state;
}

QRect EngineWindowProxy::inputRect() const
{
    // The lambda shares ownership of the rectangle and copies the window pointer, so it needs
    // neither this stack frame nor the proxy if it finishes after the wait has ended.
    auto rect = std::make_shared<QRect>();
    CWebView* window = m_window;
    askRunningScript([window, rect] {
        if (CWebView::isLive(window))
            *rect = window->view().inputRect();
    });
    return *rect;
}

bool EngineWindowProxy::acceptsText() const
{
    auto answer = std::make_shared<bool>(false);
    CWebView* window = m_window;
    askRunningScript([window, answer] {
        // These tests come before the script, so a window that is closed, inactive or without a
        // page answers false and no page code runs for it.
        if (!CWebView::isLive(window) || !window->isActive() || !window->page())
            return;
        // The document's active element: ":focus" matches only while the
        // page itself has the input focus, which a tab's page never gets here.
        *answer = window->page()->currentFrame()->evaluateJavaScript(QStringLiteral(
            "(function () { var e = document.activeElement; if (!e) return false; var t = e.tagName.toLowerCase();"
            " return t === 'input' || t === 'textarea' || e.getAttribute('contenteditable') === 'true'; })()")).toBool();
    });
    return *answer;
}
