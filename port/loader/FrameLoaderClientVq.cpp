/*
 * Stands between a page and its window: the page's signals and the calls about navigation, errors
 * and received data are filtered here and passed to the window's loading object. Progress goes out
 * as stage 1 at the start, 2 on each change and 3 at the end. Each start resets what was kept for
 * the load before. Without a window nothing is forwarded and navigation is accepted.
 */
#include "port/loader/FrameLoaderClientVq.h"

#include "foundation/settings/CSettingManager.h"
#include "platform/core/Clock.h"
#include "port/util/UrlClassification.h"
#include "engine/page/WebPageVq.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"
#include "port/window/WindowCallbackScope.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebPage>

namespace {

// QWebPage::ErrorDomain values.
constexpr int kQtNetworkDomain = 0;
constexpr int kHttpDomain = 1;
constexpr int kWebKitDomain = 2;
// The engine's "frame load interrupted by policy change" (a download).
constexpr int kWebKitInterruptedByPolicy = 102;
constexpr int kInterruptForPolicyChange = 256;

QString domainName(int domain)
{
    switch (domain) {
    case kQtNetworkDomain: return QStringLiteral("QtNetwork");
    case kHttpDomain: return QStringLiteral("HTTP");
    case kWebKitDomain: return QStringLiteral("WebKit");
    default: return QString();
    }
}

} // namespace

FrameLoaderClientVq::FrameLoaderClientVq(CWebView* window, QWebPage& page)
    : m_window(window)
    , m_page(page)
    , m_progressTimer(this, &FrameLoaderClientVq::progressTimerFired)
{
    // The page's progress (its frames' loads are part of it). The main
    // frame's own signals are no substitute: they can come a turn late.
    connect(&page, &QWebPage::loadStarted, this, &FrameLoaderClientVq::onLoadStarted);
    connect(&page, &QWebPage::loadProgress, this, &FrameLoaderClientVq::onLoadProgress);
    connect(&page, &QWebPage::loadFinished, this, &FrameLoaderClientVq::onLoadFinished);
    connect(page.mainFrame(), &QWebFrame::titleChanged, this, &FrameLoaderClientVq::onTitleChanged);
    connect(&page, &QWebPage::unsupportedContent, this, &FrameLoaderClientVq::onUnsupportedContent);
}

FrameLoaderClientVq::~FrameLoaderClientVq()
{
    // The timer was given a pointer to this object, so it must not fire once the object is going
    // away.
    m_progressTimer.stop();
}

void FrameLoaderClientVq::onLoadStarted()
{

    m_loadStartTime = platform::Clock::now();
    m_startTimePosted = false;
    // A failure left over from an earlier load must not be shown for the new one.
    m_keptErrors.clear();
    m_percent = 0;
    if (m_window)
        m_window->loading().notifyProgress(m_page.mainFrame(), 1);
}

void FrameLoaderClientVq::onLoadProgress(int percent)
{
    m_percent = percent;
    if (m_window)
        m_window->loading().notifyProgress(m_page.mainFrame(), 2);
}

void FrameLoaderClientVq::onLoadFinished(bool)
{
    postProgressFinishedNotification();
}

void FrameLoaderClientVq::postProgressFinishedNotification()
{
    // Both the real finish and the timer come through here. Stopping the timer keeps it from
    // sending 3 again after a real finish; a real finish that follows a forced one does send it
    // again.
    m_progressTimer.stop();
    if (m_window)
        m_window->loading().notifyProgress(m_page.mainFrame(), 3);
}

void FrameLoaderClientVq::progressTimerFired(Timer<FrameLoaderClientVq>*)
{
    postProgressFinishedNotification();
}

void FrameLoaderClientVq::onTitleChanged(const QString& title)
{
    if (!m_window)
        return;
    // The title is cut at its first NUL character; with none the index is -1 and the title passes
    // whole.
    const int nul = title.indexOf(QChar(0));
    m_window->loading().didReceiveTitle(m_page.mainFrame(), nul < 0 ? title : title.left(nul));
}

void FrameLoaderClientVq::onUnsupportedContent(QNetworkReply* reply)
{
    if (!reply)
        return;
    // A reply handed over is neither aborted nor deleted here. With no handler, window or page to
    // take it, it is ended below, and deleteLater lets the signal that brought it finish first.
    if (m_unsupported && m_window && m_window->page()) {
        m_unsupported(reply);
        return;
    }
    reply->abort();
    reply->deleteLater();
}

