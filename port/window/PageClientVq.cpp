#include "port/window/PageClientVq.h"

#include "port/window/CWebView.h"
#include "port/window/WindowCallbackScope.h"

void PageClientVq::javaScriptAlert(QWebFrame*, const QString& message)
{
    if (m_window.isClosed())
        return;
    WindowCallbackScope scope(m_window);
    m_window.runJavaScriptAlert(message);
}

QString PageClientVq::userAgentForUrl(const QUrl&) const
{
    return m_window.userAgent();
}
