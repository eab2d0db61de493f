/*
 * Passes one page's repaint, scroll and message signals on to the window's view. Scrolls and
 * messages go straight there, while repaints go through invalidate, which may first stop a waiting
 * animation. As the page's child, the object lives no longer than the page.
 */
#include "port/view/ChromeClientVq.h"
#include "port/fieldinput/WindowFieldInput.h"

#include "engine/page/WebPageVq.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "port/window/WebViewImage.h"

ChromeClientVq::ChromeClientVq(CWebView& window, WebPageVq& page)
    : QObject(&page)
    , m_window(window)
{
    connect(&page, &QWebPage::repaintRequested, this, [this](const QRect& rect) { invalidate(rect); });
    connect(&page, &QWebPage::scrollRequested, this, [this](int dx, int dy, const QRect& scrolled) {
        m_window.view().scrollRect(dx, dy, scrolled, scrolled);
    });
    connect(&page, &WebPageVq::vqMessagePosted, this, [this](const QString& message) { m_window.view().setStatusText(message); });
}

void ChromeClientVq::invalidate(const QRect& rect)
{
    if (IPageWaitingAnimation* animation = m_window.waitingAnimer()) {
        // An empty rectangle shows nothing new, so it leaves the animation running, though it is
        // still passed to the view below.
        if (animation->stopOnPaint() && rect.width() > 0 && rect.height() > 0)
            animation->stopAnimation(true);
    }
    m_window.view().invalidateRect(rect, { .contentChanged = true, .immediate = false, .raisedBeforePaint = m_window.view().noticeRaisedBefore() });
    m_window.fieldInput().checkFocusRing();
}
