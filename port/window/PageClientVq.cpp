/*
 * Carries the callbacks of one engine page to its window and to the page's frame loader client.
 * Alerts, the user agent and the encoding override are answered by the window; navigation, error
 * pages and load progress go to the loader. The alert, navigation and error page callbacks first
 * check whether the window is closed and then do nothing or refuse, so a closing window starts no
 * new work.
 */
#include "port/dialogs/WindowDialogs.h"
#include "port/window/PageClientVq.h"

#include "engine/page/WebPageVq.h"
#include <QNetworkReply>
#include "port/loader/FrameLoaderClientVq.h"
#include "port/window/CWebView.h"
#include "port/window/WindowCallbackScope.h"

PageClientVq::PageClientVq(CWebView& window, QWebPage& page)
    : m_window(window)
    , m_page(page)
    , m_loader(std::make_unique<FrameLoaderClientVq>(&window, page))
{
    // Content the engine cannot show is a download: the shell fetches it
    // again from the record, so this reply ends here.
    m_loader->setUnsupportedContentHandler([this](QNetworkReply* reply) {
        // The request is read and the reply passed on before the abort ends it. deleteLater keeps
        // the object alive until control is back in the event loop, as this handler runs with the
        // reply still in use by its caller.
        m_window.dialogs().download(reply->request(), reply);
        reply->abort();
        reply->deleteLater();
    });
}

// Defined here because the header only declares FrameLoaderClientVq, and unique_ptr needs the
// complete type to delete it.
PageClientVq::~PageClientVq() = default;

void PageClientVq::javaScriptAlert(QWebFrame*, const QString& message)
{
    if (m_window.isClosed())
        return;
    // Stays open for the whole alert, so commands such as LoadUrl that arrive meanwhile are
    // deferred by runThroughPort instead of replacing the document under the running script.
    WindowCallbackScope scope(m_window);
    m_window.runJavaScriptAlert(message);
}

QString PageClientVq::userAgentForUrl(const QUrl&) const
{
    return m_window.userAgent();
}

bool PageClientVq::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, QWebPage::NavigationType type)
{
    if (m_window.isClosed())
        return false;
    return m_loader->acceptNavigationRequest(frame, request, int(type));
}

bool PageClientVq::errorPage(const QWebPage::ErrorPageExtensionOption& option, QWebPage::ErrorPageExtensionReturn& output)
{
    if (m_window.isClosed())
        return false;
    QByteArray html;
    // output is filled only after the loader has supplied a page; on false it is left untouched.
    if (!m_loader->errorPage(option.frame, int(option.domain), option.error, option.url, option.errorString, html))
        return false;
    output.baseUrl = option.url;
    output.content = html;
    output.contentType = QStringLiteral("text/html");
    output.encoding = QStringLiteral("utf-8");
    return true;
}

void PageClientVq::replyBytesReceived(int length)
{
    m_loader->replyBytesReceived(length);
}

void PageClientVq::mainDocumentResponseReceived()
{
    m_loader->mainDocumentResponseReceived();
}

void PageClientVq::mainDocumentLoaded()
{
    m_loader->mainDocumentLoaded();
}

void PageClientVq::mainDocumentFailed(QWebFrame* frame, const QUrl& url, const ResourceError& error)
{
    m_loader->mainDocumentFailed(frame, url, error);
}

QString PageClientVq::encodingOverride() const
{
    // Only the window's current page takes the override; any other page gets a null string. The
    // cast makes both sides QWebPage pointers before they are compared.
    if (&m_page != static_cast<QWebPage*>(m_window.page()))
        return QString();
    return m_window.encodingOverride();
}

void PageClientVq::iconStored()
{
    m_loader->iconStored();
}