// Returns false to refuse the navigation. The tests run in order: ext: commands, the form hook,
// then the window's own decision, which is asked only if neither of the first two refused.
bool FrameLoaderClientVq::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, int navigationType)
{
    if (!m_window)
        return true;
    const QUrl url = request.url();
    // A page's own request of an internal command is judged by the page that
    // asks: the requesting frame's address, never an empty one.
    QString referrer;
    // A frame without an address takes its parent's. Only one level up is tried before
    // about:blank.
    if (frame) {
        referrer = QString::fromLatin1(frame->url().toEncoded());
        if (referrer.isEmpty() && frame->parentFrame())
            referrer = QString::fromLatin1(frame->parentFrame()->url().toEncoded());
    }
    if (referrer.isEmpty())
        referrer = QStringLiteral("about:blank");
    const QString address = url.toString();
    if (address.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive)) {
        const CSettingManager* settings = m_window->settings();
        // Refused only if the settings know the address as a command and the requesting page may
        // not use it. Other ext: addresses go on to the tests below.
        if (settings && settings->isExtCommand(address) && !isInternalCommandUrl(address, referrer))
            return false;
    }
    if (m_formHook && (navigationType == QWebPage::NavigationTypeFormSubmitted || navigationType == QWebPage::NavigationTypeFormResubmitted)
        && !m_formHook(frame, request))
        return false;
    return m_window->loading().canHandleRequest(url, referrer);
}

bool FrameLoaderClientVq::errorPage(QWebFrame* frame, int domain, int code, const QUrl& url, const QString& errorString,
    QByteArray& html)
{
    if (!m_window)
        return false;
    // A download interrupts the frame's load: no page.
    if (domain == kWebKitDomain && code == kWebKitInterruptedByPolicy)
        return false;
    // A cancelled load is not a failure to show, so it gets no page either.
    if (domain == kQtNetworkDomain && code == QNetworkReply::OperationCanceledError)
        return false;
    // A kept error is used once and takes precedence over the engine's own figures. Without one,
    // domain 1 with code 404 goes out as "HTTP" and 404.
    const ResourceError kept = takeKeptError(frame, url);
    const QString failing = QString::fromLatin1(url.toEncoded());
    if (!kept.isNull())
        return m_window->loading().showErrorPage(frame, kept.domain(), kept.errorCode(), failing, kept.localizedDescription(), html);
    return m_window->loading().showErrorPage(frame, domainName(domain), code, failing, errorString, html);
}

void FrameLoaderClientVq::replyBytesReceived(int length)
{
    // Only the window's current page counts, so bytes that arrive for another page are left out of
    // its total.
    if (m_window && length > 0 && &m_page == static_cast<QWebPage*>(m_window->page()))
        m_window->loading().addReceivedBytes(length);
}

void FrameLoaderClientVq::mainDocumentResponseReceived()
{
    // The flag lets the start time through once per load; onLoadStarted clears it.
    if (!m_window || m_startTimePosted || &m_page != static_cast<QWebPage*>(m_window->page()))
        return;
    m_startTimePosted = true;
    m_window->loading().postMainResponseStart(m_loadStartTime);
}

void FrameLoaderClientVq::mainDocumentFailed(QWebFrame* frame, const QUrl& url, const ResourceError& error)
{
    // The key is the frame with the encoded address. takeKeptError has to build it in the same
    // way, or errorPage will not find the error.
    m_keptErrors.insert({ frame, QString::fromLatin1(url.toEncoded()) }, error);
}

void FrameLoaderClientVq::mainDocumentLoaded()
{
    // Sub-resources may stall; the page counts as finished 60 s after its
    // document arrived, unless it is a page made for small screens.
    if (!m_window || m_window->isMobilePage() || &m_page != static_cast<QWebPage*>(m_window->page()))
        return;
    // Restarting counts the delay from the latest document: with documents at 0 s and 20 s the
    // forced finish comes at 80 s.
    m_progressTimer.stop();
    m_progressTimer.startOneShot(kForcedFinishDelay);
}

void FrameLoaderClientVq::iconStored()
{
    if (m_window && &m_page == static_cast<QWebPage*>(m_window->page()))
        m_window->postIconReady();
}

ResourceError FrameLoaderClientVq::takeKeptError(QWebFrame* frame, const QUrl& url)
{
    // Taking removes the entry, and an unknown key gives a default error, which errorPage tells
    // apart with isNull.
    return m_keptErrors.take({ frame, QString::fromLatin1(url.toEncoded()) });
}
